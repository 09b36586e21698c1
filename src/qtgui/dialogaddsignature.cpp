/*
 * Runs the two actions that extend already signed files. Both windows take the paths from the file
 * list, pass startChecks(), turn the paths into task records with prepare() and leave them in
 * pendingTasks and rejectedFiles for the base window's reporting and running. They differ in
 * order: the parallel signature prepares first and authenticates only when a task is left, while
 * the timestamp authenticates first. The profile, engine and current action belong to the context
 * that guiCtx() returns, so a window sets its action there when it opens.
 */
#include "src/qtgui/dialogaddsignature.h"

#include <QTreeWidget>

#include "src/qtgui/actionthreadfactories.h"
#include "src/qtgui/guiaction.h"
#include "src/qtgui/guictxmessages.h"
#include "src/qtgui/orvalismessagebox.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovtaskparam.h"
#include "src/qtgui/pkcs11utils.h"
#include "src/qtgui/qtguiselectedfilestreewidget.h"
#include "src/qtgui/settingssignaturedialog.h"

namespace {

constexpr int kAddAttachmentAction = 6;
constexpr int kPkcs11Profile = 5;

// The paths of the list's top-level entries in list order, empty ones left out.
QStringList listedPaths(QTreeWidget *list)
{
    QStringList paths;
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        const QString path = list->topLevelItem(row)->text(0);
        if (!path.isEmpty())
            paths << path;
    }
    return paths;
}

// The checks both windows make first; false ends the action.
bool startChecks(const QStringList &paths, const QString &noFilesText)
{
    if (paths.isEmpty()) {
        OrvalisMessageBox box;
        box.setText(noFilesText);
        box.exec();
        return false;
    }
    OrvGuiCtx &context = guiCtx();
    // Tokens are looked at for PKCS#11 profiles alone; the other kinds pass with a non-empty list.
    if (context.profileKind == kPkcs11Profile &&
        Pkcs11Utils::instance().checkTokens(context.externalPkcs11Modules()) != 0)
        return false;
    return true;
}

// The action's records into the window's lists; false when the preparation
// refused the action.
bool prepare(int action, const QStringList &paths, std::list<QSharedPointer<OVTaskParam>> &pending,
             std::list<QPair<QString, int>> &rejected)
{
    OVTaskList tasks;
    FailedFileList failed;
    // Both lists belong to the window and outlive a run, so an earlier start must not leave its
    // files in them.
    pending.clear();
    rejected.clear();
    const bool prepared = guiCtx().prepareFileTasks(action, paths, tasks, failed);
    // The lists are filled even when the answer is false; the callers then return without using
    // them, and the next preparation clears them.
    for (const QSharedPointer<OVTaskParam> &task : tasks)
        pending.push_back(task);
    for (const QPair<QString, int> &file : failed)
        rejected.push_back(file);
    return prepared;
}

// `window` waits while the certificate is checked; closed or cancelled
// meanwhile, the answer is false.
bool authenticate(OrvalisAbstractActionDialog &window)
{
    OrvGuiCtx &context = guiCtx();
    // The order matters: the signer's certificate is checked only after auth() has succeeded.
    return context.auth(true, false, true, true, true, false) && window.checkSignerCertificate();
}

}  // namespace

DialogAddSignature::DialogAddSignature(QWidget *parent) : OrvalisAbstractActionDialog(parent)
{
    setActionTitle(tr("Dodawanie podpisu"));
    setActionIcon(":/images/images/dodaj_podpis.png");
    setOptionsButtonVisible(true);
    setFilesGroupTitle(tr("Lista plików"));
    OrvGuiCtx &context = guiCtx();
    context.currentAction = ActionAddSignature;
    if (!context.readProfile(false) || !context.initCore()) {
        // Queued, since the window is still being built: close() runs after the constructor has
        // returned and whoever opened the window has gone back to the event loop.
        QMetaObject::invokeMethod(this, "close", Qt::QueuedConnection);
        return;
    }
    initializeView();
    setToolbarActionVisible(kAddAttachmentAction, false);
    setToolbarActionEnabled(kAddAttachmentAction, false);
}

