// The verification wizard on the softhsm2 set-up: the first two pages in
// both actions, which files the long-term pages are offered, the warning of
// a conditional result, files that fail before verification, cancelling.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "src/pdf/tests/pdfbuild_fixture.h"
#include "src/messages/signatureverifier.h"
#include "src/pdf/tests/pdfsigned_fixture.h"
#include "testsupport/run_command.h"
#include "src/qtgui/convertlongwizardpages.h"
#include "src/qtgui/failedfileresult.h"
#include "src/qtgui/guiaction.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovtoolbar.h"
#include "src/qtgui/ovtaskparam.h"
#include "src/qtgui/resulttree.h"
#include "src/qtgui/selectfileswizardpage.h"
#include "src/qtgui/tests/modalanswerer.h"
#include "src/qtgui/tests/signingsetup.h"
#include "src/qtgui/tests/verifiedtree.h"
#include "src/qtgui/tests/wizardtest.h"
#include "src/qtgui/verifyresultwizardpage.h"
#include "src/qtgui/verifysignaturewizard.h"
#include "testsupport/qt/qttestapp.h"

namespace {

namespace fs = std::filesystem;
using signingsetup::SigningSetup;
using wizardtest::buttons;
using wizardtest::clickUntilPage;
using wizardtest::entries;
using wizardtest::q;

using wizardtest::verifiedResult;

// The tests share the inherited `setup`, which owns the PKI and the folder the files are written
// to. A test that needs a clean engine replaces `setup` and then has to trust the PKI again before
// it verifies anything.
class VerificationWizard : public wizardtest::WizardTest {
protected:
    // Reads `setup` at the time of the call, so files have to be made after any replacement of it.
    // The overwrite test calls the wizardtest function itself because it needs the last argument
    // to be true.
    fs::path signedFile(const std::string &name)
    {
        return wizardtest::signedFile(*setup, name, "Umowa do weryfikacji.\n", false);
    }
};

TEST_F(VerificationWizard, FirstPageOfEachAction)
{
    struct Case {
        int action;
        const char *title;
    };
    // A new wizard is built for each action, since the action is given to the constructor and
    // decides the title.
    for (const Case &c : {Case{ActionVerify, "Weryfikacja podpisu"}, Case{ActionUnprotectVerify, "Odszyfruj i zweryfikuj"}}) {
        VerifySignatureWizard wizard(c.action);
        // The constructor alone has to put the action into the shared GUI context; no page has
        // been turned yet.
        EXPECT_EQ(guiCtx().currentAction, c.action);
        EXPECT_EQ(wizard.findChild<QLabel *>("textLabel")->text(), QString::fromUtf8(c.title));
        EXPECT_EQ(wizard.currentIndex(), 0);
        // Fatal, because pages 0 and 3 are dereferenced next. The later tests rely on this order
        // too: 0 selects files, 1 shows results, 2 starts a conversion and 3 shows how it ended.
        ASSERT_EQ(wizard.pageCount(), 4);
        EXPECT_EQ(wizard.page(0)->objectName(), "selectFilePage");
        EXPECT_EQ(wizard.page(3)->objectName(), "convertLongEndPage");
        QtGuiSignDialogButtonBox *box = buttons(wizard);
        // The wizard is never shown here, so isVisible() would be false for every button.
        // isVisibleTo() tells whether a button would show once the wizard does.
        EXPECT_FALSE(box->closeButton->isVisibleTo(&wizard));
        EXPECT_FALSE(box->optionsButton->isVisibleTo(&wizard));
        EXPECT_FALSE(box->nextButton->isVisibleTo(&wizard));
        EXPECT_TRUE(box->verifyButton->isVisibleTo(&wizard));
        EXPECT_TRUE(box->cancelButton->isVisibleTo(&wizard));
        EXPECT_EQ(wizard.page(0)->findChild<QGroupBox *>("selectedFilesGroupBox")->title(),
                  QString::fromUtf8("Lista plików"));
        // The output folder is chosen for the verified files.
        EXPECT_TRUE(wizard.page(0)->findChild<QWidget *>("outputFolderWidget")->isVisibleTo(wizard.page(0)));
    }
    // With the first flag set, the signature files lead the list. The second flag adds PDF in two
    // places: as a pattern within the signature entry and as an entry of its own.
    EXPECT_EQ(SelectFilesWizardPage::fileFilters(true, true).join(";;"),
              QString::fromUtf8("Pliki z podpisami (*.pem *.sig *.p7s *.xades *.signPro *.asics *.asice *.pdf *.xml);;"
                                "Dokumenty pdf (*.pdf);;Dokumenty xml (*.xml);;Wszystkie pliki (*.*)"));
    // Without the second flag both PDF traces go, while XML stays in both places.
    EXPECT_EQ(SelectFilesWizardPage::fileFilters(true, false).join(";;"),
              QString::fromUtf8("Pliki z podpisami (*.pem *.sig *.p7s *.xades *.signPro *.asics *.asice *.xml);;"
                                "Dokumenty xml (*.xml);;Wszystkie pliki (*.*)"));
    // Without the first flag only the catch-all entry is left, even though the second flag is
    // still true.
    EXPECT_EQ(SelectFilesWizardPage::fileFilters(false, true), QStringList{"Wszystkie pliki (*.*)"});
}

// At the wizard's default size every action of the file page's toolbar
// shows, help included (none behind the toolbar's extension button).
TEST_F(VerificationWizard, EveryToolbarActionShowsAtTheDefaultSize)
{
    VerifySignatureWizard wizard(ActionVerify);
    wizard.show();
    // The toolbar decides what fits only when it is laid out, so the pending show and layout
    // events have to run before any widget is checked.
    QCoreApplication::processEvents();
    auto *bar = wizard.page(0)->findChild<OVToolBar *>();
    ASSERT_NE(bar, nullptr);
    // The loop below checks only the actions it finds and would pass on a bar that lacks this one,
    // so its presence is checked separately.
    ASSERT_NE(bar->toolAction(7), nullptr);
    // An action pushed behind the extension button still reports itself as visible; only its
    // widget is hidden. That is why the action's flag selects what to check and the widget's state
    // is what gets checked.
    for (QAction *action : bar->actions())
        if (!action->isSeparator() && action->isVisible())
            EXPECT_TRUE(bar->widgetForAction(action)->isVisible())
                << action->text().toStdString() << " at " << wizard.width();
}

TEST_F(VerificationWizard, VerifiesTheListedFilesOnTheResultPage)
{
    for (int action : {ActionVerify, ActionUnprotectVerify}) {
        // A closed wizard releases the engine (and the PKI's trust with it).
        setup.reset();
        // The reset() above has to come first. With the assignment alone, the new set-up would be
        // constructed while the old one was still alive.
        setup = std::make_unique<SigningSetup>();
        setup->trustPki();
        const fs::path a = signedFile("a.txt");
        const fs::path b = signedFile("b.txt");
        QStringList shown;
        // Verification opens modal dialogs from inside the click, so the answerer has to exist
        // before it. `shown` is declared earlier because the lambda holds a reference to it; it
        // only serves the failure messages.
        ModalAnswerer answerer([&shown](QDialog &dialog) {
            shown << dialog.objectName() + ":" + dialog.metaObject()->className();
            wizardtest::typePin(dialog);
        });
        VerifySignatureWizard wizard(action);
        wizard.setDecryptMode(action == ActionUnprotectVerify);
        wizard.addFiles({q(a), q(b)});
        QtGuiSignDialogButtonBox *box = buttons(wizard);
        ASSERT_TRUE(clickUntilPage(wizard, box->verifyButton, 1)) << answerer.texts();
        EXPECT_EQ(entries(wizard, 1), (QStringList{q(a), q(b)})) << answerer.texts();
        for (int row = 0; row < 2; ++row) {
            QTreeWidgetItem *item = wizardtest::list(wizard, 1)->topLevelItem(row);
            // If the entry carries no task, value() gives a null pointer. The assertion that
            // follows stops the test before the status is read through it.
            const auto task = item->data(0, ResultTree::roleTaskParam).value<QSharedPointer<OVTaskParam>>();
            ASSERT_TRUE(task) << row << verifiedtree::childTexts(item).join("|") << shown.join(",");
            SCOPED_TRACE(action);
            // Status 4 is the correct verdict, which goes with the green icon; the eligibility
            // table further down uses 3 for a file that was not verified correctly.
            EXPECT_EQ(task->lowestStatus, 4) << row;
            EXPECT_TRUE(verifiedtree::iconIs(item, ":/images/images/doc_green.png")) << row;
        }
        // The flag marks a verification in progress and has to be down again once the results are
        // shown.
        EXPECT_FALSE(guiCtx().wizardVerifyStep);
        EXPECT_TRUE(box->closeButton->isVisibleTo(&wizard));
        EXPECT_FALSE(box->cancelButton->isVisibleTo(&wizard));
        if (action == ActionVerify) {
            // The result page reuses two buttons of the box: the verify button now makes the LONG
            // form and the next button the archive form. Code that clicks them therefore has to
            // know which page is current.
            EXPECT_EQ(box->verifyButton->text(), QString::fromUtf8("Utwórz postać LONG"));
            EXPECT_EQ(box->nextButton->text(), QString::fromUtf8("Utwórz postać archiwalną"));
            EXPECT_TRUE(box->verifyButton->isVisibleTo(&wizard));
            EXPECT_TRUE(box->nextButton->isVisibleTo(&wizard));
            // Basic CAdES signatures: neither form can be made.
            EXPECT_FALSE(box->verifyButton->isEnabled());
            EXPECT_FALSE(box->nextButton->isEnabled());
        } else {
            // After decrypting and verifying, the two form buttons are hidden altogether, not
            // merely disabled as above.
            EXPECT_FALSE(box->verifyButton->isVisibleTo(&wizard));
            EXPECT_FALSE(box->nextButton->isVisibleTo(&wizard));
        }
    }
}

// The signed content's name is taken: "Nie zastępuj" keeps that file and
// still gives the verdict; "Zastąp" writes the content over it.
TEST_F(VerificationWizard, KeepingTheExistingContentFileStillGivesTheVerdict)
{
    for (bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "keep" : "replace");
        setup.reset();
        setup = std::make_unique<SigningSetup>();
        setup->trustPki();
        const fs::path signedPath = wizardtest::signedFile(*setup, "umowa.txt", "Umowa do weryfikacji.\n", true);
        // Written after the signing, so that the name holds this other text when verification
        // starts, whatever the signing left there.
        const fs::path document = setup->write("umowa.txt", "inny plik\n");
        int questions = 0;
        ModalAnswerer answerer([&questions, keep](QDialog &dialog) {
            // Only the overwrite question is answered by its button. The early return keeps
            // typePin away from it, and every other dialog goes to typePin.
            if (dialog.objectName() == "OverwriteExtQuestionDialog") {
                ++questions;
                dialog.findChild<QAbstractButton *>(keep ? "buttonLeave" : "buttonReplace")->click();
                return;
            }
            wizardtest::typePin(dialog);
        });
        VerifySignatureWizard wizard(ActionVerify);
        wizard.addFiles({q(signedPath)});
        ASSERT_TRUE(clickUntilPage(wizard, buttons(wizard)->verifyButton, 1)) << answerer.texts();
        // Exactly one question: none would mean the file was replaced or kept silently, and two
        // that the answer was not remembered.
        EXPECT_EQ(questions, 1);
        QTreeWidgetItem *item = wizardtest::list(wizard, 1)->topLevelItem(0);
        ASSERT_TRUE(item);
        const auto task = item->data(0, ResultTree::roleTaskParam).value<QSharedPointer<OVTaskParam>>();
        ASSERT_TRUE(task) << verifiedtree::childTexts(item).join("|");
        // The verdict has to be the same for both answers, as it concerns the signature and not
        // what becomes of the content file.
        EXPECT_EQ(task->lowestStatus, 4);
        EXPECT_TRUE(verifiedtree::iconIs(item, ":/images/images/doc_green.png"));
        // Binary mode compares the exact bytes, with no translation of line ends.
        std::ifstream in(document, std::ios::binary);
        const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(content, keep ? "inny plik\n" : "Umowa do weryfikacji.\n");
    }
}

