// The key store: the certificate list by origin, trusted certificates, and
// the queries on the chosen keys and certificates.

#include <memory>

#include "libasn/asnoids.h"
#include "libutils/src/hexcodec.h"
#include "libx509/keytypes.h"
#include "src/core/algutils.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"

namespace {

// Equal issuer and subject names are required of any certificate. The CA mark is asked for only at
// version value 2, which X.509 uses for v3, the version that has extensions. An older root
// therefore passes on its names alone. The signature is left to the caller.
bool selfIssuedCa(SignedCertificate &certificate) {
    TBSCertificate &tbs = certificate.tbsCertificate;
    if (!(tbs.issuer == tbs.subject)) return false;
    return !tbs.isVersion(2) || certificate.isCA();
}

}  // namespace

void KeyManager::loadBuiltInCertificates() {
    // The engine carries no built-in certificates.
    certificateList.Clear();
}

// Checks run before anything is stored, so a refused certificate leaves both lists as they were.
// The certificate must name itself as issuer and its signature must verify with its own public
// key. The list entry shares the caller's object through the shared pointer.
int KeyManager::addTrustedCertificate(std::shared_ptr<SignedCertificate> certificate, std::uint32_t kind) {
    if (kind != KM_CERT_STORED_ROOT && kind != KM_CERT_TOKEN_CA && kind != KM_CERT_KEY_FILE_CA)
        return EKM_NOT_SUPPORTED;
    if (!certificate) return EKM_BAD_PARAM;
    if (!selfIssuedCa(*certificate)) return EKM_NOT_CA_AUTO_CERT;
    const int verified = certificate->verifySignature(certificate->tbsCertificate.subjectPublicKeyInfo);
    if (verified == -4) return EKM_MEM;
    if (verified != 1) return EKM_CA_SIGNATURE;
    for (ListPosition pos = certificateList.GetHeadPosition(); pos;) {
        SignedCertificateWithDesc *entry = certificateList.GetNext(pos);
        // A duplicate is the same certificate with the same kind. The same certificate under
        // another kind gets an entry of its own.
        if (entry->description == kind && *entry->certificate == *certificate) return EKM_CA_PRESENT;
    }
    // Key file CAs are taken only when the configuration keeps its roots in a file or the
    // registry; without a context they are refused too. A duplicate has already been answered with
    // EKM_CA_PRESENT by then.
    if (kind == KM_CERT_KEY_FILE_CA && !(context_ && (context_->cfgManager.isRootsFile() ||
                                                      context_->cfgManager.isRootsReg())))
        return EKM_NOT_SUPPORTED;
    try {
        if (kind == KM_CERT_STORED_ROOT) {
            storedRoots.AddTail(new SignedCertificate(*certificate));
            if (context_ && context_->cfgManager.cfgFile().setRootCertificates(storedRoots) != 1) {
                // The configuration did not take the new set of roots, so the copy just appended
                // is taken out again and storedRoots still mirrors what is configured.
                storedRoots.DeleteTail();
                return EKM_MEM;
            }
        }
        certificateList.AddTail(new SignedCertificateWithDesc(std::move(certificate), kind));
    } catch (const std::bad_alloc &) {
        return EKM_MEM;
    }
    return EKM_OK;
}

// Works on a copy, so the list entry does not depend on how long the caller's certificate lives.
int KeyManager::addRootCertificate(const SignedCertificate &certificate, std::uint32_t kind) {
    std::shared_ptr<SignedCertificate> copy;
    try {
        copy = std::make_shared<SignedCertificate>(certificate);
    } catch (const std::bad_alloc &) {
        return EKM_MEM;
    }
    return addTrustedCertificate(std::move(copy), kind);
}

// Appends without the checks of addTrustedCertificate, duplicates included: roots already in the
// list would be listed twice.
void KeyManager::addStoredRootsToCertificateList() {
    for (ListPosition pos = storedRoots.GetHeadPosition(); pos;)
        certificateList.AddTail(new SignedCertificateWithDesc(
            std::make_shared<SignedCertificate>(*storedRoots.GetNext(pos)), KM_CERT_STORED_ROOT));
}

// Adds copies to what `out` already holds; CA certificates among the user certificates are left
// out.
void KeyManager::getUserCertificates(std::vector<std::shared_ptr<SignedCertificate>> &out) {
    for (ListPosition pos = userCerts.GetHeadPosition(); pos;) {
        SignedCertificate *certificate = userCerts.GetNext(pos);
        if (!certificate->isCA()) out.push_back(std::make_shared<SignedCertificate>(*certificate));
    }
}

