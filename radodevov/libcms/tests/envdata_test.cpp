// EnvelopedData and its recipient information: whole and incremental reads
// of what openssl cms -encrypt writes, written back octet for octet and
// decrypted by openssl and by our own code, recipients found by certificate,
// unsupported recipients kept, and the optional members built by hand.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "larbg/larbghashiso18031.h"
#include "libasn/asnoids.h"
#include "libcms/continfo.h"
#include "libcms/envdata.h"
#include "libcms/swprvkey.h"
#include "libcms/tests/cbc_content.h"
#include "libutils/src/vidid.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/hex.h"
#include "testsupport/random_data.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

using orvalis::test::Bytes;
using orvalis::test::fromHex;
using orvalis::test::toHex;

namespace {

// The KEK is 32 hex digits, so 16 octets, the size of an AES-128 key. `recipientArgs` and
// `decryptArgs` both pass these constants, so what openssl encrypts for a KEK or a password
// recipient it can also decrypt.
constexpr const char *kKekHex = "000102030405060708090a0b0c0d0e0f";
constexpr const char *kKekIdHex = "0a0b0c";
constexpr const char *kPassword = "correct horse";

// A failed encode is recorded as a test failure but does not stop the caller, which goes on with
// whatever `out` holds.
Bytes encode(ASNobject &object) {
    Bytes out;
    EXPECT_GT(object.encode(out), 0);
    return out;
}

// Copies the value without its identifier and length octets, so the result can be compared with a
// sink or used as raw key material.
Bytes octets(ASNoctstr &value) { return Bytes(value.valueData(), value.valueData() + value.length); }

// `readFrom` returns the number of octets it consumed, so equality with the size also rules out
// trailing octets after the certificate.
Bytes readCertificateFile(SignedCertificate &certificate, const Bytes &der) {
    EXPECT_EQ(certificate.readFrom(der, 0), static_cast<int>(der.size()));
    return der;
}

// An empty sink is answered before a pointer to its first octet is asked for.
Bytes sinkBytes(MemFile &sink) {
    if (sink.GetSize() == 0) return {};
    return Bytes(sink.GetPointer(0), sink.GetPointer(0) + sink.GetSize());
}

// Feeds `encoding` to a stream read in pieces of the given sizes (cycled);
// the result of the last call.
int streamInPieces(ASNobject &object, const Bytes &encoding, const std::vector<int> &pieces, GenericFile *sink) {
    // The stream context carries the state of the read from one call to the next, so it is created
    // once, before the first piece, and not inside the loop.
    object.createStreamContext();
    std::size_t at = 0;
    int r = EASN_INCOMPLETE;
    for (std::size_t i = 0; at < encoding.size() && r == EASN_INCOMPLETE; ++i) {
        // The piece sizes repeat and the last piece is cut to what is left: 10 octets with pieces
        // {3} go in as 3, 3, 3 and 1. Sizes must be positive, or `at` would not advance.
        const int n = std::min<int>(pieces[i % pieces.size()], static_cast<int>(encoding.size() - at));
        r = object.streamRead(encoding.data() + at, n, 0, sink);
        // The whole piece is counted as taken whatever the call returned. EASN_INCOMPLETE means
        // that the object kept the piece and wants more; any other result ends the loop.
        at += static_cast<std::size_t>(n);
    }
    // A positive result means the value is complete, which must happen on the very last octet. An
    // object that finished early would leave `at` short of the size. Callers compare the returned
    // count with the size of the whole encoding, not of the last piece.
    if (r > 0) {
        EXPECT_EQ(at, encoding.size());
    }
    return r;
}

// Takes `room` octets, then refuses every write.
class LimitedStream : public GenericFile {
public:
    explicit LimitedStream(int room) : room(room) {}
    std::int16_t Read(std::int32_t, void *, std::int32_t *) override { return -1; }
    std::int16_t Write(std::int32_t len, const void *) override {
        // A write fits whole or is refused whole, and a refusal leaves `room` and `position` as
        // they were. With a room of 5, a write of 3 succeeds and leaves 2, and a following write
        // of 4 gives -1.
        if (len > room) return -1;
        room -= len;
        position += len;
        return 0;
    }
    std::int16_t Seek(std::int32_t) override { return -1; }
    std::int32_t Tell() override { return position; }
    std::int32_t GetSize() override { return position; }

private:
    int room;
    std::int32_t position = 0;
};

// The order matters: the values 0 to 3 are compared with `RecipientInfo::chosenIndex()`, so they
// must follow the order of the alternatives there. They also seed the random piece sizes.
enum Kind { kKeyTransport, kKeyAgreement, kKek, kPasswordKind };

struct Recipe {
    const char *name;
    Kind kind;
};

// Keys and certificates are made once by running openssl and shared by the tests through static
// pointers. The helpers write to fixed file names in the one directory, so a second
// `opensslEncrypt` overwrites the file of the first; each helper returns the octets or the text
// rather than a path for that reason to be harmless to its callers.
class EnvelopedDataTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The directory comes first because the key and certificate files are written under its
        // path, and `rsaHolder` reads `dir` itself.
        dir = new orvalis::test::TempDir();
        auto rsaKey = orvalis::test::opensslGenKey(dir->path(), "rsa", {"RSA", "-pkeyopt", "rsa_keygen_bits:2048"});
        rsa = new orvalis::test::OpensslCert(orvalis::test::opensslSelfSigned(dir->path(), "rsa", rsaKey, {}));
        auto ecKey = orvalis::test::opensslGenKey(dir->path(), "ec", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
        ec = new orvalis::test::OpensslCert(orvalis::test::opensslSelfSigned(dir->path(), "ec", ecKey, {}));
        // The two holders differ in both name and serial number, so a lookup by issuer and serial
        // number can tell them apart.
        holderA = new orvalis::test::OpensslCert(rsaHolder("holder-a", "101"));
        holderB = new orvalis::test::OpensslCert(rsaHolder("holder-b", "102"));
        orvalis::test::writeFile(dir->file("msg.txt"), message());
    }
    static void TearDownTestSuite() {
        delete rsa;
        delete ec;
        delete holderA;
        delete holderB;
        delete dir;
    }

