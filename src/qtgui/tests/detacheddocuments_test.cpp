// The choice of the documents of detached signatures that were not found:
// the list, the file choice per row, what goes back into the task records,
// and a choice made while preparing a verification, which then verifies.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItem>

#include <filesystem>
#include <functional>
#include <string>

#include "src/api/tests/verifypki.h"
#include "src/qtgui/guiaction.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovtaskparam.h"
#include "src/qtgui/tests/modalanswerer.h"
#include "src/qtgui/tests/testfiles.h"
#include "src/qtgui/tests/verifiedtree.h"
#include "src/qtgui/userselectdetachedfilesdialog.h"
#include "testsupport/qt/qttestapp.h"
#include "testsupport/tempdir.h"

namespace {

namespace fs = std::filesystem;
using testfiles::q;
using testfiles::writeText;

using Tree = UserSelectDetachedFilesTreeWidget;

// Builds task records by hand, gives them to the dialog that asks for missing documents, and
// checks the tree rows and what is written back to the records. Modal windows block their caller,
// so the answer to one is queued before the call that opens it: file dialogs through
// answerFileDialog(), the dialog's own exec() through zero-delay timers. The last suite lets a
// real preparation raise the dialog for a signed file, answers it from a callback, and then
// verifies the task that comes out.
QSharedPointer<OVTaskParam> record(const QString &signature, const QStringList &documents, const QList<int> &results)
{
    auto task = QSharedPointer<OVTaskParam>::create();
    task->inputPath = signature;
    task->detachedDocuments = documents;
    // Results pair with documents by index: {a, b, c} with {-16, 0, -16} makes the dialog list a
    // and c as missing, and b not.
    task->detachedDocumentResults = results;
    return task;
}

// Answers the next file dialog with `path` (empty: cancels it).
void answerFileDialog(const QString &path)
{
    // The callback runs after this function has returned, so it holds its own copy of the path.
    WhenModalShown([path](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        // A failed ASSERT in here leaves just the callback; the test body goes on.
        ASSERT_NE(dialog, nullptr);
        if (path.isEmpty()) {
            dialog->reject();
            return;
        }
        ChooseInFileDialog(dialog, path);
    });
}

// The action takes no argument, so the row reaches it through the selection, and clearing first
// keeps an earlier row out of it. The answer has to be queued before the action, which does not
// return while its file dialog is open.
void choose(Tree *tree, QTreeWidgetItem *item, const QString &path)
{
    tree->clearSelection();
    item->setSelected(true);
    answerFileDialog(path);
    tree->onFindDocAction();
}

class DetachedDocumentChoice : public ::testing::Test {
protected:
    // Widgets need an application object, so it is made sure of before a test body builds its
    // dialog.
    void SetUp() override { EnsureTestApplication(); }
    orvalis::test::TempDir dir;
};

TEST_F(DetachedDocumentChoice, ListsTheMissingDocumentsOfEachSignature)
{
    const auto complete = record("/s/full.p7s", {"/s/full.txt"}, {0});
    const auto partial = record("/s/part.xml", {"/s/a.txt", "/s/b.txt", "/s/c.txt"}, {-16, 0, -16});
    UserSelectDetachedFilesDialog dialog(nullptr);
    // Top-level rows follow the order of this list: `complete` is row 0 and `partial` row 1.
    dialog.setDocuments({complete, partial});
    Tree *tree = dialog.documentTree();
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("Wskaż położenie dokumentów - Orvalis Signature"));
    EXPECT_EQ(tree->headerItem()->text(0), "Dokument");
    EXPECT_EQ(tree->headerItem()->text(1), "Położenie dokumentu");
    ASSERT_EQ(tree->topLevelItemCount(), 2);

    // A signature without missing documents keeps its row, without children.
    QTreeWidgetItem *full = tree->topLevelItem(0);
    EXPECT_EQ(full->type(), Tree::SignatureFileItem);
    EXPECT_EQ(full->childCount(), 0);
    // QSharedPointer compares addresses, so the row holds the caller's own record, not a copy of
    // it.
    EXPECT_EQ(full->data(0, Tree::TaskParamRole).value<QSharedPointer<OVTaskParam>>(), complete);

