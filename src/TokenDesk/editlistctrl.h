#pragma once

// A two-column report list with an add row at its end ("dodaj ... "): the
// rows are edited in place, the first column from a drop-down of choices
// that also takes typed text, the second as a line of text.

#include <QString>
#include <QStringList>
#include <QTreeWidget>

#include <functional>

class EditListCtrl : public QTreeWidget {
public:
    explicit EditListCtrl(QWidget *parent = nullptr);

    // Sets the headers and empties the list to its add row, selected.
    void SetColumnHeaders(const QString &first, const QString &second);
    // A choice of the first column's drop-down.
    void AddChoice(const QString &text, int flag = 0);
    const QStringList &Choices() const { return m_choices; }
    // A row before the add row; its index.
    int AddRow(const QString &first, const QString &second);
    // Empties the list to its add row.
    void DeleteAllRows();
    // Deletes a row (-1: the selected one); never the add row.
    bool DeleteRow(int row = -1);
    // Swaps the selected row's texts with its neighbour's (never the add row).
    bool MoveSelected(int delta);
    QString GetCellText(int row, int column) const;
    // Rows without the add row.
    int RowCount() const;
    // The selected index + 1; 0 when nothing is selected.
    int GetSelectedIndexPlusOne() const;
    void SelectRow(int row);
    // Edits a row in place; on the add row a new row is made first.
    void BeginEdit(int row);
    // 2 while a row is edited, else 0.
    int GetEditState() const { return m_editing ? 2 : 0; }

    // Called after an edit ended (taken or dropped).
    std::function<void()> onEditEnded;

    static QString AddRowText() { return QStringLiteral("dodaj ... "); }

protected:
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QTreeWidgetItem *AddRowItem() const;
    void EnsureAddRow();

    QStringList m_choices;
    void EditCell(QTreeWidgetItem *item, int column);

    bool m_editing = false;
    int m_editColumn = 0;
    QTreeWidgetItem *m_newRow = nullptr;
};
