// The user's protected configuration: in the key file of a key-file profile,
// or signed by the token's signing key and kept as a data object on the
// token (the registry when no token takes it) for a PKCS#11 profile.

#include <cstring>
#include <string>
#include <vector>

#include "labasic/lasecure.h"
#include "lahash/lahash.h"
#include "libasn/asnoids.h"
#include "libcms/sgndata.h"
#include "libutils/src/digest.h"
#include "libutils/src/vidid.h"
#include "registry/registry.h"
#include "src/base/api/orvpin.h"
#include "src/config/registryhelpers.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"

namespace {
// The file as its assertion texts name it.
constexpr const char kVididUnit[] = "src/src/keymgr_protcfg.cpp";
}  // namespace

namespace {

constexpr const char *kConfigurationLabel = "OVSftCfg";
constexpr const char *kConfigurationApplication = "Orvalis";
constexpr int kSha1Length = 20;

// Wipes the PIN when the holder leaves scope, so the returns and exceptions of the methods below
// clear it without a call of their own.
struct PinHolder {
    std::string pin;
    ~PinHolder() { laSecureWipe(pin); }
};

// The registry value name of the configuration: the SHA-1 of the signing
// certificate in upper-case hexadecimal.
std::string registryValueName(SignedCertificate &certificate) {
    std::vector<std::uint8_t> der;
    // A certificate that cannot be encoded gives an empty name, which saveProtectedConfiguration
    // treats as a failed registry write.
    if (certificate.encode(der) <= 0) return {};
    std::uint8_t digest[kSha1Length];
    sha1Digest(der.data(), der.size(), digest, sizeof digest);
    std::string name;
    formatNameWithHex("", std::vector<std::uint8_t>(digest, digest + sizeof digest), name);
    // Cuts off the character that formatNameWithHex sets before the digits even for an empty
    // prefix; the 20 digest bytes leave 40 digits.
    return name.substr(1);
}

}  // namespace

// A key-file profile is handed to writeKeyFile. For PKCS#11 the encoded configuration is hashed,
// signed on the signing token, wrapped in a SignedData and passed to storeConfigurationOnTokens,
// with the registry as fallback. Other device types, a true ignoreSftFile() and a PKCS#11 profile
// without a signing key return EKM_OK with nothing written.
int KeyManager::saveProtectedConfiguration() {
    const std::int32_t type = deviceType();
    if (type != KDEV_KEY_FILE && type != KDEV_PKCS11) return EKM_OK;
    if (ignoreSftFile()) return EKM_OK;
    PinHolder pin;
    bool external = false;
    if (context_->getPIN(ORV_PIN_SIGN, pin.pin, &external, true) == kPinNotCached) return 48;
    if (type == KDEV_KEY_FILE) return writeKeyFile(pin.pin);
    if (!(flags & FLAG_SIGN_KEY)) return EKM_OK;
    if (!sgnCert) return EKM_CRT_NOT_FOUND;
    try {
        std::vector<std::uint8_t> configuration;
        if (context_->cfgManager.cfgFile().encode(configuration) <= 0) return EKM_MEM;
        // The signature is made over this digest of the content itself, since no signed attributes
        // are put in the SignerInfo.
        std::uint8_t digest[kSha1Length];
        sha1Digest(configuration.data(), configuration.size(), digest, sizeof digest);

        SignedData signedData;
        signedData.version.setUint64(0);
        AlgorithmIdentifier *digestAlgorithm = signedData.digestAlgorithms.AddNew();
        if (!digestAlgorithm || !digestAlgorithm->setDigestAlgorithm(LA_HASH_SHA1)) return EKM_MEM;
        signedData.encapContentInfo.contentType = oids::id_digestedData;
        if (signedData.encapContentInfo.content.inner.setValue(configuration.data(),
                                                               static_cast<int>(configuration.size())) != 1)
            return EKM_MEM;
        signedData.encapContentInfo.contentPresent = true;
        SignerInfo *signer = signedData.signerInfos.AddNew();
        if (!signer) return EKM_MEM;
        signer->version.setUint64(0);
        // Issuer and serial number name the signer; the certificate is not added to the
        // SignedData, so whoever verifies it must get the certificate elsewhere.
        signer->issuerAndSerialNumber.issuer = sgnCert->tbsCertificate.issuer;
        signer->issuerAndSerialNumber.serialNumber.copyFrom(sgnCert->tbsCertificate.serialNumber);
        signer->digestAlgorithm.setDigestAlgorithm(LA_HASH_SHA1);

        const int keyType = getSigningKeyType();
        // Type 0 takes the RSA call below and type 2 the ECDSA call. The exception for other types
        // is not a bad_alloc, so it passes the catch and reaches the caller.
        if (keyType != 0 && keyType != 2)
            throw VididException("niewspierany algorytm podpisu (signAlgo=" + std::to_string(keyType) + ")");
        // For type 2 the key length is taken in bits and the room is for a DER signature: 256 bits
        // give 2 * 32 + 16 = 80 bytes, where two 33-byte integers with their headers need 72.
        std::vector<std::uint8_t> signature(static_cast<std::size_t>(keyType == 2 ? 2 * ((sgnKeyLength + 7) / 8) + 16
                                                                                   : sgnKeyLength));
        // Goes in as the room and comes back as the length written; a DER signature is often
        // shorter than its buffer, so setValue must use this value.
        std::uint32_t length = static_cast<std::uint32_t>(signature.size());
        int result = openPKCS11TokenSession(tokenIdentities[TOKEN_SIGNING], slotIndices[TOKEN_SIGNING], false);
        if (result == EKM_OK) result = loginPKCS11Token(pin.pin, externalSgnPin);
        if (result == EKM_OK) {
            result = keyType == 0 ? signDigestRsaPKCS11(digest, LA_HASH_SHA1, signature.data(), &length)
                                  : signDigestEcdsaPKCS11(digest, LA_HASH_SHA1, signature.data(), &length);
        }
        if (result != EKM_OK) {
            laSecureZero(signature.data(), signature.size());
            return result;
        }
        if (keyType == 0) {
            signer->signatureAlgorithm.set(oids::sha1WithRSAEncryption, nullptr);
        } else {
            signer->signatureAlgorithm.set(oids::ecdsa_with_SHA1, nullptr);
        }
        if (signer->signature.setValue(signature.data(), static_cast<int>(length)) != 1) return EKM_MEM;

        std::vector<std::uint8_t> encoded;
        if (signedData.encode(encoded) <= 0) return EKM_MEM;
        std::string label;
        formatNameWithHex(kConfigurationLabel, chosenSigningKeyId, label);
        // Read before the call, which may fill in the configuration token itself. If the first
        // token is written and the second then fails, this is still false and the registry copy is
        // made.
        const bool remembered = tokenIdentities[TOKEN_CONFIGURATION][0] != '\0';
        result = storeConfigurationOnTokens(encoded, label, true);
        if (result != EKM_OK) {
            // When a token was already known to hold the configuration, its failure is reported
            // and no registry copy is made beside it.
            if (remembered) return result;
            using namespace orvalis::platform;
            RegistryKey key;
            const std::string name = registryValueName(*sgnCert);
            if (name.empty() || RegistryKey::create(RegistryHive::CurrentUser, kEngineRegistryKey, key) != 0 ||
                key.setValue(name, registryBinary(encoded.data(), encoded.size())) != 0)
                return 7;
        }
        flags |= FLAG_CONFIGURATION;
        return EKM_OK;
    } catch (const std::bad_alloc &) {
        return EKM_MEM;
    }
}

