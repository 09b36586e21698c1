// The key file import, key operations and key file details dialogs
// offscreen (one screenshot each), and the import command of the card tree
// over softhsm2: a bad file shows its message and the dialog again with
// nothing written; a good one lands on the token and in the tree.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>
#include <QTreeWidget>

#include <filesystem>
#include <memory>

#include "src/TokenDesk/appservices.h"
#include "src/TokenDesk/commandids.h"
#include "src/TokenDesk/desksettings.h"
#include "src/TokenDesk/keyfiledialogs.h"
#include "src/TokenDesk/leftview.h"
#include "src/TokenDesk/mainframe.h"
#include "src/TokenDesk/pindialogs.h"
#include "src/TokenDesk/text3dstatic.h"
#include "src/TokenDesk/token.h"
#include "src/TokenDesk/tokendeskapp.h"
#include "src/TokenDesk/tokendeskdoc.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/qt/qttestapp.h"
#include "testsupport/run_command.h"
#include "testsupport/softhsm.h"
#include "testsupport/tempdir.h"

#include "desk_program.h"
#include "view_support.h"

namespace {

namespace fs = std::filesystem;
using orvalis::test::runChecked;

// The expected texts are Polish literals held as UTF-8, so they are decoded explicitly; a Latin-1
// conversion would break every comparison that has a letter such as "ó" or "ł".
QString T(const char *utf8) { return QString::fromUtf8(utf8); }

using desktest::Child;
using desktest::SaveShot;

// click() runs the connected slot before it returns. When that slot opens a modal window, the call
// comes back after the window is closed, so the callback that answers it has to be registered
// before the click.
void Click(QWidget *dialog, int id) { Child<QAbstractButton>(dialog, id)->click(); }

// Answers the next message box: its text and caption, then the button.
void AnswerBoxWhenShown(QString &text, QString &caption, QMessageBox::StandardButton button = QMessageBox::Ok)
{
    // The two strings are captured by reference and filled while the box is open, so they must
    // outlive it. The ASSERTs leave this callback alone, not the test that called the helper,
    // which then goes on with empty strings and fails on its own comparisons.
    WhenModalShown([&text, &caption, button](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        ASSERT_NE(box, nullptr) << modal->objectName().toStdString();
        text = box->text();
        caption = box->windowTitle();
        QAbstractButton *pressed = box->button(button);
        ASSERT_NE(pressed, nullptr);
        pressed->click();
    });
}

// Holds what the tests share: key files made once for the suite and read afterwards, and a
// temporary directory made anew for each test, where settings and tokens go.
class KeyDialogs : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The application object has to exist before the first widget is constructed, so it comes
        // ahead of the files.
        EnsureTestApplication();
        files = new orvalis::test::TempDir();
        const fs::path key =
            orvalis::test::opensslGenKey(files->path(), "ec", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
        const auto cert = orvalis::test::opensslSelfSigned(files->path(), "cert", key, {});
        // The name stored in the container differs from the file's name and from the names typed
        // in the tests, so a label found in the tree shows where it was taken from.
        runChecked({"openssl", "pkcs12", "-export", "-inkey", key.string(), "-in", cert.certPem.string(), "-name",
                    "Klucz z pliku", "-passout", "pass:tajne", "-out", path("podpis.p12").toStdString()});
        // The two bad files fail in different ways: an empty one is reported as holding no keys or
        // certificates, the other as an unsupported format. The import test expects both messages.
        orvalis::test::writeFile(files->file("empty.bin"), orvalis::test::Bytes{});
        orvalis::test::writeFile(files->file("unknown.bin"), orvalis::test::Bytes{0x04, 0x01, 0x00, 0x99});
    }
    static void TearDownTestSuite() { delete files; }
    static QString path(const char *name) { return QString::fromStdString(files->file(name).string()); }

    // The variable is set before a test body builds a dialog or a program, and it points into the
    // directory of this test. The confirmation option is written as 0 in one import test and 1 in
    // another, so they must not share a store.
    void SetUp() override { setenv("ORVALIS_REGISTRY_ROOT", (dir.path() / "registry").c_str(), 1); }
    void TearDown() override { unsetenv("ORVALIS_REGISTRY_ROOT"); }

