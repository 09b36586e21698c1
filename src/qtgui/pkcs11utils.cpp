#include "src/qtgui/pkcs11utils.h"

#include <QCoreApplication>
#include <QMetaType>
#include <QStringList>

#include <algorithm>
#include <list>
#include <memory>
#include <vector>

#include "libalispp/labasic/lasecure.h"
#include "libx509/certificate.h"
#include "src/api/orvapi.h"
#include "src/qtgui/idprimepkcs11device.h"
#include "src/qtgui/kalvexpkcs11device.h"
#include "src/qtgui/orvalismessagebox.h"
#include "src/qtgui/secretwipe.h"

namespace {

// The texts are QObject::tr texts.
constexpr const char *kContext = "QObject";

QString tr(const char *text) { return QCoreApplication::translate(kContext, text); }

// A blank-padded token or slot field, trimmed at both ends.
QString field(const CK_UTF8CHAR *bytes, std::size_t width) {
    return QString::fromUtf8(reinterpret_cast<const char *>(bytes), static_cast<int>(width)).trimmed();
}

struct TokenFields {
    QString label, serialNumber, slotDescription, model, manufacturer;
};

TokenFields fieldsOf(const CK_TOKEN_INFO &token, const CK_SLOT_INFO &slot) {
    return {field(token.label, sizeof token.label), field(token.serialNumber, sizeof token.serialNumber),
            field(slot.slotDescription, sizeof slot.slotDescription), field(token.model, sizeof token.model),
            field(token.manufacturerID, sizeof token.manufacturerID)};
}

// Empty criteria take any token; the others must be equal.
bool meets(const TokenFields &token, const TokenFields &wanted) {
    const auto ok = [](const QString &criterion, const QString &value) {
        return criterion.isEmpty() || criterion == value;
    };
    return ok(wanted.label, token.label) && ok(wanted.serialNumber, token.serialNumber) &&
           ok(wanted.manufacturer, token.manufacturer) && ok(wanted.slotDescription, token.slotDescription) &&
           ok(wanted.model, token.model);
}

void showCritical(const QString &text) {
    OrvalisMessageBox box;
    box.setIcon(QMessageBox::Critical);
    box.setText(text);
    box.exec();
}

QString tokenNotFoundText() {
    return tr("Token PKCS#11 nie został odnaleziony. Sprawdź, czy urządzenie jest podłączone do komputera.");
}

}  // namespace

// The code travels in queued signals under its own name.
Pkcs11Utils::Pkcs11Utils() {
    qRegisterMetaType<Pkcs11Utils::Pkcs11Ret>("Pkcs11Utils::Pkcs11Ret");
    registerTokenMetaTypes();
}

Pkcs11Utils::~Pkcs11Utils() = default;

Pkcs11Utils &Pkcs11Utils::instance() {
    static Pkcs11Utils utilities;
    return utilities;
}

bool Pkcs11Utils::findKalvexModule(const QString &path) {
    for (const char *name : {"quenzelp11.dll", "libkalvexp11_arm.dylib", "libkalvexp11.dylib", "libkalvexp11.so",
                             "quenzelp11.so", "quenzelp11-x64.so"})
        if (path.contains(QLatin1String(name), Qt::CaseInsensitive)) return true;
    return false;
}

void Pkcs11Utils::dropDevice() {
    if (!device_) return;
    device_->logout();
    device_->closeSession();
    device_.reset();
}

Pkcs11Utils::Pkcs11Ret Pkcs11Utils::loadDevice(const QString &path) {
    if (path.contains(QLatin1String("IDPrimePKCS11"), Qt::CaseInsensitive)) clearETokenCache();
    if (path == libraryPath_ && (device_ || path.isEmpty())) return 0;
    dropDevice();
    libraryPath_.clear();
    isKalvex_ = findKalvexModule(path);
    std::unique_ptr<PKCS11ExtDevice> device;
    if (isKalvex_)
        device = std::make_unique<KalvexPKCS11Device>();
    else
        device = std::make_unique<IdPrimePKCS11Device>();
    device->initLib(nullptr);
    PKCS11Device::unloadAllLibraries();
    orvUnloadPkcs11Libraries();
    const int result = device->initLib(path.toUtf8().constData());
    if (result != 0) {
        // A path that failed is tried again next time.
        isKalvex_ = false;
        return mapResult(result, device->lastRv);
    }
    device_ = std::move(device);
    libraryPath_ = path;
    return 0;
}

