/*
 * Checks a table that pairs object pointers with numeric handles, covering growth, lookup both
 * ways, reuse of freed entries, bulk removal and copying. Each test builds its own table and
 * inspects it through entry pointers, indexes and counts. Handle 0 and a null object stand for
 * "nothing" throughout.
 */
#include "app/object_handle_table.h"

#include <gtest/gtest.h>

namespace {

// Only the addresses matter, as distinct non-null pointers. The highest index used is 30.
int g_objects[32];

void *object(int i)
{
    return &g_objects[i];
}

TEST(ObjectHandleTable, GrowsByEightKeepingThePairs)
{
    ObjectHandleTable table;
    EXPECT_EQ(table.Capacity(), 0);
    EXPECT_EQ(table.FindByHandle(1), nullptr);
    for (int i = 0; i < 8; ++i)
        ASSERT_NE(table.Add(object(i), 100 + i), nullptr);
    EXPECT_EQ(table.Capacity(), 8);
    // The ninth pair does not fit in 8 entries, so capacity steps to 16; the loop below proves
    // that the earlier pairs survive.
    ASSERT_NE(table.Add(object(8), 108), nullptr);
    EXPECT_EQ(table.Capacity(), 16);
    EXPECT_EQ(table.Count(), 9);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(table.HandleOf(object(i)), static_cast<CK_OBJECT_HANDLE>(100 + i));
        EXPECT_EQ(table.ObjectOf(100 + i), object(i));
        EXPECT_EQ(table.IndexOf(table.FindByObject(object(i))), i);
    }
    // Reserve takes a total, not an increment, and rounds it up to a multiple of eight: 20 gives
    // 24.
    EXPECT_TRUE(table.Reserve(20));
    EXPECT_EQ(table.Capacity(), 24);
    EXPECT_EQ(table.HandleOf(object(8)), 108u);
}

TEST(ObjectHandleTable, FreedEntryIsReusedButAddOfNothingAppends)
{
    ObjectHandleTable table;
    for (int i = 0; i < 6; ++i)
        table.Add(object(i), i + 1);
    ObjectHandleTable::Entry *fifth = table.FindByHandle(5);
    ASSERT_TRUE(table.RemoveByHandle(5));
    EXPECT_EQ(table.Count(), 5);
    EXPECT_EQ(table.Add(object(20), 50), fifth);

    ObjectHandleTable::Entry *third = table.FindByHandle(3);
    ASSERT_TRUE(table.RemoveEntry(third));
    EXPECT_FALSE(table.RemoveEntry(third));  // already free: the count holds
    EXPECT_EQ(table.Count(), 5);
    // Entries 2, 6 and 7 are free here, yet the empty pair lands at index 8, which forces growth
    // from 8 to 16.
    ObjectHandleTable::Entry *none = table.Add(nullptr, 0);
    EXPECT_EQ(table.IndexOf(none), 8);
    EXPECT_EQ(table.Capacity(), 16);
}

TEST(ObjectHandleTable, LookupsAndReplacements)
{
    ObjectHandleTable table;
    EXPECT_EQ(table.HandleOf(object(0)), 0u);
    EXPECT_EQ(table.SetHandle(object(0), 3), 0u);
    // Duplicates are allowed on both sides: object 1 gets handles 7 and 9, and handle 7 gets two
    // objects.
    table.Add(object(1), 7);
    table.Add(object(2), 7);
    table.Add(object(1), 9);

    ObjectHandleTable::Entry *first = table.FindByHandle(7);
    EXPECT_EQ(first->object, object(1));
    // The second argument resumes the search after that entry, which is how duplicates are walked.
    EXPECT_EQ(table.FindByHandle(7, first)->object, object(2));
    EXPECT_EQ(table.FindByObject(object(1), first)->handle, 9u);
    ObjectHandleTable other;
    other.Add(object(1), 7);
    EXPECT_EQ(table.FindByHandle(7, other.EntryAt(0)), nullptr);  // not this table's entry

    // Both setters return the value they replaced.
    EXPECT_EQ(table.SetHandle(object(2), 11), 7u);
    EXPECT_EQ(table.SetObject(11, object(3)), object(2));
    EXPECT_EQ(table.ObjectOf(11), object(3));
    EXPECT_EQ(table.ObjectOf(99), nullptr);
}

TEST(ObjectHandleTable, RemoveAllClearRecountRelease)
{
    ObjectHandleTable table;
    table.Add(object(1), 1);
    table.Add(object(2), 2);
    table.Add(object(1), 3);
    table.Add(object(3), 2);
    // Null and 0 mark a free entry, so neither is accepted as a key.
    EXPECT_FALSE(table.RemoveAllByObject(nullptr));
    EXPECT_FALSE(table.RemoveAllByHandle(0));
    EXPECT_TRUE(table.RemoveAllByObject(object(1)));
    EXPECT_EQ(table.Count(), 2);
    EXPECT_EQ(table.HandleOf(object(1)), 0u);
    EXPECT_TRUE(table.RemoveAllByHandle(2));
    EXPECT_EQ(table.Count(), 0);
    EXPECT_FALSE(table.RemoveByObject(object(2)));

    table.Add(object(4), 4);
    table.Add(object(5), 5);
    // Writing through an entry bypasses the count, so Recount has to follow.
    table.EntryAt(0)->object = nullptr;
    table.EntryAt(0)->handle = 0;
    table.Recount();
    EXPECT_EQ(table.Count(), 1);

    // Clear empties the entries but keeps the storage; Release gives up the storage too.
    table.Clear();
    EXPECT_EQ(table.Count(), 0);
    EXPECT_EQ(table.Capacity(), 8);
    EXPECT_EQ(table.EntryAt(1)->handle, 0u);
    table.Release();
    EXPECT_EQ(table.Capacity(), 0);
    EXPECT_EQ(table.EntryAt(0), nullptr);
}

TEST(ObjectHandleTable, IndexOfRejectsForeignAndMisalignedPointers)
{
    ObjectHandleTable table;
    table.Add(object(1), 1);
    table.Add(object(2), 2);
    ObjectHandleTable::Entry *second = table.EntryAt(1);
    auto *inside = reinterpret_cast<ObjectHandleTable::Entry *>(reinterpret_cast<char *>(second) + 4);
    EXPECT_EQ(table.IndexOf(second), 1);
    EXPECT_EQ(table.IndexOf(inside), -1);
    EXPECT_EQ(table.IndexOf(nullptr), -1);
    EXPECT_EQ(table.EntryAt(-1), nullptr);
    // The valid range follows Capacity, not Count: index 7 works with only two pairs stored.
    EXPECT_EQ(table.EntryAt(8), nullptr);
    EXPECT_NE(table.EntryAt(7), nullptr);
}

TEST(ObjectHandleTable, CopiesAreIndependent)
{
    ObjectHandleTable table;
    for (int i = 0; i < 9; ++i)
        table.Add(object(i), i + 1);
    ObjectHandleTable copy(table);
    EXPECT_EQ(copy.Capacity(), 16);
    EXPECT_EQ(copy.Count(), 9);
    copy.RemoveByHandle(1);
    EXPECT_EQ(table.ObjectOf(1), object(0));
    ObjectHandleTable assigned;
    assigned.Add(object(30), 30);
    assigned = copy;
    // Assignment replaces the old contents instead of merging them.
    EXPECT_EQ(assigned.ObjectOf(30), nullptr);
    EXPECT_EQ(assigned.ObjectOf(9), object(8));
    EXPECT_EQ(assigned.Count(), 8);
}

}  // namespace
