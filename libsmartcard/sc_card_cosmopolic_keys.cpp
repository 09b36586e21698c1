// The key files of SCCard_CosmopolIC: creation, the components written
// with PUT KEY and read with 80 B4, RSA key generation on the card and the
// import of private and public keys.
#include "libsmartcard/sc_card_cosmopolic.h"

#include "labasic/lawiped.h"
#include "libsmartcard/sc_bytebuffer.h"
#include "libsmartcard/sc_filehdr_cosmopolic.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Creates key files and moves RSA key material into and out of the card. Imports select the target
// file, create it if it is missing and a profile is given, then send the components through
// WriteKeyComponent. Component commands carry no file id and act on the selected file, so
// selection and transfer belong in one transaction. Generation lets the card make the pair, then
// selects the public file and reads the modulus back through ReadPublicKey, ReadKeyComponent and
// deliver. SC_E_INVALID_FILE_TYPE also steers the private import from its CRT form to modulus and
// private exponent.
constexpr std::uint16_t kCurrentFile = 0xFFFF;
constexpr std::uint8_t kNoReference = 0xFF;
constexpr std::uint8_t kMaxKeyReference = 30;
constexpr std::uint32_t kMaxHeader = 40;
constexpr std::uint32_t kCommandBuffer = 256;
constexpr std::uint32_t kMaxComponent = 256;
// Tag, length and the trailing 00 around a component in one command.
constexpr std::uint32_t kComponentFrame = 3;
// A component of a chaining kind is cut into 32-byte pieces while more than 232 bytes remain; the
// rest goes in one final command.
constexpr std::uint32_t kChainThreshold = 232;
constexpr std::uint32_t kChainChunk = 32;
constexpr std::uint32_t kMaxPublicExponentBits = 128;
constexpr std::uint32_t kMaxCrtExponentBits = 256;
constexpr std::uint32_t kMaxGeneratedExponent = 32;
constexpr ScStatus kNoKeyMaterial = 248;

constexpr std::uint8_t kModulus = 0x31;
constexpr std::uint8_t kPublicExponent = 0x12;
constexpr std::uint8_t kPrivateExponent = 0x22;

const std::uint8_t kF4[3] = {0x01, 0x00, 0x01};

// The tag before each component of a key-file kind; 0 for kinds without components.
std::uint8_t componentTag(int kind)
{
    switch (kind) {
    case SC_FILE_TYPE_RSA_PRIVATE:
        return 0xA3;
    case SC_FILE_TYPE_RSA_PUBLIC:
        return 0xA1;
    case SC_FILE_TYPE_RSA_OTHER:
        return 0xA2;
    case SC_FILE_TYPE_COSMOPOLIC_KEY121:
        return 0xA5;
    case SC_FILE_TYPE_COSMOPOLIC_KEY122:
        return 0xA4;
    default:
        return 0;
    }
}

// Kinds whose long components go in a chain of commands.
bool chainsComponents(int kind)
{
    return kind == SC_FILE_TYPE_RSA_PUBLIC || kind == SC_FILE_TYPE_RSA_OTHER;
}

// Translates the answer to PUT KEY. The mapping of 0x6981 matters beyond the error text:
// ImportPrivateKey takes SC_E_INVALID_FILE_TYPE as the cue to try the other key form.
ScStatus putKeyStatus(std::uint16_t sw)
{
    switch (sw) {
    case 0x9000:
        return SC_OK;
    case 0x6700:
        return SC_E_INVALID_DATA_VALUE;
    case 0x6981:
        return SC_E_INVALID_FILE_TYPE;
    case 0x6982:
        return SC_E_ACCESS_DENIED;
    case 0x6986:
        return SC_E_NOT_FILE;
    case 0x6A80:
        return SC_E_INVALID_KEY_LENGTH;
    case 0x6A86:
        return SC_E_BAD_PARAMS;
    default:
        return scStatusFromSw(sw);
    }
}

