// Access rules of the IAS-ECC header: compact access rules (8C, 9C) read
// into security references through the profile's security environments,
// and built from access templates for files, directories and SDOs.
#include "libsmartcard/sc_filehdr_ias.h"

#include "libsmartcard/sc_filehdr_ias_view.h"
#include "libsmartcard/sc_profile.h"
#include "libsmartcard/sc_tlv.h"

#include "libutils/src/vidid.h"

#include <cstring>

namespace {

constexpr std::uint8_t TAG_CONTACT_RULES = 0x8C;
constexpr std::uint8_t TAG_CONTACTLESS_RULES = 0x9C;
constexpr std::uint32_t TAG_CONTROL_REFERENCE = 0xA4;
constexpr std::uint32_t TAG_REFERENCE = 0x83;
constexpr std::uint32_t TAG_USAGE = 0x95;
constexpr std::uint8_t kAlways = 0x00;
constexpr std::uint8_t kNever = 0xFF;
// Lies above kLastEnvironment, so known() rejects it and a failed lookup drops its rule group.
constexpr std::uint8_t kUnknownEnvironment = 0xFF;
// SC bytes carry the environment number in their low nibble, so 14 gives 0x1E for a PIN and 0x2E
// for a key.
constexpr std::uint8_t kLastEnvironment = 14;
constexpr int kSystemKeyEnvironment = 6;  // the profile position holding the system key's environment
// Also the size of RuleWriter's buffer, so a limit passed to its constructor must not exceed this
// value.
constexpr std::size_t kFileRulesLimit = 130;
constexpr std::size_t kDirectoryRulesLimit = 128;
constexpr std::uint8_t kUsagePin = 0x08;
constexpr std::uint8_t kUsageKey = 0x80;
constexpr std::uint8_t kUsageKeyBoth = 0xC0;

bool isKeyUsage(std::uint8_t usage)
{
    return usage == kUsageKey || usage == kUsageKeyBoth;
}

// The security-environment SDOs of the profile's first list, in list order.
template <class Visit>
void forEachEnvironment(const SCCardProfile *profile, bool fromBack, Visit visit)
{
    // Without a profile nothing is visited, and the callers keep the fallback result they set
    // before the walk.
    if (profile == nullptr)
        return;
    const SCFileHeaderList &list = profile->SecurityEnvironments();
    // The loop has no step of its own: GetPrev and GetNext move `pos` on, so they must run before
    // the null check can continue.
    for (ListPosition pos = fromBack ? list.GetTailPosition() : list.GetHeadPosition(); pos != nullptr;) {
        const SCFileHeader *header = fromBack ? list.GetPrev(pos) : list.GetNext(pos);
        if (header == nullptr)
            continue;
        const IasSdoView view = iasSdoView(*header);
        // The visitor gets the low seven bits of the tag as the environment number, so BFFB03 is
        // number 3. Returning true from it ends the walk, returning false goes on to the next
        // environment.
        if (view.classTag == SC_IAS_SDO_SECURITY_ENV && visit(*header, static_cast<std::uint8_t>(view.tag & 0x7F)))
            return;
    }
}

// Each control reference template of an environment: its reference and usage.
template <class Visit>
bool forEachTemplate(const SCFileHeader &environment, Visit visit)
{
    // Stays 0 if the part is absent; the null test in the loop condition then ends the walk at
    // once and the result is false, as for an environment without a match.
    std::uint32_t length = 0;
    const std::uint8_t *data =
        iasSdoPart(environment, SCFileHeader_IAS::GetSdoDataTag(SC_IAS_SDO_SECURITY_ENV), &length);
    for (std::uint32_t pos = 0; data != nullptr && pos < length;) {
        std::uint32_t tag = 0;
        const std::uint8_t *value = nullptr;
        std::size_t valueLength = 0;
        const std::size_t total = berGetValue(data + pos, length - pos, &tag, &value, &valueLength);
        // A malformed object ends the walk, since the start of the next one cannot be found.
        // Templates before it have already been visited.
        if (total == 0)
            return false;
        if (tag == TAG_CONTROL_REFERENCE) {
            std::uint32_t referenceLength = 0, usageLength = 0;
            const std::uint8_t *reference =
                iasFindTop(value, static_cast<std::uint32_t>(valueLength), TAG_REFERENCE, &referenceLength);
            const std::uint8_t *usage =
                iasFindTop(value, static_cast<std::uint32_t>(valueLength), TAG_USAGE, &usageLength);
            // A template takes part when it holds both a reference and a usage of exactly one
            // byte; others are passed over. True from the visitor stops the walk and becomes the
            // result, so callers can tell a match from an exhausted list.
            if (reference != nullptr && usage != nullptr && usageLength == 1 &&
                visit(iasNumber(reference, referenceLength), usage[0]))
                return true;
        }
        pos += static_cast<std::uint32_t>(total);
    }
    return false;
}

std::uint8_t profileRef(const SCCardProfile *profile, int position)
{
    // A missing profile reads like an unused entry, which spares the callers a null check of their
    // own.
    return profile != nullptr ? profile->GetRef(position) : SC_PD_UNUSED;
}

bool known(std::uint8_t environment)
{
    // Zero counts as known; the 0xFF of a failed lookup does not.
    return environment <= kLastEnvironment;
}

// The environment of the system key: the profile's own entry when used.
std::uint8_t systemKeyEnvironment(const SCCardProfile *profile)
{
    // A used entry wins without any search of the environments. Its range is not checked here; the
    // file and SDO templates pass the result through known().
    const std::uint8_t own = profileRef(profile, kSystemKeyEnvironment);
    if (own != SC_PD_UNUSED)
        return own;
    return SCFileHeader_IAS::EnvironmentOfReference(
        static_cast<std::uint16_t>(SC_AC_KEY | profileRef(profile, SC_PD_SYS_KEY)), profile);
}

std::uint8_t pinEnvironment(const SCCardProfile *profile, int position)
{
    // The SC_AC_PIN bits make the search accept PIN templates alone, so a key with the same
    // reference number does not match.
    return SCFileHeader_IAS::EnvironmentOfReference(
        static_cast<std::uint16_t>(SC_AC_PIN | profileRef(profile, position)), profile);
}

// Access-rule bytes written up to a limit; what does not fit is cut.
class RuleWriter {
public:
    explicit RuleWriter(std::size_t limit) : m_limit(limit) {}

