// Access conditions of the CosmopolIC file header: the eight bytes of tag
// 86 read into security references, and built from access templates.
#include "libsmartcard/sc_filehdr_cosmopolic.h"

#include "libsmartcard/sc_profile.h"

#include <initializer_list>

namespace {

constexpr std::uint32_t TAG_ACCESS = 0x86;
constexpr std::uint16_t kAccessLength = 8;
constexpr std::uint8_t kAlways = 0x00;
constexpr std::uint8_t kNever = 0xFF;
constexpr std::uint8_t kPinCondition = 0x20;
constexpr std::uint8_t kPinCombination = 0x28;
constexpr std::uint8_t kKeyCondition = 0x40;

// The card's PIN numbers, the low three bits of a profile's references.
constexpr std::uint8_t kUserPin = 1;
constexpr std::uint8_t kOneTimePin = 2;
constexpr std::uint8_t kSoPin = 4;

// Template bit groups: the lowest bit of each operation's group (always);
// 4 bits above it the user PIN, 8 bits above it the SO PIN.
constexpr int kReadShift = 0;
constexpr int kUpdateShift = 1;
constexpr int kUseShift = 2;
constexpr int kDeleteShift = 3;
constexpr std::uint32_t kBitUserPin = 1u << 5 | 1u << 6;
constexpr std::uint32_t kBitUseWithUserPin = 1u << 6;
constexpr std::uint32_t kBitUseAlways = 1u << 2;
constexpr std::uint32_t kBitOneTimePin = 1u << 27;

// Answers of accessByte other than a byte number.
constexpr int kEmpty = 0;
constexpr int kGranted = -1;      // always, without a byte
constexpr int kAnyOperation = -2; // the first reference of bytes 2 to 7

// The access byte (first = 1) that rules an operation on a file type.
int accessByte(std::uint32_t operation, std::uint16_t type, bool keyFile)
{
    if (keyFile) {
        switch (operation) {
        case SC_AC_OP_READ:
            return type == SC_FILE_TYPE_RSA_PUBLIC || type == SC_FILE_TYPE_COSMOPOLIC_KEY122 ? kGranted : kEmpty;
        case SC_AC_OP_UPDATE:
            return 1;
        case SC_AC_OP_SIGN:
            return 4;
        case SC_AC_OP_VERIFY_ENCIPHER:
            return 5;
        case SC_AC_OP_SYMMETRIC_KEY:
            return 3;
        case SC_AC_OP_DECIPHER:
            return 2;
        case SC_AC_OP_SECURITY_OPERATION:
            return kAnyOperation;
        default:
            return kEmpty;
        }
    }
    switch (type) {
    case SC_FILE_TYPE_DIRECTORY:
        switch (operation) {
        case SC_AC_OP_READ:
            return 3;
        case SC_AC_OP_CREATE_EF:
        case SC_AC_OP_CREATE_FILE:
        case SC_AC_OP_CREATE_DF:
            return 1;
        case SC_AC_OP_DELETE_CHILD:
            return 4;
        case SC_AC_OP_WRITE_KEY:
            return 2;
        default:
            return kEmpty;
        }
    case SC_FILE_TYPE_TRANSPARENT:
    case SC_FILE_TYPE_LINEAR_VARIABLE: {
        const bool records = type == SC_FILE_TYPE_LINEAR_VARIABLE;
        switch (operation) {
        case SC_AC_OP_READ:
            return 3;
        case SC_AC_OP_UPDATE:
            return 2;
        case SC_AC_OP_WRITE:
            return 4;
        case SC_AC_OP_APPEND_RECORD:
            return records ? 1 : kEmpty;
        case SC_AC_OP_UPDATE_SECOND:
            return records ? kEmpty : 1;
        default:
            return kEmpty;
        }
    }
    default:
        return kEmpty;
    }
}

// The references one access byte grants, in order.
struct ByteReferences {
    std::uint16_t references[3] = {};
    int count = 0;
};

ByteReferences byteReferences(std::uint8_t b)
{
    ByteReferences out;
    if (b == kAlways) {
        out.references[out.count++] = SC_AC_ALWAYS;
        return out;
    }
    if (b == kNever)
        return out;
    switch (b & 0x60) {
    case 0x20:
        for (std::uint8_t pin : {kUserPin, kOneTimePin, kSoPin})
            if ((b & pin) != 0)
                out.references[out.count++] = static_cast<std::uint16_t>(SC_AC_PIN | pin);
        break;
    case 0x40:
        out.references[out.count++] = static_cast<std::uint16_t>(SC_AC_KEY | (b & 0x1F));
        break;
    case 0x60:
        out.references[out.count++] = static_cast<std::uint16_t>(SC_AC_OTHER | (b & 0x1F));
        break;
    default:
        break;
    }
    return out;
}

// The profile's references as the card numbers them.
struct References {
    std::uint8_t user, so, oneTime, sysKey;
    bool userUsed, soUsed, oneTimeUsed, sysKeyUsed;
};

References referencesOf(const SCCardProfile *profile)
{
    static const SCCardProfile none;
    const SCCardProfile &p = profile != nullptr ? *profile : none;
    References r{p.GetUserPinRef(), p.GetSoPinRef(), p.GetOtPinRef(), p.GetSysKeyRef(), false, false, false, false};
    r.userUsed = r.user != SC_PD_UNUSED;
    r.soUsed = r.so != SC_PD_UNUSED;
    r.oneTimeUsed = r.oneTime != SC_PD_UNUSED;
    r.sysKeyUsed = r.sysKey != SC_PD_UNUSED;
    return r;
}

// A used user or SO PIN reference must name the card's PIN of that role.
bool fitsCard(const References &r, bool oneTime)
{
    return (!r.userUsed || (r.user & 7) == kUserPin) && (!r.soUsed || (r.so & 7) == kSoPin) &&
           (!oneTime || !r.oneTimeUsed || (r.oneTime & 7) == kOneTimePin);
}

// The access byte of one operation's bit group (always, user PIN, SO PIN).
ScStatus groupByte(std::uint32_t accessTemplate, int shift, const References &r, std::uint8_t *out)
{
    const std::uint32_t group = accessTemplate >> shift;
    if ((group & 0x001) != 0) {
        *out = kAlways;
        return SC_OK;
    }
    const bool user = (group & 0x010) != 0, so = (group & 0x100) != 0;
    if (!user && !so) {
        *out = kNever;
        return SC_OK;
    }
    if ((user && !r.userUsed) || (so && !r.soUsed))
        return SC_E_BAD_PARAMS;
    std::uint8_t b = kPinCondition;
    if (user)
        b |= r.user & 7;
    if (so)
        b |= r.so & 7;
    *out = b;
    return SC_OK;
}

using AccessBytes = std::uint8_t[kAccessLength];

void fill(AccessBytes &out, std::initializer_list<std::uint8_t> bytes)
{
    int i = 0;
    for (std::uint8_t b : bytes)
        out[i++] = b;
}

// Elementary files: update, update, read, update (records: update, update,
// read, delete), then nothing.
ScStatus fileBytes(std::uint32_t accessTemplate, const References &r, bool records, AccessBytes &out)
{
    if ((accessTemplate & 0x80000000u) != 0)
        return SC_E_UNKNOWN_AC_TEMPLATE;
    std::uint8_t read = kNever, update = kNever, remove = kNever;
    ScStatus rv = groupByte(accessTemplate, kReadShift, r, &read);
    if (rv == SC_OK)
        rv = groupByte(accessTemplate, kUpdateShift, r, &update);
    if (rv == SC_OK && records)
        rv = groupByte(accessTemplate, kDeleteShift, r, &remove);
    if (rv != SC_OK)
        return rv;
    fill(out, {update, update, read, records ? remove : update, kNever, kNever, kNever, kNever});
    return SC_OK;
}

ScStatus directoryBytes(std::uint32_t accessTemplate, const References &r, AccessBytes &out)
{
    if ((accessTemplate & 0x80000000u) == 0) {
        std::uint8_t b1 = 0, b2 = 0, b3 = 0, b4 = 0;
        ScStatus rv = groupByte(accessTemplate, kReadShift, r, &b3);
        if (rv == SC_OK)
            rv = groupByte(accessTemplate, kUpdateShift, r, &b1);
        if (rv == SC_OK)
            rv = groupByte(accessTemplate, kUseShift, r, &b2);
        if (rv == SC_OK)
            rv = groupByte(accessTemplate, kDeleteShift, r, &b4);
        if (rv != SC_OK)
            return rv;
        if (!r.userUsed && !r.soUsed) {
            fill(out, {b1, b2, b3, b4, kNever, kNever, kNever, kNever});
            return SC_OK;
        }
        std::uint8_t pins = kPinCondition;
        if (r.soUsed)
            pins |= r.so & 7;
        if (r.userUsed)
            pins |= r.user & 7;
        fill(out, {b1, b2, b3, b4, pins, kAlways, kAlways, kNever});
        return SC_OK;
    }
    // The system key stands in for the SO PIN only when no PIN is used.
    const bool sysKeyUsed = r.sysKeyUsed && !r.userUsed && !r.soUsed;
    const std::uint8_t k = static_cast<std::uint8_t>(kKeyCondition | (r.sysKey & 0x1F));
    const auto administrator = [&](std::uint8_t *p) {
        if (r.soUsed)
            *p = static_cast<std::uint8_t>(kPinCondition | (r.so & 7));
        else if (sysKeyUsed)
            *p = k;
        else
            return false;
        return true;
    };
    std::uint8_t p = 0;
    switch (accessTemplate) {
    case 0x80000020:
        fill(out, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, kNever});
        return SC_OK;
    case 0x80000021: {
        if (!administrator(&p))
            return SC_E_BAD_PARAMS;
        const std::uint8_t q = r.soUsed && r.userUsed ? static_cast<std::uint8_t>(p | (r.user & 7)) : p;
        fill(out, {q, p, 0x00, p, p, 0x00, 0x00, kNever});
        return SC_OK;
    }
    case 0x80000026:
        if (!administrator(&p))
            return SC_E_BAD_PARAMS;
        fill(out, {p, p, 0x00, p, kNever, kNever, kNever, kNever});
        return SC_OK;
    case 0x80000022:
        if (!sysKeyUsed)
            return SC_E_BAD_PARAMS;
        fill(out, {k, k, 0x00, k, k, 0x00, 0x00, kNever});
        return SC_OK;
    case 0x80000025: {
        if (!r.userUsed)
            return SC_E_BAD_PARAMS;
        const std::uint8_t u = static_cast<std::uint8_t>(kPinCondition | (r.user & 7));
        const std::uint8_t v = r.soUsed ? static_cast<std::uint8_t>(u | (r.so & 7)) : u;
        fill(out, {u, u, 0x00, v, kNever, kNever, kNever, kNever});
        return SC_OK;
    }
    default:
        return SC_E_UNKNOWN_AC_TEMPLATE;
    }
}

