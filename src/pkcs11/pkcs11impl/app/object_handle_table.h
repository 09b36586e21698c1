#pragma once

#include "pkcs11.h"

#include <cstdint>

// Pairs the objects of a card with their PKCS#11 handles. The table does not
// own the objects; it only stores the pairs. A free entry holds no object and
// handle 0. Entries and arrays are zeroed before they are released.
class ObjectHandleTable {
public:
    struct Entry {
        void *object;
        CK_OBJECT_HANDLE handle;
    };

    ObjectHandleTable() = default;
    ObjectHandleTable(const ObjectHandleTable &other);  // std::bad_alloc on failure
    ObjectHandleTable &operator=(const ObjectHandleTable &other);
    ~ObjectHandleTable();

    // Room for at least n entries (rounded up to a multiple of 8); false when
    // the allocation fails, the table unchanged.
    bool Reserve(std::int32_t n);

    // Stores the pair in the first free entry, or in a new one at the end
    // when the table is full or neither value is given; none on allocation
    // failure.
    Entry *Add(void *object, CK_OBJECT_HANDLE handle);

    // The first entry with the object (handle) in array order, after `after`
    // when it is given; none for an `after` that is no entry of this table.
    Entry *FindByObject(const void *object, const Entry *after = nullptr) const;
    Entry *FindByHandle(CK_OBJECT_HANDLE handle, const Entry *after = nullptr) const;

    CK_OBJECT_HANDLE HandleOf(const void *object) const;
    void *ObjectOf(CK_OBJECT_HANDLE handle) const;

    // Replace the value of the first matching entry; the old value, or
    // 0 / none when no entry matched.
    CK_OBJECT_HANDLE SetHandle(const void *object, CK_OBJECT_HANDLE handle);
    void *SetObject(CK_OBJECT_HANDLE handle, void *object);

    bool RemoveByObject(const void *object);
    bool RemoveByHandle(CK_OBJECT_HANDLE handle);
    bool RemoveEntry(Entry *entry);
    bool RemoveAllByObject(const void *object);
    bool RemoveAllByHandle(CK_OBJECT_HANDLE handle);

    void Clear();    // every entry freed, the array kept
    void Release();  // the array zeroed and freed
    void Recount();

    std::int32_t Count() const { return m_used; }
    std::int32_t Capacity() const { return m_capacity; }
    Entry *EntryAt(std::int32_t index) const;
    std::int32_t IndexOf(const Entry *entry) const;

private:
    static bool IsFree(const Entry &entry) { return entry.object == nullptr && entry.handle == 0; }
    Entry *FirstFree() const;
    std::int32_t StartAfter(const Entry *after) const;  // -1: `after` is no entry
    void Free(Entry &entry);

    Entry *m_entries = nullptr;
    std::int32_t m_used = 0;
    std::int32_t m_capacity = 0;
};