    void Put(std::uint8_t byte)
    {
        // The cut is silent. The templates in these sources stay far below both limits: at most
        // four groups of at most eight bytes for each of two entries.
        if (m_length < m_limit)
            m_bytes[m_length++] = byte;
    }
    // One group: AM and the same SC byte for each set bit among 40 .. 01.
    void Group(std::uint8_t am, std::uint8_t sc)
    {
        // Bit 0x80 of AM is written but gets no SC byte, which is how collectConditions reads it
        // back. AM 0x47 with SC 0x12 gives 47 12 12 12 12, while AM 0x82 is followed by a single
        // SC byte.
        Put(am);
        for (std::uint8_t bit = 0x40; bit != 0; bit >>= 1)
            if (am & bit)
                Put(sc);
    }
    // Starts an entry (8C or 9C); Close writes its length.
    void Open(std::uint8_t tag)
    {
        Put(tag);
        // Remembers where the placeholder length goes, so Close must follow before the next Open
        // moves this position.
        m_lengthAt = m_length;
        Put(0);
    }
    void Close()
    {
        // If the placeholder itself was cut, m_lengthAt equals m_length and nothing is patched.
        // Otherwise the bytes after the placeholder are counted: an entry at 0 with one five-byte
        // group has its length at 1 and ends at 7, so 7 - 1 - 1 = 5. One length byte is enough for
        // the sizes built here.
        if (m_lengthAt < m_length)
            m_bytes[m_lengthAt] = static_cast<std::uint8_t>(m_length - m_lengthAt - 1);
    }
    const std::uint8_t *Data() const { return m_bytes; }
    std::uint16_t Length() const { return static_cast<std::uint16_t>(m_length); }

private:
    std::uint8_t m_bytes[kFileRulesLimit] = {};
    std::size_t m_limit;
    std::size_t m_length = 0;
    std::size_t m_lengthAt = 0;
};

// The access-mode bits of a file-template nibble: read, update, delete.
std::uint8_t fileAccessMode(std::uint32_t nibble)
{
    // Callers may pass a half shifted but not masked, because just bits 1, 2 and 8 are tested; bit
    // 4 has no effect for files. Nibble 0xB gives 0x43.
    return static_cast<std::uint8_t>(((nibble & 0x1) ? 0x01 : 0) | ((nibble & 0x2) ? 0x02 : 0) |
                                     ((nibble & 0x8) ? 0x40 : 0));
}

// The access-mode byte of an SDO-template nibble for an SDO class.
std::uint8_t sdoAccessMode(std::uint32_t nibble, std::uint32_t classTag)
{
    // Nibble bit 1 is read, 2 is update and 4 is use of the object. For a class other than PIN,
    // nibble 1 gives 0x81, 2 gives 0x82 and 3 gives 0x83; a PIN gets 0xC1 for nibble 3.
    const bool pin = classTag == SC_IAS_SDO_PIN;
    std::uint8_t am = 0;
    if (nibble & 0x2)
        am = static_cast<std::uint8_t>((nibble & 0x1) | (pin ? 0xC0 : 0x82));
    else if (nibble & 0x1)
        am = 0x81;
    if ((nibble & 0x4) == 0)
        return am;
    // Clearing bit 0x80 sends tags such as BF9000 and BF9080 to the same case. The use bits are
    // added to those gathered above: nibble 7 on an RSA private key gives 0x83 | 0xF8 = 0xFB.
    switch (classTag & ~0x80u) {
    case SC_IAS_SDO_RSA_PRIVATE:
        return am | 0xF8;
    case SC_IAS_SDO_EC_PRIVATE:
        return am | 0xD8;
    case SC_IAS_SDO_RSA_PUBLIC:
        return am | 0xE8;
    case SC_IAS_SDO_EC_PUBLIC:
        return am | 0xC8;
    case SC_IAS_SDO_SYMMETRIC:
    case SC_IAS_SDO_SYMMETRIC2:
        return am | 0xA8;
    case SC_IAS_SDO_SECURITY_ENV:
        return am | 0x84;
    case SC_IAS_SDO_PIN:
        return 0x20;
    default:
        return am;
    }
}

// The SC byte of an SDO-template reference; false when it writes nothing.
bool sdoCondition(std::uint16_t reference, std::uint8_t *sc)
{
    if (reference == 0) {
        *sc = kAlways;
        return true;
    }
    // Must come before the range test below, which would reject 0xFFFF because its low seven bits
    // are 0x7F.
    if (reference == 0xFFFF) {
        *sc = kNever;
        return true;
    }
    // The low bits hold an environment number here, not a PIN or key reference, and it has to fit
    // the SC byte's low nibble.
    if ((reference & 0x7F) > kLastEnvironment)
        return false;
    const std::uint8_t number = static_cast<std::uint8_t>(reference & 0x0F);
    // The high bits of the reference choose the kind of condition, so key environment 0x8003
    // becomes 0x23.
    if (reference >= 0x8000 && reference <= 0x9FFF)
        *sc = number | 0x20;
    else if ((reference & 0xE000) == SC_AC_OTHER)
        *sc = number | 0x40;
    else
        *sc = number | 0x10;
    return true;
}

// Bit `bit` of a selector that a rule's access-mode byte may carry.
struct Selector {
    // Zero means that no rule bit covers the operation on this object; GetAccessCondition then
    // leaves the list empty.
    std::uint8_t bit = 0;
    bool always = false;
};

bool isClass(std::uint32_t classTag, std::uint32_t wanted)
{
    // Bit 0x80 is ignored, as in sdoAccessMode, so rules are read for the same classes they are
    // built for.
    return (classTag & ~0x80u) == wanted;
}

Selector selectBit(std::uint32_t operation, std::uint16_t type, std::uint32_t classTag)
{
    // One access-mode bit means different things by object: 0x02 is update for a file or SDO but
    // creating an EF for a directory, and 0x08 is signing for a symmetric key but writing for an
    // asymmetric one. Every case therefore tests the object kind before it picks a bit.
    const bool file = type == SC_FILE_TYPE_TRANSPARENT;
    const bool directory = type == SC_FILE_TYPE_DIRECTORY;
    const bool sdo = classTag != 0;
    const bool symmetric = isClass(classTag, SC_IAS_SDO_SYMMETRIC) || isClass(classTag, SC_IAS_SDO_SYMMETRIC2);
    const bool privateKey = isClass(classTag, SC_IAS_SDO_RSA_PRIVATE) || isClass(classTag, SC_IAS_SDO_EC_PRIVATE);
    const bool publicKey = isClass(classTag, SC_IAS_SDO_RSA_PUBLIC) || isClass(classTag, SC_IAS_SDO_EC_PUBLIC);
    Selector s;
    switch (operation) {
    case SC_AC_OP_READ:
        // Reading a directory needs no rule, so the caller grants it before looking at the
        // security attributes.
        s.always = directory;
        s.bit = file || sdo ? 0x01 : 0;
        break;
    case SC_AC_OP_UPDATE:
        s.bit = file || sdo ? 0x02 : 0;
        break;
    case SC_AC_OP_CREATE_EF:
        s.bit = directory ? 0x02 : 0;
        break;
    case SC_AC_OP_CREATE_FILE:
        s.bit = directory ? 0x01 : 0;
        break;
    case SC_AC_OP_CREATE_DF:
        s.bit = directory ? 0x04 : 0;
        break;
    case SC_AC_OP_DELETE_SELF:
        s.bit = directory || file ? 0x40 : 0;
        break;
    case SC_AC_OP_WRITE_KEY:
        s.bit = privateKey || publicKey ? 0x08 : 0;
        break;
    case SC_AC_OP_UPDATE_SECOND:
        // Shares its bit with the ordinary update, but for files alone.
        s.bit = file ? 0x02 : 0;
        break;
    case SC_AC_OP_SIGN:
        s.bit = symmetric ? 0x08 : privateKey ? 0x40 : 0;
        break;
    case SC_AC_OP_VERIFY_ENCIPHER:
        s.bit = symmetric ? 0x20 : publicKey ? 0x40 : 0;
        break;
    case SC_AC_OP_SYMMETRIC_KEY:
        s.bit = symmetric ? 0x20 : 0;
        break;
    case SC_AC_OP_DECIPHER:
        s.bit = privateKey ? 0x10 : 0;
        break;
    default:
        break;
    }
    return s;
}

// The condition bytes of the selected bit in one compact rule object, each
// once in order of first appearance; false for a malformed object.
bool collectConditions(const std::uint8_t *rule, std::size_t length, std::uint8_t bit, std::uint8_t *found,
                       std::size_t *count)
{
    // A rule is a row of groups: an access-mode byte, then one SC byte for each set bit from 0x40
    // down to 0x01. The group's size follows from its first byte alone, so every group is measured
    // even when it lacks the wanted bit. An empty rule succeeds and adds nothing.
    for (std::size_t pos = 0; pos < length;) {
        const std::uint8_t am = rule[pos];
        std::size_t conditions = 0;
        std::size_t index = 0;
        for (std::uint8_t b = 0x40; b != 0; b >>= 1) {
            if ((am & b) == 0)
                continue;
            // Counts the set bits above the wanted one, whose SC bytes come first. With AM 0x43
            // and bit 0x02, only 0x40 lies above, so the index is 1 and the byte read is rule[pos
            // + 2].
            if (b > bit)
                ++index;
            ++conditions;
        }
        // `pos` is below `length` here, so the subtraction cannot wrap. The check also keeps the
        // read below in bounds, since the index is less than the number of conditions when the bit
        // is set.
        if (conditions > length - pos - 1)
            return false;
        if (am & bit) {
            const std::uint8_t sc = rule[pos + 1 + index];
            // Dropping duplicates also bounds `found`: a byte has 256 values, so 256 entries are
            // enough for any rule.
            if (std::memchr(found, sc, *count) == nullptr)
                found[(*count)++] = sc;
        }
        pos += 1 + conditions;
    }
    return true;
}

}  // namespace

