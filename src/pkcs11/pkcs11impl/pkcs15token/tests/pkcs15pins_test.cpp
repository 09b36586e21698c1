/*
 * Checks PIN handling of a PKCS#11 token on a simulated ClassIC card: login, description, try
 * counter, change, unblocking and setting anew. Each fixture inserts a card and personalises it,
 * one with the user PIN alone and one with a qualified PIN added. Tests pass PIN handles to the
 * token and compare its answers with the try counter or with the number of commands the card
 * received. One test takes the application away, so that the token falls back on the card's own
 * PINs. The last one decodes base64 key text and needs no card.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>
#include <string>

#include "libpkcs15/scpkcs15authobjectlist.h"
#include "libsmartcard/sc_secretbytes.h"
#include "token_card.h"

namespace {

using tokentest::kPuk;
using tokentest::kUserPin;
using tokentest::TokenCard;
using tokentest::utf8;

// The field has a fixed width, is filled up with blanks and has no terminator, so its size is
// passed. Blanks inside the text stay. For a field of blanks only the search gives npos, and npos
// + 1 is 0, so the result is empty.
std::string label(const CK_KALVEX_PIN_INFO &info)
{
    std::string text(reinterpret_cast<const char *>(info.label), sizeof info.label);
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

// The 0xA5 filling makes a field that was left unwritten stand out, where a zero could pass for an
// answer. The size is set after the filling, which covers it too; a test can claim another size,
// such as 80.
CK_KALVEX_PIN_INFO emptyInfo(std::uint32_t size = sizeof(CK_KALVEX_PIN_INFO))
{
    CK_KALVEX_PIN_INFO info;
    std::memset(&info, 0xA5, sizeof info);
    info.structSize = size;
    return info;
}

class TokenPins : public TokenCard {
protected:
    void SetUp() override
    {
        insert(installed.model);
        personaliseClassic();
    }
    classictest::InstalledCard installed;
};

// Follows the login state on both sides: the user the token remembers and the PIN the application
// holds as verified.
TEST_F(TokenPins, LoginLogoutAndThePinOfEachUser)
{
    CPkcs11Object *user = token->GetPinObject(CKU_USER);
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(token->GetUserTypeOfPin(user), CKU_USER);
    EXPECT_EQ(token->GetPinObject(CKU_SO), nullptr);  // the application has no SO PIN
    EXPECT_EQ(token->GetPinObject(CKU_KALVEX_USER_PUK), nullptr);
    EXPECT_EQ(token->GetPinObject(CKU_KALVEX_PERSONALIZATION_AGENT), nullptr);  // not an IAS-ECC card
    // While an application is present the card's own PIN belongs to no user; without one the same
    // reference answers CKU_USER, as CardPinsWithoutApplication shows.
    EXPECT_EQ(token->GetUserTypeOfPin(Pkcs15PinReference(P15_CARD_USER_PIN)), CPkcs11Token::kNoUser);

    EXPECT_EQ(token->Logout(), CKR_USER_NOT_LOGGED_IN);
    EXPECT_EQ(login(CKU_USER, "9999"), CKR_PIN_INCORRECT);
    EXPECT_EQ(token->GetLoggedInUser(), CPkcs11Token::kNoUser);
    // No PIN is a wrong PIN, never a query of the PIN's state.
    EXPECT_EQ(token->Login(userPin(), nullptr, 0), CKR_PIN_INCORRECT);
    EXPECT_EQ(token->GetLoggedInUser(), CPkcs11Token::kNoUser);
    EXPECT_EQ(login(CKU_USER, kUserPin), CKR_OK);
    EXPECT_EQ(token->GetLoggedInUser(), CKU_USER);
    // The object pointer of an application PIN is the address of its ASN record, hence the cast
    // back.
    EXPECT_TRUE(app()->IsPinVerified(reinterpret_cast<ASNobject *>(user)));
    EXPECT_EQ(token->Logout(), CKR_OK);
    EXPECT_EQ(token->GetLoggedInUser(), CPkcs11Token::kNoUser);
    EXPECT_FALSE(app()->IsPinVerified(reinterpret_cast<ASNobject *>(user)));
    // The PIN is right here, so the refusal can come only from the handle.
    EXPECT_EQ(token->Login(12345, utf8(kUserPin), 4), CKR_OBJECT_HANDLE_INVALID);

    // The PIN list holds the user PIN, not its unblocking PIN.
    PointerList pins(4);
    ASSERT_EQ(token->GetPinList(pins), CKR_OK);
    ASSERT_EQ(pins.GetCount(), 1);
    EXPECT_EQ(pins.GetHead(), user);

    // A failing state check logs out all the same.
    ASSERT_EQ(login(CKU_USER, kUserPin), CKR_OK);
    // From here on the desk reports that no card is present; Logout passes that on as its result
    // but must still forget the user.
    desk.status = SC_E_NO_SMARTCARD;
    EXPECT_EQ(token->Logout(), CKR_TOKEN_NOT_PRESENT);
    EXPECT_EQ(token->GetLoggedInUser(), CPkcs11Token::kNoUser);
}

TEST_F(TokenPins, DescriptionAndStatusOfAnApplicationPin)
{
    SCCardInfo cardInfo{};
    // The expected length limits depend on the card, so they are taken from it and not written as
    // fixed numbers.
    card->GetCardInfo(&cardInfo);
    CK_KALVEX_PIN_INFO info = emptyInfo(80);
    EXPECT_EQ(token->GetPinInfo(userPin(), &info), CKR_ARGUMENTS_BAD);
    // The claimed size is still 80, so this answer shows that the handle is checked before the
    // size.
    EXPECT_EQ(token->GetPinInfo(0, &info), CKR_OBJECT_HANDLE_INVALID);
    info = emptyInfo();
    ASSERT_EQ(token->GetPinInfo(userPin(), &info), CKR_OK);
    EXPECT_EQ(label(info), "PIN");
    // The unary plus promotes a byte-sized field to int, so a failed check prints a number and not
    // a character.
    EXPECT_EQ(+info.pinId, 1u);
    EXPECT_EQ(+info.pinType, CKU_USER);
    // The larger of the two minimums holds: a card minimum of 6 would give 6, one of 3 would give
    // 4.
    EXPECT_EQ(+info.minLen, std::max<CK_BYTE>(4, cardInfo.minPinLength));
    // No maxLength: the stored length, at most the card's maximum.
    EXPECT_EQ(+info.maxLen, std::min<CK_BYTE>(8, cardInfo.maxPinLength));
    // One flag is masked out, so it may be set or not; the others must match exactly.
    EXPECT_EQ(+info.flags & ~CKF_KALVEX_PIN_PROTECTS_FOR_INIT_ONLY,
              CKF_KALVEX_PIN_CAN_BE_UNBLOCKED | CKF_KALVEX_PIN_IS_USER_PIN | CKF_KALVEX_PIN_USED_FOR_LOG_IN);

    CK_ULONG tries = 0;
    ASSERT_EQ(token->GetPinStatus(userPin(), &tries), CKR_OK);
    const CK_ULONG before = tries;
    // One wrong PIN is spent below before the counter is read again, so a single remaining try
    // would already lock the PIN.
    EXPECT_GT(before, 1u);
    EXPECT_EQ(login(CKU_USER, "9999"), CKR_PIN_INCORRECT);
    ASSERT_EQ(token->GetPinStatus(userPin(), &tries), CKR_OK);
    EXPECT_EQ(tries, before - 1);
    // Uses up the remaining tries without knowing their number; the loop ends with the first
    // answer other than a wrong PIN.
    while (login(CKU_USER, "9999") == CKR_PIN_INCORRECT) {
    }
    EXPECT_EQ(token->GetPinStatus(userPin(), &tries), CKR_PIN_LOCKED);
    // A locked PIN reports the unavailable marker, not a count of zero.
    EXPECT_EQ(tries, CKS_KALVEX_PIN_STATUS_UNAVAILABLE);
    EXPECT_EQ(login(CKU_USER, kUserPin), CKR_PIN_LOCKED);
    EXPECT_EQ(token->GetPinStatus(0, &tries), CKR_OBJECT_HANDLE_INVALID);

    // Unblocked with the PUK and a new PIN.
    EXPECT_EQ(token->UnblockPin(userPin(), utf8("00000000"), 8, utf8("5678"), 4), CKR_PIN_INCORRECT);
    // Unblocking does two things, both checked below: the counter returns to its first value and
    // the new PIN replaces the old one.
    ASSERT_EQ(token->UnblockPin(userPin(), utf8(kPuk), 8, utf8("5678"), 4), CKR_OK);
    ASSERT_EQ(token->GetPinStatus(userPin(), &tries), CKR_OK);
    EXPECT_EQ(tries, before);
    EXPECT_EQ(login(CKU_USER, "5678"), CKR_OK);
}

// The ClassIC user PIN is padded: an empty or absent PIN is refused before
// the card is asked, so it costs no try.
TEST_F(TokenPins, EmptyPinCostsNoTry)
{
    CK_ULONG before = 0, after = 0;
    ASSERT_EQ(token->GetPinStatus(userPin(), &before), CKR_OK);
    EXPECT_EQ(token->Login(userPin(), nullptr, 0), CKR_PIN_INCORRECT);
    EXPECT_EQ(token->Login(userPin(), utf8(""), 0), CKR_PIN_INCORRECT);
    // Four zero bytes count as empty too, so looking at the length alone would not be enough to
    // refuse them.
    EXPECT_EQ(token->Login(userPin(), utf8("\0\0\0\0"), 4), CKR_PIN_INCORRECT);
    ASSERT_EQ(token->GetPinStatus(userPin(), &after), CKR_OK);
    EXPECT_EQ(after, before);
    EXPECT_EQ(login(CKU_USER, kUserPin), CKR_OK);
}

// First a change with the old PIN, then the argument checks of InitPin, whose order is current
// PIN, new PIN, PUK.
TEST_F(TokenPins, ChangeThePinAndTheLengthsOfANewOne)
{
    const CK_OBJECT_HANDLE user = userPin();
    EXPECT_EQ(token->ChangePin(user, utf8("0000"), 4, utf8("5678"), 4), CKR_PIN_INCORRECT);
    ASSERT_EQ(token->ChangePin(user, utf8(kUserPin), 4, utf8("5678"), 4), CKR_OK);
    EXPECT_EQ(login(CKU_USER, kUserPin), CKR_PIN_INCORRECT);
    ASSERT_EQ(login(CKU_USER, "5678"), CKR_OK);
    ASSERT_EQ(token->Logout(), CKR_OK);

    // A missing new PIN is a bad argument, whereas one that is too short is a length error.
    EXPECT_EQ(token->InitPin(user, nullptr, 0, nullptr, 0, nullptr, 0), CKR_ARGUMENTS_BAD);
    EXPECT_EQ(token->InitPin(user, nullptr, 0, utf8("1"), 1, nullptr, 0), CKR_PIN_LEN_RANGE);
    // The new PIN has a good length here, so the one-character PUK is what gets refused.
    EXPECT_EQ(token->InitPin(user, nullptr, 0, utf8("123456"), 6, utf8("1"), 1), CKR_PIN_LEN_RANGE);
    // The same PIN with no PUK passes the length checks, which leaves handle 0 as the reason.
    EXPECT_EQ(token->InitPin(0, nullptr, 0, utf8("123456"), 6, nullptr, 0), CKR_OBJECT_HANDLE_INVALID);
}

// A PIN set anew verifies with its new value and no longer with the old one:
// the global PIN is set in the master file whatever directory is current.
TEST_F(TokenPins, InitPinSetsAValueThatVerifies)
{
    const CK_OBJECT_HANDLE user = userPin();
    // Sets the PIN and its PUK together; the unblocking below succeeds with that PUK.
    ASSERT_EQ(token->InitPin(user, utf8(kUserPin), 4, utf8("567890"), 6, utf8(kPuk), 8), CKR_OK);
    EXPECT_EQ(login(CKU_USER, kUserPin), CKR_PIN_INCORRECT);
    ASSERT_EQ(login(CKU_USER, "567890"), CKR_OK);
    ASSERT_EQ(token->Logout(), CKR_OK);
    ASSERT_EQ(token->UnblockPin(user, utf8(kPuk), 8, utf8("2468"), 4), CKR_OK);
    EXPECT_EQ(login(CKU_USER, "2468"), CKR_OK);
    ASSERT_EQ(token->Logout(), CKR_OK);
    // As C_InitPIN calls it: the new PIN only.
    ASSERT_EQ(token->InitPin(user, nullptr, 0, utf8("13579"), 5, nullptr, 0), CKR_OK);
    // The previous value must fail before the new one is tried, or a PIN left unchanged could go
    // unnoticed.
    EXPECT_EQ(login(CKU_USER, "2468"), CKR_PIN_INCORRECT);
    EXPECT_EQ(login(CKU_USER, "13579"), CKR_OK);
}

// A PIN labelled as the qualified one: its description, and the lengths of
// a new qualified PIN and its PUK refused before the card is asked.
class QualifiedPin : public TokenCard {
protected:
    void SetUp() override
    {
        insert(installed.model);
        // The extra record has identifier 05, which comes back as pinId 5 in the description.
        personaliseClassic(pkcs15test::pinRecord("PIN kwalifikowany", "05", {{"pinReference", 5}}));
    }
    classictest::InstalledCard installed;
};

TEST_F(QualifiedPin, DescriptionAndLengths)
{
    PointerList pins(4);
    ASSERT_EQ(token->GetPinList(pins), CKR_OK);
    ASSERT_EQ(pins.GetCount(), 2);
    // The user PIN comes first in the list, so the added one is at the tail.
    auto *qualified = static_cast<CPkcs11Object *>(pins.GetTail());
    EXPECT_EQ(token->GetUserTypeOfPin(qualified), CKU_CONTEXT_SPECIFIC);
    const CK_OBJECT_HANDLE handle = handleOf(qualified);
    CK_KALVEX_PIN_INFO info = emptyInfo();
    ASSERT_EQ(token->GetPinInfo(handle, &info), CKR_OK);
    EXPECT_EQ(label(info), "PIN kwalifikowany");
    EXPECT_EQ(+info.pinId, 5u);
    EXPECT_EQ(+info.pinType, CKU_CONTEXT_SPECIFIC);
    // Only these four bits are compared; other flags may be set as well.
    EXPECT_EQ(+info.flags & 0x207u, 0x207u);  // unblockable, signing only, qualified, random PUK

    // Each call below has one value out of range: a PIN of 5 digits with a good PUK, then a PIN of
    // 6 digits with a PUK of 7 digits or with none. The count of received commands must stay the
    // same.
    const std::size_t sent = installed.model.received().size();
    EXPECT_EQ(token->InitPin(handle, nullptr, 0, utf8("12345"), 5, utf8("12345678"), 8), CKR_PIN_LEN_RANGE);
    EXPECT_EQ(token->InitPin(handle, nullptr, 0, utf8("123456"), 6, utf8("1234567"), 7), CKR_PIN_LEN_RANGE);
    EXPECT_EQ(token->InitPin(handle, nullptr, 0, utf8("123456"), 6, nullptr, 0), CKR_PIN_LEN_RANGE);
    EXPECT_EQ(installed.model.received().size(), sent);
}

// The card's own PINs on a ClassIC card that is not initialised, with and
// without the qualified configuration.
TEST_F(TokenPins, CardPinsWithoutApplication)
{
    // Both settings are needed for this path: no application to take PINs from, and a status
    // saying that the card is not initialised.
    desk.application = nullptr;
    desk.status = SC_E_PKCS15_CARD_NOT_INITIALIZED;
    // What one profile should give. `pins` is in list order, and `userProtectedBy` is the pinId of
    // the protecting PIN: 1 is the user PIN itself, 2 the SO PIN. A null profile means none is
    // configured.
    struct Row {
        const char *profile;
        std::vector<CPkcs11Object *> pins;
        CK_ULONG userFlags;
        std::uint32_t userProtectedBy;
    } rows[] = {
        {"Qualified", {Pkcs15PinReference(P15_CARD_USER_PIN)}, 0x8081, 1},
        {"dalmoro", {Pkcs15PinReference(P15_CARD_USER_PIN)}, 0x8081, 1},
        {nullptr,
         {Pkcs15PinReference(P15_CARD_SO_PIN), Pkcs15PinReference(P15_CARD_USER_PIN)},
         0x80,
         2},
    };
    for (const Row &row : rows) {
        // Names the profile in every failure message, as the same checks run for each row.
        SCOPED_TRACE(row.profile ? row.profile : "none");
        STokenDesk::Instance().SetInitProfile(row.profile);
        EXPECT_EQ(token->CheckPresence(), CKR_P15_CARD_NOT_INITIALIZED);
        PointerList pins(4);
        ASSERT_EQ(token->GetPinList(pins), CKR_OK);
        std::vector<CPkcs11Object *> listed;
        for (ListPosition pos = pins.GetHeadPosition(); pos;) listed.push_back(static_cast<CPkcs11Object *>(pins.GetNext(pos)));
        EXPECT_EQ(listed, row.pins);
        // These PINs have no ASN record, so they are known by fixed references, compared as
        // pointers.
        EXPECT_EQ(token->GetPinObject(CKU_USER), Pkcs15PinReference(P15_CARD_USER_PIN));
        EXPECT_EQ(token->GetUserTypeOfPin(Pkcs15PinReference(P15_CARD_USER_PIN)), CKU_USER);
        // No structure size check on this path.
        CK_KALVEX_PIN_INFO info = emptyInfo(80);
        ASSERT_EQ(token->GetPinInfo(userPin(), &info), CKR_OK);
        EXPECT_EQ(+info.pinId, 1u);
        EXPECT_EQ(+info.pinType, CKU_USER);
        EXPECT_EQ(+info.minLen, 4);
        EXPECT_EQ(+info.maxLen, 64);
        EXPECT_EQ(+info.protectedBy, row.userProtectedBy);
        EXPECT_EQ(+info.flags, row.userFlags);
        EXPECT_EQ(label(info), "PIN użytkownika");
        // The SO PIN is described only where it is listed; with the other profiles it must not be
        // found at all.
        if (row.pins.size() == 2) {
            ASSERT_EQ(token->GetPinInfo(soPin(), &info), CKR_OK);
            EXPECT_EQ(+info.pinId, 2u);
            EXPECT_EQ(+info.pinType, CKU_SO);
            EXPECT_EQ(+info.protectedBy, CK_KALVEX_PIN_ID_NOT_PROTECTED);
            EXPECT_EQ(+info.flags, 0x80A0u);
            EXPECT_EQ(label(info), "PIN administratora");
        } else {
            EXPECT_EQ(token->GetPinObject(CKU_SO), nullptr);
        }
        CK_ULONG status = 0;
        const CK_RV s = token->GetPinStatus(userPin(), &status);
        // The exact answer is left open between these three; a failure prints the code in hex.
        EXPECT_TRUE(s == CKR_OK || s == CKR_USER_PIN_NOT_INITIALIZED || s == CKR_PIN_EXPIRED) << std::hex << s;
        // Even the usual PIN is refused for lack of an initialised one; changing or setting it is
        // refused as write protected.
        EXPECT_EQ(login(CKU_USER, kUserPin), CKR_USER_PIN_NOT_INITIALIZED);
        EXPECT_EQ(token->ChangePin(userPin(), utf8("1"), 1, utf8("2"), 1), CKR_TOKEN_WRITE_PROTECTED);
        EXPECT_EQ(token->InitPin(userPin(), nullptr, 0, utf8("1234"), 4, nullptr, 0), CKR_TOKEN_WRITE_PROTECTED);
        token->PurgeHandles(false);
    }
    // The desk is shared by the tests of the program, so a profile must not stay set after this
    // one.
    STokenDesk::Instance().SetInitProfile(nullptr);
    // Without a card the list call itself fails, where an empty list could be taken for a card
    // without PINs.
    desk.status = SC_E_NO_SMARTCARD;
    PointerList pins(4);
    EXPECT_EQ(token->GetPinList(pins), CKR_TOKEN_NOT_PRESENT);
}

// Four characters give three bytes: 22 characters are five groups and two more, so 15 + 1 = 16
// bytes, and 23 give 17. One character over, as in 25, is too little for a byte and is refused, as
// are foreign characters and text after the padding. Empty text is valid and gives no bytes.
TEST(AgentKeyText, Base64WithBlanksAndWithoutPadding)
{
    struct Row {
        const char *text;
        bool ok;
        std::size_t length;
    } rows[] = {
        {"AAECAwQFBgcICQoLDA0ODw", true, 16},           // 22 characters, no padding
        {"AAECAwQFBgcICQoLDA0ODw==", true, 16},
        {" AAEC\tAwQF\nBgcI\r\vCQoL DA0O\bDw", true, 16},  // white space ignored
        {"AAECAwQFBgcICQoLDA0ODwA", true, 17},
        {"AAECAwQFBgcICQoLDA0ODwAAA", false, 0},        // a last group of one character
        {"AAEC*wQF", false, 0},
        {"AA==AAEC", false, 0},
        {"", true, 0},
    };
    for (const Row &row : rows) {
        SCSecretBytes out;
        EXPECT_EQ(DecodeAgentKeyText(utf8(row.text), std::strlen(row.text), out), row.ok) << row.text;
        // Refused text must leave the output empty, with nothing kept of the groups already
        // decoded.
        EXPECT_EQ(out.Length(), row.length) << row.text;
        // The guard keeps the loop inside the output of the short rows. The longer texts start
        // with the bytes 0 to 15; a seventeenth byte is covered by the length check alone.
        if (row.length >= 16) {
            for (std::uint8_t i = 0; i < 16; ++i) EXPECT_EQ(out.Data()[i], i) << row.text;
        }
    }
}

}  // namespace
