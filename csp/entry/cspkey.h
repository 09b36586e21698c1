#pragma once

// The key object behind an HCRYPTKEY: an RSA key pair of a container whose
// private key is on the card, or a key held by the provider (session keys,
// software key pairs). The handle is the object's address; it is valid while
// the object is on the process-wide key list.

#include <cstddef>
#include <cstdint>

#include "cryptoapi/cryptoapitypes.h"
#include "csp/entry/cspcontext.h"
#include "csp/entry/cspkeycipher.h"
#include "libutils/src/memfile.h"
#include "libx509/rsaoaepparams.h"
#include "libx509/rsaprvkey.h"
#include "libx509/rsapssparams.h"
#include "libx509/subpubkeyinfo.h"
#include "src/TokenDesk/pintext.h"

namespace csp {

using orvalis::platform::ALG_ID;

inline constexpr ALG_ID kCalgRsaSign = 0x2400;
inline constexpr ALG_ID kCalgRsaKeyx = 0xA400;
inline constexpr ALG_ID kCalgDes = 0x6601;
inline constexpr ALG_ID kCalgRc2 = 0x6602;
inline constexpr ALG_ID kCalg3Des = 0x6603;
inline constexpr ALG_ID kCalg3Des112 = 0x6609;
inline constexpr ALG_ID kCalgAes128 = 0x660E;
inline constexpr ALG_ID kCalgAes192 = 0x660F;
inline constexpr ALG_ID kCalgAes256 = 0x6610;
inline constexpr ALG_ID kCalgAes = 0x6611;
inline constexpr ALG_ID kCalgRc4 = 0x6801;

// Permission bits of the provider's own above the KP_PERMISSIONS ones.
inline constexpr std::uint32_t kKeyUserProtected = 0x10000;
inline constexpr std::uint32_t kKeySoftware = 0x40000;
inline constexpr std::uint32_t kKeyDefaultPermissions = 0xFB;

// Status codes of the key's operations.
inline constexpr int kKeyOk = 0;
inline constexpr int kKeyRejected = -1;      // the library refused key or data
inline constexpr int kKeyWrongType = -2;     // wrong key type or algorithm
inline constexpr int kKeyBadLength = -3;     // key or data length
inline constexpr int kKeyBadData = -4;       // data too long, bad padding, card: bad data
inline constexpr int kKeyUnsupported = -5;   // a request or parameter not offered
inline constexpr int kKeyMissing = -6;       // no key bytes, private, card or public key
inline constexpr int kKeyNotPermitted = -7;  // the card refused the key's use
inline constexpr int kKeyNoMemory = -8;
inline constexpr int kKeyFailed = -20;

// RSA padding kinds (the low two bits of a flags argument).
inline constexpr std::uint32_t kRsaPkcs1 = 0;
inline constexpr std::uint32_t kRsaOaep = 1;
inline constexpr std::uint32_t kRsaRaw = 2;
inline constexpr std::uint32_t kRsaPkcs1Rollback = 3;
// Signature kinds of rsaVerify.
inline constexpr std::uint32_t kVerifyPkcs1 = 0;
inline constexpr std::uint32_t kVerifyBareHash = 1;
inline constexpr std::uint32_t kVerifyX931 = 2;
inline constexpr std::uint32_t kVerifyPss = 3;

// Key lengths in bits; `parity` gives the DES figures with parity bits.
std::uint32_t minKeyBits(ALG_ID alg, bool parity);
std::uint32_t maxKeyBits(ALG_ID alg, bool parity);
std::uint32_t defaultKeyBits(ALG_ID alg, bool parity);
std::uint32_t blockBitsOf(ALG_ID alg);
inline std::uint32_t blockBytesOf(ALG_ID alg) { return blockBitsOf(alg) / 8; }

bool isRsaAlgId(ALG_ID alg);
bool isBlockAlgId(ALG_ID alg);
bool isStreamAlgId(ALG_ID alg);
inline bool isSessionAlgId(ALG_ID alg) { return isBlockAlgId(alg) || isStreamAlgId(alg); }

// Trace names; "unknown" when none matches.
const char *keySpecName(std::uint32_t value);
const char *keyParamName(orvalis::platform::DWORD param);
const char *paddingName(std::uint32_t padding);
const char *cipherModeName(std::uint32_t mode);
const char *blobTypeName(std::uint32_t type);

// Each byte gets odd parity (bit 0 set or cleared).
void setOddParity(std::uint8_t *bytes, std::size_t length);
// A DES-family key (DES, 3DES, DESX, 3DES-112) any 8-byte part of which is
// a weak or semi-weak DES key; other algorithms are never weak.
bool isWeakDesKey(ALG_ID alg, const std::uint8_t *key, std::size_t length);
// Adds one to a big-endian counter.
void incrementBigEndian(std::uint8_t *bytes, std::size_t length);
// The subject Name of a DER certificate, found without decoding it; null
// when an element is missing, of the wrong tag or overruns `length`.
const std::uint8_t *findCertificateSubject(const std::uint8_t *der, std::size_t length, std::size_t &subjectLength);

class CSPkey : public CSPobject {
public:
    CSPkey(CSPcontext *provider, ALG_ID alg);
    // A duplicate: the key, its parameters (mode, padding, mode bits,
    // effective length included) and permissions; a new serial, no chaining value.
    CSPkey(const CSPkey &other);
    ~CSPkey() override;
    CSPkey &operator=(const CSPkey &) = delete;

