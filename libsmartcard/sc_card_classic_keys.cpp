// The key objects of SCCard_ClassIC: private and secret keys as BS
// objects, RSA key generation and import, and public keys in a record
// file (record 10 the modulus, record 11 the exponent).
#include "libsmartcard/sc_card_classic.h"

#include "libsmartcard/sc_bytebuffer.h"
#include "libsmartcard/sc_filehdr_classic.h"
#include "libsmartcard/sc_profile.h"

#include "libutils/src/vidid.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr std::uint8_t kNone = 0xFF;
constexpr std::uint8_t kModulusRecord = 0x10;
constexpr std::uint8_t kExponentRecord = 0x11;
constexpr std::uint32_t kMaxComponent = 251;
constexpr std::uint32_t kSmReserve = 24;
constexpr std::uint32_t kMaxPublicKeyHeader = 40;
constexpr std::uint8_t kObjectDescription = 0x01;
constexpr std::uint32_t kNotGiven = 0xFFFFFFFF;
constexpr int kMaxRecordRounds = 64;
constexpr ScStatus kNoKeyMaterial = 248;

bool isRsaComponentType(std::uint32_t type)
{
    return type == 0x4020 || type == 0x4021 || (type >= 0x4030 && type <= 0x4036);
}

// The seven access bytes of a key object from the access flags.
ScStatus keyAccessBytes(std::uint32_t type, std::uint32_t flags, const SCCardProfile *profile,
                        std::uint8_t (&access)[7])
{
    if ((flags & 0x80000000u) != 0)
        return SC_E_BAD_PARAMS;
    const std::uint32_t rule = flags & ~(1u << 27);
    const auto ac = [&](int group) { return SelectTemplateReference(group, rule, profile); };
    if (isRsaComponentType(type)) {
        const std::uint8_t a[7] = {ac(2), ac(1), kNone, kNone, kNone, ac(3), ac(1)};
        std::copy(a, a + 7, access);
        return SC_OK;
    }
    switch (type) {
    case 0x0000:
    case 0x1000:
    case 0x2000:
    case 0x2001:
    case 0x3010:
    case 0x5020:
    case 0x12001: {
        const std::uint8_t a[7] = {0x00, ac(1), kNone, kNone, kNone, ac(3), kNone};
        std::copy(a, a + 7, access);
        return SC_OK;
    }
    default:
        return SC_E_BAD_PARAMS;
    }
}

std::uint32_t bytesOf(std::uint32_t bits)
{
    return (bits + 7) / 8;
}

}  // namespace

ScStatus SCCard_ClassIC::CreateKeyFile(int type, std::uint32_t bits, std::uint16_t fileId, std::uint32_t flags,
                                       const SCCardProfile *profile, std::uint8_t reference, SCFileHeader **header)
{
    if (header != nullptr)
        *header = nullptr;
    if (type == SC_FILE_TYPE_RSA_PUBLIC)
        return CreatePublicKeyFile(bits, 0, fileId, flags, profile, header);
    if (type != SC_FILE_TYPE_RSA_PRIVATE && type != SC_FILE_TYPE_RSA_OTHER && type != SC_FILE_TYPE_SYMMETRIC)
        return SC_E_INVALID_FILE_TYPE;
    if (reference == kNone)
        return SC_E_BAD_PARAMS;
    const bool rsa = type != SC_FILE_TYPE_SYMMETRIC;
    if (rsa ? bits < 1024 || bits > 2048 || bits % 256 != 0 : bits != 64 && bits != 128 && bits != 192)
        return SC_E_UNSUPPORTED_KEY_LENGTH;

    const bool crt = rsa && (flags & 0x100) == 0;
    const bool exportable = (flags & 0x4) != 0;
    std::uint32_t creation = 0x5020, valueLength = bytesOf(bits), space = bits / 8 + 50;
    std::uint8_t d = 0x03;
    if (crt) {
        creation = 0x4030;
        valueLength = (bits / 2 + 7) / 8;
        space = bits / 32 * 5 + 260;
        d = exportable ? 0x89 : 0x0D;
    } else if (rsa) {
        creation = 0x4020;
        space = bits / 8 * 2 + 104;
        d = exportable ? 0x88 : 0x0C;
    }
    const ScStatus free = ReadFreeMemory();
    m_freeMemory = -1;
    if (free >= 0 && static_cast<std::uint32_t>(free) < space)
        return SC_E_NO_SPACE_ON_CARD;
    std::uint8_t access[7];
    ScStatus rv = keyAccessBytes(creation, flags, profile, access);
    if (rv != SC_OK)
        return rv;
    // The object starts as zeros of its length; generation or import fills it.
    std::unique_ptr<SCFileHeader, void (*)(SCFileHeader *)> object(
        header != nullptr ? CreateFileHeader(false) : nullptr, ReleaseHeader);
    if (header != nullptr && object == nullptr)
        return SC_E_NO_MEMORY;
    rv = CreateBsObject(reference, creation, nullptr, valueLength, access, d, kNone, 0x00, kNone, nullptr, object.get(),
                        0);
    if (rv == SC_OK && header != nullptr)
        *header = object.release();
    return rv;
}

