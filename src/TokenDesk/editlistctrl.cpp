/*
 * Keeps a two-column list whose last row is a tagged placeholder for adding, and edits cells in
 * place. Indexes below RowCount() are data rows and the index equal to RowCount() is the
 * placeholder, which is how keys, double clicks and BeginEdit tell an edit from an addition.
 * EditCell opens the editor, the delegate fills it and writes it back, and closeEditor then goes
 * on to the second column, removes a new row left empty, or clears the shared edit state and
 * reports the end.
 */
#include "src/TokenDesk/editlistctrl.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>

namespace {

// The tag, not the text, marks the add row, so a data row with the same wording is not mistaken
// for it.
constexpr int kAddRowRole = Qt::UserRole + 1;

// Editors of the two columns: an editable drop-down of the choices, a line.
class EditListDelegate : public QStyledItemDelegate {
public:
    // The list is also the QObject parent, so it deletes the delegate and m_list stays valid for
    // the delegate's life.
    EditListDelegate(EditListCtrl *list) : QStyledItemDelegate(list), m_list(list) {}
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        if (index.column() != 0)
            return QStyledItemDelegate::createEditor(parent, option, index);
        auto *combo = new QComboBox(parent);
        combo->setEditable(true);
        // Without NoInsert, Enter would add the typed text to the drop-down; setModelData reads
        // currentText(), so typed text is still taken.
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->addItems(m_list->Choices());
        return combo;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        if (auto *combo = qobject_cast<QComboBox *>(editor)) {
            const QString text = index.data(Qt::DisplayRole).toString();
            // MatchFixedString ignores case: a cell "abc" selects the choice "ABC", and committing
            // then stores the choice's spelling.
            const int at = combo->findText(text, Qt::MatchFixedString);
            if (at >= 0)
                combo->setCurrentIndex(at);
            else
                combo->setEditText(text);
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (auto *combo = qobject_cast<QComboBox *>(editor)) {
            // Trimming turns an entry of blanks into an empty text, which closeEditor treats as
            // nothing entered.
            model->setData(index, combo->currentText().trimmed());
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    EditListCtrl *m_list;
};

}  // namespace

EditListCtrl::EditListCtrl(QWidget *parent) : QTreeWidget(parent)
{
    setColumnCount(2);
    setRootIsDecorated(false);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // With Qt's own triggers off, editing starts through EditCell, which records the state
    // closeEditor depends on.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setItemDelegate(new EditListDelegate(this));
    EnsureAddRow();
}

QTreeWidgetItem *EditListCtrl::AddRowItem() const
{
    const int count = topLevelItemCount();
    QTreeWidgetItem *last = count > 0 ? topLevelItem(count - 1) : nullptr;
    return last && last->data(0, kAddRowRole).toBool() ? last : nullptr;
}

void EditListCtrl::EnsureAddRow()
{
    if (AddRowItem())
        return;
    auto *item = new QTreeWidgetItem(this, QStringList{AddRowText(), QString()});
    item->setData(0, kAddRowRole, true);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
}

void EditListCtrl::SetColumnHeaders(const QString &first, const QString &second)
{
    setHeaderLabels({first, second});
    DeleteAllRows();
    SelectRow(0);
}

void EditListCtrl::AddChoice(const QString &text, int /*flag*/) { m_choices.push_back(text); }

int EditListCtrl::AddRow(const QString &first, const QString &second)
{
    // With three data rows the add row has index 3; the new row takes 3 and pushes the add row to
    // 4.
    const int at = RowCount();
    auto *item = new QTreeWidgetItem(QStringList{first, second});
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    insertTopLevelItem(at, item);
    return at;
}

void EditListCtrl::DeleteAllRows()
{
    m_newRow = nullptr;
    // RowCount() leaves out the add row, so the loop stops before it. A taken item belongs to the
    // caller and must be deleted.
    while (RowCount() > 0)
        delete takeTopLevelItem(0);
    EnsureAddRow();
}

int EditListCtrl::RowCount() const { return topLevelItemCount() - (AddRowItem() ? 1 : 0); }

bool EditListCtrl::DeleteRow(int row)
{
    // With nothing selected this gives 0 - 1 = -1, which the range check refuses.
    if (row < 0)
        row = GetSelectedIndexPlusOne() - 1;
    if (row < 0 || row >= RowCount())
        return false;
    QTreeWidgetItem *item = takeTopLevelItem(row);
    if (item == m_newRow)
        m_newRow = nullptr;
    delete item;
    // Selects the row that moved up, or the add row when the last data row was deleted.
    SelectRow(std::min(row, RowCount()));
    return true;
}

bool EditListCtrl::MoveSelected(int delta)
{
    const int row = GetSelectedIndexPlusOne() - 1;
    const int target = row + delta;
    // Moving row 0 by -1 gives target -1, and moving the last data row by 1 gives RowCount(), the
    // add row; both are refused.
    if (row < 0 || row >= RowCount() || target < 0 || target >= RowCount())
        return false;
    QTreeWidgetItem *a = topLevelItem(row);
    QTreeWidgetItem *b = topLevelItem(target);
    for (int column = 0; column < 2; ++column) {
        const QString text = a->text(column);
        a->setText(column, b->text(column));
        b->setText(column, text);
    }
    SelectRow(target);
    return true;
}

QString EditListCtrl::GetCellText(int row, int column) const
{
    QTreeWidgetItem *item = row >= 0 && row < topLevelItemCount() ? topLevelItem(row) : nullptr;
    return item ? item->text(column) : QString();
}

int EditListCtrl::GetSelectedIndexPlusOne() const
{
    QTreeWidgetItem *item = currentItem();
    // An item can be current without being selected, so both are checked. The add row counts here
    // and yields RowCount() + 1.
    return item && item->isSelected() ? indexOfTopLevelItem(item) + 1 : 0;
}

void EditListCtrl::SelectRow(int row)
{
    QTreeWidgetItem *item = row >= 0 && row < topLevelItemCount() ? topLevelItem(row) : nullptr;
    if (!item) {
        clearSelection();
        setCurrentItem(nullptr);
        return;
    }
    setCurrentItem(item);
    item->setSelected(true);
}

void EditListCtrl::BeginEdit(int row)
{
    if (row < 0 || row > RowCount())
        return;
    // An existing row opens at its value; a new one starts at its type.
    int column = 1;
    if (row == RowCount()) {
        row = AddRow(QString(), QString());
        m_newRow = topLevelItem(row);
        column = 0;
    }
    SelectRow(row);
    EditCell(topLevelItem(row), column);
}

void EditListCtrl::EditCell(QTreeWidgetItem *item, int column)
{
    m_editing = true;
    m_editColumn = column;
    editItem(item, column);
}

// The delegate commits before it asks to close, so the item texts tested here are already the new
// ones. Escape arrives as RevertModelCache.
void EditListCtrl::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Tab does not walk on to other rows: the row's own edit decides.
    const bool dropped = hint == QAbstractItemDelegate::RevertModelCache;
    QTreeWidget::closeEditor(editor, dropped ? hint : QAbstractItemDelegate::NoHint);
    // A new row goes on from its type to its value unless the edit was dropped.
    if (m_newRow && m_editColumn == 0 && !dropped && !m_newRow->text(0).isEmpty()) {
        // Returning here keeps m_newRow and m_editing, so onEditEnded waits until the second
        // column closes.
        EditCell(m_newRow, 1);
        return;
    }
    // A type already entered keeps the row, even if the value edit is dropped.
    if (m_newRow && m_newRow->text(0).isEmpty() && m_newRow->text(1).isEmpty()) {
        const int row = indexOfTopLevelItem(m_newRow);
        delete takeTopLevelItem(row);
        SelectRow(row);
    }
    m_newRow = nullptr;
    m_editing = false;
    // Called last, so the callback sees GetEditState() as 0 and can start another edit.
    if (onEditEnded)
        onEditEnded();
}

void EditListCtrl::keyPressEvent(QKeyEvent *event)
{
    if (state() != QAbstractItemView::EditingState && event->modifiers() == Qt::NoModifier &&
        (event->key() == Qt::Key_F2 || event->key() == Qt::Key_Space)) {
        const int row = GetSelectedIndexPlusOne() - 1;
        // No selection means adding; a selected add row already has the index RowCount() and does
        // the same.
        BeginEdit(row < 0 ? RowCount() : row);
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void EditListCtrl::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTreeWidgetItem *item = itemAt(event->pos());
    if (!item) {
        QTreeWidget::mouseDoubleClickEvent(event);
        return;
    }
    const int row = indexOfTopLevelItem(item);
    if (row == RowCount()) {
        BeginEdit(row);
        return;
    }
    SelectRow(row);
    // A click right of both columns gives -1 from columnAt and edits the value.
    EditCell(item, columnAt(event->pos().x()) == 0 ? 0 : 1);
}
