// The ClassIC driver's BS objects and PINs against the ClassIC card model:
// PIN creation with its unblocking PIN and try counters, the PIN commands,
// BS objects in CLA 10 chains and the masking of their trace.
#include "classic_card_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

using namespace classictest;

namespace {

TEST(ClassicPin, CreatedWithItsUnblockingPinAndUsed)
{
    AuthenticatedCard c;
    // Starts from the driver's defaults and then sets single fields, so whatever is not named here
    // keeps its default value.
    SCPinCreation record = scDefaultPinCreation();
    record.pin.maxTries = 3;
    record.pin.minLength = 4;
    record.pin.maxLength = 8;
    record.unblockReference = 0x03;
    record.unblockValue = text("87654321");
    record.unblockValueLength = 8;
    record.unblock.maxLength = 8;
    ASSERT_EQ(c.card.CreatePin(kUserPinRef, &record, text("1234"), 4, 0), SC_OK);

    const ClassicCard::Object *pin = c.model().object(0x00, kUserPinRef);
    ASSERT_NE(pin, nullptr);
    EXPECT_EQ(toHex(pin->options), "02038703ffff0004");
    // The access bytes name the PIN's own reference 02 and, behind it, the unblocking PIN 03 from
    // the record.
    EXPECT_EQ(toHex(pin->access), "000203ffffffff");
    // The four digits are filled with FF up to maxLength, 8 bytes. The unblocking PIN has eight
    // digits already and gets no padding.
    EXPECT_EQ(toHex(pin->value), "31323334ffffffff");
    const ClassicCard::Object *puk = c.model().object(0x00, 0x03);
    ASSERT_NE(puk, nullptr);
    EXPECT_EQ(toHex(puk->value), "3837363534333231");
    // The record carries what was used.
    EXPECT_EQ(record.pin.padByte, 0xFF);
    EXPECT_EQ(record.pin.unblockCounter, 0);
    EXPECT_EQ(record.unblockReference, 0x03);
    EXPECT_EQ(record.unblock.maxTries, 3);
    // The record is also an output. The unblocking PIN is marked as having no unblocking PIN of
    // its own.
    EXPECT_NE(record.unblock.flags & SC_PIN_NO_UNBLOCKING_PIN, 0u);

    SCCard_ClassIC &card = c.card;
    // Without a value the call is a query: it returns the tries left as a positive number, or
    // SC_OK while the PIN is verified.
    EXPECT_EQ(card.VerifyPin(kUserPinRef, nullptr, 0), 3);
    EXPECT_EQ(card.VerifyPin(kUserPinRef, text("9999"), 4), SC_E_VERIFY_FAILED);
    EXPECT_EQ(card.VerifyPin(kUserPinRef, nullptr, 0), 2);
    EXPECT_EQ(card.VerifyPin(kUserPinRef, text("1234"), -1), SC_OK);
    EXPECT_EQ(card.VerifyPin(kUserPinRef, nullptr, 0), SC_OK);
    // Drops the verified state, so the next query shows the counter again. It reads 3, not 2,
    // because the correct PIN had restored it.
    EXPECT_EQ(card.ResetPinStatus(kUserPinRef), SC_OK);
    EXPECT_EQ(card.VerifyPin(kUserPinRef, nullptr, 0), 3);

    EXPECT_EQ(card.ChangePin(kUserPinRef, text("1234"), 4, text("5678"), 4), SC_OK);
    // The old value no longer fits, and this costs a try. The correct verification two steps on
    // brings the counter back to 3, on which the blocking loop below relies.
    EXPECT_EQ(card.ChangePin(kUserPinRef, text("1234"), 4, text("5678"), 4), SC_E_VERIFY_FAILED);
    EXPECT_EQ(card.ChangePin(kUserPinRef, nullptr, 0, nullptr, 0), SC_E_BAD_PARAMS);
    EXPECT_EQ(card.VerifyPin(kUserPinRef, text("5678"), 4), SC_OK);

    EXPECT_EQ(card.UnblockPin(kUserPinRef, nullptr, 0, text("1111"), 4), SC_E_UNSUPPORTED_FEATURE);
    // Uses up all three tries; the results are ignored, as the query after the loop shows the
    // outcome.
    for (int i = 0; i < 3; ++i)
        card.VerifyPin(kUserPinRef, text("0000"), 4);
    EXPECT_EQ(card.VerifyPin(kUserPinRef, nullptr, 0), SC_E_PIN_BLOCKED);
    // Unblocking sets the new PIN 1111 in the same step, so the old 5678 is not needed.
    EXPECT_EQ(card.UnblockPin(kUserPinRef, text("87654321"), 8, text("1111"), 4), SC_OK);
    EXPECT_EQ(card.VerifyPin(kUserPinRef, text("1111"), 4), SC_OK);
    EXPECT_EQ(card.VerifyPin(0x09, text("1111"), 4), SC_E_PIN_NOT_INITIALIZED);
}

TEST(ClassicPin, CreationRules)
{
    struct Case {
        const char *what;
        std::uint8_t reference;
        // A plain function pointer suffices, since the lambdas in the table capture nothing. Each
        // one changes a record that already holds the defaults.
        void (*adjust)(SCPinCreation &);
        const char *value;
        ScStatus expected;
    };
    // References run from 1 to 31, so 0 and 0x20 (32) are the nearest values outside. Each further
    // case breaks one rule and has its own status.
    const Case cases[] = {
        {"reference 0", 0x00, [](SCPinCreation &) {}, "1234", SC_E_NO_REFERENCED_DATA},
        {"reference 32", 0x20, [](SCPinCreation &) {}, "1234", SC_E_NO_REFERENCED_DATA},
        {"shorter than the minimum", 0x05, [](SCPinCreation &r) { r.pin.minLength = 6; }, "1234", SC_E_PIN_TOO_SHORT},
        {"minimum above the card's maximum", 0x05, [](SCPinCreation &r) { r.pin.minLength = 200; }, "1234",
         SC_E_BAD_PARAMS},
        {"unblocking PIN too short", 0x05,
         [](SCPinCreation &r) {
             // Two digits are too few for the unblocking PIN. The error names the PUK and not the
             // PIN, whose own value 1234 is acceptable.
             r.unblockReference = 0x06;
             r.unblockValue = text("12");
             r.unblockValueLength = 2;
         },
         "1234", SC_E_PUK_TOO_SHORT},
        {"update of a PIN that is not there", 0x05, [](SCPinCreation &r) { r.pin.flags |= SC_PIN_UPDATE_ONLY; }, "1234",
         SC_E_PIN_NOT_INITIALIZED},
        {"creation of a PIN that is there", kSoPinRef, [](SCPinCreation &r) { r.pin.flags |= SC_PIN_CREATE_ONLY; },
         "1234", SC_E_PIN_ALREADY_INITIALIZED},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.what);
        // Each case gets its own card, so a PIN made in one cannot turn up in the next.
        AuthenticatedCard c;
        // Puts the SO PIN in place for the create-only case. The other cases use references that
        // are still free, which the update-only case needs.
        ASSERT_EQ(c.card.CreatePin(kSoPinRef, nullptr, text("0000"), 4, 0), SC_OK);
        SCPinCreation record = scDefaultPinCreation();
        test.adjust(record);
        EXPECT_EQ(c.card.CreatePin(test.reference, &record, text(test.value), -1, 0), test.expected);
    }
}

