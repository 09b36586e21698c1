// The file list's result slots: a finished file's status icon, result line,
// result roles and the subtree its task prepared.

#include <QBrush>
#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QSharedPointer>
#include <QVariant>

#include "src/qtgui/guiaction.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovevents.h"
#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/ovtaskparam.h"
#include "src/qtgui/qtguiselectedfilesitems.h"
#include "src/qtgui/qtguiselectedfilestreewidget.h"
#include "src/qtgui/resulttree.h"

namespace {

// Turns a finished task's OVResultEvent into what the list shows. appendResult completes an entry
// that is already listed, while the other three slots add a top-level entry: setResult and
// setCounterSignatureResult use the item the task prepared, and setResultCreateItem builds its
// own. All four pass through storeResult, whose roles onShowRaportAction reads later. The wording
// comes from two tables that pair a success and an error prefix for each action, kept as
// untranslated literals and translated when a line is built. An action without wording has a pair
// of null pointers.
struct Prefixes {
    const char *success;
    const char *error;
};

// The context name must equal the one in the QT_TRANSLATE_NOOP marks below, or the lookup finds no
// translation and returns the Polish source text. A null prefix becomes an empty string, leaving
// just the path or the error text in the line.
QString translated(const char *text)
{
    return text ? QCoreApplication::translate("QtGuiSelectedFilesTreeWidget", text) : QString();
}

// The result line's prefixes in an action dialog.
Prefixes actionPrefixes(int action)
{
    // outputPathOf finds the path again by the ": \n" at the end of a success prefix. Anyone
    // changing that ending, here or in a translation, has to keep the two in step.
    switch (action) {
    case ActionSign:
        return {QT_TRANSLATE_NOOP("QtGuiSelectedFilesTreeWidget", "Podpis został zapisany w pliku: \n"),
                QT_TRANSLATE_NOOP("QtGuiSelectedFilesTreeWidget", "Błąd wykonania podpisu: ")};
    case ActionProtect:
        return {QT_TRANSLATE_NOOP("QtGuiSelectedFilesTreeWidget", "Zabezpieczony dokument został zapisany w pliku: \n"),
                QT_TRANSLATE_NOOP("QtGuiSelectedFilesTreeWidget", "Błąd zabezpieczenia: ")};
    case ActionAddSignature:
        return {QT_TRANSLATE_NOOP("QtGuiSelectedFilesTreeWidget", "Podpis został zapisany w pliku: \n"),
                QT_TRANSLATE_NOOP("QtGuiSelectedFilesTreeWidget", "Błąd dodania podpisu: ")};
    case ActionTimestamp:
        return {QT_TRANSLATE_NOOP("QtGuiSelectedFilesTreeWidget", "Znacznik czasu został zapisany w pliku: "),
                QT_TRANSLATE_NOOP("QtGuiSelectedFilesTreeWidget", "Błąd znakowania czasem: ")};
    case ActionContraSignature:
        return {QT_TRANSLATE_NOOP("QtGuiSelectedFilesTreeWidget", "Kontrpodpisy zostały zapisane w pliku: "),
                QT_TRANSLATE_NOOP("QtGuiSelectedFilesTreeWidget", "Błąd dodania kontrpodpisu: ")};
    case ActionLongForm:
        return {QT_TRANSLATE_NOOP("QtGuiSelectedFilesTreeWidget", "Postać LONG została zapisana w pliku: "),
                QT_TRANSLATE_NOOP("QtGuiSelectedFilesTreeWidget", "Błąd tworzenia postaci LONG: ")};
    case ActionArchiveForm:
        return {QT_TRANSLATE_NOOP("QtGuiSelectedFilesTreeWidget", "Postać archiwalna została zapisana w pliku: "),
                QT_TRANSLATE_NOOP("QtGuiSelectedFilesTreeWidget", "Błąd tworzenia postaci archiwalnej: ")};
    case ActionSeal:
        return {QT_TRANSLATE_NOOP("QtGuiSelectedFilesTreeWidget", "Pieczęć została zapisana w pliku: \n"),
                QT_TRANSLATE_NOOP("QtGuiSelectedFilesTreeWidget", "Błąd wykonania pieczęci: ")};
    default:
        return {nullptr, nullptr};
    }
}

// The result line's prefixes on the long-term form result page.
Prefixes conversionPrefixes(int action)
{
    // The errors for the LONG and archive forms are whole sentences, because setResultCreateItem
    // adds no error text and at most appends a remark about the format.
    switch (action) {
    case ActionSign:
    case ActionAddSignature:
        return {QT_TRANSLATE_NOOP("QtGuiSelectedFilesTreeWidget", "Podpis został zapisany w pliku: \n"),
                QT_TRANSLATE_NOOP("QtGuiSelectedFilesTreeWidget", "Błąd wykonania podpisu: ")};
    case ActionProtect:
        return {QT_TRANSLATE_NOOP("QtGuiSelectedFilesTreeWidget", "Zabezpieczony dokument został zapisany w pliku: \n"),
                QT_TRANSLATE_NOOP("QtGuiSelectedFilesTreeWidget", "Błąd zabezpieczenia: ")};
    case ActionTimestamp:
        return {QT_TRANSLATE_NOOP("QtGuiSelectedFilesTreeWidget", "Znacznik czasu został zapisany w pliku: \n"),
                QT_TRANSLATE_NOOP("QtGuiSelectedFilesTreeWidget", "Błąd znakowania czasem: ")};
    case ActionContraSignature:
        return {QT_TRANSLATE_NOOP("QtGuiSelectedFilesTreeWidget", "Kontrpodpisy zostały zapisane w pliku: \n"),
                QT_TRANSLATE_NOOP("QtGuiSelectedFilesTreeWidget", "Błąd dodania kontrpodpisu: ")};
    case ActionLongForm:
        return {QT_TRANSLATE_NOOP("QtGuiSelectedFilesTreeWidget", "Postać LONG została zapisana w pliku: \n"),
                QT_TRANSLATE_NOOP("QtGuiSelectedFilesTreeWidget", "Błąd tworzenia postaci LONG.")};
    case ActionArchiveForm:
        return {QT_TRANSLATE_NOOP("QtGuiSelectedFilesTreeWidget", "Postać archiwalna została zapisana w pliku: \n"),
                QT_TRANSLATE_NOOP("QtGuiSelectedFilesTreeWidget", "Błąd tworzenia postaci archiwalnej.")};
    default:
        return {nullptr, nullptr};
    }
}

// Engine success codes are 0 to 10; the program's negative codes are errors.
bool isSuccess(int code) { return static_cast<unsigned>(code) <= 10; }

void storeResult(QTreeWidgetItem *item, const OVResultEvent &event)
{
    // Entry 0 is the task's main result; appendResult looks at entry 1 separately.
    item->setData(0, SelectedFiles::roleResultCode, event.resultCode(0));
    // onShowRaportAction reads this back as QSharedPointer<QString>. The stored type has to stay
    // the same, since QVariant::value() gives a null pointer for a type it cannot convert and the
    // report would come out empty.
    item->setData(0, SelectedFiles::roleResultTexts, QVariant::fromValue(event.allResultTexts()));
}

// Light grey behind a file whose result brought a prepared subtree.
const QColor kResultBackground(235, 235, 235);

}  // namespace

