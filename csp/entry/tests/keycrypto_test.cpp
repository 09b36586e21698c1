// The key object's software cryptography and blobs against openssl: RSA
// PKCS#1 v1.5, OAEP and raw encryption both ways (a cipher text not below
// the modulus refused), PKCS#1, X9.31 and PSS signatures, the MS key blobs,
// generated keys, and decryption by a softhsm2 card key (behind the
// fault-injecting shim for the card's refusals).

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "csp/device/tests/csp_token.h"
#include "csp/device/csptrace.h"
#include "csp/entry/cspapp.h"
#include "csp/entry/cspcontext.h"
#include "csp/entry/cspkey.h"
#include "csp/entry/tests/openssl_rsa_key.h"
#include "libx509/rsablob.h"
#include "src/engine/tests/p11shim/p11shim_controls.h"
#include "testsupport/bn_oracle.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/rsa_oracle.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using csp::CSPkey;
using orvalis::test::Bn;
using orvalis::test::readFileBytes;
using orvalis::test::writeFile;
using orvalis::test::runChecked;

// The hash identifiers rsaVerify takes beside the digest bytes. Passing 0 in their place makes it
// accept a PKCS#1 signature over the bare hash, with no DigestInfo around it.
constexpr orvalis::platform::ALG_ID kCalgSha1 = 0x8004, kCalgSha256 = 0x800C;

Bytes bytesOf(const std::string &s) { return Bytes(s.begin(), s.end()); }

// Two digits a byte, high half first, the form openssl wants for an OAEP label: "etykieta" becomes
// 6574796b69657461.
std::string hexOf(const Bytes &b) {
    static const char *digits = "0123456789abcdef";
    std::string out;
    for (auto c : b) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

Bytes memBytes(MemFile &f) {
    // The contents are copied out, so the result outlives the MemFile. An empty file gives an
    // empty vector without its pointer being asked for.
    const std::int32_t n = f.GetSize();
    return n > 0 ? Bytes(f.GetPointer(0), f.GetPointer(0) + n) : Bytes();
}

// A software key pair read from openssl's PRIVATEKEYBLOB.
void loadSoftwareKey(CSPkey &key) {
    // The import returns the number of bytes it read, so equality with the blob size shows that
    // nothing was left over. A failed ASSERT here leaves only this helper; the calling test goes
    // on.
    const Bytes &blob = csptest::sharedRsaKey().privateBlob;
    ASSERT_EQ(key.importPrivateKeyBlob(blob.data(), blob.size()), static_cast<int>(blob.size()));
    key.setSoftwareKey(true);
}

// The openssl side of setOaepSha256 below. Hash, MGF1 hash and label must agree on both sides,
// because OAEP decoding checks the label's hash and unmasks with MGF1; change the two together.
const std::vector<std::string> kOaepSha256 = {"rsa_padding_mode:oaep", "rsa_oaep_md:sha256", "rsa_mgf1_md:sha256",
                                              "rsa_oaep_label:" + hexOf(bytesOf("etykieta"))};

void setOaepSha256(CSPkey &key) {
    ASSERT_TRUE(key.oaepParams.setHashes(3, 3));
    const Bytes label = bytesOf("etykieta");
    // The local label ends with this function, while the tests encrypt with it and read it back
    // later, so they count on the key holding bytes of its own.
    key.setOaepLabel(label.data(), label.size());
}

}  // namespace

TEST(KeyBlobs, OpenSslBlobsAreReadAndOurPrivateKeyBlobIsByteEqual) {
    const csptest::OpensslRsaKey &m = csptest::sharedRsaKey();
    CSPkey key(nullptr, csp::kCalgRsaKeyx);
    ASSERT_EQ(key.importPrivateKeyBlob(m.privateBlob.data(), m.privateBlob.size()),
              static_cast<int>(m.privateBlob.size()));
    EXPECT_TRUE(key.hasPrivateKey());
    EXPECT_EQ(key.getKeyBits(), 2048u);
    std::uint32_t length = 0;
    // With a null buffer the writer returns 1 and only sets the length. The second call, given a
    // buffer of that length, returns the number of bytes written.
    ASSERT_EQ(writeRsaPrivateKeyBlob(key.privateKey, nullptr, length, csp::kCalgRsaKeyx), 1);
    Bytes ours(length);
    ASSERT_EQ(writeRsaPrivateKeyBlob(key.privateKey, ours.data(), length, csp::kCalgRsaKeyx),
              static_cast<int>(ours.size()));
    EXPECT_EQ(ours, m.privateBlob);

    for (const Bytes *blob : {&m.publicBlob, &m.privateBlob}) {
        CSPkey pub(nullptr, csp::kCalgRsaKeyx);
        // The private blob starts with the same fields as the public one, so both serve as a
        // public key. The import stops after the 8-byte header, the 12-byte RSA header and the
        // modulus: 276 bytes, however long the blob is.
        EXPECT_EQ(pub.importPublicKeyBlob(blob->data(), blob->size()), 8 + 12 + 256);
        EXPECT_TRUE(pub.hasRsaPublicKey());
        EXPECT_EQ(pub.getKeyBits(), 2048u);
        EXPECT_EQ(pub.rsaPublicKey->modulus.significantLength(), 256);
    }
    CSPkey cut(nullptr, csp::kCalgRsaKeyx);
    // One missing byte at the end is enough for a refusal. The same object then takes a complete
    // body, so failed imports must leave it usable.
    EXPECT_EQ(cut.importPrivateKeyBlob(m.privateBlob.data(), m.privateBlob.size() - 1), -1);
    EXPECT_EQ(cut.importPublicKeyBlob(m.publicBlob.data(), m.publicBlob.size() - 1), -1);
    // The body is the blob without its 8-byte header, and the returned count starts at the body as
    // well.
    EXPECT_EQ(cut.importPrivateKeyBody(m.privateBlob.data() + 8, m.privateBlob.size() - 8),
              static_cast<int>(m.privateBlob.size() - 8));
}

