#pragma once

// The signing and decryption devices of an engine context and its random
// generators.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "labasic/lasecure.h"
#include "larbg/larbgdss.h"
#include "larbg/larbghashiso18031.h"
#include "libutils/src/ptrlist.h"
#include "libpkcs12/pfxprotection.h"
#include "libx509/certificate.h"
#include "libx509/dsaprvkey.h"
#include "libx509/ecprvkey.h"
#include "libx509/rsaprvkey.h"
#include "libx509/rsapukey.h"
#include "src/engine/jpeltserviceconnector.h"
#include "src/engine/keymgr_tokens.h"
#include "src/engine/msgprocessctx.h"
#include "src/validation/sgcrtdsc.h"
#include "src/keydevices/kmkeyfile.h"
#include "src/keydevices/pkcs11device.h"
#include "src/keydevices/tmpprivkey.h"
#include "src/remote/zveraclient.h"
#include "src/stores/lcrtstore.h"

struct ORVctx;
class AlgorithmIdentifier;
class DSAParameters;
class DSAPublicKey;
class ECPublicKey;
class GenericFile;
class KeyTransRecipientInfo;
class SharedInfo;

// Key-manager results.
inline constexpr int EKM_OK = 0;
inline constexpr int EKM_BAD_PARAM = 1;
inline constexpr int EKM_BAD_STATE = 2;
inline constexpr int EKM_NOT_SUPPORTED = 3;
inline constexpr int EKM_MEM = 4;
inline constexpr int EKM_MEMORY = EKM_MEM;
inline constexpr int EKM_KEYFILE_OPEN = 6;
inline constexpr int EKM_KEYFILE_WRITE = 7;
inline constexpr int EKM_KEYFILE_READ = 8;
inline constexpr int EKM_READ = 9;
inline constexpr int EKM_CIPHER = 10;
inline constexpr int EKM_WRITE = 11;
inline constexpr int EKM_FORMAT = 12;
inline constexpr int EKM_WRONG_PIN = 13;  // the context's PIN cache is cleared
inline constexpr int EKM_CRYPTO = 14;
inline constexpr int EKM_BAD_SIGNATURE = 17;
inline constexpr int EKM_BAD_KEY = 18;
inline constexpr int EKM_DECODE = 19;  // a keyUsage extension or a profile certificate
inline constexpr int EKM_PSS_DIGEST_MISMATCH = 59;
inline constexpr int EKM_SESSION_LOST = 73;
inline constexpr int EKM_DEVICE = 20;
inline constexpr int EKM_TRV_COM = EKM_DEVICE;
inline constexpr int EKM_TRV_CERT = 21;
inline constexpr int EKM_QVX_NOTF = 23;
inline constexpr int EKM_CRD_NOTF = 24;
inline constexpr int EKM_CRD_COM = 25;
inline constexpr int EKM_CRD_WRITE = 26;
inline constexpr int EKM_CRD_BLOCKED = 27;
inline constexpr int EKM_TRV_NOT_FOUND = 28;
inline constexpr int EKM_TRV_LIB = 29;
inline constexpr int EKM_TRV_FUNCTION = 30;  // a function of the Tirva library missing
inline constexpr int EKM_PKCS_NOT_INIT = 31;
inline constexpr int EKM_NO_PKCS_LIB = 35;
inline constexpr int EKM_PKCS_LIB_INIT = 36;
inline constexpr int EKM_KEY_NOT_FOUND = 37;
inline constexpr int EKM_CRT_NOT_FOUND = 38;
inline constexpr int EKM_PROFILE_NOT_LOADED = 40;
inline constexpr int EKM_TOO_MANY_KEYS = 41;
inline constexpr int EKM_TOO_MANY_TOKENS = 42;
inline constexpr int EKM_TOO_MANY_QVXS = 43;
inline constexpr int EKM_PKCS12_FORMAT = 44;
inline constexpr int EKM_RBG_NOT_INITED = 46;
inline constexpr int EKM_CERT_FORMAT = 47;
inline constexpr int EKM_SGN_PIN_NOT_PRES = 48;
inline constexpr int EKM_DEC_PIN_NOT_PRES = 49;
inline constexpr int EKM_ROOTS_PIN_NOT_PRES = 50;
inline constexpr int EKM_SGN_KEY_PIN_NOT_PRES = 51;
inline constexpr int EKM_ROOTS_PASSWORD = 52;  // the context's PIN cache is cleared
inline constexpr int EKM_SGN_KEY_PASSWORD = 53;
inline constexpr int EKM_RECERTIFICATION_WITH_DIFF_DN = 58;
inline constexpr int EKM_CANCELLED = 60;
inline constexpr int EKM_UNSUPPORTED_KEY_LEN = 62;
inline constexpr int EKM_UNSUPPORTED_CURVE = 63;
inline constexpr int EKM_UNSUPPORTED_ALGO = 64;
inline constexpr int EKM_UNSUPPORTED_KEY_ALGO = 65;
inline constexpr int EKM_CSP_ACQUIRE = 66;
inline constexpr int EKM_CSP_KEYSET = 67;
inline constexpr int EKM_KEY_AGREEMENT = 68;
inline constexpr int EKM_KEY_TYPE = 72;
inline constexpr int EKM_ZVERA_CANCELLED = 75;  // the context's PIN cache is cleared
inline constexpr int EKM_ZVERA_KEY_NOT_FOUND = 76;
inline constexpr int EKM_KEY_SIZE_REFUSED = 77;
inline constexpr int EKM_CONNECTION_FAILED = 80;
// Results of the remote signing and seal services.
inline constexpr int EKM_SIGN_SESSION_STATUS = 81;
inline constexpr int EKM_SEAL_RESULT_UNKNOWN = 82;
inline constexpr int EKM_KEY_BLOCKED = 83;
inline constexpr int EKM_SIGN_SERVICE = 84;
inline constexpr int EKM_REMOTE_KEY_NOT_FOUND = 85;
inline constexpr int EKM_SESSION_NOT_FOUND = 86;
inline constexpr int EKM_SEAL_KEY_ID_NOT_FOUND = 87;
inline constexpr int EKM_INVALID_AUTH_TOKEN = 88;
inline constexpr int EKM_WRONG_KEY_USAGE_TIME = 89;
inline constexpr int EKM_KEY_CERT_STATUS = 90;
inline constexpr int EKM_RATE_LIMIT = 91;
inline constexpr int EKM_ZVERA_SESSION_NOT_FOUND = 92;
inline constexpr int EKM_ZVERA_INTERNAL = 93;
inline constexpr int EKM_ZVERA_SSL_CERT = 94;
inline constexpr int EKM_ZVERA_SSL = 95;
inline constexpr int EKM_MALFORMED_URL = 96;
inline constexpr int EKM_HOST_NOT_RESOLVED = 97;
inline constexpr int EKM_TIMEOUT = 98;
inline constexpr int EKM_CURL = 99;
inline constexpr int EKM_KLOMA_CANCELLED = 100;  // the context's PIN cache is cleared
inline constexpr int EKM_KLOMA_KEY_NOT_FOUND = 101;
inline constexpr int EKM_SEAL_EMPTY_SIGNATURE = 102;
// Results of adding a trusted certificate.
inline constexpr int EKM_LOCATION_NOT_SUPPORTED = EKM_NOT_SUPPORTED;
inline constexpr int EKM_NOT_CA_AUTO_CERT = 15;
inline constexpr int EKM_CA_SIGNATURE = 17;
inline constexpr int EKM_CA_PRESENT = 39;

