// SCCard_SetCOS441: RSA key files: public key read-out, key generation and
// import, signature and decipherment.
#include "libsmartcard/sc_card_setcos441.h"

#include "libsmartcard/sc_bytebuffer.h"
#include "libsmartcard/sc_filehdr.h"
#include "libsmartcard/sc_smalg.h"

#include "labasic/lasecure.h"
#include "labasic/lawiped.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// For a key file this means: use the file selected now and send no selection.
constexpr std::uint16_t kCurrentFile = 0xFFFF;
// Together with an empty path, this leaves the security environment as the caller set it.
constexpr std::uint8_t kNoKeyReference = 0xFF;
// Two bytes of key state, two of modulus bits and two of exponent bits, each with the high byte
// first.
constexpr std::uint32_t kKeyInfoLength = 6;
// Bytes in front of the value in a component's answer; ReadKeyComponent skips them.
constexpr std::uint32_t kComponentHeader = 2;
// 128 bytes hold one result of a 1024-bit key, the longest that this class creates.
constexpr std::uint16_t kSignatureLength = 128;
constexpr std::uint16_t kPlaintextLength = 128;
constexpr std::uint32_t kMaxCryptogram = 128;
constexpr std::uint32_t kImportCapability = 0x4;
// What ImportPrivateKey answers when it is given no key material at all.
constexpr ScStatus kNothingToImport = 28;

// Signature and decipherment kinds.
constexpr int kRawBlock = 1;
constexpr int kPkcs1Padding = 2;
// The data is a bare digest that needs a DigestInfo around it before padding.
constexpr int kDigestInfoPadding = 258;

// Algorithm bytes of the security environment.
constexpr std::uint8_t kAlgoRaw = 0x00;
constexpr std::uint8_t kAlgoPkcs1 = 0x02;
constexpr std::uint8_t kAlgoPkcs1Sha1 = 0x12;

std::uint32_t byteLength(std::uint32_t bits)
{
    // Rounds up: 17 bits need 3 bytes.
    return (bits + 7) / 8;
}

// Appends a length with the high byte first, so 1024 becomes 04 00. Two bytes are all there is,
// and callers check the range first.
void putBits(std::vector<std::uint8_t> &out, std::uint32_t bits)
{
    out.push_back(static_cast<std::uint8_t>(bits >> 8));
    out.push_back(static_cast<std::uint8_t>(bits));
}

// A prime of the import: 256 to 512 bits in whole bytes, top bit set, odd.
ScStatus checkPrime(const std::uint8_t *prime, std::uint32_t bits)
{
    // Two primes within these limits add up to 512 to 1024 bits, the range that CreateRsaKeyFile
    // accepts. The check comes first because the last byte is located through `bits`.
    if (bits < 256 || bits > 512 || bits % 8 != 0)
        return SC_E_UNSUPPORTED_KEY_LENGTH;
    if ((prime[0] & 0x80) == 0 || (prime[bits / 8 - 1] & 0x01) == 0)
        return SC_E_INVALID_DATA_VALUE;
    return SC_OK;
}

// A public exponent of 2 to 128 bits whose last byte is odd.
ScStatus checkExponent(const std::uint8_t *exponent, std::uint32_t bits)
{
    if (bits < 2 || bits > 128)
        return SC_E_UNSUPPORTED_EXPONENT;
    // An RSA exponent has to be odd; the range check above makes sure that there is a last byte to
    // look at.
    return (exponent[byteLength(bits) - 1] & 0x01) != 0 ? SC_OK : SC_E_INVALID_EXPONENT;
}

// A pointer without a length, or a length without a pointer, already counts as material.
// ImportPrivateKey can thus tell an empty request from an incomplete one. Both arrays must keep
// the same order and length.
bool hasAnyKeyMaterial(const SCRsaPrivateKey &key)
{
    const std::uint8_t *parts[] = {key.modulus, key.privateExponent, key.publicExponent, key.p, key.q,
                                   key.dP,      key.dQ,              key.qInv};
    const std::uint32_t bits[] = {key.modulusBits, key.privateExponentBits, key.publicExponentBits, key.pBits,
                                  key.qBits,       key.dPBits,              key.dQBits,             key.qInvBits};
    for (std::size_t i = 0; i < sizeof parts / sizeof parts[0]; ++i)
        if (parts[i] != nullptr || bits[i] != 0)
            return true;
    return false;
}

