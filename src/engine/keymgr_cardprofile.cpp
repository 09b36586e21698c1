// PKCS#11 key selection: the profile's key filters, the token search for the
// signing and the decryption key, and the adoption of what it found.

#include <algorithm>
#include <cstring>
#include <string>

#include "libutils/src/logger.h"
#include "libutils/src/vidid.h"
#include "libx509/certificate.h"
#include "src/base/api/orvpin.h"
#include "src/core/commonerror.h"
#include "src/engine/cfgmgr.h"
#include "src/core/enginebuild.h"
#include "src/engine/keymanager.h"
#include "src/engine/keymgr_tokens.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"
#include "src/keydevices/pkcs11device_guard.h"

namespace {
// The file as its assertion texts name it.
constexpr const char kVididUnit[] = "src/src/keymgr_cardprofile.cpp";
}  // namespace

namespace {

// Key-identifier modes of the token search.
constexpr int kKeyIdNone = 0;
constexpr int kKeyIdGiven = 1;
constexpr int kKeyIdAny = 2;

// Results of the certificate search for keys the policy refuses.
bool refusedKey(int result) { return result == 62 || result == 63 || result == 65; }

int keyIdMode(const OrvProfile &profile, int attribute) {
    std::vector<std::uint8_t> value;
    switch (profile.getAttrBytes(attribute, value)) {
        case CE_OK: return kKeyIdGiven;
        case CE_DEFAULT_VALUE: return kKeyIdAny;
        case CE_NO_VALUE: return kKeyIdNone;
        default: return kKeyIdAny;
    }
}

std::int32_t readInt(const OrvProfile &profile, int attribute) {
    std::int32_t value = 0;
    unsigned length = sizeof value;
    if (profile.getAttr(attribute, &value, &length) != CE_OK) return 0;
    return value;
}

// A copy of `certificate` into `store` unless an equal one is there.
void addUserCertificate(ListCertificateStore &store, const SignedCertificate &certificate) {
    for (ListPosition pos = store.GetHeadPosition(); pos;)
        if (*store.GetNext(pos) == certificate) return;
    store.AddTail(new SignedCertificate(certificate));
}

}  // namespace

int KeyManager::readFilters4Card2ProfileMatching(bool &sgnKeyWanted, bool &decKeyWanted, std::string &readerName,
                                                 std::vector<std::uint8_t> &sgnTokenLabel,
                                                 std::vector<std::uint8_t> &decTokenLabel,
                                                 std::vector<std::uint8_t> &sgnKeyId,
                                                 std::vector<std::uint8_t> &decKeyId, std::uint32_t &sgnUsage,
                                                 std::uint32_t &decUsage, std::vector<std::uint8_t> &sgnCertDer,
                                                 std::int32_t &certFilterFieldType, std::string &certFilter) {
    sgnKeyWanted = decKeyWanted = false;
    const OrvProfile *profile = context_ ? context_->cfgManager.currentProfile() : nullptr;
    VIDID_UNIT_ASSERT(profile != nullptr);
    const auto readLabel = [&](int attribute, std::vector<std::uint8_t> &label, bool &wanted) {
        switch (profile->getAttrBytes(attribute, label)) {
            case CE_OK: wanted = true; break;
            case CE_DEFAULT_VALUE:
                wanted = true;
                label.clear();
                break;
            case CE_NO_VALUE: label.clear(); break;
            default: VIDID_UNIT_ASSERT(!"token label attribute");
        }
    };
    readLabel(ORVPROFILE_ATTR_SKEY_TOK, sgnTokenLabel, sgnKeyWanted);
    readLabel(ORVPROFILE_ATTR_DKEY_TOK, decTokenLabel, decKeyWanted);
    if (sgnKeyWanted) {
        profile->getAttrBytes(ORVPROFILE_ATTR_SKEY_ID, sgnKeyId);
        sgnUsage = static_cast<std::uint32_t>(readInt(*profile, ORVPROFILE_ATTR_SKEY_USAGE));
        profile->getAttrBytes(ORVPROFILE_ATTR_SKEY_CERT, sgnCertDer);
        unsigned length = sizeof certFilterFieldType;
        if (profile->getAttr(ORVPROFILE_ATTR_CERT_FILTER_FIELD_TYPE, &certFilterFieldType, &length) == CE_OK)
            profile->getAttrString(ORVPROFILE_ATTR_CERT_FILTER, certFilter);
    }
    if (decKeyWanted) {
        profile->getAttrBytes(ORVPROFILE_ATTR_DKEY_ID, decKeyId);
        decUsage = static_cast<std::uint32_t>(readInt(*profile, ORVPROFILE_ATTR_DKEY_USAGE));
    }
    return profile->getAttrString(ORVPROFILE_ATTR_READER_NAME, readerName);
}

