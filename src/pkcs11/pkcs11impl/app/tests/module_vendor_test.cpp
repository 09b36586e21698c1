// The card line's vendor members of the application object over a software
// token: PIN list order, PIN information and status, PIN changes, token data,
// the qualified part and card initialisation by reader name.

#include <cstring>
#include <string>

#include "module_fixture.h"

namespace {

// The module's calls take non-const byte pointers, so the cast drops const from string literals.
// This holds only for input arguments: writing through the result would be undefined behaviour.
CK_BYTE *bytes(const char *text) { return reinterpret_cast<CK_BYTE *>(const_cast<char *>(text)); }
// Counts the characters without the terminator, as the PIN arguments expect.
CK_ULONG length(const char *text) { return static_cast<CK_ULONG>(std::strlen(text)); }

}  // namespace

class VendorTest : public ModuleTest {
protected:
    // The handles of the token's user and SO PINs as the PIN list gives them.
    void pins(CK_SESSION_HANDLE h, CK_ULONG *user, CK_ULONG *so)
    {
        // Relies on the user PIN being listed first, which the first test below checks on its own.
        // If the call fails, ASSERT returns early and the caller's variables keep the zeros they
        // started with.
        CK_ULONG list[2] = {0, 0};
        CK_ULONG count = 2;
        ASSERT_EQ(app->KALVEX_PKCS11_GetPinList(h, list, &count), CKR_OK);
        *user = list[0];
        *so = list[1];
    }
};

TEST_F(VendorTest, PinListPutsTheUserPinFirstAndFollowsTheLengthConvention)
{
    CK_ULONG count = 0;
    EXPECT_EQ(app->KALVEX_PKCS11_GetPinList(1, nullptr, &count), CKR_CRYPTOKI_NOT_INITIALIZED);
    initialize();
    const CK_SESSION_HANDLE h = open();
    EXPECT_EQ(app->KALVEX_PKCS11_GetPinList(h, nullptr, nullptr), CKR_ARGUMENTS_BAD);
    // A handle that was never given out; the session is looked up even when only the count is
    // asked for.
    EXPECT_EQ(app->KALVEX_PKCS11_GetPinList(h + 40, nullptr, &count), CKR_SESSION_HANDLE_INVALID);

    ASSERT_EQ(app->KALVEX_PKCS11_GetPinList(h, nullptr, &count), CKR_OK);
    EXPECT_EQ(count, 2u);
    CK_ULONG list[3] = {0, 0, 0xAA};
    // One entry is too few for two PINs. The call reports the needed count and writes no partial
    // list, so list[0] is still 0.
    count = 1;
    EXPECT_EQ(app->KALVEX_PKCS11_GetPinList(h, list, &count), CKR_BUFFER_TOO_SMALL);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(list[0], 0u);
    // With room for three, only two entries are written; the 0xAA placed in the third must
    // survive.
    count = 3;
    ASSERT_EQ(app->KALVEX_PKCS11_GetPinList(h, list, &count), CKR_OK);
    EXPECT_EQ(count, 2u);
    // The token lists its SO PIN first; the user PIN still leads, each PIN got a handle.
    EXPECT_EQ(list[0], token()->GetHandleOfObject(token()->userPin.object.get()));
    EXPECT_EQ(list[1], token()->GetHandleOfObject(token()->soPin.object.get()));
    EXPECT_NE(list[0], 0u);
    EXPECT_NE(list[1], 0u);
    EXPECT_NE(list[0], list[1]);
    EXPECT_EQ(list[2], 0xAAu);

    // Handles stay the same on the next call.
    CK_ULONG again[2];
    count = 2;
    ASSERT_EQ(app->KALVEX_PKCS11_GetPinList(h, again, &count), CKR_OK);
    EXPECT_EQ(again[0], list[0]);
    EXPECT_EQ(again[1], list[1]);

    // A card changed since the last look closes the slot's sessions.
    token()->changedFlag = true;
    EXPECT_EQ(app->KALVEX_PKCS11_GetPinList(h, nullptr, &count), CKR_SESSION_CLOSED);
    // The call before reported the closing and removed the session, so the same handle is now
    // simply unknown.
    EXPECT_EQ(app->KALVEX_PKCS11_GetPinList(h, nullptr, &count), CKR_SESSION_HANDLE_INVALID);
}

