// Filling the file list: columns by action, duplicates, folders one level
// deep, removal, attachments, the selection signal, the context menu, drops
// and XML documents mode.

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "src/qtgui/guiaction.h"
#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/tests/filelisttest.h"
#include "src/qtgui/tests/modalanswerer.h"

namespace {

// Drives a real file-list widget through its own methods and compares the rows, signals and
// message boxes that result. The usual path is to write files into the temporary folder, let
// makeList put the action on the shared GUI context and then build the list, call the widget, and
// read its items back. Adding files leaves the last added item selected, and an attachment goes to
// the single selected file, so several tests reset the selection between steps. Message texts are
// compared whole, so these constants must match the widget's wording to the letter.
const QString kNothingAdded = QString::fromUtf8(
    "Żaden z plików nie został dodany do listy przetwarzania.\nSprawdź, czy pliki nie znajdują sie już na liście.");
const QString kEmptyFolder = QString::fromUtf8("Wskazany katalog nie zawiera żadnych plików.");

// Keeps the order in which the boxes were shown, so comparing the result with a list checks both
// how many boxes appeared and what they said.
QStringList boxTexts(const ModalAnswerer &answerer)
{
    QStringList texts;
    for (const ShownBox &box : answerer.boxes)
        texts << box.text;
    return texts;
}

TEST_F(FileListTest, HeaderAndColumnsFollowTheAction)
{
    // XML mode matters for signing alone: ActionSign goes from 640 to 340 pixels and gets another
    // second header, while ActionSeal gives the same columns with the mode on or off.
    const struct {
        int action;
        bool xmlMode;
        QStringList headers;
        int width;
    } cases[] = {
        {ActionSign, true, {"Plik", QString::fromUtf8("Miejsce złożenia podpisu")}, 340},
        {ActionSign, false, {"Plik", "Format podpisu"}, 640},
        {ActionSeal, false, {"Plik", "Format podpisu"}, 640},
        {ActionSeal, true, {"Plik", "Format podpisu"}, 640},
        {ActionVerify, false, {"Plik"}, 500},
        {ActionProtect, true, {"Plik"}, 500},
    };
    for (const auto &c : cases) {
        // makeList destroys the list it made before, so this reference is good for one pass of the
        // loop only.
        QtGuiSelectedFilesTreeWidget &tree = makeList(c.action, c.xmlMode);
        QStringList headers;
        for (int i = 0; i < tree.columnCount(); ++i)
            headers << tree.headerItem()->text(i);
        EXPECT_EQ(headers, c.headers) << c.action << c.xmlMode;
        // A single column stretches over the list.
        if (tree.columnCount() == 2) {
            EXPECT_EQ(tree.columnWidth(0), c.width) << c.action << c.xmlMode;
        }
        EXPECT_TRUE(tree.acceptDrops());
    }
}

TEST_F(FileListTest, ItemTypeFollowsTheAction)
{
    // One file serves every case: each pass starts with an empty new list, so the path never
    // counts as a duplicate.
    const QString path = file("a.txt");
    const struct {
        int action;
        int type;
    } cases[] = {
        {ActionProtect, 1001}, {ActionVerify, 1002},     {ActionUnprotectVerify, 1002},
        {ActionAddSignature, 1002}, {ActionTimestamp, 1002}, {ActionContraSignature, 1002},
        {ActionLongForm, 1002}, {ActionArchiveForm, 1002},  {ActionMainWindow, 0},
        {ActionSignatureInfo, 0}, {ActionDocumentView, 0},
    };
    for (const auto &c : cases) {
        QtGuiSelectedFilesTreeWidget &tree = makeList(c.action);
        tree.addFiles({path}, true);
        // Stops the test here if nothing was added, because topLevelItem(0) would then be null in
        // the lines below.
        ASSERT_EQ(tree.topLevelItemCount(), 1) << c.action;
        // Type 0 is Qt's default item type, expected here for actions that give their files no
        // type of their own.
        EXPECT_EQ(tree.topLevelItem(0)->type(), c.type) << c.action;
        EXPECT_EQ(tree.topLevelItem(0)->sizeHint(0).height(), 32);
        // Only the signing lists analyse the file for a format.
        EXPECT_EQ(tree.topLevelItem(0)->text(1), QString()) << c.action;
    }
}

TEST_F(FileListTest, PathsAlreadyListedAreSkipped)
{
    QtGuiSelectedFilesTreeWidget &tree = makeList(ActionProtect);
    const QString a = file("a.txt"), b = file("b.txt"), c = file("c.txt");
    ModalAnswerer answerer;
    // The second a is dropped without a message because the call still added two files. The last
    // one added, b in row 1, becomes both the current and the only selected item.
    tree.addFiles({a, b, a}, true);
    EXPECT_EQ(topTexts(), QStringList({a, b}));
    EXPECT_TRUE(answerer.boxes.empty()) << answerer.texts();
    EXPECT_EQ(tree.currentItem(), tree.topLevelItem(1));
    EXPECT_EQ(tree.selectedItems(), QList<QTreeWidgetItem *>({tree.topLevelItem(1)}));

    // An attachment's path counts as listed too.
    tree.clearSelection();
    // The attachment needs exactly one selected file. With a selected, c becomes its child, so the
    // next call finds b at the top level and c below it, adds nothing, and shows the one message.
    tree.topLevelItem(0)->setSelected(true);
    tree.attachmentsAdded({c});
    tree.addFiles({b, c}, true);
    EXPECT_EQ(topTexts(), QStringList({a, b}));
    EXPECT_EQ(boxTexts(answerer), QStringList({kNothingAdded}));
}

TEST_F(FileListTest, FolderIsExpandedOneLevel)
{
    const QString top = folder("in");
    const QString pdf = file("in/b.pdf"), text = file("in/a.txt"), sig = file("in/C.sig");
    // Lies two levels down and must stay out of the list, as must the symbolic link made next,
    // although its target b.pdf is listed.
    file("in/sub/d.pdf");
    std::filesystem::create_symlink(dir.file("in/b.pdf"), dir.file("in/link.pdf"));
    ModalAnswerer answerer;

    QtGuiSelectedFilesTreeWidget &signing = makeList(ActionProtect);
    signing.filesAdded({top});
    // Upper case sorts before lower case, so C.sig precedes a.txt and b.pdf.
    EXPECT_EQ(topTexts(), QStringList({sig, text, pdf}));  // case-sensitive order
    // Every file is listed already: the folder's own add says so, the add
    // that expanded the folder does not say it again.
    signing.filesAdded({top});
    EXPECT_EQ(topTexts(), QStringList({sig, text, pdf}));
    EXPECT_EQ(boxTexts(answerer), QStringList({kNothingAdded}));
    // Forgets the message already checked, so that the last comparison counts only the boxes shown
    // from here on.
    answerer.boxes.clear();

    // Other actions take files with a signed-file extension only.
    makeList(ActionVerify).filesAdded({top});
    EXPECT_EQ(topTexts(), QStringList({sig, pdf}));

    // A folder holding just notes.txt has nothing that verifying accepts, so it gives the same
    // message as a folder that is really empty. That makes two equal texts at the end, one from
    // each list.
    folder("plain");
    file("plain/notes.txt");
    makeList(ActionVerify).folderAdded(testfiles::q(dir.file("plain")));
    folder("empty");
    makeList(ActionProtect).folderAdded(testfiles::q(dir.file("empty")));
    EXPECT_EQ(topTexts(), QStringList());
    EXPECT_EQ(boxTexts(answerer), QStringList({kEmptyFolder, kEmptyFolder}));
}

TEST_F(FileListTest, RemovingTheSelectionReportsEachPathChildrenFirst)
{
    QtGuiSelectedFilesTreeWidget &tree = makeList(ActionProtect);
    tree.setSelectionMode(QAbstractItemView::ExtendedSelection);
    const QString a = file("a.xml"), b = file("b.xml"), c = file("c.xml"), att = file("att.png");
    tree.addFiles({a, b, c}, true);
    // Adding the files left c selected; the attachment has to go under a instead.
    tree.clearSelection();
    tree.topLevelItem(0)->setSelected(true);
    tree.attachmentsAdded({att});
    // Created after the setup, so it records the signals of the removal alone.
    QSignalSpy removed(&tree, &QtGuiSelectedFilesTreeWidget::signalFileRemoved);

    // The parent selected before its child: the child must not be left dangling.
    tree.clearSelection();
    tree.topLevelItem(0)->setSelected(true);
    tree.topLevelItem(0)->child(0)->setSelected(true);
    tree.topLevelItem(1)->setSelected(true);
    tree.onRemoveFileAction();

    EXPECT_EQ(topTexts(), QStringList({c}));
    QStringList reported;
    for (const QList<QVariant> &arguments : removed)
        reported << arguments.at(0).toString();
    // Three items were selected and three paths are reported: att before its parent a, then b. The
    // unselected c stays and is not reported.
    EXPECT_EQ(reported, QStringList({att, a, b}));
}

TEST_F(FileListTest, RemovingByNameTakesEveryItemWithThatPathSilently)
{
    QtGuiSelectedFilesTreeWidget &tree = makeList(ActionProtect);
    const QString a = file("a.xml"), b = file("b.xml");
    tree.addFiles({a, b}, true);
    tree.clearSelection();
    tree.topLevelItem(0)->setSelected(true);
    // An attachment may repeat a path that stands at the top level, whereas addFiles would skip
    // it.
    tree.attachmentsAdded({b});  // b is now listed twice
    QSignalSpy removed(&tree, &QtGuiSelectedFilesTreeWidget::signalFileRemoved);

    // Has to remove both the top-level row and the child under a. Unlike onRemoveFileAction, it
    // sends no signalFileRemoved.
    tree.fileRemoved(b);
    EXPECT_EQ(topTexts(), QStringList({a}));
    EXPECT_EQ(tree.topLevelItem(0)->childCount(), 0);
    EXPECT_EQ(removed.count(), 0);

    tree.allItemsRemoved();
    EXPECT_EQ(tree.topLevelItemCount(), 0);
}

TEST_F(FileListTest, AttachmentsGoToTheOneSelectedSigningFile)
{
    const QString a = file("a.xml"), b = file("b.xml");
    const QString x = file("x.png"), y = file("y.png"), z = file("z.png");

    // No selection, two selected items, a file of another action: nothing.
    QtGuiSelectedFilesTreeWidget &signing = makeList(ActionProtect);
    signing.setSelectionMode(QAbstractItemView::ExtendedSelection);
    signing.addFiles({a, b}, true);
    // The call above left b selected, which would be a valid target; clearing it gives the case
    // with no selection.
    signing.clearSelection();
    signing.attachmentsAdded({x});
    signing.topLevelItem(0)->setSelected(true);
    signing.topLevelItem(1)->setSelected(true);
    signing.attachmentsAdded({x});
    // The sum covers both files, so an attachment that landed under either one fails the check.
    EXPECT_EQ(signing.topLevelItem(0)->childCount() + signing.topLevelItem(1)->childCount(), 0);
    QtGuiSelectedFilesTreeWidget &verifying = makeList(ActionVerify);
    verifying.addFiles({a}, true);
    // The file just added is the one selected item, so it is the action, not the selection, that
    // turns the attachment away here.
    verifying.attachmentsAdded({x});
    EXPECT_EQ(verifying.topLevelItem(0)->childCount(), 0);

    QtGuiSelectedFilesTreeWidget &tree = makeList(ActionSeal);
    tree.addFiles({a}, true);
    QTreeWidgetItem *document = tree.topLevelItem(0);
    tree.attachmentsAdded({y});
    // Of these four paths, the second z repeats the first and y is already a child, so two are
    // new. They are sorted in among the existing children: the result is x, y, z, not y, z, x.
    tree.attachmentsAdded({z, x, z, y});
    QStringList children;
    for (int i = 0; i < document->childCount(); ++i) {
        children << document->child(i)->text(0);
        EXPECT_EQ(document->child(i)->type(), 1006);
        EXPECT_EQ(document->child(i)->sizeHint(0), QSize(24, 24));
    }
    EXPECT_EQ(children, QStringList({x, y, z}));
    EXPECT_TRUE(document->isExpanded());
}

TEST_F(FileListTest, SelectionSignalsTheItemTypeOrThousand)
{
    QtGuiSelectedFilesTreeWidget &tree = makeList(ActionProtect);
    tree.setSelectionMode(QAbstractItemView::ExtendedSelection);
    tree.addFiles({file("a.xml")}, true);
    tree.clearSelection();
    tree.topLevelItem(0)->setSelected(true);
    tree.attachmentsAdded({file("att.png")});
    // An item of type 0 beside the document (1001) and the attachment (1006). The tree owns it
    // once it is added.
    auto *plain = new QTreeWidgetItem(QStringList("line"), 0);
    tree.addTopLevelItem(plain);
    QTreeWidgetItem *document = tree.topLevelItem(0);
    QTreeWidgetItem *attachment = document->child(0);
    QSignalSpy selected(&tree, &QtGuiSelectedFilesTreeWidget::treeItemSelected);

    // One selected item reports its own type, except that type 0 becomes 1000. An empty selection
    // or more than one item also gives 1000, even when a document is among them.
    const struct {
        QList<QTreeWidgetItem *> items;
        int reported;
    } cases[] = {
        {{plain}, 1000}, {{document}, 1001}, {{attachment}, 1006}, {{document, plain}, 1000}, {{}, 1000},
    };
    for (const auto &c : cases) {
        tree.clearSelection();
        for (QTreeWidgetItem *item : c.items)
            item->setSelected(true);
        // Selecting the items may already have sent the signal, so the spy is emptied to count
        // just the direct call below.
        selected.clear();
        tree.on_itemSelectionChanged();
        ASSERT_EQ(selected.count(), 1);
        EXPECT_EQ(selected.first().at(0).toInt(), c.reported) << c.items.size();
    }
}

// The texts of the context menu a right click at `point` opens; empty when none opens.
QStringList contextMenuAt(QtGuiSelectedFilesTreeWidget &tree, const QPoint &point, bool *opened)
{
    QStringList texts;
    *opened = false;
    // Set before the event is sent, because a menu that runs its own event loop would hold up the
    // code below until something closes it. The lambda refers to local variables, so the function
    // must not return before it has run; the 100 ms wait at the end outlasts these 50 ms.
    QTimer::singleShot(50, [&] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            *opened = true;
            for (QAction *action : menu->actions())
                texts << (action->isSeparator() ? QStringLiteral("---") : action->text());
            // Ends the menu's event loop, if it has one, so that sendEvent can return.
            menu->close();
        }
    });
    // The event carries the point twice: in viewport coordinates, as visualItemRect gives them,
    // and in screen coordinates.
    QContextMenuEvent event(QContextMenuEvent::Mouse, point, tree.viewport()->mapToGlobal(point));
    QApplication::sendEvent(tree.viewport(), &event);
    // A menu that did not open leaves the timer to run afterwards.
    QTest::qWait(100);
    return texts;
}

