// Login and logout on remote slots, and the server sessions behind them,
// over the python3 stubs of the seal and sign-session services.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "cloud/cloud_manager.h"
#include "cloud/jpelt_service_manager.h"
#include "cloud/zvera_service_manager.h"
#include "cloud/tests/cloud_service_stubs.h"
#include "cloud/tests/remote_accounts.h"
#include "libsmartcard/sc_trace.h"
#include "src/engine/networkmanager.h"
#include "src/engine/orvctx.h"
#include "testsupport/hex.h"
#include "testsupport/run_command.h"
#include "testsupport/silent_listener.h"
#include "testsupport/tempdir.h"

namespace {

using quenzelcloud::CloudSession;
using quenzelcloud::CloudSlot;
using quenzelcloud::CPkcs11ColudManager;

const char kPin[] = "13579246";
const char kDummyPin[] = "592730";

using orvalis::test::Bytes;
using remoteaccounts::accountCrt;
using remoteaccounts::sealStoredHex;

std::string upper(std::string text)
{
    for (char &c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

std::string lower(std::string text)
{
    for (char &c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

Bytes bytesOf(const std::string &text) { return Bytes(text.begin(), text.end()); }

std::string hexOf(const std::string &bytes) { return upper(orvalis::test::toHex(bytesOf(bytes))); }

const std::string kSealClear("0123456789abcdefSEAL-pass\x01\x02\x03\x04\x05\x06\x07", 32);

CK_ULONG unsignedOf(const char *text) { return static_cast<CK_ULONG>(std::char_traits<char>::length(text)); }

CK_UTF8CHAR *pinBytes(const char *text) { return reinterpret_cast<CK_UTF8CHAR *>(const_cast<char *>(text)); }

// ---- the seal password ----

class SealPassword : public ::testing::Test {
protected:
    CPkcs11ColudManager manager;
};

TEST_F(SealPassword, DecryptsWithTheDigestOfThePin)
{
    struct Row {
        std::string pin;
        std::string clear;
    };
    const std::vector<Row> rows = {
        {kPin, kSealClear},
        {"", kSealClear},
        {kDummyPin, std::string(16, '\0')},
        {"zażółć-PIN", kSealClear + kSealClear},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.pin);
        std::string password = "old";
        ASSERT_TRUE(manager.getSealPassword(reinterpret_cast<const CK_UTF8CHAR *>(row.pin.data()), row.pin.size(),
                                            sealStoredHex(row.pin, row.clear), password));
        EXPECT_EQ(password, hexOf(row.clear));
    }
    // Either case of stored digits and white space between them decode alike.
    std::string password;
    std::string stored = lower(sealStoredHex(kPin, kSealClear));
    stored.insert(32, " \n");
    ASSERT_TRUE(manager.getSealPassword(pinBytes(kPin), unsignedOf(kPin), stored, password));
    EXPECT_EQ(password, hexOf(kSealClear));
}

TEST_F(SealPassword, RefusesStoredFormsThatAreNoCipherText)
{
    orvalis::test::TempDir dir;
    const std::string trace = dir.file("trace.log").string();
    ASSERT_EQ(setCardTraceFile(trace.c_str()), 0);
    const std::string secretHex = "C0FFEE" + std::string(58, 'A');
    const std::vector<std::string> rows = {
        "",                             // no byte
        "zz" + secretHex,               // not hexadecimal
        std::string(30, '1'),           // 15 bytes: not whole blocks
        std::string(2 * 257 + 2, 'B'),  // above the 256 bytes of a seal password
        secretHex + "Q",
    };
    for (const std::string &stored : rows) {
        SCOPED_TRACE(stored);
        std::string password = "kept";
        EXPECT_FALSE(manager.getSealPassword(pinBytes(kPin), unsignedOf(kPin), stored, password));
        EXPECT_EQ(password, "kept");
    }
    stopCardTrace();
    std::ifstream in(trace);
    const std::string log((std::istreambuf_iterator<char>(in)), {});
    // The stored password never reaches the log, only its length.
    EXPECT_NE(log.find("Hex to binary conversion error. Hex length = 66"), std::string::npos) << log;
    EXPECT_EQ(log.find("C0FFEE"), std::string::npos) << log;
}

// ---- logins over the service stubs ----

// The acceptance wait's clock and sleeper: each sleep moves the clock on.
struct FakeWait {
    std::chrono::steady_clock::time_point now{};
    std::vector<std::chrono::seconds> sleeps;

    void attach(CPkcs11ColudManager &manager)
    {
        manager.acceptClock = [this] { return now; };
        manager.acceptSleeper = [this](std::chrono::seconds s) {
            sleeps.push_back(s);
            now += s;
        };
    }
};

// Slots 0 zVera, 1 kLoma and 2 jPelt of a remote-token file whose services
// are the stubs (plain HTTP; RemoteLoginTls below takes the engine's TLS), with
// sessions 1 (read-write) and 2 (read-only) on the zVera slot, 3 on the kLoma
// slot and 4 (read-write) and 5 (read-only) on the jPelt slot.
class RemoteLogin : public ::testing::Test {
protected:
    static constexpr CK_SLOT_ID kZVera = 0, kKLoma = 1, kJPelt = 2;

    void SetUp() override
    {
        std::string why;
        signStub = cloudtest::startStub<cloudtest::SignSessionServiceStub>(why, cloudtest::StubKey::Rsa2048,
                                                                           cloudtest::StubTransport::Plain);
        if (!signStub) GTEST_SKIP() << why;
        sealStub = cloudtest::startStub<cloudtest::SealServiceStub>(why, cloudtest::StubKey::Rsa2048,
                                                                    cloudtest::StubTransport::Plain);
        if (!sealStub) GTEST_SKIP() << why;
        trace = dir.file("trace.log").string();
        ASSERT_EQ(setCardTraceFile(trace.c_str()), 0);
        std::ofstream(dir.file("QuenzelCloudShered")) << "dG9rZW4tb2Ytc2VhbA==";
        sealStub->set("authToken", "dG9rZW4tb2Ytc2VhbA==");
        sealStub->set("password", lower(hexOf(kSealClear)));
        signStub->set("pin", kPin);
        wait.attach(manager);
    }
    void TearDown() override { stopCardTrace(); }

    // Writes the remote-token file, reloads and opens the five sessions.
    void load(const std::string &storedPassword = std::string())
    {
        const std::string crt = accountCrt(signStub->accountKey());
        const std::string pwd = storedPassword.empty() ? sealStoredHex(kPin, kSealClear) : storedPassword;
        std::ofstream file(dir.file("quenzelCloud.ini"));
        file << "[CloudProxy]\nUSE_PROXY_FROM_SYSTEM = \"0\"\n\n";
        file << "[zVera]\nURL = \"" << signStub->address() << "\"\n\n";
        file << "[jPelt]\nURL = \"" << sealStub->address() << "\"\n\n";
        file << "[[zVeraToken]]\nDEV_ID = \"dev-zvera\"\nCRT = \"" << crt << "\"\n\n";
        file << "[[kLomaToken]]\nDEV_ID = \"dev-kloma\"\nCRT = \"" << crt << "\"\n\n";
        file << "[[jPeltToken]]\nDEV_ID = \"seal-key\"\nPWD = \"" << pwd << "\"\nCRT = \"" << crt
             << "\"\nAUTH_TOKEN_FOLDER = \"" << dir.path().string() << "\"\n";
        file.close();
        ASSERT_TRUE(manager.reload(dir.file("quenzelCloud.ini").string()));
        // The service managers, as the reload makes them for the file's URLs.
        if (!manager.signService)
            manager.signService = std::make_unique<quenzelcloud::ZVeraServiceManager>(
                manager.signTlsCtx, signStub->address().c_str(), quenzelcloud::ProxySettings());
        if (!manager.sealService)
            manager.sealService = std::make_unique<quenzelcloud::JPeltServiceManager>(
                manager.sealTlsCtx, sealStub->address().c_str(), quenzelcloud::ProxySettings());
        manager.getSlotList(0);
        ASSERT_NE(manager.findSlot(kZVera), nullptr);
        ASSERT_NE(manager.findSlot(kKLoma), nullptr);
        ASSERT_NE(manager.findSlot(kJPelt), nullptr);
        open(1, kZVera, true);
        open(2, kZVera, false);
        open(3, kKLoma, true);
        open(4, kJPelt, true);
        open(5, kJPelt, false);
    }
    void open(CK_SESSION_HANDLE handle, CK_SLOT_ID slot, bool rw)
    {
        CK_STATE state = rw ? CKS_RW_PUBLIC_SESSION : CKS_RO_PUBLIC_SESSION;
        manager.addSession(handle, slot, state, CKF_SERIAL_SESSION | (rw ? CKF_RW_SESSION : 0), 0);
    }

    CK_RV login(CK_SESSION_HANDLE handle, const std::string &pin, CK_USER_TYPE user = CKU_USER)
    {
        return manager.login(handle, user, reinterpret_cast<const CK_UTF8CHAR *>(pin.data()), pin.size());
    }
    const CloudSession &session(CK_SESSION_HANDLE handle) { return manager.sessions.at(handle); }
    CloudSlot &slot(CK_SLOT_ID id) { return *manager.findSlot(id); }
    std::size_t requests() const { return signStub->requestCount() + sealStub->requestCount(); }
    std::string log() const
    {
        std::ifstream in(trace);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }

    // Whether sessions `handles` are logged in (user state of their kind).
    void expectLoggedIn(std::initializer_list<CK_SESSION_HANDLE> handles, bool in)
    {
        for (CK_SESSION_HANDLE h : handles) {
            SCOPED_TRACE(h);
            const CloudSession &record = session(h);
            const bool rw = (record.info.flags & CKF_RW_SESSION) != 0;
            EXPECT_EQ(record.userType, in ? 1 : -1);
            EXPECT_EQ(record.info.state, in ? (rw ? CKS_RW_USER_FUNCTIONS : CKS_RO_USER_FUNCTIONS)
                                            : (rw ? CKS_RW_PUBLIC_SESSION : CKS_RO_PUBLIC_SESSION));
        }
    }

    orvalis::test::TempDir dir;
    std::string trace;
    std::unique_ptr<cloudtest::SignSessionServiceStub> signStub;
    std::unique_ptr<cloudtest::SealServiceStub> sealStub;
    CPkcs11ColudManager manager;
    FakeWait wait;
};

TEST_F(RemoteLogin, SignSessionAcceptedOnTheThirdQuery)
{
    load();
    signStub->set("statuses", "AWAITING_ACCEPTANCE*2,OPEN");
    signStub->set("ttl", "240");
    signStub->set("validUntil", "4102444800");
    ASSERT_EQ(login(2, kPin), CKR_OK);

    const auto opened = signStub->requests("openSignSession");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].field("request/devId"), "dev-zvera");
    EXPECT_EQ(opened[0].field("request/signPin"), kPin);
    const auto queries = signStub->requests("getSignSession");
    ASSERT_EQ(queries.size(), 3u);
    for (const auto &query : queries) EXPECT_EQ(query.field("sessionId"), "internal-0001");
    EXPECT_EQ(wait.sleeps, std::vector<std::chrono::seconds>(2, std::chrono::seconds(5)));

    EXPECT_EQ(slot(kZVera).sessionId, "hsm-internal-0001");
    EXPECT_EQ(slot(kZVera).sessionPassword, kPin);
    EXPECT_EQ(slot(kZVera).maxInactivity, 240);
    EXPECT_EQ(slot(kZVera).inactivityDeadline, 0);
    EXPECT_EQ(slot(kZVera).validTo, 4102444800);
    EXPECT_EQ(manager.lastSignPin, kPin);
    // Every session of the slot, and only those, is logged in.
    expectLoggedIn({1, 2}, true);
    EXPECT_EQ(session(1).pinState, 1);
    EXPECT_EQ(session(2).loginPassword, kPin);
    expectLoggedIn({3, 4, 5}, false);
    EXPECT_EQ(session(3).pinState, 0);
    EXPECT_TRUE(slot(kKLoma).sessionId.empty());
    // Session ids reach the log masked only.
    EXPECT_EQ(log().find("hsm-internal-0001"), std::string::npos);
    EXPECT_NE(log().find("hs**01"), std::string::npos);
}

TEST_F(RemoteLogin, AcceptanceWaitEndsAfter24Queries)
{
    load();
    signStub->set("statuses", "AWAITING_ACCEPTANCE");
    EXPECT_EQ(login(3, kPin), CKR_FUNCTION_CANCELED);
    EXPECT_EQ(signStub->requestCount("getSignSession"), 24u);
    EXPECT_EQ(wait.sleeps.size(), 24u);
    EXPECT_NE(log().find("signServer login error pkcs11 timed out (2 min) "), std::string::npos);
    EXPECT_NE(log().find("User cancelled operation"), std::string::npos);
    EXPECT_TRUE(slot(kKLoma).sessionId.empty());
    EXPECT_EQ(session(3).pinState, 0);
    expectLoggedIn({3}, false);
}

// Each way a sign session can fail to open: the CK_RV, whether the slot's
// sessions are marked as failed (else left alone) and the last error. Only
// a PIN the service refused answers CKR_PIN_INCORRECT.
TEST_F(RemoteLogin, SignSessionFailures)
{
    struct Row {
        const char *name;
        std::vector<std::pair<std::string, std::string>> controls;
        CK_RV rv;
        bool marksFailed;
        CK_ULONG lastError;
    };
    const std::vector<Row> rows = {
        {"rejected", {{"statuses", "AWAITING_ACCEPTANCE,TRANSACTION_REJECTED"}}, CKR_FUNCTION_CANCELED, false, 0},
        {"timed out at the service", {{"statuses", "TRANSACTION_TIMED_OUT"}}, CKR_FUNCTION_CANCELED, false, 0},
        {"closed by user", {{"statuses", "CLOSED_BY_USER"}}, CKR_FUNCTION_FAILED, true, 0},
        {"expired", {{"statuses", "EXPIRED"}}, CKR_FUNCTION_FAILED, true, 0},
        {"error", {{"statuses", "ERROR"}}, CKR_FUNCTION_FAILED, true, 0},
        {"wrong pin status", {{"pin", "000000"}}, CKR_PIN_INCORRECT, true, 0},
        {"wrong key password", {{"fault.openSignSession", "WRONG_KEY_PSWD"}}, CKR_PIN_INCORRECT, true, 0},
        {"service error", {{"fault.openSignSession", "NO_CRT"}}, CKR_GENERAL_ERROR, true, 61},
        {"fault without detail", {{"fault.openSignSession", "nodetail"}}, CKR_DEVICE_ERROR, false, 0},
        {"state query fails", {{"fault.getSignSession", "INTERNAL_ERROR"}}, CKR_FUNCTION_FAILED, true, 0},
    };
    load();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        for (const auto &[name, value] : row.controls) signStub->set(name, value);
        CPkcs11ColudManager &m = manager;
        m.lastError = 0;
        m.sessions.at(1).pinState = m.sessions.at(2).pinState = 0;
        EXPECT_EQ(login(1, kPin), row.rv);
        EXPECT_TRUE(slot(kZVera).sessionId.empty());
        EXPECT_EQ(session(1).pinState, row.marksFailed ? 2 : 0);
        EXPECT_EQ(session(2).pinState, row.marksFailed ? 2 : 0);
        expectLoggedIn({1, 2}, false);
        EXPECT_EQ(m.lastError, row.lastError);
        EXPECT_TRUE(m.lastSignPin.empty());
        for (const auto &[name, value] : row.controls) signStub->clear(name);
        signStub->set("pin", kPin);
    }
}

TEST_F(RemoteLogin, SignSessionReusedForTheSamePinAndReplacedForAnother)
{
    load();
    // The stub finds a session by the id it hands out as the HSM id.
    signStub->set("hsmId", "internal-0001");
    ASSERT_EQ(login(1, kPin), CKR_OK);
    ASSERT_EQ(signStub->requestCount("openSignSession"), 1u);

    // The same PIN while the service reports the session open: no new acceptance.
    ASSERT_EQ(login(2, kPin), CKR_OK);
    EXPECT_EQ(signStub->requestCount("openSignSession"), 1u);
    EXPECT_EQ(signStub->requests("getSignSession").back().field("sessionId"), "internal-0001");
    EXPECT_NE(log().find("using old Session: in**01"), std::string::npos);
    EXPECT_EQ(slot(kZVera).sessionId, "internal-0001");

    // Another PIN: the old session is closed at the service, a new one accepted.
    const std::string other = "24681357";
    signStub->set("pin", other);
    signStub->set("hsmId", "internal-0002");
    ASSERT_EQ(login(1, other), CKR_OK);
    const auto closed = signStub->requests("closeSignSession");
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0].field("sessionHsmId"), "internal-0001");
    EXPECT_EQ(signStub->requestCount("openSignSession"), 2u);
    EXPECT_EQ(slot(kZVera).sessionId, "internal-0002");
    EXPECT_EQ(manager.lastSignPin, other);
    EXPECT_EQ(session(2).loginPassword, other);
    expectLoggedIn({1, 2}, true);

    // The same PIN once the session has ended: its id is dropped unclosed.
    slot(kZVera).validTo = 1;
    signStub->set("hsmId", "internal-0003");
    ASSERT_EQ(login(1, other), CKR_OK);
    EXPECT_EQ(signStub->requestCount("closeSignSession"), 1u);
    EXPECT_EQ(signStub->requestCount("openSignSession"), 3u);
    EXPECT_EQ(slot(kZVera).sessionId, "internal-0003");
}