    // Static because the suite's setup runs before any fixture object exists; path() is static for
    // the same reason.
    static inline orvalis::test::TempDir *files = nullptr;
    orvalis::test::TempDir dir;
    ModalGuard guard{60};
};

TEST_F(KeyDialogs, ImportDialogTakesTheChosenFileAndClearsABadPassword)
{
    CImportFileDlg dialog;
    // Set before exec() so that the box starts out checked. The two clicks below turn it off and
    // on again, which is why the model is expected to hold 1 at the end.
    dialog.model.useFriendlyNames = 1;
    bool stepped = false;
    // exec() blocks, so all the steps are registered first and run inside the dialog's own event
    // loop. The captured locals stay alive because exec() returns before the test does.
    WhenModalShown([&](QWidget *modal) {
        stepped = true;
        ASSERT_EQ(modal, &dialog);
        EXPECT_EQ(dialog.windowTitle(), T("Import z pliku kluczy i certyfikatów..."));
        EXPECT_EQ(Child<CText3DStatic>(&dialog, kCtlTitle)->GetText(), T("Import klucza i certyfikatów..."));
        EXPECT_FALSE(Child(&dialog, kImportAdvanced)->isVisible());
        EXPECT_FALSE(Child(&dialog, kImportDetails)->isVisible());
        EXPECT_TRUE(Child<QCheckBox>(&dialog, kImportFriendlyNames)->isChecked());
        // The name's tip follows the friendly-names box.
        QWidget *name = Child(&dialog, kImportNameEdit);
        EXPECT_TRUE(name->toolTip().startsWith(T("Nazwa dla obiektów na karcie")));
        Click(&dialog, kImportFriendlyNames);
        EXPECT_TRUE(name->toolTip().startsWith(T("Nazwa zostanie nadana dla wszystkich")));
        Click(&dialog, kImportFriendlyNames);

        // Browse: the file and its name.
        WhenModalShown([&](QWidget *chooser) {
            // This local hides the fixture's member of the same name inside the callback; path()
            // still uses the member.
            auto *files = qobject_cast<QFileDialog *>(chooser);
            ASSERT_NE(files, nullptr);
            EXPECT_EQ(files->nameFilters().size(), 11);
            ChooseInFileDialog(files, path("podpis.p12"));
        });
        Click(&dialog, kImportBrowse);
        EXPECT_EQ(Child<QLineEdit>(&dialog, kImportPathEdit)->text(), path("podpis.p12"));
        // The name is proposed from the chosen file without its extension: "podpis.p12" gives
        // "podpis".
        EXPECT_EQ(Child<QLineEdit>(&dialog, kImportNameEdit)->text(), T("podpis"));
        EXPECT_EQ(dialog.focusWidget(), Child(&dialog, kImportPasswordEdit));

        // A wrong password: the message, the focus on the password, still
        // open; what is typed next is the whole new password.
        Child<QLineEdit>(&dialog, kImportPasswordEdit)->setText(T("złe"));
        // Moves the focus off the password first. Otherwise the later check would pass even if the
        // dialog did nothing with the focus after the failure.
        Child<QLineEdit>(&dialog, kImportNameEdit)->setFocus();
        SaveShot(dialog, "import-file-dialog");
        QString text, caption;
        AnswerBoxWhenShown(text, caption);
        Click(&dialog, kCtlOk);
        EXPECT_EQ(text, T("Niepoprawne hasło do pliku "));
        EXPECT_EQ(caption, T("Import pliku"));
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.focusWidget(), Child(&dialog, kImportPasswordEdit));
        // Keys go to whichever widget has the focus and, unlike setText, do not replace old
        // content by themselves. Had the refused password stayed there unselected, the field would
        // read "złetajne" instead of "tajne".
        QTest::keyClicks(dialog.focusWidget(), T("tajne"));
        EXPECT_EQ(Child<QLineEdit>(&dialog, kImportPasswordEdit)->text(), T("tajne"));

        // An unknown format: the focus on the path.
        Child<QLineEdit>(&dialog, kImportPathEdit)->setText(path("unknown.bin"));
        AnswerBoxWhenShown(text, caption);
        // The right password is still in its field, so the format alone causes this failure. The
        // focus was left on the password, so finding it on the path shows that the dialog moved
        // it.
        Click(&dialog, kCtlOk);
        EXPECT_EQ(text, T("Niepoprawny lub nieobsługiwany format pliku"));
        EXPECT_EQ(dialog.focusWidget(), Child(&dialog, kImportPathEdit));

        Child<QLineEdit>(&dialog, kImportPathEdit)->setText(path("podpis.p12"));
        Child<QLineEdit>(&dialog, kImportPasswordEdit)->setText(T("tajne"));
        Click(&dialog, kCtlOk);
    });
    EXPECT_EQ(dialog.exec(), IDOK);
    // The checks live in a callback, and this flag is what proves that it was entered at all.
    EXPECT_TRUE(stepped);
    EXPECT_EQ(dialog.model.filePath, path("podpis.p12"));
    EXPECT_EQ(dialog.model.defaultName, T("podpis"));
    EXPECT_EQ(dialog.model.password, T("tajne"));
    EXPECT_EQ(dialog.model.useFriendlyNames, 1);
}

