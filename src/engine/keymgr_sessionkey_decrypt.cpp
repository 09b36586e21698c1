// Session keys: the key that decrypts for a recipient, the decryption of a
// recipient's session key into the pass, and the raw RSA decryption of the
// TLS server's key exchange.

#include <cstring>
#include <stdexcept>

#include "laasym/lakem.h"
#include "labasic/laexception.h"
#include "labasic/lasecure.h"
#include "lasym/laaeswrap.h"
#include "libcms/envdata.h"
#include "libutils/src/digest.h"
#include "libutils/src/vidid.h"
#include "src/base/api/orvpin.h"
#include "src/core/algutils.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/keymgr_sessionkey.h"
#include "src/engine/networkmanager.h"
#include "src/engine/orvctx.h"
#include "src/stores/crtstore.h"

namespace {
// The file as its assertion texts name it.
constexpr const char kVididUnit[] = "src/src/keymgr_sessionkey_decrypt.cpp";
}  // namespace

namespace {

constexpr std::int32_t kMaxSessionKey = 256;
constexpr int kNotLoggedIn = 31;
constexpr int kNotAuthenticatedForDecryption = 70;
constexpr int kNoDecryptionKey = 71;
constexpr int kNotEcKey = 69;
constexpr std::uint32_t kModeDecrypt = 8;

bool matches(SignedCertificate *certificate, ASNinteger &serialNumber, DistinguishedName &issuer) {
    return certificate && crtstore::matchesIssuerAndSerial(*certificate, issuer, serialNumber);
}

// The 20-byte SHA-1 of the certificate's public key.
std::vector<std::uint8_t> publicKeyHash(SignedCertificate &certificate) {
    ASNbitstr &key = certificate.tbsCertificate.subjectPublicKeyInfo.subjectPublicKey;
    std::vector<std::uint8_t> id(20);
    if (key.length < 1) return {};
    sha1Digest(key.octets() + 1, static_cast<std::size_t>(key.length - 1), id.data(), id.size());
    return id;
}

// The plain key of `length` bytes becomes the pass's session key.
void setSessionKey(MsgProcessCtx &mctx, const std::uint8_t *key, std::int32_t length) {
    std::memcpy(mctx.sessionKey, key, static_cast<std::size_t>(length));
    mctx.sessionKeyLength = length;
    mctx.sessionKeySet = 1;
}

}  // namespace

SignedCertificate *KeyManager::findDecryptionCertificate(ASNinteger &serialNumber, DistinguishedName &issuer,
                                                         bool fetch) {
    if (matches(encCert.get(), serialNumber, issuer)) return encCert.get();
    if (deviceType() == KDEV_PKCS11) {
        for (ListPosition pos = userCerts.GetHeadPosition(); pos;) {
            SignedCertificate *certificate = userCerts.GetNext(pos);
            if (!matches(certificate, serialNumber, issuer)) continue;
            encCert = std::make_shared<SignedCertificate>(*certificate);
            decryptionKeyIdCache = publicKeyHash(*encCert);
            return encCert.get();
        }
    }
    for (const std::unique_ptr<ArchivedDecryptionKey> &record : tmpPrivKeys)
        if (matches(&record->certificate, serialNumber, issuer)) return &record->certificate;
    if (!fetch) return nullptr;
    auto record = std::make_unique<ArchivedDecryptionKey>();
    if (context_->netManager.getArchivedKey(&issuer, serialNumber, true, record->key, &record->certificate) != 0 ||
        !record->key.completeComponents())
        return nullptr;
    tmpPrivKeys.push_back(std::move(record));
    return &tmpPrivKeys.back()->certificate;
}

SignedCertificate *KeyManager::findDecryptionCertificate(KeyTransRecipientInfo &recipient, bool fetch) {
    if (!recipient.useSubjectKeyIdentifier)
        return findDecryptionCertificate(recipient.rid.serialNumber, recipient.rid.issuer, fetch);
    SignedCertificate *named = nullptr;
    if (encCert && recipient.isFor(*encCert)) named = encCert.get();
    if (!named && deviceType() == KDEV_PKCS11)
        for (ListPosition pos = userCerts.GetHeadPosition(); pos && !named;) {
            SignedCertificate *certificate = userCerts.GetNext(pos);
            if (recipient.isFor(*certificate)) named = certificate;
        }
    for (const std::unique_ptr<ArchivedDecryptionKey> &record : tmpPrivKeys)
        if (!named && recipient.isFor(record->certificate)) named = &record->certificate;
    // Taken up as for a recipient named by its issuer and serial number.
    return named ? findDecryptionCertificate(named->tbsCertificate.serialNumber, named->tbsCertificate.issuer, false)
                 : nullptr;
}