TEST_F(FileListTest, ContextMenuOpensOnlyOverAnItem)
{
    QtGuiSelectedFilesTreeWidget &tree = makeList(ActionVerify);
    tree.resize(400, 300);
    // Sized and shown first, so that the item rectangle and the point below it refer to a laid-out
    // viewport.
    tree.show();
    tree.addFiles({file("a.pdf")}, true);
    const QPoint onItem = tree.visualItemRect(tree.topLevelItem(0)).center();
    // Near the bottom of a list 300 pixels high, while its single row takes about 32 pixels at the
    // top.
    const QPoint below(10, 280);
    bool opened = false;

    EXPECT_EQ(contextMenuAt(tree, onItem, &opened), QStringList());
    EXPECT_FALSE(opened) << "no entries";

    using E = QtGuiSelectedFilesTreeWidget;
    // The menu must show the entries in the order given here, with the separator in its place.
    tree.setContextMenuEntries({E::MenuPresentDoc, E::MenuSaveCrt, E::MenuSigAttr, E::MenuSeparator, E::MenuShowRaport});
    EXPECT_EQ(contextMenuAt(tree, onItem, &opened),
              QStringList({"Prezentuj dokument", QString::fromUtf8("Pokaż certyfikat"),
                           QString::fromUtf8("Pokaż atrybuty podpisu"), "---",
                           QString::fromUtf8("Wyświetl raport przetwarzania")}));
    EXPECT_TRUE(opened);
    contextMenuAt(tree, below, &opened);
    EXPECT_FALSE(opened) << "empty space below the items";
}

