/*
 * Checks a linked list of untyped pointers, a typed list that can own its items, and the exception
 * thrown by failed assertions. A position is a handle to a node; GetNext and GetPrev return the
 * item there and move the position on, to null after the last one. Nodes come from blocks that the
 * list keeps until it is empty, so removing the last item also ends the use of its old positions.
 */
#include "libutils/src/ptrlist.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

std::string messageOf(const std::function<void()> &f) {
    try {
        f();
    } catch (const VididException &e) {
        return e.what();
    }
    return "(nothing thrown)";
}

std::vector<int> itemsOf(const PointerList &list) {
    std::vector<int> out;
    // The loop has no step of its own because GetNext advances pos.
    for (ListPosition pos = list.GetHeadPosition(); pos;) out.push_back(*static_cast<int *>(list.GetNext(pos)));
    return out;
}

// A list that exposes its pool for inspection.
class InspectableList : public PointerList {
public:
    using PointerList::PointerList;
    bool hasBlocks() const { return m_pBlocks != nullptr; }
};

TEST(VididException, ConstructorsAndAssertionText) {
    EXPECT_STREQ(VididException(std::string("abc")).what(), "abc");
    EXPECT_STREQ(VididException("abc").what(), "abc");
    EXPECT_STREQ(VididException(std::string("file.cpp"), 42).what(), "file.cpp:42");
    // The assertion must stay on the line right after this one, as its line number is part of the
    // expected text.
    const int line = __LINE__ + 1;
    const std::string text = messageOf([] { VIDID_ASSERT(1 + 1 == 3); });
    EXPECT_EQ(text, "Assertion 1 + 1 == 3 failed in libutils/tests/ptrlist_test.cpp:" + std::to_string(line));
}

TEST(PointerList, AddFindRemoveKeepOrderAndLinks) {
    int v[5] = {0, 1, 2, 3, 4};
    // Blocks of two nodes make five items span several blocks, so the order has to come from the
    // links and not from memory.
    PointerList list(2);
    list.AddTail(&v[2]);
    list.AddHead(&v[1]);
    const ListPosition p3 = list.AddTail(&v[3]);
    list.AddHead(&v[0]);
    list.AddTail(&v[4]);
    EXPECT_EQ(list.GetCount(), 5);
    EXPECT_EQ(itemsOf(list), (std::vector<int>{0, 1, 2, 3, 4}));

    EXPECT_EQ(list.Find(&v[3]), p3);
    // The search begins after the given position, so an item doesn't find itself again.
    EXPECT_EQ(list.Find(&v[3], p3), nullptr);
    EXPECT_EQ(list.FindIndex(3), p3);
    // An index equal to the count gives null, whereas a negative one throws.
    EXPECT_EQ(list.FindIndex(list.GetCount()), nullptr);

    ListPosition back = list.GetTailPosition();
    std::vector<int> reversed;
    while (back) reversed.push_back(*static_cast<int *>(list.GetPrev(back)));
    EXPECT_EQ(reversed, (std::vector<int>{4, 3, 2, 1, 0}));

    // p3 must not be used after this, since its node goes back to the pool.
    EXPECT_EQ(list.RemoveAt(p3), &v[3]);
    EXPECT_EQ(list.RemoveHead(), &v[0]);
    EXPECT_EQ(list.RemoveTail(), &v[4]);
    EXPECT_EQ(itemsOf(list), (std::vector<int>{1, 2}));
    EXPECT_EQ(*static_cast<int *>(list.GetHead()), 1);
    EXPECT_EQ(*static_cast<int *>(list.GetTail()), 2);
}

TEST(PointerList, BrokenPreconditionsThrowAndLeaveListUsable) {
    PointerList list(8);
    // With a start of 0, rfind can match only at the beginning. This makes it a prefix test that
    // leaves the line number in the message open.
    EXPECT_EQ(messageOf([&] { list.FindIndex(-1); }).rfind("Assertion nIndex >= 0 failed in libutils/src/ptrlist.cpp:", 0), 0u);
    EXPECT_EQ(messageOf([&] { list.RemoveHead(); }).rfind("Assertion m_pNodeHead != NULL failed in ", 0), 0u);
    EXPECT_EQ(messageOf([&] { list.RemoveTail(); }).rfind("Assertion m_pNodeTail != NULL failed in ", 0), 0u);
    EXPECT_EQ(messageOf([] { PointerList bad(0); }).rfind("Assertion nBlockSize > 0 failed in ", 0), 0u);
    EXPECT_EQ(list.GetCount(), 0);
    int x = 7;
    list.AddTail(&x);
    EXPECT_EQ(list.RemoveHead(), &x);
}