TEST_F(VendorTest, PinInfoFillsThePackedRecord)
{
    initialize();
    const CK_SESSION_HANDLE h = open();
    CK_ULONG user = 0, so = 0;
    pins(h, &user, &so);
    EXPECT_EQ(app->KALVEX_PKCS11_GetPinInfo(h, user, nullptr), CKR_ARGUMENTS_BAD);

    CK_KALVEX_PIN_INFO info;
    // The odd fill pattern makes sure the values checked below come from the call and not from
    // memory that happened to be zero.
    std::memset(&info, 0xEE, sizeof info);
    ASSERT_EQ(app->KALVEX_PKCS11_GetPinInfo(h, user, &info), CKR_OK);
    // EXPECT_EQ takes its arguments by reference, and a packed field cannot be bound to one; the
    // unary plus makes a copy to compare. The size 86 is that of the record without padding, so a
    // change of packing shows up here.
    EXPECT_EQ(+info.structSize, 86u);
    EXPECT_EQ(+info.pinType, CKU_USER);
    // The label is read by length, its ninth character being a padding blank.
    EXPECT_EQ(std::string(reinterpret_cast<char *>(info.label), 9), "User PIN ");
    EXPECT_EQ(+info.minLen, 4);
    EXPECT_EQ(+info.maxLen, 8);
    // Masked, because the PIN may carry other flags as well.
    EXPECT_EQ(+info.flags & CKF_KALVEX_PIN_IS_USER_PIN, CKF_KALVEX_PIN_IS_USER_PIN);
    ASSERT_EQ(app->KALVEX_PKCS11_GetPinInfo(h, so, &info), CKR_OK);
    EXPECT_EQ(+info.protectedBy, CK_KALVEX_PIN_ID_NOT_PROTECTED);
    EXPECT_EQ(app->KALVEX_PKCS11_GetPinInfo(h, 0x7777, &info), CKR_OBJECT_HANDLE_INVALID);
}

TEST_F(VendorTest, PinStatusMapsTheTokenAnswer)
{
    initialize();
    const CK_SESSION_HANDLE h = open();
    CK_ULONG user = 0, so = 0;
    pins(h, &user, &so);
    EXPECT_EQ(app->KALVEX_PKCS11_GetPinStatus(h, user, nullptr), CKR_ARGUMENTS_BAD);

    // One state of the token's user PIN and the answer it must give. The token's fields are set
    // directly, so no failed logins are needed to reach a state.
    struct Row {
        CK_ULONG tries;
        bool initialized;
        CK_RV rv;
        CK_ULONG status;
    };
    // A full counter of 3 is returned as the plain number, while 2 and 0 map to named states. A
    // PIN that is not initialised is reported as such even with three tries left, so that test
    // outranks the counter.
    const Row rows[] = {
        {3, true, CKR_OK, 3},
        {2, true, CKR_OK, CKS_KALVEX_PIN_2_TRIES},
        {0, true, CKR_OK, CKS_KALVEX_PIN_BLOCKED},
        {3, false, CKR_OK, CKS_KALVEX_PIN_NOT_INITIALIZED},
    };
    for (const Row &row : rows) {
        token()->userPin.triesLeft = row.tries;
        token()->userPin.initialized = row.initialized;
        // Reset on every round, so that an answer left over from the row before cannot pass.
        CK_ULONG status = 0x1234;
        EXPECT_EQ(app->KALVEX_PKCS11_GetPinStatus(h, user, &status), row.rv) << row.tries;
        EXPECT_EQ(status, row.status) << row.tries << row.initialized;
    }
    CK_ULONG status = 0;
    EXPECT_EQ(app->KALVEX_PKCS11_GetPinStatus(h, 0x7777, &status), CKR_OBJECT_HANDLE_INVALID);
    // The output is written even though the call fails: a caller who ignores the return code sees
    // "unavailable" and not the 0 it started with.
    EXPECT_EQ(status, CKS_KALVEX_PIN_STATUS_UNAVAILABLE);
    // A token in a state the member cannot use answers with that state.
    token()->presence = CKR_TOKEN_NOT_PRESENT;
    EXPECT_EQ(app->KALVEX_PKCS11_GetPinStatus(h, user, &status), CKR_TOKEN_NOT_PRESENT);
}

