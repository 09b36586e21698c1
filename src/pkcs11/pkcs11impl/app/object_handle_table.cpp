/*
 * Keeps object and handle pairs in one flat array that is searched from the front and grows in
 * steps of eight. Removal zeroes an entry in place, so the others keep their index and Add can
 * fill the gap later. Entry pointers stay usable until the array is replaced by growth, assignment
 * or Release. m_capacity bounds the scans, while m_used is a separate count that adding and
 * removing must keep in step.
 */
#include "app/object_handle_table.h"

#include "labasic/lasecure.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace {

constexpr std::int32_t kGranule = 8;

// Failure gives null instead of an exception, which lets Reserve report false. The fill is needed
// because new[] leaves the members of Entry uninitialised, and an entry counts as free only when
// both are zero.
ObjectHandleTable::Entry *allocateEntries(std::int32_t count)
{
    auto *entries = new (std::nothrow) ObjectHandleTable::Entry[static_cast<std::size_t>(count)];
    if (entries != nullptr)
        std::fill_n(entries, count, ObjectHandleTable::Entry{nullptr, 0});
    return entries;
}

// The count must be the one the array was allocated with, as it sets how much is wiped. Null is
// accepted for a table that has no array yet.
void releaseEntries(ObjectHandleTable::Entry *entries, std::int32_t count)
{
    if (entries == nullptr)
        return;
    laSecureZero(entries, static_cast<std::size_t>(count) * sizeof(ObjectHandleTable::Entry));
    delete[] entries;
}

}  // namespace

// The in-class defaults have already made this an empty table, so the assignment finds nothing to
// release.
ObjectHandleTable::ObjectHandleTable(const ObjectHandleTable &other)
{
    *this = other;
}

// The copy is made before the old array goes, so a failed allocation throws with this table
// unchanged. All slots are copied, free ones included, which keeps every index the same.
ObjectHandleTable &ObjectHandleTable::operator=(const ObjectHandleTable &other)
{
    // Without this test, Release would reset other's capacity and count before they are read
    // below.
    if (this == &other)
        return *this;
    Entry *copy = nullptr;
    if (other.m_entries != nullptr) {
        copy = allocateEntries(other.m_capacity);
        if (copy == nullptr)
            throw std::bad_alloc();
        std::copy_n(other.m_entries, other.m_capacity, copy);
    }
    Release();
    m_entries = copy;
    m_capacity = copy != nullptr ? other.m_capacity : 0;
    m_used = other.m_used;
    return *this;
}

ObjectHandleTable::~ObjectHandleTable()
{
    Release();
}

bool ObjectHandleTable::Reserve(std::int32_t n)
{
    if (m_entries != nullptr && m_capacity >= n)
        return true;
    // Zero or a negative count needs no array, so a table without one stays that way.
    if (n <= 0)
        return true;
    // Keeps the rounding below from overflowing.
    if (n > INT32_MAX - kGranule)
        return false;
    // For n = 9 this gives 16 / 8 * 8 = 16; for n = 8, 15 / 8 * 8 = 8.
    const std::int32_t capacity = (n + kGranule - 1) / kGranule * kGranule;
    Entry *entries = allocateEntries(capacity);
    if (entries == nullptr)
        return false;
    if (m_entries != nullptr)
        std::copy_n(m_entries, m_capacity, entries);
    // Entry pointers and iteration positions from before this line no longer belong to the table.
    releaseEntries(m_entries, m_capacity);
    m_entries = entries;
    m_capacity = capacity;
    return true;
}

ObjectHandleTable::Entry *ObjectHandleTable::FirstFree() const
{
    for (std::int32_t i = 0; i < m_capacity; ++i)
        if (IsFree(m_entries[i]))
            return &m_entries[i];
    return nullptr;
}

ObjectHandleTable::Entry *ObjectHandleTable::Add(void *object, CK_OBJECT_HANDLE handle)
{
    Entry *entry = nullptr;
    // An empty pair would look free wherever it was put, so it skips the search and takes a new
    // entry. The count test saves a scan when the table is full.
    if (m_used < m_capacity && (object != nullptr || handle != 0))
        entry = FirstFree();
    if (entry == nullptr) {
        // Taken before Reserve changes the capacity: a full table of 8 grows to 16, and the pair
        // goes to index 8.
        const std::int32_t end = m_capacity;
        if (!Reserve(m_capacity + 1))
            return nullptr;
        entry = &m_entries[end];
    }
    entry->object = object;
    entry->handle = handle;
    ++m_used;
    return entry;
}

// Turns the last hit into the next index to look at. The -1 for a foreign pointer is kept apart
// from 0, so a stale position ends a search instead of restarting it.
std::int32_t ObjectHandleTable::StartAfter(const Entry *after) const
{
    if (after == nullptr)
        return 0;
    const std::int32_t index = IndexOf(after);
    return index < 0 ? -1 : index + 1;
}

// Null is compared like any other value and therefore also matches free entries.
ObjectHandleTable::Entry *ObjectHandleTable::FindByObject(const void *object,
                                                          const Entry *after) const
{
    const std::int32_t start = StartAfter(after);
    if (m_entries == nullptr || start < 0)
        return nullptr;
    for (std::int32_t i = start; i < m_capacity; ++i)
        if (m_entries[i].object == object)
            return &m_entries[i];
    return nullptr;
}

