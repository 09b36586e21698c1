// The table engine's files byte by byte, its edge cases, and damaged files.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "libutils/src/vidid.h"
#include "src/db/database.h"
#include "src/db/tests/tablefile.h"
#include "src/base/guards.h"
#include "testsupport/tempdir.h"

namespace {

using dbtest::le16;
using dbtest::le32;
using orvalis::test::TempDir;

// The key field holds 40 characters and a terminator. A 4096-byte node has room for (4096 - 16) /
// (8 + 41) = 83 entries, rounded down to the even 82, and the split tests below are built on that
// limit.
constexpr IndexShape kKey41{41, 4096};

// Zero padding makes string order equal number order, so keys added in counting order each go to
// the end of the tree. This holds for 0 to 999.
std::string key3(int i) {
    char text[8];
    std::snprintf(text, sizeof text, "%03d", i);
    return text;
}

struct Table {
    TempDir dir;
    // The members depend on their order: the name is built from the directory, and the table is
    // destroyed before the directory that holds its files.
    std::string name = (dir.path() / "t").string();
    DbTable t;

    // One 41-byte index is the default. EXPECT is used because the ASSERT macros return from the
    // function, which a constructor does not allow.
    explicit Table(const std::vector<IndexShape> &shapes = {kKey41}) {
        EXPECT_EQ(t.create(name.c_str(), static_cast<int>(shapes.size()), shapes.data()), 1);
        EXPECT_EQ(t.open(name.c_str()), 1);
    }
    // Passes a single key, so it suits tables with one index; tests with two indexes call insert
    // themselves. The result is the record's offset in the data file, the same number that setRec
    // and recNo use.
    std::int32_t add(const std::string &key, const std::string &data = "") {
        const char *keys[1] = {key.c_str()};
        std::int32_t ref = 0;
        EXPECT_EQ(t.insert(keys, data.data(), static_cast<std::int32_t>(data.size()), &ref), 1);
        return ref;
    }
    std::string keyHere() {
        // The guard owns the key text that data() hands over, so the text is copied into a string
        // before the guard goes out of scope.
        PtrArrayGuard keys(1);
        return t.data(keys.array(), nullptr, nullptr) == 1 ? std::string(keys[0]) : "<none>";
    }
    std::string idx() const { return name + ".idx"; }
    std::string dta() const { return name + ".dta"; }
};

TEST(DbTableFiles, LayoutOfHeadersNodesAndRecords) {
    Table tb({{41, 4096}, {9, 1024}});
    const char *keys[2] = {"alpha", "b"};
    std::int32_t ref = 0;
    ASSERT_EQ(tb.t.insert(keys, "DATA", 4, &ref), 1);
    // The first record starts right after the 48-byte header of the data file.
    EXPECT_EQ(ref, 48);
    ASSERT_EQ(tb.t.close(), 1);

    const auto idx = dbtest::load(tb.idx());
    // The 2048-byte header is followed by one root node per index, each of its own node size, so
    // the second root starts at 2048 + 4096 = 6144.
    ASSERT_EQ(idx.size(), 2048u + 4096 + 1024);
    EXPECT_EQ(le16(idx, 0), 2);
    EXPECT_EQ(le32(idx, 4), 1);  // record count
    const std::size_t d0 = dbtest::descriptor(0), d1 = dbtest::descriptor(1);
    EXPECT_EQ(static_cast<std::uint32_t>(le32(idx, d0)), 0x12344321u);
    EXPECT_EQ(le32(idx, d0 + 4), 2048);  // root
    EXPECT_EQ(le32(idx, d0 + 8), 2048);  // first leaf
    EXPECT_EQ(le32(idx, d0 + 12), 2048);  // last leaf
    EXPECT_EQ(le16(idx, d0 + 16), 4096);
    EXPECT_EQ(le16(idx, d0 + 18), 41);
    EXPECT_EQ(le16(idx, d0 + 20), 82);
    EXPECT_EQ(le32(idx, d1 + 4), 2048 + 4096);
    // A node has a 16-byte head, and each entry takes 8 bytes plus the key. Here 1008 / 17 gives
    // 59, and clearing the lowest bit leaves 58.
    EXPECT_EQ(le16(idx, d1 + 20), ((1024 - 16) / 17) & ~1);
    for (std::size_t i = dbtest::descriptor(2); i < 2048; ++i) ASSERT_EQ(idx[i], 0) << i;
    const auto leaf = dbtest::node(idx, 2048, 41);
    EXPECT_EQ(leaf.count, 1);
    // A link of -1 means none: the only leaf has no neighbours, and both its child links are
    // empty.
    EXPECT_EQ(leaf.next, -1);
    EXPECT_EQ(leaf.prev, -1);
    EXPECT_EQ(leaf.child[0], -1);
    EXPECT_EQ(leaf.ref[1], 48);
    EXPECT_EQ(leaf.child[1], -1);
    EXPECT_EQ(leaf.keys[1], "alpha");

    const auto dta = dbtest::load(tb.dta());
    // A record is a 16-byte head, the key fields at full width and then the data. From offset 48
    // the keys start at 64 and 105, the data at 114, and the file ends at 118.
    ASSERT_EQ(dta.size(), 48u + 16 + 41 + 9 + 4);
    EXPECT_EQ(static_cast<std::uint32_t>(le32(dta, 0)), 0x12344321u);
    EXPECT_EQ(le16(dta, 4), 2);
    EXPECT_EQ(le16(dta, 6), 41);
    EXPECT_EQ(le16(dta, 8), 4096);
    EXPECT_EQ(le16(dta, 10), 9);
    EXPECT_EQ(le16(dta, 12), 1024);
    EXPECT_EQ(dta[48], 0);  // live
    EXPECT_EQ(static_cast<std::uint32_t>(le32(dta, 52)), 0x12344321u);
    EXPECT_EQ(le32(dta, 56), 4);
    EXPECT_EQ(le32(dta, 60), 4);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(&dta[64])), "alpha");
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(&dta[64 + 41])), "b");
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(&dta[64 + 50]), 4), "DATA");
}