void Pkcs11Utils::unloadDevice() {
    libraryPath_.clear();
    dropDevice();
}

Pkcs11Utils::Pkcs11Ret Pkcs11Utils::mapDeviceResult(int result) const {
    return mapResult(result, device_ ? device_->lastRv : CKR_GENERAL_ERROR);
}

Pkcs11Utils::Pkcs11Ret Pkcs11Utils::mapResult(int result, unsigned long lastRv) {
    switch (result) {
    case E_P11D_OK: return 0;
    case E_P11D_PKCS: {
        switch (lastRv) {
        case CKR_FUNCTION_NOT_SUPPORTED: return 13;
        case CKR_PIN_INCORRECT:
        case CKR_PIN_INVALID:
        case CKR_PIN_LEN_RANGE: return 3;
        case CKR_PIN_LOCKED: return 5;
        case CKR_TOKEN_NOT_PRESENT:
        case CKR_TOKEN_NOT_RECOGNIZED: return 10;
        case CKR_USER_PIN_NOT_INITIALIZED: return 7;
        default: return 2;
        }
    }
    case E_P11D_NO_MEMORY: return 12;
    case E_P11D_LOAD_LIBRARY:
    case E_P11D_NO_P11_INTERFACE: return 14;
    case E_P11D_ATTRIBUTE_NOT_FOUND: return 17;
    case E_P11D_TOKEN_NOT_PRESENT: return 10;
    case E_P11D_NOT_SUPPORTED: return 13;
    case E_P11D_PIN_LIST_REFUSES: return 11;
    default: return 2;
    }
}

QString Pkcs11Utils::errorText(Pkcs11Ret code) {
    switch (code) {
    case 0: return QString();
    case 3: return tr("Wprowadzono niepoprawny PIN");
    case 5: return tr("PIN zablokowany.");
    case 6: return tr("Karta została już wcześniej zainicjowana.");
    case 7: return tr("Karta nie została zainicjowana.");
    case 8: return tr("Błąd podczas sprawdzania stanu karty. Nieznany status PIN'u użytkownika.");
    case 9: return tr("Nie znaleziono czytnika.");
    case 10: return tr("Nie znaleziono karty.");
    case 12: return tr("Brak pamięci.");
    case 13: return tr("Operacja nie jest dostępna dla danej biblioteki PKCS#11.");
    case 14: return tr("Błąd podczas inicjowania biblioteki PKCS#11.");
    case 15: return tr("Nie można wczytać certyfikatu użytkownika.");
    case 16: return tr("Znaleziono więcej niż jedną kartę.");
    case 18: return tr("Karta nie została aktywowana.");
    default: return tr("Błąd podczas wykonywania operacji na urządzeniu pkcs11.");
    }
}

Pkcs11Utils::Pkcs11Ret Pkcs11Utils::initSlots(int &count) {
    if (!device_) return 2;
    if (device_->initSlots(false) != E_P11D_OK) return 11;
    count = device_->slotNum;
    if (count == 0) return 9;
    if (device_->initSlots(true) != E_P11D_OK) return 11;
    count = device_->slotNum;
    return count == 0 ? 10 : 0;
}

Pkcs11Utils::Pkcs11Ret Pkcs11Utils::findTokenInSlot(int row, QString &label, QString &serialNumber,
                                                    QString &slotDescription, QString &model, QString &manufacturer) {
    if (!device_) return 2;
    if (const int r = device_->initSlots(true); r != E_P11D_OK) return mapDeviceResult(r);
    if (row < 0 || row >= device_->slotNum) return 10;
    const TokenFields wanted{label, serialNumber, slotDescription, model, manufacturer};
    CK_SLOT_INFO slot{};
    CK_TOKEN_INFO token{};
    int failure = device_->getSlotInfo(row, &slot);
    if (failure == E_P11D_OK) failure = device_->getTokenInfo(row, &token);
    if (failure != E_P11D_OK) return mapDeviceResult(failure);
    const TokenFields found = fieldsOf(token, slot);
    if (!meets(found, wanted)) return 10;
    label = found.label;
    serialNumber = found.serialNumber;
    slotDescription = found.slotDescription;
    model = found.model;
    manufacturer = found.manufacturer;
    slotIndex = row;
    return 0;
}

