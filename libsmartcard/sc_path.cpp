#include "libsmartcard/sc_path.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

const std::uint16_t kMasterFile[1] = {SC_FILE_ID_MASTER_FILE};

std::uint16_t *newIds(std::size_t n) { return new (std::nothrow) std::uint16_t[n]; }

void copyIds(std::uint16_t *to, const std::uint16_t *from, std::size_t n)
{
    if (n != 0)
        std::memmove(to, from, n * sizeof(std::uint16_t));
}

// An absolute base with the empty form written out as 3F00.
void normaliseBase(const std::uint16_t *&base, std::uint16_t &count)
{
    if (count == 0) {
        base = kMasterFile;
        count = 1;
    }
}

} // namespace

bool scPathIsAbsolute(const std::uint16_t *ids, std::uint16_t count)
{
    return count == 0 || ids == nullptr || ids[0] == SC_FILE_ID_MASTER_FILE;
}

bool scPathIsMasterFile(const std::uint16_t *ids, std::uint16_t count)
{
    return count == 0 || ids == nullptr || (count == 1 && ids[0] == SC_FILE_ID_MASTER_FILE);
}

const std::uint16_t *scPathRelativeTo(const std::uint16_t *path, std::uint16_t count,
                                      const std::uint16_t *parent, std::uint16_t parentCount,
                                      std::uint16_t *outCount)
{
    if (outCount != nullptr)
        *outCount = 0;
    if (!scPathIsAbsolute(path, count) || !scPathIsAbsolute(parent, parentCount))
        return nullptr;
    if (path == nullptr)
        count = 0;
    if (parent == nullptr)
        parentCount = 0;
    normaliseBase(path, count);
    normaliseBase(parent, parentCount);
    if (parentCount > count || !std::equal(parent, parent + parentCount, path))
        return nullptr;
    if (outCount != nullptr)
        *outCount = static_cast<std::uint16_t>(count - parentCount);
    return path + parentCount;
}

SCPath::SCPath(std::uint16_t *ids, std::uint16_t count, bool takeOwnership)
    : m_ids(ids), m_count(ids != nullptr ? count : 0), m_capacity(takeOwnership ? m_count : 0)
{
    // An owned array of no identifiers would otherwise never be freed.
    if (takeOwnership && m_count == 0) {
        delete[] m_ids;
        m_ids = nullptr;
    }
}

SCPath::SCPath(const std::uint16_t *ids, std::uint16_t count)
{
    if (!Set(ids, count))
        throw std::bad_alloc();
}

SCPath::SCPath(const SCPath &other) : SCPath(other.m_ids, other.m_count) {}

SCPath::~SCPath()
{
    freeIds();
    delete[] m_absolute;
    delete[] m_aid;
}

void SCPath::freeIds()
{
    if (m_capacity != 0)
        delete[] m_ids;
    m_ids = nullptr;
    m_count = 0;
    m_capacity = 0;
}

bool SCPath::Set(const std::uint16_t *ids, std::uint16_t count)
{
    if (ids == nullptr || count == 0) {
        freeIds();
        return true;
    }
    if (m_capacity < count) {
        std::uint16_t *fresh = newIds(count);
        if (fresh == nullptr)
            return false;
        copyIds(fresh, ids, count);
        freeIds();
        m_ids = fresh;
        m_capacity = count;
    } else {
        copyIds(m_ids, ids, count);
    }
    m_count = count;
    return true;
}

bool SCPath::Append(const std::uint16_t *ids, std::uint16_t n)
{
    if (ids == nullptr || n == 0)
        return true;
    const std::size_t total = std::size_t{m_count} + n;
    if (total > 0xFFFF)
        return false;
    if (m_capacity >= total) {
        copyIds(m_ids + m_count, ids, n);
    } else {
        std::uint16_t *fresh = newIds(total);
        if (fresh == nullptr)
            return false;
        copyIds(fresh, m_ids, m_count);
        copyIds(fresh + m_count, ids, n);
        const std::uint16_t kept = m_count;
        freeIds();
        m_ids = fresh;
        m_count = kept;
        m_capacity = static_cast<std::uint16_t>(total);
    }
    m_count = static_cast<std::uint16_t>(total);
    return true;
}