TEST(DbTableFiles, CreateOverAnExistingFileFailsAndLeavesItAlone) {
    // Either file alone must block the creation, so each round uses a new directory holding just
    // one of them.
    for (const char *existing : {".idx", ".dta"}) {
        TempDir dir;
        const std::string name = (dir.path() / "t").string();
        dbtest::save(name + existing, {1, 2, 3});
        DbTable t;
        EXPECT_EQ(t.create(name.c_str(), 1, &kKey41), 0) << existing;
        EXPECT_EQ(dbtest::load(name + existing), (std::vector<std::uint8_t>{1, 2, 3})) << existing;
    }
}

TEST(DbTableFiles, NamesTooLongForThePathFieldsAreRefused) {
    TempDir dir;
    DbTable t;
    const std::string base = dir.path().string() + "/";
    // The limit is 251 characters for the whole path without its extension; the four characters of
    // ".idx" or ".dta" bring it to 255. This name has 252. The subtraction is unsigned, so the
    // directory path itself must be shorter than 251.
    EXPECT_EQ(t.create((base + std::string(251 - base.size() + 1, 'n')).c_str(), 1, &kKey41), 0);
    EXPECT_EQ(t.create((base + std::string(251 - base.size(), 'n')).c_str(), 1, &kKey41), 1);
}

TEST(DbTableFiles, MoreThanTenIndexesIsAnAssertion) {
    TempDir dir;
    std::vector<IndexShape> shapes(11, kKey41);
    IndexFile idx;
    DataFile dta;
    // Too many indexes raises an exception instead of the return value 0, and both file classes
    // check the count on their own, without DbTable.
    EXPECT_THROW(idx.create((dir.path() / "x.idx").c_str(), 11, shapes.data()), VididException);
    EXPECT_THROW(dta.create((dir.path() / "x.dta").c_str(), 11, shapes.data()), VididException);
}