ScStatus keyBytes(std::uint32_t accessTemplate, const References &r, std::uint16_t type, std::uint32_t variant,
                  AccessBytes &out)
{
    if ((accessTemplate & 0x80000000u) != 0)
        return SC_E_UNKNOWN_AC_TEMPLATE;
    const bool oneTime = (accessTemplate & kBitOneTimePin) != 0;
    if (((accessTemplate & kBitUserPin) != 0 && !r.userUsed) || (oneTime && !r.oneTimeUsed))
        return SC_E_BAD_PARAMS;
    std::uint8_t update = kNever, use = kNever;
    ScStatus rv = groupByte(accessTemplate, kUpdateShift, r, &update);
    if (rv != SC_OK)
        return rv;
    if ((accessTemplate & kBitUseAlways) != 0)
        use = kAlways;
    else if (oneTime && (accessTemplate & kBitUseWithUserPin) != 0)
        use = static_cast<std::uint8_t>(kPinCombination | ((r.user | r.oneTime) & 7));
    else if (oneTime)
        use = static_cast<std::uint8_t>(kPinCondition | (r.oneTime & 7));
    else if ((rv = groupByte(accessTemplate, kUseShift, r, &use)) != SC_OK)
        return rv;

    const bool symmetric = type == SC_FILE_TYPE_SYMMETRIC || type == SC_FILE_TYPE_SYMMETRIC2;
    const bool privateKey = type == SC_FILE_TYPE_RSA_PRIVATE || type == SC_FILE_TYPE_RSA_OTHER;
    std::uint8_t b[kAccessLength] = {update, kNever, kNever, kNever, kNever, kNever, kNever, kNever};
    if ((variant & 0x1) == 0) {
        if (privateKey || symmetric)
            b[1] = use;
        if (type == SC_FILE_TYPE_RSA_PUBLIC || symmetric)
            b[2] = use;
    }
    b[6] = b[2];
    b[5] = b[1];
    if ((variant & 0x2) == 0) {
        if (privateKey)
            b[3] = b[5] = use;
        else if (type == SC_FILE_TYPE_RSA_PUBLIC)
            b[4] = b[6] = use;
        else if (type == SC_FILE_TYPE_COSMOPOLIC_KEY122)
            b[4] = use;
        else if (type == SC_FILE_TYPE_COSMOPOLIC_KEY121)
            b[3] = use;
        else if (symmetric)
            b[3] = b[4] = b[5] = b[6] = use;
    }
    for (std::uint16_t i = 0; i < kAccessLength; ++i)
        out[i] = b[i];
    return SC_OK;
}

} // namespace

