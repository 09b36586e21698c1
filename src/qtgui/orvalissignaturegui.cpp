/*
 * Takes the signing program from its arguments to its orderly end. run loads the settings, then
 * either answers for a second start or opens the main window, or a single window for the files on
 * the command line. The pointers to the open action window are the shared state: the open
 * functions clear them before setting one, takeHandedFiles reads them to judge whether a second
 * start's files fit, and actionDialogClosed clears them and returns to the main window.
 * onAppClosing, connected to aboutToQuit, releases the engine context.
 */
#include "src/qtgui/orvalissignaturegui.h"

#include <QDialog>
#include <QDir>
#include <QIcon>
#include <QLocale>
#include <QMutex>
#include <QTimer>

#include "libutils/src/logger.h"
#include "src/qtgui/carddiagnosticmainwindow.h"
#include "src/qtgui/commandline.h"
#include "src/qtgui/dialogaddsignature.h"
#include "src/qtgui/contrsignaturewizard.h"
#include "src/qtgui/dialogsign.h"
#include "src/qtgui/documentviewdialog.h"
#include "src/qtgui/guiaction.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/guictxmessages.h"
#include "src/qtgui/languages.h"
#include "src/qtgui/orvalismaindialog.h"
#include "src/qtgui/orvalismessagebox.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/pkcs11utils.h"
#include "src/qtgui/signatureinfodialog.h"
#include "src/qtgui/singleinstancemutex.h"
#include "src/qtgui/verifysignaturewizard.h"
#include "src/qtgui/guitables.h"
#include "src/qtgui/instancehandover.h"

SingleInstanceMutex &signerInstanceMutex()
{
    static SingleInstanceMutex mutex(kSignerInstanceName);
    return mutex;
}

OrvalisSignatureGui::OrvalisSignatureGui(int &argc, char **argv) : QApplication(argc, argv)
{
    setWindowIcon(QIcon(QStringLiteral(":/images/images/app_icon.png")));
    // Set before parsing, because parseArguments passes this value to parseCommandLine as the
    // action to start from.
    guiCtx().currentAction = ActionMainWindow;
    parseArguments(argc, argv);
    // Ties the clean-up to the end of the event loop, while the application object and its windows
    // still exist; the destructor only deletes windows.
    connect(this, &QCoreApplication::aboutToQuit, this, &OrvalisSignatureGui::onAppClosing);
    diagnosticsMutex = std::make_unique<QMutex>();
}

OrvalisSignatureGui::~OrvalisSignatureGui()
{
    // No event loop runs any more: the windows go at once.
    delete actionDialog;
    delete actionWizard;
    delete diagnosticsWindow;
    infoDialog.reset();
    delete mainDialog;
    delete messageBox;
}

void OrvalisSignatureGui::parseArguments(int argc, char **argv)
{
    const CommandLine line = parseCommandLine(argc, argv, guiCtx().currentAction);
    guiCtx().currentAction = line.action;
    // Arguments arrive in the local 8-bit encoding; on Windows a path such as C:\docs\a.pdf is
    // kept as C:/docs/a.pdf.
    for (const std::string &file : line.files)
        files << QDir::fromNativeSeparators(QString::fromLocal8Bit(file.c_str()));
}

// Used at start and on each change in the main window. The code is written back both times, so a
// stored language that usableLanguageCode replaced at start is replaced in the settings too.
void OrvalisSignatureGui::applyLanguage(const QString &language)
{
    QLocale::setDefault(QLocale(language));
    OVGuiUtils::installCatalogues(appTranslator, qtTranslator, language);
    guiCtx().guiConfig->writeLanguage(language);
}

