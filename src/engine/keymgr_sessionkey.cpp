// Session keys: the key of an encrypting pass and its encryption for each
// recipient (RSA key transport, EC key agreement, the Tirva device's own).

#include "src/engine/keymgr_sessionkey.h"

#include <cstring>
#include <stdexcept>

#include "laasym/lageneraldsasig.h"
#include "laasym/lakemecies.h"
#include "labasic/laexception.h"
#include "labasic/lasecure.h"
#include "labasic/lawiped.h"
#include "larbg/larbg.h"
#include "lasym/laaeswrap.h"
#include "libasn/asnoids.h"
#include "libcms/encntinf.h"
#include "libutils/src/vidid.h"
#include "src/base/api/orvpin.h"
#include "src/core/algutils.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/orvctx.h"
#include "src/keydevices/trvlib.h"

namespace {
// The file as its assertion texts name it.
constexpr const char kVididUnit[] = "src/src/keymgr_sessionkey.cpp";
}  // namespace

namespace {

// Size of the scratch copy in encryptSesKey and also the upper limit tested before the copy, so
// buffer and check change together.
constexpr std::size_t kWorkBufferLength = 256;
// Room offered to the device for an encrypted key. The same constant is the capacity passed in the
// call and the limit against which the reported length is tested.
constexpr std::int32_t kTirvaKeyBufferLength = 32768;
constexpr int kEcBadKey = 68;
// The scalar of the largest curve of the library (571 bits).
constexpr std::size_t kMaxScalarLength = 72;

// Odd parity in every byte of `parts` 8-byte DES keys.
void setOddParity(std::uint8_t *key, int parts) {
    // The caller must own parts * 8 bytes: 3 parts touch 24 bytes, 5 parts touch 40.
    for (int i = 0; i < parts * 8; ++i) {
        // The lowest bit of a DES key byte carries parity, not key material, so it is dropped
        // before counting and rebuilt from the other seven.
        std::uint8_t b = key[i] & 0xFE;
        std::uint8_t ones = 0;
        // Each step clears the lowest set bit, so the loop runs once per one bit. For 0x03, b is
        // 0x02 with a single one, already odd, and the byte becomes 0x02; for 0x06 the count is
        // two, so bit 0 is set and the byte becomes 0x07.
        for (std::uint8_t v = b; v; v &= static_cast<std::uint8_t>(v - 1)) ++ones;
        key[i] = static_cast<std::uint8_t>(b | ((ones & 1) ? 0 : 1));
    }
}

}  // namespace

// Works in place and takes no length: the key must hold at least 24 bytes for families 4 and 5,
// and 40 for family 6. Each case swaps just two 8-byte parts.
void tirvaKeyLayout(std::uint8_t *key, int family) {
    std::uint8_t copy[40];
    if (family == 4 || family == 5) {
        // The whole key is copied first because both writes overwrite parts that are still needed.
        // Bytes 0-7 and 16-23 change places, while 8-15 stay.
        std::memcpy(copy, key, 24);
        std::memcpy(key, copy + 16, 8);
        std::memcpy(key + 16, copy, 8);
    } else if (family == 6) {
        // Parts A B C D E become A D C B E: only bytes 8-15 and 24-31 are exchanged.
        std::memcpy(copy, key, 40);
        std::memcpy(key + 8, copy + 24, 8);
        std::memcpy(key + 24, copy + 8, 8);
    } else {
        // Nothing has been written to the copy on this way out, so there is no key material to
        // clear.
        return;
    }
    laSecureZero(copy, sizeof copy);
}

bool isAesKeyWrap(const ASNobjectId &algorithm) {
    return algorithm == oids::id_aes128_wrap || algorithm == oids::id_aes192_wrap ||
           algorithm == oids::id_aes256_wrap;
}

std::vector<std::uint8_t> sharedInfoDer(const SesKeyData &data) {
    std::vector<std::uint8_t> der;
    // A missing record and one that fails to encode both give an empty result, so a caller cannot
    // tell them apart. The clear keeps partial output from being used as derivation input.
    if (data.sharedInfo && data.sharedInfo->encode(der) <= 0) der.clear();
    return der;
}

