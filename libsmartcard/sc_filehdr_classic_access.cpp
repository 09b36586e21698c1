// Access conditions of the ClassIC file header: the nine-byte array of tag
// 86 read into security references, and built from access templates.
#include "libsmartcard/sc_filehdr_classic.h"

#include "libsmartcard/sc_profile.h"

namespace {

constexpr std::uint16_t kArrayLength = 9;
constexpr std::uint8_t kAlways = 0x00;
constexpr std::uint8_t kNever = 0xFF;
constexpr std::uint16_t kMasterFile = 0x3F00;

// Template bit groups: the lowest bit of each operation's group.
constexpr int kReadShift = 0;
constexpr int kUpdateShift = 1;
constexpr int kDeleteShift = 3;

const SCCardProfile &profileOrNone(const SCCardProfile *profile)
{
    static const SCCardProfile none;
    return profile != nullptr ? *profile : none;
}

bool used(std::uint8_t reference)
{
    return reference != SC_PD_UNUSED;
}

// The array byte (1-based, 0 for none) that rules an operation on a file type;
// `always` for an operation granted without one.
int arrayByte(std::uint32_t operation, std::uint16_t type, std::uint16_t fileId, bool *always)
{
    *always = false;
    const bool record = type >= SC_FILE_TYPE_LINEAR_FIXED && type <= SC_FILE_TYPE_CYCLIC;
    const bool directory = type == SC_FILE_TYPE_DIRECTORY;
    switch (operation) {
    case SC_AC_OP_READ:
        return type >= SC_FILE_TYPE_DIRECTORY && type <= SC_FILE_TYPE_CYCLIC ? 1 : 0;
    case SC_AC_OP_UPDATE:
    case SC_AC_OP_WRITE:
        return type == SC_FILE_TYPE_TRANSPARENT || record ? 2 : 0;
    case SC_AC_OP_APPEND_RECORD:
        return record ? 3 : 0;
    case SC_AC_OP_CREATE_EF:
    case SC_AC_OP_CREATE_DF:
        return directory ? 8 : 0;
    case SC_AC_OP_CREATE_FILE:
    case SC_AC_OP_WRITE_KEY:
        return directory ? 3 : 0;
    case SC_AC_OP_DELETE_SELF:
        return 6;
    case SC_AC_OP_UPDATE_SECOND:
        return type == SC_FILE_TYPE_TRANSPARENT ? 6 : 0;
    case SC_AC_OP_DELETE_CHILD:
        *always = directory && fileId != kMasterFile;
        return 0;
    default:
        return 0;
    }
}

// Adds each used reference with its kind bits; false without memory.
class References {
public:
    explicit References(SCAccessCondition &list) : m_list(list) {}