ScStatus SCCard_ClassIC::DeleteKeyObjects(std::uint8_t reference)
{
    const ScStatus rv = DeleteBsObject(static_cast<std::uint16_t>(0x3000 | reference), 0);
    if (rv != SC_E_NO_REFERENCED_DATA)
        return rv;
    return DeleteBsObject(static_cast<std::uint16_t>(0x2000 | reference), 0);
}

ScStatus SCCard_ClassIC::WriteSymmetricKey(std::uint8_t reference, const std::uint8_t *key, std::uint32_t length,
                                           int usage)
{
    if (usage != 2)
        return SC_E_UNSUPPORTED_FEATURE;
    const std::uint8_t access[7] = {0x00, reference, kNone, kNone, kNone, reference, kNone};
    return CreateBsObject(reference, 0x2000, key, length, access, kNone, kNone, kNone, kNone, nullptr, nullptr, 0);
}

ScStatus SCCard_ClassIC::GenerateKeyPair(std::uint32_t bits, std::uint16_t keyReference16, std::uint16_t publicFileId,
                                         int reference, std::uint32_t exponentBits, const std::uint8_t *exponent,
                                         SCByteBuffer *modulusOut, SCByteBuffer *exponentOut)
{
    if (bits < 512 || bits > 2048 || bits % 32 != 0)
        return SC_E_UNSUPPORTED_KEY_LENGTH;
    std::uint32_t exponentLength = exponent != nullptr ? bytesOf(exponentBits) : 0;
    if (exponent != nullptr) {
        while (exponentLength > 0 && *exponent == 0) {
            ++exponent;
            --exponentLength;
        }
        if (exponentLength == 0 || exponentLength > 32)
            return SC_E_UNSUPPORTED_EXPONENT;
        if ((exponent[exponentLength - 1] & 1) == 0)
            return SC_E_INVALID_EXPONENT;
        // 65537 is the card's own choice.
        static const std::uint8_t f4[3] = {0x01, 0x00, 0x01};
        if (exponentLength == 3 && std::memcmp(exponent, f4, 3) == 0)
            exponentLength = 0;
    }
    const std::uint8_t high = static_cast<std::uint8_t>(keyReference16 >> 8);
    std::uint8_t data[8] = {high != 0 && reference >= 0 ? high : std::uint8_t{0x30},
                            reference >= 0 ? static_cast<std::uint8_t>(reference)
                                           : static_cast<std::uint8_t>(keyReference16),
                            static_cast<std::uint8_t>(publicFileId >> 8),
                            static_cast<std::uint8_t>(publicFileId),
                            0x00,
                            0x00};
    std::uint16_t length = 6;
    if (exponentLength != 0) {
        std::uint32_t significant = exponentLength * 8;
        for (std::uint8_t top = exponent[0]; (top & 0x80) == 0; top = static_cast<std::uint8_t>(top << 1))
            --significant;
        data[6] = static_cast<std::uint8_t>(significant >> 8);
        data[7] = static_cast<std::uint8_t>(significant);
        length = 8;
    }

    SCCardTransaction transaction(*this, true);
    ScStatus rv = SendCommand(0x00, 0x46, 0x00, 0x00, data, length);
    m_freeMemory = -1;
    if (rv == scStatusFromSw(0x6A80)) {
        // The other form of the key object.
        if (data[0] >= 0x30 && data[0] <= 0x34)
            data[0] = 0x20;
        else if (data[0] == 0x20 || data[0] == 0x21)
            data[0] = 0x30;
        else
            return SC_E_INVALID_KEY_LENGTH;
        rv = SendCommand(0x00, 0x46, 0x00, 0x00, data, length);
        if (rv == scStatusFromSw(0x6A80))
            return SC_E_INVALID_KEY_LENGTH;
    }
    if (rv == scStatusFromSw(0x6984))
        return SC_E_NO_REFERENCED_DATA;
    if (rv == scStatusFromSw(0x6A81))
        return SC_E_INVALID_FILE_TYPE;
    if (rv != SC_OK || (modulusOut == nullptr && exponentOut == nullptr))
        return rv;

    rv = SelectEf(publicFileId, nullptr);
    if (rv != SC_OK)
        return rv;
    std::uint8_t modulus[256], publicExponent[32];
    std::uint32_t modulusLength = bits / 8;
    std::uint32_t publicExponentLength = exponentLength != 0 ? exponentLength : 3;
    rv = ReadPublicKey(&modulusLength, &publicExponentLength, modulus, publicExponent, nullptr);
    if (rv != SC_OK)
        return rv;
    if ((modulusOut != nullptr && !modulusOut->Assign(modulus, modulusLength)) ||
        (exponentOut != nullptr && !exponentOut->Assign(publicExponent, publicExponentLength)))
        return SC_E_NO_MEMORY;
    return SC_OK;
}