// Both keys are brought onto the one curve named by the caller, then the library computes the
// agreement. The secret is left in the caller's vector, and wiping it is the caller's job.
int ecdhSecret(ECPrivateKey &own, const ASNobjectId &curve, ECPublicKey &peer, std::vector<std::uint8_t> &secret) {
    ECDomainParameters named(0x30);
    named.namedCurve = curve;
    named.setChosen(&named.namedCurve);
    LaGeneralDsaKeyDomain *domain = named.getKeyDomain();
    if (domain == nullptr) return kEcBadKey;
    ECPublicKey point;
    try {
        // The domain is set and the point loaded on this local object, not on the caller's peer
        // key.
        point.assign(peer);
    } catch (const std::bad_alloc &) {
        return EKM_MEM;
    }
    if (!point.setDomain(named)) return kEcBadKey;
    // A load result of 1 means out of memory, here and for the private key below; other nonzero
    // values are reported as an unusable key.
    if (const int loaded = point.loadPoint(); loaded != 0) return loaded == 1 ? EKM_MEM : kEcBadKey;
    LaGeneralDsaPrivateKey key;
    if (const int loaded = own.loadPrivateKey(key); loaded != 0) return loaded == 1 ? EKM_MEM : kEcBadKey;
    try {
        key.setDomain(domain);
        LaKemEcies agreement(0);
        agreement.setPrivateKey(&key);
        agreement.setPublicKey(&point.key);
        agreement.generateSecret();
        // The vector is sized from the agreement object before the copy, so the secret's length
        // follows the curve and not the key length wanted later.
        secret.assign(agreement.getSecretOctets(), 0);
        agreement.getSecret(secret.data(), static_cast<unsigned int>(secret.size()));
    } catch (const std::bad_alloc &) {
        return EKM_MEM;
    } catch (const LaMemException &) {
        return EKM_MEM;
    } catch (const LaException &) {
        return kEcBadKey;
    }
    // An empty secret counts as a bad key, so EKM_OK implies at least one byte.
    return secret.empty() ? kEcBadKey : EKM_OK;
}

void deriveKeyEncryptionKey(const std::vector<std::uint8_t> &secret, const SesKeyData &data, std::uint32_t length,
                            std::vector<std::uint8_t> &out) {
    // The output has its final length before any derivation writes into it through data().
    out.assign(length, 0);
    if (data.kdfKind == 0) {
        // Without a derivation function the key is the leading part of the secret. A 32-byte
        // secret serves a length of 16 with its first 16 bytes, but a length of 40 throws, since
        // copying would read past the end.
        if (secret.size() < length) LA_THROW(LaArgumentRangeException, "shared secret too short", "deriveKeyEncryptionKey");
        std::memcpy(out.data(), secret.data(), length);
        return;
    }
    LaKemEcies kdf(0);
    kdf.setKdfKind(data.kdfKind);
    kdf.setKdfHashAlgo(static_cast<LaHashAlgo>(data.hashAlgo));
    kdf.setDerivedKeyOctets(length);
    std::vector<std::uint8_t> info;
    // The record is encoded only for the kinds that use it; for HKDF info stays empty and a null
    // pointer is passed below.
    if (data.kdfKind != LA_KEM_KDF_HKDF) info = sharedInfoDer(data);
    if (data.kdfKind == LA_KEM_KDF_KDF2) {
        // The library's KDF2 object takes no other information: the ANSI
        // X9.63 derivation of the agreement does.
        kdf.setHashAlgo(static_cast<LaHashAlgo>(data.hashAlgo));
        kdf.deriveKeyX963(out.data(), length, info.data(), static_cast<unsigned int>(info.size()), secret.data(),
                          static_cast<unsigned int>(secret.size()));
        return;
    }
    // data() of an empty vector need not be null, so the absence of other information is made
    // explicit.
    kdf.deriveKey(info.empty() ? nullptr : info.data(), static_cast<unsigned int>(info.size()), secret.data(),
                  static_cast<unsigned int>(secret.size()));
    kdf.getDerivedKey(out.data(), length);
}

