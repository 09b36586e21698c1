// The module loaded in the test's own process over an IAS-ECC card model
// served by vpcd through a real pcscd: finalised and initialised again,
// unloaded and loaded again, and the vendor unblock of a blocked user PIN.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "card_models.h"
#include "libsmartcard/tests/pcscd_fixture.h"
#include "opened_module.h"

namespace {

using moduletest::OpenedModule;

constexpr const char *kLabel = "Karta IAS";
constexpr const char *kPuk = "87654321";
constexpr std::uint8_t kPukReference = 0x02;

CK_UTF8CHAR *utf8(const char *text) { return reinterpret_cast<CK_UTF8CHAR *>(const_cast<char *>(text)); }
CK_ULONG lengthOf(const char *text) { return static_cast<CK_ULONG>(std::strlen(text)); }

class CardInProcess : public cardtest::PcscdTest {
public:
    // A read-only session on the card's token of an initialised module.
    static CK_SESSION_HANDLE openSession(OpenedModule &module)
    {
        const CK_SLOT_ID slot = module.SlotOfToken(kLabel);
        EXPECT_NE(slot, CK_UNAVAILABLE_INFORMATION) << "no token of the card";
        CK_SESSION_HANDLE session = CK_INVALID_HANDLE;
        if (slot != CK_UNAVAILABLE_INFORMATION) {
            EXPECT_EQ(module->C_OpenSession(slot, CKF_SERIAL_SESSION, nullptr, nullptr, &session), CKR_OK);
        }
        return session;
    }

protected:
    void SetUp() override
    {
        cardtest::PcscdTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ::setenv("KALVEX_PKCS11_PKCS15_FLAGS", "0x1600", 1);
        // The card is in the reader when the module first looks.
        ASSERT_EQ(connectCard(card.model).status, SC_OK);
    }
    void TearDown() override
    {
        ::unsetenv("KALVEX_PKCS11_PKCS15_FLAGS");
        cardtest::PcscdTest::TearDown();
    }

    static CK_RV login(OpenedModule &module, CK_SESSION_HANDLE session, const char *pin)
    {
        return module->C_Login(session, CKU_USER, utf8(pin), lengthOf(pin));
    }
    // The token, a user login and the card's data object "Notatka".
    static void expectCardServes(OpenedModule &module)
    {
        const CK_SESSION_HANDLE session = openSession(module);
        ASSERT_NE(session, CK_INVALID_HANDLE);
        EXPECT_EQ(login(module, session, "1234"), CKR_OK);
        CK_OBJECT_CLASS dataClass = CKO_DATA;
        CK_ATTRIBUTE search{CKA_CLASS, &dataClass, sizeof dataClass};
        ASSERT_EQ(module->C_FindObjectsInit(session, &search, 1), CKR_OK);
        CK_OBJECT_HANDLE object = CK_INVALID_HANDLE;
        CK_ULONG found = 0;
        EXPECT_EQ(module->C_FindObjects(session, &object, 1, &found), CKR_OK);
        EXPECT_EQ(module->C_FindObjectsFinal(session), CKR_OK);
        ASSERT_EQ(found, 1u);
        char value[32] = {};
        CK_ATTRIBUTE read{CKA_VALUE, value, sizeof value - 1};
        EXPECT_EQ(module->C_GetAttributeValue(session, object, &read, 1), CKR_OK);
        EXPECT_EQ(std::string(value), "zawartosc");
        EXPECT_EQ(module->C_Logout(session), CKR_OK);
    }

    cardmodels::IasWithApplication card;
};

TEST_F(CardInProcess, FinalizedAndInitialisedAgainWithoutUnloading)
{
    OpenedModule module(CARD_MODULE);
    ASSERT_TRUE(module.Usable());
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(module->C_Initialize(nullptr), CKR_OK);
        ASSERT_NO_FATAL_FAILURE(expectCardServes(module));
        // Finalised with a session open and logged in.
        const CK_SESSION_HANDLE open = openSession(module);
        EXPECT_EQ(login(module, open, "1234"), CKR_OK);
        ASSERT_EQ(module->C_Finalize(nullptr), CKR_OK);
        CK_SESSION_INFO info{};
        EXPECT_EQ(module->C_GetSessionInfo(open, &info), CKR_CRYPTOKI_NOT_INITIALIZED);
    }
}

TEST_F(CardInProcess, UnloadedAndLoadedAgain)
{
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        OpenedModule module(CARD_MODULE);
        ASSERT_TRUE(module.Usable());
        ASSERT_EQ(module->C_Initialize(nullptr), CKR_OK);
        ASSERT_NO_FATAL_FAILURE(expectCardServes(module));
        // The last round ends without C_Finalize: the unload finalises.
        if (round < 2) {
            EXPECT_EQ(module->C_Finalize(nullptr), CKR_OK);
        }
    }
    OpenedModule module(CARD_MODULE);
    ASSERT_TRUE(module.Usable());
    ASSERT_EQ(module->C_Initialize(nullptr), CKR_OK);
    ASSERT_NO_FATAL_FAILURE(expectCardServes(module));
    EXPECT_EQ(module->C_Finalize(nullptr), CKR_OK);
}