bool OrvalisSignatureGui::run()
{
    OrvGuiCtx &context = guiCtx();
    const int action = context.currentAction;
    if (!context.load())
        return false;

    // Needs the settings that load has read, and comes before the second-start box and the windows
    // below, whose texts go through tr.
    applyLanguage(QString::fromStdString(usableLanguageCode(context.language().toStdString())));

    // Tested before readProfile and initCore, so a second start sets up no engine context and no
    // handover of its own.
    if (signerInstanceMutex().alreadyExists())
        return showSecondStartBox(action);

    context.readProfile(false);
    context.initCore();
    handover = new InstanceHandover(
        [this](int handedAction, const QStringList &handed) { return takeHandedFiles(handedAction, handed); }, this);
    // A failure is only logged: this instance works on, but a second start cannot pass its files
    // to it.
    if (!handover->listen(QString::fromLatin1(kSignerInstanceName)))
        getLogger()->info("OrvalisSignatureGui::run: no handover socket for a second start");

    // Both a file and an action with a window are needed to skip the main window: ActionSign
    // without files opens it, and so does ActionMainWindow with files.
    if (files.isEmpty() || action == ActionMainWindow) {
        auto *window = new OrvalisMainDialog(nullptr);
        mainDialog = window;
        window->setApplication(this);
        window->show();
        connect(window, &OrvalisMainDialog::dialogFinished, this, &OrvalisSignatureGui::actionAppClosing);
        connect(window, &OrvalisMainDialog::languageChanged, this, &OrvalisSignatureGui::setLanguage);
        return true;
    }

    // One window for the files; closing it ends the program.
    QDialog *window = makeFileWindow(action);
    // An action without a window gives false, so no event loop starts.
    if (!window)
        return false;
    // mainDialog stays null on this path, so takeHandedFiles can add files to a fitting open
    // dialog here but does not open another window.
    giveFiles(window, files);
    window->show();
    connect(window, &QDialog::finished, this, &OrvalisSignatureGui::actionAppClosing);
    return true;
}

bool OrvalisSignatureGui::showSecondStartBox(int action)
{
    const bool withFiles = !files.isEmpty() && action != ActionMainWindow;
    const bool finishing = signerInstanceMutex().otherIsFinishing();
    // Refused also stands for a handover that was not tried. With two files and an instance that
    // is finishing, handOver is skipped, and the box says that the program is ending and that the
    // files were not passed on.
    InstanceHandover::Outcome handed = InstanceHandover::Outcome::Refused;
    if (withFiles && !finishing)
        handed = InstanceHandover::handOver(QString::fromLatin1(kSignerInstanceName), action, files);
    if (handed == InstanceHandover::Outcome::Taken)
        return false;
    QString text = finishing ? tr("Poprzednio uruchomiony program kończy pracę. Spróbuj uruchomić go ponownie za chwilę.")
                             : tr("W celu uruchomienia programu należy zamknąć drugą instancję") + " " +
                                   QString::fromUtf8(kApplicationTitle);
    // Kept apart from a refusal, because without an answer the running program may have taken the
    // files after all.
    if (handed == InstanceHandover::Outcome::Unanswered)
        text += "\n\n" + tr("Działający program nie odpowiedział; nie wiadomo, czy przyjął wskazane pliki.");
    else if (withFiles)
        text += "\n\n" + tr("Wskazanych plików nie przekazano do działającego programu.");
    messageBox = new OrvalisMessageBox(QMessageBox::Information, QString::fromUtf8(kApplicationTitle), text,
                                       QMessageBox::Ok, nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint,
                                       QMessageBox::NoButton);
    connect(messageBox, &QDialog::finished, this, &OrvalisSignatureGui::actionAppClosing);
    // Shown without blocking, so run returns true and the event loop serves the box until its
    // closing quits the program.
    messageBox->show();
    return true;
}

// Records the window without closing an earlier one, so callers must make sure none is open: run
// calls it at start, takeHandedFiles after checking the pointers.
QDialog *OrvalisSignatureGui::makeFileWindow(int action)
{
    QDialog *window = nullptr;
    switch (action) {
    case ActionSign:
    case ActionSeal:
        actionDialog = window = new DialogSign(nullptr, -1, action == ActionSeal);
        break;
    case ActionAddSignature:
        actionDialog = window = new DialogAddSignature(nullptr);
        break;
    case ActionTimestamp:
        actionDialog = window = new DialogTimestamp(nullptr);
        break;
    case ActionVerify:
    case ActionUnprotectVerify: {
        auto *wizard = new VerifySignatureWizard(action);
        // Both actions use the same wizard class; decrypt mode is switched on only for the
        // unprotecting one.
        if (action == ActionUnprotectVerify)
            wizard->setDecryptMode(true);
        actionWizard = wizard;
        window = wizard;
        break;
    }
    case ActionContraSignature:
        actionWizard = new ContrSignatureWizard();
        window = actionWizard;
        break;
    case ActionSignatureInfo: {
        auto dialog = QSharedPointer<SignatureInfoDialog>::create();
        // infoDialog becomes the owner that outlives the local pointer; `window` is a plain view
        // of it and must not be deleted separately.
        infoDialog = dialog;
        window = dialog.data();
        break;
    }
    case ActionDocumentView: {
        auto dialog = QSharedPointer<DocumentViewDialog>::create();
        infoDialog = dialog;
        window = dialog.data();
        break;
    }
    default:
        // No window for this action (1, 8, 9 and unknown values).
        return nullptr;
    }
    return window;
}

