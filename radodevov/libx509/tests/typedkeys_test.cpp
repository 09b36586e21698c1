/*
 * Checks the typed public-key classes against an independent implementation: the openssl tool or
 * vector files supply keys and signatures, the classes parse the DER, and their verifiers must
 * accept the genuine input and refuse altered input. Files pass between the tool and the code
 * through a temporary directory, which the RSA fixture shares among its tests and the EC and DSA
 * tests create for themselves. The expected codes differ by family: RSA and DSA verifiers return 0
 * for a match and positive numbers otherwise, EC verifiers return 1 for a match and negative
 * numbers otherwise, and ML-DSA gives a boolean or throws. EC keys need a domain set before they
 * can verify, while DSA takes its parameters with each call.
 */
#include <gtest/gtest.h>

#include <string>

#include "lahash/lagenerichash.h"
#include "libasn/tests/asntest.h"
#include "libx509/algid.h"
#include "libx509/dsapukey.h"
#include "libx509/ecpubkey.h"
#include "larbg/larbghashiso18031.h"
#include "libx509/mldsapukey.h"
#include "libx509/pqpubkeys.h"
#include "libx509/rsapukey.h"
#include "labasic/laexception.h"
#include "testsupport/mldsa_vectors.h"
#include "testsupport/openssl_oracle.h"
#include "testsupport/wycheproof.h"

using asntest::Bytes;
using asntest::encoded;
using asntest::readBytes;
using orvalis::test::runChecked;

namespace {

// An RSA key made by OpenSSL, its PKCS#1 public key and signatures over one digest.
class RsaKeyTest : public ::testing::Test {
protected:
    // One key pair and one digest serve the whole suite. The 2048-bit size matters further down:
    // it gives the 256-octet modulus on which the raw and encryption tests base their lengths. As
    // the directory is shared, a new test needs file names that no other test uses.
    static void SetUpTestSuite() {
        dir = new orvalis::test::TempDir;
        runChecked({"openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out",
                    dir->file("key.pem")});
        runChecked({"openssl", "pkey", "-in", dir->file("key.pem"), "-pubout", "-outform", "DER", "-out",
                    dir->file("spki.der")});
        // Strips the SubjectPublicKeyInfo wrapper and leaves the bare PKCS#1 SEQUENCE of modulus
        // and exponent, which is the form RSAPublicKey reads.
        runChecked({"openssl", "rsa", "-pubin", "-inform", "DER", "-in", dir->file("spki.der"),
                    "-RSAPublicKey_out", "-outform", "DER", "-out", dir->file("pub.der")});
        digest = Bytes(32);
        // Runs 1, 8, 15 up to 218 without wrapping. These octets are no real hash of anything;
        // signer and verifier both take them as a finished digest, so neither side hashes them
        // again.
        for (std::size_t i = 0; i < digest.size(); ++i) digest[i] = static_cast<std::uint8_t>(i * 7 + 1);
        asntest::writeFile(dir->file("digest.bin"), digest);
    }
    static void TearDownTestSuite() {
        delete dir;
        // The static pointer outlives the suite, so it is nulled after the delete; a repeated run
        // allocates a new directory in SetUpTestSuite.
        dir = nullptr;
    }

    // Signs digest.bin as it stands and returns the signature octets. Each option becomes its own
    // pair of arguments, so {"digest:sha256"} appends -pkeyopt and digest:sha256. With no padding
    // option pkeyutl uses PKCS#1 v1.5.
    static Bytes sign(const std::string &name, const std::vector<std::string> &options) {
        std::vector<std::string> argv{"openssl", "pkeyutl", "-sign", "-inkey", dir->file("key.pem"), "-in",
                                      dir->file("digest.bin"), "-out", dir->file(name)};
        for (const std::string &o : options) {
            argv.push_back("-pkeyopt");
            argv.push_back(o);
        }
        runChecked(argv);
        return asntest::readFile(dir->file(name));
    }

    // Reads the key anew for each test, so a test may change or clear it without touching the next
    // one. The returned count must equal the file size, which shows that nothing was left unread;
    // if this fails, the test body does not run.
    void SetUp() override {
        pubDer = asntest::readFile(dir->file("pub.der"));
        ASSERT_EQ(readBytes(key, pubDer), static_cast<int>(pubDer.size()));
    }