// Replaces the data object on the remembered configuration token alone or, when none is
// remembered, on the signing token and then the decryption token. A failed session, login or
// lookup ends the method at once, even after a first successful write. A failed creation does not,
// so one written token is enough for EKM_OK.
int KeyManager::storeConfigurationOnTokens(const std::vector<std::uint8_t> &data, const std::string &label,
                                           bool remember) {
    const bool remembered = tokenIdentities[TOKEN_CONFIGURATION][0] != '\0';
    bool written = false;
    for (int pass = 0; pass < 2; ++pass) {
        const char *identity = tokenIdentities[pass == 0 ? TOKEN_SIGNING : TOKEN_DECRYPTION];
        std::int32_t slot = slotIndices[pass == 0 ? TOKEN_SIGNING : TOKEN_DECRYPTION];
        PinHolder pin;
        bool external = false;
        if (remembered) {
            if (pass == 1) break;
            // The remembered token must be the signing or the decryption token, because no other
            // token's PIN is known here.
            VIDID_UNIT_ASSERT(std::memcmp(tokenIdentities[TOKEN_CONFIGURATION], tokenIdentities[TOKEN_SIGNING],
                                     kTokenIdentityLength) == 0 ||
                         std::memcmp(tokenIdentities[TOKEN_CONFIGURATION], tokenIdentities[TOKEN_DECRYPTION],
                                     kTokenIdentityLength) == 0);
            identity = tokenIdentities[TOKEN_CONFIGURATION];
            slot = slotIndices[TOKEN_CONFIGURATION];
            context_->getPIN(ORV_PIN_SIGN, pin.pin, &external, true);
            external = externalSgnPin;
        } else {
            if (identity[0] == '\0') continue;
            const int asked = context_->getPIN(pass == 0 ? ORV_PIN_SIGN : ORV_PIN_DECRYPT, pin.pin, &external, true);
            // A missing decryption PIN is a normal result, 49. The signing PIN must be there, as
            // saveProtectedConfiguration has already obtained it.
            if (pass == 1 && asked == kPinNotCached) return 49;
            VIDID_UNIT_ASSERT(asked == 0);
            external = pass == 0 ? externalSgnPin : externalEncPin;
        }
        // The read-only session of the signature would refuse the read-write one.
        if (device.isSession != -1 && device.readOnly) device.closeSession();
        if (const int opened = openPKCS11TokenSession(identity, slot, true)) return opened;
        if (const int logged = loginPKCS11Token(pin.pin, external)) return logged;
        CK_OBJECT_HANDLE handle = 0;
        const std::int32_t found = device.getDataObjectHandle(handle, label.c_str());
        // PKCS#11 allows several objects with the same label, so an existing one is deleted before
        // the new one is created. Not finding one is the normal case of a first save.
        if (found == E_P11D_OK) {
            device.deleteObject(handle);
        } else if (found != E_P11D_OBJECT_NOT_FOUND) {
            return EKM_CRD_COM;
        }
        if (device.createDataObject(handle, label.c_str(), true, false, kConfigurationApplication, data.data(),
                                    static_cast<CK_ULONG>(data.size())) == E_P11D_OK) {
            written = true;
            // The remembered flag keeps its value from the start, so both passes may come here: if
            // both tokens are written, the decryption token is the one that stays remembered.
            if (remember && !remembered) {
                std::memcpy(tokenIdentities[TOKEN_CONFIGURATION], identity, kTokenIdentityLength);
                slotIndices[TOKEN_CONFIGURATION] = slot;
            }
        }
    }
    return written ? EKM_OK : 7;
}
