// Pkcs11Utils: the checks before an action and the queries of the GUI context.

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <vector>

#include "libx509/certificate.h"
#include "src/base/api/orvapi.h"
#include "src/qtgui/orvalismessagebox.h"
#include "src/qtgui/pkcs11extdevice.h"
#include "src/qtgui/pkcs11utils.h"
#include "src/qtgui/tokenfields.h"

namespace {

void showCritical(const QString &text) {
    OrvalisMessageBox box;
    box.setIcon(QMessageBox::Critical);
    box.setText(text);
    box.exec();
}

QString tokenNotFoundText() {
    return QCoreApplication::translate("QObject", "Token PKCS#11 nie został odnaleziony. Sprawdź, czy urządzenie jest podłączone do komputera.");
}

}  // namespace

Pkcs11Utils::Pkcs11Ret Pkcs11Utils::checkTokens(const QString &libraryList) {
    Pkcs11Ret last = 0;
    QString lastMessage;
    for (const QString &path : libraryList.split(QLatin1Char(';'))) {
        const auto [code, message] = checkLibraryTokens(path);
        last = code;
        lastMessage = message;
        if (code == 0) {
            if (libraryList.contains(QLatin1String("IDPrimePKCS11"), Qt::CaseInsensitive)) clearETokenCache();
            return 0;
        }
        if (code == 9 || code == 10) continue;
        if (!message.isEmpty()) showCritical(QCoreApplication::translate("QObject", "Dla biblioteki: ") + path + QLatin1Char(' ') + message);
    }
    if (last == 9 || last == 10) showCritical(lastMessage);
    return last;
}

std::pair<Pkcs11Utils::Pkcs11Ret, QString> Pkcs11Utils::checkLibraryTokens(const QString &path) {
    if (path.isEmpty()) return {2, QString()};  // an empty entry of the list
    if (const Pkcs11Ret r = loadDevice(path); r != 0) return {2, errorText(r)};
    if (device_->initSlots(false) != E_P11D_OK) return {2, QString()};
    if (device_->slotNum == 0) return {9, QCoreApplication::translate("QObject", "Nie znaleziono czytnika.")};
    if (device_->initSlots(true) != E_P11D_OK) return {2, QString()};
    const int rows = device_->slotNum;
    if (rows == 0) return {10, QCoreApplication::translate("QObject", "Nie znaleziono karty lub tokenu PKCS#11")};
    const QString ourManufacturer = QCoreApplication::translate("QObject", "Quenzel Sp. z o.o.").toUpper();
    std::vector<int> pinStates;
    for (int row = 0; row < rows; ++row) {
        const bool lastRow = row == rows - 1;
        QString label, serial, reader, model, manufacturer;
        const Pkcs11Ret found = findTokenInSlot(row, label, serial, reader, model, manufacturer);
        if (found != 0) {
            if (lastRow) return {found, found == 9 || found == 10 ? tokenNotFoundText() : errorText(found)};
            continue;
        }
        if (manufacturer.toUpper() != ourManufacturer) return {0, QString()};
        int minLength = 0, maxLength = 0, state = 0, tries = 0;
        bool soLoginUnblock = false;
        const Pkcs11Ret pin = getPinInfo(minLength, maxLength, state, tries, soLoginUnblock);
        if (pin != 0) {
            if (lastRow) return {pin, pin == 9 || pin == 10 ? tokenNotFoundText() : errorText(pin)};
            continue;
        }
        bool notActivated = false, agentAuthenticated = false, quenzelToken = false;
        const Pkcs11Ret flags = getCardFlags(notActivated, agentAuthenticated, quenzelToken);
        if (flags == 0 && notActivated) {
            if (lastRow) return {18, QCoreApplication::translate("QObject", "Karta nie została aktywowana.")};
            continue;
        }
        if (flags == 0 || flags == 13 || flags == 17) {
            if (state == 0) return {0, QString()};
            pinStates.push_back(state);
            continue;
        }
        if (lastRow) return {flags, errorText(flags)};
    }
    const auto any = [&](int state) { return std::find(pinStates.begin(), pinStates.end(), state) != pinStates.end(); };
    if (any(3)) return {2, QCoreApplication::translate("QObject", "PIN zablokowany.")};
    if (any(4) || any(2))
        return {2, QCoreApplication::translate("QObject", "PIN użytkownika nie został aktywowany!") + "\n" +
                       QCoreApplication::translate("QObject", "Nie można użyć karty, dopóki nie zostanie przeprowadzona aktywacja za pomocą PINu "
                          "trasportowego.") +
                       "\n" + QCoreApplication::translate("QObject", "W celu aktywacji karty wybierz przycisk \"Aktywuj kartę\" z zakładki \"Karta\".")};
    if (any(1)) return {2, QCoreApplication::translate("QObject", "Błąd podczas sprawdzania stanu karty. Nieznany status PIN'u użytkownika.")};
    return {2, QString()};
}