// The size of a component that 80 B4 reads in one answer of a reader with
// short responses (0: the card holds no such component).
std::uint32_t componentSize(std::uint8_t componentId)
{
    switch (componentId) {
    case kPublicExponent:
        return 32;
    case kModulus:
        return 256;
    case 0x44:
    case 0xC1:
    case 0xC3:
        return 128;
    case 0xC2:
        return 20;
    default:
        return 0;
    }
}

// Rounds up to whole bytes: 17 bits need 3 bytes, 16 bits need 2, and 0 bits give 0.
std::uint32_t bytesOf(std::uint32_t bits)
{
    return (bits + 7) / 8;
}

}  // namespace

ScStatus SCCard_CosmopolIC::CreateKeyFile(int type, std::uint32_t bits, std::uint16_t fileId, std::uint32_t flags,
                                          const SCCardProfile *profile, std::uint8_t reference, SCFileHeader **header)
{
    // The shorter form has no option flags. Its flags argument is passed on as the access
    // template, and the option flags become 0.
    return CreateKeyFile(type, bits, fileId, 0, flags, profile, reference, header);
}

ScStatus SCCard_CosmopolIC::CreateKeyFile(int type, std::uint32_t bits, std::uint16_t fileId, std::uint32_t flags,
                                          std::uint32_t accessTemplate, const SCCardProfile *profile,
                                          std::uint8_t reference, SCFileHeader **header)
{
    if (header != nullptr)
        *header = nullptr;
    // The range is checked before the cast, since a larger int would wrap to 16 bits and might
    // look like a valid key type. Option 0x100 rules out the CRT private kind; ImportPrivateKey
    // reacts to this same error by creating the file in the other form.
    if (type < 0 || type > 0xFFFF || !SCFileHeader_CosmopolIC::IsKeyType(static_cast<std::uint16_t>(type)) ||
        (type == SC_FILE_TYPE_RSA_PRIVATE && (flags & 0x100) != 0))
        return SC_E_INVALID_FILE_TYPE;
    SCFileHeader_CosmopolIC fcp(true);
    if (bits > 0xFFFF || !fcp.SetFileType(static_cast<std::uint16_t>(type)) || !fcp.SetFileId(fileId) ||
        !fcp.SetKeyLength(static_cast<std::uint16_t>(bits)))
        return SC_E_NO_MEMORY;
    // 0xFF means that no reference is stored. Otherwise the reference becomes the short file id
    // and must lie between 1 and 30.
    if (reference != kNoReference) {
        if (reference < 1 || reference > kMaxKeyReference)
            return SC_E_BAD_PARAMS;
        if (!fcp.SetShortFileId(reference))
            return SC_E_NO_MEMORY;
    }
    ScStatus rv = fcp.ApplyKeyTemplate(accessTemplate, profile, flags & 0xFFFF);
    if (rv != SC_OK)
        return rv;
    std::uint8_t encoded[kMaxHeader];
    rv = createFile(encoded, fcp.Encode(encoded, sizeof encoded));
    // createFile passes this status word through unmapped; for a key file it is reported as an
    // unsupported key length.
    if (rv == scStatusFromSw(0x6A81))
        return SC_E_UNSUPPORTED_KEY_LENGTH;
    // With a null header the new file is not selected here, so callers that go on to write
    // components select it themselves.
    if (rv != SC_OK || header == nullptr)
        return rv;
    return SelectEf(fileId, header);
}