// Looks up the entry by the task's input path alone, whereas appendResult tries two other paths
// first. Without an event or a task the answer is null.
QTreeWidgetItem *QtGuiSelectedFilesTreeWidget::findResultItem(OVResultEvent *event)
{
    if (!event || !event->taskParam)
        return nullptr;
    return SelectedFiles::findItem(this, event->taskParam->inputPath);
}

// Finds the listed file the result belongs to, then sets its icon, adds the result line, stores
// the result and finally hangs the prepared subtree below it. A result whose file is no longer
// listed is dropped.
void QtGuiSelectedFilesTreeWidget::appendResult(OVResultEvent *actionResult)
{
    if (!actionResult)
        return;
    QString name;
    if (const QSharedPointer<OVTaskParam> &task = actionResult->taskParam) {
        // The first path that is not empty names the entry. The input path comes last, so it
        // counts just when the task has neither a chosen path nor a document source.
        for (const QString *candidate : {&task->chosenInputPath, &task->documentSourcePath, &task->inputPath}) {
            if (!candidate->isEmpty()) {
                name = *candidate;
                break;
            }
        }
    }
    QTreeWidgetItem *file = SelectedFiles::findItem(this, name);
    if (!file)
        return;
    const int code = actionResult->resultCode(0);
    // For this code the entry leaves the list: deleting the item takes it and its children out of
    // the tree. setResultCreateItem likewise shows nothing for it.
    if (code == 208) {
        delete file;
        return;
    }
    OrvGuiCtx &ctx = guiCtx();
    const Prefixes prefixes = actionPrefixes(ctx.currentAction);
    QString line;
    // isSuccess compares as unsigned, so -1 turns into a very large number and lands in the error
    // branch along with 11 and above.
    if (isSuccess(code)) {
        file->setIcon(0, successIcon);
        // Shown, and read back by viewDocument and openDirectory, in the
        // platform's own separators.
        line = translated(prefixes.success) + QDir::toNativeSeparators(actionResult->taskParam->outputPath);
        bool notFound = true;
        // Entry 1, when present, is the attempt to extend the signature's form. Its failure does
        // not undo the success: the icon stays, and the warning is added on new lines so that
        // outputPathOf can still cut the path at the first line break.
        const OVTaskResult extension = actionResult->resultAt(1, &notFound);
        if (!notFound && !isSuccess(extension.code)) {
            line += QLatin1Char('\n') + tr("Uwaga!") + QLatin1Char('\n') +
                    tr("  Nie udało się rozszerzyć formy podpisu do postaci ") +
                    (extension.actionType == ActionLongForm ? tr("LONG.") : tr("archiwalnej.")) + QLatin1Char('\n') +
                    tr("  Utworzony podpis został oznakowany czasem, ale nie zawiera dodatkowych informacji o "
                       "unieważnieniach.");
        }
    } else {
        file->setIcon(0, errorIcon);
        line = translated(prefixes.error) + ctx.errorText(code);
    }
    // Naming `file` as the parent appends the line and hands over its ownership. It is created
    // before the prepared subtree is added and so stands above it.
    new QTreeWidgetItem(file, QStringList(line), SelectedFiles::PlainItem);
    file->setExpanded(true);
    storeResult(file, *actionResult);
    if (QTreeWidgetItem *prepared = actionResult->resultItem) {
        // From here on the file item owns the subtree and deletes it with itself.
        file->addChild(prepared);
        file->setBackground(0, QBrush(kResultBackground));
        file->setExpanded(true);
    }
}

