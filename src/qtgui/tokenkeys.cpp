// Pkcs11Utils: a token's RSA key pairs, its certificate of a key, and the
// removal of a certificate object.

#include <QByteArray>

#include <exception>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "libx509/certificate.h"
#include "libx509/subpubkeyinfo.h"
#include "src/qtgui/pkcs11extdevice.h"
#include "src/qtgui/pkcs11utils.h"
#include "src/qtgui/tokenfields.h"

namespace {

// Attribute values above this are refused (a module's hostile answer).
constexpr CK_ULONG kAttributeLimit = 64 * 1024;

// Reads one attribute in two calls: the first, with a null pValue, only reports the length, and
// the second fills a buffer of that length. nullopt stands for a failed call, a length the module
// withholds, or a value reported as empty or above kAttributeLimit.
std::optional<QByteArray> attribute(const CK_FUNCTION_LIST &fn, CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object,
                                    CK_ATTRIBUTE_TYPE type) {
    CK_ATTRIBUTE query{type, nullptr, 0};
    if (fn.C_GetAttributeValue(session, object, &query, 1) != CKR_OK || query.ulValueLen == CK_UNAVAILABLE_INFORMATION ||
        query.ulValueLen == 0 || query.ulValueLen > kAttributeLimit)
        return std::nullopt;
    QByteArray value(static_cast<int>(query.ulValueLen), '\0');
    query.pValue = value.data();
    if (fn.C_GetAttributeValue(session, object, &query, 1) != CKR_OK || query.ulValueLen > static_cast<CK_ULONG>(value.size()))
        return std::nullopt;
    value.resize(static_cast<int>(query.ulValueLen));
    return value;
}

// Every object matching the template, in the module's order.
CK_RV findObjects(const CK_FUNCTION_LIST &fn, CK_SESSION_HANDLE session, std::vector<CK_ATTRIBUTE> tab,
                  std::vector<CK_OBJECT_HANDLE> &found) {
    // The template is a copy, but its pValue pointers still lead to the caller's variables, which
    // have to live until this returns.
    CK_RV rv = fn.C_FindObjectsInit(session, tab.data(), static_cast<CK_ULONG>(tab.size()));
    if (rv != CKR_OK) return rv;
    CK_OBJECT_HANDLE batch[32];
    CK_ULONG count = 0;
    // A bound on what one token may list.
    while (found.size() < 4096 && (rv = fn.C_FindObjects(session, batch, 32, &count)) == CKR_OK && count > 0 && count <= 32)
        found.insert(found.end(), batch, batch + count);
    // Runs after a failed C_FindObjects too: a session holds one active search, and the next
    // C_FindObjectsInit on it would be refused. rv keeps the result of the search, not of this
    // call.
    fn.C_FindObjectsFinal(session);
    return rv;
}

// Closes a session of its own on every way out.
class OwnSession {
public:
    // Keeps only a reference to the function list, so the module has to stay loaded until the
    // destructor has run.
    OwnSession(const CK_FUNCTION_LIST &fn, CK_SESSION_HANDLE session) : fn_(fn), session_(session) {}
    ~OwnSession() { fn_.C_CloseSession(session_); }
    OwnSession(const OwnSession &) = delete;
    OwnSession &operator=(const OwnSession &) = delete;

private:
    const CK_FUNCTION_LIST &fn_;
    CK_SESSION_HANDLE session_;
};

// A big-endian magnitude as the contents of a positive INTEGER.
QByteArray positive(const QByteArray &magnitude) {
    // The loop stops one byte short of the end, so a zero keeps one byte. 00 00 C1 loses both
    // zeros and gets one back as 00 C1, since its top bit would read as a minus sign; 01 00 01
    // stays as it is.
    int skip = 0;
    while (skip + 1 < magnitude.size() && magnitude[skip] == '\0') ++skip;
    QByteArray out = magnitude.mid(skip);
    if (!out.isEmpty() && (static_cast<unsigned char>(out[0]) & 0x80)) out.prepend('\0');
    return out;
}

// out is written only on success. A refusal by SubPubKeyInfo and a standard exception from it both
// come back as false, which makes publicKeys skip the key instead of ending the list.
bool rsaSubjectPublicKeyInfo(const QByteArray &modulusMagnitude, const QByteArray &exponentMagnitude, QByteArray &out) {
    const QByteArray modulus = positive(modulusMagnitude);
    const QByteArray exponent = positive(exponentMagnitude);
    try {
        SubPubKeyInfo info;
        if (!info.setRSAKey(reinterpret_cast<const std::uint8_t *>(modulus.constData()), modulus.size(),
                            reinterpret_cast<const std::uint8_t *>(exponent.constData()), exponent.size()))
            return false;
        std::vector<std::uint8_t> der;
        if (info.encode(der) <= 0) return false;
        out = QByteArray(reinterpret_cast<const char *>(der.data()), static_cast<int>(der.size()));
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

}  // namespace

// Looks the token up afresh and opens a read-only session apart from device_->hSession. On 0 the
// caller owns that session and has to close it, which publicKeys and findCertificate leave to
// OwnSession.
Pkcs11Utils::Pkcs11Ret Pkcs11Utils::openTokenSession(const TokenDescription &token, CK_SESSION_HANDLE &session) {
    session = 0;
    if (!device_ || !device_->libInfo) return 2;
    TokenDescription found;
    // findTokenSlot returns 0 even when no token matches, so a -1 still in place is what tells a
    // miss, answered with 10 below.
    found.slotIndex = -1;
    if (const Pkcs11Ret r = findTokenSlot(token, &found); r != 0) return r;
    if (found.slotIndex < 0 || found.slotIndex >= device_->slotNum) return 10;
    const CK_RV rv = device_->libInfo->functions.C_OpenSession(
        device_->slotList[static_cast<std::size_t>(found.slotIndex)], CKF_SERIAL_SESSION, nullptr, nullptr, &session);
    device_->lastRv = rv;
    return rv == CKR_OK ? 0 : mapResult(E_P11D_PKCS, rv);
}

// Appends to keys, without clearing it, one entry per CKA_ID. Private key objects come first; a
// public key object adds an entry only if its id is not listed yet. If the second search fails,
// the keys of the first are already in the list.
Pkcs11Utils::Pkcs11Ret Pkcs11Utils::publicKeys(QList<PublicKey> &keys, const TokenDescription &token) {
    CK_SESSION_HANDLE session = 0;
    if (const Pkcs11Ret r = openTokenSession(token, session); r != 0) return r;
    const CK_FUNCTION_LIST &fn = device_->libInfo->functions;
    OwnSession closing(fn, session);
    std::set<QByteArray> seen;
    for (CK_OBJECT_CLASS objectClass : {CKO_PRIVATE_KEY, CKO_PUBLIC_KEY}) {
        CK_KEY_TYPE keyType = CKK_RSA;
        std::vector<CK_OBJECT_HANDLE> objects;
        const CK_RV rv = findObjects(fn, session,
                                     {{CKA_CLASS, &objectClass, sizeof objectClass}, {CKA_KEY_TYPE, &keyType, sizeof keyType}},
                                     objects);
        if (rv != CKR_OK) {
            device_->lastRv = rv;
            return mapResult(E_P11D_PKCS, rv);
        }
        for (CK_OBJECT_HANDLE object : objects) {
            const auto id = attribute(fn, session, object, CKA_ID);
            const auto modulus = attribute(fn, session, object, CKA_MODULUS);
            const auto exponent = attribute(fn, session, object, CKA_PUBLIC_EXPONENT);
            if (!id || !modulus || !exponent || seen.count(*id)) continue;
            PublicKey key;
            key.id = *id;
            if (!rsaSubjectPublicKeyInfo(*modulus, *exponent, key.subjectPublicKeyInfo)) continue;
            // Marked only once the key has been encoded, so an unusable private key object does
            // not hide the public key object with the same id.
            seen.insert(*id);
            keys.append(key);
        }
    }
    return 0;
}

// Takes the first object with this CKA_ID that decodes, in the module's order, and passes over the
// others. A failed search and an empty result both give 15.
Pkcs11Utils::Pkcs11Ret Pkcs11Utils::findCertificate(SignedCertificate &certificate, const TokenDescription &token,
                                                    const QByteArray &keyId) {
    CK_SESSION_HANDLE session = 0;
    if (const Pkcs11Ret r = openTokenSession(token, session); r != 0) return r;
    const CK_FUNCTION_LIST &fn = device_->libInfo->functions;
    OwnSession closing(fn, session);
    CK_OBJECT_CLASS objectClass = CKO_CERTIFICATE;
    QByteArray id = keyId;
    std::vector<CK_OBJECT_HANDLE> objects;
    const CK_RV rv = findObjects(fn, session,
                                 {{CKA_CLASS, &objectClass, sizeof objectClass},
                                  {CKA_ID, id.data(), static_cast<CK_ULONG>(id.size())}},
                                 objects);
    if (rv != CKR_OK) return 15;
    for (CK_OBJECT_HANDLE object : objects) {
        const auto value = attribute(fn, session, object, CKA_VALUE);
        if (!value) continue;
        const std::vector<std::uint8_t> der(value->begin(), value->end());
        SignedCertificate parsed;
        if (!tokenfields::decodeCertificate(der, static_cast<CK_ULONG>(der.size()), parsed)) continue;
        try {
            certificate = parsed;
        } catch (const std::exception &) {
            return 12;
        }
        return 0;
    }
    return 15;
}

// Works in the session already open on device_ and gives 2 when there is none. The object is found
// by its value: the encoding of certificate has to equal the stored CKA_VALUE byte for byte,
// otherwise the result is 15.
Pkcs11Utils::Pkcs11Ret Pkcs11Utils::deleteCertificate(SignedCertificate &certificate) {
    if (!device_ || !device_->libInfo || device_->hSession == 0) return 2;
    std::vector<std::uint8_t> der;
    try {
        if (certificate.encode(der) <= 0) return 11;
    } catch (const std::exception &) {
        return 11;
    }
    const CK_FUNCTION_LIST &fn = device_->libInfo->functions;
    CK_OBJECT_CLASS objectClass = CKO_CERTIFICATE;
    std::vector<CK_OBJECT_HANDLE> objects;
    CK_RV rv = findObjects(fn, device_->hSession,
                           {{CKA_CLASS, &objectClass, sizeof objectClass},
                            {CKA_VALUE, der.data(), static_cast<CK_ULONG>(der.size())}},
                           objects);
    device_->lastRv = rv;
    if (rv != CKR_OK) return mapResult(E_P11D_PKCS, rv);
    if (objects.empty()) return 15;
    // Identical copies are all removed. The first failure stops the loop with 11 and leaves the
    // module's code in lastRv; objects destroyed before it stay deleted.
    for (CK_OBJECT_HANDLE object : objects) {
        rv = fn.C_DestroyObject(device_->hSession, object);
        device_->lastRv = rv;
        if (rv != CKR_OK) return 11;
    }
    return 0;
}
