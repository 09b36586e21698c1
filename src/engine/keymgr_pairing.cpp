// The pairing of a PKCS#12 file's certificates with its private keys, and the
// check that such a file opens with a password.

#include <algorithm>
#include <cstring>
#include <memory>

#include "libasn/asnoids.h"
#include "libcms/swprvkey.h"
#include "libpkcs12/pfx.h"
#include "libutils/src/digest.h"
#include "libx509/dsapukey.h"
#include "src/core/algutils.h"
#include "src/validation/certmgr.h"
#include "src/engine/cfgmgr.h"
#include "src/core/enginebuild.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/misc/no_oop.h"

namespace {

// keyUsage bits.
constexpr int kDigitalSignature = 0;
constexpr int kNonRepudiation = 1;
constexpr int kKeyEncipherment = 2;
constexpr int kDataEncipherment = 3;
constexpr int kKeyAgreement = 4;
constexpr int kKeyCertSign = 5;
constexpr int kCrlSign = 6;

// The key-pair check signs the first 20 bytes of this text as a digest; the
// module build signs the text and 9 zero bytes as a message.
constexpr char kSelfTestText[] = "Orvalis key pair self-test: signed, then verified. 0001";
// The text has 55 characters without its terminating zero, so in the 64-byte message exactly 9
// zero bytes follow it. Changing the text's length changes the signed message and stops the build
// here.
static_assert(sizeof kSelfTestText - 1 == 55);
constexpr std::size_t kSelfTestMessage = 64;
constexpr int kSha1 = 1;

// The key usage of a certificate; `present` false without the extension.
struct KeyUsage {
    bool present = false;
    ASNbitstr bits;
    // A missing extension answers false for each bit, so a caller that treats absence as
    // permission must test `present` as well.
    bool has(int bit) { return present && bits.getBit(bit) == 1; }
};

// False when the extension is there but does not decode.
bool readKeyUsage(SignedCertificate &certificate, KeyUsage &usage) {
    // A certificate without the extension is no error: the result is true and `present` stays
    // false. `present` is set only after the bits have decoded.
    Extension *extension = findExtensionByOid(certificate.tbsCertificate.extensions.inner, oids::keyUsage);
    if (!extension) return true;
    if (usage.bits.readFrom(extension->extnValue, 0) <= 0) return false;
    usage.present = true;
    return true;
}

// `id` must point to kKeyIdLength readable bytes; it carries no length of its own.
void addUnique(std::vector<std::vector<std::uint8_t>> &ids, const std::uint8_t *id) {
    std::vector<std::uint8_t> value(id, id + kKeyIdLength);
    if (std::find(ids.begin(), ids.end(), value) == ids.end()) ids.push_back(std::move(value));
}

bool listed(const std::vector<std::vector<std::uint8_t>> &ids, const std::uint8_t *id) {
    return std::find(ids.begin(), ids.end(), std::vector<std::uint8_t>(id, id + kKeyIdLength)) != ids.end();
}

}  // namespace

// The three role bits live in the key file's keyUsage string, which may be shorter than 3 bits. It
// is widened before the first write, so every role index has a place.
void KeyManager::setRole(int bit, bool value) {
    ASNbitstr &usage = keyFile.keyUsage;
    if (usage.bitCount() < 3) {
        // The old bits are read before resizing and written back after it, so the result does not
        // depend on what setBitCount does to the contents. A one-bit string with bit 0 set ends up
        // with three bits, bit 0 still set.
        const bool held[3] = {usage.getBit(0) == 1, usage.getBit(1) == 1, usage.getBit(2) == 1};
        if (usage.setBitCount(3) != 1) throw std::bad_alloc();
        for (int i = 0; i < 3; ++i) usage.setBit(i, held[i]);
    }
    usage.setBit(bit, value);
}

void KeyManager::registerUserCertificates() {
    if (!context_ || userCertsRegistered_) return;
    // The flag takes the outcome of the registration: after a success later calls return at once,
    // after a failure the next call tries again. The store gets the address of userCerts, not a
    // copy.
    userCertsRegistered_ = context_->certManager.addContextStore(&userCerts);
}