    QTreeWidgetItem *part = tree->topLevelItem(1);
    ASSERT_EQ(part->childCount(), 2);
    for (int i = 0; i < 2; ++i) {
        QTreeWidgetItem *missing = part->child(i);
        EXPECT_EQ(missing->type(), Tree::MissingDocumentItem);
        // Row 1 is the third document, as b.txt has result 0 and gets no row. A child's position
        // is therefore not an index into detachedDocuments.
        EXPECT_EQ(missing->text(0), i == 0 ? "/s/a.txt" : "/s/c.txt");
        EXPECT_EQ(missing->text(1), "Nie znaleziono...");
        EXPECT_FALSE(missing->icon(1).isNull());
        EXPECT_FALSE(missing->data(1, Tree::ChosenRole).toBool());
    }
    EXPECT_TRUE(part->isExpanded());
}

TEST_F(DetachedDocumentChoice, ChoicesReplaceTheNamesOnOk)
{
    writeText(dir.file("first.txt"), "1");
    writeText(dir.file("second.txt"), "2");
    // The same name twice: one choice replaces both entries.
    const auto task = record("/s/twice.xml", {"/s/same.txt", "/s/kept.txt", "/s/same.txt", "/s/other.txt"},
                             {-16, 0, -16, -16});
    UserSelectDetachedFilesDialog dialog(nullptr);
    dialog.setDocuments({task});
    Tree *tree = dialog.documentTree();
    QTreeWidgetItem *signature = tree->topLevelItem(0);
    // Entries 0, 2 and 3 are missing; the repeated name gets a row for each of its entries.
    ASSERT_EQ(signature->childCount(), 3);

    // Cancelling the file dialog changes nothing; a second choice wins.
    choose(tree, signature->child(0), QString());
    EXPECT_EQ(signature->child(0)->text(1), "Nie znaleziono...");
    choose(tree, signature->child(0), q(dir.file("first.txt")));
    choose(tree, signature->child(0), q(dir.file("second.txt")));
    EXPECT_EQ(signature->child(0)->text(1), q(dir.file("second.txt")));
    EXPECT_TRUE(signature->child(0)->data(1, Tree::ChosenRole).toBool());

    // exec() runs its own event loop, so the click is posted beforehand and fires inside it.
    // Without it exec() would not return.
    QTimer::singleShot(0, [&dialog] {
        QTest::mouseClick(dialog.findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok),
                          Qt::LeftButton);
    });
    // On OK both same.txt entries drop out and the chosen path is appended once, so four entries
    // become three: kept, other, second.
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    // The row left unchosen keeps its entry; the results are untouched.
    EXPECT_EQ(task->detachedDocuments, (QStringList{"/s/kept.txt", "/s/other.txt", q(dir.file("second.txt"))}));
    // There are still four results beside three documents, so after a choice the two lists no
    // longer pair by index.
    EXPECT_EQ(task->detachedDocumentResults, (QList<int>{-16, 0, -16, -16}));
}

TEST_F(DetachedDocumentChoice, EscapeAndTheCloseButtonWriteNothingBack)
{
    writeText(dir.file("doc.txt"), "d");
    const std::function<void(QDialog &)> closings[] = {
        [](QDialog &dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); },
        [](QDialog &dialog) { dialog.close(); },
    };
    for (const auto &closeIt : closings) {
        // Each way of closing gets a new record and dialog, so the first pass cannot affect the
        // second.
        const auto task = record("/s/one.p7s", {"/s/doc.txt"}, {-16});
        UserSelectDetachedFilesDialog dialog(nullptr);
        dialog.setDocuments({task});
        // A choice is made first, so that there is something to discard when the dialog is
        // rejected.
        choose(dialog.documentTree(), dialog.documentTree()->topLevelItem(0)->child(0), q(dir.file("doc.txt")));
        QTimer::singleShot(0, [&] { closeIt(dialog); });
        EXPECT_EQ(dialog.exec(), QDialog::Rejected);
        EXPECT_EQ(task->detachedDocuments, QStringList{"/s/doc.txt"});
    }
}