// Translates the card's answers to the key-writing command. The meaning of 0x6400 depends on the
// caller: a bad exponent when generating, bad key values when importing.
ScStatus mapKeyWrite(ScStatus rv, ScStatus onBadData)
{
    if (rv == scStatusFromSw(0x6400))
        return onBadData;
    if (rv == scStatusFromSw(0x6A85))
        return SC_E_KEY_ALREADY_INITIALIZED;
    return rv == scStatusFromSw(0x6A86) ? SC_E_INVALID_FILE_TYPE : rv;
}

// Copies a card result into the caller's output (the length always reported).
ScStatus deliver(const std::uint8_t *result, std::uint32_t length, std::uint8_t *out, std::uint32_t *outLength)
{
    // The capacity has to be saved first, because the same variable then returns the length. A
    // null `out` is a length query, and a short buffer still learns the size it needs.
    const std::uint32_t capacity = *outLength;
    *outLength = length;
    if (out == nullptr)
        return SC_OK;
    if (capacity < length)
        return SC_E_INSUFFICIENT_BUFFER;
    std::memcpy(out, result, length);
    return SC_OK;
}

}  // namespace

// `capacity` is the buffer size on entry and the component's length on return. The reader is used
// without a check, so a caller has to make sure that one is connected, as ReadPublicKey does.
ScStatus SCCard_SetCOS441::ReadKeyComponent(std::uint8_t p2, std::uint32_t length, std::uint8_t *buffer,
                                            std::uint32_t *capacity)
{
    const std::uint32_t le = length + kComponentHeader;
    if (le > GetConnectedReader()->GetMaxResponseLength() || le > 0xFFFF)
        return SC_E_TOO_MUCH_DATA;
    // Decided before the exchange: the caller learns the needed size without a command to the
    // card.
    if (*capacity < length) {
        *capacity = length;
        return SC_E_INSUFFICIENT_BUFFER;
    }
    std::vector<std::uint8_t> response(le);
    std::uint16_t received = static_cast<std::uint16_t>(le);
    const ScStatus rv = ExchangeApdu(0x00, 0xCA, 0x01, p2, nullptr, 0, response.data(), &received);
    if (rv != SC_OK)
        return rv;
    if (GetLastSw() == 0x6A88)
        return SC_E_KEY_CONTAINS_NO_DATA;
    if (GetLastSw() != 0x9000)
        return scStatusFromSw(GetLastSw());
    // The lower bound keeps the subtraction below from wrapping, and the upper one keeps the copy
    // within `length` bytes, which the buffer was checked to hold.
    if (received < kComponentHeader || received > le)
        return SC_E_INVALID_DATA_FORMAT;
    *capacity = received - kComponentHeader;
    std::memcpy(buffer, response.data() + kComponentHeader, *capacity);
    return SC_OK;
}

// Asks for the key information first and learns from it whether a key exists and how long its
// parts are; then it fetches the parts the caller has buffers for. A part without a buffer just
// gets its length reported. EmptyKeyCheck relies on both the status and the modulus length.
ScStatus SCCard_SetCOS441::ReadPublicKey(std::uint32_t *modulusLength, std::uint32_t *exponentLength,
                                         std::uint8_t *modulus, std::uint8_t *exponent, int *state)
{
    if (GetConnectedReader() == nullptr)
        return SC_E_CARD_NOT_CONNECTED;
    // -1 stands for unknown and remains if the exchange fails before the key information is
    // understood.
    if (state != nullptr)
        *state = -1;
    SCCardTransaction transaction(*this, true);
    std::uint8_t info[kKeyInfoLength];
    std::uint16_t received = sizeof info;
    // P2 selects what is read: 0x00 the key information, 0x01 the modulus, 0x02 the exponent.
    ScStatus rv = ExchangeApdu(0x00, 0xCA, 0x01, 0x00, nullptr, 0, info, &received);
    if (rv != SC_OK)
        return rv;
    if (GetLastSw() == 0x6A88)
        return SC_E_INVALID_FILE_TYPE;
    if (GetLastSw() != 0x9000)
        return scStatusFromSw(GetLastSw());
    if (received < kKeyInfoLength)
        return SC_E_INVALID_DATA_FORMAT;
    const std::uint16_t word = static_cast<std::uint16_t>(info[0] << 8 | info[1]);
    // The words equal the first two bytes that GenerateKeyPair (92 00) and ImportPrivateKey (9A
    // 00) send, so 1 marks a generated key and 2 an imported one.
    const int keyState = word == 0x9200 ? 1 : word == 0x9A00 ? 2 : -1;
    const std::uint32_t modulusBytes = byteLength(static_cast<std::uint32_t>(info[2] << 8 | info[3]));
    const std::uint32_t exponentBits = static_cast<std::uint32_t>(info[4] << 8 | info[5]);
    // No exponent means that the file holds no key yet. The modulus length is still reported,
    // because it tells which key size the file was made for.
    if (exponentBits == 0) {
        if (exponentLength != nullptr)
            *exponentLength = 0;
        if (modulusLength != nullptr)
            *modulusLength = modulusBytes;
        if (state != nullptr)
            *state = 0;
        return SC_E_KEY_CONTAINS_NO_DATA;
    }
    if (state != nullptr)
        *state = keyState;
    // Each part needs both its buffer and its length variable; with just one of them nothing is
    // copied.
    const bool wantExponent = exponent != nullptr && exponentLength != nullptr;
    const bool wantModulus = modulus != nullptr && modulusLength != nullptr;
    if (!wantExponent && exponentLength != nullptr)
        *exponentLength = byteLength(exponentBits);
    if (!wantModulus && modulusLength != nullptr)
        *modulusLength = modulusBytes;
    if (wantExponent) {
        rv = ReadKeyComponent(0x02, byteLength(exponentBits), exponent, exponentLength);
        if (rv != SC_OK)
            return rv;
    }
    if (wantModulus)
        rv = ReadKeyComponent(0x01, modulusBytes, modulus, modulusLength);
    return rv;
}