// Sends one component to the selected file, framed as tag, length, value and a trailing 00. The
// tag comes from the kind of key file and P1 from the low four bits of the component id. The
// public exponent 0x12 and the private exponent 0x22 therefore both give P1 2 and are told apart
// by the tag, 0xA1 or 0xA2.
ScStatus SCCard_CosmopolIC::WriteKeyComponent(int kind, std::uint8_t componentId, const std::uint8_t *data,
                                              std::uint32_t length)
{
    if (data == nullptr || length == 0)
        return SC_E_BAD_PARAMS;
    SCReader *reader = GetConnectedReader();
    if (reader == nullptr)
        return SC_E_CARD_NOT_CONNECTED;
    if (length > kMaxComponent)
        return SC_E_TOO_MUCH_DATA;
    const std::uint32_t maxCommand = reader->GetMaxCommandLength();
    // A modulus above 232 bytes is held to a lower limit: the reader must take 232 bytes, not the
    // whole value. Other components, and shorter moduli, must fit the reader's limit at full
    // length.
    if (componentId == kModulus && length > kChainThreshold ? maxCommand < kChainThreshold : maxCommand < length)
        return SC_E_TOO_MUCH_DATA;
    const std::uint8_t tag = componentTag(kind);
    if (tag == 0)
        return SC_E_INVALID_FILE_TYPE;
    // Components that do not chain go whole into one command buffer.
    if (!chainsComponents(kind) && length + kComponentFrame > kCommandBuffer)
        return SC_E_TOO_MUCH_DATA;

    // The components are key material in every form of the command.
    SCCardSecretTrace secret(*this);
    LaWipedArray<kCommandBuffer> command;
    ScStatus rv = SC_OK;
    // For a 256-byte modulus of a chaining kind, the first pass sends 32 bytes with class 0x90.
    // The remaining 224 are no longer above 232 and go with class 0x80, which ends the chain. The
    // loop stops at the first error, so later pieces are not sent after a refused one.
    for (std::uint32_t sent = 0; sent < length && rv == SC_OK;) {
        const std::uint32_t remaining = length - sent;
        const bool chained = chainsComponents(kind) && remaining > kChainThreshold;
        const std::uint32_t chunk = chained ? kChainChunk : remaining;
        command.bytes[0] = tag;
        // One length byte is enough: the last piece of a chaining kind has at most 232 bytes, and
        // the check above holds the other kinds to 253.
        command.bytes[1] = static_cast<std::uint8_t>(chunk);
        std::memcpy(command.bytes + 2, data + sent, chunk);
        command.bytes[2 + chunk] = 0x00;
        rv = ExchangeApdu(chained ? 0x90 : 0x80, 0xD8, componentId & 0x0F, 0x04, command.bytes,
                          static_cast<std::uint16_t>(chunk + kComponentFrame), nullptr, nullptr);
        if (rv == SC_OK)
            rv = putKeyStatus(GetLastSw());
        sent += chunk;
    }
    return rv;
}

// Reads a component from the selected file, removes leading zero bytes and passes the rest to
// deliver. A reader that can return 256 bytes gets one request. With a smaller limit the expected
// size comes from componentSize, and just the modulus may be split over several requests.
ScStatus SCCard_CosmopolIC::ReadKeyComponent(std::uint8_t componentId, std::uint32_t *length, std::uint8_t *buffer)
{
    SCReader *reader = GetConnectedReader();
    if (reader == nullptr)
        return SC_E_CARD_NOT_CONNECTED;
    const std::uint32_t maxResponse = reader->GetMaxResponseLength();
    const std::uint8_t p1 = componentId & 0x0F;
    std::uint8_t value[kMaxComponent];
    std::uint32_t received = 0;
    SCCardTransaction transaction(*this, true);
    if (maxResponse >= kMaxComponent) {
        std::uint16_t answered = kMaxComponent;
        const ScStatus rv = TransmitApdu(0x80, 0xB4, p1, 0x00, nullptr, 0, value, &answered);
        if (rv != SC_OK)
            return rv;
        switch (GetLastSw()) {
        case 0x9000:
            break;
        case 0x6981:
        case 0x6986:
            return SC_E_INVALID_FILE_TYPE;
        case 0x6A81:
            return SC_E_KEY_CONTAINS_NO_DATA;
        case 0x6A86:
            return SC_E_NO_REFERENCED_DATA;
        default:
            return scStatusFromSw(GetLastSw());
        }
        received = answered;
    } else {
        const std::uint32_t size = componentSize(componentId);
        if (size == 0)
            return SC_E_NO_REFERENCED_DATA;
        if (componentId != kModulus && size > maxResponse)
            return SC_E_TOO_MUCH_DATA;
        // The modulus comes in chunks at increasing offsets (P2).
        for (bool more = true; more;) {
            const std::uint32_t wanted =
                componentId == kModulus ? std::min(maxResponse, kMaxComponent - received) : size;
            std::uint16_t answered = static_cast<std::uint16_t>(wanted);
            const ScStatus rv = TransmitApdu(0x80, 0xB4, p1, static_cast<std::uint8_t>(received), nullptr, 0,
                                             value + received, &answered);
            if (rv != SC_OK)
                return rv;
            const std::uint16_t sw = GetLastSw();
            // An offset past the end is how a shorter modulus finishes. With a limit of 128, a
            // 128-byte modulus fills the first request exactly, and the second, at offset 128,
            // gets this answer. At offset 0 the same status word means that the component is
            // missing.
            if (sw == 0x6A86 && received != 0)
                break;
            if (sw != 0x9000 && sw != 0x6282) {
                switch (sw) {
                case 0x6981:
                case 0x6986:
                    return SC_E_INVALID_FILE_TYPE;
                case 0x6A81:
                    return SC_E_KEY_CONTAINS_NO_DATA;
                case 0x6A86:
                    return SC_E_NO_REFERENCED_DATA;
                default:
                    return scStatusFromSw(sw);
                }
            }
            // Limited to what was asked for, so received cannot run past the end of value.
            received += std::min<std::uint32_t>(answered, wanted);
            // Another request follows just after a full piece of the modulus. A short piece or
            // status 0x6282 marks the end of the data, and 0x6282 without a single byte counts as
            // an empty key.
            more = sw == 0x9000 && componentId == kModulus && answered == wanted && received < kMaxComponent;
            if (sw == 0x6282 && received == 0)
                return SC_E_KEY_CONTAINS_NO_DATA;
        }
    }
    const std::uint8_t *start = value;
    // An exponent padded to 32 bytes, such as 29 zero bytes followed by 01 00 01, is delivered as
    // 3 bytes. A value of nothing but zeros is delivered with length 0.
    while (start < value + received && *start == 0x00)
        ++start;
    return deliver(start, static_cast<std::uint32_t>(value + received - start), buffer, length);
}