// The inverse of the building step: the low nibble of the SC byte names an environment, bits 0x10
// and 0x20 ask for a PIN or a key, and the matching template supplies the real reference. If
// environment 2 holds PIN reference 1, SC 0x12 becomes SC_AC_PIN + 1.
std::uint16_t SCFileHeader_IAS::ReferenceOfCondition(std::uint8_t sc, const SCCardProfile *profile)
{
    // Both fixed values are handled before the search, where 0xFF would otherwise be taken for
    // environment 15 with the PIN and key bits set.
    if (sc == kAlways)
        return SC_AC_ALWAYS;
    if (sc == kNever)
        return SC_AC_NEVER;
    // Returned unchanged when no environment or template fits, so an unresolved condition still
    // reaches the caller as its raw byte.
    std::uint16_t result = sc;
    forEachEnvironment(profile, false, [&](const SCFileHeader &environment, std::uint8_t number) {
        if (number != (sc & 0x0F))
            return false;
        forEachTemplate(environment, [&](std::uint32_t reference, std::uint8_t usage) {
            if (usage == kUsagePin && (sc & 0x10)) {
                result = static_cast<std::uint16_t>(SC_AC_PIN + reference);
                return true;
            }
            if (isKeyUsage(usage) && (sc & 0x20)) {
                result = static_cast<std::uint16_t>(SC_AC_KEY + reference);
                return true;
            }
            return false;
        });
        // The first environment with the number settles the search, even if none of its templates
        // matched.
        return true;
    });
    return result;
}