ScStatus SCCard_ClassIC::ImportPrivateKey(const SCRsaPrivateKey &key, std::uint16_t, int reference, std::uint32_t flags,
                                          const SCCardProfile *profile, int, int)
{
    SCCardInfo info;
    const ScStatus capabilities = GetCardInfo(&info);
    if (capabilities < 0)
        return capabilities;
    if ((info.algorithms & 0x4) == 0)
        return SC_E_UNSUPPORTED_FEATURE;
    struct Component {
        std::uint32_t type;
        const std::uint8_t *value;
        std::uint32_t bits;
    };
    const Component crt[] = {{0x4030, key.p, key.pBits},
                             {0x4031, key.q, key.qBits},
                             {0x4032, key.dP, key.dPBits},
                             {0x4033, key.dQ, key.dQBits},
                             {0x4034, key.qInv, key.qInvBits}};
    const Component plain[] = {{0x4020, key.modulus, key.modulusBits},
                               {0x4021, key.privateExponent, key.privateExponentBits}};
    const auto complete = [](const Component *parts, int count) {
        return std::all_of(parts, parts + count, [](const Component &c) { return c.value != nullptr && c.bits != 0; });
    };
    const bool useCrt = complete(crt, 5);
    if (!useCrt && !complete(plain, 2)) {
        const bool nothing =
            std::none_of(std::begin(crt), std::end(crt), [](const Component &c) { return c.value; }) &&
            std::none_of(std::begin(plain), std::end(plain), [](const Component &c) { return c.value; });
        return nothing ? kNoKeyMaterial : SC_E_INSUFFICIENT_DATA;
    }
    if (reference < 0 || reference == kNone || flags == kNotGiven || profile == nullptr || (flags & 0x80000000u) != 0)
        return SC_E_BAD_PARAMS;
    const Component *parts = useCrt ? crt : plain;
    const int count = useCrt ? 5 : 2;
    std::uint32_t needed = useCrt ? 235 : 94;
    for (int i = 0; i < count; ++i)
        needed += bytesOf(parts[i].bits);

    SCCardTransaction transaction(*this, true);
    const ScStatus free = ReadFreeMemory();
    m_freeMemory = -1;
    if (free >= 0 && static_cast<std::uint32_t>(free) < needed)
        return SC_E_NO_SPACE_ON_CARD;
    std::uint8_t access[7];
    ScStatus rv = keyAccessBytes(parts[0].type, flags, profile, access);
    if (rv != SC_OK)
        return rv;
    const std::uint8_t ref = static_cast<std::uint8_t>(reference);
    for (int i = 0; i < count && rv == SC_OK; ++i)
        rv = CreateBsObject(ref, parts[i].type, parts[i].value, bytesOf(parts[i].bits), access, kNone, kNone, 0x00,
                            kNone, nullptr, nullptr, 0);
    if (rv != SC_OK)
        DeleteKeyObjects(ref);
    return rv;
}

