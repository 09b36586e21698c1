/*
 * Takes the user's file list through to signature verification or countersigning on worker
 * threads. The constructor wires the toolbar to the file list and prepares the page for the
 * current action. When the run starts, a chain of checks, engine start, task preparation and
 * authentication follows, and a failure in one of these steps ends the run before a task is
 * queued. The action, the profile kind and the engine are shared through the global context, so
 * the page has to be prepared again when the action changes there.
 */
#include "src/qtgui/selectfileswizardpage.h"

#include <QCoreApplication>
#include <QTabWidget>

#include "src/qtgui/actionthreadfactories.h"
#include "src/qtgui/failedfileresult.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/orvalismessagebox.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovtaskparam.h"
#include "src/qtgui/ovtoolbar.h"
#include "src/qtgui/pkcs11utils.h"
#include "src/qtgui/qtguioutputfolderwidget.h"
#include "src/qtgui/qtguiselectedfilestreewidget.h"

namespace {

constexpr int kCountersignAction = 7;
constexpr int kTokenProfile = 5;
constexpr int kFileProfile = 1;

}  // namespace

SelectFilesWizardPage::SelectFilesWizardPage(QWidget *parent) : BasicTypeWizardPage(parent)
{
    QtGuiSelectedFilesTreeWidget *list = fileList();
    OVToolBar *toolbar = fileToolbar();
    connect(toolbar, &OVToolBar::signalRemoveAll, list, &QtGuiSelectedFilesTreeWidget::onRemoveAllAction);
    connect(toolbar, &OVToolBar::signalAddFolder, list, &QtGuiSelectedFilesTreeWidget::onAddFolderAction);
    connect(toolbar, &OVToolBar::signalAddFiles, list, &QtGuiSelectedFilesTreeWidget::onAddFileAction);
    connect(toolbar, &OVToolBar::signalRemoveFile, list, &QtGuiSelectedFilesTreeWidget::onRemoveFileAction);
    connect(toolbar, &OVToolBar::signalDocumentView, list, &QtGuiSelectedFilesTreeWidget::viewDocument);
    guiCtx().actionWindow = this;
    prepareAsFileSelection();
}

void SelectFilesWizardPage::prepareAsFileSelection()
{
    fileList()->initTree();
    outputFolder()->initialize();
    // The options tabs and the output folder go together: hidden and disabled for action 7, shown
    // and enabled for the others. Setting both states each time lets the page be prepared again
    // after a change in either direction.
    const bool withOutput = guiCtx().currentAction != kCountersignAction;
    optionsTabs()->setVisible(withOutput);
    optionsTabs()->setEnabled(withOutput);
    outputFolder()->setVisible(withOutput);
    outputFolder()->setEnabled(withOutput);
    setToolbarActionVisible(8, true);
    setToolbarActionEnabled(8, true);
    guiCtx().wizardVerifyStep = true;
    fileToolbar()->setActions({2, 3, 4, 5, 8, 7});
}

void SelectFilesWizardPage::addFiles(QStringList files)
{
    fileList()->filesAdded(files);
}

void SelectFilesWizardPage::setFileFilter(QStringList filters)
{
    // Qt's file dialogs take their filters as one string parted by ";;", so "A (*.a)" and "B
    // (*.b)" become "A (*.a);;B (*.b)".
    fileList()->setFileFilter(filters.join(QStringLiteral(";;")));
}

// With signed files and PDF the result has four filters, without PDF three. When signedFiles is
// false, withPdf has no effect and the all-files filter stands alone.
QStringList SelectFilesWizardPage::fileFilters(bool signedFiles, bool withPdf)
{
    const auto tr = [](const char *text) { return QCoreApplication::translate("SelectFilesWizardPage", text); };
    QStringList filters;
    if (signedFiles) {
        // The patterns are joined on after translation, so a translated text cannot change which
        // files this filter matches.
        filters << tr("Pliki z podpisami") +
                       (withPdf ? QStringLiteral(" (*.pem *.sig *.p7s *.xades *.signPro *.asics *.asice *.pdf *.xml)")
                                : QStringLiteral(" (*.pem *.sig *.p7s *.xades *.signPro *.asics *.asice *.xml)"));
        if (withPdf)
            filters << tr("Dokumenty pdf (*.pdf)");
        filters << tr("Dokumenty xml (*.xml)");
    }
    filters << tr("Wszystkie pliki (*.*)");
    return filters;
}

void SelectFilesWizardPage::startVerify()
{
    OrvGuiCtx &context = guiCtx();
    // Cleared ahead of the checks, so that a run that stops early leaves no tasks or failures of
    // the previous run behind.
    pendingTasks.clear();
    failedFiles.clear();

    const QStringList files = fileList()->fileNames();
    if (files.isEmpty()) {
        OrvalisMessageBox box;
        box.setText(tr("Nie wskazano żadnych plików."));
        box.exec();
        return;
    }
    if (!outputFolder()->validate())
        return;

    // A page of wizard kind 2 countersigns whatever action the context holds; the local value is
    // what the tasks and the failure results below receive.
    const int action = wizardKind == 2 ? kCountersignAction : context.currentAction;
    const bool askPinSetting = context.guiConfig && context.guiConfig->GuiVerifyAskPin;
    const bool askPinAlso = context.guiConfig && context.guiConfig->verifyAskPinAlso;
    if (context.profileKind == kTokenProfile && (askPinSetting || askPinAlso || decryptMode) &&
        Pkcs11Utils::instance().checkTokens(context.pkcs11LibraryPath) != 0)
        return;
    if (!context.initCore())
        return;
    context.setVerifyTime();

    OVTaskList prepared;
    FailedFileList failed;
    if (!context.prepareFileTasks(action, files, prepared, failed))
        return;

    // Profile kind 1 and decrypt mode ask for the PIN regardless of the settings. Kind 5 outside
    // decrypt mode follows GuiVerifyAskPin: with that setting off, askPin is false.
    const bool askPin = context.profileKind == kFileProfile || decryptMode ||
                        (context.profileKind == kTokenProfile && askPinSetting);
    context.authenticated = false;
    if (!context.auth(askPin, true, true, true, true, false))
        return;

    for (const QSharedPointer<OVTaskParam> &task : prepared)
        pendingTasks.push_back(task);
    // Files that could not be prepared are reported after authentication, so a refused or
    // cancelled one ends the run without results.
    for (const QPair<QString, int> &file : failed)
        emit resultSet(failedFileResult(file.first, file.second, action, true));

    // When no file gave a task, no thread will run to report the end, so the finish signal is sent
    // from here, after the failure results.
    if (pendingTasks.empty()) {
        emit tasksFinished();
        return;
    }
    setThreadFactory(new OrvalisVerifyThreadFactory);
    runPendingTasks(tr("Weryfikowanie podpisów :"));
}
