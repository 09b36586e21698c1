/*
 * Keeps the state of a CryptoAPI key and checks what is put into it: algorithm, key bytes, IV,
 * mode, padding and imported blobs. One table of key and block lengths drives both the range
 * checks on new key bytes and the size answers given to callers. Construction enters a key on the
 * process-wide list that handles are checked against, and on its provider's list if it has one;
 * destruction takes it off again. A new algorithm or new key bytes reset the cipher and RC4 state,
 * and a plaintext import sets the algorithm first because the length check depends on it.
 */
#include "csp/entry/cspkey.h"

#include "csp/entry/cspnames.h"
#include "libx509/rsablob.h"
#include "lasym/lades.h"

namespace csp {

using namespace orvalis::platform;

namespace {

// Incremented before use, so the first key gets serial 1 and 0 stays free for keySerialOf to mean
// no live key.
unsigned keyCounter = 0;

// All figures are in bits. The parity columns count the DES parity bits too: a DES key is 56 bits
// without them and 64 as stored in 8 bytes. A block of 0 marks an algorithm without blocks.
struct KeyLengths {
    ALG_ID alg;
    std::uint32_t min, max, def, minParity, maxParity, defParity, block;
};

constexpr KeyLengths kKeyLengths[] = {
    {kCalgRsaSign, 128, 16384, 1024, 128, 16384, 1024, 0},
    {kCalgRsaKeyx, 128, 16384, 1024, 128, 16384, 1024, 0},
    {kCalgDes, 56, 56, 56, 64, 64, 64, 64},
    {kCalgRc2, 40, 1024, 128, 40, 1024, 128, 64},
    {kCalg3Des, 168, 168, 168, 192, 192, 192, 64},
    {kCalg3Des112, 112, 112, 112, 128, 128, 128, 64},
    {kCalgAes128, 128, 128, 128, 128, 128, 128, 128},
    {kCalgAes192, 192, 192, 192, 192, 192, 192, 128},
    {kCalgAes256, 256, 256, 256, 256, 256, 256, 128},
    {kCalgAes, 128, 128, 128, 128, 128, 128, 128},
    {kCalgRc4, 40, 2048, 128, 40, 2048, 128, 0},
};

// Null means the algorithm has no row; the public length functions turn that into 0, which callers
// treat as unsupported.
const KeyLengths *lengthsOf(ALG_ID alg) {
    for (const auto &row : kKeyLengths)
        if (row.alg == alg) return &row;
    return nullptr;
}

void assignBytes(SecureBuffer &to, const SecureBuffer &from) {
    if (from.empty()) to.Clear();
    else to.Assign(from.data(), from.size());
}

// One DER element at `p` (before `end`) of tag `tag`: its header and content
// lengths; false when the tag differs or the element overruns `end`.
bool derElement(const std::uint8_t *p, const std::uint8_t *end, std::uint8_t tag, std::size_t &header,
                std::size_t &content) {
    if (p >= end || end - p < 2 || p[0] != tag) return false;
    const std::size_t room = static_cast<std::size_t>(end - p);
    std::size_t length = p[1];
    header = 2;
    // Long form: the low seven bits say how many length bytes follow. 30 82 01 0A gives count 2,
    // length 0x010A = 266 and header 4. A count of 0, the indefinite form, is not DER and is
    // refused; more than 4 is refused so that the shifts fit 32 bits.
    if (length & 0x80) {
        const std::size_t count = length & 0x7F;
        if (count == 0 || count > 4 || room < 2 + count) return false;
        length = 0;
        for (std::size_t i = 0; i < count; ++i) length = length << 8 | p[2 + i];
        header += count;
    }
    // The header is already known to fit in the room, so the subtraction cannot wrap; adding
    // header to length instead could.
    if (length > room - header) return false;
    content = length;
    return true;
}

bool isDesFamily(ALG_ID alg) { return alg == kCalgDes || alg == kCalg3Des || alg == 0x6604 || alg == kCalg3Des112; }

}  // namespace

std::uint32_t minKeyBits(ALG_ID alg, bool parity) {
    const KeyLengths *r = lengthsOf(alg);
    return r == nullptr ? 0 : parity ? r->minParity : r->min;
}
std::uint32_t maxKeyBits(ALG_ID alg, bool parity) {
    const KeyLengths *r = lengthsOf(alg);
    return r == nullptr ? 0 : parity ? r->maxParity : r->max;
}
std::uint32_t defaultKeyBits(ALG_ID alg, bool parity) {
    const KeyLengths *r = lengthsOf(alg);
    return r == nullptr ? 0 : parity ? r->defParity : r->def;
}
std::uint32_t blockBitsOf(ALG_ID alg) {
    const KeyLengths *r = lengthsOf(alg);
    return r == nullptr ? 0 : r->block;
}

// The mask keeps the algorithm type bits and drops class and number, so 0x2400 and 0xA400 both
// reduce to 0x400, 0x6603 to 0x600 and 0x6801 to 0x800.
bool isRsaAlgId(ALG_ID alg) { return (alg & 0x1E00) == 0x400; }
bool isBlockAlgId(ALG_ID alg) { return (alg & 0x1E00) == 0x600; }
bool isStreamAlgId(ALG_ID alg) { return (alg & 0x1E00) == 0x800; }

const char *keySpecName(std::uint32_t value) {
    switch (value) {
    case 1: return "AT_KEYEXCHANGE";
    case 2: return "AT_SIGNATURE";
    case 3: return "AT_SIGNATURE|AT_KEYEXCHANGE";
    default: return algIdName(value);
    }
}

const char *keyParamName(DWORD param) {
    static const char *const names[] = {
        "KP_IV", "KP_SALT", "KP_PADDING", "KP_MODE", "KP_MODE_BITS", "KP_PERMISSIONS", "KP_ALGID", "KP_BLOCKLEN",
        "KP_KEYLEN", "KP_SALT_EX", "KP_P", "KP_G", "KP_Q", "KP_X", "KP_Y", "KP_RA", "KP_RB", "KP_INFO",
        "KP_EFFECTIVE_KEYLEN", "KP_SCHANNEL_ALG", "KP_CLIENT_RANDOM", "KP_SERVER_RANDOM", "KP_RP",
        "KP_PRECOMP_MD5", "KP_PRECOMP_SHA", "KP_CERTIFICATE", "KP_CLEAR_KEY", "KP_PUB_EX_LEN", "KP_PUB_EX_VAL",
        "KP_KEYVAL", "KP_ADMIN_PIN", "KP_KEYEXCHANGE_PIN", "KP_SIGNATURE_PIN", "KP_PREHASH", "KP_ROUNDS",
        "KP_OAEP_PARAMS", "KP_CMS_KEY_INFO", "KP_CMS_DH_KEY_INFO", "KP_PUB_PARAMS", "KP_VERIFY_PARAMS",
        "KP_HIGHEST_VERSION", "KP_GET_USE_COUNT"};
    // Parameter numbers start at 1, so 0 has to be refused before the index is formed.
    return param >= 1 && param <= sizeof names / sizeof names[0] ? names[param - 1] : "unknown";
}

const char *paddingName(std::uint32_t value) {
    static const char *const names[] = {"NO_PADDING", "PKCS5_PADDING", "RANDOM_PADDING", "ZERO_PADDING"};
    return value < 4 ? names[value] : "unknown";
}

const char *cipherModeName(std::uint32_t mode) {
    static const char *const names[] = {"CRYPT_MODE_CBC", "CRYPT_MODE_ECB", "CRYPT_MODE_OFB", "CRYPT_MODE_CFB",
                                        "CRYPT_MODE_CTS"};
    return mode >= 1 && mode <= 5 ? names[mode - 1] : "unknown";
}

const char *blobTypeName(std::uint32_t type) {
    switch (type) {
    case 1: return "SIMPLEBLOB";
    case 6: return "PUBLICKEYBLOB";
    case 7: return "PRIVATEKEYBLOB";
    case 8: return "PLAINTEXTKEYBLOB";
    case 9: return "OPAQUEKEYBLOB";
    case 10: return "PUBLICKEYBLOBEX";
    case 11: return "SYMMETRICWRAPKEYBLOB";
    case 12: return "KEYSTATEBLOB";
    default: return "unknown";
    }
}

void setOddParity(std::uint8_t *bytes, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        int ones = 0;
        // Bit 0 is left out of the count because it is the parity bit being computed: 0x03 has one
        // bit set above it and becomes 0x02, while 0x00 becomes 0x01.
        for (int bit = 1; bit < 8; ++bit) ones += (bytes[i] >> bit) & 1;
        bytes[i] = static_cast<std::uint8_t>((bytes[i] & 0xFE) | (ones % 2 == 0 ? 1 : 0));
    }
}