ScStatus SCCard_ClassIC::CreatePublicKeyFile(std::uint32_t modulusBits, std::uint32_t exponentBits,
                                             std::uint16_t fileId, std::uint32_t flags, const SCCardProfile *profile,
                                             SCFileHeader **header)
{
    if (header != nullptr)
        *header = nullptr;
    const std::uint32_t size =
        bytesOf(modulusBits != 0 ? modulusBits : 2048) + bytesOf(exponentBits != 0 ? exponentBits : 256) + 10;
    const ScStatus free = GetFreeMemory();
    if (free >= 0 && static_cast<std::uint32_t>(free) < size)
        return SC_E_NO_SPACE_ON_CARD;
    std::unique_ptr<SCFileHeader_ClassIC> fcp(new (std::nothrow) SCFileHeader_ClassIC(true));
    if (fcp == nullptr)
        return SC_E_NO_MEMORY;
    if (!fcp->SetFileType(SC_FILE_TYPE_LINEAR_VARIABLE) || !fcp->SetFileId(fileId) ||
        !fcp->SetFileSize(static_cast<std::uint16_t>(size)) || !fcp->SetTag(0x85, &kObjectDescription, 1))
        return SC_E_NO_MEMORY;
    ScStatus rv = fcp->ApplyAccessTemplate(flags, profile);
    if (rv != SC_OK)
        return rv;
    std::uint8_t encoded[kMaxPublicKeyHeader];
    rv = createFromHeader(encoded, fcp->EncodeSorted(encoded, sizeof encoded));
    if (rv != SC_OK || header == nullptr)
        return rv;
    return SelectEf(fileId, header);
}

ScStatus SCCard_ClassIC::WriteKeyComponent(std::uint8_t identifier, const std::uint8_t *value, std::uint32_t length)
{
    if (length > kMaxComponent)
        return SC_E_TOO_MUCH_DATA;
    if (identifier != kModulusRecord && identifier != kExponentRecord)
        return SC_E_BAD_PARAMS;
    std::uint8_t record[4 + kMaxComponent];
    record[0] = identifier;
    record[1] = static_cast<std::uint8_t>(length + 2);
    record[2] = static_cast<std::uint8_t>(length + 1);
    record[3] = 0x00;
    if (length != 0)
        std::memcpy(record + 4, value, length);
    const std::uint32_t total = length + 4;
    SCCardTransaction transaction(*this, true);
    std::uint32_t block = std::min<std::uint32_t>(GetConnectedReader()->GetMaxCommandLength(), 255);
    if (IsSecureMessagingActive() && block > 128)
        block -= kSmReserve;
    const std::uint8_t number = identifier == kModulusRecord ? 1 : 2;
    if (total <= block) {
        const ScStatus rv = UpdateRecord(number, record, static_cast<std::uint16_t>(total));
        return rv == scStatusFromSw(0x6A83) ? AppendRecord(record, static_cast<std::uint16_t>(total)) : rv;
    }
    std::uint32_t sent = 0;
    ScStatus rv = SC_OK;
    while (rv == SC_OK && sent < total) {
        const std::uint32_t part = std::min(block, total - sent);
        const bool last = sent + part == total;
        rv = SendCommand(last ? 0x00 : 0x10, 0xDC, number, 0x04, record + sent, static_cast<std::uint16_t>(part));
        sent += part;
    }
    return rv == scStatusFromSw(0x6A83) ? SC_E_TOO_MUCH_DATA : rv;
}