// The window's class decides how it takes files: action dialogs and wizards get the whole list,
// the information and document windows only the first entry, so for those the list must not be
// empty.
void OrvalisSignatureGui::giveFiles(QDialog *window, const QStringList &windowFiles)
{
    if (auto *dialog = qobject_cast<OrvalisAbstractActionDialog *>(window)) {
        dialog->addFiles(windowFiles);
    } else if (auto *wizard = qobject_cast<OrvalisAbstractActionWizard *>(window)) {
        wizard->addFiles(windowFiles);
    } else if (auto *info = qobject_cast<SignatureInfoDialog *>(window)) {
        info->showFile(windowFiles.first());
    } else if (auto *view = qobject_cast<DocumentViewDialog *>(window)) {
        view->setFileName(windowFiles.first());
        view->loadSignedFile();
    }
}

// The lambda holds its own copy of the list, since the caller's may be gone when the timer fires.
void OrvalisSignatureGui::giveFilesLater(QDialog *window, const QStringList &handed)
{
    // After the answer to the second start: judging the files may show a box.
    // Dropped when the window goes first.
    QTimer::singleShot(0, window, [this, window, handed] { giveFiles(window, handed); });
}

bool OrvalisSignatureGui::takeHandedFiles(int action, const QStringList &handed)
{
    if (auto *open = qobject_cast<OrvalisAbstractActionDialog *>(actionDialog)) {
        // The action is worked out from the window's class, starting from plain signing. With a
        // seal window open, kind becomes ActionSeal, and files handed over for ActionSign are
        // refused.
        int kind = ActionSign;
        if (qobject_cast<DialogAddSignature *>(open))
            kind = ActionAddSignature;
        else if (qobject_cast<DialogTimestamp *>(open))
            kind = ActionTimestamp;
        else if (auto *sign = qobject_cast<DialogSign *>(open); sign && sign->sealMode())
            kind = ActionSeal;
        // An XML-documents window is also a DialogSign without seal mode, so kind alone would let
        // ordinary files in; the flag keeps them out.
        if (kind != action || open->isRunning() || guiCtx().xmlDocumentsMode)
            return false;
        giveFilesLater(open, handed);
        open->raise();
        open->activateWindow();
        return true;
    }
    // Another window in use (a wizard, an information window, the card
    // diagnostics) is not replaced.
    if (!mainDialog || actionDialog || actionWizard || diagnosticsWindow || infoDialog)
        return false;
    // These windows belong to infoDialog, which closeActionWindows resets at once; ending through
    // actionDialogClosed would destroy them inside their own finished signal.
    if (action == ActionSignatureInfo || action == ActionDocumentView)
        return false;
    QDialog *window = makeFileWindow(action);
    if (!window)
        return false;
    // Hidden only once a window exists, so a refused action leaves the main window on screen;
    // actionDialogClosed shows it again.
    mainDialog->hide();
    showActionWindow(window);
    giveFilesLater(window, handed);
    window->raise();
    window->activateWindow();
    return true;
}

void OrvalisSignatureGui::showActionWindow(QDialog *window)
{
    window->show();
    // Leads back to the main window, unlike the windows made in run, whose end quits the program.
    connect(window, &QDialog::finished, this, &OrvalisSignatureGui::actionDialogClosed);
}