TEST_F(VerificationWizard, NoFilesIsSaidAndThePageStays)
{
    // The message box is modal and runs within the click, so an answerer has to be in place to
    // close it and record its text.
    ModalAnswerer answerer;
    VerifySignatureWizard wizard(ActionVerify);
    buttons(wizard)->verifyButton->click();
    // Fatal, because the first recorded box is read next.
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_EQ(answerer.boxes[0].text, QString::fromUtf8("Nie wskazano żadnych plików."));
    EXPECT_EQ(wizard.currentIndex(), 0);
}

TEST_F(VerificationWizard, FilesThatCannotBePreparedGoStraightToTheResultPage)
{
    const fs::path plain = setup->write("zwykly.txt", "bez podpisu");
    const fs::path other = setup->write("inny.txt", "bez podpisu");
    ModalAnswerer answerer;
    VerifySignatureWizard wizard(ActionVerify);
    wizard.addFiles({q(plain), q(other)});
    ASSERT_TRUE(clickUntilPage(wizard, buttons(wizard)->verifyButton, 1, 20000)) << answerer.texts();
    // Files that fail this early are reported on the result page alone; no dialog may interrupt
    // the run, not even once for both files.
    EXPECT_EQ(answerer.dialogs, 0);
    QtGuiSelectedFilesTreeWidget *files = wizardtest::list(wizard, 1);
    ASSERT_EQ(files->topLevelItemCount(), 2);
    for (int row = 0; row < 2; ++row) {
        QTreeWidgetItem *item = files->topLevelItem(row);
        EXPECT_TRUE(verifiedtree::iconIs(item, ":/images/images/doc_red.png")) << row;
        // The error text has to be the entry's only child line, so the whole list is compared and
        // not just its first item.
        EXPECT_EQ(verifiedtree::childTexts(item), QStringList{guiCtx().errorText(89)}) << row;
    }
    // The list has entries, but none of them is a verified file, so neither form may be started.
    EXPECT_FALSE(buttons(wizard)->verifyButton->isEnabled());
    EXPECT_FALSE(buttons(wizard)->nextButton->isEnabled());
}

