// ActivationModel: the activation of a Kalvex card (code login, PUK, a PIN
// per token, certificates) and of an IDPrime card (its transport PINs
// replaced, the certificate installed). Typed and decrypted secrets are
// wiped on every way out.

#include <QCoreApplication>

#include <algorithm>
#include <exception>
#include <vector>

#include "libasn/asnoids.h"
#include "libx509/certificate.h"
#include "libx509/extensions.h"
#include "src/activator/activationmodel.h"
#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/pkcs11utils.h"
#include "src/qtgui/secretwipe.h"

namespace {

QString title() { return QCoreApplication::translate("ActivateCardDialog", ActivationModel::kProgramTitle); }

// Wipes the listed strings when the scope ends, however it ends.
class WipeOnExit {
public:
    // Keeps pointers, not copies: the strings and the list must be declared before the guard, so
    // that they are still alive when it is destroyed.
    explicit WipeOnExit(std::initializer_list<QString *> secrets, QStringList *list = nullptr)
        : secrets_(secrets), list_(list) {}
    ~WipeOnExit() {
        for (QString *secret : secrets_) discardSecret(*secret);
        if (list_) {
            for (QString &secret : *list_) discardSecret(secret);
            list_->clear();
        }
    }
    WipeOnExit(const WipeOnExit &) = delete;
    WipeOnExit &operator=(const WipeOnExit &) = delete;

private:
    std::vector<QString *> secrets_;
    QStringList *list_;
};

// An absent common name gives an empty string, so baseLabel can return an empty label.
QString commonName(SignedCertificate &certificate) {
    AttributeValue *value = certificate.tbsCertificate.subject.findAttribute(oids::commonName);
    if (!value) return QString();
    std::string text;
    value->valueText(text, 0);
    return QString::fromStdString(text);
}

}  // namespace

// The order decides: a qualified certificate for the token "KALVEX 2" is still labelled "SEAL".
// Since this reads the first remaining label, activateKalvex may drop a label only after its
// certificate is imported.
QString ActivationModel::baseLabel(SignedCertificate &certificate) const {
    if (record.labels.value(0) == QLatin1String("KALVEX 2")) return QStringLiteral("SEAL");
    if (OVGuiUtils::hasQcCompliance(certificate)) return QStringLiteral("QUALIFIED");
    return commonName(certificate);
}

void ActivationModel::kalvexStepError(int code) {
    ui_.message(ActivationPrompts::Box::Critical, QString(),
                code == 3 ? tr("Nieprawidłowy kod aktywacyjny") + QLatin1Char('!')
                          : tr("Wystąpił błąd!\n") + Pkcs11Utils::errorText(code));
}

// Takes the first certificate of the record and removes it on success, so the next call handles
// the following one. After a failure it stays at the head of the list.
bool ActivationModel::importCertificate() {
    if (record.certificates.isEmpty()) return false;
    const QSharedPointer<SignedCertificate> certificate = record.certificates.first();
    std::vector<std::uint8_t> der;
    // The encoded bytes are not used further; the encoding only shows, before the card is touched,
    // that the certificate can be written out. An exception counts as failure.
    try {
        if (certificate->encode(der) <= 0) return false;
    } catch (const std::exception &) {
        return false;
    }
    if (!record.codeLoaded) {
        record.certificates.removeFirst();
        return true;
    }
    // Repeats for as long as the card refuses and the user answers Yes; only the answer No ends
    // the loop with false.
    for (;;) {
        if (Pkcs11Utils::instance().importCertificate(*certificate, baseLabel(*certificate)) == 0) {
            record.certificates.removeFirst();
            return true;
        }
        if (!ui_.question(tr("Błąd"),
                          tr("Wystąpił błąd podczas instalacji certyfikatu na karcie.\nCzy chcesz spróbować ponownie?"),
                          true))
            return false;
    }
}

