// Results in the file list: the result lines and icons of each kind of
// run, the processing report's status and texts, and the actions on a
// selected file (documents on a test desktop, folders, certificates).

#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QPixmap>
#include <QTextEdit>
#include <QTest>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "src/base/api/orvapi.h"
#include "src/engine/siginfo.h"
#include "src/qtgui/certdialog.h"
#include "src/qtgui/signatureattributesdialog.h"
#include "src/qtgui/guiaction.h"
#include "src/qtgui/orvalisobject.h"
#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/ovevents.h"
#include "src/qtgui/ovtaskparam.h"
#include "src/qtgui/qtguiselectedfilesitems.h"
#include "src/qtgui/resulttree.h"
#include "src/qtgui/tests/filelisttest.h"
#include "src/qtgui/tests/modalanswerer.h"
#include "src/qtgui/tests/testdesktop.h"
#include "src/qtgui/tests/urlcatcher.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/not_regular_file.h"
#include "testsupport/run_command.h"

namespace {

// The picture of `resource` as the list draws its status icons.
QImage statusPicture(const char *resource)
{
    // The images are compared as a whole, so size and smoothing must match what the list uses;
    // another transformation mode would change pixels and fail the comparison.
    return QPixmap(QString::fromLatin1(resource))
        .scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .toImage();
}

// Asks for 16 by 16 pixels, the size statusPicture() scales to.
QImage iconPicture(const QTreeWidgetItem *item) { return item->icon(0).pixmap(16, 16).toImage(); }

const char kOk[] = ":/images/images/ok-48.png";
const char kError[] = ":/images/images/error-48.png";

// A result event for the file `input` whose task wrote `output`.
struct Result {
    // The first result takes its action from guiCtx() at this moment, so the current action has to
    // be set before a Result is built. Further results can be added to the event afterwards, and a
    // prepared item is attached by the tests that need one.
    Result(const QString &input, int code, const QString &output = QString())
    {
        event.taskParam = QSharedPointer<OVTaskParam>::create();
        event.taskParam->inputPath = input;
        event.taskParam->outputPath = output;
        event.addResult(code, QStringLiteral("<r>text</r>"), guiCtx().currentAction, false);
    }
    OVResultEvent event;
};

class ResultList : public FileListTest {
protected:
    // A list for `action` holding `path`.
    QtGuiSelectedFilesTreeWidget &listWith(int action, const QString &path)
    {
        QtGuiSelectedFilesTreeWidget &tree = makeList(action);
        tree.addFiles({path}, true);
        return tree;
    }

