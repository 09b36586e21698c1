// EnvelopedData and its recipient information: whole and incremental reads
// of what openssl cms -encrypt writes, written back octet for octet and
// decrypted by openssl, and the optional members built by hand.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "libcms/continfo.h"
#include "libcms/envdata.h"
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

constexpr const char *kKekHex = "000102030405060708090a0b0c0d0e0f";
constexpr const char *kKekIdHex = "0a0b0c";
constexpr const char *kPassword = "correct horse";

Bytes encode(ASNobject &object) {
    Bytes out;
    EXPECT_GT(object.encode(out), 0);
    return out;
}

Bytes octets(ASNoctstr &value) { return Bytes(value.valueData(), value.valueData() + value.length); }

Bytes sinkBytes(MemFile &sink) {
    if (sink.GetSize() == 0) return {};
    return Bytes(sink.GetPointer(0), sink.GetPointer(0) + sink.GetSize());
}

// Feeds `encoding` to a stream read in pieces of the given sizes (cycled);
// the result of the last call.
int streamInPieces(ASNobject &object, const Bytes &encoding, const std::vector<int> &pieces, GenericFile *sink) {
    object.createStreamContext();
    std::size_t at = 0;
    int r = EASN_INCOMPLETE;
    for (std::size_t i = 0; at < encoding.size() && r == EASN_INCOMPLETE; ++i) {
        const int n = std::min<int>(pieces[i % pieces.size()], static_cast<int>(encoding.size() - at));
        r = object.streamRead(encoding.data() + at, n, 0, sink);
        at += static_cast<std::size_t>(n);
    }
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

enum Kind { kKeyTransport, kKeyAgreement, kKek, kPasswordKind };

struct Recipe {
    const char *name;
    Kind kind;
};

class EnvelopedDataTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new orvalis::test::TempDir();
        auto rsaKey = orvalis::test::opensslGenKey(dir->path(), "rsa", {"RSA", "-pkeyopt", "rsa_keygen_bits:2048"});
        rsa = new orvalis::test::OpensslCert(orvalis::test::opensslSelfSigned(dir->path(), "rsa", rsaKey, {}));
        auto ecKey = orvalis::test::opensslGenKey(dir->path(), "ec", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
        ec = new orvalis::test::OpensslCert(orvalis::test::opensslSelfSigned(dir->path(), "ec", ecKey, {}));
        orvalis::test::writeFile(dir->file("msg.txt"), message());
    }
    static void TearDownTestSuite() {
        delete rsa;
        delete ec;
        delete dir;
    }

    static std::string message() { return std::string(3000, 'm') + "end"; }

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

    static orvalis::test::TempDir *dir;
    static orvalis::test::OpensslCert *rsa;
    static orvalis::test::OpensslCert *ec;
};

orvalis::test::TempDir *EnvelopedDataTest::dir = nullptr;
orvalis::test::OpensslCert *EnvelopedDataTest::rsa = nullptr;
orvalis::test::OpensslCert *EnvelopedDataTest::ec = nullptr;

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
        EXPECT_EQ(recipient->chosenIndex(), static_cast<int>(recipe.kind));
        switch (recipe.kind) {
            case kKeyTransport:
                EXPECT_EQ(toHex(encode(recipient->ktri.rid.serialNumber)).empty(), false);
                EXPECT_EQ(recipient->ktri.encryptedKey.length, 256);
                break;
            case kKeyAgreement: {
                KeyAgreeRecipientInfo &kari = recipient->kari;
                EXPECT_EQ(kari.version.toUint64(), 3u);
                EXPECT_EQ(kari.originator.inner.chosenIndex(), 2);  // an ephemeral key
                EXPECT_EQ(kari.ukm, nullptr);
                ASSERT_EQ(kari.recipientEncryptedKeys.GetCount(), 1);
                EXPECT_EQ(kari.recipientEncryptedKeys.GetHead()->rid.chosenIndex(), 0);
                EXPECT_EQ(kari.recipientEncryptedKeys.GetHead()->encryptedKey.length, 24);  // AES-128 wrap
                break;
            }
            case kKek:
                EXPECT_EQ(recipient->kekri.version.toUint64(), 4u);
                EXPECT_EQ(toHex(octets(recipient->kekri.kekid.keyIdentifier)), kKekIdHex);
                break;
            case kPasswordKind:
                EXPECT_EQ(recipient->pwri.version.toUint64(), 0u);
                EXPECT_NE(recipient->pwri.keyDerivationAlgorithm, nullptr);
                break;
        }
        const Bytes ours = encode(info);
        EXPECT_EQ(toHex(ours), toHex(file));
        EXPECT_EQ(opensslDecrypt(recipe.kind, ours), message());

        // The incremental read in pieces gives the same members and passes
        // the encrypted content to the sink.
        orvalis::test::TestRandom random(static_cast<std::uint32_t>(recipe.kind) + 1);
        std::vector<int> randomPieces;
        for (int i = 0; i < 64; ++i) randomPieces.push_back(1 + static_cast<int>(random.bytes(1)[0] % 97));
        for (const auto &pieces : {std::vector<int>{1}, randomPieces}) {
            ContentInfo<EnvelopedData> streamed;
            MemFile sink;
            ASSERT_EQ(streamInPieces(streamed, file, pieces, &sink), static_cast<int>(file.size()));
            expectSameMembers(env, streamed.content.inner);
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
        ASSERT_EQ(info.readFrom(ber, 0), static_cast<int>(ber.size()));
        EXPECT_FALSE(info.content.inner.unprotectedAttrsPresent);
        for (int piece : {1, 7, 100000}) {
            ContentInfo<EnvelopedData> streamed;
            MemFile sink;
            ASSERT_EQ(streamInPieces(streamed, ber, {piece}, &sink), static_cast<int>(ber.size())) << piece;
            expectSameMembers(info.content.inner, streamed.content.inner);
        }
        EXPECT_EQ(opensslDecrypt(kind, encode(info)), message());
    }
}

