#include "libsmartcard/sc_profile.h"

#include <algorithm>

SCCardProfile::SCCardProfile() : m_securityEnvironments(true), m_furtherHeaders(true)
{
    std::fill(std::begin(m_refs), std::end(m_refs), SC_PD_UNUSED);
}

SCCardProfile::SCCardProfile(std::uint8_t userPinRef, std::uint8_t soPinRef, std::uint8_t otPinRef)
    : SCCardProfile()
{
    m_refs[SC_PD_USER_PIN] = userPinRef;
    m_refs[SC_PD_SO_PIN] = soPinRef;
    m_refs[SC_PD_OT_PIN] = otPinRef;
}

SCCardProfile::SCCardProfile(const SCCardProfile &other) : SCCardProfile()
{
    *this = other;
}

SCCardProfile &SCCardProfile::operator=(const SCCardProfile &other)
{
    if (&other == this)
        return *this;
    m_securityEnvironments = other.m_securityEnvironments;
    m_furtherHeaders = other.m_furtherHeaders;
    std::copy(std::begin(other.m_refs), std::end(other.m_refs), m_refs);
    for (int i = 0; i < 3; ++i)
        m_byteStrings[i] = other.m_byteStrings[i];
    m_modeValue = other.m_modeValue;
    m_firstFlag = other.m_firstFlag;
    m_secondFlag = other.m_secondFlag;
    return *this;
}

// The members release themselves: the byte strings wipe their bytes first.
SCCardProfile::~SCCardProfile() = default;

void SCCardProfile::Reset()
{
    m_securityEnvironments.Clear();
    std::fill(std::begin(m_refs), std::end(m_refs), SC_PD_UNUSED);
    m_modeValue = 0;
    for (SCSecretBytes &bytes : m_byteStrings)
        bytes.Clear();
}

bool SCCardProfile::SetByteStrings(const std::uint8_t *data1, std::size_t len1, const std::uint8_t *data2,
                                   std::size_t len2, const std::uint8_t *data3, std::size_t len3)
{
    const std::uint8_t *data[3] = {data1, data2, data3};
    const std::size_t lengths[3] = {len1, len2, len3};
    bool complete = true;
    for (int i = 0; i < 3; ++i) {
        if (data[i] != nullptr && !m_byteStrings[i].Assign(data[i], lengths[i]))
            complete = false;
        if (m_byteStrings[i].Length() == 0)
            complete = false;
    }
    return complete;
}

const SCSecretBytes &SCCardProfile::GetByteString(int index) const
{
    return m_byteStrings[std::clamp(index, 0, 2)];
}

std::uint8_t SCCardProfile::GetRef(int position) const
{
    return position >= 0 && position < SC_PD_REF_COUNT ? m_refs[position] : SC_PD_UNUSED;
}

void SCCardProfile::SetRef(int position, std::uint8_t reference)
{
    if (position >= 0 && position < SC_PD_REF_COUNT)
        m_refs[position] = reference;
}

std::uint8_t SCCardProfile::Combined(int combined, int first, int second) const
{
    if (Used(combined) && Used(first) && Used(second))
        return m_refs[combined];
    return Used(first) ? m_refs[first] : m_refs[second];
}

std::uint8_t SCCardProfile::GetSoOrSysKeyRef() const
{
    return Combined(SC_PD_SO_OR_SYS_KEY, SC_PD_SO_PIN, SC_PD_SYS_KEY);
}

std::uint8_t SCCardProfile::GetSoOrUserRef() const
{
    return Combined(SC_PD_SO_OR_USER, SC_PD_SO_PIN, SC_PD_USER_PIN);
}

std::uint8_t SCCardProfile::GetSysKeyOrUserRef() const
{
    return Combined(SC_PD_SYS_KEY_OR_USER, SC_PD_SYS_KEY, SC_PD_USER_PIN);
}

std::uint8_t SCCardProfile::GetSoOrPin4Ref() const
{
    return Combined(SC_PD_SO_OR_PIN4, SC_PD_SO_PIN, SC_PD_PIN4);
}

std::uint8_t SCCardProfile::GetPin3OrSoRef() const
{
    return Used(SC_PD_PIN3_OR_SO) && Used(SC_PD_PIN3) ? m_refs[SC_PD_PIN3_OR_SO] : m_refs[SC_PD_SO_PIN];
}

std::uint8_t SCCardProfile::GetPin4OrUserRef() const
{
    return Used(SC_PD_PIN4_OR_USER) && Used(SC_PD_PIN4) ? m_refs[SC_PD_PIN4_OR_USER] : m_refs[SC_PD_USER_PIN];
}

std::uint8_t SCCardProfile::GetOtAlternativeRef() const
{
    if (!Used(SC_PD_OT_ALTERNATIVE) && !Used(SC_PD_OT_PIN))
        return m_refs[SC_PD_USER_PIN];
    return m_refs[SC_PD_OT_ALTERNATIVE];
}

std::uint8_t SCCardProfile::GetSoSysKeyOrUserRef() const
{
    const std::uint8_t user = m_refs[SC_PD_USER_PIN];
    if (!Used(SC_PD_SO_PIN)) {
        const std::uint8_t key = m_refs[SC_PD_SYS_KEY];
        if (!Used(SC_PD_SYS_KEY_OR_USER))
            return Used(SC_PD_SYS_KEY) ? key : user;
        if (!Used(SC_PD_SYS_KEY))
            return user;
        if (!Used(SC_PD_USER_PIN))
            return key;
        return m_refs[SC_PD_SYS_KEY_OR_USER];
    }
    if (!Used(SC_PD_SYS_KEY))
        return Used(SC_PD_SO_OR_USER) && Used(SC_PD_USER_PIN) ? m_refs[SC_PD_SO_OR_USER] : m_refs[SC_PD_SO_PIN];
    const std::uint8_t either = Used(SC_PD_SO_OR_SYS_KEY) ? m_refs[SC_PD_SO_OR_SYS_KEY] : m_refs[SC_PD_SO_PIN];
    return !Used(SC_PD_SO_SYS_KEY_OR_USER) || !Used(SC_PD_USER_PIN) ? either : m_refs[SC_PD_SO_SYS_KEY_OR_USER];
}

std::uint8_t SCCardProfile::GetDerivedReference() const
{
    const std::uint8_t so = m_refs[SC_PD_SO_PIN];
    const std::uint8_t user = m_refs[SC_PD_USER_PIN];
    const std::uint8_t system = m_refs[SC_PD_SYS_KEY];
    const std::uint8_t first = m_refs[SC_PD_SO_OR_SYS_KEY];
    const std::uint8_t second = m_refs[SC_PD_SO_SYS_KEY_OR_USER];
    const std::uint8_t soOrUser = m_refs[SC_PD_SO_OR_USER];
    const std::uint8_t systemOrUser = m_refs[SC_PD_SYS_KEY_OR_USER];
    if (so == SC_PD_UNUSED) {
        if (systemOrUser == SC_PD_UNUSED)
            return system != SC_PD_UNUSED ? system : user;
        if (system == SC_PD_UNUSED)
            return user;
        if (user == SC_PD_UNUSED)
            return system;
        return systemOrUser;
    }
    if (system == SC_PD_UNUSED)
        return soOrUser != SC_PD_UNUSED && user != SC_PD_UNUSED ? soOrUser : so;
    if (second != SC_PD_UNUSED && user != SC_PD_UNUSED)
        return second;
    return first != SC_PD_UNUSED ? first : so;
}
