// PIN change, logout and setting by policy: padded values, the verified-PIN
// list after each answer, lengths beyond the value areas refused before
// any card command, the placeholder value, an already initialised PIN.
#include <gtest/gtest.h>

#include <string>

#include "libpkcs15/scpkcs15app.h"
#include "libpkcs15/scpkcs15authobjectlist.h"
#include "libpkcs15/scpkcs15pinpolicy.h"
#include "libpkcs15/scpkcs15status.h"
#include "pkcs15_dir_card.h"
#include "pkcs15test.h"

namespace {

using pkcs15test::DirBytes;
using pkcs15test::DirCardModel;
using pkcs15test::DirTestCard;

DirBytes padded(const std::string &pin, std::size_t length)
{
    DirBytes out(pin.begin(), pin.end());
    out.resize(length, 0xFF);
    return out;
}

// A ClassIC structure in memory: a user PIN (reference 02, padded to 8 with
// FF, protected by the PUK) and its PUK (reference 12).
struct PinFixture {
    PinFixture()
    {
        attached.card.type = SC_CARD_TYPE_CLASSIC;
        attached.card.maxPinLength = 8;
        attached.card.model = &model;
        const unsigned short path[] = {0x3F00, 0x5015};
        dir.setPkcs15(path, 2, "Aplikacja");
        SCCardProfile refs;
        refs.SetRef(SC_PD_USER_PIN, 0x02);
        refs.SetRef(SC_PD_PIN4, 0x12);
        EXPECT_EQ(app.CreateStructure("Karta", refs), SC_OK);
        SCPkcs15PathObjectInfo *aodf = app.DirectoryFiles(0xA8).GetHead();
        ListPosition at = aodf->GetRecordList()->GetHeadPosition();
        user = aodf->GetRecordList()->GetNext(at);
        puk = aodf->GetRecordList()->GetNext(at);
        model.dirs[{0x3F00, 0x5015}] = true;
        model.dirs[{0x3F00, 0x5015, 0x5000}] = true;
    }
    SCPkcs15PinObject &record(ASNobject *pin) { return *static_cast<SCPkcs15PinObject *>(pin); }
    std::string remembered(ASNobject *pin)
    {
        SCPkcs15App::VerifiedPin *entry = app.VerifiedPins().FindPin(pin);
        return entry == nullptr ? "-" : std::string(entry->GetPin(), entry->GetPin() + entry->GetLength());
    }
    DirCardModel model;
    cardtest::AttachedCard<DirTestCard> attached{model.model};
    ASNPkcs15DIRRecord dir;
    SCPkcs15App app{&attached.card, &dir};
    ASNobject *user = nullptr;
    ASNobject *puk = nullptr;
};

TEST(Pkcs15AppPinChange, PaddedChangeKeepsTheListInStep)
{
    PinFixture f;
    ASSERT_EQ(f.app.VerifyPin(f.user, "1234", true, nullptr), SC_OK);
    ASSERT_EQ(f.app.ChangePin(f.user, "1234", "5678"), SC_OK);
    ASSERT_EQ(f.attached.card.changes.size(), 1u);
    EXPECT_EQ(f.attached.card.changes[0].reference, 0x02);
    EXPECT_EQ(f.attached.card.changes[0].oldValue, padded("1234", 8));
    EXPECT_EQ(f.attached.card.changes[0].newValue, padded("5678", 8));
    const DirBytes expected = padded("5678", 8);
    EXPECT_EQ(f.remembered(f.user), std::string(expected.begin(), expected.end()));

    // A wrong old PIN forgets the last verified PIN, not another one.
    f.attached.card.changeAnswer = SC_E_VERIFY_FAILED;
    EXPECT_EQ(f.app.ChangePin(f.puk, "0000", "1111"), SC_E_VERIFY_FAILED);
    EXPECT_NE(f.remembered(f.user), "-");
    EXPECT_EQ(f.app.ChangePin(f.user, "0000", "1111"), SC_E_VERIFY_FAILED);
    EXPECT_EQ(f.remembered(f.user), "-");
    EXPECT_EQ(f.app.GetLastVerifiedPin(), nullptr);

    // A storedLength beyond the value areas is refused before the card is asked.
    f.record(f.user).typeAttributes.storedLength.setUint64(300);
    const std::size_t changes = f.attached.card.changes.size();
    EXPECT_EQ(f.app.ChangePin(f.user, "1234", "5678"), SC_E_INVALID_DATA_FORMAT);
    EXPECT_EQ(f.attached.card.changes.size(), changes);

    SCPkcs15App other(&f.attached.card, &f.dir);
    EXPECT_EQ(other.ChangePin(f.user, "1", "2"), SC_E_PKCS15_INVALID_HANDLE);
}

TEST(Pkcs15AppPinChange, Logout)
{
    PinFixture f;
    f.model.model.commands.clear();
    EXPECT_EQ(f.app.LogoutPin(nullptr, false), SC_OK);
    EXPECT_TRUE(f.model.model.commands.empty());
    EXPECT_TRUE(f.attached.card.resets.empty());

    ASSERT_EQ(f.app.VerifyPin(f.user, "1234", true, nullptr), SC_OK);
    f.attached.card.resetAnswer = SC_OK;
    EXPECT_EQ(f.app.LogoutPin(nullptr, false), SC_OK);
    EXPECT_EQ(f.attached.card.resets, std::vector<std::uint8_t>{0x02});
    EXPECT_EQ(f.remembered(f.user), "-");
    // A card that is gone is reported.
    f.attached.card.resetAnswer = SC_E_CARD_REMOVED;
    EXPECT_EQ(f.app.LogoutPin(f.user, false), SC_E_CARD_REMOVED);
}

TEST(Pkcs15AppPinChange, SetPinRefusesLengthsBeyondTheValueAreas)
{
    for (bool unblocking : {false, true}) {
        SCOPED_TRACE(unblocking);
        PinFixture f;
        ASNobject *pin = unblocking ? f.puk : f.user;
        f.record(pin).typeAttributes.storedLength.setUint64(257);
        f.model.model.commands.clear();
        SCPkcs15PinPolicy policy;
        EXPECT_EQ(f.app.SetPin(f.user, "1234", "5678", policy, nullptr), SC_E_BAD_PARAMS);
        EXPECT_TRUE(f.model.model.commands.empty());
        EXPECT_TRUE(f.attached.card.pins.empty());
        EXPECT_TRUE(f.attached.card.verified.empty());
    }
}

TEST(Pkcs15AppPinChange, SetPinAnswers)
{
    // No value and a policy minimum of 0: the card gets the placeholder of
    // the card's minimum length in 01 octets, the PIN stays uninitialised
    // and is not remembered.
    {
        PinFixture f;
        ASSERT_EQ(f.app.VerifyPin(f.user, "1234", true, nullptr), SC_OK);
        SCPkcs15PinPolicy policy;
        EXPECT_EQ(f.app.SetPin(f.user, nullptr, nullptr, policy, nullptr), SC_OK);
        ASSERT_EQ(f.attached.card.pins.size(), 2u);
        EXPECT_EQ(f.attached.card.pins[1].value, padded("\x01\x01\x01\x01", 8));
        EXPECT_NE(f.attached.card.pins[1].flags & SC_PKCS15_POLICY_NO_VALUE, 0u);
        EXPECT_EQ(f.record(f.user).typeAttributes.pinFlags.toUint() & 0x10u, 0u);
        EXPECT_EQ(f.remembered(f.user), "-");
    }
    // ClassIC: 6982 to the setting of a PIN whose status is known is a PIN
    // already initialised; the object is marked initialised and written.
    {
        PinFixture f;
        f.attached.card.pinAnswers = {SC_E_ACCESS_DENIED};
        SCPkcs15PinPolicy policy;
        EXPECT_EQ(f.app.SetPin(f.user, nullptr, "5678", policy, nullptr), SC_E_PIN_ALREADY_INITIALIZED);
        EXPECT_NE(f.record(f.user).typeAttributes.pinFlags.toUint() & 0x10u, 0u);
        EXPECT_TRUE(f.model.files.count({0x3F00, 0x5015, 0x5000, 0x5200}));
    }
    // With option 0x10000 the same answer stays an error and nothing is written.
    {
        PinFixture f;
        f.attached.card.pinAnswers = {SC_E_ACCESS_DENIED};
        SCPkcs15PinPolicy policy;
        policy.pin.flags = SC_PKCS15_POLICY_STRICT;
        EXPECT_EQ(f.app.SetPin(f.user, nullptr, "5678", policy, nullptr), SC_E_ACCESS_DENIED);
    }
}

}  // namespace