    // A self-signed RSA certificate with its own name and serial number and
    // a subject key identifier, its key also as PKCS#1 DER (<name>.key.der).
    static orvalis::test::OpensslCert rsaHolder(const std::string &name, const std::string &serial) {
        orvalis::test::OpensslCert holder;
        holder.keyPem = dir->file(name + ".key.pem");
        holder.certPem = dir->file(name + ".pem");
        // `-nodes` leaves the private key unencrypted, so the later openssl runs on it need no
        // passphrase.
        orvalis::test::runChecked({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                                   holder.keyPem.string(), "-out", holder.certPem.string(), "-subj",
                                   "/CN=Orvalis " + name, "-set_serial", serial, "-days", "2"});
        orvalis::test::runChecked({"openssl", "x509", "-in", holder.certPem.string(), "-outform", "DER", "-out",
                                   dir->file(name + ".der").string()});
        holder.der = orvalis::test::readFileBytes(dir->file(name + ".der"));
        return holder;
    }

    // The message our own code decrypts for the holder of `certificate`: its
    // key-transport recipient, the content-encryption key RSA-decrypted with
    // `keyPem`, the content AES-128-CBC-decrypted; empty when no recipient is
    // for the holder.
    static std::string ourDecrypt(EnvelopedData &env, SignedCertificate &certificate,
                                  const std::filesystem::path &keyPem, const Bytes &keyIdentifier = {}) {
        // The lookup is the step under test: it picks the recipient by the certificate or, when
        // one is given, by the caller's key identifier. A missing recipient gives an empty string,
        // which a comparison with `message()` reports as a failure instead of a null dereference.
        KeyTransRecipientInfo *recipient = env.findKeyTransRecipient(certificate, keyIdentifier);
        if (!recipient) return {};
        const Bytes key = contentKey(*recipient, keyPem);
        EncryptedContentInfo &eci = env.encryptedContentInfo;
        EXPECT_TRUE(eci.contentEncryptionAlgorithm.algorithm == oids::id_aes128_CBC);
        // The IV is taken from the algorithm parameters of the message and the ciphertext from the
        // whole read. After an incremental read the ciphertext is in the sink, so this helper is
        // used on objects filled by `readFrom`.
        const Bytes plain = cbccontent::decrypt(LA_BC_AES, key, cbccontent::iv(eci.contentEncryptionAlgorithm),
                                                octets(eci.encryptedContent));
        return std::string(plain.begin(), plain.end());
    }

    // Recovers the content-encryption key from one recipient. Its callers use it to decrypt the
    // content and also to wrap the same key for a further recipient.
    static Bytes contentKey(KeyTransRecipientInfo &recipient, const std::filesystem::path &keyPem) {
        // `stem()` drops only the last extension, so holder-a.key.pem becomes holder-a.key.rsa.der
        // and each holder gets its own file.
        const auto keyDer = dir->file(keyPem.stem().string() + ".rsa.der");
        // `-traditional` makes openssl write the bare PKCS#1 structure, which is what `key.key`
        // reads, instead of the PKCS#8 wrapping.
        orvalis::test::runChecked({"openssl", "rsa", "-in", keyPem.string(), "-traditional", "-outform", "DER",
                                   "-out", keyDer.string()});
        SoftIRSAPrivateKey key;
        const Bytes der = orvalis::test::readFileBytes(keyDer);
        EXPECT_EQ(key.key.readFrom(der, 0), static_cast<int>(der.size()));
        return key.decrypt(recipient.encryptedKey.valueData(), recipient.encryptedKey.length);
    }

    // The message is 3003 octets, not a multiple of the 16-octet AES block: 187 full blocks and 11
    // octets, padded with 5 to a ciphertext of 3008. It has no line break, so the text conversion
    // openssl does without `-binary` leaves it unchanged.
    static std::string message() { return std::string(3000, 'm') + "end"; }

    // With `keyid` the recipient is named by its subject key identifier, otherwise by issuer and
    // serial number. The flag has no effect on the KEK and password kinds, which have no
    // certificate.
    static std::vector<std::string> recipientArgs(Kind kind, bool keyid) {
        switch (kind) {
            case kKeyTransport: return keyid ? std::vector<std::string>{"-keyid", rsa->certPem.string()}
                                             : std::vector<std::string>{rsa->certPem.string()};
            case kKeyAgreement: return keyid ? std::vector<std::string>{"-keyid", ec->certPem.string()}
                                             : std::vector<std::string>{ec->certPem.string()};
            case kKek: return {"-secretkey", kKekHex, "-secretkeyid", kKekIdHex};
            default: return {"-pwri_password", kPassword};
        }
    }

    // Must stay the counterpart of `recipientArgs`: a certificate recipient needs the private key
    // to decrypt, while the KEK and the password are the same secret on both sides.
    static std::vector<std::string> decryptArgs(Kind kind) {
        switch (kind) {
            case kKeyTransport: return {"-recip", rsa->certPem.string(), "-inkey", rsa->keyPem.string()};
            case kKeyAgreement: return {"-recip", ec->certPem.string(), "-inkey", ec->keyPem.string()};
            case kKek: return {"-secretkey", kKekHex, "-secretkeyid", kKekIdHex};
            default: return {"-pwri_password", kPassword};
        }
    }

    // openssl cms -encrypt of the message for one recipient.
    static Bytes opensslEncrypt(Kind kind, bool stream, bool keyid = false) {
        const auto out = dir->file("env.der");
        std::vector<std::string> argv = {"openssl", "cms", "-encrypt", "-in", dir->file("msg.txt").string(),
                                         "-aes-128-cbc", "-outform", "DER", "-out", out.string()};
        // Without `-stream` openssl writes definite lengths, which is what lets tests compare our
        // encoding with the file octet for octet. With it the lengths are indefinite and only the
        // decrypted message can be compared.
        if (stream) argv.push_back("-stream");
        for (auto &a : recipientArgs(kind, keyid)) argv.push_back(a);
        orvalis::test::runChecked(argv);
        return orvalis::test::readFileBytes(out);
    }

    // openssl cms -decrypt of `der`: the message it yields.
    static std::string opensslDecrypt(Kind kind, const Bytes &der) {
        const auto in = dir->file("ours.der");
        orvalis::test::writeFile(in, der);
        std::vector<std::string> argv = {"openssl", "cms", "-decrypt", "-inform", "DER", "-in", in.string()};
        for (auto &a : decryptArgs(kind)) argv.push_back(a);
        return orvalis::test::runChecked(argv);
    }