    static orvalis::test::TempDir *dir;
    static Bytes digest;
    Bytes pubDer;
    RSAPublicKey key;
};

orvalis::test::TempDir *RsaKeyTest::dir = nullptr;
Bytes RsaKeyTest::digest;

TEST_F(RsaKeyTest, ReadsAndWritesBackOpenSslKey) {
    EXPECT_EQ(encoded(key), pubDer);
    RSAPublicKey copy;
    copy.assign(key);
    EXPECT_EQ(encoded(copy), pubDer);
}

TEST_F(RsaKeyTest, VerifiesPkcs1Signatures) {
    Bytes sig = sign("v15.sig", {"digest:sha256"});
    // The same signature separates the codes: 0 is a match and 3 a digest length that does not fit
    // the hash. SHA-384 needs 48 octets but gets 32, and SHA-256 needs 32 but gets 31 in the line
    // after.
    EXPECT_EQ(key.verifyPkcs1(digest.data(), 32, LA_HASH_SHA256, sig.data(), int(sig.size())), 0);
    EXPECT_EQ(key.verifyPkcs1(digest.data(), 32, LA_HASH_SHA384, sig.data(), int(sig.size())), 3);
    EXPECT_EQ(key.verifyPkcs1(digest.data(), 31, LA_HASH_SHA256, sig.data(), int(sig.size())), 3);
    Bytes longer = sig;
    longer.push_back(0);
    // An appended zero octet makes the signature 257 octets long. It is refused with 1, the same
    // code as for the flipped bit below, rather than having the extra octet ignored.
    EXPECT_EQ(key.verifyPkcs1(digest.data(), 32, LA_HASH_SHA256, longer.data(), int(longer.size())), 1);
    sig[100] ^= 0x10;
    EXPECT_EQ(key.verifyPkcs1(digest.data(), 32, LA_HASH_SHA256, sig.data(), int(sig.size())), 1);
    // A null digest is a caller error and is raised as an exception instead of a return code.
    EXPECT_THROW(key.verifyPkcs1(nullptr, 32, LA_HASH_SHA256, sig.data(), int(sig.size())), VididException);
}

TEST_F(RsaKeyTest, VerifiesPssSignatures) {
    const Bytes sig = sign("pss.sig", {"digest:sha256", "rsa_padding_mode:pss", "rsa_pss_saltlen:32"});
    // The last argument is the salt length: -1 accepts the 32-octet salt without naming it, while
    // 20 in the next call contradicts it and gives 1. The 0 before it names no separate mask hash,
    // which fits a signature whose MGF1 used SHA-256 like the digest.
    EXPECT_EQ(key.verifyPss(digest.data(), 32, LA_HASH_SHA256, sig.data(), int(sig.size()), 1, 0, -1), 0);
    EXPECT_EQ(key.verifyPss(digest.data(), 32, LA_HASH_SHA256, sig.data(), int(sig.size()), 1, 0, 20), 1);
    EXPECT_EQ(key.verifyPss(digest.data(), 31, LA_HASH_SHA256, sig.data(), int(sig.size()), 1, 0, -1), 3);
    EXPECT_EQ(key.verifyPss(digest.data(), 32, LA_HASH_SHA256, sig.data(), int(sig.size()) - 1, 1, 0, -1), 1);
    Bytes longer = sig;
    longer.push_back(0);
    EXPECT_EQ(key.verifyPss(digest.data(), 32, LA_HASH_SHA256, longer.data(), int(longer.size()), 1, 0, -1), 1);
    // Here the mask hash differs from the digest hash, so it has to be passed explicitly, together
    // with the exact salt length of 10.
    const Bytes sha1Mask =
        sign("pss1.sig", {"digest:sha256", "rsa_padding_mode:pss", "rsa_pss_saltlen:10", "rsa_mgf1_md:sha1"});
    EXPECT_EQ(
        key.verifyPss(digest.data(), 32, LA_HASH_SHA256, sha1Mask.data(), int(sha1Mask.size()), 1, LA_HASH_SHA1, 10),
        0);

    RSAPublicKey empty;
    // A key without values gives 2 here, whereas verifyPkcs1 reports 1 for a cleared or empty key,
    // so callers cannot treat the codes of the two methods alike.
    EXPECT_EQ(empty.verifyPss(digest.data(), 32, LA_HASH_SHA256, sig.data(), int(sig.size()), 1, 0, -1), 2);
}

// The crypto key follows every change of the values, also after a check used it.
TEST_F(RsaKeyTest, ChecksWithTheValuesItHoldsNow) {
    const Bytes sig = sign("follow.sig", {"digest:sha256"});
    // Captures the key by reference, so each call checks with the values held at that moment.
    const auto check = [&] { return key.verifyPkcs1(digest.data(), 32, LA_HASH_SHA256, sig.data(), int(sig.size())); };
    ASSERT_EQ(check(), 0);
    const std::uint8_t three = 3, f4[] = {0x01, 0x00, 0x01};
    // Changes the exponent and leaves the modulus alone. The octets 01 00 01 set afterwards are
    // 65537, OpenSSL's default exponent, which restores the generated key and makes the same
    // signature match again.
    ASSERT_TRUE(key.setPublicExponent(&three, 1));
    EXPECT_EQ(check(), 1);
    ASSERT_TRUE(key.setPublicExponent(f4, 3));
    EXPECT_EQ(check(), 0);
    key.clear();
    EXPECT_EQ(check(), 1);
    ASSERT_EQ(readBytes(key, pubDer), static_cast<int>(pubDer.size()));
    EXPECT_EQ(check(), 0);
}

TEST_F(RsaKeyTest, VerifiesRawSignatures) {
    // Raw signing adds no padding, so the message must be as long as the modulus and, read as a
    // big-endian number, smaller than it. Octet 0 stays zero to guarantee that, since a 2048-bit
    // modulus has its top bit set.
    Bytes message(256, 0);
    message[255] = 0x42;
    message[1] = 0x17;
    asntest::writeFile(dir->file("raw.bin"), message);
    runChecked({"openssl", "rsautl", "-sign", "-raw", "-inkey", dir->file("key.pem"), "-in", dir->file("raw.bin"),
                "-out", dir->file("raw.sig")});
    const Bytes sig = asntest::readFile(dir->file("raw.sig"));
    EXPECT_EQ(key.verifyRaw(message.data(), int(message.size()), sig.data(), int(sig.size())), 0);
    // A signature one octet short gives 3 in verifyRaw, unlike the 1 that verifyPss gives for the
    // same defect.
    EXPECT_EQ(key.verifyRaw(message.data(), int(message.size()), sig.data(), int(sig.size()) - 1), 3);
    message[200] ^= 1;
    EXPECT_EQ(key.verifyRaw(message.data(), int(message.size()), sig.data(), int(sig.size())), 1);
    const std::uint8_t *noMessage = nullptr;
    // The two passes each break one half of the asserted condition: first a null pointer with
    // length 256, then a valid pointer with length 0.
    for (const std::uint8_t *data : {noMessage, static_cast<const std::uint8_t *>(message.data())}) {
        const std::string text = asntest::assertionText([&] { key.verifyRaw(data, data ? 0 : 256, sig.data(), 256); });
        // Searching backwards from position 0 can match only at the start, so this tests that the
        // text begins with the expected prefix; the rest of the message is left open.
        EXPECT_EQ(text.rfind(asntest::assertionPrefix("msg != NULL && msgLen != 0", "radodevov/libx509/rsapukey.cpp"), 0),
                  0u)
            << text;
    }
}

// PKCS#1 v1.5 encryption that OpenSSL decrypts; fresh padding each time.
TEST_F(RsaKeyTest, EncryptsForOpenSsl) {
    LaRbgHashIso18031 rbg;
    const Bytes seed(32, 0x5C);
    // The seed is fixed, so the difference between the two cipher texts below comes from the
    // generator moving on between calls. Initialising it again before the second call would undo
    // that.
    rbg.init(seed.data(), static_cast<unsigned int>(seed.size()), "encrypt");
    const Bytes secret{'s', 'e', 's', 's', 'i', 'o', 'n', ' ', 'k', 'e', 'y'};
    MemFile first, second;
    ASSERT_EQ(key.encryptPkcs1(secret.data(), int(secret.size()), &rbg, first), 0);
    ASSERT_EQ(key.encryptPkcs1(secret.data(), int(secret.size()), &rbg, second), 0);
    // The cipher text is as long as the modulus, however short the secret is.
    ASSERT_EQ(first.GetSize(), 256);
    const Bytes cipher(first.GetPointer(0), first.GetPointer(0) + first.GetSize());
    EXPECT_NE(cipher, Bytes(second.GetPointer(0), second.GetPointer(0) + second.GetSize()));
    asntest::writeFile(dir->file("cipher.bin"), cipher);
    runChecked({"openssl", "pkeyutl", "-decrypt", "-inkey", dir->file("key.pem"), "-in", dir->file("cipher.bin"),
                "-out", dir->file("plain.bin")});
    EXPECT_EQ(asntest::readFile(dir->file("plain.bin")), secret);

    // At most k - 11 octets.
    const Bytes longest(245, 7), tooLong(246, 7);
    // With k = 256 the limit is 256 - 11 = 245 octets, so 245 passes and 246 is refused with 3.
    EXPECT_EQ(key.encryptPkcs1(longest.data(), int(longest.size()), &rbg, first), 0);
    EXPECT_EQ(key.encryptPkcs1(tooLong.data(), int(tooLong.size()), &rbg, first), 3);
    RSAPublicKey empty;
    EXPECT_EQ(empty.encryptPkcs1(secret.data(), int(secret.size()), &rbg, first), 2);
    // A foreign buffer too small for the cipher text.
    std::uint8_t small[16];
    MemFile fixed(small, sizeof small, false);
    // The cipher text needs 256 octets and the buffer holds 16. The failed write has its own code,
    // apart from 3 for too much input and 2 for a missing key.
    EXPECT_EQ(key.encryptPkcs1(secret.data(), int(secret.size()), &rbg, fixed), 5);
}

TEST(RSAPublicKey, RefusesMalformedEncodings) {
    RSAPublicKey key;
    // In order: an empty SEQUENCE, a single INTEGER, a length of 6 with four octets following, an
    // extra NULL after the two INTEGERs, and an OCTET STRING in place of the second INTEGER.
    for (const char *hex : {"3000", "3003020101", "300602010102", "30080201010201010500", "3006020101040101"})
        EXPECT_LE(readBytes(key, asntest::fromHex(hex)), 0) << hex;
    // Without a key every check reports so instead of touching the crypto library.
    const Bytes digest(32, 1), sig(256, 2);
    EXPECT_EQ(key.verifyPkcs1(digest.data(), 32, LA_HASH_SHA256, sig.data(), 256), 1);
    EXPECT_EQ(key.verifyPkcs1(digest.data(), 32, LA_HASH_SHA256, sig.data(), 0), 1);
    EXPECT_EQ(key.verifyRaw(digest.data(), 32, sig.data(), 256), 1);
}

// SubjectPublicKeyInfo of an EC key, read with the types under test.
class EcSpki : public ASNsequenceF {
public:
    EcSpki() : ASNsequenceF(0x30) {}
    void clear() override {
        algorithm.clear();
        key.clear();
    }
    // Each member may read no further than what is left of the body, and a result of zero or less
    // is handed on unchanged. Success needs a + k to equal length exactly, so octets after the key
    // make the read fail. Clearing first keeps values of an earlier read from surviving a failed
    // one.
    int read_contents(GenericFile &in, int length) override {
        clear();
        const int a = algorithm.read(in, length, 0);
        if (a <= 0) return a;
        const int k = key.read(in, length - a, 0);
        if (k <= 0) return k;
        return a + k == length ? 1 : 0;
    }
    int write_contents(GenericFile &out) override {
        const int r = algorithm.write(out);
        return r <= 0 ? r : key.write(out);
    }
    // Must agree with what write_contents emits, because in DER the length stands ahead of the
    // body.
    int lenOfBody() override { return algorithm.encodedLength() + key.encodedLength(); }
    AlgorithmIdentifier algorithm{0x30};
    ECPublicKey key;
};

struct EcCase {
    const char *curve;
    // Counts whole octets of a coordinate rather than the field size: the 233-bit field of
    // sect233k1 takes 30 octets, so its expected value is 240.
    int keyBits;
};

class EcKeyTest : public ::testing::TestWithParam<EcCase> {};

// Keys with explicit parameters made by OpenSSL verify its ECDSA signatures.
TEST_P(EcKeyTest, VerifiesOpenSslSignatures) {
    const EcCase &c = GetParam();
    orvalis::test::TempDir dir;
    // Explicit encoding puts the full curve values into the algorithm parameters, so the domain
    // read from them further down does not depend on a curve name being known.
    runChecked({"openssl", "genpkey", "-algorithm", "EC", "-pkeyopt", std::string("ec_paramgen_curve:") + c.curve,
                "-pkeyopt", "ec_param_enc:explicit", "-out", dir.file("key.pem")});
    runChecked({"openssl", "pkey", "-in", dir.file("key.pem"), "-pubout", "-outform", "DER", "-out",
                dir.file("spki.der")});
    const Bytes message{'o', 'r', 'v', 'a', 'l', 'i', 's'};
    asntest::writeFile(dir.file("msg.bin"), message);
    runChecked({"openssl", "dgst", "-sha256", "-sign", dir.file("key.pem"), "-out", dir.file("msg.sig"),
                dir.file("msg.bin")});
    Bytes digest(32);
    for (std::size_t i = 0; i < digest.size(); ++i) digest[i] = static_cast<std::uint8_t>(0xA5 ^ i);
    asntest::writeFile(dir.file("digest.bin"), digest);
    // pkeyutl signs the 32 octets directly, while the dgst call above hashes the message first.
    // The two signatures thus serve verifyDigest and verifyMessage respectively.
    runChecked({"openssl", "pkeyutl", "-sign", "-inkey", dir.file("key.pem"), "-in", dir.file("digest.bin"),
                "-out", dir.file("digest.sig")});

    const Bytes spkiDer = asntest::readFile(dir.file("spki.der"));
    EcSpki spki;
    ASSERT_EQ(readBytes(spki, spkiDer), int(spkiDer.size()));
    EXPECT_EQ(encoded(spki), spkiDer);
    ECDomainParameters params(48);
    // The parameters are written out again from the parsed algorithm and read as a domain, which
    // is what setDomain takes later.
    ASSERT_GT(readBytes(params, encoded(spki.algorithm.parameters)), 0);
    ECPublicKey &key = spki.key;
    EXPECT_EQ(key.getKeyBits(), c.keyBits);

    DSASignature sig;
    EXPECT_EQ(key.verifyMessage(message.data(), int(message.size()), LA_HASH_SHA256, sig), -4);  // no domain yet
    ASSERT_TRUE(key.setDomain(params));
    const Bytes messageSig = asntest::readFile(dir.file("msg.sig"));
    ASSERT_EQ(readBytes(sig, messageSig), int(messageSig.size()));
    EXPECT_EQ(key.verifyMessage(message.data(), int(message.size()), LA_HASH_SHA256, sig), 1);
    // Dropping the last octet changes the hash and gives -1, a plain mismatch. The unknown hash id
    // 200 below gives -2 instead.
    EXPECT_EQ(key.verifyMessage(message.data(), int(message.size()) - 1, LA_HASH_SHA256, sig), -1);
    EXPECT_EQ(key.verifyMessage(message.data(), int(message.size()), 200, sig), -2);

    const Bytes digestSig = asntest::readFile(dir.file("digest.sig"));
    ASSERT_EQ(readBytes(sig, digestSig), int(digestSig.size()));
    EXPECT_EQ(key.verifyDigest(digest.data(), 32, LA_HASH_SHA256, sig), 1);
    EXPECT_EQ(key.verifyDigest(digest.data(), 31, LA_HASH_SHA256, sig), -3);
    digest[5] ^= 1;
    EXPECT_EQ(key.verifyDigest(digest.data(), 32, sig), -1);
    // Flips the bit back, since the copies below are checked against the same digest and
    // signature.
    digest[5] ^= 1;

    // A copy holds the point only; the loaded key gives the same point back.
    ECPublicKey copy;
    copy.assign(key);
    EXPECT_TRUE(copy == key);
    EXPECT_FALSE(copy.loaded);
    EXPECT_EQ(copy.domain, nullptr);
    // An equal point is not enough to verify: the copy answers -4 until it gets a domain of its
    // own.
    EXPECT_EQ(copy.verifyDigest(digest.data(), 32, sig), -4);
    ECPublicKey fromKey;
    ASSERT_TRUE(fromKey.setFromKey(key.key));
    EXPECT_TRUE(fromKey == key);
    EXPECT_EQ(encoded(fromKey), encoded(key));
    ASSERT_TRUE(fromKey.setDomain(params));
    EXPECT_EQ(fromKey.verifyDigest(digest.data(), 32, sig), 1);
    // Turns over the very last bit of the point, so equality must compare to the end and not just
    // the length or the leading octets.
    fromKey.setBit(fromKey.bitCount() - 1, !fromKey.getBit(fromKey.bitCount() - 1));
    EXPECT_FALSE(fromKey == key);
}

// Two curves over prime fields and one over a binary field. A 256-bit digest is as long as the
// order of prime256v1, shorter than that of brainpoolP384r1 and longer than that of sect233k1,
// where ECDSA uses just its leftmost bits.
INSTANTIATE_TEST_SUITE_P(OpenSslCurves, EcKeyTest,
                         ::testing::Values(EcCase{"prime256v1", 256}, EcCase{"brainpoolP384r1", 384},
                                           EcCase{"sect233k1", 240}));

TEST(ECPublicKey, SetFromKeyWithoutPoint) {
    LaGeneralDsaPublicKey none;
    ECPublicKey key;
    // With no point to take over, setFromKey must report failure instead of producing an empty
    // key.
    EXPECT_FALSE(key.setFromKey(none));
}

// A named curve binds its built-in domain, whose explicit form is OpenSSL's.
TEST(ECPublicKey, BindsNamedCurve) {
    const Bytes named = asntest::readFile(std::string(TEST_DATA_DIR) + "/ec/prime256v1-named.der");
    const Bytes explicitDer = asntest::readFile(std::string(TEST_DATA_DIR) + "/ec/prime256v1-explicit.der");
    ECDomainParameters params(48), explicitParams(48);
    ASSERT_GT(readBytes(params, named), 0);
    ASSERT_GT(readBytes(explicitParams, explicitDer), 0);
    // Type 2 stands for the named form; the check makes sure the file holds a curve name and not
    // explicit values.
    ASSERT_EQ(params.getParametersType(), 2);
    ECPublicKey key;
    // An unknown object identifier is refused and leaves the key without a domain.
    EXPECT_FALSE(key.setNamedCurve(ASNobjectId("1.2.3.4")));
    EXPECT_EQ(key.domain, nullptr);
    ECDomainParameters implicit(48);
    // The implicitlyCA choice carries no curve values, so there is nothing to bind and setDomain
    // returns false.
    implicit.setChosen(&implicit.implicitlyCA);
    EXPECT_FALSE(key.setDomain(implicit));
    // Without a built-in domain for this curve the rest cannot be tested, so the test is skipped
    // here and not failed.
    if (params.getKeyDomain() == nullptr) GTEST_SKIP() << "no built-in key domain for prime256v1";
    ASSERT_TRUE(key.setDomain(params));
    // Compares pointers: the key refers to the very domain object that params reports, not to a
    // duplicate.
    EXPECT_EQ(key.domain, params.getKeyDomain());
    // The explicit form has the curve's values (OpenSSL's also carries a seed).
    ECSpecifiedDomain &own = key.specifiedDomain(), &openssl = explicitParams.specified;
    EXPECT_TRUE(own.curve.a.equals(openssl.curve.a));
    EXPECT_TRUE(own.curve.b.equals(openssl.curve.b));
    EXPECT_TRUE(own.order.equals(openssl.order));
    EXPECT_TRUE(ecPointsEqual(own.base.valueData(), own.base.length, openssl.base.valueData(), openssl.base.length));
}

TEST(ECPublicKey, MalformedPointAndSizes) {
    const Bytes der = asntest::readFile(std::string(TEST_DATA_DIR) + "/ec/prime256v1-explicit.der");
    ECDomainParameters params(48);
    ASSERT_GT(readBytes(params, der), 0);
    ECPublicKey key;
    ASNoctstr point;
    // 04 marks an uncompressed point, and the 128 digits make two 32-octet coordinates. setPoint
    // accepts these made-up values, and the sizes follow from the length alone: (65 - 1) / 2 = 32
    // octets, or 256 bits. The refusal comes later, as -3 from verifyDigest.
    const Bytes bad = asntest::fromHex("04" + std::string(128, '1'));
    point.setValue(bad.data(), int(bad.size()));
    ASSERT_TRUE(key.setPoint(point, &params));
    EXPECT_EQ(key.getKeyBits(), 256);
    EXPECT_EQ(key.getFieldBytes(), 32);
    DSASignature sig;
    // Values of 1 lie within the range allowed for r and s, so the -3 below is owed to the point
    // and not to the signature.
    sig.r.setUint64(1);
    sig.s.setUint64(1);
    const Bytes digest(32, 7);
    EXPECT_EQ(key.verifyDigest(digest.data(), 32, sig), -3);

    // A compressed point has one coordinate after its prefix, so the 33 octets give 33 - 1 = 32
    // without halving. Sizes and getPoint work with no domain, and the point comes back in its
    // compressed form.
    const Bytes compressed = asntest::fromHex("02" + std::string(64, '1'));
    point.setValue(compressed.data(), int(compressed.size()));
    ASSERT_TRUE(key.setPoint(point, nullptr));
    EXPECT_EQ(key.getKeyBits(), 256);
    EXPECT_EQ(key.getFieldBytes(), 32);
    ASNoctstr back;
    ASSERT_TRUE(key.getPoint(back));
    EXPECT_TRUE(back.equals(point));
}


// SubjectPublicKeyInfo with the key as plain bit-string octets.
class RawSpki : public ASNsequenceF {
public:
    RawSpki() : ASNsequenceF(0x30) {}
    void clear() override {
        algorithm.clear();
        key.clear();
    }
    // Keeps the same contract as EcSpki: both members must fill the body exactly, and failures are
    // passed on.
    int read_contents(GenericFile &in, int length) override {
        clear();
        const int a = algorithm.read(in, length, 0);
        if (a <= 0) return a;
        const int k = key.read(in, length - a, 0);
        if (k <= 0) return k;
        return a + k == length ? 1 : 0;
    }
    int write_contents(GenericFile &out) override {
        const int r = algorithm.write(out);
        return r <= 0 ? r : key.write(out);
    }
    int lenOfBody() override { return algorithm.encodedLength() + key.encodedLength(); }
    AlgorithmIdentifier algorithm{0x30};
    ASNbitstr key;
};

TEST(DSAPublicKey, VerifiesOpenSslSignatures) {
    orvalis::test::TempDir dir;
    // Domain parameters come first and the key is made from them. The 256-bit q matches the
    // 32-octet digest signed below.
    runChecked({"openssl", "genpkey", "-genparam", "-algorithm", "DSA", "-pkeyopt", "dsa_paramgen_bits:2048",
                "-pkeyopt", "dsa_paramgen_q_bits:256", "-out", dir.file("params.pem")});
    runChecked({"openssl", "genpkey", "-paramfile", dir.file("params.pem"), "-out", dir.file("key.pem")});
    runChecked({"openssl", "pkey", "-in", dir.file("key.pem"), "-pubout", "-outform", "DER", "-out",
                dir.file("spki.der")});
    Bytes digest(32);
    for (std::size_t i = 0; i < digest.size(); ++i) digest[i] = static_cast<std::uint8_t>(3 * i + 11);
    asntest::writeFile(dir.file("digest.bin"), digest);
    runChecked({"openssl", "pkeyutl", "-sign", "-inkey", dir.file("key.pem"), "-in", dir.file("digest.bin"),
                "-out", dir.file("digest.sig")});

    const Bytes spkiDer = asntest::readFile(dir.file("spki.der"));
    RawSpki spki;
    ASSERT_EQ(readBytes(spki, spkiDer), int(spkiDer.size()));
    DSAParameters params;
    const Bytes paramsDer = encoded(spki.algorithm.parameters);
    ASSERT_EQ(readBytes(params, paramsDer), int(paramsDer.size()));
    EXPECT_EQ(encoded(params), paramsDer);
    DSAPublicKey y;
    // The first content octet of a bit string counts its unused bits, so the INTEGER holding y
    // starts one octet later.
    const Bytes yDer(spki.key.octets() + 1, spki.key.octets() + spki.key.length);
    ASSERT_EQ(readBytes(y, yDer), int(yDer.size()));
    // Eight bits for each octet of y; a random y is shorter than p now and then.
    const std::size_t header = (yDer[1] & 0x80) != 0 ? 2 + (yDer[1] & 0x7F) : 2;
    // Finds the first significant octet of y. For a full-size y with its top bit set the encoding
    // starts 02 82 01 01 00: the header is 2 + 2 = 4 octets, the sign octet is skipped, and 261 -
    // 5 = 256 octets remain, or 2048 bits.
    std::size_t first = header;
    while (first + 1 < yDer.size() && yDer[first] == 0) ++first;
    EXPECT_EQ(y.getKeyBits(), int(8 * (yDer.size() - first)));
    EXPECT_LE(y.getKeyBits(), 2048);

    DSASignature sig;
    const Bytes sigDer = asntest::readFile(dir.file("digest.sig"));
    ASSERT_EQ(readBytes(sig, sigDer), int(sigDer.size()));
    // The key holds y alone, so p, q and g are passed with every check. Here 0 is a match, 1 a
    // mismatch, 2 unusable key or parameter values and 3 a refused digest.
    EXPECT_EQ(y.verifyDigest(digest.data(), 32, LA_HASH_SHA256, params, sig), 0);
    EXPECT_EQ(y.verifyDigest(digest.data(), 20, LA_HASH_SHA256, params, sig), 3);
    // A hash id without a digest length is refused, an empty digest too.
    EXPECT_EQ(y.verifyDigest(digest.data(), 32, 99, params, sig), 3);
    EXPECT_EQ(y.verifyDigest(digest.data(), 0, 99, params, sig), 3);
    digest[0] ^= 1;
    EXPECT_EQ(y.verifyDigest(digest.data(), 32, params, sig), 1);
    digest[0] ^= 1;

    DSAPublicKey zero;
    zero.setUint64(0);
    EXPECT_EQ(zero.verifyDigest(digest.data(), 32, params, sig), 2);
    DSAParameters broken;
    ASSERT_EQ(readBytes(broken, paramsDer), int(paramsDer.size()));
    // Every power of 1 is 1, so such a generator is refused with 2 before the signature counts.
    // The parameters are read into a separate object to leave params intact.
    broken.g.setUint64(1);
    EXPECT_EQ(y.verifyDigest(digest.data(), 32, broken, sig), 2);
}


// y = g^x mod p reproduces OpenSSL's public value; x = 0 gives 1.
TEST(DSAParameters, ComputesPublicKeyAndCopies) {
    orvalis::test::TempDir dir;
    runChecked({"openssl", "genpkey", "-genparam", "-algorithm", "DSA", "-pkeyopt", "dsa_paramgen_bits:1024",
                "-out", dir.file("params.pem")});
    runChecked({"openssl", "genpkey", "-paramfile", dir.file("params.pem"), "-out", dir.file("key.pem")});
    runChecked({"openssl", "dsa", "-in", dir.file("key.pem"), "-outform", "DER", "-out", dir.file("key.der")});
    // DSAPrivateKey ::= SEQUENCE { version, p, q, g, y, x }
    const Bytes der = asntest::readFile(dir.file("key.der"));
    ASNsequenceList<ASNinteger> values;
    ASSERT_EQ(readBytes(values, der), int(der.size()));
    ASSERT_EQ(values.GetCount(), 6);
    // Holds pointers to the list's elements, so values must stay unchanged while they are used.
    // The indexes follow the sequence above: 1 to 3 are p, q and g, 4 is y and 5 is x.
    std::vector<ASNinteger *> v;
    for (ListPosition pos = values.GetHeadPosition(); pos;) v.push_back(values.GetNext(pos));

    DSAParameters params;
    params.p.copyFrom(*v[1]);
    params.q.copyFrom(*v[2]);
    params.g.copyFrom(*v[3]);
    ASNinteger y;
    ASSERT_TRUE(params.computePublicKey(*v[5], y));
    EXPECT_EQ(encoded(y), encoded(*v[4]));
    ASNinteger zero;
    zero.setUint64(0);
    // y still holds the result of the previous call, so the value 1 also shows that the output is
    // overwritten.
    ASSERT_TRUE(params.computePublicKey(zero, y));
    EXPECT_TRUE(y.equalsUint64(1));

    DSAParameters copy;
    copy.assign(params);
    EXPECT_EQ(encoded(copy), encoded(params));
    DSAPublicKey key, keyCopy;
    key.copyFrom(*v[4]);
    keyCopy.assign(key);
    EXPECT_TRUE(keyCopy == key);
    keyCopy.setUint64(2);
    EXPECT_FALSE(keyCopy == key);

    DSAParameters empty;
    // Without a modulus there is nothing to compute with, and the call reports failure.
    EXPECT_FALSE(empty.computePublicKey(*v[5], y));
    // g a multiple of p: the power is 0.
    params.g.copyFrom(params.p);
    EXPECT_FALSE(params.computePublicKey(*v[5], y));
}

TEST(PostQuantumKeyHolders, ReadAndWriteTheirLayouts) {
    // A SEQUENCE of two OCTET STRINGs, one octet and two octets long. The SPHINCS and Kyber
    // holders take two members, while the Falcon holder takes exactly one.
    const Bytes two = asntest::fromHex("300704010104020203");
    FALCONPublicKey falcon;
    SPHINCSPPLUSPublicKey sphincs;
    KyberPublicKey kyber;
    ASSERT_EQ(readBytes(falcon, asntest::fromHex("30050403010203")), 7);
    EXPECT_EQ(encoded(falcon), asntest::fromHex("30050403010203"));
    ASSERT_EQ(readBytes(sphincs, two), int(two.size()));
    EXPECT_EQ(encoded(sphincs), two);
    ASSERT_EQ(readBytes(kyber, two), int(two.size()));
    EXPECT_EQ(kyber.values[1].length, 2);
    EXPECT_LE(readBytes(falcon, two), 0);   // a second member
    EXPECT_LE(readBytes(kyber, asntest::fromHex("3003040101")), 0);  // a member missing
    EXPECT_LE(readBytes(falcon, asntest::fromHex("3003020101")), 0);  // not an OCTET STRING
}

TEST(MLDSAPublicKey, VerifiesIndependentSignatures) {
    const auto vectors =
        orvalis::test::loadMlDsaVectors(orvalis::test::testDataFile(TEST_DATA_DIR, "mldsa_vectors.json"));
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(vectors.empty());
    for (const auto &v : vectors) {
        SCOPED_TRACE(v.alg);
        MLDSAPublicKey key;
        key.setValue(v.publicKey.data(), int(v.publicKey.size()));
        ASNbitstr sig;
        // The last argument is the number of unused bits; a signature is whole octets, so it is 0.
        ASSERT_EQ(sig.setBits(v.signature.data(), int(v.signature.size()), 0), 1);
        EXPECT_TRUE(key.verify(v.message, sig, v.context));
        Bytes otherContext = v.context;
        // The context is bound into the signature, so one more character must make an otherwise
        // genuine signature fail.
        otherContext.push_back('x');
        EXPECT_FALSE(key.verify(v.message, sig, otherContext));
        Bytes tampered = v.signature;
        tampered[10] ^= 1;
        sig.setBits(tampered.data(), int(tampered.size()), 0);
        EXPECT_FALSE(key.verify(v.message, sig, v.context));
    }
    MLDSAPublicKey wrongLength;
    // 1313 is one octet more than an ML-DSA-44 key and matches no ML-DSA parameter set. Such a key
    // raises an exception, where a mere mismatch returns false.
    const Bytes octets(1313, 1);
    wrongLength.setValue(octets.data(), int(octets.size()));
    ASNbitstr sig;
    sig.setBits(octets.data(), 10, 0);
    EXPECT_THROW(wrongLength.verify(octets, sig, {}), LaArgumentRangeException);
    ASNbitstr empty;
    // The key length is still wrong here, yet the exception is a different one: an empty signature
    // is noticed before the key length is judged.
    EXPECT_THROW(wrongLength.verify(octets, empty, {}), std::length_error);
}

}  // namespace