TEST(PointerList, BlocksAreReleasedWhenEmptyAndReallocatedAfter) {
    InspectableList list(3);
    int v[7] = {};
    EXPECT_FALSE(list.hasBlocks());
    for (int &x : v) list.AddTail(&x);  // three blocks
    // Six of the seven nodes go back to the pool, and the one left keeps all blocks alive.
    for (int i = 0; i < 6; ++i) list.RemoveHead();
    EXPECT_TRUE(list.hasBlocks());  // kept while a node remains
    list.RemoveHead();
    EXPECT_FALSE(list.hasBlocks());
    EXPECT_EQ(list.GetHeadPosition(), nullptr);
    list.AddTail(&v[0]);
    EXPECT_TRUE(list.hasBlocks());
    EXPECT_EQ(list.GetCount(), 1);
}

TEST(PointerList, NodesAreReusedFromThePool) {
    PointerList list(4);
    int a = 1, b = 2, c = 3;
    list.AddTail(&a);
    const ListPosition second = list.AddTail(&b);
    list.RemoveAt(second);
    EXPECT_EQ(list.AddTail(&c), second);  // the freed node comes back first
}

// Records its id when destroyed, which makes the order of deletion visible. The default arguments
// allow an item without a log, as AddNew needs below.
struct Tracked {
    explicit Tracked(std::vector<int> *log = nullptr, int id = 0) : log(log), id(id) {}
    virtual ~Tracked() {
        if (log) log->push_back(id);
    }
    std::vector<int> *log;
    int id;
};

TEST(TypedPointerList, OwningListDeletesFromLastToFirst) {
    std::vector<int> deleted;
    {
        TypedPointerList<Tracked> list;
        // The list owns its items unless told otherwise, so nothing here is deleted by hand.
        for (int i = 1; i <= 3; ++i) list.AddTail(new Tracked(&deleted, i));
    }
    EXPECT_EQ(deleted, (std::vector<int>{3, 2, 1}));
}

TEST(TypedPointerList, NonOwningListDeletesNothingAndRemovedItemsGoBack) {
    std::vector<int> deleted;
    Tracked a(&deleted, 1), b(&deleted, 2);
    {
        // The 0 switches owning off, which is essential here: a and b are local variables and must
        // not be deleted by the list.
        TypedPointerList<Tracked> list(0);
        list.AddTail(&a);
        list.AddTail(&b);
        list.Clear();
        EXPECT_EQ(list.GetCount(), 0);
        list.AddTail(&a);
    }
    // a and b are still alive at this point. They write to the log at the end of the test, which
    // works because deleted is declared before them and so outlives them.
    EXPECT_TRUE(deleted.empty());

    TypedPointerList<Tracked> owning;
    Tracked *item = owning.AddNew();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(owning.RemoveTail(), item);  // the caller's again
    delete item;
}

TEST(TypedPointerList, DeleteOperationsDeleteWhateverTheFlag) {
    std::vector<int> deleted;
    TypedPointerList<Tracked> list(0);
    list.AddTail(new Tracked(&deleted, 1));
    const ListPosition middle = list.AddTail(new Tracked(&deleted, 2));
    list.AddTail(new Tracked(&deleted, 3));
    // Item 2 goes first and then the tail, 3, which leaves 1 for DeleteAll. As the list doesn't
    // own its items, its destructor wouldn't free that one.
    list.DeleteAt(middle);
    list.DeleteTail();
    EXPECT_EQ(deleted, (std::vector<int>{2, 3}));
    list.DeleteAll();
    EXPECT_EQ(deleted, (std::vector<int>{2, 3, 1}));
    EXPECT_EQ(list.GetCount(), 0);
}

}  // namespace
