#include "src/TokenDesk/objectinfo.h"

bool MapUlongToUlong::Lookup(CK_ULONG key, CK_ULONG &value) const
{
    const auto it = m_pairs.find(key);
    if (it == m_pairs.end())
        return false;
    value = it->second;
    return true;
}

MapUlongToUlong::Pair *MapUlongToUlong::PLookup(CK_ULONG key)
{
    const auto it = m_pairs.find(key);
    return it != m_pairs.end() ? &*it : nullptr;
}

const MapUlongToUlong::Pair *MapUlongToUlong::PLookup(CK_ULONG key) const
{
    const auto it = m_pairs.find(key);
    return it != m_pairs.end() ? &*it : nullptr;
}

void MapUlongToUlong::SetAt(CK_ULONG key, CK_ULONG value)
{
    m_pairs[key] = value;
}

bool MapUlongToUlong::RemoveKey(CK_ULONG key)
{
    return m_pairs.erase(key) != 0;
}

const MapUlongToUlong::Pair *MapUlongToUlong::GetAt(std::size_t index) const
{
    if (index >= m_pairs.size())
        return nullptr;
    auto it = m_pairs.begin();
    std::advance(it, static_cast<std::ptrdiff_t>(index));
    return &*it;
}

void MapUlongToUlong::Copy(const MapUlongToUlong &other)
{
    if (&other == this)
        return;
    m_pairs = other.m_pairs;
}

ObjectInfo::~ObjectInfo() = default;

int ObjectInfo::Refresh()
{
    const int result = ReadFromCard();
    BuildProperties();
    return result;
}

int ObjectInfo::GetKind()
{
    return 0;
}

int ObjectInfo::ReadFromCard()
{
    return 1;
}
