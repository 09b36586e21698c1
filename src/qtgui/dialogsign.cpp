/*
 * Drives signing and sealing of the listed files. startAction() turns the list into records, lets
 * the context prepare them into pendingTasks and rejectedFiles, authenticates, has the visible
 * signatures placed, authenticates again and then runs the tasks; displayResults() ends the run.
 * The other shared state is fileOptions, at most one record per path, which the options dialog
 * fills and collectTaskRecords() lays over the configured defaults. `seal` selects the texts, the
 * authentication steps and the checks that are left out. Start is disabled from the preparation
 * on, until a way out enables it.
 */
#include "src/qtgui/dialogsign.h"

#include <QApplication>
#include <QFileInfo>
#include <QScreen>
#include <QSet>
#include <QTreeWidget>

#include <algorithm>
#include <optional>

#include "src/qtgui/actionthreadfactories.h"
#include "src/qtgui/fileexamination.h"
#include "src/qtgui/graphicalsignaturewindow.h"
#include "src/qtgui/guiaction.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/guictxmessages.h"
#include "src/qtgui/orvalismessagebox.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/ovtaskparam.h"
#include "src/qtgui/ovtoolbar.h"
#include "src/qtgui/pkcs11utils.h"
#include "src/qtgui/qtguiselectedfilestreewidget.h"
#include "src/qtgui/qtguisigndialogbuttonbox.h"
#include "src/qtgui/secretwipe.h"
#include "src/qtgui/settingssignaturedialog.h"
#include "src/qtgui/xmldocumentcheck.h"
#include "src/qtgui/xmldocumenttypecombobox.h"

namespace {

const char kApplicationTitle[] = "Orvalis Signature";
constexpr int kDocumentItem = 1001;
constexpr int kAttachmentItem = 1006;
constexpr int kAddAttachmentAction = 6;
constexpr int kNotThere = -20;

void messageBox(QMessageBox::Icon icon, const QString &title, const QString &text)
{
    OrvalisMessageBox box(icon, title, text, QMessageBox::Ok, nullptr, Qt::Dialog, QMessageBox::NoButton);
    box.exec();
}

// The place of an enveloped XML signature chosen in the document type box of
// a list entry; empty when there is none.
QString signaturePlace(QWidget *typeBox)
{
    auto *combo = qobject_cast<XmlDocumentTypeComboBox *>(typeBox);
    return combo ? combo->currentXpointer() : QString();
}

// The options of the file at `path`, or the end.
QList<QSharedPointer<OVTaskParam>>::iterator optionsOf(QList<QSharedPointer<OVTaskParam>> &options,
                                                     const QString &path)
{
    return std::find_if(options.begin(), options.end(),
                        [&path](const QSharedPointer<OVTaskParam> &entry) { return entry->inputPath == path; });
}

// `record` becomes the options of its file.
void replaceOptions(QList<QSharedPointer<OVTaskParam>> &options, const QSharedPointer<OVTaskParam> &record)
{
    // Replacing in place keeps one record per path, on which onFileRemoved() and the loop in
    // collectTaskRecords() rely when they stop at the first match.
    if (const auto present = optionsOf(options, record->inputPath); present != options.end())
        *present = record;
    else
        options.append(record);
}

}  // namespace