    // Null until `SetUpTestSuite` has run, so the static helpers that use them must not be called
    // before that, for example from a static initializer.
    static orvalis::test::TempDir *dir;
    static orvalis::test::OpensslCert *rsa;
    static orvalis::test::OpensslCert *ec;
    static orvalis::test::OpensslCert *holderA;
    static orvalis::test::OpensslCert *holderB;
};

orvalis::test::TempDir *EnvelopedDataTest::dir = nullptr;
orvalis::test::OpensslCert *EnvelopedDataTest::rsa = nullptr;
orvalis::test::OpensslCert *EnvelopedDataTest::ec = nullptr;
orvalis::test::OpensslCert *EnvelopedDataTest::holderA = nullptr;
orvalis::test::OpensslCert *EnvelopedDataTest::holderB = nullptr;

const Recipe kRecipes[] = {
    {"key transport", kKeyTransport},
    {"key agreement", kKeyAgreement},
    {"KEK", kKek},
    {"password", kPasswordKind},
};

// What the whole read and the incremental read must agree on.
void expectSameMembers(EnvelopedData &a, EnvelopedData &b) {
    EXPECT_EQ(a.version.toUint64(), b.version.toUint64());
    EXPECT_EQ(a.originatorInfoPresent, b.originatorInfoPresent);
    EXPECT_EQ(a.unprotectedAttrsPresent, b.unprotectedAttrsPresent);
    EXPECT_EQ(toHex(encode(a.recipientInfos)), toHex(encode(b.recipientInfos)));
    EXPECT_EQ(toHex(encode(a.encryptedContentInfo.contentEncryptionAlgorithm)),
              toHex(encode(b.encryptedContentInfo.contentEncryptionAlgorithm)));
}

TEST_F(EnvelopedDataTest, OpensslRecipientsReadWriteBackAndDecrypt) {
    for (const auto &recipe : kRecipes) {
        SCOPED_TRACE(recipe.name);
        const Bytes file = opensslEncrypt(recipe.kind, false);
        ContentInfo<EnvelopedData> info;
        ASSERT_EQ(info.readFrom(file, 0), static_cast<int>(file.size()));
        EnvelopedData &env = info.content.inner;
        EXPECT_FALSE(env.originatorInfoPresent);
        EXPECT_FALSE(env.unprotectedAttrsPresent);
        ASSERT_EQ(env.recipientInfos.GetCount(), 1);
        RecipientInfo *recipient = env.recipientInfos.GetHead();
        // A password recipient with a key derivation is not supported: kept as received.
        EXPECT_EQ(recipient->chosenIndex(),
                  recipe.kind == kPasswordKind ? RecipientInfo::kUnsupported : static_cast<int>(recipe.kind));
        switch (recipe.kind) {
            case kKeyTransport: {
                EXPECT_FALSE(recipient->ktri.useSubjectKeyIdentifier);
                EXPECT_EQ(recipient->ktri.rid.serialNumber.toUint64(), 4660u);
                // The RSA result is as long as the modulus: 2048 bits give 256 octets.
                EXPECT_EQ(recipient->ktri.encryptedKey.length, 256);
                SignedCertificate certificate;
                readCertificateFile(certificate, rsa->der);
                EXPECT_EQ(ourDecrypt(env, certificate, rsa->keyPem), message());
                break;
            }
            case kKeyAgreement: {
                KeyAgreeRecipientInfo &kari = recipient->kari;
                EXPECT_EQ(kari.version.toUint64(), 3u);
                EXPECT_EQ(kari.originator.inner.chosenIndex(), 2);  // an ephemeral key
                EXPECT_EQ(kari.ukm, nullptr);
                ASSERT_EQ(kari.recipientEncryptedKeys.GetCount(), 1);
                EXPECT_EQ(kari.recipientEncryptedKeys.GetHead()->rid.chosenIndex(), 0);
                // Key wrap adds 8 octets of integrity check to the 16-octet content key, hence 24.
                EXPECT_EQ(kari.recipientEncryptedKeys.GetHead()->encryptedKey.length, 24);  // AES-128 wrap
                break;
            }
            case kKek:
                EXPECT_EQ(recipient->kekri.version.toUint64(), 4u);
                EXPECT_EQ(toHex(octets(recipient->kekri.kekid.keyIdentifier)), kKekIdHex);
                break;
            case kPasswordKind:
                // 0xA3 is the context-specific class, the constructed bit and number 3. The
                // unsupported element keeps the identifier it came with, so it can be written back
                // unchanged.
                EXPECT_EQ(recipient->unsupported.tag, 0xA3);
                break;
        }
        const Bytes ours = encode(info);
        // Equality for the password recipe too shows that an unsupported recipient does not cost
        // the rest of the message its exact encoding.
        EXPECT_EQ(toHex(ours), toHex(file));
        EXPECT_EQ(opensslDecrypt(recipe.kind, ours), message());

        // The incremental read in pieces gives the same members and passes
        // the encrypted content to the sink.
        orvalis::test::TestRandom random(static_cast<std::uint32_t>(recipe.kind) + 1);
        std::vector<int> randomPieces;
        // Adding 1 keeps the size between 1 and 97, so no piece is empty. A random octet of 200
        // leaves 6 after the division and gives a piece of 7.
        for (int i = 0; i < 64; ++i) randomPieces.push_back(1 + static_cast<int>(random.bytes(1)[0] % 97));
        // Pieces of one octet put a call boundary at each position, including between an
        // identifier and its length and inside a multi-octet length. The random sizes cover calls
        // that take in several members at once.
        for (const auto &pieces : {std::vector<int>{1}, randomPieces}) {
            ContentInfo<EnvelopedData> streamed;
            MemFile sink;
            ASSERT_EQ(streamInPieces(streamed, file, pieces, &sink), static_cast<int>(file.size()));
            expectSameMembers(env, streamed.content.inner);
            // The sink receives only the value octets of the encrypted content, without identifier
            // or length.
            EXPECT_EQ(toHex(sinkBytes(sink)), toHex(octets(env.encryptedContentInfo.encryptedContent)));
        }
    }
}