    static bool isValidKeyHandle(orvalis::platform::HCRYPTKEY handle);
    // The live key a handle names, or null.
    static CSPkey *fromHandle(orvalis::platform::HCRYPTKEY handle) {
        return isValidKeyHandle(handle) ? reinterpret_cast<CSPkey *>(handle) : nullptr;
    }
    static unsigned keySerialOf(orvalis::platform::HCRYPTKEY handle);

    ALG_ID getAlgId() const { return algId; }
    bool setAlgId(ALG_ID alg);
    const char *getAlgIdName() const;
    const char *getKeySpecName() const { return keySpecName(algId); }

    bool isRsaKey() const { return isRsaAlgId(algId); }
    bool isBlockCipherKey() const { return isBlockAlgId(algId); }
    bool isStreamCipherKey() const { return isStreamAlgId(algId); }
    bool isSessionKey() const { return isSessionAlgId(algId); }
    bool isSoftwareOrSessionKey() const { return isSessionKey() || isSoftwareKey(); }
    bool hasPublicKey();
    bool hasRsaPublicKey();
    bool hasPrivateKey();

    std::uint32_t hasPermission(std::uint32_t mask) const { return permissions & mask; }
    void updatePermissions(std::uint32_t value, std::uint32_t mask) {
        permissions = (permissions & ~mask) | (value & mask);
    }
    std::uint32_t getPermissions() const { return permissions; }
    bool isExportable() const { return hasPermission(0x4) != 0; }
    void setExportable(bool on) { updatePermissions(on ? 0x4 : 0, 0x4); }
    bool isArchivable() const { return hasPermission(0x100) != 0; }
    void setArchivable(bool on) { updatePermissions(on ? 0x100 : 0, 0x100); }
    void setUserProtected(bool on) { updatePermissions(on ? kKeyUserProtected : 0, kKeyUserProtected); }
    bool isSoftwareKey() const { return hasPermission(kKeySoftware) != 0; }
    void setSoftwareKey(bool on) { updatePermissions(on ? kKeySoftware : 0, kKeySoftware); }

    const std::uint8_t *getKeyValue() const { return keyValue.data(); }
    std::size_t getKeyValueLength() const { return keyValue.size(); }
    bool setKeyValue(const std::uint8_t *bytes, std::size_t length);
    const std::uint8_t *getIv() const { return iv.data(); }
    std::size_t getIvLength() const { return iv.size(); }
    bool setIv(const std::uint8_t *bytes, std::size_t length);
    const std::uint8_t *getSalt() const { return salt.data(); }
    std::size_t getSaltLength() const { return salt.size(); }
    const std::uint8_t *getChainValue() const { return chainValue.data(); }
    std::size_t getChainValueLength() const { return chainValue.size(); }
    bool setChainValue(const std::uint8_t *bytes, std::size_t length);
    void clearChainValue() { chainValue.Clear(); }

    std::uint32_t getCipherMode() const { return cipherMode; }
    bool setCipherMode(std::uint32_t mode);
    std::uint32_t getPadding() const { return padding; }
    bool setPadding(std::uint32_t value);
    std::uint32_t getModeBits() const;
    void setModeBits(std::uint32_t bits) { modeBits = bits; }
    std::uint32_t getEffectiveKeyLength() const { return effectiveKeyLength; }
    void setEffectiveKeyLength(std::uint32_t bits) { effectiveKeyLength = bits; }
    // The OAEP label (id-pSpecified); null or empty removes it.
    void setOaepLabel(const std::uint8_t *label, std::size_t length);

