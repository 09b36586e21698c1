/*
 * Tests the logic behind the dialogs without opening a window. The options model reads from and
 * saves to a FakeDialogHost, whose maps and counters then show what a save changed; the PIN model,
 * the macro help text and the centring of dialogs are checked on plain values. An options test
 * puts stored texts into the host, calls Fill to load the model's fields, edits those fields as a
 * user would and calls Save. Fill comes before Save because it also brings in the stored values
 * that a save is compared with.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "src/pkcs11/pkcs11impl/dialogs/dlglayout.h"
#include "src/pkcs11/pkcs11impl/dialogs/optionsmodel.h"
#include "src/pkcs11/pkcs11impl/dialogs/pinmodel.h"
#include "src/pkcs11/pkcs11impl/dialogs/tests/fakehost.h"

namespace {

using Result = OptionsDialogModel::SaveResult;

// The upper limit depends on the stored count: 5 while that is at most 5, otherwise 10. A stored
// 12 may be kept by saving it unchanged, but 11 is refused although it is smaller. `anyCount`
// lifts the range check, even for 0 and 99.
TEST(OptionsModel, TokenCountLimits)
{
    struct Case {
        const char *stored;  // null: not set (3)
        const char *typed;
        bool anyCount;
        Result result;
        std::int32_t limit;
    };
    const Case cases[] = {
        {"3", "6", false, Result::BadTokenCount, 5},
        {"3", "5", false, Result::Saved, 5},
        {nullptr, "6", false, Result::BadTokenCount, 5},
        {"12", "12", false, Result::Saved, 10},
        {"12", "11", false, Result::BadTokenCount, 10},
        {"12", "10", false, Result::Saved, 10},
        {"6", "10", false, Result::Saved, 10},
        {"3", "0", false, Result::BadTokenCount, 5},
        {"3", "", false, Result::BadTokenCount, 5},
        {"3", "abc", false, Result::BadTokenCount, 5},
        {"3", "0", true, Result::Saved, 5},
        {"3", "99", true, Result::Saved, 5},
        {"3", "4x", false, Result::Saved, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.stored ? c.stored : "-") + " " + c.typed);
        FakeDialogHost host;
        // A null leaves the option out of the map, so the host reports it as not set and the model
        // falls back to 3.
        if (c.stored)
            host.options["PKCS15MaxTokenCount"] = c.stored;
        OptionsDialogModel model(host);
        model.Fill();
        EXPECT_EQ(model.MaxEditableTokenCount(), c.limit);
        model.tokenCountText = c.typed;
        EXPECT_EQ(model.Save(c.anyCount), c.result);
        // A refused count must stop the save before anything is written; a good one writes exactly
        // once.
        EXPECT_EQ(host.writes, c.result == Result::Saved ? 1 : 0);
    }
}

// A stored 12 gives the limit 10. After 4 is saved, the second Fill reads 4, which in a new model
// would mean 5, but this model keeps 10 and still accepts 9.
TEST(OptionsModel, LimitStaysAfterTheStoredCountChanges)
{
    FakeDialogHost host;
    host.options["PKCS15MaxTokenCount"] = "12";
    OptionsDialogModel model(host);
    model.Fill();
    model.tokenCountText = "4";
    ASSERT_EQ(model.Save(false), Result::Saved);
    model.Fill();  // "Przywróć"
    EXPECT_EQ(model.MaxEditableTokenCount(), 10);
    model.tokenCountText = "9";
    EXPECT_EQ(model.Save(false), Result::Saved);
}

TEST(OptionsModel, BadCountMessageShowsTypedTextAndLimit)
{
    FakeDialogHost host;
    OptionsDialogModel model(host);
    model.Fill();
    model.tokenCountText = "6";
    EXPECT_EQ(model.BadTokenCountMessage(),
              "Niepoprawna liczba '6' określająca maksymalną liczbę tokenów (poprawny zakres: 1-5).");
}

TEST(OptionsModel, FlagBitsAndOnlyChangedOptionsAreSet)
{
    FakeDialogHost host;
    host.options = {{"PKCS15Flags", "0x1600"}, {"EnableLogging", "1"}, {"LogFileName", ""}};
    OptionsDialogModel model(host);
    model.Fill();
    EXPECT_TRUE(model.logging);
    EXPECT_TRUE(model.logCard);
    EXPECT_FALSE(model.logPcsc);
    EXPECT_TRUE(model.logStructure);
    // An empty stored name is a value of its own and is not replaced by the default pattern.
    EXPECT_EQ(model.logFileName, "");
    EXPECT_EQ(model.cloudIniName, "quenzelCloud.ini");
    model.logStructure = false;
    ASSERT_EQ(model.Save(false), Result::Saved);
    // Clearing the structure log takes 0x400 out of 0x1600 and leaves the other bits as they were.
    // The fake host stores the number in decimal, as 4608, and reads it back that way.
    EXPECT_EQ(host.set, (std::map<std::string, std::string>{{"PKCS15Flags", std::to_string(0x1200)}}));
    EXPECT_EQ(host.configures, 1);
    // Still -1, as the slot setting did not change and so was not applied.
    EXPECT_EQ(host.hideApplied, -1);

    // Emptied so that the next comparison sees just the second save; the stored options keep the
    // first one's values.
    host.set.clear();
    model.logPcsc = true;
    model.hideUnsupportedSlots = true;
    model.cloudIniName = "/tmp/żółw.toml";
    ASSERT_EQ(model.Save(false), Result::Saved);
    EXPECT_EQ(host.set, (std::map<std::string, std::string>{{"PKCS15Flags", std::to_string(0x11200)},
                                                            {"HideUnsupportedSlots", "1"},
                                                            {"CloudIniName", "/tmp/żółw.toml"}}));
    EXPECT_EQ(host.hideApplied, 1);
}

TEST(OptionsModel, DefaultsWhenNothingIsStored)
{
    FakeDialogHost host;
    OptionsDialogModel model(host);
    model.Fill();
    EXPECT_FALSE(model.logging);
    EXPECT_EQ(model.logFileName, "~/$L-$v-$A-$d-$t.log");
    EXPECT_FALSE(model.logCard || model.logPcsc || model.logStructure);
    EXPECT_EQ(model.tokenCountText, "3");
    EXPECT_EQ(model.secureMessagingIndex, 0);  // 512: "Wyłączone"
    EXPECT_FALSE(model.SecureMessagingNoteEnabled());
    ASSERT_EQ(model.Save(false), Result::Saved);
    // Saving untouched defaults still writes once but sets no option, so defaults are not turned
    // into stored values.
    EXPECT_TRUE(host.set.empty());
    EXPECT_EQ(host.writes, 1);
}

TEST(OptionsModel, SecureMessagingModeWrittenByName)
{
    FakeDialogHost host;
    host.options["EnableSecureMessaging"] = "supported";
    OptionsDialogModel model(host);
    model.Fill();
    // The list position is not the mode number: "supported" is entry 3 and "auto" entry 1.
    ASSERT_EQ(model.secureMessagingIndex, 3);
    EXPECT_TRUE(model.SecureMessagingNoteEnabled());
    model.secureMessagingIndex = 1;
    ASSERT_EQ(model.Save(false), Result::Saved);
    EXPECT_EQ(host.set["EnableSecureMessaging"], "auto");

    // An unreadable stored text counts as off.
    host.options["EnableSecureMessaging"] = "bogus";
    model.Fill();
    EXPECT_EQ(model.secureMessagingIndex, 0);
    EXPECT_EQ(SecureMessagingItems().size(), 5u);
}

// Either failure ends in WriteFailed without a Configure call. The hide setting differs: a failed
// set leaves it alone, while a failed write comes after it was already applied.
TEST(OptionsModel, FailedSetOrWriteIsNotReapplied)
{
    for (bool failSet : {true, false}) {
        FakeDialogHost host;
        host.failSet = failSet;
        host.failWrite = !failSet;
        OptionsDialogModel model(host);
        model.Fill();
        model.hideUnsupportedSlots = true;
        EXPECT_EQ(model.Save(false), Result::WriteFailed);
        EXPECT_EQ(host.configures, 0);
        EXPECT_EQ(host.hideApplied, failSet ? -1 : 1);
    }
}

TEST(OptionsModel, TokenCountParsing)
{
    // Leading blanks and a sign are accepted, digits count up to the first other character, text
    // without a number gives 0 and a number too large stops at INT32_MAX. That 0 is what makes
    // Save refuse an empty field.
    const std::pair<const char *, std::int32_t> cases[] = {
        {"7", 7}, {"  8", 8}, {"+9", 9}, {"-2", -2}, {"12ab", 12}, {"", 0}, {"x1", 0}, {"99999999999", INT32_MAX}};
    for (const auto &[text, value] : cases)
        EXPECT_EQ(ParseTokenCount(text), value) << text;
}

TEST(MacroHelp, ListsEveryMacroInOrder)
{
    const std::string text = MacroHelpText();
    // rfind with position 0 can match at the start alone, so this checks how the text begins.
    EXPECT_EQ(text.rfind("$A\t- nazwa pliku aplikacji ładującej bibliotekę (bez ścieżki i rozsz.)\n", 0), 0u);
    EXPECT_NE(text.find("\n$v\t- pełna wersja biblioteki (4.99.5.32)\n$$\t- znak '$'\n"), std::string::npos);
    std::string order;
    // Takes the character after the '$' that opens each line. The text has to end in a newline:
    // without one, find gives npos, adding 1 wraps to 0 and the loop starts over.
    for (std::size_t pos = 0; pos < text.size(); pos = text.find('\n', pos) + 1)
        order += text.substr(pos + 1, 1);
    EXPECT_EQ(order, "ALlDdTtKpPoOVv$");
}

TEST(DialogLayout, CentringKeepsTheDialogOnTheWorkArea)
{
    const DlgRect work{0, 0, 1000, 800};
    // A rectangle is x, y, width, height. For the last case the centred x is 900 + (300 - 200) / 2
    // = 950, which is pulled back to 1000 - 200 = 800 so that the dialog fits.
    const struct {
        DlgRect owner;
        int x, y;
    } cases[] = {
        {{0, 0, 1000, 800}, 400, 300},     // over the desktop
        {{-300, -200, 200, 200}, 0, 0},    // negative -> 0
        {{900, 700, 300, 300}, 800, 600},  // past the right and bottom edges
    };
    for (const auto &c : cases) {
        std::int32_t x = -1, y = -1;
        CentreOver(c.owner, 200, 200, work, x, y);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
}

// CapsLockChanged returns true when the display has to change, so repeating the same state gives
// false. The warning and the Caps Lock note are not visible together.
TEST(PinModel, CapsLockReplacesTheWarningAndGivesItBack)
{
    P11PinRequest withWarning;
    withWarning.warning = "Niepoprawny PIN!!";
    PinPromptModel model(withWarning, 100);
    EXPECT_TRUE(model.WarningVisible());
    EXPECT_FALSE(model.CapsLockChanged(false));  // first tick: as shown
    EXPECT_TRUE(model.CapsLockChanged(true));
    EXPECT_FALSE(model.WarningVisible());
    EXPECT_TRUE(model.CapsLockVisible());
    EXPECT_FALSE(model.CapsLockChanged(true));
    EXPECT_TRUE(model.CapsLockChanged(false));
    EXPECT_TRUE(model.WarningVisible());
    EXPECT_FALSE(model.CapsLockVisible());

    PinPromptModel plain(P11PinRequest{}, 100);
    EXPECT_FALSE(plain.WarningVisible());
    EXPECT_TRUE(plain.CapsLockChanged(true));
    EXPECT_TRUE(plain.CapsLockVisible());
    EXPECT_FALSE(plain.WarningVisible());
}

TEST(PinModel, LengthLimitAndHandOver)
{
    EXPECT_EQ(PinPromptModel(P11PinRequest{}, 8).MaxLength(), 8);
    // The PIN length follows the buffer's size but stops at 1023.
    EXPECT_EQ(PinPromptModel(P11PinRequest{}, 5000).MaxLength(), 1023);
    CK_BYTE buffer[8] = {};
    CK_ULONG length = sizeof buffer;
    // `length` goes in as the room in the buffer and comes back as the bytes copied. Nine
    // characters are cut to eight, with no terminating zero added.
    PinPromptModel::HandOver("123456789", 9, buffer, &length);
    EXPECT_EQ(length, 8u);
    EXPECT_EQ(std::memcmp(buffer, "12345678", 8), 0);
}

}  // namespace
