/*
 * Builds a finished result event by hand: a task record given only the action and the path, one
 * result code, and a tree entry whose child line holds the error text.
 */
#include "src/qtgui/failedfileresult.h"

#include <QIcon>
#include <QSharedPointer>
#include <QTreeWidgetItem>

#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovtaskparam.h"
#include "src/qtgui/qtguiselectedfilesitems.h"

OVResultEvent failedFileResult(const QString &path, int code, int action, bool statusIcon)
{
    OVResultEvent event;
    auto task = QSharedPointer<OVTaskParam>::create();
    task->action = action;
    task->inputPath = path;
    event.taskParam = task;
    event.addResult(code, QString(), action, true);

    auto *item = new QTreeWidgetItem(SelectedFiles::SignedFileItem);
    item->setText(0, path);
    if (statusIcon)
        item->setIcon(0, QIcon(QString::fromLatin1(code == 208 ? ":/images/images/doc_yellow.png"
                                                                : ":/images/images/doc_red.png")));
    auto *line = new QTreeWidgetItem(SelectedFiles::PlainItem);
    line->setText(0, guiCtx().errorText(code));
    // addChild hands the line over to the entry, so deleting the entry deletes both; no tree owns
    // the entry at this point.
    item->addChild(line);
    event.resultItem = item;
    return event;
}
