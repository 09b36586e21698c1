// Object searches and attribute reads of the PKCS#11 device.

#include <cstring>

#include "libasn/asnocstr.h"
#include "libutils/src/hexcodec.h"
#include "libutils/src/logger.h"
#include "libx509/certificate.h"
#include "libx509/ecpubkey.h"
#include "src/keydevices/pkcs11device.h"
#include "src/keydevices/pkcs11device_guard.h"
#include "src/keydevices/pkcs11device_template.h"

namespace {

constexpr CK_ULONG kHandlesPerCall = 64;

std::string handleListText(const std::list<CK_OBJECT_HANDLE> &handles) {
    std::string text = "[";
    for (CK_OBJECT_HANDLE handle : handles) text += p11dHandleText(handle) + ", ";
    return text + "]";
}

// The size of the first read of an attribute.
CK_ULONG firstReadSize(CK_ATTRIBUTE_TYPE type) {
    switch (type) {
        case CKA_CLASS:
        case CKA_CERTIFICATE_TYPE:
        case CKA_KEY_TYPE:
        case CKA_MODULUS_BITS:
        case CKA_VALUE_LEN: return 4;
        case CKA_TOKEN:
        case CKA_PRIVATE:
        case CKA_LOCAL:
        case CKA_MODIFIABLE:
        case CKA_ALWAYS_AUTHENTICATE: return 1;
        default: return type >= CKA_ENCRYPT && type <= CKA_DERIVE ? 1 : 4096;
    }
}

}  // namespace

std::int32_t PKCS11Device::findObjects(std::list<CK_OBJECT_HANDLE> &handles, CK_ATTRIBUTE *tab, CK_ULONG count) {
    lastRv = fn().C_FindObjectsInit(hSession, tab, count);
    if (lastRv != CKR_OK) {
        fn().C_FindObjectsFinal(hSession);
        return E_P11D_PKCS;
    }
    CK_OBJECT_HANDLE found[kHandlesPerCall];
    for (;;) {
        CK_ULONG returned = 0;
        lastRv = fn().C_FindObjects(hSession, found, kHandlesPerCall, &returned);
        if (lastRv != CKR_OK) {
            fn().C_FindObjectsFinal(hSession);
            return E_P11D_PKCS;
        }
        if (returned == 0) break;
        handles.insert(handles.end(), found, found + std::min(returned, kHandlesPerCall));
    }
    lastRv = fn().C_FindObjectsFinal(hSession);
    return lastRv == CKR_OK ? E_P11D_OK : E_P11D_PKCS;
}

std::int32_t PKCS11Device::findAll(const char *method, std::list<CK_OBJECT_HANDLE> &handles, CK_ATTRIBUTE *tab,
                                   CK_ULONG count) {
    if (!sessionOpen(method)) return E_P11D_NO_SESSION;
    std::int32_t result;
    {
        P11Guard guard(*this);
        result = findObjects(handles, tab, count);
    }
    p11dLog(kLogDebug, std::string("PKCS11Device::") + method + ". Session handle: " + p11dHandleText(hSession) +
                           ", returned handles " + handleListText(handles));
    return result;
}

std::int32_t PKCS11Device::getAllKeyCertHandles(std::list<CK_OBJECT_HANDLE> &handles, const char *label,
                                                const std::uint8_t *id, CK_ULONG idLength,
                                                const std::uint8_t *subject, CK_ULONG subjectLength,
                                                const std::uint8_t *issuer, CK_ULONG issuerLength,
                                                const std::uint8_t *serial, CK_ULONG serialLength) {
    P11Template t;
    t.add(CKA_CLASS, &P11Template::kCertificate, sizeof(CK_OBJECT_CLASS));
    t.add(CKA_TOKEN, &P11Template::kTrue, 1);
    t.add(CKA_CERTIFICATE_TYPE, &P11Template::kX509, sizeof(CK_CERTIFICATE_TYPE));
    t.addLabel(label);
    t.addIf(CKA_SUBJECT, subject, subjectLength);
    t.addIf(CKA_ID, id, idLength);
    t.addIf(CKA_ISSUER, issuer, issuerLength);
    t.addIf(CKA_SERIAL_NUMBER, serial, serialLength);
    return findAll("getAllKeyCertHandles", handles, t.data(), t.size());
}