TEST_F(VendorTest, PinChangesReachTheToken)
{
    initialize();
    const CK_SESSION_HANDLE h = open();
    CK_ULONG user = 0, so = 0;
    pins(h, &user, &so);

    // The wrong old PIN must leave the stored one alone; the next call, with the right one,
    // depends on it.
    EXPECT_EQ(app->KALVEX_PKCS11_ChangePin(h, user, bytes("0000"), 4, bytes("5678"), 4), CKR_PIN_INCORRECT);
    ASSERT_EQ(app->KALVEX_PKCS11_ChangePin(h, user, bytes("1234"), 4, bytes("5678"), 4), CKR_OK);
    EXPECT_EQ(token()->userPin.value, "5678");

    // Blocked by wrong PINs, unblocked with the SO PIN as PUK.
    while (token()->userPin.triesLeft > 0) login(h, "0000");
    CK_ULONG status = 0;
    // A blocked PIN is a status and not an error, so the query itself still succeeds.
    ASSERT_EQ(app->KALVEX_PKCS11_GetPinStatus(h, user, &status), CKR_OK);
    EXPECT_EQ(status, CKS_KALVEX_PIN_BLOCKED);
    // A wrong PUK does not lift the block; the retry with the right one still has to work.
    EXPECT_EQ(app->KALVEX_PKCS11_UnblockPin(h, user, bytes("wrong"), 5, bytes("4321"), 4), CKR_PIN_INCORRECT);
    // Unblocking does two things at once: it sets the new PIN and gives back all three tries, as
    // the status 3 and the login after it show.
    ASSERT_EQ(app->KALVEX_PKCS11_UnblockPin(h, user, bytes("87654321"), 8, bytes("4321"), 4), CKR_OK);
    ASSERT_EQ(app->KALVEX_PKCS11_GetPinStatus(h, user, &status), CKR_OK);
    EXPECT_EQ(status, 3u);
    EXPECT_EQ(login(h, "4321"), CKR_OK);

    // Six characters lie within the 4 to 8 that the PIN information reports; the single character
    // tried next is below the minimum and gives CKR_PIN_LEN_RANGE.
    ASSERT_EQ(app->KALVEX_PKCS11_InitPin(h, user, nullptr, 0, bytes("246810"), length("246810"), nullptr, 0), CKR_OK);
    EXPECT_EQ(token()->userPin.value, "246810");
    EXPECT_EQ(app->KALVEX_PKCS11_InitPin(h, user, nullptr, 0, bytes("1"), 1, nullptr, 0), CKR_PIN_LEN_RANGE);
    // The old PIN given here is out of date too, so the answer shows that the session handle is
    // checked before the PIN.
    EXPECT_EQ(app->KALVEX_PKCS11_ChangePin(h + 9, user, bytes("1234"), 4, bytes("5678"), 4),
              CKR_SESSION_HANDLE_INVALID);
}

