// The file list: its set-up, filling (files, folders, attachments, drops),
// removal, selection and context menu.

#include "src/qtgui/qtguiselectedfilestreewidget.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QPixmap>
#include <QSet>
#include <QSharedPointer>
#include <QTreeWidgetItemIterator>
#include <QUrl>

#include <algorithm>

#include "src/qtgui/guiaction.h"
#include "src/qtgui/guitables.h"
#include "src/qtgui/orvalismessagebox.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/ovtaskparam.h"
#include "src/qtgui/qtguiselectedfilesitems.h"
#include "src/qtgui/resulttree.h"
#include "src/qtgui/xmldocumenttypecombobox.h"

namespace {

// Keeps the list of files for the current action, from filling it to opening its menu. Dialogs,
// folders and dropped files all lead to addFiles, which refuses what is not a regular file, skips
// what is already listed and creates the entry. The action in guiCtx() decides the columns, the
// type given to a new entry and what its second column holds, so it has to be set before initTree
// and before files are added. That item type later steers opening, attaching and editing. Removal
// goes through fileRemoved or clears the list, and the context menu connects to slots that work on
// the selection.
QIcon smallIcon(const char *path)
{
    QIcon icon;
    const QPixmap picture(QString::fromLatin1(path));
    icon.addPixmap(picture.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return icon;
}

// In this mode column 1 carries a chooser widget for each file; in other signing and sealing lists
// it carries the format as text. The context is read anew on each call.
bool xmlSigningMode()
{
    const OrvGuiCtx &ctx = guiCtx();
    return ctx.xmlDocumentsMode && ctx.currentAction == ActionSign;
}

// The type is fixed when an item is created and is relied on afterwards: attachments and editing
// need SigningFileItem, and viewDocument opens SignedFileItem in DocumentViewDialog.
int fileItemType(int action)
{
    switch (action) {
    case ActionSign:
    case ActionProtect:
    case ActionSeal:
        return SelectedFiles::SigningFileItem;
    case ActionVerify:
    case ActionUnprotectVerify:
    case ActionAddSignature:
    case ActionTimestamp:
    case ActionContraSignature:
    case ActionLongForm:
    case ActionArchiveForm:
        return SelectedFiles::SignedFileItem;
    default:
        return SelectedFiles::PlainItem;
    }
}

// The format a signing list shows for a file, from the kind of signed data
// found in it.
int formatOfProtection(int protectionType, int action)
{
    const OrvGuiCtx &ctx = guiCtx();
    // Translates the protection type into the number OVGuiUtils::extensionFormatName expects. Type
    // 6 depends on the settings too: while signing it gives 5 if addGraphSign is set and 3 if not,
    // and while sealing addGraphSeal decides in the same way. An unlisted type gives -1.
    switch (protectionType) {
    case 0:
        return 2;
    case 1:
    case 2:
        return 1;
    case 4:
        return 0;
    case 6:
        return (action == ActionSign && ctx.addGraphSign) || (action == ActionSeal && ctx.addGraphSeal) ? 5 : 3;
    case 7:
        return 4;
    default:
        return -1;
    }
}

// Removes the items, children before their parents so that none is left
// dangling; `removed` gets each path in that order.
void deleteItems(QList<QTreeWidgetItem *> items, QStringList *removed)
{
    // Counts ancestors: 0 for a file, 1 for its attachment.
    auto depth = [](QTreeWidgetItem *item) {
        int levels = 0;
        for (QTreeWidgetItem *up = item->parent(); up; up = up->parent())
            ++levels;
        return levels;
    };
    // Deleting an item also deletes its children. With a file and its attachment both selected,
    // the attachment (depth 1) goes first; the other way round, its pointer in the list would be
    // invalid by its turn. Items of equal depth keep their order.
    std::stable_sort(items.begin(), items.end(),
                     [&](QTreeWidgetItem *a, QTreeWidgetItem *b) { return depth(a) > depth(b); });
    for (QTreeWidgetItem *item : items) {
        // The path has to be read while the item still exists.
        const QString path = SelectedFiles::itemPath(item);
        delete item;  // takes itself out of its parent or the top level
        if (removed)
            removed->append(path);
    }
}

}  // namespace

// The status and attachment icons are loaded here; the context menu's icons follow in initTree.
QtGuiSelectedFilesTreeWidget::QtGuiSelectedFilesTreeWidget(QWidget *parent) : QTreeWidget(parent)
{
    successIcon = smallIcon(":/images/images/ok-48.png");
    errorIcon = smallIcon(":/images/images/error-48.png");
    warningIcon = smallIcon(":/images/images/warning.png");
    attachmentIcon = smallIcon(":/images/images/spinacz.png");
    setStyleSheet(QStringLiteral("QTreeWidget{ border:1px solid #aaaaaa; padding: 0px;} QLineEdit{border:0px;}"));
}

QtGuiSelectedFilesTreeWidget::~QtGuiSelectedFilesTreeWidget() = default;

void QtGuiSelectedFilesTreeWidget::changeEvent(QEvent *event)
{
    QTreeWidget::changeEvent(event);
    // Until initTree has set the headers there is nothing to translate again.
    if (event->type() != QEvent::LanguageChange || !headersSet)
        return;
    if (columnCount() == 1)
        setHeaderLabels({tr("Plik")});
    else if (columnCount() == 2)
        setHeaderLabels({tr("Plik"), documentTypesEditable ? tr("Miejsce złożenia podpisu") : tr("Format podpisu")});
}

// Sets columns, signals and menu icons for the current action. It may be called again: the
// settings are overwritten and the connections are not doubled.
void QtGuiSelectedFilesTreeWidget::initTree()
{
    const int action = guiCtx().currentAction;
    headersSet = true;
    if (xmlSigningMode()) {
        setColumnCount(2);
        setHeaderLabels({tr("Plik"), tr("Miejsce złożenia podpisu")});
        setColumnWidth(0, 340);
        documentTypesEditable = true;
    } else if (action == ActionSign || action == ActionSeal) {
        setColumnCount(2);
        setHeaderLabels({tr("Plik"), tr("Format podpisu")});
        setColumnWidth(0, 640);
        documentTypesEditable = false;
    } else {
        setColumnCount(1);
        setHeaderLabels({tr("Plik")});
        setColumnWidth(0, 500);
        documentTypesEditable = false;
    }
    setIconSize(QSize(24, 24));
    // Without UniqueConnection a second call would make each handler run twice per signal.
    connect(this, &QTreeWidget::itemSelectionChanged, this, &QtGuiSelectedFilesTreeWidget::on_itemSelectionChanged,
            Qt::UniqueConnection);
    connect(this, &QTreeWidget::itemClicked, this, &QtGuiSelectedFilesTreeWidget::on_itemClicked,
            Qt::UniqueConnection);
    connect(this, &QTreeWidget::itemDoubleClicked, this, &QtGuiSelectedFilesTreeWidget::on_itemDoubleClicked,
            Qt::UniqueConnection);
    setAcceptDrops(true);
    certificateIcon = QIcon(QStringLiteral(":/images/images/cert-42.png"));
    documentIcon = QIcon(QStringLiteral(":/images/images/document-48.png"));
    signedAttributesIcon = QIcon(QStringLiteral(":/images/images/pen-48.png"));
    reportIcon = QIcon(QStringLiteral(":/images/images/raport-nostatus.png"));
    // The previous menu is a child of this widget and would otherwise stay until the widget is
    // destroyed.
    delete contextMenu;
    contextMenu = new QMenu(this);
}

// Handles the paths one by one and remembers whether one was added, expanded or refused, which
// decides on the closing message. At the end the last entry of the list is selected, even if
// nothing was added.
void QtGuiSelectedFilesTreeWidget::addFiles(QStringList paths, bool expandFolders)
{
    OrvGuiCtx &ctx = guiCtx();
    const int action = ctx.currentAction;
    bool added = false;
    bool folderExpanded = false;
    bool refused = false;
    for (const QString &path : paths) {
        const QString native = QDir::toNativeSeparators(path);
        const QFileInfo info(native);
        // The folder is read with expansion switched off, so addFiles and addFolder cannot go on
        // calling each other.
        if (expandFolders && info.isDir()) {
            addFolder(native, false);
            folderExpanded = true;
            continue;
        }
        // Only regular files are listed: reading a FIFO, a device or a
        // socket could block for good (asking what a path is never waits).
        if (OVGuiUtils::toldNotRegularFile(native)) {
            refused = true;
            continue;
        }
        // A path already listed is skipped silently; the user hears of it just when the call
        // brought nothing at all.
        if (SelectedFiles::findItem(this, native))
            continue;
        auto *item = new QTreeWidgetItem(fileItemType(action));
        item->setText(0, native);
        // The item must be in the tree before setItemWidget, which needs its place in the view.
        // The tree then owns the chooser.
        addTopLevelItem(item);
        if (xmlSigningMode()) {
            setItemWidget(item, 1, new XmlDocumentTypeComboBox(nullptr));
        } else if (action == ActionSign || action == ActionSeal) {
            // The task serves the analysis in this loop and is not attached to the entry.
            auto task = QSharedPointer<OVTaskParam>::create();
            task->signatureFormat = ctx.formatForFileExtension(native);
            task->inputPath = native;
            QStringList documents;
            // Files ending in .xml or .xades, and those whose mapped format is 4, are left to
            // examineLater and show the mapped format for now. The others are analysed at once,
            // which holds up the window.
            const bool examinedLater = native.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive) ||
                                       native.endsWith(QLatin1String(".xades"), Qt::CaseInsensitive) ||
                                       task->signatureFormat == 4;
            int shown;
            if (examinedLater) {
                shown = task->signatureFormat;
            } else {
                QApplication::setOverrideCursor(Qt::WaitCursor);
                const int analysed = ctx.getReferences(native, task, documents);
                // Override cursors are stacked, so each one set needs one restore; doing it here
                // also gives the message box below a normal cursor.
                QApplication::restoreOverrideCursor();
                // The entry was added before the analysis and is taken out again. The return ends
                // the whole call, so paths after this one are not handled.
                if (analysed == 59) {
                    showOrvalisMessage(QMessageBox::Warning, tr("Wystąpił błąd odczytu pliku: ") + path);
                    fileRemoved(native);
                    return;
                }
                // A failed analysis falls back to the format for the extension; a successful one
                // shows the format for the protection found in the file.
                shown = analysed != 0 ? ctx.formatForFileExtension(native)
                                      : formatOfProtection(task->existingProtectionType, action);
            }
            QString name;
            OVGuiUtils::extensionFormatName(shown, name);
            item->setText(1, name);
            // Has to follow setText: examineLater remembers the text of column 1, and
            // showExamination leaves the entry alone if that text has changed since.
            if (examinedLater)
                examineLater(item, task->signatureFormat);
        }
        item->setSizeHint(0, QSize(0, 32));
        added = true;
    }
    // An expanded folder is left out because addFolder and the addFiles call inside it give their
    // own messages.
    if (!added && !folderExpanded && !refused)
        showOrvalisMessage(QMessageBox::Information,
                           tr("Żaden z plików nie został dodany do listy przetwarzania.\nSprawdź, czy pliki nie "
                              "znajdują sie już na liście."));
    clearSelection();
    if (topLevelItemCount() > 0) {
        QTreeWidgetItem *last = topLevelItem(topLevelItemCount() - 1);
        last->setSelected(true);
        setCurrentItem(last);
        scrollToBottom();
        setFocus();
    }
}

