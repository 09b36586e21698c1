// SetCOS 4.4.1 file header: the access templates of elementary files,
// directories, internal security files and RSA key files, and the
// reference lists of a directory.
#include "libsmartcard/sc_filehdr_setcos441.h"

#include "libsmartcard/sc_profile.h"

#include "libutils/src/vidid.h"

#include <initializer_list>

namespace {

constexpr std::uint32_t TAG_REFERENCE_LISTS = 0xA5;
constexpr std::uint32_t kDirectoryTemplate = 0x80000000u;
constexpr std::uint32_t kIsfTemplateBits = 0x80000030u;
constexpr std::uint8_t kKeyFlag = 0x20;

// Access-mode bits of a template nibble.
constexpr std::uint8_t AM_READ = 0x01;
constexpr std::uint8_t AM_UPDATE = 0x02;
constexpr std::uint8_t AM_WRITE_KEY = 0x04;
constexpr std::uint8_t AM_DELETE = 0x40;

// The rules of tag 86 as they are built (no rule list needs more).
class RuleList {
public:
    void Add(std::initializer_list<std::uint8_t> bytes)
    {
        for (std::uint8_t b : bytes)
            if (m_length < sizeof m_bytes)
                m_bytes[m_length++] = b;
    }
    const std::uint8_t *Data() const { return m_bytes; }
    std::uint16_t Length() const { return m_length; }

private:
    std::uint8_t m_bytes[64] = {};
    std::uint16_t m_length = 0;
};

// The references the builders read; a missing profile uses none.
struct References {
    explicit References(const SCCardProfile *profile)
    {
        if (profile == nullptr)
            return;
        user = profile->GetUserPinRef();
        so = profile->GetSoPinRef();
        sysKey = profile->GetSysKeyRef();
        ot = profile->GetOtPinRef();
    }
    bool HasUser() const { return user != SC_PD_UNUSED; }
    bool HasSo() const { return so != SC_PD_UNUSED; }
    bool HasSysKey() const { return sysKey != SC_PD_UNUSED; }
    std::uint8_t Key() const { return static_cast<std::uint8_t>(sysKey | kKeyFlag); }

    std::uint8_t user = SC_PD_UNUSED;
    std::uint8_t so = SC_PD_UNUSED;
    std::uint8_t sysKey = SC_PD_UNUSED;
    std::uint8_t ot = SC_PD_UNUSED;
};

// The access-mode byte of one template nibble: bit 0 read, bit 1 update
// (or, for key files, writing the key), bit 3 deletion.
std::uint8_t nibbleAccessMode(std::uint32_t nibble, std::uint8_t secondBit)
{
    std::uint8_t mode = 0;
    if (nibble & 0x1)
        mode |= AM_READ;
    if (nibble & 0x2)
        mode |= secondBit;
    if (nibble & 0x8)
        mode |= AM_DELETE;
    return mode;
}

// The rules of the four nibbles: always, user PIN, SO PIN, system key.
void addNibbleRules(RuleList &rules, std::uint32_t accessTemplate, const References &refs, std::uint8_t secondBit)
{
    const std::uint8_t always = nibbleAccessMode(accessTemplate & 0xF, secondBit);
    const std::uint8_t user = nibbleAccessMode((accessTemplate >> 4) & 0xF, secondBit);
    const std::uint8_t so = nibbleAccessMode((accessTemplate >> 8) & 0xF, secondBit);
    const std::uint8_t sysKey = nibbleAccessMode((accessTemplate >> 12) & 0xF, secondBit);
    if (always != 0)
        rules.Add({0x01, always});
    if (user != 0) {
        VIDID_ASSERT_TEXT(refs.HasUser(), "userPinRef != SC_PD_UNUSED");
        rules.Add({0x02, user, refs.user});
    }
    if (so != 0) {
        VIDID_ASSERT_TEXT(refs.HasSo(), "soPinRef != SC_PD_UNUSED");
        rules.Add({0x02, so, refs.so});
    }
    if (sysKey != 0) {
        VIDID_ASSERT_TEXT(refs.HasSysKey(), "sysKeyRef != SC_PD_UNUSED");
        rules.Add({0x22, sysKey, refs.Key()});
    }
}

// The user-PIN rule of the master-file templates: global PINs only.
void addTerminateByUser(RuleList &rules, const References &refs)
{
    if (refs.HasUser() && refs.user < 0x80)
        rules.Add({0x02, 0x20, refs.user});
}

}  // namespace