bool isWeakDesKey(ALG_ID alg, const std::uint8_t *key, std::size_t length) {
    if (!isDesFamily(alg) || key == nullptr || length < 8) return false;
    // Passes the number of whole 8-byte parts, 3 for a 24-byte key; bytes after the last whole
    // part are not looked at.
    return laDesIsWeakKey(key, static_cast<unsigned int>(length / 8));
}

void incrementBigEndian(std::uint8_t *bytes, std::size_t length) {
    // Goes on to the next higher byte only while a byte wraps to 0: 00 FF becomes 01 00. A counter
    // of all FF wraps to all zeros.
    for (std::size_t i = length; i > 0; --i)
        if (++bytes[i - 1] != 0) break;
}

// Steps over the certificate's fields in their fixed X.509 order. The result points into `der`, so
// it lives no longer than that buffer, and subjectLength includes the Name's own tag and length
// bytes. It stays 0 on failure.
const std::uint8_t *findCertificateSubject(const std::uint8_t *der, std::size_t length, std::size_t &subjectLength) {
    subjectLength = 0;
    if (der == nullptr) return nullptr;
    std::size_t header = 0, content = 0;
    if (!derElement(der, der + length, 0x30, header, content)) return nullptr;
    const std::uint8_t *p = der + header;
    if (!derElement(p, p + content, 0x30, header, content)) return nullptr;
    // Taken before p moves past the header; from here on no element may run beyond the
    // to-be-signed part.
    const std::uint8_t *end = p + header + content;
    p += header;
    // The version is optional, being omitted for v1 certificates, so its absence is no error.
    if (p < end && *p == 0xA0) {
        if (!derElement(p, end, 0xA0, header, content)) return nullptr;
        p += header + content;
    }
    // Serial number, signature algorithm, issuer and validity come before the subject.
    for (std::uint8_t tag : {std::uint8_t(0x02), std::uint8_t(0x30), std::uint8_t(0x30), std::uint8_t(0x30)}) {
        if (!derElement(p, end, tag, header, content)) return nullptr;
        p += header + content;
    }
    if (!derElement(p, end, 0x30, header, content)) return nullptr;
    subjectLength = header + content;
    return p;
}