TEST(ClassicPin, WithoutValueItIsBlocked)
{
    AuthenticatedCard c;
    SCPinCreation record = scDefaultPinCreation();
    // Assigns the flags instead of adding to them, so this is the one flag set.
    record.pin.flags = SC_PIN_CREATE_WITHOUT_VALUE;
    record.pin.maxLength = 8;
    ASSERT_EQ(c.card.CreatePin(0x04, &record, text("1234"), 4, 0), SC_OK);
    // The try counter is written back as 0, and the query reports the PIN as blocked, although a
    // value was passed along.
    EXPECT_EQ(record.pin.maxTries, 0);
    EXPECT_EQ(c.card.VerifyPin(0x04, nullptr, 0), SC_E_PIN_BLOCKED);
}

// A PIN the card refuses to overwrite is deleted and created again when the
// master file lets PINs be changed, and reported as there otherwise.
TEST(ClassicPin, RefusedOverwriteOfAPresentPin)
{
    AuthenticatedCard c;
    ASSERT_EQ(c.card.CreatePin(kUserPinRef, nullptr, text("1234"), 4, 0), SC_OK);
    int refusals = 0;
    // Answers the first PUT DATA for an object (P2 6E) with 6982, security status not satisfied.
    // An empty result hands the command on to the model, so later writes succeed. The counter is
    // captured by reference and can be reset from outside.
    c.model().setInterceptor([&](const ClassicCard::Apdu &apdu) -> std::optional<ClassicCard::Reply> {
        if (apdu.ins == 0xDA && apdu.p2 == 0x6E && refusals == 0) {
            ++refusals;
            return ClassicCard::Reply{{}, 0x6982};
        }
        return std::nullopt;
    });
    // The cached header decides whether a refused PIN may be deleted, so it has to match the card
    // before the attempt.
    ASSERT_EQ(c.card.RefreshMfHeader(), SC_OK);
    EXPECT_EQ(c.card.CreatePin(kUserPinRef, nullptr, text("5678"), 4, 0), SC_E_PIN_ALREADY_INITIALIZED);

    // Access bytes under which the system key, with which this card is already authenticated, may
    // replace a PIN.
    std::uint8_t open[9] = {0x00, 0x00, kSysKeyRef, 0xFF, 0x00, kSysKeyRef, kSysKeyRef, kSysKeyRef, 0xFF};
    ASSERT_EQ(c.card.UpdateMfHeader(nullptr, 0, open, nullptr, c.card.GetCachedMfHeader(), 0), SC_OK);
    // Arms the refusal again. Without this the second attempt would overwrite the PIN directly and
    // no deletion would be seen.
    refusals = 0;
    c.model().clearReceived();
    ASSERT_EQ(c.card.CreatePin(kUserPinRef, nullptr, text("5678"), 4, 0), SC_OK);
    const auto &log = c.model().received();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const ClassicCard::Received &r) {
        // The deletion names class 00 and the PIN's reference. It shows that the PIN was removed
        // first and not just written over.
        return r.apdu.ins == 0xE4 && r.apdu.data == Bytes{0x00, kUserPinRef};
    }));
    EXPECT_EQ(c.card.VerifyPin(kUserPinRef, text("5678"), 4), SC_OK);
}

