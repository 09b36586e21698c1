#pragma once

// The signature information window: one file verified, its signatures shown
// as a tree built by the GUI context.

#include <QDialog>
#include <QStandardItemModel>

class QEvent;
class QLabel;
class QTreeView;
class QPushButton;

// The model of the signature tree; the plain item model's behaviour.
class SignatureInfoItemModel : public QStandardItemModel {
    Q_OBJECT
public:
    explicit SignatureInfoItemModel(QObject *parent = nullptr);
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
};

class SignatureInfoDialog : public QDialog {
    Q_OBJECT
public:
    explicit SignatureInfoDialog(QWidget *parent = nullptr);
    ~SignatureInfoDialog() override;

    // Fills the tree from `path`; without a profile or engine context the
    // tree stays empty.
    void showFile(const QString &path);

    QTreeView *treeView() const { return form.treeView; }

public slots:
    void onCloseButtonClicked();

protected:
    void changeEvent(QEvent *event) override;

private:
    struct Form {
        QLabel *labelTitle = nullptr;
        QTreeView *treeView = nullptr;
        QPushButton *buttonCloseDialog = nullptr;
    };
    void buildForm();
    void retranslateForm();

    Form form;
};