std::uint8_t SCFileHeader_IAS::EnvironmentOfReference(std::uint16_t reference, const SCCardProfile *profile)
{
    if (reference == 0)
        return 0;
    // Neither value names a PIN or key, so the search is skipped.
    if (reference == 0x00FF || reference == 0xFFFF)
        return kUnknownEnvironment;
    const std::uint8_t own = static_cast<std::uint8_t>(reference);
    // The top two bits give the kind and the low byte the number. A reference of neither kind
    // matches no template and yields 0xFF.
    const bool pin = (reference & 0xC000) == SC_AC_PIN;
    const bool key = (reference & 0xC000) == SC_AC_KEY;
    std::uint8_t result = kUnknownEnvironment;
    // References with bit 0x80 are searched from the end of the list and the others from its
    // start. The direction decides which environment wins when several hold the same reference.
    forEachEnvironment(profile, (own & 0x80) != 0, [&](const SCFileHeader &environment, std::uint8_t number) {
        const bool matches = forEachTemplate(environment, [&](std::uint32_t value, std::uint8_t usage) {
            return value == own && ((pin && usage == kUsagePin) || (key && isKeyUsage(usage)));
        });
        if (matches)
            result = number;
        return matches;
    });
    return result;
}

ScStatus SCFileHeader_IAS::GetAccessCondition(SCAccessCondition *list, const SCCardProfile *profile) const
{
    VIDID_ASSERT(list);
    list->Clear();
    // The operation is read after Clear, so this relies on Clear leaving it in place.
    const Selector selector = selectBit(list->GetOperation(), GetFileType(), GetSdoClass());
    if (selector.always)
        return list->SetAlways() ? SC_OK : SC_E_NO_MEMORY;
    if (selector.bit == 0)
        return SC_OK;
    std::uint16_t length = 0;
    const std::uint8_t *rules = GetSecurityAttributes(&length);
    // Fewer than two bytes cannot hold a tag and a length; absent rules leave the list empty and
    // are not an error.
    if (rules == nullptr || length < 2)
        return SC_OK;

    // A leading object other than 8C is skipped; the object read must end the value.
    std::size_t at = 0;
    if (rules[0] != TAG_CONTACT_RULES) {
        at = berMeasureTlv20(rules, length, nullptr, nullptr, nullptr, nullptr);
        if (at == 0 || at >= length)
            return SC_W_INVALID_FILEHDR_FORMAT;
    }
    std::uint32_t tag = 0;
    const std::uint8_t *rule = nullptr;
    std::size_t ruleLength = 0;
    const std::size_t total = berGetValue(rules + at, length - at, &tag, &rule, &ruleLength);
    if (total == 0 || at + total != length)
        return SC_W_INVALID_FILEHDR_FORMAT;
    // One slot for each possible SC byte, which suffices because collectConditions stores each
    // value once.
    std::uint8_t conditions[256];
    std::size_t count = 0;
    if (!collectConditions(rule, ruleLength, selector.bit, conditions, &count))
        return SC_W_INVALID_FILEHDR_FORMAT;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t sc = conditions[i];
        // A forbidden condition adds no entry, so a rule made of these alone ends with an empty
        // list and SC_OK.
        if (sc == kNever)
            continue;
        const std::uint16_t reference = sc == kAlways ? SC_AC_ALWAYS : ReferenceOfCondition(sc, profile);
        // On failure the entries already added are removed, so the caller does not see a partial
        // list.
        if (reference != SC_AC_NEVER && !list->Add(reference)) {
            list->Clear();
            return SC_E_NO_MEMORY;
        }
    }
    return SC_OK;
}

