#pragma once

// The signing and decryption devices of an engine context and its random
// generators.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "larbg/larbgdss.h"
#include "larbg/larbghashiso18031.h"
#include "libx509/certificate.h"
#include "libx509/dsaprvkey.h"
#include "libx509/ecprvkey.h"
#include "libx509/rsaprvkey.h"
#include "libx509/rsapukey.h"
#include "src/src/kmkeyfile.h"
#include "src/src/lcrtstore.h"
#include "src/src/msgprocessctx.h"
#include "src/src/pkcs11device.h"
#include "src/src/sgcrtdsc.h"
#include "src/src/tmpprivkey.h"

struct ORVctx;
class AlgorithmIdentifier;
class DSAParameters;
class DSAPublicKey;
class ECPublicKey;
class GenericFile;

// Key-manager results.
inline constexpr int EKM_OK = 0;
inline constexpr int EKM_BAD_PARAM = 1;
inline constexpr int EKM_BAD_STATE = 2;
inline constexpr int EKM_NOT_SUPPORTED = 3;
inline constexpr int EKM_MEM = 4;
inline constexpr int EKM_READ = 9;
inline constexpr int EKM_CIPHER = 10;
inline constexpr int EKM_WRITE = 11;
inline constexpr int EKM_CRYPTO = 14;
inline constexpr int EKM_BAD_SIGNATURE = 17;
inline constexpr int EKM_BAD_KEY = 18;
inline constexpr int EKM_KEY_NOT_FOUND = 37;
inline constexpr int EKM_CRT_NOT_FOUND = 38;
inline constexpr int EKM_PSS_DIGEST_MISMATCH = 59;
inline constexpr int EKM_DEVICE = 20;
inline constexpr int EKM_RBG_NOT_INITED = 46;
// The device of the profile is not part of this build.
inline constexpr int EKM_DEVICE_NOT_BUILT = -1;
// Results of adding a trusted CA.
inline constexpr int EKM_LOCATION_NOT_SUPPORTED = 3;
inline constexpr int EKM_NOT_CA_AUTO_CERT = 15;
inline constexpr int EKM_CA_SIGNATURE = 17;
inline constexpr int EKM_CA_PRESENT = 39;

// A certificate trusted as a certification authority at one location:
// 1 the device's trust points, 2 the context, 4 an additional trust-anchor store.
struct TrustedCA {
    std::unique_ptr<SignedCertificate> certificate;
    int location = 0;
};

// A token certificate that passed the signing key-usage test, with its key.
struct SigningCertificateCandidate {
    std::vector<std::uint8_t> keyId;
    std::shared_ptr<SignedCertificate> certificate;
};

// A token key without a certificate: 0 RSA or 2 EC.
struct KeyWithoutCertificate {
    std::vector<std::uint8_t> keyId;
    std::int32_t bits = 0;
    std::int32_t keyType = 0;
};

class KeyManager {
public:
    // Bits of `flags`.
    static constexpr std::uint32_t FLAG_SIGN_KEY = 0x01;
    static constexpr std::uint32_t FLAG_DECRYPT_KEY = 0x02;
    static constexpr std::uint32_t FLAG_SIGN_CERT = 0x04;
    static constexpr std::uint32_t FLAG_DECRYPT_CERT = 0x08;
    static constexpr std::uint32_t FLAG_SEED_PRESENT = 0x10;
    static constexpr std::uint32_t FLAG_RBG_SEEDED = 0x20;
    static constexpr std::uint32_t FLAG_CONFIGURATION = 0x80;

    // The three token identities and slot indices.
    static constexpr int TOKEN_CONFIGURATION = 0;
    static constexpr int TOKEN_SIGNING = 1;
    static constexpr int TOKEN_DECRYPTION = 2;
    // A token label (32 characters) followed by its serial number (16).
    static constexpr int kTokenIdentityLength = 48;

    // Locks the object's memory; makes no device call.
    KeyManager();
    ~KeyManager();
    KeyManager(const KeyManager &) = delete;
    KeyManager &operator=(const KeyManager &) = delete;