// Reverses the sense of ReadPublicKey: a readable key is the error, and a missing one is the
// success. It protects an existing key from being overwritten by generation or import.
ScStatus SCCard_SetCOS441::EmptyKeyCheck(std::uint32_t bits, bool *readable)
{
    std::uint32_t modulusLength = 0;
    std::uint32_t exponentLength = 0;
    *readable = true;
    const ScStatus rv = ReadPublicKey(&modulusLength, &exponentLength, nullptr, nullptr, nullptr);
    if (rv == SC_OK)
        return SC_E_KEY_ALREADY_INITIALIZED;
    // The card hides the public part, so emptiness cannot be determined here. The caller may go
    // on, and a key already present is left for the card to refuse, which mapKeyWrite translates.
    if (rv == SC_E_ACCESS_DENIED) {
        *readable = false;
        return SC_OK;
    }
    if (rv != SC_E_KEY_CONTAINS_NO_DATA)
        return rv;
    // A request for 1024 bits expects 128 bytes, so a file made for 512 bits, which reports 64, is
    // refused. A length of 0 says nothing and passes.
    return modulusLength != 0 && modulusLength != bits / 8 ? SC_E_INVALID_KEY_LENGTH : SC_OK;
}

// Selects the key file, makes sure that it is empty, has the card generate the pair and reads the
// modulus back if the caller wants it. The two unnamed parameters have no effect.
ScStatus SCCard_SetCOS441::GenerateKeyPair(std::uint32_t bits, std::uint16_t keyReference16, std::uint16_t, int,
                                           std::uint32_t exponentBits, const std::uint8_t *exponent,
                                           SCByteBuffer *modulusOut, SCByteBuffer *exponentOut)
{
    if (bits % 8 != 0 || bits < 512 || bits > 1024)
        return SC_E_UNSUPPORTED_KEY_LENGTH;
    // Pointer and bit count must both be given; otherwise the choice of the exponent is left to
    // the card.
    const bool hasExponent = exponent != nullptr && exponentBits != 0;
    if (hasExponent) {
        const ScStatus rv = checkExponent(exponent, exponentBits);
        if (rv != SC_OK)
            return rv;
    }
    SCCardTransaction transaction(*this, true);
    ScStatus rv = keyReference16 != kCurrentFile ? SelectEf(keyReference16, nullptr) : SC_OK;
    if (rv != SC_OK)
        return rv;
    bool readable = true;
    rv = EmptyKeyCheck(bits, &readable);
    if (rv != SC_OK)
        return rv;

    // For 1024 bits and exponent 65537 the data is 92 00 04 00 00 11 01 00 01. Without an exponent
    // it ends after a bit count of 00 00.
    std::vector<std::uint8_t> data{0x92, 0x00};
    putBits(data, bits);
    putBits(data, hasExponent ? exponentBits : 0);
    static constexpr std::uint8_t kF4[] = {0x01, 0x00, 0x01};
    if (hasExponent)
        data.insert(data.end(), exponent, exponent + byteLength(exponentBits));
    // Filled before the command, so running out of memory here stops the call while no key exists
    // yet. Without a given exponent 65537 is reported.
    if (exponentOut != nullptr && !(hasExponent ? exponentOut->Assign(exponent, byteLength(exponentBits))
                                                : exponentOut->Assign(kF4, sizeof kF4)))
        return SC_E_NO_MEMORY;
    rv = mapKeyWrite(SendCommand(0x00, 0x46, 0x00, 0x00, data.data(), static_cast<std::uint16_t>(data.size())),
                     SC_E_INVALID_EXPONENT);
    if (rv != SC_OK || modulusOut == nullptr)
        return rv;
    // EmptyKeyCheck was denied access, so reading the modulus would fail as well. The key exists
    // nevertheless: the call succeeds with an empty modulus.
    if (!readable) {
        modulusOut->Clear();
        return SC_OK;
    }
    std::vector<std::uint8_t> modulus(bits / 8);
    std::uint32_t modulusLength = bits / 8;
    rv = ReadPublicKey(&modulusLength, nullptr, modulus.data(), nullptr, nullptr);
    if (rv != SC_OK)
        return rv;
    return modulusOut->Assign(modulus.data(), modulusLength) ? SC_OK : SC_E_NO_MEMORY;
}

