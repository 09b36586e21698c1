#include "libsmartcard/sc_path.h"

#include <algorithm>
#include <memory>
#include <new>

#include "libutils/src/vidid.h"

// VididException with "Assertion <text> failed in libsmartcard/sc_path".
#define SC_PATH_ASSERT(cond, text)                                                \
    do {                                                                          \
        if (!(cond)) ::vididAssertFailed(text, "libsmartcard/sc_path", __LINE__); \
    } while (0)

namespace {

// Appends without throwing; false when the list cannot take the item.
bool appendPath(SCPathList &list, SCPath *path)
{
    try {
        list.AddTail(path);
        return true;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

} // namespace

bool SCPathList::Contains(const std::uint16_t *ids, std::uint16_t count) const
{
    for (ListPosition pos = GetHeadPosition(); pos != nullptr;)
        if (GetNext(pos)->IsEqual(ids, count))
            return true;
    return false;
}

bool SCPathList::AddNew(const std::uint16_t *ids, std::uint16_t count)
{
    SC_PATH_ASSERT(m_nOwning, "deleteOnDestroy");
    std::unique_ptr<SCPath> path(new (std::nothrow) SCPath());
    if (!path || !path->Set(ids, count) || !appendPath(*this, path.get()))
        return false;
    path.release();
    return true;
}

bool SCPathList::AddUnique(const std::uint16_t *ids, std::uint16_t count)
{
    return Contains(ids, count) || AddNew(ids, count);
}

bool SCPathList::AddUnique(SCPath *path)
{
    if (Contains(path->GetIds(), path->GetCount()))
        return true;
    if (m_nOwning)
        return AddNew(path->GetIds(), path->GetCount());
    return appendPath(*this, path);
}

bool SCPathList::CollectUnder(SCPathList &targetList, const std::uint16_t *base,
                              std::uint16_t baseCount) const
{
    if (!scPathIsAbsolute(base, baseCount))
        return false;
    for (ListPosition pos = GetHeadPosition(); pos != nullptr;) {
        SCPath *path = GetNext(pos);
        if (!path->IsAbsolute()) {
            if (!targetList.AddUnique(path))
                return false;
            continue;
        }
        std::uint16_t belowCount = 0;
        const std::uint16_t *below =
            scPathRelativeTo(path->GetIds(), path->GetCount(), base, baseCount, &belowCount);
        if (below == nullptr || belowCount == 0 || targetList.Contains(below, belowCount))
            continue;
        if (!targetList.AddUnique(path))
            return false;
    }
    return true;
}

bool SCPathList::Build(const std::uint16_t *base, std::uint16_t baseCount, int type,
                       std::uint16_t *outIds, std::uint16_t *count) const
{
    SC_PATH_ASSERT(count, "count");
    SCPathList collected(false);
    if (!CollectUnder(collected, base, baseCount))
        return false;
    const std::int32_t needed = collected.GetCount();
    if (outIds == nullptr || *count < needed) {
        *count = static_cast<std::uint16_t>(std::min<std::int32_t>(needed, 0xFFFF));
        return outIds == nullptr;
    }
    *count = 0;
    for (ListPosition pos = collected.GetHeadPosition(); pos != nullptr;) {
        SCPath *path = collected.GetNext(pos);
        const std::uint16_t *relpath = path->GetIds();
        std::uint16_t relpathlen = path->GetCount();
        if (path->IsAbsolute())
            relpath = scPathRelativeTo(relpath, relpathlen, base, baseCount, &relpathlen);
        SC_PATH_ASSERT(relpath && relpathlen, "relpath && relpathlen");
        SC_PATH_ASSERT(*relpath != SC_FILE_ID_MASTER_FILE, "*relpath != SC_FILE_ID_MASTER_FILE");
        const bool keep = type == 1 ? relpathlen == 1 : type == 2 ? relpathlen > 1 : true;
        if (keep && std::find(outIds, outIds + *count, relpath[0]) == outIds + *count)
            outIds[(*count)++] = relpath[0];
    }
    return true;
}
