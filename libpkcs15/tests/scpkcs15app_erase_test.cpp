// Erasing an application: an empty DF in one delete, the recursive delete
// of what the objects use, the leftover pass for files no object names,
// the refusals, and the directory files one PIN may delete.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "libpkcs15/scpkcs15app.h"
#include "libpkcs15/scpkcs15status.h"
#include "pkcs15_dir_card.h"
#include "pkcs15test.h"

namespace {

using pkcs15test::DirCardModel;
using pkcs15test::DirTestCard;

// Erases a PKCS#15 application on a directory card model whose answers to delete commands can be
// scripted. The fixture creates the structure under 3F00 5015 and marks it loaded; the tests then
// queue answers, call the application and read back what the card was asked to delete.
// EraseApplicationDir tries a plain delete first, then a recursive one, then a recursive one with
// extra ids, going on only while the card answers that the DF is not empty.
struct EraseFixture {
    explicit EraseFixture(std::uint32_t type = SC_CARD_TYPE_SETCOS441)
    {
        attached.card.type = type;
        const unsigned short path[] = {0x3F00, 0x5015};
        dir.setPkcs15(path, 2, "Aplikacja");
        SCCardProfile refs;
        refs.SetRef(SC_PD_USER_PIN, 0x81);
        EXPECT_EQ(app.CreateStructure("Karta", refs), SC_OK);
        app.SetStateBits(SC_PKCS15_APP_LOADED);
    }
    // The order of these members matters: the card is attached to the model, and the application
    // takes the addresses of the card and of the DIR record, so each must be built before its user
    // and destroyed after it.
    DirCardModel model;
    cardtest::AttachedCard<DirTestCard> attached{model.model};
    ASNPkcs15DIRRecord dir;
    SCPkcs15App app{&attached.card, &dir};
};

TEST(Pkcs15AppErase, AnEmptyDfIsDeletedInOneCommand)
{
    EraseFixture f;
    cardtest::TraceCapture trace;
    ASSERT_EQ(f.app.EraseApplicationDir(), SC_OK);
    EXPECT_EQ(f.attached.card.deleted, std::vector<std::uint16_t>{0x5015});
    EXPECT_TRUE(f.attached.card.trees.empty());
    // The fallback passes announce themselves with PKCS#15 trace lines, so their absence confirms
    // that the plain delete was enough.
    EXPECT_EQ(trace.text().find("PKCS#15"), std::string::npos);
}

TEST(Pkcs15AppErase, RecursiveDeleteThenTheLeftovers)
{
    EraseFixture f;
    // One refusal for the plain delete and one for the first recursive pass push the erase through
    // all three stages.
    f.attached.card.deleteAnswers = {SC_E_DIR_NOT_EMPTY};
    f.attached.card.treeAnswers = {SC_E_DIR_NOT_EMPTY, SC_OK};
    cardtest::TraceCapture trace;
    ASSERT_EQ(f.app.EraseApplicationDir(), SC_OK);
    ASSERT_EQ(f.attached.card.trees.size(), 2u);
    const auto &first = f.attached.card.trees[0];
    EXPECT_EQ(first.first, 0x5015);
    // Compared as sets, because the order of the ids does not matter here.
    EXPECT_EQ(std::set<std::uint16_t>(first.second.begin(), first.second.end()),
              (std::set<std::uint16_t>{0x5000, 0x5031, 0x5032, 0x5200}));
    // The second pass adds the 222 leftover ids: a file 6003 no object names is among them.
    const auto &second = f.attached.card.trees[1].second;
    const std::set<std::uint16_t> ids(second.begin(), second.end());
    // The 4 ids of the first pass and the 222 leftovers make 226, less the shared 5200, which
    // leaves 225.
    EXPECT_EQ(ids.size(), 222u + 3u);  // 5200 is one of the leftovers
    EXPECT_TRUE(ids.count(0x6003));
    // This pair fixes the upper end of the leftover range: A027 is in, A028 is out.
    EXPECT_TRUE(ids.count(0xA027));
    EXPECT_FALSE(ids.count(0xA028));
    const std::string text = trace.text();
    EXPECT_NE(text.find("PKCS#15: Katalog DF(Pkcs15) nie jest pusty - kasowanie rekursywne..."), std::string::npos);
    EXPECT_NE(text.find("PKCS#15: Katalog DF(Pkcs15) wciąż nie jest pusty - kasowanie ewentualnych pozostałości..."),
              std::string::npos);

    // A DF that cannot be emptied gives the card's answer.
    EraseFixture g;
    g.attached.card.deleteAnswers = {SC_E_DIR_NOT_EMPTY};
    g.attached.card.treeAnswers = {SC_E_DIR_NOT_EMPTY, SC_E_DIR_NOT_EMPTY};
    EXPECT_EQ(g.app.EraseApplicationDir(), SC_E_DIR_NOT_EMPTY);
}

TEST(Pkcs15AppErase, RefusalsBeforeAnyCommand)
{
    EraseFixture f;
    ASNPkcs15DIRRecord noPath;
    noPath.set(nullptr, 0, nullptr, PKCS15_AID, sizeof(PKCS15_AID));
    SCPkcs15App app(&f.attached.card, &noPath);
    // Drops commands recorded while the fixture was set up, so the list shows only what the erase
    // sends.
    f.model.model.commands.clear();
    EXPECT_EQ(app.EraseApplicationDir(), SC_E_PKCS15_UNSUPPORTED_PROFILE);
    EXPECT_TRUE(f.model.model.commands.empty());
    EXPECT_TRUE(f.attached.card.deleted.empty());

    SCPathList list(true);
    const std::uint16_t kept[] = {0x3F00, 0x1234};
    ASSERT_TRUE(list.AddNew(kept, 2));
    EXPECT_EQ(f.app.CollectFilePaths(list, 0x000300, true), SC_E_PKCS15_INVALID_ATTR);
    // A refused class leaves the caller's list as it was.
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(f.app.CollectFilePaths(list, 0x010100, true), SC_OK);
    ASSERT_EQ(list.GetCount(), 1);
    // The count is still 1 but the head is a different path, so this successful call replaced the
    // earlier entry and did not add to it.
    EXPECT_EQ(list.GetHead()->GetIds()[3], 0x5300);
}

TEST(Pkcs15AppErase, ObjectsOfAPinWhoseFilesAreMissing)
{
    // The directory files were never written: each one is skipped.
    EraseFixture f;
    // With these bits cleared the application can no longer rely on the state remembered from
    // CreateStructure. GetNext returns the current entry and moves the position on, which is why
    // the inner loop has no step of its own.
    for (std::uint8_t tag : {0xA0, 0xA1, 0xA4, 0xA7, 0xA8})
        for (ListPosition at = f.app.DirectoryFiles(tag).GetHeadPosition(); at != nullptr;)
            f.app.DirectoryFiles(tag).GetNext(at)->ClearStateBits(SC_PKCS15_STATE_LOADED | SC_PKCS15_STATE_STATUS_KNOWN);
    EXPECT_EQ(f.app.DeleteObjectsOfPin(nullptr, true), SC_OK);
    EXPECT_TRUE(f.attached.card.deleted.empty());
}

}  // namespace