TEST(DbTableEdges, EmptyTableHasNothing) {
    Table tb;
    EXPECT_EQ(tb.t.first(), -1);
    EXPECT_EQ(tb.t.last(), -1);
    EXPECT_EQ(tb.t.find("x"), -1);
    DataFile dta;
    // The table is closed before a second object opens the same data file.
    ASSERT_EQ(tb.t.close(), 1);
    ASSERT_EQ(dta.open(tb.dta().c_str()), 1);
    std::int32_t at = 0;
    EXPECT_EQ(dta.firstRecord(&at), -1);
    // Even with no record to find, the position is set to the end of the header, where the first
    // record would go.
    EXPECT_EQ(at, 48);
}

TEST(DbTableEdges, OneLeafOverflowSplitsIntoFortyTwoAndFortyOne) {
    Table tb;
    // 82 entries fill the root leaf, so the 83rd insert is the one that splits it and puts a new
    // root above the two halves.
    for (int i = 0; i < 83; ++i) tb.add(key3(i));
    ASSERT_EQ(tb.t.close(), 1);
    const auto idx = dbtest::load(tb.idx());
    const auto root = dbtest::node(idx, dbtest::rootOf(idx, 0), 41);
    ASSERT_EQ(root.count, 1);
    // Keys count from 000, so the 42nd is 041. It stays in the left leaf and also serves as
    // separator: the left leaf holds 000 to 041, the right one 042 to 082.
    EXPECT_EQ(root.keys[1], key3(41));  // the 42nd key, copied up
    const auto left = dbtest::node(idx, root.child[0], 41);
    const auto right = dbtest::node(idx, root.child[1], 41);
    EXPECT_EQ(left.count, 42);
    EXPECT_EQ(left.keys[42], key3(41));
    EXPECT_EQ(right.count, 41);
    EXPECT_EQ(right.keys[1], key3(42));
    EXPECT_EQ(left.next, root.child[1]);
    EXPECT_EQ(right.prev, root.child[0]);
    // The descriptor's first and last leaf must follow the split, since both named the same node
    // before it.
    EXPECT_EQ(le32(idx, dbtest::descriptor(0) + 8), root.child[0]);
    EXPECT_EQ(le32(idx, dbtest::descriptor(0) + 12), root.child[1]);
}

TEST(DbTableEdges, EqualKeysNewestFirstAndSetRecWalksToTheRecord) {
    Table tb;
    tb.add("a");
    const std::int32_t r1 = tb.add("k", "first");
    const std::int32_t r2 = tb.add("k", "second");
    const std::int32_t r3 = tb.add("k", "third");
    tb.add("z");
    ASSERT_EQ(tb.t.find("k"), 1);
    // The last record added under an equal key comes first, so the order in the tree is r3, r2,
    // r1.
    EXPECT_EQ(tb.t.recNo(), r3);
    ASSERT_EQ(tb.t.skip(1), 1);
    EXPECT_EQ(tb.t.recNo(), r2);
    // setRec gets a record offset, not a key, so it must pick the right one among three equal
    // keys.
    ASSERT_EQ(tb.t.setRec(r1), 1);
    EXPECT_EQ(tb.t.recNo(), r1);
    ASSERT_EQ(tb.t.deleteRec(), 1);
    ASSERT_EQ(tb.t.setRec(r3), 1);
    ASSERT_EQ(tb.t.deleteRec(), 1);
    EXPECT_EQ(tb.t.setRec(r3), 0);  // deleted
    ASSERT_EQ(tb.t.find("k"), 1);
    // With r3 and r1 deleted, the search passes over the first equal entry and stops at r2, the
    // only live one.
    EXPECT_EQ(tb.t.recNo(), r2);
}