ScStatus SCFileHeader_IAS::ApplyAccessTemplate(std::uint64_t accessTemplate, const SCCardProfile *profile)
{
    // The type decides how the template is read: nibbles for a file, whole selector numbers for a
    // directory. SDOs go through ApplySdoAccessTemplate instead.
    switch (GetFileType()) {
    case SC_FILE_TYPE_DIRECTORY:
        return applyDirectoryTemplate(accessTemplate, profile);
    case SC_FILE_TYPE_TRANSPARENT:
        return applyFileTemplate(accessTemplate, profile);
    default:
        return SC_E_INVALID_FILE_TYPE;
    }
}

ScStatus SCFileHeader_IAS::applyFileTemplate(std::uint64_t accessTemplate, const SCCardProfile *profile)
{
    // The low half describes the contact rules and the high half the contactless ones. With user
    // environment 2, low half 0x13 gives 8C 05 03 00 00 01 12: read and update for everyone from
    // nibble 3, then read with the user PIN from nibble 1.
    const std::uint32_t halves[2] = {static_cast<std::uint32_t>(accessTemplate),
                                     static_cast<std::uint32_t>(accessTemplate >> 32)};
    // The top bit marks the selector numbers of directory templates, which have no meaning as
    // nibbles.
    if (halves[0] & 0x80000000u)
        return SC_E_UNKNOWN_AC_TEMPLATE;
    const std::uint8_t user = pinEnvironment(profile, SC_PD_USER_PIN);
    const std::uint8_t so = pinEnvironment(profile, SC_PD_SO_PIN);
    const std::uint8_t system = systemKeyEnvironment(profile);
    // Conditions of the always, user-PIN, SO-PIN and system-key nibbles.
    const struct {
        bool known;
        std::uint8_t sc;
    } groups[4] = {{true, kAlways},
                   {known(user), static_cast<std::uint8_t>(0x10 | user)},
                   {known(so), static_cast<std::uint8_t>(0x10 | so)},
                   {known(system), static_cast<std::uint8_t>(0x20 | system)}};
    RuleWriter rules(kFileRulesLimit);
    const std::uint8_t tags[2] = {TAG_CONTACT_RULES, TAG_CONTACTLESS_RULES};
    for (int half = 0; half < 2; ++half) {
        // A zero half writes no entry at all, unlike a half whose groups are all dropped, which
        // leaves an entry of length 0.
        if (halves[half] == 0)
            continue;
        rules.Open(tags[half]);
        for (int nibble = 0; nibble < 4; ++nibble) {
            const std::uint8_t am = fileAccessMode(halves[half] >> (4 * nibble));
            // A group whose environment was not found is left out and the rest are still written,
            // so the call succeeds with fewer rules.
            if (am != 0 && groups[nibble].known)
                rules.Group(am, groups[nibble].sc);
        }
        rules.Close();
    }
    return SetSecurityAttributes(rules.Data(), rules.Length()) ? SC_OK : SC_E_NO_MEMORY;
}