TEST_F(KeyDialogs, KeyOperationsListsFollowTheOperation)
{
    CKeyOperationsDialog dialog;
    bool stepped = false;
    WhenModalShown([&](QWidget *) {
        stepped = true;
        EXPECT_EQ(dialog.windowTitle(), T("Operacje z kluczem"));
        EXPECT_EQ(Child<CText3DStatic>(&dialog, kCtlTitle)->GetText(), T("Testowanie klucza..."));
        QComboBox *operations = dialog.GetOperations();
        QComboBox *mechanisms = dialog.GetMechanisms();
        // Ten entries make index 9, used below, the last one. ASSERT stops the callback here if
        // the list is shorter, before the later steps pick by index.
        ASSERT_EQ(operations->count(), 10);
        EXPECT_EQ(operations->currentText(), T("Podpis"));
        EXPECT_EQ(mechanisms->currentText(), T("CKM_RSA_PKCS"));
        // The item's text is the mechanism's name and its data the numeric constant, so both have
        // to be right for the entry to be usable.
        EXPECT_EQ(mechanisms->currentData().toLongLong(), static_cast<qlonglong>(CKM_RSA_PKCS));
        EXPECT_EQ(Child<QComboBox>(&dialog, kKeyOpsParameters)->currentText(), T("<brak>"));
        EXPECT_EQ(Child<QComboBox>(&dialog, kKeyOpsKey)->count(), 0);
        QWidget *keyPanel = dialog.findChild<QWidget *>(T("KeyPanel"));
        ASSERT_NE(keyPanel, nullptr);
        EXPECT_TRUE(keyPanel->isVisible());
        SaveShot(dialog, "key-operations-dialog");

        // A digest takes no key, so the key panel goes away and the mechanism list is filled again
        // for the new operation. Going back to index 0 must restore both.
        operations->setCurrentIndex(9);  // "Skrót"
        EXPECT_FALSE(keyPanel->isVisible());
        EXPECT_GE(mechanisms->findText(T("CKM_SHA256")), 0);
        operations->setCurrentIndex(0);
        EXPECT_TRUE(keyPanel->isVisible());
        // findText answers -1 for a text that is not in the list, so zero or more means present.
        // The position is left open.
        EXPECT_GE(mechanisms->findText(T("CKM_ECDSA")), 0);

        // The result area hides and comes back.
        QWidget *result = Child(&dialog, kKeyOpsResult);
        // isVisible() is true only while the parents are shown too, so these checks have to run
        // while the dialog is open.
        EXPECT_TRUE(result->isVisible());
        Click(&dialog, kKeyOpsResultInWindow);
        EXPECT_FALSE(result->isVisible());
        EXPECT_TRUE(Child(&dialog, kKeyOpsInput)->isVisible());
        Click(&dialog, kKeyOpsResultInWindow);
        EXPECT_TRUE(result->isVisible());

        // The buttons without behaviour leave the dialog as it is.
        Child<QPlainTextEdit>(&dialog, kKeyOpsInput)->setPlainText(T("dane"));
        // The casts give the braced list one element type, which the loop needs to deduce it. The
        // clear button is among them, and the typed text is expected to survive its click as well.
        for (int id : {int(kKeyOpsExecute), int(kKeyOpsLoad), int(kKeyOpsSwap), int(kKeyOpsSave), int(kKeyOpsMore),
                       int(kKeyOpsKeyMore), int(kKeyOpsInputClear)})
            Click(&dialog, id);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(Child<QPlainTextEdit>(&dialog, kKeyOpsInput)->toPlainText(), T("dane"));
        Click(&dialog, kKeyOpsClose);
    });
    // The close button ends the dialog with the class's own result code, so this is compared with
    // that constant and not with Accepted or Rejected.
    EXPECT_EQ(dialog.exec(), CKeyOperationsDialog::kCloseResult);
    EXPECT_TRUE(stepped);
}