// Kinds of the entries of the key manager's certificate list.
inline constexpr std::uint32_t KM_CERT_STORED_ROOT = 1;
inline constexpr std::uint32_t KM_CERT_TOKEN_CA = 2;
inline constexpr std::uint32_t KM_CERT_BUILT_IN = 3;
inline constexpr std::uint32_t KM_CERT_KEY_FILE_CA = 4;

// Whether a PKCS#12 file opens with `password` (UTF-8); nothing is kept:
// 0, EKM_MEM, 8 not readable, 12 not a PKCS#12 structure, 52 wrong password.
int checkPkcs12File(GenericFile &file, const std::string &password);
// The first key of `keys` whose identifier is `id` (20 bytes), or null.
TmpPrivKey *findTmpPrivKeyById(const std::vector<std::unique_ptr<TmpPrivKey>> &keys, const std::uint8_t *id);
// `name`, then "-" and each byte in upper-case hexadecimal when there are bytes.
void formatNameWithHex(const char *name, const std::vector<std::uint8_t> &bytes, std::string &out);

// Session keys: what the message engines give and take for one recipient.
struct SesKeyData {
    SesKeyData() = default;
    SesKeyData(const SesKeyData &) = default;
    SesKeyData &operator=(const SesKeyData &) = default;
    // The key may be a derived secret (a key agreement without a wrap).
    ~SesKeyData() {
        if (!encryptedKey.empty()) laSecureZero(encryptedKey.data(), encryptedKey.size());
    }

    // Encryption's output, decryption's input.
    std::vector<std::uint8_t> encryptedKey;
    // The content-encryption algorithm; for a key agreement the key wrap.
    ASNobjectId bcAlgo;
    // Digest number of the key derivation; 0: none.
    std::int32_t hashAlgo = 0;
    // ECC-CMS-SharedInfo; null when absent.
    std::shared_ptr<SharedInfo> sharedInfo;
    // 0 no derivation, 1 MGF1, 2 KDF2 (ANSI X9.63), 3 HKDF without salt.
    std::int32_t kdfKind = 0;
    // The curve of the recipient's key.
    ASNobjectId keyCurve;
    // The DER BIT STRING of a fresh originator key, written by EC encryption.
    std::vector<std::uint8_t> originatorKey;
};

// The ECC-CMS-SharedInfo of a key agreement for content encrypted with
// `contentAlgorithm` and a derivation with digest `hashAlgo`: the AES key
// wrap of its size (256 bits for other content) as keyInfo. Throws
// std::invalid_argument when the record cannot be made.
std::shared_ptr<SharedInfo> &makeSharedInfoForContentAlgorithm(std::shared_ptr<SharedInfo> &out,
                                                               const ASNobjectId &contentAlgorithm,
                                                               std::int32_t hashAlgo);

