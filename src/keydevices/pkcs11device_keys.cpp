// Signing, decryption, key agreement, random bytes and data objects on the
// PKCS#11 device's session.

#include <cstring>

#include "labasic/lasecure.h"
#include "libutils/src/logger.h"
#include "src/keydevices/pkcs11device.h"
#include "src/keydevices/pkcs11device_guard.h"
#include "src/keydevices/pkcs11device_template.h"

// Common path of the three signing methods, which differ in mechanism and log text.
// `signatureLength` is the room in `signature` on entry and the bytes written on success; on
// failure it keeps the caller's value. `lastRv` holds the module's own code behind an E_P11D_PKCS
// result, but E_P11D_NO_SESSION leaves it as it was.
std::int32_t PKCS11Device::sign(const char *method, const char *logName, CK_MECHANISM_TYPE type,
                                const std::string &logTail, CK_OBJECT_HANDLE key, const std::uint8_t *data,
                                CK_ULONG dataLength, std::uint8_t *signature, CK_ULONG &signatureLength,
                                const std::uint8_t *contextPin, CK_ULONG contextPinLength) {
    if (!sessionOpen(method)) return E_P11D_NO_SESSION;
    p11dLog(kLogDebug, std::string("PKCS11Device::") + logName + ". Session handle: " + p11dHandleText(hSession) +
                           ", key handle: " + p11dHandleText(key) + logTail);
    // Held from C_SignInit to C_Sign, because the two calls form one operation in the module; each
    // early return releases it through the destructor.
    P11Guard guard(*this);
    CK_MECHANISM m{type, nullptr, 0};
    lastRv = fn().C_SignInit(hSession, &m, key);
    if (lastRv != CKR_OK) {
        reportError(method, "C_SignInit", E_P11D_PKCS, lastRv);
        return E_P11D_PKCS;
    }
    CK_BYTE_PTR in = const_cast<CK_BYTE_PTR>(data);
    // The context login has to follow C_SignInit: PKCS#11 ties CKU_CONTEXT_SPECIFIC to an
    // operation already started on the session. With a null `contextPin` the key is used under the
    // session's existing login.
    if (contextPin != nullptr) {
        const CK_RV login = fn().C_Login(hSession, CKU_CONTEXT_SPECIFIC, const_cast<CK_UTF8CHAR_PTR>(contextPin),
                                         contextPinLength);
        // CKR_OPERATION_NOT_INITIALIZED is let through, so the C_Sign below decides the outcome;
        // any other login error stops here.
        if (login != CKR_OK && login != CKR_OPERATION_NOT_INITIALIZED) {
            // Ends the operation the module keeps pending.
            CK_ULONG ignored = signatureLength;
            // The result is dropped on purpose, and the length goes to a scratch copy so that the
            // caller's `signatureLength` stays unchanged. `lastRv` then takes the login error, the
            // actual cause.
            fn().C_Sign(hSession, in, dataLength, signature, &ignored);
            lastRv = login;
            reportError(method, "C_Login for CKU_CONTEXT_SPECIFIC", E_P11D_PKCS, login);
            return E_P11D_PKCS;
        }
    }
    CK_ULONG length = signatureLength;
    lastRv = fn().C_Sign(hSession, in, dataLength, signature, &length);
    if (lastRv != CKR_OK) {
        reportError(method, "C_Sign", E_P11D_PKCS, lastRv);
        return E_P11D_PKCS;
    }
    signatureLength = length;
    return E_P11D_OK;
}

std::int32_t PKCS11Device::signRSA(CK_OBJECT_HANDLE key, const std::uint8_t *data, CK_ULONG dataLength,
                                   std::uint8_t *signature, CK_ULONG &signatureLength, const std::uint8_t *contextPin,
                                   CK_ULONG contextPinLength) {
    // CKM_RSA_PKCS applies PKCS#1 v1.5 padding but no hashing, so for a standard hash signature
    // `data` must already be the encoded DigestInfo, not the message.
    return sign("signRSA", "signRSA", CKM_RSA_PKCS, "", key, data, dataLength, signature, signatureLength,
                contextPin, contextPinLength);
}

std::int32_t PKCS11Device::signECDSA(CK_OBJECT_HANDLE key, const std::uint8_t *data, CK_ULONG dataLength,
                                     std::uint8_t *signature, CK_ULONG &signatureLength,
                                     const std::uint8_t *contextPin, CK_ULONG contextPinLength) {
    // CKM_ECDSA signs `data` as a finished hash and returns r and s joined at equal length, not
    // DER: 64 bytes for a 256-bit curve.
    return sign("signECDSA", "signECDSA", CKM_ECDSA, "", key, data, dataLength, signature, signatureLength,
                contextPin, contextPinLength);
}

