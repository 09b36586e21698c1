// Pkcs11Utils: PIN and token operations on the selected slot. PINs leave
// their QStrings as UTF-8 in buffers wiped after the call.

#include <QByteArray>
#include <QCoreApplication>

#include <string>

#include "libalispp/labasic/lasecure.h"
#include "src/qtgui/orvalismessagebox.h"
#include "src/qtgui/pkcs11extdevice.h"
#include "src/qtgui/pkcs11utils.h"
#include "src/qtgui/secretwipe.h"

namespace {

// A secret's UTF-8 bytes, wiped when released.
class SecretUtf8 {
public:
    explicit SecretUtf8(const QString &secret) : bytes_(secret.toUtf8()) {}
    ~SecretUtf8() { wipeSecret(bytes_); }
    SecretUtf8(const SecretUtf8 &) = delete;
    SecretUtf8 &operator=(const SecretUtf8 &) = delete;

    const std::uint8_t *data() const { return reinterpret_cast<const std::uint8_t *>(bytes_.constData()); }
    CK_ULONG size() const { return static_cast<CK_ULONG>(bytes_.size()); }

private:
    QByteArray bytes_;
};

// A secret as std::string for the vendor operations, wiped when released.
class SecretString {
public:
    explicit SecretString(const QString &secret) {
        SecretUtf8 utf8(secret);
        text_.assign(reinterpret_cast<const char *>(utf8.data()), utf8.size());
    }
    ~SecretString() { laSecureZero(text_.data(), text_.size()); }
    SecretString(const SecretString &) = delete;
    SecretString &operator=(const SecretString &) = delete;

    const std::string &text() const { return text_; }

private:
    std::string text_;
};

void showBox(QMessageBox::Icon icon, const QString &text) {
    OrvalisMessageBox box;
    box.setIcon(icon);
    box.setText(text);
    box.exec();
}

}  // namespace

Pkcs11Utils::Pkcs11Ret Pkcs11Utils::changePin(const QString &currentPin, const QString &newPin) {
    return changePinAs(currentPin, newPin, nullptr);
}

Pkcs11Utils::Pkcs11Ret Pkcs11Utils::changePinForUserType(const QString &currentPin, const QString &newPin,
                                                         CK_USER_TYPE userType) {
    return changePinAs(currentPin, newPin, &userType);
}

Pkcs11Utils::Pkcs11Ret Pkcs11Utils::changePinAs(const QString &currentPin, const QString &newPin,
                                                const CK_USER_TYPE *userType) {
    if (!device_) return 2;
    device_->closeSession();
    if (const int r = device_->openSession(slotIndex, false); r != E_P11D_OK) return mapDeviceResult(r);
    const SecretUtf8 current(currentPin);
    const SecretUtf8 next(newPin);
    const int r = userType ? device_->changePinForUserType(current.data(), current.size(), next.data(), next.size(),
                                                           *userType)
                           : device_->changePIN(current.data(), current.size(), next.data(), next.size());
    // The result of the change, not of closing.
    const Pkcs11Ret result = mapDeviceResult(r);
    device_->closeSession();
    return result;
}

Pkcs11Utils::Pkcs11Ret Pkcs11Utils::unblockPinWithPukLogin(const QString &puk, const QString &newPin) {
    if (!device_) return 2;
    // A session on another slot gives way to one on the selected slot.
    if (device_->isSession != -1 && device_->isSession != slotIndex) device_->closeSession();
    const SecretString so(puk);
    const SecretString next(newPin);
    return mapDeviceResult(device_->setUserPinWithSoLogin(so.text(), next.text(), slotIndex));
}

Pkcs11Utils::Pkcs11Ret Pkcs11Utils::unblockBlockedPin(const QString &puk, const QString &newPin) {
    if (!device_) return 2;
    int status = 0;
    int r;
    {
        const SecretString so(puk);
        const SecretString next(newPin);
        r = device_->unblockPin(so.text(), next.text(), slotIndex, status);
    }
    if (r != E_P11D_PIN_LIST_REFUSES || status == 0) return mapDeviceResult(r);
    if (status > 0) {
        showBox(QMessageBox::Information,
                QCoreApplication::translate("QObject", "PIN użytkownika nie jest zablokowany.") + "\n" +
                    QCoreApplication::translate("QObject", "Liczba pozostałych prób : ") + QString::number(status));
        device_->closeSession();
        return 0;
    }
    if (status == -2 || status == -1) {
        showBox(QMessageBox::Critical,
                status == -2 ? QCoreApplication::translate("QObject", "PIN użytkownika nie jest zainicjalizowany.")
                             : QCoreApplication::translate("QObject", "Status PIN'u użytkownika jest nieznany."));
        device_->closeSession();
    }
    return 11;
}

Pkcs11Utils::Pkcs11Ret Pkcs11Utils::getPinInfo(int &minLength, int &maxLength, int &state, int &tries,
                                               bool &soLoginUnblock) {
    if (!device_) return 2;
    return mapDeviceResult(device_->getPinInfo(minLength, maxLength, state, tries, soLoginUnblock, slotIndex));
}

Pkcs11Utils::Pkcs11Ret Pkcs11Utils::getPinStatus(int &status) {
    if (!device_) return 2;
    return mapDeviceResult(device_->getPinStatus(status, slotIndex));
}

Pkcs11Utils::Pkcs11Ret Pkcs11Utils::getCardFlags(bool &notActivated, bool &agentAuthenticated, bool &quenzelToken) {
    if (!device_) return 2;
    return mapDeviceResult(device_->getCardFlags(notActivated, agentAuthenticated, quenzelToken));
}

Pkcs11Utils::Pkcs11Ret Pkcs11Utils::setRemoteProxy(const QString &url, int port, const QString &user,
                                                   const QString &password) {
    if (!device_) return 2;
    const SecretString secret(password);
    return mapDeviceResult(device_->setRemoteProxy(url.toStdString(), static_cast<CK_ULONG>(port),
                                                   user.toStdString(), secret.text()));
}