// Collects the files directly inside the folder that suit the action and passes them to addFiles.
// Subfolders and symbolic links are not followed.
void QtGuiSelectedFilesTreeWidget::addFolder(QString folder, bool expandFolders)
{
    const int action = guiCtx().currentAction;
    QStringList filters;
    if (action == ActionSign || action == ActionProtect || action == ActionSeal) {
        filters << QStringLiteral("*.*");
    } else {
        // Actions on files that are already signed take just the extensions listed in
        // signedFileExtensions().
        for (auto it = signedFileExtensions().cbegin(); it != signedFileExtensions().cend(); ++it)
            filters << QLatin1Char('*') + it.key();
    }
    const QFileInfoList entries = QDir(folder).entryInfoList(filters, QDir::Files | QDir::NoSymLinks);
    QStringList paths;
    for (const QFileInfo &entry : entries)
        paths << entry.absoluteFilePath();
    if (paths.isEmpty()) {
        showOrvalisMessage(QMessageBox::Information, tr("Wskazany katalog nie zawiera żadnych plików."));
        return;
    }
    // Orders by character code, so "B.pdf" comes before "a.pdf", whatever order the directory
    // listing had.
    paths.sort(Qt::CaseSensitive);
    addFiles(paths, expandFolders);
}

// The iterator visits children as well as files; items for which itemPath gives an empty string
// are left out.
QStringList QtGuiSelectedFilesTreeWidget::fileNames()
{
    QStringList names;
    for (QTreeWidgetItemIterator it(this); *it; ++it) {
        const QString path = SelectedFiles::itemPath(*it);
        if (!path.isEmpty())
            names << path;
    }
    return names;
}

