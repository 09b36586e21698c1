/*
 * Checks the change-PIN rules as plain function calls, with no dialog or card involved. Each table
 * row holds the inputs and the expected verdicts, and a loop feeds them to the rule under the
 * row's trace name or state number. The first test covers the check made while typing, the second
 * the refusals on confirmation, the third the card states and the tries line. The tests share no
 * state, so rows can be added or reordered freely.
 */
#include "src/qtgui/changepinrules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace ChangePinRules;

struct EntryCase {
    const char *name;
    std::u16string text;
    // Only the length of the repeated entry reaches this check, so equal lengths with different
    // text still enable the confirmation; checkFields catches that mismatch later.
    std::size_t repeatedLength;
    bool invalid;
    bool enabled;
};

// IDPrime range 6..16; the repeated entry's length decides together with the range.
TEST(ChangePinRules, EntryCheckAsTheUserTypes) {
    // The rows with a blank, tab or non-ASCII character keep both lengths equal and within 6..16,
    // so the character alone must disable the confirmation.
    const EntryCase cases[] = {
        {"five", u"12345", 5, false, false},
        {"six", u"123456", 6, false, true},
        {"sixteen", u"1234567890123456", 16, false, true},
        {"seventeen", u"12345678901234567", 17, false, false},
        {"repeat shorter", u"123456", 5, false, false},
        {"empty", u"", 0, false, false},
        {"inner blank", u"123 456", 7, true, false},
        {"tab", u"123\t456", 7, true, false},
        {"non-ASCII", u"12345\u0105", 6, true, false},
        {"no-break space", u"123\u00a0456", 7, true, false},
        {"DEL is ASCII", u"12345\u007f", 6, false, true},
    };
    for (const EntryCase &c : cases) {
        SCOPED_TRACE(c.name);
        const EntryCheck check = checkEntry(c.text, c.repeatedLength, kIdPrimeMinLength, kIdPrimeMaxLength);
        // A wrong length must not be reported as invalid characters: "five" expects false for both
        // results.
        EXPECT_EQ(check.invalidCharacters, c.invalid);
        EXPECT_EQ(check.confirmEnabled, c.enabled);
    }
    // Before a range is set only an empty pair would pass.
    EXPECT_FALSE(checkEntry(u"1", 1, 0, 0).confirmEnabled);
}

TEST(ChangePinRules, ConfirmationRefusals) {
    // The two long values differ only at index 64, so they become equal once cut.
    const std::u16string long65(65, u'7');
    std::u16string long65Other = long65;
    long65Other.back() = u'8';  // differs only after the cut
    struct Case {
        const char *name;
        bool pukFromServer;
        std::u16string current, newPin, repeated;
        Refusal beforeCard, fields;
    };
    // The comparison with the current PIN uses cut values, while the repeat is compared in full.
    // The same long pair is therefore SameAsCurrent in one row and RepeatMismatch in another.
    const Case cases[] = {
        {"old equals new", false, u"123456", u"123456", u"123456", Refusal::SameAsCurrent, Refusal::None},
        {"PUK equals new", false, u"87654321", u"87654321", u"87654321", Refusal::SameAsCurrent, Refusal::None},
        {"case differs", false, u"abcdef", u"ABCDEF", u"ABCDEF", Refusal::None, Refusal::None},
        {"equal after the cut", false, long65, long65Other, long65Other, Refusal::SameAsCurrent, Refusal::None},
        {"repeat differs after the cut", false, u"1111", long65, long65Other, Refusal::None,
         Refusal::RepeatMismatch},
        {"same length other content", false, u"1111", u"123456", u"654321", Refusal::None, Refusal::RepeatMismatch},
        {"only the repeat typed", false, u"", u"", u"123456", Refusal::SameAsCurrent, Refusal::MissingField},
        {"current missing", false, u"", u"123456", u"123456", Refusal::None, Refusal::MissingField},
        {"server PUK: no current", true, u"", u"123456", u"123456", Refusal::None, Refusal::None},
        {"server PUK: repeat missing", true, u"", u"123456", u"", Refusal::None, Refusal::MissingField},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both checks run for every row, even when the first refuses: two empty PINs count as the
        // same here and as a missing field below.
        EXPECT_EQ(checkNotSame(c.current, c.newPin), c.beforeCard);
        EXPECT_EQ(checkFields(c.pukFromServer, c.current, c.newPin, c.repeated), c.fields);
    }
    EXPECT_EQ(cut(long65).size(), kPinCut);
    EXPECT_EQ(cut(u"123456"), u"123456");
}

TEST(ChangePinRules, PinStatesThatLetTheDialogOpen) {
    struct Case {
        int state;
        StateVerdict change, unblock;
    };
    // States 0 and 3 swap their outcome with the mode; the others refuse both modes alike.
    const Case cases[] = {
        {0, StateVerdict::Proceed, StateVerdict::NotBlocked},
        {1, StateVerdict::Unknown, StateVerdict::Unknown},
        {2, StateVerdict::NotInitialised, StateVerdict::NotInitialised},
        {3, StateVerdict::Blocked, StateVerdict::Proceed},
        {4, StateVerdict::NotInitialised, StateVerdict::NotInitialised},
        {7, StateVerdict::Unknown, StateVerdict::Unknown},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.state);
        EXPECT_EQ(judgeCardLineState(Mode::Change, c.state), c.change);
        EXPECT_EQ(judgeCardLineState(Mode::Unblock, c.state), c.unblock);
    }
    EXPECT_EQ(judgeIdPrimeState(2), StateVerdict::NotInitialised);
    EXPECT_EQ(judgeIdPrimeState(0), StateVerdict::Proceed);
    // State 1 is Unknown for the other card line but lets an IDPrime change go on.
    EXPECT_EQ(judgeIdPrimeState(1), StateVerdict::Proceed);  // the preset when the query fails

    EXPECT_EQ(triesLine(2, 0, 3), TriesLine::Unknown);
    EXPECT_EQ(triesLine(0, 1, 3), TriesLine::Unknown);
    EXPECT_EQ(triesLine(0, 2, 3), TriesLine::Unknown);
    // State 3 wins over the 3 tries still given; the count decides only when both earlier
    // arguments are 0.
    EXPECT_EQ(triesLine(0, 3, 3), TriesLine::Blocked);
    EXPECT_EQ(triesLine(0, 0, 0), TriesLine::Blocked);
    EXPECT_EQ(triesLine(0, 0, 2), TriesLine::TriesLeft);
}

}  // namespace