// A recipient's certificate with its RSA key from the key archive.
struct ArchivedDecryptionKey {
    SignedCertificate certificate;
    RSAPrivateKey key;
};

// A remote account's own engine context (an in-memory profile), released
// with the record, and the service address and proxy its client is given.
struct RemoteAccount {
    RemoteAccount() = default;
    RemoteAccount(const RemoteAccount &) = delete;
    RemoteAccount &operator=(const RemoteAccount &) = delete;
    ~RemoteAccount();

    ORVctx *remoteCtx = nullptr;
    std::string address;
    RemoteProxy proxy;
};

// The generator a software signature draws from: every request goes to
// `inner`; a request that finds it at its reseed cycle (LaRbgCycleException,
// which the key reports as a failed signature) is noted in `cycled`.
class CycleNotingRbg : public LaRbg {
public:
    explicit CycleNotingRbg(LaRbg *source) : inner(source) {}
    void init(const LaOctet *seed, unsigned int seedLen) override { inner->init(seed, seedLen); }
    void reinit(const LaOctet *seed, unsigned int seedLen) override { inner->reinit(seed, seedLen); }
    void uninit() override { inner->uninit(); }
    void fillOctets(LaOctet *dst, unsigned int dstLen) override;
    unsigned int getMinSeedOctets() const override { return inner->getMinSeedOctets(); }
    unsigned int getMaxSeedOctets() const override { return inner->getMaxSeedOctets(); }
    unsigned int getStepSeedOctets() const override { return inner->getStepSeedOctets(); }
    const char *getName() const override { return inner->getName(); }

    LaRbg *inner;
    bool cycled = false;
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
    // Binds the manager to `context`: the key file's empty seed and key
    // usage, the built-in certificates, the configuration's initial option
    // values, which are then in force: 0, or EKM_MEM.
    int bind(ORVctx *context);

    // The context's configuration record is in force.
    bool configurationPresent() const { return (flags & FLAG_CONFIGURATION) != 0; }

    PKCS11Device &pkcs11Device() { return device; }

    // Seeds both software generators from `length` bytes of `block` and
    // derives the context's next 20-byte seed: 0.
    int seedGenerators(const std::uint8_t *block, std::uint32_t length);
    int rbgSeed(const void *seed, std::uint32_t length) {
        return seedGenerators(static_cast<const std::uint8_t *>(seed), length);
    }
    // `length` bytes from the generator in use (the Tirva device's own for
    // its profiles): 0, EKM_NOT_SUPPORTED (device type 3), EKM_TRV_COM,
    // EKM_RBG_NOT_INITED, or the reseeding's code.
    int rbgFill(void *buffer, std::uint32_t length);
    bool rbgSeeded() const { return (flags & FLAG_RBG_SEEDED) != 0; }
    // Seeds the generators from the token, the key file's seed or the
    // system's random bytes, the time and the performance counter: 0, or
    // EKM_RBG_NOT_INITED when no source gave bytes.
    int initRBGFromTheSeed();


    // Makes this freshly constructed manager a working copy of `source`, a
    // set-up one whose generators only deliver bytes (and may be reseeded):
    // 1, or 0 when the device cannot be copied.
    int cloneFrom(KeyManager &source);

    // Returns the key store to its empty state.
    void clearKeys();

    // The Tirva device's certificate checks.
    // Checks `certificate` in the open device sequence: `checkType` 1 against
    // a CA key of the device's non-volatile memory, 2 of its RAM, 3 as the
    // CA's self-signed certificate: 0, EKM_MEM, EKM_TRV_COM.
    int verifyCrtOnTirva(std::uint32_t tirvaSeqId, SignedCertificate &certificate, int checkType);

    // Device set-up and release.
    // Sets up the device of the profile's type: 0; 31 when no PKCS#11
    // library loads; 29, 30 the Tirva library or one of its functions is
    // missing; 66, 67 the CryptoAPI context or key set.
    int initDevice();
    // Releases the device at de-initialisation: 0, 1 without a context.
    int releaseDevice();
    // Wipes the cached PINs (while wipePinsOnForget is set) and closes the
    // PKCS#11 session: 0.
    int forgetPinsAndCloseSession();
    // Whether every token of the PKCS#11 library takes its PIN on a
    // protected path (never on a Luna device): 0, EKM_CRD_NOTF, EKM_CRD_COM, 36.
    int checkIfLibAllowsExternPin(std::uint8_t &allowed);
    // The PIN mask the device needs for operation `kind` (2, 4, 8, 16)
    // beyond those of the profile: 0, or EKM_BAD_PARAM.
    int getRequiredPins(std::int32_t kind, std::int32_t *mask);

    // The Tirva device: the compatibility answer for `version` (stored and
    // reported); the device and QVX card of the profile into the two records:
    // 0, 23 no card, 43 two cards where any may serve; the device's CA
    // certificates (self-signed CAs, each once) appended to `list` and kept:
    // 0, EKM_MEM, 21; the walk over the answer of TvGetCACert; the card's
    // certificate of `selector`: 0, EKM_MEM, 21.
    std::int32_t tvIsCompatible(std::int32_t version);
    int getTirvaQVXStatus(std::uint8_t *qvxOut, std::uint8_t *deviceOut);
    int tirvaReadCaCerts(ASNsequenceList<SignedCertificate> &list);
    int walkTirvaCaCerts(const std::uint8_t *data, std::int32_t length, ASNsequenceList<SignedCertificate> &list);
    int tirvaReadUserCrt(SignedCertificate &certificate, std::int32_t selector);

