/*
 * Runs four pages in the order they are added: file choice, results, start of a conversion and its
 * end. The constructor wires the pages to each other by signals, so results and file lists travel
 * from one page to the next without passing through the wizard. The Verify and Next buttons are
 * shared by all the pages, and initializePage gives them new texts, states and slots on entry to
 * pages 1 to 3. The chosen form is kept in archiveMode and mirrored in the context's
 * currentAction. chooseExtension sets both before the result page collects its files.
 */
#include "src/qtgui/verifysignaturewizard.h"

#include <QPushButton>

#include "src/qtgui/convertlongwizardpages.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/qtguisigndialogbuttonbox.h"
#include "src/qtgui/selectfileswizardpage.h"
#include "src/qtgui/verifyresultwizardpage.h"

namespace {

// Values of the context's currentAction. The first is also what the constructor receives as
// `action`; the other two replace it once the user picks a form to extend to.
constexpr int kDecryptAndVerify = 3;
constexpr int kLongFormAction = 8;
constexpr int kArchiveFormAction = 9;

// Ties the two states together, so a button hidden through here can't be triggered either. Page 1
// sets them separately where a button has to stay visible but greyed out.
void showButton(QtGuiSignDialogButtonBox *box, int kind, bool on)
{
    box->setButtonVisible(kind, on);
    box->setButtonEnabled(kind, on);
}

}  // namespace

// The order of the addPage calls matters: initializePage tells the pages apart by the indexes 0 to
// 3 alone, so a page inserted in between would shift every later case.
VerifySignatureWizard::VerifySignatureWizard(int action, QWidget *parent) : OrvalisAbstractActionWizard(parent)
{
    OrvGuiCtx &context = guiCtx();
    // The context is shared, not owned by the wizard. The action is put there first because page 0
    // picks its title by it.
    context.currentAction = action;
    context.readProfile(false);

    selectFilePage = new SelectFilesWizardPage;
    selectFilePage->setObjectName(QStringLiteral("selectFilePage"));
    selectFilePage->setFileFilter(SelectFilesWizardPage::fileFilters(true, true));
    addPage(selectFilePage);
    verifyResultPage = new VerifyResultWizardPage;
    verifyResultPage->setObjectName(QStringLiteral("verifyResultPage"));
    addPage(verifyResultPage);
    convertLongStartPage = new ConvertLongStartWizardPage;
    convertLongStartPage->setObjectName(QStringLiteral("convertLongStartPage"));
    addPage(convertLongStartPage);
    convertLongEndPage = new ConvertLongEndWizardPage;
    convertLongEndPage->setObjectName(QStringLiteral("convertLongEndPage"));
    addPage(convertLongEndPage);

    setActionIcon(QStringLiteral(":/images/images/weryfikuj.png"));
    selectFilePage->setRememberedGroupTitle("VerifySignatureWizard", QT_TR_NOOP("Lista plików"));
    selectFilePage->wizardKind = 1;
    verifyResultPage->setRememberedGroupTitle("VerifySignatureWizard", QT_TR_NOOP("Weryfikacja zakończona"));
    verifyResultPage->wizardKind = 1;

    QtGuiSignDialogButtonBox *buttons = actionButtons();
    // Page 0 starts with neither Close nor Next. Close appears on page 1, where it takes the place
    // of Cancel.
    showButton(buttons, QtGuiSignDialogButtonBox::CloseButton, false);
    showButton(buttons, QtGuiSignDialogButtonBox::OptionsButton, false);
    showButton(buttons, QtGuiSignDialogButtonBox::NextButton, false);

    // Results are handed straight from the page that produces them to the page that shows them.
    // The conversion pages are paired in the same way further down.
    connect(selectFilePage, &BasicTypeWizardPage::resultSet, verifyResultPage, &BasicTypeWizardPage::setResult);
    connect(selectFilePage, &BasicTypeWizardPage::resultClear, verifyResultPage, &BasicTypeWizardPage::clearResult);
    connect(verifyResultPage, &BasicTypeWizardPage::userDataDelete, verifyResultPage,
            &VerifyResultWizardPage::deleteUserData);
    // This holds for page 0 only: page 1 cuts it, since the same button then asks for the LONG
    // form.
    connect(buttons->verifyButton, &QPushButton::clicked, selectFilePage, &SelectFilesWizardPage::startVerify);
    // The page turns when the tasks report their end, not on the click that started them.
    connect(selectFilePage, &BasicTypeWizardPage::tasksFinished, this, &OrvalisAbstractActionWizard::nextPage);
    connect(verifyResultPage, &VerifyResultWizardPage::verifiedFilesListSet, convertLongStartPage,
            &ConvertLongStartWizardPage::setFiles);
    connect(convertLongStartPage, &BasicTypeWizardPage::resultSet, convertLongEndPage,
            &BasicTypeWizardPage::setResult);
    connect(convertLongStartPage, &BasicTypeWizardPage::resultClear, convertLongEndPage,
            &BasicTypeWizardPage::clearResult);
}