TEST_F(VerificationWizard, ADocumentOfAnotherSignatureKeepsItsYellowEntry)
{
    // The page is used without a wizard: setResult() stores the results and enterPage() is called
    // before the list is read. Entries keep the order in which the results were set.
    VerifyResultWizardPage page;
    // The two results differ in path and error code only, so it is the code that makes this entry
    // yellow and the next one red.
    page.setResult(failedFileResult("/tmp/dokument.txt", 208, ActionVerify, true));
    page.setResult(failedFileResult("/tmp/brak.sig", 59, ActionVerify, true));
    page.enterPage();
    QtGuiSelectedFilesTreeWidget *files = page.findChild<QtGuiSelectedFilesTreeWidget *>();
    ASSERT_EQ(files->topLevelItemCount(), 2);
    EXPECT_TRUE(verifiedtree::iconIs(files->topLevelItem(0), ":/images/images/doc_yellow.png"));
    EXPECT_TRUE(verifiedtree::iconIs(files->topLevelItem(1), ":/images/images/doc_red.png"));
    // The error text of the code (the engine's last report may follow it).
    EXPECT_TRUE(verifiedtree::childTexts(files->topLevelItem(0)).value(0).startsWith(
        QString::fromUtf8("Plik jest plikiem z danymi podpisanymi")))
        << verifiedtree::childTexts(files->topLevelItem(0)).join("|");
    // Nothing without a verified task: the countersignature has nothing to do.
    QStringList candidates{"stale"};
    // The list starts with a stale name to show that the call empties it and does not just add
    // nothing.
    EXPECT_EQ(page.collectConversionFiles(candidates), 2);
    EXPECT_TRUE(candidates.isEmpty());
}