// The list's drag handlers, called as Qt's drag manager calls them.
class DropTarget : public QtGuiSelectedFilesTreeWidget {
public:
    using QtGuiSelectedFilesTreeWidget::dragEnterEvent;
    using QtGuiSelectedFilesTreeWidget::dropEvent;
};

TEST_F(FileListTest, DropsAddLocalFilesAndLeaveTheSourceItsItems)
{
    // Set by hand because makeList builds the plain widget, not DropTarget. As in makeList, the
    // action comes before initTree, and TearDown restores the old one.
    guiCtx().currentAction = ActionProtect;
    DropTarget target;
    target.initTree();
    const QString a = file("a.txt"), inner = file("in/b.txt");
    QMimeData data;
    // Three kinds of address: a local file, a local folder that is replaced by the b.txt inside
    // it, and a web address that must be left out.
    data.setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(testfiles::q(dir.file("in"))),
                  QUrl("https://example.invalid/c.txt")});

    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Clears the accepted flag, so that a true value afterwards can only come from the handler.
    // The drop event below is treated the same way.
    enter.ignore();
    target.dragEnterEvent(&enter);
    EXPECT_TRUE(enter.isAccepted());

    QDropEvent drop(QPointF(5, 5), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    drop.ignore();
    target.dropEvent(&drop);
    // Reads the rows from target itself, since topTexts looks at the fixture's list, which this
    // test never creates.
    QStringList texts;
    for (int i = 0; i < target.topLevelItemCount(); ++i)
        texts << target.topLevelItem(i)->text(0);
    EXPECT_EQ(texts, QStringList({a, inner}));
    EXPECT_TRUE(drop.isAccepted());
    // A drag source may delete its items after a move. Reporting IgnoreAction while accepting the
    // drop tells it that nothing was moved.
    EXPECT_EQ(drop.dropAction(), Qt::IgnoreAction);
}