ScStatus SCFileHeader_IAS::applyDirectoryTemplate(std::uint64_t accessTemplate, const SCCardProfile *profile)
{
    const std::uint8_t userEnv = pinEnvironment(profile, SC_PD_USER_PIN);
    const std::uint8_t soEnv = pinEnvironment(profile, SC_PD_SO_PIN);
    // Looked up directly and kept apart from the profile's own entry below, unlike
    // systemKeyEnvironment, which merges the two; the templates here name one or the other.
    const std::uint8_t keyEnv = EnvironmentOfReference(
        static_cast<std::uint16_t>(SC_AC_KEY | profileRef(profile, SC_PD_SYS_KEY)), profile);
    const std::uint8_t own = profileRef(profile, kSystemKeyEnvironment);
    struct Condition {
        bool known;
        std::uint8_t sc;
    };
    const Condition u{known(userEnv), static_cast<std::uint8_t>(0x10 | userEnv)};
    const Condition s{known(soEnv), static_cast<std::uint8_t>(0x10 | soEnv)};
    const Condition k{known(keyEnv), static_cast<std::uint8_t>(0x20 | keyEnv)};
    const Condition e{own != SC_PD_UNUSED, static_cast<std::uint8_t>(0x20 | own)};
    const Condition always{true, kAlways};

    RuleWriter rules(kDirectoryRulesLimit);
    const std::uint32_t halves[2] = {static_cast<std::uint32_t>(accessTemplate),
                                     static_cast<std::uint32_t>(accessTemplate >> 32)};
    const std::uint8_t tags[2] = {TAG_CONTACT_RULES, TAG_CONTACTLESS_RULES};
    for (int half = 0; half < 2; ++half) {
        if (halves[half] == 0)
            continue;
        struct Group {
            std::uint8_t am;
            Condition condition;
        };
        Group groups[3] = {};
        int count = 0;
        // The whole half must equal one of these numbers. The order of the groups counts too,
        // since collectConditions reports conditions in order of first appearance: 0x80000011 puts
        // the SO PIN before the key, 0x8000001A the reverse.
        switch (halves[half]) {
        case 0x80000010:
        case 0x80000020:
            // 0x5E has five bits set below 0x80, so the entry becomes 8C 06 5E and five zero
            // bytes.
            groups[count++] = {0x5E, always};
            break;
        case 0x80000011:
        case 0x80000012:
        case 0x80000013:
        case 0x80000014:
            groups[count++] = {0x07, s};
            groups[count++] = {0x07, k};
            break;
        case 0x8000001A:
            groups[count++] = {0x07, k};
            groups[count++] = {0x07, s};
            break;
        case 0x80000021:
        case 0x80000022:
            // Bit 0x40, delete, is granted to the SO PIN and the key but left out of the user
            // PIN's mode.
            groups[count++] = {0x07, u};
            groups[count++] = {0x47, s};
            groups[count++] = {0x47, k};
            break;
        case 0x80000025:
            groups[count++] = {0x07, u};
            groups[count++] = {0x40, s};
            groups[count++] = {0x40, k};
            break;
        case 0x80000077:
            groups[count++] = {0x47, e};
            break;
        case 0x80000023:
        case 0x80000024:
            // Leaves by exception, not by status, so callers must be ready for both. The header is
            // still unchanged, as the attributes are set after both halves are built; the same
            // holds for the error return below.
            throw VididException("Nie ma możliwości tworzenia profilu kwalifikowanego");
        default:
            return SC_E_UNKNOWN_AC_TEMPLATE;
        }
        rules.Open(tags[half]);
        for (int i = 0; i < count; ++i)
            if (groups[i].condition.known)
                rules.Group(groups[i].am, groups[i].condition.sc);
        rules.Close();
    }
    return SetSecurityAttributes(rules.Data(), rules.Length()) ? SC_OK : SC_E_NO_MEMORY;
}

