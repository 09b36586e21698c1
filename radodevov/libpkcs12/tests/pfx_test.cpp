// PKCS#12 files: ours opened by openssl pkcs12 and by us, OpenSSL's exports
// (default and -legacy) opened by us, and the shape of what we build.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "labasic/laexception.h"
#include "lasym/labc.h"
#include "libasn/asnoids.h"
#include "libcms/encntinf.h"
#include "libcms/pkcs12kdf.h"
#include "libpkcs12/pfx.h"
#include "libpkcs12/pfxmac.h"
#include "libutils/src/vidid.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/hex.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"
#include "testsupport/utf16.h"

using orvalis::test::Bytes;
using orvalis::test::fromHex;
using orvalis::test::toHex;

namespace {

// The same password twice, since the library takes UTF-16 and the openssl command line takes
// UTF-8. The two must be changed together. The ł is one UTF-16 unit but two UTF-8 octets, so the
// lengths differ: 11 units against 12 octets.
const std::u16string kPassword = u"tajne hasło";
const std::string kPasswordUtf8 = "tajne hasło";
// Twenty octets, 00 to 13 hex. The builds and encryptUnder all take this fixed salt, and its
// length matches the 20 in the MAC configuration of openWith.
const Bytes kSalt = fromHex("000102030405060708090a0b0c0d0e0f10111213");

// Uses EXPECT because the ASSERT macros return without a value and so do not compile in a function
// returning Bytes. After a failure the caller goes on with whatever out holds, so a later mismatch
// may only be a consequence of this one.
Bytes encode(ASNobject &object) {
    Bytes out;
    EXPECT_GT(object.encode(out), 0);
    return out;
}

// Holds one key and its self-signed certificate for the whole suite, made once by running openssl.
// Each test gets its own parsed copies, and the helpers build a file from them, show it to openssl
// and open it again with the library.
class PfxTest : public ::testing::Test {
protected:
    // The order matters: the certificate is signed with the generated key, and the PKCS#8 file is
    // converted from that same key. Key and certificate therefore belong together in each file
    // built from them.
    static void SetUpTestSuite() {
        dir = new orvalis::test::TempDir();
        const auto key = orvalis::test::opensslGenKey(dir->path(), "ec", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
        cert = new orvalis::test::OpensslCert(orvalis::test::opensslSelfSigned(dir->path(), "ca", key, {}));
        // With -nocrypt the output is a plain PrivateKeyInfo, which is what keyInfo parses in
        // SetUp. Without it openssl would write an EncryptedPrivateKeyInfo, a different structure.
        orvalis::test::runChecked({"openssl", "pkcs8", "-topk8", "-nocrypt", "-in", key.string(), "-outform", "DER",
                                   "-out", dir->file("key.p8").string()});
        keyDer = new Bytes(orvalis::test::readFileBytes(dir->file("key.p8")));
    }
    static void TearDownTestSuite() {
        delete keyDer;
        delete cert;
        delete dir;
    }

    // A failed ASSERT here keeps the test body from running, so tests can rely on both objects
    // being parsed. The key must fill its file exactly, with no octets left over.
    void SetUp() override {
        ASSERT_EQ(keyInfo.readFrom(*keyDer, 0), static_cast<int>(keyDer->size()));
        ASSERT_GT(certificate.readFrom(cert->der, 0), 0);
    }

    // A file with the key (friendly name and id), the certificate (id) and,
    // when asked, one secret bag (stored encrypted in the bag value, a form
    // only we read).
    Bytes buildFile(Pfx &pfx, const std::function<int(Pfx &)> &build, bool withSecret) {
        // reset raises the version from 0 to 3, as ShapeOfWhatWeBuild checks, so it comes before
        // anything is added.
        pfx.reset();
        // The ó is U+00F3 and still fits in one octet, which is why the openssl output can be
        // searched for it as F3. A new name needs the same change in that search.
        const std::u16string name = u"Mój klucz";
        // Key and certificate carry the same id, which is how a PKCS#12 reader pairs them.
        // expectOpened looks for it among the key's attributes.
        const Bytes id = fromHex("01020304");
        EXPECT_EQ(pfx.addKeyInfo(keyInfo, 1, &name, id.data(), 4), 1);
        EXPECT_EQ(pfx.addCertificate(certificate, id.data(), 4), 1);
        ASNoctstr secret;
        EXPECT_EQ(secret.setValue(fromHex("cafebabe").data(), 4), 1);
        if (withSecret) {
            EXPECT_TRUE(pfx.addBag(&secret, &oids::id_data));
        }
        // The callback chooses the encryption and must return 1. It runs last, because it turns
        // the bags added so far into the content that gets encoded.
        EXPECT_EQ(build(pfx), 1);
        return encode(pfx);
    }

    // Overwrites ours.p12 on each call, so the file on disk is the latest one only. With -nodes
    // the keys are printed unencrypted; otherwise the header would read BEGIN ENCRYPTED PRIVATE
    // KEY and the searches in the tests would miss it.
    static std::string opensslInfo(const Bytes &file, bool legacy, const std::string &password = kPasswordUtf8) {
        orvalis::test::writeFile(dir->file("ours.p12"), file);
        // The pass: prefix tells openssl that the password follows in the argument itself. For the
        // empty password the argument is just "pass:", which still supplies a password instead of
        // causing a prompt.
        std::vector<std::string> argv = {"openssl", "pkcs12", "-info", "-nodes", "-in",
                                         dir->file("ours.p12").string(), "-passin", "pass:" + password};
        // In OpenSSL 3 old algorithms such as 40-bit RC2 live in the legacy provider, which this
        // option loads.
        if (legacy) argv.push_back("-legacy");
        return orvalis::test::runChecked(argv);
    }

    // Works for our files and for openssl exports alike, since both hold one key and one
    // certificate. A failed ASSERT leaves only this function, so the calling test carries on with
    // its next step.
    void expectOpened(const Bytes &file, std::size_t secrets, const std::u16string &password = kPassword) {
        Pfx read;
        ASSERT_EQ(read.readFrom(file, 0), static_cast<int>(file.size()));
        ASNsequenceList<PrivateKeyInfo> keys;
        ASNsequenceList<SignedCertificate> certificates;
        ASNsequenceList<SafeBag> bags;
        AttributeLists keyAttributes;
        ASSERT_EQ(read.open(keys, certificates, bags, &keyAttributes, nullptr, password), 1);
        // The counts are asserted, not just expected, because GetHead is dereferenced below and
        // needs an element to return.
        ASSERT_EQ(keys.GetCount(), 1);
        ASSERT_EQ(certificates.GetCount(), 1);
        EXPECT_EQ(bags.GetCount(), static_cast<int>(secrets));
        PrivateKeyInfo *key = keys.GetHead();
        // Only the private key octets are compared. Opening can add the bag's localKeyId to the
        // key's attributes, so the whole PrivateKeyInfo need not encode as it did before.
        EXPECT_EQ(toHex(encode(key->privateKey)), toHex(encode(keyInfo.privateKey)));
        // The certificate must come back octet for octet, since its signature covers the exact
        // encoding.
        EXPECT_EQ(toHex(encode(*certificates.GetHead())), toHex(cert->der));
        ASSERT_EQ(keyAttributes.GetCount(), 1);
        // Holds for exports too: openssl writes a localKeyID when the key matches the certificate.
        EXPECT_NE(findAttribute(*keyAttributes.GetHead(), oids::localKeyID), nullptr);
    }

    // Static, because SetUpTestSuite runs without a fixture object and the values outlive each
    // single test.
    static orvalis::test::TempDir *dir;
    static orvalis::test::OpensslCert *cert;
    static Bytes *keyDer;
    // Fresh for each test, as gtest creates a new fixture object every time.
    PrivateKeyInfo keyInfo;
    SignedCertificate certificate;
};

orvalis::test::TempDir *PfxTest::dir = nullptr;
orvalis::test::OpensslCert *PfxTest::cert = nullptr;
Bytes *PfxTest::keyDer = nullptr;

TEST_F(PfxTest, OursOpenInOpensslAndInOurs) {
    struct Case {
        const char *name;
        bool legacy;
        // Each case brings its whole build call, so simple schemes and full configurations go
        // through the same loop.
        std::function<int(Pfx &)> build;
    };
    PfxPbes2Config aes;
    *aes.Iv = fromHex("0f0e0d0c");
    // FailuresOfTheEncryptionObjects marks the bounds of these selectors: a Prf of 5 and an Algo
    // of 7 are refused.
    aes.Prf = 2;
    aes.Algo = 2;
    const Case cases[] = {
        {"3DES", true, [](Pfx &p) { return p.build(4, kPassword, kSalt.data(), static_cast<int>(kSalt.size())); }},
        {"RC2-40", true, [](Pfx &p) { return p.build(7, kPassword, kSalt.data(), static_cast<int>(kSalt.size())); }},
        {"PBES2 AES-256, SHA-256 MAC", false,
         [&](Pfx &p) {
             return p.buildWithConfig(aes, aes, PfxMacConfig{2048, 32, 2}, kPassword, kSalt.data(),
                                      static_cast<int>(kSalt.size()));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Pfx pfx;
        const Bytes file = buildFile(pfx, c.build, false);
        const std::string info = opensslInfo(file, c.legacy);
        EXPECT_NE(info.find("BEGIN PRIVATE KEY"), std::string::npos) << info;
        // The first 200 characters are enough to recognise the certificate here; expectOpened
        // compares all of it.
        EXPECT_NE(info.find(cert->pem.substr(0, 200)), std::string::npos) << info;
        // openssl prints the BMPString name one octet per character.
        EXPECT_NE(info.find("friendlyName: M\xF3j klucz"), std::string::npos) << info;
        expectOpened(file, 0);
        // The variant with a secret bag skips openssl, which does not know that form, and goes
        // only to our reader. The bag must then show up as the one entry in bags.
        Pfx withSecret;
        expectOpened(buildFile(withSecret, c.build, true), 1);
    }
}

// Both directions for the passwords that stress the two encodings: empty,
// ASCII, Polish letters, a character outside the BMP, 40 characters.
TEST_F(PfxTest, PasswordTableBothWays) {
    // The PKCS#12 derivation takes big-endian UTF-16 with two closing zero octets. The empty
    // password thus gives 2 octets, and U+1F511 becomes the pair D83D DD11. The 40 characters give
    // 82 octets, more than one 64-octet SHA-1 block, while the other entries stay within one.
    const std::string passwords[] = {"", "password", "Zażółć gęślą jaźń", "klucz \U0001F511",
                                     "0123456789abcdefghijABCDEFGHIJ0123456789"};
    PfxPbes2Config aes;
    *aes.Iv = fromHex("0f0e0d0c");
    aes.Prf = 2;
    aes.Algo = 2;
    for (const std::string &utf8 : passwords) {
        SCOPED_TRACE("password \"" + utf8 + "\"");
        // Both forms come from one UTF-8 string, so openssl and the library cannot be given
        // different passwords by mistake.
        const std::u16string password = orvalis::test::utf16FromUtf8(utf8);
        // A PBES2 file needs both encodings at once: its encryption key comes from the UTF-8
        // octets, its MAC key from the UTF-16 form. The 3DES file uses UTF-16 for both.
        for (const bool pbes2 : {false, true}) {
            SCOPED_TRACE(pbes2 ? "PBES2 AES-256" : "3DES");
            Pfx pfx;
            const Bytes file = buildFile(
                pfx,
                [&](Pfx &p) {
                    return pbes2 ? p.buildWithConfig(aes, aes, PfxMacConfig{2048, 32, 2}, password, kSalt.data(),
                                                     static_cast<int>(kSalt.size()))
                                 : p.build(4, password, kSalt.data(), static_cast<int>(kSalt.size()));
                },
                false);
            const std::string info = opensslInfo(file, !pbes2, utf8);
            EXPECT_NE(info.find("BEGIN PRIVATE KEY"), std::string::npos) << info;
            expectOpened(file, 0, password);
        }
        // The export does not depend on the scheme of our own builds, so it runs once per
        // password, outside the inner loop.
        const auto out = dir->file("theirs.p12");
        orvalis::test::runChecked({"openssl", "pkcs12", "-export", "-inkey", cert->keyPem.string(), "-in",
                                   cert->certPem.string(), "-passout", "pass:" + utf8, "-out", out.string()});
        expectOpened(orvalis::test::readFileBytes(out), 0, password);
    }
}

TEST_F(PfxTest, OpensslExportsOpen) {
    for (const bool legacy : {false, true}) {
        SCOPED_TRACE(legacy ? "-legacy" : "default");
        const auto out = dir->file("theirs.p12");
        std::vector<std::string> argv = {"openssl", "pkcs12", "-export", "-inkey", cert->keyPem.string(), "-in",
                                         cert->certPem.string(), "-passout", "pass:" + kPasswordUtf8, "-out",
                                         out.string()};
        if (legacy) argv.push_back("-legacy");
        orvalis::test::runChecked(argv);
        expectOpened(orvalis::test::readFileBytes(out), 0);

        const Bytes file = orvalis::test::readFileBytes(out);
        Pfx read;
        ASSERT_EQ(read.readFrom(file, 0), static_cast<int>(file.size()));
        ASNsequenceList<PrivateKeyInfo> keys;
        ASNsequenceList<SignedCertificate> certificates;
        ASNsequenceList<SafeBag> bags;
        // A wrong password gives 0, distinct from the -1 that ContentTypesAndBagTypes expects for
        // malformed content.
        EXPECT_EQ(read.open(keys, certificates, bags, u"złe hasło"), 0);
        // The sum is zero only if all three lists are empty, so a failed open must not hand out
        // part of the file.
        EXPECT_EQ(keys.GetCount() + certificates.GetCount() + bags.GetCount(), 0);
    }
}

TEST_F(PfxTest, ShapeOfWhatWeBuild) {
    // Nothing added: an empty authenticated safe under a valid MAC.
    Pfx empty;
    // DER for INTEGER 0: tag 02, length 01, value 00. PKCS#12 requires version 3, which reset
    // sets.
    EXPECT_EQ(toHex(encode(empty.version)), "020100");
    empty.reset();
    EXPECT_EQ(toHex(encode(empty.version)), "020103");
    ASSERT_EQ(empty.build(4, kPassword, kSalt.data(), static_cast<int>(kSalt.size())), 1);
    // An OCTET STRING of two octets, 04 02, holding the empty SEQUENCE 30 00.
    EXPECT_EQ(toHex(encode(empty.authSafe.content.inner)), "04023000");
    ASNsequenceList<PrivateKeyInfo> keys;
    ASNsequenceList<SignedCertificate> certificates;
    ASNsequenceList<SafeBag> bags;
    EXPECT_EQ(empty.open(keys, certificates, bags, kPassword), 1);
    // An unsupported scheme number gives 0 even when there is nothing to encrypt.
    EXPECT_EQ(empty.build(5, kPassword, kSalt.data(), static_cast<int>(kSalt.size())), 0);

    // Certificates first in one encrypted content, then one data content per key.
    Pfx pfx;
    pfx.reset();
    ASSERT_EQ(pfx.addCertificate(certificate, nullptr, 0), 1);
    // The same key goes in twice and must give two bags, as duplicates are not merged. With the
    // certificate content that makes the three entries counted below.
    ASSERT_EQ(pfx.addKeyInfo(keyInfo, 0, nullptr, nullptr, 0), 1);
    ASSERT_EQ(pfx.addKeyInfo(keyInfo, 0, nullptr, nullptr, 0), 1);
    ASSERT_EQ(pfx.build(4, kPassword, kSalt.data(), static_cast<int>(kSalt.size())), 1);
    ASSERT_EQ(pfx.authenticatedSafe.GetCount(), 3);
    // GetNext returns the entry at pos and moves pos on, so the loop below starts at the second
    // content.
    ListPosition pos = pfx.authenticatedSafe.GetHeadPosition();
    EXPECT_TRUE(pfx.authenticatedSafe.GetNext(pos)->contentType == oids::id_encryptedData);
    for (int i = 0; i < 2; ++i) {
        ContentInfo<ASNany> *info = pfx.authenticatedSafe.GetNext(pos);
        EXPECT_TRUE(info->contentType == oids::id_data);
        ASNoctstr octets;
        // Two layers to unwrap: the content is an OCTET STRING, and its value is the DER of a
        // SafeContents.
        ASSERT_EQ(octets.decodeFromAny(info->content.inner), 1);
        ASNsequenceList<SafeBag> contents;
        ASSERT_GT(contents.readFrom(octets.valueData(), octets.length, 0), 0);
        ASSERT_EQ(contents.GetCount(), 1);
        // The key is encrypted inside its own bag, which is why the content around it can be plain
        // data.
        EXPECT_TRUE(contents.GetHead()->bagId == oids::pkcs8ShroudedKeyBag);
        // No name and no id were passed, so the optional attribute set must be left out
        // altogether.
        EXPECT_FALSE(contents.GetHead()->bagAttributesPresent);
    }
    // With both flags set, A (U+0041) becomes 00 41 and two zero octets close the string. With
    // both clear, the octets are swapped to 41 00 and nothing is appended.
    EXPECT_EQ(toHex(encodeBmp(u"Ab", true, true)), "004100620000");
    EXPECT_EQ(toHex(encodeBmp(u"Ab", false, false)), "41006200");
}

TEST_F(PfxTest, TypedKeysGoInAsPkcs8AndOpensslReadsThem) {
    const auto rsaPem = orvalis::test::opensslGenKey(dir->path(), "rsa", {"RSA", "-pkeyopt", "rsa_keygen_bits:1024"});
    // With -traditional openssl writes the bare RSAPrivateKey. The ec command below likewise
    // writes a bare ECPrivateKey, so the library has to wrap both in PKCS#8 itself.
    orvalis::test::runChecked({"openssl", "rsa", "-in", rsaPem.string(), "-traditional", "-outform", "DER", "-out",
                               dir->file("rsa.der").string()});
    orvalis::test::runChecked({"openssl", "ec", "-in", cert->keyPem.string(), "-outform", "DER", "-out",
                               dir->file("ec.der").string()});
    RSAPrivateKey rsa;
    ECPrivateKey ec;
    const Bytes rsaDer = orvalis::test::readFileBytes(dir->file("rsa.der"));
    const Bytes ecDer = orvalis::test::readFileBytes(dir->file("ec.der"));
    ASSERT_EQ(rsa.readFrom(rsaDer, 0), static_cast<int>(rsaDer.size()));
    ASSERT_EQ(ec.readFrom(ecDer, 0), static_cast<int>(ecDer.size()));
    Pfx pfx;
    pfx.reset();
    const Bytes id = fromHex("aa");
    // RSA goes in before EC, and the head and tail checks at the end rely on that order.
    ASSERT_EQ(pfx.addRSAKey(rsa, id.data(), 1), 1);
    ASSERT_EQ(pfx.addECKey(ec, id.data(), 1), 1);
    ASSERT_EQ(pfx.build(4, kPassword, kSalt.data(), static_cast<int>(kSalt.size())), 1);
    const std::string info = opensslInfo(encode(pfx), true);
    std::size_t count = 0;
    // Each search resumes one character after the last match, so every header counts once. The END
    // lines do not contain the searched text.
    for (std::size_t at = info.find("BEGIN PRIVATE KEY"); at != std::string::npos;
         at = info.find("BEGIN PRIVATE KEY", at + 1))
        ++count;
    EXPECT_EQ(count, 2u) << info;

    Pfx read;
    const Bytes file = encode(pfx);
    ASSERT_EQ(read.readFrom(file, 0), static_cast<int>(file.size()));
    ASNsequenceList<PrivateKeyInfo> keys;
    ASNsequenceList<SignedCertificate> certificates;
    ASNsequenceList<SafeBag> bags;
    ASSERT_EQ(read.open(keys, certificates, bags, kPassword), 1);
    ASSERT_EQ(keys.GetCount(), 2);
    EXPECT_TRUE(keys.GetHead()->privateKeyAlgorithm.algorithm == oids::rsaEncryption);
    EXPECT_TRUE(keys.GetTail()->privateKeyAlgorithm.algorithm == oids::id_ecPublicKey);
    ASSERT_NE(keys.GetHead()->attributes, nullptr);  // localKeyId carried over from the bag
}

// A file whose authenticated safe holds `extra` after what the build made,
// with its MAC recomputed.
int openWith(ContentInfo<ASNany> &extra) {
    Pfx pfx;
    pfx.reset();
    // Nothing has been added, so this build leaves an empty authenticated safe and extra becomes
    // its only entry.
    EXPECT_EQ(pfx.build(4, kPassword, kSalt.data(), static_cast<int>(kSalt.size())), 1);
    std::vector<std::uint8_t> der;
    EXPECT_GT(extra.encode(der), 0);
    ContentInfo<ASNany> *added = pfx.authenticatedSafe.AddNew();
    EXPECT_EQ(added->readFrom(der, 0), static_cast<int>(der.size()));
    // The changed list must be written back into authSafe before the MAC is computed, since the
    // MAC covers these octets. In the other order open would meet a MAC that does not fit the
    // content.
    EXPECT_GT(pfx.authenticatedSafe.encodeInto(pfx.authSafe.content.inner), 0);
    PfxSaltBuffer salt = kSalt;
    PfxMac mac(PfxMacConfig{1, 20, 0}, kPassword, salt);
    // The result is owned here. The MAC input is the value of the OCTET STRING, without its tag
    // and length.
    std::unique_ptr<MacData> macData(
        mac.computeMacData(pfx.authSafe.content.inner.valueData(), pfx.authSafe.content.inner.length));
    const Bytes macDer = encode(*macData);
    EXPECT_EQ(pfx.macData.readFrom(macDer, 0), static_cast<int>(macDer.size()));
    // Through DER, as a file would come.
    const Bytes file = encode(pfx);
    Pfx read;
    EXPECT_EQ(read.readFrom(file, 0), static_cast<int>(file.size()));
    ASNsequenceList<PrivateKeyInfo> keys;
    ASNsequenceList<SignedCertificate> certificates;
    ASNsequenceList<SafeBag> bags;
    // The result goes back unchecked so that the table can tell 1, 0 and -1 apart.
    return read.open(keys, certificates, bags, kPassword);
}

// An EncryptedData of `plain` under `password` (PKCS#12 PBE, triple DES).
void encryptUnder(EncryptedData &data, const std::u16string &password, ASNobject &plain) {
    // The password is turned into its PKCS#12 octet form first; the encryption call works on
    // octets, not on UTF-16 units.
    const Bytes passwordBytes = pkcs12PasswordBytes(password);
    data.version.setUint64(0);
    // Triple DES takes a 24-octet key, three DES keys of 8 octets each. A failed ASSERT leaves
    // only this function, and the caller then encodes data as it stands.
    ASSERT_EQ(data.encryptedContentInfo.encryptWithPassword(LA_BC_TDES, 24, passwordBytes.data(),
                                                            static_cast<int>(passwordBytes.size()), kSalt.data(),
                                                            static_cast<int>(kSalt.size()), 3, plain),
              1);
}

std::string encryptedDataHex(const std::u16string &password, ASNobject &plain) {
    EncryptedData data;
    encryptUnder(data, password, plain);
    return toHex(encode(data));
}

// A data content (OCTET STRING) holding a SafeContents with one shrouded key
// bag whose encrypted octets are `plain`.
std::string shroudedKeyContentHex(ASNobject &plain) {
    EncryptedData data;
    encryptUnder(data, kPassword, plain);
    EncryptedPrivateKeyInfo shrouded;
    // The algorithm identifier must move along with the ciphertext, because it carries the salt
    // and iteration count needed to derive the key again.
    shrouded.encryptionAlgorithm = data.encryptedContentInfo.contentEncryptionAlgorithm;
    ASNoctstr &octets = data.encryptedContentInfo.encryptedContent;
    EXPECT_EQ(shrouded.encryptedData.setValue(octets.valueData(), octets.length), 1);
    ASNsequenceList<SafeBag> contents;
    SafeBag *bag = contents.AddNew();
    // The bag id tells the reader how to parse bagValue, so the two must agree.
    bag->bagId = oids::pkcs8ShroudedKeyBag;
    bag->bagValue.inner.setFromObject(shrouded);
    ASNoctstr content;
    EXPECT_GT(contents.encodeInto(content), 0);
    return toHex(encode(content));
}

TEST(PfxOpenTest, ContentTypesAndBagTypes) {
    struct Case {
        const char *name;
        const ASNobjectId *type;
        std::string content;
        // What open returns: 1 for a file that opened, 0 for a wrong password, -1 for content that
        // is malformed or refused.
        int expected;
    };
    // Encodes as 04 01 05, an OCTET STRING where SafeContents and a private key both need a
    // SEQUENCE. Decryption succeeds and only the parsing after it can fail.
    ASNoctstr notSafeContents;
    ASSERT_EQ(notSafeContents.setValue(fromHex("05").data(), 1), 1);
    // A valid plaintext, so in the case that uses it the password is the only thing wrong.
    ASNsequenceList<SafeBag> emptySafeContents;
    const Case cases[] = {
        // Decrypted with a valid padding but no structure inside: malformed, not a wrong password.
        {"encrypted data whose plaintext is no SafeContents", &oids::id_encryptedData,
         encryptedDataHex(kPassword, notSafeContents), -1},
        {"shrouded key whose plaintext is no key", &oids::id_data, shroudedKeyContentHex(notSafeContents), -1},
        {"encrypted data under another password", &oids::id_encryptedData,
         encryptedDataHex(u"inne hasło", emptySafeContents), 0},
        {"unknown content type is skipped", &oids::id_signedData, "3000", 1},
        {"enveloped data is refused", &oids::id_envelopedData, "3000", -1},
        // SafeContents with one crlBag (1.2.840.113549.1.12.10.1.4)
        {"crlBag is refused", &oids::id_data, "0413" "3011" "060b2a864886f70d010c0a0104" "a0023000", -1},
        {"data that is no SafeContents", &oids::id_data, "040105", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ContentInfo<ASNany> extra;
        extra.contentType = *c.type;
        const Bytes content = fromHex(c.content.c_str());
        ASSERT_GT(extra.content.inner.readFrom(content, 0), 0);
        // The content field is optional and has its own presence flag, which is set by hand after
        // filling the value.
        extra.contentPresent = true;
        EXPECT_EQ(openWith(extra), c.expected);
    }
}

// Failures inside a build: those of the cryptographic library reach the
// caller as VididException, all others give 0; the authenticated safe is
// empty either way.
TEST(PfxBuildTest, FailuresOfTheEncryptionObjects) {
    // The MAC cases use this configuration, so that the MAC settings are the only thing wrong in
    // them.
    PfxPbes2Config goodPbes2;
    *goodPbes2.Iv = fromHex("0f0e0d0c");
    PfxPbes2Config badAlgo = goodPbes2;
    badAlgo.Algo = 7;
    PfxPbes2Config badPrf;
    *badPrf.Iv = fromHex("0f0e0d0c");
    badPrf.Prf = 5;
    PfxPbes2Config noIv;
    struct Case {
        const char *name;
        // Takes either a PBES1 or a PBES2 configuration, which lets one table cover both.
        PbeConfig config;
        PfxMacConfig mac;
        bool throws;
    };
    const Case cases[] = {
        {"PBES2 scheme out of range", badAlgo, PfxMacConfig{1, 20, 0}, false},
        {"PBES2 PRF out of range", badPrf, PfxMacConfig{1, 20, 0}, false},
        {"PBES2 without an IV", noIv, PfxMacConfig{1, 20, 0}, false},
        {"PKCS#12 PBE scheme out of range", PfxPbes1Config{1, 3}, PfxMacConfig{1, 20, 0}, false},
        {"MAC hash out of range", goodPbes2, PfxMacConfig{1, 20, 5}, false},
        {"MAC salt longer than its digest", goodPbes2, PfxMacConfig{1, 21, 0}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Pfx pfx;
        pfx.reset();
        ASNoctstr secret;
        ASSERT_EQ(secret.setValue(fromHex("cafebabe").data(), 4), 1);
        // Gives the build something to encrypt, since without a bag the authenticated safe would
        // be empty from the start.
        ASSERT_TRUE(pfx.addBag(&secret, &oids::id_data));
        // Wrapped in a lambda so that both branches below run the very same call.
        const auto build = [&] {
            return pfx.buildWithConfig(c.config, c.config, c.mac, kPassword, kSalt.data(),
                                       static_cast<int>(kSalt.size()));
        };
        // Only the last case throws: its salt of 21 octets is one more than the 20 of a SHA-1
        // digest.
        if (c.throws) {
            EXPECT_THROW(build(), VididException);
        } else {
            EXPECT_EQ(build(), 0);
        }
        // Checked after the exception as well as after a 0, so a failed build must not leave
        // half-made contents behind.
        EXPECT_EQ(pfx.authenticatedSafe.GetCount(), 0);
    }
}

}  // namespace