TEST_F(RemoteLogin, DummyAndEmptyPinLogInWithoutAService)
{
    load();
    for (const std::string &pin : {std::string(kDummyPin), std::string()}) {
        SCOPED_TRACE(pin);
        for (CK_SESSION_HANDLE h : {CK_SESSION_HANDLE(2), CK_SESSION_HANDLE(3), CK_SESSION_HANDLE(5)})
            EXPECT_EQ(login(h, pin), CKR_OK);
        EXPECT_EQ(requests(), 0u);
        expectLoggedIn({1, 2, 3, 4, 5}, true);
        EXPECT_EQ(session(1).loginPassword, pin);
        EXPECT_EQ(session(1).pinState, 1);
        for (CK_SLOT_ID id : {kZVera, kKLoma, kJPelt}) EXPECT_TRUE(slot(id).sessionId.empty());
        // A jPelt session keeps the stored password decrypted with that PIN.
        EXPECT_EQ(session(4).loginPassword.size(), 64u);
    }
    EXPECT_TRUE(manager.lastSignPin.empty());

    // A real PIN afterwards opens a sign session.
    ASSERT_EQ(login(1, kPin), CKR_OK);
    EXPECT_EQ(signStub->requestCount("openSignSession"), 1u);
}

TEST_F(RemoteLogin, RefusedBeforeAnyService)
{
    load();
    for (CK_SESSION_HANDLE h : {CK_SESSION_HANDLE(1), CK_SESSION_HANDLE(3), CK_SESSION_HANDLE(4)}) {
        SCOPED_TRACE(h);
        EXPECT_EQ(login(h, kPin, CKU_SO), CKR_USER_TYPE_INVALID);
        EXPECT_EQ(login(h, kPin, CKU_CONTEXT_SPECIFIC), CKR_USER_TYPE_INVALID);
    }
    EXPECT_EQ(login(99, kPin), CKR_SESSION_HANDLE_INVALID);
    EXPECT_EQ(manager.logout(99), CKR_SESSION_HANDLE_INVALID);
    EXPECT_NE(log().find("Wrong user type. Required CKU_USER"), std::string::npos);
    EXPECT_EQ(requests(), 0u);
    expectLoggedIn({1, 2, 3, 4, 5}, false);
}