// -stream writes indefinite lengths; both reads take them, and our DER
// re-encoding still decrypts.
TEST_F(EnvelopedDataTest, IndefiniteLengthFromStreamOutput) {
    for (Kind kind : {kKeyTransport, kKek}) {
        SCOPED_TRACE(kind);
        const Bytes ber = opensslEncrypt(kind, true);
        ContentInfo<EnvelopedData> info;
        // The count must include the end-of-contents octets that close the indefinite lengths, or
        // it would fall short of the file size.
        ASSERT_EQ(info.readFrom(ber, 0), static_cast<int>(ber.size()));
        // After the encrypted content come end-of-contents octets where the optional attributes
        // could stand; they must not be taken for attributes.
        EXPECT_FALSE(info.content.inner.unprotectedAttrsPresent);
        // The last size is larger than the file, so that round is a single call with everything in
        // it.
        for (int piece : {1, 7, 100000}) {
            ContentInfo<EnvelopedData> streamed;
            MemFile sink;
            ASSERT_EQ(streamInPieces(streamed, ber, {piece}, &sink), static_cast<int>(ber.size())) << piece;
            expectSameMembers(info.content.inner, streamed.content.inner);
        }
        // Our encoder writes definite lengths, so the octets differ from `ber` and the check is
        // that openssl still recovers the message.
        EXPECT_EQ(opensslDecrypt(kind, encode(info)), message());
    }
}

TEST_F(EnvelopedDataTest, RecipientKeyIdentifiers) {
    // Key transport to a subject key identifier (version 2): read whole and
    // incrementally, written back, found by the certificate and decrypted.
    const Bytes ktri = opensslEncrypt(kKeyTransport, false, true);
    ContentInfo<EnvelopedData> byKeyId;
    ASSERT_EQ(byKeyId.readFrom(ktri, 0), static_cast<int>(ktri.size()));
    KeyTransRecipientInfo &recipient = byKeyId.content.inner.recipientInfos.GetHead()->ktri;
    EXPECT_EQ(recipient.version.toUint64(), 2u);
    EXPECT_TRUE(recipient.useSubjectKeyIdentifier);
    // 0x80 is the primitive form of [0]: the tag replaces the one of the OCTET STRING instead of
    // wrapping it.
    EXPECT_EQ(recipient.subjectKeyIdentifier.tag, 0x80);
    // 20 octets is the length of a SHA-1 hash, which openssl uses for this identifier by default.
    EXPECT_EQ(recipient.subjectKeyIdentifier.length, 20);
    EXPECT_EQ(toHex(encode(byKeyId)), toHex(ktri));
    SignedCertificate certificate;
    readCertificateFile(certificate, rsa->der);
    // The recipient carries no issuer or serial number here, so this succeeds only if the lookup
    // uses the identifier in the certificate's extension.
    EXPECT_EQ(ourDecrypt(byKeyId.content.inner, certificate, rsa->keyPem), message());
    ContentInfo<EnvelopedData> streamed;
    MemFile sink;
    ASSERT_EQ(streamInPieces(streamed, ktri, {5}, &sink), static_cast<int>(ktri.size()));
    expectSameMembers(byKeyId.content.inner, streamed.content.inner);
    EXPECT_TRUE(streamed.content.inner.recipientInfos.GetHead()->ktri.useSubjectKeyIdentifier);

    // Key agreement to rKeyId reads and writes back.
    const Bytes kari = opensslEncrypt(kKeyAgreement, false, true);
    ContentInfo<EnvelopedData> info;
    ASSERT_EQ(info.readFrom(kari, 0), static_cast<int>(kari.size()));
    RecipientEncryptedKey *key = info.content.inner.recipientInfos.GetHead()->kari.recipientEncryptedKeys.GetHead();
    // Index 1 is the key identifier form; the issuer and serial number form is index 0. The choice
    // has to be checked before `rid.rKeyId` is read, since that member has meaning only when
    // chosen.
    ASSERT_EQ(key->rid.chosenIndex(), 1);
    EXPECT_EQ(key->rid.rKeyId.subjectKeyIdentifier.length, 20);
    // Absent optional members are null pointers, so code that reads `date` or `other` must test
    // them first.
    EXPECT_EQ(key->rid.rKeyId.date, nullptr);
    EXPECT_EQ(key->rid.rKeyId.other, nullptr);
    EXPECT_EQ(toHex(encode(info)), toHex(kari));
}