    // Remote signature and seal accounts.
    // Sets up the account of the profile (true: remote signature, false:
    // remote seal): its own engine context over an in-memory profile with
    // the profile's proxy, and the client's address and proxy: 0, or 31.
    int initZVeraOrJPelt(bool zVera);
    // The profile's current proxy to the seal connector.
    void applySealProxySettings();
    // The seal connector's connection time-out.
    void setJPeltConnectTimeout(std::int32_t value);
    bool getSignTokenIsZVera() const { return signTokenIsZVera; }
    bool getSignTokenIsKLoma() const { return signTokenIsKLoma; }

    // PKCS#11 sessions and login.
    // Opens (or reuses) the session an operation of `mode` (MSG_*) needs, on
    // the signing or the decryption token: 0, EKM_KEY_NOT_FOUND, 48, 49, or
    // the result of openPKCS11TokenSession.
    int openSession(std::uint32_t mode);
    // Asks the PIN of `kind` (1 signing, 2 decryption), opens the session on
    // that key's token and logs in.
    int openSessionAndLogin(int kind);
    // A session on the token of `identity` (48 characters), at `slotIndex`
    // or the first slot whose token matches (-1): 0, EKM_CRD_NOTF, EKM_CRD_COM.
    int openPKCS11TokenSession(const char *identity, std::int32_t slotIndex, bool readWrite);
    // 0, 4, 13, 25, 27, 60, 75, 80, 100.
    int loginPKCS11Token(const std::string &pin, bool external);
    // 0, 25, 27, 60, 75, 100.
    int logoutPKCS11Token();
    // The PIN of the key in use is entered outside the engine.
    bool usesExternalPin();
    // Ends profile initialisation: the session stays open only while the PIN
    // of the key in use is entered outside the engine.
    void closeSessionAfterProfile();
    // Signatures with the token's signing key (the device must be logged in):
    // ECDSA over a digest (the DER value), RSA over the DigestInfo of a digest,
    // RSA over the data as given, and with the caller's mechanism.
    int signDigestEcdsaPKCS11(const std::uint8_t *digest, std::int32_t hashAlgo, std::uint8_t *out,
                              std::uint32_t *outLength);
    int signDigestRsaPKCS11(const std::uint8_t *digest, std::int32_t hashAlgo, std::uint8_t *out,
                            std::uint32_t *outLength);
    int rawSignRsaPKCS11(const std::uint8_t *data, std::uint32_t dataLength, std::uint8_t *out,
                         std::uint32_t *outLength);
    int rawSignWithMechanismPKCS11(const std::uint8_t *data, std::uint32_t dataLength, std::uint8_t *out,
                                   std::uint32_t *outLength, CK_MECHANISM_TYPE mechanism);
    // Decryption with the token's decryption key: 0, 1, EKM_CRYPTO (the token
    // refused the data), 25, 31, or the key lookup's code.
    int decryptPKCS11(const std::uint8_t *in, std::uint32_t inLength, std::uint8_t *out, std::uint32_t *outLength);
    // The library in force is the card line's module ("KALVEX PKCS#11") whose
    // file version, as text a.b.c.d, is not below "4.3.3.127" (by character).
    bool moduleSupportsZVeraTokens();

    // Key store, certificate lists and key files.
    // A shared copy of `certificate` trusted as `kind`; addTrustedCertificate's codes.
    int addRootCertificate(const SignedCertificate &certificate, std::uint32_t kind);
    // Trusts the self-issued CA certificate as `kind` (1 stored root, 2 token
    // CA, 4 key-file CA): 0 added; EKM_NOT_SUPPORTED another kind, or kind 4
    // without a roots file or registry value; EKM_MEM; EKM_NOT_CA_AUTO_CERT
    // not a self-issued CA; EKM_CA_SIGNATURE its signature fails;
    // EKM_CA_PRESENT already in the list as that kind. Lists unchanged on errors.
    int addTrustedCertificate(std::shared_ptr<SignedCertificate> certificate, std::uint32_t kind);
    // Empties the certificate list and adds the engine's built-in certificates (none).
    void loadBuiltInCertificates();
    // Every stored root appended to the certificate list as kind 1, unchecked.
    void addStoredRootsToCertificateList();
    // Chooses the signing and decryption keys and certificates of a PKCS#12
    // file: 0, 19 a keyUsage that does not decode, 41 a second signing or
    // decryption certificate, or the seeding's code.
    int pairPkcs12KeysAndCertificates(std::vector<std::unique_ptr<TmpPrivKey>> &keys,
                                      ASNsequenceList<SignedCertificate> &certificates);
    // Copies of the user certificates that are not CA certificates, appended.
    void getUserCertificates(std::vector<std::shared_ptr<SignedCertificate>> &out);
    // Kind 0 and 2 the signing certificate's issuer, 1 the decryption
    // certificate's (the signing one's when they are one); null without.
    DistinguishedName *getCertificateIssuer(int kind);
    // The certificate's value, else the key file's when present, else null.
    ASNinteger *getSigningCertificateSerial();
    DistinguishedName *getSigningCertificateSubject();
    ASNinteger *getDecryptionCertificateSerial();
    DistinguishedName *getDecryptionCertificateSubject();
    // The cached key identifier of the signing or decryption key.
    const std::vector<std::uint8_t> &getKeyIds(bool decryption);
    // Bits; 0 when the key usage lacks `kind`.
    int getKeyLength(int kind);
    // 0 RSA, 1 DSA, 2 EC, 3 RSA-PSS, -1 another algorithm.
    static int keyTypeOfAlgorithm(const AlgorithmIdentifier &algorithm);
    // The key type of the certificate's public key, -1 without one.
    static int getCertificateKeyType(SignedCertificate *certificate);
    // From the signing certificate, else the stored signing key type.
    int getSigningKeyType();
    // The bit length of the first token key without certificate of
    // `keyType` (0 RSA, 2 EC); 0 without one.
    std::int32_t signingKeyWithoutCertBits(std::int32_t keyType) const;