void OrvalisSignatureGui::openSignDialog(bool seal)
{
    // Must come before the pointer is set, or it would schedule the new window for deletion; the
    // other open functions keep the same order.
    closeActionWindows();
    // lastSignDialogY is -1 until actionDialogClosed has recorded the position of a closed signing
    // window.
    auto *window = new DialogSign(nullptr, lastSignDialogY, seal);
    actionDialog = window;
    showActionWindow(window);
}

void OrvalisSignatureGui::openXmlSignDialog()
{
    closeActionWindows();
    // Set before the dialog is built, so its constructor already finds the mode on;
    // actionDialogClosed turns it off.
    guiCtx().xmlDocumentsMode = true;
    auto *window = new DialogSign(nullptr, -1, false);
    actionDialog = window;
    showActionWindow(window);
}

void OrvalisSignatureGui::openTimestampDialog()
{
    closeActionWindows();
    auto *window = new DialogTimestamp(nullptr);
    actionDialog = window;
    showActionWindow(window);
}

void OrvalisSignatureGui::openVerifyWizard()
{
    closeActionWindows();
    auto *wizard = new VerifySignatureWizard(ActionVerify);
    actionWizard = wizard;
    showActionWindow(wizard);
}

void OrvalisSignatureGui::openUnprotectWizard()
{
    closeActionWindows();
    auto *wizard = new VerifySignatureWizard(ActionUnprotectVerify);
    wizard->setDecryptMode(true);
    actionWizard = wizard;
    showActionWindow(wizard);
}

void OrvalisSignatureGui::openContraSignatureWizard()
{
    closeActionWindows();
    auto *wizard = new ContrSignatureWizard();
    actionWizard = wizard;
    showActionWindow(wizard);
}

void OrvalisSignatureGui::openDiagnosticsWindow()
{
    closeActionWindows();
    // Not deleted when it closes: the next opening (or the program's end) does that.
    auto *window = new CardDiagnosticMainWindow(diagnosticsMutex.get(), mainDialog);
    // Not connected to actionDialogClosed, so the pointer stays set after the window closes, until
    // closeActionWindows clears it.
    diagnosticsWindow = window;
    window->show();
}

void OrvalisSignatureGui::closeActionWindows()
{
    // Later, not at once: the window being closed may be the one whose
    // signal is being handled.
    for (QWidget *window : {static_cast<QWidget *>(actionDialog), static_cast<QWidget *>(actionWizard),
                            diagnosticsWindow})
        if (window)
            window->deleteLater();
    // Cleared at once although the deletion waits for the event loop, so later code neither uses a
    // dying window nor mistakes it for an open one.
    actionDialog = nullptr;
    actionWizard = nullptr;
    diagnosticsWindow = nullptr;
    infoDialog.reset();
}

void OrvalisSignatureGui::actionDialogClosed(int)
{
    // Read before closeActionWindows clears the pointer; other window classes leave the remembered
    // position alone.
    if (qobject_cast<DialogSign *>(actionDialog))
        lastSignDialogY = actionDialog->geometry().y();
    getLogger()->info("OrvalisSignatureGui::actionDialogClosed start");
    if (mainDialog) {
        closeActionWindows();
        // Cleared after every kind of window, so the next signing window starts in the ordinary
        // mode.
        guiCtx().xmlDocumentsMode = false;
        getLogger()->info("OrvalisSignatureGui::actionDialogClosed setting p_mainDialogVisible");
        mainDialog->show();
    } else {
        getLogger()->info("OrvalisSignatureGui::actionDialogClosed p_mainDialog == NULL");
        quit();
    }
}

void OrvalisSignatureGui::actionAppClosing()
{
    QCoreApplication::quit();
}

void OrvalisSignatureGui::setLanguage(const QString &language)
{
    applyLanguage(language);
}

void OrvalisSignatureGui::onAppClosing()
{
    // From here on a new start is told that this instance is finishing, and
    // its files are refused at once.
    signerInstanceMutex().markFinishing();
    // Goes before the engine context is released, so no handed-over files can open a window during
    // the clean-up. It is also a child of the application, hence the null afterwards.
    delete handover;
    handover = nullptr;
    OrvGuiCtx &context = guiCtx();
    context.savePinSettings();
    context.resetActionState();
    // Passing false leaves out the step that turns a remote token's session time into the PIN keep
    // time.
    context.deinit(false);
    Pkcs11Utils::instance().unloadDevice();
}