// Which verified files enable which extension, and which files the
// conversion page then lists for the LONG and for the archive form.
TEST_F(VerificationWizard, EligibilityOfTheLongTermForms)
{
    // The first three numbers make up the stored result. The button flags are what page 1 enables
    // and the offered flags what page 2 lists; they are separate because the two rules differ.
    struct Case {
        const char *what;
        int status, form, protection;
        bool longButton, archiveButton, offeredLong, offeredArchive;
    };
    // Neighbouring rows isolate one input. The two basic rows differ only in protection, 6 against
    // 1, and only the PDF enables the archive button. The last row equals the timestamp row except
    // for status 3 instead of 4, and loses everything. Basic CAdES enables neither button, yet
    // page 2 would list it for both forms.
    const Case cases[] = {
        {"PDF, basic", 4, 4, 6, false, true, true, true},
        {"CAdES, basic", 4, 4, 1, false, false, true, true},
        {"with signature timestamp", 4, 5, 1, true, true, true, true},
        {"long-term already", 4, 9, 1, false, true, false, true},
        {"archive already", 4, 12, 0, false, true, false, true},
        {"not verified correctly", 3, 5, 1, false, false, false, false},
    };
    for (const Case &c : cases) {
        // Choosing a form moves the wizard on, so each form gets a wizard of its own.
        for (bool archive : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (archive ? ", archive" : ", LONG"));
            VerifySignatureWizard wizard(ActionVerify);
            // The result goes straight to the page, so no file is signed or verified here and the
            // path is only a name to list.
            wizard.resultPage()->setResult(verifiedResult("/tmp/podpisany.sig", c.status, c.form, c.protection));
            wizard.nextPage();
            ASSERT_EQ(wizard.currentIndex(), 1);
            QtGuiSignDialogButtonBox *box = buttons(wizard);
            EXPECT_EQ(box->verifyButton->isEnabled(), c.longButton);
            EXPECT_EQ(box->nextButton->isEnabled(), c.archiveButton);
            // The steps are called directly because the button may be disabled, as for basic
            // CAdES, and a click on a disabled button does nothing.
            if (archive)
                wizard.nextPageArchiveForm();
            else
                wizard.nextPageLongForm();
            ASSERT_EQ(wizard.currentIndex(), 2);
            EXPECT_EQ(guiCtx().currentAction, archive ? ActionArchiveForm : ActionLongForm);
            // The choice is kept in three places that have to agree: the current action, the
            // wizard's mode and the start page's own flag.
            EXPECT_EQ(wizard.archiveMode, archive);
            EXPECT_EQ(wizard.conversionStartPage()->archive, archive);
            const bool offered = archive ? c.offeredArchive : c.offeredLong;
            // The page opens even when nothing qualifies; its list is then simply empty.
            EXPECT_EQ(entries(wizard, 2), offered ? QStringList{"/tmp/podpisany.sig"} : QStringList{});
            // The button of the chosen form starts the conversion and keeps its text.
            EXPECT_EQ(box->verifyButton->isVisibleTo(&wizard), !archive);
            EXPECT_EQ(box->nextButton->isVisibleTo(&wizard), archive);
        }
    }
}