TEST(ClassicBsObject, LongValueGoesInACla10Chain)
{
    AuthenticatedCard c;
    // The limit of 64 bytes forces the value into several blocks; the loop below checks that none
    // is longer.
    c.reader().SetLimits(255, 256, 64, 0xFFFF);
    Bytes component(128);
    // Gives each of the 128 bytes a different value, so a lost or swapped block would show in the
    // comparison with the stored object.
    for (std::size_t i = 0; i < component.size(); ++i)
        component[i] = static_cast<std::uint8_t>(0xC0 ^ i);
    cardtest::TraceCapture trace;
    c.card.SetTraceFlags(SC_TRACE_APDU);
    c.model().clearReceived();
    // The low byte of 0x4031 is the class under which the card keeps the object, so it is found
    // again as class 31, reference 05.
    ASSERT_EQ(c.card.CreateBsObject(0x05, 0x4031, component.data(), 128, nullptr, 0xFF, 0xFF, 0x00, 0xFF, nullptr,
                                    nullptr, 0),
              SC_OK);
    std::vector<std::uint8_t> classes;
    std::size_t sent = 0;
    for (const ClassicCard::Received &r : c.model().received()) {
        classes.push_back(r.apdu.cla);
        sent += r.apdu.data.size();
        EXPECT_LE(r.apdu.data.size(), 64u);
    }
    // The 155 bytes go out as 64 + 64 + 27. CLA 10 marks a block that has a successor, 00 the last
    // one.
    EXPECT_EQ(classes, (std::vector<std::uint8_t>{0x10, 0x10, 0x00}));
    // 23 bytes for the reference (4), the options (10) and the access bytes (9), then 4 bytes in
    // front of the value and the 128 bytes of the value itself.
    EXPECT_EQ(sent, 23u + 4u + 128u);
    const ClassicCard::Object *object = c.model().object(0x31, 0x05);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->value, component);
    EXPECT_EQ(toHex(object->options), "22000dffffffff00");
    // No block of the key reaches the trace.
    const std::string lines = trace.text();
    // The first four bytes of the value lie in the first block, the last four in the final one, so
    // both ends of the chain are examined.
    EXPECT_EQ(lines.find(traced(Bytes(component.begin(), component.begin() + 4))), std::string::npos) << lines;
    EXPECT_EQ(lines.find(traced(Bytes(component.end() - 4, component.end()))), std::string::npos);

    EXPECT_EQ(
        c.card.CreateBsObject(0x05, 0x1000, component.data(), 4, nullptr, 0xFF, 0xFF, 0, 0xFF, nullptr, nullptr, 0),
        SC_E_BAD_PARAMS);
    EXPECT_EQ(c.card.CreateBsObject(0x05, 0x6000, nullptr, 4, nullptr, 0xFF, 0xFF, 0, 0xFF, nullptr, nullptr, 0),
              SC_E_BAD_PARAMS);
    // Class 31, reference 07 was not created, and deleting it is reported as missing data.
    EXPECT_EQ(c.card.DeleteBsObject(0x3107, 0), SC_E_NO_REFERENCED_DATA);
}

// Data bytes a trace line of the command shows before its " XX".
int shownBytes(SCCard_ClassIC &card, cardtest::TraceCapture &trace, const Bytes &apdu)
{
    // Calls the trace directly, without a card command. The data start behind the four header
    // bytes; the commands built here have no length byte, the trace prints it.
    card.TraceCommand(apdu[0], apdu[1], apdu[2], apdu[3], apdu.data() + 4, static_cast<int>(apdu.size() - 4),
                      SC_TRACE_NO_EXPECTED_LENGTH, "COMMAND SENT: ");
    std::istringstream in(trace.text());
    std::string line, last;
    // The capture keeps growing over the cases, so the last line is the one that belongs to this
    // call.
    while (std::getline(in, line))
        last = line;
    const std::string header = traced(Bytes(apdu.begin(), apdu.begin() + 4));
    std::size_t pos = last.find(header);
    if (pos == std::string::npos)
        return -100;
    // Behind the header: the length byte, then the data.
    std::istringstream items(last.substr(pos + header.size()));
    std::string item;
    items >> item;
    int shown = 0;
    while (items >> item && item != "XX")
        ++shown;
    return item == "XX" ? shown : -1;
}

