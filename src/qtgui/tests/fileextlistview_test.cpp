// The list of file-name patterns: the validator, committing an edit
// (duplicates, empty rows, the row confirmed unchanged), adding, deleting,
// the row-change signals and the context menu.

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QStandardItemModel>
#include <QTest>

#include <vector>

#include "src/qtgui/fileextlistview.h"
#include "src/qtgui/tests/modalanswerer.h"
#include "testsupport/qt/qttestapp.h"

namespace {

// The pattern is stored twice, as the item's text and inside the profile under kProfileRole;
// lookups here go by the text, while format and mode are read from the profile. The item has no
// owner until appendRow() hands it to the model.
QStandardItem *row(const SignatureFileExtProfile &profile)
{
    auto *item = new QStandardItem(profile.pattern);
    item->setData(QVariant::fromValue(profile), FileExtListView::kProfileRole);
    return item;
}

// The list as a settings page sets it up: built-in rows and one of the user's.
class ExtensionList : public ::testing::Test {
protected:
    // The view is a member of the fixture and a widget needs an application, so this must run
    // before the first fixture object is constructed; SetUp() would be too late.
    static void SetUpTestSuite() { EnsureTestApplication(); }
    void SetUp() override
    {
        fill();
        view.setModel(&model);
        view.setItemDelegate(&delegate);
        view.show();
    }
    // Also called in the middle of a test to start over. clear() deletes the old items, so indexes
    // taken before it must not be used again. "*.DOC" is the one row that is not built in, and it
    // is appended last, out of alphabetical order.
    void fill()
    {
        model.clear();
        model.appendRow(row({true, "*.*", 0, 2}));
        model.appendRow(row({true, "*.PDF", 3, 3}));
        model.appendRow(row({true, "*.XML", 0, 3}));
        model.appendRow(row({false, "*.DOC", 1, 1}));
    }
    // Patterns in model order, so comparing the list checks the sorting too: "*.DOC" is appended
    // fourth, but is expected second once an edit has been committed.
    QStringList rows()
    {
        QStringList texts;
        for (int r = 0; r < model.rowCount(); ++r)
            texts << model.item(r)->text();
        return texts;
    }
    SignatureFileExtProfile profile(const QString &pattern)
    {
        const QList<QStandardItem *> found = model.findItems(pattern);
        // A missing pattern gives a default profile, so the caller's comparison fails instead of
        // first() being called on an empty list.
        return found.isEmpty() ? SignatureFileExtProfile{}
                               : found.first()->data(FileExtListView::kProfileRole).value<SignatureFileExtProfile>();
    }
    // For an unknown pattern value(0) is null and indexFromItem() turns that into an invalid
    // index.
    QModelIndex indexOf(const QString &pattern) { return model.indexFromItem(model.findItems(pattern).value(0)); }
    // The editor of `index` (opened unless it is open), typed into and
    // confirmed with Enter; `replace` selects what follows the "*." first.
    void typeAndConfirm(const QModelIndex &index, const QString &keys, bool replace = false)
    {
        // The add action has already opened an editor on its new row, so edit() is called just for
        // rows that have none.
        if (!view.indexWidget(index)) {
            view.setCurrentIndex(index);
            view.edit(index);
        }
        QApplication::processEvents();
        auto *editor = qobject_cast<QLineEdit *>(view.indexWidget(index));
        // A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_TRUE(editor);
        EXPECT_FALSE(editor->hasSelectedText());
        // Typed keys are appended to what is there, so the cursor must start at the end with
        // nothing selected: "odt" typed after "*." makes "*.odt".
        EXPECT_EQ(editor->cursorPosition(), editor->text().size());
        // In "*.DOC" this selects the three characters from position 2, so the typed keys replace
        // them and leave the prefix alone.
        if (replace)
            editor->setSelection(2, editor->text().size() - 2);
        QTest::keyClicks(editor, keys);
        QTest::keyClick(editor, Qt::Key_Return);
        // Lets work queued by the Enter key finish before the caller reads the model.
        QApplication::processEvents();
    }

