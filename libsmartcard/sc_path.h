#pragma once

#include <cstdint>

#include "libutils/src/ptrlist.h"

// Card file paths: sequences of 16-bit file identifiers (host order), either
// absolute (empty, or starting with the master file) or relative to a
// directory. Where an absolute base is expected an empty one stands for the
// master file.

constexpr std::uint16_t SC_FILE_ID_MASTER_FILE = 0x3F00;

bool scPathIsAbsolute(const std::uint16_t *ids, std::uint16_t count);
// The empty path and the path 3F00 alone.
bool scPathIsMasterFile(const std::uint16_t *ids, std::uint16_t count);
// The identifiers of `path` below `parent` (both absolute), or null when
// `parent` is not a prefix of `path`; `outCount` is 0 when they are equal.
const std::uint16_t *scPathRelativeTo(const std::uint16_t *path, std::uint16_t count,
                                      const std::uint16_t *parent, std::uint16_t parentCount,
                                      std::uint16_t *outCount);

// A path with an optional application identifier to select first. Owned
// arrays are allocated with new[]; failures to allocate give false or null
// and leave the path as it was.
class SCPath {
public:
    SCPath() = default;
    // Wraps `ids`; with `takeOwnership` the path frees them (delete[]).
    SCPath(std::uint16_t *ids, std::uint16_t count, bool takeOwnership);
    // Copies `ids`; throws std::bad_alloc without memory.
    SCPath(const std::uint16_t *ids, std::uint16_t count);
    // Copies the identifiers only; throws std::bad_alloc without memory.
    SCPath(const SCPath &other);
    SCPath &operator=(const SCPath &) = delete;
    ~SCPath();

    const std::uint16_t *GetIds() const { return m_ids; }
    std::uint16_t GetCount() const { return m_count; }

    bool Set(const std::uint16_t *ids, std::uint16_t count);
    bool Append(const std::uint16_t *ids, std::uint16_t n);
    // Room for at least n owned identifiers (keeping at most n of the
    // current ones); the array, or null without memory.
    std::uint16_t *Reserve(std::uint16_t n);

    bool SetName(const std::uint8_t *aid, std::uint16_t length);
    bool HasName() const { return m_aidLength != 0; }
    const std::uint8_t *GetName(std::uint16_t *length) const;

    bool IsEqual(const std::uint16_t *ids, std::uint16_t count) const;
    bool IsAbsolute() const { return scPathIsAbsolute(m_ids, m_count); }

    // The absolute form over an absolute base: the path itself when it
    // starts with 3F00, else base + path in a cache owned by the path. Null
    // (outCount 0) for a relative base; null with outCount the needed count
    // without memory.
    const std::uint16_t *GetAbsolute(const std::uint16_t *base, std::uint16_t baseCount,
                                     std::uint16_t *outCount);
    bool GetAbsolutePath(const SCPath &basePath, SCPath &targetPath);
    bool MakeAbsolute(const std::uint16_t *base, std::uint16_t baseCount);

private:
    void freeIds();

    std::uint16_t *m_ids = nullptr;
    std::uint16_t m_count = 0;
    std::uint16_t m_capacity = 0; // 0: m_ids belongs to the caller
    std::uint8_t *m_aid = nullptr;
    std::uint16_t m_aidLength = 0;
    std::uint16_t *m_absolute = nullptr;
    std::uint16_t m_absoluteCount = 0;
    std::uint16_t m_absoluteCapacity = 0;
};

// A list of paths without duplicates (master-file forms count as equal).
// With `deleteOnDestroy` it owns its paths.
class SCPathList : public TypedPointerList<SCPath> {
public:
    explicit SCPathList(bool deleteOnDestroy) : TypedPointerList<SCPath>(deleteOnDestroy ? 1 : 0) {}

    // Owning lists only.
    bool AddNew(const std::uint16_t *ids, std::uint16_t count);
    bool AddUnique(const std::uint16_t *ids, std::uint16_t count);
    // An owning list adds a copy of the identifiers, another the path itself.
    bool AddUnique(SCPath *path);

    // Adds to `target` the relative paths and the absolute paths below the
    // absolute `base`; false for a relative base or without memory.
    bool CollectUnder(SCPathList &targetList, const std::uint16_t *base, std::uint16_t baseCount) const;
    // The distinct first identifiers below `base`: type 1 of files directly
    // in it, type 2 of subdirectories leading further down, else of both.
    // A null `outIds` gives the needed room in `*count`; too small a `*count`
    // gets it too, with false.
    bool Build(const std::uint16_t *base, std::uint16_t baseCount, int type, std::uint16_t *outIds,
               std::uint16_t *count) const;

private:
    bool Contains(const std::uint16_t *ids, std::uint16_t count) const;
};