Bytes join(Bytes a, const Bytes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Everything up to the value's length byte makes 4 + 10 + 9 + 2 = 25 bytes. That is the 25 in the
// cases whose value is masked.
Bytes bsCommand(std::uint8_t cla, std::uint8_t cls, std::uint8_t first, std::uint8_t third, const Bytes &value)
{
    // 83 02 class 05, 85 08 and the options, 86 07 and the access bytes, 8F and the value.
    Bytes command{cla, 0xDA, 0x01, 0x6E, 0x83, 0x02, cls, 0x05, 0x85, 0x08, first, 0x03, third, 0x03};
    command = join(command, fromHex("ffff000486070005ffffffffff8f"));
    command.push_back(static_cast<std::uint8_t>(value.size()));
    return join(command, value);
}

TEST(ClassicBsObject, TraceShowsOnlyWhatIsNotSecret)
{
    InstalledCard installed;
    ClassicConnection connection(installed.model);
    SCCard_ClassIC &card = *connection.card;
    cardtest::TraceCapture trace;
    const Bytes secret = fromHex("3132333435363738");
    const Bytes zeros(8, 0x00);
    struct Case {
        const char *what;
        Bytes command;
        int shown;  // -1: all
    };
    // The three chain cases depend on their order. The start with CLA 10 makes the card object
    // treat the next blocks as continuations, which have no tags to judge by and are hidden whole.
    // The block with CLA 00 ends this, as the case after the chain shows. A prime of zeros is
    // shown in full, as is a command with CLA 0C.
    const Case cases[] = {
        {"PIN", bsCommand(0x00, 0x00, 0x02, 0x87, secret), 25},
        {"combination object", bsCommand(0x00, 0x00, 0x02, 0x7F, fromHex("0102ff")), -1},
        {"public modulus", bsCommand(0x00, 0x20, 0x22, 0x0C, secret), -1},
        {"prime", bsCommand(0x00, 0x30, 0x22, 0x0D, secret), 25},
        {"prime of zeros", bsCommand(0x00, 0x30, 0x22, 0x0D, zeros), -1},
        {"system key", bsCommand(0x00, 0x00, 0x83, 0x87, secret), 25},
        {"master file header", fromHex("00da016f860900ff10ff00101010ff"), -1},
        {"chain start", bsCommand(0x10, 0x00, 0x02, 0x87, secret), 25},
        {"chain block", join(fromHex("10da016e"), secret), 0},
        {"chain end", join(fromHex("00da016e"), secret), 0},
        {"after the chain", bsCommand(0x00, 0x00, 0x02, 0x7F, fromHex("0102ff")), -1},
        {"protected form", bsCommand(0x0C, 0x00, 0x02, 0x87, secret), -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(shownBytes(card, trace, c.command), c.shown);
    }
    // Under the secret trace nothing is shown, whatever the class byte.
    SCCardSecretTrace hidden(card);
    EXPECT_EQ(shownBytes(card, trace, bsCommand(0x0C, 0x00, 0x02, 0x87, secret)), 0);
    // The same combination object was shown in full above.
    EXPECT_EQ(shownBytes(card, trace, bsCommand(0x00, 0x00, 0x02, 0x7F, fromHex("0102ff"))), 0);
}

TEST(ClassicBsObject, SensitiveHeaders)
{
    InstalledCard installed;
    ClassicConnection connection(installed.model);
    SCCard_ClassIC &card = *connection.card;
    // The class byte matters as much as the instruction: VERIFY (20) is sensitive with CLA 00 and
    // 0C but not with 80, and E6 with 80 but not with 84. 00 DA 01 6E is not sensitive as a whole,
    // because the trace masks the value inside such a command by itself.
    const struct {
        Bytes header;
        bool sensitive;
    } cases[] = {
        {fromHex("80e60c00"), true},  {fromHex("80240010"), true},  {fromHex("80da016e"), true},
        {fromHex("00da016e"), false}, {fromHex("00200002"), true},  {fromHex("0c200002"), true},
        {fromHex("80200002"), false}, {fromHex("84e60c00"), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(card.IsSensitiveCommand(c.header.data(), c.header.size()), c.sensitive) << toHex(c.header);
}

}  // namespace