    void setContext(ORVctx *context) { context_ = context; }
    ORVctx *context() const { return context_; }
    // Binds the manager to `context` and gives the context's configuration
    // its initial option values: 0, or EKM_MEM when they cannot be set.
    int bind(ORVctx *context);

    // Sets up the profile's device: 0 for a memory profile, whose device
    // does nothing; EKM_DEVICE_NOT_BUILT for the other devices.
    int initDevice();
    // Sets up the profile's keys: as initDevice.
    int initProfile();
    void releaseDevice() {}
    // Logs out of the PKCS#11 token: EKM_DEVICE_NOT_BUILT, no token is
    // opened in this build.
    int logoutPKCS11Token() { return EKM_DEVICE_NOT_BUILT; }
    // The context's configuration record is in force.
    bool configurationPresent() const { return (flags & FLAG_CONFIGURATION) != 0; }

    PKCS11Device &pkcs11Device() { return device; }

    // Seeds both software generators from `length` bytes of `block` and
    // derives the context's next 20-byte seed: 0.
    int seedGenerators(const std::uint8_t *block, std::uint32_t length);
    int rbgSeed(const void *seed, std::uint32_t length) {
        return seedGenerators(static_cast<const std::uint8_t *>(seed), length);
    }
    // `length` bytes from the generator in use: 0, EKM_DEVICE, EKM_RBG_NOT_INITED.
    int rbgFill(void *buffer, std::uint32_t length);
    bool rbgSeeded() const { return (flags & FLAG_RBG_SEEDED) != 0; }
    // Seeds the generators from the token, the key file's seed or the
    // system's random bytes, the time and the performance counter: 0, or
    // EKM_RBG_NOT_INITED when no source gave bytes.
    int initRBGFromTheSeed();
    // Random bytes of the system's provider; false when it gives none.
    static bool getRandomFromCSP(std::uint8_t *buffer, std::uint32_t length);

    // The PIN types (ORV_PIN_*) the device needs for operation `query`
    // beyond those of the profile: 0. No device of this build asks for any.
    int requiredPins(std::int32_t query, std::int32_t *types) const;
    // Whether the PKCS#11 library takes the PIN on the reader itself; no
    // library of this build does.
    bool checkIfLibAllowsExternPin() const { return false; }

    // Makes this freshly constructed manager a working copy of `source`, a
    // set-up one whose generators only deliver bytes (and may be reseeded):
    // 1, or 0 when the device cannot be copied.
    int cloneFrom(KeyManager &source);

    // Returns the key store to its empty state.
    void clearKeys();

    // Ends the device's use for an operation. The devices of this build hold
    // no PINs and open no token session, so there is nothing to do.
    void forgetPinsAndCloseSession() {}

    // Trusts the self-signed CA certificate `certificate` at `location`:
    // 0 added (a copy), EKM_CA_PRESENT already trusted there,
    // EKM_LOCATION_NOT_SUPPORTED for 3, 4 (no additional trust-anchor store is
    // configured in this build) and any location but 1 and 2,
    // EKM_NOT_CA_AUTO_CERT not a self-issued CA certificate (a version 3 one
    // needs basicConstraints with cA), EKM_CA_SIGNATURE its self-signature fails.
    int addTrustedCA(const SignedCertificate &certificate, int location);
    // Writes the trusted CAs of location 1 to the device's trust points:
    // EKM_DEVICE_NOT_BUILT, no device of this build keeps any.
    int storeTrustedCAsLocation1() { return EKM_DEVICE_NOT_BUILT; }
    const std::vector<TrustedCA> &trustedCAs() const { return trustedCAs_; }