// Takes the two primes and the public exponent; the other components of `key` are not sent. All
// value checks run before the transaction, so a bad key neither creates a file nor reaches the
// card.
ScStatus SCCard_SetCOS441::ImportPrivateKey(const SCRsaPrivateKey &key, std::uint16_t fileId, int,
                                            std::uint32_t flags, const SCCardProfile *profile, int shortFileId,
                                            int templateOption)
{
    SCCardInfo info;
    GetCardInfo(&info);
    if ((info.algorithms & kImportCapability) == 0)
        return SC_E_UNSUPPORTED_FEATURE;
    if (!hasAnyKeyMaterial(key))
        return kNothingToImport;
    if (key.p == nullptr || key.pBits == 0 || key.q == nullptr || key.qBits == 0 || key.publicExponent == nullptr ||
        key.publicExponentBits == 0)
        return SC_E_INSUFFICIENT_DATA;
    const std::uint32_t modulusBits = key.pBits + key.qBits;
    // A modulus length of 0 means that the caller did not state one.
    if (key.modulusBits != 0 && key.modulusBits != modulusBits)
        return SC_E_INCONSISTENT_DATA;
    ScStatus rv = checkPrime(key.p, key.pBits);
    if (rv == SC_OK)
        rv = checkPrime(key.q, key.qBits);
    if (rv == SC_OK)
        rv = checkExponent(key.publicExponent, key.publicExponentBits);
    if (rv != SC_OK)
        return rv;

    SCCardTransaction transaction(*this, true);
    if (fileId != kCurrentFile) {
        rv = SelectEf(fileId, nullptr);
        // A missing file is created on the way, which needs a profile and nonzero flags for its
        // access rules. It is then selected explicitly, since the import command names no file.
        if (rv == SC_E_FILE_NOT_FOUND) {
            if (profile == nullptr || flags == 0)
                return SC_E_BAD_PARAMS;
            rv = CreateRsaKeyFile(modulusBits, key.publicExponentBits, fileId, SC_LIFE_CYCLE_ACTIVATED, flags,
                                  profile, shortFileId, templateOption, nullptr);
            if (rv == SC_OK)
                rv = SelectEf(fileId, nullptr);
        }
        if (rv != SC_OK)
            return rv;
    }
    bool readable = true;
    // Applies to an existing file as well as to a new one: it must be empty, and its size must
    // match the sum of the prime lengths.
    rv = EmptyKeyCheck(modulusBits, &readable);
    if (rv != SC_OK)
        return rv;

    LaWipedBytes data;
    const std::uint32_t eBytes = byteLength(key.publicExponentBits);
    // Reserving the exact total lets the inserts work without moving the primes to another block.
    // Two 512-bit primes and a 3-byte exponent give 2 + 2 + 2 + 3 + 2 + 64 + 2 + 64 = 141 bytes.
    data.reserve(2 + 2 + 2 + eBytes + 2 + key.pBits / 8 + 2 + key.qBits / 8);
    data = {0x9A, 0x00};
    putBits(data, modulusBits);
    putBits(data, key.publicExponentBits);
    data.insert(data.end(), key.publicExponent, key.publicExponent + eBytes);
    putBits(data, key.pBits);
    data.insert(data.end(), key.p, key.p + key.pBits / 8);
    putBits(data, key.qBits);
    data.insert(data.end(), key.q, key.q + key.qBits / 8);
    // The key goes out in one command and is not split, so the reader's limit decides.
    if (data.size() > GetConnectedReader()->GetMaxCommandLength())
        return SC_E_TOO_MUCH_DATA;
    // The primes travel in a command whose header names no secret.
    const SCCardSecretTrace secret(*this);
    // The return value is computed before `secret` is destroyed, so the guard covers the whole
    // command.
    return mapKeyWrite(
        SendCommand(0x00, 0x46, 0x00, 0x00, data.data(), static_cast<std::uint16_t>(data.size())),
        SC_E_INVALID_DATA_VALUE);
}