// Takes effect when the menu is next opened, since contextMenuEvent builds it from this list each
// time.
void QtGuiSelectedFilesTreeWidget::setContextMenuEntries(QList<ContextMenuEntry> entries)
{
    contextMenuEntries = entries;
}

// Used by onAddFileAction; the attachment dialog passes no filter.
void QtGuiSelectedFilesTreeWidget::setFileFilter(QString filter) { fileFilter = filter; }

// Keeps the flag that on_itemClicked consults and, when editing is switched off in XML signing
// mode, also disables the choosers now in the list.
void QtGuiSelectedFilesTreeWidget::setDocumentTypesEditable(bool editable)
{
    documentTypesEditable = editable;
    if (editable || !xmlSigningMode())
        return;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        // The cast gives null for a row without a chooser, and that row is passed over.
        if (auto *chooser = qobject_cast<QComboBox *>(itemWidget(topLevelItem(i), 1)))
            chooser->setEnabled(false);
    }
}

// clear() deletes the items without emitting signalFileRemoved, unlike removing the selection.
void QtGuiSelectedFilesTreeWidget::allItemsRemoved() { clear(); }

void QtGuiSelectedFilesTreeWidget::onRemoveAllAction() { clear(); }

void QtGuiSelectedFilesTreeWidget::folderAdded(QString folderName) { addFolder(folderName, true); }