bool KeyManager::isDecryptionKeyAvailable(ASNinteger &serialNumber, DistinguishedName &issuer, bool fetch) {
    return findDecryptionCertificate(serialNumber, issuer, fetch) != nullptr;
}

RSAPrivateKey *KeyManager::softwareDecryptionKey() {
    if (hasSeparateDecryptionCertificate()) return &rsaDecryptKey;
    if (usesOneCertificate()) return &rsaSignKey;
    return nullptr;
}

int KeyManager::decryptSesKey(DistinguishedName &issuer, ASNinteger &serialNumber, MsgProcessCtx *mctx,
                              SesKeyData &sesKeyData) {
    if (!mctx || sesKeyData.encryptedKey.empty() || !mctx->tagged()) return EKM_BAD_PARAM;
    if (matches(encCert.get(), serialNumber, issuer)) return decryptSesKeyWithProfile(*mctx, sesKeyData);
    ArchivedDecryptionKey *archived = nullptr;
    for (const std::unique_ptr<ArchivedDecryptionKey> &record : tmpPrivKeys)
        if (matches(&record->certificate, serialNumber, issuer)) archived = record.get();
    VIDID_UNIT_ASSERT_TEXT(archived != nullptr, "tmpPrivKey != nullptr");
    return decryptSesKeyWithRsa(archived->key, *mctx, sesKeyData);
}

int KeyManager::decryptSesKeyWithProfile(MsgProcessCtx &mctx, SesKeyData &sesKeyData) {
    switch (deviceType()) {
        case KDEV_KEY_FILE:
            if (mctx.typeOfKey == 0) {
                RSAPrivateKey *key = softwareDecryptionKey();
                VIDID_UNIT_ASSERT(key != nullptr);
                return decryptSesKeyWithRsa(*key, mctx, sesKeyData);
            }
            if (mctx.typeOfKey == 1) {
                VIDID_UNIT_ASSERT_TEXT(sesKeyData.sharedInfo != nullptr, "sesKeyData.sharedInfo != nullptr");
                if (!hasSeparateDecryptionCertificate() && !usesOneCertificate())
                    throw std::invalid_argument(
                        "Nie znaleziono certyfikatu do podpisu ani szyfrowania dla odszyfrowania klucza sesyjnego");
                return decryptSesKeyEc(mctx, sesKeyData);
            }
            return EKM_BAD_PARAM;
        case KDEV_TIRVA:
            mctx.bcAlgo = sesKeyData.bcAlgo;
            return EKM_OK;
        case KDEV_PKCS11: {
            if (mctx.typeOfKey != 0 && mctx.typeOfKey != 1)
                throw std::invalid_argument("Nieobsługiwany typ klucza (mctx->typeOfKey)");
            if (const int prepared = prepareDecryptionToken(ORV_PIN_SIGN); prepared != EKM_OK) return prepared;
            if (mctx.typeOfKey == 0) {
                std::uint8_t plain[kMaxSessionKey * 2];
                auto length = static_cast<std::uint32_t>(sizeof plain);
                const int result =
                    decryptPKCS11(sesKeyData.encryptedKey.data(),
                                  static_cast<std::uint32_t>(sesKeyData.encryptedKey.size()), plain, &length);
                if (result == EKM_OK && length > static_cast<std::uint32_t>(kMaxSessionKey)) {
                    laSecureZero(plain, sizeof plain);
                    return EKM_BAD_KEY;
                }
                if (result == EKM_OK) {
                    setSessionKey(mctx, plain, static_cast<std::int32_t>(length));
                    mctx.bcAlgo = sesKeyData.bcAlgo;
                    mctx.cipher.reset();
                    unsigned char variant = 0;
                    int family = 0;
                    if (bcOidToParameters(mctx.bcAlgo, nullptr, &family, &variant, nullptr, nullptr) && variant)
                        tirvaKeyLayout(mctx.sessionKey, family);
                }
                laSecureZero(plain, sizeof plain);
                return result;
            }
            int keyLength = 0;
            if (!bcOidToParameters(sesKeyData.bcAlgo, nullptr, nullptr, nullptr, nullptr, &keyLength) ||
                keyLength <= 0 || keyLength > kMaxSessionKey)
                return EKM_BAD_PARAM;
            if (!peerEcPublicKey || peerEcPublicKey->length < 2) return EKM_KEY_NOT_FOUND;
            const std::vector<std::uint8_t> &keyId = getKeyIds(true);
            std::uint8_t derived[kMaxSessionKey];
            if (device.deriveKey(derived, static_cast<CK_ULONG>(keyLength), peerEcPublicKey->octets() + 1,
                                 static_cast<CK_ULONG>(peerEcPublicKey->length - 1), keyId.data(),
                                 keyId.size()) != E_P11D_OK) {
                laSecureZero(derived, sizeof derived);
                return EKM_CRD_COM;
            }
            setSessionKey(mctx, derived, keyLength);
            laSecureZero(derived, sizeof derived);
            return EKM_OK;
        }
        default: throw std::invalid_argument("Podany typ nośnika nie obsługuje deszyfrowania klucza sesyjnego");
    }
}