std::int32_t PKCS11Device::getAllPrivateKeyHandles(std::list<CK_OBJECT_HANDLE> &handles, const char *label,
                                                   const std::uint8_t *id, CK_ULONG idLength,
                                                   const std::uint8_t *subject, CK_ULONG subjectLength,
                                                   const std::uint8_t *modulus, CK_ULONG modulusLength) {
    p11dLog(kLogInfo, " PKCS11Device::getAllPrivateKeyHandles. BEGIN");
    P11Template t;
    t.add(CKA_CLASS, &P11Template::kPrivateKey, sizeof(CK_OBJECT_CLASS));
    t.add(CKA_TOKEN, &P11Template::kTrue, 1);
    t.add(CKA_PRIVATE, &P11Template::kTrue, 1);
    t.addLabel(label);
    t.addIf(CKA_ID, id, idLength);
    t.addIf(CKA_SUBJECT, subject, subjectLength);
    t.addIf(CKA_MODULUS, modulus, modulusLength);
    return findAll("getAllPrivateKeyHandles", handles, t.data(), t.size());
}

std::int32_t PKCS11Device::getAllPublicKeyHandles(std::list<CK_OBJECT_HANDLE> &handles, const char *label,
                                                  const std::uint8_t *id, CK_ULONG idLength,
                                                  const std::uint8_t *subject, CK_ULONG subjectLength) {
    P11Template t;
    t.add(CKA_CLASS, &P11Template::kPublicKey, sizeof(CK_OBJECT_CLASS));
    t.add(CKA_TOKEN, &P11Template::kTrue, 1);
    t.addLabel(label);
    t.addIf(CKA_ID, id, idLength);
    t.addIf(CKA_SUBJECT, subject, subjectLength);
    return findAll("getAllPublicKeyHandles", handles, t.data(), t.size());
}

std::int32_t PKCS11Device::findOne(const char *method, CK_ATTRIBUTE *tab, CK_ULONG count, CK_OBJECT_HANDLE &handle) {
    if (!sessionOpen(method)) return E_P11D_NO_SESSION;
    P11Guard guard(*this);
    lastRv = fn().C_FindObjectsInit(hSession, tab, count);
    if (lastRv != CKR_OK) {
        reportError(method, "C_FindObjectsInit", E_P11D_PKCS, lastRv);
        return E_P11D_PKCS;
    }
    CK_OBJECT_HANDLE found[2] = {};
    CK_ULONG returned = 0;
    lastRv = fn().C_FindObjects(hSession, found, 2, &returned);
    if (lastRv != CKR_OK) {
        reportError(method, "C_FindObjects", E_P11D_PKCS, lastRv);
        fn().C_FindObjectsFinal(hSession);
        return E_P11D_PKCS;
    }
    lastRv = fn().C_FindObjectsFinal(hSession);
    if (lastRv != CKR_OK) {
        reportError(method, "C_FindObjectsFinal", E_P11D_PKCS, lastRv);
        return E_P11D_PKCS;
    }
    if (returned == 0) return E_P11D_OBJECT_NOT_FOUND;
    if (returned > 1) return E_P11D_TOO_MANY_OBJECTS;
    handle = found[0];
    return E_P11D_OK;
}

std::int32_t PKCS11Device::getKeyCertHandle(CK_OBJECT_HANDLE &handle, const char *label, const std::uint8_t *id,
                                            CK_ULONG idLength, const std::uint8_t *issuer, CK_ULONG issuerLength,
                                            const std::uint8_t *serial, CK_ULONG serialLength) {
    if (label == nullptr && (id == nullptr || idLength == 0) && (issuer == nullptr || issuerLength == 0) &&
        (serial == nullptr || serialLength == 0)) {
        reportError("getKeyCertHandle",
                    "label == NULL && ( id == NULL || idLen == 0 ) && ( issuer == NULL || issuerLen == 0 ) && "
                    "( serialNumber == NULL || serNumLen == 0 )",
                    E_P11D_OBJECT_NOT_FOUND, 0);
        return E_P11D_OBJECT_NOT_FOUND;
    }
    P11Template t;
    t.add(CKA_CLASS, &P11Template::kCertificate, sizeof(CK_OBJECT_CLASS));
    t.add(CKA_TOKEN, &P11Template::kTrue, 1);
    if (label != nullptr) t.add(CKA_LABEL, label, std::strlen(label));
    t.add(CKA_CERTIFICATE_TYPE, &P11Template::kX509, sizeof(CK_CERTIFICATE_TYPE));
    t.addIf(CKA_ID, id, idLength);
    t.addIf(CKA_ISSUER, issuer, issuerLength);
    t.addIf(CKA_SERIAL_NUMBER, serial, serialLength);
    return findOne("getKeyCertHandle", t.data(), t.size(), handle);
}