void QtGuiSelectedFilesTreeWidget::filesAdded(QStringList filesNames) { addFiles(filesNames, true); }

// An empty name means the selected items, and signalFileRemoved is emitted for each one. A given
// name removes the items with that path and emits nothing.
void QtGuiSelectedFilesTreeWidget::fileRemoved(QString fileName)
{
    if (fileName.isEmpty()) {
        QStringList removed;
        deleteItems(selectedItems(), &removed);
        // The signals come after the last deletion, so a receiver that asks for fileNames() gets
        // the final list.
        for (const QString &path : removed)
            emit signalFileRemoved(path);
        return;
    }
    QList<QTreeWidgetItem *> matching;
    for (QTreeWidgetItemIterator it(this); *it; ++it) {
        // The comparison is exact, so the name needs the native separators that addFiles stores.
        // Matches are gathered first and deleted after the walk.
        if (SelectedFiles::itemPath(*it) == fileName)
            matching << *it;
    }
    deleteItems(matching, nullptr);
}

// Works for exactly one selected file of a signing list; with another selection the paths are
// ignored.
void QtGuiSelectedFilesTreeWidget::attachmentsAdded(QStringList attachmentsList)
{
    const QList<QTreeWidgetItem *> selected = selectedItems();
    if (selected.size() != 1 || selected.first()->type() != SelectedFiles::SigningFileItem)
        return;
    QTreeWidgetItem *file = selected.first();
    // Holds the texts of the existing children. New paths are added in the loop, so a path given
    // twice in one call is also attached once.
    QSet<QString> present;
    for (int i = 0; i < file->childCount(); ++i)
        present.insert(file->child(i)->text(0));
    for (const QString &path : attachmentsList) {
        const QString native = QDir::toNativeSeparators(path);
        if (present.contains(native))
            continue;
        present.insert(native);
        auto *attachment = new QTreeWidgetItem(file, QStringList(native), ResultTree::AttachmentsItem);
        attachment->setIcon(0, attachmentIcon);
        attachment->setSizeHint(0, QSize(24, 24));
    }
    file->sortChildren(0, Qt::AscendingOrder);
    file->setExpanded(true);
}