std::int32_t PKCS11Device::signRSAWithMechanism(CK_OBJECT_HANDLE key, const std::uint8_t *data, CK_ULONG dataLength,
                                                std::uint8_t *signature, CK_ULONG &signatureLength,
                                                CK_MECHANISM_TYPE type, const std::uint8_t *contextPin,
                                                CK_ULONG contextPinLength) {
    // The mechanism goes into the log in decimal, unlike the hexadecimal handles: CKM_RSA_PKCS
    // gives ", mechanism type: 1". It is passed without parameters, so a mechanism that requires
    // them, such as CKM_RSA_PKCS_PSS, can't be used this way.
    return sign("signRSAWithMechanism", "signRSAwithMechanis", type, ", mechanism type: " + std::to_string(type),
                key, data, dataLength, signature, signatureLength, contextPin, contextPinLength);
}

// The module strips the PKCS#1 v1.5 padding, so the result is shorter than the modulus: at most
// 245 bytes for a 2048-bit key. `outLength` is the room in `out` on entry and the plaintext length
// on success.
std::int32_t PKCS11Device::decryptRSA(CK_OBJECT_HANDLE key, const std::uint8_t *in, CK_ULONG inLength,
                                      std::uint8_t *out, CK_ULONG &outLength) {
    if (!sessionOpen("decryptRSA")) return E_P11D_NO_SESSION;
    P11Guard guard(*this);
    CK_MECHANISM mechanism{CKM_RSA_PKCS, nullptr, 0};
    lastRv = fn().C_DecryptInit(hSession, &mechanism, key);
    if (lastRv != CKR_OK) {
        reportError("decryptRSA", "C_DecryptInit", E_P11D_PKCS, lastRv);
        return E_P11D_PKCS;
    }
    // A local length keeps the caller's `outLength` unchanged when C_Decrypt fails.
    CK_ULONG length = outLength;
    lastRv = fn().C_Decrypt(hSession, const_cast<CK_BYTE_PTR>(in), inLength, out, &length);
    if (lastRv != CKR_OK) {
        reportError("decryptRSA", "C_Decrypt", E_P11D_PKCS, lastRv);
        return E_P11D_PKCS;
    }
    outLength = length;
    return E_P11D_OK;
}

// Works in two steps: the module derives a secret key object from the ECDH result, then its
// CKA_VALUE is read back. The template in `tab` must therefore make the key extractable and not
// sensitive, or the read is refused. Callers check the session first, and `out` must have room for
// `wanted` bytes.
std::int32_t PKCS11Device::deriveSecret(const char *method, CK_OBJECT_HANDLE baseKey, const std::uint8_t *publicData,
                                        CK_ULONG publicDataLength, CK_ATTRIBUTE *tab, CK_ULONG count,
                                        std::uint8_t *out, CK_ULONG wanted) {
    // CKD_NULL means no key derivation function: the secret is the raw ECDH output, with no shared
    // data, hence the 0 and nullptr.
    CK_ECDH1_DERIVE_PARAMS params{CKD_NULL, 0, nullptr, publicDataLength, const_cast<CK_BYTE_PTR>(publicData)};
    CK_MECHANISM mechanism{CKM_ECDH1_DERIVE, &params, sizeof params};
    CK_OBJECT_HANDLE derived = 0;
    lastRv = fn().C_DeriveKey(hSession, &mechanism, baseKey, tab, count, &derived);
    if (lastRv != CKR_OK) {
        reportError(method, "C_DeriveKey", E_P11D_PKCS, lastRv);
        return E_P11D_PKCS;
    }
    // Caps the secret at 128 bytes; for a longer value C_GetAttributeValue reports an error and
    // the method returns E_P11D_PKCS.
    std::uint8_t value[128];
    CK_ATTRIBUTE read{CKA_VALUE, value, sizeof value};
    lastRv = fn().C_GetAttributeValue(hSession, derived, &read, 1);
    if (lastRv != CKR_OK) {
        laSecureZero(value, sizeof value);
        reportError(method, "C_GetAttributeValue", E_P11D_PKCS, lastRv);
        return E_P11D_PKCS;
    }
    // Only a value of exactly `wanted` bytes is accepted. If 32 are wanted and the module returns
    // 48, `out` stays untouched and the result is E_P11D_PKCS, although `lastRv` is CKR_OK and
    // nothing is reported.
    const bool exact = read.ulValueLen == wanted;
    if (exact) std::memcpy(out, value, wanted);
    // Clears the stack copy of the secret on success and on a length mismatch alike; the failed
    // read above does the same.
    laSecureZero(value, sizeof value);
    return exact ? E_P11D_OK : E_P11D_PKCS;
}