std::uint16_t *SCPath::Reserve(std::uint16_t n)
{
    if (n == 0 || (m_capacity != 0 && m_capacity >= n))
        return m_ids;
    std::uint16_t *fresh = newIds(n);
    if (fresh == nullptr)
        return nullptr;
    const std::uint16_t kept = std::min(m_count, n);
    copyIds(fresh, m_ids, kept);
    freeIds();
    m_ids = fresh;
    m_count = kept;
    m_capacity = n;
    return m_ids;
}

bool SCPath::SetName(const std::uint8_t *aid, std::uint16_t length)
{
    std::uint8_t *copy = nullptr;
    if (aid != nullptr && length != 0) {
        copy = new (std::nothrow) std::uint8_t[length];
        if (copy == nullptr)
            return false;
        std::memcpy(copy, aid, length);
    } else {
        length = 0;
    }
    delete[] m_aid;
    m_aid = copy;
    m_aidLength = length;
    return true;
}

const std::uint8_t *SCPath::GetName(std::uint16_t *length) const
{
    if (length != nullptr)
        *length = m_aidLength;
    return m_aid;
}

bool SCPath::IsEqual(const std::uint16_t *ids, std::uint16_t count) const
{
    if (scPathIsMasterFile(m_ids, m_count) && scPathIsMasterFile(ids, count))
        return true;
    return count == m_count && ids != nullptr && std::equal(ids, ids + count, m_ids);
}

const std::uint16_t *SCPath::GetAbsolute(const std::uint16_t *base, std::uint16_t baseCount,
                                         std::uint16_t *outCount)
{
    std::uint16_t ignored = 0;
    std::uint16_t &out = outCount != nullptr ? *outCount : ignored;
    out = 0;
    if (base == nullptr)
        baseCount = 0;
    if (!scPathIsAbsolute(base, baseCount))
        return nullptr;
    if (m_count != 0 && m_ids[0] == SC_FILE_ID_MASTER_FILE) {
        out = m_count;
        return m_ids;
    }
    normaliseBase(base, baseCount);
    if (m_count == 0) {
        out = baseCount;
        return base;
    }
    const std::size_t total = std::size_t{baseCount} + m_count;
    if (total > 0xFFFF)
        return nullptr;
    std::uint16_t *target = m_absolute;
    if (m_absoluteCapacity < total) {
        target = newIds(total);
        if (target == nullptr) {
            out = static_cast<std::uint16_t>(total);
            return nullptr;
        }
    }
    // The base may be a previous result in the cache: copied before the
    // old cache is freed, or moved within it.
    copyIds(target, base, baseCount);
    copyIds(target + baseCount, m_ids, m_count);
    if (target != m_absolute) {
        delete[] m_absolute;
        m_absolute = target;
        m_absoluteCapacity = static_cast<std::uint16_t>(total);
    }
    m_absoluteCount = static_cast<std::uint16_t>(total);
    out = m_absoluteCount;
    return m_absolute;
}

bool SCPath::GetAbsolutePath(const SCPath &basePath, SCPath &targetPath)
{
    std::uint16_t count = 0;
    const std::uint16_t *ids = GetAbsolute(basePath.m_ids, basePath.m_count, &count);
    return ids != nullptr && targetPath.Set(ids, count);
}

bool SCPath::MakeAbsolute(const std::uint16_t *base, std::uint16_t baseCount)
{
    if (base == nullptr)
        baseCount = 0;
    if (!scPathIsAbsolute(base, baseCount))
        return false;
    if (IsAbsolute())
        return true;
    std::uint16_t count = 0;
    const std::uint16_t *ids = GetAbsolute(base, baseCount, &count);
    return ids != nullptr && Set(ids, count);
}
