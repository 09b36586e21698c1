// The module over card models in vpcd's readers of a real pcscd, driven by
// opensc's pkcs11-tool and gnutls' p11tool.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include "card_models.h"
#include "libsmartcard/tests/cardmodel/iso_card.h"
#include "client_run.h"
#include "libsmartcard/tests/pcscd_fixture.h"
#include "registry/registry.h"

namespace {

using cardmodels::Bytes;
using orvalis::platform::RegistryHive;
using orvalis::platform::RegistryKey;
using orvalis::platform::registryString;
using orvalis::test::CommandResult;

class CardClients : public cardtest::PcscdTest {
protected:
    void SetUp() override
    {
        cardtest::PcscdTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (!onPath("pkcs11-tool")) GTEST_SKIP() << "pkcs11-tool is not installed";
        run.environment = {"KALVEX_PKCS11_ENABLE_LOGGING=1", "KALVEX_PKCS11_PKCS15_FLAGS=0x1600",
                           "KALVEX_PKCS11_LOG_FILE_NAME=" + logFile()};
    }
    void TearDown() override
    {
        if (HasFailure()) std::cerr << "module log:\n" << readFile(logFile()) << "\n";
        cardtest::PcscdTest::TearDown();
    }
    // The card in the slot once pcscd shows it.
    void insertAndWait(ScSimCard &model, int slot = 0)
    {
        ASSERT_NE(insertCard(model, slot), nullptr);
        std::unique_ptr<SCReader> reader = openReader(slot);
        ASSERT_NE(reader, nullptr);
        ASSERT_EQ(reader->WaitForCardPresent(cardtest::kPcscdWaitMs), SC_OK);
    }
    // Runs the session client against the token in slot 0: `change` runs once
    // the client holds its session, and the client's report is returned.
    CommandResult underSession(const std::function<void()> &change)
    {
        const std::filesystem::path ready = run.home.path() / "ready";
        const std::filesystem::path go = run.home.path() / "go";
        std::filesystem::remove(ready);
        std::filesystem::remove(go);
        CommandResult client;
        std::thread clientThread([&] {
            client = run({"/usr/bin/python3", SESSION_CLIENT, CARD_MODULE, ready.string(), go.string()});
        });
        for (int i = 0; i < 600 && !std::filesystem::exists(ready); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        change();
        writeFile(go, "");
        clientThread.join();
        return client;
    }
    // Two `pkcs11-tool -O` at once, 50 times, while another program resets
    // the card in slot 0 every 20 to 170 ms: each lists the card's data
    // object or fails.
    void startsWhileAnotherProgramResets(ScSimCard &model)
    {
        constexpr int kStarts = 50;
        insertAndWait(model);
        if (HasFailure()) return;
        std::atomic<bool> stop{false};
        std::atomic<int> resets{0};
        std::thread resetter([&] {
            std::unique_ptr<SCReader> reader = openReader(0);
            if (!reader) return;
            for (int i = 0; !stop; ++i) {
                if (reader->Connect(SC_CONNECT_SHARED | SC_CONNECT_ONLY) == SC_OK &&
                    reader->Disconnect(SC_CONNECT_RESET_CARD) == SC_OK)
                    ++resets;
                std::this_thread::sleep_for(std::chrono::milliseconds(20 + (i * 37) % 150));
            }
        });
        int listed = 0;
        for (int start = 0; start < kStarts && !HasFailure(); ++start) {
            CommandResult results[2];
            std::thread second([&] { results[1] = tool({"-O"}); });
            results[0] = tool({"-O"});
            second.join();
            for (const CommandResult &r : results) {
                if (r.exitCode != 0) continue;
                EXPECT_NE(r.out.find("Notatka"), std::string::npos) << "start " << start << ":\n" << r.out << r.err;
                ++listed;
            }
        }
        stop = true;
        resetter.join();
        EXPECT_GT(resets.load(), 0);
        EXPECT_GT(listed, 0);
        std::cerr << listed << " of " << 2 * kStarts << " starts listed the objects, " << resets.load()
                  << " resets\n";
    }
    std::string logFile() const { return (run.home.path() / "module.log").string(); }
    CommandResult tool(std::vector<std::string> args) const
    {
        args.insert(args.begin(), {"pkcs11-tool", "--module", CARD_MODULE});
        return run(args);
    }
    CommandResult p11tool(std::vector<std::string> args) const { return run.p11tool(CARD_MODULE, std::move(args)); }
    ClientRun run;
};

// A self-signed P-256 certificate made by OpenSSL, DER.
Bytes selfSignedCertificate()
{
    EVP_PKEY *key = EVP_EC_gen("P-256");
    X509 *cert = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 0x2026);
    X509_gmtime_adj(X509_getm_notBefore(cert), 0);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_NAME *name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char *>("Zażółć"), -1, -1,
                               0);
    X509_set_issuer_name(cert, name);
    X509_set_pubkey(cert, key);
    X509_sign(cert, key, EVP_sha256());
    unsigned char *out = nullptr;
    const int length = i2d_X509(cert, &out);
    Bytes der(out, out + (length > 0 ? length : 0));
    OPENSSL_free(out);
    X509_free(cert);
    EVP_PKEY_free(key);
    return der;
}

