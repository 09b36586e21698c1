// The module with a remote-token file named by CloudIniName, driven by
// opensc's pkcs11-tool beside vpcd's two readers of a real pcscd: the
// remote accounts are listed after the card slots with their token rows
// and their certificate objects.

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "client_run.h"
#include "libsmartcard/tests/pcscd_fixture.h"
#include "registry/registry.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/run_command.h"

namespace {

using orvalis::platform::RegistryHive;
using orvalis::platform::RegistryKey;
using orvalis::platform::registryString;
using orvalis::test::Bytes;
using orvalis::test::CommandResult;

std::string base64(const Bytes &der)
{
    std::string out(4 * ((der.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char *>(out.data()), der.data(), static_cast<int>(der.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

// The lines of `text` from the one that starts with `first` up to the next
// line that does not start with a blank.
std::string block(const std::string &text, const std::string &first)
{
    const std::size_t at = text.find(first);
    if (at == std::string::npos) return std::string();
    std::size_t end = text.find('\n', at);
    while (end != std::string::npos && end + 1 < text.size() && text[end + 1] == ' ') end = text.find('\n', end + 1);
    return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

class CloudModule : public cardtest::PcscdTest {
protected:
    void SetUp() override
    {
        cardtest::PcscdTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (!onPath("pkcs11-tool")) GTEST_SKIP() << "pkcs11-tool is not installed";
        // One card slot per reader: the card slots are 0 and 1.
        run.environment = {"KALVEX_PKCS11_ENABLE_LOGGING=1", "KALVEX_PKCS11_LOG_FILE_NAME=" + logFile(),
                           "KALVEX_PKCS11_PKCS15_MAX_TOKEN_COUNT=1", "ORVALIS_REGISTRY_ROOT=" + registry()};
        const auto rsaKey = orvalis::test::opensslGenKey(dir.path(), "rsa", {"RSA", "-pkeyopt", "rsa_keygen_bits:2048"});
        rsa = orvalis::test::opensslSelfSigned(dir.path(), "rsa", rsaKey, {});
        ec = orvalis::test::opensslIssueEc(dir.path(), "ec", "", 7, nullptr, "/O=Orvalis test/CN=Pieczec EC");
        tlsRoot = orvalis::test::opensslIssueEc(dir.path(), "tlsroot", "basicConstraints=critical,CA:TRUE", 1, nullptr);
    }
    void TearDown() override
    {
        if (HasFailure()) std::cerr << "module log:\n" << readFile(logFile()) << "\n";
        cardtest::PcscdTest::TearDown();
    }
    std::string logFile() const { return (run.home.path() / "module.log").string(); }
    std::string registry() const { return (run.home.path() / "registry").string(); }
    // The module's option CloudIniName in the user's registry key.
    void nameCloudIni(const std::string &path)
    {
        ::setenv("ORVALIS_REGISTRY_ROOT", registry().c_str(), 1);
        RegistryKey key;
        const int created = RegistryKey::create(RegistryHive::CurrentUser, "Software\\Quenzel\\KALVEX\\PKCS11", key);
        const int stored = created == 0 ? key.setValue("CloudIniName", registryString(path)) : created;
        ::unsetenv("ORVALIS_REGISTRY_ROOT");
        ASSERT_EQ(stored, 0);
    }
    CommandResult tool(std::vector<std::string> args) const
    {
        args.insert(args.begin(), {"pkcs11-tool", "--module", CARD_MODULE});
        return run(args);
    }

    ClientRun run;
    orvalis::test::TempDir dir;
    orvalis::test::OpensslCert rsa, ec, tlsRoot;
};

TEST_F(CloudModule, RemoteAccountsFollowTheCardSlots)
{
    const std::string ini = dir.file("konta zdalne.toml").string();
    writeFile(ini, "[KalvexCloud]\nURL = \"https://127.0.0.1:9/services\"\nTLS_CERT = \"" + tlsRoot.certPem.string() +
                       "\"\n\n[[zVeraToken]]\nDEV_ID = \"dev-zvera\"\nCRT = \"" + base64(rsa.der) +
                       "\"\n\n[[kLomaToken]]\nDEV_ID = \"dev-kloma\"\nTOKEN_NAME = \"Pieczęć firmy\"\nCRT = \"" +
                       base64(ec.der) + "\"\n\n[[jPeltToken]]\nDEV_ID = \"dev-jpelt\"\nPWD = \"00112233\"\nCRT = \"" +
                       base64(rsa.der) + "\"\n");
    nameCloudIni(ini);

    const CommandResult listed = tool({"-L"});
    ASSERT_EQ(listed.exitCode, 0) << listed.out << listed.err;
    for (const char *card : {"Slot 0 (0x0): Virtual PCD 00 00", "Slot 1 (0x1): Virtual PCD 00 01"})
        EXPECT_NE(listed.out.find(card), std::string::npos) << listed.out;
    const struct {
        const char *slot, *label, *model;
    } kRows[] = {
        {"Slot 2 (0x2): zVera", "KALVEX", "zVera"},
        {"Slot 3 (0x3): kLoma", "Pieczęć firmy", "kLoma"},
        {"Slot 4 (0x4): jPelt", "KALVEX", "jPelt"},
    };
    for (const auto &row : kRows) {
        const std::string rows = block(listed.out, row.slot);
        ASSERT_FALSE(rows.empty()) << row.slot << "\n" << listed.out;
        EXPECT_NE(rows.find(std::string("token label        : ") + row.label + "\n"), std::string::npos) << rows;
        EXPECT_NE(rows.find("token manufacturer : QUENZEL\n"), std::string::npos) << rows;
        EXPECT_NE(rows.find(std::string("token model        : ") + row.model + "\n"), std::string::npos) << rows;
        EXPECT_NE(rows.find("token flags        : login required, rng, token initialized, PIN initialized"),
                  std::string::npos)
            << rows;
        EXPECT_NE(rows.find("pin min/max        : 0/40"), std::string::npos) << rows;
    }
    EXPECT_EQ(listed.out.find("Slot 5 "), std::string::npos) << listed.out;

    // Only the remote slots hold tokens (-T numbers the slots it shows).
    const CommandResult tokens = tool({"-T"});
    ASSERT_EQ(tokens.exitCode, 0) << tokens.out << tokens.err;
    EXPECT_EQ(tokens.out.find("Virtual PCD"), std::string::npos) << tokens.out;
    for (const char *shown : {"Slot 0 (0x2): zVera", "Slot 1 (0x3): kLoma", "Slot 2 (0x4): jPelt"})
        EXPECT_NE(tokens.out.find(shown), std::string::npos) << tokens.out;

    // The account's certificate is the slot's certificate object.
    const CommandResult objects = tool({"--slot", "3", "-O"});
    ASSERT_EQ(objects.exitCode, 0) << objects.out << objects.err;
    const std::string cert = block(objects.out, "Certificate Object; type = X.509 cert");
    ASSERT_FALSE(cert.empty()) << objects.out;
    EXPECT_NE(cert.find("subject:    DN: O=Orvalis test, CN=Pieczec EC\n"), std::string::npos) << cert;
    EXPECT_NE(cert.find("serial:     07\n"), std::string::npos) << cert;
    // Its label: SHA-1 of the device id in spaced hex.
    unsigned char digest[20];
    unsigned int length = 0;
    const std::string devId = "dev-kloma";
    ASSERT_EQ(EVP_Digest(devId.data(), devId.size(), digest, &length, EVP_sha1(), nullptr), 1);
    std::string label;
    for (unsigned int i = 0; i < length; ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, i ? " %02X" : "%02X", digest[i]);
        label += hex;
    }
    EXPECT_NE(cert.find("label:      " + label + "\n"), std::string::npos) << cert;
}

// pkcs11-tool logs in with the dummy PIN without any service (the
// sign-session service's address answers nothing) and then sees the private
// key; a real PIN goes to the service, whose absence fails the login. (The
// empty PIN, which pkcs11-tool does not send, is a row of the session rows.)
TEST_F(CloudModule, LoginWithoutSignRightsNeedsNoService)
{
    const std::string ini = dir.file("remote.ini").string();
    writeFile(ini, "[KalvexCloud]\nURL = \"https://127.0.0.1:9/services\"\n\n[[zVeraToken]]\nDEV_ID = \"dev-zvera\"\n"
                   "CRT = \"" + base64(rsa.der) + "\"\n");
    nameCloudIni(ini);
    const CommandResult before = tool({"--slot", "2", "-O"});
    ASSERT_EQ(before.exitCode, 0) << before.out << before.err;
    EXPECT_EQ(before.out.find("Private Key Object"), std::string::npos) << before.out;

    const struct {
        const char *pin;
        bool loggedIn;
    } kRows[] = {{"592730", true}, {"270395", false}};
    for (const auto &row : kRows) {
        SCOPED_TRACE(std::string("PIN \"") + row.pin + "\"");
        const CommandResult listed = tool({"--slot", "2", "--login", "--pin", row.pin, "-O"});
        if (row.loggedIn) {
            ASSERT_EQ(listed.exitCode, 0) << listed.out << listed.err;
            EXPECT_NE(listed.out.find("Private Key Object; RSA"), std::string::npos) << listed.out;
            EXPECT_NE(listed.out.find("Certificate Object; type = X.509 cert"), std::string::npos) << listed.out;
        } else {
            EXPECT_NE(listed.exitCode, 0) << listed.out;
            EXPECT_NE(listed.err.find("CKR_DEVICE_ERROR"), std::string::npos) << listed.err;
        }
    }
}

// Session states, utcTime and the session counts through python3-pykcs11.
TEST_F(CloudModule, SessionRowsThroughPykcs11)
{
    if (!orvalis::test::runCommand({"/usr/bin/python3", "-c", "import PyKCS11"}).ok())
        GTEST_SKIP() << "python3-pykcs11 is not installed";
    const std::string ini = dir.file("remote.ini").string();
    writeFile(ini, "[KalvexCloud]\nURL = \"https://127.0.0.1:9/services\"\n\n[[zVeraToken]]\nDEV_ID = \"dev-zvera\"\n"
                   "CRT = \"" + base64(rsa.der) + "\"\n\n[[jPeltToken]]\nDEV_ID = \"dev-jpelt\"\nPWD = \"00112233\"\n"
                   "CRT = \"" + base64(ec.der) + "\"\n");
    nameCloudIni(ini);
    run.environment.push_back("ROWRUNNER_DIR=" MODULE_TESTS_DIR);
    const CommandResult rows = run({"/usr/bin/python3", SESSION_ROWS, CARD_MODULE});
    EXPECT_EQ(rows.exitCode, 0) << rows.out << rows.err;
    EXPECT_EQ(rows.out.find("FAIL"), std::string::npos) << rows.out;
    for (const char *row : {"a_sign_session_record_outlives_its_session",
                            "dummy_and_empty_pin_log_in_without_a_server_session"})
        EXPECT_NE(rows.out.find(std::string("PASS ") + row), std::string::npos) << rows.out;
}

TEST_F(CloudModule, NoRemoteSlotWithoutAUsableFile)
{
    const struct {
        const char *name;
        std::string text;  // none: the file is missing
        bool write;
    } kRows[] = {
        {"file missing", "", false},
        {"account without its service URL", "[[zVeraToken]]\nDEV_ID = \"d\"\nCRT = \"" + base64(rsa.der) + "\"\n", true},
        {"no account", "[KalvexCloud]\nURL = \"https://127.0.0.1:9/services\"\n", true},
    };
    for (const auto &row : kRows) {
        const std::string ini = dir.file("remote.ini").string();
        std::filesystem::remove(ini);
        if (row.write) writeFile(ini, row.text);
        nameCloudIni(ini);
        const CommandResult listed = tool({"-L"});
        ASSERT_EQ(listed.exitCode, 0) << row.name << "\n" << listed.out << listed.err;
        EXPECT_NE(listed.out.find("Slot 1 (0x1): Virtual PCD 00 01"), std::string::npos) << row.name << listed.out;
        EXPECT_EQ(listed.out.find("Slot 2 "), std::string::npos) << row.name << "\n" << listed.out;
    }
}

}  // namespace
