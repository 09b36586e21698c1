/*
 * Drives three pages in turn: file selection, verification and the countersigning outcome. Results
 * and clear requests travel by signal from each page to the next, and a page's tasksFinished moves
 * the wizard on. The verify button serves two steps: initializePage rewires it from starting the
 * verification to starting the countersigning. The action state lives in the shared context, which
 * the constructor sets up and the destructor resets.
 */
#include "src/qtgui/contrsignaturewizard.h"

#include <QPushButton>
#include <QTabWidget>

#include "src/qtgui/guictxmessages.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/ovtoolbar.h"
#include "src/qtgui/pkcs11utils.h"
#include "src/qtgui/qtguioutputfolderwidget.h"
#include "src/qtgui/qtguiselectedfilestreewidget.h"
#include "src/qtgui/qtguisigndialogbuttonbox.h"
#include "src/qtgui/selectfileswizardpage.h"
#include "src/qtgui/settingssignaturedialog.h"
#include "src/qtgui/verifyresultwizardpage.h"

namespace {

constexpr int kCountersignAction = 7;

// Changes visibility and the enabled state together, so a button hidden through here is also
// disabled.
void showButton(QtGuiSignDialogButtonBox *box, int kind, bool on)
{
    box->setButtonVisible(kind, on);
    box->setButtonEnabled(kind, on);
}

}  // namespace

// The page only reports, so the options, the output folder, the toolbar and dropping of files are
// all switched off; the report entry is what the context menu is given.
ContrSignResultWizardPage::ContrSignResultWizardPage(QWidget *parent) : BasicTypeWizardPage(parent)
{
    optionsTabs()->setVisible(false);
    optionsTabs()->setEnabled(false);
    outputFolder()->setVisible(false);
    outputFolder()->setEnabled(false);
    setRememberedGroupTitle("ContrSignResultWizardPage", QT_TR_NOOP("Zakończono dodawanie kontrasygnaty"));
    QtGuiSelectedFilesTreeWidget *list = fileList();
    list->setContextMenuEntries({QtGuiSelectedFilesTreeWidget::MenuShowRaport});
    list->initTree();
    fileToolbar()->setVisible(false);
    fileToolbar()->setEnabled(false);
    list->setAcceptDrops(false);
}

void ContrSignResultWizardPage::showStoredResults()
{
    takeStoredResults(&QtGuiSelectedFilesTreeWidget::setCounterSignatureResult);
}

// Clears this page's results first, then emits the signal that the wizard connects to
// deleteUserData of the verification page.
void ContrSignResultWizardPage::validatePage()
{
    clearResult();
    emit userDataDelete();
}

ContrSignatureWizard::ContrSignatureWizard(QWidget *parent) : OrvalisAbstractActionWizard(parent)
{
    // The cases 0, 1 and 2 of initializePage follow the order of these addPage calls; inserting or
    // moving a page means renumbering them.
    selectFilePage = new SelectFilesWizardPage;
    selectFilePage->setObjectName(QStringLiteral("selectFilePage"));
    selectFilePage->setFileFilter(SelectFilesWizardPage::fileFilters(true, false));
    addPage(selectFilePage);
    verifyResultPage = new VerifyResultWizardPage;
    verifyResultPage->setObjectName(QStringLiteral("verifyResultPage"));
    addPage(verifyResultPage);
    contrResultPage = new ContrSignResultWizardPage;
    contrResultPage->setObjectName(QStringLiteral("contrResultPage"));
    addPage(contrResultPage);

    setRememberedActionTitle("ContrSignatureWizard", QT_TR_NOOP("Składanie kontrasygnaty"));
    setActionIcon(QStringLiteral(":/images/images/kontr.png"));
    selectFilePage->setRememberedGroupTitle("ContrSignatureWizard", QT_TR_NOOP("Lista plików"));
    selectFilePage->wizardKind = 2;
    verifyResultPage->setRememberedGroupTitle("ContrSignatureWizard", QT_TR_NOOP("Weryfikacja zakończona"));
    verifyResultPage->wizardKind = 2;

    QtGuiSignDialogButtonBox *buttons = actionButtons();
    // On the first page the verify button takes the place of the next button, which is hidden
    // below, and so carries its caption. initializePage changes the caption on page 1.
    OVGuiUtils::setRememberedText(buttons->verifyButton, "ContrSignatureWizard", QT_TR_NOOP("&Dalej >"));

    OrvGuiCtx &context = guiCtx();
    // The context is shared and outlives the wizard, so what is set here stays until the
    // destructor calls resetActionState.
    context.currentAction = kCountersignAction;
    context.readProfile(false);
    selectFilePage->prepareAsFileSelection();

    showButton(buttons, QtGuiSignDialogButtonBox::CloseButton, false);
    showButton(buttons, QtGuiSignDialogButtonBox::OptionsButton, false);
    showButton(buttons, QtGuiSignDialogButtonBox::NextButton, false);

    // Holds for the first page only: initializePage(1) drops this connection before it gives the
    // button its second task.
    connect(buttons->verifyButton, &QPushButton::clicked, selectFilePage, &SelectFilesWizardPage::startVerify);
    connect(selectFilePage, &BasicTypeWizardPage::tasksFinished, this, &OrvalisAbstractActionWizard::nextPage);
    connect(verifyResultPage, &BasicTypeWizardPage::tasksFinished, this, &OrvalisAbstractActionWizard::nextPage);
    // Results move one page ahead: those of the selection page go to the verification page, and
    // those of the verification page to the outcome page.
    connect(selectFilePage, &BasicTypeWizardPage::resultSet, verifyResultPage, &BasicTypeWizardPage::setResult);
    connect(verifyResultPage, &BasicTypeWizardPage::resultSet, contrResultPage, &BasicTypeWizardPage::setResult);
    // Clearing follows the same chain as the results, so each page's clear signal reaches the page
    // that received its results.
    connect(selectFilePage, &BasicTypeWizardPage::resultClear, verifyResultPage, &BasicTypeWizardPage::clearResult);
    connect(verifyResultPage, &BasicTypeWizardPage::resultClear, contrResultPage, &BasicTypeWizardPage::clearResult);
    // Both sources of userDataDelete, the outcome page and the verification page itself, end in
    // the same slot of the verification page.
    connect(contrResultPage, &BasicTypeWizardPage::userDataDelete, verifyResultPage,
            &VerifyResultWizardPage::deleteUserData);
    connect(verifyResultPage, &BasicTypeWizardPage::userDataDelete, verifyResultPage,
            &VerifyResultWizardPage::deleteUserData);
}