TEST_F(CardClients, IasEccTokenSlotMechanismsAndObjects)
{
    cardmodels::IasWithApplication card("Karta IAS", selfSignedCertificate());
    insertAndWait(card.model);
    const CommandResult listed = tool({"-L"});
    ASSERT_EQ(listed.exitCode, 0) << listed.out << listed.err;
    EXPECT_NE(listed.out.find("Virtual PCD 00 00"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("token label        : Karta IAS"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("token manufacturer : Quenzel"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("serial num         : 0A0B0C0D"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("PIN initialized"), std::string::npos) << listed.out;
    const CommandResult mechanisms = tool({"-M"});
    EXPECT_EQ(mechanisms.exitCode, 0) << mechanisms.err;
    EXPECT_NE(mechanisms.out.find("RSA-PKCS"), std::string::npos) << mechanisms.out;
    const CommandResult objects = tool({"-O"});
    EXPECT_EQ(objects.exitCode, 0) << objects.err;
    EXPECT_NE(objects.out.find("Notatka"), std::string::npos) << objects.out;
    EXPECT_NE(objects.out.find("Certyfikat"), std::string::npos) << objects.out;
    EXPECT_NE(objects.out.find("subject:    DN: CN=Za"), std::string::npos) << objects.out;
}

TEST_F(CardClients, P11ToolListsAndExportsTheCardCertificate)
{
    if (!onPath("p11tool")) GTEST_SKIP() << "p11tool is not installed";
    const Bytes certificate = selfSignedCertificate();
    cardmodels::IasWithApplication card("Karta IAS", certificate);
    insertAndWait(card.model);
    const CommandResult all = p11tool({"--list-all", "pkcs11:token=Karta%20IAS"});
    ASSERT_EQ(all.exitCode, 0) << all.out << all.err;
    EXPECT_NE(all.out.find("Certyfikat"), std::string::npos) << all.out;
    EXPECT_NE(all.out.find("Notatka"), std::string::npos) << all.out;
    const std::string file = (run.home.path() / "exported.der").string();
    const CommandResult exported =
        p11tool({"--export", "--outder", "--outfile", file, "pkcs11:token=Karta%20IAS;object=Certyfikat;type=cert"});
    ASSERT_EQ(exported.exitCode, 0) << exported.out << exported.err;
    const std::string der = readFile(file);
    EXPECT_EQ(Bytes(der.begin(), der.end()), certificate);
}

// Two readers, each with a card of its own: both tokens are listed, each
// with its objects.
TEST_F(CardClients, ClassIcAndIasEccInTwoReaders)
{
    cardmodels::IasWithApplication ias;
    cardmodels::ClassicWithApplication classic;
    if (HasFailure()) return;
    insertAndWait(ias.model, 0);
    insertAndWait(classic.model, 1);
    const CommandResult listed = tool({"-L"});
    ASSERT_EQ(listed.exitCode, 0) << listed.out << listed.err;
    const std::size_t second = listed.out.find("Virtual PCD 00 01");
    ASSERT_NE(second, std::string::npos) << listed.out;
    EXPECT_NE(listed.out.substr(0, second).find("token label        : Karta IAS"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("token label        : Karta ClassIC", second), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("token model        : ", second), std::string::npos) << listed.out;
    const CommandResult mechanisms = tool({"--token-label", "Karta ClassIC", "-M"});
    EXPECT_EQ(mechanisms.exitCode, 0) << mechanisms.err;
    EXPECT_NE(mechanisms.out.find("RSA-PKCS"), std::string::npos) << mechanisms.out;
    const CommandResult objects = tool({"--token-label", "Karta ClassIC", "-O"});
    EXPECT_EQ(objects.exitCode, 0) << objects.err;
    EXPECT_NE(objects.out.find("Notatka"), std::string::npos) << objects.out;
}

// A blank IAS-ECC card is a token still to be initialised; a card no driver
// takes is a token the module does not recognise.
TEST_F(CardClients, BlankAndUnrecognisedCardsThroughTheModule)
{
    iastest::InstalledCard blank;
    insertAndWait(blank.model);
    orvalis::test::IsoCard unknown{SCSIM_PROTOCOL_T1};
    insertAndWait(unknown, 1);
    const CommandResult listed = tool({"-L"});
    ASSERT_EQ(listed.exitCode, 0) << listed.out << listed.err;
    const std::size_t second = listed.out.find("Virtual PCD 00 01");
    ASSERT_NE(second, std::string::npos) << listed.out;
    const std::string first = listed.out.substr(0, second);
    EXPECT_NE(first.find("token state:   uninitialized"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("(token not recognized)", second), std::string::npos) << listed.out;
    // Only the card slots of a token count with --list-token-slots.
    const CommandResult tokens = tool({"-T"});
    EXPECT_EQ(tokens.exitCode, 0) << tokens.err;
    EXPECT_NE(tokens.out.find("Slot 0 (0x0): Virtual PCD 00 00"), std::string::npos) << tokens.out;
}

// An IAS-ECC card still in personalisation whose files are not readable
// yet (6982): the token of a card not activated, initialised, login
// required and write-protected, with the card line's texts.
TEST_F(CardClients, NotActivatedIasEccCard)
{
    cardmodels::IasWithApplication card("Karta IAS", {}, nlohmann::json::object(), true);
    card.model.setInterceptor([](const orvalis::test::CardApdu &apdu) -> std::optional<orvalis::test::CardReply> {
        if (apdu.ins == 0xB0) return orvalis::test::cardapdu::status(0x6982);
        return std::nullopt;
    });
    insertAndWait(card.model);
    const CommandResult listed = tool({"-L"});
    ASSERT_EQ(listed.exitCode, 0) << listed.out << listed.err;
    const std::string first = listed.out.substr(0, listed.out.find("Slot 1 "));
    for (const char *text : {"token label        : KALVEX", "token manufacturer : Quenzel Sp. z o.o.",
                             "token model        : IAS-ECC",
                             "token flags        : login required, rng, token initialized, readonly"})
        EXPECT_NE(first.find(text), std::string::npos) << text << "\n" << listed.out;
}

// A card of two applications coming and going while a client runs, one
// slot per card at least, by hot-plug mode: off, the slot list stays as
// C_Initialize made it; the compatible mode keeps one slot per reader; the
// expanding mode adds the second token's slot and keeps it; the full mode
// also takes it away with the card.
TEST_F(CardClients, HotplugModesFollowTheTokensOfACard)
{
    const struct {
        const char *mode;
        const char *counts;
    } rows[] = {{"disable", "slots: 2\nslots: 2\nslots: 2\n"},
                {"compat", "slots: 2\nslots: 2\nslots: 2\n"},
                {"expanding", "slots: 2\nslots: 3\nslots: 3\n"},
                {"full", "slots: 2\nslots: 3\nslots: 2\n"}};
    run.environment.push_back("KALVEX_PKCS11_PKCS15_MAX_TOKEN_COUNT=1");
    for (const auto &row : rows) {
        SCOPED_TRACE(row.mode);
        cardmodels::IasWithApplication card;
        // A second application in 3F00 ADF2, named by EF(DIR) as well.
        const std::string profile = "1.3.6.1.4.1.32473.2.7.4";
        card.model.addFile(0x3F00, 0x2F00, false,
                           cardmodels::cat({cardmodels::dirRecord("Aplikacja", "3f00adf1", profile),
                                            cardmodels::dirRecord("Druga", "3f00adf2", profile)}));
        card.model.addFile(0x3F00, 0xADF2, true);
        card.model.addFile(0xADF2, 0x5031, false, cardmodels::odfRecord("authObjects", "3f00adf24401"));
        card.model.addFile(0xADF2, 0x5032, false,
                           pkcs15test::tokenInfo({{"label", "Druga"}, {"serialNumber", "0a0b0c0e"}}));
        card.model.addFile(0xADF2, 0x4401, false, cardmodels::pinObject("PIN", "01", 1, false));

        run.environment.push_back(std::string("KALVEX_PKCS11_HOTPLUG=") + row.mode);
        const std::filesystem::path folder = run.home.path();
        for (const char *name : {"ready0", "go0", "ready1", "go1"}) std::filesystem::remove(folder / name);
        CommandResult client;
        std::thread clientThread(
            [&] { client = run({"/usr/bin/python3", SLOTS_CLIENT, CARD_MODULE, folder.string(), "2"}); });
        const auto step = [&](int i, const std::function<void()> &change) {
            const std::filesystem::path ready = folder / ("ready" + std::to_string(i));
            for (int n = 0; n < 600 && !std::filesystem::exists(ready); ++n)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            change();
            writeFile(folder / ("go" + std::to_string(i)), "");
        };
        step(0, [&] {
            ASSERT_NE(insertCard(card.model), nullptr);
            std::unique_ptr<SCReader> reader = openReader(0);
            ASSERT_NE(reader, nullptr);
            EXPECT_EQ(reader->WaitForCardPresent(cardtest::kPcscdWaitMs), SC_OK);
        });
        step(1, [&] {
            removeCard(0);
            std::unique_ptr<SCReader> reader = openReader(0);
            ASSERT_NE(reader, nullptr);
            EXPECT_EQ(reader->WaitForCardAbsent(cardtest::kPcscdWaitMs), SC_OK);
        });
        clientThread.join();
        run.environment.pop_back();
        EXPECT_EQ(client.exitCode, 0) << client.out << client.err;
        EXPECT_EQ(client.out, row.counts) << client.err;
    }
}

// A card powered off under an open session: the session's next call finds
// the token gone (the token's state check maps absence to
// CKR_TOKEN_NOT_PRESENT) and the session is closed afterwards.
TEST_F(CardClients, CardRemovedUnderAnOpenSession)
{
    cardmodels::IasWithApplication card;
    insertAndWait(card.model);
    const CommandResult client = underSession([&] {
        removeCard(0);
        std::unique_ptr<SCReader> reader = openReader(0);
        if (reader) {
            EXPECT_EQ(reader->WaitForCardAbsent(cardtest::kPcscdWaitMs), SC_OK);
        }
    });
    ASSERT_EQ(client.exitCode, 0) << client.out << client.err;
    EXPECT_NE(client.out.find("objects before: 1"), std::string::npos) << client.out;
    EXPECT_NE(client.out.find("findObjects: CKR_TOKEN_NOT_PRESENT"), std::string::npos) << client.out;
    EXPECT_NE(client.out.find("getSessionInfo: CKR_SESSION_HANDLE_INVALID"), std::string::npos) << client.out;
    EXPECT_NE(client.out.find("findObjects again: CKR_SESSION_HANDLE_INVALID"), std::string::npos) << client.out;
}

// Another process resets the card under an open session: the module
// reconnects and goes on, or with options bit 27 takes the reset as a card
// change and closes the session.
TEST_F(CardClients, CardResetByAnotherProcess)
{
    const struct {
        const char *flags;
        const char *find;
        const char *session;
    } rows[] = {{"0x1600", "findObjects: CKR_OK", "getSessionInfo: CKR_OK"},
                {"0x8001600", "findObjects: CKR_", "getSessionInfo: CKR_SESSION_HANDLE_INVALID"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.flags);
        cardmodels::IasWithApplication card;
        insertAndWait(card.model);
        run.environment[1] = std::string("KALVEX_PKCS11_PKCS15_FLAGS=") + row.flags;
        const CommandResult client = underSession([&] {
            std::unique_ptr<SCReader> reader = openReader(0);
            ASSERT_NE(reader, nullptr);
            ASSERT_EQ(reader->Connect(SC_CONNECT_SHARED | SC_CONNECT_ONLY), SC_OK);
            EXPECT_EQ(reader->Disconnect(SC_CONNECT_RESET_CARD), SC_OK);
        });
        ASSERT_EQ(client.exitCode, 0) << client.out << client.err;
        EXPECT_NE(client.out.find(row.find), std::string::npos) << client.out;
        EXPECT_NE(client.out.find(row.session), std::string::npos) << client.out;
        removeCard(0);
        std::unique_ptr<SCReader> reader = openReader(0);
        if (reader) {
            EXPECT_EQ(reader->WaitForCardAbsent(cardtest::kPcscdWaitMs), SC_OK);
        }
    }
}

// Two clients start the module at once, 50 times, while a third program
// keeps resetting the card: every start lists the card's objects or
// answers an error, never a token without objects.
TEST_F(CardClients, IasEccStartsWhileAnotherProgramResetsTheCard)
{
    cardmodels::IasWithApplication card;
    startsWhileAnotherProgramResets(card.model);
}

TEST_F(CardClients, ClassIcStartsWhileAnotherProgramResetsTheCard)
{
    cardmodels::ClassicWithApplication card;
    if (HasFailure()) return;
    startsWhileAnotherProgramResets(card.model);
}

// An IAS-ECC application naming DH parameters: the module's commands go
// under secure messaging in the automatic mode and in the clear with the
// mode 0x200 (EnableSecureMessaging off).
TEST_F(CardClients, IasEccDiffieHellmanSecureMessagingByMode)
{
    orvalis::test::IasCard group;
    group.setDhGroup("dh_1024_160");
    const nlohmann::json dh =
        cardmodels::dhTokenInfo(group.dhParameter("p"), group.dhParameter("q"), group.dhParameter("g"), 5);
    const struct {
        const char *setting;
        bool secured;
    } rows[] = {{"KALVEX_PKCS11_ENABLE_SECURE_MESSAGING=1", true}, {"KALVEX_PKCS11_ENABLE_SECURE_MESSAGING=0", false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.setting);
        cardmodels::IasWithApplication card("Karta IAS", {}, dh);
        card.model.setDhGroup("dh_1024_160");
        insertAndWait(card.model);
        run.environment.push_back(row.setting);
        const CommandResult objects = tool({"-O"});
        run.environment.pop_back();
        EXPECT_EQ(objects.exitCode, 0) << objects.err;
        EXPECT_NE(objects.out.find("Notatka"), std::string::npos) << objects.out;
        const auto &received = card.model.received();
        const bool anySecured =
            std::any_of(received.begin(), received.end(), [](const auto &command) { return command.secured; });
        EXPECT_EQ(anySecured, row.secured);
        removeCard(0);
        std::unique_ptr<SCReader> reader = openReader(0);
        if (reader) {
            EXPECT_EQ(reader->WaitForCardAbsent(cardtest::kPcscdWaitMs), SC_OK);
        }
    }
}

// An IAS-ECC application naming the card's symmetric key 01 (seInfo of
// the key owner, the key's SDO BF8A01 on the card): the module's commands
// go under secure messaging with the test build's 3DES_112 set in the
// automatic mode, in the clear with the mode 0x200, and in the clear again
// when the card refuses the key's authentication (the key switched off).
TEST_F(CardClients, IasEccSymmetricSecureMessaging)
{
    const nlohmann::json keyInfo = {{"seInfo", {{{"se", 1}, {"owner", "1.3.6.1.4.1.32473.2.9.3.4"}}}}};
    const struct {
        const char *setting;
        bool refuseAuthentication;
        bool secured;
    } rows[] = {{"KALVEX_PKCS11_ENABLE_SECURE_MESSAGING=1", false, true},
                {"KALVEX_PKCS11_ENABLE_SECURE_MESSAGING=0", false, false},
                {"KALVEX_PKCS11_ENABLE_SECURE_MESSAGING=1", true, false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.setting) + (row.refuseAuthentication ? ", authentication refused" : ""));
        cardmodels::IasWithApplication card("Karta IAS", {}, keyInfo);
        card.model.setDeviceKey(0x01, orvalis::test::fromHex("00112233445566778899AABBCCDDEEFF"));
        // PUT DATA of the key's SDO header.
        const Bytes put = orvalis::test::fromHex("00DB3FFF0B7009BF8A0105A003800110");
        const Bytes answer = card.model.Transmit(put.data(), put.size());
        ASSERT_EQ(answer, (Bytes{0x90, 0x00}));
        if (row.refuseAuthentication) card.model.answerNext(0x82, 0x6300);
        insertAndWait(card.model);
        run.environment.push_back(row.setting);
        const CommandResult objects = tool({"-O"});
        run.environment.pop_back();
        EXPECT_EQ(objects.exitCode, 0) << objects.err;
        EXPECT_NE(objects.out.find("Notatka"), std::string::npos) << objects.out;
        const auto &received = card.model.received();
        const bool anySecured =
            std::any_of(received.begin(), received.end(), [](const auto &command) { return command.secured; });
        EXPECT_EQ(anySecured, row.secured);
        removeCard(0);
        std::unique_ptr<SCReader> reader = openReader(0);
        if (reader) {
            EXPECT_EQ(reader->WaitForCardAbsent(cardtest::kPcscdWaitMs), SC_OK);
        }
    }
}

// The allowed-reader list of the user's registry key leaves the other
// reader out of the slot list.
TEST_F(CardClients, AllowedReaderPatternFromTheUserRegistry)
{
    const std::string root = run.home.path().string();
    ::setenv("ORVALIS_REGISTRY_ROOT", root.c_str(), 1);
    RegistryKey key;
    const int created = RegistryKey::create(RegistryHive::CurrentUser, "Software\\Quenzel\\KALVEX\\PKCS11", key);
    const int stored = created == 0 ? key.setValue("AllowedReaderList", registryString("*00 01")) : created;
    ::unsetenv("ORVALIS_REGISTRY_ROOT");
    ASSERT_EQ(stored, 0);
    run.environment.push_back("ORVALIS_REGISTRY_ROOT=" + root);

    cardmodels::IasWithApplication ias;
    cardmodels::ClassicWithApplication classic;
    if (HasFailure()) return;
    insertAndWait(ias.model, 0);
    insertAndWait(classic.model, 1);
    const CommandResult listed = tool({"-L"});
    ASSERT_EQ(listed.exitCode, 0) << listed.out << listed.err;
    EXPECT_EQ(listed.out.find("Virtual PCD 00 00"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("token label        : Karta ClassIC"), std::string::npos) << listed.out;
}

// The vendor exports bound with ctypes, as the card line's programs bind
// them: token data items, the agent's items, the card's PINs, the qualified
// part and the termination on an IAS-ECC card.
TEST_F(CardClients, VendorExportsThroughCtypes)
{
    cardmodels::IasWithApplication card;
    insertAndWait(card.model);
    const CommandResult rows = run({"/usr/bin/python3", CARD_VENDOR_CTYPES, CARD_MODULE, MODULE_TESTS_DIR});
    EXPECT_EQ(rows.exitCode, 0) << rows.out << rows.err;
    EXPECT_EQ(rows.out.find("FAIL"), std::string::npos) << rows.out;
}

}  // namespace