TEST_F(VerificationWizard, TheConditionalResultWarningIsShownOnce)
{
    // No conditional result has to give no warning, and two of them a single one: the warning
    // belongs to the page, not to each file.
    for (int conditional : {0, 2}) {
        VerifySignatureWizard wizard(ActionVerify);
        // With `conditional` at 2, files 0 and 1 are conditional and file 2 is not, so a mixed
        // list is covered.
        for (int i = 0; i < 3; ++i)
            wizard.resultPage()->setResult(verifiedResult(QString("/tmp/%1.sig").arg(i), 4, 4, 1, i < conditional));
        wizard.nextPage();
        // Entering the page again must not add a second warning.
        wizard.resultPage()->initializePage();
        // findChildren() is needed to count: findChild() would return the first label and hide a
        // duplicate.
        const QList<QLabel *> warnings = wizard.resultPage()->findChildren<QLabel *>("verificationWarningLabel");
        ASSERT_EQ(warnings.size(), conditional ? 1 : 0);
        if (conditional) {
            EXPECT_TRUE(warnings[0]->text().contains(
                QString::fromUtf8("nie został oznakowany czasem. Podpisy oznaczone jako poprawnie zweryfikowane")));
            EXPECT_TRUE(warnings[0]->wordWrap());
            EXPECT_EQ(wizard.resultPage()->findChild<QLabel *>("warningLabel")->text(), "<b>Uwaga!!!</b>");
        }
    }
}

