#include "libsmartcard/sc_path.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "libutils/src/vidid.h"

namespace {

using Ids = std::vector<std::uint16_t>;

std::uint16_t n16(const Ids &ids) { return static_cast<std::uint16_t>(ids.size()); }

Ids idsOf(const std::uint16_t *ids, std::uint16_t count)
{
    return ids == nullptr ? Ids{} : Ids(ids, ids + count);
}

Ids idsOf(const SCPath &path) { return idsOf(path.GetIds(), path.GetCount()); }

TEST(ScPathRules, AbsoluteAndMasterFileForms)
{
    struct Case {
        Ids ids;
        bool absolute, master;
    } cases[] = {
        {{}, true, true},
        {{0x3F00}, true, true},
        {{0x3F00, 0x5015}, true, false},
        {{0x5015}, false, false},
        {{0x5015, 0x3F00}, false, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(scPathIsAbsolute(c.ids.data(), n16(c.ids)), c.absolute) << c.ids.size();
        EXPECT_EQ(scPathIsMasterFile(c.ids.data(), n16(c.ids)), c.master) << c.ids.size();
    }
}

TEST(ScPathRules, IsEqualTreatsMasterFileFormsAlike)
{
    const Ids mf = {0x3F00}, df = {0x3F00, 0x5015}, rel = {0x5015};
    EXPECT_TRUE(SCPath().IsEqual(mf.data(), 1));
    EXPECT_TRUE(SCPath(mf.data(), 1).IsEqual(nullptr, 0));
    EXPECT_FALSE(SCPath(df.data(), 2).IsEqual(rel.data(), 1));
    EXPECT_TRUE(SCPath(df.data(), 2).IsEqual(df.data(), 2));
    EXPECT_FALSE(SCPath(rel.data(), 1).IsEqual(nullptr, 0));
}

TEST(ScPathRules, RelativeTo)
{
    const Ids path = {0x3F00, 0x5015, 0x4401};
    struct Case {
        Ids parent;
        bool found;
        Ids below;
    } cases[] = {
        {{0x3F00, 0x5015}, true, {0x4401}},
        {{}, true, {0x5015, 0x4401}},
        {{0x3F00}, true, {0x5015, 0x4401}},
        {{0x3F00, 0x5016}, false, {}},
        {path, true, {}},
        {{0x3F00, 0x5015, 0x4401, 0x0001}, false, {}},
        {{0x5015}, false, {}}, // a relative parent
    };
    for (const Case &c : cases) {
        std::uint16_t count = 77;
        const std::uint16_t *below = scPathRelativeTo(path.data(), n16(path), c.parent.data(), n16(c.parent), &count);
        EXPECT_EQ(below != nullptr, c.found) << c.parent.size();
        EXPECT_EQ(idsOf(below, count), c.below);
    }
    std::uint16_t count = 0;
    const Ids rel = {0x4401};
    EXPECT_EQ(scPathRelativeTo(rel.data(), 1, nullptr, 0, &count), nullptr);
    // The master file below itself: found, nothing below.
    EXPECT_NE(scPathRelativeTo(nullptr, 0, Ids{0x3F00}.data(), 1, &count), nullptr);
    EXPECT_EQ(count, 0);
}

TEST(ScPathStorage, SetAppendAndReserveOwnOrCopyTheirStorage)
{
    Ids caller = {0x3F00, 0x5015};
    SCPath wrapped(caller.data(), 2, false);
    EXPECT_EQ(wrapped.GetIds(), caller.data());
    // Growing a wrapped path copies: the caller's array is never written.
    const Ids more = {0x4401};
    ASSERT_TRUE(wrapped.Append(more.data(), 1));
    EXPECT_EQ(idsOf(wrapped), (Ids{0x3F00, 0x5015, 0x4401}));
    EXPECT_EQ(caller, (Ids{0x3F00, 0x5015}));

    SCPath path;
    ASSERT_NE(path.Reserve(8), nullptr);
    const std::uint16_t *room = path.GetIds();
    ASSERT_TRUE(path.Set(caller.data(), 2));
    ASSERT_TRUE(path.Append(more.data(), 1));
    EXPECT_EQ(path.GetIds(), room) << "appended in the reserved room";
    EXPECT_EQ(path.Reserve(4), room) << "already owns enough";
    EXPECT_EQ(idsOf(path), (Ids{0x3F00, 0x5015, 0x4401}));

    auto *owned = new std::uint16_t[4]{1, 2, 3, 4};
    SCPath taken(owned, 4, true);
    const std::uint16_t *moved = taken.Reserve(8);
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, owned);
    EXPECT_EQ(idsOf(taken), (Ids{1, 2, 3, 4}));

    // A path set from its own identifiers keeps them.
    ASSERT_TRUE(taken.Set(taken.GetIds() + 1, 2));
    EXPECT_EQ(idsOf(taken), (Ids{2, 3}));
    ASSERT_TRUE(taken.Append(taken.GetIds(), taken.GetCount()));
    EXPECT_EQ(idsOf(taken), (Ids{2, 3, 2, 3}));

    ASSERT_TRUE(taken.Set(nullptr, 0));
    EXPECT_EQ(taken.GetCount(), 0);
    EXPECT_EQ(taken.GetIds(), nullptr);
}

TEST(ScPathStorage, CopiesAndNames)
{
    const Ids ids = {0x3F00, 0x5015};
    const std::uint8_t aid[] = {0xA0, 0x00, 0x00, 0x00, 0x63};
    SCPath path(ids.data(), 2);
    ASSERT_TRUE(path.SetName(aid, sizeof aid));
    EXPECT_TRUE(path.HasName());
    SCPath copy(path);
    EXPECT_EQ(idsOf(copy), ids);
    EXPECT_NE(copy.GetIds(), path.GetIds());
    EXPECT_FALSE(copy.HasName()) << "the name is not copied";
    std::uint16_t length = 0;
    const std::uint8_t *name = path.GetName(&length);
    ASSERT_EQ(length, sizeof aid);
    EXPECT_EQ(std::vector<std::uint8_t>(name, name + length), std::vector<std::uint8_t>(aid, aid + sizeof aid));
    ASSERT_TRUE(path.SetName(nullptr, 0));
    EXPECT_FALSE(path.HasName());
}

TEST(ScPathAbsolute, GetAbsoluteOverABase)
{
    const Ids base = {0x3F00, 0x5015};
    struct Case {
        Ids path, base;
        bool found;
        Ids absolute;
    } cases[] = {
        {{0x4401}, base, true, {0x3F00, 0x5015, 0x4401}},
        {{0x3F00, 0x4401}, base, true, {0x3F00, 0x4401}},
        {{0x4401}, {0x5015}, false, {}},
        {{}, base, true, base},
        {{0x4401}, {}, true, {0x3F00, 0x4401}},
        {{}, {}, true, {0x3F00}},
    };
    for (const Case &c : cases) {
        SCPath path(c.path.data(), n16(c.path));
        std::uint16_t count = 99;
        const std::uint16_t *ids = path.GetAbsolute(c.base.data(), n16(c.base), &count);
        EXPECT_EQ(ids != nullptr, c.found) << c.path.size() << "/" << c.base.size();
        EXPECT_EQ(idsOf(ids, count), c.absolute);
    }
    // The path's own identifiers when already absolute.
    SCPath absolute(Ids{0x3F00, 0x4401}.data(), 2);
    std::uint16_t count = 0;
    EXPECT_EQ(absolute.GetAbsolute(base.data(), 2, &count), absolute.GetIds());
}

TEST(ScPathAbsolute, GetAbsolutePathAndMakeAbsolute)
{
    const Ids baseIds = {0x3F00, 0x5015};
    SCPath base(baseIds.data(), 2), relative(Ids{0x4401}.data(), 1), target(Ids{1, 2, 3}.data(), 3);
    ASSERT_TRUE(relative.GetAbsolutePath(base, target));
    EXPECT_EQ(idsOf(target), (Ids{0x3F00, 0x5015, 0x4401}));
    EXPECT_EQ(idsOf(relative), (Ids{0x4401})) << "the path itself stays relative";

    // A result fed back as the base comes from the path's own cache.
    std::uint16_t count = 0;
    const std::uint16_t *first = relative.GetAbsolute(baseIds.data(), 2, &count);
    const std::uint16_t *second = relative.GetAbsolute(first, count, &count);
    EXPECT_EQ(idsOf(second, count), (Ids{0x3F00, 0x5015, 0x4401, 0x4401}));

    EXPECT_FALSE(relative.MakeAbsolute(Ids{0x5015}.data(), 1));
    ASSERT_TRUE(relative.MakeAbsolute(baseIds.data(), 2));
    EXPECT_EQ(idsOf(relative), (Ids{0x3F00, 0x5015, 0x4401}));
    ASSERT_TRUE(relative.MakeAbsolute(Ids{0x3F00, 0x7000}.data(), 2)) << "absolute paths stay";
    EXPECT_EQ(idsOf(relative), (Ids{0x3F00, 0x5015, 0x4401}));

    SCPath master;
    ASSERT_TRUE(master.GetAbsolutePath(SCPath(), target));
    EXPECT_EQ(idsOf(target), (Ids{0x3F00}));
}

class ScPathListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const Ids &ids : {Ids{0x3F00, 0x5015, 0x4401}, Ids{0x3F00, 0x5015, 0x4402},
                               Ids{0x3F00, 0x5015, 0x4403, 0x0001}, Ids{0x3F00, 0x2F00}})
            ASSERT_TRUE(list.AddNew(ids.data(), n16(ids)));
    }

    Ids build(int type)
    {
        std::uint16_t count = 0;
        EXPECT_TRUE(list.Build(base.data(), n16(base), type, nullptr, &count));
        Ids out(count, 0xEEEE);
        EXPECT_TRUE(list.Build(base.data(), n16(base), type, out.data(), &count));
        out.resize(count);
        return out;
    }

    SCPathList list{true};
    Ids base = {0x3F00, 0x5015};
};