// An initialised module's read-only session on the card that nobody logged
// in to, the user PIN of its vendor PIN list and the vendor PIN calls.
struct UserPinCalls {
    CK_KALVEX_PKCS11_GetPinStatus status = nullptr;
    CK_KALVEX_PKCS11_UnblockPin unblock = nullptr;
    CK_SESSION_HANDLE session = CK_INVALID_HANDLE;
    CK_ULONG pin = 0;

    void open(OpenedModule &module)
    {
        const auto pinList = module.symbol<CK_KALVEX_PKCS11_GetPinList>("KALVEX_PKCS11_GetPinList");
        status = module.symbol<CK_KALVEX_PKCS11_GetPinStatus>("KALVEX_PKCS11_GetPinStatus");
        unblock = module.symbol<CK_KALVEX_PKCS11_UnblockPin>("KALVEX_PKCS11_UnblockPin");
        ASSERT_TRUE(pinList && status && unblock);
        ASSERT_EQ(module->C_Initialize(nullptr), CKR_OK);
        session = CardInProcess::openSession(module);
        ASSERT_NE(session, CK_INVALID_HANDLE);
        CK_ULONG pins[4] = {};
        CK_ULONG count = 4;
        ASSERT_EQ(pinList(session, pins, &count), CKR_OK);
        ASSERT_GE(count, 1u);
        pin = pins[0];
    }
    CK_ULONG pinStatus() const
    {
        CK_ULONG value = 0;
        EXPECT_EQ(status(session, pin, &value), CKR_OK);
        return value;
    }
    CK_RV unblockWith(const char *puk, const char *newPin) const
    {
        return unblock(session, pin, utf8(puk), lengthOf(puk), utf8(newPin), lengthOf(newPin));
    }
};

// The user PIN blocked by wrong tries, a refused PUK counted by the card,
// then the PIN unblocked with the PUK.
TEST_F(CardInProcess, BlockedPinUnblockedWithThePuk)
{
    OpenedModule module(CARD_MODULE);
    ASSERT_TRUE(module.Usable());
    UserPinCalls user;
    ASSERT_NO_FATAL_FAILURE(user.open(module));
    const CK_SESSION_HANDLE session = user.session;

    EXPECT_EQ(login(module, session, "0000"), CKR_PIN_INCORRECT);
    EXPECT_EQ(login(module, session, "0000"), CKR_PIN_INCORRECT);
    EXPECT_EQ(user.pinStatus(), CKS_KALVEX_PIN_LAST_TRY);
    const CK_RV last = login(module, session, "0000");
    EXPECT_TRUE(last == CKR_PIN_INCORRECT || last == CKR_PIN_LOCKED) << last;
    EXPECT_EQ(login(module, session, "1234"), CKR_PIN_LOCKED);
    EXPECT_EQ(user.pinStatus(), CKS_KALVEX_PIN_BLOCKED);

    // A wrong PUK is refused and costs one of its tries; the PIN stays blocked.
    EXPECT_EQ(user.unblockWith("00000000", "5678"), CKR_PIN_INCORRECT);
    EXPECT_EQ(card.model.triesLeft(kPukReference), 2);
    EXPECT_EQ(user.pinStatus(), CKS_KALVEX_PIN_BLOCKED);

    ASSERT_EQ(user.unblockWith(kPuk, "5678"), CKR_OK);
    EXPECT_EQ(card.model.triesLeft(kPukReference), 3);
    EXPECT_EQ(user.pinStatus(), CKS_KALVEX_PIN_3_TRIES);
    EXPECT_EQ(login(module, session, "1234"), CKR_PIN_INCORRECT);
    EXPECT_EQ(login(module, session, "5678"), CKR_OK);
    EXPECT_EQ(module->C_Finalize(nullptr), CKR_OK);
}

// A PUK whose tries ran out unblocks nothing, not even with its right value.
TEST_F(CardInProcess, PukWithoutTriesLeftUnblocksNothing)
{
    OpenedModule module(CARD_MODULE);
    ASSERT_TRUE(module.Usable());
    UserPinCalls user;
    ASSERT_NO_FATAL_FAILURE(user.open(module));
    for (int i = 0; i < 3; ++i) login(module, user.session, "0000");
    for (int i = 0; i < 3; ++i) {
        const CK_RV rv = user.unblockWith("00000000", "5678");
        EXPECT_TRUE(rv == CKR_PIN_INCORRECT || rv == CKR_PIN_LOCKED) << i << " " << rv;
    }
    EXPECT_EQ(card.model.triesLeft(kPukReference), 0);
    EXPECT_EQ(user.unblockWith(kPuk, "5678"), CKR_PIN_LOCKED);
    EXPECT_EQ(login(module, user.session, "5678"), CKR_PIN_LOCKED);
    EXPECT_EQ(module->C_Finalize(nullptr), CKR_OK);
}

}  // namespace