ScStatus SCFileHeader_SetCOS441::ApplyAccessTemplate(std::uint64_t accessTemplate, const SCCardProfile *profile)
{
    const std::uint32_t value = static_cast<std::uint32_t>(accessTemplate);
    switch (GetFileType()) {
    case SC_FILE_TYPE_TRANSPARENT:
        return ApplyElementaryTemplate(value, profile);
    case SC_FILE_TYPE_DIRECTORY:
        return ApplyDirectoryTemplate(value, profile);
    case SC_FILE_TYPE_RSA_PRIVATE:
        return ApplyKeyTemplate(value, profile, 0);
    case SC_FILE_TYPE_LINEAR_FIXED:
    case SC_FILE_TYPE_LINEAR_VARIABLE:
    case SC_FILE_TYPE_CYCLIC:
    case SC_FILE_TYPE_PIN:
    case SC_FILE_TYPE_SETCOS441_INTERNAL:
    case SC_FILE_TYPE_INTERNAL:
        return SC_E_UNIMPLEMENTED_FEATURE;
    default:
        return SC_E_INVALID_FILE_TYPE;
    }
}

ScStatus SCFileHeader_SetCOS441::ApplyElementaryTemplate(std::uint32_t accessTemplate, const SCCardProfile *profile)
{
    VIDID_ASSERT_TEXT((accessTemplate & kDirectoryTemplate) == 0,
                      "Brak obsługi szablonów uprawnień do plików binarnych");
    RuleList rules;
    addNibbleRules(rules, accessTemplate, References(profile), AM_UPDATE);
    return SetSecurityAttributes(rules.Data(), rules.Length()) ? SC_OK : SC_E_NO_MEMORY;
}

ScStatus SCFileHeader_SetCOS441::ApplyDirectoryTemplate(std::uint32_t accessTemplate, const SCCardProfile *profile)
{
    const References refs(profile);
    RuleList rules;
    switch (accessTemplate) {
    case 0x80000010:
    case 0x80000020:
        rules.Add({0x01, 0x5F});
        break;
    case 0x80000011:
    case 0x80000012:
    case 0x80000013:
    case 0x80000014:
        VIDID_ASSERT_TEXT(refs.HasSysKey(), "sysKeyRef != SC_PD_UNUSED");
        if (accessTemplate == 0x80000011 || accessTemplate == 0x80000012)
            rules.Add({0x22, 0x40, refs.Key()});
        rules.Add({0x22, 0x07, refs.Key()});
        if ((accessTemplate == 0x80000011 || accessTemplate == 0x80000013) && refs.HasSo())
            rules.Add({0x02, 0x07, refs.so});
        addTerminateByUser(rules, refs);
        break;
    case 0x8000001A:
        if (refs.HasSysKey())
            rules.Add({0x22, 0x47, refs.Key()});
        if (refs.HasSo())
            rules.Add({0x02, 0x47, refs.so});
        break;
    case 0x80000021:
    case 0x80000022:
        if (refs.HasUser())
            rules.Add({0x02, 0x03, refs.user});
        if (accessTemplate == 0x80000021 && refs.HasSo())
            rules.Add({0x02, 0x47, refs.so});
        if (refs.HasSysKey())
            rules.Add({0x22, 0x47, refs.Key()});
        break;
    case 0x80000023:
    case 0x80000024:
        VIDID_ASSERT_TEXT(false, "Nie ma możliwości tworzenia profilu kwalifikowanego");
        break;
    case 0x80000025:
        if (refs.HasUser())
            rules.Add({0x02, 0x47, refs.user});
        if (refs.HasSo())
            rules.Add({0x02, 0x41, refs.so});
        if (refs.HasSysKey())
            rules.Add({0x22, 0x41, refs.Key()});
        break;
    default:
        return SC_E_UNKNOWN_AC_TEMPLATE;
    }
    return SetSecurityAttributes(rules.Data(), rules.Length()) ? SC_OK : SC_E_NO_MEMORY;
}