Pkcs11Utils::Pkcs11Ret Pkcs11Utils::tokenHasCertificate(SignedCertificate *certificate, bool &found) {
    found = false;
    if (!device_) return 2;
    if (const int r = device_->initSlots(true); r != E_P11D_OK) return mapDeviceResult(r);
    if (device_->slotNum == 0) return 10;
    if (device_->isSession != slotIndex) {
        device_->closeSession();
        if (const int r = device_->openSession(slotIndex, true); r != E_P11D_OK) return mapDeviceResult(r);
    }
    std::vector<CK_OBJECT_HANDLE> handles;
    if (const int r = device_->findCertificates(handles, nullptr, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, false);
        r != E_P11D_OK) {
        device_->closeSession();
        return mapDeviceResult(r);
    }
    for (const CK_OBJECT_HANDLE handle : handles) {
        std::vector<std::uint8_t> der;
        CK_ULONG length = 0;
        if (device_->getAttributeValue(handle, CKA_VALUE, der, length) != E_P11D_OK) continue;
        SignedCertificate onToken;
        if (!tokenfields::decodeCertificate(der, length, onToken)) continue;
        int equal = 0;
        if (certificate && orvAreCertsEqual(&onToken, certificate, &equal) <= 10 && equal) {
            found = true;
            break;
        }
    }
    device_->closeSession();
    return 0;
}

Pkcs11Utils::Pkcs11Ret Pkcs11Utils::tokenValidityTime(QString &time, QString &slotDescription) {
    time.clear();
    const QString wanted = slotDescription;
    slotDescription.clear();
    if (!device_) return 2;
    if (const int r = device_->initSlots(true); r != E_P11D_OK) return mapDeviceResult(r);
    if (device_->slotNum == 0) return 10;
    int firstFailure = E_P11D_OK;
    int counted = 0;
    bool taken = false;
    for (int i = 0; i < device_->slotNum; ++i) {
        CK_SLOT_INFO slot{};
        CK_TOKEN_INFO token{};
        int r = device_->getSlotInfo(i, &slot);
        if (r == E_P11D_OK) r = device_->getTokenInfo(i, &token);
        if (r != E_P11D_OK) {
            if (firstFailure == E_P11D_OK) firstFailure = r;
            continue;
        }
        // A token that cannot tell its sessions has none to report.
        if (token.ulSessionCount == 0 || token.ulSessionCount == CK_UNAVAILABLE_INFORMATION) continue;
        ++counted;
        const QString name = tokenfields::trimmed(slot.slotDescription, sizeof slot.slotDescription);
        const QString validity = tokenfields::trimmed(token.utcTime, sizeof token.utcTime);
        if (wanted.isEmpty()) {
            if (!taken) {
                taken = true;
                time = validity;
                slotDescription = name;
                slotIndex = i;
            }
        } else if (wanted == name) {
            time = validity;
            slotDescription = name;
            return 0;
        }
    }
    if (taken) return counted == 1 ? 0 : 16;
    return firstFailure != E_P11D_OK ? mapDeviceResult(firstFailure) : 10;
}
