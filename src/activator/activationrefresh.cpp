// ActivationModel: the activation code, the choice of the PKCS#11 library
// that sees the code's card, the token and its PIN state.

#include <QCoreApplication>

#include "src/activator/activationmodel.h"
#include "src/qtgui/pkcs11utils.h"
#include "src/qtgui/secretwipe.h"

namespace {

QString title() { return QCoreApplication::translate("ActivateCardDialog", ActivationModel::kProgramTitle); }

bool isIdPrimePath(const QString &path) { return path.contains(QLatin1String("IDPrimePKCS11"), Qt::CaseInsensitive); }

}  // namespace

// The record can still hold decrypted secrets when the window goes away without a finished
// activation, so the wipe runs here too.
ActivationModel::~ActivationModel() { wipeSecrets(); }

// Statuses 2 and 4 both mean that the card still has its transport PIN; the IDPrime dialog goes on
// with these two alone. A status not listed, 0 included, reads as initialised.
QString ActivationModel::pinStatusText(int status) {
    switch (status) {
    case 1: return tr("nieznany");
    case 2:
    case 4: return tr("dobry, transportowy");
    case 3: return tr("zablokowany");
    default: return tr("dobry, zainicjowany");
    }
}

QString ActivationModel::lengthHint(int minimum, int maximum) {
    return tr("od %1 do %2 znaków").arg(minimum).arg(maximum);
}

// A failed read returns false before a certificate is shown. `severalCertificates` is written
// whenever the reader supplies a value, on failure as well as on success; otherwise the caller's
// value stays.
bool ActivationModel::parseActivationCode(const QString &text, bool &severalCertificates, bool codesOnly) {
    const ActivationCodeRead read = readActivationCode(text, codesOnly, key, record);
    if (read.severalCertificates) severalCertificates = *read.severalCertificates;
    if (!read.ok()) {
        // An error without a text fails silently: the caller gets false and no box appears.
        const QString message = activationCodeMessage(read.error);
        if (!message.isEmpty()) ui_.message(ActivationPrompts::Box::Critical, title(), message);
        return false;
    }
    // value(0) on an empty list gives a null pointer, which empties the tree, where first() would
    // need an element.
    if (read.showFirstCertificate) ui_.showCertificate(record.certificates.value(0).data());
    return true;
}

// Resets what belongs to the loaded card. `libraryPath`, `codeNeeded` and the code's labels,
// serial number and certificates stay, so refreshView can go round again with the same library.
void ActivationModel::clearLoadedData() {
    token = TokenDescription{};
    record.certificatesShown = false;
    record.codeLoaded = false;
    inputAllowed = false;
    pinStatus = 1;
}

// A path found earlier is kept without a new search, and a lone configured library is taken
// unprobed. With several, each is loaded and searched for the code's token, and exactly one of
// them may see it.
bool ActivationModel::findPkcs11Library() {
    if (!libraryPath.isEmpty()) return true;
    const QStringList libraries = ui_.pkcs11Libraries();
    if (libraries.isEmpty()) {
        ui_.message(ActivationPrompts::Box::Critical, title(),
                    tr("W konfiguracji profilu nie znajduje się żadna biblioteka PKCS#11"));
        return false;
    }
    if (libraries.size() == 1) {
        libraryPath = libraries.first();
        return true;
    }
    Pkcs11Utils &p11 = Pkcs11Utils::instance();
    QStringList candidates;
    for (const QString &library : libraries) {
        if (p11.loadDevice(library) != 0) {
            if (isIdPrimePath(library)) ui_.missingIdPrimeLibrary();
            continue;
        }
        int count = 0;
        if (p11.initSlots(count) != 0 || count == 0) continue;
        // Fresh copies for each library, because findToken fills in its arguments: what one
        // library reported must not become a search value for the next.
        QString label = record.labels.value(0), serial = record.cardSerial, reader, model, manufacturer;
        const Pkcs11Utils::Pkcs11Ret r = p11.findToken(label, serial, reader, model, manufacturer);
        // 16 stands for several matching tokens, which still shows that this library sees a
        // fitting card; loadToken settles later which token is meant. A single match in one of the
        // two named readers does not count.
        if (r == 16 || (r == 0 && reader != QLatin1String("zVera") && reader != QLatin1String("kLoma")))
            candidates << library;
    }
    // With libraries A, B and C, a match in B alone selects B, while matches in A and B end with
    // the request to leave one card connected.
    if (candidates.size() == 1) {
        libraryPath = candidates.first();
        return true;
    }
    ui_.message(ActivationPrompts::Box::Critical, title(),
                candidates.isEmpty()
                    ? tr("Nie znaleziono tokenu dla wskazanego kodu! Proszę podłączyć odpowiednią kartę.")
                    : tr("Pozostaw podłączoną jedynie kartę, którą chcesz aktywować"));
    return false;
}

