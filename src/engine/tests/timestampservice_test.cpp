#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <memory>
#include <string>
#include <vector>

#include "libx509/certificate.h"
#include "libx509/dn.h"
#include "registry/registry.h"
#include "src/base/orvresultcodes.h"
#include "src/config/registryhelpers.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvhash.h"
#include "src/engine/orvprofilekinds.h"
#include "src/engine/timestamptoken.h"
#include "src/messages/timestampservice.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

using orvalis::platform::RegistryHive;
using orvalis::platform::RegistryKey;
using orvalis::test::TempDir;

namespace {

std::string toHex(const std::string &bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

// SHA-256 of `bytes` by Python's hashlib.
std::string pythonSha256(const std::string &bytes) {
    std::string out = orvalis::test::runChecked(
        {"/usr/bin/python3", "-c", "import hashlib,sys;print(hashlib.sha256(bytes.fromhex(sys.argv[1])).hexdigest())",
         toHex(bytes)});
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

TEST(Sha256Hex, MatchesHashlib) {
    for (const std::string &text : {std::string(), std::string("abc"), std::string("a\0b", 3), std::string(1000, 'x')})
        EXPECT_EQ(sha256Hex(text), pythonSha256(text)) << text.size();
}

TEST(OrvHashMem, ArgumentsAndShortBuffer) {
    std::uint8_t out[32];
    std::uint32_t length = 31;
    EXPECT_EQ(orvHashMem("a", 1, ORV_HASH_SHA256, out, &length), EORV_BUFF_TO_SHORT);
    EXPECT_EQ(length, 31u);
    length = 32;
    EXPECT_EQ(orvHashMem("a", 1, 99, out, &length), EORV_API_INV_PAR);
    EXPECT_EQ(orvHashMem(nullptr, 1, ORV_HASH_SHA256, out, &length), EORV_API_INV_PAR);
    EXPECT_EQ(orvHashMem("a", 0, ORV_HASH_SHA256, out, &length), EORV_API_INV_PAR);
}

class TimeStampService : public testing::Test {
protected:
    void SetUp() override { ::setenv("ORVALIS_REGISTRY_ROOT", root.path().c_str(), 1); }
    void setValue(const std::string &name, const orvalis::platform::RegistryValue &value) {
        RegistryKey k;
        ASSERT_EQ(RegistryKey::create(RegistryHive::LocalMachine, kEngineRegistryKey, k), 0);
        ASSERT_EQ(k.setValue(name, value), 0);
    }
    static ServerEntry server(const std::string &url, int usage = 3) {
        ServerEntry s;
        s.url = url;
        s.type = usage;
        return s;
    }
    // A profile holding the servers with the sequence numbers 1, 2, ...
    static std::unique_ptr<OrvProfile> withServers(const std::vector<ServerEntry> &servers) {
        auto profile = createProfile(ORVPROFILE_MEMORY);
        std::int32_t sequence = 0;
        for (const ServerEntry &entry : servers) profile->servers[++sequence] = entry;
        return profile;
    }
    TempDir root;
};

TEST_F(TimeStampService, CredentialsOfACertificate) {
    const std::string secret = "0123456789abcdefghijklmno";  // 25 bytes
    setValue(kTsaSecretValue, orvalis::platform::registryBinary(secret.data(), secret.size()));
    struct Case {
        std::vector<std::uint8_t> serial;
        int year, month, day;
        std::string login;
    };
    const Case cases[] = {
        {{0x00, 0x1A, 0x2B, 0x3C}, 2027, 12, 31, "1A2B20271231"},
        {{0x00, 0x00}, 2030, 1, 5, std::string("0\0\0\0", 4) + "20300105"},
        {{0x0A, 0xBC}, 2049, 6, 30, "0ABC20490630"},
        {{0x12, 0x34, 0x56, 0x78}, 2026, 2, 1, "123420260201"},
    };
    for (const Case &c : cases) {
        SignedCertificate cert;
        cert.tbsCertificate.serialNumber.setValue(c.serial.data(), static_cast<int>(c.serial.size()));
        cert.tbsCertificate.validity.notAfter.setFields(c.year, c.month, c.day, 23, 59, 59, 0, true);
        std::string login, password;
        ASSERT_EQ(deriveTsaCredentials(&cert, login, password), 0);
        EXPECT_EQ(login, c.login);
        EXPECT_EQ(password, pythonSha256(secret + c.login).substr(0, 8)) << c.login;
    }
    std::string login, password;
    EXPECT_EQ(deriveTsaCredentials(nullptr, login, password), EORV_API_INV_PAR);
}

TEST_F(TimeStampService, CredentialsNeedTheSecretSetting) {
    SignedCertificate cert;
    std::string login, password;
    EXPECT_THROW(deriveTsaCredentials(&cert, login, password), std::runtime_error);
    setValue(kTsaSecretValue, orvalis::platform::registryBinary("short", 5));
    EXPECT_THROW(deriveTsaCredentials(&cert, login, password), std::runtime_error);
}

TEST_F(TimeStampService, CaServerSearch) {
    ORVctx ctx;
    ctx.cfgManager.setContext(&ctx);  // as orvInitEx binds it
    std::string address;
    setValue(kTsaDomainValue, orvalis::platform::registryString("tsa.ca.example"));
    EXPECT_EQ(findCaTimeStampServer(&ctx, address), EORV_TS_ALL_SERVERS_FAIL);  // none configured

    ctx.cfgManager.setProfile(withServers({server("http://tsa.ca.example/x", 1),
                                                     server("http://other.example/"), server("dc://ca"),
                                                     server("http://tsa.ca.example/ts"),
                                                     server("http://tsa.ca.example/later")}));
    ASSERT_EQ(findCaTimeStampServer(&ctx, address), 0);
    EXPECT_EQ(address, "http://tsa.ca.example/ts");

    std::vector<ServerEntry> others(32, server("http://other.example/"));
    ctx.cfgManager.setProfile(withServers(others));
    EXPECT_EQ(findCaTimeStampServer(&ctx, address), EORV_TS_ALL_SERVERS_FAIL);
    others.push_back(server("http://tsa.ca.example/ts"));
    ctx.cfgManager.setProfile(withServers(others));
    EXPECT_EQ(findCaTimeStampServer(&ctx, address), EORV_API_INV_PAR);  // 32 examined without a hit
}

TEST_F(TimeStampService, NoDomainSettingMatchesNoServer) {
    ORVctx ctx;
    ctx.cfgManager.setProfile(withServers({server("http://any.example/")}));
    std::string address;
    EXPECT_EQ(findCaTimeStampServer(&ctx, address), EORV_TS_ALL_SERVERS_FAIL);
    setValue(kTsaDomainValue, orvalis::platform::registryString(""));
    EXPECT_EQ(findCaTimeStampServer(&ctx, address), EORV_TS_ALL_SERVERS_FAIL);
    EXPECT_TRUE(address.empty());
}

void fillToken(TimeStampToken &t, const char *policy, std::vector<std::uint8_t> imprint, std::uint64_t serial,
               int second, int fraction) {
    t.info.policy.set(policy);
    t.info.imprint = std::move(imprint);
    t.info.serialNumber.setUint64(serial);
    t.info.genTime.setTime(2025, 12, 31, 23, 59, second, fraction, fraction >= 0 ? 1 : 0);
}

TEST(TimeStampTokens, AccessorsAndEquality) {
    TimeStampToken a;
    SignedCertificate placeholder;
    DistinguishedName placeholderName;
    const SignedCertificate *cert = &placeholder;
    const DistinguishedName *name = &placeholderName;
    a.getCertificate(cert);
    a.getSubjectName(name);
    EXPECT_EQ(cert, nullptr);
    EXPECT_EQ(name, nullptr);

    fillToken(a, "1.2.3.4", {1, 2, 3}, 77, 59, 5);
    int y, mo, d, h, mi, s;
    a.getGenerationTime(y, mo, d, h, mi, s);
    EXPECT_EQ((std::vector<int>{y, mo, d, h, mi, s}), (std::vector<int>{2025, 12, 31, 23, 59, 59}));

    SignedCertificate signer;
    signer.tbsCertificate.serialNumber.setUint64(5);
    a.setCertificate(signer);
    signer.tbsCertificate.serialNumber.setUint64(6);
    a.setCertificate(signer);  // replaces the first copy
    DistinguishedName subject(0x30, "CN=TSA,C=PL");
    a.setSubjectName(subject);
    const DistinguishedName *issuer = &placeholderName;
    a.getIssuerName(issuer);
    EXPECT_EQ(issuer, nullptr);
    DistinguishedName issuerName(0x30, "CN=CA,C=PL");
    a.setIssuerName(issuerName);
    a.setIssuerName(issuerName);  // replaces the first copy
    a.getIssuerName(issuer);
    ASSERT_NE(issuer, nullptr);
    EXPECT_NE(issuer, &issuerName);
    EXPECT_TRUE(*const_cast<DistinguishedName *>(issuer) == issuerName);
    a.getCertificate(cert);
    a.getSubjectName(name);
    ASSERT_NE(cert, nullptr);
    ASSERT_NE(name, nullptr);
    EXPECT_NE(cert, &signer);
    EXPECT_TRUE(const_cast<SignedCertificate *>(cert)->tbsCertificate.serialNumber.equalsUint64(6));
    EXPECT_TRUE(*const_cast<DistinguishedName *>(name) == subject);

    EXPECT_TRUE(timeStampTokensEqual(a, a));
    struct Case {
        const char *policy;
        std::vector<std::uint8_t> imprint;
        std::uint64_t serial;
        int second, fraction;
        bool equal;
    };
    const Case cases[] = {
        {"1.2.3.4", {1, 2, 3}, 77, 59, 5, true},
        {"1.2.3.5", {1, 2, 3}, 77, 59, 5, false},
        {"1.2.3.4", {1, 2, 4}, 77, 59, 5, false},
        {"1.2.3.4", {1, 2}, 77, 59, 5, false},
        {"1.2.3.4", {1, 2, 3}, 78, 59, 5, false},
        {"1.2.3.4", {1, 2, 3}, 77, 58, 5, false},
        {"1.2.3.4", {1, 2, 3}, 77, 59, 6, false},
    };
    for (const Case &c : cases) {
        TimeStampToken b;
        fillToken(b, c.policy, c.imprint, c.serial, c.second, c.fraction);
        EXPECT_EQ(timeStampTokensEqual(a, b), c.equal) << c.policy << " " << c.serial << " " << c.second;
    }
}

}  // namespace