std::int32_t PKCS11Device::deriveKey(std::uint8_t *out, CK_ULONG keyLength, const std::uint8_t *publicData,
                                     CK_ULONG publicDataLength, const std::uint8_t *keyId, CK_ULONG keyIdLength) {
    if (!sessionOpen("deriveKey")) return E_P11D_NO_SESSION;
    CK_OBJECT_HANDLE privateKey = 0;
    // The key is looked up by its id alone; label, subject and modulus are passed as null. A
    // lookup error goes back to the caller unchanged.
    const std::int32_t found =
        getECPrivateKeyHandle(privateKey, nullptr, keyId, keyIdLength, nullptr, 0, nullptr, 0);
    if (found != E_P11D_OK) return found;
    const CK_ULONG valueLength = keyLength;
    P11Template t;
    t.add(CKA_CLASS, &P11Template::kSecretKey, sizeof(CK_OBJECT_CLASS));
    t.add(CKA_KEY_TYPE, &P11Template::kGenericSecret, sizeof(CK_KEY_TYPE));
    t.addBool(CKA_ENCRYPT, true);
    t.addBool(CKA_DECRYPT, true);
    t.addBool(CKA_SENSITIVE, false);
    t.addBool(CKA_WRAP, true);
    t.addBool(CKA_UNWRAP, true);
    t.add(CKA_VALUE_LEN, &valueLength, sizeof valueLength);
    // Makes the derived key a session object, which is not stored on the token and ends with the
    // session at the latest.
    t.addBool(CKA_TOKEN, false);
    t.addBool(CKA_EXTRACTABLE, true);
    return deriveSecret("deriveKey", privateKey, publicData, publicDataLength, t.data(), t.size(), out, keyLength);
}

// Takes the private key by handle, so the handle must come from the current session. `outLength`
// is output only: it isn't checked as a capacity, so `out` must hold 32 bytes, and it is set only
// on success.
std::int32_t PKCS11Device::generateDHSecret(const std::uint8_t *publicData, CK_ULONG publicDataLength,
                                            CK_OBJECT_HANDLE privateKey, std::uint8_t *out, CK_ULONG &outLength) {
    if (!sessionOpen("generateDHSecret")) return E_P11D_NO_SESSION;
    static constexpr CK_ULONG kSecretLength = 32;
    P11Template t;
    t.add(CKA_CLASS, &P11Template::kSecretKey, sizeof(CK_OBJECT_CLASS));
    t.add(CKA_KEY_TYPE, &P11Template::kGenericSecret, sizeof(CK_KEY_TYPE));
    t.addBool(CKA_PRIVATE, false);
    t.addBool(CKA_SENSITIVE, false);
    // Together with CKA_SENSITIVE false, this lets deriveSecret read the value back.
    t.addBool(CKA_EXTRACTABLE, true);
    t.add(CKA_VALUE_LEN, &kSecretLength, sizeof kSecretLength);
    const std::int32_t result = deriveSecret("generateDHSecret", privateKey, publicData, publicDataLength, t.data(),
                                             t.size(), out, kSecretLength);
    if (result == E_P11D_OK) outLength = kSecretLength;
    return result;
}

std::int32_t PKCS11Device::generateRandom(std::uint8_t *buffer, CK_ULONG length) {
    if (!sessionOpen("generateRandom")) return E_P11D_NO_SESSION;
    P11Guard guard(*this);
    lastRv = fn().C_GenerateRandom(hSession, buffer, length);
    if (lastRv == CKR_OK) return E_P11D_OK;
    reportError("generateRandom", "C_GenerateRandom", E_P11D_PKCS, lastRv);
    return E_P11D_PKCS;
}

// On success `handle` receives the new object's handle, which is good for this session; a later
// session has to find the object again, for example by its label.
std::int32_t PKCS11Device::createDataObject(CK_OBJECT_HANDLE &handle, const char *label, bool modifiable,
                                            bool isPrivate, const char *application, const std::uint8_t *value,
                                            CK_ULONG valueLength) {
    if (!sessionOpen("createDataObject")) return E_P11D_NO_SESSION;
    P11Template t;
    t.add(CKA_CLASS, &P11Template::kData, sizeof(CK_OBJECT_CLASS));
    // Stores the object on the token, so it outlives the session; PKCS#11 requires a read/write
    // session for this.
    t.addBool(CKA_TOKEN, true);
    t.addBool(CKA_PRIVATE, isPrivate);
    t.addBool(CKA_MODIFIABLE, modifiable);
    t.addLabel(label);
    // The length is worked out conditionally because std::strlen must not be given a null pointer.
    t.addIf(CKA_APPLICATION, application, application != nullptr ? std::strlen(application) : 0);
    t.addIf(CKA_VALUE, value, valueLength);
    P11Guard guard(*this);
    lastRv = fn().C_CreateObject(hSession, t.data(), t.size(), &handle);
    if (lastRv == CKR_OK) return E_P11D_OK;
    reportError("createDataObject", "C_CreateObject", E_P11D_PKCS, lastRv);
    return E_P11D_PKCS;
}

// Destroying a token object removes it permanently, and `handle` must not be used afterwards.
std::int32_t PKCS11Device::deleteObject(CK_OBJECT_HANDLE handle) {
    if (!sessionOpen("deleteObject")) return E_P11D_NO_SESSION;
    P11Guard guard(*this);
    lastRv = fn().C_DestroyObject(hSession, handle);
    if (lastRv == CKR_OK) return E_P11D_OK;
    reportError("deleteObject", "C_DestroyObject", E_P11D_PKCS, lastRv);
    return E_P11D_PKCS;
}