DialogSign::DialogSign(QWidget *parent, int y, bool sealMode) : OrvalisAbstractActionDialog(parent)
{
    // With -1 the window keeps its default place; otherwise only the vertical position changes and
    // x is kept.
    if (y != -1)
        move(x(), y);

    OrvGuiCtx &context = guiCtx();
    seal = sealMode ? 1 : 0;
    if (seal) {
        context.currentAction = ActionSeal;
        setActionTitle(tr("Pieczęć elektroniczna"));
    } else {
        context.currentAction = ActionSign;
        setActionTitle(tr("Podpis elektroniczny"));
    }

    // The rest is skipped on failure, including the connections at the end, because the window is
    // about to close.
    if (!context.readProfile(true) || !context.initCore()) {
        closeLater();
        return;
    }

    setOptionsButtonVisible(true);
    if (context.xmlDocumentsMode) {
        xmlDocumentsMode = 1;
        setFilesGroupTitle(tr("Lista dokumentów XML oraz załączników"));
        setActionIcon(":/images/images/podpisxml.png");
    } else {
        setFilesGroupTitle(tr("Lista plików"));
        setActionIcon(":/images/images/podpis.png");
    }
    setToolbarActionVisible(kAddAttachmentAction, xmlDocumentsMode == 1);
    setToolbarActionEnabled(kAddAttachmentAction, false);
    initializeView();

    if (fileList()->frameGeometry().height() < 100) {
        if (QScreen *screen = QApplication::primaryScreen()) {
            // The list came out too low, so the window grows to the free screen height less its
            // frame and 10 pixels: 1080 with a frame of 30 above and 5 below gives 1035. It is
            // never made smaller here.
            const QMargins frame = OVGuiUtils::expectedFrameMargins(*this, nullptr);
            const int height = screen->availableGeometry().height() - frame.top() - frame.bottom() - 10;
            if (height > this->height())
                setGeometry(geometry().x(), geometry().y(), geometry().width(), height);
        }
    }
    keepFrameOnScreen();

    // Has to follow the assignment of xmlDocumentsMode above, since fileFilter() chooses its text
    // by it.
    if (xmlDocumentsMode)
        applyFileFilter(fileFilter());

    // A file's options must go when its list entry goes; otherwise the same path added again would
    // bring the old choices back.
    connect(fileToolbar(), &OVToolBar::signalRemoveAll, this, &DialogSign::onRemoveAllFiles);
    connect(fileList(), &QtGuiSelectedFilesTreeWidget::signalFileRemoved, this, &DialogSign::onFileRemoved);
}

DialogSign::~DialogSign()
{
    fileOptions.clear();
}

QString DialogSign::fileFilter()
{
    if (xmlDocumentsMode)
        return tr("Dokumenty xml (*.xml)") + ";;" + tr("Wszystkie pliki (*.*)");
    return tr("Wszystkie pliki (*.*)") + ";;" + tr("Dokumenty XML (*.xml)") + ";;" + tr("PDF (*.pdf)");
}

void DialogSign::closeLater()
{
    // Queued, so that the constructor or startAction() that asks for it can return before the
    // window closes.
    QMetaObject::invokeMethod(this, "close", Qt::QueuedConnection);
}

void DialogSign::setStartEnabled(bool enabled)
{
    actionButtons()->setButtonEnabled(QtGuiSignDialogButtonBox::NextButton, enabled);
}

void DialogSign::onTreeItemSelectionChanged(int selectedItemType)
{
    // Attachments hang below a document, so the button is live while a document entry is selected,
    // not an attachment.
    if (xmlDocumentsMode)
        setToolbarActionEnabled(kAddAttachmentAction, selectedItemType == kDocumentItem);
}

void DialogSign::onFileRemoved(QString fileName)
{
    for (auto it = fileOptions.begin(); it != fileOptions.end(); ++it) {
        if ((*it)->inputPath == fileName) {
            fileOptions.erase(it);
            return;
        }
    }
}

void DialogSign::onRemoveAllFiles()
{
    fileOptions.clear();
}

void DialogSign::displayResults()
{
    hideProgressDialog();
    setStartEnabled(true);
    showResultsView(!seal);
    setFilesGroupTitle(seal ? tr("Zakończono operację pieczętowania") : tr("Zakończono operację podpisywania"));
    setCursor(Qt::ArrowCursor);
}