CSPkey::CSPkey(CSPcontext *provider, ALG_ID alg) : CSPobject(provider), serial(++keyCounter), algId(alg) {
    number = serial;
    // From here on isValidKeyHandle accepts this object's address.
    cspApp().keys.add(this);
    if (provider != nullptr) provider->addKey(this);
}

// Delegating gives the duplicate its own serial and list entries, and leaves rsaPublicKey pointing
// at its own publicKeyInfo; a memberwise copy would point into the other key. Once the delegated
// constructor has finished, an exception in this body runs the destructor, which takes the entries
// off again.
CSPkey::CSPkey(const CSPkey &other) : CSPkey(other.context, other.algId) {
    cardKeyHandle = other.cardKeyHandle;
    publicKeyInfo.assign(const_cast<SubPubKeyInfo &>(other.publicKeyInfo));
    privateKey.assign(const_cast<RSAPrivateKey &>(other.privateKey));
    if (oaepParams.assign(const_cast<RsaOaepParams &>(other.oaepParams), 0) != 1) oaepParams.clear();
    if (pssParams.assign(const_cast<RsaPssParams &>(other.pssParams), 0) != 1) pssParams.clear();
    permissions = other.permissions;
    cipherMode = other.cipherMode;
    padding = other.padding;
    modeBits = other.modeBits;
    effectiveKeyLength = other.effectiveKeyLength;
    assignBytes(iv, other.iv);
    assignBytes(keyValue, other.keyValue);
    assignBytes(salt, other.salt);
    copyCipherState(other);
}

CSPkey::~CSPkey() {
    // Done before the members are destroyed, so the handle stops being valid while the object is
    // still whole.
    cspApp().keys.remove(this);
    if (context != nullptr) context->removeKey(this, false);
}

bool CSPkey::isValidKeyHandle(HCRYPTKEY handle) {
    // The handle is only compared as an address here; keySerialOf and fromHandle cast it to a key
    // after this check has passed.
    return handle != 0 && cspApp().keys.contains(reinterpret_cast<const void *>(handle));
}

