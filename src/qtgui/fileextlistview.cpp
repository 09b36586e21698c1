/*
 * Lets the user add, rename and delete file-name patterns, refusing one that is already listed.
 * The menu actions change the model directly: a new row starts as the bare "*." prefix and goes
 * straight into its editor. When that editor commits, the delegate drops the row, leaves it alone
 * or stores the new text, then sorts the list. The pattern is held twice, as the item's display
 * text and inside its profile, and the two must stay equal.
 */
#include "src/qtgui/fileextlistview.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QIcon>
#include <QLineEdit>
#include <QMenu>
#include <QStandardItemModel>
#include <QTimer>

#include "src/qtgui/guitables.h"
#include "src/qtgui/orvalismessagebox.h"
#include "src/qtgui/ovguiutils.h"

namespace {

const QString kPrefix = QStringLiteral("*.");

// Rows without a profile are left to the base delegate; profileOf would give them a
// default-constructed profile instead of an error.
bool holdsProfile(const QModelIndex &index)
{
    return index.data(FileExtListView::kProfileRole).userType() == qMetaTypeId<SignatureFileExtProfile>();
}

SignatureFileExtProfile profileOf(const QModelIndex &index)
{
    return index.data(FileExtListView::kProfileRole).value<SignatureFileExtProfile>();
}

}  // namespace

FileExtListView::FileExtListView(QWidget *parent) : RowSwitchListView(parent)
{
    menu_ = new QMenu(this);
    addAct_ = new QAction(QIcon(QStringLiteral(":/images/images/add-48.png")), tr("Dodaj rozszerzenie"), this);
    deleteAct_ = new QAction(QIcon(QStringLiteral(":/images/images/error-48.png")), tr("Usuń rozszerzenie"), this);
    menu_->addAction(addAct_);
    menu_->addAction(deleteAct_);
    connect(addAct_, &QAction::triggered, this, &FileExtListView::onAddAction);
    connect(deleteAct_, &QAction::triggered, this, &FileExtListView::onDeleteAction);
    // A right click lands on the viewport; the list watches both.
    installEventFilter(this);
    viewport()->installEventFilter(this);
}

SignatureFileExtProfile FileExtListView::newRowProfile()
{
    SignatureFileExtProfile profile;
    profile.builtin = false;
    profile.pattern = kPrefix;
    profile.sgnFormat = 0;
    profile.signatureType = 2;
    return profile;
}

bool FileExtListView::eventFilter(QObject *watched, QEvent *event)
{
    // One click can be delivered to the viewport and then to the list; the visibility check keeps
    // the second delivery from opening the menu again.
    if (event->type() == QEvent::ContextMenu && (watched == this || watched == viewport()) && !menu_->isVisible())
        menu_->popup(static_cast<QContextMenuEvent *>(event)->globalPos());
    return RowSwitchListView::eventFilter(watched, event);
}

void FileExtListView::showMenu(const QPoint &globalPosition)
{
    menu_->popup(globalPosition);
}

void FileExtListView::notifyDataSet(QModelIndex index)
{
    if (index.isValid())
        emit modelDataSet(index);
}

void FileExtListView::onAddAction()
{
    auto *items = qobject_cast<QStandardItemModel *>(model());
    // While a bare "*." row is listed, adding does nothing, so unfinished rows don't pile up.
    if (!items || !items->findItems(kPrefix, Qt::MatchExactly).isEmpty())
        return;
    auto *item = new QStandardItem(kPrefix);
    item->setData(QVariant::fromValue(newRowProfile()), kProfileRole);
    items->appendRow(item);
    // appendRow does not sort, so the new row is still the last one here; sorting waits until the
    // editor commits.
    const QModelIndex last = items->index(items->rowCount() - 1, 0);
    setCurrentIndex(last);
    edit(last);
}

void FileExtListView::onDeleteAction()
{
    if (!selectionModel() || !model())
        return;
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return;
    const QModelIndex index = selected.first();
    if (!index.isValid() || profileOf(index).builtin)
        return;
    // The mark has to be set before the removal: taking the row out can move the current index,
    // and handlers of that change run while removeRow is still at work.
    model()->setData(index, true, kRemovingRole);
    model()->removeRow(index.row(), index.parent());
}