// The order is fixed: the login with the activation code permits setting the PUK, and that PUK
// then unblocks the PIN of each token. Labels and PINs are consumed in pairs: labels A and B with
// PINs p and q give A the PIN p in the first round and B the PIN q in the second.
bool ActivationModel::activateKalvex(QStringList pins, QString puk) {
    WipeOnExit wipe({&puk}, &pins);
    Pkcs11Utils &p11 = Pkcs11Utils::instance();
    // One PIN per token the code names (the reader refuses more than two).
    if (pins.size() < std::max<qsizetype>(1, record.labels.size())) {
        // Checked before the card is touched. A code without labels still needs one PIN, and two
        // labels need two; without this check pins.first() in the loop could meet an empty list.
        ui_.message(ActivationPrompts::Box::Critical, title(),
                    activationCodeMessage(ActivationCodeError::FieldCount));
        return false;
    }
    if (const int r = p11.login(record.activationCode, CKU_KALVEX_PERSONALIZATION_AGENT); r != 0) {
        kalvexStepError(r);
        return false;
    }
    if (const int r = p11.setPuk(puk); r != 0) {
        kalvexStepError(r);
        return false;
    }
    // The record's labels are used up in order: the first one names the
    // token being activated (and "KALVEX 2" its certificate's label).
    QStringList &labels = record.labels;
    // Stays true when no certificate is due, so that a plain activation ends with the message of
    // full success.
    bool installed = true;
    do {
        // The test comes after the start of the round because a code without labels also gets one
        // round, on the token already selected.
        if (!labels.isEmpty() && !p11.selectToken(labels.first(), token.slotDescription)) {
            ui_.message(ActivationPrompts::Box::Critical, QString(), tr("Nie znaleziono tokenu o określonej nazwie!\n"));
            return false;
        }
        if (const int r = p11.unblockPinWithPukLogin(puk, pins.first()); r != 0) {
            kalvexStepError(r);
            return false;
        }
        // Writing the certificate needs the user's login, which works only now that the token has
        // its new PIN.
        if (record.codeLoaded) {
            p11.login(pins.first(), CKU_USER);
            installed = importCertificate();
        }
        if (!labels.isEmpty()) labels.removeFirst();
        // The used PIN is wiped at once rather than at the end of the method; the guard takes care
        // of those left over after an early return.
        discardSecret(pins.first());
        pins.removeFirst();
    } while (!labels.isEmpty());
    ui_.message(ActivationPrompts::Box::Information, title(),
                installed ? tr("Karta aktywowana.")
                          : tr("Karta została aktywowana ale nie udało się zainstalować certyfikatu."));
    wipeSecrets();
    return true;
}

// Matches against the serial number from the activation code, not that of `token`, which for an
// IDPrime card is the "Digital" token.
bool ActivationModel::mainIdPrimeToken(TokenDescription &main) {
    QList<TokenDescription> tokens;
    Pkcs11Utils::instance().listTokens(tokens, false, false);
    for (const TokenDescription &t : tokens)
        if (t.serialNumber == record.cardSerial && !t.label.contains(QLatin1String("Digital"))) {
            main = t;
            return true;
        }
    return false;
}