// Hands a value out under a size-query convention. On entry *outLength is the capacity of out, on
// return the full length of the value, even when the buffer is too small and nothing is copied. A
// null out asks for the length alone, and a null outLength asks for nothing and succeeds.
ScStatus SCCard_CosmopolIC::deliver(const std::uint8_t *value, std::uint32_t valueLength, std::uint8_t *out,
                                    std::uint32_t *outLength)
{
    if (outLength == nullptr)
        return SC_OK;
    const std::uint32_t capacity = *outLength;
    *outLength = valueLength;
    if (out == nullptr)
        return SC_OK;
    if (capacity < valueLength)
        return SC_E_INSUFFICIENT_BUFFER;
    std::memcpy(out, value, valueLength);
    return SC_OK;
}

// Reads the parts whose length pointers are given, exponent first; the modulus is not read if the
// exponent failed. The state starts at -1 and becomes 0 when the card reports a key without data,
// so -1 after a success does not signal an error.
ScStatus SCCard_CosmopolIC::ReadPublicKey(std::uint32_t *modulusLength, std::uint32_t *exponentLength,
                                          std::uint8_t *modulus, std::uint8_t *exponent, int *state)
{
    if (state != nullptr)
        *state = -1;
    ScStatus rv;
    if (exponentLength != nullptr) {
        rv = ReadKeyComponent(kPublicExponent, exponentLength, exponent);
        if (rv == SC_OK && modulusLength != nullptr)
            rv = ReadKeyComponent(kModulus, modulusLength, modulus);
    } else if (modulusLength != nullptr) {
        rv = ReadKeyComponent(kModulus, modulusLength, modulus);
    } else {
        // With neither length given, the exponent is read and thrown away, just to learn from the
        // status whether the key holds data.
        rv = ReadKeyComponent(kPublicExponent, nullptr, nullptr);
    }
    if (rv == SC_E_KEY_CONTAINS_NO_DATA && state != nullptr)
        *state = 0;
    return rv;
}