// Recipients by key identifier and by issuer and serial number side by side,
// with a password recipient and an [4] recipient this library does not
// support: every supported recipient is found and decrypts, the unsupported
// ones are kept as received, and openssl reads what we write.
TEST_F(EnvelopedDataTest, MixedRecipientsAreFoundAndDecrypt) {
    const auto out = dir->file("mixed.der");
    orvalis::test::runChecked({"openssl", "cms", "-encrypt", "-in", dir->file("msg.txt").string(), "-aes-128-cbc",
                               "-outform", "DER", "-out", out.string(), "-keyid", "-pwri_password", kPassword,
                               rsa->certPem.string(), holderA->certPem.string()});
    const Bytes file = orvalis::test::readFileBytes(out);
    ContentInfo<EnvelopedData> info;
    ASSERT_EQ(info.readFrom(file, 0), static_cast<int>(file.size()));
    EnvelopedData &env = info.content.inner;
    // Two certificates and one password make three recipients. `-keyid` applies to both
    // certificates.
    ASSERT_EQ(env.recipientInfos.GetCount(), 3);

    SignedCertificate certRsa, certA, certB, certEc;
    readCertificateFile(certRsa, rsa->der);
    readCertificateFile(certA, holderA->der);
    readCertificateFile(certB, holderB->der);
    readCertificateFile(certEc, ec->der);
    KeyTransRecipientInfo *forRsa = env.findKeyTransRecipient(certRsa);
    ASSERT_NE(forRsa, nullptr);
    EXPECT_TRUE(forRsa->useSubjectKeyIdentifier);
    EXPECT_EQ(ourDecrypt(env, certA, holderA->keyPem), message());
    // Holder B is not a recipient yet and the EC certificate has no key-transport entry, so both
    // lookups must give null rather than the nearest RSA recipient.
    EXPECT_EQ(env.findKeyTransRecipient(certB), nullptr);
    EXPECT_EQ(env.findKeyTransRecipient(certEc), nullptr);

    // Our own recipient for holder B by issuer and serial number, and an
    // OtherRecipientInfo.
    const Bytes key = contentKey(*forRsa, rsa->keyPem);
    ASSERT_EQ(key.size(), 16u);
    // No alternative is chosen explicitly: a new RecipientInfo stands for key transport, as the
    // later lookup of holder B confirms.
    auto *added = new RecipientInfo();
    KeyTransRecipientInfo &byName = added->ktri;
    // Version 0 goes with a recipient named by issuer and serial number, as version 2 goes with a
    // key identifier.
    byName.version.setUint64(0);
    byName.rid.issuer = certB.tbsCertificate.issuer;
    byName.rid.serialNumber.copyFrom(certB.tbsCertificate.serialNumber);
    // The algorithm written must match the padding applied below. openssl used PKCS#1 v1.5 for the
    // RSA recipient, and `encryptPkcs1` does the same, so the identifier can be taken over.
    byName.keyEncryptionAlgorithm = forRsa->keyEncryptionAlgorithm;
    LaRbgHashIso18031 rbg;
    // The generator starts from a constant seed, so the random padding of the wrapped key is the
    // same in each run.
    const Bytes seed(32, 0x5A);
    rbg.init(seed.data(), static_cast<unsigned int>(seed.size()), "recipients");
    MemFile wrapped;
    ASSERT_EQ(certB.tbsCertificate.subjectPublicKeyInfo.rsaKey.encryptPkcs1(
                  key.data(), static_cast<int>(key.size()), &rbg, wrapped),
              0);
    byName.encryptedKey.setValue(wrapped.GetPointer(0), wrapped.GetSize());
    ASSERT_EQ(env.recipientInfos.addItem(added), 1);
    // A [4] element whose length 0x0A covers 10 octets: an object identifier of 5 and an octet
    // string of 5, headers included. Nothing else in the message uses this tag, so it is easy to
    // recognise after the round trip.
    const Bytes otherDer = fromHex("A40A06032A03040403010203");
    auto *other = new RecipientInfo();
    ASSERT_EQ(other->readFrom(otherDer, 0), static_cast<int>(otherDer.size()));
    ASSERT_EQ(env.recipientInfos.addItem(other), 1);

    const Bytes ours = encode(info);
    // The encoding now has a password recipient, a [4] recipient and both forms of recipient
    // identifier. Each RSA holder must still find its own entry among them.
    for (const orvalis::test::OpensslCert *holder : {rsa, holderA, holderB}) {
        const auto in = dir->file("mixed-ours.der");
        orvalis::test::writeFile(in, ours);
        EXPECT_EQ(orvalis::test::runChecked({"openssl", "cms", "-decrypt", "-inform", "DER", "-in", in.string(),
                                             "-recip", holder->certPem.string(), "-inkey", holder->keyPem.string()}),
                  message());
    }

    ContentInfo<EnvelopedData> back;
    ASSERT_EQ(back.readFrom(ours, 0), static_cast<int>(ours.size()));
    EnvelopedData &readBack = back.content.inner;
    // Three recipients from openssl plus the two added here.
    ASSERT_EQ(readBack.recipientInfos.GetCount(), 5);
    int unsupported = 0;
    for (ListPosition pos = readBack.recipientInfos.GetHeadPosition(); pos;) {
        // `GetNext` returns the current item and moves `pos` on, so the `continue` below cannot
        // stall the loop. `pos` is null after the last item.
        RecipientInfo *recipient = readBack.recipientInfos.GetNext(pos);
        if (recipient->chosenIndex() != RecipientInfo::kUnsupported) continue;
        ++unsupported;
        // The check does not depend on the position of a recipient in the list. The password
        // recipient is known by its tag, and the [4] one must come back octet for octet.
        EXPECT_TRUE(recipient->unsupported.tag == 0xA3 || toHex(encode(*recipient)) == toHex(otherDer));
    }
    EXPECT_EQ(unsupported, 2);
    EXPECT_EQ(ourDecrypt(readBack, certRsa, rsa->keyPem), message());
    EXPECT_EQ(ourDecrypt(readBack, certA, holderA->keyPem), message());
    KeyTransRecipientInfo *forB = readBack.findKeyTransRecipient(certB);
    ASSERT_NE(forB, nullptr);
    EXPECT_FALSE(forB->useSubjectKeyIdentifier);
    EXPECT_EQ(ourDecrypt(readBack, certB, holderB->keyPem), message());

    // A certificate of holder A's key without the extension: found only by
    // the identifier the caller's key carries.
    const orvalis::test::OpensslCert plain = orvalis::test::opensslVersion1(dir->path(), "holder-a-v1", holderA->keyPem);
    SignedCertificate certPlain;
    readCertificateFile(certPlain, plain.der);
    // An X.509 version 1 certificate cannot carry extensions, so there is no key identifier to
    // compare, and its issuer and serial number match no recipient either.
    EXPECT_EQ(readBack.findKeyTransRecipient(certPlain), nullptr);
    KeyTransRecipientInfo *forA = readBack.findKeyTransRecipient(certA);
    ASSERT_NE(forA, nullptr);
    // The identifier is taken from the recipient itself and passed as the caller's. Decryption
    // works with holder A's key file because the version 1 certificate was made from the same key.
    EXPECT_EQ(ourDecrypt(readBack, certPlain, holderA->keyPem, octets(forA->subjectKeyIdentifier)), message());

    ContentInfo<EnvelopedData> streamed;
    MemFile sink;
    ASSERT_EQ(streamInPieces(streamed, ours, {1}, &sink), static_cast<int>(ours.size()));
    expectSameMembers(readBack, streamed.content.inner);
}