ContrSignatureWizard::~ContrSignatureWizard()
{
    // The action state is reset before the context is shut down, and the PKCS#11 device is
    // unloaded last.
    OrvGuiCtx &context = guiCtx();
    context.resetActionState();
    context.deinit(false);
    Pkcs11Utils::instance().unloadDevice();
}

// Files from outside enter at the first page, so they pass through verification like those chosen
// by hand.
void ContrSignatureWizard::addFiles(QStringList files)
{
    selectFilePage->addFiles(files);
}

void ContrSignatureWizard::setAccepted()
{
    OrvalisAbstractActionWizard::setAccepted();
}

void ContrSignatureWizard::setRejected()
{
    OrvalisAbstractActionWizard::setRejected();
}

// Sets the buttons for the page being entered. An index other than 0, 1 or 2 leaves them as they
// are.
void ContrSignatureWizard::initializePage(int idx)
{
    QtGuiSignDialogButtonBox *buttons = actionButtons();
    QPushButton *verify = buttons->verifyButton;
    switch (idx) {
    case 0:
        // Only visibility changes here; the enabled state stays as the constructor or a later page
        // left it.
        buttons->setButtonVisible(QtGuiSignDialogButtonBox::CloseButton, false);
        buttons->setButtonVisible(QtGuiSignDialogButtonBox::OptionsButton, false);
        buttons->setButtonVisible(QtGuiSignDialogButtonBox::NextButton, false);
        break;
    case 1:
        OVGuiUtils::setRememberedText(verify, "ContrSignatureWizard", QT_TR_NOOP("Dodaj kontrasygnatę"));
        showButton(buttons, QtGuiSignDialogButtonBox::CloseButton, true);
        showButton(buttons, QtGuiSignDialogButtonBox::CancelButton, false);
        showButton(buttons, QtGuiSignDialogButtonBox::OptionsButton, true);
        // The null receiver and slot drop every connection of the signal. Without this a click
        // would start the verification again along with the countersigning, and entering the page
        // twice would connect the slots twice.
        disconnect(verify, &QPushButton::clicked, nullptr, nullptr);
        disconnect(buttons->optionsButton, &QPushButton::clicked, nullptr, nullptr);
        connect(buttons->optionsButton, &QPushButton::clicked, this, &ContrSignatureWizard::showOptionsDialog);
        connect(verify, &QPushButton::clicked, verifyResultPage, &VerifyResultWizardPage::startCountersing);
        // Files skipped or failed before their verification leave nothing to countersign.
        showButton(buttons, QtGuiSignDialogButtonBox::VerifyButton, verifyResultPage->hasFileTasks());
        break;
    case 2:
        showButton(buttons, QtGuiSignDialogButtonBox::VerifyButton, false);
        showButton(buttons, QtGuiSignDialogButtonBox::CloseButton, true);
        showButton(buttons, QtGuiSignDialogButtonBox::CancelButton, false);
        showButton(buttons, QtGuiSignDialogButtonBox::OptionsButton, false);
        // Nothing is connected again after this, so the verify, options, cancel and next buttons
        // have no click receivers on the last page.
        disconnect(verify, &QPushButton::clicked, nullptr, nullptr);
        disconnect(buttons->optionsButton, &QPushButton::clicked, nullptr, nullptr);
        disconnect(buttons->cancelButton, &QPushButton::clicked, nullptr, nullptr);
        disconnect(buttons->nextButton, &QPushButton::clicked, nullptr, nullptr);
        // Close still closes the window.
        break;
    default:
        break;
    }
}

void ContrSignatureWizard::showOptionsDialog()
{
    // Countersignatures take the stored settings: the dialog keeps what it
    // saves; no format or extension choice applies.
    SettingsSignatureDialog dialog(false, nullptr);
    dialog.setFormatBoxVisible(false, false);
    dialog.setFormatSectionVisible(false, false);
    dialog.setCommitmentVisible(true, true);
    dialog.setModal(true);
    // exec() returns only when the dialog is closed, so a dialog on the stack lives long enough.
    // Its result is not needed here.
    dialog.exec();
}
