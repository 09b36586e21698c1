// What the file list opens for a selected file: the document, its output
// folder, a signer's or timestamp authority's certificate, a signature's
// signed attributes, the processing report and the PDF verification report.

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSharedPointer>
#include <QUrl>
#include <QVariant>

#include "src/qtgui/certdialog.h"
#include "src/qtgui/documentviewdialog.h"
#include "src/qtgui/guiaction.h"
#include "src/qtgui/orvalismessagebox.h"
#include "src/qtgui/orvalisobject.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/ovtaskparam.h"
#include "src/qtgui/pdfraportgenerator.h"
#include "src/qtgui/qtguiselectedfilesitems.h"
#include "src/qtgui/qtguiselectedfilestreewidget.h"
#include "src/qtgui/raportdialog.h"
#include "src/qtgui/reportindent.h"
#include "src/qtgui/resulttree.h"
#include "src/qtgui/signatureattributesdialog.h"

namespace {

// Answers commands on the list by turning the current selection into one item and opening a
// dialog, a folder or a program for it. Each slot returns at once when nothing is selected and
// otherwise starts from the first selected item. Commands on a whole file climb to its top-level
// item, while the certificate and attribute commands look for a signature or timestamp item near
// the selection. What is shown comes from roles stored on the items, from the result line under a
// file and from the current action in guiCtx(). Where a slot narrows the selection, it does so
// before opening anything.
QTreeWidgetItem *topLevelOf(QTreeWidgetItem *item)
{
    while (item->parent())
        item = item->parent();
    return item;
}

// Both calls change the visible selection, so once initTree has connected the signal,
// on_itemSelectionChanged reports the type of the item left selected.
void selectOnly(QTreeWidget *tree, QTreeWidgetItem *item)
{
    tree->clearSelection();
    item->setSelected(true);
}

// The output path in the file item's result line, else the item's own path.
// The path ends with its line: a warning may follow it.
QString outputPathOf(QTreeWidgetItem *file)
{
    // A line such as "Podpis został zapisany w pliku: \n/tmp/a.sig\nUwaga!" gives "/tmp/a.sig":
    // mid() skips the three separator characters and section() stops at the next line break. The
    // colon after a Windows drive letter does not match, since no blank and line break follow it.
    static const QString separator = QStringLiteral(": \n");
    if (file->childCount() > 0) {
        const QString line = file->child(0)->text(0);
        const int at = line.indexOf(separator);
        if (at >= 0)
            return line.mid(at + separator.size()).section(QLatin1Char('\n'), 0, 0);
    }
    // Reached for a file that has no child yet and for a first child whose text lacks the
    // separator.
    return SelectedFiles::itemPath(file);
}

// The message of an OVGuiUtils::openDocument result; empty when it has none.
QString openDocumentMessage(int result, bool ownProgramMessage)
{
    // A code without a case, such as 0, gives an empty string, which presentInViewer takes as
    // nothing to report.
    switch (result) {
    case 1:
        return QtGuiSelectedFilesTreeWidget::tr(
            "Brak aplikacji skojarzonej ze wskazanym typem pliku.\nPrezentacja nie zostanie wykonana.");
    case 2:
        return QtGuiSelectedFilesTreeWidget::tr(
            "Błąd podczas uruchamiania aplikacji skojarzonej ze wskazanym typem pliku.");
    case 3:
        return QtGuiSelectedFilesTreeWidget::tr(
            "Błąd podczas ustanawiania blokady pliku.\nPrezentacja nie zostanie wykonana.");
    // viewDocument asks for this message and onPresentDocAction does not, so code 6 stays silent
    // there.
    case 6:
        if (ownProgramMessage)
            return QtGuiSelectedFilesTreeWidget::tr(
                "Nie można otworzyć pliku, ponieważ domyślnym programem uruchomienia tego pliku jest "
                "Orvalis.\nNie mogą być otwarte dwie instancje programu równocześnie.");
        return QString();
    default:
        return QString();
    }
}

void presentInViewer(const QString &path, bool ownProgramMessage)
{
    const int result = OVGuiUtils::openDocument(path, nullptr, false, false, true);
    const QString message = openDocumentMessage(result, ownProgramMessage);
    if (!message.isEmpty())
        showOrvalisMessage(QMessageBox::Warning, message);
}

bool isSignatureOrTimestamp(const QTreeWidgetItem *item)
{
    return item->type() == ResultTree::SignatureItem || item->type() == ResultTree::TimeStampItem;
}

// The item itself or its nearest ancestor below the top level that `wanted`
// accepts; failing that, the first such child of a verification root (under
// its signature count item when that comes first).
template <class Wanted>
QTreeWidgetItem *resultItemFor(QTreeWidgetItem *start, Wanted wanted)
{
    // The test of item->parent() ends the walk before the top-level item, so `wanted` never sees
    // that one here. A selected detail line inside a signature's subtree therefore leads up to its
    // signature.
    for (QTreeWidgetItem *item = start; item && item->parent(); item = item->parent()) {
        if (wanted(item))
            return item;
    }
    // Also reached from a nested item when nothing on its way up was accepted. A top level of
    // another type, such as a file in the signing list, gives null, and the callers then do
    // nothing.
    QTreeWidgetItem *top = topLevelOf(start);
    if (top->type() != ResultTree::RootItem || top->childCount() == 0)
        return nullptr;
    QTreeWidgetItem *parent = top;
    if (top->child(0)->type() == ResultTree::SignatureCountItem)
        parent = top->child(0);
    // Just one level is searched, and the first match wins: with several signatures under the
    // root, the topmost is taken.
    for (int i = 0; i < parent->childCount(); ++i) {
        if (wanted(parent->child(i)))
            return parent->child(i);
    }
    return nullptr;
}

}  // namespace