// Builds one record per document entry with a path, in list order. False stops the whole start and
// may leave `records` partly filled, so the caller drops them.
bool DialogSign::collectTaskRecords(QList<QSharedPointer<OVTaskParam>> &records)
{
    OrvGuiCtx &context = guiCtx();
    const GuiConfig &config = *context.guiConfig;
    const bool outputFolderChosen = !config.currentOutputFolder.isEmpty();
    QTreeWidget *list = fileList();
    QSet<QString> names;

    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        QTreeWidgetItem *entry = list->topLevelItem(row);
        if (entry->type() != kDocumentItem)
            return false;
        const QString path = entry->text(0);
        if (path.isEmpty())
            continue;
        auto record = QSharedPointer<OVTaskParam>::create();
        record->inputPath = path;

        if (outputFolderChosen) {
            // Signed files from different folders meet in the one output folder: /a/x.pdf and
            // /b/x.pdf share the name x.pdf and cannot both go there. Without a chosen folder the
            // names are not compared.
            const QString name = QFileInfo(path).fileName();
            if (names.contains(name)) {
                messageBox(QMessageBox::Critical, kApplicationTitle,
                           tr("Plik o nazwie <b>%1</b> występuje na liście kilka razy.\nNie można umieścić pliku z "
                              "podpisem w katalogu wskazanym przez użytkownika.\nAby kontynuować operację "
                              "podpisywania ze wskazanymi dokumentami, zaznacz opcję \"Zapisz plik z podpisem w "
                              "katalogu z oryginalnym dokumentem\".")
                               .arg(name.toHtmlEscaped()));
                return false;
            }
            names.insert(name);
        }

        if (xmlDocumentsMode && list->columnCount() > 1) {
            // Column 1 holds the document type box in this mode, and an entry without a chosen
            // place stops the start.
            const QString place = signaturePlace(list->itemWidget(entry, 1));
            if (place.isEmpty()) {
                messageBox(QMessageBox::Critical, tr("Błąd!"),
                           tr("Nie zdefiniowano miejsca, w którym mają zostać złożone podpisy."));
                return false;
            }
            record->xmlPointer = place;
        }

        if (entry->childCount() > 0) {
            auto attachments = QSharedPointer<QStringList>::create();
            for (int child = 0; child < entry->childCount(); ++child) {
                QTreeWidgetItem *attachment = entry->child(child);
                if (attachment->type() != kAttachmentItem)
                    return false;
                attachments->append(attachment->text(0));
            }
            record->attachments = attachments;
        }

        // Defaults come first and the file's own options second, so the latter win, also over the
        // fixed type and format of XML mode.
        if (context.xmlDocumentsMode) {
            record->signatureType = 3;
            record->signatureFormat = 0;
        }
        record->signatureForm = seal ? config.SealTimestamp : config.Timestamp;
        record->useP7mExtension = config.GuiCadesExtenstion;

        for (const QSharedPointer<OVTaskParam> &options : fileOptions) {
            if (options->inputPath != path)
                continue;
            // Only these format fields are taken over; the path, XML place and attachments stay as
            // read from the list.
            record->signatureFormat = options->signatureFormat;
            record->signatureType = options->signatureType;
            record->signatureForm = options->signatureForm;
            record->useP7mExtension = options->useP7mExtension;
            record->checkExistingSignature = false;
            break;
        }
        records.append(record);
    }
    return true;
}

void DialogSign::applyRemoteTokenProxy()
{
    QString url;
    if (!OVGuiUtils::zVeraConfigurationPath(url))
        return;
    QString host, user, password;
    int port = 0;
    // The lookup runs first because it fills the variables the later tests read; an answer with
    // neither host nor port means there is no proxy to set.
    if (OVGuiUtils::proxyForUrl(url, host, port, user, password) && (!host.isEmpty() || port != 0) &&
        Pkcs11Utils::instance().isKalvex()) {
        if (Pkcs11Utils::instance().setRemoteProxy(host, port, user, password) != 0)
            messageBox(QMessageBox::Warning, kApplicationTitle, tr("Nie można ustawić proxy."));
    }
    // Reached after the lookup whether the proxy was set, refused or not needed, so the password
    // is discarded in each case.
    discardSecret(password);
}

