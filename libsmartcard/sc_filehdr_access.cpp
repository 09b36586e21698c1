#include "libsmartcard/sc_filehdr_access.h"

#include <algorithm>
#include <new>
#include <vector>

namespace {

constexpr std::uint32_t kGrowth = 8;

} // namespace

SCAccessCondition::~SCAccessCondition()
{
    delete[] m_references;
}

bool SCAccessCondition::Reserve(std::uint32_t count)
{
    if (count <= m_capacity)
        return true;
    if (count > 0xFFFFFFFFu - kGrowth)
        return false;
    const std::uint32_t capacity = (count + kGrowth - 1) / kGrowth * kGrowth;
    auto *fresh = new (std::nothrow) std::uint16_t[capacity];
    if (fresh == nullptr)
        return false;
    std::copy(m_references, m_references + m_count, fresh);
    delete[] m_references;
    m_references = fresh;
    m_capacity = capacity;
    return true;
}

bool SCAccessCondition::Add(std::uint16_t reference)
{
    if (m_count == 0xFFFFFFFFu || !Reserve(m_count + 1))
        return false;
    m_references[m_count++] = reference;
    return true;
}

bool SCAccessCondition::SetAlways()
{
    Clear();
    return Add(SC_AC_ALWAYS);
}

bool SCAccessCondition::SetReferences(const std::uint16_t *references, std::uint32_t count)
{
    if (count == 0 || references == nullptr) {
        Clear();
        return true;
    }
    // Copied aside first: the source may be this list's own array.
    std::vector<std::uint16_t> copy;
    try {
        copy.assign(references, references + count);
    } catch (const std::bad_alloc &) {
        return false;
    }
    if (!Reserve(count))
        return false;
    std::copy(copy.begin(), copy.end(), m_references);
    m_count = count;
    return true;
}

bool SCAccessCondition::Assign(const SCAccessCondition &other)
{
    if (&other == this)
        return true;
    if (!SetReferences(other.m_references, other.m_count))
        return false;
    m_operation = other.m_operation;
    return true;
}

bool SCAccessCondition::Contains(std::uint16_t reference) const
{
    return std::find(m_references, m_references + m_count, reference) != m_references + m_count;
}

bool SCAccessCondition::GrantsNobody() const
{
    return std::all_of(m_references, m_references + m_count,
                       [](std::uint16_t r) { return r == SC_AC_NEVER; });
}

bool SCAccessCondition::Intersect(const SCAccessCondition &a, const SCAccessCondition &b)
{
    if (a.GrantsNobody() || b.GrantsNobody()) {
        Clear();
        return true;
    }
    if (a.Contains(SC_AC_ALWAYS))
        return SetReferences(b.m_references, b.m_count);
    if (b.Contains(SC_AC_ALWAYS))
        return SetReferences(a.m_references, a.m_count);
    std::vector<std::uint16_t> common;
    try {
        for (std::uint32_t i = 0; i < a.m_count; ++i)
            if (b.Contains(a.m_references[i]))
                common.push_back(a.m_references[i]);
    } catch (const std::bad_alloc &) {
        return false;
    }
    return SetReferences(common.data(), static_cast<std::uint32_t>(common.size()));
}

bool SCAccessCondition::Intersect(const SCAccessCondition &a, const SCAccessCondition &b,
                                  const SCAccessCondition &c)
{
    return Intersect(a, b) && Intersect(*this, c);
}
