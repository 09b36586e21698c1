/*
 * Shows the outcome of a signature verification and prepares the steps that can follow it:
 * extending signatures to a longer form, or countersigning. The data lives in the tasks attached
 * to the file list's items; each step walks the tree and reads status and signature form from
 * them. initializePage raises the flags for the possible forms and adds a one-time warning,
 * collectConversionFiles picks the files to extend, and startCountersing queues the tasks, readies
 * engine and user, and starts the run.
 */
#include "src/qtgui/verifyresultwizardpage.h"

#include <QFileInfo>
#include <QEvent>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QTabWidget>
#include <QTreeWidgetItemIterator>

#include <vector>

#include "src/base/api/orvapi.h"
#include "src/qtgui/actionthreadfactories.h"
#include "src/qtgui/enginecontextuse.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovtaskparam.h"
#include "src/qtgui/ovtoolbar.h"
#include "src/qtgui/pkcs11utils.h"
#include "src/qtgui/qtguioutputfolderwidget.h"
#include "src/qtgui/qtguiselectedfilestreewidget.h"
#include "src/qtgui/resulttree.h"

namespace {

constexpr int kLongFormAction = 8;
constexpr int kTokenProfile = 5;
// A task's lowestStatus has to equal this before its file is considered for a longer form.
constexpr int kAllVerified = 4;
constexpr int kPdfProtection = 6;

// Gives a null pointer for an item that carries no task, so callers have to test the result.
QSharedPointer<OVTaskParam> taskOf(const QTreeWidgetItem *item)
{
    return item->data(0, ResultTree::roleTaskParam).value<QSharedPointer<OVTaskParam>>();
}

}  // namespace

VerifyResultWizardPage::VerifyResultWizardPage(QWidget *parent) : BasicTypeWizardPage(parent)
{
    QtGuiSelectedFilesTreeWidget *list = fileList();
    list->initTree();
    list->setAcceptDrops(false);
    OVToolBar *toolbar = fileToolbar();
    connect(toolbar, &OVToolBar::signalDocumentView, list, &QtGuiSelectedFilesTreeWidget::onPresentDocAction);
    connect(toolbar, &OVToolBar::signalOpenDirectory, list, &QtGuiSelectedFilesTreeWidget::openDirectory);
    connect(toolbar, &OVToolBar::signalCertificateView, list, &QtGuiSelectedFilesTreeWidget::onSaveCrtAction);
    connect(toolbar, &OVToolBar::signalRaportView, list, &QtGuiSelectedFilesTreeWidget::onShowRaportAction);
    connect(toolbar, &OVToolBar::signalSignatureAttributesView, list,
            &QtGuiSelectedFilesTreeWidget::onSigAttrAction);
    // This goes through a slot of the page, not straight to the list, because the list's method
    // also needs the kind of report.
    connect(toolbar, &OVToolBar::signalViewPdfRaport, this, &VerifyResultWizardPage::onCreatePdfRaportAction);

    optionsTabs()->setVisible(false);
    optionsTabs()->setEnabled(false);
    outputFolder()->setVisible(false);
    outputFolder()->setEnabled(false);

    list->setContextMenuEntries({QtGuiSelectedFilesTreeWidget::MenuPresentDoc,
                                 QtGuiSelectedFilesTreeWidget::MenuSaveCrt, QtGuiSelectedFilesTreeWidget::MenuSigAttr,
                                 QtGuiSelectedFilesTreeWidget::MenuSeparator,
                                 QtGuiSelectedFilesTreeWidget::MenuShowRaport});
    toolbar->setActions({8, 14, 9, 10, 12, 15, 1, 7});
}

void VerifyResultWizardPage::showStoredResults()
{
    // The file list colours an entry by its task's verification status; an
    // entry of a file that could not be prepared has no task and keeps the
    // icon it came with (yellow for a document of another signature).
    std::vector<std::pair<QTreeWidgetItem *, QIcon>> ownIcons;
    // The icons have to be copied before the base call, which may replace them, and put back after
    // it. Entries without an icon of their own are not recorded and keep what the base gives them.
    // The recorded items must survive that call, since their pointers are used again.
    for (const OVResultEvent &result : storedResults())
        if (result.resultItem && !taskOf(result.resultItem) && !result.resultItem->icon(0).isNull())
            ownIcons.emplace_back(result.resultItem, result.resultItem->icon(0));
    BasicTypeWizardPage::showStoredResults();
    for (const auto &[item, icon] : ownIcons)
        item->setIcon(0, icon);
}