// Makes the prepared item itself the list entry, with an icon taken from the lowest signature
// status in its task. Without a prepared item nothing is shown.
void QtGuiSelectedFilesTreeWidget::setResult(OVResultEvent *actionResult)
{
    if (!actionResult || !actionResult->resultItem)
        return;
    QTreeWidgetItem *item = actionResult->resultItem;
    storeResult(item, *actionResult);
    const auto task = item->data(0, ResultTree::roleTaskParam).value<QSharedPointer<OVTaskParam>>();
    // A missing task counts as 0, which gives the red icon like 1 and 2; just 4 is green and 3
    // yellow.
    const int status = task ? task->lowestStatus : 0;
    const char *icon = status == 4   ? ":/images/images/doc_green.png"
                       : status == 3 ? ":/images/images/doc_yellow.png"
                                     : ":/images/images/doc_red.png";
    item->setIcon(0, QIcon(QString::fromLatin1(icon)));
    if (actionResult->taskParam) {
        // A bare result line (a document skipped at the user's request) says
        // why under the file's name.
        if (item->type() == SelectedFiles::PlainItem && item->childCount() == 0 && !item->text(0).isEmpty())
            new QTreeWidgetItem(item, QStringList(item->text(0)), SelectedFiles::PlainItem);
        // Replaces the item's text, so the reason has to be copied to the child line before this.
        item->setText(0, actionResult->taskParam->inputPath);
    }
    addTopLevelItem(item);
    item->setExpanded(true);
    // The first entry is selected, not the new one. It is sure to exist, as an item has just been
    // added.
    topLevelItem(0)->setSelected(true);
    viewport()->update();
}