std::int32_t PKCS11Device::getECPrivateKeyHandle(CK_OBJECT_HANDLE &handle, const char *label,
                                                 const std::uint8_t *id, CK_ULONG idLength,
                                                 const std::uint8_t *subject, CK_ULONG subjectLength,
                                                 const std::uint8_t *modulus, CK_ULONG modulusLength) {
    P11Template t;
    t.add(CKA_CLASS, &P11Template::kPrivateKey, sizeof(CK_OBJECT_CLASS));
    t.add(CKA_TOKEN, &P11Template::kTrue, 1);
    t.add(CKA_PRIVATE, &P11Template::kTrue, 1);
    t.add(CKA_KEY_TYPE, &P11Template::kEcKey, sizeof(CK_KEY_TYPE));
    t.addLabel(label);
    t.addIf(CKA_ID, id, idLength);
    t.addIf(CKA_SUBJECT, subject, subjectLength);
    t.addIf(CKA_MODULUS, modulus, modulusLength);
    return findOne("getECPrivateKeyHandle", t.data(), t.size(), handle);
}

std::int32_t PKCS11Device::getDataObjectHandle(CK_OBJECT_HANDLE &handle, const char *label) {
    if (label == nullptr) {
        reportError("getDataObjectHandle", "label == NULL", E_P11D_OBJECT_NOT_FOUND, 0);
        return E_P11D_OBJECT_NOT_FOUND;
    }
    P11Template t;
    t.add(CKA_CLASS, &P11Template::kData, sizeof(CK_OBJECT_CLASS));
    t.add(CKA_TOKEN, &P11Template::kTrue, 1);
    t.add(CKA_LABEL, label, std::strlen(label));
    return findOne("getDataObjectHandle", t.data(), t.size(), handle);
}

std::vector<std::uint8_t> PKCS11Device::getObjectAttribute(CK_OBJECT_HANDLE handle, CK_ATTRIBUTE_TYPE type) {
    static const char kMethod[] = "getObjectAttribute";
    if (!sessionOpen(kMethod)) throw P11DeviceException(E_P11D_NO_SESSION);
    p11dLog(kLogDebug, "PKCS11Device::getObjectAttribute. Object handle: " + p11dHandleText(handle) +
                           ", attr type: " + std::to_string(type));
    const CK_ULONG firstSize = firstReadSize(type);
    P11Buffer first(firstSize);
    CK_ATTRIBUTE read{type, first.data(), firstSize};
    P11Guard guard(*this);
    lastRv = fn().C_GetAttributeValue(hSession, handle, &read, 1);
    if (lastRv == CKR_OK && read.ulValueLen <= firstSize) {
        if (read.ulValueLen == 0) {
            reportError(kMethod, "readAttr.ulValueLen == -1", E_P11D_ATTRIBUTE_NOT_FOUND, 0);
            throw P11DeviceException(E_P11D_ATTRIBUTE_NOT_FOUND);
        }
        return first.take(read.ulValueLen);
    }
    if (lastRv == CKR_OK) lastRv = CKR_BUFFER_TOO_SMALL;
    if (lastRv != CKR_BUFFER_TOO_SMALL) {
        reportError(kMethod, "C_GetAttributeValue", E_P11D_PKCS, lastRv);
        throw P11DeviceException(E_P11D_PKCS);
    }
    CK_ULONG length = read.ulValueLen;
    if (length == CK_UNAVAILABLE_INFORMATION || length == firstSize) {
        CK_ATTRIBUTE query{type, nullptr, 0};
        lastRv = fn().C_GetAttributeValue(hSession, handle, &query, 1);
        if (lastRv != CKR_OK) {
            reportError(kMethod, "C_GetAttributeValue", E_P11D_PKCS, lastRv);
            throw P11DeviceException(E_P11D_PKCS);
        }
        if (query.ulValueLen == CK_UNAVAILABLE_INFORMATION) {
            reportError(kMethod, "readAttr.ulValueLen == -1", E_P11D_PKCS, 0);
            throw P11DeviceException(E_P11D_PKCS);
        }
        length = query.ulValueLen;
    }
    P11Buffer second = allocateAttributeBuffer(*this, kMethod, length);
    CK_ATTRIBUTE again{type, second.data(), length};
    lastRv = fn().C_GetAttributeValue(hSession, handle, &again, 1);
    if (lastRv != CKR_OK || again.ulValueLen > length) {
        if (lastRv == CKR_OK) lastRv = CKR_BUFFER_TOO_SMALL;
        reportError(kMethod, "C_GetAttributeValue", E_P11D_PKCS, lastRv);
        throw P11DeviceException(E_P11D_PKCS);
    }
    return second.take(again.ulValueLen);
}