TEST_F(KeyDialogs, KeyFileDetailsShowsItsTitleOnly)
{
    CKeyCertFileDetailsDialog dialog;
    WhenModalShown([&](QWidget *) {
        EXPECT_EQ(dialog.windowTitle(), T("Szczegółowe informacje o wybranym pliku z kluczem"));
        EXPECT_EQ(Child<CText3DStatic>(&dialog, kCtlTitle)->GetText(), T("Szczegóły pliku z kluczami..."));
        // The tree is looked up by its control number and must be empty: this dialog is built
        // without any file.
        EXPECT_EQ(Child<QTreeWidget>(&dialog, 1090)->topLevelItemCount(), 0);
        SaveShot(dialog, "key-file-details-dialog");
        Click(&dialog, kCtlOk);
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
}

// The program's objects as main() makes them, over softhsm2.
using Program = desktest::DeskProgram;

class ImportCommand : public KeyDialogs {
protected:
    void SetUp() override
    {
        // The base setup comes first, so the variable is set even when the test is then skipped;
        // the inherited TearDown unsets it in both cases.
        KeyDialogs::SetUp();
        const std::string why = orvalis::test::SoftHsm::unavailable();
        // Without the module the test is skipped, not failed. GTEST_SKIP returns from SetUp, and
        // the test body does not run.
        if (!why.empty())
            GTEST_SKIP() << why;
        hsm = std::make_unique<orvalis::test::SoftHsm>(dir.path() / "hsm");
        // The token is created here, before the body builds the program, so that it is already
        // present when the card tree is filled.
        hsm->initToken("Biurko", "1234");
    }
    // Declared in the derived class, so it is destroyed before the base's directory that holds its
    // files.
    std::unique_ptr<orvalis::test::SoftHsm> hsm;
};

TEST_F(ImportCommand, BadFilesShowTheDialogAgainAndAGoodOneLandsInTheTree)
{
    Program program(T(orvalis::test::kSoftHsmModule));
    CLeftView &tree = *program.frame.GetLeftView();
    // The search is recursive because the token's item sits below its reader's item. Exactly one
    // match is required, since the item is then taken from the front of the list.
    const auto found = tree.findItems(T("Biurko"), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1);
    tree.setCurrentItem(found.front());
    // The cast is unchecked and relies on the item being a token's; a reader's item would give a
    // pointer of the wrong type.
    auto *token = static_cast<Token *>(CLeftView::NodeOf(found.front()));
    ASSERT_EQ(token->CountObjects(kCountAllObjects), 0u);
    // With confirmation off, the import asks nothing per object. No callback here waits for such a
    // question, so the option has to be written before the command runs.
    ASSERT_TRUE(WriteUserDword("importPkcs12Confirmation", 0));

    QString question, caption;
    std::vector<QString> failures;
    int shown = 0;
    // Three windows follow one another: the login question, the PIN and the import dialog. Each
    // callback registers the next one before it closes its own window. An inner callback may run
    // after the outer one has returned, so it uses the test's locals and not those of the callback
    // around it.
    WhenModalShown([&](QWidget *modal) {
        // Asked to log in: yes, with the PIN.
        auto *box = qobject_cast<QMessageBox *>(modal);
        ASSERT_NE(box, nullptr);
        question = box->text();
        WhenModalShown([&](QWidget *pinModal) {
            ASSERT_NE(dynamic_cast<CLoginView *>(pinModal), nullptr);
            WhenModalShown([&](QWidget *importModal) {
                auto *dialog = dynamic_cast<CImportFileDlg *>(importModal);
                ASSERT_NE(dialog, nullptr);
                ++shown;
                EXPECT_FALSE(Child<QCheckBox>(dialog, kImportConfirmEach)->isChecked());
                // Turned on for two later checks: the public key has to reach the token, and the
                // choice has to be found in the registry.
                Child<QCheckBox>(dialog, kImportSavePublicKeys)->setChecked(true);
                // A name unlike the one inside the container. The search for "Klucz z pliku" at
                // the end succeeds only if the file's own name was preferred to this one.
                Child<QLineEdit>(dialog, kImportNameEdit)->setText(T("Z pliku"));
                const struct {
                    const char *file;
                    const char *password;
                } bad[] = {{"unknown.bin", ""}, {"empty.bin", ""}, {"podpis.p12", "złe"}};
                // All three attempts go through the same open dialog. The click returns after the
                // box has been answered, so the text is filled in by the time it is stored.
                for (const auto &attempt : bad) {
                    Child<QLineEdit>(dialog, kImportPathEdit)->setText(path(attempt.file));
                    Child<QLineEdit>(dialog, kImportPasswordEdit)->setText(T(attempt.password));
                    QString text, title;
                    AnswerBoxWhenShown(text, title);
                    Click(dialog, kCtlOk);
                    failures.push_back(text);
                    EXPECT_TRUE(dialog->isVisible());
                }
                // Nothing reached the token meanwhile.
                EXPECT_EQ(token->CountObjects(kCountAllObjects), 0u);
                Child<QLineEdit>(dialog, kImportPathEdit)->setText(path("podpis.p12"));
                Child<QLineEdit>(dialog, kImportPasswordEdit)->setText(T("tajne"));
                Click(dialog, kCtlOk);
            });
            desktest::EnterLoginPin(pinModal, T("1234"));
        });
        box->button(QMessageBox::Yes)->click();
    });
    // Runs the whole chain of windows before it returns, so everything below sees the finished
    // import.
    tree.OnCommand(kCmdImportKeyFile);
    // Counts dialogs, not attempts: three refusals and one success in a single window give 1.
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(question, T("Operacja importu klucza wymaga zalogowania się do tokenu. \nCzy chcesz się teraz zalogować?"));
    EXPECT_EQ(failures, (std::vector<QString>{T("Niepoprawny lub nieobsługiwany format pliku"),
                                              T("Nie znaleziono wymaganego obiektu (brak kluczy/certyfikatów w pliku)"),
                                              T("Niepoprawne hasło do pliku ")}));
    EXPECT_FALSE(tree.IsBusy());
    // The key, its public key and the certificate, under the token's item.
    EXPECT_EQ(token->privateKeys.GetCount(), 1);
    EXPECT_EQ(token->publicKeys.GetCount(), 1);
    EXPECT_EQ(token->certificates.GetCount(), 1);
    // One label on three items: the private key, the public key and the certificate.
    EXPECT_EQ(tree.findItems(T("Klucz z pliku"), Qt::MatchExactly | Qt::MatchRecursive).size(), 3);
    // The options went back to the registry.
    EXPECT_EQ(ReadUserDword("savePublicKeys", 9), 1u);
    EXPECT_EQ(ReadUserDword("importPkcs12Confirmation", 9), 0u);
    SaveShot(program.frame, "import-result");

    // Cancelled: nothing more.
    WhenModalShown([&](QWidget *modal) {
        auto *dialog = dynamic_cast<CImportFileDlg *>(modal);
        ASSERT_NE(dialog, nullptr);
        Click(dialog, kCtlCancel);
    });
    // Takes the item from the token itself, since the earlier search result dates from before the
    // import changed the tree.
    tree.setCurrentItem(static_cast<QTreeWidgetItem *>(token->treeItem));
    tree.OnCommand(kCmdImportKeyFile);
    EXPECT_EQ(token->CountObjects(kCountAllObjects), 3u);
}

TEST_F(ImportCommand, ReaderRefusedAndEachObjectConfirmed)
{
    Program program(T(orvalis::test::kSoftHsmModule));
    CLeftView &tree = *program.frame.GetLeftView();
    const auto found = tree.findItems(T("Biurko"), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1);
    auto *token = static_cast<Token *>(CLeftView::NodeOf(found.front()));

    // A reader is no token to import onto.
    tree.setCurrentItem(found.front()->parent());
    QString text, caption;
    AnswerBoxWhenShown(text, caption);
    tree.OnCommand(kCmdImportKeyFile);
    EXPECT_TRUE(text.startsWith(T("Wybrano nieobsługiwany token."))) << text.toStdString();

    // Confirmation on: the key is written, the certificate refused.
    ASSERT_TRUE(WriteUserDword("importPkcs12Confirmation", 1));
    tree.setCurrentItem(found.front());
    std::vector<QString> asked;
    // The same chain as in the previous test, with one question per object added after OK. The
    // second question's callback is registered before the first is answered, because that answer
    // lets the import go on to the certificate.
    WhenModalShown([&](QWidget *modal) {
        WhenModalShown([&](QWidget *pinModal) {
            WhenModalShown([&](QWidget *importModal) {
                auto *dialog = dynamic_cast<CImportFileDlg *>(importModal);
                ASSERT_NE(dialog, nullptr);
                EXPECT_TRUE(Child<QCheckBox>(dialog, kImportConfirmEach)->isChecked());
                Child<QLineEdit>(dialog, kImportPathEdit)->setText(path("podpis.p12"));
                Child<QLineEdit>(dialog, kImportPasswordEdit)->setText(T("tajne"));
                WhenModalShown([&](QWidget *first) {
                    auto *box = qobject_cast<QMessageBox *>(first);
                    ASSERT_NE(box, nullptr);
                    asked.push_back(box->text());
                    WhenModalShown([&](QWidget *second) {
                        auto *next = qobject_cast<QMessageBox *>(second);
                        ASSERT_NE(next, nullptr);
                        asked.push_back(next->text());
                        next->button(QMessageBox::No)->click();
                    });
                    box->button(QMessageBox::Yes)->click();
                });
                Click(dialog, kCtlOk);
            });
            desktest::EnterLoginPin(pinModal, T("1234"));
        });
        qobject_cast<QMessageBox *>(modal)->button(QMessageBox::Yes)->click();
    });
    tree.OnCommand(kCmdImportKeyFile);
    // ASSERT, because the next lines index both elements. The order matters too: the private key
    // is asked about before the certificate.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_TRUE(asked[0].startsWith(T("Czy zapisać na karcie klucz prywatny:\n    typ klucza: EC\n"))) << asked[0].toStdString();
    // The self-signed certificate is announced as an authority's.
    EXPECT_TRUE(asked[1].startsWith(T("Czy zapisać na karcie certyfikat urzędu\n"))) << asked[1].toStdString();
    // Refusing the certificate does not take back the key that was confirmed before it.
    EXPECT_EQ(token->privateKeys.GetCount(), 1);
    EXPECT_EQ(token->certificates.GetCount(), 0);
    EXPECT_EQ(ReadUserDword("importPkcs12Confirmation", 9), 1u);
}

TEST_F(ImportCommand, TestCommandsOpenTheirDialogs)
{
    Program program(T(orvalis::test::kSoftHsmModule));
    CLeftView &tree = *program.frame.GetLeftView();
    // Both commands run with no item selected by the test and no login callback, so the first
    // window has to be the dialog itself.
    for (int command : {int(kCmdTestKeyCertDetails), int(kCmdTestKeyOperations)}) {
        QString name;
        WhenModalShown([&](QWidget *modal) {
            name = modal->objectName();
            // The tree counts as busy while the command's dialog is open and must be free again
            // once it closes; both sides are checked for each command.
            EXPECT_TRUE(tree.IsBusy());
            qobject_cast<QDialog *>(modal)->reject();
        });
        tree.OnCommand(command);
        // The dialogs carry their number as object name. If no window had appeared, the name would
        // still be empty and the comparison would fail.
        EXPECT_EQ(name, command == kCmdTestKeyCertDetails ? T("414") : T("429"));
        EXPECT_FALSE(tree.IsBusy());
    }
}

}  // namespace
