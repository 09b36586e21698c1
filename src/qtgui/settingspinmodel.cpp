/*
 * Decides, as plain calculations without stored state, what the PIN page shows and what a save
 * changes. Seconds are what is stored and minutes are what is shown, so values pass through a
 * division by 60 one way and a multiplication the other, clamped to the allowed range.
 */
#include "src/qtgui/settingspinmodel.h"

#include <algorithm>

namespace SettingsPinModel {

Choice choiceForQueryType(int queryType)
{
    switch (queryType) {
    case 1: return Choice::AskEveryTime;
    case 2: return Choice::KeepForTime;
    default: return Choice::KeepForBatch;
    }
}

int storedMinutes(int keepSeconds)
{
    // Division drops the remainder before the clamp: 150 seconds give 2, 30 give 0 and so 1, 7200
    // give 120 and so 60.
    return std::clamp(keepSeconds / 60, kMinMinutes, kMaxMinutes);
}

MinutesCheck checkMinutes(int typed, int keepSeconds)
{
    if (typed < kMinMinutes)
        return {MinutesVerdict::BelowMinimum, storedMinutes(keepSeconds)};
    if (typed > kMaxMinutes)
        return {MinutesVerdict::AboveMaximum, storedMinutes(keepSeconds)};
    return {MinutesVerdict::InRange, typed};
}

SaveChange saveChange(Choice choice, int minutes, int initialQueryType, int initialMinutes)
{
    SaveChange change;
    // The enumerator values are the stored query types, so renumbering Choice would change what is
    // saved.
    change.queryType = static_cast<int>(choice);
    change.stopsPinTimer = true;
    switch (choice) {
    case Choice::KeepForBatch:
        break;
    case Choice::AskEveryTime:
        change.checksRemoteSession = true;
        break;
    case Choice::KeepForTime: {
        // With 90 typed, kept is 60 and 3600 seconds are stored.
        const int kept = std::clamp(minutes, kMinMinutes, kMaxMinutes);
        change.setsKeepSeconds = true;
        change.keepSeconds = kept * 60;
        // The same time as before leaves a running PIN timer alone.
        if (initialQueryType == 2 && kept == initialMinutes)
            change.stopsPinTimer = false;
        break;
    }
    }
    return change;
}

}  // namespace SettingsPinModel