TEST(DbTableEdges, FindOverDeletedRecords) {
    // A result of 1 is an exact match, 3 means the position is on the next greater live key, and
    // -1 means no live key follows and the position is on the last live one.
    struct Case {
        std::vector<std::string> deleted;
        const char *search;
        int result;
        const char *reached;
    };
    const Case cases[] = {
        {{}, "k", 1, "k"},
        {{"k#1"}, "k", 1, "k"},        // the older equal key
        {{"k#0", "k#1"}, "k", 3, "m"},  // every equal key deleted
        {{}, "l", 3, "m"},
        {{"m", "z"}, "l", -1, "k"},  // nothing live follows: the last live
        {{}, "zz", -1, "z"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.search);
        Table tb;
        const std::int32_t k0 = tb.add("k"), k1 = tb.add("k");
        const std::int32_t m = tb.add("m"), z = tb.add("z");
        for (const std::string &d : c.deleted) {
            // The older "k" is k#0 and the newer k#1; a name that matches none of the tests stands
            // for "z".
            const std::int32_t ref = d == "k#0" ? k0 : d == "k#1" ? k1 : d == "m" ? m : z;
            ASSERT_EQ(tb.t.setRec(ref), 1);
            ASSERT_EQ(tb.t.deleteRec(), 1);
        }
        EXPECT_EQ(tb.t.find(c.search), c.result);
        EXPECT_EQ(tb.keyHere(), c.reached);
    }
}

TEST(DbTableEdges, SkipPastTheEndUndoesEveryStep) {
    Table tb;
    std::vector<std::int32_t> refs;
    for (int i = 0; i < 6; ++i) refs.push_back(tb.add(key3(i)));
    ASSERT_EQ(tb.t.setRec(refs[4]), 1);
    ASSERT_EQ(tb.t.deleteRec(), 1);
    ASSERT_EQ(tb.t.setRec(refs[1]), 1);  // live ahead: 2, 3, 5
    // Only three live records lie ahead, so five steps cannot be made. The call must return to
    // where it began, not stay on the last record it reached.
    EXPECT_EQ(tb.t.skip(5), -1);
    EXPECT_EQ(tb.t.recNo(), refs[1]);
    EXPECT_EQ(tb.t.skip(3), 1);
    EXPECT_EQ(tb.t.recNo(), refs[5]);
    // Four live records lie before refs[5], namely 3, 2, 1 and 0, as the deleted 4 does not count.
    // Five steps back therefore fail as well.
    EXPECT_EQ(tb.t.skip(-5), -1);
    EXPECT_EQ(tb.t.recNo(), refs[5]);
}

TEST(DbTableEdges, UpdateWithinTheCapacity) {
    Table tb;
    tb.add("k", "abcdef");
    ASSERT_EQ(tb.t.find("k"), 1);
    // The capacity is fixed by the six bytes first inserted. Seven bytes give 4 and change nothing
    // in the file's capacity field; two bytes fit.
    EXPECT_EQ(tb.t.update("0123456", 7), 4);
    EXPECT_EQ(tb.t.update("xy", 2), 1);
    std::vector<std::uint8_t> data;
    std::int32_t length = 0;
    PtrArrayGuard keys(1);
    ASSERT_EQ(tb.t.data(keys.array(), &data, &length), 1);
    EXPECT_EQ(std::string(data.begin(), data.end()), "xy");
    ASSERT_EQ(tb.t.close(), 1);
    const auto dta = dbtest::load(tb.dta());
    // The record's head keeps the length in use at +8 and the capacity at +12, so a shorter update
    // does not give up room for a later longer one.
    EXPECT_EQ(le32(dta, 48 + 8), 2);   // length in use
    EXPECT_EQ(le32(dta, 48 + 12), 6);  // capacity kept
    ASSERT_EQ(tb.t.open(tb.name.c_str()), 1);
    ASSERT_EQ(tb.t.find("k"), 1);
    ASSERT_EQ(tb.t.deleteRec(), 1);
    // The position is still on the record just deleted, and -1 tells this apart from data that
    // does not fit, which gives 4.
    EXPECT_EQ(tb.t.update("z", 1), -1);
}