TEST_F(VerificationWizard, CancellingKeepsTheFirstPageAndASecondRunVerifiesEachFileOnce)
{
    const fs::path a = signedFile("a.txt");
    const fs::path b = signedFile("b.txt");
    const fs::path c = signedFile("c.txt");
    // The first file's task asks before it replaces its existing output.
    ModalAnswerer answerer(wizardtest::typePin);
    VerifySignatureWizard wizard(ActionVerify);
    wizard.addFiles({q(a), q(b), q(c)});
    // Has to be arranged before the click, which returns only after the run has ended; the page
    // index is checked right behind it.
    wizardtest::cancelDuringFirstFile(*wizard.selectPage());
    buttons(wizard)->verifyButton->click();
    EXPECT_EQ(wizard.currentIndex(), 0);
    EXPECT_FALSE(wizardtest::progressWindow());
    // The withdrawn results never reach the result page.
    EXPECT_TRUE(wizard.resultPage()->storedResults().empty());

    // The same wizard runs again with the files it still lists. A result left over from the
    // cancelled run would show up as an extra entry.
    ASSERT_TRUE(clickUntilPage(wizard, buttons(wizard)->verifyButton, 1));
    EXPECT_EQ(entries(wizard, 1), (QStringList{q(a), q(b), q(c)}));
}

// The long-term pages run for real: signed files verified on page 0 get their
// form through pages 2 and 3, checked by pdfsig and qpdf.
class LongTermFormsThroughTheWizard : public VerificationWizard {
protected:
    void SetUp() override
    {
        // Without the tools or the token the tests are skipped, not failed. The macro also leaves
        // SetUp, so nothing below it runs.
        if (!signingsetup::unavailable().empty())
            GTEST_SKIP() << signingsetup::unavailable();
        // Timestamps from the PKI's authority.
        setup = std::make_unique<SigningSetup>(signingsetup::Options{.timestampServer = true});
        setup->trustPki();
        // The PKI's CRLs were issued before the signatures: the forms take
        // the verdict at the signing time as it is (in the base context too,
        // which the conversion's rebuilt context is cloned from).
        for (ORVctx *core : {guiCtx().coreCtx, guiCtx().baseCtx})
            ASSERT_LE(orvSetOption(core, ORVOPT_STRICT_FOR_FORMS, 0), 10);
    }