// Adds the prepared item as an entry with its own result line. The prefixes are written out here
// instead of coming from the tables, so the wording does not depend on the current action.
void QtGuiSelectedFilesTreeWidget::setCounterSignatureResult(OVResultEvent *actionResult)
{
    if (!actionResult || !actionResult->resultItem)
        return;
    QTreeWidgetItem *item = actionResult->resultItem;
    storeResult(item, *actionResult);
    item->setSizeHint(0, QSize(0, 32));
    const int code = actionResult->resultCode(0);
    QString line;
    // The same test as isSuccess, turned round: 0 to 10 go to the other branch, and negative codes
    // count as errors.
    if (static_cast<unsigned>(code) > 10) {
        item->setIcon(0, errorIcon);
        line = tr("Błąd dodania kontrpodpisu: ") + guiCtx().errorText(code);
    } else {
        item->setIcon(0, successIcon);
        line = tr("Kontrpodpisy zostały zapisane w pliku: \n") +
               (actionResult->taskParam ? actionResult->taskParam->outputPath : QString());
    }
    new QTreeWidgetItem(item, QStringList(line), SelectedFiles::PlainItem);
    addTopLevelItem(item);
    item->setExpanded(true);
    topLevelItem(0)->setSelected(true);
    viewport()->update();
}

// Shows a result for which no entry is looked up: each call creates a new one. It also copes with
// a missing task, which leaves the name empty and puts a placeholder text where the path would
// stand.
void QtGuiSelectedFilesTreeWidget::setResultCreateItem(OVResultEvent *actionResult)
{
    if (!actionResult)
        return;
    const QSharedPointer<OVTaskParam> &task = actionResult->taskParam;
    const int code = actionResult->resultCode(0);
    if (code == 208)
        return;
    auto *item = new QTreeWidgetItem(QStringList(task ? task->inputPath : QString()), SelectedFiles::PlainItem);
    const int action = guiCtx().currentAction;
    const Prefixes prefixes = conversionPrefixes(action);
    QString line;
    if (isSuccess(code)) {
        item->setIcon(0, successIcon);
        line = translated(prefixes.success) + (task ? task->outputPath : tr("nazwa pliku nieznana"));
    } else {
        item->setIcon(0, errorIcon);
        line = translated(prefixes.error);
        // Just this code, and just for these two actions, names the signature format the function
        // is not available for. The remark starts with a blank because it follows the full stop of
        // the error prefix.
        if ((action == ActionLongForm || action == ActionArchiveForm) && code == 137) {
            QString format;
            if (task)
                OVGuiUtils::signatureFormatName(task->existingProtectionType, format);
            line += tr(" Funkcjonalność niedostępna dla formatu: ") + format + QLatin1Char('.');
        }
    }
    new QTreeWidgetItem(item, QStringList(line), SelectedFiles::PlainItem);
    item->setExpanded(true);
    storeResult(item, *actionResult);
    if (QTreeWidgetItem *prepared = actionResult->resultItem) {
        item->addChild(prepared);
        item->setBackground(0, QBrush(kResultBackground));
    }
    addTopLevelItem(item);
    // Expansion is kept by the view, so it takes effect once the item is in the list.
    item->setExpanded(true);
    topLevelItem(0)->setSelected(true);
    viewport()->update();
}