// Walks items at all levels, not just the top ones. The two form flags are only ever raised here,
// never lowered, so one suitable signature is enough to set them.
void VerifyResultWizardPage::initializePage()
{
    guiCtx().wizardVerifyStep = false;
    QtGuiSelectedFilesTreeWidget *list = fileList();
    bool warning = false;
    for (QTreeWidgetItemIterator it(list); *it; ++it) {
        QTreeWidgetItem *item = *it;
        const QSharedPointer<OVTaskParam> task = taskOf(item);
        if (task) {
            if (task->lowestStatus == kAllVerified) {
                const int form = task->signatureForm;
                // Form 6 allows both the long and the archive form, form 10 only the archive form,
                // and form 4 the archive form only with PDF protection.
                if (form >= 5 && form <= 8) {
                    longFormPossible = true;
                    archiveFormPossible = true;
                } else if (form >= 9 && form <= 12) {
                    archiveFormPossible = true;
                } else if (form == 4 && task->existingProtectionType == kPdfProtection) {
                    archiveFormPossible = true;
                }
            }
            // Tested whatever the status is: a single conditional result is enough for the
            // warning.
            if (task->conditionalResult)
                warning = true;
        }
        const int type = item->type();
        if (type == ResultTree::SignatureItem || type == ResultTree::NameItem ||
            type == ResultTree::SignatureCountItem)
            item->setExpanded(true);
    }

    // warningShown keeps a second box from being added when the page is entered again.
    if (!warning || warningShown)
        return;
    warningShown = true;
    auto *box = new QWidget;
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    auto *picture = new QLabel;
    picture->setPixmap(QPixmap(QStringLiteral(":/images/images/warning.png"))
                           .scaled(24, 24, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    picture->setContentsMargins(0, 0, 0, 0);
    picture->setFixedSize(24, 24);
    grid->addWidget(picture, 0, 0);
    auto *warningLabel = new QLabel;
    warningLabel->setObjectName(QStringLiteral("warningLabel"));
    warningLabel->setTextFormat(Qt::RichText);
    grid->addWidget(warningLabel, 0, 1);
    auto *text = new QLabel;
    text->setObjectName(QStringLiteral("verificationWarningLabel"));
    text->setWordWrap(true);
    text->setTextFormat(Qt::RichText);
    grid->addWidget(text, 1, 1);
    addWidgetToLayout(box);
    // Has to follow addWidgetToLayout: the labels are looked up by object name among the page's
    // children, and the box has no parent before that.
    showWarningTexts();
}

// Used for the first display and again after a language change. The names have to match those
// given in initializePage; a label that is not found is skipped.
void VerifyResultWizardPage::showWarningTexts()
{
    if (auto *warningLabel = findChild<QLabel *>(QStringLiteral("warningLabel")))
        warningLabel->setText(QStringLiteral("<b>") + tr("Uwaga!!!") + QStringLiteral("</b>"));
    if (auto *text = findChild<QLabel *>(QStringLiteral("verificationWarningLabel")))
        text->setText(QStringLiteral("<p>") +
                      tr("Co najmniej jeden z weryfikowanych podpisów nie został oznakowany czasem. Podpisy "
                         "oznaczone jako poprawnie zweryfikowane mają wartość dowodową, o ile potrafimy udowodnić, "
                         "że zostały złożone przed określonym czasem.") +
                      QStringLiteral("</p>"));
}

void VerifyResultWizardPage::changeEvent(QEvent *event)
{
    BasicTypeWizardPage::changeEvent(event);
    // Until the warning has been added there are no labels to refill.
    if (event->type() == QEvent::LanguageChange && warningShown)
        showWarningTexts();
}

// Returns the number of top-level entries, not of files collected: with three entries, one without
// a task and one not fully verified, it returns 3 and `files` holds at most one path.
int VerifyResultWizardPage::collectConversionFiles(QStringList &files)
{
    files.clear();
    QtGuiSelectedFilesTreeWidget *list = fileList();
    const bool longForm = guiCtx().currentAction == kLongFormAction;
    const int count = list->topLevelItemCount();
    for (int i = 0; i < count; ++i) {
        const QSharedPointer<OVTaskParam> task = taskOf(list->topLevelItem(i));
        if (!task)
            continue;
        // Freed for each task, even one whose file is not collected. Clearing the pointer keeps a
        // later call from deleting the object twice.
        if (task->messageInfo) {
            orvDeleteObject(task->messageInfo);
            task->messageInfo = nullptr;
        }
        if (task->lowestStatus != kAllVerified)
            continue;
        const int form = task->signatureForm;
        if (form >= 5 && form <= 8) {
            longFormPossible = true;
            files << task->inputPath;
        } else if (form == 4) {
            // Form 4 is taken here whatever its protection type, unlike the flag in
            // initializePage.
            files << task->inputPath;
        } else if (form >= 9 && form <= 12 && !longForm) {
            // Already in a long-term form: only an archive form extends it.
            files << task->inputPath;
        }
    }
    return count;
}

void VerifyResultWizardPage::startSelectConversionFiles()
{
    QStringList files;
    collectConversionFiles(files);
    // The list is sent before the end of the tasks is announced, so directly connected receivers
    // have the files by then.
    emit verifiedFilesListSet(files);
    emit tasksFinished();
}

void VerifyResultWizardPage::deleteUserData() {}

void VerifyResultWizardPage::onCreatePdfRaportAction()
{
    fileList()->onCreatePdfRaportAction(PdfRaportGenerator::SignatureReport);
}

// Looks at top-level entries only, the same ones that startCountersing queues.
bool VerifyResultWizardPage::hasFileTasks() const
{
    const QtGuiSelectedFilesTreeWidget *list = fileList();
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (taskOf(list->topLevelItem(i)))
            return true;
    return false;
}

// Only wizard kind 2 countersigns; other kinds just emit userDataDelete. The steps go from cheap
// to costly: queue the tasks, check the token, renew the engine context if needed, authenticate,
// check the certificate. A failure at any of them returns without starting a run.
void VerifyResultWizardPage::startCountersing()
{
    if (wizardKind != 2) {
        emit userDataDelete();
        return;
    }
    OrvGuiCtx &context = guiCtx();
    // An earlier start that stopped halfway may have left tasks here; without clearing, they would
    // be queued twice.
    pendingTasks.clear();
    QtGuiSelectedFilesTreeWidget *list = fileList();
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QSharedPointer<OVTaskParam> task = taskOf(list->topLevelItem(i));
        if (!task)
            continue;
        // The output is prepared before the task joins the queue. Entries without a task are left
        // out, and if none remains nothing starts.
        context.prepareCountersignatureOutput(task);
        pendingTasks.push_back(task);
    }
    if (pendingTasks.empty())
        return;
    // Tokens are checked only for this profile kind; any result but 0 stops the start.
    if (context.profileKind == kTokenProfile &&
        Pkcs11Utils::instance().checkTokens(context.pkcs11LibraryPath) != 0)
        return;
    // A run given up on may still be inside the engine context: the next
    // run gets a fresh one, as it does when no PIN was asked with the
    // authentication.
    if (!context.pinAskedInAuth || engineContextInUse(context.coreCtx)) {
        // The order matters: the old context is given up, the profile read again, and only then
        // the core initialised. If reading fails, initCore is not called.
        context.deinit(false);
        if (!context.readProfile(false) || !context.initCore())
            return;
    }
    // The certificate is checked only after authentication has succeeded, as the second call is
    // skipped when the first fails.
    if (!context.auth(true, false, true, true, true, false) || !context.checkUserCertificate(window()))
        return;
    // Set before the run so that the queued tasks are handled by countersignature threads.
    setThreadFactory(new OrvalisContrSignatureThreadFactory);
    runPendingTasks(tr("Składanie kontrasygnaty :"));
}