    // Reads the profile's key file with `pin` (device type 1): 0, EKM_MEM,
    // 6 not opened, 8 not read, 12 format, 13 wrong password, or the
    // pairing's code. Types 7 and 8: 0.
    int loadKey(const std::string &pin);
    // Writes the key store into the profile's key file (device type 1) under
    // `pin`: 0, EKM_MEM, 6 not opened, 7 not written. The file is replaced
    // whole or not at all.
    int writeKeyFile(const std::string &pin);
    // Rewrites the key file with a new seed: 0, 48, or rbgFill's or the write's code.
    int renewKeyFileSeed();
    // The context's configuration into the key file or signed onto the token
    // (or the registry): 0, EKM_MEM, 7, 48, or a session, login or signing code.
    int saveProtectedConfiguration();
    // Writes `data` as the data object `label` on the signing and decryption
    // tokens: 0 one write done, 7 none, 25, 49, or a session or login code.
    int storeConfigurationOnTokens(const std::vector<std::uint8_t> &data, const std::string &label, bool remember);
    // The key-file CA certificates into the profile's roots file or registry
    // value: 0, EKM_MEM, 6, 7, 50, 52, or checkPkcs12File's code.
    int saveRootsStore();

    // Profile initialisation and what it found.
    // The keys of the profile, its PINs, the login and the seeding: 0, 37
    // when a PKCS#11 profile found no key, 40 without a profile, or the
    // code of the failing step.
    int initProfile();
    // Waits, a second at a time, until the Tirva library lists the same
    // number of devices twice (2 seconds at least) or none for 5 seconds.
    static void waitForTirvaDevices();
    // The identifier becomes the one in use when it is listed: 0, else 37.
    int selectKeyId(const std::vector<std::uint8_t> &keyId, bool decryption);
    bool hasSigningCertificate() const;
    bool hasDecryptionCertificate() const;
    // Both set and equal.
    bool usesOneCertificate() const;
    bool hasSeparateSigningCertificate() const;
    bool hasSeparateDecryptionCertificate() const;
    // No signing key, or the key type has a signature algorithm with `digest`.
    bool hashFitsSigningKey(std::int32_t digest) const;
    bool isKeyIdListed(bool decryption, const std::vector<std::uint8_t> &keyId) const;

    // The key file's signing and decryption identities are set.
    bool keyFileSigningIdentity = false;
    bool keyFileDecryptionIdentity = false;

    // CryptoAPI device.
    // Acquires the profile's provider context (silently when the profile
    // asks and the provider allows): 0, 66, 67 the container is missing or
    // not defined; the failure's text becomes the last error text.
    int initCspContext();
    // Releases the provider context when one is held.
    void releaseCspContext();
    // Random bytes of the system's verification-only context: 0 or
    // EKM_RBG_NOT_INITED (with an error entry in the report).
    int getRandomFromCSP(std::uint8_t *buffer, std::uint32_t length);
    // The certificate of the profile's CryptoAPI key becomes the signing or
    // decryption certificate (or both): 0 (also without a certificate), 13,
    // 19, 25, 27, 48, 49, 60.
    int initCspProfile();
    // The DER of the first certificate of the current user's store "MY" whose
    // public key is `publicKeyInfo` (SubjectPublicKeyInfo DER); false, with
    // an error entry in the context's report, when there is none.
    static bool findUserCertificateInSystemStore(ORVctx *context, const std::vector<std::uint8_t> &publicKeyInfo,
                                                 std::vector<std::uint8_t> &out);
    // The provider's signature of `digest` (digest number `hashAlgo`) with the
    // profile's key, big-endian: 0, 1 unsupported digest, a digest of another
    // length or `*outLen` too small, 14 a provider call failed (an error entry
    // in the report).
    int cspMsgSignature(const std::uint8_t *digest, std::int32_t digestLen, std::uint8_t *out, std::int32_t *outLen,
                        std::int32_t hashAlgo);