// Keys without an identifier are passed over and the first match wins. The returned pointer still
// belongs to the vector, so it must not outlive that element; null means no match.
TmpPrivKey *findTmpPrivKeyById(const std::vector<std::unique_ptr<TmpPrivKey>> &keys, const std::uint8_t *id) {
    for (const auto &key : keys) {
        const std::uint8_t *keyId = key->keyId();
        if (keyId && std::memcmp(keyId, id, kKeyIdLength) == 0) return key.get();
    }
    return nullptr;
}

int checkPkcs12File(GenericFile &file, const std::string &password) {
    try {
        Pfx pfx;
        const int read = pfx.read(file, -1, 0);
        // The memory and file errors are singled out before the general test, so that 12 is left
        // for input that does not parse.
        if (read == EASN_MEM) return EKM_MEM;
        if (read == EASN_FILE) return 8;
        if (read <= 0) return 12;
        ASNsequenceList<PrivateKeyInfo> keys;
        ASNsequenceList<SignedCertificate> certificates;
        ASNsequenceList<SafeBag> bags;
        const UnicodeSecret unicodePassword(password);
        // The keys and certificates that open() delivers are dropped on return; only its verdict
        // counts here.
        switch (pfx.open(keys, certificates, bags, unicodePassword.text())) {
            case 1: return EKM_OK;
            case 0: return 52;
            case -3: return EKM_MEM;
            default: return 12;
        }
    } catch (const std::bad_alloc &) {
        return EKM_MEM;
    }
}