// Works on the copy `found` and stores it in `token` only at the end, so a failed load leaves the
// earlier description in place. Only a library that cannot be loaded closes the window; the other
// failures just return false.
bool ActivationModel::loadToken() {
    Pkcs11Utils &p11 = Pkcs11Utils::instance();
    if (const Pkcs11Utils::Pkcs11Ret r = p11.loadDevice(libraryPath); r != 0) {
        ui_.message(ActivationPrompts::Box::Critical, title(), Pkcs11Utils::errorText(r));
        ui_.rejectWindow();
        return false;
    }
    int count = 0;
    switch (p11.initSlots(count)) {
    case 0: break;
    case 9: ui_.message(ActivationPrompts::Box::Warning, title(), tr("Nie znaleziono czytnika.")); return false;
    case 10: ui_.message(ActivationPrompts::Box::Warning, title(), tr("Nie znaleziono karty")); return false;
    default:
        ui_.message(ActivationPrompts::Box::Critical, title(), tr("Nie można pobrać informacji o tokenie."));
        return false;
    }
    TokenDescription found = token;
    Pkcs11Utils::Pkcs11Ret r =
        p11.findToken(found.label, found.serialNumber, found.slotDescription, found.model, found.manufacturer);
    if (r == 16) {
        // One IDPrime card appears as two tokens with the same serial number, so two matches are
        // normal here. Of "X" and "X Digital" the second is taken; two different serial numbers
        // mean two cards, and the user has to remove one.
        if (count == 2 && isIdPrimePath(libraryPath)) {
            QList<TokenDescription> tokens;
            p11.listTokens(tokens, false, false);
            if (tokens.size() == 2 && tokens[0].serialNumber == tokens[1].serialNumber) {
                found = tokens[0].label.contains(QLatin1String("Digital")) ? tokens[0] : tokens[1];
                // The search ended without a single match, so the slot is set by hand to that of
                // the chosen token before refreshView asks for the PIN state.
                p11.slotIndex = found.slotIndex;
                r = 0;
            } else {
                ui_.message(ActivationPrompts::Box::Critical, title(),
                            tokens.size() < 2 ? tr("Brak dwóch tokenów o takim samym numerze seryjnym")
                                              : tr("Pozostaw podłączoną jedynie kartę, którą chcesz aktywować"));
                return false;
            }
        } else {
            TokenDescription chosen;
            if (!ui_.chooseToken(chosen)) return false;
            // The choice can succeed without naming a token; the first one listed is used then,
            // and with none listed the load fails without a box.
            if (chosen.label.isEmpty()) {
                QList<TokenDescription> tokens;
                p11.listTokens(tokens, false, false);
                if (tokens.isEmpty()) return false;
                chosen = tokens.first();
                p11.slotIndex = chosen.slotIndex;
            }
            found = chosen;
            r = 0;
        }
    }
    if (r != 0) {
        ui_.message(ActivationPrompts::Box::Critical, title(), Pkcs11Utils::errorText(r));
        return false;
    }
    token = found;
    return true;
}

// One pass gets the code if needed, finds the library, loads the token, reads the PIN state and,
// for a Kalvex card, tries the code on it. Only a refused code starts another pass; other failures
// and a cancelled code dialog return false.
bool ActivationModel::refreshView(bool &activateNow) {
    activateNow = false;
    clearLoadedData();
    for (;;) {
        // Without a library path the code must come first, because findPkcs11Library searches by
        // the label and serial number that the code puts into the record.
        if (libraryPath.isEmpty()) record.codeNeeded = true;
        if (record.codeNeeded && !ui_.askActivationCode()) return false;
        record.codeNeeded = false;
        if (!findPkcs11Library()) return false;
        ui_.setPkcs11Library(libraryPath);
        if (!loadToken()) return false;

        Pkcs11Utils &p11 = Pkcs11Utils::instance();
        int tries = 0;
        bool soUnblock = false;
        pinStatus = 1;
        Pkcs11Utils::Pkcs11Ret r = p11.getPinInfo(pinMin, pinMax, pinStatus, tries, soUnblock);
        // 13 is taken as the sign of an IDPrime card rather than as an error; its status then
        // comes from getPinStatus, whose result replaces `r` for the check below.
        if (r == 13) {
            kalvex = false;
            r = p11.getPinStatus(pinStatus);
        } else if (r == 0) {
            kalvex = true;
        }
        if (r != 0) {
            ui_.message(ActivationPrompts::Box::Critical, title(), Pkcs11Utils::errorText(r));
            return false;
        }
        if (kalvex) {
            // An installation minimum counts only when it is positive and fits under the maximum:
            // with `pinMax` 8, a setting of 6 makes `pinMin` 6, while a setting of 10 is ignored
            // and the card's own minimum stays.
            if (settingPinMin > 0 && pinMax >= settingPinMin) pinMin = settingPinMin;
            if (settingPukMin > 0 && settingPukMin <= pukMax) pukMin = settingPukMin;
            bool notActivated = false, agent = false, quenzel = false;
            r = p11.getCardFlags(notActivated, agent, quenzel);
            // 17 is tolerated: the card is used further, but `activationStateRead` stays false to
            // show that its flags are not known.
            if (r != 0 && r != 17) {
                ui_.message(ActivationPrompts::Box::Critical, title(), Pkcs11Utils::errorText(r));
                return false;
            }
            activationStateRead = r == 0;
            record.codeNeeded = notActivated;
        }
        inputAllowed = kalvex && (pinStatus == 2 || pinStatus == 4);
        if (kalvex) {
            // This login checks the code against the card before the user types PINs;
            // activateKalvex logs in with the same code again.
            r = p11.login(record.activationCode, CKU_KALVEX_PERSONALIZATION_AGENT);
            if (r == 3) {
                ui_.message(ActivationPrompts::Box::Critical, title(),
                            tr("Nieprawidłowy kod aktywacyjny") + QLatin1Char('!'));
                // clearLoadedData leaves `codeNeeded` alone, so the next pass asks for another
                // code, and it keeps `libraryPath`, so that pass does not search the libraries
                // again.
                record.codeNeeded = true;
                clearLoadedData();
                continue;
            }
            if (r != 0) {
                ui_.message(ActivationPrompts::Box::Critical, title(), Pkcs11Utils::errorText(r));
                ui_.rejectWindow();
                return false;
            }
            inputAllowed = true;
        }
        if (!record.certificates.isEmpty()) {
            ui_.showCertificate(record.certificates.first().data());
            record.certificatesShown = true;
        }
        activateNow = !kalvex;
        return true;
    }
}
