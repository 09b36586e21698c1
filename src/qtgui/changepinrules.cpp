/*
 * Pure decisions behind the change-PIN dialog: each function takes plain values and returns a
 * verdict, and none keeps state. While the user types, checkEntry() rules the button; on
 * confirmation checkNotSame() and checkFields() follow, both comparing through sameText(). The
 * state functions map a PIN state number to what the caller may do or show.
 */
#include "src/qtgui/changepinrules.h"

#include "libalispp/labasic/lasecure.h"

namespace ChangePinRules {

namespace {

bool isSpace(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

}  // namespace

bool hasInvalidCharacters(std::u16string_view text)
{
    for (char16_t c : text)
        if (c > 0x7F || isSpace(c))
            return true;
    return false;
}

EntryCheck checkEntry(std::u16string_view text, std::size_t repeatedLength, int minLength, int maxLength)
{
    EntryCheck check;
    if (hasInvalidCharacters(text)) {
        check.invalidCharacters = true;
        return check;
    }
    const std::size_t length = text.size();
    // The sign tests come before the casts: a maximum of -1 turned into std::size_t would admit
    // any length. With the range 6 to 16, six typed characters and six repeated enable the button;
    // a seventh on one side disables it.
    check.confirmEnabled = minLength >= 0 && length >= std::size_t(minLength) && maxLength >= 0 &&
                           length <= std::size_t(maxLength) && length == repeatedLength;
    return check;
}

std::u16string_view cut(std::u16string_view pin)
{
    return pin.substr(0, kPinCut);
}

bool sameText(std::u16string_view a, std::u16string_view b)
{
    return a.size() == b.size() && laConstTimeEqual(a.data(), b.data(), a.size() * sizeof(char16_t));
}

Refusal checkNotSame(std::u16string_view current, std::u16string_view newPin)
{
    // Cut before comparing, so two entries of 70 characters that share their first 64 count as the
    // same PIN.
    return sameText(cut(current), cut(newPin)) ? Refusal::SameAsCurrent : Refusal::None;
}

Refusal checkFields(bool pukFromServer, std::u16string_view current, std::u16string_view newPin,
                    std::u16string_view repeated)
{
    if (newPin.empty() || (pukFromServer ? repeated.empty() : current.empty()))
        return Refusal::MissingField;
    if (!sameText(newPin, repeated))
        return Refusal::RepeatMismatch;
    return Refusal::None;
}

StateVerdict judgeCardLineState(Mode mode, int state)
{
    switch (state) {
    case 0:
        return mode == Mode::Unblock ? StateVerdict::NotBlocked : StateVerdict::Proceed;
    case 2:
    case 4:
        return StateVerdict::NotInitialised;
    case 3:
        return mode == Mode::Unblock ? StateVerdict::Proceed : StateVerdict::Blocked;
    default:
        return StateVerdict::Unknown;
    }
}

StateVerdict judgeIdPrimeState(int state)
{
    return state == 2 ? StateVerdict::NotInitialised : StateVerdict::Proceed;
}

TriesLine triesLine(int pinInfoResult, int state, int tries)
{
    // An undetermined state wins over the counter; state 0 with 0 tries gives Blocked.
    if (pinInfoResult != 0 || state == 1 || state == 2)
        return TriesLine::Unknown;
    if (state == 3 || tries < 1)
        return TriesLine::Blocked;
    return TriesLine::TriesLeft;
}

}  // namespace ChangePinRules