TEST_F(FileListTest, FileNamesInTreeOrderWithoutEmptyTexts)
{
    QtGuiSelectedFilesTreeWidget &tree = makeList(ActionProtect);
    const QString a = file("a.xml"), b = file("b.xml"), att = file("att.png");
    tree.addFiles({a, b}, true);
    // Becomes row 2, with an empty text that fileNames has to pass over.
    tree.addTopLevelItem(new QTreeWidgetItem(QStringList(QString()), 0));
    tree.clearSelection();
    tree.topLevelItem(0)->setSelected(true);
    tree.attachmentsAdded({att});
    // Parents come before their children: a, then its attachment, then b.
    EXPECT_EQ(tree.fileNames(), QStringList({a, att, b}));

    // Moves the current item away from row 0, so that the next check sees a change. Index 5 is
    // beyond the three rows 0 to 2, and selectItem then falls back to the first.
    tree.setCurrentItem(tree.topLevelItem(2));
    tree.selectItem(5);
    EXPECT_EQ(tree.currentItem(), tree.topLevelItem(0));
}

TEST_F(FileListTest, XmlDocumentsModeEditsColumnOneWhileEditable)
{
    QtGuiSelectedFilesTreeWidget &tree = makeList(ActionSign, true);
    tree.addFiles({file("a.xml")}, true);
    QTreeWidgetItem *document = tree.topLevelItem(0);
    // Has no parent here; setItemWidget hands it over to the tree, so the test does not delete it.
    auto *chooser = new QComboBox;
    tree.setItemWidget(document, 1, chooser);

    tree.on_itemDoubleClicked(document, 1);
    EXPECT_TRUE(document->flags() & Qt::ItemIsEditable);
    tree.on_itemDoubleClicked(document, 0);  // column 0 is left alone
    EXPECT_TRUE(document->flags() & Qt::ItemIsEditable);

    // Turning editing off reaches the chooser already placed in the row, and after a click on
    // column 1 the item is no longer editable.
    tree.setDocumentTypesEditable(false);
    EXPECT_FALSE(chooser->isEnabled());
    tree.on_itemClicked(document, 1);
    EXPECT_FALSE(document->flags() & Qt::ItemIsEditable);
}

