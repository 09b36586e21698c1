#include "libutils/src/ptrlist.h"

#include <cstddef>

// A block of nodes; the nodes follow the header in the same allocation.
struct PointerList::NodeBlock {
    NodeBlock *pNext;

    PointerListNode *nodes() {
        static_assert(sizeof(NodeBlock) % alignof(PointerListNode) == 0);
        return reinterpret_cast<PointerListNode *>(this + 1);
    }

    static NodeBlock *Create(NodeBlock *&head, std::int32_t nMax, std::size_t cbElement) {
        VIDID_ASSERT(nMax > 0 && cbElement > 0);
        auto *block = static_cast<NodeBlock *>(
            ::operator new(sizeof(NodeBlock) + static_cast<std::size_t>(nMax) * cbElement));
        block->pNext = head;
        head = block;
        return block;
    }

    static void FreeChain(NodeBlock *block) {
        while (block) {
            NodeBlock *next = block->pNext;
            ::operator delete(block);
            block = next;
        }
    }
};

PointerList::PointerList(std::int32_t nBlockSize) : m_nBlockSize(nBlockSize) {
    VIDID_ASSERT(nBlockSize > 0);
}

PointerList::~PointerList() { RemoveAll(); }

void *PointerList::GetNext(ListPosition &pos) const {
    VIDID_ASSERT(pos != NULL);
    PointerListNode *node = pos;
    pos = node->pNext;
    return node->data;
}

void *PointerList::GetPrev(ListPosition &pos) const {
    VIDID_ASSERT(pos != NULL);
    PointerListNode *node = pos;
    pos = node->pPrev;
    return node->data;
}

void *PointerList::GetAt(ListPosition pos) const {
    VIDID_ASSERT(pos != NULL);
    return pos->data;
}

void *PointerList::GetHead() const {
    VIDID_ASSERT(m_pNodeHead != NULL);
    return m_pNodeHead->data;
}

void *PointerList::GetTail() const {
    VIDID_ASSERT(m_pNodeTail != NULL);
    return m_pNodeTail->data;
}

ListPosition PointerList::AddHead(void *item) {
    PointerListNode *node = NewNode(nullptr, m_pNodeHead);
    node->data = item;
    if (m_pNodeHead)
        m_pNodeHead->pPrev = node;
    else
        m_pNodeTail = node;
    m_pNodeHead = node;
    return node;
}

ListPosition PointerList::AddTail(void *item) {
    PointerListNode *node = NewNode(m_pNodeTail, nullptr);
    node->data = item;
    if (m_pNodeTail)
        m_pNodeTail->pNext = node;
    else
        m_pNodeHead = node;
    m_pNodeTail = node;
    return node;
}

ListPosition PointerList::Find(const void *item, ListPosition startAfter) const {
    PointerListNode *node = startAfter ? startAfter->pNext : m_pNodeHead;
    for (; node; node = node->pNext)
        if (node->data == item) return node;
    return nullptr;
}

ListPosition PointerList::FindIndex(std::int32_t nIndex) const {
    VIDID_ASSERT(nIndex >= 0);
    if (nIndex >= m_nCount) return nullptr;
    PointerListNode *node = m_pNodeHead;
    while (nIndex-- > 0) node = node->pNext;
    return node;
}

void *PointerList::RemoveHead() {
    VIDID_ASSERT(m_pNodeHead != NULL);
    return RemoveAt(m_pNodeHead);
}

void *PointerList::RemoveTail() {
    VIDID_ASSERT(m_pNodeTail != NULL);
    return RemoveAt(m_pNodeTail);
}

void *PointerList::RemoveAt(ListPosition pos) {
    VIDID_ASSERT(pos != NULL);
    PointerListNode *node = pos;
    void *item = node->data;
    if (node == m_pNodeHead)
        m_pNodeHead = node->pNext;
    else
        node->pPrev->pNext = node->pNext;
    if (node == m_pNodeTail)
        m_pNodeTail = node->pPrev;
    else
        node->pNext->pPrev = node->pPrev;
    FreeNode(node);
    return item;
}

void PointerList::RemoveAll() {
    m_nCount = 0;
    m_pNodeHead = m_pNodeTail = m_pNodeFree = nullptr;
    NodeBlock::FreeChain(m_pBlocks);
    m_pBlocks = nullptr;
}

PointerListNode *PointerList::NewNode(PointerListNode *pPrev, PointerListNode *pNext) {
    if (m_pNodeFree == nullptr) {
        NodeBlock *block = NodeBlock::Create(m_pBlocks, m_nBlockSize, sizeof(PointerListNode));
        // Pushed from the last to the first, so the block's first node is handed out first.
        PointerListNode *node = block->nodes() + (m_nBlockSize - 1);
        for (std::int32_t i = m_nBlockSize - 1; i >= 0; --i, --node) {
            node->pNext = m_pNodeFree;
            m_pNodeFree = node;
        }
    }
    VIDID_ASSERT(m_pNodeFree != NULL);
    PointerListNode *node = m_pNodeFree;
    m_pNodeFree = m_pNodeFree->pNext;
    node->pPrev = pPrev;
    node->pNext = pNext;
    node->data = nullptr;
    m_nCount++;
    VIDID_ASSERT(m_nCount > 0);
    return node;
}

void PointerList::FreeNode(PointerListNode *node) {
    node->pNext = m_pNodeFree;
    m_pNodeFree = node;
    m_nCount--;
    VIDID_ASSERT(m_nCount >= 0);
    if (m_nCount == 0) RemoveAll();
}