// Builds the key-agreement record whose keyInfo names the AES wrap matching the content cipher. It
// goes through an encoded form: the wrap identifier becomes the parameters of an outer identifier
// and is read back from there. Failures throw std::invalid_argument.
std::shared_ptr<SharedInfo> &makeSharedInfoForContentAlgorithm(std::shared_ptr<SharedInfo> &out,
                                                               const ASNobjectId &contentAlgorithm,
                                                               std::int32_t hashAlgo) {
    // AES-128 and AES-192 in CBC mode get the wrap of their own size; every other content
    // algorithm, not just AES-256, falls to the 256-bit wrap.
    const ASNobjectId &wrap = contentAlgorithm == oids::id_aes128_CBC   ? oids::id_aes128_wrap
                              : contentAlgorithm == oids::id_aes192_CBC ? oids::id_aes192_wrap
                                                                        : oids::id_aes256_wrap;
    AlgorithmIdentifier keyInfo(0x30);
    ASNnull null;
    ASNobjectId digest;
    AlgorithmIdentifier keyEncryption(0x30);
    // The digest identifier is only the outer shell here; the record takes over just its
    // parameters. A hash number without an identifier fails at this point.
    if (!keyInfo.set(wrap, &null) || !digestToOidAndLen(hashAlgo, &digest, nullptr, nullptr) ||
        !keyEncryption.set(digest, &keyInfo))
        throw std::invalid_argument("Blad przy czytaniu sharedInfo.keyInfo z keyEncryptionAlgorithm");
    auto record = std::make_shared<SharedInfo>();
    if (record->keyInfo.readFromAny(keyEncryption.parameters) <= 0)
        throw std::invalid_argument("Blad przy czytaniu sharedInfo.keyInfo z keyEncryptionAlgorithm");
    if (!record->setKeyWrapAlgorithm(record->keyInfo))
        throw std::invalid_argument("Nieprawidlowa wartosc sharedInfo.keyInfo.algorithm");
    // Assigned last, so a throw above leaves the caller's previous record in place. The returned
    // reference is out itself.
    out = record;
    return out;
}

// Prepares the context for an encrypting pass. For the Tirva device it only starts a sequence; for
// the other accepted devices it draws a random key and IV in software and sets up the cipher.
int KeyManager::generateSesKey(MsgProcessCtx *mctx, const ASNobjectId &bcAlgo) {
    if (!mctx || !mctx->tagged()) return EKM_BAD_PARAM;
    const std::int32_t type = deviceType();
    if (type == KDEV_TIRVA) {
        if (const int begun = beginTrvSequenceIfNeededForMsgProcess(mctx, mctx->processMode); begun != EKM_OK)
            return begun;
        // The flag is raised although no key bytes are stored in the context: encryptSesKey later
        // asks the device for the key by its sequence number. A cipher from earlier use is
        // dropped.
        mctx->sessionKeySet = 1;
        mctx->cipher.reset();
        mctx->bcAlgo = bcAlgo;
        return EKM_OK;
    }
    VIDID_UNIT_ASSERT(type == KDEV_KEY_FILE || type == KDEV_PKCS11 || type == KDEV_MEMORY);
    if (!(mctx->processMode & MSG_ENCRYPT)) return EKM_BAD_STATE;
    int family = 0, keyLength = 0;
    // The length is checked against the context's array before anything is drawn, so the random
    // fill below cannot run past it.
    if (!bcOidToParameters(bcAlgo, nullptr, &family, nullptr, nullptr, &keyLength) || keyLength <= 0 ||
        keyLength > static_cast<int>(sizeof mctx->sessionKey))
        return EKM_BAD_PARAM;
    // A key that is already set is kept along with its IV and algorithm, so a repeated call does
    // not change the key under data or recipients already handled.
    if (!mctx->sessionKeySet) {
        mctx->bcAlgo = bcAlgo;
        mctx->sessionKeyLength = keyLength;
        if (const int filled = rbgFill(mctx->iv, sizeof mctx->iv); filled != EKM_OK) return filled;
        if (const int filled = rbgFill(mctx->sessionKey, static_cast<std::uint32_t>(keyLength)); filled != EKM_OK)
            return filled;
        // Families 4 and 5 have three 8-byte DES parts, family 6 has five. Parity is fixed before
        // the key is marked as set.
        if (family == 4 || family == 5) setOddParity(mctx->sessionKey, 3);
        if (family == 6) setOddParity(mctx->sessionKey, 5);
        // Set only after both random fills succeeded; a call that failed halfway leaves it clear,
        // and the next one draws everything again.
        mctx->sessionKeySet = 1;
    }
    try {
        mctx->keyCipher(0);
    } catch (const LaException &e) {
        // Library failures leave here as an exception, not as a return code, so callers have to
        // expect both.
        throw VididException(e.what());
    }
    return EKM_OK;
}