ScStatus SCFileHeader_IAS::ApplySdoAccessTemplate(std::uint64_t accessTemplate, const SCCardProfile *profile)
{
    const std::uint32_t halves[2] = {static_cast<std::uint32_t>(accessTemplate),
                                     static_cast<std::uint32_t>(accessTemplate >> 32)};
    if (halves[0] & 0x80000000u)
        return SC_E_UNKNOWN_AC_TEMPLATE;
    const std::uint32_t classTag = GetSdoClass();
    const std::uint8_t user = pinEnvironment(profile, SC_PD_USER_PIN);
    const std::uint8_t so = pinEnvironment(profile, SC_PD_SO_PIN);
    const std::uint8_t system = systemKeyEnvironment(profile);
    // These references carry environment numbers, already resolved, in place of PIN or key
    // numbers; sdoCondition turns them into SC bytes.
    const struct {
        bool known;
        std::uint16_t reference;
    } groups[4] = {{true, 0},
                   {known(user), static_cast<std::uint16_t>(SC_AC_PIN | user)},
                   {known(so), static_cast<std::uint16_t>(SC_AC_PIN | so)},
                   {known(system), static_cast<std::uint16_t>(SC_AC_KEY | system)}};
    RuleWriter rules(kFileRulesLimit);
    const std::uint8_t tags[2] = {TAG_CONTACT_RULES, TAG_CONTACTLESS_RULES};
    for (int half = 0; half < 2; ++half) {
        if (halves[half] == 0)
            continue;
        rules.Open(tags[half]);
        for (int nibble = 0; nibble < 4; ++nibble) {
            // The class widens the mode, so the same template gives different bytes for different
            // objects. On an RSA private key with system environment 3, low half 0x7000 gives AM
            // 0xFB and the entry 8C 07 FB followed by six bytes 23.
            const std::uint8_t am = sdoAccessMode((halves[half] >> (4 * nibble)) & 0xF, classTag);
            std::uint8_t sc = 0;
            if (am != 0 && groups[nibble].known && sdoCondition(groups[nibble].reference, &sc))
                rules.Group(am, sc);
        }
        rules.Close();
    }
    return SetSecurityAttributes(rules.Data(), rules.Length()) ? SC_OK : SC_E_NO_MEMORY;
}