TEST_F(FileListTest, FileDialogsAddTheChoiceAndRememberItsFolder)
{
    // Asks for Qt's own dialog, which the handlers below can find as a QFileDialog widget and
    // operate. The setting goes into the configuration SetUp made for this test and goes away with
    // it.
    guiCtx().guiConfig->DontUseNativeFileDialogs = true;
    QtGuiSelectedFilesTreeWidget &tree = makeList(ActionProtect);
    tree.setFileFilter(QStringLiteral("PDF (*.pdf)"));
    const QString a = file("chosen/a.pdf"), b = file("picked/b.pdf"), att = file("chosen/att.png");

    QStringList filters;
    // Set up before onAddFileAction, because a modal dialog blocks that call until it is answered.
    // A failed ASSERT in the handler leaves only the handler, not the test.
    WhenModalShown([&](QWidget *window) {
        auto *dialog = qobject_cast<QFileDialog *>(window);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->windowTitle(), "Wybierz pliki");
        filters = dialog->nameFilters();
        ChooseInFileDialog(dialog, a);
    });
    tree.onAddFileAction();
    EXPECT_EQ(topTexts(), QStringList({a}));
    EXPECT_EQ(filters, QStringList({"PDF (*.pdf)"}));
    // For a chosen file, the folder that contains it is remembered.
    EXPECT_EQ(OVGuiUtils::documentsDir(), testfiles::q(dir.file("chosen")));

    WhenModalShown([&](QWidget *window) {
        auto *dialog = qobject_cast<QFileDialog *>(window);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->windowTitle(), "Wybierz katalog");
        ChooseInFileDialog(dialog, testfiles::q(dir.file("picked")));
    });
    tree.onAddFolderAction();
    EXPECT_EQ(topTexts(), QStringList({a, b}));
    // For a chosen folder, it is the folder itself that is remembered, not its parent.
    EXPECT_EQ(OVGuiUtils::documentsDir(), testfiles::q(dir.file("picked")));

    // Selects a again, since adding the folder may have moved the selection to b and the
    // attachment goes to the selected file.
    tree.clearSelection();
    tree.topLevelItem(0)->setSelected(true);
    WhenModalShown([&](QWidget *window) {
        auto *dialog = qobject_cast<QFileDialog *>(window);
        ASSERT_TRUE(dialog);
        ChooseInFileDialog(dialog, att);
    });
    tree.onAddAttachmentAction();
    // Must hold before child(0) is read, as that is null when nothing was attached.
    ASSERT_EQ(tree.topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(tree.topLevelItem(0)->child(0)->text(0), att);
}

}  // namespace