FileExtListViewItemDelegate::FileExtListViewItemDelegate(FileExtListView *parent) : QStyledItemDelegate(parent) {}

QWidget *FileExtListViewItemDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                                   const QModelIndex &index) const
{
    if (!holdsProfile(index))
        return QStyledItemDelegate::createEditor(parent, option, index);
    // Returning no editor is what makes a built-in row read-only.
    if (profileOf(index).builtin)
        return nullptr;
    auto *editor = new QLineEdit(parent);
    editor->setValidator(new FileExtValidator(editor));
    return editor;
}

void FileExtListViewItemDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *line = qobject_cast<QLineEdit *>(editor);
    if (!line || !holdsProfile(index)) {
        QStyledItemDelegate::setEditorData(editor, index);
        return;
    }
    line->clear();
    line->insert(profileOf(index).pattern);
    // The view selects the whole text once the editor is set up; typing
    // starts after the pattern instead, so a first letter never replaces
    // the "*." prefix.
    QTimer::singleShot(0, line, [line] {
        // The line edit is the timer's context object, so this does not run if the editor is
        // deleted first.
        line->deselect();
        line->end(false);
    });
}

void FileExtListViewItemDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                               const QModelIndex &index) const
{
    auto *line = qobject_cast<QLineEdit *>(editor);
    if (!line || !holdsProfile(index)) {
        QStyledItemDelegate::setModelData(editor, model, index);
        model->sort(0, Qt::AscendingOrder);
        return;
    }
    const QString text = line->text().toUpper();
    const int row = index.row();
    if (text == kPrefix) {
        // An empty new row is dropped.
        model->removeRow(row, index.parent());
    } else if (text == index.data(Qt::DisplayRole).toString()) {
        // The row confirmed with its own pattern stays as it was.
    } else {
        // The scan does not leave out the edited row itself; it needn't, because text equal to the
        // row's own was handled by the branch above.
        bool duplicate = false;
        for (int other = 0; other < model->rowCount(index.parent()) && !duplicate; ++other)
            duplicate = model->index(other, 0, index.parent()).data(Qt::DisplayRole).toString() == text;
        if (duplicate) {
            OrvalisMessageBox box(QMessageBox::Critical, OVGuiUtils::boxTitle(editor),
                                  tr("Rozszerzenie już istnieje!"), QMessageBox::Ok, nullptr, Qt::Dialog,
                                  QMessageBox::NoButton);
            box.exec();
            // The edited row goes and the one that already had the pattern keeps its settings.
            model->removeRow(row, index.parent());
        } else {
            // The profile is copied with its format and mode, and only the pattern changes. Both
            // copies of the text are then written: the duplicate scan reads the display text,
            // while the editor is filled from the profile.
            SignatureFileExtProfile profile = profileOf(index);
            profile.pattern = text;
            model->setData(index, text, Qt::EditRole);
            model->setData(index, QVariant::fromValue(profile), FileExtListView::kProfileRole);
        }
    }
    // Sorting comes last because it can move rows, after which `row` and `index` may stand for
    // another pattern.
    model->sort(0, Qt::AscendingOrder);
}

FileExtValidator::FileExtValidator(QObject *parent) : QValidator(parent) {}

QValidator::State FileExtValidator::validate(QString &input, int &pos) const
{
    // Text that still has the prefix is only tidied: "*.pdf " becomes "*.PDF" and a cursor at 6 is
    // pulled back to 5. Text that lost it is discarded whole: deleting the dot of "*.PDF" leaves
    // "*PDF", which turns into "*." with the cursor after the dot.
    input = input.trimmed().toUpper();
    if (input.startsWith(kPrefix)) {
        pos = qBound(0, pos, int(input.size()));
        return Acceptable;
    }
    input = kPrefix;
    pos = 2;
    return Acceptable;
}