TEST_F(VendorTest, TokenDataFollowsTheLengthConventionAndNeedsReadWrite)
{
    CK_ULONG size = 0;
    // The missing length is reported before the initialisation test.
    EXPECT_EQ(app->KALVEX_PKCS11_GetTokenData(1, CKA_LABEL, nullptr, nullptr), CKR_ARGUMENTS_BAD);
    EXPECT_EQ(app->KALVEX_PKCS11_GetTokenData(1, CKA_LABEL, nullptr, &size), CKR_CRYPTOKI_NOT_INITIALIZED);
    initialize();
    const CK_SESSION_HANDLE ro = open(0, CKF_SERIAL_SESSION);
    const CK_SESSION_HANDLE rw = open();
    // Writing needs a read/write session, but reading does not: the label written through rw is
    // read back through ro below.
    EXPECT_EQ(app->KALVEX_PKCS11_SetTokenData(ro, CKA_LABEL, bytes("abc"), 3), CKR_SESSION_READ_ONLY);
    ASSERT_EQ(app->KALVEX_PKCS11_SetTokenData(rw, CKA_LABEL, bytes("card label"), 10), CKR_OK);

    ASSERT_EQ(app->KALVEX_PKCS11_GetTokenData(ro, CKA_LABEL, nullptr, &size), CKR_OK);
    EXPECT_EQ(size, 10u);
    char buffer[16] = {};
    // Four bytes are too few for the ten of the label; size comes back as 10 and must be set to
    // the buffer's capacity again before the next try.
    size = 4;
    EXPECT_EQ(app->KALVEX_PKCS11_GetTokenData(ro, CKA_LABEL, reinterpret_cast<CK_BYTE *>(buffer), &size),
              CKR_BUFFER_TOO_SMALL);
    EXPECT_EQ(size, 10u);
    size = sizeof buffer;
    ASSERT_EQ(app->KALVEX_PKCS11_GetTokenData(ro, CKA_LABEL, reinterpret_cast<CK_BYTE *>(buffer), &size), CKR_OK);
    // The returned size bounds the string, since the value comes without a terminator.
    EXPECT_EQ(std::string(buffer, size), "card label");

    // Writing is allowed on a card not yet activated, not on one not initialised.
    token()->presence = CKR_KALVEX_CARD_NOT_ACTIVATED;
    EXPECT_EQ(app->KALVEX_PKCS11_SetTokenData(rw, CKA_LABEL, bytes("x"), 1), CKR_OK);
    token()->presence = CKR_KALVEX_CARD_NOT_INITIALIZED;
    EXPECT_EQ(app->KALVEX_PKCS11_SetTokenData(rw, CKA_LABEL, bytes("y"), 1), CKR_TOKEN_NOT_RECOGNIZED);
    // The value of the write that was allowed is still there, so the refused one never reached the
    // stored data.
    EXPECT_EQ(token()->tokenData[CKA_LABEL], "x");
}

TEST_F(VendorTest, QualifiedPartAndTermination)
{
    initialize();
    const CK_SESSION_HANDLE h = open();
    CK_FLAGS flags = 0;
    EXPECT_EQ(app->KALVEX_PKCS11_GetQualifiedPartCharacteristics(0, nullptr, nullptr), CKR_ARGUMENTS_BAD);
    // The "unavailable" slot number has its own answer, CKR_FUNCTION_NOT_SUPPORTED, while an
    // ordinary number without a slot, such as 5, gives CKR_GENERAL_ERROR.
    EXPECT_EQ(app->KALVEX_PKCS11_GetQualifiedPartCharacteristics(CK_UNAVAILABLE_INFORMATION, &flags, nullptr),
              CKR_FUNCTION_NOT_SUPPORTED);
    ASSERT_EQ(app->KALVEX_PKCS11_GetQualifiedPartCharacteristics(0, &flags, nullptr), CKR_OK);
    EXPECT_EQ(flags, CKF_KALVEX_QUAL_SIGGDIR_PRESENT);
    int reserved = 0;
    // A non-null last argument adds the VISIBLE flag to the PRESENT flag reported without it.
    ASSERT_EQ(app->KALVEX_PKCS11_GetQualifiedPartCharacteristics(0, &flags, &reserved), CKR_OK);
    EXPECT_EQ(flags, CKF_KALVEX_QUAL_SIGGDIR_PRESENT | CKF_KALVEX_QUAL_SIGGDIR_VISIBLE);
    EXPECT_EQ(app->KALVEX_PKCS11_GetQualifiedPartCharacteristics(5, &flags, nullptr), CKR_GENERAL_ERROR);

    // The soft token answers "not supported" but records what it was asked, so the next two checks
    // prove that the call got through with its flags unchanged.
    EXPECT_EQ(app->KALVEX_PKCS11_ActivateTokenQualifiedPart(h, 0x31), CKR_FUNCTION_NOT_SUPPORTED);
    EXPECT_EQ(token()->activatedKind, 2u);
    EXPECT_EQ(token()->activatedFlags, 0x31u);

    // An unknown slot is reported as a general error here too, not as CKR_SLOT_ID_INVALID.
    EXPECT_EQ(app->KALVEX_PKCS11_TerminateTokenUsage(5, bytes("1234"), 4), CKR_GENERAL_ERROR);
    EXPECT_EQ(app->KALVEX_PKCS11_TerminateTokenUsage(0, bytes("1234"), 4), CKR_FUNCTION_NOT_SUPPORTED);

    // Only a ready card goes on.
    token()->presence = CKR_KALVEX_CARD_NOT_ACTIVATED;
    // Cleared so that the 0 checked below proves the refused call stopped before the token;
    // otherwise the 2 from the earlier call would still be there.
    token()->activatedKind = 0;
    EXPECT_EQ(app->KALVEX_PKCS11_ActivateTokenQualifiedPart(h, 0), CKR_TOKEN_NOT_RECOGNIZED);
    EXPECT_EQ(token()->activatedKind, 0u);
    EXPECT_EQ(app->KALVEX_PKCS11_GetQualifiedPartCharacteristics(0, &flags, nullptr), CKR_TOKEN_NOT_RECOGNIZED);
    EXPECT_EQ(app->KALVEX_PKCS11_TerminateTokenUsage(0, bytes("1234"), 4), CKR_TOKEN_NOT_RECOGNIZED);
    token()->presence = CKR_TOKEN_NOT_PRESENT;
    EXPECT_EQ(app->KALVEX_PKCS11_TerminateTokenUsage(0, bytes("1234"), 4), CKR_TOKEN_NOT_PRESENT);
    // Finding the card absent has closed the slot's sessions, so h is no longer known. The flags
    // variable can serve as the count because CK_FLAGS is the same type as CK_ULONG.
    EXPECT_EQ(app->KALVEX_PKCS11_GetPinList(h, nullptr, &flags), CKR_SESSION_HANDLE_INVALID);
}

