// The examination of the signing list's XML files, off the GUI thread: an
// entry shows the format of a file without a signature until its file is
// found signed.

#include "src/qtgui/fileexamination.h"
#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/qtguiselectedfilesitems.h"
#include "src/qtgui/qtguiselectedfilestreewidget.h"

void QtGuiSelectedFilesTreeWidget::examineLater(QTreeWidgetItem *item, int mappedFormat)
{
    const quint64 id = ++lastExamination;
    item->setData(0, SelectedFiles::roleExamination, id);
    pendingExaminations.append({id, item->text(0), mappedFormat, item->text(1)});
    if (!examining)
        examineNextEntry();
}

void QtGuiSelectedFilesTreeWidget::examineNextEntry()
{
    examining = false;
    while (!pendingExaminations.isEmpty()) {
        const PendingExamination next = pendingExaminations.takeFirst();
        // An entry removed meanwhile is not examined.
        if (!examinedItem(next.id))
            continue;
        examining = true;
        examineFileOffGuiThread(next.path, this, [this, next](const FileExamination &found) {
            showExamination(next, found.result);
            examineNextEntry();
        });
        return;
    }
}

void QtGuiSelectedFilesTreeWidget::showExamination(const PendingExamination &examined, int result)
{
    QTreeWidgetItem *entry = examinedItem(examined.id);
    if (!entry)
        return;
    entry->setData(0, SelectedFiles::roleExamination, QVariant());
    if (result != 0 || entry->text(1) != examined.shown)
        return;
    QString name;
    OVGuiUtils::extensionFormatName(examined.mappedFormat == 4 ? 4 : 0, name);
    entry->setText(1, name);
}

QTreeWidgetItem *QtGuiSelectedFilesTreeWidget::examinedItem(quint64 id)
{
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = topLevelItem(i);
        if (item->data(0, SelectedFiles::roleExamination).toULongLong() == id)
            return item;
    }
    return nullptr;
}
