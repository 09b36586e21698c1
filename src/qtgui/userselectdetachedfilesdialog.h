#pragma once

// The window that asks where the documents of detached signatures are when
// they were not found beside them; the choices go into the task parameters
// of each signature file.

#include <QDialog>
#include <QIcon>
#include <QSharedPointer>
#include <QTreeWidget>

#include "src/qtgui/ovtaskparam.h"

class QDialogButtonBox;
class QLabel;

class UserSelectDetachedFilesTreeWidget : public QTreeWidget {
    Q_OBJECT
public:
    enum ItemType { SignatureFileItem = 1002, MissingDocumentItem = 1001 };
    // Column 0 of a signature file's item: its task parameters.
    static constexpr int TaskParamRole = Qt::UserRole + 1;
    // Column 1 of a missing document's item: a file was chosen.
    static constexpr int ChosenRole = Qt::UserRole + 5;

    explicit UserSelectDetachedFilesTreeWidget(QWidget *parent = nullptr);

public slots:
    // Asks for the file of the selected missing document.
    void onFindDocAction();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};

class UserSelectDetachedFilesDialog : public QDialog {
    Q_OBJECT
public:
    explicit UserSelectDetachedFilesDialog(QWidget *parent = nullptr);

    // One entry per signature file with missing documents.
    void setDocuments(const OVTaskList &list);

    UserSelectDetachedFilesTreeWidget *documentTree() const { return treeWidget; }

protected:
    void changeEvent(QEvent *event) override;

private slots:
    void on_buttonBox_rejected();
    // Writes the chosen paths into the task parameters, then accepts.
    void on_buttonBox_accepted();

private:
    void buildForm();
    void retranslateForm();

    QIcon folderIcon;
    QLabel *labelIcon = nullptr;
    QLabel *labelTitle = nullptr;
    QLabel *labelSubtitle = nullptr;
    UserSelectDetachedFilesTreeWidget *treeWidget = nullptr;
    QDialogButtonBox *buttonBox = nullptr;
};