int KeyManager::decryptSesKeyWithRsa(RSAPrivateKey &key, MsgProcessCtx &mctx, SesKeyData &sesKeyData) {
    MemFile plain;
    const int result = key.decryptPkcs1(sesKeyData.encryptedKey.data(),
                                        static_cast<int>(sesKeyData.encryptedKey.size()), plain);
    const std::int32_t length = plain.GetSize();
    const auto wipe = [&] {
        if (length > 0) laSecureZero(plain.GetPointer(0), static_cast<std::size_t>(length));
    };
    if (result == 2 || result == 5) return EKM_CRYPTO;
    if (result != 0 || length <= 0 || length > kMaxSessionKey) {
        wipe();
        return EKM_BAD_KEY;
    }
    setSessionKey(mctx, plain.GetPointer(0), length);
    wipe();
    mctx.bcAlgo = sesKeyData.bcAlgo;
    mctx.cipher.reset();
    unsigned char variant = 0;
    int family = 0;
    if (bcOidToParameters(mctx.bcAlgo, nullptr, &family, &variant, nullptr, nullptr) && variant)
        tirvaKeyLayout(mctx.sessionKey, family);
    return EKM_OK;
}

int KeyManager::decryptSesKeyEc(MsgProcessCtx &mctx, SesKeyData &sesKeyData) {
    if (!(context_->keyUsage & kModeDecrypt)) return kNotAuthenticatedForDecryption;
    if (!(flags & FLAG_DECRYPT_KEY)) return kNoDecryptionKey;
    if (const int opened = openSession(MSG_DECRYPT); opened != EKM_OK) return opened;
    int keyLength = 0;
    if (!bcOidToParameters(sesKeyData.bcAlgo, nullptr, nullptr, nullptr, nullptr, &keyLength) || keyLength <= 0 ||
        keyLength > kMaxSessionKey)
        return EKM_BAD_PARAM;
    if (!encCert) return EKM_CRT_NOT_FOUND;
    if (getCertificateKeyType(encCert.get()) != 2) return kNotEcKey;
    if (!ecDecryptKey || !peerEcPublicKey) return EKM_KEY_NOT_FOUND;
    if (!ecDecryptKey->parametersPresent || ecDecryptKey->parameters.getParametersType() != 2) return 68;
    std::vector<std::uint8_t> secret;
    if (const int agreed = ecdhSecret(*ecDecryptKey, ecDecryptKey->parameters.namedCurve, *peerEcPublicKey, secret);
        agreed != EKM_OK)
        return agreed;
    std::vector<std::uint8_t> key;
    int result = EKM_OK;
    try {
        if (sesKeyData.kdfKind != 0) {
            std::vector<std::uint8_t> kek;
            deriveKeyEncryptionKey(secret, sesKeyData, static_cast<std::uint32_t>(keyLength), kek);
            if (isAesKeyWrap(sesKeyData.bcAlgo)) {
                const std::vector<std::uint8_t> &wrapped = sesKeyData.encryptedKey;
                if (wrapped.size() < 24 || wrapped.size() > kMaxSessionKey + 8u) {
                    result = EKM_CRYPTO;
                } else {
                    key.assign(wrapped.size() - 8, 0);
                    LaAesKeyWrap unwrapper(kek.data(), static_cast<unsigned int>(kek.size()));
                    if (unwrapper.unwrap(key.data(), static_cast<unsigned int>(key.size()), wrapped.data(),
                                         static_cast<unsigned int>(wrapped.size())) != LA_AES_WRAP_OK)
                        result = EKM_CRYPTO;
                }
            } else {
                key = kek;
            }
            laSecureWipe(kek);
        } else {
            // Without a derivation of its own the ANSI X9.63 output over
            // the shared information is the key.
            SesKeyData x963 = sesKeyData;
            x963.kdfKind = LA_KEM_KDF_KDF2;
            deriveKeyEncryptionKey(secret, x963, static_cast<std::uint32_t>(keyLength), key);
        }
    } catch (const std::bad_alloc &) {
        result = EKM_MEM;
    } catch (const LaException &) {
        result = EKM_CRYPTO;
    }
    laSecureWipe(secret);
    if (result == EKM_OK) setSessionKey(mctx, key.data(), static_cast<std::int32_t>(key.size()));
    laSecureWipe(key);
    if (!keepsSession()) forgetPinsAndCloseSession();
    return result;
}

