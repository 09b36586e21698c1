#include "src/recert/windows/newcardpinmodels.h"

#include "src/activator/activationentries.h"

NewCardPinLimits NewCardPinLimits::from(int tokenPinMin, int tokenPinMax, int settingPinMin, int settingPukMin) {
    NewCardPinLimits limits;
    limits.pinMinLength = tokenPinMin;
    limits.pinMaxLength = tokenPinMax;
    if (settingPinMin > 0 && settingPinMin <= tokenPinMax) limits.pinMinLength = settingPinMin;
    if (settingPukMin > 0 && settingPukMin <= limits.pukMaxLength) limits.pukMinLength = settingPukMin;
    return limits;
}

bool NewCardPinLimits::pinPairValid(const QString &pin, const QString &confirmation) const {
    return activationentries::pairValid(pin, confirmation, pinMinLength, pinMaxLength, false);
}

bool NewCardPinLimits::pukPairValid(const QString &puk, const QString &confirmation) const {
    return activationentries::pairValid(puk, confirmation, pukMinLength, pukMaxLength, true);
}

CardActivatedStep cardActivatedNext(bool cardPinEmpty, bool advancedOptions, bool signPinEmpty) {
    CardActivatedStep step;
    if (cardPinEmpty) return step;
    step.storeCardPin = true;
    if (advancedOptions) {
        if (signPinEmpty) return step;
        step.storeSignPin = true;
    }
    step.accept = true;
    return step;
}

QString separateSecretCopy(const QString &secret) { return QString(secret.constData(), secret.size()); }