TEST_F(VendorTest, InitializeCardFindsTheReaderByName)
{
    EXPECT_EQ(app->InitializeCard("Reader A", nullptr, 0, "profile"), CKR_CRYPTOKI_NOT_INITIALIZED);
    initialize();
    EXPECT_EQ(app->InitializeCard("Reader B", nullptr, 0, "profile"), CKR_SLOT_ID_INVALID);
    // The error text quotes the name that was asked for, not one of the readers present.
    EXPECT_STREQ(app->GetLastErrorText(), "Reader named 'Reader B' not found");
    // A name longer than the description never matches a shorter reader name.
    const std::string longName = "Reader A" + std::string(70, 'x');
    EXPECT_EQ(app->InitializeCard(longName.c_str(), nullptr, 0, "profile"), CKR_SLOT_ID_INVALID);
    // The name has 8 + 70 = 78 characters, so the cut at 100 changes nothing here and the whole
    // name is expected in the text.
    EXPECT_EQ(std::string(app->GetLastErrorText()), "Reader named '" + longName.substr(0, 100) + "' not found");

    // The soft token cannot initialise from a profile: the result's text.
    EXPECT_EQ(app->InitializeCard("Reader A", nullptr, 0, "profile"), CKR_FUNCTION_NOT_SUPPORTED);
    // The text of the failed search must be gone, replaced by that of the latest result. Comparing
    // with StatusText keeps the test independent of the wording.
    EXPECT_STREQ(app->GetLastErrorText(), CPkcs11App::StatusText(CKR_FUNCTION_NOT_SUPPORTED));
}

TEST_F(VendorTest, RemoteExtensionsNeedAnInitialisedModule)
{
    EXPECT_EQ(app->SetZveraParams(bytes("dev"), 3, bytes("cert"), 4), CKR_CRYPTOKI_NOT_INITIALIZED);
    EXPECT_EQ(app->SetRemoteProxy(bytes("proxy"), 5, 8080, nullptr, 0, nullptr, 0), CKR_CRYPTOKI_NOT_INITIALIZED);
    // The last remote error can be read before initialisation, and the two refused calls above do
    // not count as one.
    EXPECT_EQ(app->KALVEX_PKCS_CLOUD_GetLastError(), 0u);
    initialize();
    EXPECT_EQ(app->SetZveraParams(bytes("dev"), 3, bytes("cert"), 4), CKR_OK);
    // Port 0 is refused even with an address, the counterpart of a port without an address.
    EXPECT_EQ(app->SetRemoteProxy(bytes("proxy"), 5, 0, nullptr, 0, nullptr, 0), CKR_ATTRIBUTE_VALUE_INVALID);
    EXPECT_EQ(app->SetRemoteProxy(bytes("proxy"), 5, 8080, bytes("u"), 1, bytes("secret"), 6), CKR_OK);
    // The refused proxy setting was reported by its return code only; the last remote error is
    // still 0.
    EXPECT_EQ(app->KALVEX_PKCS_CLOUD_GetLastError(), 0u);
}
