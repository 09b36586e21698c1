#pragma once

// The list of the XML document types editor: on a row change it reports the
// row being left (modelDataSave) and then the row being entered (modelDataSet).

#include <QListView>

class XmlDocsConfigListView : public QListView {
    Q_OBJECT
public:
    explicit XmlDocsConfigListView(QWidget *parent = nullptr);

signals:
    void modelDataSave(QModelIndex &index);
    void modelDataSet(QModelIndex &index);

protected slots:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
};