    // Expected lines are put together from the context's own texts, so these tests check where an
    // error text appears and not how it is worded.
    QString errorText(int code) { return guiCtx().errorText(code); }
};

// Codes 0 and 10 count as success and give the saved-to line with the output path; 11, 56 and the
// negative codes give the action's error line with the error text. After signing and sealing the
// path starts on a new line, after timestamping and LONG it stays on the same one, and a
// successful verification shows the path alone.
TEST_F(ResultList, ActionResultLinesAndIcons)
{
    const QString input = file("a.pdf");
    const QString output = testfiles::q(dir.file("out/a.pdf.sig"));
    const struct {
        int action;
        int code;
        QString line;
        const char *icon;
    } cases[] = {
        {ActionSign, 0, QString::fromUtf8("Podpis został zapisany w pliku: \n") + output, kOk},
        {ActionSeal, 10, QString::fromUtf8("Pieczęć została zapisana w pliku: \n") + output, kOk},
        {ActionTimestamp, 0, QString::fromUtf8("Znacznik czasu został zapisany w pliku: ") + output, kOk},
        {ActionLongForm, 0, QString::fromUtf8("Postać LONG została zapisana w pliku: ") + output, kOk},
        {ActionVerify, 0, output, kOk},
        {ActionSign, 56, QString::fromUtf8("Błąd wykonania podpisu: ") + errorText(56), kError},
        {ActionProtect, -5, QString::fromUtf8("Błąd zabezpieczenia: ") + errorText(-5), kError},
        {ActionAddSignature, -1, QString::fromUtf8("Błąd dodania podpisu: ") + errorText(-1), kError},
        {ActionArchiveForm, 11, QString::fromUtf8("Błąd tworzenia postaci archiwalnej: ") + errorText(11), kError},
    };
    for (const auto &c : cases) {
        QtGuiSelectedFilesTreeWidget &tree = listWith(c.action, input);
        Result result(input, c.code, output);
        tree.appendResult(&result.event);
        // The result belongs to the file's existing item: its line becomes a child of type 0,
        // while icon, code and full text are kept on the file's item itself, where the report
        // later finds them.
        QTreeWidgetItem *item = tree.topLevelItem(0);
        ASSERT_EQ(item->childCount(), 1) << c.action << " " << c.code;
        EXPECT_EQ(item->child(0)->text(0), c.line) << c.action << " " << c.code;
        EXPECT_EQ(item->child(0)->type(), 0);
        EXPECT_EQ(iconPicture(item), statusPicture(c.icon)) << c.action << " " << c.code;
        EXPECT_EQ(item->data(0, SelectedFiles::roleResultCode).toInt(), c.code);
        const auto texts = item->data(0, SelectedFiles::roleResultTexts).value<QSharedPointer<QString>>();
        ASSERT_TRUE(texts);
        EXPECT_EQ(*texts, "<r>text</r>");
        EXPECT_TRUE(item->isExpanded());
    }
}

// An event can carry two results, the signing and a following form extension. If the second fails,
// the file still counts as signed, and the warning is appended to the same line. ActionLongForm
// puts "LONG." into the warning; the two other failing actions tried here give "archiwalnej.". A
// second code of 0 adds nothing.
TEST_F(ResultList, FailedFormExtensionWarnsUnderTheSuccessLine)
{
    const QString input = file("a.pdf"), output = input + ".sig";
    const QString lead = QString::fromUtf8("Podpis został zapisany w pliku: \n") + output;
    const QString warning = QString::fromUtf8("\nUwaga!\n  Nie udało się rozszerzyć formy podpisu do postaci %1\n"
                                              "  Utworzony podpis został oznakowany czasem, ale nie zawiera "
                                              "dodatkowych informacji o unieważnieniach.");
    const struct {
        int secondCode;
        int secondAction;
        QString line;
    } cases[] = {
        {56, ActionLongForm, lead + warning.arg("LONG.")},
        {-20, ActionArchiveForm, lead + warning.arg(QString::fromUtf8("archiwalnej."))},
        {56, ActionSign, lead + warning.arg(QString::fromUtf8("archiwalnej."))},
        {0, ActionLongForm, lead},
    };
    for (const auto &c : cases) {
        QtGuiSelectedFilesTreeWidget &tree = listWith(ActionSign, input);
        Result result(input, 0, output);
        result.event.addResult(c.secondCode, QString(), c.secondAction, false);
        tree.appendResult(&result.event);
        EXPECT_EQ(tree.topLevelItem(0)->child(0)->text(0), c.line) << c.secondCode << " " << c.secondAction;
    }
}

TEST_F(ResultList, ResultFindsItsFileRemovesOn208AndTakesThePreparedItem)
{
    const QString a = file("a.txt"), b = file("b.txt"), copy = file("copy/a.txt");
    QtGuiSelectedFilesTreeWidget &tree = makeList(ActionSign);
    tree.addFiles({a, b}, true);

    // Unknown name: nothing changes.
    Result unknown(file("other.txt"), 0);
    tree.appendResult(&unknown.event);
    EXPECT_EQ(tree.topLevelItem(0)->childCount() + tree.topLevelItem(1)->childCount(), 0);

    // The name the user chose counts before the copy the task read.
    Result chosen(copy, 56);
    // The task read a copy whose name, a.txt, matches the first file in the list, yet the result
    // must land on b.txt because that is the chosen path.
    chosen.event.taskParam->chosenInputPath = b;
    chosen.event.resultItem = new QTreeWidgetItem(QStringList("details"), 0);
    tree.appendResult(&chosen.event);
    QTreeWidgetItem *second = tree.topLevelItem(1);
    // The error line comes first, then the prepared item, which from here on belongs to the tree.
    ASSERT_EQ(second->childCount(), 2);
    EXPECT_EQ(second->child(1)->text(0), "details");
    EXPECT_EQ(second->background(0).color(), QColor(235, 235, 235));
    // The copy's path is not in the list, so this lookup gives null for the same event that
    // appendResult() has just placed.
    EXPECT_EQ(tree.findResultItem(&chosen.event), nullptr);  // by inputPath alone
    EXPECT_EQ(tree.findResultItem(&unknown.event), nullptr);

    // Code 208 takes the file out of the list instead of adding a result line, which leaves b.txt
    // alone.
    Result removed(a, 208);
    EXPECT_EQ(tree.findResultItem(&removed.event), tree.topLevelItem(0));
    tree.appendResult(&removed.event);
    EXPECT_EQ(topTexts(), QStringList({b}));

    // An event with no task record names no file and must leave the list as it is.
    OVResultEvent withoutTask;
    tree.appendResult(&withoutTask);
    EXPECT_EQ(tree.topLevelItemCount(), 1);
}

// Only 4 is green and only 3 is yellow; the other values tried are red, including 5, so a higher
// number is not simply a better one. An item with no task record is red as well.
TEST_F(ResultList, VerificationRootIconFollowsTheLowestStatus)
{
    const struct {
        int lowestStatus;  // 0: no task record on the item
        const char *icon;
    } cases[] = {
        {4, ":/images/images/doc_green.png"}, {3, ":/images/images/doc_yellow.png"},
        {2, ":/images/images/doc_red.png"},   {1, ":/images/images/doc_red.png"},
        {5, ":/images/images/doc_red.png"},   {0, ":/images/images/doc_red.png"},
    };
    const QString input = file("signed.sig");
    for (const auto &c : cases) {
        QtGuiSelectedFilesTreeWidget &tree = makeList(ActionVerify);
        Result result(input, 0);
        auto *root = new QTreeWidgetItem(QStringList("root"), ResultTree::RootItem);
        if (c.lowestStatus) {
            auto task = QSharedPointer<OVTaskParam>::create();
            task->lowestStatus = c.lowestStatus;
            root->setData(0, ResultTree::roleTaskParam, QVariant::fromValue(task));
        }
        // setResult() puts this very item into the tree, which then owns it, and replaces its
        // "root" text with the path of the verified file.
        result.event.resultItem = root;
        tree.setResult(&result.event);
        ASSERT_EQ(tree.topLevelItemCount(), 1);
        EXPECT_EQ(root->text(0), input);
        // Both sides go through QIcon at the same size, so any scaling is the same for the two
        // images.
        EXPECT_EQ(root->icon(0).pixmap(24, 24).toImage(),
                  QIcon(QString::fromLatin1(c.icon)).pixmap(24, 24).toImage())
            << c.lowestStatus;
        EXPECT_TRUE(root->isSelected());
        EXPECT_EQ(root->data(0, SelectedFiles::roleResultCode).toInt(), 0);
    }
    // Without a prepared item nothing is shown.
    QtGuiSelectedFilesTreeWidget &tree = makeList(ActionVerify);
    Result empty(input, 0);
    tree.setResult(&empty.event);
    tree.setCounterSignatureResult(&empty.event);
    EXPECT_EQ(tree.topLevelItemCount(), 0);
}

TEST_F(ResultList, CountersignatureAndConversionLines)
{
    const QString input = file("signed.sig"), output = input + ".rpr";
    {
        QtGuiSelectedFilesTreeWidget &tree = makeList(ActionContraSignature);
        // Both events name the same file, but each brings its own root item, so the list ends up
        // with two rows in the order of the calls.
        for (int code : {0, -1}) {
            Result result(input, code, output);
            result.event.resultItem = new QTreeWidgetItem(QStringList(input), ResultTree::RootItem);
            tree.setCounterSignatureResult(&result.event);
        }
        ASSERT_EQ(tree.topLevelItemCount(), 2);
        EXPECT_EQ(tree.topLevelItem(0)->child(0)->text(0),
                  QString::fromUtf8("Kontrpodpisy zostały zapisane w pliku: \n") + output);
        EXPECT_EQ(iconPicture(tree.topLevelItem(0)), statusPicture(kOk));
        EXPECT_EQ(tree.topLevelItem(1)->child(0)->text(0),
                  QString::fromUtf8("Błąd dodania kontrpodpisu: ") + errorText(-1));
        EXPECT_EQ(iconPicture(tree.topLevelItem(1)), statusPicture(kError));
        EXPECT_EQ(tree.topLevelItem(1)->sizeHint(0).height(), 32);
    }

    QtGuiSelectedFilesTreeWidget &tree = makeList(ActionLongForm);
    // Code 208 must not create a row here, just as it removes an existing one in appendResult().
    Result dropped(input, 208);
    tree.setResultCreateItem(&dropped.event);
    EXPECT_EQ(tree.topLevelItemCount(), 0);

    Result notForPdf(input, 137);
    // With code 137 and protection type 6 the line gives the format as the reason, instead of the
    // general LONG error that the next event gets.
    notForPdf.event.taskParam->existingProtectionType = 6;
    notForPdf.event.resultItem = new QTreeWidgetItem(QStringList("details"), 0);
    tree.setResultCreateItem(&notForPdf.event);
    OVResultEvent withoutTask;
    tree.setResultCreateItem(&withoutTask);  // code -20
    // The same list goes on under another action. It is switched before the Result is built, so
    // the third row speaks of the archival form while the first two keep their LONG texts.
    guiCtx().currentAction = ActionArchiveForm;
    Result done(input, 0, output);
    tree.setResultCreateItem(&done.event);

    ASSERT_EQ(tree.topLevelItemCount(), 3);
    QTreeWidgetItem *first = tree.topLevelItem(0);
    EXPECT_EQ(first->text(0), input);
    EXPECT_EQ(first->child(0)->text(0),
              QString::fromUtf8("Błąd tworzenia postaci LONG. Funkcjonalność niedostępna dla formatu: PAdES."));
    EXPECT_EQ(first->child(1)->text(0), "details");
    EXPECT_EQ(first->background(0).color(), QColor(235, 235, 235));
    // With no task record there is no path to show, but the failure still gets a row with an empty
    // name and an error line.
    EXPECT_EQ(tree.topLevelItem(1)->text(0), QString());
    EXPECT_EQ(tree.topLevelItem(1)->child(0)->text(0), QString::fromUtf8("Błąd tworzenia postaci LONG."));
    EXPECT_EQ(tree.topLevelItem(2)->child(0)->text(0),
              QString::fromUtf8("Postać archiwalna została zapisana w pliku: \n") + output);
    // Rows added later do not take the selection away from the first one.
    EXPECT_TRUE(first->isSelected());
}

// What the report dialog showed: its status picture and its text.
struct ShownReport {
    QImage picture;
    QString text;
    // Stays 0 when no dialog opened, which the empty picture and text alone would not tell apart
    // from a dialog without these widgets.
    int shown = 0;
};

ShownReport showReport(QtGuiSelectedFilesTreeWidget &tree)
{
    ShownReport report;
    // onShowRaportAction() does not return while its dialog is open, so the answerer must exist
    // before the call. It reads the widgets while the dialog is alive and then rejects it, which
    // lets the call return.
    ModalAnswerer answerer([&](QDialog &dialog) {
        ++report.shown;
        if (auto *label = dialog.findChild<QLabel *>("labelIcon"))
            report.picture = label->pixmap(Qt::ReturnByValue).toImage();
        if (auto *text = dialog.findChild<QTextEdit *>("textEdit"))
            report.text = text->toPlainText();
        dialog.reject();
    });
    // The report is about the selected file, so the first item is made the only selection,
    // whatever the test did before.
    tree.clearSelection();
    tree.topLevelItem(0)->setSelected(true);
    tree.onShowRaportAction();
    return report;
}

QImage reportPicture(const char *name)
{
    // Left at full size, because the dialog's label shows the picture unscaled, unlike the list's
    // 16-pixel icons.
    return QPixmap(QStringLiteral(":/images/images/") + QString::fromLatin1(name)).toImage();
}

// Codes 0 and 10 give the good picture. Of the failures, -1, the code for a document skipped at
// the user's request, gives a warning, and the others tried give an error.
TEST_F(ResultList, ReportStatusOfASigningRunCountsEveryFailureAsOne)
{
    const QString input = file("a.txt");
    const struct {
        int code;
        const char *picture;
    } cases[] = {
        {0, "raport-ok.png"},    {10, "raport-ok.png"},        {11, "raport-error.png"},
        {-1, "raport-warning.png"}, {-5, "raport-error.png"}, {-20, "raport-error.png"},
    };
    for (const auto &c : cases) {
        QtGuiSelectedFilesTreeWidget &tree = listWith(ActionSign, input);
        Result result(input, c.code, input + ".sig");
        tree.appendResult(&result.event);
        const ShownReport report = showReport(tree);
        ASSERT_EQ(report.shown, 1) << c.code;
        EXPECT_EQ(report.picture, reportPicture(c.picture)) << c.code;
        // Some error texts end in a space, such as the one for -5, and the report's text does not,
        // so the expected ending is trimmed. Only the ending is compared because the stored result
        // text comes before it.
        EXPECT_TRUE(report.text.endsWith((input + " : " + errorText(c.code)).trimmed())) << report.text.toStdString();
    }
}

// Well-formed XML is shown with a declaration and four spaces of indent, and the blanks between
// its elements are dropped. Text that does not parse, such as the report with an unclosed step, is
// shown as stored, and text made only of white space shows as nothing.
TEST_F(ResultList, ReportTextIsReindentedWhenItIsXml)
{
    const QString input = file("a.txt");
    const struct {
        const char *stored;
        const char *shown;
    } cases[] = {
        {"<report><step>one</step>  <step>two</step></report>",
         "<?xml version=\"1.0\"?>\n<report>\n    <step>one</step>\n    <step>two</step>\n</report>"},
        {"<report><step>one</report>", "<report><step>one</report>"},
        {"plain words, not XML", "plain words, not XML"},
        {"   \n ", ""},
    };
    for (const auto &c : cases) {
        QtGuiSelectedFilesTreeWidget &tree = makeList(ActionSign);
        tree.addFiles({input}, true);
        QTreeWidgetItem *item = tree.topLevelItem(0);
        // The text is set directly on the item, so no result code is stored; the report then shows
        // the good picture, and its summary is just the file's path.
        item->setData(0, SelectedFiles::roleResultTexts,
                      QVariant::fromValue(QSharedPointer<QString>::create(QString::fromUtf8(c.stored))));
        const ShownReport report = showReport(tree);
        // The summary follows the report directly.
        EXPECT_EQ(report.text, QString::fromUtf8(c.shown) + input) << c.stored;
        EXPECT_EQ(report.picture, reportPicture("raport-ok.png"));
    }
    // No stored texts: no report.
    QtGuiSelectedFilesTreeWidget &tree = listWith(ActionSign, input);
    // The file is listed but has no result yet, so the action must return without opening a
    // dialog.
    EXPECT_EQ(showReport(tree).shown, 0);
}

// The lowest status picks the sentence and the picture: 4 is good, 3 a warning, 2 and 1 errors.
// Protection and signature type pick the documents. Type 6 lists the signature file alone; type 4
// with signature type 3 lists that file and the detached document; type 4 with signature type 1
// lists the output and the detached document; type 1 with signature type 2 lists the output only.
TEST_F(ResultList, ReportOfAVerificationSumsUpTheSignatures)
{
    const QString input = file("signed.xml");
    const struct {
        int code;
        int lowestStatus;
        int protection;
        int signatureType;
        const char *picture;
        QString summary;
    } cases[] = {
        {0, 4, 6, 0, "raport-ok.png",
         QString::fromUtf8(" - Wszystkie podpisy zostały zweryfikowane poprawnie.\nPodpisane dokumenty :\n - ") + input},
        {0, 3, 4, 3, "raport-warning.png",
         QString::fromUtf8(" - Co najmniej jeden z podpisów został zweryfikowany niekompletnie.\nPodpisane dokumenty "
                           ":\n - ") +
             input + "\n - /docs/one.txt"},
        {0, 2, 4, 1, "raport-error.png",
         QString::fromUtf8(" - Co najmniej jeden z podpisów został zweryfikowany negatywnie.\nPodpisane dokumenty "
                           ":\n - /out/extracted.xml\n - /docs/one.txt")},
        {-16, 1, 1, 2, "raport-error.png",
         QString::fromUtf8(" - Brak możliwości przystąpienia do weryfikacji co najmniej jednego z podpisów.\n"
                           "Podpisane dokumenty :\n - /out/extracted.xml")},
    };
    for (const auto &c : cases) {
        QtGuiSelectedFilesTreeWidget &tree = makeList(ActionVerify);
        Result result(input, c.code);
        // A shared pointer to the event's record, so the fields set below are seen through the
        // event and through the root item alike.
        auto task = result.event.taskParam;
        task->lowestStatus = c.lowestStatus;
        task->existingProtectionType = c.protection;
        task->signatureType = c.signatureType;
        // Output and detached document are set in every case, so a summary that leaves one out
        // shows a choice and not a missing value.
        task->outputPath = "/out/extracted.xml";
        task->detachedDocuments = QStringList{"/docs/one.txt"};
        auto *root = new QTreeWidgetItem(QStringList("root"), ResultTree::RootItem);
        root->setData(0, ResultTree::roleTaskParam, QVariant::fromValue(task));
        result.event.resultItem = root;
        tree.setResult(&result.event);
        const ShownReport report = showReport(tree);
        EXPECT_EQ(report.picture, reportPicture(c.picture)) << c.lowestStatus;
        EXPECT_TRUE(report.text.endsWith(QString::fromUtf8("Plik z podpisem : ") + input + "\n" + c.summary))
            << report.text.toStdString();
    }

    // An engine error in the code decides alone.
    QtGuiSelectedFilesTreeWidget &tree = makeList(ActionVerify);
    // This root has no task record, so there is no status to judge by: the code's error text
    // replaces the sentence about the signatures and the list of documents.
    Result failed(input, 89);
    failed.event.resultItem = new QTreeWidgetItem(QStringList("root"), ResultTree::RootItem);
    tree.setResult(&failed.event);
    const ShownReport report = showReport(tree);
    EXPECT_EQ(report.picture, reportPicture("raport-error.png"));
    EXPECT_TRUE(report.text.endsWith(QString::fromUtf8("Plik z podpisem : ") + input + " : " + errorText(89)))
        << report.text.toStdString();
}

// A desktop of the test's own whose PDF viewer records what it was given,
// and whose XML documents open in this program.
class ViewerActions : public ResultList {
protected:
    void SetUp() override
    {
        // The base fixture goes first, because the test desktop is built in its directory.
        ResultList::SetUp();
        desktop = std::make_unique<TestDesktop>(
            dir.path(), "application/pdf=viewer.desktop\napplication/xml=orvalis_signer.desktop\n");
        // Qt keeps a pointer to the handler and sends it the file URLs opened through
        // QDesktopServices, so these tests see the folder requests and no file manager starts.
        QDesktopServices::setUrlHandler("file", &folders, "open");
    }