// Names the algorithm and the key for the operation that follows. For the path 3F00 5015 4401 and
// algorithm 02 it selects 3F00 5015 and sends 80 01 02 81 02 44 01. Without a path the key is
// named by its reference: 80 01 02 84 01 and the reference.
ScStatus SCCard_SetCOS441::SetKeyEnvironment(std::uint8_t p2, std::uint8_t algorithm, const std::uint16_t *path,
                                             int pathLength, std::uint8_t reference)
{
    // The data names the key file by its last identifier alone, so its directory has to be
    // current. A path of one element is looked up from where the card stands.
    if (pathLength >= 2) {
        const ScStatus rv = SelectDirectoryByPath(path, pathLength - 1, nullptr);
        if (rv != SC_OK)
            return rv;
    }
    // Sized for the longer form with a file identifier, 3 + 4 bytes; the key reference form uses
    // 6.
    std::uint8_t data[7] = {0x80, 0x01, algorithm};
    std::uint16_t length = 3;
    if (path != nullptr && pathLength > 0) {
        const std::uint16_t fid = path[pathLength - 1];
        const std::uint8_t keyFile[] = {0x81, 0x02, static_cast<std::uint8_t>(fid >> 8),
                                        static_cast<std::uint8_t>(fid)};
        std::memcpy(data + length, keyFile, sizeof keyFile);
        length += sizeof keyFile;
    } else {
        const std::uint8_t keyReference[] = {0x84, 0x01, reference};
        std::memcpy(data + length, keyReference, sizeof keyReference);
        length += sizeof keyReference;
    }
    return ManageSecurityEnvironment(0x41, p2, data, length);
}

ScStatus SCCard_SetCOS441::ComputeSignature(const std::uint16_t *path, int pathLength, std::uint8_t reference,
                                            int kind, int hashAlgorithm, const std::uint8_t *data,
                                            std::uint32_t length, std::uint8_t *out, std::uint32_t *outLength)
{
    // The length is later narrowed to 16 bits for the command, so larger values must stop here.
    if (outLength == nullptr || (data == nullptr && length != 0) || length > 0xFFFF)
        return SC_E_BAD_PARAMS;
    std::uint8_t digestInfo[128];
    std::uint8_t algorithm = kAlgoRaw;
    if (kind == kRawBlock) {
        algorithm = kAlgoRaw;
    } else if (kind == kPkcs1Padding) {
        algorithm = kAlgoPkcs1;
    } else if (kind == kDigestInfoPadding && hashAlgorithm == SC_HASH_ALGO_SHA1) {
        // For SHA-1 the digest goes out as it is under an algorithm byte of its own; for other
        // hashes the DigestInfo is built here and sent with plain PKCS #1 padding.
        algorithm = kAlgoPkcs1Sha1;
    } else if (kind == kDigestInfoPadding) {
        // Asked separately, so that an unknown hash is reported differently from a digest of the
        // wrong length.
        if (scDigestInfoPrefix(hashAlgorithm, nullptr, nullptr) == 0)
            return SC_E_UNSUPPORTED_HASH_ALGO;
        const int encoded = scDigestInfoEncode(hashAlgorithm, data, static_cast<int>(length), digestInfo,
                                               sizeof digestInfo);
        if (encoded <= 0)
            return SC_E_INVALID_DATA_LENGTH;
        algorithm = kAlgoPkcs1;
        // From here on the input is the local buffer, which therefore lives as long as the
        // function. For SHA-256 it holds 19 + 32 = 51 bytes.
        data = digestInfo;
        length = static_cast<std::uint32_t>(encoded);
    } else {
        return SC_E_UNSUPPORTED_RSA_ALGO;
    }

    SCCardTransaction transaction(*this, true);
    // With neither a path nor a reference the environment set earlier stays in force, and
    // `algorithm` is not sent.
    if ((path != nullptr && pathLength > 0) || reference != kNoKeyReference) {
        // 0xB6 addresses the template for digital signatures; Decipher uses 0xB8, the one for
        // confidentiality.
        const ScStatus rv = SetKeyEnvironment(0xB6, algorithm, path, pathLength, reference);
        if (rv != SC_OK)
            return rv;
    }
    std::uint8_t signature[kSignatureLength];
    std::uint16_t received = sizeof signature;
    const ScStatus rv = ExchangeApdu(0x00, 0x2A, 0x9E, 0x9A, data, static_cast<std::uint16_t>(length), signature,
                                     &received);
    if (rv != SC_OK)
        return rv;
    if (GetLastSw() == 0x6981)
        return SC_E_INVALID_FILE_TYPE;
    if (GetLastSw() != 0x9000)
        return scStatusFromSw(GetLastSw());
    // The capacity is checked after the card has signed. A short buffer thus costs an operation,
    // but `outLength` then holds the needed size; a null `out` works the same way.
    return deliver(signature, std::min<std::uint32_t>(received, sizeof signature), out, outLength);
}

