#pragma once

// The new card's PIN and PUK rules, without widgets: the length bounds from
// the token and the installation's settings, the check of one entry and its
// confirmation, and what "Dalej" of the activated-card dialog takes.

#include <QCoreApplication>
#include <QString>

struct NewCardPinLimits {
    int pinMinLength = 0, pinMaxLength = 0;
    int pukMinLength = 8, pukMaxLength = 64;

    // The token's PIN bounds; a configured PIN minimum above 0 replaces the
    // token's unless it exceeds the token's maximum, a configured PUK
    // minimum above 0 replaces 8 unless it exceeds 64.
    static NewCardPinLimits from(int tokenPinMin, int tokenPinMax, int settingPinMin, int settingPukMin);
    // Both entries within the PIN bounds, non-empty, equal up to the maximum.
    bool pinPairValid(const QString &pin, const QString &confirmation) const;
    // The same under the PUK bounds.
    bool pukPairValid(const QString &puk, const QString &confirmation) const;
};

// "Dalej" of the activated-card dialog: nothing without a card PIN; with the
// advanced options on, the card PIN is kept but the dialog stays open until
// a signature PIN is typed too.
struct CardActivatedStep {
    bool storeCardPin = false;
    bool storeSignPin = false;
    bool accept = false;
};
CardActivatedStep cardActivatedNext(bool cardPinEmpty, bool advancedOptions, bool signPinEmpty);

// A copy of a secret in a buffer of its own, so that wiping the source
// leaves the copy and wiping the copy leaves the source.
QString separateSecretCopy(const QString &secret);