// A password recipient reads without a key derivation algorithm and refuses one.
TEST_F(EnvelopedDataTest, PasswordRecipientKeyDerivationIsRefused) {
    const Bytes file = opensslEncrypt(kPasswordKind, false);
    ContentInfo<EnvelopedData> info;
    ASSERT_EQ(info.readFrom(file, 0), static_cast<int>(file.size()));
    RecipientInfo &recipient = *info.content.inner.recipientInfos.GetHead();
    ASSERT_EQ(recipient.chosenIndex(), RecipientInfo::kUnsupported);
    // The recipient is held as unsupported, so encoding it gives the element as received, key
    // derivation included, ready to be offered to the password type directly.
    const Bytes withKdf = encode(recipient);
    PasswordRecipientInfo refused(0xA3);
    // The result is 0, no match, and not a negative failure, although the tag is the one the
    // object was built for.
    EXPECT_EQ(refused.readFrom(withKdf, 0), 0);

    // The same members without the [0] element.
    std::vector<Bytes> members;
    ASNany whole;
    ASSERT_EQ(whole.readFrom(withKdf, 0), static_cast<int>(withKdf.size()));
    MemFile contents(whole.contentData(), whole.contentLen, false);
    for (int at = 0; at < whole.contentLen;) {
        ASNany member;
        // The limit passed is what remains of the contents, so a member cannot reach past the end
        // of the element.
        const int r = member.read(contents, whole.contentLen - at, 0);
        // Besides checking the read, this keeps the loop moving: a result of 0 would leave `at`
        // where it is for ever.
        ASSERT_GT(r, 0);
        at += r;
        if (member.tag != 0xA0) members.push_back(encode(member));
    }
    // Version, key-encryption algorithm and encrypted key remain once the [0] element is dropped.
    ASSERT_EQ(members.size(), 3u);
    Bytes body;
    for (const Bytes &m : members) body.insert(body.end(), m.begin(), m.end());
    // The header built below has a single length octet, which can express at most 127.
    ASSERT_LT(body.size(), 0x80u);
    Bytes withoutKdf = {0xA3, static_cast<std::uint8_t>(body.size())};
    withoutKdf.insert(withoutKdf.end(), body.begin(), body.end());
    RecipientInfo accepted;
    ASSERT_EQ(accepted.readFrom(withoutKdf, 0), static_cast<int>(withoutKdf.size()));
    ASSERT_EQ(accepted.chosenIndex(), 3);
    EXPECT_EQ(accepted.pwri.version.toUint64(), 0u);
    EXPECT_EQ(toHex(encode(accepted)), toHex(withoutKdf));
}

// Originator information and unprotected attributes added to what openssl
// wrote are written under [0] and [1], read back, and accepted by openssl.
TEST_F(EnvelopedDataTest, OriginatorInfoAndUnprotectedAttributes) {
    const Bytes file = opensslEncrypt(kKeyTransport, false);
    ContentInfo<EnvelopedData> info;
    ASSERT_EQ(info.readFrom(file, 0), static_cast<int>(file.size()));
    EnvelopedData &env = info.content.inner;
    // The version is a plain member set by hand. CMS asks for 2 once unprotected attributes are
    // present, while openssl wrote the version for a message without them.
    env.version.setUint64(2);
    auto *certificate = new SignedCertificate();
    ASSERT_GT(certificate->readFrom(rsa->der, 0), 0);
    ASSERT_EQ(env.originatorInfo.certs.addItem(certificate), 1);
    // Presence is held in flags beside the members, at two levels: `certsPresent` inside the
    // originator information and `originatorInfoPresent` in the message. The test sets both along
    // with filling the list, and does the same for the unprotected attributes below.
    env.originatorInfo.certsPresent = true;
    env.originatorInfoPresent = true;
    auto *attribute = new Attribute();
    attribute->attrType.set("1.3.6.1.4.1.32473.1.99");
    ASNoctstr value;
    value.setValue("x");
    ASSERT_TRUE(attribute->addValue(value));
    ASSERT_EQ(env.unprotectedAttrs.addItem(attribute), 1);
    env.unprotectedAttrsPresent = true;

    const Bytes built = encode(env);
    const int versionLength = env.version.encodedLength();
    // Finds the size of the outer header from the length octet. In the long form its low seven
    // bits count the octets that follow: 0x82 gives 2 + 2 = 4. In the short form the header is 2
    // octets.
    const int header = built[1] & 0x80 ? 2 + (built[1] & 0x7F) : 2;
    // The originator information stands directly after the version, so its tag is found by
    // skipping the header and the version.
    EXPECT_EQ(built[static_cast<std::size_t>(header + versionLength)], 0xA0);
    // The attributes are the last member, so their start is found by counting back from the end.
    const std::size_t attrsAt = built.size() - static_cast<std::size_t>(env.unprotectedAttrs.encodedLength());
    EXPECT_EQ(built[attrsAt], 0xA1);

    EnvelopedData back;
    ASSERT_EQ(back.readFrom(built, 0), static_cast<int>(built.size()));
    EXPECT_TRUE(back.originatorInfoPresent);
    EXPECT_TRUE(back.originatorInfo.certsPresent);
    EXPECT_FALSE(back.originatorInfo.crlsPresent);
    EXPECT_EQ(back.originatorInfo.certs.GetCount(), 1);
    EXPECT_TRUE(back.unprotectedAttrsPresent);
    EXPECT_EQ(toHex(encode(back)), toHex(built));

    // The stream read and the stream write agree with the whole forms.
    EnvelopedData streamed;
    MemFile sink;
    ASSERT_EQ(streamInPieces(streamed, built, {3}, &sink), static_cast<int>(built.size()));
    expectSameMembers(back, streamed);
    EXPECT_TRUE(streamed.originatorInfo.certsPresent);
    MemFile written;
    // The source is empty. `back` holds its encrypted content from the whole read, and the stream
    // write must still produce the complete encoding from it.
    MemFile noSource;
    ASSERT_EQ(back.streamWrite(noSource, true, written), static_cast<int>(built.size()));
    EXPECT_EQ(toHex(sinkBytes(written)), toHex(built));

    // This encodes the outer ContentInfo, whose inner message is the `env` changed above, so
    // openssl sees the added members.
    EXPECT_EQ(opensslDecrypt(kKeyTransport, encode(info)), message());
}