TEST_F(RemoteLogin, SealSessionOpenedThenReusedWithAnyPin)
{
    load();
    ASSERT_EQ(login(5, kPin), CKR_OK);
    const auto created = sealStub->requests("CSCreateSignSession");
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].field("keyId"), "seal-key");
    // The seal password goes out and is kept as lower-case hexadecimal text.
    const std::string password = lower(hexOf(kSealClear));
    EXPECT_EQ(created[0].field("password"), password);
    EXPECT_EQ(created[0].field("signedAuthToken"), "dG9rZW4tb2Ytc2VhbA==");
    EXPECT_EQ(slot(kJPelt).sessionId, "seal-session-1");
    EXPECT_EQ(slot(kJPelt).sessionPassword, password);
    EXPECT_EQ(session(4).loginPassword, password);
    EXPECT_EQ(session(5).pinState, 1);
    expectLoggedIn({4, 5}, true);
    expectLoggedIn({1, 2, 3}, false);

    // Any PIN reuses the open session; the sessions take the password it decrypts.
    ASSERT_EQ(login(4, "11112222"), CKR_OK);
    EXPECT_EQ(sealStub->requestCount(), 1u);
    EXPECT_EQ(slot(kJPelt).sessionId, "seal-session-1");
    std::string other;
    ASSERT_TRUE(manager.getSealPassword(pinBytes("11112222"), 8, sealStoredHex(kPin, kSealClear), other));
    EXPECT_EQ(session(5).loginPassword, lower(other));
    EXPECT_NE(session(5).loginPassword, password);
}

