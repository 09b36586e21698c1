/*
 * Offers files with check boxes, converts the ticked ones and lists the outcome. setFiles has to
 * run before showStoredResults, which builds the rows; startConversion then reads the ticks from
 * the rows, not from the stored list. Failures found during preparation are sent out through
 * resultSet, and tasksFinished moves the wizard on.
 */
#include "src/qtgui/convertlongwizardpages.h"

#include <QMessageBox>
#include <QTabWidget>
#include <QTreeWidgetItem>

#include "src/qtgui/actionthreadfactories.h"
#include "src/qtgui/failedfileresult.h"
#include "src/qtgui/guiaction.h"
#include "src/qtgui/guitables.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovtoolbar.h"
#include "src/qtgui/ovtaskparam.h"
#include "src/qtgui/qtguioutputfolderwidget.h"
#include "src/qtgui/qtguiselectedfilesitems.h"
#include "src/qtgui/qtguiselectedfilestreewidget.h"

ConvertLongStartWizardPage::ConvertLongStartWizardPage(QWidget *parent) : BasicTypeWizardPage(parent)
{
    fileList()->initTree();
    fileList()->setAcceptDrops(false);
    fileToolbar()->hide();
    optionsTabs()->hide();
    optionsTabs()->setEnabled(false);
}

// Stores its own copy, so later changes to the caller's list have no effect here. The parameter
// hides the fileList() method inside this body.
void ConvertLongStartWizardPage::setFiles(QStringList &fileList)
{
    files = fileList;
}

void ConvertLongStartWizardPage::showStoredResults()
{
    QtGuiSelectedFilesTreeWidget *list = fileList();
    for (const QString &path : files) {
        auto *item = new QTreeWidgetItem(SelectedFiles::PlainItem);
        item->setSizeHint(0, QSize(40, 20));
        item->setText(0, path);
        // Setting a state is what gives the row a check box, and startConversion reads it back.
        item->setCheckState(0, Qt::Checked);
        list->addTopLevelItem(item);
    }
    list->expandAll();
    list->viewport()->repaint();
}

void ConvertLongStartWizardPage::startConversion()
{
    QtGuiSelectedFilesTreeWidget *list = fileList();
    QStringList paths;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = list->topLevelItem(i);
        if (item->data(0, Qt::CheckStateRole).toInt() == Qt::Checked && !item->text(0).isNull())
            paths << item->text(0);
    }
    // Returning without tasksFinished keeps the user on this page to tick a file.
    if (paths.isEmpty()) {
        QMessageBox::information(nullptr, QString::fromUtf8(kApplicationTitle), tr("Nie wybrano żadnego dokumentu."),
                                 QMessageBox::Ok);
        return;
    }

    // Starts from a shut-down context, then loads the profile, starts the core and authenticates,
    // in that order. A failing step returns without tasksFinished, so the page stays open.
    OrvGuiCtx &context = guiCtx();
    context.deinit(false);
    if (!context.readProfile(false) || !context.initCore())
        return;
    // Exactly one of the first two flags is true, depending on the chosen form.
    if (!context.auth(archive, !archive, true, true, true, false))
        return;
    // Emptied so that a second attempt does not carry over tasks or failures of the first.
    pendingTasks.clear();
    failedFiles.clear();
    if (!context.prepareFileTasks(ActionLongForm, paths, pendingTasks, failedFiles))
        return;

    // Files that could not be prepared are reported before the others are run, so they too appear
    // in the outcome.
    const int action = context.currentAction;
    for (const QPair<QString, int> &failed : failedFiles)
        emit resultSet(failedFileResult(failed.first, failed.second, action, false));

    // The factory must match the form and be set before runPendingTasks starts the work.
    if (archive)
        setThreadFactory(new ActionThreadAddArchiveFormFactory());
    else
        setThreadFactory(new OrvalisConvertToLongThreadFactory());
    // When every ticked file failed in preparation there is nothing to run, but the wizard still
    // moves on to show the failures.
    if (!pendingTasks.isEmpty())
        runPendingTasks(archive ? tr("Dodawanie postaci archiwalnej :") : tr("Konwertowanie do postaci LONG :"));
    emit tasksFinished();
}

ConvertLongEndWizardPage::ConvertLongEndWizardPage(QWidget *parent) : BasicTypeWizardPage(parent)
{
    fileList()->initTree();
    fileList()->setAcceptDrops(false);
    fileToolbar()->hide();
    optionsTabs()->hide();
    optionsTabs()->setEnabled(false);
    outputFolder()->hide();
    outputFolder()->setEnabled(false);
    fileList()->setContextMenuEntries({QtGuiSelectedFilesTreeWidget::MenuShowRaport});
}

void ConvertLongEndWizardPage::showStoredResults()
{
    takeStoredResults(&QtGuiSelectedFilesTreeWidget::setResultCreateItem);
}

void ConvertLongEndWizardPage::initializePage()
{
    fileList()->selectItem(0);
}