    // Token search and PKCS#11 key selection.
    // Lists the tokens of the module's slots (only those in `readerName`
    // when given): 0, EKM_CRD_NOTF no slot with a token, 36 slots not readable.
    int enumerateTokens(TypedPointerList<PKCS11TokenItemManager> &tokens, const std::string &readerName);
    // The token holding a certificate that passes the filters (`label` 32
    // bytes or empty, `keyId` empty for any, `keyIdMode` 0 none, 1 given, 2
    // any): 0, EKM_KEY_NOT_FOUND, 13 wrong Luna PIN, EKM_CRD_COM, or a
    // session or login code.
    int findTokenByCertificates(PKCS11TokenItemManager *&chosen, TypedPointerList<PKCS11TokenItemManager> &tokens,
                                bool signing, const std::vector<std::uint8_t> &label,
                                const std::vector<std::uint8_t> &keyId, std::uint32_t requiredUsage,
                                const std::vector<std::uint8_t> &profileCert, std::int32_t filterFieldType,
                                const std::string &filter, int keyIdMode);
    // The token holding a public key that passes the filters: 0,
    // EKM_KEY_NOT_FOUND, 41 keys on two tokens, EKM_CRT_NOT_FOUND, 19, 13,
    // EKM_CRD_COM, or a session, login or key-parameter code.
    int findTokenByPublicKeys(PKCS11TokenItemManager *&chosen, TypedPointerList<PKCS11TokenItemManager> &tokens,
                              bool signing, const std::vector<std::uint8_t> &label,
                              const std::vector<std::uint8_t> &keyId, const std::vector<std::uint8_t> &profileCert,
                              int keyIdMode);
    // The token's public keys without a certificate into keysWithoutCertsOnCard
    // and the key-identifier list: 0, EKM_CRD_COM, or a session or login code.
    int findKeysWithoutCertsOnToken(PKCS11TokenItemManager &token, bool signing);
    // 0, EKM_BAD_PARAM neither RSA nor EC, 12 CKA_KEY_TYPE of another size,
    // EKM_CRD_COM, 79 CKA_EC_PARAMS not decodable.
    int fillKeyParameterWihoutCert(const TokenObject &key, KeyWithoutCertificate &out);
    int getRSAKeyWithoutCertLength(const TokenObject &key, std::int32_t &bits);
    int getECKeyWithoutCertLength(const TokenObject &key, std::int32_t &bits);
    // Whether the public-key object holds the certificate's key: 0,
    // EKM_NOT_SUPPORTED neither RSA nor EC, EKM_CRD_COM.
    int tokenKeyMatchesCertificate(SignedCertificate &certificate, CK_OBJECT_HANDLE key, bool &matches);
    // The private key of `keyId` or of the certificate's modulus on the open
    // session: 0, EKM_MEM, EKM_CRD_COM, EKM_KEY_NOT_FOUND, 76 zVera, 101 kLoma.
    int getPKCS11PrvKeyHandle(CK_OBJECT_HANDLE &handle, SignedCertificate *certificate, const std::uint8_t *keyId,
                              std::size_t keyIdLength);
    // Finds and adopts the PKCS#11 profile's keys: 0 or an EKM code.
    int initCardProfile(bool &keyFound, bool &sgnPinPresent, bool &decPinPresent);
    // The profile's key filters; the result of the reader-name read.
    int readFilters4Card2ProfileMatching(bool &sgnKeyWanted, bool &decKeyWanted, std::string &readerName,
                                         std::vector<std::uint8_t> &sgnTokenLabel,
                                         std::vector<std::uint8_t> &decTokenLabel,
                                         std::vector<std::uint8_t> &sgnKeyId, std::vector<std::uint8_t> &decKeyId,
                                         std::uint32_t &sgnUsage, std::uint32_t &decUsage,
                                         std::vector<std::uint8_t> &sgnCertDer, std::int32_t &certFilterFieldType,
                                         std::string &certFilter);

