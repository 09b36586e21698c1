// PIN verification, re-verification, unblocking and the verified-PIN list
// of the application, on the ISO and ClassIC card models: the bytes the
// card receives, the card's answers and what the application remembers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "libpkcs15/scpkcs15app.h"
#include "libpkcs15/scpkcs15status.h"
#include "libsmartcard/tests/classic_card_support.h"
#include "pkcs15_iso_app.h"

namespace {

using nlohmann::json;
using orvalis::test::fromHex;
using orvalis::test::toHex;
using pkcs15test::Bytes;
using pkcs15test::cat;
using pkcs15test::IsoApp;
using pkcs15test::odfRecord;
using pkcs15test::pinRecord;

constexpr std::uint8_t kVerify = 0x20;
constexpr std::uint8_t kResetRetryCounter = 0x2C;

TEST(Pkcs15Pin, TheCardReceivesThePinAsThePinObjectAsks)
{
    struct Case {
        const char *what;
        json type;
        const char *pin;
        const char *sent;
    } cases[] = {
        {"padded with FF", {{"pinFlags", {"needs-padding"}}, {"pinReference", 1}}, "1234", "31323334ffffffff"},
        {"padded with 00",
         {{"pinFlags", {"needs-padding"}}, {"pinReference", 1}, {"padChar", "00"}},
         "1234",
         "3132333400000000"},
        {"cut at storedLength", {{"pinFlags", {"needs-padding"}}, {"pinReference", 1}}, "1234567890", "3132333435363738"},
        {"storedLength 4", {{"pinFlags", {"needs-padding"}}, {"storedLength", 4}, {"pinReference", 1}}, "12", "3132ffff"},
        {"no padding", {{"pinReference", 1}}, "12345", "3132333435"},
    };
    for (const Case &c : cases) {
        IsoApp card(pinRecord("PIN", "01", c.type));
        card.model.setPin(1, fromHex(c.sent), 3);
        ASNobject *pin = card.pin(0);
        card.recorder.commands.clear();
        EXPECT_EQ(card.app.VerifyPin(pin, c.pin, true, nullptr), SC_OK) << c.what;
        const std::vector<Bytes> sent = card.recorder.dataOf(kVerify);
        ASSERT_EQ(sent.size(), 1u) << c.what;
        EXPECT_EQ(toHex(sent[0]), c.sent) << c.what;
        // The list keeps the PIN as it was sent.
        SCPkcs15App::VerifiedPin *entry = card.app.VerifiedPins().FindPin(pin);
        ASSERT_NE(entry, nullptr) << c.what;
        EXPECT_EQ(toHex(reinterpret_cast<const std::uint8_t *>(entry->GetPin()),
                        static_cast<std::size_t>(entry->GetLength())),
                  c.sent)
            << c.what;
        EXPECT_EQ(card.app.GetLastVerifiedPin(), entry);
        EXPECT_TRUE(card.app.IsPinVerified(pin));
    }
}

TEST(Pkcs15Pin, RefusedWithoutTouchingTheCard)
{
    struct Case {
        const char *what;
        json type;
        const char *pin;
        ScStatus expected;
    } cases[] = {
        // A storedLength from the card never sizes a buffer beyond 256 octets.
        {"storedLength 300", {{"pinFlags", {"needs-padding"}}, {"storedLength", 300}}, "1234",
         SC_E_INVALID_DATA_FORMAT},
        {"storedLength 2^31", {{"pinFlags", {"needs-padding"}}, {"storedLength", 2147483647}}, "1234",
         SC_E_INVALID_DATA_FORMAT},
        {"negative storedLength", {{"pinFlags", {"needs-padding"}}, {"storedLength", -1}}, nullptr,
         SC_E_INVALID_DATA_FORMAT},
        // Padded to nothing, the PIN would go as the status query and answer the tries left.
        {"storedLength 0", {{"pinFlags", {"needs-padding"}}, {"storedLength", 0}}, "1234", SC_E_INVALID_DATA_FORMAT},
        {"empty PIN", {{"pinReference", 1}}, "", SC_E_VERIFY_FAILED},
        {"empty padded PIN", {{"pinFlags", {"needs-padding"}}, {"pinReference", 1}}, "", SC_E_VERIFY_FAILED},
    };
    for (const Case &c : cases) {
        IsoApp card(pinRecord("PIN", "01", c.type));
        ASNobject *pin = card.pin(0);
        card.recorder.commands.clear();
        EXPECT_EQ(card.app.VerifyPin(pin, c.pin, true, nullptr), c.expected) << c.what;
        EXPECT_TRUE(card.recorder.commands.empty()) << c.what;
        if (c.expected == SC_E_INVALID_DATA_FORMAT) {
            EXPECT_EQ(card.app.UnblockPin(pin, "87654321", "1234"), c.expected) << c.what;
            EXPECT_TRUE(card.recorder.commands.empty()) << c.what;
        }
    }
    IsoApp card(pinRecord("PIN", "01", {{"pinReference", 1}}));
    ASNany stranger;
    card.pin(0);
    EXPECT_EQ(card.app.VerifyPin(&stranger, "1234", true, nullptr), SC_E_PKCS15_INVALID_HANDLE);
    EXPECT_EQ(card.app.UnblockPin(&stranger, "1", "2"), SC_E_PKCS15_INVALID_HANDLE);
    EXPECT_FALSE(card.app.IsAuthObject(&stranger));
    EXPECT_FALSE(card.app.IsPinVerified(&stranger));
}

// Two PINs in their own directory: the VERIFY goes after a selection of the PIN path.
Bytes twoPins()
{
    return cat({pinRecord("PIN", "01",
                             {{"pinFlags", {"needs-padding", "initialized"}},
                              {"pinReference", 1},
                              {"path", {{"path", "4401"}}}}),
                   pinRecord("PIN podpisu", "02", {{"pinReference", 2}})});
}

TEST(Pkcs15Pin, StatusQueriesFailuresAndTheVerifiedPinList)
{
    IsoApp card(twoPins());
    card.model.setPin(1, fromHex("31323334ffffffff"), 3);
    card.model.setPin(2, fromHex("35363738"), 3);
    ASNobject *pin = card.pin(0);
    ASNobject *other = card.pin(1);

    EXPECT_EQ(card.app.ReverifyPin(pin, nullptr), SC_E_PKCS15_NOT_LOGGED_IN);
    EXPECT_EQ(card.app.VerifyPin(pin, nullptr, false, nullptr), 3);
    EXPECT_EQ(card.app.VerifyPin(pin, "0000", true, nullptr), SC_E_VERIFY_FAILED);
    EXPECT_EQ(card.app.VerifyPin(pin, nullptr, false, nullptr), 2);
    EXPECT_TRUE(card.app.VerifiedPins().IsEmpty());

    SCPath current;
    ASSERT_EQ(card.app.VerifyPin(pin, "1234", true, &current), SC_OK);
    EXPECT_EQ(std::vector<std::uint16_t>(current.GetIds(), current.GetIds() + current.GetCount()),
              (std::vector<std::uint16_t>{0x3F00, 0x5015, 0x4401}));
    EXPECT_EQ(card.app.VerifyPin(pin, nullptr, false, nullptr), SC_OK);
    EXPECT_TRUE(card.app.IsPinVerified(pin));

    // Another PIN never verified while this one is: its PIN is unknown.
    EXPECT_EQ(card.app.ReverifyPin(other, nullptr), SC_E_PKCS15_PIN_UNKNOWN);

    // The card forgets its security state; the cached PIN verifies it again.
    card.model.Reset();
    EXPECT_EQ(card.app.VerifyPin(pin, nullptr, false, nullptr), 3);
    card.recorder.commands.clear();
    EXPECT_EQ(card.app.ReverifyPin(pin, nullptr), SC_OK);
    ASSERT_EQ(card.recorder.dataOf(kVerify).size(), 1u);
    EXPECT_EQ(toHex(card.recorder.dataOf(kVerify)[0]), "31323334ffffffff");
    EXPECT_EQ(card.app.VerifyPin(pin, nullptr, false, nullptr), SC_OK);

    // A wrong PIN for the last verified PIN is remembered as a failure even
    // without `remember`: the entry goes, and so does the last verified one.
    EXPECT_EQ(card.app.VerifyPin(pin, "9999", false, nullptr), SC_E_VERIFY_FAILED);
    EXPECT_FALSE(card.app.IsPinVerified(pin));
    EXPECT_EQ(card.app.GetLastVerifiedPin(), nullptr);
    EXPECT_EQ(card.app.ReverifyPin(pin, nullptr), SC_E_PKCS15_NOT_LOGGED_IN);

    // Verified without remembering: nothing is kept.
    EXPECT_EQ(card.app.VerifyPin(other, "5678", false, nullptr), SC_OK);
    EXPECT_TRUE(card.app.VerifiedPins().IsEmpty());
}

TEST(Pkcs15Pin, UnblockingOnAGenericCardIsOneResetRetryCounter)
{
    IsoApp card(cat({pinRecord("PIN", "01", {{"pinFlags", {"needs-padding"}}, {"pinReference", 1}}, "03"),
                        pinRecord("PUK", "03",
                                  {{"pinFlags", {"unblockingPin"}}, {"pinReference", 3}, {"storedLength", 8}})}));
    ASNobject *pin = card.pin(0);
    card.recorder.commands.clear();
    card.app.UnblockPin(pin, "87654321", "1234");
    const std::vector<Bytes> sent = card.recorder.dataOf(kResetRetryCounter);
    ASSERT_EQ(sent.size(), 1u);
    // The unblocking PIN by its own attributes, the new PIN padded by the PIN's.
    EXPECT_EQ(toHex(sent[0]), "383736353433323131323334ffffffff");
    EXPECT_EQ(card.recorder.commands.back()[3], 1);
}

// EF(ODF) and the AODF in the master file of a ClassIC card model with the
// user PIN 02 (its unblocking PIN 03) created by the driver.
struct ClassicApp {
    ClassicApp()
    {
        SCPinCreation record = scDefaultPinCreation();
        record.pin.maxLength = 8;
        record.unblockReference = 0x03;
        record.unblockValue = classictest::text("87654321");
        record.unblockValueLength = 8;
        record.unblock.maxLength = 8;
        EXPECT_EQ(card.card.CreatePin(0x02, &record, classictest::text("1234"), 4, 0), SC_OK);
        file(0x5031, odfRecord("authObjects", "3f004401"));
        file(0x4401,
             cat({pinRecord("PIN", "01", {{"pinFlags", {"needs-padding"}}, {"pinReference", 2}}, "03"),
                     pinRecord("PUK", "03", {{"pinFlags", {"unblockingPin", "needs-padding"}}, {"pinReference", 3}})}));
        const std::vector<unsigned short> path{0x3F00, 0x5015};
        dir.setPkcs15(path.data(), 2, "Aplikacja");
        const std::uint16_t appPath[] = {0x3F00, 0x5015};
        const std::uint16_t odf[] = {0x3F00, 0x5031};
        app.Odf().SetAppPath(appPath, 2);
        app.Odf().SetPath(SCPath(odf, 2), 0, 0);
        EXPECT_EQ(app.BuildDirectoryLists(), SC_OK);
    }
    void file(std::uint16_t id, const Bytes &content)
    {
        ASSERT_EQ(card.card.SelectMasterFile(nullptr), SC_OK);
        ASSERT_EQ(card.card.CreateBinaryFile(static_cast<std::uint32_t>(content.size()), id, 0, 0x0001, nullptr,
                                             nullptr),
                  SC_OK);
        ASSERT_EQ(card.card.UpdateBinary(0, content.data(), static_cast<std::uint32_t>(content.size())), SC_OK);
    }
    ASNobject *pin(int index)
    {
        SCPkcs15PathObjectInfo *aodf = app.DirectoryFiles(0xA8).GetHead();
        ListPosition none = nullptr;
        aodf->FindObject(&none, nullptr, nullptr, false);
        TypedPointerList<ASNobject> *records = aodf->GetRecordList();
        return records->GetAt(records->FindIndex(index));
    }
    std::vector<classictest::ClassicCard::Received> commands(std::uint8_t ins) const
    {
        std::vector<classictest::ClassicCard::Received> out;
        for (const auto &r : card.installed.model.received())
            if (r.apdu.ins == ins)
                out.push_back(r);
        return out;
    }