ScStatus SCFileHeader_SetCOS441::SetDirectoryReferenceLists(std::uint32_t accessTemplate)
{
    static constexpr std::uint8_t kMasterLists[] = {0xC1, 0x06, 0x81, 0x82, 0x87, 0x88, 0x89, 0x8A,
                                                    0xC2, 0x04, 0x83, 0x84, 0x85, 0x86};
    static constexpr std::uint8_t kDirectoryLists[] = {0xC1, 0x02, 0x81, 0x82, 0xC2, 0x00};
    static constexpr std::uint8_t kSinglePinLists[] = {0xC1, 0x01, 0x81, 0xC2, 0x00};
    const std::uint8_t *lists = nullptr;
    std::uint16_t length = 0;
    switch (accessTemplate) {
    case 0x80000010:
    case 0x80000011:
    case 0x80000012:
    case 0x80000013:
    case 0x80000014:
    case 0x8000001A:
        lists = kMasterLists;
        length = sizeof kMasterLists;
        break;
    case 0x80000020:
    case 0x80000021:
    case 0x80000022:
    case 0x80000024:
        lists = kDirectoryLists;
        length = sizeof kDirectoryLists;
        break;
    case 0x80000023:
        lists = kSinglePinLists;
        length = sizeof kSinglePinLists;
        break;
    default:
        return SC_E_UNKNOWN_AC_TEMPLATE;
    }
    return SetTag(TAG_REFERENCE_LISTS, lists, length) ? SC_OK : SC_E_NO_MEMORY;
}

ScStatus SCFileHeader_SetCOS441::ApplyIsfTemplate(std::uint32_t accessTemplate, const SCCardProfile *profile)
{
    VIDID_ASSERT_TEXT((accessTemplate & kIsfTemplateBits) != 0, "Niepoprawny szablon dla pliku ISF");
    const References refs(profile);
    RuleList rules;
    const auto createPins = [&] { rules.Add({0x85, 0x12, 0xDA, 0x01, 0xDA, 0x05}); };
    const auto createKeys = [&] { rules.Add({0x85, 0x12, 0xDA, 0x02, 0xDA, 0x06}); };
    const auto updateBySo = [&] { rules.Add({0x86, 0x12, 0xDA, 0x09, 0xDA, 0x0D, refs.so}); };
    switch (accessTemplate) {
    case 0x80000010:
    case 0x80000011:
    case 0x80000013:
    case 0x8000001A:
        createKeys();
        createPins();
        if (refs.HasSo())
            updateBySo();
        break;
    case 0x80000012:
    case 0x80000014:
        createKeys();
        break;
    case 0x80000020:
    case 0x80000021:
        createPins();
        VIDID_ASSERT_TEXT(refs.HasSo(), "soPinRef != SC_PD_UNUSED");
        updateBySo();
        break;
    case 0x80000022:
        createPins();
        break;
    default:
        return SC_E_UNKNOWN_AC_TEMPLATE;
    }
    return SetSecurityAttributes(rules.Data(), rules.Length()) ? SC_OK : SC_E_NO_MEMORY;
}

ScStatus SCFileHeader_SetCOS441::ApplyKeyTemplate(std::uint32_t accessTemplate, const SCCardProfile *profile,
                                                  int variant)
{
    if (accessTemplate & kDirectoryTemplate)
        return SC_E_UNKNOWN_AC_TEMPLATE;
    VIDID_ASSERT_TEXT((SC_AC_EXEC_ALL & accessTemplate) == SC_AC_EXEC_CHV,
                      "(SC_AC_EXEC_ALL & templ) == SC_AC_EXEC_CHV");
    // The key's use goes to the user PIN: the one-time PIN never counts here.
    References refs(profile);
    refs.ot = SC_PD_UNUSED;
    VIDID_ASSERT_TEXT(refs.HasUser() || refs.ot != SC_PD_UNUSED,
                      "userPinRef != SC_PD_UNUSED || otPinRef != SC_PD_UNUSED");
    RuleList rules;
    addNibbleRules(rules, accessTemplate, refs, AM_WRITE_KEY);
    if (variant & 0x2)
        rules.Add({0x85, 0x31, 0x2A, 0x80, 0x86, refs.user});
    else if (variant & 0x1)
        rules.Add({0x8A, 0x3A, 0x2A, 0x9E, 0x9A, 0x02, 0x2A, 0x9E, 0x9A, 0x12, refs.user});
    else
        rules.Add({0x88, 0x32, 0x2A, 0x9E, 0x9A, 0x2A, 0x80, 0x86, refs.user});
    return SetSecurityAttributes(rules.Data(), rules.Length()) ? SC_OK : SC_E_NO_MEMORY;
}