    // Session keys.
    // Generates the session key of an encrypting pass and keys its cipher
    // (the Tirva device makes its own): 0, 1, 2, or rbgFill's code.
    int generateSesKey(MsgProcessCtx *mctx, const ASNobjectId &bcAlgo);
    // Encrypts the pass's session key for one recipient (mctx->typeOfKey 0
    // RSA, 1 EC agreement); `iv` takes the first `ivLen` bytes of the pass's
    // IV when given; `tirvaLayout` reorders the Tirva variants' DES keys.
    int encryptSesKey(MsgProcessCtx *mctx, std::uint8_t *iv, std::int32_t ivLen, bool tirvaLayout,
                      SesKeyData &sesKeyData);
    // The certificate whose key decrypts for the recipient (issuer, serial),
    // with `fetch` also from the key archive; null when none.
    SignedCertificate *findDecryptionCertificate(ASNinteger &serialNumber, DistinguishedName &issuer, bool fetch);
    // The same for a key-transport recipient, named by issuer and serial
    // number or by subject key identifier (archived keys are fetched by
    // issuer and serial number only).
    SignedCertificate *findDecryptionCertificate(KeyTransRecipientInfo &recipient, bool fetch);
    bool isDecryptionKeyAvailable(ASNinteger &serialNumber, DistinguishedName &issuer, bool fetch);
    // Decrypts the recipient's session key into the pass.
    int decryptSesKey(DistinguishedName &issuer, ASNinteger &serialNumber, MsgProcessCtx *mctx,
                      SesKeyData &sesKeyData);
    // RSA PKCS#1 v1.5 decryption with the decryption key; `*outLen` is the
    // room on entry, the plain length on success: 0, 1, 4, 14, 38, or a
    // login or token code.
    int decryptRaw(const std::uint8_t *data, std::int32_t dataLen, std::uint8_t *out, std::int32_t *outLen);
    // Keys fetched from the key archive for recipients.
    std::vector<std::unique_ptr<ArchivedDecryptionKey>> tmpPrivKeys;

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
    // The whole processing mode of a message state whose RSA key signs
    // RSASSA-PSS in createMsgSignature.
    static constexpr std::uint32_t kModeRsaPss = 0x0400;
    int createRawSignature(std::uint32_t flags, const std::uint8_t *data, std::int32_t dataLen, std::uint8_t *out,
                           std::int32_t *outLen, std::int32_t hashAlgo);
    // Tirva device only: begins the pass's device sequence when the mode
    // encrypts or decrypts and none is open; ends the sequence `*sequence`.
    int beginTrvSequenceIfNeededForMsgProcess(MsgProcessCtx *mctx, std::uint32_t processMode);
    int endTrvSequence(std::uint32_t *sequence);
    // A DER ECDSA-Sig-Value over `digest`.
    int createECDSARawSignature(std::uint32_t flags, const std::uint8_t *digest, std::int32_t digestLen,
                                std::uint8_t *out, std::int32_t *outLen, std::int32_t hashAlgo);
    // Signature checks: 0 valid, EKM_BAD_PARAM a missing argument or a length
    // not above 0, EKM_MEM a signature DER that does not decode,
    // EKM_BAD_SIGNATURE invalid (RSA: malformed, a value not of the modulus'
    // length), EKM_CRYPTO an arithmetic failure (RSA: also a value of the
    // modulus' length that does not match).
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
    // Their clients, made by the constructor.
    std::unique_ptr<ZVeraClient> zVeraClient;
    std::unique_ptr<JPeltServiceConnector> jPeltConnector;
    // The record of the remote account set up (device types 7, 8), else null.
    std::unique_ptr<RemoteAccount> remoteAccount;
    // The private-key handle of the keep-session mode, and the device
    // session (its serial) it was found in: it serves in that session only.
    unsigned long cachedKeyHandle = 0;
    std::uint64_t cachedKeySession = 0;
    std::uint8_t tokenData[64] = {};

    KMKeyFile keyFile;
    // The protection of the key file as read, kept when it is written again.
    PfxProtection keyFileProtection;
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

    // What the software DSA and EC keys sign with: the FIPS 186 generator.
    CycleNotingRbg signingRbg{&dssRbg_};

private:
    // Session keys: the software RSA key that decrypts for the profile
    // (null: neither certificate shape); the key agreements of both ways;
    // the profile's keys and the archived key on decryption; the PKCS#11
    // decryption PIN, session and login.
    RSAPrivateKey *softwareDecryptionKey();
    int encryptSesKeyEc(MsgProcessCtx &mctx, const std::uint8_t *key, std::int32_t keyLength,
                        SesKeyData &sesKeyData);
    int encryptSesKeyEcSoftware(const std::uint8_t *key, std::int32_t keyLength, SesKeyData &sesKeyData,
                                MsgProcessCtx &mctx);
    int decryptSesKeyEc(MsgProcessCtx &mctx, SesKeyData &sesKeyData);
    int decryptSesKeyWithProfile(MsgProcessCtx &mctx, SesKeyData &sesKeyData);
    int decryptSesKeyWithRsa(RSAPrivateKey &key, MsgProcessCtx &mctx, SesKeyData &sesKeyData);
    int prepareDecryptionToken(int pinKind);