TEST(DbTableEdges, KeysLongerThanTheFieldAreCutAlikeOnInsertAndSearch) {
    Table tb({{9, 4096}});
    tb.add("ABCDEFGHIJKL");
    // A 9-byte field keeps eight characters and a terminator. The insert leaves the table on the
    // new record, so no find is needed first.
    EXPECT_EQ(tb.keyHere(), "ABCDEFGH");
    EXPECT_EQ(tb.t.find("ABCDEFGH"), 1);
    EXPECT_EQ(tb.t.find("ABCDEFGHXYZ"), 1);
    // Seven characters are not cut and equal no stored key, so the search ends on the next greater
    // one, with result 3.
    EXPECT_EQ(tb.t.find("ABCDEFG"), 3);
}

TEST(DbTableEdges, DataFileWalkIncludesDeletedRecords) {
    Table tb;
    const std::int32_t a = tb.add("a", "12345");
    const std::int32_t b = tb.add("b");
    ASSERT_EQ(tb.t.setRec(a), 1);
    ASSERT_EQ(tb.t.deleteRec(), 1);
    ASSERT_EQ(tb.t.close(), 1);
    DataFile dta;
    ASSERT_EQ(dta.open(tb.dta().c_str()), 1);
    std::int32_t at = 0, next = 0;
    ASSERT_EQ(dta.firstRecord(&at), 1);
    EXPECT_EQ(at, a);
    // A deleted record answers 2 where a live one would answer 1. It keeps its place in the file,
    // so a walk can step over it to the next record.
    EXPECT_EQ(dta.read(at, nullptr, nullptr, nullptr, false), 2);
    std::vector<std::uint8_t> data;
    EXPECT_EQ(dta.read(at, nullptr, &data, nullptr, true), 2);
    EXPECT_EQ(data.size(), 5u);
    ASSERT_EQ(dta.nextRecord(at, &next), 1);
    EXPECT_EQ(next, b);
    EXPECT_EQ(dta.nextRecord(next, &at), -1);
}

TEST(DbTableEdges, ClosedFilesAnswerNotOpen) {
    IndexFile idx;
    DataFile dta;
    EXPECT_EQ(idx.find("x"), 0);
    EXPECT_EQ(idx.error(), DBE_NOT_OPEN);
    EXPECT_EQ(dta.read(48, nullptr, nullptr, nullptr, false), 0);
    EXPECT_EQ(dta.error(), DBE_NOT_OPEN);
    // Closing a file that was never opened counts as success, unlike the find and read above.
    EXPECT_EQ(idx.close(), 1);
}

// ---- damaged files ----------------------------------------------------------

// A two-level table of 200 keys (root over leaves), closed.
struct Damaged : Table {
    std::vector<std::int32_t> refs;
    Damaged() {
        // Inserts in ascending order leave 42 keys behind at each split, which gives leaves of 42,
        // 42, 42 and 74 keys. The data is four bytes, so each record takes 16 + 41 + 4 = 61 bytes
        // and record 100 starts at 48 + 6100 = 6148.
        for (int i = 0; i < 200; ++i) refs.push_back(add(key3(i), "d" + key3(i)));
        EXPECT_EQ(t.close(), 1);
    }
    // The file is written only after the change has run, so a change that calls root() or
    // firstLeaf() still reads the undamaged offsets from disk.
    void patch(const std::string &path, const std::function<void(std::vector<std::uint8_t> &)> &change) {
        auto bytes = dbtest::load(path);
        change(bytes);
        dbtest::save(path, bytes);
    }
    std::int32_t root() { return dbtest::rootOf(dbtest::load(idx()), 0); }
    std::int32_t firstLeaf() { return le32(dbtest::load(idx()), dbtest::descriptor(0) + 8); }
    // Opens and tries every navigation; the first failing step's code.
    int firstFailure() {
        // Opening positions on the first record, so many faults already show here.
        if (t.open(name.c_str()) != 1) return t.errorCode();
        int steps = 0;
        // Only 0 is a failure. "999" is past the last key and gives -1, but the search still goes
        // down the right edge of the tree.
        for (const char *k : {"000", "100", "150", "999"})
            if (t.find(k) == 0) return t.errorCode();
        if (t.first() == 0) return t.errorCode();
        // The loop ends on the end of the table as well as on an error, so the error code is asked
        // afterwards. The limit stops a walk round a ring of leaves.
        for (int r; (r = t.skip(1)) == 1 && steps < 100000; ++steps) {
        }
        if (t.errorCode()) return t.errorCode();
        if (t.last() == 0) return t.errorCode();
        // The counter carries on from the forward walk, hence the higher limit. An intact table
        // needs 199 steps each way, 398 in all, far below the 100000 tested at the end.
        for (int r; (r = t.skip(-1)) == 1 && steps < 200000; ++steps) {
        }
        if (t.errorCode()) return t.errorCode();
        PtrArrayGuard keys(1);
        std::vector<std::uint8_t> data;
        // Reading the data of record 100 reaches the length and capacity fields that several of
        // the data file cases change.
        if (t.find("100") == 0 || t.data(keys.array(), &data, nullptr) == 0) return t.errorCode();
        EXPECT_LT(steps, 100000) << "a walk that does not end";
        return 0;
    }
};