// Each certificate is matched to a private key by the key identifier of its public key, then given
// a role by its key usage: signing, decryption, or both with one key. The file may hold at most
// one certificate per role. Members are set as the loop goes, so an error return leaves in place
// what earlier certificates have set.
int KeyManager::pairPkcs12KeysAndCertificates(std::vector<std::unique_ptr<TmpPrivKey>> &keys,
                                              ASNsequenceList<SignedCertificate> &certificates) {
    ASNbitstr &roles = keyFile.keyUsage;
    for (ListPosition pos = certificates.GetHeadPosition(); pos;) {
        SignedCertificate &certificate = *certificates.GetNext(pos);
        TBSCertificate &tbs = certificate.tbsCertificate;
        // Version 3 is encoded as 2. Only such certificates can carry the extensions that the
        // choices below rest on.
        if (!tbs.isVersion(2)) continue;
        KeyUsage usage;
        if (!readKeyUsage(certificate, usage)) return 19;
        // Any one of these signs makes it an authority certificate. It is listed as such and never
        // paired, even if its key is in the file; this includes a certificate whose issuer equals
        // its subject.
        if (tbs.issuer == tbs.subject || usage.has(kKeyCertSign) || usage.has(kCrlSign) || certificate.isCA()) {
            auto shared = std::make_shared<SignedCertificate>(certificate);
            keyFileCaCerts.push_back(shared);
            certificateList.AddTail(new SignedCertificateWithDesc(shared, KM_CERT_KEY_FILE_CA));
            continue;
        }
        std::uint8_t id[kKeyIdLength];
        if (!tbs.subjectPublicKeyInfo.getKeyIdentifier(id)) continue;
        TmpPrivKey *key = findTmpPrivKeyById(keys, id);
        if (!key) continue;

        const ASNobjectId &algorithm = tbs.subjectPublicKeyInfo.algorithm.algorithm;
        const bool pss = algorithm == oids::id_RSASSA_PSS;
        // An EC key decrypts by key agreement (RFC 5480 3).
        const bool encipherment = usage.has(kKeyEncipherment) || usage.has(kDataEncipherment) ||
                                  (algorithm == oids::id_ecPublicKey && usage.has(kKeyAgreement));
        // Without a keyUsage extension a certificate counts as fit for signing, and further down
        // for decryption too. For an RSA key, bits 0 and 2 give one key for both roles, bit 0
        // alone gives signing, and bit 2 alone goes to the decryption branch.
        if (usage.has(kDigitalSignature) || usage.has(kNonRepudiation) || !usage.present) {
            // The flag is set by the first signing certificate that was paired, so a second one,
            // even an identical copy, ends the pairing with 41.
            if (flags & FLAG_SIGN_CERT) return 41;
            if (pss || algorithm == oids::rsaEncryption || algorithm == oids::id_ea_rsa) {
                // A key with hasRsaPublic but not hasRsa still gets its certificate paired, while
                // rsaSignKey stays as it was. With neither, the certificate is skipped before
                // anything is changed.
                if (key->hasRsa) rsaSignKey.assign(key->rsa);
                else if (!key->hasRsaPublic) continue;
                sgnKeyType = 0;
                if (pss) {
                    AlgorithmIdentifier configured;
                    // A PSS key gets type 3 unless the configured signature algorithm can be read
                    // and is of kind SIG_KIND_RSA, which gives 0. With no context the type is 3.
                    sgnKeyType = context_ && context_->cfgManager.getSignatureAlgorithm(configured, false) &&
                                         signatureAlgorithmKind(configured, nullptr) == SIG_KIND_RSA
                                     ? 0
                                     : 3;
                }
            } else if (algorithm == oids::id_dsa) {
                if (!key->hasDsa) continue;
                dsaSignKey.assign(key->dsa);
                sgnKeyType = 1;
            } else if (algorithm == oids::id_ecPublicKey) {
                if (!key->hasEc) continue;
                ecSignKey = std::make_shared<ECPrivateKey>();
                ecSignKey->assign(key->ec);
                // ecKeyMatches signs with signingRbg, so the generator must be seeded before it
                // runs. A module build seeds here each time, even when both seeded states already
                // hold.
                if (!rbgSeeded() || !dssSeeded_ || isModuleBuild())
                    if (const int seeded = initRBGFromTheSeed()) return seeded;
                if (ecKeyMatches(certificate)) sgnKeyType = 2;
            }
            sgnKeyLength = tbs.getKeySize();
            userCerts.AddTail(new SignedCertificate(certificate));
            sgnCert = std::make_shared<SignedCertificate>(certificate);
            keyFile.signingSerial.copyFrom(tbs.serialNumber);
            keyFile.signingSubject = tbs.subject;
            keyFileSigningIdentity = true;
            addUnique(signingKeyIds, id);
            // A PSS key is kept out of decryption even when its usage bits would allow it, so it
            // takes the signing-only branch.
            if ((encipherment || !usage.present) && !pss) {
                // A decryption certificate paired earlier rules out one key for both roles. The
                // reverse order fails as well, since the one-key case sets both certificate flags
                // and the decryption branch tests them.
                if (flags & FLAG_DECRYPT_CERT) return 41;
                // The one-key role excludes the two separate roles, so all three bits are written
                // each time and no earlier setting survives.
                setRole(KMKeyFile::USAGE_ONE_KEY, true);
                setRole(KMKeyFile::USAGE_SIGNING, false);
                setRole(KMKeyFile::USAGE_DECRYPTION, false);
                encKeyLength = sgnKeyLength;
                addUnique(decryptionKeyIds, id);
                encCert = sgnCert;
                // Both pointers now share one key object. New keys are therefore put into a fresh
                // object, not assigned into the old one, which would change the other role's key
                // too.
                if (algorithm == oids::id_ecPublicKey) ecDecryptKey = ecSignKey;
                flags |= FLAG_SIGN_KEY | FLAG_DECRYPT_KEY | FLAG_SIGN_CERT | FLAG_DECRYPT_CERT;
            } else {
                setRole(KMKeyFile::USAGE_SIGNING, true);
                setRole(KMKeyFile::USAGE_ONE_KEY, false);
                flags |= FLAG_SIGN_KEY | FLAG_SIGN_CERT;
            }
        } else if (encipherment && !pss) {
            if (flags & FLAG_DECRYPT_CERT) return 41;
            // A key with neither an RSA nor an EC part is skipped before any member changes, so
            // its certificate leaves no trace in userCerts or the roles.
            if (key->hasRsa) {
                rsaDecryptKey.assign(key->rsa);
            } else if (key->hasEc) {
                ecDecryptKey = std::make_shared<ECPrivateKey>();
                ecDecryptKey->assign(key->ec);
            } else {
                continue;
            }
            userCerts.AddTail(new SignedCertificate(certificate));
            encCert = std::make_shared<SignedCertificate>(certificate);
            keyFile.decryptionSerial.copyFrom(tbs.serialNumber);
            keyFile.decryptionSubject = tbs.subject;
            keyFileDecryptionIdentity = true;
            encKeyLength = tbs.getKeySize();
            addUnique(decryptionKeyIds, id);
            setRole(KMKeyFile::USAGE_DECRYPTION, true);
            setRole(KMKeyFile::USAGE_ONE_KEY, false);
            flags |= FLAG_DECRYPT_KEY | FLAG_DECRYPT_CERT;
        }
    }
    // `roles` refers to the string that setRole writes, so it shows the outcome of the loop. Once
    // signing and decryption are both covered, the remaining keys are not kept.
    if (roles.getBit(KMKeyFile::USAGE_ONE_KEY) == 1 ||
        (roles.getBit(KMKeyFile::USAGE_SIGNING) == 1 && roles.getBit(KMKeyFile::USAGE_DECRYPTION) == 1))
        return EKM_OK;
    // The keys not chosen for signing or decryption are kept as keys without certificates.
    for (const auto &key : keys) {
        const std::uint8_t *keyId = key->keyId();
        // Keys without an identifier cannot be found again by one and are left out, as are those
        // already in keyParameters. The rest are copied because the originals belong to the
        // caller's vector. With a signing pair and one unpaired key, that second key ends up here.
        if (!keyId || listed(signingKeyIds, keyId) || listed(decryptionKeyIds, keyId)) continue;
        if (findTmpPrivKeyById(keyParameters, keyId)) continue;
        auto copy = std::make_unique<TmpPrivKey>();
        copy->copyFrom(*key);
        keyParameters.push_back(std::move(copy));
    }
    return EKM_OK;
}