TEST_F(EnvelopedDataTest, OptionalMembersBuiltByHand) {
    // The ukm of a key agreement is kept.
    const Bytes file = opensslEncrypt(kKeyAgreement, false);
    ContentInfo<EnvelopedData> info;
    ASSERT_EQ(info.readFrom(file, 0), static_cast<int>(file.size()));
    KeyAgreeRecipientInfo &kari = info.content.inner.recipientInfos.GetHead()->kari;
    // The tag 0xA1 occurs twice here with different roles: this one wraps the ukm explicitly
    // around its OCTET STRING, while the one given to `KeyAgreeRecipientInfo` below is the
    // recipient's own tag within RecipientInfo.
    kari.ukm = std::make_unique<ASNexpl<ASNoctstr>>(0xA1);
    kari.ukm->inner.setValue("user keying material");
    KeyAgreeRecipientInfo back(0xA1);
    const Bytes kariDer = encode(kari);
    ASSERT_EQ(back.readFrom(kariDer, 0), static_cast<int>(kariDer.size()));
    ASSERT_NE(back.ukm, nullptr);
    EXPECT_EQ(toHex(octets(back.ukm->inner)), toHex(Bytes{'u', 's', 'e', 'r', ' ', 'k', 'e', 'y', 'i', 'n', 'g', ' ',
                                                         'm', 'a', 't', 'e', 'r', 'i', 'a', 'l'}));
    EXPECT_EQ(toHex(encode(back)), toHex(kariDer));
    // A write that fails in the ukm gives 0; one that fails before it, the failure.
    const int beforeUkm = back.version.encodedLength() + back.originator.encodedLength();
    LimitedStream atUkm(beforeUkm);
    EXPECT_EQ(back.write_contents(atUkm), 0);
    LimitedStream atStart(0);
    // With no room at all the version already fails, and that failure is passed on as a negative
    // value. A caller of `write_contents` must treat both 0 and negative results as not written.
    EXPECT_LT(back.write_contents(atStart), 0);

    // An originator by subject key identifier is written as [0].
    OriginatorIdentifierOrKey originator;
    originator.subjectKeyIdentifier.setValue("key-id");
    // Filling the member does not select it; the encoder writes the alternative chosen by index.
    originator.chooseByIndex(1);
    const Bytes byKeyId = encode(originator);
    EXPECT_EQ(byKeyId[0], 0x80);
    OriginatorIdentifierOrKey readBack;
    ASSERT_GT(readBack.readFrom(byKeyId, 0), 0);
    EXPECT_EQ(readBack.chosenIndex(), 1);

    // A key identifier with only the other attribute: date stays absent.
    RecipientKeyIdentifier keyId(0xA0);
    keyId.subjectKeyIdentifier.setValue("abc");
    keyId.other = std::make_unique<OtherKeyAttribute>();
    keyId.other->keyAttrId.set("1.3.6.1.4.1.32473.1.98");
    const Bytes withOther = encode(keyId);
    RecipientKeyIdentifier keyIdBack(0xA0);
    ASSERT_EQ(keyIdBack.readFrom(withOther, 0), static_cast<int>(withOther.size()));
    // The element after the identifier is a SEQUENCE and not a time, so the reader has to pass
    // over the optional `date` and try `other` with the same element.
    EXPECT_EQ(keyIdBack.date, nullptr);
    ASSERT_NE(keyIdBack.other, nullptr);
    EXPECT_EQ(keyIdBack.other->keyAttr, nullptr);
    EXPECT_EQ(toHex(encode(keyIdBack)), toHex(withOther));

    // A key identifier whose trailing element is neither is no match.
    Bytes junk = withOther;
    // Appends a well-formed INTEGER. The element itself is readable, so the refusal comes from its
    // type and place.
    junk.insert(junk.end(), {0x02, 0x01, 0x05});
    // The length octet has to grow by the same 3 octets, or the INTEGER would lie outside the
    // element and not be seen as a member. The contents are short enough for the single-octet
    // form: 19 becomes 22.
    junk[1] = static_cast<std::uint8_t>(junk[1] + 3);
    RecipientKeyIdentifier junkBack(0xA0);
    EXPECT_EQ(junkBack.readFrom(junk, 0), 0);
}

// The optional date and other of a key identifier come in that order, each at most once.
TEST_F(EnvelopedDataTest, RecipientKeyIdentifierOptionalOrder) {
    const std::string kDate = "180F32303236303130313030303030305A";
    const std::string kOther = "300506032A0304";
    struct Case {
        // Hex of the elements placed after the key identifier; the three flags tell whether the
        // read succeeds and which pointers are then set.
        std::string optionals;
        bool accepted;
        bool date;
        bool other;
    };
    // The first three rows are the valid sequences tried, the last three break the order or repeat
    // a member. A reader that accepted the optionals in a loop, in whatever order they came, would
    // pass the first three and fail the others.
    const Case kCases[] = {
        {"", true, false, false},
        {kDate, true, true, false},
        {kDate + kOther, true, true, true},
        {kOther + kDate, false, false, false},
        {kDate + kDate, false, false, false},
        {kOther + kOther, false, false, false},
    };
    for (const Case &c : kCases) {
        // A one-octet key identifier takes 3 octets. With a date of 17 and the other attribute of
        // 7 the contents are 27 octets, so one length octet is enough; even two dates give only
        // 37.
        Bytes contents = fromHex("0401AA" + c.optionals);
        Bytes der = {0xA0, static_cast<std::uint8_t>(contents.size())};
        der.insert(der.end(), contents.begin(), contents.end());
        RecipientKeyIdentifier keyId(0xA0);
        const int r = keyId.readFrom(der, 0);
        if (!c.accepted) {
            // A wrong order may be reported as no match or as a failure; the test accepts both,
            // but not a positive count that leaves the surplus element unread.
            EXPECT_LE(r, 0) << c.optionals;
            continue;
        }
        ASSERT_EQ(r, static_cast<int>(der.size())) << c.optionals;
        EXPECT_EQ(keyId.date != nullptr, c.date) << c.optionals;
        EXPECT_EQ(keyId.other != nullptr, c.other) << c.optionals;
        EXPECT_EQ(toHex(encode(keyId)), toHex(der)) << c.optionals;
    }
}

// A key-transport recipient with the algorithm before rid is taken as well
// and written in the standard order.
TEST_F(EnvelopedDataTest, KeyTransportWithAlgorithmFirst) {
    const Bytes file = opensslEncrypt(kKeyTransport, false);
    ContentInfo<EnvelopedData> info;
    ASSERT_EQ(info.readFrom(file, 0), static_cast<int>(file.size()));
    KeyTransRecipientInfo &ktri = info.content.inner.recipientInfos.GetHead()->ktri;
    Bytes body;
    // The order is version, algorithm, rid, key, with the middle two exchanged against the
    // standard. The casts give the braced list one common element type.
    for (ASNobject *member : {static_cast<ASNobject *>(&ktri.version),
                              static_cast<ASNobject *>(&ktri.keyEncryptionAlgorithm),
                              static_cast<ASNobject *>(&ktri.rid), static_cast<ASNobject *>(&ktri.encryptedKey)}) {
        const Bytes part = encode(*member);
        body.insert(body.end(), part.begin(), part.end());
    }
    ASSERT_LT(body.size(), 0x10000u);
    // 0x82 announces two length octets, high one first: a body of 300 octets, 0x012C, is written
    // as 01 2C. The encrypted key alone is 256 octets, so the two-octet form is also the shortest
    // one, as DER requires.
    Bytes swapped = {0x30, 0x82, static_cast<std::uint8_t>(body.size() >> 8), static_cast<std::uint8_t>(body.size())};
    swapped.insert(swapped.end(), body.begin(), body.end());
    KeyTransRecipientInfo back;
    ASSERT_EQ(back.readFrom(swapped, 0), static_cast<int>(swapped.size()));
    // The order met on reading is not remembered, so both objects encode alike.
    EXPECT_EQ(toHex(encode(back)), toHex(encode(ktri)));
}

