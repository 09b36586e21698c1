/*
 * Drives session handling through the ModuleTest fixture and its software token: opening and
 * closing, login state, PIN changes, session info and trace output. Each case calls initialize()
 * itself, since session calls made before it are expected to fail with
 * CKR_CRYPTOKI_NOT_INITIALIZED. Results are checked from two sides, the return code of the
 * application call and the token's own fields such as openSessions, triesLeft and presenceCalls.
 * Handles are compared with literal numbers, so the order of the open() calls inside a case is
 * part of what it checks.
 */
#include <fstream>
#include <thread>

#include "libsmartcard/sc_trace.h"
#include "module_fixture.h"
#include "testsupport/tempdir.h"

namespace {

// EXPECT is used because ASSERT needs a void function. If the query fails, the zeroed info gives
// state 0, which equals CKS_RO_PUBLIC_SESSION, so only the recorded expectation tells a failure
// from a public session.
CK_STATE stateOf(CPkcs11App &app, CK_SESSION_HANDLE h)
{
    CK_SESSION_INFO info{};
    EXPECT_EQ(app.GetSessionInfo(h, &info), CKR_OK);
    return info.state;
}

TEST_F(ModuleTest, OpenSessionFlagsAndHandles)
{
    CK_SESSION_HANDLE h = 0;
    EXPECT_EQ(app->OpenSession(0, CKF_SERIAL_SESSION, nullptr, nullptr, &h), CKR_CRYPTOKI_NOT_INITIALIZED);
    initialize();
    EXPECT_EQ(app->OpenSession(0, 0, nullptr, nullptr, &h), CKR_SESSION_PARALLEL_NOT_SUPPORTED);
    // Bit 0x8 is neither CKF_RW_SESSION (0x2) nor CKF_SERIAL_SESSION (0x4); one unknown bit spoils
    // the request even with the serial bit set.
    EXPECT_EQ(app->OpenSession(0, CKF_SERIAL_SESSION | 0x8, nullptr, nullptr, &h), CKR_ARGUMENTS_BAD);
    EXPECT_EQ(app->OpenSession(0, CKF_SERIAL_SESSION, nullptr, nullptr, nullptr), CKR_ARGUMENTS_BAD);
    EXPECT_EQ(app->OpenSession(4, CKF_SERIAL_SESSION, nullptr, nullptr, &h), CKR_SLOT_ID_INVALID);

    EXPECT_EQ(open(), 1u);
    EXPECT_EQ(open(), 2u);
    // A read-only session counts in openSessions but not in openRwSessions, hence 3 and 2 below.
    EXPECT_EQ(open(0, CKF_SERIAL_SESSION), 3u);
    EXPECT_EQ(token()->openSessions, 3u);
    EXPECT_EQ(token()->openRwSessions, 2u);
    ASSERT_EQ(app->CloseSession(2), CKR_OK);
    EXPECT_EQ(app->CloseSession(2), CKR_SESSION_HANDLE_INVALID);
    // Handle 2 was just freed but is not handed out again, so a stale handle cannot come to name a
    // newer session.
    EXPECT_EQ(open(), 4u);
    EXPECT_EQ(app->CloseAllSessions(0), CKR_OK);
    EXPECT_EQ(token()->openSessions, 0u);
    EXPECT_EQ(app->CloseSession(1), CKR_SESSION_HANDLE_INVALID);

    // The limit is set after CloseAllSessions, so counting starts from zero: the first read/write
    // session fills it, the second is refused, and a read-only one still opens because it does not
    // count.
    token()->maxRwSessions = 1;
    open();
    EXPECT_EQ(app->OpenSession(0, CKF_SERIAL_SESSION | CKF_RW_SESSION, nullptr, nullptr, &h), CKR_SESSION_COUNT);
    EXPECT_EQ(app->OpenSession(0, CKF_SERIAL_SESSION, nullptr, nullptr, &h), CKR_OK);
}

TEST_F(ModuleTest, LoginMovesEverySessionOfTheSlot)
{
    initialize();
    const CK_SESSION_HANDLE rw = open();
    const CK_SESSION_HANDLE ro = open(0, CKF_SERIAL_SESSION);
    EXPECT_EQ(app->Login(rw, 3, nullptr, 0), CKR_USER_TYPE_INVALID);
    EXPECT_EQ(login(99), CKR_SESSION_HANDLE_INVALID);
    // The open read-only session blocks the SO login, whatever the PIN.
    EXPECT_EQ(login(rw, "87654321", CKU_SO), CKR_SESSION_READ_ONLY_EXISTS);
    // A null PIN with a length is the caller's fault; the token never sees it.
    EXPECT_EQ(app->Login(rw, CKU_USER, nullptr, 4), CKR_ARGUMENTS_BAD);
    EXPECT_EQ(token()->userPin.triesLeft, 3u);
    EXPECT_EQ(login(rw, "0000"), CKR_PIN_INCORRECT);
    EXPECT_EQ(token()->userPin.triesLeft, 2u);
    // Logging in through the read-only handle moves both sessions to the user state, and the
    // success puts the try counter back from 2 to 3.
    ASSERT_EQ(login(ro), CKR_OK);
    EXPECT_EQ(token()->userPin.triesLeft, 3u);
    EXPECT_EQ(stateOf(*app, rw), CKS_RW_USER_FUNCTIONS);
    EXPECT_EQ(stateOf(*app, ro), CKS_RO_USER_FUNCTIONS);
    EXPECT_EQ(login(rw), CKR_USER_ALREADY_LOGGED_IN);
    EXPECT_EQ(login(rw, "87654321", CKU_SO), CKR_USER_ANOTHER_ALREADY_LOGGED_IN);
    // A session opened after the login starts in the user state, because the login belongs to the
    // slot and not to a handle.
    EXPECT_EQ(open(), 3u);
    EXPECT_EQ(stateOf(*app, 3), CKS_RW_USER_FUNCTIONS);

    ASSERT_EQ(app->Logout(rw), CKR_OK);
    EXPECT_EQ(stateOf(*app, ro), CKS_RO_PUBLIC_SESSION);
    EXPECT_EQ(stateOf(*app, 3), CKS_RW_PUBLIC_SESSION);

    // The SO: read-only sessions are refused while it is logged in.
    ASSERT_EQ(app->CloseSession(ro), CKR_OK);
    // With ro closed only the read/write sessions 1 and 3 remain, so the login refused earlier now
    // goes through.
    ASSERT_EQ(login(rw, "87654321", CKU_SO), CKR_OK);
    EXPECT_EQ(stateOf(*app, rw), CKS_RW_SO_FUNCTIONS);
    CK_SESSION_HANDLE h = 0;
    EXPECT_EQ(app->OpenSession(0, CKF_SERIAL_SESSION, nullptr, nullptr, &h), CKR_SESSION_READ_WRITE_SO_EXISTS);
    EXPECT_EQ(stateOf(*app, open()), CKS_RW_SO_FUNCTIONS);
}

TEST_F(ModuleTest, ClosingTheLastSessionLogsOut)
{
    initialize();
    const CK_SESSION_HANDLE h = open();
    ASSERT_EQ(login(h), CKR_OK);
    ASSERT_EQ(app->CloseSession(h), CKR_OK);
    EXPECT_EQ(token()->GetLoggedInUser(), CPkcs11Token::kNoUser);
    // Had the login outlived its last session, this new one would start in CKS_RO_USER_FUNCTIONS.
    EXPECT_EQ(stateOf(*app, open(0, CKF_SERIAL_SESSION)), CKS_RO_PUBLIC_SESSION);
}

TEST_F(ModuleTest, WrongPinsLockThePin)
{
    initialize();
    const CK_SESSION_HANDLE h = open();
    EXPECT_EQ(login(h, "1111"), CKR_PIN_INCORRECT);
    EXPECT_EQ(login(h, "2222"), CKR_PIN_INCORRECT);
    // The third miss uses up the last of three tries and already answers "locked" instead of
    // "incorrect"; after it even the right PIN is refused.
    EXPECT_EQ(login(h, "3333"), CKR_PIN_LOCKED);
    EXPECT_EQ(login(h), CKR_PIN_LOCKED);
}

TEST_F(ModuleTest, PinChangesAndInitialisation)
{
    initialize();
    const CK_SESSION_HANDLE rw = open();
    const CK_SESSION_HANDLE ro = open(0, CKF_SERIAL_SESSION);
    CK_UTF8CHAR oldPin[] = "1234", newPin[] = "5678";
    EXPECT_EQ(app->SetPIN(ro, oldPin, 4, newPin, 4), CKR_SESSION_READ_ONLY);
    ASSERT_EQ(app->SetPIN(rw, oldPin, 4, newPin, 4), CKR_OK);
    EXPECT_EQ(login(rw), CKR_PIN_INCORRECT);
    ASSERT_EQ(login(rw, "5678"), CKR_OK);
    // A user login is not enough for InitPIN, which wants the SO.
    EXPECT_EQ(app->InitPIN(rw, oldPin, 4), CKR_USER_NOT_LOGGED_IN);
    // Both steps must come before the SO login: a standing user login or an open read-only session
    // would each make it fail.
    app->Logout(rw);
    app->CloseSession(ro);
    ASSERT_EQ(login(rw, "87654321", CKU_SO), CKR_OK);
    ASSERT_EQ(app->InitPIN(rw, oldPin, 4), CKR_OK);
    EXPECT_EQ(token()->userPin.value, "1234");

    CK_UTF8CHAR so[] = "87654321";
    CK_UTF8CHAR label[32] = {};
    EXPECT_EQ(app->InitToken(0, nullptr, 0, label), CKR_ARGUMENTS_BAD);
    // The open session is reported while rw still exists; only after CloseAllSessions does the
    // same call get as far as CKR_FUNCTION_NOT_SUPPORTED.
    EXPECT_EQ(app->InitToken(0, so, 8, label), CKR_SESSION_EXISTS);
    EXPECT_EQ(app->InitToken(7, so, 8, label), CKR_SLOT_ID_INVALID);
    app->CloseAllSessions(0);
    EXPECT_EQ(app->InitToken(0, so, 8, label), CKR_FUNCTION_NOT_SUPPORTED);
}

TEST_F(ModuleTest, SessionInfoAsksTheTokenAtMostOnceASecond)
{
    initialize();
    const CK_SESSION_HANDLE h = open();
    EXPECT_EQ(app->GetSessionInfo(h, nullptr), CKR_ARGUMENTS_BAD);
    // The null pointer is reported ahead of the unknown handle.
    EXPECT_EQ(app->GetSessionInfo(77, nullptr), CKR_ARGUMENTS_BAD);
    CK_SESSION_INFO info{};
    EXPECT_EQ(app->GetSessionInfo(77, &info), CKR_SESSION_HANDLE_INVALID);
    // Taken after the failing calls, so they cannot disturb the count. The first query asks the
    // token (before + 1), the one 300 ms later does not, and the one after a further 1100 ms asks
    // again (before + 2).
    const int before = token()->presenceCalls;
    ASSERT_EQ(app->GetSessionInfo(h, &info), CKR_OK);
    EXPECT_EQ(info.slotID, 0u);
    EXPECT_EQ(info.flags, CKF_SERIAL_SESSION | CKF_RW_SESSION);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(app->GetSessionInfo(h, &info), CKR_OK);
    EXPECT_EQ(token()->presenceCalls, before + 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    ASSERT_EQ(app->GetSessionInfo(h, &info), CKR_OK);
    EXPECT_EQ(token()->presenceCalls, before + 2);

    // A card that went away closes every session of its slot.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    // The pause above lets the one-second window run out, so the next GetSessionInfo asks the
    // token and notices that the card is gone.
    const CK_SESSION_HANDLE other = open();
    token()->presence = CKR_TOKEN_NOT_PRESENT;
    EXPECT_EQ(app->GetSessionInfo(h, &info), CKR_SESSION_CLOSED);
    EXPECT_EQ(app->CloseSession(other), CKR_SESSION_HANDLE_INVALID);
}

TEST_F(ModuleTest, RemovedDeviceClosesTheSlotSessions)
{
    initialize();
    const CK_SESSION_HANDLE a = open();
    const CK_SESSION_HANDLE b = open();
    ASSERT_EQ(login(a), CKR_OK);
    token()->presence = CKR_DEVICE_REMOVED;
    // The loss is noticed through b, yet a is closed and the login dropped as well.
    EXPECT_EQ(app->Logout(b), CKR_DEVICE_REMOVED);
    EXPECT_EQ(app->CloseSession(a), CKR_SESSION_HANDLE_INVALID);
    EXPECT_EQ(token()->GetLoggedInUser(), CPkcs11Token::kNoUser);
    EXPECT_EQ(token()->openSessions, 0u);
}

TEST_F(ModuleTest, FinalizeClosesEverySession)
{
    initialize();
    open();
    ASSERT_EQ(login(open()), CKR_OK);
    ASSERT_EQ(app->Finalize(nullptr), CKR_OK);
    EXPECT_FALSE(app->IsInitialized());
    initialize();
    EXPECT_EQ(app->CloseSession(1), CKR_SESSION_HANDLE_INVALID);
    // Numbering starts again at 1 after a restart, unlike after closing sessions in a running
    // module.
    EXPECT_EQ(open(), 1u);
}

TEST_F(ModuleTest, TraceLinesOfSlotsAndSessions)
{
    orvalis::test::TempDir dir;
    const std::string file = dir.file("trace.log").string();
    // Tracing must be on before initialize(), or the slot list lines looked for below would be
    // missing.
    ASSERT_EQ(setCardTraceFile(file.c_str()), 0);
    app->Log().SetEnabled(true);
    initialize();
    const CK_SESSION_HANDLE h = open();
    ASSERT_EQ(login(h), CKR_OK);
    CK_SESSION_INFO info;
    ASSERT_EQ(app->GetSessionInfo(h, &info), CKR_OK);
    // Five milliseconds stay well inside the one-second window, so the second query produces the
    // "NO TOKEN QUERY" line.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(app->GetSessionInfo(h, &info), CKR_OK);
    stopCardTrace();

    std::ifstream in(file);
    std::string all, said, line;
    while (std::getline(in, line)) {
        all += line + "\n";
        // What a line says, without the stamp, process and thread ids before it.
        const std::size_t text = line.find("]: ");
        // The offset 3 skips "]: " itself. Without the cut, a time stamp or process id that
        // happened to contain the PIN's digits would fail the search for the PIN at the end.
        said += (text == std::string::npos ? line : line.substr(text + 3)) + "\n";
    }
    for (const char *text : {"SCard Manager: InitSlots() [starting] <CKR_OK> Initializing slot list",
                             "Slots refreshed, have 1 slots: <unassigned id>@Reader A[#0]",
                             "Initialized slot list, have 1 slots",
                             "PKCS#11: C_GetSessionInfo() [inside]   <CKR_OK> QUERY TOKEN: initial check",
                             "NO TOKEN QUERY: diff = "})
        EXPECT_NE(all.find(text), std::string::npos) << text << "\n" << all;
    EXPECT_EQ(said.find("1234"), std::string::npos) << all;  // the PIN
}

}  // namespace