void DialogSign::startAction()
{
    OrvGuiCtx &context = guiCtx();
    QList<QSharedPointer<OVTaskParam>> records;
    if (!collectTaskRecords(records))
        return;
    if (records.isEmpty()) {
        messageBox(QMessageBox::Information, kApplicationTitle, tr("Nie wskazano żadnych plików do podpisania."));
        return;
    }

    // Sealing skips the token check and the proxy, also under a PKCS#11 profile.
    if (!seal && context.profileKind == 5) {
        if (Pkcs11Utils::instance().checkTokens(context.externalPkcs11Modules()) != 0)
            return;
        applyRemoteTokenProxy();
    }
    if (!context.initCore())
        return;

    setStartEnabled(false);
    pendingTasks.clear();
    rejectedFiles.clear();
    OVTaskList prepared;
    FailedFileList failed;
    const bool preparedOk = context.prepareSignTasks(records, prepared, failed, seal != 0);
    for (const QPair<QString, int> &file : failed)
        rejectedFiles.push_back(file);
    // When prepareSignTasks() answers false, tasks already in `prepared` are left aside as well,
    // and only the refusals are reported.
    const bool onlyRejected = !preparedOk || prepared.isEmpty();

    if (!onlyRejected) {
        for (const QSharedPointer<OVTaskParam> &task : prepared)
            pendingTasks.push_back(task);

        const bool wasAuthenticated = context.authenticated;
        const bool firstAuth = seal ? context.auth(true, false, false, false, false, true)
                                    : context.auth(false, false, true, true, true, false);
        if (!firstAuth) {
            setStartEnabled(true);
            return;
        }
        // For signing, the first pass must not show in the flag, so its earlier value is put back;
        // for sealing the flag is set before the placement and the second pass.
        if (seal)
            context.authenticated = true;
        else
            context.authenticated = wasAuthenticated;

        // Stands between the first pass and the run: the tasks get their visibleSignature here,
        // before any of them starts. Giving up the placement ends this start and frees the button.
        if (!placeVisibleSignatures()) {
            setStartEnabled(true);
            return;
        }

        if (!context.auth(true, false, true, false, true, seal != 0)) {
            setStartEnabled(true);
            return;
        }
        if (!seal && !checkSignerCertificate()) {
            // Closed while the certificate was checked: the action ends with the window.
            if (!isVisible())
                return;
            // Cancelled: the window is as before the start.
            if (certificateCheckCancelled())
                setStartEnabled(true);
            // Failed or cancelled, the check ends this attempt: the context is taken down and
            // built anew from the profile, so that the next start does not work on what this one
            // left. If that fails, the window has no engine to work with and closes.
            context.resetActionState();
            context.deinit(false);
            if (!context.readProfile(false) || !context.initCore())
                closeLater();
            return;
        }
    }

    setThreadFactory(new OrvalisSignatureThreadFactory);
    reportRejectedFiles();
    runTasks(seal ? tr("Pieczętowanie:") : tr("Podpisywanie:"));
    // With no task to wait for, the button is freed at once instead of in displayResults().
    if (onlyRejected)
        setStartEnabled(true);
}

bool DialogSign::placeVisibleSignatures()
{
    QStringList paths;
    QList<QSharedPointer<OVTaskParam>> visible;
    // `visible` holds the same objects as pendingTasks, so a placement stored through it reaches
    // the run. With formats 0, 5, 5 `paths` has two entries, and placement 0 belongs to the second
    // task.
    for (const QSharedPointer<OVTaskParam> &task : pendingTasks) {
        if (task->signatureFormat != 5)
            continue;
        paths.append(task->inputPath);
        visible.append(task);
    }
    if (paths.isEmpty())
        return true;
    OrvGuiCtx &context = guiCtx();
    QString name = context.signerName(seal != 0);
    // A key file shows its certificate only once it is opened with the PIN,
    // and a token whose certificate is not chosen yet has none to show: the
    // authentication that follows the placement comes first then, so that
    // the preview names the signer.
    if (name.isEmpty() && !seal) {
        if (!context.auth(true, false, true, false, true, false))
            return false;
        name = context.signerName(false);
    }
    QVector<PdfSigAppCtx> placements;
    // The window deletes itself when it closes.
    auto *window = new GraphicalSignature(paths, placements, name, seal != 0, this);
    // The pointer is not touched again after this call; the answer is read from `placements`.
    if (window->exec() != QDialog::Accepted)
        return false;
    // Bounded by both lengths, so a task without a placement keeps the value it was prepared with.
    for (int i = 0; i < visible.size() && i < placements.size(); ++i)
        visible[i]->visibleSignature = placements[i];
    return true;
}