QString DialogAddSignature::fileFilter()
{
    return tr("Pliki z podpisami") + " (*.pem *.sig *.p7s *.xades *.signPro *.xml)" + ";;" + tr("Wszystkie pliki (*.*)");
}

void DialogAddSignature::startAction()
{
    // The list is read again at each start, so files added or removed since the last run count.
    const QStringList paths = listedPaths(fileList());
    if (!startChecks(paths, tr("Nie wskazano żadnych plików.")))
        return;
    if (!prepare(ActionAddSignature, paths, pendingTasks, rejectedFiles))
        return;
    if (pendingTasks.empty()) {
        // Every file was refused: nothing to authenticate for.
        reportRejectedFiles();
        runTasks(tr("Dodawanie podpisu :"));
        return;
    }
    if (!authenticate(*this))
        return;
    setThreadFactory(new OrvalisAddSignatureThreadFactory);
    reportRejectedFiles();
    runTasks(tr("Dodawanie podpisu :"));
}

void DialogAddSignature::showOptionsDialog()
{
    // Only the dialog's own save counts: nothing is read back.
    SettingsSignatureDialog dialog(false, this);
    // The format box and section are hidden, so this window offers no change of format; DialogSign
    // shows both.
    dialog.setFormatBoxVisible(false, false);
    dialog.setFormatSectionVisible(false, false);
    dialog.setCommitmentVisible(true, true);
    dialog.exec();
}

void DialogAddSignature::displayResults()
{
    showResultsView(true);
    setFilesGroupTitle(tr("Zakończono operację dodawania podpisu"));
}

void DialogAddSignature::displayCancelResults()
{
    cancelTaskExceution();
    showResultsView(true);
    setFilesGroupTitle(tr("Przerwano operację dodawania podpisu"));
}

DialogTimestamp::DialogTimestamp(QWidget *parent) : OrvalisAbstractActionDialog(parent)
{
    setActionTitle(tr("Znakowanie czasem"));
    setActionIcon(":/images/images/czas.png");
    setOptionsButtonVisible(false);
    setFilesGroupTitle(tr("Lista plików"));
    guiCtx().currentAction = ActionTimestamp;
    initializeView();
    setToolbarActionVisible(kAddAttachmentAction, false);
    setToolbarActionEnabled(kAddAttachmentAction, false);
}

QString DialogTimestamp::fileFilter()
{
    // Unlike the filter for a parallel signature, this one takes .asics and .asice containers and
    // lists .xml on its own.
    return tr("Pliki z podpisami (*.pem *.sig *.p7s *.xades *.signPro *.asics *.asice)") + ";;" + tr("Pliki XML (*.xml)") +
           ";;" + tr("Wszystkie pliki (*.*)");
}

void DialogTimestamp::startAction()
{
    const QStringList paths = listedPaths(fileList());
    if (!startChecks(paths, tr("Nie wskazano żadnych plików.")))
        return;
    // Authenticated before the preparation, also when it refuses every file.
    if (!guiCtx().initCore() || !authenticate(*this))
        return;
    // Nothing stops here when each file was refused but the answer is true: the run then goes
    // ahead with an empty pendingTasks, after the refusals are reported.
    if (!prepare(ActionTimestamp, paths, pendingTasks, rejectedFiles))
        return;
    setThreadFactory(new OrvalisTimestampThreadFactory);
    reportRejectedFiles();
    runTasks(tr("Znakowanie czasem :"));
}

void DialogTimestamp::displayResults()
{
    showResultsView(true);
    setFilesGroupTitle(tr("Zakończono operację znakowania czasem"));
}

void DialogTimestamp::displayCancelResults()
{
    cancelTaskExceution();
    showResultsView(true);
    setFilesGroupTitle(tr("Przerwano operację znakowania czasem"));
}
