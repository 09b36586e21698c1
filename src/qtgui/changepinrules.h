#pragma once

// The rules of the change-PIN dialog, without Qt: what may be typed as a new
// PIN, what a confirmation refuses before the card is asked, and which user
// PIN states let an operation start. Texts are UTF-16 code units, viewed in
// place so that no copy of a PIN is made.

#include <cstddef>
#include <string_view>

namespace ChangePinRules {

enum class Mode { Change = 0, Unblock = 1 };

// Longer entries are cut to this many characters before they reach the card;
// the repeated entry is still compared with the whole new entry.
inline constexpr std::size_t kPinCut = 64;
// The length range of an IDPrime card's PINs.
inline constexpr int kIdPrimeMinLength = 6;
inline constexpr int kIdPrimeMaxLength = 16;

// A white-space character or any character above U+007F.
bool hasInvalidCharacters(std::u16string_view text);

struct EntryCheck {
    bool invalidCharacters = false;
    bool confirmEnabled = false;
};
// The check as the user types: `text` is the entry just changed (new or
// repeated), `repeatedLength` the repeated entry's length now. The button is
// enabled for a valid text whose length is in range and equal to the
// repeated entry's; contents are compared only on confirmation.
EntryCheck checkEntry(std::u16string_view text, std::size_t repeatedLength, int minLength, int maxLength);

// The part of an entry that reaches the card.
std::u16string_view cut(std::u16string_view pin);

// Equal contents, in time that depends only on the lengths.
bool sameText(std::u16string_view a, std::u16string_view b);

enum class Refusal {
    None,
    SameAsCurrent,  // the new PIN repeats the current PIN (or the PUK)
    MissingField,
    RepeatMismatch,
};
// First check of a confirmation, before the card is asked: the cut entries.
Refusal checkNotSame(std::u16string_view current, std::u16string_view newPin);
// After the card was found again: the required fields (the repeated entry
// when the PUK comes from the card service, else the current entry, and
// always the new one), then the whole new and repeated entries.
Refusal checkFields(bool pukFromServer, std::u16string_view current, std::u16string_view newPin,
                    std::u16string_view repeated);

// Whether the dialog may open for a user PIN of `state` (0 usable, 1
// undetermined, 2 not initialised, 3 blocked, 4 expired; any other value
// counts as undetermined).
enum class StateVerdict {
    Proceed,
    NotBlocked,      // unblock asked for a usable PIN (information)
    Unknown,         // warning
    NotInitialised,  // warning, also for an expired PIN
    Blocked,         // change asked for a blocked PIN (information)
};
StateVerdict judgeCardLineState(Mode mode, int state);
// An IDPrime token: 2 when it asks for the user PIN to be changed.
StateVerdict judgeIdPrimeState(int state);

// The line under the current-PIN field after a wrong PIN.
enum class TriesLine { Unknown, Blocked, TriesLeft };
TriesLine triesLine(int pinInfoResult, int state, int tries);

}  // namespace ChangePinRules
