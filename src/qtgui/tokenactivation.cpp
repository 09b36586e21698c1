// Pkcs11Utils: the card activation's operations: logins in the device's
// session or in one of their own, the card line's PUK, the token of a label
// and reader, and a certificate object written to the token.

#include <QByteArray>

#include <exception>
#include <vector>

#include "lahash/lasha1.h"
#include "libasn/asnbitst.h"
#include "libasn/asnoids.h"
#include "libx509/certificate.h"
#include "src/qtgui/pkcs11extdevice.h"
#include "src/qtgui/pkcs11utils.h"
#include "src/qtgui/secretwipe.h"
#include "src/qtgui/tokenfields.h"

namespace {

// A PIN as local 8-bit bytes, wiped when released.
class LocalPin {
public:
    explicit LocalPin(const QString &pin) : bytes_(pin.toLocal8Bit()) {}
    ~LocalPin() { wipeSecret(bytes_); }
    LocalPin(const LocalPin &) = delete;
    LocalPin &operator=(const LocalPin &) = delete;
    CK_UTF8CHAR_PTR data() { return reinterpret_cast<CK_UTF8CHAR_PTR>(bytes_.data()); }
    CK_ULONG size() const { return static_cast<CK_ULONG>(bytes_.size()); }

private:
    QByteArray bytes_;
};

// A std::string copy of a secret, wiped when released.
struct WipedText {
    std::string text;
    ~WipedText() {
        for (char &c : text) c = '\0';
    }
};

}  // namespace

Pkcs11Utils::Pkcs11Ret Pkcs11Utils::login(const QString &pin, CK_USER_TYPE userType) {
    if (!device_) return 2;
    device_->closeSession();
    if (const int r = device_->openSession(slotIndex, false); r != E_P11D_OK) return mapDeviceResult(r);
    LocalPin bytes(pin);
    return mapDeviceResult(device_->login(bytes.data(), bytes.size(), userType));
}

Pkcs11Utils::Pkcs11Ret Pkcs11Utils::loginOnSlot(int slot, const QString &pin, CK_USER_TYPE userType,
                                                CK_SESSION_HANDLE &session) {
    session = 0;
    if (!device_ || !device_->libInfo) return 2;
    if (slot < 0 || slot >= device_->slotNum) return 10;
    const CK_FUNCTION_LIST &fn = device_->libInfo->functions;
    CK_SESSION_HANDLE opened = 0;
    CK_RV rv = fn.C_OpenSession(device_->slotList[static_cast<std::size_t>(slot)], CKF_SERIAL_SESSION | CKF_RW_SESSION,
                                nullptr, nullptr, &opened);
    if (rv == CKR_OK) {
        LocalPin bytes(pin);
        rv = fn.C_Login(opened, userType, bytes.data(), bytes.size());
        if (rv == CKR_USER_ALREADY_LOGGED_IN) rv = CKR_OK;
        if (rv != CKR_OK) fn.C_CloseSession(opened);
    }
    device_->lastRv = rv;
    if (rv != CKR_OK) return mapResult(E_P11D_PKCS, rv);
    session = opened;
    return 0;
}

Pkcs11Utils::Pkcs11Ret Pkcs11Utils::logout(CK_SESSION_HANDLE session) {
    if (!device_ || !device_->libInfo || session == 0) return 2;
    const CK_FUNCTION_LIST &fn = device_->libInfo->functions;
    const CK_RV out = fn.C_Logout(session);
    const CK_RV closed = fn.C_CloseSession(session);
    const CK_RV rv = out != CKR_OK && out != CKR_USER_NOT_LOGGED_IN ? out : closed;
    device_->lastRv = rv;
    return rv == CKR_OK ? 0 : mapResult(E_P11D_PKCS, rv);
}

Pkcs11Utils::Pkcs11Ret Pkcs11Utils::setPuk(const QString &puk) {
    if (!device_) return 2;
    if (!isKalvex_) return 13;
    QByteArray bytes = puk.toUtf8();
    WipedText text{std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()))};
    wipeSecret(bytes);
    return mapDeviceResult(device_->activateCard(text.text, slotIndex));
}

bool Pkcs11Utils::selectToken(const QString &label, const QString &slotDescription) {
    return selectTokenWith(nullptr, label, slotDescription);
}