    // Software-key signatures of createMsgSignature by key type.
    int softwareMsgSignature(std::int32_t keyType, const std::uint8_t *digest, std::int32_t digestLen,
                             std::uint8_t *out, std::int32_t *outLen, std::int32_t hashAlgo,
                             const AlgorithmIdentifier *certKeyAlg);
    int softwareEcdsaSignature(const std::uint8_t *digest, std::int32_t digestLen, std::uint8_t *out,
                               std::int32_t *outLen, std::int32_t hashAlgo);
    int softwareDsaSignature(const std::uint8_t *digest, std::int32_t digestLen, std::uint8_t *out,
                             std::int32_t *outLen, std::int32_t hashAlgo);
    // The module build's software signatures: through the software key
    // objects, whose failures are exceptions.
    int keyObjectSignature(std::int32_t keyType, const std::uint8_t *digest, std::int32_t digestLen,
                           std::uint8_t *out, std::int32_t *outLen, std::int32_t hashAlgo,
                           const AlgorithmIdentifier *certKeyAlg);
    int keyObjectEcdsaSignature(const std::uint8_t *digest, std::int32_t digestLen, std::uint8_t *out,
                                std::int32_t *outLen, std::int32_t hashAlgo);
    // The RSA-PSS parameters a signature of `hashAlgo` uses under the user
    // certificate's key algorithm: 0, 1 unreadable, 59 another digest (with
    // their report entries).
    int rsaPssParameters(const AlgorithmIdentifier *certKeyAlg, std::int32_t hashAlgo, std::int32_t digestLen,
                         std::int32_t &mgfHash, std::int32_t &saltLength);
    int softwareRawRsaSignature(const std::uint8_t *data, std::int32_t dataLen, std::uint8_t *out,
                                std::int32_t *outLen);
    // createMsgSignature on the PKCS#11 signing token.
    int tokenMsgSignature(MsgProcessCtx &mctx, std::int32_t keyType, const std::uint8_t *digest, std::uint8_t *out,
                          std::int32_t *outLen, std::int32_t hashAlgo);
    // An error entry in the context's report.
    void reportError(const std::string &text);
    // Message signatures of the remote signature and seal accounts.
    int remoteSignature(const std::uint8_t *digest, std::int32_t digestLen, std::uint8_t *out, std::int32_t *outLen,
                        std::int32_t hashAlgo);
    int remoteSeal(const std::uint8_t *digest, std::int32_t digestLen, std::uint8_t *out, std::int32_t *outLen,
                   std::int32_t hashAlgo);
    // Raw signatures with the CryptoAPI provider's key; cspFailure reports a
    // failed call with the system's text, destroys `hash` and gives EKM_CRYPTO.
    int cspRawSignature(const std::uint8_t *digest, std::int32_t digestLen, std::uint8_t *out, std::int32_t *outLen,
                        std::int32_t hashAlgo);
    int cspFailure(const char *call, std::uintptr_t hash);
    // The Tirva device's parts of the passes and signatures.
    int tirvaMsgInit(MsgProcessCtx &mctx, std::uint32_t processMode);
    int tirvaMsgFinish(MsgProcessCtx &mctx, GenericFile *out);
    int tirvaMsgSignature(MsgProcessCtx &mctx, std::uint8_t *out, std::int32_t *outLen, std::int32_t hashAlgo);
    int tirvaRawSignature(const std::uint8_t *data, std::int32_t dataLen, std::uint8_t *out, std::int32_t *outLen,
                          std::int32_t keyLength);
    // A failed device call: the error entry, the device's error in the
    // context; EKM_DEVICE.
    int tirvaFailure(const char *text);
    const std::uint8_t *tirvaCardId() const;
    const std::uint8_t *tirvaDeviceId() const;

    // The device type of the context's profile.
    std::int32_t deviceType() const;
    // Device set-up and release: the Tirva library bound and its compatibility.
    int initTirvaDevice();
    // PKCS#11 sessions and login.
    // The keep-session setting holds: it is on and the module is not IDPrime's.
    bool keepsSession() const;
    bool isIDPrimeModule() const;
    // The common frame of the four signatures: `sign` gets the key handle and
    // the context PIN and answers the device's code.
    template <typename Sign>
    int signWithTokenKey(const char *method, std::uint8_t *out, std::uint32_t *outLength, bool *contextPinUsed,
                         Sign sign);
    int mapSigningAnswer(std::int32_t answer, bool contextPinUsed, bool ecdsa, bool rsaDigest);
    // Key store: the profile's IgnoreSftFile setting; the key-pair check of
    // an EC signing key against its certificate; one bit of the key file's
    // key-usage set; the user certificates among the context's stores, once.
    bool ignoreSftFile() const;
    bool ecKeyMatches(SignedCertificate &certificate);
    void setRole(int bit, bool value);
    void registerUserCertificates();
    // Profile initialisation: a certificate becomes the signing or the
    // decryption certificate, with its copy among the user certificates; the
    // branches of the remote accounts and of the Tirva device; the closing
    // of the session that ends it.
    void adoptUserCertificate(SignedCertificate &certificate, bool signing);
    int initRemoteAccountCertificate();
    // Remote accounts: the client of the account set up is given its
    // address and proxy; a copy of the source's account for a clone: false
    // when the account context cannot be copied.
    void configureRemoteClient();
    bool cloneRemoteAccount(const KeyManager &source);
    int initTirvaProfile();
    bool userCertsRegistered_ = false;
    // Both generators reseeded with 40 bytes each of the source's.
    void reseedFrom(KeyManager &source);
    void copyKeysFrom(KeyManager &source);
    void copyCertificatesFrom(KeyManager &source);
    // Token search: a session on the token (read-write, else read-only) and
    // its certificates or public keys, read once.
    int openTokenForSearch(PKCS11TokenItemManager &token);
    int readTokenObjects(PKCS11TokenItemManager &token, bool certificates, const char *caller, bool lunaLogin);
    // Tirva: the error entry `text`, the device's error number kept in the
    // context: EKM_TRV_COM.
    int tirvaError(const char *text);

    ORVctx *context_ = nullptr;
    LaRbgHashIso18031 rbg_;
    LaRbgDss31 dssRbg_;
    bool dssSeeded_ = false;
};