// The constructor put its action and profile into the shared context, so the wizard's end has to
// clear them there.
VerifySignatureWizard::~VerifySignatureWizard()
{
    OrvGuiCtx &context = guiCtx();
    context.resetActionState();
    context.deinit(false);
}

void VerifySignatureWizard::addFiles(QStringList files)
{
    selectFilePage->addFiles(files);
}

// Only passes the flag to the file page. The constructor does not set it from `action`, so the
// caller keeps the two in step.
void VerifySignatureWizard::setDecryptMode(bool on)
{
    selectFilePage->decryptMode = on;
}

void VerifySignatureWizard::setAccepted()
{
    OrvalisAbstractActionWizard::setAccepted();
}

void VerifySignatureWizard::setRejected()
{
    OrvalisAbstractActionWizard::setRejected();
}

// Each case must leave the buttons complete for its page, because they keep whatever the page
// before set. An index outside 0 to 3 changes nothing.
void VerifySignatureWizard::initializePage(int idx)
{
    OrvGuiCtx &context = guiCtx();
    QtGuiSignDialogButtonBox *buttons = actionButtons();
    QPushButton *verify = buttons->verifyButton;
    QPushButton *next = buttons->nextButton;
    switch (idx) {
    case 0:
        setRememberedActionTitle("VerifySignatureWizard", context.currentAction == kDecryptAndVerify
                                                        ? QT_TR_NOOP("Odszyfruj i zweryfikuj")
                                                        : QT_TR_NOOP("Weryfikacja podpisu"));
        break;
    case 1: {
        // From here on Verify stands for the LONG form and Next for the archive form. Page 2 keeps
        // these texts on the one button it leaves visible.
        OVGuiUtils::setRememberedText(verify, "VerifySignatureWizard", QT_TR_NOOP("Utwórz postać LONG"));
        OVGuiUtils::setRememberedText(next, "VerifySignatureWizard", QT_TR_NOOP("Utwórz postać archiwalną"));
        showButton(buttons, QtGuiSignDialogButtonBox::CloseButton, true);
        showButton(buttons, QtGuiSignDialogButtonBox::CancelButton, false);
        // Visibility and enabling are set apart here: when no result allows a form, its button
        // stays in view but greyed out.
        buttons->setButtonVisible(QtGuiSignDialogButtonBox::VerifyButton, true);
        buttons->setButtonVisible(QtGuiSignDialogButtonBox::NextButton, true);
        buttons->setButtonEnabled(QtGuiSignDialogButtonBox::VerifyButton, verifyResultPage->longFormPossible);
        buttons->setButtonEnabled(QtGuiSignDialogButtonBox::NextButton, verifyResultPage->archiveFormPossible);
        // After decrypting, neither form is offered. This has to follow the four calls above,
        // which would otherwise show the buttons again.
        if (context.currentAction == kDecryptAndVerify) {
            showButton(buttons, QtGuiSignDialogButtonBox::VerifyButton, false);
            showButton(buttons, QtGuiSignDialogButtonBox::NextButton, false);
        }
        // With null receivers this drops every connection of the clicked signal, whoever made it.
        // Without it a click would also start the verification of page 0 again, and each further
        // visit to this page would add one more call per click.
        disconnect(verify, &QPushButton::clicked, nullptr, nullptr);
        disconnect(next, &QPushButton::clicked, nullptr, nullptr);
        connect(verify, &QPushButton::clicked, this, &VerifySignatureWizard::nextPageLongForm);
        connect(next, &QPushButton::clicked, this, &VerifySignatureWizard::nextPageArchiveForm);
        // The unique connection keeps a second visit to this page from connecting again, which
        // would turn two pages for one finished run.
        connect(verifyResultPage, &BasicTypeWizardPage::tasksFinished, this, &OrvalisAbstractActionWizard::nextPage,
                Qt::UniqueConnection);
        break;
    }
    case 2:
        showButton(buttons, QtGuiSignDialogButtonBox::CloseButton, true);
        // The same value chooseExtension has set; entering the page makes it hold again for the
        // conversion.
        context.currentAction = archiveMode ? kArchiveFormAction : kLongFormAction;
        // Hides the button of the form that was not chosen: in archive mode Verify goes and Next
        // remains, otherwise the reverse.
        showButton(buttons, archiveMode ? QtGuiSignDialogButtonBox::VerifyButton : QtGuiSignDialogButtonBox::NextButton,
                   false);
        setRememberedActionTitle("VerifySignatureWizard", archiveMode ? QT_TR_NOOP("Dodawanie postaci archiwalnej")
                                                              : QT_TR_NOOP("Przekształcanie do postaci LONG"));
        convertLongStartPage->archive = archiveMode;
        convertLongEndPage->archive = archiveMode;
        setActionIcon(QStringLiteral(":/images/images/long.png"));
        convertLongStartPage->setRememberedGroupTitle("VerifySignatureWizard", QT_TR_NOOP("Lista plików z podpisami"));
        // The slots of page 1 must go first, or the click that starts the conversion would choose
        // the form and collect the files again.
        disconnect(verify, &QPushButton::clicked, nullptr, nullptr);
        disconnect(next, &QPushButton::clicked, nullptr, nullptr);
        // Both buttons get the same slot, so it makes no difference which of them page 2 left
        // visible.
        connect(verify, &QPushButton::clicked, convertLongStartPage, &ConvertLongStartWizardPage::startConversion);
        connect(next, &QPushButton::clicked, convertLongStartPage, &ConvertLongStartWizardPage::startConversion);
        connect(convertLongStartPage, &BasicTypeWizardPage::tasksFinished, this,
                &OrvalisAbstractActionWizard::nextPage, Qt::UniqueConnection);
        break;
    case 3:
        showButton(buttons, QtGuiSignDialogButtonBox::CloseButton, true);
        showButton(buttons, QtGuiSignDialogButtonBox::VerifyButton, false);
        showButton(buttons, QtGuiSignDialogButtonBox::NextButton, false);
        // Nothing is left to start on the last page, so the hidden buttons lose their slots too.
        disconnect(verify, &QPushButton::clicked, nullptr, nullptr);
        disconnect(next, &QPushButton::clicked, nullptr, nullptr);
        convertLongEndPage->setRememberedGroupTitle("VerifySignatureWizard", archiveMode
                                                                ? QT_TR_NOOP("Zakończono dodawanie postaci archiwalnej")
                                                                : QT_TR_NOOP("Zakończono konwertowanie do postaci LONG"));
        break;
    default:
        break;
    }
}

// Common path of both form buttons. It doesn't turn the page itself: that follows from the result
// page's tasksFinished signal, connected when page 1 was entered, while the files reach the start
// page through verifiedFilesListSet. The flags are set first so that the conversion pages already
// know the form when the list arrives.
void VerifySignatureWizard::chooseExtension(bool archive)
{
    archiveMode = archive;
    convertLongStartPage->archive = archive;
    convertLongEndPage->archive = archive;
    // The eligible files depend on the chosen form, so the action is the
    // form's before they are collected (page 2 sets it again).
    guiCtx().currentAction = archive ? kArchiveFormAction : kLongFormAction;
    verifyResultPage->startSelectConversionFiles();
}

void VerifySignatureWizard::nextPageLongForm()
{
    chooseExtension(false);
}

void VerifySignatureWizard::nextPageArchiveForm()
{
    chooseExtension(true);
}