bool Pkcs11Utils::selectToken(const QString &serialNumber, const QString &label, const QString &slotDescription) {
    return selectTokenWith(&serialNumber, label, slotDescription);
}

bool Pkcs11Utils::selectTokenWith(const QString *serialNumber, const QString &label, const QString &slotDescription) {
    if (!device_) return false;
    const QString wantedLabel = label.trimmed();
    const QString wantedReader = slotDescription.trimmed();
    const QString wantedSerial = serialNumber ? serialNumber->trimmed() : QString();
    const auto wanted = [&](const TokenDescription &token) {
        return token.label == wantedLabel && token.slotDescription == wantedReader &&
               (!serialNumber || token.serialNumber == wantedSerial);
    };
    // The slot list as read before keeps the current session open; a token
    // that came up since (a card's second token once it is activated) is
    // found in the list read again.
    TokenDescription found;
    if (!firstTokenSlot(wanted, found)) {
        int count = 0;
        if (initSlots(count) != 0 || !firstTokenSlot(wanted, found)) return false;
    }
    slotIndex = found.slotIndex;
    return true;
}

QString Pkcs11Utils::keyUsageSuffix(SignedCertificate &certificate) {
    Extension *keyUsage = findExtensionByOid(certificate.getExtensions()->inner, oids::keyUsage);
    if (!keyUsage) return QStringLiteral("UNKNOWN");
    ASNbitstr bits;
    try {
        if (bits.readFrom(keyUsage->extnValue, 0) <= 0) return QStringLiteral("UNKNOWN");
    } catch (const std::exception &) {
        return QStringLiteral("UNKNOWN");
    }
    const auto set = [&bits](int bit) { return bits.getBit(bit) == 1; };
    QStringList parts;
    if (set(0) || set(1)) parts << QStringLiteral("SGN");
    if (set(2) || set(3)) parts << QStringLiteral("ENC");
    return parts.join(QLatin1Char('_'));
}

Pkcs11Utils::Pkcs11Ret Pkcs11Utils::importCertificate(SignedCertificate &certificate, const QString &baseLabel) {
    if (!device_ || !device_->libInfo) return 2;
    std::vector<std::uint8_t> der, subject;
    std::uint8_t id[20];
    try {
        if (certificate.encode(der) <= 0 || certificate.tbsCertificate.subject.encode(subject) <= 0) return 11;
        ASNbitstr &key = certificate.tbsCertificate.subjectPublicKeyInfo.subjectPublicKey;
        const int octets = (key.bitCount() + 7) / 8;
        if (octets <= 0 || !key.octets()) return 2;
        LaSha1 sha1;
        sha1.hash(key.octets(), static_cast<unsigned int>(octets));
        sha1.getHash(sizeof id, id);
    } catch (const std::exception &) {
        return 2;
    }
    QByteArray label;
    if (!baseLabel.isEmpty()) label = (baseLabel + QLatin1Char('-') + keyUsageSuffix(certificate)).toLocal8Bit();
    CK_OBJECT_CLASS objectClass = CKO_CERTIFICATE;
    CK_BBOOL onToken = CK_TRUE;
    CK_CERTIFICATE_TYPE type = CKC_X_509;
    std::vector<CK_ATTRIBUTE> tab = {{CKA_CLASS, &objectClass, sizeof objectClass},
                                     {CKA_TOKEN, &onToken, sizeof onToken}};
    if (!label.isEmpty()) tab.push_back({CKA_LABEL, label.data(), static_cast<CK_ULONG>(label.size())});
    tab.push_back({CKA_CERTIFICATE_TYPE, &type, sizeof type});
    tab.push_back({CKA_SUBJECT, subject.data(), static_cast<CK_ULONG>(subject.size())});
    tab.push_back({CKA_ID, id, sizeof id});
    tab.push_back({CKA_VALUE, der.data(), static_cast<CK_ULONG>(der.size())});
    CK_OBJECT_HANDLE object = 0;
    device_->lastRv = device_->libInfo->functions.C_CreateObject(device_->hSession, tab.data(),
                                                                static_cast<CK_ULONG>(tab.size()), &object);
    return device_->lastRv == CKR_OK ? 0 : 11;
}