TEST_F(ScPathListTest, BuildListsChildIdentifiersByType)
{
    EXPECT_EQ(build(1), (Ids{0x4401, 0x4402}));
    EXPECT_EQ(build(2), (Ids{0x4403}));
    EXPECT_EQ(build(0), (Ids{0x4401, 0x4402, 0x4403}));

    // A relative path counts as lying below the base; a repeated first id once.
    ASSERT_TRUE(list.AddNew(Ids{0x4403, 0x0002}.data(), 2));
    ASSERT_TRUE(list.AddNew(Ids{0x4404}.data(), 1));
    EXPECT_EQ(build(2), (Ids{0x4403}));
    EXPECT_EQ(build(1), (Ids{0x4401, 0x4402, 0x4404}));
}

TEST_F(ScPathListTest, BuildReportsTheRoomItNeeds)
{
    std::uint16_t count = 0;
    ASSERT_TRUE(list.Build(base.data(), 2, 0, nullptr, &count));
    EXPECT_EQ(count, 3);
    Ids out(2);
    count = 2;
    EXPECT_FALSE(list.Build(base.data(), 2, 0, out.data(), &count));
    EXPECT_EQ(count, 3);
    EXPECT_FALSE(list.Build(Ids{0x5015}.data(), 1, 0, nullptr, &count)) << "relative base";
}