ScStatus SCCard_CosmopolIC::GenerateKeyPair(std::uint32_t bits, std::uint16_t keyReference16,
                                            std::uint16_t publicFileId, int, std::uint32_t exponentBits,
                                            const std::uint8_t *exponent, SCByteBuffer *modulusOut,
                                            SCByteBuffer *exponentOut)
{
    const std::uint16_t privateFileId = keyReference16;
    if (bits < 512 || bits > 2048 || bits % 64 != 0)
        return SC_E_UNSUPPORTED_KEY_LENGTH;
    const std::uint8_t *e = nullptr;
    std::uint32_t eLength = 0;
    if (exponent != nullptr) {
        e = exponent;
        eLength = bytesOf(exponentBits);
        // Leading zeros go first, so the 32-byte limit applies to the significant bytes. The value
        // is stored high byte first, hence the oddness test on its last byte. An exponent of zeros
        // alone ends with length 0 and is refused.
        while (eLength != 0 && *e == 0x00) {
            ++e;
            --eLength;
        }
        if (eLength == 0 || eLength > kMaxGeneratedExponent)
            return SC_E_UNSUPPORTED_EXPONENT;
        if ((e[eLength - 1] & 1) == 0)
            return SC_E_INVALID_EXPONENT;
    }

    SCCardTransaction transaction(*this, true);
    SCFileHeader *selected = nullptr;
    ScStatus rv = SelectEf(privateFileId, &selected);
    // Takes over the header ahead of the status check, so it is released on each return below.
    std::unique_ptr<SCFileHeader, void (*)(SCFileHeader *)> held(selected, ReleaseHeader);
    if (rv != SC_OK)
        return rv;
    // SelectEf may succeed without giving a header; the size and type checks are then skipped and
    // the card has to judge the file.
    if (selected != nullptr) {
        if (selected->GetKeyBits() != static_cast<int>(bits))
            return SC_E_UNSUPPORTED_KEY_LENGTH;
        if (selected->GetFileType() != SC_FILE_TYPE_RSA_PRIVATE)
            return SC_E_INVALID_FILE_TYPE;
    }
    // Public file id, private file id, then optionally the exponent's length and bytes. Ids 4412
    // and 4411 with exponent 01 00 01 give 44 12 44 11 03 01 00 01, 8 bytes. The largest form is 4
    // + 1 + 32 = 37 bytes, the size of the array.
    std::uint8_t data[5 + kMaxGeneratedExponent] = {
        static_cast<std::uint8_t>(publicFileId >> 8), static_cast<std::uint8_t>(publicFileId),
        static_cast<std::uint8_t>(privateFileId >> 8), static_cast<std::uint8_t>(privateFileId)};
    std::uint16_t dataLength = 4;
    if (e != nullptr) {
        data[dataLength++] = static_cast<std::uint8_t>(eLength);
        std::memcpy(data + dataLength, e, eLength);
        dataLength = static_cast<std::uint16_t>(dataLength + eLength);
    }
    // Filled before the card is asked, so running out of memory here cannot leave a new key pair
    // behind. Without a caller's exponent the command carries none, and 01 00 01 is reported.
    if (exponentOut != nullptr && !(e != nullptr ? exponentOut->Assign(e, eLength) : exponentOut->Assign(kF4, 3)))
        return SC_E_NO_MEMORY;

    rv = SendCommand(0x00, 0x46, 0x00, 0x00, data, dataLength);
    if (rv == scStatusFromSw(0x6A80))
        return SC_E_INVALID_KEY_LENGTH;
    if (rv == scStatusFromSw(0x6A81))
        return SC_E_KEY_ALREADY_INITIALIZED;
    if (rv == scStatusFromSw(0x6A88))
        return SC_E_INVALID_FILE_TYPE;
    if (rv != SC_OK || modulusOut == nullptr)
        return rv;

    // The read command names no file, so the public file must be selected first. From here on, an
    // error no longer means that generation failed: the pair is already on the card.
    rv = SelectEf(publicFileId, nullptr);
    if (rv != SC_OK)
        return rv;
    std::uint32_t modulusLength = bits / 8;
    std::uint8_t *storage = modulusOut->ResizeData(modulusLength, false);
    if (storage == nullptr)
        return SC_E_NO_MEMORY;
    rv = ReadPublicKey(&modulusLength, nullptr, storage, nullptr, nullptr);
    // The buffer was sized for bits / 8 bytes; this sets it to the length actually read, as
    // leading zeros are dropped.
    if (rv == SC_OK && !modulusOut->Resize(modulusLength, true))
        rv = SC_E_NO_MEMORY;
    return rv;
}