std::int32_t PKCS11Device::getObjectAttributeTab(CK_OBJECT_HANDLE handle, CK_ATTRIBUTE *tab, CK_ULONG count) {
    if (tab == nullptr || count == 0) {
        reportError("getObjectAttributeTab", "attrTab == NULL || attrTabLen == 0", E_P11D_BAD_PARAMETERS, 0);
        return E_P11D_BAD_PARAMETERS;
    }
    if (!sessionOpen("getObjectAttributeTab")) return E_P11D_NO_SESSION;
    P11Guard guard(*this);
    lastRv = fn().C_GetAttributeValue(hSession, handle, tab, count);
    if (lastRv == CKR_ATTRIBUTE_TYPE_INVALID) {
        for (CK_ULONG i = 0; i < count; ++i)
            if (tab[i].ulValueLen == CK_UNAVAILABLE_INFORMATION) tab[i].ulValueLen = 0;
        return E_P11D_OK;
    }
    if (lastRv == CKR_OK) return E_P11D_OK;
    reportError("getObjectAttributeTab", "C_GetAttributeValue", E_P11D_PKCS, lastRv);
    return E_P11D_PKCS;
}

std::int32_t PKCS11Device::getRSAPublicKey(CK_OBJECT_HANDLE handle, std::uint8_t *modulus, CK_ULONG &modulusLength,
                                           std::uint8_t *exponent, CK_ULONG &exponentLength) {
    if (!sessionOpen("getRSAPublicKey")) return E_P11D_NO_SESSION;
    CK_ATTRIBUTE tab[2] = {{CKA_MODULUS, modulus, modulusLength}, {CKA_PUBLIC_EXPONENT, exponent, exponentLength}};
    P11Guard guard(*this);
    lastRv = fn().C_GetAttributeValue(hSession, handle, tab, 2);
    if (lastRv != CKR_OK) {
        reportError("getRSAPublicKey", "C_GetAttributeValue", E_P11D_PKCS, lastRv);
        return E_P11D_PKCS;
    }
    modulusLength = tab[0].ulValueLen;
    exponentLength = tab[1].ulValueLen;
    return E_P11D_OK;
}

std::int32_t PKCS11Device::getCertificate(const std::vector<std::uint8_t> &id, SignedCertificate &certificate) {
    std::string idText;
    binaryToHexString(id.data(), static_cast<std::int32_t>(id.size()), nullptr, idText);
    p11dLog(kLogDebug, "PKCS11Device::getCertificate. CKA_ID: " + idText);
    CK_OBJECT_HANDLE handle = 0;
    const std::int32_t found = getKeyCertHandle(handle, nullptr, id.data(), id.size(), nullptr, 0, nullptr, 0);
    if (found != E_P11D_OK) return found;
    p11dLog(kLogDebug, "PKCS11Device::getCertificate. Cert handle: " + p11dHandleText(handle));
    try {
        const std::vector<std::uint8_t> value = getObjectAttribute(handle, CKA_VALUE);
        const int read = certificate.readFrom(value.data(), static_cast<int>(value.size()), 0);
        return read > 0 ? E_P11D_OK : E_P11D_DECODE;
    } catch (const P11DeviceException &e) {
        return e.code;
    } catch (const std::exception &) {
        return E_P11D_DECODE;
    }
}

std::int32_t PKCS11Device::getECPublicKey(CK_OBJECT_HANDLE handle, ECDomainParameters *curve, ECPublicKey &key) {
    if (curve == nullptr) return E_P11D_BAD_PARAMETERS;
    std::vector<std::uint8_t> value;
    try {
        value = getObjectAttribute(handle, CKA_EC_POINT);
    } catch (const P11DeviceException &) {
        return E_P11D_PKCS;
    }
    try {
        ASNoctstr point;
        if (point.readFrom(value.data(), static_cast<int>(value.size()), 0) <= 0) return E_P11D_DECODE;
        if (!key.setPoint(point, curve) || key.domain == nullptr) return E_P11D_DECODE;
        key.key.setDomain(key.domain);
        // The point must lie on the curve.
        return key.loadPoint() == 0 ? E_P11D_OK : E_P11D_DECODE;
    } catch (const std::exception &) {
        return E_P11D_DECODE;
    }
}
