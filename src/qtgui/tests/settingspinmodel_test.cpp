// The PIN page's rules as tables: the choice a stored type opens with, the
// minutes check, and what each save changes.

#include <gtest/gtest.h>

#include <vector>

#include "src/qtgui/settingspinmodel.h"

namespace {

using namespace SettingsPinModel;

// Numbers without a choice of their own, here 3 and -1, fall back to the batch choice, so a
// damaged setting still opens the page with something selected.
TEST(SettingsPinModel, StoredTypesOpenTheirChoice)
{
    const std::vector<std::pair<int, Choice>> cases{{0, Choice::KeepForBatch}, {1, Choice::AskEveryTime},
                                                    {2, Choice::KeepForTime},  {3, Choice::KeepForBatch},
                                                    {-1, Choice::KeepForBatch}};
    for (const auto &[type, choice] : cases)
        EXPECT_EQ(choiceForQueryType(type), choice) << type;
}

// The typed number is kept inside 1 to 60 whatever is stored. Outside it, the stored time replaces
// it.
TEST(SettingsPinModel, MinutesOutsideTheRangeFallBackToTheStoredOnes)
{
    struct Case {
        int typed;
        int keepSeconds;
        MinutesVerdict verdict;
        int shown;
    };
    // Stored seconds are cut to whole minutes and then brought into the range: 59 gives 0 and so
    // 1, 1859 gives 30, and 7200 gives 120 and so 60.
    const std::vector<Case> cases{
        {1, 0, MinutesVerdict::InRange, 1},
        {60, 0, MinutesVerdict::InRange, 60},
        {0, 15 * 60, MinutesVerdict::BelowMinimum, 15},
        {0, 0, MinutesVerdict::BelowMinimum, 1},       // none stored
        {-5, 59, MinutesVerdict::BelowMinimum, 1},     // less than a minute stored
        {90, 15 * 60, MinutesVerdict::AboveMaximum, 15},
        {90, 120 * 60, MinutesVerdict::AboveMaximum, 60},  // stored beyond the range
        {61, 0, MinutesVerdict::AboveMaximum, 1},
        {999999999, 30 * 60 + 59, MinutesVerdict::AboveMaximum, 30},
    };
    for (const Case &c : cases) {
        const MinutesCheck check = checkMinutes(c.typed, c.keepSeconds);
        EXPECT_EQ(check.verdict, c.verdict) << c.typed << " " << c.keepSeconds;
        EXPECT_EQ(check.minutes, c.shown) << c.typed << " " << c.keepSeconds;
    }
}

// The initial type and minutes are those the page opened with, and they decide whether the timer
// stops.
TEST(SettingsPinModel, SavesStoreTheTypeAndStopTheTimerUnlessTheTimeStays)
{
    struct Case {
        const char *name;
        Choice choice;
        int minutes;
        int initialType;
        int initialMinutes;
        SaveChange expected;
    };
    // The same 15 minutes stop the timer when the type was 0 before, but not when it was 2.
    // Minutes are capped before the comparison and the multiplication: 90 becomes 60, equal to the
    // initial 60, so the timer stays. 999999999 times 60 would not fit an int, while the capped
    // value gives 3600. The remote session is checked only when asking every time.
    const std::vector<Case> cases{
        {"batch", Choice::KeepForBatch, 5, 2, 15, {0, false, 0, false, true}},
        {"ask", Choice::AskEveryTime, 5, 0, 0, {1, false, 0, true, true}},
        {"time unchanged", Choice::KeepForTime, 15, 2, 15, {2, true, 900, false, false}},
        {"time changed", Choice::KeepForTime, 20, 2, 15, {2, true, 1200, false, true}},
        {"time newly chosen", Choice::KeepForTime, 15, 0, 15, {2, true, 900, false, true}},
        // A field never checked cannot store more than the range allows (nor overflow).
        {"time too long", Choice::KeepForTime, 999999999, 0, 0, {2, true, 3600, false, true}},
        {"time too long, was 60", Choice::KeepForTime, 90, 2, 60, {2, true, 3600, false, false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const SaveChange change = saveChange(c.choice, c.minutes, c.initialType, c.initialMinutes);
        // Compared field by field, so a failure names the part that differs.
        EXPECT_EQ(change.queryType, c.expected.queryType);
        EXPECT_EQ(change.setsKeepSeconds, c.expected.setsKeepSeconds);
        EXPECT_EQ(change.keepSeconds, c.expected.keepSeconds);
        EXPECT_EQ(change.checksRemoteSession, c.expected.checksRemoteSession);
        EXPECT_EQ(change.stopsPinTimer, c.expected.stopsPinTimer);
    }
}

}  // namespace