unsigned CSPkey::keySerialOf(HCRYPTKEY handle) {
    return isValidKeyHandle(handle) ? reinterpret_cast<const CSPkey *>(handle)->serial : 0;
}

bool CSPkey::setAlgId(ALG_ID alg) {
    // Setting the same algorithm again keeps a running cipher's state.
    if (alg != algId) {
        resetCipher();
        resetRc4State();
    }
    algId = alg;
    return true;
}

const char *CSPkey::getAlgIdName() const { return algIdName(algId); }

bool CSPkey::hasPublicKey() { return publicKeyInfo.subjectPublicKey.bitCount() > 0; }

// An all-zero modulus counts as no key. Only a private key held in this object is seen, not one
// known by cardKeyHandle.
bool CSPkey::hasPrivateKey() { return privateKey.modulus.length > 0 && integerBitLength(privateKey.modulus) > 0; }

bool CSPkey::hasRsaPublicKey() { return hasPublicKey() && publicKeyInfo.isRSA(); }

bool CSPkey::setKeyValue(const std::uint8_t *bytes, std::size_t length) {
    resetCipher();
    resetRc4State();
    const bool parity = true;
    const std::uint64_t bits = static_cast<std::uint64_t>(length) * 8;
    const std::uint32_t lo = minKeyBits(algId, parity), hi = maxKeyBits(algId, parity);
    // The limits are 0 for an algorithm without a row, so the tests against 8 refuse it. Lengths
    // include parity bits: DES takes exactly 8 bytes. The resets above have run even when the
    // bytes are refused.
    if (lo < 8 || hi < 8 || bits < lo || bits > hi || bytes == nullptr) return false;
    keyValue.Assign(bytes, length);
    return true;
}

bool CSPkey::setIv(const std::uint8_t *bytes, std::size_t length) {
    // The IV must be exactly one block, 8 bytes for 3DES and 16 for AES; algorithms without blocks
    // take none.
    if (bytes == nullptr || blockBytesOf(algId) == 0 || blockBytesOf(algId) != length) return false;
    iv.Assign(bytes, length);
    return true;
}

bool CSPkey::setChainValue(const std::uint8_t *bytes, std::size_t length) {
    if (bytes == nullptr && length != 0) return false;
    if (length == 0) chainValue.Clear();
    else chainValue.Assign(bytes, length);
    return true;
}

bool CSPkey::setCipherMode(std::uint32_t mode) {
    // Only CBC (1) and ECB (2) are accepted; a refused value leaves the mode as it was.
    if (mode != 1 && mode != 2) return false;
    cipherMode = mode;
    return true;
}

bool CSPkey::setPadding(std::uint32_t value) {
    if (value > 3) return false;
    padding = value;
    return true;
}

std::uint32_t CSPkey::getModeBits() const {
    if (modeBits != 0) return modeBits;
    // Without an explicit setting, OFB and CFB report 8 feedback bits and the other modes 0.
    return cipherMode == 3 || cipherMode == 4 ? 8 : 0;
}

void CSPkey::setOaepLabel(const std::uint8_t *label, std::size_t length) {
    // The upper limit keeps the cast to int in range. A label that cannot be set leaves the key
    // with none.
    if (label == nullptr || length == 0 || length > 0x7FFFFFFF || !oaepParams.setLabel(label, static_cast<int>(length)))
        oaepParams.setLabel(nullptr, 0);
}

std::uint32_t CSPkey::getKeyBits() {
    // Counts stored bytes, parity included, so a 24-byte 3DES key reports 192 and not 168.
    if (isSessionKey()) return static_cast<std::uint32_t>(keyValue.size() * 8);
    if (!isRsaKey()) return 0;
    if (hasPrivateKey()) return integerBitLength(privateKey.modulus);
    if (hasPublicKey()) {
        const int bits = publicKeyInfo.getKeyBits();
        return bits > 0 ? static_cast<std::uint32_t>(bits) : 0;
    }
    // Last resort for an RSA key holding neither half itself: the size comes from the certificate
    // in the container entry.
    if (context != nullptr && context->hasContainer()) {
        CspKeyEntry *entry = context->getContainer().findEntryForKeySpec(algId);
        if (entry != nullptr && (entry->flags & kEntryHasCertificate) != 0) {
            const int bits = entry->certificate.tbsCertificate.subjectPublicKeyInfo.getKeyBits();
            return bits > 0 ? static_cast<std::uint32_t>(bits) : 0;
        }
    }
    return 0;
}