    // Message passes and signatures.
    // Starts a pass of `processMode` (MSG_* flags) with the digests of
    // `hashAlgoList` (digest numbers; may be null when the mode needs none).
    int processMsgInit(MsgProcessCtx *mctx, std::uint32_t processMode, const std::vector<std::int32_t> *hashAlgoList);
    // Streams `in` through the digests and the cipher to `out` (may be null
    // when nothing is written).
    int processMsgStep(MsgProcessCtx *mctx, GenericFile *in, GenericFile *out);
    // Ends the pass; `out` takes the cipher's last block.
    int processMsgFinish(MsgProcessCtx *mctx, GenericFile *out);
    // Signs `digest` made with `hashAlgo`; `*outLen` is the room in `out` on
    // entry and the signature length on success. `certKeyAlg`: the user
    // certificate's key algorithm whose RSA-PSS parameters bind, or null.
    int createMsgSignature(MsgProcessCtx *mctx, const std::uint8_t *digest, std::int32_t digestLen, std::uint8_t *out,
                           std::int32_t *outLen, std::int32_t hashAlgo, const AlgorithmIdentifier *certKeyAlg);
    // An RSA signature of prepared data: a digest to wrap in a DigestInfo
    // (MSG_SIGN_SIG_ONLY), data signed unchanged (MSG_SIGN_RAW) or RSA-PSS
    // (kRawFlagPss).
    static constexpr std::uint32_t kRawFlagPss = 0x10000;
    int createRawSignature(std::uint32_t flags, const std::uint8_t *data, std::int32_t dataLen, std::uint8_t *out,
                           std::int32_t *outLen, std::int32_t hashAlgo);
    // A DER ECDSA-Sig-Value over `digest`.
    int createECDSARawSignature(std::uint32_t flags, const std::uint8_t *digest, std::int32_t digestLen,
                                std::uint8_t *out, std::int32_t *outLen, std::int32_t hashAlgo);
    // Signature checks: 0 valid, EKM_BAD_PARAM a missing argument or a length
    // not above 0, EKM_MEM a signature DER that does not decode,
    // EKM_BAD_SIGNATURE invalid, EKM_CRYPTO an arithmetic failure.
    static int verifyDsaSignature(DSAPublicKey *key, DSAParameters *parameters, const std::uint8_t *signature,
                                  std::int32_t signatureLen, const std::uint8_t *digest, std::int32_t digestLen,
                                  std::int32_t hashAlgo);
    static int verifyEcdsaSignature(ECPublicKey *key, const std::uint8_t *signature, std::int32_t signatureLen,
                                    const std::uint8_t *digest, std::int32_t digestLen, std::int32_t hashAlgo);
    static int verifyRsaSignature(RSAPublicKey *key, const std::uint8_t *signature, std::int32_t signatureLen,
                                  const std::uint8_t *digest, std::int32_t digestLen, std::int32_t hashAlgo);
    static int verifyRsaPssSignature(RSAPublicKey *key, const std::uint8_t *signature, std::int32_t signatureLen,
                                     const std::uint8_t *digest, std::int32_t digestLen, std::int32_t hashAlgo,
                                     std::int32_t mgfHashAlgo, std::int32_t saltLength, std::int32_t trailerField);

    std::uint32_t flags = 0;
    // The seed the last seeding derived.
    std::uint8_t seed[20] = {};

    // The Tirva device: its CA certificates, the device record (the device
    // identifier from byte 24), the QVX card record (the card identifier from
    // byte 16) and the compatibility result.
    ASNsequenceList<SignedCertificate> tirvaCaCerts;
    std::uint8_t tirvaInfo[332] = {};
    std::uint8_t qvxInfo[97] = {};
    std::int32_t tirvaCompatible = 0;

    // The PKCS#11 device and its bookkeeping.
    PKCS11Device device;
    bool moduleInitialised = false;
    char tokenIdentities[3][kTokenIdentityLength] = {};
    std::int32_t slotIndices[3] = {-1, -1, -1};
    std::int32_t encKeyAndCertsCount = 0;
    std::int32_t sgnKeyAndCertsCount = 0;
    bool signTokenIsZVera = false;
    bool signTokenIsKLoma = false;
    // Names the protected configuration object on the token.
    std::vector<std::uint8_t> chosenSigningKeyId;
    // Session identifiers of the remote signature and seal services.
    std::string zVeraSession;
    std::string jPeltSession;
    // The private-key handle of the keep-session mode.
    unsigned long cachedKeyHandle = 0;
    std::uint8_t tokenData[64] = {};