// Picks the viewer by item type. Signed files, and .xades files in a signing list, open in
// DocumentViewDialog under the item's own path; other signing files go to the associated program
// under their output path. Items of further types open nothing.
void QtGuiSelectedFilesTreeWidget::viewDocument()
{
    const QList<QTreeWidgetItem *> selected = selectedItems();
    if (selected.isEmpty())
        return;
    QTreeWidgetItem *file = topLevelOf(selected.first());
    selectOnly(this, file);
    const bool xades = SelectedFiles::itemPath(file).endsWith(QLatin1String(".xades"), Qt::CaseInsensitive);
    if (file->type() == SelectedFiles::SignedFileItem ||
        (file->type() == SelectedFiles::SigningFileItem && xades)) {
        DocumentViewDialog dialog(nullptr);
        dialog.setFileName(SelectedFiles::itemPath(file));
        dialog.loadSignedFile();
        dialog.exec();
    } else if (file->type() == SelectedFiles::SigningFileItem) {
        // Before signing, outputPathOf falls back to the source document; after a successful run
        // it gives the file that was written.
        presentInViewer(outputPathOf(file), true);
    }
}

void QtGuiSelectedFilesTreeWidget::openDirectory()
{
    const QList<QTreeWidgetItem *> selected = selectedItems();
    if (selected.isEmpty())
        return;
    // The parent folder of the output is opened, not the file. The selection stays as it was,
    // unlike in the neighbouring slots.
    const QString folder = QFileInfo(outputPathOf(topLevelOf(selected.first()))).absolutePath();
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
        showOrvalisMessage(QMessageBox::Warning, tr("Nie udało się otworzyć katalogu zawierającego plik."));
}

// Starts from the item's own path and, for verification and countersigning, replaces it with a
// path from the stored task. Without a stored task the item's path is kept.
void QtGuiSelectedFilesTreeWidget::onPresentDocAction()
{
    const QList<QTreeWidgetItem *> selected = selectedItems();
    if (selected.isEmpty())
        return;
    QTreeWidgetItem *file = topLevelOf(selected.first());
    // The selection must be narrowed before the end of the slot, because viewDocument takes no
    // argument and reads the selection again.
    selectOnly(this, file);
    QString path = SelectedFiles::itemPath(file);
    if (path.isEmpty())
        return;
    const int action = guiCtx().currentAction;
    const QVariant stored = file->data(0, ResultTree::roleTaskParam);
    if ((action == ActionVerify || action == ActionUnprotectVerify || action == ActionContraSignature) &&
        stored.isValid()) {
        const auto task = stored.value<QSharedPointer<OVTaskParam>>();
        // A detached signature without its documents has nothing to present.
        if (!task || (!task->hasSameDocumentReference && task->existingProtectionType != 6 && task->detached &&
                      task->detachedDocuments.isEmpty())) {
            showOrvalisMessage(QMessageBox::Warning, tr("Wystąpił błąd podczas prezentacji dokumentu."));
            return;
        }
        // The order of the branches matters: a shared document reference or protection type 6 wins
        // over `detached`. The check above has ruled out an empty list for the detached case, so
        // first() is valid here.
        if (task->hasSameDocumentReference || task->existingProtectionType == 6)
            path = task->inputPath;
        else if (task->detached)
            path = task->detachedDocuments.first();
        else
            path = task->outputPath;
    }
    if (path.endsWith(QLatin1String(".xades"), Qt::CaseInsensitive))
        viewDocument();
    else
        presentInViewer(path, false);
}