ScStatus SCFileHeader_CosmopolIC::GetAccessCondition(SCAccessCondition *list, const SCCardProfile *) const
{
    list->Clear();
    std::uint16_t length = 0;
    const std::uint8_t *access = GetSecurityAttributes(&length);
    if (access == nullptr || length != kAccessLength)
        return SC_W_INVALID_FILEHDR_FORMAT;
    const int position = accessByte(list->GetOperation(), GetFileType(), IsKeyFile());
    if (position == kEmpty)
        return SC_OK;
    if (position == kGranted)
        return list->SetAlways() ? SC_OK : SC_E_NO_MEMORY;
    if (position == kAnyOperation) {
        for (int i = 1; i < 7; ++i) {
            const ByteReferences found = byteReferences(access[i]);
            if (found.count != 0 && !list->Contains(found.references[0]) && !list->Add(found.references[0]))
                return SC_E_NO_MEMORY;
        }
        return SC_OK;
    }
    const ByteReferences found = byteReferences(access[position - 1]);
    for (int i = 0; i < found.count; ++i)
        if (!list->Add(found.references[i]))
            return SC_E_NO_MEMORY;
    return SC_OK;
}

bool SCFileHeader_CosmopolIC::HasPinReference(std::uint16_t reference) const
{
    const std::uint16_t pin = reference & 0x7F;
    if ((pin != kUserPin && pin != kOneTimePin && pin != kSoPin) || !IsDirectory())
        return false;
    std::uint16_t length = 0;
    const std::uint8_t *access = GetSecurityAttributes(&length);
    return access != nullptr && length == kAccessLength && access[4] != kNever;
}