TEST_F(RemoteLogin, SealSessionRefused)
{
    load();
    // A PIN that decrypts another password: the service's WrongPswd (14).
    EXPECT_EQ(login(4, "99999999"), CKR_PIN_INCORRECT);
    EXPECT_EQ(manager.lastError, 14u);
    EXPECT_EQ(session(4).pinState, 2);
    EXPECT_EQ(session(5).pinState, 2);
    expectLoggedIn({4, 5}, false);
    EXPECT_TRUE(slot(kJPelt).sessionId.empty());

    // Any other refusal of the service is a general error.
    sealStub->set("fault.CSCreateSignSession", "InternalError");
    EXPECT_EQ(login(4, kPin), CKR_GENERAL_ERROR);
    EXPECT_EQ(manager.lastError, 7u);
    sealStub->clear("fault.CSCreateSignSession");

    // No signed authentication token: refused before any call.
    std::filesystem::remove(dir.file("QuenzelCloudShered"));
    const std::size_t sent = sealStub->requestCount();
    EXPECT_EQ(login(4, kPin), CKR_GENERAL_ERROR);
    EXPECT_EQ(manager.lastError, 10u);
    EXPECT_EQ(sealStub->requestCount(), sent);
}

TEST_F(RemoteLogin, SealPasswordThatCannotBeDecrypted)
{
    load("not hexadecimal");
    EXPECT_EQ(login(4, kPin), CKR_GENERAL_ERROR);
    EXPECT_EQ(sealStub->requestCount(), 0u);
    EXPECT_EQ(session(4).pinState, 0);
    expectLoggedIn({4, 5}, false);
    EXPECT_EQ(log().find("not hexadecimal"), std::string::npos);
}