std::uint32_t CSPkey::getBlockBits() const {
    return cipherMode == 1 || cipherMode == 2 || cipherMode == 3 || cipherMode == 5 ? blockBitsOf(algId) : 0;
}

std::uint32_t CSPkey::getCipherTextLength(std::uint32_t n) {
    if (isBlockCipherKey()) {
        const std::uint64_t b = blockBytesOf(algId);
        if (b == 0) return 0;
        // With padding a full block is added when n is already a multiple: for 16-byte blocks, 15
        // gives 16 and 16 gives 32. Without padding n is rounded up, so 16 stays 16 and 17 gives
        // 32. The 64-bit sum cannot wrap, and a result beyond 32 bits is reported as 0.
        const std::uint64_t len = padding != 0 ? b * ((n + b) / b) : b * ((n + b - 1) / b);
        return len > 0xFFFFFFFFu ? 0 : static_cast<std::uint32_t>(len);
    }
    if (algId == kCalgRc4) return n;
    if (isRsaKey()) return getKeyBytes();
    return 0;
}

int CSPkey::importPrivateKeyBlob(const std::uint8_t *blob, std::size_t length) {
    const std::size_t n = readRsaPrivateKeyBlob(blob, length, privateKey);
    return n == 0 ? -1 : static_cast<int>(n);
}

int CSPkey::importPrivateKeyBody(const std::uint8_t *body, std::size_t length) {
    const std::size_t n = readRsaPrivateKeyBody(body, length, privateKey);
    return n == 0 ? -1 : static_cast<int>(n);
}

int CSPkey::importPublicKeyBlob(const std::uint8_t *blob, std::size_t length) {
    // Parsed into a local key first, so a blob the reader refuses leaves publicKeyInfo untouched.
    RSAPublicKey key;
    const std::size_t n = readRsaPublicKeyBlob(blob, length, key);
    if (n == 0 || !publicKeyInfo.setRSAKey(key)) return -1;
    return static_cast<int>(n);
}

int CSPkey::importPlainTextKeyBlob(const std::uint8_t *blob, std::size_t length) {
    if (blob == nullptr || length < 8 || blob[0] != 8) return -1;
    // The algorithm is little-endian at offset 4: 10 66 00 00 reads as 0x6610, AES-256. With a
    // 32-byte key the whole import then returns 8 + 4 + 32 = 44.
    const ALG_ID alg = ALG_ID(blob[4]) | ALG_ID(blob[5]) << 8 | ALG_ID(blob[6]) << 16 | ALG_ID(blob[7]) << 24;
    const int n = importPlainTextKeyBody(alg, blob + 8, length - 8);
    return n < 0 ? n : n + 8;
}

int CSPkey::importPlainTextKeyBody(ALG_ID alg, const std::uint8_t *body, std::size_t length) {
    switch (alg) {
    case kCalgDes: case kCalgRc2: case kCalg3Des: case kCalg3Des112: case kCalgAes128: case kCalgAes192:
    case kCalgAes256: case kCalgAes: case kCalgRc4: break;
    default: return -2;
    }
    if (body == nullptr || length < 4) return -1;
    const std::uint32_t m = std::uint32_t(body[0]) | std::uint32_t(body[1]) << 8 | std::uint32_t(body[2]) << 16 |
                            std::uint32_t(body[3]) << 24;
    // Subtracting from length, known to be at least 4, avoids the wrap that m + 4 could have.
    // Bytes after the key are ignored and not counted in the result.
    if (length - 4 < m) return -1;
    // Widened before multiplying: 0x20000000 bytes would give 0 bits in 32-bit arithmetic.
    const std::uint64_t bits = std::uint64_t(m) * 8;
    if (bits < minKeyBits(alg, true) || bits > maxKeyBits(alg, true)) return -3;
    // Reached only after the length check, so a refused body changes nothing in the key. It must
    // precede setKeyValue, which checks the length against the current algorithm.
    setAlgId(alg);
    if (!setKeyValue(body + 4, m)) return -3;
    return static_cast<int>(m) + 4;
}

}  // namespace csp