void QtGuiSelectedFilesTreeWidget::onAddFileAction()
{
    const QStringList chosen = QFileDialog::getOpenFileNames(this, tr("Wybierz pliki"), OVGuiUtils::documentsDir(),
                                                             fileFilter, nullptr, OVGuiUtils::fileDialogOptions());
    if (chosen.isEmpty())
        return;
    // The next file or folder dialog starts where this choice was made.
    OVGuiUtils::setDocumentsDir(QFileInfo(chosen.first()).absolutePath());
    addFiles(chosen, true);
}

void QtGuiSelectedFilesTreeWidget::onAddFolderAction()
{
    const QString folder = QFileDialog::getExistingDirectory(
        this, tr("Wybierz katalog"), OVGuiUtils::documentsDir(),
        OVGuiUtils::fileDialogOptions() | QFileDialog::ShowDirsOnly);
    if (folder.isEmpty())
        return;
    OVGuiUtils::setDocumentsDir(folder);
    addFolder(folder, true);
}

void QtGuiSelectedFilesTreeWidget::onAddAttachmentAction()
{
    const QStringList chosen = QFileDialog::getOpenFileNames(this, tr("Wybierz pliki"), OVGuiUtils::documentsDir(),
                                                             QString(), nullptr, OVGuiUtils::fileDialogOptions());
    if (!chosen.isEmpty())
        attachmentsAdded(chosen);
}

// The empty name makes fileRemoved work on the selection.
void QtGuiSelectedFilesTreeWidget::onRemoveFileAction() { fileRemoved(QString()); }

void QtGuiSelectedFilesTreeWidget::on_itemSelectionChanged()
{
    const QList<QTreeWidgetItem *> selected = selectedItems();
    // Sends the type of a single selected item, raised to at least 1000. No selection, several
    // items or an item of type 0 all send 1000.
    emit treeItemSelected(selected.size() == 1 ? std::max(selected.first()->type(), 1000) : 1000);
}

// Opens the editor for column 1 of a file in XML signing mode; clicks elsewhere change nothing.
void QtGuiSelectedFilesTreeWidget::on_itemClicked(QTreeWidgetItem *item, int column)
{
    if (!item || column != 1 || !xmlSigningMode() || item->type() != SelectedFiles::SigningFileItem)
        return;
    // The flag is cleared first so that an entry made editable by an earlier click becomes
    // read-only once documentTypesEditable is off.
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    if (documentTypesEditable) {
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        editItem(item, 1);
    }
}

// Updates the editable flag by the same rule as a single click but does not start the editor
// itself.
void QtGuiSelectedFilesTreeWidget::on_itemDoubleClicked(QTreeWidgetItem *item, int column)
{
    if (!item || column != 1 || !xmlSigningMode() || item->type() != SelectedFiles::SigningFileItem)
        return;
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    if (documentTypesEditable)
        item->setFlags(item->flags() | Qt::ItemIsEditable);
}