Pkcs11Utils::Pkcs11Ret Pkcs11Utils::getPinInfo(int &minLength, int &maxLength, int &state, int &tries,
                                               bool &soLoginUnblock) {
    if (!device_) return 2;
    return mapDeviceResult(device_->getPinInfo(minLength, maxLength, state, tries, soLoginUnblock, slotIndex));
}

Pkcs11Utils::Pkcs11Ret Pkcs11Utils::getCardFlags(bool &notActivated, bool &agentAuthenticated, bool &quenzelToken) {
    if (!device_) return 2;
    return mapDeviceResult(device_->getCardFlags(notActivated, agentAuthenticated, quenzelToken));
}

Pkcs11Utils::Pkcs11Ret Pkcs11Utils::setRemoteProxy(const QString &url, int port, const QString &user,
                                                   const QString &password) {
    if (!device_) return 2;
    QByteArray utf8 = password.toUtf8();
    std::string secret(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    wipeSecret(utf8);
    const int r = device_->setRemoteProxy(url.toStdString(), static_cast<CK_ULONG>(port), user.toStdString(), secret);
    laSecureZero(secret.data(), secret.size());
    return mapDeviceResult(r);
}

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
        if (!message.isEmpty()) showCritical(tr("Dla biblioteki: ") + path + QLatin1Char(' ') + message);
    }
    if (last == 9 || last == 10) showCritical(lastMessage);
    return last;
}

std::pair<Pkcs11Utils::Pkcs11Ret, QString> Pkcs11Utils::checkLibraryTokens(const QString &path) {
    if (path.isEmpty()) return {2, QString()};  // an empty entry of the list
    if (const Pkcs11Ret r = loadDevice(path); r != 0) return {2, errorText(r)};
    if (device_->initSlots(false) != E_P11D_OK) return {2, QString()};
    if (device_->slotNum == 0) return {9, tr("Nie znaleziono czytnika.")};
    if (device_->initSlots(true) != E_P11D_OK) return {2, QString()};
    const int rows = device_->slotNum;
    if (rows == 0) return {10, tr("Nie znaleziono karty lub tokenu PKCS#11")};
    const QString ourManufacturer = tr("Quenzel Sp. z o.o.").toUpper();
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
            if (lastRow) return {18, tr("Karta nie została aktywowana.")};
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
    if (any(3)) return {2, tr("PIN zablokowany.")};
    if (any(4) || any(2))
        return {2, tr("PIN użytkownika nie został aktywowany!") + "\n" +
                       tr("Nie można użyć karty, dopóki nie zostanie przeprowadzona aktywacja za pomocą PINu "
                          "trasportowego.") +
                       "\n" + tr("W celu aktywacji karty wybierz przycisk \"Aktywuj kartę\" z zakładki \"Karta\".")};
    if (any(1)) return {2, tr("Błąd podczas sprawdzania stanu karty. Nieznany status PIN'u użytkownika.")};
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
    std::list<CK_OBJECT_HANDLE> handles;
    if (const int r = device_->getAllKeyCertHandles(handles, nullptr, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0);
        r != E_P11D_OK) {
        device_->closeSession();
        return mapDeviceResult(r);
    }
    for (const CK_OBJECT_HANDLE handle : handles) {
        std::vector<std::uint8_t> der;
        try {
            der = device_->getObjectAttribute(handle, CKA_VALUE);
        } catch (const std::exception &) {
            continue;
        }
        SignedCertificate onToken;
        try {
            if (onToken.readFrom(der.data(), static_cast<int>(der.size()), 0) <= 0) continue;
        } catch (const std::exception &) {
            continue;
        }
        int equal = 0;
        if (orvAreCertsEqual(&onToken, certificate, &equal) <= 10 && equal) {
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
        const QString name = field(slot.slotDescription, sizeof slot.slotDescription);
        const QString validity = field(token.utcTime, sizeof token.utcTime);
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