    classictest::AuthenticatedCard card;
    ASNPkcs15DIRRecord dir;
    SCPkcs15App app{&card.card, &dir};
};

TEST(Pkcs15Pin, UnblockingOnClassIcVerifiesThePukFirstAndKeepsTheNewPin)
{
    ClassicApp c;
    ASNobject *pin = c.pin(0);
    ASSERT_EQ(c.app.VerifyPin(pin, "1234", true, nullptr), SC_OK);
    // Blocked behind the application's back.
    for (int i = 0; i < 3; ++i)
        c.card.card.VerifyPin(0x02, classictest::text("00000000"), 8);
    EXPECT_EQ(c.app.VerifyPin(pin, nullptr, false, nullptr), SC_E_PIN_BLOCKED);

    c.card.installed.model.clearReceived();
    ASSERT_EQ(c.app.UnblockPin(pin, "87654321", "5678"), SC_OK);
    const auto resets = c.commands(kResetRetryCounter);
    ASSERT_EQ(resets.size(), 2u);
    EXPECT_EQ(resets[0].apdu.p1, 0x01);
    EXPECT_EQ(toHex(resets[0].apdu.data), "3837363534333231");
    EXPECT_EQ(resets[1].apdu.p1, 0x00);
    EXPECT_EQ(toHex(resets[1].apdu.data), "383736353433323135363738ffffffff");
    // The PUK's verified state is reset with the driver's own command.
    const auto statusResets = c.commands(0x2E);
    ASSERT_EQ(statusResets.size(), 1u);
    EXPECT_EQ(statusResets[0].apdu.p2, 0x03);

    // The new PIN, padded, replaced the cached one.
    SCPkcs15App::VerifiedPin *entry = c.app.VerifiedPins().FindPin(pin);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(toHex(reinterpret_cast<const std::uint8_t *>(entry->GetPin()), 8), "35363738ffffffff");
    c.card.card.ResetPinStatus(0x02);
    EXPECT_EQ(c.app.ReverifyPin(pin, nullptr), SC_OK);

    // A wrong unblocking PIN ends the call after the first command; it says
    // nothing of the PIN, which stays remembered.
    c.card.installed.model.clearReceived();
    EXPECT_EQ(c.app.UnblockPin(pin, "00000000", "1111"), SC_E_VERIFY_FAILED);
    EXPECT_EQ(c.commands(kResetRetryCounter).size(), 1u);
    EXPECT_TRUE(c.app.IsPinVerified(pin));
}

// A file whose write access the test decides: the references it lets
// write, whether it exists, the references it was asked about.
class AccessFile : public SCPkcs15PathObjectInfo {
public:
    AccessFile(std::vector<std::uint16_t> writers, bool exists)
        : SCPkcs15PathObjectInfo(nullptr), m_writers(std::move(writers)), m_exists(exists)
    {
    }
    bool CanWrite(std::uint16_t pin, bool *exists) override
    {
        asked.push_back(pin);
        if (exists != nullptr)
            *exists = m_exists;
        return std::find(m_writers.begin(), m_writers.end(), pin) != m_writers.end();
    }
    std::vector<std::uint16_t> asked;

private:
    std::vector<std::uint16_t> m_writers;
    bool m_exists;
};

TEST(Pkcs15Pin, WhoMayWriteAFile)
{
    const Bytes withSo = cat({pinRecord("PIN", "01", {{"pinReference", 1}}),
                              pinRecord("SO PIN", "02", {{"pinFlags", {"soPin"}}, {"pinReference", 2}})});
    struct Case {
        const char *what;
        bool soPin;
        std::vector<std::uint16_t> writers;
        bool exists;
        std::uint64_t flags;  // creation access flags (0: none set)
        bool soAnswer, bySe, userAnswer;
    } cases[] = {
        {"SO PIN writes", true, {0xC002}, true, 0, true, false, false},
        {"the administrator SE writes", true, {0x8010}, true, 0, true, true, false},
        {"no SO PIN: the SE decides", false, {0x8010}, true, 0, true, true, false},
        {"user PIN writes", true, {0xC001}, true, 0, false, true, true},
        {"free write", true, {0x0000}, true, 0, false, true, true},
        {"an administrator's new file", true, {}, false, 0xB001, true, true, false},
        {"a user's new file", true, {}, false, 0x80F1, false, true, true},
        {"nobody", true, {}, true, 0xB001, false, true, false},
    };
    for (const Case &test : cases) {
        IsoApp card(test.soPin ? withSo : pinRecord("PIN", "01", {{"pinReference", 1}}));
        card.pin(0);
        card.app.GetSecurityReferences()->SetRef(SC_PD_SYS_KEY, 0x10);
        AccessFile file(test.writers, test.exists);
        if (test.flags != 0)
            file.SetCreationTemplate(0, test.flags, card.app.GetSecurityReferences());
        bool exists = !test.exists;
        bool bySe = false;
        EXPECT_EQ(card.app.CanWriteWithSoPin(file, &exists, &bySe), test.soAnswer) << test.what;
        EXPECT_EQ(exists, test.exists) << test.what;
        EXPECT_EQ(bySe, test.bySe) << test.what;
        exists = !test.exists;
        EXPECT_EQ(card.app.CanWriteWithUserPin(file, &exists), test.userAnswer) << test.what;
        EXPECT_EQ(exists, test.exists) << test.what;
    }
}

}  // namespace