// The index has no influence: the first entry becomes the current one, and an empty list stays as
// it is.
void QtGuiSelectedFilesTreeWidget::selectItem(int idx)
{
    Q_UNUSED(idx);
    if (topLevelItemCount() > 0)
        setCurrentItem(topLevelItem(0));
}

// Builds the menu afresh from contextMenuEntries, so its texts follow the current language. The
// connected slots act on the selection, not on the position that was clicked.
void QtGuiSelectedFilesTreeWidget::contextMenuEvent(QContextMenuEvent *event)
{
    if (!itemAt(event->pos()) || contextMenuEntries.isEmpty())
        return;
    // Deleting the old menu also deletes the actions it owns, together with their connections.
    delete contextMenu;
    contextMenu = new QMenu(this);
    for (ContextMenuEntry entry : contextMenuEntries) {
        switch (entry) {
        case MenuSeparator:
            contextMenu->addSeparator();
            break;
        case MenuShowRaport:
            connect(contextMenu->addAction(reportIcon, tr("Wyświetl raport przetwarzania")), &QAction::triggered, this,
                    &QtGuiSelectedFilesTreeWidget::onShowRaportAction);
            break;
        case MenuPresentDoc:
            connect(contextMenu->addAction(documentIcon, tr("Prezentuj dokument")), &QAction::triggered, this,
                    &QtGuiSelectedFilesTreeWidget::onPresentDocAction);
            break;
        case MenuSaveCrt:
            connect(contextMenu->addAction(certificateIcon, tr("Pokaż certyfikat")), &QAction::triggered, this,
                    &QtGuiSelectedFilesTreeWidget::onSaveCrtAction);
            break;
        case MenuSigAttr:
            connect(contextMenu->addAction(signedAttributesIcon, tr("Pokaż atrybuty podpisu")), &QAction::triggered,
                    this, &QtGuiSelectedFilesTreeWidget::onSigAttrAction);
            break;
        }
    }
    contextMenu->exec(event->globalPos());
}

void QtGuiSelectedFilesTreeWidget::dragEnterEvent(QDragEnterEvent *event)
{
    // The source is null for a drag from another program, and the cast then gives null too. A drag
    // from a list of this class is marked as a move.
    if (qobject_cast<QtGuiSelectedFilesTreeWidget *>(event->source()))
        event->setDropAction(Qt::MoveAction);
    event->accept();
}

void QtGuiSelectedFilesTreeWidget::dragMoveEvent(QDragMoveEvent *event)
{
    if (qobject_cast<QtGuiSelectedFilesTreeWidget *>(event->source()))
        event->setDropAction(Qt::MoveAction);
    // Accepts without looking at the data; what can be listed is sorted out in dropEvent.
    event->accept();
}

// Text dragged from a list of this class becomes a plain entry without the checks in addFiles.
// Drops from elsewhere are reduced to local paths and go through addFiles, where dropped folders
// are expanded.
void QtGuiSelectedFilesTreeWidget::dropEvent(QDropEvent *event)
{
    if (qobject_cast<QtGuiSelectedFilesTreeWidget *>(event->source())) {
        addTopLevelItem(new QTreeWidgetItem(QStringList(event->mimeData()->text()), SelectedFiles::PlainItem));
    } else {
        QStringList paths;
        for (const QUrl &url : event->mimeData()->urls()) {
            // Only local files can be listed; other addresses are left out.
            if (url.isLocalFile())
                paths << QDir::toNativeSeparators(url.toLocalFile());
        }
        // Also called with an empty list, for instance after dropping a web address; addFiles then
        // says that nothing was added.
        addFiles(paths, true);
    }
    // Reports no action to the source of the drag, so that a source which removes its data after a
    // move keeps it.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
}