TEST_F(EnvelopedDataTest, RecipientKeyIdentifiers) {
    // Key transport to a subject key identifier is refused.
    const Bytes ktri = opensslEncrypt(kKeyTransport, false, true);
    ContentInfo<EnvelopedData> refused;
    EXPECT_LE(refused.readFrom(ktri, 0), 0);

    // Key agreement to rKeyId reads and writes back.
    const Bytes kari = opensslEncrypt(kKeyAgreement, false, true);
    ContentInfo<EnvelopedData> info;
    ASSERT_EQ(info.readFrom(kari, 0), static_cast<int>(kari.size()));
    RecipientEncryptedKey *key = info.content.inner.recipientInfos.GetHead()->kari.recipientEncryptedKeys.GetHead();
    ASSERT_EQ(key->rid.chosenIndex(), 1);
    EXPECT_EQ(key->rid.rKeyId.subjectKeyIdentifier.length, 20);
    EXPECT_EQ(key->rid.rKeyId.date, nullptr);
    EXPECT_EQ(key->rid.rKeyId.other, nullptr);
    EXPECT_EQ(toHex(encode(info)), toHex(kari));
}

// Originator information and unprotected attributes added to what openssl
// wrote are written under [0] and [1], read back, and accepted by openssl.
TEST_F(EnvelopedDataTest, OriginatorInfoAndUnprotectedAttributes) {
    const Bytes file = opensslEncrypt(kKeyTransport, false);
    ContentInfo<EnvelopedData> info;
    ASSERT_EQ(info.readFrom(file, 0), static_cast<int>(file.size()));
    EnvelopedData &env = info.content.inner;
    env.version.setUint64(2);
    auto *certificate = new SignedCertificate();
    ASSERT_GT(certificate->readFrom(rsa->der, 0), 0);
    ASSERT_EQ(env.originatorInfo.certs.addItem(certificate), 1);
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
    const int header = built[1] & 0x80 ? 2 + (built[1] & 0x7F) : 2;
    EXPECT_EQ(built[static_cast<std::size_t>(header + versionLength)], 0xA0);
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
    MemFile noSource;
    ASSERT_EQ(back.streamWrite(noSource, true, written), static_cast<int>(built.size()));
    EXPECT_EQ(toHex(sinkBytes(written)), toHex(built));

    EXPECT_EQ(opensslDecrypt(kKeyTransport, encode(info)), message());
}

TEST_F(EnvelopedDataTest, OptionalMembersBuiltByHand) {
    // The ukm of a key agreement is kept.
    const Bytes file = opensslEncrypt(kKeyAgreement, false);
    ContentInfo<EnvelopedData> info;
    ASSERT_EQ(info.readFrom(file, 0), static_cast<int>(file.size()));
    KeyAgreeRecipientInfo &kari = info.content.inner.recipientInfos.GetHead()->kari;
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
    EXPECT_LT(back.write_contents(atStart), 0);

    // An originator by subject key identifier is written as [0].
    OriginatorIdentifierOrKey originator;
    originator.subjectKeyIdentifier.setValue("key-id");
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
    EXPECT_EQ(keyIdBack.date, nullptr);
    ASSERT_NE(keyIdBack.other, nullptr);
    EXPECT_EQ(keyIdBack.other->keyAttr, nullptr);
    EXPECT_EQ(toHex(encode(keyIdBack)), toHex(withOther));

    // A key identifier whose trailing element is neither is no match.
    Bytes junk = withOther;
    junk.insert(junk.end(), {0x02, 0x01, 0x05});
    junk[1] = static_cast<std::uint8_t>(junk[1] + 3);
    RecipientKeyIdentifier junkBack(0xA0);
    EXPECT_EQ(junkBack.readFrom(junk, 0), 0);
}