    bool Add(std::uint16_t kind, std::uint8_t reference)
    {
        if (!used(reference))
            return true;
        m_added = true;
        return m_list.Add(static_cast<std::uint16_t>(kind | reference));
    }
    bool Added() const { return m_added; }

private:
    SCAccessCondition &m_list;
    bool m_added = false;
};

// The references of one access-condition byte other than 00 and FF.
ScStatus resolveByte(std::uint8_t b, const SCCardProfile *profile, SCAccessCondition &list)
{
    if (profile == nullptr)
        return list.Add(b) ? SC_OK : SC_E_NO_MEMORY;
    const SCCardProfile &p = *profile;
    if (b == p.GetUserPinRef() || b == p.GetOtPinRef() || b == p.GetSoPinRef() || b == p.GetPin5Ref() ||
        b == p.GetPin4Ref() || b == p.GetPin3Ref())
        return list.Add(static_cast<std::uint16_t>(SC_AC_PIN | b)) ? SC_OK : SC_E_NO_MEMORY;
    if (b == p.GetSysKeyRef() || b == p.GetKey9Ref())
        return list.Add(static_cast<std::uint16_t>(SC_AC_KEY | b)) ? SC_OK : SC_E_NO_MEMORY;

    struct Alternative {
        std::uint16_t kind;
        std::uint8_t reference;
    };
    const struct {
        std::uint8_t combined;
        Alternative parts[3];
    } rules[] = {
        {p.GetSoOrSysKeyRef(), {{SC_AC_PIN, p.GetSoPinRef()}, {SC_AC_KEY, p.GetSysKeyRef()}, {0, SC_PD_UNUSED}}},
        {p.GetSoOrUserRef(), {{SC_AC_PIN, p.GetSoPinRef()}, {SC_AC_PIN, p.GetUserPinRef()}, {0, SC_PD_UNUSED}}},
        {p.GetSoSysKeyOrUserRef(),
         {{SC_AC_PIN, p.GetUserPinRef()}, {SC_AC_PIN, p.GetSoPinRef()}, {SC_AC_KEY, p.GetSysKeyRef()}}},
        {p.GetSysKeyOrUserRef(), {{SC_AC_PIN, p.GetUserPinRef()}, {SC_AC_KEY, p.GetSysKeyRef()}, {0, SC_PD_UNUSED}}},
        {p.GetSoOrPin4Ref(), {{SC_AC_PIN, p.GetSoPinRef()}, {SC_AC_PIN, p.GetPin5Ref()}, {0, SC_PD_UNUSED}}},
    };
    for (const auto &rule : rules) {
        if (b != rule.combined)
            continue;
        References references(list);
        for (const Alternative &part : rule.parts)
            if (!references.Add(part.kind, part.reference))
                return SC_E_NO_MEMORY;
        if (references.Added())
            return SC_OK;
    }
    const bool other = b == p.GetOtAlternativeRef() && used(p.GetOtPinRef());
    return list.Add(other ? static_cast<std::uint16_t>(SC_AC_PIN | p.GetOtPinRef()) : b) ? SC_OK : SC_E_NO_MEMORY;
}

// The access-condition byte of one operation's bit group of a file template.
ScStatus groupByte(std::uint32_t accessTemplate, int shift, const SCCardProfile &p, std::uint8_t *out)
{
    const std::uint32_t group = accessTemplate >> shift;
    if ((group & 0x0001) != 0) {
        *out = kAlways;
        return SC_OK;
    }
    const bool user = (group & 0x0010) != 0, so = (group & 0x0100) != 0, key = (group & 0x1000) != 0;
    std::uint8_t reference;
    if (!user && !so && !key) {
        *out = kNever;
        return SC_OK;
    } else if (key) {
        reference = so && user ? p.GetSoSysKeyOrUserRef() : so ? p.GetSoOrSysKeyRef()
                                                        : user ? p.GetSysKeyOrUserRef()
                                                               : p.GetSysKeyRef();
    } else {
        reference = so && user ? p.GetSoOrUserRef() : so ? p.GetSoPinRef() : p.GetUserPinRef();
    }
    if (!used(reference))
        return SC_E_BAD_PARAMS;
    *out = reference == kAlways ? kNever : reference;
    return SC_OK;
}

} // namespace

ScStatus SCFileHeader_ClassIC::GetAccessCondition(SCAccessCondition *list, const SCCardProfile *profile) const
{
    list->Clear();
    std::uint16_t length = 0;
    const std::uint8_t *array = GetSecurityAttributes(&length);
    if (array == nullptr || length != kArrayLength)
        return SC_W_INVALID_FILEHDR_FORMAT;
    bool always = false;
    const int position = arrayByte(list->GetOperation(), GetFileType(), GetFileId(), &always);
    if (always)
        return list->SetAlways() ? SC_OK : SC_E_NO_MEMORY;
    if (position == 0)
        return SC_OK;
    const std::uint8_t b = array[position - 1];
    if (b == kAlways)
        return list->SetAlways() ? SC_OK : SC_E_NO_MEMORY;
    if (b == kNever)
        return SC_OK;
    return resolveByte(b, profile, *list);
}

ScStatus SCFileHeader_ClassIC::ApplyAccessTemplate(std::uint64_t accessTemplate, const SCCardProfile *profile)
{
    const std::uint32_t value = static_cast<std::uint32_t>(accessTemplate);
    const SCCardProfile &p = profileOrNone(profile);
    switch (GetFileType()) {
    case SC_FILE_TYPE_DIRECTORY:
        return applyDirectoryTemplate(value, p);
    case SC_FILE_TYPE_TRANSPARENT:
        return applyFileTemplate(value, p, false);
    case SC_FILE_TYPE_LINEAR_FIXED:
    case SC_FILE_TYPE_LINEAR_VARIABLE:
        return applyFileTemplate(value, p, true);
    default:
        return SC_E_INVALID_FILE_TYPE;
    }
}

ScStatus SCFileHeader_ClassIC::applyFileTemplate(std::uint32_t accessTemplate, const SCCardProfile &profile,
                                                 bool records)
{
    if ((accessTemplate & 0x80000000u) != 0)
        return SC_E_UNKNOWN_AC_TEMPLATE;
    std::uint8_t read = kNever, update = kNever, remove = kNever;
    ScStatus rv = groupByte(accessTemplate, kReadShift, profile, &read);
    if (rv == SC_OK)
        rv = groupByte(accessTemplate, kUpdateShift, profile, &update);
    if (rv == SC_OK)
        rv = groupByte(accessTemplate, kDeleteShift, profile, &remove);
    if (rv != SC_OK)
        return rv;
    // Deletion granted always also grants the update.
    if (remove == kAlways)
        update = kAlways;
    const std::uint8_t array[kArrayLength] = {read,  update, records ? update : kNever, kNever, kNever,
                                              remove, kNever, kNever,                    kNever};
    return SetSecurityAttributes(array, kArrayLength) ? SC_OK : SC_E_NO_MEMORY;
}