// Kinds 0 and 2 mean the signing certificate, 1 the encryption certificate. The pointer leads into
// the certificate held here, so it must not be used once that is replaced. The key file is no
// fallback for the issuer.
DistinguishedName *KeyManager::getCertificateIssuer(int kind) {
    if (kind == 0 || kind == 2) return sgnCert ? &sgnCert->tbsCertificate.issuer : nullptr;
    if (kind != 1) return nullptr;
    if (encCert) return &encCert->tbsCertificate.issuer;
    return nullptr;
}

// The certificate takes precedence; the key file's serial serves only while keyFileSigningIdentity
// is set, and null means neither is there.
ASNinteger *KeyManager::getSigningCertificateSerial() {
    if (sgnCert) return &sgnCert->tbsCertificate.serialNumber;
    return keyFileSigningIdentity ? &keyFile.signingSerial : nullptr;
}

DistinguishedName *KeyManager::getSigningCertificateSubject() {
    if (sgnCert) return &sgnCert->tbsCertificate.subject;
    return keyFileSigningIdentity ? &keyFile.signingSubject : nullptr;
}

ASNinteger *KeyManager::getDecryptionCertificateSerial() {
    if (encCert) return &encCert->tbsCertificate.serialNumber;
    return keyFileDecryptionIdentity ? &keyFile.decryptionSerial : nullptr;
}

DistinguishedName *KeyManager::getDecryptionCertificateSubject() {
    if (encCert) return &encCert->tbsCertificate.subject;
    return keyFileDecryptionIdentity ? &keyFile.decryptionSubject : nullptr;
}

// A single listed id is used as it is. With none or several, the identifier computed from the
// certificate's public key decides, and the first listed id is the fallback. With two signing ids
// and a certificate, for example, the computed one is returned. An empty result is not kept, so
// the next call tries again.
const std::vector<std::uint8_t> &KeyManager::getKeyIds(bool decryption) {
    std::vector<std::uint8_t> &cache = decryption ? decryptionKeyIdCache : signingKeyIdCache;
    if (!cache.empty()) return cache;
    const auto &ids = decryption ? decryptionKeyIds : signingKeyIds;
    const std::shared_ptr<SignedCertificate> &certificate = decryption ? encCert : sgnCert;
    if (ids.size() != 1 && certificate) {
        std::uint8_t id[kKeyIdLength];
        if (certificate->tbsCertificate.subjectPublicKeyInfo.getKeyIdentifier(id)) cache.assign(id, id + sizeof id);
        if (!cache.empty()) return cache;
    }
    if (!ids.empty()) cache = ids.front();
    return cache;
}

int KeyManager::getKeyLength(int kind) {
    if (kind < 0 || kind > 2 || keyFile.keyUsage.getBit(kind) != 1) return 0;
    if (kind == 1) return 8 * encKeyLength;
    // EC lengths (type 2) are already in bits, the others in bytes: an RSA length of 256 gives
    // 2048, an EC length of 256 stays 256.
    return sgnKeyType == 2 ? sgnKeyLength : 8 * sgnKeyLength;
}

int KeyManager::keyTypeOfAlgorithm(const AlgorithmIdentifier &algorithm) {
    const ASNobjectId &oid = algorithm.algorithm;
    if (oid == oids::id_RSASSA_PSS) return 3;
    if (oid == oids::id_ea_rsa || oid == oids::rsaEncryption || oid == oids::id_RSAES_OAEP) return 0;
    if (oid == oids::id_dsa) return 1;
    if (oid == oids::id_ecPublicKey) return 2;
    return -1;
}

int KeyManager::getCertificateKeyType(SignedCertificate *certificate) {
    if (!certificate) return -1;
    // The X.509 key classes 1 RSA, 2 DSA, 3 EC, 4 RSA-PSS.
    const int keyClass = ::keyTypeOfAlgorithm(certificate->tbsCertificate.subjectPublicKeyInfo.algorithm.algorithm);
    // Shifts the class to the numbering of KeyManager::keyTypeOfAlgorithm, so RSA 1 becomes 0 and
    // RSA-PSS 4 becomes 3.
    return keyClass >= 1 && keyClass <= 4 ? keyClass - 1 : -1;
}

int KeyManager::getSigningKeyType() { return sgnCert ? getCertificateKeyType(sgnCert.get()) : sgnKeyType; }

// The name "key" with the single byte 0x12 gives "key-12"; without bytes the name stands alone,
// with no dash.
void formatNameWithHex(const char *name, const std::vector<std::uint8_t> &bytes, std::string &out) {
    out = name ? name : "";
    if (bytes.empty()) return;
    std::string hex;
    binaryToHexString(bytes.data(), static_cast<std::int32_t>(bytes.size()), nullptr, hex);
    out += '-' + hex;
}