// An equal key identifier does not prove that the private key works, so a test signature made with
// ecSignKey is verified with the certificate's public key. ecSignKey must be set and signingRbg
// seeded beforehand.
bool KeyManager::ecKeyMatches(SignedCertificate &certificate) {
    SubPubKeyInfo &publicKey = certificate.tbsCertificate.subjectPublicKeyInfo;
    if (isModuleBuild()) {
        // The key object's failure is an exception for the caller.
        std::uint8_t message[kSelfTestMessage] = {};
        std::memcpy(message, kSelfTestText, sizeof kSelfTestText - 1);
        SoftIECDSAPrivateKey key;
        key.key.assign(*ecSignKey);
        key.rbg = &signingRbg;
        const ByteVector der = key.signMessage(kSha1, ByteVector(message, message + kSelfTestMessage));
        std::uint8_t digest[20];
        // signMessage gets the whole message with SHA-1 as its algorithm, whereas the verification
        // takes a ready digest. The same 64 bytes, zeros included, must therefore be hashed here.
        sha1Digest(message, kSelfTestMessage, digest, sizeof digest);
        ASNbitstr value;
        if (value.setBits(der.data(), static_cast<int>(der.size()), 0) != 1) return false;
        return publicKey.verifySignatureDigest(3, 0, digest, sizeof digest, value, 1, 0, 0, {}) == 1;
    }
    DSASignature signature;
    // No hashing takes place on this path: the bytes of the text serve as the digest itself, so
    // signing and verifying must use the same start and length.
    if (ecSignKey->signDigest(reinterpret_cast<const std::uint8_t *>(kSelfTestText), kKeyIdLength, &signingRbg,
                              signature) != 1)
        return false;
    std::vector<std::uint8_t> der;
    ASNbitstr value;
    // The signature's two numbers are encoded to DER and wrapped in a bit string, the form in
    // which a certificate carries a signature and which the verification takes.
    if (signature.encode(der) <= 0 || value.setBits(der.data(), static_cast<int>(der.size()), 0) != 1) return false;
    return publicKey.verifySignatureDigest(3, 0, reinterpret_cast<const std::uint8_t *>(kSelfTestText), kKeyIdLength,
                                           value, 1, 0, 0, {}) == 1;
}