int KeyManager::initCardProfile(bool &keyFound, bool &sgnPinPresent, bool &decPinPresent) {
    static const char kPrefix[] = "KeyManager::initCardProfile. ";
    keyFound = sgnPinPresent = decPinPresent = false;
    const OrvProfile *profile = context_ ? context_->cfgManager.currentProfile() : nullptr;
    VIDID_UNIT_ASSERT(profile != nullptr);
    const int sgnMode = keyIdMode(*profile, ORVPROFILE_ATTR_SKEY_ID);
    const int decMode = keyIdMode(*profile, ORVPROFILE_ATTR_DKEY_ID);

    bool sgnKeyWanted = false, decKeyWanted = false;
    std::string readerName, certFilter;
    std::vector<std::uint8_t> sgnTokenLabel, decTokenLabel, sgnKeyId, decKeyId, sgnCertDer;
    std::uint32_t sgnUsage = 0, decUsage = 0;
    std::int32_t certFilterFieldType = 0;
    readFilters4Card2ProfileMatching(sgnKeyWanted, decKeyWanted, readerName, sgnTokenLabel, decTokenLabel, sgnKeyId,
                                     decKeyId, sgnUsage, decUsage, sgnCertDer, certFilterFieldType, certFilter);
    if (!sgnKeyWanted && !decKeyWanted) {
        p11dLog(kLogError, std::string(kPrefix) +
                               "readFilters4Card2ProfileMatching: there are no defined keys in profile!");
        return EKM_KEY_NOT_FOUND;
    }
    TypedPointerList<PKCS11TokenItemManager> tokens;
    int result = enumerateTokens(tokens, readerName);
    if (result != EKM_OK) return result;
    const bool haveTokens = tokens.GetCount() > 0;

    std::vector<std::uint8_t> chosenSgnId = sgnKeyId, chosenDecId = decKeyId;
    PKCS11TokenItemManager *sgnToken = nullptr;
    if (sgnKeyWanted && haveTokens) {
        PKCS11TokenItemManager *found = nullptr;
        const int r = findTokenByCertificates(found, tokens, true, sgnTokenLabel, sgnKeyId, sgnUsage, sgnCertDer,
                                              certFilterFieldType, certFilter, sgnMode);
        const auto combined = [&](int code) {
            p11dLog(kLogError, std::string(kPrefix) + "findTokenByPublicKeys and findTokenByCertificates SGN return: " +
                                   std::to_string(code));
        };
        if (!sgnKeyId.empty() && refusedKey(r)) {
            p11dLog(kLogError, std::string(kPrefix) + "findTokenByCertificates SGN return: " + std::to_string(r));
            return r;
        }
        if (r == EKM_OK) {
            if (sgnMode == kKeyIdAny) {
                const int n = findKeysWithoutCertsOnToken(*found, true);
                if (n != EKM_OK) {
                    p11dLog(kLogError, std::string(kPrefix) + "findKeysWithoutCertsOnToken SGN return: " +
                                           std::to_string(n));
                    return n;
                }
            }
            sgnToken = found;
        } else if (r == EKM_KEY_NOT_FOUND || refusedKey(r)) {
            const int p = findTokenByPublicKeys(found, tokens, true, sgnTokenLabel, sgnKeyId, sgnCertDer, sgnMode);
            if (p != EKM_OK)
                p11dLog(kLogError, std::string(kPrefix) + "findTokenByPublicKeys SGN return: " + std::to_string(p));
            if (p == EKM_OK) {
                sgnToken = found;
            } else {
                combined(r);
                return p == EKM_KEY_NOT_FOUND && refusedKey(r) ? r : p;
            }
        } else {
            combined(r);
            return r;
        }
    }
    if (sgnToken && (!sgnToken->signingPairs.empty() || !signingKeyIds.empty())) {
        keyFound = true;
        sgnKeyAndCertsCount = sgnToken->keyAndCertsCount(PKCS11TokenItemManager::kSigning);
        p11dLog(kLogInfo, std::string(kPrefix) + "sgnKeyAndCertsCount: " + std::to_string(sgnKeyAndCertsCount) +
                              ", keysWithoutCertsOnCard: " + std::to_string(keysWithoutCertsOnCard.size()));
        std::memcpy(tokenIdentities[TOKEN_SIGNING], sgnToken->identity, kTokenIdentityLength);
        // The module build knows a remote-signature token by its model and
        // marks no remote-seal token.
        const bool module = isModuleBuild();
        signTokenIsZVera = std::memcmp(module ? sgnToken->model : sgnToken->slotDescription, "zVera", 5) == 0;
        p11dLog(kLogInfo, std::string(kPrefix) + "signTokenIsZVera: " + (signTokenIsZVera ? "1" : "0"));
        signTokenIsKLoma = !module && std::memcmp(sgnToken->slotDescription, "kLoma", 5) == 0;
        if (!module)
            p11dLog(kLogInfo, std::string(kPrefix) + "signTokenIsKLoma: " + (signTokenIsKLoma ? "1" : "0"));
        slotIndices[TOKEN_SIGNING] = sgnToken->slotIndex;
        if (sgnKeyId.empty()) {
            if (!sgnToken->signingPairs.empty())
                chosenSgnId = sgnToken->signingPairs.front().keyId;
            else if (!signingKeyIds.empty())
                chosenSgnId = signingKeyIds.front();
        }
        for (const TokenKeyPair &pair : sgnToken->signingPairs) {
            if (!isKeyIdListed(false, pair.keyId)) {
                signingKeyIds.push_back(pair.keyId);
                if (pair.certificate) addUserCertificate(userCerts, *pair.certificate);
                if (!sgnCert) sgnCert = pair.certificate;
            }
            if (pair.keyId == chosenSgnId) sgnCert = pair.certificate;
        }
        setRole(KMKeyFile::USAGE_SIGNING, true);
        if (sgnCert) {
            flags |= FLAG_SIGN_KEY | FLAG_SIGN_CERT;
            sgnKeyLength = sgnCert->tbsCertificate.getKeySize();
            sgnKeyType = getCertificateKeyType(sgnCert.get());
        } else {
            flags |= FLAG_SIGN_KEY;
            if (!keysWithoutCertsOnCard.empty()) sgnKeyType = keysWithoutCertsOnCard.front().keyType;
        }
        if (!chosenSgnId.empty()) chosenSigningKeyId = chosenSgnId;
        std::string pin;
        bool external = false;
        const int answer = context_->getPIN(ORV_PIN_SIGN, pin, &external, true);
        laSecureZero(pin.data(), pin.size());
        if (answer == 0) {
            sgnPinPresent = true;
            p11dLog(kLogInfo, std::string(kPrefix) + "Pin ok");
        } else {
            VIDID_UNIT_ASSERT(answer == kPinNotCached);
            p11dLog(kLogInfo, std::string(kPrefix) + "Pin not present");
        }
    }

    PKCS11TokenItemManager *decToken = nullptr;
    if (decKeyWanted && haveTokens) {
        PKCS11TokenItemManager *found = nullptr;
        int d = findTokenByCertificates(found, tokens, false, decTokenLabel, decKeyId, decUsage, {},
                                        certFilterFieldType, certFilter, decMode);
        if (d != EKM_OK)
            p11dLog(kLogError, std::string(kPrefix) + "findTokenByCertificates ENC return: " + std::to_string(d));
        const bool refusedNoToken = !found && (d == 62 || d == 63);
        if (d != EKM_KEY_NOT_FOUND && !refusedNoToken) {
            if (d != EKM_OK && !(decKeyId.empty() && (d == 62 || d == 63))) return d;
            if (d == EKM_OK && decMode == kKeyIdAny) {
                const int n = findKeysWithoutCertsOnToken(*found, false);
                if (n != EKM_OK) {
                    p11dLog(kLogError, std::string(kPrefix) + "findKeysWithoutCertsOnToken ENC return: " +
                                           std::to_string(n));
                    return n;
                }
            }
        } else {
            d = findTokenByPublicKeys(found, tokens, false, decTokenLabel, decKeyId, {}, decMode);
            if (d != EKM_OK) {
                p11dLog(kLogError, std::string(kPrefix) + "findTokenByPublicKeys ENC return: " + std::to_string(d));
                if (!(decKeyId.empty() && (d == 62 || d == 63))) return d;
            }
        }
        decToken = found;
    }
    if (decToken && (!decToken->decryptionPairs.empty() || !decryptionKeyIds.empty())) {
        keyFound = true;
        encKeyAndCertsCount = decToken->keyAndCertsCount(PKCS11TokenItemManager::kDecryption);
        std::memcpy(tokenIdentities[TOKEN_DECRYPTION], decToken->identity, kTokenIdentityLength);
        slotIndices[TOKEN_DECRYPTION] = decToken->slotIndex;
        if (decKeyId.empty()) {
            if (!decToken->decryptionPairs.empty())
                chosenDecId = decToken->decryptionPairs.front().keyId;
            else if (!decryptionKeyIds.empty())
                chosenDecId = decryptionKeyIds.front();
        }
        for (const TokenKeyPair &pair : decToken->decryptionPairs) {
            if (!isKeyIdListed(true, pair.keyId)) {
                decryptionKeyIds.push_back(pair.keyId);
                if (pair.certificate) addUserCertificate(userCerts, *pair.certificate);
            }
            if (pair.keyId == chosenDecId) encCert = pair.certificate;
        }
        setRole(KMKeyFile::USAGE_DECRYPTION, true);
        if (encCert) {
            flags |= FLAG_DECRYPT_KEY | FLAG_DECRYPT_CERT;
            encKeyLength = encCert->tbsCertificate.getKeySize();
        } else {
            flags |= FLAG_DECRYPT_KEY;
        }
    }

    if (sgnKeyWanted && decKeyWanted) {
        if (slotIndices[TOKEN_DECRYPTION] != slotIndices[TOKEN_SIGNING]) {
            p11dLog(kLogError, std::string(kPrefix) + "sig key and enc key must be on the same pkcs#11 slot!");
            return EKM_KEY_NOT_FOUND;
        }
        if (haveTokens && chosenDecId == chosenSgnId) {
            setRole(KMKeyFile::USAGE_SIGNING, false);
            setRole(KMKeyFile::USAGE_DECRYPTION, false);
            setRole(KMKeyFile::USAGE_ONE_KEY, true);
        }
    }
    if (decKeyWanted) {
        std::string pin;
        bool external = false;
        if (context_->getPIN(ORV_PIN_DECRYPT, pin, &external, true) == 0) decPinPresent = true;
        laSecureZero(pin.data(), pin.size());
    }
    return EKM_OK;
}
