/*
 * Checks the software RSA and ECDSA private keys against openssl, which makes the keys, verifies
 * the signatures and encrypts the data to be decrypted. The key files are made once for the suite,
 * and each test loads them into new key objects, because tests switch padding and mask settings on
 * those objects. The tests cover signatures, the algorithm identifiers that go with them, the
 * exact texts of failures, and RSA decryption. Signing needs a random generator, which SetUp()
 * connects to the keys by pointer.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "lahash/lahash.h"
#include "larbg/larbghashiso18031.h"
#include "libasn/asnoids.h"
#include "libasn/tests/asntest.h"
#include "libcms/swprvkey.h"
#include "testsupport/exception_text.h"
#include "testsupport/key_oracle.h"

using asntest::Bytes;
using asntest::encoded;
using asntest::readBytes;
using orvalis::test::opensslVerifiesMessage;
using orvalis::test::runChecked;
using orvalis::test::TempDir;
using orvalis::test::thrownText;

namespace {

const Bytes kMessage{'P', 'o', 'd', 'p', 'i', 's', ' ', 'c', 'y', 'f', 'r', 'o', 'w', 'y'};

// The suite owns the directory with the key files, and each test owns its generator and key
// objects. A change such as usePss = true therefore ends with the test that made it, while a
// changed file would be seen by later tests.
class SoftKeyTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new TempDir;
        for (const char *bits : {"1024", "2048"}) {
            const std::string name = std::string("rsa") + bits;
            runChecked({"openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt", std::string("rsa_keygen_bits:") + bits,
                        "-out", pem(name)});
            // -traditional selects the bare PKCS#1 RSAPrivateKey; without it newer openssl
            // versions write PKCS#8, which wraps the key in another structure. The PEM file stays
            // in place for openssl's own side of the checks.
            runChecked({"openssl", "rsa", "-in", pem(name), "-traditional", "-outform", "DER", "-out",
                        dir->file(name + ".der")});
        }
        runChecked({"openssl", "genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out",
                    pem("ec")});
        runChecked({"openssl", "ec", "-in", pem("ec"), "-outform", "DER", "-out", dir->file("ec.der")});
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    static std::string pem(const std::string &name) { return dir->file(name + ".pem").string(); }

    void SetUp() override {
        // A fixed seed starts the generator from the same state in each test. The signatures still
        // differ between runs, because the keys are generated anew.
        const Bytes seed(32, 0x42);
        rbg.init(seed.data(), static_cast<unsigned int>(seed.size()), "softkeys");
        load(rsa, "rsa2048");
        load(rsa1024, "rsa1024");
        ASSERT_GT(readBytes(ec.key, asntest::readFile(dir->file("ec.der"))), 0);
        // The keys hold only a pointer, so the generator must outlive them. It is declared before
        // them in the fixture and is therefore destroyed after them. The three keys draw from the
        // same stream.
        rsa.rbg = rsa1024.rbg = ec.rbg = &rbg;
    }
    // Returns void because ASSERT_GT requires it.
    static void load(SoftIRSAPrivateKey &key, const std::string &name) {
        ASSERT_GT(readBytes(key.key, asntest::readFile(dir->file(name + ".der"))), 0);
    }

    static inline TempDir *dir = nullptr;
    LaRbgHashIso18031 rbg;
    SoftIRSAPrivateKey rsa, rsa1024;
    SoftIECDSAPrivateKey ec;
};

TEST_F(SoftKeyTest, MessageSignaturesVerifyWithOpenssl) {
    EXPECT_EQ(rsa.keyBits(), 2048);
    EXPECT_TRUE(opensslVerifiesMessage(pem("rsa2048"), "sha256", kMessage, rsa.signMessage(LA_HASH_SHA256, kMessage)));
    // From here on signMessage() uses PSS. The salt is as long as the digest, which openssl is
    // told explicitly: 48 octets for SHA-384 here and 20 for SHA-1 below.
    rsa.usePss = true;
    EXPECT_TRUE(opensslVerifiesMessage(pem("rsa2048"), "sha384", kMessage, rsa.signMessage(LA_HASH_SHA384, kMessage),
                                       {"rsa_padding_mode:pss", "rsa_pss_saltlen:48"}));
    // The mask hash becomes SHA-256 while the message hash is SHA-1. openssl takes the message
    // digest for the mask unless told otherwise, so rsa_mgf1_md has to be given.
    rsa.mgfKind = 2;
    EXPECT_TRUE(opensslVerifiesMessage(pem("rsa2048"), "sha1", kMessage, rsa.signMessage(LA_HASH_SHA1, kMessage),
                                       {"rsa_padding_mode:pss", "rsa_pss_saltlen:20", "rsa_mgf1_md:sha256"}));

    const Bytes ecSignature = ec.signMessage(LA_HASH_SHA256, kMessage);
    EXPECT_TRUE(opensslVerifiesMessage(pem("ec"), "sha256", kMessage, ecSignature));
    // The same signature under another digest must fail, which shows that the check can say no.
    EXPECT_FALSE(opensslVerifiesMessage(pem("ec"), "sha384", kMessage, ecSignature));

    ASNbitstr bits;
    ec.signToBitString(LA_HASH_SHA512, kMessage, Bytes{1, 2, 3}, bits);
    ASSERT_GT(bits.length, 1);
    // The first octet of a BIT STRING counts the unused bits at its end. A signature fills whole
    // octets, so the count is 0 and the signature itself starts at octet 1.
    EXPECT_EQ(bits.octets()[0], 0);
    EXPECT_TRUE(opensslVerifiesMessage(pem("ec"), "sha512", kMessage, Bytes(bits.octets() + 1, bits.octets() + bits.length)));
}

// The identifier with its parameters, as hexadecimal DER.
std::string attrHex(IPrivateKey &key, int hashId) {
    // attrFor() fills in the identifier and throws for a hash the key type does not support, so
    // nothing is returned in that case.
    AlgorithmIdentifier id(0x30);
    key.attrFor(hashId, id);
    return asntest::toHex(encoded(id));
}

// Compares whole encodings, so a wrong OID, a missing parameter or an extra one is noticed. With
// PKCS#1 v1.5 the identifier ends in a NULL parameter (0500), while the ECDSA identifiers have no
// parameters at all.
TEST_F(SoftKeyTest, SignatureAlgorithmIdentifiers) {
    struct Case {
        int hashId;
        const char *pkcs1;
        const char *ecdsa;  // null: refused
    };
    const Case cases[] = {
        {LA_HASH_SHA1, "300d06092a864886f70d0101050500", "300906072a8648ce3d0401"},
        {LA_HASH_SHA224, "300d06092a864886f70d01010e0500", "300a06082a8648ce3d040301"},
        {LA_HASH_SHA256, "300d06092a864886f70d01010b0500", "300a06082a8648ce3d040302"},
        {LA_HASH_SHA384, "300d06092a864886f70d01010c0500", "300a06082a8648ce3d040303"},
        {LA_HASH_SHA512, "300d06092a864886f70d01010d0500", "300a06082a8648ce3d040304"},
        {LA_HASH_RIPEMD160, "300a06062b240303010205 00", nullptr},
        {LA_HASH_MD5, "300d06092a864886f70d0101040500", nullptr},
        {LA_HASH_SHA3_224, "300d060960864801650304030d0500", "300b0609608648016503040309"},
        {LA_HASH_SHA3_256, "300d060960864801650304030e0500", "300b0609608648016503040 30a"},
        {LA_HASH_SHA3_384, "300d060960864801650304030f0500", "300b060960864801650304030b"},
        {LA_HASH_SHA3_512, "300d06096086480165030403100500", "300b060960864801650304030c"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.hashId);
        std::string pkcs1 = c.pkcs1;
        // Some of the expected strings contain a space, which is removed before comparing with the
        // unbroken output of toHex().
        std::erase(pkcs1, ' ');
        EXPECT_EQ(attrHex(rsa, c.hashId), pkcs1);
        if (c.ecdsa) {
            std::string ecdsa = c.ecdsa;
            std::erase(ecdsa, ' ');
            EXPECT_EQ(attrHex(ec, c.hashId), ecdsa);
        } else {
            EXPECT_EQ(thrownText<std::runtime_error>([&] { attrHex(ec, c.hashId); }),
                      "SignedData::attrForECDsa Funkcja skrótu niewspierana z używanym algorytmem klucza prywatnego");
        }
    }
    EXPECT_EQ(thrownText<std::runtime_error>([&] { attrHex(rsa, 6); }),
              "SignedData::attrForPkcs Funkcja skrótu niewspierana z używanym algorytmem klucza prywatnego");

    rsa.usePss = true;
    // SHA-256, MGF1 with SHA-256, salt 32; every SHA-1 default is left out.
    EXPECT_EQ(attrHex(rsa, LA_HASH_SHA256),
              "304106092a864886f70d01010a3034a00f300d06096086480165030402010500a11c301a06092a864886f70d010108300d"
              "06096086480165030402010500a203020120");
    // With SHA-1 the hash, the mask and the salt length of 20 equal the PSS defaults, so the
    // parameter sequence is present but empty (3000).
    EXPECT_EQ(attrHex(rsa, LA_HASH_SHA1), "300d06092a864886f70d01010a3000");
    // With the SHA-256 mask the identifier names the mask signPss uses.
    rsa.mgfKind = 2;
    EXPECT_EQ(attrHex(rsa, LA_HASH_SHA1),
              "302b06092a864886f70d01010a301ea11c301a06092a864886f70d010108300d06096086480165030402010500");
    EXPECT_EQ(thrownText<std::runtime_error>([&] { attrHex(rsa, 9); }),
              "SignedData::attrForPss Funkcja skrótu niewspierana z używanym algorytmem klucza prywatnego");
}

TEST_F(SoftKeyTest, SigningFailuresThrowTheirMessages) {
    const Bytes digest32(32, 0x5A), digest64(64, 0x5A);
    // A SHA-1 digest has 20 octets, so one of 32 does not fit the named hash.
    EXPECT_EQ(thrownText<std::runtime_error>([&] { rsa.signPkcs(LA_HASH_SHA1, digest32); }),
              "SoftRSAPrivateKey::signPkcs Nie udalo sie wykonac podpisu");
    // 128 octets are fewer than 64 + 64 + 2.
    EXPECT_EQ(thrownText<std::runtime_error>([&] { rsa1024.signPss(LA_HASH_SHA512, digest64); }),
              "SoftRSAPrivateKey::signPss Nie udalo sie wykonac podpisu");
    // The same call succeeds with the 2048-bit key, whose 256 octets leave room for the 130
    // needed. The failure above thus comes from the key size and not from the digest.
    EXPECT_EQ(rsa.signPss(LA_HASH_SHA512, digest64).size(), 256u);
    // SHA-384 needs 48 octets and gets 32.
    EXPECT_EQ(thrownText<std::runtime_error>([&] { ec.sign(LA_HASH_SHA384, digest32); }),
              "SoftECDSAPrivateKey::sign Nie udalo sie wykonac podpisu ");

    // These objects get the key values but no generator. Signing must then stop with a text of its
    // own, even for PKCS#1 v1.5, whose padding is not random.
    SoftIRSAPrivateKey noRbg;
    noRbg.key.assign(rsa.key);
    SoftIECDSAPrivateKey noRbgEc;
    noRbgEc.key.assign(ec.key);
    EXPECT_EQ(thrownText<std::runtime_error>([&] { noRbg.signPkcs(LA_HASH_SHA256, digest32); }),
              "SoftIRSAPrivateKey::signPkcs() larbgPtr == nullptr ");
    // The text names signPkcs, which shows that signMessage() passes through it; with usePss set
    // below, the text names signPss instead.
    EXPECT_EQ(thrownText<std::runtime_error>([&] { noRbg.signMessage(LA_HASH_SHA256, kMessage); }),
              "SoftIRSAPrivateKey::signPkcs() larbgPtr == nullptr ");
    noRbg.usePss = true;
    EXPECT_EQ(thrownText<std::runtime_error>([&] { noRbg.signMessage(LA_HASH_SHA256, kMessage); }),
              "SoftIRSAPrivateKey::signPss() larbgPtr == nullptr ");
    EXPECT_EQ(thrownText<std::runtime_error>([&] { noRbgEc.signMessage(LA_HASH_SHA256, kMessage); }),
              "SoftIECDSAPrivateKey::sign() larbgPtr == nullptr ");
}

TEST_F(SoftKeyTest, DecryptsWhatOpensslEncrypted) {
    const Bytes secret{'t', 'a', 'j', 'n', 'e'};
    asntest::writeFile(dir->file("secret.bin"), secret);
    // pkeyutl uses PKCS#1 v1.5 padding for RSA when no other is named, and that is the padding
    // decrypt() has to remove here.
    runChecked({"openssl", "pkeyutl", "-encrypt", "-inkey", pem("rsa2048"), "-in", dir->file("secret.bin"), "-out",
                dir->file("secret.enc")});
    Bytes cipher = asntest::readFile(dir->file("secret.enc"));
    EXPECT_EQ(rsa.decrypt(cipher.data(), int(cipher.size())), secret);
    const char *failure = "SoftRSAPrivateKey::decrypt Nie udalo sie odszyfrowac danych";
    // One octet more than the 256 of the modulus, so the length alone rules it out.
    const Bytes tooLong(257, 1);
    EXPECT_EQ(thrownText<std::runtime_error>([&] { rsa.decrypt(tooLong.data(), int(tooLong.size())); }), failure);
    // Now the length is right, but one flipped bit changes the decrypted block as a whole and its
    // padding no longer fits. The error text is the same as for the wrong length.
    cipher[10] ^= 0x01;
    EXPECT_EQ(thrownText<std::runtime_error>([&] { rsa.decrypt(cipher.data(), int(cipher.size())); }), failure);
}

}  // namespace
