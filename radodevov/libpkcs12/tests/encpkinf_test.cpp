/*
 * Checks the PKCS#8 structures against openssl and against DER built by hand: reading, writing
 * back, wrapping and extracting keys, attributes, and password encryption in both directions. The
 * tests on real keys share one temporary directory, which the suite set-up fills with a PEM and a
 * PKCS#8 file for each key. Their helpers run openssl again and overwrite fixed file names there,
 * so a result has to be read before the next call. The remaining tests need no tool and work on
 * octets put together from single elements.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lahash/lahash.h"
#include "libasn/asnoids.h"
#include "libasn/asnu8str.h"
#include "libasn/tests/asntest.h"
#include "libpkcs12/encpkinf.h"
#include "libpkcs12/pfxdecryptor.h"
#include "libpkcs12/pfxpbes2encryption.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/utf16.h"

using asntest::Bytes;
using asntest::concat;
using asntest::encoded;
using asntest::fromHex;
using asntest::readBytes;
using asntest::tlv;
using orvalis::test::runChecked;
using orvalis::test::TempDir;

namespace {

// Copies the octets, so the result stays valid when v is changed or destroyed.
Bytes valueOf(ASNoctstr &v) { return Bytes(v.valueData(), v.valueData() + v.length); }

// Keys made by openssl and their PKCS#8 forms.
class Pkcs8Test : public ::testing::Test {
protected:
    // genpkey holds just the arguments in which the keys differ; name is the stem of the .pem and
    // .p8 files.
    struct Key {
        std::string name;
        std::vector<std::string> genpkey;
    };

    // Runs once, before the first test of the suite. The DSA parameters have to exist before the
    // loop, because the dsa entry generates its key from dsaparams.pem.
    static void SetUpTestSuite() {
        dir = new TempDir;
        runChecked({"openssl", "genpkey", "-genparam", "-algorithm", "DSA", "-pkeyopt", "dsa_paramgen_bits:1024",
                    "-pkeyopt", "dsa_paramgen_q_bits:160", "-out", dir->file("dsaparams.pem")});
        const std::vector<Key> keys = {
            {"rsa", {"-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:1024"}},
            {"dsa", {"-paramfile", dir->file("dsaparams.pem").string()}},
            {"ec", {"-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256"}},
            {"ecx", {"-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-384", "-pkeyopt",
                     "ec_param_enc:explicit"}},
        };
        for (const Key &k : keys) {
            std::vector<std::string> argv{"openssl", "genpkey"};
            argv.insert(argv.end(), k.genpkey.begin(), k.genpkey.end());
            argv.insert(argv.end(), {"-out", pem(k.name).string()});
            runChecked(argv);
            // The unencrypted reference form that pkcs8() returns and that our own encodings are
            // compared with.
            runChecked({"openssl", "pkcs8", "-topk8", "-nocrypt", "-in", pem(k.name), "-outform", "DER", "-out",
                        dir->file(k.name + ".p8")});
        }
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }

    static std::filesystem::path pem(const std::string &name) { return dir->file(name + ".pem"); }
    static Bytes pkcs8(const std::string &name) { return asntest::readFile(dir->file(name + ".p8")); }
    // The traditional DER of a key (`openssl rsa|dsa|ec -outform DER`).
    static Bytes traditional(const std::string &tool, const std::string &name) {
        const auto out = dir->file(name + ".trad");
        std::vector<std::string> argv{"openssl", tool, "-in", pem(name).string(), "-outform", "DER", "-out",
                                      out.string()};
        // For RSA the bare PKCS#1 key has to be requested; the dsa and ec tools are run without
        // this option.
        if (tool == "rsa") argv.push_back("-traditional");
        runChecked(argv);
        return asntest::readFile(out);
    }
    // The SubjectPublicKeyInfo openssl derives from a PKCS#8 DER file.
    static Bytes publicKeyOfPkcs8(const Bytes &der) {
        // EncryptedKeysOpenBothWays uses the name ours.p8 too; both places write the file before
        // they read it.
        orvalis::test::writeFile(dir->file("ours.p8"), der);
        runChecked({"openssl", "pkey", "-inform", "DER", "-in", dir->file("ours.p8"), "-pubout", "-outform", "DER",
                    "-out", dir->file("ours.spki")});
        return asntest::readFile(dir->file("ours.spki"));
    }

    // Null before SetUpTestSuite and after TearDownTestSuite, so the path helpers above work only
    // while the suite runs.
    static inline TempDir *dir = nullptr;
};

// Reading must consume the whole file, and both the object and an assigned copy must write the
// same octets again. These keys have version 0 and neither of the optional members.
TEST_F(Pkcs8Test, OpensslKeysReadAndWriteBack) {
    for (const char *name : {"rsa", "dsa", "ec", "ecx"}) {
        SCOPED_TRACE(name);
        const Bytes der = pkcs8(name);
        PrivateKeyInfo info;
        ASSERT_EQ(readBytes(info, der), static_cast<int>(der.size()));
        EXPECT_TRUE(info.version.equalsUint64(0));
        EXPECT_EQ(info.attributes, nullptr);
        EXPECT_EQ(info.publicKey, nullptr);
        EXPECT_EQ(encoded(info), der);
        PrivateKeyInfo copy;
        copy.assign(info);
        EXPECT_EQ(encoded(copy), der);
    }
}

// Starts from the traditional key, wraps it and compares complete encodings, so the algorithm
// identifier, its parameters and the inner key must all match openssl octet for octet.
TEST_F(Pkcs8Test, RsaAndDsaKeysWrapAsOpensslDoes) {
    RSAPrivateKey rsa;
    ASSERT_GT(readBytes(rsa, traditional("rsa", "rsa")), 0);
    PrivateKeyInfo rsaInfo;
    ASSERT_TRUE(rsaInfo.setRSAKey(rsa));
    EXPECT_EQ(encoded(rsaInfo), pkcs8("rsa"));

    DSAPrivateKey dsa;
    ASSERT_GT(readBytes(dsa, traditional("dsa", "dsa")), 0);
    PrivateKeyInfo dsaInfo;
    ASSERT_TRUE(dsaInfo.setDSAKey(dsa));
    EXPECT_EQ(encoded(dsaInfo), pkcs8("dsa"));
}

// A named curve (ec) is repeated inside the wrapped ECPrivateKey, while explicit parameters (ecx)
// appear only in the outer algorithm identifier. After extraction the parameters must be present
// in both cases.
TEST_F(Pkcs8Test, EcKeysCarryParametersWhereTheyNameACurve) {
    struct Case {
        const char *name;
        bool innerParameters;
    };
    for (const Case &c : {Case{"ec", true}, Case{"ecx", false}}) {
        SCOPED_TRACE(c.name);
        ECPrivateKey key;
        ASSERT_GT(readBytes(key, traditional("ec", c.name)), 0);
        key.publicKeyPresent = false;  // computed from d
        PrivateKeyInfo info;
        ASSERT_TRUE(info.setECKey(key));
        EXPECT_EQ(info.privateKeyAlgorithm.algorithm, oids::id_ecPublicKey);
        ECPrivateKey inner;
        ASSERT_GT(readBytes(inner, valueOf(info.privateKey)), 0);
        EXPECT_EQ(inner.parametersPresent, c.innerParameters);
        EXPECT_TRUE(inner.publicKeyPresent);
        const Bytes der = encoded(info);
        // The public key was removed before wrapping, so this also proves the point that setECKey
        // put in: openssl must get the same SubjectPublicKeyInfo from our DER as from the PEM
        // file.
        EXPECT_EQ(publicKeyOfPkcs8(der), orvalis::test::opensslPublicKeyInfo(pem(c.name)));

        ECPrivateKey extracted;
        ASSERT_EQ(info.extractECPrivateKey(extracted), 0);
        EXPECT_TRUE(extracted.parametersPresent);
        EXPECT_TRUE(extracted.privateKey.equals(key.privateKey));
    }
    // A key without curve parameters can't be wrapped; setECKey returns false and leaves the
    // target's private key empty.
    ECPrivateKey noDomain;
    ASNoctstr d;
    d.setValue(std::string("\x01\x02\x03"));
    noDomain.setPrivateKey(d);
    PrivateKeyInfo untouched;
    EXPECT_FALSE(untouched.setECKey(noDomain));
    EXPECT_EQ(untouched.privateKey.length, 0);
}

// Pins the return codes of extractECPrivateKey: 0 for an EC key of version 0 or 1, 1 for another
// algorithm, 2 for version 2 or a key that does not decode.
TEST_F(Pkcs8Test, ExtractEcPrivateKeyCodes) {
    PrivateKeyInfo info;
    ASSERT_GT(readBytes(info, pkcs8("ec")), 0);
    ECPrivateKey key;
    EXPECT_EQ(info.extractECPrivateKey(key), 0);
    EXPECT_TRUE(key.parametersPresent);
    EXPECT_EQ(key.parameters.getParametersType(), 2);

    PrivateKeyInfo v2;
    v2.assign(info);
    v2.version.setUint64(2);
    EXPECT_EQ(v2.extractECPrivateKey(key), 2);
    PrivateKeyInfo v1;
    v1.assign(info);
    v1.version.setUint64(1);
    EXPECT_EQ(v1.extractECPrivateKey(key), 0);

    PrivateKeyInfo rsa;
    ASSERT_GT(readBytes(rsa, pkcs8("rsa")), 0);
    EXPECT_EQ(rsa.extractECPrivateKey(key), 1);

    PrivateKeyInfo broken;
    broken.assign(info);
    // The five octets are 30 03 02 01 01: well-formed DER, but a SEQUENCE with a version and no
    // private key, so the failure comes from the missing member.
    broken.privateKey.setValue(tlv(0x30, tlv(0x02, {0x01})).data(), 5);
    EXPECT_EQ(broken.extractECPrivateKey(key), 2);
}

// version 1 with attributes and public key, built by hand.
Bytes fullKeyInfo(const Bytes &attributes, const Bytes &publicKey) {
    // The members are joined just as they are given, so a caller can swap, repeat or omit them; an
    // empty Bytes leaves one out. The inner key holds only a version, which is enough because
    // reading a PrivateKeyInfo takes it as plain octets.
    const Bytes algorithm = tlv(0x30, concat({fromHex("06072a8648ce3d0201"), fromHex("06082a8648ce3d030107")}));
    return tlv(0x30, concat({tlv(0x02, {0x01}), algorithm, tlv(0x04, tlv(0x30, tlv(0x02, {0x01}))), attributes,
                             publicKey}));
}

const Bytes kAttributes =
    tlv(0xA0, tlv(0x30, concat({fromHex("06092a864886f70d010914"), tlv(0x31, tlv(0x0C, {'k', 'l', 'u', 'c', 'z'}))})));
// Context tag 1 in primitive form, as for an implicitly tagged BIT STRING; the leading 0x00 is its
// count of unused bits.
const Bytes kPublicKey = tlv(0x81, {0x00, 0x04, 0x01, 0x02});

// Attributes and public key may each be absent, but when both are present the attributes come
// first.
TEST(OneAsymmetricKey, OptionalMembersAndTheirOrder) {
    const Bytes full = fullKeyInfo(kAttributes, kPublicKey);
    PrivateKeyInfo info;
    ASSERT_EQ(readBytes(info, full), static_cast<int>(full.size()));
    ASSERT_NE(info.attributes, nullptr);
    ASSERT_NE(info.publicKey, nullptr);
    EXPECT_EQ(info.attributes->GetCount(), 1);
    EXPECT_EQ(encoded(info), full);
    PrivateKeyInfo onlyKey;
    ASSERT_GT(readBytes(onlyKey, fullKeyInfo({}, kPublicKey)), 0);
    EXPECT_EQ(onlyKey.attributes, nullptr);
    ASSERT_NE(onlyKey.publicKey, nullptr);

    // A second read forgets what the first one found.
    ASSERT_GT(readBytes(info, fullKeyInfo({}, {})), 0);
    EXPECT_EQ(info.attributes, nullptr);
    EXPECT_EQ(info.publicKey, nullptr);

    // The public key under the same tag number but in constructed form, 0xA1 in place of 0x81.
    const Bytes constructedKey = tlv(0xA1, tlv(0x03, {0x00, 0x04}));
    // Refused in turn: members swapped, a constructed public key, an extra NULL at the end,
    // attributes twice, the unknown tag 2, and an attribute list whose element is not a SEQUENCE.
    for (const Bytes &bad : {fullKeyInfo(kPublicKey, kAttributes), fullKeyInfo(kAttributes, constructedKey),
                             fullKeyInfo(concat({kAttributes, kPublicKey}), tlv(0x05, {})),
                             fullKeyInfo(kAttributes, kAttributes), fullKeyInfo(tlv(0x82, {0x00}), {}),
                             fullKeyInfo(tlv(0xA0, tlv(0x02, {0x01})), {})}) {
        PrivateKeyInfo refused;
        EXPECT_EQ(readBytes(refused, bad), 0) << asntest::toHex(bad);
    }
}

// With indefinite length the end is marked by 00 00 and not known from a count, so the reader must
// recognise the marker after any optional member. Hence the four combinations of present and
// absent members.
TEST(OneAsymmetricKey, IndefiniteLengthReadsLikeDefinite) {
    const Bytes full = fullKeyInfo(kAttributes, kPublicKey);
    // The outer header of `full` is 30 xx (short form).
    for (const Bytes &definite : {full, fullKeyInfo(kAttributes, {}), fullKeyInfo({}, kPublicKey),
                                  fullKeyInfo({}, {})}) {
        SCOPED_TRACE(asntest::toHex(definite));
        Bytes indefinite{0x30, 0x80};
        // Skipping two octets removes tag and length only while the contents stay below 128
        // octets. The longest input, full, has 61 (30 3d); a longer attribute or key could need a
        // longer header.
        indefinite.insert(indefinite.end(), definite.begin() + 2, definite.end());
        indefinite.insert(indefinite.end(), {0x00, 0x00});
        PrivateKeyInfo info;
        ASSERT_EQ(readBytes(info, indefinite), static_cast<int>(indefinite.size()));
        PrivateKeyInfo reference;
        ASSERT_GT(readBytes(reference, definite), 0);
        EXPECT_EQ(info.attributes != nullptr, reference.attributes != nullptr);
        EXPECT_EQ(info.publicKey != nullptr, reference.publicKey != nullptr);
        // The object remembers the length form it was read with. Without clearing the flag it
        // would not be written in the definite form that is compared here.
        info.flags &= ~ASN_FLAG_INDEFINITE;
        EXPECT_EQ(encoded(info), definite);
    }
    Bytes misplaced{0x30, 0x80};
    const Bytes wrongOrder = fullKeyInfo(kPublicKey, kAttributes);
    misplaced.insert(misplaced.end(), wrongOrder.begin() + 2, wrongOrder.end());
    misplaced.insert(misplaced.end(), {0x00, 0x00});
    PrivateKeyInfo refused;
    // Either 0 or a negative code will do, since only the refusal matters.
    EXPECT_LE(readBytes(refused, misplaced), 0);
}

TEST(OneAsymmetricKey, AttributesAddedReplacedAndCopied) {
    ASNUtf8String first, second;
    first.setValue(std::string("pierwszy"));
    second.setValue(std::string("drugi"));
    PrivateKeyInfo info;
    // The last argument decides what happens to an attribute of the same type: true replaces it,
    // so one value remains after two calls; false adds a value to it, so one attribute then holds
    // two.
    ASSERT_TRUE(info.addAttribute(oids::friendlyName, first, true));
    ASSERT_TRUE(info.addAttribute(oids::friendlyName, second, true));
    ASSERT_NE(info.attributes, nullptr);
    EXPECT_EQ(info.attributes->tag, 0xA0);
    ASSERT_EQ(info.attributes->GetCount(), 1);
    EXPECT_EQ(info.attributes->GetHead()->attrValues.GetCount(), 1);
    ASSERT_TRUE(info.addAttribute(oids::friendlyName, first, false));
    EXPECT_EQ(info.attributes->GetCount(), 1);
    EXPECT_EQ(info.attributes->GetHead()->attrValues.GetCount(), 2);

    // A copy from a source without attributes keeps this object's ones.
    PrivateKeyInfo bare;
    ASSERT_GT(readBytes(bare, fullKeyInfo({}, {})), 0);
    const Bytes withAttributes = encoded(info);
    // bare has no attributes, so the key members are taken over while the attribute list stays as
    // it was.
    info.assign(bare);
    ASSERT_NE(info.attributes, nullptr);
    EXPECT_EQ(info.attributes->GetCount(), 1);
    PrivateKeyInfo copy;
    copy.assign(info);
    EXPECT_EQ(encoded(copy), encoded(info));
    EXPECT_NE(encoded(copy), withAttributes);  // the key members came from `bare`
}

TEST(Pkcs1DigestEnv, DigestInfoOfSha256) {
    PKCS1DigestEnv env;
    ASSERT_TRUE(env.digestAlgorithm.setDigestAlgorithm(LA_HASH_SHA256));
    const Bytes digest(32, 0xAB);
    env.digest.setValue(digest.data(), 32);
    const Bytes der = encoded(env);
    // These 19 octets precede the digest. The outer length 0x31 is 49: 15 octets for the algorithm
    // identifier with its NULL, then 34 for the OCTET STRING header and the 32 digest octets.
    EXPECT_EQ(asntest::toHex(Bytes(der.begin(), der.begin() + 19)), "3031300d060960864801650304020105000420");
    PKCS1DigestEnv back;
    ASSERT_EQ(readBytes(back, der), static_cast<int>(der.size()));
    EXPECT_EQ(valueOf(back.digest), digest);
    Bytes trailing = der;
    // The outer length grows from 0x31 to 0x33 to take in the added NULL. The refusal is therefore
    // due to a third member, not to octets after the end of the structure.
    trailing[1] += 2;
    trailing.insert(trailing.end(), {0x05, 0x00});
    EXPECT_EQ(readBytes(back, trailing), 0);
}

// Passwords that stress the two encodings: empty, ASCII, Polish letters, a
// character outside the BMP, 40 characters.
TEST_F(Pkcs8Test, EncryptedKeysOpenBothWays) {
    const std::string passwords[] = {"", "password", "hasło-Żółw", "klucz \U0001F511",
                                     "0123456789abcdefghijABCDEFGHIJ0123456789"};
    struct Case {
        const char *name;
        std::vector<std::string> options;
    };
    // One scheme from each family, because they encode the password differently: PBES2 uses UTF-8,
    // PKCS#12 PBE two-octet characters with a terminator.
    const Case cases[] = {{"pbes2-aes256", {"-v2", "aes-256-cbc"}}, {"pbe-sha1-3des", {"-v1", "PBE-SHA1-3DES"}}};
    PrivateKeyInfo plain;
    ASSERT_GT(readBytes(plain, pkcs8("rsa")), 0);
    PfxPbes2Config pbes2;
    // The configuration points to its IV, and copies share it, so the chain started here runs on
    // through all the passwords.
    pbes2.Iv->assign(16, 0x2C);
    for (const std::string &utf8 : passwords) {
        SCOPED_TRACE("password \"" + utf8 + "\"");
        const std::u16string password = orvalis::test::utf16FromUtf8(utf8);
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            const auto out = dir->file(std::string(c.name) + ".p8e");
            std::vector<std::string> argv{"openssl", "pkcs8", "-topk8", "-in", pem("ec").string(), "-outform", "DER",
                                          "-out", out.string(), "-passout", "pass:" + utf8};
            argv.insert(argv.end(), c.options.begin(), c.options.end());
            runChecked(argv);
            const Bytes der = asntest::readFile(out);
            EncryptedPrivateKeyInfo encrypted;
            ASSERT_EQ(readBytes(encrypted, der), static_cast<int>(der.size()));
            EXPECT_EQ(encoded(encrypted), der);
            PrivateKeyInfo info;
            ASSERT_EQ(decryptPrivateKeyInfo(encrypted, password, info), 1);
            // Decryption must give back the file openssl wrote from the same PEM key with
            // -nocrypt.
            EXPECT_EQ(encoded(info), pkcs8("ec"));
            PrivateKeyInfo wrong;
            // A wrong key fails the padding check, or passes it by chance (about one
            // salt in 256) and leaves a plaintext that does not decode.
            const int refused = decryptPrivateKeyInfo(encrypted, u"inne", wrong);
            EXPECT_TRUE(refused == 0 || refused == -1) << refused;
        }
        // Keys we encrypt open in openssl.
        for (const PbeConfig &config : {PbeConfig(pbes2), PbeConfig(PfxPbes1Config{})}) {
            SCOPED_TRACE(config.getIndex());
            // Declared before the encryption object, which keeps a pointer to it and must not
            // outlive it. The call below advances the salt first, so these repeated octets are
            // only the start of the chain.
            PfxSaltBuffer salt(8, 0x61);
            std::unique_ptr<PfxEncryption> encryption(createPfxEncryption(config, password, salt));
            std::unique_ptr<EncryptedPrivateKeyInfo> ours(encryption->encryptPrivateKeyWithNewSalt(plain));
            ASSERT_NE(ours, nullptr);
            orvalis::test::writeFile(dir->file("ours.p8e"), encoded(*ours));
            runChecked({"openssl", "pkcs8", "-inform", "DER", "-in", dir->file("ours.p8e"), "-passin",
                        "pass:" + utf8, "-outform", "DER", "-out", dir->file("ours.p8")});
            // Without -topk8 openssl writes the traditional form.
            EXPECT_EQ(asntest::readFile(dir->file("ours.p8")), traditional("rsa", "rsa"));
        }
    }

    EncryptedPrivateKeyInfo refused;
    // An algorithm identifier followed by two OCTET STRINGs, one more than the structure has, is
    // refused.
    const Bytes extra = tlv(0x30, concat({tlv(0x30, fromHex("06092a864886f70d01050d")), tlv(0x04, {1}), tlv(0x04, {2})}));
    EXPECT_EQ(readBytes(refused, extra), 0);
}

}  // namespace
