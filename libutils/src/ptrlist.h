#pragma once

#include <cstdint>
#include <new>
#include <type_traits>

#include "libutils/src/vidid.h"

// A node of a PointerList; a position is a pointer to one (null: none).
struct PointerListNode {
    PointerListNode *pNext;
    PointerListNode *pPrev;
    void *data;
};
using ListPosition = PointerListNode *;

// Doubly linked list of untyped pointers with a per-list node pool. The list
// never owns its items.
class PointerList {
public:
    explicit PointerList(std::int32_t nBlockSize);
    virtual ~PointerList();
    PointerList(const PointerList &) = delete;
    PointerList &operator=(const PointerList &) = delete;

    std::int32_t GetCount() const { return m_nCount; }
    bool IsEmpty() const { return m_nCount == 0; }
    ListPosition GetHeadPosition() const { return m_pNodeHead; }
    ListPosition GetTailPosition() const { return m_pNodeTail; }

    // The item at `pos`; `pos` moves to the next / previous node (null past the end).
    void *GetNext(ListPosition &pos) const;
    void *GetPrev(ListPosition &pos) const;
    void *GetAt(ListPosition pos) const;
    void *GetHead() const;
    void *GetTail() const;

    ListPosition AddHead(void *item);
    ListPosition AddTail(void *item);

    // First node after `startAfter` (from the head when null) holding `item`.
    ListPosition Find(const void *item, ListPosition startAfter = nullptr) const;
    // The node `nIndex` steps from the head; null when nIndex >= GetCount().
    ListPosition FindIndex(std::int32_t nIndex) const;

    void *RemoveHead();
    void *RemoveTail();
    void *RemoveAt(ListPosition pos);
    // Empties the list and releases every block; items are untouched.
    void RemoveAll();

protected:
    PointerListNode *m_pNodeHead = nullptr;
    PointerListNode *m_pNodeTail = nullptr;
    std::int32_t m_nCount = 0;
    PointerListNode *m_pNodeFree = nullptr;
    struct NodeBlock;
    NodeBlock *m_pBlocks = nullptr;
    std::int32_t m_nBlockSize;

private:
    PointerListNode *NewNode(PointerListNode *pPrev, PointerListNode *pNext);
    void FreeNode(PointerListNode *node);
};

// A list of `T *`, owning its items unless constructed otherwise. A list of
// `char` holds zero-terminated strings allocated with new[].
template <class T>
class TypedPointerList : public PointerList {
public:
    explicit TypedPointerList(std::int32_t owning = 1) : PointerList(8), m_nOwning(owning) {}
    ~TypedPointerList() override {
        if (m_nOwning)
            DeleteAll();
        else
            RemoveAll();
    }

    T *GetNext(ListPosition &pos) const { return static_cast<T *>(PointerList::GetNext(pos)); }
    T *GetPrev(ListPosition &pos) const { return static_cast<T *>(PointerList::GetPrev(pos)); }
    T *GetAt(ListPosition pos) const { return static_cast<T *>(PointerList::GetAt(pos)); }
    T *GetHead() const { return static_cast<T *>(PointerList::GetHead()); }
    T *GetTail() const { return static_cast<T *>(PointerList::GetTail()); }
    ListPosition AddHead(T *item) { return PointerList::AddHead(item); }
    ListPosition AddTail(T *item) { return PointerList::AddTail(item); }
    ListPosition Find(const T *item, ListPosition startAfter = nullptr) const {
        return PointerList::Find(item, startAfter);
    }
    T *RemoveHead() { return static_cast<T *>(PointerList::RemoveHead()); }
    T *RemoveTail() { return static_cast<T *>(PointerList::RemoveTail()); }
    T *RemoveAt(ListPosition pos) { return static_cast<T *>(PointerList::RemoveAt(pos)); }

    // Owning: deletes the items; otherwise only empties the list.
    void Clear() {
        if (m_nOwning)
            DeleteAll();
        else
            RemoveAll();
    }

    // Appends a new default T; null when it cannot be created or appended.
    T *AddNew()
        requires(!std::is_same_v<T, char>)
    {
        T *item = new (std::nothrow) T();
        if (!item) return nullptr;
        try {
            AddTail(item);
        } catch (const std::bad_alloc &) {
            delete item;
            return nullptr;
        }
        return item;
    }

    // These delete the removed items whatever the owning flag.
    void DeleteAt(ListPosition pos) { destroyItem(RemoveAt(pos)); }
    void DeleteTail() { destroyItem(RemoveTail()); }
    void DeleteAll() {
        while (m_nCount > 0) DeleteTail();
    }

protected:
    static void destroyItem(T *item) {
        if constexpr (std::is_same_v<T, char>)
            delete[] item;
        else
            delete item;
    }

    std::int32_t m_nOwning;
};