// Writes a private key in one of two forms: five CRT components, or modulus and private exponent.
// CRT is preferred when complete. The other form is used when CRT parts are missing, the public
// exponent exceeds 256 bits, or the file turns out not to take CRT components.
ScStatus SCCard_CosmopolIC::ImportPrivateKey(const SCRsaPrivateKey &key, std::uint16_t fileId, int reference,
                                             std::uint32_t flags, const SCCardProfile *profile, int,
                                             int templateOption)
{
    SCCardInfo info;
    ScStatus rv = GetCardInfo(&info);
    if (rv < 0)
        return rv;
    if ((info.algorithms & 0x4) == 0)
        return SC_E_UNSUPPORTED_FEATURE;
    struct Component {
        std::uint8_t id;
        const std::uint8_t *value;
        std::uint32_t bits;
    };
    // In the order the card takes them.
    const Component crt[] = {{0x21, key.p, key.pBits},
                             {0x22, key.q, key.qBits},
                             {0x23, key.qInv, key.qInvBits},
                             {0x24, key.dP, key.dPBits},
                             {0x25, key.dQ, key.dQBits}};
    const Component plain[] = {{kModulus, key.modulus, key.modulusBits},
                               {kPrivateExponent, key.privateExponent, key.privateExponentBits}};
    const auto given = [](const Component &c) { return c.value != nullptr && c.bits != 0; };
    const bool crtComplete = std::all_of(std::begin(crt), std::end(crt), given);
    const bool plainComplete = std::all_of(std::begin(plain), std::end(plain), given);
    const auto empty = [](const Component &c) { return c.value == nullptr && c.bits == 0; };
    // A key with nothing set at all gets its own result, 248, which is positive and so passes a
    // check for negative errors. A partly filled key ends in SC_E_INSUFFICIENT_DATA below.
    if (std::all_of(std::begin(crt), std::end(crt), empty) && std::all_of(std::begin(plain), std::end(plain), empty) &&
        key.publicExponent == nullptr && key.publicExponentBits == 0)
        return kNoKeyMaterial;
    if (!crtComplete && !plainComplete)
        return SC_E_INSUFFICIENT_DATA;
    const bool crtForm = crtComplete && key.publicExponentBits <= kMaxCrtExponentBits;
    // The other form needs the modulus and the private exponent.
    if (!crtForm && !plainComplete)
        return SC_E_INSUFFICIENT_DATA;
    if (reference > 0xFF)
        return SC_E_BAD_PARAMS;
    int kind = crtForm ? SC_FILE_TYPE_RSA_PRIVATE : SC_FILE_TYPE_RSA_OTHER;
    // A negative reference becomes 0xFF, the value CreateKeyFile reads as no reference.
    const std::uint8_t keyRef = reference < 0 ? kNoReference : static_cast<std::uint8_t>(reference);

    SCCardTransaction transaction(*this, true);
    rv = SC_OK;
    // 0xFFFF means that the caller has already selected the file, so nothing is selected or
    // created.
    if (fileId != kCurrentFile) {
        rv = SelectEf(fileId, nullptr);
        if (rv == SC_E_FILE_NOT_FOUND) {
            // A missing file is created just when a profile is given; a templateOption of -1
            // forbids it.
            if (profile == nullptr || templateOption == -1)
                return SC_E_BAD_PARAMS;
            const std::uint32_t accessTemplate = static_cast<std::uint32_t>(templateOption);
            rv = CreateKeyFile(kind, key.modulusBits, fileId, flags, accessTemplate, profile, keyRef, nullptr);
            // A CRT key file the options refuse is made in the other form.
            if (rv == SC_E_INVALID_FILE_TYPE && crtForm && plainComplete) {
                kind = SC_FILE_TYPE_RSA_OTHER;
                rv = CreateKeyFile(kind, key.modulusBits, fileId, flags, accessTemplate, profile, keyRef, nullptr);
            }
            if (rv == SC_OK)
                rv = SelectEf(fileId, nullptr);
        }
        // An invalid file type is let through on purpose: the CRT writes are then skipped and the
        // modulus and private exponent are tried below.
        if (rv != SC_OK && rv != SC_E_INVALID_FILE_TYPE)
            return rv;
    }
    if (rv == SC_OK && kind == SC_FILE_TYPE_RSA_PRIVATE) {
        for (const Component &c : crt) {
            rv = WriteKeyComponent(SC_FILE_TYPE_RSA_PRIVATE, c.id, c.value, bytesOf(c.bits));
            if (rv != SC_OK)
                break;
        }
    }
    // Also reached after a CRT write was refused with 0x6981, as with an existing file of the
    // other kind. If the modulus or private exponent is missing, the refusal itself is returned.
    if (kind == SC_FILE_TYPE_RSA_OTHER || rv == SC_E_INVALID_FILE_TYPE) {
        if (!plainComplete)
            return rv;
        rv = WriteKeyComponent(SC_FILE_TYPE_RSA_OTHER, kModulus, key.modulus, bytesOf(key.modulusBits));
        if (rv == SC_OK)
            rv = WriteKeyComponent(SC_FILE_TYPE_RSA_OTHER, kPrivateExponent, key.privateExponent,
                                   bytesOf(key.privateExponentBits));
    }
    return rv;
}