ObjectHandleTable::Entry *ObjectHandleTable::FindByHandle(CK_OBJECT_HANDLE handle,
                                                          const Entry *after) const
{
    const std::int32_t start = StartAfter(after);
    if (m_entries == nullptr || start < 0)
        return nullptr;
    for (std::int32_t i = start; i < m_capacity; ++i)
        if (m_entries[i].handle == handle)
            return &m_entries[i];
    return nullptr;
}

// A result of 0 can mean that the object is missing or that its entry holds handle 0.
CK_OBJECT_HANDLE ObjectHandleTable::HandleOf(const void *object) const
{
    const Entry *entry = FindByObject(object);
    return entry != nullptr ? entry->handle : 0;
}

void *ObjectHandleTable::ObjectOf(CK_OBJECT_HANDLE handle) const
{
    const Entry *entry = FindByHandle(handle);
    return entry != nullptr ? entry->object : nullptr;
}

CK_OBJECT_HANDLE ObjectHandleTable::SetHandle(const void *object, CK_OBJECT_HANDLE handle)
{
    Entry *entry = FindByObject(object);
    if (entry == nullptr)
        return 0;
    const CK_OBJECT_HANDLE old = entry->handle;
    entry->handle = handle;
    return old;
}

void *ObjectHandleTable::SetObject(CK_OBJECT_HANDLE handle, void *object)
{
    Entry *entry = FindByHandle(handle);
    if (entry == nullptr)
        return nullptr;
    void *old = entry->object;
    entry->object = object;
    return old;
}

// The entry must be in use, otherwise m_used would drop for an entry it does not count.
void ObjectHandleTable::Free(Entry &entry)
{
    laSecureZero(&entry, sizeof entry);
    --m_used;
}

// A free entry is not removed again, so the count of entries in use holds.
bool ObjectHandleTable::RemoveEntry(Entry *entry)
{
    // IndexOf goes first because it rejects null and foreign pointers before IsFree reads the
    // entry. RemoveByObject and RemoveByHandle can therefore pass on a failed search.
    if (IndexOf(entry) < 0 || IsFree(*entry))
        return false;
    Free(*entry);
    return true;
}

bool ObjectHandleTable::RemoveByObject(const void *object)
{
    return RemoveEntry(FindByObject(object));
}

bool ObjectHandleTable::RemoveByHandle(CK_OBJECT_HANDLE handle)
{
    return RemoveEntry(FindByHandle(handle));
}

bool ObjectHandleTable::RemoveAllByObject(const void *object)
{
    // Null would match the free entries, and each of them would lower m_used.
    if (object == nullptr)
        return false;
    bool removed = false;
    // The freed entry stays at its index, so it still serves as the position to go on from.
    for (Entry *entry = FindByObject(object); entry != nullptr; entry = FindByObject(object, entry)) {
        Free(*entry);
        removed = true;
    }
    return removed;
}

bool ObjectHandleTable::RemoveAllByHandle(CK_OBJECT_HANDLE handle)
{
    if (handle == 0)
        return false;
    bool removed = false;
    for (Entry *entry = FindByHandle(handle); entry != nullptr; entry = FindByHandle(handle, entry)) {
        Free(*entry);
        removed = true;
    }
    return removed;
}

void ObjectHandleTable::Clear()
{
    if (m_entries != nullptr)
        laSecureZero(m_entries, static_cast<std::size_t>(m_capacity) * sizeof(Entry));
    m_used = 0;
}

// The wipe needs the old capacity, so the members are reset after it. A second call finds null and
// does nothing.
void ObjectHandleTable::Release()
{
    releaseEntries(m_entries, m_capacity);
    m_entries = nullptr;
    m_used = 0;
    m_capacity = 0;
}

// Rebuilds the count from the entries, for use after their values were written directly through an
// Entry pointer.
void ObjectHandleTable::Recount()
{
    m_used = 0;
    for (std::int32_t i = 0; i < m_capacity; ++i)
        if (!IsFree(m_entries[i]))
            ++m_used;
}

ObjectHandleTable::Entry *ObjectHandleTable::EntryAt(std::int32_t index) const
{
    if (m_entries == nullptr || index < 0 || index >= m_capacity)
        return nullptr;
    return &m_entries[index];
}

std::int32_t ObjectHandleTable::IndexOf(const Entry *entry) const
{
    if (m_entries == nullptr || entry == nullptr)
        return -1;
    // Addresses are compared as integers because ordering unrelated pointers has no specified
    // result. With 16-byte entries, offset 32 gives index 2, while offset 40 lies inside an entry
    // and gives -1.
    const auto base = reinterpret_cast<std::uintptr_t>(m_entries);
    const auto at = reinterpret_cast<std::uintptr_t>(entry);
    if (at < base)
        return -1;
    const std::uintptr_t offset = at - base;
    if (offset % sizeof(Entry) != 0 || offset / sizeof(Entry) >= static_cast<std::uintptr_t>(m_capacity))
        return -1;
    return static_cast<std::int32_t>(offset / sizeof(Entry));
}