    // Verifies `file` on page 0, chooses the form on page 1 and runs it on
    // page 2; the code of the file's conversion on page 3.
    int convert(const fs::path &file, bool archive)
    {
        ModalAnswerer answerer(wizardtest::typePin);
        VerifySignatureWizard wizard(ActionVerify);
        wizard.addFiles({q(file)});
        QtGuiSignDialogButtonBox *box = buttons(wizard);
        // This one button is clicked twice, first on page 1 to choose the form and then on page 2
        // to start the conversion.
        QPushButton *form = archive ? box->nextButton : box->verifyButton;
        EXPECT_TRUE(clickUntilPage(wizard, box->verifyButton, 1)) << answerer.texts();
        QTreeWidgetItem *verified = wizardtest::list(wizard, 1)->topLevelItem(0);
        // Assertions that end a function need a void return type, so the failure is added by hand
        // and -20 is returned, which callers can tell from the 0 of a success. The list may be
        // empty here because the check above does not stop the function.
        if (!verified || !form->isEnabled()) {
            ADD_FAILURE() << "form not offered: " << verifiedtree::dump(verified);
            return -20;
        }
        EXPECT_TRUE(clickUntilPage(wizard, form, 2)) << answerer.texts();
        EXPECT_EQ(entries(wizard, 2), QStringList{q(file)});
        EXPECT_TRUE(clickUntilPage(wizard, form, 3)) << answerer.texts();
        QTreeWidgetItem *converted = wizardtest::list(wizard, 3)->topLevelItem(0);
        if (!converted)
            return -20;
        // The end page keeps the code of each file's conversion under this role of the entry.
        const int code = converted->data(0, Qt::UserRole + 4).toInt();
        EXPECT_EQ(code, 0) << verifiedtree::dump(converted);
        return code;
    }
};

// `qpdf --show-object` of the object that `key` of object `number` refers to.
std::string referredObject(const fs::path &pdf, const std::string &number, const std::string &key)
{
    const std::string shown =
        orvalis::test::runCommand({"qpdf", "--show-object=" + number, pdf.string()}).out;
    // The trailing space keeps a short key from matching the start of a longer one.
    const std::size_t at = shown.find(key + " ");
    // A missing key gives an empty string, so the caller's searches in the result fail with a
    // message.
    if (at == std::string::npos)
        return std::string();
    // The value has to be an indirect reference. For "/DSS 12 0 R" this skips the key and the
    // space, leaving "12 0 R", and the part up to the next space is the object number 12.
    const std::string reference = shown.substr(at + key.size() + 1);
    return orvalis::test::runCommand({"qpdf", "--show-object=" + reference.substr(0, reference.find(' ')),
                                      pdf.string()})
        .out;
}

TEST_F(LongTermFormsThroughTheWizard, ArchiveFormOfAPdf)
{
    pdfsigned::PdfsigPeer pdfsig(signingsetup::pki());
    const fs::path pdf = setup->folder() / "umowa.pdf";
    // The PDF is signed by the pdfsig helper and not through the wizard. The conversion works on
    // this same path, so everything below reads the file again.
    orvalis::test::writeFile(pdf, pdfsigned::bytesOf(pdfsig.sign(pdftest::pagesDocument(1))));
    ASSERT_EQ(convert(pdf, true), 0);
    // The catalog's DSS holds the certificates and revocation data.
    const std::string trailer = orvalis::test::runCommand({"qpdf", "--show-object=trailer", pdf.string()}).out;
    const std::size_t root = trailer.find("/Root ");
    ASSERT_NE(root, std::string::npos) << trailer;
    // "/Root " is six characters long. In "/Root 5 0 R" the number starts at root + 6 and ends at
    // the next space, which yields "5".
    const std::string catalog = trailer.substr(root + 6, trailer.find(' ', root + 6) - root - 6);
    const std::string store = referredObject(pdf, catalog, "/DSS");
    EXPECT_NE(store.find("/Certs"), std::string::npos) << store;
    // Either kind of revocation data will do, since which one gets embedded depends on what the
    // PKI offers.
    EXPECT_TRUE(store.find("/CRLs") != std::string::npos || store.find("/OCSPs") != std::string::npos) << store;
    const std::string text = pdfsigned::textOf(orvalis::test::readFileBytes(pdf));
    EXPECT_NE(text.find("/DocTimeStamp"), std::string::npos);
    // qpdf exits with 0 only when it finds neither errors nor warnings, so a merely repairable
    // file structure fails here too.
    EXPECT_EQ(orvalis::test::runCommand({"qpdf", "--check", pdf.string()}).exitCode, 0);
    const std::string report = pdfsig.report(text);
    // The first signature has to stay valid after the conversion has added its data to the file.
    EXPECT_NE(report.find("Signature is Valid."), std::string::npos) << report;
}

}  // namespace