ScStatus SCFileHeader_CosmopolIC::ApplyAccessTemplate(std::uint64_t accessTemplate, const SCCardProfile *profile)
{
    const std::uint16_t type = GetFileType();
    if (IsKeyFile())
        return ApplyKeyTemplate(static_cast<std::uint32_t>(accessTemplate), profile, 0);
    const std::uint32_t value = static_cast<std::uint32_t>(accessTemplate);
    const References r = referencesOf(profile);
    if (type != SC_FILE_TYPE_DIRECTORY && type != SC_FILE_TYPE_TRANSPARENT && type != SC_FILE_TYPE_LINEAR_VARIABLE)
        return SC_E_INVALID_FILE_TYPE;
    if (!fitsCard(r, false))
        return SC_E_BAD_PARAMS;
    AccessBytes bytes;
    const ScStatus rv = type == SC_FILE_TYPE_DIRECTORY
                            ? directoryBytes(value, r, bytes)
                            : fileBytes(value, r, type == SC_FILE_TYPE_LINEAR_VARIABLE, bytes);
    if (rv != SC_OK)
        return rv;
    return SetSecurityAttributes(bytes, kAccessLength) ? SC_OK : SC_E_NO_MEMORY;
}

ScStatus SCFileHeader_CosmopolIC::ApplyKeyTemplate(std::uint32_t accessTemplate, const SCCardProfile *profile,
                                                   std::uint32_t variant)
{
    const References r = referencesOf(profile);
    if (!fitsCard(r, true))
        return SC_E_BAD_PARAMS;
    AccessBytes bytes;
    const ScStatus rv = keyBytes(accessTemplate, r, GetFileType(), variant, bytes);
    if (rv != SC_OK)
        return rv;
    return SetSecurityAttributes(bytes, kAccessLength) ? SC_OK : SC_E_NO_MEMORY;
}