TEST(DbTableDamage, IndexFileFaultsAreBadFormat) {
    const std::size_t d0 = dbtest::descriptor(0);
    struct Case {
        const char *what;
        std::function<void(Damaged &, std::vector<std::uint8_t> &)> change;
    };
    // Offsets in a descriptor are +4 root, +18 key length and +20 maximum; in a node +0 count, +4
    // next leaf and +12 child 0. The values sit close to the limits where possible, such as 83
    // entries against a maximum of 82.
    const Case cases[] = {
        {"no indexes", [](Damaged &, auto &b) { dbtest::put16(b, 0, 0); }},
        {"eleven indexes", [](Damaged &, auto &b) { dbtest::put16(b, 0, 11); }},
        {"descriptor marker", [d0](Damaged &, auto &b) { b[d0] ^= 1; }},
        {"maximum above the node", [d0](Damaged &, auto &b) { dbtest::put16(b, d0 + 20, 200); }},
        {"odd maximum", [d0](Damaged &, auto &b) { dbtest::put16(b, d0 + 20, 81); }},
        {"key length 0", [d0](Damaged &, auto &b) { dbtest::put16(b, d0 + 18, 0); }},
        {"root outside the file", [d0](Damaged &, auto &b) { dbtest::put32(b, d0 + 4, 0x7FFFFF00); }},
        {"root in the header", [d0](Damaged &, auto &b) { dbtest::put32(b, d0 + 4, 100); }},
        {"root count 0", [](Damaged &d, auto &b) { dbtest::put16(b, static_cast<std::size_t>(d.root()), 0); }},
        {"root count above maximum",
         [](Damaged &d, auto &b) { dbtest::put16(b, static_cast<std::size_t>(d.root()), 83); }},
        {"root count negative",
         [](Damaged &d, auto &b) { dbtest::put16(b, static_cast<std::size_t>(d.root()), -1); }},
        {"child outside the file",
         [](Damaged &d, auto &b) { dbtest::put32(b, static_cast<std::size_t>(d.root()) + 12, 0x40000000); }},
        {"child is the root itself (endless descent)",
         [](Damaged &d, auto &b) { dbtest::put32(b, static_cast<std::size_t>(d.root()) + 12, d.root()); }},
        {"leaf links to itself (endless walk)",
         [](Damaged &d, auto &b) { dbtest::put32(b, static_cast<std::size_t>(d.firstLeaf()) + 4, d.firstLeaf()); }},
        {"leaf links to the root",
         [](Damaged &d, auto &b) { dbtest::put32(b, static_cast<std::size_t>(d.firstLeaf()) + 4, d.root()); }},
        {"truncated node", [](Damaged &, auto &b) { b.erase(b.end() - 100, b.end()); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case spoils its files, so each builds a new table.
        Damaged d;
        d.patch(d.idx(), [&](auto &b) { c.change(d, b); });
        EXPECT_EQ(d.firstFailure(), DBE_BAD_FORMAT);
    }
}

TEST(DbTableDamage, DataFileFaultsAreBadFormat) {
    struct Case {
        const char *what;
        std::function<void(Damaged &, std::vector<std::uint8_t> &)> change;
    };
    // Turns a record number into its offset in the data file.
    const auto rec = [](Damaged &d, int i) { return static_cast<std::size_t>(d.refs[static_cast<std::size_t>(i)]); };
    // Record 0 is read when the table opens, 100 by the searches and 199 by the walk to the end.
    // Length 5 is one more than the four bytes stored.
    const Case cases[] = {
        {"header marker", [](Damaged &, auto &b) { b[1] ^= 0x40; }},
        {"eleven key fields", [](Damaged &, auto &b) { dbtest::put16(b, 4, 11); }},
        {"key fields unlike the index", [](Damaged &, auto &b) { dbtest::put16(b, 6, 40); }},
        {"record marker", [&](Damaged &d, auto &b) { b[rec(d, 0) + 5] ^= 1; }},
        {"length above capacity", [&](Damaged &d, auto &b) { dbtest::put32(b, rec(d, 100) + 8, 5); }},
        {"huge length and capacity",
         [&](Damaged &d, auto &b) {
             // Both fields get the same value, so comparing length with capacity finds nothing
             // wrong and only the file size can. Adding the 16-byte head gives 0x80000000, which
             // no longer fits a signed 32-bit number.
             dbtest::put32(b, rec(d, 100) + 8, 0x7FFFFFF0);
             dbtest::put32(b, rec(d, 100) + 12, 0x7FFFFFF0);
         }},
        {"negative length", [&](Damaged &d, auto &b) { dbtest::put32(b, rec(d, 100) + 8, -5); }},
        {"capacity beyond the file", [&](Damaged &d, auto &b) { dbtest::put32(b, rec(d, 199) + 12, 1000); }},
        {"truncated last record", [](Damaged &, auto &b) { b.erase(b.end() - 2, b.end()); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Damaged d;
        d.patch(d.dta(), [&](auto &b) { c.change(d, b); });
        EXPECT_EQ(d.firstFailure(), DBE_BAD_FORMAT);
    }
}

TEST(DbTableDamage, RecordReferenceOutsideTheDataFile) {
    Damaged d;
    d.patch(d.idx(), [&](auto &b) {
        const auto leaf = static_cast<std::size_t>(d.firstLeaf());
        // The data file is 48 + 200 * 61 = 12248 bytes long, so this reference is far past its
        // end, while the index file keeps a valid shape.
        dbtest::put32(b, leaf + 16, 0x10000000);  // entry 1
    });
    ASSERT_EQ(d.t.open(d.name.c_str()), 0);  // positioning on the first record reads it
    // Part 2 is the data file: the bad number is stored in the index, but the fault shows when the
    // record is read.
    EXPECT_EQ(d.t.failedPart(), 2);
    EXPECT_EQ(d.t.errorCode(), DBE_BAD_FORMAT);
}

TEST(DbTableDamage, KeyFieldsWithoutTerminatorStayInsideTheirField) {
    Damaged d;
    d.patch(d.idx(), [&](auto &b) {
        const auto leaf = static_cast<std::size_t>(d.firstLeaf());
        // The first leaf has 42 entries, so its key fields start at 16 + 8 * 42 = 352 and take 42
        // * 41 = 1722 bytes, all of which lose their terminators.
        const auto n = static_cast<std::size_t>(le16(b, leaf) & 0xFF);
        std::fill_n(b.begin() + static_cast<std::ptrdiff_t>(leaf + 16 + 8 * n), 41 * n, 'A');
    });
    d.patch(d.dta(), [&](auto &b) { std::fill_n(b.begin() + d.refs[0] + 16, 41, 'B'); });
    ASSERT_EQ(d.t.open(d.name.c_str()), 1);
    ASSERT_EQ(d.t.first(), 1);
    PtrArrayGuard keys(1);
    ASSERT_EQ(d.t.data(keys.array(), nullptr, nullptr), 1);
    // The table returns the key from the data file, shown by the B. All 41 bytes are filled but 40
    // characters come back, so the last byte of the field is never part of the key.
    EXPECT_EQ(std::string(keys[0]), std::string(40, 'B'));
    ASSERT_EQ(d.t.close(), 1);
    // The index file is opened by itself to see its own copy of the key, which the table does not
    // show.
    IndexFile idx;
    ASSERT_EQ(idx.open(d.idx().c_str()), 1);
    ASSERT_EQ(idx.first(), 1);
    std::string key;
    ASSERT_EQ(idx.current(&key, nullptr), 1);
    EXPECT_EQ(key, std::string(40, 'A'));
}

// An insert that fails in a later index still records where the earlier
// indexes' roots and leaves moved: no entry made before it is lost.
TEST(DbTableDamage, FailedInsertKeepsEarlierIndexesReachable) {
    Table tb({kKey41, kKey41});
    std::vector<std::int32_t> refs;
    for (int i = 0; i < 82; ++i) {  // index 0's root leaf is full
        const std::string k = key3(i);
        // Index 0 gets different keys and index 1 the same key each time, so the order in index 0
        // is the order of insertion.
        const char *keys[2] = {k.c_str(), "b"};
        std::int32_t ref = 0;
        ASSERT_EQ(tb.t.insert(keys, nullptr, 0, &ref), 1);
        refs.push_back(ref);
    }
    ASSERT_EQ(tb.t.close(), 1);
    auto idx = dbtest::load(tb.idx());
    // The header and descriptors stay valid, so the file still opens and the fault shows only once
    // the insert reaches index 1.
    dbtest::put16(idx, static_cast<std::size_t>(dbtest::rootOf(idx, 1)), 0);  // index 1 damaged
    dbtest::save(tb.idx(), idx);

    IndexFile raw;
    ASSERT_EQ(raw.open(tb.idx().c_str()), 1);
    const char *keys[2] = {"999", "b"};
    // The insert goes straight to the index file, so 4242 need not be a real record. "999" sorts
    // last and overflows the full leaf of index 0.
    EXPECT_EQ(raw.insert(keys, 4242), 0);  // index 0 split its root, index 1 failed
    EXPECT_EQ(raw.error(), DBE_BAD_FORMAT);
    ASSERT_EQ(raw.close(), 1);

    // Opening again proves that the new root and leaves were written to the file and were not just
    // held in memory.
    ASSERT_EQ(raw.open(tb.idx().c_str()), 1);
    // The count stays at 82 although index 0 now has 83 entries, because the insert as a whole
    // failed.
    EXPECT_EQ(raw.recordCount(), 82);
    ASSERT_EQ(raw.first(), 1);
    std::vector<std::int32_t> walked;
    std::int32_t ref = 0;
    do {
        ASSERT_EQ(raw.current(nullptr, &ref), 1);
        walked.push_back(ref);
    } while (raw.skip(1) == 1);
    // The entry made before the failure is expected at the end of the walk, after the 82 earlier
    // ones.
    refs.push_back(4242);
    EXPECT_EQ(walked, refs);
    EXPECT_EQ(raw.find("081"), 1);  // in the new right leaf, reached from the new root
    ASSERT_EQ(raw.last(), 1);
    ASSERT_EQ(raw.current(nullptr, &ref), 1);
    EXPECT_EQ(ref, 4242);
}

TEST(PtrArrayGuardTest, OwnsItsElementsAndChecksTheIndex) {
    PtrArrayGuard g(2);
    EXPECT_EQ(g[0], nullptr);
    // The test never frees this array; that is left to the guard.
    g[1] = new char[3];
    EXPECT_THROW(g[2], VididException);
}

}  // namespace