// Encrypts the context's session key for one recipient into sesKeyData.encryptedKey. It needs
// generateSesKey, or another step that sets the key, to have run first; otherwise it returns
// EKM_BAD_STATE.
int KeyManager::encryptSesKey(MsgProcessCtx *mctx, std::uint8_t *iv, std::int32_t ivLen, bool tirvaLayout,
                              SesKeyData &sesKeyData) {
    if (!mctx || !mctx->tagged()) return EKM_BAD_PARAM;
    if (!mctx->sessionKeySet) return EKM_BAD_STATE;
    // Copies at most the smaller of the two IV lengths. A null iv or a length of zero or less
    // skips the copy, and bytes of a longer caller buffer beyond the context's IV stay untouched.
    const auto copyIv = [&] {
        if (iv && ivLen > 0)
            std::memcpy(iv, mctx->iv, static_cast<std::size_t>(std::min<std::int32_t>(ivLen, sizeof mctx->iv)));
    };
    const std::int32_t type = deviceType();
    if (type == KDEV_ZVERA || type == KDEV_JPELT) return EKM_NOT_SUPPORTED;
    if (type == KDEV_TIRVA) {
        VIDID_UNIT_ASSERT_TEXT(mctx->tirvaSeqId != 0, "mctx->tirvaSeqId != 0");
        copyIv();
        sesKeyData.encryptedKey.assign(kTirvaKeyBufferLength, 0);
        std::int32_t length = 0;
        // Zero from the device means failure. The length it reports is tested as well, because the
        // resize below relies on it: a reported 256 cuts the 32768-byte buffer to 256.
        if (tirvaFunctions().TvEncryptSesKey(0, mctx->tirvaSeqId, sesKeyData.encryptedKey.data(),
                                             kTirvaKeyBufferLength, &length) == 0 ||
            length < 0 || length > kTirvaKeyBufferLength) {
            sesKeyData.encryptedKey.clear();
            return tirvaFailure("KeyManager::encryptSesKey: TvEncryptSesKey nie powiodlo sie");
        }
        sesKeyData.encryptedKey.resize(static_cast<std::size_t>(length));
        return EKM_OK;
    }
    VIDID_UNIT_ASSERT(type == KDEV_KEY_FILE || type == KDEV_PKCS11 || type == KDEV_MEMORY);
    const std::int32_t keyLength = mctx->sessionKeyLength;
    if (keyLength <= 0 || keyLength > static_cast<std::int32_t>(kWorkBufferLength)) return EKM_BAD_STATE;
    LaWipedArray<kWorkBufferLength> work;
    // The key is copied so that the reordering below does not disturb the context's key, which the
    // cipher and further recipients still need in its normal order.
    std::memcpy(work.bytes, mctx->sessionKey, static_cast<std::size_t>(keyLength));
    if (tirvaLayout) {
        int family = 0;
        // The call inside the assertion is what fills in family; with the initial 0 tirvaKeyLayout
        // would leave the key unchanged.
        VIDID_UNIT_ASSERT(bcOidToParameters(mctx->bcAlgo, nullptr, &family, nullptr, nullptr, nullptr));
        tirvaKeyLayout(work.bytes, family);
    }
    switch (mctx->typeOfKey) {
        case 0: {
            // At most two attempts: when the random generator reports the end of its cycle, it is
            // reseeded and the encryption repeated with a fresh output file. A second such report
            // ends in EKM_CRYPTO.
            for (bool reseeded = false;; reseeded = true) {
                MemFile encrypted;
                int result = 0;
                try {
                    result = mctx->rsaRecipientKey.encryptPkcs1(work.bytes, keyLength, &rbg_, encrypted);
                } catch (const LaRbgCycleException &) {
                    if (reseeded) return EKM_CRYPTO;
                    if (const int seeded = initRBGFromTheSeed(); seeded != EKM_OK) return seeded;
                    continue;
                } catch (const LaException &) {
                    return EKM_CRYPTO;
                }
                if (result != 0) return result == 5 ? EKM_MEM : EKM_CRYPTO;
                const std::int32_t size = encrypted.GetSize();
                // The pointer is fetched only for non-empty output; with size 0 the range is empty
                // and so is the resulting key.
                const std::uint8_t *bytes = size > 0 ? encrypted.GetPointer(0) : nullptr;
                sesKeyData.encryptedKey.assign(bytes, bytes + size);
                copyIv();
                return EKM_OK;
            }
        }
        case 1:
            if (type == KDEV_MEMORY) return EKM_NOT_SUPPORTED;
            if (!sesKeyData.sharedInfo) return kEcBadKey;
            return encryptSesKeyEc(*mctx, work.bytes, keyLength, sesKeyData);
        default: return 72;
    }
}