    std::uint32_t getKeyBits();
    std::uint32_t getKeyBytes() { return (getKeyBits() + 7) / 8; }
    std::uint32_t getBlockBits() const;
    std::uint32_t getBlockBytes() const { return (getBlockBits() + 7) / 8; }
    std::uint32_t getCipherTextLength(std::uint32_t n);

    // Session-key engine (cspkeycipher.cpp). encrypt and decrypt give the
    // number of output bytes or a negative status (kKey*). A null `out`
    // stores nothing; a block is stored only when it fits within outCap.
    std::int64_t encrypt(const std::uint8_t *in, std::uint32_t n, std::uint8_t *out, std::uint32_t outCap,
                         bool final);
    std::int64_t decrypt(const std::uint8_t *in, std::uint32_t n, std::uint8_t *out, std::uint32_t outCap,
                         bool final);
    int initCipher();
    void resetCipher();
    bool hasCipher() const { return engine.cipher != nullptr; }
    void resetRc4State() { engine.resetRc4(); }
    bool encryptBlock(const std::uint8_t *in, std::uint8_t *out, std::size_t length);
    bool decryptBlock(const std::uint8_t *in, std::uint8_t *out, std::size_t length);
    bool encryptBlockRaw(const std::uint8_t *in, std::uint8_t *out, std::size_t length);
    bool decryptBlockRaw(const std::uint8_t *in, std::uint8_t *out, std::size_t length);
    // Key blobs; the number of bytes consumed, or -1.
    int importPrivateKeyBlob(const std::uint8_t *blob, std::size_t length);
    int importPrivateKeyBody(const std::uint8_t *body, std::size_t length);
    int importPublicKeyBlob(const std::uint8_t *blob, std::size_t length);
    // PLAINTEXTKEYBLOB: -1 short or not one, -2 an algorithm that is no
    // session key, -3 a key length outside the table.
    int importPlainTextKeyBlob(const std::uint8_t *blob, std::size_t length);
    int importPlainTextKeyBody(ALG_ID alg, const std::uint8_t *body, std::size_t length);

    // Software RSA (cspkeyrsa.cpp). A key pair of `bits` bits, seeded by 64
    // bytes of the provider's token and the system's generator.
    int generateRsaKeyPair(std::uint32_t bits);
    // Encryption with the public key, padding kind in the low two bits of
    // `flags`; `out` gets the big-endian ciphertext.
    int rsaPublicEncrypt(const std::uint8_t *data, std::size_t length, MemFile &out, std::uint32_t flags);
    // Decryption with the software private key or on the card.
    int rsaDecrypt(const std::uint8_t *data, std::size_t length, MemFile &out, std::uint32_t flags);
    // A big-endian signature over a hash: PKCS#1 v1.5 (DigestInfo of
    // `hashAlg`, the bare hash for 0 and CALG_SSL3_SHAMD5), bare hash, X9.31
    // or PSS with `pssParams`.
    int rsaVerify(ALG_ID hashAlg, const std::uint8_t *hash, std::size_t hashLength, const std::uint8_t *signature,
                  std::size_t signatureLength, std::uint32_t flags);

    CK_OBJECT_HANDLE cardKeyHandle = 0;
    SubPubKeyInfo publicKeyInfo;
    // The RSA key inside publicKeyInfo: software public-key operations use it.
    RSAPublicKey *rsaPublicKey = &publicKeyInfo.rsaKey;
    RSAPrivateKey privateKey;
    // Absent members: SHA-1, MGF1 with SHA-1, an empty label.
    RsaOaepParams oaepParams;
    // Absent members: SHA-1, MGF1 with SHA-1, salt 20, trailer 1.
    RsaPssParams pssParams;
    std::uint32_t serial;


private:
    ALG_ID algId;
    std::uint32_t permissions = kKeyDefaultPermissions;
    std::uint32_t cipherMode = 1;
    std::uint32_t padding = 1;
    std::uint32_t modeBits = 0;
    std::uint32_t effectiveKeyLength = 0;
    SecureBuffer iv;
    SecureBuffer keyValue;
    SecureBuffer salt;
    SecureBuffer chainValue;
    KeyCipherState engine;

    std::int64_t streamCrypt(const std::uint8_t *in, std::uint32_t n, std::uint8_t *out, std::uint32_t outCap,
                             bool final);
    // The cipher of another key (a duplicate's), with its chaining value.
    void copyCipherState(const CSPkey &other);
};

}  // namespace csp