    void TearDown() override
    {
        // The handler is a member of this fixture and must be unregistered before it is destroyed,
        // or Qt would keep a dangling pointer.
        QDesktopServices::unsetUrlHandler("file");
        desktop.reset();
        ResultList::TearDown();
    }

    QStringList viewed(int expected) { return desktop->viewed(expected); }

    std::unique_ptr<TestDesktop> desktop;
    UrlCatcher folders;
};

TEST_F(ViewerActions, SignedOutputOpensInItsViewerAndItsFolder)
{
    const QString input = file("in/a.txt");
    // The space in the folder name would reveal a path that gets split or wrongly escaped on its
    // way to the viewer or the folder.
    const QString output = file("out dir/a.txt.pdf", "%PDF-1.4\n%%EOF\n");
    QtGuiSelectedFilesTreeWidget &tree = listWith(ActionSign, input);
    Result result(input, 0, output);
    // The warning of a failed form extension follows the output path.
    result.event.addResult(56, QString(), ActionLongForm, false);
    tree.appendResult(&result.event);
    // Makes sure the line really holds more than the path, so that viewing it proves the path is
    // cut out from between the lead text and the warning.
    ASSERT_TRUE(tree.topLevelItem(0)->child(0)->text(0).contains("Uwaga!"));
    tree.clearSelection();
    tree.topLevelItem(0)->child(0)->setSelected(true);

    ModalAnswerer answerer;
    tree.viewDocument();
    EXPECT_EQ(viewed(1), QStringList({output}));
    // Only the result line was selected; viewing moves the selection to the file it belongs to.
    EXPECT_TRUE(tree.topLevelItem(0)->isSelected());
    tree.openDirectory();
    // A single URL, the folder's: the PDF reached the test desktop's viewer without passing
    // through this handler.
    ASSERT_EQ(folders.urls.size(), 1);
    EXPECT_EQ(folders.urls[0].toLocalFile(), testfiles::q(dir.file("out dir")));
    // Only the viewer's warning was shown.
    for (const ShownBox &box : answerer.boxes)
        EXPECT_EQ(box.text, "Uwaga!");
}

TEST_F(ViewerActions, ErrorLineLeavesTheFileItself)
{
    const QString input = file("in/a.xml", "<a/>");
    QtGuiSelectedFilesTreeWidget &tree = listWith(ActionProtect, input);
    // The output path does not exist and must not be used: after a failure both actions fall back
    // to the input file and its folder.
    Result result(input, 56, "/nowhere/a.xml.p7m");
    tree.appendResult(&result.event);

    ModalAnswerer answerer;
    tree.openDirectory();
    ASSERT_EQ(folders.urls.size(), 1);
    EXPECT_EQ(folders.urls[0].toLocalFile(), testfiles::q(dir.file("in")));
    // The XML file's application is this program.
    tree.viewDocument();
    // Opening the XML would only start this program again, so a message is shown instead.
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_TRUE(answerer.boxes[0].text.startsWith(
        QString::fromUtf8("Nie można otworzyć pliku, ponieważ domyślnym programem uruchomienia tego pliku jest")));
}

// Picks the document to show from the task record. Protection type 6, and type 4 with a
// same-document reference, show the verified file itself; type 1 shows the detached document when
// the signature is detached and the extracted output otherwise. Output and detached document are
// set in every case, so a wrong choice would open a different file.
TEST_F(ViewerActions, PresentingAVerifiedFileOpensTheSignedDocument)
{
    const QString pdf = file("signed.pdf", "%PDF-1.4\n%%EOF\n");
    const QString extracted = file("extracted.pdf", "%PDF-1.4\n%%EOF\n");
    const QString detachedDocument = file("document.pdf", "%PDF-1.4\n%%EOF\n");
    const struct {
        int protection;
        int detached;
        bool sameDocument;
        QString presented;
    } cases[] = {
        {6, 0, false, pdf}, {4, 0, true, pdf}, {1, 1, false, detachedDocument}, {1, 0, false, extracted},
    };
    ModalAnswerer answerer;  // accepts the viewer's warning
    for (const auto &c : cases) {
        // Forgets the previous case's document, so viewed(1) speaks of this case alone.
        desktop->clear();
        QtGuiSelectedFilesTreeWidget &tree = makeList(ActionVerify);
        Result result(pdf, 0);
        auto task = result.event.taskParam;
        task->existingProtectionType = c.protection;
        task->detached = c.detached;
        task->hasSameDocumentReference = c.sameDocument;
        task->outputPath = extracted;
        task->detachedDocuments = QStringList{detachedDocument};
        auto *root = new QTreeWidgetItem(QStringList(), ResultTree::RootItem);
        root->setData(0, ResultTree::roleTaskParam, QVariant::fromValue(task));
        result.event.resultItem = root;
        tree.setResult(&result.event);
        // setResult() has selected the root, so the action needs no further selection.
        tree.onPresentDocAction();
        EXPECT_EQ(viewed(1), QStringList({c.presented})) << c.protection;
    }

    // A stored record that is null.
    QtGuiSelectedFilesTreeWidget &tree = makeList(ActionVerify);
    Result result(pdf, 0);
    auto *root = new QTreeWidgetItem(QStringList(), ResultTree::RootItem);
    // The variant is valid although the pointer in it is null, so checking that the role holds
    // data is not enough before the record is used.
    root->setData(0, ResultTree::roleTaskParam, QVariant::fromValue(QSharedPointer<OVTaskParam>()));
    result.event.resultItem = root;
    tree.setResult(&result.event);
    // The viewer's warnings from the cases above are still recorded and would spoil the count of
    // one.
    answerer.boxes.clear();
    tree.onPresentDocAction();
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_EQ(answerer.boxes[0].text, QString::fromUtf8("Wystąpił błąd podczas prezentacji dokumentu."));

    // A detached signature whose documents are not known.
    auto detached = QSharedPointer<OVTaskParam>::create();
    detached->existingProtectionType = 1;
    detached->detached = 1;
    // The root is still in the tree, so replacing its record is enough. The new one is detached
    // with an empty document list, which must give the message and not an access to a first
    // element.
    root->setData(0, ResultTree::roleTaskParam, QVariant::fromValue(detached));
    answerer.boxes.clear();
    tree.onPresentDocAction();
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_EQ(answerer.boxes[0].text, QString::fromUtf8("Wystąpił błąd podczas prezentacji dokumentu."));
}

TEST_F(ViewerActions, PdfReportIsSavedWhereChosenAndOpened)
{
    // The steps below look inside the dialog as a QFileDialog widget, which a native dialog would
    // not offer.
    guiCtx().guiConfig->DontUseNativeFileDialogs = true;
    OVGuiUtils::setDocumentsDir(testfiles::q(dir.path()));
    QtGuiSelectedFilesTreeWidget &tree = makeList(ActionVerify);
    Result result(file("signed.pdf"), 0);
    result.event.resultItem = new QTreeWidgetItem(QStringList(), ResultTree::RootItem);
    tree.setResult(&result.event);
    tree.clearSelection();
    tree.topLevelItem(0)->setSelected(true);
    const QString target = testfiles::q(dir.file("report.pdf"));

    QString title, suggested;
    QStringList filters;
    // Must be set up before the action is called, because the action blocks in the dialog. The
    // locals captured by reference are still alive then, as the call returns only after the dialog
    // has closed.
    WhenModalShown([&](QWidget *window) {
        auto *dialog = qobject_cast<QFileDialog *>(window);
        ASSERT_TRUE(dialog);
        title = dialog->windowTitle();
        suggested = dialog->selectedFiles().value(0);
        filters = dialog->nameFilters();
        dialog->reject();
    });
    tree.onCreatePdfRaportAction(PdfRaportGenerator::SignatureReport);
    EXPECT_EQ(title, "Zapisz plik");
    EXPECT_EQ(filters, QStringList({"PDF (*.pdf)", "Wszystkie pliki (*.*)"}));
    EXPECT_TRUE(suggested.startsWith(testfiles::q(dir.path()) + "/raport-orvalis-weryfikacja-")) << suggested.toStdString();
    EXPECT_TRUE(suggested.endsWith(".pdf"));
    // Cancelling the dialog must neither write a report nor open anything.
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_TRUE(folders.urls.isEmpty());

    WhenModalShown([&](QWidget *window) {
        auto *dialog = qobject_cast<QFileDialog *>(window);
        ASSERT_TRUE(dialog);
        ChooseInFileDialog(dialog, target);
    });
    tree.onCreatePdfRaportAction(PdfRaportGenerator::SignatureReport);
    ASSERT_TRUE(QFileInfo::exists(target));
    EXPECT_EQ(folders.urls, QList<QUrl>({QUrl::fromLocalFile(target)}));
    // Needs the pdftotext program on the test machine; "-" sends the extracted text to standard
    // output.
    const std::string text = orvalis::test::runChecked({"pdftotext", target.toStdString(), "-"});
    // The title (its "fi" printed as a ligature), then the closing line.
    EXPECT_EQ(text.find("Raport z wery"), 0u) << text;
    EXPECT_NE(text.find("KONIEC RAPORTU"), std::string::npos) << text;
    EXPECT_TRUE(tree.topLevelItem(0)->isSelected());

    // A FIFO chosen, its replacement confirmed: refused at once and told,
    // nothing opened.
    orvalis::test::NotRegularFile fifo(dir.file("fifo.pdf"), orvalis::test::NotRegularFile::Fifo);
    const QString fifoPath = testfiles::q(fifo.path());
    {
        // Boxes only: the file dialog is answered below.
        ModalAnswerer answerer([](QDialog &) {});
        // Says yes to the question about replacing the existing path, so the action gets as far as
        // its own check.
        answerer.answerYes = true;
        WhenModalShown([&fifoPath](QWidget *window) {
            auto *dialog = qobject_cast<QFileDialog *>(window);
            ASSERT_TRUE(dialog);
            ChooseInFileDialog(dialog, fifoPath);
        });
        tree.onCreatePdfRaportAction(PdfRaportGenerator::SignatureReport);
        ASSERT_FALSE(answerer.boxes.empty());
        // The last box is the one examined, since the replacement question may have been recorded
        // before it.
        EXPECT_EQ(answerer.boxes.back().icon, QMessageBox::Warning);
        EXPECT_EQ(answerer.boxes.back().text,
                  QString::fromUtf8("Wskazana ścieżka nie jest zwykłym plikiem: ") + fifoPath)
            << answerer.texts();
    }
    EXPECT_FALSE(fifo.fired());
    // The one URL is from the report saved earlier; the refused path added none.
    EXPECT_EQ(folders.urls.size(), 1);
}

// The action first finds the item to work on and moves the selection to it. From the root it goes
// down to the first signature, from a detail line up to the signature that contains it. The group
// has the signature type but no signature data, so it stays selected and the user is asked to
// choose a signature.
TEST_F(ResultList, CertificateOfTheSelectedSignatureOrTimestamp)
{
    // root - count item - signature (no certificate in its path)
    //      - timestamp group (a 1003 without signature data) - timestamp
    QtGuiSelectedFilesTreeWidget &tree = makeList(ActionVerify);
    auto *root = new QTreeWidgetItem(QStringList("root"), ResultTree::RootItem);
    auto *count = new QTreeWidgetItem(root, QStringList("Liczba"), ResultTree::SignatureCountItem);
    auto *signature = new QTreeWidgetItem(count, QStringList("Podpis"), ResultTree::SignatureItem);
    auto *detail = new QTreeWidgetItem(signature, QStringList("detail"), 0);
    auto *group = new QTreeWidgetItem(signature, QStringList("Znaczniki"), ResultTree::SignatureItem);
    auto *stamp = new QTreeWidgetItem(group, QStringList("Znacznik"), ResultTree::TimeStampItem);
    tree.addTopLevelItem(root);
    // A local whose address is stored in the tree's data, while the tree itself outlives this
    // function.
    SigInfo signatureObject;
    signature->setData(0, ResultTree::roleSignature, QVariant::fromValue(OrvalisObject(&signatureObject)));
    orvalis::test::TempDir certificates;
    const auto issued = orvalis::test::opensslIssueEc(certificates.path(), "TSA", "", 1, nullptr);
    SignedCertificate *certificate = nullptr;
    ASSERT_EQ(orvAllocateCertFromMem(issued.der.data(), static_cast<int>(issued.der.size()), &certificate), 0);
    // The timestamp carries its certificate directly, which makes it the one case that opens the
    // certificate window.
    stamp->setData(0, ResultTree::roleTimeStampCertificate, QVariant::fromValue(OrvalisObject(certificate)));

    int certificateWindows = 0;
    int attributeWindows = 0;
    // Counts the two kinds of window separately and rejects each, so that the blocking actions
    // return; message boxes are collected in boxes.
    ModalAnswerer answerer([&](QDialog &dialog) {
        if (qobject_cast<CertDialog *>(&dialog))
            ++certificateWindows;
        if (qobject_cast<SignatureAttributesDialog *>(&dialog))
            ++attributeWindows;
        dialog.reject();
    });
    const QString noSigner = QString::fromUtf8("Błąd podczas pobierania certyfikatu");
    const QString chooseSignature = QString::fromUtf8("Wybierz podpis, dla którego chcesz sprawdzić certyfikat.");
    const struct {
        QTreeWidgetItem *selected;
        QString box;  // empty: the certificate window
        QTreeWidgetItem *worksOn;
    } cases[] = {
        {root, noSigner, signature},  {detail, noSigner, signature}, {group, chooseSignature, group},
        {stamp, QString(), stamp},
    };
    for (const auto &c : cases) {
        answerer.boxes.clear();
        certificateWindows = 0;
        tree.clearSelection();
        c.selected->setSelected(true);
        tree.onSaveCrtAction();
        if (c.box.isEmpty()) {
            EXPECT_EQ(certificateWindows, 1);
            EXPECT_TRUE(answerer.boxes.empty()) << answerer.texts();
        } else {
            ASSERT_EQ(answerer.boxes.size(), 1u) << c.selected->text(0).toStdString();
            EXPECT_EQ(answerer.boxes[0].text, c.box);
        }
        EXPECT_EQ(tree.selectedItems(), QList<QTreeWidgetItem *>({c.worksOn}));
    }

    // The signed attributes of the signature found from the root; a
    // timestamp has no attributes.
    answerer.boxes.clear();
    tree.clearSelection();
    root->setSelected(true);
    tree.onSigAttrAction();
    EXPECT_EQ(attributeWindows, 1);
    EXPECT_TRUE(answerer.boxes.empty()) << answerer.texts();
    EXPECT_EQ(tree.selectedItems(), QList<QTreeWidgetItem *>({signature}));
    answerer.boxes.clear();
    tree.clearSelection();
    group->setSelected(true);
    tree.onSigAttrAction();
    // Neither a box nor a second window appears for the group: the counter keeps the 1 from the
    // signature before it.
    EXPECT_TRUE(answerer.boxes.empty()) << answerer.texts();
    EXPECT_EQ(attributeWindows, 1);
    EXPECT_EQ(tree.selectedItems(), QList<QTreeWidgetItem *>({group}));

    // The items refer to the local signature object and to the certificate, so they are removed
    // before the certificate is released and the local goes out of scope.
    tree.clear();
    orvDeleteObject(certificate);
}

}  // namespace