TEST(KeyBlobs, PlainTextKeyBlobs) {
    // Builds type, version 2, two reserved bytes, then algorithm and key size as little-endian
    // 32-bit values, then the key. The declared size and the real number of key bytes are separate
    // arguments, so a case can make them disagree.
    auto blob = [](std::uint8_t type, std::uint32_t alg, std::uint32_t size, std::size_t keyBytes) {
        Bytes b = {type, 2, 0, 0, std::uint8_t(alg), std::uint8_t(alg >> 8), 0, 0,
                   std::uint8_t(size), std::uint8_t(size >> 8), std::uint8_t(size >> 16), std::uint8_t(size >> 24)};
        for (std::size_t i = 0; i < keyBytes; ++i) b.push_back(static_cast<std::uint8_t>(0x10 + i));
        return b;
    };
    struct Case {
        const char *what;
        Bytes data;
        int result;
    };
    // A good blob returns all the bytes read: 12 of headers plus 16 of key is 28. A malformed one
    // gives -1, an algorithm that is no plain text key -2, and a key length that does not suit the
    // algorithm -3. The size 0xFFFFFFFF guards the bounds check: 12 + 0xFFFFFFFF wraps to 11 in 32
    // bits, which would look as if it fitted.
    const Case cases[] = {
        {"AES-128", blob(8, csp::kCalgAes128, 16, 16), 28},
        {"RC4 of 5 bytes", blob(8, csp::kCalgRc4, 5, 5), 17},
        {"DES of 7 bytes", blob(8, csp::kCalgDes, 7, 7), -3},
        {"PUBLICKEYBLOB type", blob(6, csp::kCalgDes, 8, 8), -1},
        {"an RSA algorithm", blob(8, csp::kCalgRsaKeyx, 16, 16), -2},
        {"size beyond the data", blob(8, csp::kCalgAes128, 16, 15), -1},
        {"size 0xFFFFFFFF", blob(8, csp::kCalgAes128, 0xFFFFFFFFu, 16), -1},
        {"header only", Bytes{8, 2, 0, 0, 0x0E, 0x66, 0, 0}, -1},
    };
    for (const Case &c : cases) {
        // The key starts with algorithm 0, so the identifier checked below can only have come from
        // the blob.
        CSPkey key(nullptr, 0);
        EXPECT_EQ(key.importPlainTextKeyBlob(c.data.data(), c.data.size()), c.result) << c.what;
        if (c.result > 0) {
            EXPECT_EQ(key.getAlgId(), static_cast<orvalis::platform::ALG_ID>(c.data[4] | c.data[5] << 8)) << c.what;
            EXPECT_EQ(Bytes(key.getKeyValue(), key.getKeyValue() + key.getKeyValueLength()),
                      Bytes(c.data.begin() + 12, c.data.end()))
                << c.what;
        }
    }
}