TEST_F(RemoteLogin, SealLoginWithoutASealService)
{
    load();
    // No seal service, as when its address was refused.
    manager.sealService.reset();
    ASSERT_EQ(login(4, kPin), CKR_OK);
    EXPECT_EQ(sealStub->requestCount(), 0u);
    EXPECT_TRUE(slot(kJPelt).sessionId.empty());
    EXPECT_EQ(session(5).loginPassword, lower(hexOf(kSealClear)));
    expectLoggedIn({4, 5}, true);
}

TEST_F(RemoteLogin, LogoutPerKind)
{
    load();
    ASSERT_EQ(login(1, kPin), CKR_OK);
    ASSERT_EQ(login(4, kPin), CKR_OK);

    // zVera: the sessions stay logged in and the server session open.
    EXPECT_EQ(manager.logout(2), CKR_OK);
    expectLoggedIn({1, 2}, true);
    EXPECT_EQ(slot(kZVera).sessionId, "hsm-internal-0001");
    EXPECT_EQ(signStub->requestCount("closeSignSession"), 0u);

    // jPelt: the seal session closes and only that slot's sessions log out.
    EXPECT_EQ(manager.logout(5), CKR_OK);
    const auto closed = sealStub->requests("CSCloseSignSession");
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0].field("sessionId"), "seal-session-1");
    EXPECT_TRUE(slot(kJPelt).sessionId.empty());
    expectLoggedIn({4, 5}, false);
    EXPECT_EQ(session(4).pinState, 1);
    expectLoggedIn({1, 2}, true);

    // A close the service refuses still ends the session here.
    ASSERT_EQ(login(4, kPin), CKR_OK);
    sealStub->set("fault.CSCloseSignSession", "NoSignContext");
    EXPECT_EQ(manager.logout(4), CKR_OK);
    EXPECT_TRUE(slot(kJPelt).sessionId.empty());
    expectLoggedIn({4, 5}, false);
    EXPECT_NE(log().find("Unable to close sign server sessions"), std::string::npos);
}

