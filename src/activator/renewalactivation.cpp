// What the renewal program asks of the activation window: a new card's token
// handed over, its transport code read and the card activated without the
// window being shown.

#include "src/activator/activatecarddialog.h"
#include "src/qtgui/pkcs11utils.h"

void ActivateCardDialog::setToken(const TokenDescription &token) {
    model_.token = token;
    model_.libraryPath = token.libraryPath;
    model_.kalvex = Pkcs11Utils::findKalvexModule(token.libraryPath);
}

bool ActivateCardDialog::parseActivationCode(const QString &code, bool &secondPin, bool transportMode) {
    bool several = false;
    const bool read = model_.parseActivationCode(code, several, transportMode);
    secondPin = several;
    return read;
}

bool ActivateCardDialog::activateKalvex(const QStringList &pins, const QString &puk) {
    return model_.activateKalvex(pins, puk);
}

bool ActivateCardDialog::activateIdprime(QString &pin1, QString &pin2, bool codeLoaded) {
    return model_.activateIdprime(model_.record.userPin, model_.record.signaturePin, codeLoaded, &pin1, &pin2);
}
