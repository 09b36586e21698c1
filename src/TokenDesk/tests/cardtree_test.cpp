// The card tree over our module and an IAS-ECC card model behind a real
// pcscd with vpcd: a card inserted and removed between two ticks of the
// polling timer, with the option to show only readers with tokens off and
// on.

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdlib.h>

#include <chrono>
#include <thread>

#include "card_models.h"
#include "libsmartcard/tests/pcscd_fixture.h"
#include "src/TokenDesk/appservices.h"
#include "src/TokenDesk/leftview.h"
#include "src/TokenDesk/mainframe.h"
#include "src/TokenDesk/propertiesview.h"
#include "src/TokenDesk/slot.h"
#include "src/TokenDesk/token.h"
#include "src/TokenDesk/tokendeskapp.h"
#include "src/TokenDesk/tokendeskdoc.h"
#include "testsupport/qt/qttestapp.h"
#include "testsupport/tempdir.h"

namespace {

// The PC/SC client library stays loaded, as in a program linked with it.
void *const kPcscLibrary = dlopen("libpcsclite.so.1", RTLD_NOW | RTLD_NODELETE);

QString T(const char *utf8) { return QString::fromUtf8(utf8); }

class CardTree : public cardtest::PcscdTest {
protected:
    void SetUp() override
    {
        cardtest::PcscdTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        EnsureTestApplication();
        setenv("ORVALIS_REGISTRY_ROOT", registry.path().c_str(), 1);
        setenv("KALVEX_PKCS11_PKCS15_FLAGS", "0x1600", 1);
    }
    void TearDown() override
    {
        unsetenv("KALVEX_PKCS11_PKCS15_FLAGS");
        unsetenv("ORVALIS_REGISTRY_ROOT");
        cardtest::PcscdTest::TearDown();
    }
    void Insert()
    {
        ASSERT_NE(insertCard(card.model), nullptr);
        std::unique_ptr<SCReader> reader = openReader(0);
        ASSERT_NE(reader, nullptr);
        ASSERT_EQ(reader->WaitForCardPresent(cardtest::kPcscdWaitMs), SC_OK);
    }
    void Remove()
    {
        removeCard(0);
        std::unique_ptr<SCReader> reader = openReader(0);
        ASSERT_NE(reader, nullptr);
        ASSERT_EQ(reader->WaitForCardAbsent(cardtest::kPcscdWaitMs), SC_OK);
    }
    // Ticks until the tree shows the card (or no card), at most ten: the
    // module may notice a removal at the tick after the one that ran into it.
    static void TickUntil(CLeftView &tree, bool withCard)
    {
        for (int i = 0; i < 10 && (TokenItem(tree) != nullptr) != withCard; ++i) {
            tree.OnTimer();
            if ((TokenItem(tree) != nullptr) != withCard)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    // The reader item that holds the card's token, null when none does.
    static QTreeWidgetItem *TokenItem(QTreeWidget &tree)
    {
        const auto found = tree.findItems(T("Karta IAS"), Qt::MatchStartsWith | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.front();
    }

    orvalis::test::TempDir registry;
    cardmodels::IasWithApplication card;
};

// The module initialises once per process: one test walks every step.
TEST_F(CardTree, CardInsertedAndRemovedBetweenTicks)
{
    ModuleConfiguration module{T(CARD_MODULE), QString(), 0};
    CTokendeskApp app(module, TokendeskSettings{});
    CTokendeskServices services(app.GetSettings());
    CTokendeskDoc doc(module);
    CMainFrame frame(app, doc);
    frame.show();
    frame.Refresh();
    CLeftView &tree = *frame.GetLeftView();
    ASSERT_TRUE(tree.IsTimerRunning()) << DumpProperties(doc.GetStatus());
    ASSERT_GE(tree.topLevelItemCount(), 1);
    EXPECT_EQ(TokenItem(tree), nullptr);
    std::vector<QTreeWidgetItem *> readers;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        readers.push_back(tree.topLevelItem(i));
        EXPECT_EQ(readers.back()->childCount(), 0);
    }
    tree.setCurrentItem(readers.front());

    // Inserted: the reader's own item gets the token with its objects and
    // the selection moves to the token.
    Insert();
    TickUntil(tree, true);
    QTreeWidgetItem *token = TokenItem(tree);
    ASSERT_NE(token, nullptr);
    QTreeWidgetItem *reader = token->parent();
    ASSERT_NE(reader, nullptr);
    EXPECT_NE(std::find(readers.begin(), readers.end(), reader), readers.end()) << "the reader keeps its item";
    EXPECT_TRUE(reader->isExpanded());
    EXPECT_GT(token->childCount(), 0);
    EXPECT_EQ(tree.topLevelItemCount(), static_cast<int>(readers.size()));
    EXPECT_EQ(static_cast<Slot *>(CLeftView::NodeOf(reader))->treeItem, reader);
    if (reader == readers.front()) {
        EXPECT_EQ(tree.currentItem(), reader->child(0));
    }
    // A tick without a change keeps the token's items.
    QTreeWidgetItem *object = token->child(0);
    tree.setCurrentItem(object);
    tree.OnTimer();
    EXPECT_EQ(TokenItem(tree), token);
    EXPECT_EQ(token->child(0), object);

    // Removed while one of its objects is selected: the reader stays,
    // without children, and becomes the selection.
    Remove();
    TickUntil(tree, false);
    EXPECT_EQ(TokenItem(tree), nullptr);
    EXPECT_EQ(reader->childCount(), 0);
    EXPECT_EQ(tree.currentItem(), reader);
    EXPECT_EQ(tree.topLevelItemCount(), static_cast<int>(readers.size()));
    EXPECT_TRUE(tree.IsTimerRunning());

    // With only readers with tokens shown: the readers without a card go at
    // the next tick only when they change, the one with the card is added
    // and goes again when the card is pulled.
    doc.showOnlyReadersWithTokens = true;
    {
        const QSignalBlocker block(&tree);
        for (int i = tree.topLevelItemCount() - 1; i >= 0; --i) {
            QTreeWidgetItem *item = tree.topLevelItem(i);
            static_cast<Slot *>(CLeftView::NodeOf(item))->treeItem = nullptr;
            delete item;
        }
    }
    Insert();
    TickUntil(tree, true);
    token = TokenItem(tree);
    ASSERT_NE(token, nullptr);
    EXPECT_EQ(tree.topLevelItemCount(), 1);
    tree.setCurrentItem(token->child(0));
    Remove();
    TickUntil(tree, false);
    EXPECT_EQ(tree.topLevelItemCount(), 0);
    EXPECT_EQ(frame.GetDetailsView()->GetCaption(), T("Brak czytników z kartami"));
    EXPECT_EQ(frame.GetDetailsView()->GetImageIndex(), 28);
}

}  // namespace