// Shows a certificate in a dialog and writes nothing to disk. A signature's certificate is fetched
// through guiCtx(), while a timestamp's is already stored on its item.
void QtGuiSelectedFilesTreeWidget::onSaveCrtAction()
{
    const QList<QTreeWidgetItem *> selected = selectedItems();
    if (selected.isEmpty())
        return;
    QTreeWidgetItem *item = resultItemFor(selected.first(), isSignatureOrTimestamp);
    if (!item)
        return;
    selectOnly(this, item);
    if (item->type() == ResultTree::SignatureItem) {
        const auto object = item->data(0, ResultTree::roleSignature).value<OrvalisObject>();
        // An empty object, or a signature object without its data, asks the user to choose a
        // signature. An object of another kind ends the slot without a message.
        if (object.kind() != OrvalisObject::Signature || !object.signature()) {
            if (object.kind() == OrvalisObject::None || object.kind() == OrvalisObject::Signature)
                showOrvalisMessage(QMessageBox::Information,
                                   tr("Wybierz podpis, dla którego chcesz sprawdzić certyfikat."));
            return;
        }
        SignedCertificate *certificate = nullptr;
        const int result = guiCtx().getSenderCertificate(object.signature(), &certificate);
        // Both conditions are needed: a code of 10 or less with the pointer still null also ends
        // in the error message.
        if (result < 11 && certificate) {
            CertDialog dialog(certificate, nullptr);
            dialog.exec();
        } else {
            showOrvalisMessage(QMessageBox::Critical, tr("Błąd podczas pobierania certyfikatu"));
        }
        return;
    }
    const auto object = item->data(0, ResultTree::roleTimeStampCertificate).value<OrvalisObject>();
    // A timestamp item without a stored certificate opens no dialog and gives no message.
    if (SignedCertificate *certificate = object.certificate()) {
        CertDialog dialog(certificate, nullptr);
        dialog.exec();
    }
}

// Unlike onSaveCrtAction it accepts signature items alone, so a selected timestamp leads to an
// enclosing signature or to the first one under the root.
void QtGuiSelectedFilesTreeWidget::onSigAttrAction()
{
    const QList<QTreeWidgetItem *> selected = selectedItems();
    if (selected.isEmpty())
        return;
    QTreeWidgetItem *item = resultItemFor(
        selected.first(), [](const QTreeWidgetItem *candidate) { return candidate->type() == ResultTree::SignatureItem; });
    if (!item)
        return;
    selectOnly(this, item);
    if (SigInfo *signature = item->data(0, ResultTree::roleSignature).value<OrvalisObject>().signature()) {
        SignatureAttributesDialog dialog(nullptr);
        dialog.showAttributes(signature);
        dialog.exec();
    }
}