// C_CloseAllSessions ends a seal session at the service but leaves a sign
// session open for the next login.
TEST_F(RemoteLogin, CloseAllSessionsPerKind)
{
    load();
    signStub->set("hsmId", "internal-0001");
    ASSERT_EQ(login(1, kPin), CKR_OK);
    ASSERT_EQ(login(4, kPin), CKR_OK);

    EXPECT_EQ(manager.closeAllSession(kZVera), CKR_OK);
    EXPECT_EQ(signStub->requestCount("closeSignSession"), 0u);
    EXPECT_EQ(slot(kZVera).sessionId, "internal-0001");

    EXPECT_EQ(manager.closeAllSession(kJPelt), CKR_OK);
    const auto closed = sealStub->requests("CSCloseSignSession");
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0].field("sessionId"), "seal-session-1");
    EXPECT_TRUE(slot(kJPelt).sessionId.empty());

    // A new session on the zVera slot logs in with the same PIN without a new acceptance.
    open(6, kZVera, true);
    ASSERT_EQ(login(6, kPin), CKR_OK);
    EXPECT_EQ(signStub->requestCount("openSignSession"), 1u);
    expectLoggedIn({6}, true);
}

// The product's road: a zVera login and logout over the engine's TLS, the
// service trusted through the remote-token file's TLS_CERT.
TEST(RemoteLoginTls, SignSessionOverTheEnginesTls)
{
    std::string why;
    auto stub = cloudtest::startStub<cloudtest::SignSessionServiceStub>(why);
    if (!stub) GTEST_SKIP() << why;
    stub->set("statuses", "AWAITING_ACCEPTANCE,OPEN");
    orvalis::test::TempDir dir;
    const std::string crt = accountCrt(stub->accountKey());
    std::ofstream(dir.file("quenzelCloud.ini"))
        << "[KalvexCloud]\nNO_NET = 1\n[CloudProxy]\nUSE_PROXY_FROM_SYSTEM = \"0\"\n[zVera]\nURL = \""
        << stub->address() << "\"\nTLS_CERT = \"" << tls_test::TestPki::get().ca.certPem.string()
        << "\"\n[[zVeraToken]]\nDEV_ID = \"dev-zvera\"\nCRT = \"" << crt << "\"\n";

    CPkcs11ColudManager manager;
    FakeWait wait;
    wait.attach(manager);
    ASSERT_TRUE(manager.reload(dir.file("quenzelCloud.ini").string()));
    ASSERT_NE(manager.signTlsCtx, nullptr);
    if (!manager.signService)
        manager.signService = std::make_unique<quenzelcloud::ZVeraServiceManager>(
            manager.signTlsCtx, stub->address().c_str(), quenzelcloud::ProxySettings());
    manager.getSlotList(0);
    CK_STATE state = CKS_RO_PUBLIC_SESSION;
    manager.addSession(1, 0, state, CKF_SERIAL_SESSION, 0);

    ASSERT_EQ(manager.login(1, CKU_USER, pinBytes(kPin), unsignedOf(kPin)), CKR_OK);
    EXPECT_EQ(stub->requestCount("getSignSession"), 2u);
    EXPECT_EQ(wait.sleeps.size(), 1u);
    ASSERT_NE(manager.findSlot(0), nullptr);
    EXPECT_EQ(manager.findSlot(0)->sessionId, "hsm-internal-0001");
    EXPECT_EQ(manager.sessions.at(1).info.state, CKS_RO_USER_FUNCTIONS);
    EXPECT_EQ(manager.logout(1), CKR_OK);
    EXPECT_EQ(stub->requestCount("closeSignSession"), 0u);
}