int KeyManager::prepareDecryptionToken(int pinKind) {
    bool external = false;
    if (context_->getPIN(pinKind, encPIN, &external, true) != 0) return EKM_CRD_COM;
    externalEncPin = external;
    if (const int opened =
            openPKCS11TokenSession(tokenIdentities[TOKEN_DECRYPTION], slotIndices[TOKEN_DECRYPTION], false);
        opened != EKM_OK)
        return opened;
    if (!moduleInitialised) return kNotLoggedIn;
    if (!(flags & FLAG_DECRYPT_KEY)) return EKM_KEY_NOT_FOUND;
    return loginPKCS11Token(encPIN, externalEncPin);
}

int KeyManager::decryptRaw(const std::uint8_t *data, std::int32_t dataLen, std::uint8_t *out,
                           std::int32_t *outLen) {
    if (!encCert) return EKM_CRT_NOT_FOUND;
    if (!data || dataLen <= 0) return EKM_BAD_PARAM;
    const std::int32_t type = deviceType();
    if (type == KDEV_KEY_FILE) {
        RSAPrivateKey *key = softwareDecryptionKey();
        if (!key) return EKM_KEY_NOT_FOUND;
        const std::int32_t keyLength = key->getModulusBytes();
        if (dataLen > keyLength || !out || !outLen || *outLen < keyLength) return EKM_BAD_PARAM;
        MemFile plain;
        const int result = key->decryptPkcs1(data, dataLen, plain);
        const std::int32_t length = plain.GetSize();
        if (result == 5) return EKM_MEM;
        // A cipher text of another length than the modulus.
        if (result == 3) return EKM_BAD_PARAM;
        if (result != 0 || length <= 0) return EKM_CRYPTO;
        std::memcpy(out, plain.GetPointer(0), static_cast<std::size_t>(length));
        laSecureZero(plain.GetPointer(0), static_cast<std::size_t>(length));
        *outLen = length;
        return EKM_OK;
    }
    VIDID_UNIT_ASSERT(type == KDEV_PKCS11);
    const std::int32_t keyLength = encCert->tbsCertificate.subjectPublicKeyInfo.getKeyBytes();
    if (dataLen > keyLength || !out || !outLen || *outLen < keyLength) return EKM_BAD_PARAM;
    if (const int login = loginPKCS11Token(encPIN, externalEncPin); login != EKM_OK) return login;
    auto length = static_cast<std::uint32_t>(*outLen);
    const int result = decryptPKCS11(data, static_cast<std::uint32_t>(dataLen), out, &length);
    if (result == EKM_OK) *outLen = static_cast<std::int32_t>(length);
    return result;
}