void DialogSign::showOptionsDialog()
{
    if (!fileList()->currentItem()) {
        messageBox(QMessageBox::Warning, tr("Nie wybrano pliku"),
                   seal ? tr("Wybierz plik, na rzecz którego chcesz zmienić opcje pieczęci.")
                        : tr("Wybierz plik, na rzecz którego chcesz zmienić opcje podpisu."));
        return;
    }
    // Options belong to the document: with an attachment selected, those of the document above it
    // are edited.
    QTreeWidgetItem *entry = fileList()->currentItem();
    if (entry->type() == kAttachmentItem && entry->parent())
        entry = entry->parent();
    const QString path = entry->text(0);

    // Kept for Ok, which waits for it.
    std::optional<FileExamination> examined;
    // Declared after `examined` and thus destroyed before it, as the callback bound to the dialog
    // writes to that variable.
    SettingsSignatureDialog dialog(seal != 0, this);
    dialog.setCommitmentVisible(true, true);
    dialog.setExtensionListVisible(false, false);
    dialog.setFormatBoxVisible(true, true);
    dialog.setFormatSectionVisible(true, true);
    dialog.selectExtensionForFile(path);
    if (const auto present = optionsOf(fileOptions, path); present != fileOptions.end())
        dialog.loadFileOptions(*present);

    // The file is examined off the window's thread: the format choices and
    // Ok wait for it, and a window closed before drops its answer.
    dialog.setFormatSectionVisible(true, false);
    dialog.setExaminationPending(true);
    examineFileOffGuiThread(path, &dialog, [this, &dialog, &examined, path](const FileExamination &examination) {
        examined = examination;
        applyFileExamination(dialog, path, examination);
    });
    // Offered once the file is known to read as an XML document; the window
    // stays usable meanwhile, and a check still running when it closes is
    // dropped.
    dialog.setEnvelopedEnabled(false);
    auto *xmlCheck = new XmlDocumentCheck(path, &dialog);
    connect(xmlCheck, &XmlDocumentCheck::finished, &dialog, &SettingsSignatureDialog::setEnvelopedEnabled);
    // Ok without an examination stores nothing, as storeFileOptions() needs its result.
    if (dialog.exec() == QDialog::Accepted && examined) {
        auto chosen = QSharedPointer<OVTaskParam>::create();
        chosen->inputPath = path;
        dialog.storeFileOptions(chosen, *examined);
        replaceOptions(fileOptions, chosen);
    }
    // Runs after Cancel too, because applyFileExamination() may already have changed this file's
    // record.
    refreshFormatColumn();
}

// Runs when the examination is done, while the dialog is still open. On result 0 it records the
// file's options at once, without waiting for Ok; a later Ok replaces that record with the choices
// made since.
void DialogSign::applyFileExamination(SettingsSignatureDialog &dialog, const QString &path,
                                      const FileExamination &examination)
{
    auto record = QSharedPointer<OVTaskParam>::create();
    record->inputPath = path;
    dialog.storeFileOptions(record, examination);
    // The format by file name takes the place of the one the dialog has just stored, and the
    // branch on formats 3 and 5 below depends on it.
    record->signatureFormat = guiCtx().formatForFileExtension(path);
    dialog.setExaminationPending(false);
    // Any other result leaves the choice of format to the user and records nothing yet.
    if (examination.result != 0) {
        dialog.setFormatSectionVisible(true, true);
        return;
    }
    if (record->signatureFormat == 3 || record->signatureFormat == 5) {
        dialog.setFormatSectionVisible(true, true);
        dialog.restrictToPades();
    } else {
        // The file's own signature decides its format.
        dialog.setFormatBoxVisible(false, false);
        dialog.setFormatSectionVisible(false, false);
    }
    replaceOptions(fileOptions, record);
}

void DialogSign::refreshFormatColumn()
{
    // In XML mode column 1 carries the document type box, not a format name.
    if (guiCtx().xmlDocumentsMode)
        return;
    // Files without options of their own keep the format shown when they
    // were added (for a signed file, that of its signature).
    QTreeWidget *list = fileList();
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        QTreeWidgetItem *entry = list->topLevelItem(row);
        const QString path = entry->text(0);
        if (path.isEmpty())
            continue;
        for (const QSharedPointer<OVTaskParam> &options : fileOptions) {
            if (options->inputPath != path)
                continue;
            QString name;
            if (OVGuiUtils::extensionFormatName(options->signatureFormat, name))
                entry->setText(1, name);
            break;
        }
    }
}