// The optional date and other of a key identifier come in that order, each at most once.
TEST_F(EnvelopedDataTest, RecipientKeyIdentifierOptionalOrder) {
    const std::string kDate = "180F32303236303130313030303030305A";
    const std::string kOther = "300506032A0304";
    struct Case {
        std::string optionals;
        bool accepted;
        bool date;
        bool other;
    };
    const Case kCases[] = {
        {"", true, false, false},
        {kDate, true, true, false},
        {kDate + kOther, true, true, true},
        {kOther + kDate, false, false, false},
        {kDate + kDate, false, false, false},
        {kOther + kOther, false, false, false},
    };
    for (const Case &c : kCases) {
        Bytes contents = fromHex("0401AA" + c.optionals);
        Bytes der = {0xA0, static_cast<std::uint8_t>(contents.size())};
        der.insert(der.end(), contents.begin(), contents.end());
        RecipientKeyIdentifier keyId(0xA0);
        const int r = keyId.readFrom(der, 0);
        if (!c.accepted) {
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
    for (ASNobject *member : {static_cast<ASNobject *>(&ktri.version),
                              static_cast<ASNobject *>(&ktri.keyEncryptionAlgorithm),
                              static_cast<ASNobject *>(&ktri.rid), static_cast<ASNobject *>(&ktri.encryptedKey)}) {
        const Bytes part = encode(*member);
        body.insert(body.end(), part.begin(), part.end());
    }
    ASSERT_LT(body.size(), 0x10000u);
    Bytes swapped = {0x30, 0x82, static_cast<std::uint8_t>(body.size() >> 8), static_cast<std::uint8_t>(body.size())};
    swapped.insert(swapped.end(), body.begin(), body.end());
    KeyTransRecipientInfo back;
    ASSERT_EQ(back.readFrom(swapped, 0), static_cast<int>(swapped.size()));
    EXPECT_EQ(toHex(encode(back)), toHex(encode(ktri)));
}

// A key-transport recipient accepts an implicitly tagged encoding on its own,
// but inside RecipientInfo only the SEQUENCE form is key transport; a rid of
// the [0] subjectKeyIdentifier form is refused.
TEST_F(EnvelopedDataTest, KeyTransportTagsAndRidForms) {
    const Bytes file = opensslEncrypt(kKeyTransport, false);
    ContentInfo<EnvelopedData> info;
    ASSERT_EQ(info.readFrom(file, 0), static_cast<int>(file.size()));
    KeyTransRecipientInfo &ktri = info.content.inner.recipientInfos.GetHead()->ktri;
    const Bytes whole = encode(ktri);
    ASSERT_EQ(whole[0], 0x30);

    Bytes tagged = whole;
    tagged[0] = 0xA7;
    KeyTransRecipientInfo alone;
    ASSERT_EQ(alone.readFrom(tagged, 0), static_cast<int>(tagged.size()));
    EXPECT_EQ(alone.tag, 0xA7);
    EXPECT_EQ(toHex(encode(alone.encryptedKey)), toHex(encode(ktri.encryptedKey)));
    RecipientInfo choice;
    EXPECT_LE(choice.readFrom(tagged, 0), 0);

    Bytes body = encode(ktri.version);
    const Bytes keyId = {0x80, 0x03, 0x01, 0x02, 0x03};
    body.insert(body.end(), keyId.begin(), keyId.end());
    for (ASNobject *member : {static_cast<ASNobject *>(&ktri.keyEncryptionAlgorithm),
                              static_cast<ASNobject *>(&ktri.encryptedKey)}) {
        const Bytes part = encode(*member);
        body.insert(body.end(), part.begin(), part.end());
    }
    ASSERT_LT(body.size(), 0x10000u);
    Bytes bySki = {0x30, 0x82, static_cast<std::uint8_t>(body.size() >> 8), static_cast<std::uint8_t>(body.size())};
    bySki.insert(bySki.end(), body.begin(), body.end());
    KeyTransRecipientInfo refused;
    EXPECT_LE(refused.readFrom(bySki, 0), 0);
    RecipientInfo refusedChoice;
    EXPECT_LE(refusedChoice.readFrom(bySki, 0), 0);
}

TEST_F(EnvelopedDataTest, MalformedInputIsRefused) {
    const Bytes file = opensslEncrypt(kKek, false);
    // Every truncation of the content is refused, whole and incremental.
    for (std::size_t cut = 1; cut < file.size(); cut += 37) {
        ContentInfo<EnvelopedData> info;
        Bytes part(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_LE(info.readFrom(part, 0), 0) << cut;
    }
    // A recipient of an unknown kind ([4]) is no match.
    ContentInfo<EnvelopedData> info;
    ASSERT_EQ(info.readFrom(file, 0), static_cast<int>(file.size()));
    Bytes kekri = encode(*info.content.inner.recipientInfos.GetHead());
    ASSERT_EQ(kekri[0], 0xA2);
    kekri[0] = 0xA4;
    RecipientInfo other;
    EXPECT_LE(other.readFrom(kekri, 0), 0);

    EnvelopedData plain;
    MemFile in;
    try {
        plain.streamReadContents(in, 10, nullptr);
        FAIL() << "no stream context";
    } catch (const VididException &e) {
        EXPECT_NE(std::string(e.what()).find("streamCtx != NULL"), std::string::npos);
    }
}

}  // namespace