ScStatus SCCard_ClassIC::ReadKeyRecord(std::uint8_t identifier, std::uint8_t *buffer, std::uint32_t *length)
{
    VIDID_ASSERT_TEXT(length != nullptr, "maxlen");
    SCCardTransaction transaction(*this, true);
    std::uint32_t le = std::min<std::uint32_t>(GetConnectedReader()->GetMaxResponseLength(), 256);
    if (IsSecureMessagingActive())
        le = le > kSmReserve ? le - kSmReserve : 0;
    le = std::max<std::uint32_t>(le, 4);
    const std::uint32_t capacity = buffer != nullptr ? *length : 0;
    bool first = true;
    std::uint32_t declared = 0, seen = 0, valueLength = 0;
    for (int round = 0; round < kMaxRecordRounds; ++round) {
        std::uint8_t block[256];
        std::uint16_t received = static_cast<std::uint16_t>(le);
        const ScStatus rv = ExchangeApdu(0x00, 0xB2, identifier, 0x00, nullptr, 0, block, &received);
        if (rv != SC_OK)
            return rv;
        const std::uint16_t sw = GetLastSw();
        if (sw == 0x6A83)
            return SC_E_NO_REFERENCED_DATA;
        if ((sw >> 8) == 0x6C) {
            le = (sw & 0xFF) != 0 ? sw & 0xFF : 256;
            continue;
        }
        const bool more = sw == 0x6310;
        if (sw != 0x9000 && sw != 0x6282 && !more)
            return scStatusFromSw(sw);
        // A card that announces more must send some.
        if (more && received == 0)
            return SC_E_INVALID_DATA_FORMAT;
        const std::uint8_t *part = block;
        std::uint32_t n = received;
        if (first) {
            if (n < 4 || part[0] != identifier || part[2] != static_cast<std::uint8_t>(part[1] - 1) ||
                part[3] != 0x00 || part[1] == 1)
                return SC_E_INVALID_DATA_FORMAT;
            // The value follows identifier, n, n - 1 and 00; n 00 stands for 256.
            declared = (part[1] == 0 ? 256u : part[1]) - 2u;
            part += 4;
            n -= 4;
            first = false;
        }
        const std::uint32_t take = std::min(n, declared - seen);
        for (std::uint32_t i = 0; i < take; ++i) {
            if (valueLength == 0 && part[i] == 0)
                continue;
            if (valueLength < capacity)
                buffer[valueLength] = part[i];
            ++valueLength;
        }
        seen += take;
        if (!more || seen >= declared)
            break;
    }
    if (first)
        return SC_E_COMM_FAILED;
    const bool shortBuffer = buffer != nullptr && valueLength > capacity;
    *length = valueLength;
    return shortBuffer ? SC_E_INSUFFICIENT_BUFFER : SC_OK;
}

ScStatus SCCard_ClassIC::ReadPublicKey(std::uint32_t *modulusLength, std::uint32_t *exponentLength,
                                       std::uint8_t *modulus, std::uint8_t *exponent, int *state)
{
    VIDID_ASSERT_TEXT(modulusLength != nullptr || exponentLength != nullptr, "maxlen");
    if (state != nullptr)
        *state = -1;
    SCCardTransaction transaction(*this, true);
    const auto read = [&](std::uint8_t identifier, std::uint8_t *buffer, std::uint32_t *length) {
        const ScStatus rv = ReadKeyRecord(identifier, buffer, length);
        if (rv == SC_E_NO_REFERENCED_DATA || (rv == SC_OK && *length == 0)) {
            if (state != nullptr)
                *state = 0;
            return SC_E_KEY_CONTAINS_NO_DATA;
        }
        return rv;
    };
    if (exponentLength != nullptr) {
        const ScStatus rv = read(kExponentRecord, exponent, exponentLength);
        if (rv != SC_OK)
            return rv;
    }
    return modulusLength != nullptr ? read(kModulusRecord, modulus, modulusLength) : SC_OK;
}

ScStatus SCCard_ClassIC::ImportPublicKey(const std::uint8_t *modulus, std::uint32_t modulusBits,
                                         const std::uint8_t *exponent, std::uint32_t exponentBits, std::uint16_t fileId,
                                         std::uint32_t flags, const SCCardProfile *profile)
{
    if (modulus == nullptr || modulusBits == 0 || exponent == nullptr || exponentBits == 0)
        return SC_E_INSUFFICIENT_DATA;
    SCCardTransaction transaction(*this, true);
    bool created = false;
    if (fileId != 0xFFFF) {
        ScStatus rv = SelectEf(fileId, nullptr);
        if (rv == SC_E_FILE_NOT_FOUND) {
            if (profile == nullptr || flags == kNotGiven)
                return SC_E_BAD_PARAMS;
            rv = CreatePublicKeyFile(modulusBits, exponentBits, fileId, flags, profile, nullptr);
            if (rv == SC_OK) {
                created = true;
                rv = SelectEf(fileId, nullptr);
            }
        }
        if (rv != SC_OK) {
            if (created)
                DeleteChildFile(fileId);
            return rv;
        }
    }
    ScStatus rv = WriteKeyComponent(kModulusRecord, modulus, bytesOf(modulusBits));
    if (rv == SC_OK)
        rv = WriteKeyComponent(kExponentRecord, exponent, bytesOf(exponentBits));
    if (rv != SC_OK && created)
        DeleteChildFile(fileId);
    return rv;
}