TEST_F(DetachedDocumentChoice, MenuAndDoubleClickOnlyOnMissingDocuments)
{
    writeText(dir.file("doc.txt"), "d");
    const auto task = record("/s/one.p7s", {"/s/doc.txt"}, {-16});
    UserSelectDetachedFilesDialog dialog(nullptr);
    dialog.setDocuments({task});
    // The test takes row positions from the tree and sends mouse events there, which needs a
    // dialog that is shown and laid out.
    dialog.show();
    Tree *tree = dialog.documentTree();
    QTreeWidgetItem *signature = tree->topLevelItem(0);
    QTreeWidgetItem *missing = signature->child(0);

    // Counts the menus that open (closing each at once).
    int menus = 0;
    QString menuText;
    auto contextMenuOver = [&](QTreeWidgetItem *item) {
        // The timer starts before the event is sent, because a menu run modally would hold
        // sendEvent() until something closes it.
        QTimer::singleShot(50, [&] {
            if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                ++menus;
                // value(0) gives null for a menu without actions, which keeps first() from being
                // called on an empty list.
                menuText = menu->actions().value(0) ? menu->actions().first()->text() : QString();
                menu->close();
            }
        });
        const QPoint at = tree->visualItemRect(item).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
        QApplication::sendEvent(tree->viewport(), &event);
        // Outlasts the 50 ms timer even when no menu opens, so its callback has run before the
        // captured locals are gone.
        QTest::qWait(100);
    };
    contextMenuOver(signature);
    EXPECT_EQ(menus, 0);
    contextMenuOver(missing);
    EXPECT_EQ(menus, 1);
    EXPECT_EQ(menuText, "Wskaż dokument");

    // A double click on the signature neither chooses nor collapses.
    const QPoint signatureAt = tree->visualItemRect(signature).center();
    // No file dialog answer is queued here: a choice started by this click would block the test.
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, signatureAt);
    EXPECT_TRUE(signature->isExpanded());
    tree->clearSelection();
    missing->setSelected(true);
    answerFileDialog(q(dir.file("doc.txt")));
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualItemRect(missing).center());
    EXPECT_EQ(missing->text(1), q(dir.file("doc.txt")));
}

// A detached signature whose document was moved: the preparation asks, the
// user points to it, and the signature verifies against it.
class ChosenDocument : public verifypki::VerifyPkiSuite<false, false> {
protected:
    void SetUp() override
    {
        EnsureTestApplication();
        engine = pki->context({.networkOff = true});
        ASSERT_TRUE(engine);
        // The context gets a plain pointer; the fixture's `engine` keeps the ownership.
        verifiedtree::useEngine(ctx, engine.get(), 1);
    }
    // Drops the borrowed engine before the members are destroyed, so `ctx` does not go down still
    // pointing at it.
    void TearDown() override { ctx.coreCtx = nullptr; }

    orvalis::test::TempDir dir;
    crlpeers::ContextPtr engine;
    OrvGuiCtx ctx;
};

TEST_F(ChosenDocument, PointedDocumentIsVerified)
{
    // Signed here and written to the moved file below. The two must match byte for byte, or the
    // signature would not verify against the chosen document.
    const std::string content = "Treść umowy\n";
    const orvalis::test::Bytes der =
        pki->sign(pki->rsa, orvalis::test::Bytes(content.begin(), content.end()), verifypki::kCades);
    // The signature stands alone in its directory. Its document lies in moved/, which is what
    // makes the preparation ask.
    orvalis::test::writeFile(dir.file("umowa.txt.p7s"), der);
    fs::create_directories(dir.file("moved"));
    writeText(dir.file("moved") / "umowa.txt", content);

    int asked = 0;
    ModalAnswerer answerer([&](QDialog &modal) {
        auto *choice = qobject_cast<UserSelectDetachedFilesDialog *>(&modal);
        ASSERT_NE(choice, nullptr);
        ++asked;
        Tree *tree = choice->documentTree();
        ASSERT_EQ(tree->topLevelItemCount(), 1);
        QTreeWidgetItem *missing = tree->topLevelItem(0)->child(0);
        // child(0) is null when no document is missing, so this guards the selection below.
        ASSERT_NE(missing, nullptr);
        missing->setSelected(true);
        // This answerer's own timer does not fire inside its handler.
        answerFileDialog(q(dir.file("moved") / "umowa.txt"));
        tree->onFindDocAction();
        // OK is what writes the choice into the task and lets prepareFileTasks() continue.
        choice->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok)->click();
    });
    OVTaskList tasks;
    FailedFileList failed;
    ASSERT_TRUE(ctx.prepareFileTasks(ActionVerify, {q(dir.file("umowa.txt.p7s"))}, tasks, failed));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(failed.isEmpty());
    ASSERT_EQ(tasks.size(), 1);
    // The record now names the moved file alone, and the verification below reads its document
    // from there.
    EXPECT_EQ(tasks[0]->detachedDocuments, QStringList{q(dir.file("moved") / "umowa.txt")});

    const verifiedtree::Verified verified = verifiedtree::verify(ctx, tasks[0]);
    // Together with the next line this accepts a range of codes, 0 to 10, not one exact result.
    EXPECT_LE(verified.code, 10);
    EXPECT_GE(verified.code, 0);
}

}  // namespace