// Builds the report from two parts: the texts stored with the result, re-indented, and a summary
// composed here from the action, the result code and the task. The status passed to the dialog is
// worked out along with the summary.
void QtGuiSelectedFilesTreeWidget::onShowRaportAction()
{
    const QList<QTreeWidgetItem *> selected = selectedItems();
    if (selected.isEmpty())
        return;
    QTreeWidgetItem *file = topLevelOf(selected.first());
    selectOnly(this, file);
    // storeResult sets this role, so a file that has not been processed yet has no report.
    const QVariant storedTexts = file->data(0, SelectedFiles::roleResultTexts);
    if (!storedTexts.isValid())
        return;
    const auto texts = storedTexts.value<QSharedPointer<QString>>();
    // A null pointer and a text of blanks alone both become an empty report; the summary is still
    // shown.
    QString report = texts && !texts->trimmed().isEmpty() ? *texts : QString();
    report = reindentedReport(report);

    OrvGuiCtx &ctx = guiCtx();
    const QString path = SelectedFiles::itemPath(file);
    const QVariant storedCode = file->data(0, SelectedFiles::roleResultCode);
    QString summary;
    // 0 stands for success, 1 for a warning and 2 for an error. The 1 remains for an action
    // without a case and for a verification whose task is absent or has a status outside 1 to 4.
    int status = 1;
    switch (ctx.currentAction) {
    case ActionSign:
    case ActionProtect:
    case ActionAddSignature:
    case ActionTimestamp:
    case ActionContraSignature:
    case ActionLongForm:
    case ActionArchiveForm:
    case ActionSeal: {
        summary = QLatin1Char('\n') + path;
        status = 0;
        if (storedCode.isValid()) {
            const int code = storedCode.toInt();
            summary += QStringLiteral(" : ") + ctx.errorText(code);
            // The list shows every code outside 0 to 10 as an error; so does
            // the report: a skipped file (-1) as a warning.
            if (code > 10 || code < -1)
                status = 2;
            else if (code == -1)
                status = 1;
        }
        break;
    }
    case ActionVerify:
    case ActionUnprotectVerify: {
        summary = QLatin1Char('\n') + tr("Plik z podpisem") + QStringLiteral(" : ") + path;
        if (storedCode.isValid() && storedCode.toInt() > 10) {
            summary += QStringLiteral(" : ") + ctx.errorText(storedCode.toInt());
            status = 2;
            // Leaves the outer switch, so a failed verification lists no signed documents.
            break;
        }
        const auto task = file->data(0, ResultTree::roleTaskParam).value<QSharedPointer<OVTaskParam>>();
        if (!task)
            break;
        const QString lead = QStringLiteral("\n - ");
        // The lowest status speaks for the whole file: one signature with status 2 among others
        // with status 4 makes the report an error. The breaks here leave the inner switch alone,
        // so the document list still follows.
        switch (task->lowestStatus) {
        case 1:
            status = 2;
            summary += lead + tr("Brak możliwości przystąpienia do weryfikacji co najmniej jednego z podpisów.");
            break;
        case 2:
            status = 2;
            summary += lead + tr("Co najmniej jeden z podpisów został zweryfikowany negatywnie.");
            break;
        case 3:
            status = 1;
            summary += lead + tr("Co najmniej jeden z podpisów został zweryfikowany niekompletnie.");
            break;
        case 4:
            status = 0;
            summary += lead + tr("Wszystkie podpisy zostały zweryfikowane poprawnie.");
            break;
        default:
            break;
        }
        // With protection type 4, signature type 1 and two detached documents, three paths are
        // listed: the output first, then the two. Another signature type than 1 or 3 lists the
        // detached documents alone.
        QStringList documents;
        if (task->existingProtectionType == 6) {
            documents << task->inputPath;
        } else if (task->existingProtectionType == 4) {
            if (task->signatureType == 1)
                documents << task->outputPath;
            else if (task->signatureType == 3)
                documents << task->inputPath;
            documents << task->detachedDocuments;
        } else {
            documents << task->outputPath;
        }
        summary += QLatin1Char('\n') + tr("Podpisane dokumenty") + QStringLiteral(" :\n");
        for (const QString &document : documents)
            summary += QStringLiteral(" - ") + document + QLatin1Char('\n');
        break;
    }
    default:
        break;
    }

    RaportDialog dialog(nullptr);
    dialog.setStatus(status);
    // trimmed() removes the line break that opens the summary and the one that closes its document
    // list.
    dialog.appendText(report.trimmed());
    dialog.appendText(summary.trimmed());
    dialog.exec();
}

void QtGuiSelectedFilesTreeWidget::onCreatePdfRaportAction(PdfRaportGenerator::DocumentType documentType)
{
    const QList<QTreeWidgetItem *> selected = selectedItems();
    if (selected.isEmpty())
        return;
    PdfRaportGenerator generator(documentType);
    generator.title = tr("Raport z weryfikacji podpisu elektronicznego");
    // The HTML is built before a file name is asked for; cancelling the dialog discards it
    // together with the local generator.
    generator.generateHtml(topLevelOf(selected.first()));
    // The time is written with a hyphen because Windows file names cannot hold a colon. It goes
    // down to minutes, so two reports within one minute get the same suggested name.
    const QString suggested = OVGuiUtils::documentsDir() + QDir::separator() +
                              QStringLiteral("raport-orvalis-weryfikacja-") +
                              QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy-HH-mm")) +
                              QStringLiteral(".pdf");
    const QString filters = tr("PDF (*.pdf)") + QStringLiteral(";;") + tr("Wszystkie pliki (*.*)");
    const QString chosen = QFileDialog::getSaveFileName(this, tr("Zapisz plik"), suggested, filters, nullptr,
                                                        OVGuiUtils::fileDialogOptions());
    if (!chosen.isEmpty())
        generator.createPdf(chosen, true);
}
