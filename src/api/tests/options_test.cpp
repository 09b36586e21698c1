/*
 * Checks the numbered integer options of a library context, the hash numbering behind them, the
 * random generator and the library's version text. Two numberings of hashes meet here: API values,
 * which orvSetOption and orvGetOption exchange, and internal digest ids, which
 * cfgManager.setHashAlgo takes; the first test pins the conversion between them. The option tests
 * set a value, read it back, and in places look into the context, the configuration file or the
 * key manager to see where it landed. Fixture tests get a new context each, while option 44 lives
 * in a singleton that its test must restore.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "libx509/certificate.h"
#include "src/base/api/orvapi.h"
#include "src/base/orvresultcodes.h"
#include "src/core/orvhashtable.h"
#include "src/validation/certmgr.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvhash.h"
#include "src/engine/orvprofile.h"
#include "src/engine/tslmanager.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/tempdir.h"

namespace {

class OptionsTest : public testing::Test {
protected:
    // A fatal failure here makes googletest skip the test body, so no test runs on a context whose
    // profile was refused.
    void SetUp() override { ASSERT_EQ(ctx.cfgManager.setProfile(createProfile(ORVPROFILE_MEMORY)), 0); }
    // Uses EXPECT because a fatal ASSERT cannot be used in a function that returns a value. After
    // a failed read the test goes on with whatever is in value, which starts as -1.
    int get(int type) {
        int value = -1;
        EXPECT_EQ(orvGetOption(&ctx, type, &value), 0) << type;
        return value;
    }
    ORVctx ctx;
};

// The table is indexed by API value and holds the digest id: API value 2 is digest id 8, API value
// 6 is digest id 5. Both directions are checked, so a change to one conversion has to be made in
// the other too. Values 2 and 7 convert like the rest but are not accepted as a setting.
TEST(HashTable, ApiValuesAgainstDigestIds) {
    const int kDigests[] = {0, 1, 8, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13};
    for (int value = 1; value <= 12; ++value) {
        EXPECT_EQ(internalDigest(value), kDigests[value]) << value;
        EXPECT_EQ(apiHashValue(kDigests[value]), value) << value;
        EXPECT_EQ(hashValueAccepted(value), value != 2 && value != 7) << value;
    }
    // Just below and just above the range 1 to 12, and a negative number: the conversion has to
    // answer 0 instead of indexing outside its table.
    for (int value : {0, 13, -1}) {
        EXPECT_EQ(internalDigest(value), 0);
        EXPECT_FALSE(hashValueAccepted(value));
    }
    // The digest ids jump from 7 to 10, so 9 has no API value.
    EXPECT_EQ(apiHashValue(9), 0);
}

// Values are API values, not digest ids. Value 2 is hashed here although hashValueAccepted refuses
// it, so computing a hash and choosing it as an option follow different rules.
TEST(HashTable, HashMemTakesEveryApiHashValue) {
    const struct {
        int value;
        const char *hex;
    } kAbc[] = {
        {1, "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {2, "900150983cd24fb0d6963f7d28e17f72"},
        {4, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {8, "8eb208f7e05d987a9b044a8e98c6b087f15a0bfc"},
        {10, "3a985da74fe225b2045c172d6bd390bd855f086e3e9d525b46bfe24511431532"},
    };
    for (const auto &row : kAbc) {
        std::uint8_t digest[64];
        // Holds the buffer's capacity on entry and the digest's length on return, so it has to be
        // set again for each row. The hex comparison below also checks the returned length, as the
        // loop runs up to it.
        std::uint32_t length = sizeof digest;
        ASSERT_EQ(orvHashMem("abc", 3, row.value, digest, &length), 0) << row.value;
        std::string hex;
        for (std::uint32_t i = 0; i < length; ++i) {
            static const char *kDigits = "0123456789abcdef";
            // High half of the byte first: 0xa9 gives 'a', then '9'.
            hex += kDigits[digest[i] >> 4];
            hex += kDigits[digest[i] & 15];
        }
        EXPECT_EQ(hex, row.hex) << row.value;
    }
    std::uint8_t digest[64];
    std::uint32_t length = sizeof digest;
    // The value 13 exists as a digest id but is one past the last API value.
    EXPECT_EQ(orvHashMem("abc", 3, 13, digest, &length), EORV_API_INV_PAR);
}

// Option 44 belongs to the TSLManager singleton, so it has to be handled before the context is
// looked at: a null pointer and a zeroed block that was never constructed as a context both work.
// Other options need the context, as the null case for option 5 in ModeCipherAndContextFlags
// shows.
TEST(TslOption, WorksWithoutAContext) {
    const bool before = TSLManager::instance().getUseWget();
    alignas(ORVctx) char foreign[sizeof(ORVctx)] = {};
    EXPECT_EQ(orvSetOption(nullptr, 44, 0), 0);
    int value = -1;
    EXPECT_EQ(orvGetOption(reinterpret_cast<ORVctx *>(foreign), 44, &value), 0);
    EXPECT_EQ(value, 0);
    // A nonzero value is stored as a flag: 7 goes in and 1 comes out.
    EXPECT_EQ(orvSetOption(reinterpret_cast<ORVctx *>(foreign), 44, 7), 0);
    EXPECT_EQ(orvGetOption(nullptr, 44, &value), 0);
    EXPECT_EQ(value, 1);
    // The singleton outlives this test, so its setting is put back for the tests that follow. The
    // checks above are EXPECTs, so a failed one does not skip this line.
    TSLManager::instance().setUseWget(before);
}

TEST_F(OptionsTest, HashOptions) {
    EXPECT_EQ(orvSetOption(&ctx, 15, 2), EORV_API_INV_PAR);  // MD5 is never set
    EXPECT_EQ(orvSetOption(&ctx, 15, 7), EORV_API_INV_PAR);
    EXPECT_EQ(orvSetOption(&ctx, 15, 13), EORV_API_INV_PAR);
    EXPECT_EQ(orvSetOption(&ctx, 15, 6), 0);
    EXPECT_EQ(get(15), 6);
    // Options 15 and 53 hold separate hashes: setting 53 to 10 leaves 15 at 6.
    EXPECT_EQ(orvSetOption(&ctx, 53, 10), 0);
    EXPECT_EQ(get(53), 10);
    EXPECT_EQ(get(15), 6);
    // A hash the configuration chose itself is reported, MD5 included.
    ASSERT_EQ(ctx.cfgManager.setHashAlgo(8, true, false), 1);
    // setHashAlgo was given digest id 8, which is API value 2. Reading can therefore return a
    // value that orvSetOption refuses for the same option.
    EXPECT_EQ(get(15), 2);
}

// Options 53 (the seal's hash) and 54 (system roots in path building) share
// one attribute of the configuration file, but the seal's hash is kept with
// the hash settings: neither changes what the other means.
TEST_F(OptionsTest, SealHashAndSystemRootsStayApart) {
    // Read before anything is set, so the check after the first change compares with the profile's
    // own default, whatever that is.
    const int sealHash = get(53);
    EXPECT_EQ(get(ORVOPT_PATH_SYSTEM_CERTIFICATES), 0);
    ASSERT_EQ(orvSetOption(&ctx, ORVOPT_PATH_SYSTEM_CERTIFICATES, 1), 0);
    EXPECT_EQ(get(53), sealHash);
    ASSERT_EQ(orvSetOption(&ctx, 53, 10), 0);
    EXPECT_EQ(get(ORVOPT_PATH_SYSTEM_CERTIFICATES), 1);
    // Switching the system roots off must not clear the seal's hash along with them; 53 still has
    // to answer 10.
    ASSERT_EQ(orvSetOption(&ctx, ORVOPT_PATH_SYSTEM_CERTIFICATES, 0), 0);
    EXPECT_EQ(get(53), 10);
    EXPECT_EQ(ctx.cfgManager.getIntOption(ORVOPT_PATH_SYSTEM_CERTIFICATES), 0);
    // The same in the configuration file itself, where the seal's hash is
    // written when no context value overrides it.
    ASSERT_EQ(ctx.cfgManager.setHashAlgo(5, false, true), 1);
    EXPECT_EQ(ctx.cfgManager.cfgFile().getIntOption(ORVOPT_PATH_SYSTEM_CERTIFICATES), 0);
    // The configuration file answers in digest ids, so the 5 passed to setHashAlgo comes back
    // unconverted. Through orvGetOption the same hash would read as 6.
    EXPECT_EQ(ctx.cfgManager.cfgFile().getHashNumber(false, true), 5);
}

// Checks which values single options take and how they are stored. Option 2 takes 3 and 4 but not
// 5, option 21 has a gap at 3, and option 5 returns the number it was given.
TEST_F(OptionsTest, ModeCipherAndContextFlags) {
    EXPECT_EQ(orvSetOption(&ctx, 2, 4), 0);
    EXPECT_EQ(get(2), 4);
    EXPECT_EQ(orvSetOption(&ctx, 2, 3), 0);
    EXPECT_EQ(get(2), 3);
    EXPECT_EQ(orvSetOption(&ctx, 2, 5), EORV_API_INV_PAR);
    for (int cipher : {2, 4, 5, 6}) {
        EXPECT_EQ(orvSetOption(&ctx, 21, cipher), 0) << cipher;
        EXPECT_EQ(get(21), cipher);
    }
    EXPECT_EQ(orvSetOption(&ctx, 21, 3), EORV_API_INV_PAR);
    // Any nonzero value becomes 1 in the context, here 9.
    EXPECT_EQ(orvSetOption(&ctx, 31, 9), 0);
    EXPECT_EQ(ctx.skipMsgInfo, 1);
    EXPECT_EQ(orvSetOption(&ctx, 31, 0), 0);
    EXPECT_EQ(ctx.skipMsgInfo, 0);
    int value = 0;
    // Option 1 and the unknown 999 are refused for reading and writing alike, with the same code
    // as a bad argument.
    EXPECT_EQ(orvGetOption(&ctx, 1, &value), EORV_API_INV_PAR);
    EXPECT_EQ(orvSetOption(&ctx, 1, 0), EORV_API_INV_PAR);
    EXPECT_EQ(orvGetOption(&ctx, 999, &value), EORV_API_INV_PAR);
    EXPECT_EQ(orvSetOption(&ctx, 999, 1), EORV_API_INV_PAR);
    EXPECT_EQ(orvGetOption(&ctx, 15, nullptr), EORV_API_INV_PAR);
    EXPECT_EQ(orvSetOption(&ctx, 5, 17), 0);
    EXPECT_EQ(get(5), 17);
    EXPECT_EQ(orvGetOption(nullptr, 5, &value), EORV_API_INV_PAR);
}

// A value joins the scheme in the high byte with the hash's API value in the low byte: 0x400 + 6
// is 0x406. Schemes 0 and 5 are refused with a good hash, and hashes 2 and 13 with a good scheme,
// so both halves are checked on their own.
TEST_F(OptionsTest, SignatureScheme) {
    const struct {
        int value, result;
    } kRows[] = {
        {0x400 + 6, 0}, {0x100 + 4, 0}, {0x300 + 5, 0}, {0x500 + 4, EORV_API_INV_PAR}, {0x000 + 4, EORV_API_INV_PAR},
        {0x100 + 2, EORV_API_INV_PAR}, {0x100 + 13, EORV_API_INV_PAR},
    };
    for (const auto &row : kRows) {
        EXPECT_EQ(orvSetOption(&ctx, 25, row.value), row.result) << std::hex << row.value;
        if (row.result == 0) {
            EXPECT_EQ(get(25), row.value) << std::hex << row.value;
        }
    }
}

// Option 25 and the hash options against the signing key: its type, the RSA
// key's length and an RSA-PSS certificate's own parameters.
TEST_F(OptionsTest, SignatureSchemeAgainstTheSigningKey) {
    orvalis::test::TempDir dir;
    // Generates a key with openssl, signs a certificate with it and decodes the DER. The result is
    // shared, because both the rows and the key manager hold it.
    const auto certificate = [&](const std::string &name, const std::vector<std::string> &key) {
        const auto made = orvalis::test::opensslSelfSigned(dir.path(), name,
                                                           orvalis::test::opensslGenKey(dir.path(), name, key), {});
        auto decoded = std::make_shared<SignedCertificate>();
        EXPECT_GT(decoded->readFrom(made.der, 0), 0) << name;
        return decoded;
    };
    const auto rsa1024 = certificate("rsa", {"RSA", "-pkeyopt", "rsa_keygen_bits:1024"});
    const auto ec = certificate("ec", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
    const auto pss = certificate("pss", {"RSA-PSS", "-pkeyopt", "rsa_keygen_bits:2048", "-pkeyopt",
                                         "rsa_pss_keygen_md:sha256", "-pkeyopt", "rsa_pss_keygen_saltlen:32"});
    const int sha256 = 4, sha512 = 6;
    const struct {
        const char *name;
        std::shared_ptr<SignedCertificate> certificate;
        // Used when certificate is null; 0 means the row has no such key.
        int keyWithoutCertBits;
        int value, result;
        // A fragment to look for in the report, not the whole text; null skips the check.
        const char *message;
    } rows[] = {
        {"PSS SHA-512 for 1024 bits", rsa1024, 0, 0x400 + sha512, EORV_SIG_WITH_DIG_NOT_SUPPORTED,
         "Podane parametry podpisu RSA PSS SHA-512 są zbyt długie dla aktualnego klucza do podpisywania"},
        {"PSS SHA-256 for 1024 bits", rsa1024, 0, 0x400 + sha256, 0, nullptr},
        {"PKCS#1 SHA-512 for 1024 bits", rsa1024, 0, 0x100 + sha512, 0, nullptr},
        {"ECDSA for an RSA key", rsa1024, 0, 0x300 + sha256, EORV_SIG_WITH_DIG_NOT_SUPPORTED,
         "Podany schemat podpisu ECDSA nie może być użyty z aktualnym kluczem do podpisywania (który jest typu RSA)"},
        {"RSA for an EC key", ec, 0, 0x100 + sha256, EORV_SIG_WITH_DIG_NOT_SUPPORTED, "(który jest typu ECDSA)"},
        {"ECDSA for an EC key", ec, 0, 0x300 + sha512, 0, nullptr},
        {"scheme fixed by the certificate", pss, 0, 0x400 + sha512, 166,
         "jest niezgodny z algorytmem podpisu"},
        {"PKCS#1 for a PSS key", pss, 0, 0x100 + sha256, EORV_SIG_WITH_DIG_NOT_SUPPORTED, "(który jest typu RSA-PSS)"},
        {"key without certificate, 1024 bits", nullptr, 1024, 0x400 + sha512, EORV_SIG_WITH_DIG_NOT_SUPPORTED,
         "Podane parametry podpisu RSA PSS SHA-512"},
        {"key without certificate, 2048 bits", nullptr, 2048, 0x400 + sha512, 0, nullptr},
    };
    KeyManager &keys = ctx.keyManager;
    for (const auto &row : rows) {
        // All rows work on one context, so the previous row's key has to be removed completely.
        // Without the clear, the 2048-bit row would still find the 1024-bit key in the list.
        keys.sgnCert = row.certificate;
        keys.keysWithoutCertsOnCard.clear();
        keys.sgnKeyType = row.certificate ? -1 : 0;
        if (row.keyWithoutCertBits) keys.keysWithoutCertsOnCard.push_back({{1}, row.keyWithoutCertBits, 0});
        // Has to be read after the key is installed, because an RSA-PSS certificate changes what
        // option 25 answers. A refused value must leave this answer as it was.
        const int before = get(25);
        EXPECT_EQ(orvSetOption(&ctx, 25, row.value), row.result) << row.name;
        const std::string report = orvReportText(&ctx);
        if (row.message) {
            EXPECT_NE(report.find(row.message), std::string::npos) << row.name << ": " << report;
        }
        EXPECT_EQ(get(25), row.result == 0 ? row.value : before) << row.name;
    }
    // The certificate's parameters are the answer.
    keys.sgnCert = pss;
    // The last row stored 0x406, yet with this certificate in place the answer is 0x404:
    // parameters fixed by the certificate take precedence over the stored option.
    EXPECT_EQ(get(25), 0x400 + sha256);

    // A hash the signing key's scheme cannot take.
    keys.sgnCert.reset();
    keys.flags |= KeyManager::FLAG_SIGN_KEY;
    keys.sgnKeyType = 1;
    // Here the hash alone is changed, and it is still checked against the signing key's scheme.
    // The same key accepts API value 1 below.
    EXPECT_EQ(orvSetOption(&ctx, 15, sha256), EORV_SIG_WITH_DIG_NOT_SUPPORTED);
    EXPECT_NE(std::string(orvReportText(&ctx))
                  .find("Funkcja skrótu SHA-256 nie jest wspierana z aktualnym schematem klucza do podpisywania"),
              std::string::npos);
    EXPECT_EQ(orvSetOption(&ctx, 53, 1), 0);
    EXPECT_EQ(orvSetOption(&ctx, 15, 1), 0);
    EXPECT_EQ(get(15), 1);
}

// Covers the order of calls the generator needs: seed first, then draw. Null pointers and zero
// lengths are refused whether or not a seed is present, and one byte is enough as a seed.
TEST(RandomGenerator, SeedingDrawingAndClones) {
    ORVctx ctx;
    std::vector<std::uint8_t> a(32), b(32);
    EXPECT_EQ(orvRbgFill(nullptr, a.data(), 32), EORV_API_INV_PAR);  // no crash without a context
    EXPECT_EQ(orvRbgFill(&ctx, a.data(), 32), EORV_SEED_NOT_PRES);
    EXPECT_EQ(orvRbgInit(&ctx, nullptr, 4), EORV_API_INV_PAR);
    EXPECT_EQ(orvRbgInit(&ctx, "seed", 0), EORV_API_INV_PAR);
    EXPECT_EQ(orvRbgInit(nullptr, "seed", 4), EORV_API_INV_PAR);
    ASSERT_EQ(orvRbgInit(&ctx, "s", 1), 0);
    EXPECT_TRUE(ctx.keyManager.flags & KeyManager::FLAG_SEED_PRESENT);
    EXPECT_EQ(orvRbgFill(&ctx, a.data(), 0), EORV_API_INV_PAR);
    EXPECT_EQ(orvRbgFill(&ctx, nullptr, 4), EORV_API_INV_PAR);
    ASSERT_EQ(orvRbgFill(&ctx, a.data(), 32), 0);
    ASSERT_EQ(orvRbgFill(&ctx, b.data(), 32), 0);
    EXPECT_NE(a, b);
    // A buffer that was never written would still hold 32 zero bytes.
    EXPECT_NE(a, std::vector<std::uint8_t>(32));

    ORVctx *copy = nullptr;
    ASSERT_EQ(ctx.clone(&copy), 0);
    // The caller owns the clone, and the unique_ptr deletes it even if a later ASSERT ends the
    // test.
    std::unique_ptr<ORVctx> owned(copy);
    ASSERT_EQ(orvRbgFill(copy, a.data(), 32), 0);
    // Neither context has drawn since the cloning, so a clone that merely copied the generator's
    // state would produce the same 32 bytes here.
    ASSERT_EQ(orvRbgFill(&ctx, b.data(), 32), 0);
    EXPECT_NE(a, b);  // the clone has a generator of its own

    ORVctx unseeded;
    ORVctx *second = nullptr;
    ASSERT_EQ(unseeded.clone(&second), 0);
    std::unique_ptr<ORVctx> ownedSecond(second);
    // Cloning does not seed: a copy of an unseeded context refuses to draw as well.
    EXPECT_EQ(orvRbgFill(second, a.data(), 32), EORV_SEED_NOT_PRES);
}

TEST(LibraryInfo, TextAndBufferBounds) {
    const std::string expected =
        "Orvalis 3.9.26.71 (K.2026052201, 0000-00-00#000000000) Copyright (C) Quenzel. Wszelkie prawa zastrzeżone.";
    // One more than the text for the terminating zero. size() counts bytes, not letters, so a
    // Polish letter takes two in UTF-8.
    std::vector<char> buffer(expected.size() + 1, 'x');
    ASSERT_EQ(orvLibraryInfo(buffer.data(), static_cast<int>(buffer.size())), 0);
    EXPECT_EQ(std::string(buffer.data()), expected);
    std::vector<char> exact(expected.size(), 'x');
    EXPECT_EQ(orvLibraryInfo(exact.data(), static_cast<int>(exact.size())), EORV_API_INV_PAR);
    // A buffer one byte short is refused without being touched, so a caller never gets a cut text.
    EXPECT_EQ(exact, std::vector<char>(expected.size(), 'x'));
    EXPECT_EQ(orvLibraryInfo(nullptr, 100), EORV_API_INV_PAR);
    EXPECT_EQ(orvLibraryInfo(buffer.data(), 0), EORV_API_INV_PAR);
}

}  // namespace
