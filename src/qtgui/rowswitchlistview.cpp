/*
 * Reports row changes of a list through two signals.
 */
#include "src/qtgui/rowswitchlistview.h"

RowSwitchListView::RowSwitchListView(QWidget *parent) : QListView(parent) {}

void RowSwitchListView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QListView::currentChanged(current, previous);
    if (!model())
        return;
    // A named, non-const index, as the signals take `QModelIndex &`; without a previous row, its
    // row is -1.
    QModelIndex left = model()->index(previous.row(), previous.column());
    emit modelDataSave(left);
    QModelIndex entered = model()->index(current.row(), current.column());
    emit modelDataSet(entered);
}
