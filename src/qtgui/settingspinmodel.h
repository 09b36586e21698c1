#pragma once

// The rules of the PIN settings page, without Qt: the choice a stored query
// type opens with, the range check of the keeping minutes and what a save
// changes.

namespace SettingsPinModel {

// The page's three exclusive choices, by the query type each stores.
enum class Choice { KeepForBatch = 0, AskEveryTime = 1, KeepForTime = 2 };

inline constexpr int kMinMinutes = 1;
inline constexpr int kMaxMinutes = 60;

// 1 asks every time, 2 keeps for a time, anything else keeps for the batch.
Choice choiceForQueryType(int queryType);

// The minutes a field shows for `keepSeconds`: whole minutes limited to
// kMinMinutes..kMaxMinutes.
int storedMinutes(int keepSeconds);

enum class MinutesVerdict { InRange, BelowMinimum, AboveMaximum };
struct MinutesCheck {
    MinutesVerdict verdict = MinutesVerdict::InRange;
    int minutes = 0;  // what the field shows afterwards
};
// `typed` checked against the range; out of range the field falls back to
// storedMinutes(keepSeconds).
MinutesCheck checkMinutes(int typed, int keepSeconds);

struct SaveChange {
    int queryType = 0;
    bool setsKeepSeconds = false;
    int keepSeconds = 0;
    bool checksRemoteSession = false;
    bool stopsPinTimer = false;
};
// What saving `choice` with `minutes` in the field changes, for a page opened
// with `initialQueryType` and `initialMinutes`. The minutes are held to the
// range, so that a field never left (and never checked) cannot store more.
SaveChange saveChange(Choice choice, int minutes, int initialQueryType, int initialMinutes);

}  // namespace SettingsPinModel