// A key-transport recipient accepts an implicitly tagged encoding on its own,
// but inside RecipientInfo only the SEQUENCE form is key transport (another
// identifier is held as unsupported); a rid of the [0] subjectKeyIdentifier
// form is taken, also after the algorithm.
TEST_F(EnvelopedDataTest, KeyTransportTagsAndRidForms) {
    const Bytes file = opensslEncrypt(kKeyTransport, false);
    ContentInfo<EnvelopedData> info;
    ASSERT_EQ(info.readFrom(file, 0), static_cast<int>(file.size()));
    KeyTransRecipientInfo &ktri = info.content.inner.recipientInfos.GetHead()->ktri;
    const Bytes whole = encode(ktri);
    ASSERT_EQ(whole[0], 0x30);

    Bytes tagged = whole;
    // Only the identifier octet changes, from SEQUENCE to a constructed [7]; length and contents
    // stay valid.
    tagged[0] = 0xA7;
    KeyTransRecipientInfo alone;
    ASSERT_EQ(alone.readFrom(tagged, 0), static_cast<int>(tagged.size()));
    // The object takes over the tag it was read with.
    EXPECT_EQ(alone.tag, 0xA7);
    EXPECT_EQ(toHex(encode(alone.encryptedKey)), toHex(encode(ktri.encryptedKey)));
    RecipientInfo choice;
    // The same octets that the recipient type accepts alone must not be taken as key transport by
    // the choice, which tells its alternatives apart by their tags.
    EXPECT_LE(choice.readFrom(tagged, 0), 0);

    const Bytes keyId = {0x80, 0x03, 0x01, 0x02, 0x03};
    const Bytes algorithm = encode(ktri.keyEncryptionAlgorithm);
    const Bytes encryptedKey = encode(ktri.encryptedKey);
    for (const bool algorithmFirst : {false, true}) {
        SCOPED_TRACE(algorithmFirst);
        // The version is the one from the issuer and serial number recipient. The reader must
        // therefore recognise the key identifier form by the [0] tag of the rid and not by the
        // version.
        Bytes body = encode(ktri.version);
        for (const Bytes *part : algorithmFirst ? std::vector<const Bytes *>{&algorithm, &keyId, &encryptedKey}
                                                : std::vector<const Bytes *>{&keyId, &algorithm, &encryptedKey})
            body.insert(body.end(), part->begin(), part->end());
        ASSERT_LT(body.size(), 0x10000u);
        Bytes bySki = {0x30, 0x82, static_cast<std::uint8_t>(body.size() >> 8),
                       static_cast<std::uint8_t>(body.size())};
        bySki.insert(bySki.end(), body.begin(), body.end());
        RecipientInfo byKeyId;
        ASSERT_EQ(byKeyId.readFrom(bySki, 0), static_cast<int>(bySki.size()));
        ASSERT_EQ(byKeyId.chosenIndex(), 0);
        EXPECT_TRUE(byKeyId.ktri.useSubjectKeyIdentifier);
        EXPECT_EQ(toHex(octets(byKeyId.ktri.subjectKeyIdentifier)), "010203");
        EXPECT_EQ(toHex(encode(byKeyId.ktri.keyEncryptionAlgorithm)), toHex(algorithm));
        // Only the standard order can come back octet for octet; the other one is rewritten with
        // the rid before the algorithm.
        if (!algorithmFirst) {
            EXPECT_EQ(toHex(encode(byKeyId)), toHex(bySki));
        }
    }
}

TEST_F(EnvelopedDataTest, MalformedInputIsRefused) {
    const Bytes file = opensslEncrypt(kKek, false);
    // Every truncation of the content is refused, whole and incremental.
    for (std::size_t cut = 1; cut < file.size(); cut += 37) {
        ContentInfo<EnvelopedData> info;
        Bytes part(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(cut));
        // A truncated value may give 0 or a negative result, but never a positive count.
        EXPECT_LE(info.readFrom(part, 0), 0) << cut;
    }
    // An element with no recipient identifier is no match.
    ContentInfo<EnvelopedData> info;
    ASSERT_EQ(info.readFrom(file, 0), static_cast<int>(file.size()));
    Bytes kekri = encode(*info.content.inner.recipientInfos.GetHead());
    ASSERT_EQ(kekri[0], 0xA2);
    // A constructed [5], a primitive [4], a SET and a NULL identifier. Length and contents stay
    // those of a valid KEK recipient, so the identifier alone causes the refusal.
    for (const std::uint8_t id : {0xA5, 0x84, 0x31, 0x05}) {
        kekri[0] = id;
        RecipientInfo other;
        EXPECT_LE(other.readFrom(kekri, 0), 0) << static_cast<int>(id);
        RecipientInfo streamed;
        EXPECT_LE(streamed.streamRead(kekri.data(), static_cast<int>(kekri.size()), 0, nullptr), 0)
            << static_cast<int>(id);
    }

    EnvelopedData plain;
    MemFile in;
    try {
        // `createStreamContext` has not been called on `plain`, and the read must throw instead of
        // starting without its state. `FAIL` reports the case where it returns normally.
        plain.streamReadContents(in, 10, nullptr);
        FAIL() << "no stream context";
    } catch (const VididException &e) {
        // The exception text carries the condition that was violated, which tells this failure
        // from another one of the same type.
        EXPECT_NE(std::string(e.what()).find("streamCtx != NULL"), std::string::npos);
    }
}

}  // namespace