ScStatus SCFileHeader_ClassIC::applyDirectoryTemplate(std::uint32_t accessTemplate, const SCCardProfile &p)
{
    const std::uint8_t a = p.GetUserPinRef(), k = p.GetSysKeyRef(), c = p.GetSoOrSysKeyRef(),
                       e = p.GetSoSysKeyOrUserRef(), y = p.GetSysKeyOrUserRef();
    std::uint8_t array[kArrayLength];
    auto fill = [&array](std::initializer_list<std::uint8_t> bytes) {
        std::uint16_t i = 0;
        for (std::uint8_t b : bytes)
            array[i++] = b;
    };
    switch (accessTemplate) {
    case 0x80000010:
        fill({0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
        break;
    case 0x80000011:
    case 0x80000012:
    case 0x80000013:
    case 0x80000014:
        fill({0x00, c, k, 0xFF, 0x00, 0xFF, k, c, 0xFF});
        break;
    case 0x80000015:
        fill({0x00, 0xFF, a, 0xFF, 0x00, 0xFF, 0xFF, c, 0xFF});
        break;
    case 0x80000016:
        fill({0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, k, c, 0xFF});
        break;
    case 0x80000020:
        fill({0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF});
        break;
    case 0x80000021:
    case 0x80000026:
        fill({0x00, 0xFF, c, 0xFF, 0x00, c, 0xFF, e, 0xFF});
        break;
    case 0x80000022:
        fill({0x00, 0xFF, k, 0xFF, 0x00, k, 0xFF, y, 0xFF});
        break;
    case 0x80000025:
        if (!used(a))
            return SC_E_BAD_PARAMS;
        fill({0x00, 0xFF, a, 0xFF, 0x00, e, 0xFF, a, 0xFF});
        break;
    default: {
        if ((accessTemplate & 0x80000000u) != 0)
            return SC_E_UNKNOWN_AC_TEMPLATE;
        const std::uint8_t d = SelectTemplateReference(1, accessTemplate, &p);
        const std::uint8_t x = SelectTemplateReference(3, accessTemplate, &p);
        fill({0x00, 0xFF, d, 0xFF, 0x00, x, 0xFF, d, 0xFF});
        break;
    }
    }
    return SetSecurityAttributes(array, kArrayLength) ? SC_OK : SC_E_NO_MEMORY;
}

std::uint8_t SelectTemplateReference(int shift, std::uint32_t accessTemplate, const SCCardProfile *profile)
{
    const SCCardProfile &p = profileOrNone(profile);
    const std::uint32_t f = accessTemplate >> shift;
    if ((f & 0x1) != 0)
        return kAlways;
    if (shift == 2 && (accessTemplate & (1u << 27)) != 0)
        return (f & 0x10) != 0 ? p.GetOtAlternativeRef() : p.GetOtPinRef();
    const bool variant = (f & 0x10000) != 0;
    const bool soUsed = used(p.GetSoPinRef()), keyUsed = used(p.GetSysKeyRef());
    switch (f & 0x1110) {
    case 0x0010:
        return variant ? p.GetPin4OrUserRef() : p.GetUserPinRef();
    case 0x0100:
        return variant ? p.GetSoOrPin4Ref() : p.GetSoPinRef();
    case 0x0110:
        return soUsed ? p.GetSoOrUserRef() : p.GetUserPinRef();
    case 0x1010:
        return keyUsed ? p.GetSysKeyOrUserRef() : p.GetUserPinRef();
    case 0x1100:
        return !keyUsed ? p.GetSoPinRef() : soUsed ? p.GetSoOrSysKeyRef() : p.GetSysKeyRef();
    case 0x1000:
        return p.GetSysKeyRef();
    case 0x1110:
        if (!keyUsed && !soUsed)
            return p.GetUserPinRef();
        if (!keyUsed)
            return p.GetSoOrUserRef();
        if (!soUsed)
            return p.GetSysKeyOrUserRef();
        return p.GetSoSysKeyOrUserRef();
    default:
        return variant ? p.GetPin4Ref() : SC_PD_UNUSED;
    }
}