    // Members are destroyed in reverse order, the delegate before the view and the view before its
    // model. Neither setModel() nor setItemDelegate() takes ownership, so keep this order.
    QStandardItemModel model;
    FileExtListView view{nullptr};
    FileExtListViewItemDelegate delegate{&view};
};

// The validator rejects none of these inputs; it repairs text and cursor in place. "  *.Odt  "
// with the cursor at 9 shrinks to five characters and the cursor moves to 5. Text that does not
// begin with "*." after trimming is lost: "pdf" becomes "*." with the cursor at 2.
TEST(FileExtValidator, KeepsThePrefixTrimsAndRaisesTheCase)
{
    FileExtValidator validator;
    const struct {
        const char *typed;
        int cursor;
        const char *result;
        int resultCursor;
    } cases[] = {
        {"*.pdf", 5, "*.PDF", 5},
        {"  *.Odt  ", 9, "*.ODT", 5},
        {"*.", 2, "*.", 2},
        {"*", 1, "*.", 2},  // the user deleted the dot
        {".pdf", 0, "*.", 2},
        {"", 0, "*.", 2},
        {"pdf", 3, "*.", 2},
    };
    for (const auto &c : cases) {
        QString text = QString::fromLatin1(c.typed);
        int pos = c.cursor;
        EXPECT_EQ(validator.validate(text, pos), QValidator::Acceptable) << c.typed;
        EXPECT_EQ(text, QString::fromLatin1(c.result)) << c.typed;
        EXPECT_EQ(pos, c.resultCursor) << c.typed;
    }
}

TEST_F(ExtensionList, CommittingAnEdit)
{
    const struct {
        const char *what;
        const char *row;  // null: a new row from the add action
        const char *keys;
        bool replace;
        QStringList rowsAfter;
        bool duplicateMessage;
    } cases[] = {
        {"new row typed in lower case", nullptr, "odt", false, {"*.*", "*.DOC", "*.ODT", "*.PDF", "*.XML"}, false},
        {"new row duplicating a built-in one", nullptr, "pdf", false, {"*.*", "*.DOC", "*.PDF", "*.XML"}, true},
        {"new row confirmed empty", nullptr, "", false, {"*.*", "*.DOC", "*.PDF", "*.XML"}, false},
        {"own row confirmed unchanged", "*.DOC", "", false, {"*.*", "*.DOC", "*.PDF", "*.XML"}, false},
        {"own row renamed", "*.DOC", "abc", true, {"*.*", "*.ABC", "*.PDF", "*.XML"}, false},
        {"own row renamed to another's pattern", "*.DOC", "xml", true, {"*.*", "*.PDF", "*.XML"}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        fill();
        // Created anew for each case, so its boxes are those of this case alone.
        ModalAnswerer answerer;
        QModelIndex index;
        if (c.row) {
            index = indexOf(c.row);
        } else {
            view.onAddAction();
            // The new row is appended, and is sorted into place only when it is committed.
            index = model.index(model.rowCount() - 1, 0);
            auto *editor = qobject_cast<QLineEdit *>(view.indexWidget(index));
            ASSERT_TRUE(editor);
            EXPECT_EQ(editor->text(), "*.");
        }
        typeAndConfirm(index, c.keys, c.replace);
        // After a clash the edited row is the one that goes: "*.DOC" renamed to "*.XML" disappears
        // and the existing "*.XML" stays.
        EXPECT_EQ(rows(), c.rowsAfter);
        ASSERT_EQ(answerer.boxes.size(), c.duplicateMessage ? 1u : 0u) << answerer.texts();
        if (c.duplicateMessage) {
            EXPECT_EQ(answerer.boxes[0].icon, QMessageBox::Critical);
            EXPECT_EQ(answerer.boxes[0].title, "Orvalis Signature");
            EXPECT_EQ(answerer.boxes[0].text, QString::fromUtf8("Rozszerzenie już istnieje!"));
        }
    }
    // A renamed row keeps its format and mode under the new pattern.
    fill();
    // The leading space makes the editor's text "*. rtf", and the pattern must still come out as
    // "*.RTF", so blanks after the prefix are dropped as well.
    typeAndConfirm(indexOf("*.DOC"), " rtf", true);
    const SignatureFileExtProfile renamed = profile("*.RTF");
    EXPECT_EQ(renamed.pattern, "*.RTF");
    EXPECT_EQ(renamed.sgnFormat, 1);
    EXPECT_EQ(renamed.signatureType, 1);
    // A new row starts as XAdES, detached.
    view.onAddAction();
    // Read while the new row is still being edited, hence the bare "*." pattern.
    const SignatureFileExtProfile fresh =
        model.item(model.rowCount() - 1)->data(FileExtListView::kProfileRole).value<SignatureFileExtProfile>();
    EXPECT_FALSE(fresh.builtin);
    EXPECT_EQ(fresh.pattern, "*.");
    EXPECT_EQ(fresh.sgnFormat, 0);
    EXPECT_EQ(fresh.signatureType, 2);
}

TEST_F(ExtensionList, BuiltInRowsGetNoEditorAndAddingWaitsForTheOpenRow)
{
    for (const char *pattern : {"*.*", "*.PDF", "*.XML"}) {
        QStyleOptionViewItem option;
        EXPECT_EQ(delegate.createEditor(view.viewport(), option, indexOf(pattern)), nullptr) << pattern;
    }
    view.onAddAction();
    // The first new row is still open, so the second call adds nothing: four rows plus one make
    // five, and the current row is index 4.
    view.onAddAction();
    EXPECT_EQ(model.findItems("*.").size(), 1);
    EXPECT_EQ(model.rowCount(), 5);
    EXPECT_EQ(view.currentIndex().row(), 4);
}

TEST_F(ExtensionList, DeletingSkipsBuiltInRowsAndMarksTheRemovedOne)
{
    std::vector<std::pair<QString, bool>> saved;
    // Text and role are copied while the signal is delivered, because the row may be gone once the
    // slot returns.
    QObject::connect(&view, &FileExtListView::modelDataSave, [&saved](QModelIndex &index) {
        if (index.isValid())
            saved.emplace_back(index.data().toString(), index.data(FileExtListView::kRemovingRole).toBool());
    });
    view.clearSelection();
    view.onDeleteAction();
    EXPECT_EQ(model.rowCount(), 4);

    view.setCurrentIndex(indexOf("*.PDF"));
    view.onDeleteAction();
    EXPECT_EQ(model.rowCount(), 4);

    view.setCurrentIndex(indexOf("*.DOC"));
    // Moving the current row emits modelDataSave too, so the record is emptied to leave only what
    // the deletion reports.
    saved.clear();
    view.onDeleteAction();
    EXPECT_EQ(rows(), (QStringList{"*.*", "*.PDF", "*.XML"}));
    ASSERT_FALSE(saved.empty());
    // The row is reported while its index is still valid, with kRemovingRole already set, so a
    // receiver can tell a deletion from an ordinary save.
    EXPECT_EQ(saved[0], std::make_pair(QString("*.DOC"), true));
}

TEST_F(ExtensionList, ARowChangeReportsTheRowLeftThenTheRowEntered)
{
    std::vector<QString> events;
    QObject::connect(&view, &FileExtListView::modelDataSave,
                     [&events](QModelIndex &index) { events.push_back("save " + index.data().toString()); });
    QObject::connect(&view, &FileExtListView::modelDataSet,
                     [&events](QModelIndex &index) { events.push_back("set " + index.data().toString()); });
    view.setCurrentIndex(indexOf("*.PDF"));
    view.setCurrentIndex(indexOf("*.DOC"));
    view.notifyDataSet(QModelIndex());
    view.notifyDataSet(indexOf("*.XML"));
    // No row was current before the first change, so its save carries an invalid index and an
    // empty text. The call with an invalid index leaves no entry, which is why "set *.XML"
    // directly follows "set *.DOC".
    EXPECT_EQ(events, (std::vector<QString>{"save ", "set *.PDF", "save *.PDF", "set *.DOC", "set *.XML"}));
}

TEST_F(ExtensionList, TheContextMenuOffersAddAndDelete)
{
    ASSERT_EQ(view.contextMenu()->actions().size(), 2);
    EXPECT_EQ(view.menuAddAction()->text(), "Dodaj rozszerzenie");
    EXPECT_EQ(view.menuDeleteAction()->text(), QString::fromUtf8("Usuń rozszerzenie"));
    const QPoint inside = view.viewport()->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, inside, view.viewport()->mapToGlobal(inside));
    QApplication::sendEvent(view.viewport(), &event);
    // sendEvent() has already returned here, so the menu has to be shown without blocking until a
    // choice is made.
    EXPECT_TRUE(view.contextMenu()->isVisible());
    view.contextMenu()->hide();
    // Its delete with no row selected does nothing; its add opens a row.
    view.clearSelection();
    view.menuDeleteAction()->trigger();
    EXPECT_EQ(model.rowCount(), 4);
    view.menuAddAction()->trigger();
    EXPECT_EQ(model.rowCount(), 5);
}

}  // namespace