// A service that takes the connection and never answers, not even the TLS
// handshake: the engine's network time-out ends the login as a connection
// failure, never as a wrong PIN, and the slot's sessions stay as they were.
TEST(RemoteLoginTls, SilentServiceIsADeviceError)
{
    orvalis::test::SilentListener silent;
    const std::string url = "https://127.0.0.1:" + std::to_string(silent.port()) + "/ws/zVera";
    orvalis::test::TempDir dir;
    const auto &account = cloudtest::stubAccountKey(cloudtest::StubKey::Rsa2048);
    std::ofstream(dir.file("quenzelCloud.ini"))
        << "[KalvexCloud]\nNO_NET = 1\n[CloudProxy]\nUSE_PROXY_FROM_SYSTEM = \"0\"\n[zVera]\nURL = \"" << url
        << "\"\nTLS_CERT = \"" << tls_test::TestPki::get().ca.certPem.string()
        << "\"\n[[zVeraToken]]\nDEV_ID = \"dev-zvera\"\nCRT = \"" << accountCrt(account) << "\"\n";

    CPkcs11ColudManager manager;
    FakeWait wait;
    wait.attach(manager);
    ASSERT_TRUE(manager.reload(dir.file("quenzelCloud.ini").string()));
    ASSERT_NE(manager.signTlsCtx, nullptr);
    // A short network time-out, taken by a service manager made after it.
    manager.signTlsCtx->netManager.timeoutMs = 1000;
    manager.signService =
        std::make_unique<quenzelcloud::ZVeraServiceManager>(manager.signTlsCtx, url.c_str(), quenzelcloud::ProxySettings());
    manager.getSlotList(0);
    CK_STATE state = CKS_RO_PUBLIC_SESSION;
    manager.addSession(1, 0, state, CKF_SERIAL_SESSION, 0);

    EXPECT_EQ(manager.login(1, CKU_USER, pinBytes(kPin), unsignedOf(kPin)), CKR_DEVICE_ERROR);
    const CloudSession &session = manager.sessions.at(1);
    EXPECT_EQ(session.pinState, 0);
    EXPECT_EQ(session.userType, -1);
    EXPECT_EQ(session.info.state, CKS_RO_PUBLIC_SESSION);
    EXPECT_TRUE(manager.findSlot(0)->sessionId.empty());
    EXPECT_TRUE(manager.lastSignPin.empty());
}

}  // namespace
