// Pkcs11Utils: the one module (loading, unloading, slots) and the result codes.

#include "src/qtgui/pkcs11utils.h"

#include <QCoreApplication>
#include <QMetaType>

#include <memory>

#include "src/base/api/orvapi.h"
#include "src/qtgui/idprimepkcs11device.h"
#include "src/qtgui/kalvexpkcs11device.h"

namespace {

}  // namespace

// The code travels in queued signals under its own name.
Pkcs11Utils::Pkcs11Utils() {
    // The constructor is private and runs once, inside the first instance() call, so both
    // registrations are done before a caller gets the object.
    qRegisterMetaType<Pkcs11Utils::Pkcs11Ret>("Pkcs11Utils::Pkcs11Ret");
    registerTokenMetaTypes();
}

Pkcs11Utils::~Pkcs11Utils() = default;

Pkcs11Utils &Pkcs11Utils::instance() {
    // Built on first use. C++ guards this initialisation against concurrent first calls, but not
    // the later use of the object.
    static Pkcs11Utils utilities;
    return utilities;
}

// The names are sought anywhere in the path and in any letter case, so a folder name that contains
// one counts as well.
bool Pkcs11Utils::findKalvexModule(const QString &path) {
    // The Windows and macOS names, then the Linux forms of the module.
    for (const char *name : {"quenzelp11.dll", "libkalvexp11_arm.dylib", "libkalvexp11.dylib", "libkalvexp11.so",
                             "quenzelp11.so", "quenzelp11-x64.so"})
        if (path.contains(QLatin1String(name), Qt::CaseInsensitive)) return true;
    return false;
}

void Pkcs11Utils::dropDevice() {
    if (!device_) return;
    // Logout and close need the live device, so the pointer is reset last. Without a device the
    // function does nothing, which lets callers run it unconditionally.
    device_->logout();
    device_->closeSession();
    device_.reset();
}

Pkcs11Utils::Pkcs11Ret Pkcs11Utils::loadDevice(const QString &path) {
    // This stands before the early return, so naming that module again empties the cache even when
    // it stays loaded.
    if (path.contains(QLatin1String("IDPrimePKCS11"), Qt::CaseInsensitive)) clearETokenCache();
    // An empty path while nothing is loaded also answers 0, and device() is then still null.
    if (path == libraryPath_ && (device_ || path.isEmpty())) return 0;
    dropDevice();
    libraryPath_.clear();
    isKalvex_ = findKalvexModule(path);
    // Held locally until the load succeeds: on failure device_ stays null, libraryPath_ stays
    // empty, and this object is freed on return.
    std::unique_ptr<PKCS11ExtDevice> device;
    if (isKalvex_)
        device = std::make_unique<KalvexPKCS11Device>();
    else
        device = std::make_unique<IdPrimePKCS11Device>();
    device->loadLibrary(nullptr);
    // Both unload calls have to precede the load, since the new module would otherwise be among
    // those they finalise.
    PKCS11Device::unloadAllLibraries();
    orvUnloadPkcs11Libraries();
    const int result = device->loadLibrary(path.toUtf8().constData());
    if (result != 0) {
        // Not kept: the next call tries the path again instead of answering 0
        // for a module that never loaded.
        isKalvex_ = false;
        // The result is read from the local device. mapDeviceResult would see a null device_ here
        // and fall back to CKR_GENERAL_ERROR.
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

// Two passes tell a missing reader from a missing card. With two readers and one card, count is 2
// after the first pass and 1 after the second, answering 0; with no card it ends at 0 and the
// answer is 10.
Pkcs11Utils::Pkcs11Ret Pkcs11Utils::initSlots(int &count) {
    if (!device_) return 2;
    if (device_->initSlots(false) != E_P11D_OK) return 11;
    count = device_->slotNum;
    if (count == 0) return 9;
    if (device_->initSlots(true) != E_P11D_OK) return 11;
    count = device_->slotNum;
    return count == 0 ? 10 : 0;
}

Pkcs11Utils::Pkcs11Ret Pkcs11Utils::mapDeviceResult(int result) const {
    // Without a device the general error stands in, so E_P11D_PKCS becomes 2; the other results
    // don't depend on it.
    return mapResult(result, device_ ? device_->lastRv : CKR_GENERAL_ERROR);
}

// lastRv matters for E_P11D_PKCS alone. For example, E_P11D_PKCS with CKR_PIN_LEN_RANGE gives 3,
// while E_P11D_NO_MEMORY gives 12 whatever lastRv holds.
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

// Codes without a case of their own, such as 2, 11 and 17, get the general text at the end. The
// literals are also the translation keys in the context "QObject", so changing one detaches its
// translations.
QString Pkcs11Utils::errorText(Pkcs11Ret code) {
    switch (code) {
    case 0: return QString();
    case 3: return QCoreApplication::translate("QObject", "Wprowadzono niepoprawny PIN");
    case 5: return QCoreApplication::translate("QObject", "PIN zablokowany.");
    case 6: return QCoreApplication::translate("QObject", "Karta została już wcześniej zainicjowana.");
    case 7: return QCoreApplication::translate("QObject", "Karta nie została zainicjowana.");
    case 8: return QCoreApplication::translate("QObject", "Błąd podczas sprawdzania stanu karty. Nieznany status PIN'u użytkownika.");
    case 9: return QCoreApplication::translate("QObject", "Nie znaleziono czytnika.");
    case 10: return QCoreApplication::translate("QObject", "Nie znaleziono karty.");
    case 12: return QCoreApplication::translate("QObject", "Brak pamięci.");
    case 13: return QCoreApplication::translate("QObject", "Operacja nie jest dostępna dla danej biblioteki PKCS#11.");
    case 14: return QCoreApplication::translate("QObject", "Błąd podczas inicjowania biblioteki PKCS#11.");
    case 15: return QCoreApplication::translate("QObject", "Nie można wczytać certyfikatu użytkownika.");
    case 16: return QCoreApplication::translate("QObject", "Znaleziono więcej niż jedną kartę.");
    case 18: return QCoreApplication::translate("QObject", "Karta nie została aktywowana.");
    default: return QCoreApplication::translate("QObject", "Błąd podczas wykonywania operacji na urządzeniu pkcs11.");
    }
}