TEST(KeyHelpers, ParityWeakKeysCounterAndSubject) {
    Bytes parity = {0x00, 0x01, 0x02, 0x03, 0xFE, 0xFF, 0x80};
    // The lowest bit of each byte is set so that the count of ones is odd: 0x03 has two and
    // becomes 0x02, 0xFF has eight and becomes 0xFE, while 0xFE with seven and 0x80 with one stay.
    csp::setOddParity(parity.data(), parity.size());
    EXPECT_EQ(parity, (Bytes{0x01, 0x01, 0x02, 0x02, 0xFE, 0xFE, 0x80}));

    struct Weak {
        const char *what;
        orvalis::platform::ALG_ID alg;
        Bytes key;
        bool weak;
    };
    const Bytes weak = {0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01};
    // Differs from the weak key above only in the parity bits, which DES ignores, so the
    // comparison has to ignore them too.
    const Bytes weakNoParity = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    const Bytes semiWeak = {0x01, 0xFE, 0x01, 0xFE, 0x01, 0xFE, 0x01, 0xFE};
    const Bytes strong = {0x13, 0x34, 0x57, 0x79, 0x9B, 0xBC, 0xDF, 0xF1};
    auto join = [](std::initializer_list<Bytes> parts) {
        Bytes out;
        for (const auto &p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    // A triple DES key is weak as soon as one of its 8-byte parts is; here the third part alone
    // decides. The algorithm is looked at as well: the same weak bytes are no objection in an AES
    // key.
    const Weak weakCases[] = {
        {"DES weak", csp::kCalgDes, weak, true},
        {"DES weak, parity ignored", csp::kCalgDes, weakNoParity, true},
        {"DES semi-weak", csp::kCalgDes, semiWeak, true},
        {"DES strong", csp::kCalgDes, strong, false},
        {"3DES with a weak third part", csp::kCalg3Des, join({strong, strong, weak}), true},
        {"3DES-112 strong", csp::kCalg3Des112, join({strong, strong}), false},
        {"AES never", csp::kCalgAes128, join({weak, weak}), false},
    };
    for (const Weak &c : weakCases) EXPECT_EQ(csp::isWeakDesKey(c.alg, c.key.data(), c.key.size()), c.weak) << c.what;

    struct Counter {
        Bytes in, out;
    };
    // The carry starts at the last byte and runs left: 12 FF FF becomes 13 00 00. A counter of all
    // ones wraps to zeros and keeps its length.
    const Counter counters[] = {{{0x00, 0x00}, {0x00, 0x01}}, {{0x00, 0xFF}, {0x01, 0x00}},
                                {{0xFF, 0xFF}, {0x00, 0x00}}, {{0x12, 0xFF, 0xFF}, {0x13, 0x00, 0x00}}};
    // Taken by value, since the increment works in place and the table is const.
    for (Counter c : counters) {
        csp::incrementBigEndian(c.in.data(), c.in.size());
        EXPECT_EQ(c.in, c.out);
    }

    const csptest::OpensslRsaKey &m = csptest::sharedRsaKey();
    runChecked({"openssl", "req", "-new", "-x509", "-key", m.file("key.pem"), "-subj", "/CN=Subj", "-days", "2",
                "-outform", "DER", "-out", m.file("cert.der")});
    const Bytes cert = readFileBytes(m.file("cert.der"));
    std::size_t subjectLength = 0;
    const std::uint8_t *subject = csp::findCertificateSubject(cert.data(), cert.size(), subjectLength);
    ASSERT_NE(subject, nullptr);
    // The result is the whole DER name with its own tag and length: 2 bytes of header and 15 of
    // content, holding one common name attribute as a UTF-8 string.
    EXPECT_EQ(Bytes(subject, subject + subjectLength),
              (Bytes{0x30, 0x0f, 0x31, 0x0d, 0x30, 0x0b, 0x06, 0x03, 0x55, 0x04, 0x03, 0x0c, 0x04, 'S', 'u', 'b', 'j'}));
    // The subject pointer points into the certificate's buffer, so subtracting the start gives its
    // offset. The loop tries each length up to one byte short of the subject's end; at 0 the
    // vector is empty and its data pointer may be null.
    const std::size_t subjectEnd = static_cast<std::size_t>(subject - cert.data()) + subjectLength;
    // The outer header covers the whole certificate: every cut is refused.
    for (std::size_t n = 0; n < subjectEnd; ++n) {
        const Bytes part(cert.begin(), cert.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_EQ(csp::findCertificateSubject(part.data(), n, subjectLength), nullptr) << n;
    }
    Bytes wrongTag = cert;
    // Turns the name's SEQUENCE tag into a SET and leaves all lengths intact, so only a check of
    // the tag itself can refuse this certificate.
    wrongTag[static_cast<std::size_t>(subject - cert.data())] = 0x31;
    EXPECT_EQ(csp::findCertificateSubject(wrongTag.data(), wrongTag.size(), subjectLength), nullptr);
}

TEST(KeyObject, DuplicateCopiesSoftwareKeyAndParameters) {
    // On the heap so that it can be deleted before the copy is examined. If the copy shared memory
    // with the original, the checks below would read freed storage.
    auto *key = new CSPkey(nullptr, csp::kCalgRsaKeyx);
    loadSoftwareKey(*key);
    setOaepSha256(*key);
    // The fourth argument is the salt length, which the copy gives back below as 32.
    ASSERT_TRUE(key->pssParams.set(3, 1, 3, 32, 1));
    key->setPadding(3);
    key->setCipherMode(2);
    key->setModeBits(8);
    key->setEffectiveKeyLength(40);
    CSPkey copy(*key);
    delete key;
    EXPECT_TRUE(copy.hasPrivateKey());
    EXPECT_TRUE(copy.isSoftwareKey());
    EXPECT_EQ(copy.getKeyBits(), 2048u);
    EXPECT_EQ(copy.oaepParams.getHashId(), 3);
    const std::uint8_t *label = nullptr;
    int length = 0;
    ASSERT_TRUE(copy.oaepParams.getLabel(label, length));
    EXPECT_EQ(Bytes(label, label + length), bytesOf("etykieta"));
    EXPECT_EQ(copy.pssParams.getSaltLength(), 32);
    EXPECT_EQ(copy.getPadding(), 3u);
    EXPECT_EQ(copy.getCipherMode(), 2u);
    EXPECT_EQ(copy.getModeBits(), 8u);
    EXPECT_EQ(copy.getEffectiveKeyLength(), 40u);
    // The copy's own public key is derived and used, not the original's.
    MemFile out;
    EXPECT_EQ(copy.rsaPublicEncrypt(reinterpret_cast<const std::uint8_t *>("x"), 1, out, csp::kRsaPkcs1), 0);
    // rsaPublicKey is a pointer into the key object itself. Copied as it stands it would still
    // point into the deleted original, so it has to be set to the copy's own member.
    EXPECT_EQ(copy.rsaPublicKey, &copy.publicKeyInfo.rsaKey);
}

// A row of the RSA encryption and decryption tables: the padding kind,
// the message length and openssl's matching options.
struct RsaCase {
    const char *what;
    std::uint32_t kind;
    // Chooses setOaepSha256 for our side; the options of such a row must then be kOaepSha256, or
    // the two sides pad differently.
    bool oaepSha256;
    std::size_t length;
    std::vector<std::string> options;
};

TEST(RsaEncryption, OurCipherTextsOpenedByOpenSsl) {
    // The lengths sit at the limits for a 256-byte modulus. PKCS#1 v1.5 needs 11 bytes of
    // overhead, so 245 is the longest message; OAEP with SHA-256 needs 2 * 32 + 2, which leaves
    // 190. Raw encryption adds nothing and is given the full 256 bytes.
    const RsaCase cases[] = {
        {"PKCS#1 v1.5", csp::kRsaPkcs1, false, 32, {"rsa_padding_mode:pkcs1"}},
        {"PKCS#1 v1.5 longest", csp::kRsaPkcs1, false, 256 - 11, {"rsa_padding_mode:pkcs1"}},
        {"OAEP defaults (SHA-1)", csp::kRsaOaep, false, 40, {"rsa_padding_mode:oaep"}},
        {"OAEP SHA-256 with a label", csp::kRsaOaep, true, 190, kOaepSha256},
        {"raw", csp::kRsaRaw, false, 256, {"rsa_padding_mode:none"}},
    };
    for (const RsaCase &c : cases) {
        // A new key for each row, so the OAEP parameters of one row cannot reach the next.
        CSPkey key(nullptr, csp::kCalgRsaKeyx);
        loadSoftwareKey(key);
        if (c.oaepSha256) setOaepSha256(key);
        Bytes plain(c.length);
        // In the 245-byte message this pattern gives a zero at index 73 (73 * 7 + 1 = 512), so
        // unpadding has to stop at the first zero of the block and not at a later one.
        for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<std::uint8_t>(i * 7 + 1);
        // A 2048-bit modulus starts with a byte of at least 0x80, so a block starting with 0x01 is
        // smaller whatever follows.
        if (c.kind == csp::kRsaRaw) plain[0] = 0x01;  // below the modulus
        MemFile out;
        ASSERT_EQ(key.rsaPublicEncrypt(plain.data(), plain.size(), out, c.kind), 0) << c.what;
        EXPECT_EQ(out.GetSize(), 256) << c.what;
        EXPECT_EQ(csptest::sharedRsaKey().pkeyutl("-decrypt", memBytes(out), c.options), plain) << c.what;
    }
}

TEST(RsaEncryption, RollbackMarkerAndLengthLimits) {
    CSPkey key(nullptr, csp::kCalgRsaKeyx);
    loadSoftwareKey(key);
    const Bytes plain = bytesOf("klucz sesji");
    MemFile out;
    ASSERT_EQ(key.rsaPublicEncrypt(plain.data(), plain.size(), out, csp::kRsaPkcs1Rollback), 0);
    // Opened without unpadding, so that the padding bytes themselves can be examined.
    const Bytes block = csptest::sharedRsaKey().pkeyutl("-decrypt", memBytes(out), {"rsa_padding_mode:none"});
    ASSERT_EQ(block.size(), 256u);
    // The message has 11 bytes, which leaves 256 - 11 - 11 = 234 random ones. They fill 2 to 235,
    // the marker of eight 0x03 bytes fills 236 to 243, the separating zero is at 244 and the
    // message runs from 245 to the end.
    const std::size_t random = 256 - plain.size() - 11;
    EXPECT_EQ(block[0], 0x00);
    EXPECT_EQ(block[1], 0x02);
    // A zero among the random bytes would be taken for the separator and the message would seem to
    // start too early.
    for (std::size_t i = 2; i < 2 + random; ++i) EXPECT_NE(block[i], 0x00) << i;
    EXPECT_EQ(Bytes(block.begin() + 2 + random, block.begin() + 10 + random), Bytes(8, 0x03));
    EXPECT_EQ(block[10 + random], 0x00);
    EXPECT_EQ(Bytes(block.end() - static_cast<std::ptrdiff_t>(plain.size()), block.end()), plain);
    // 246 bytes, one more than PKCS#1 v1.5 can hold. The marker takes its place from the random
    // bytes, so the limit is the same for both kinds.
    const Bytes tooLong(256 - 10, 0x41);
    for (std::uint32_t kind : {csp::kRsaPkcs1, csp::kRsaPkcs1Rollback})
        EXPECT_EQ(key.rsaPublicEncrypt(tooLong.data(), tooLong.size(), out, kind), csp::kKeyBadData) << kind;
    // OAEP with SHA-1 holds at most 256 - 2 * 20 - 2 = 214 bytes; this is 215.
    const Bytes oaepTooLong(256 - 2 * 20 - 1, 0x41);
    EXPECT_EQ(key.rsaPublicEncrypt(oaepTooLong.data(), oaepTooLong.size(), out, csp::kRsaOaep), csp::kKeyBadData);
    const Bytes aboveModulus(256, 0xFF);
    EXPECT_EQ(key.rsaPublicEncrypt(aboveModulus.data(), aboveModulus.size(), out, csp::kRsaRaw), csp::kKeyBadData);
    CSPkey empty(nullptr, csp::kCalgRsaKeyx);
    EXPECT_EQ(empty.rsaPublicEncrypt(plain.data(), plain.size(), out, 0), csp::kKeyMissing);

    // A public key alone (PUBLICKEYBLOB) encrypts for the private key's holder.
    CSPkey publicOnly(nullptr, csp::kCalgRsaKeyx);
    const Bytes &pub = csptest::sharedRsaKey().publicBlob;
    ASSERT_GT(publicOnly.importPublicKeyBlob(pub.data(), pub.size()), 0);
    MemFile sealed;
    ASSERT_EQ(publicOnly.rsaPublicEncrypt(plain.data(), plain.size(), sealed, csp::kRsaOaep), 0);
    EXPECT_EQ(csptest::sharedRsaKey().pkeyutl("-decrypt", memBytes(sealed), {"rsa_padding_mode:oaep"}), plain);

    // OAEP parameters naming a hash nobody knows.
    const Bytes unknownHash = {0x30, 0x0f, 0xa0, 0x0d, 0x30, 0x0b, 0x06, 0x09, 0x2a, 0x86, 0x48,
                               0x86, 0xf7, 0x0d, 0x01, 0x01, 0x63};
    // Reading succeeds because the structure is well formed. The hash is refused only when the
    // parameters are used, in encryption and decryption alike.
    ASSERT_GT(key.oaepParams.readFrom(unknownHash, 0), 0);
    key.setSoftwareKey(true);
    EXPECT_EQ(key.rsaPublicEncrypt(plain.data(), plain.size(), out, csp::kRsaOaep), csp::kKeyUnsupported);
    // The cipher text was made for this very key, so the refusal comes from the parameters and not
    // from damaged data.
    EXPECT_EQ(key.rsaDecrypt(memBytes(sealed).data(), 256, out, csp::kRsaOaep), csp::kKeyUnsupported);
}

TEST(RsaDecryption, OpenSslCipherTextsOpenedInSoftware) {
    const RsaCase cases[] = {
        {"PKCS#1 v1.5", csp::kRsaPkcs1, false, 48, {"rsa_padding_mode:pkcs1"}},
        {"PKCS#1 v1.5 as kind 3", csp::kRsaPkcs1Rollback, false, 48, {"rsa_padding_mode:pkcs1"}},
        {"OAEP defaults", csp::kRsaOaep, false, 16, {"rsa_padding_mode:oaep"}},
        {"OAEP SHA-256 with a label", csp::kRsaOaep, true, 100, kOaepSha256},
        {"raw", csp::kRsaRaw, false, 256, {"rsa_padding_mode:none"}},
    };
    const Bn n(orvalis::test::RsaPeer::fromPem(csptest::sharedRsaKey().file("key.pem")).parts().n);
    for (const RsaCase &c : cases) {
        CSPkey key(nullptr, csp::kCalgRsaKeyx);
        loadSoftwareKey(key);
        if (c.oaepSha256) setOaepSha256(key);
        Bytes plain(c.length, 0x5C);
        plain[0] = 0x11;
        Bytes cipher = csptest::sharedRsaKey().pkeyutl("-encrypt", plain, c.options);
        MemFile out;
        ASSERT_EQ(key.rsaDecrypt(cipher.data(), cipher.size(), out, c.kind), 0) << c.what;
        EXPECT_EQ(memBytes(out), plain) << c.what;
        // Not below the modulus: damaged data, raw decryption too (c + n
        // where it keeps 256 bytes).
        std::vector<Bytes> notBelow = {n.bytes(256), Bytes(256, 0xFF)};
        // c + n leaves the same remainder as c, so without a range check it would decrypt to the
        // right message: with n = 33, both 4 and 37 give the same result. The sum is used only
        // when it still fits in 2048 bits, which depends on the cipher text.
        if (const Bn unreduced = Bn(cipher) + n; unreduced.bitLength() <= 2048) notBelow.push_back(unreduced.bytes(256));
        for (const Bytes &value : notBelow) {
            MemFile refused;
            EXPECT_EQ(key.rsaDecrypt(value.data(), value.size(), refused, c.kind), csp::kKeyBadData) << c.what;
        }
        // Raw decryption has no padding to check, so a changed cipher text gives other bytes and
        // no error.
        if (c.kind == csp::kRsaRaw) continue;
        cipher[100] ^= 0x40;
        MemFile bad;
        EXPECT_EQ(key.rsaDecrypt(cipher.data(), cipher.size(), bad, c.kind), csp::kKeyBadData) << c.what;
    }
    CSPkey publicOnly(nullptr, csp::kCalgRsaKeyx);
    // Marked as a software key but without a private key. The next key has neither the mark nor a
    // card handle; both must report a missing key, not bad data.
    publicOnly.setSoftwareKey(true);
    MemFile out;
    const Bytes data(256, 1);
    EXPECT_EQ(publicOnly.rsaDecrypt(data.data(), data.size(), out, 0), csp::kKeyMissing);
    CSPkey noCardKey(nullptr, csp::kCalgRsaKeyx);
    EXPECT_EQ(noCardKey.rsaDecrypt(data.data(), data.size(), out, 0), csp::kKeyMissing);
}

TEST(RsaVerify, SignaturesOfOpenSsl) {
    const Bytes message = bytesOf("podpisywana wiadomosc");
    const csptest::OpensslRsaKey &m = csptest::sharedRsaKey();
    // Returns the raw digest bytes. Each call overwrites the same message file, which is fine as
    // long as openssl has finished before the next call.
    auto digest = [&](const char *name, const Bytes &data) {
        writeFile(m.file("msg"), data);
        return bytesOf(runChecked({"openssl", "dgst", std::string("-") + name, "-binary", m.file("msg")}));
    };
    struct Case {
        const char *what;
        orvalis::platform::ALG_ID hashAlg;
        const char *digestName;
        std::uint32_t kind;
        bool pssSha256;
        std::vector<std::string> options;
        bool signHashAlone;  // openssl signs the hash without a DigestInfo
    };
    const Case cases[] = {
        {"PKCS#1 SHA-256", kCalgSha256, "sha256", csp::kVerifyPkcs1, false, {"digest:sha256"}, false},
        {"PKCS#1 SHA-1", kCalgSha1, "sha1", csp::kVerifyPkcs1, false, {"digest:sha1"}, false},
        {"PKCS#1 without a hash identifier", 0, "sha256", csp::kVerifyPkcs1, false, {"rsa_padding_mode:pkcs1"}, true},
        {"PSS SHA-256, salt 32", kCalgSha256, "sha256", csp::kVerifyPss, true,
         {"digest:sha256", "rsa_padding_mode:pss", "rsa_pss_saltlen:32", "rsa_mgf1_md:sha256"}, false},
        {"PSS defaults (SHA-1, salt 20)", kCalgSha1, "sha1", csp::kVerifyPss, false,
         {"digest:sha1", "rsa_padding_mode:pss", "rsa_pss_saltlen:20"}, false},
    };
    CSPkey key(nullptr, csp::kCalgRsaSign);
    loadSoftwareKey(key);  // the public key is derived from the private one
    for (const Case &c : cases) {
        // One key serves all rows, so the PSS parameters are emptied each time; otherwise the
        // SHA-256 row would spoil the one that relies on the defaults.
        key.pssParams.clear();
        if (c.pssSha256) {
            ASSERT_TRUE(key.pssParams.set(3, 1, 3, 32, 1));
        }
        const Bytes hash = digest(c.digestName, message);
        Bytes signature = m.pkeyutl("-sign", hash, c.options);
        ASSERT_EQ(signature.size(), 256u) << c.what;
        EXPECT_EQ(key.rsaVerify(c.hashAlg, hash.data(), hash.size(), signature.data(), signature.size(), c.kind), 0)
            << c.what;
        Bytes otherHash = hash;
        otherHash[0] ^= 1;
        EXPECT_NE(key.rsaVerify(c.hashAlg, otherHash.data(), otherHash.size(), signature.data(), signature.size(),
                                c.kind),
                  0)
            << c.what;
        // The signature is damaged last, because both checks above need it intact.
        signature[10] ^= 0x20;
        EXPECT_NE(key.rsaVerify(c.hashAlg, hash.data(), hash.size(), signature.data(), signature.size(), c.kind), 0)
            << c.what;
    }
    // X9.31: signers send min(s, n - s), so both forms must verify; eight
    // messages give both with near certainty.
    for (int i = 0; i < 8; ++i) {
        // Each index gives another hash and so another signature. If either form is equally
        // likely, all eight come out alike in 2 of 256 cases, so both are met with a chance of
        // about 99%.
        const Bytes hash = digest("sha1", bytesOf("x931 " + std::to_string(i)));
        const Bytes signature = m.pkeyutl("-sign", hash, {"digest:sha1", "rsa_padding_mode:x931"});
        EXPECT_EQ(key.rsaVerify(kCalgSha1, hash.data(), hash.size(), signature.data(), signature.size(),
                                csp::kVerifyX931),
                  0)
            << i;
        // The same signature must fail as PKCS#1, so the verifier has to go by the kind it is
        // given and not accept whichever padding fits.
        EXPECT_NE(key.rsaVerify(kCalgSha1, hash.data(), hash.size(), signature.data(), signature.size(),
                                csp::kVerifyPkcs1),
                  0)
            << i;
    }
    // Bare hash: the signature raised to e is the hash itself.
    const Bytes hash = digest("sha256", message);
    // 224 zero bytes and then the 32 bytes of the hash: the number a bare-hash verification must
    // get back from the signature.
    Bytes padded(256 - hash.size(), 0);
    padded.insert(padded.end(), hash.begin(), hash.end());
    const Bytes bare = m.pkeyutl("-decrypt", padded, {"rsa_padding_mode:none"});  // the raw private operation
    EXPECT_EQ(key.rsaVerify(kCalgSha256, hash.data(), hash.size(), bare.data(), bare.size(), csp::kVerifyBareHash), 0);

    const Bytes signature = m.pkeyutl("-sign", hash, {"digest:sha256"});
    // A hash identifier the verifier does not handle has its own status, so a caller can tell it
    // from a wrong signature.
    EXPECT_EQ(key.rsaVerify(0x8005, hash.data(), hash.size(), signature.data(), signature.size(), 0),
              csp::kKeyUnsupported);
    key.pssParams.clear();
    // The parameters are accepted when set; it is rsaVerify that refuses them.
    ASSERT_TRUE(key.pssParams.set(1, 1, 1, 20, 2));
    // Only 20 bytes of the SHA-256 digest are passed, to give the length SHA-1 calls for. Their
    // value does not matter, as the refusal concerns the parameters.
    EXPECT_EQ(key.rsaVerify(kCalgSha1, hash.data(), 20, signature.data(), signature.size(), csp::kVerifyPss),
              csp::kKeyUnsupported);
    // One byte longer than the modulus, which counts as bad data.
    Bytes tooLong(257, 1);
    EXPECT_EQ(key.rsaVerify(kCalgSha256, hash.data(), hash.size(), tooLong.data(), tooLong.size(), 0),
              csp::kKeyBadData);
    CSPkey empty(nullptr, csp::kCalgRsaSign);
    EXPECT_EQ(empty.rsaVerify(kCalgSha256, hash.data(), hash.size(), signature.data(), signature.size(), 0),
              csp::kKeyMissing);
}

TEST(RsaKeyPair, GeneratedKeyPassesOpenSslCheck) {
    csp::CSPcontext context(orvalis::platform::CRYPT_VERIFYCONTEXT, "");
    // Generation needs a context: the orphan key at the end of this test has none and fails.
    CSPkey key(&context, csp::kCalgRsaKeyx);
    ASSERT_EQ(key.generateRsaKeyPair(1024), 0);
    key.setSoftwareKey(true);
    EXPECT_EQ(key.getKeyBits(), 1024u);
    EXPECT_TRUE(key.hasRsaPublicKey());
    std::uint32_t length = 0;
    ASSERT_EQ(writeRsaPrivateKeyBlob(key.privateKey, nullptr, length, csp::kCalgRsaKeyx), 1);
    Bytes blob(length);
    ASSERT_GT(writeRsaPrivateKeyBlob(key.privateKey, blob.data(), length, csp::kCalgRsaKeyx), 0);
    const csptest::OpensslRsaKey &m = csptest::sharedRsaKey();
    writeFile(m.file("gen.blob"), blob);
    // With -check openssl tests that the primes, exponents and CRT values belong together, which
    // reading the blob alone would not show.
    EXPECT_NE(runChecked({"openssl", "rsa", "-inform", "MSBLOB", "-in", m.file("gen.blob"), "-check", "-noout"})
                  .find("RSA key ok"),
              std::string::npos);
    // Our encryption with the generated key opened by openssl.
    runChecked({"openssl", "rsa", "-inform", "MSBLOB", "-in", m.file("gen.blob"), "-out", m.file("gen.pem")});
    const Bytes plain = bytesOf("tajne");
    MemFile out;
    ASSERT_EQ(key.rsaPublicEncrypt(plain.data(), plain.size(), out, 0), 0);
    writeFile(m.file("gen.in"), memBytes(out));
    runChecked({"openssl", "pkeyutl", "-decrypt", "-inkey", m.file("gen.pem"), "-in", m.file("gen.in"), "-out",
                m.file("gen.out")});
    EXPECT_EQ(readFileBytes(m.file("gen.out")), plain);

    // Tracing is directed to the file just before the failing call and taken away right after it,
    // so the log is about this failure and not the successful steps above.
    csp::setTraceTarget(m.file("trace.log"), csp::kLogDebug);
    CSPkey small(&context, csp::kCalgRsaKeyx);
    // The caller sees only the status for a bad length; the method and the exception behind it
    // appear in the trace.
    EXPECT_EQ(small.generateRsaKeyPair(384), csp::kKeyBadLength);
    csp::setTraceTarget("", 0);
    const Bytes trace = readFileBytes(m.file("trace.log"));
    const std::string text(trace.begin(), trace.end());
    EXPECT_NE(text.find("CSPkey::generateRsaKeyPair"), std::string::npos) << text;
    EXPECT_NE(text.find("LaLibNotImplementedException"), std::string::npos) << text;
    CSPkey orphan(nullptr, csp::kCalgRsaKeyx);
    // Cleared first, so that NTE_FAIL below must have been set by this call.
    csp::setCspLastError(0);
    EXPECT_EQ(orphan.generateRsaKeyPair(1024), csp::kKeyFailed);
    EXPECT_EQ(csp::getCspLastError(), orvalis::platform::NTE_FAIL);
}

TEST(CardKey, DecryptionOnSofthsm) {
    if (!csptest::tokens().why.empty()) GTEST_SKIP() << csptest::tokens().why;
    // softhsm2 behind the fault-injecting shim.
    ::setenv("P11SHIM_TARGET", csptest::kSoftHsm, 1);
    csp::getCspSettings().pkcs11Library = P11SHIM_MODULE;
    ASSERT_TRUE(csp::CSPcontext::initLibrary(false));
    // Unloaded before the exit handlers take the shim's statics away.
    struct Unload {
        // A destructor, so the library is unloaded also when a failed ASSERT leaves the test
        // early.
        ~Unload() { csp::getPkcs11Device().unloadLibrary(); }
    } unload;
    // Declared after the unload guard and therefore destroyed before it, while the library is
    // still loaded.
    orvalis::test::Shim shim;
    csp::PKCS11Device &device = csp::getPkcs11Device();
    std::vector<std::string> names;
    for (std::uint32_t i = 0; i < device.getSlotCount(); ++i) {
        CK_TOKEN_INFO info{};
        if (device.getTokenInfo(i, &info, false) != csp::kP11Ok) continue;
        // PKCS#11 labels are fixed fields padded with blanks and have no ending zero, so the
        // padding is trimmed before the comparison.
        if (csp::trimmedFixedField(info.label, sizeof info.label) != "csp") continue;
        // The session has to exist before the login, and the login comes before the containers are
        // read.
        device.ensureSession(i, true);
        ASSERT_EQ(device.login(i, reinterpret_cast<const std::uint8_t *>(csptest::kPin.data()), csptest::kPin.size(),
                               false),
                  csp::kP11Ok);
        csp::CspContainerInfoList list;
        ASSERT_EQ(device.readCspContainerList(i, list), csp::kP11Ok);
        // The names are copied into strings because the list ends with this pass of the loop.
        // Containers without a name are left out, as the contexts below are opened by name.
        for (const auto &c : list)
            if (c->getName() != nullptr && *c->getName()) names.emplace_back(c->getName());
    }
    // Unsuitable containers are skipped silently, so this count, checked at the end, keeps the
    // test from passing without a single card decryption.
    int decrypted = 0;
    for (const std::string &name : names) {
        csp::CSPcontext context(0, name.c_str());
        if (!context.readContainer()) continue;
        CSPkey key(&context, csp::kCalgRsaKeyx);
        // Both halves are needed: the public key encrypts in software, and the handle lets the
        // card decrypt.
        if (!context.loadKeyForKeyObject(key) || key.cardKeyHandle == 0 || !key.hasRsaPublicKey()) continue;
        const Bytes plain = bytesOf("klucz sesji 16 B");
        MemFile cipher;
        ASSERT_EQ(key.rsaPublicEncrypt(plain.data(), plain.size(), cipher, csp::kRsaPkcs1), 0) << name;
        const Bytes c = memBytes(cipher);
        for (std::uint32_t kind : {csp::kRsaPkcs1, csp::kRsaPkcs1Rollback}) {
            MemFile out;
            ASSERT_EQ(key.rsaDecrypt(c.data(), c.size(), out, kind), 0) << name;
            EXPECT_EQ(memBytes(out), plain) << name;
        }
        // A caller's fixed buffer shorter than the cipher text: through a temporary buffer.
        std::uint8_t room[64] = {};
        MemFile fixed(room, sizeof room, false);
        ASSERT_EQ(key.rsaDecrypt(c.data(), c.size(), fixed, csp::kRsaPkcs1), 0) << name;
        // The buffer itself is compared, which shows that the message was moved from the temporary
        // buffer into the caller's memory.
        EXPECT_EQ(Bytes(room, room + plain.size()), plain);
        MemFile out;
        // With a card key only the PKCS#1 v1.5 kinds are supported, although a software key takes
        // OAEP and raw as well.
        EXPECT_EQ(key.rsaDecrypt(c.data(), c.size(), out, csp::kRsaOaep), csp::kKeyUnsupported);
        EXPECT_EQ(key.rsaDecrypt(c.data(), c.size(), out, csp::kRsaRaw), csp::kKeyUnsupported);
        // The card's refusals, answered by the shim after softhsm decrypted.
        struct Refusal {
            CK_RV rv;
            int status;
        };
        // Complaints about the data or its length, a too small buffer among them, all become bad
        // data. A forbidden function and an unsuitable mechanism keep statuses of their own, and
        // general or device errors become a plain failure.
        const Refusal refusals[] = {{CKR_KEY_FUNCTION_NOT_PERMITTED, csp::kKeyNotPermitted},
                                    {CKR_MECHANISM_INVALID, csp::kKeyWrongType},
                                    {CKR_DATA_INVALID, csp::kKeyBadData},
                                    {CKR_DATA_LEN_RANGE, csp::kKeyBadData},
                                    {CKR_ENCRYPTED_DATA_INVALID, csp::kKeyBadData},
                                    {CKR_ENCRYPTED_DATA_LEN_RANGE, csp::kKeyBadData},
                                    {CKR_BUFFER_TOO_SMALL, csp::kKeyBadData},
                                    {CKR_GENERAL_ERROR, csp::kKeyFailed},
                                    {CKR_DEVICE_REMOVED, csp::kKeyFailed}};
        for (const Refusal &r : refusals) {
            shim.set("decrypt_rv", r.rv);
            MemFile refused;
            EXPECT_EQ(key.rsaDecrypt(c.data(), c.size(), refused, csp::kRsaPkcs1), r.status) << std::hex << r.rv;
        }
        // The injected answer stays until it is changed, so it is taken back here; otherwise the
        // first decryption with the next container would fail.
        shim.set("decrypt_rv", 0);
        ++decrypted;
    }
    EXPECT_GT(decrypted, 0);
}