// Selects the token, lets the dialog change the PINs and PUK, then installs the certificate if a
// code came with one. False also covers a cancelled dialog and a card that needed no PIN change,
// even if its certificate was installed on the way.
bool ActivationModel::activateIdprime(const QString &userPin, const QString &signaturePin, bool codeLoaded,
                                      QString *newUserPin, QString *newSignaturePin) {
    QString newUser, newSignature;
    WipeOnExit wipe({&newUser, &newSignature});
    Pkcs11Utils &p11 = Pkcs11Utils::instance();
    // clearLoadedData reset this flag during the refresh; importCertificate and the branches below
    // depend on it.
    record.codeLoaded = codeLoaded;
    if (record.codeNeeded && record.labels.isEmpty())
        while (!ui_.askActivationCode()) {
        }
    // A transport code names no token: the one handed over is activated.
    const QString label = codeLoaded || !record.labels.isEmpty() ? record.labels.value(0) : token.label;
    // For a transport code without labels both sides are token.label, so the check passes. For a
    // code that names "A" while "B" is loaded, the code's data is dropped so that it cannot be
    // applied to this card later.
    if (label != token.label) {
        ui_.message(ActivationPrompts::Box::Critical, title(), tr("Nie znaleziono tokenu o określonej nazwie!\n"));
        record.certificates.clear();
        record.labels.clear();
        record.cardSerial.clear();
        return false;
    }
    if (!p11.selectToken(label, token.slotDescription)) {
        ui_.message(ActivationPrompts::Box::Critical, title(), tr("Nie znaleziono tokenu o określonej nazwie!\n"));
        return false;
    }
    // A transport code may bring no serial number; the loaded token's own is used then, since the
    // dialog finds the card's two tokens by it.
    const QString serial = record.cardSerial.isEmpty() ? token.serialNumber : record.cardSerial;
    const ActivationPrompts::PinChange change =
        ui_.changeIdPrimePins(serial, userPin, signaturePin, record.puk, newUser, newSignature);
    // The dialog did not open, so the PIN state is read again. Outside the transport states 2 and
    // 4 there is no PIN to replace, and only the certificate can still be offered.
    if (change == ActivationPrompts::PinChange::NotShown) {
        int status = 0;
        if (const int r = p11.getPinStatus(status); r != 0) {
            ui_.message(ActivationPrompts::Box::Critical, title(), Pkcs11Utils::errorText(r));
            return false;
        }
        if (status != 2 && status != 4 && record.codeLoaded &&
            ui_.question(title(), tr("Czy chcesz zainstalować certyfikat?"), false))
            installCertificateWithPin();
        return false;
    }
    if (change == ActivationPrompts::PinChange::Rejected) return false;
    if (record.codeLoaded) {
        // Two logins are needed because the card has two tokens: the new card PIN opens the main
        // one on its own slot, the new signature PIN the token selected above.
        TokenDescription main;
        CK_SESSION_HANDLE session = 0;
        const QString loginFailed = tr("Wystąpił bład podczas logowania") + QLatin1Char('!');
        if (!mainIdPrimeToken(main) || p11.loginOnSlot(main.slotIndex, newUser, CKU_USER, session) != 0)
            ui_.message(ActivationPrompts::Box::Critical, title(), loginFailed);
        if (p11.login(newSignature, CKU_USER) != 0) ui_.message(ActivationPrompts::Box::Critical, title(), loginFailed);
        const bool installed = importCertificate();
        // The handle is still 0 when the main token was not found, and there is nothing to log out
        // then.
        if (session) p11.logout(session);
        ui_.message(ActivationPrompts::Box::Information, title(),
                    installed ? tr("Karta aktywowana.")
                              : tr("Karta została zainicjalizowana ale nie udało się zainstalować certyfikatu."));
    } else {
        ui_.message(ActivationPrompts::Box::Information, title(), tr("Karta aktywowana."));
    }
    // Built from the characters, so the caller gets a buffer of its own; a plain assignment would
    // share the one that the guard wipes on return.
    if (newUserPin) *newUserPin = QString(newUser.constData(), newUser.size());
    if (newSignaturePin) *newSignaturePin = QString(newSignature.constData(), newSignature.size());
    wipeSecrets();
    return true;
}

// Installs the certificate on a card whose PINs are already set, so the user has to type them:
// first the signature PIN, then the card PIN. Runs on the token that activateIdprime selected
// before.
void ActivationModel::installCertificateWithPin() {
    Pkcs11Utils &p11 = Pkcs11Utils::instance();
    TokenDescription main;
    const bool haveMain = mainIdPrimeToken(main);
    const QString loginFailed = tr("Wystąpił bład podczas logowania") + QLatin1Char('!');
    QString pin;
    WipeOnExit wipe({&pin});
    // Asks until the PIN is accepted or the prompt is cancelled. Each typed PIN is wiped right
    // after its login attempt, before a message box can keep the method waiting.
    for (;;) {
        if (!ui_.askPin(false, pin)) return;
        const int r = p11.login(pin, CKU_USER);
        discardSecret(pin);
        if (r == 0) break;
        ui_.message(ActivationPrompts::Box::Critical, title(),
                    r == 3 ? tr("Błędny PIN do podpisu") + QLatin1Char('!') : loginFailed);
    }
    CK_SESSION_HANDLE session = 0;
    for (;;) {
        if (!ui_.askPin(true, pin)) return;
        const int r = haveMain ? p11.loginOnSlot(main.slotIndex, pin, CKU_USER, session) : 10;
        discardSecret(pin);
        if (r == 0) break;
        ui_.message(ActivationPrompts::Box::Critical, title(),
                    r == 3 ? tr("Błędny PIN do karty") + QLatin1Char('!') : loginFailed);
    }
    // The import runs while the argument is evaluated, so the box appears only once the result is
    // known.
    ui_.message(ActivationPrompts::Box::Information, title(),
                importCertificate() ? tr("Certyfikat został nagrany.") : tr("Nie udało się zainstalować certyfikatu."));
    p11.logout(session);
}