ScStatus SCCard_CosmopolIC::ImportPublicKey(const std::uint8_t *modulus, std::uint32_t modulusBits,
                                            const std::uint8_t *exponent, std::uint32_t exponentBits,
                                            std::uint16_t fileId, std::uint32_t flags, const SCCardProfile *profile)
{
    // The short form sets no reference and no option flags; its flags argument is passed on as the
    // access template.
    return ImportPublicKey(modulus, modulusBits, exponent, exponentBits, fileId, kNoReference, 0, flags, profile);
}

ScStatus SCCard_CosmopolIC::ImportPublicKey(const std::uint8_t *modulus, std::uint32_t modulusBits,
                                            const std::uint8_t *exponent, std::uint32_t exponentBits,
                                            std::uint16_t fileId, std::uint8_t reference, std::uint32_t flags,
                                            std::uint32_t accessTemplate, const SCCardProfile *profile)
{
    if (modulus == nullptr || exponent == nullptr || modulusBits == 0 || exponentBits == 0)
        return SC_E_INSUFFICIENT_DATA;
    // At most 128 bits, so the exponent takes no more than 16 bytes and goes in a single command.
    if (exponentBits > kMaxPublicExponentBits)
        return SC_E_UNSUPPORTED_EXPONENT;
    SCCardTransaction transaction(*this, true);
    if (fileId != kCurrentFile) {
        ScStatus rv = SelectEf(fileId, nullptr);
        if (rv == SC_E_FILE_NOT_FOUND) {
            // As in the private import, creation needs a profile, and a template of 0xFFFFFFFF
            // forbids it.
            if (profile == nullptr || accessTemplate == 0xFFFFFFFFu)
                return SC_E_BAD_PARAMS;
            rv = CreateKeyFile(SC_FILE_TYPE_RSA_PUBLIC, modulusBits, fileId, flags, accessTemplate, profile, reference,
                               nullptr);
            if (rv == SC_OK)
                rv = SelectEf(fileId, nullptr);
        }
        // Unlike the private import there is no second form to fall back on, so a wrong file type
        // ends the import here.
        if (rv != SC_OK)
            return rv;
    }
    // The modulus goes first, and the exponent is sent just after it was accepted; a refused
    // exponent leaves the modulus already written.
    const ScStatus rv = WriteKeyComponent(SC_FILE_TYPE_RSA_PUBLIC, kModulus, modulus, bytesOf(modulusBits));
    if (rv != SC_OK)
        return rv;
    return WriteKeyComponent(SC_FILE_TYPE_RSA_PUBLIC, kPublicExponent, exponent, bytesOf(exponentBits));
}
