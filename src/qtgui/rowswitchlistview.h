#pragma once

// A list whose page edits the current row's values beside it: on a row
// change it reports the row being left (modelDataSave) and then the row
// being entered (modelDataSet).

#include <QListView>

class RowSwitchListView : public QListView {
    Q_OBJECT
public:
    explicit RowSwitchListView(QWidget *parent = nullptr);

signals:
    void modelDataSave(QModelIndex &index);
    void modelDataSet(QModelIndex &index);

protected slots:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
};