ScStatus SCCard_SetCOS441::Decipher(const std::uint16_t *path, int pathLength, std::uint8_t reference, int kind,
                                    const std::uint8_t *data, std::uint32_t length, std::uint8_t *out,
                                    std::uint32_t *outLength)
{
    if (outLength == nullptr || (data == nullptr && length != 0))
        return SC_E_BAD_PARAMS;
    SCCardTransaction transaction(*this, true);
    if ((path != nullptr && pathLength > 0) || reference != kNoKeyReference) {
        // The kind matters just for the environment, so it is not checked when the existing one is
        // kept.
        if (kind != kRawBlock && kind != kPkcs1Padding)
            return SC_E_UNSUPPORTED_RSA_ALGO;
        const ScStatus rv =
            SetKeyEnvironment(0xB8, kind == kRawBlock ? kAlgoRaw : kAlgoPkcs1, path, pathLength, reference);
        if (rv != SC_OK)
            return rv;
    }
    if (length > kMaxCryptogram)
        return SC_E_UNSUPPORTED_KEY_LENGTH;
    // One byte more than the cryptogram, for the indicator in front of it.
    if (length + 1 > GetConnectedReader()->GetMaxCommandLength())
        return SC_E_TOO_MUCH_DATA;

    // DECIPHER expects a padding indicator before the cryptogram; 00 gives no further indication.
    // A 128-byte cryptogram makes 129 bytes.
    std::uint8_t command[kMaxCryptogram + 1] = {0x00};
    if (length != 0)
        std::memcpy(command + 1, data, length);
    std::uint8_t plaintext[kPlaintextLength];
    std::uint16_t received = sizeof plaintext;
    // Declared outside the block, so that the guard ends right after the exchange while the result
    // stays available.
    ScStatus rv;
    {
        // The plaintext may be a session key.
        const SCCardSecretTrace secret(*this);
        rv = ExchangeApdu(0x00, 0x2A, 0x80, 0x86, command, static_cast<std::uint16_t>(length + 1), plaintext,
                          &received);
    }
    // Errors are collected in `rv` instead of returning, so that each path after the exchange
    // reaches the wiping below.
    if (rv == SC_OK) {
        if (GetLastSw() == 0x6981)
            rv = SC_E_INVALID_FILE_TYPE;
        else if (GetLastSw() == 0x6A80)
            rv = SC_E_CRYPT_ERROR;
        else if (GetLastSw() != 0x9000)
            rv = scStatusFromSw(GetLastSw());
        else
            rv = deliver(plaintext, std::min<std::uint32_t>(received, sizeof plaintext), out, outLength);
    }
    // Comes after deliver has copied the plaintext. The returns further up happen before either
    // buffer holds any data.
    laSecureZero(command, sizeof command);
    laSecureZero(plaintext, sizeof plaintext);
    return rv;
}
