#pragma once

// The file list of every action window and wizard page: filled with files,
// folders and XML attachments before a run, turned into a result tree by
// the results of the run, and the place the report, the document and the
// certificates of a selected file are opened from.

#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTreeWidget>

#include "src/qtgui/pdfraportgenerator.h"

class OVResultEvent;
class QContextMenuEvent;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QEvent;
class QMenu;

class QtGuiSelectedFilesTreeWidget : public QTreeWidget {
    Q_OBJECT
public:
    // What the context menu offers, in the order of the entry list.
    enum ContextMenuEntry {
        MenuSeparator = 0,
        MenuShowRaport = 1,
        MenuPresentDoc = 2,
        MenuSaveCrt = 3,
        MenuSigAttr = 4,
    };
    Q_ENUM(ContextMenuEntry)

    explicit QtGuiSelectedFilesTreeWidget(QWidget *parent = nullptr);
    ~QtGuiSelectedFilesTreeWidget() override;

    // Header and columns for the running action, connections, drops, the
    // menu icons; called once by the owner after its form is built.
    void initTree();
    // Adds the files (folders one level deep when `expandFolders`); paths
    // already listed are skipped.
    void addFiles(QStringList paths, bool expandFolders);
    // Adds the files of one folder, not recursively.
    void addFolder(QString folder, bool expandFolders);
    // The paths of all items in tree order; items without a path left out.
    QStringList fileNames();
    // The first item whose column-0 text equals the event's input path.
    QTreeWidgetItem *findResultItem(OVResultEvent *event);
    void setContextMenuEntries(QList<ContextMenuEntry> entries);
    void setFileFilter(QString filter);
    // In XML documents mode, false also disables the document type choosers.
    void setDocumentTypesEditable(bool editable);

signals:
    void signalFileRemoved(QString fileName);
    // With exactly one item selected the larger of its type and 1000,
    // otherwise 1000.
    void treeItemSelected(int elementType);

public slots:
    void allItemsRemoved();
    void onRemoveAllAction();
    void folderAdded(QString folderName);
    void filesAdded(QStringList filesNames);
    // An empty name removes the selected items (each reported by
    // signalFileRemoved); a name removes every item with that path, silently.
    void fileRemoved(QString fileName);
    // Children of the one selected file item of a signing list.
    void attachmentsAdded(QStringList attachmentsList);

    void viewDocument();
    void openDirectory();
    // A file's result in an action dialog.
    void appendResult(OVResultEvent *actionResult);
    // One verified file: the prepared result tree becomes a top-level item.
    void setResult(OVResultEvent *actionResult);
    void setCounterSignatureResult(OVResultEvent *actionResult);
    void setResultCreateItem(OVResultEvent *actionResult);

    void onAddFileAction();
    void onAddFolderAction();
    void onAddAttachmentAction();
    void onRemoveFileAction();

    void onPresentDocAction();
    void onSaveCrtAction();
    void onShowRaportAction();
    void onSigAttrAction();
    // A PDF report of the selected file, saved where the user chooses.
    void onCreatePdfRaportAction(PdfRaportGenerator::DocumentType documentType);

    void on_itemSelectionChanged();
    void on_itemClicked(QTreeWidgetItem *item, int column);
    void on_itemDoubleClicked(QTreeWidgetItem *item, int column);
    // Makes the first top-level item current; the argument is not used.
    void selectItem(int idx);

protected:
    void changeEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    QIcon successIcon;
    QIcon errorIcon;
    QIcon warningIcon;
    QIcon attachmentIcon;
    bool documentTypesEditable = false;
    QString fileFilter;
    QMenu *contextMenu = nullptr;
    QList<ContextMenuEntry> contextMenuEntries;
    QIcon certificateIcon;
    QIcon documentIcon;
    QIcon signedAttributesIcon;
    QIcon reportIcon;
    // initTree has named the columns.
    bool headersSet = false;

    // The entries of XML files to be signed are examined off the GUI thread,
    // one at a time in the order they were added.
    struct PendingExamination {
        quint64 id;
        QString path;
        // The format the extension mapping gives the file.
        int mappedFormat;
        // The entry's format text while it waits.
        QString shown;
    };
    // Queues the examination of `item`'s file; its entry shows the format
    // of a file without a signature meanwhile.
    void examineLater(QTreeWidgetItem *item, int mappedFormat);
    void examineNextEntry();
    // A signed file shows the format of its signature, unless its entry has
    // gone or shows another format by now.
    void showExamination(const PendingExamination &examined, int result);
    QTreeWidgetItem *examinedItem(quint64 id);
    QList<PendingExamination> pendingExaminations;
    bool examining = false;
    quint64 lastExamination = 0;
};