    KMKeyFile keyFile;
    std::int32_t keyFileIndex = -1;

    // Key lengths: bytes for RSA and DSA, bits for EC; the signing key type
    // 0 RSA, 1 DSA, 2 EC, 3 RSA-PSS, -1 unset.
    std::int32_t sgnKeyLength = 0;
    std::int32_t encKeyLength = 0;
    std::int32_t sgnKeyType = -1;

    // Software keys.
    RSAPrivateKey rsaSignKey;
    DSAPrivateKey dsaSignKey;
    RSAPrivateKey rsaDecryptKey;
    std::shared_ptr<ECPrivateKey> ecSignKey;
    // The originator's key of a key agreement on decryption.
    std::shared_ptr<ECPublicKey> peerEcPublicKey;
    std::shared_ptr<ECPrivateKey> ecDecryptKey;
    RSAPublicKey rsaPublicKey;

    // Usable key identifiers (no duplicates) and the ones in use.
    std::vector<std::vector<std::uint8_t>> signingKeyIds;
    std::vector<std::vector<std::uint8_t>> decryptionKeyIds;
    std::vector<std::uint8_t> signingKeyIdCache;
    std::vector<std::uint8_t> decryptionKeyIdCache;

    // Cached PINs (wiped when released) and where they are entered.
    std::string sgnPIN;
    std::string encPIN;
    bool externalSgnPin = false;
    bool externalEncPin = false;
    // While set, forgetPinsAndCloseSession wipes the PINs; the countersigning
    // functions clear it for the length of one call.
    std::uint8_t wipePinsOnForget = 1;
    // The signing key needs its PIN before each signature.
    std::uint8_t perOperationPin = 0;

    // Certificates by origin, the stored trusted roots, the user certificates
    // read from the device and the key file's CA certificates.
    ASNsequenceList<SignedCertificateWithDesc> certificateList;
    ASNsequenceList<SignedCertificate> storedRoots;
    ListCertificateStore userCerts;
    std::vector<std::shared_ptr<SignedCertificate>> keyFileCaCerts;
    // May be the same certificate.
    std::shared_ptr<SignedCertificate> sgnCert;
    std::shared_ptr<SignedCertificate> encCert;
    std::vector<SigningCertificateCandidate> signingCertificateCandidates;
    std::vector<KeyWithoutCertificate> keysWithoutCertsOnCard;
    // The PKCS#12 private keys without a certificate.
    std::vector<std::unique_ptr<TmpPrivKey>> keyParameters;

    // The CryptoAPI provider (0: none) and its silent mode.
    bool cspSilent = false;
    std::uintptr_t cspProv = 0;

private:
    // Software-key signatures of createMsgSignature by key type.
    int softwareMsgSignature(std::int32_t keyType, const std::uint8_t *digest, std::int32_t digestLen,
                             std::uint8_t *out, std::int32_t *outLen, std::int32_t hashAlgo,
                             const AlgorithmIdentifier *certKeyAlg);
    int softwareEcdsaSignature(const std::uint8_t *digest, std::int32_t digestLen, std::uint8_t *out,
                               std::int32_t *outLen, std::int32_t hashAlgo);
    int softwareRawRsaSignature(const std::uint8_t *data, std::int32_t dataLen, std::uint8_t *out,
                                std::int32_t *outLen);
    // An error entry in the context's report.
    void reportError(const std::string &text);

    // The device type of the context's profile.
    std::int32_t deviceType() const;
    // Both generators reseeded with 40 bytes each of the source's.
    void reseedFrom(KeyManager &source);
    void copyKeysFrom(KeyManager &source);
    void copyCertificatesFrom(KeyManager &source);

    ORVctx *context_ = nullptr;
    std::vector<TrustedCA> trustedCAs_;
    LaRbgHashIso18031 rbg_;
    LaRbgDss31 dssRbg_;
    bool dssSeeded_ = false;
};