TEST_F(ScPathListTest, BuildRefusesAMasterFileBelowTheBase)
{
    ASSERT_TRUE(list.AddNew(Ids{0x3F00, 0x5015, 0x3F00}.data(), 3));
    Ids out(8);
    std::uint16_t count = 8;
    try {
        list.Build(base.data(), 2, 0, out.data(), &count);
        FAIL() << "no assertion";
    } catch (const VididException &e) {
        EXPECT_NE(std::string(e.what()).find("Assertion *relpath != SC_FILE_ID_MASTER_FILE failed in libsmartcard/sc_path"),
                  std::string::npos)
            << e.what();
    }
}

TEST_F(ScPathListTest, AddUniqueSuppressesDuplicates)
{
    const Ids listed = {0x3F00, 0x2F00};
    ASSERT_TRUE(list.AddUnique(listed.data(), 2));
    EXPECT_EQ(list.GetCount(), 4);
    SCPath again(listed.data(), 2);
    ASSERT_TRUE(list.AddUnique(&again));
    EXPECT_EQ(list.GetCount(), 4);
    // An owning list stores a copy, never the caller's object.
    SCPath fresh(Ids{0x3F00, 0x2F01}.data(), 2);
    ASSERT_TRUE(list.AddUnique(&fresh));
    EXPECT_EQ(list.GetCount(), 5);
    EXPECT_NE(list.GetTail(), &fresh);

    ASSERT_TRUE(list.AddUnique(nullptr, 0));
    ASSERT_TRUE(list.AddUnique(Ids{0x3F00}.data(), 1)) << "master file already listed in the other form";
    EXPECT_EQ(list.GetCount(), 6);
}

TEST_F(ScPathListTest, CollectUnderSkipsPathsAlreadyListedRelatively)
{
    SCPathList target(false);
    SCPath relative(Ids{0x4402}.data(), 1);
    ASSERT_TRUE(target.AddUnique(&relative));
    ASSERT_TRUE(list.CollectUnder(target, base.data(), 2));
    ASSERT_EQ(target.GetCount(), 3);
    ListPosition pos = target.GetHeadPosition();
    EXPECT_EQ(target.GetNext(pos), &relative) << "a non-owning list takes the objects";
    EXPECT_EQ(idsOf(*target.GetNext(pos)), (Ids{0x3F00, 0x5015, 0x4401}));
    EXPECT_EQ(idsOf(*target.GetNext(pos)), (Ids{0x3F00, 0x5015, 0x4403, 0x0001}));

    SCPathList none(false);
    EXPECT_FALSE(list.CollectUnder(none, Ids{0x5015}.data(), 1));
}

TEST(ScPathList, AddNewNeedsAnOwningList)
{
    SCPathList shared(false);
    const Ids ids = {0x3F00};
    try {
        shared.AddNew(ids.data(), 1);
        FAIL() << "no assertion";
    } catch (const VididException &e) {
        EXPECT_EQ(std::string(e.what()).rfind("Assertion deleteOnDestroy failed in libsmartcard/sc_path", 0), 0u)
            << e.what();
    }
}

} // namespace
