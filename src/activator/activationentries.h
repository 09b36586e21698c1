#pragma once

// The entry rules of both activation windows, without widgets: invalid
// characters, the pair check of the activation window, its checks when
// "Aktywuj" is clicked, and the IDPrime PIN change dialog's live check and
// validation.

#include <QString>

namespace activationentries {

// Not empty, with a white-space character or one above U+007F.
bool hasInvalidCharacters(const QString &value);

// The activation window's pair: both lengths within [minimum, maximum],
// the texts cut to the maximum equal and, unless `emptyAllowed`, non-empty.
bool pairValid(const QString &entry, const QString &confirmation, int minimum, int maximum, bool emptyAllowed);

// What "Aktywuj" refuses, in order; which pairs the window then empties.
struct ActivateCheck {
    QString warning;  // empty: the entries pass
    bool clearPin = false, clearPin2 = false, clearPuk = false;
};
ActivateCheck checkActivateEntries(const QString &pin, const QString &pinConfirm, const QString &pin2,
                                   const QString &pin2Confirm, const QString &puk, const QString &pukConfirm,
                                   bool pin2Shown, int pinMax, int pukMax);

// The IDPrime dialog's limits: user PIN 4-16 (6-16 in the basic mode),
// signature PIN 6-16, PUK 8-16.
struct IdPrimeLimits {
    int minimum, maximum;
};
IdPrimeLimits idPrimeLimits(int section, bool advanced);

struct IdPrimeEntries {
    QString pin1, pin1Confirm, pin3, pin3Confirm, pin4, pin4Confirm;
};
// The section's status picture: lengths within limits, non-empty, equal.
bool idPrimeSectionValid(int section, const IdPrimeEntries &entries, bool advanced);
// OK enabled: no invalid main entry, and the used sections' lengths within
// limits and equal to their repetitions' lengths.
bool idPrimeOkEnabled(const IdPrimeEntries &entries, bool advanced);
// The warning under the entries (the last invalid main entry); empty: none.
QString idPrimeInvalidCharsText(const IdPrimeEntries &entries);

struct IdPrimeCheck {
    QString warning;  // empty: valid
    int clearSection = 0;  // 1, 3 or 4: that pair emptied
    bool clearAll = false;
};
// The validation on OK against the current (transport) values.
IdPrimeCheck validateIdPrimeEntries(const IdPrimeEntries &entries, bool advanced, const QString &currentUser,
                                    const QString &currentSignature, const QString &currentPuk);

}  // namespace activationentries