int KeyManager::encryptSesKeyEc(MsgProcessCtx &mctx, const std::uint8_t *key, std::int32_t keyLength,
                                SesKeyData &sesKeyData) {
    if (deviceType() == KDEV_KEY_FILE) return encryptSesKeyEcSoftware(key, keyLength, sesKeyData, mctx);
    bool external = false;
    // The order matters: the PIN is obtained first, then the session on the decryption token is
    // opened, then the login uses that PIN in it.
    if (context_->getPIN(ORV_PIN_DECRYPT, encPIN, &external, true) != 0) return EKM_CRD_COM;
    externalEncPin = external;
    if (const int opened =
            openPKCS11TokenSession(tokenIdentities[TOKEN_DECRYPTION], slotIndices[TOKEN_DECRYPTION], false);
        opened != EKM_OK)
        return opened;
    if (const int login = loginPKCS11Token(encPIN, externalEncPin); login != EKM_OK) return login;
    if (sesKeyData.hashAlgo == 0) return EKM_BAD_PARAM;
    const std::vector<std::uint8_t> &keyId = getKeyIds(true);
    if (keyId.empty()) return EKM_KEY_NOT_FOUND;
    ECPublicKey &recipient = mctx.ecRecipientKey;
    // The first octet is skipped in the call below, so at least one must remain after it. A length
    // of 66 hands 65 octets to the device.
    if (recipient.length < 2) return kEcBadKey;
    std::vector<std::uint8_t> secret(static_cast<std::size_t>(keyLength));
    if (device.deriveKey(secret.data(), secret.size(), recipient.octets() + 1,
                         static_cast<CK_ULONG>(recipient.length - 1), keyId.data(), keyId.size()) != E_P11D_OK) {
        laSecureWipe(secret);
        return EKM_CRD_COM;
    }
    sesKeyData.encryptedKey = secret;
    laSecureWipe(secret);
    return EKM_OK;
}

// Chooses an originator key, agrees on a secret with the recipient and derives a key from it. A
// missing private key, or one without parameters, throws std::runtime_error, while most later
// failures come back as codes.
int KeyManager::encryptSesKeyEcSoftware(const std::uint8_t *key, std::int32_t keyLength, SesKeyData &sesKeyData,
                                        MsgProcessCtx &mctx) {
    if (sesKeyData.hashAlgo == 0 || !sesKeyData.sharedInfo) return EKM_BAD_PARAM;
    if (!ecDecryptKey) throw std::runtime_error("EKM_KEY_NOT_FOUND");
    if (!ecDecryptKey->parametersPresent) throw std::runtime_error("EC Private key has no parameters");
    ECDomainParameters &own = ecDecryptKey->parameters;
    const bool named = own.getParametersType() == 2;
    ECPrivateKey ephemeral;
    ECPrivateKey *originator = ecDecryptKey.get();
    // Only when the configured key lies on the curve asked for is a one-time pair made; otherwise
    // the configured key itself acts as originator and originatorKey is not written.
    if (named && own.namedCurve == sesKeyData.keyCurve) {
        // A fresh key pair on the recipient's curve.
        try {
            LaGeneralDsaKeyDomain *domain = own.getKeyDomain();
            if (domain == nullptr) return kEcBadKey;
            LaGeneralDsaPublicKey pairPublic;
            LaGeneralDsaPrivateKey pairPrivate;
            generateKeyPair(pairPublic, pairPrivate, domain, &rbg_);
            // 571 bits need 72 bytes, so the buffer fits any scalar of the library's curves; the
            // resize then cuts it to the length getX returns.
            std::vector<std::uint8_t> d(kMaxScalarLength, 0);
            d.resize(pairPrivate.getX(d.data(), static_cast<unsigned int>(d.size())));
            ASNoctstr dValue;
            const bool stored = dValue.setValue(d.data(), static_cast<int>(d.size())) > 0;
            // The scalar is wiped before any result is examined, so the early return below cannot
            // leave it in memory. The ASN.1 copy is wiped for the same reason, provided it was
            // stored.
            laSecureWipe(d);
            ECPublicKey originatorPublic;
            const bool set = stored && ephemeral.setPrivateKey(dValue);
            if (stored) laSecureZero(dValue.valueData(), static_cast<std::size_t>(dValue.length));
            if (!set || !originatorPublic.setFromKey(pairPublic)) return EKM_MEM;
            // The new key receives the configured key's parameters and presence flag, so either
            // originator reaches ecdhSecret in the same form.
            ephemeral.parameters.assign(own);
            ephemeral.parametersPresent = true;
            // The recipient needs this public half to compute the same secret; the private half
            // exists only within this call.
            if (originatorPublic.encode(sesKeyData.originatorKey) <= 0) return EKM_MEM;
        } catch (const std::bad_alloc &) {
            return EKM_MEM;
        } catch (const LaException &) {
            return EKM_CRYPTO;
        }
        originator = &ephemeral;
    } else {
        LaGeneralDsaPrivateKey probe;
        // The loaded key is not used further. Loading it first means an unreadable key is reported
        // ahead of an unsupported curve.
        if (ecDecryptKey->loadPrivateKey(probe) != 0) throw std::runtime_error("Could not export private key");
        if (!named) throw std::runtime_error("Only named curves are supported");
    }
    std::vector<std::uint8_t> secret;
    // Both branches above guarantee a named curve here, so namedCurve is valid as the common
    // curve.
    if (const int agreed = ecdhSecret(*originator, own.namedCurve, mctx.ecRecipientKey, secret); agreed != EKM_OK)
        return agreed;
    // A key wrap takes a key-encryption key of its own size.
    int wrapLength = keyLength;
    const bool wrap = isAesKeyWrap(sesKeyData.bcAlgo);
    // With an AES-128 wrap and a 32-byte session key, wrapLength becomes 16: the derived key
    // follows the wrap algorithm, not the key being wrapped.
    if (wrap) bcOidToParameters(sesKeyData.bcAlgo, nullptr, nullptr, nullptr, nullptr, &wrapLength);
    std::vector<std::uint8_t> kek;
    int result = EKM_OK;
    try {
        deriveKeyEncryptionKey(secret, sesKeyData, static_cast<std::uint32_t>(wrapLength), kek);
        if (wrap) {
            // AES key wrap adds one 8-byte block, so a 32-byte key gives 40 bytes. The result is
            // stored only if wrapping succeeds.
            std::vector<std::uint8_t> wrapped(static_cast<std::size_t>(keyLength) + 8);
            LaAesKeyWrap wrapper(kek.data(), static_cast<unsigned int>(kek.size()));
            if (wrapper.wrap(key, static_cast<unsigned int>(keyLength), wrapped.data()) == LA_AES_WRAP_OK)
                sesKeyData.encryptedKey = wrapped;
            else
                result = EKM_CRYPTO;
        } else {
            sesKeyData.encryptedKey = kek;
        }
    } catch (const std::bad_alloc &) {
        // Failures are recorded in result instead of returned, so control still reaches the wiping
        // of the secret and the derived key.
        result = EKM_MEM;
    } catch (const LaException &) {
        result = EKM_CRYPTO;
    }
    laSecureWipe(secret);
    laSecureWipe(kek);
    return result;
}
