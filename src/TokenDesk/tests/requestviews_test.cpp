// The request dialogs offscreen: the key usage dialog with its warnings,
// the request dialog's two panels (rows edited in place, the CV panel's
// parameters menu, text kept across switches), and the certificate-request
// command over softhsm2 writing files that openssl reads.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/registry/registry.h"
#include "src/TokenDesk/appservices.h"
#include "src/TokenDesk/commandids.h"
#include "src/TokenDesk/desksettings.h"
#include "src/TokenDesk/editlistctrl.h"
#include "src/TokenDesk/keynodes.h"
#include "src/TokenDesk/leftview.h"
#include "src/TokenDesk/mainframe.h"
#include "src/TokenDesk/pinwidgets.h"
#include "src/TokenDesk/requestbuilders.h"
#include "src/TokenDesk/requestviews.h"
#include "src/TokenDesk/slot.h"
#include "src/TokenDesk/token.h"
#include "src/TokenDesk/tokendeskapp.h"
#include "src/TokenDesk/tokendeskdoc.h"
#include "testsupport/qt/qttestapp.h"
#include "testsupport/run_command.h"
#include "testsupport/softhsm.h"
#include "testsupport/tempdir.h"

#include "desk_program.h"
#include "view_support.h"

namespace {

namespace fs = std::filesystem;
using orvalis::test::runChecked;

QString T(const char *utf8) { return QString::fromUtf8(utf8); }

using desktest::Child;
using desktest::SaveShot;

// Delivers the key directly to the widget, so no window focus is needed, and returns once the
// editor's reaction has been carried out.
void PressKey(QWidget *widget, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    // The item views take an editor's Enter through a queued call.
    QCoreApplication::processEvents();
    // processEvents does not by itself run pending deleteLater calls. Flushing them removes the
    // closed editor, so the next findChild finds the new editor and not the old one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Clicks a message box's button (OK when the role is not there).
void AnswerBox(QWidget *modal, QString &text, QMessageBox::StandardButton button = QMessageBox::Ok)
{
    // The text is copied before the click, since the click ends the box. A modal of another kind
    // fails the cast and is left unanswered.
    auto *box = qobject_cast<QMessageBox *>(modal);
    ASSERT_NE(box, nullptr);
    text = box->text();
    if (QAbstractButton *b = box->button(button))
        b->click();
    else
        box->accept();
}

class RequestViews : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureTestApplication(); }
    // Points the registry at the test's own temporary directory, so stored subjects and CV
    // parameters start empty and the user's settings stay untouched. This has to happen before a
    // dialog or the program reads them.
    void SetUp() override { setenv("ORVALIS_REGISTRY_ROOT", (dir.path() / "registry").c_str(), 1); }
    void TearDown() override
    {
        // A test that stopped early may have left its runner installed, with references to locals
        // that are gone; clearing it here protects the next test.
        SetMenuRunner(nullptr);
        unsetenv("ORVALIS_REGISTRY_ROOT");
    }
    orvalis::test::TempDir dir;
    ModalGuard guard;
};

TEST_F(RequestViews, KeyUsageDialogTicksAndWarnings)
{
    CKeyUsageView dialog;
    dialog.model.keyUsageBits = 13;
    dialog.model.promptText = T("Wybierz przeznaczenie klucza:");
    QString warning;
    std::vector<bool> shown;
    // exec() blocks until the dialog closes, so all interaction is prepared beforehand and runs
    // inside this callback. The same pattern repeats for each modal window below.
    WhenModalShown([&](QWidget *modal) {
        auto *list = Child<QListWidget>(modal, 1073);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->count(), 9);
        // The ticks are recorded before they are changed and compared after exec(). The mask 13 is
        // 1 + 4 + 8, so rows 0, 2 and 3 must be the ticked ones.
        for (int i = 0; i < list->count(); ++i)
            shown.push_back(list->item(i)->checkState() == Qt::Checked);
        EXPECT_EQ(Child<QLabel>(modal, 1074)->text(), T("Wybierz przeznaczenie klucza:"));
        EXPECT_EQ(list->item(7)->text(), T("  Tylko szyfrowanie"));
        SaveShot(*modal, "request-key-usage");
        // Only "encipher only": the first warning; Cancel keeps the dialog.
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setCheckState(i == 7 ? Qt::Checked : Qt::Unchecked);
        // The answer must be armed before accept(), because accept() opens the warning and does
        // not return until the box is closed.
        WhenModalShown([&](QWidget *box) { AnswerBox(box, warning, QMessageBox::Cancel); });
        dialog.accept();
        // After Cancel on the warning accept() has come back without closing the dialog, so the
        // second attempt below starts from the same ticks.
        EXPECT_TRUE(dialog.isVisible());
        // OK on the warning closes with the mask.
        WhenModalShown([&](QWidget *box) { AnswerBox(box, warning, QMessageBox::Ok); });
        dialog.accept();
    });
    ASSERT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(shown, (std::vector<bool>{true, false, true, true, false, false, false, false, false}));
    EXPECT_TRUE(warning.startsWith(T("Bity 'Tylko szyfrowanie' oraz 'tylko deszyfrowanie' nie mają znaczenia")));
    // Row 7 alone gives 1 << 7, which is 0x80.
    EXPECT_EQ(dialog.model.keyUsageBits, 0x80U);
}

TEST_F(RequestViews, RequestDialogPanelsOffscreen)
{
    CCreateRequestView dialog;
    dialog.model.keyType = 0;
    dialog.model.keySize = 2048;
    dialog.model.keyLabel = T("Podpis");
    // Set in the callback and checked after exec(), so a dialog that closed without running the
    // checks cannot pass.
    bool ran = false;
    WhenModalShown([&](QWidget *modal) {
        ran = true;
        EXPECT_EQ(dialog.windowTitle(), T("Zgłoszenie certyfikacyjne"));
        auto *types = Child<QComboBox>(modal, 1127);
        ASSERT_NE(types, nullptr);
        ASSERT_EQ(types->count(), 2);
        EXPECT_EQ(types->currentText(), T("Zgłoszenie dla certyfikatu X.509 (format PKCS#10)"));
        CPkcs10PanelView *pkcs10 = dialog.Pkcs10View();
        ASSERT_NE(pkcs10, nullptr);
        EXPECT_TRUE(pkcs10->isVisible());
        auto *algorithms = Child<QComboBox>(pkcs10, 1054);
        EXPECT_EQ(algorithms->count(), 19);  // RSA: PKCS#1 v1.5 and PSS with every hash
        // Entries are picked by the algorithm id stored as item data, not by position, so the
        // order of the list may change without touching the test.
        algorithms->setCurrentIndex(algorithms->findData(103));

        // A name component typed into the add row: type, then value.
        EditListCtrl *list = pkcs10->List();
        // topLevelItemCount includes the permanent add row and RowCount does not: an empty list
        // shows 1 here while RowCount is 0.
        EXPECT_EQ(list->topLevelItemCount(), 1);
        EXPECT_EQ(list->GetCellText(0, 0), EditListCtrl::AddRowText());
        // The index just past the last real row is the add row, so this begins a new entry. The
        // edit state is then 2, and 0 again once the value is confirmed.
        list->BeginEdit(list->RowCount());
        EXPECT_EQ(list->GetEditState(), 2);
        // Editors are created as children of the viewport, so that is where the open one is looked
        // up. Enter in the type box closes it and opens a line edit for the value.
        auto *type = list->viewport()->findChild<QComboBox *>();
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->count(), 25);
        type->setEditText(T("Nazwa powszechna"));
        PressKey(type, Qt::Key_Return);
        // An editable combo box has a line edit of its own. Searching direct children only keeps
        // that nested one from being taken for the value editor.
        auto *value = list->viewport()->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_NE(value, nullptr);
        value->setText(T("Jan Kowalski"));
        PressKey(value, Qt::Key_Return);
        EXPECT_EQ(list->GetEditState(), 0);
        ASSERT_EQ(list->RowCount(), 1);
        EXPECT_EQ(list->GetCellText(0, 1), T("Jan Kowalski"));
        // The model is already updated when the row edit ends, before the dialog is accepted.
        EXPECT_EQ(dialog.model.pkcs10Panel.dnNotEmpty, 1);
        EXPECT_EQ(dialog.model.pkcs10Panel.subjectDn.getAttributeCount(), 1);
        // Toolbar by the selected row.
        list->SelectRow(0);
        QToolBar *bar = pkcs10->Toolbar();
        // The toolbar's actions carry their command number as object name, so they can be found by
        // id without relying on their order or text.
        auto action = [&](int id) { return bar->findChild<QAction *>(QString::number(id)); };
        EXPECT_TRUE(action(kCmdDnDeleteRow)->isEnabled());
        EXPECT_FALSE(action(kCmdDnRowUp)->isEnabled());
        EXPECT_EQ(action(kCmdDnEditRow)->toolTip(), T("Edytuj (F2)"));
        // With one real row, index 1 is the add row: it cannot be deleted, and the edit button's
        // hint changes from editing to adding.
        list->SelectRow(1);
        EXPECT_FALSE(action(kCmdDnDeleteRow)->isEnabled());
        EXPECT_EQ(action(kCmdDnEditRow)->toolTip(), T("Dodaj nowy (F2)"));
        // The save menu of the toolbar: "Zapisz..." chosen, a name given.
        QStringList seen;
        // The runner stands in for showing a menu: it gets the filled menu and returns the action
        // to treat as chosen. Here it also collects the item texts for the check below.
        SetMenuRunner([&](QMenu *menu, const QPoint &) -> QAction * {
            for (QAction *a : menu->actions())
                seen.push_back(a->text());
            return menu->findChild<QAction *>(QString::number(kCmdSaveParameters));
        });
        WhenModalShown([&](QWidget *input) {
            auto *edit = input->findChild<QLineEdit *>();
            ASSERT_NE(edit, nullptr);
            // The subject itself is proposed as the name under which it is saved; the test
            // replaces it to see that the typed name is kept.
            EXPECT_EQ(edit->text(), T("CN=Jan Kowalski"));
            edit->setText(T("mój"));
            static_cast<QDialog *>(input)->accept();
        });
        pkcs10->OnCommand(kCmdDnSaveLoadMenu);
        // The runner holds a reference to a local list and would also answer the next menu, so it
        // is removed as soon as this one is done.
        SetMenuRunner(nullptr);
        EXPECT_EQ(seen.value(0), T("&Zapisz..."));
        ASSERT_EQ(dialog.model.pkcs10Panel.savedDns.GetCount(), 1);
        EXPECT_EQ(dialog.model.pkcs10Panel.savedDns.GetHead()->name, T("mój"));
        SaveShot(*modal, "request-dialog-pkcs10");

        // The CV panel keeps the carried algorithm and what was typed.
        types->setCurrentIndex(1);
        // setCurrentIndex does not emit activated, which QComboBox reserves for a choice by the
        // user. The test emits it itself to imitate that choice.
        types->activated(1);
        CCvPanelView *cv = dialog.CvView();
        ASSERT_NE(cv, nullptr);
        EXPECT_TRUE(cv->isVisible());
        EXPECT_FALSE(pkcs10->isVisible());
        // The CV list has 4 entries against 19 for PKCS#10, but 103 is in both, so the choice made
        // on the first panel is carried over.
        EXPECT_EQ(Child<QComboBox>(cv, 1054)->currentData().toInt(), 103);
        EXPECT_EQ(Child<QComboBox>(cv, 1054)->count(), 4);
        Child<QLineEdit>(cv, 1120)->setText(T("PLTEST00009"));
        // "Zwiększ CHR o 1" from the parameters menu.
        SetMenuRunner([&](QMenu *menu, const QPoint &) -> QAction * {
            return menu->findChild<QAction *>(QString::number(kCmdIncreaseChr));
        });
        Child<QPushButton>(cv, 1118)->click();
        SetMenuRunner(nullptr);
        // The number at the end is raised with its carry and keeps its width: 00009 becomes 00010,
        // not 10.
        EXPECT_EQ(Child<QLineEdit>(cv, 1120)->text(), T("PLTEST00010"));
        // External kind 2 shows the key file line and its button.
        Child<QAbstractButton>(cv, 1123)->click();
        EXPECT_TRUE(Child<QLineEdit>(cv, 1124)->isVisible());
        EXPECT_FALSE(Child<QComboBox>(cv, 1122)->isVisible());
        EXPECT_TRUE(Child<QComboBox>(cv, 1056)->isEnabled());
        EXPECT_EQ(Child<QLabel>(cv, 1136)->text(), T("Plik z kl&uczem prywatnym:"));
        // Turning the outside signature off also disables its algorithm box, which the key file
        // choice had enabled.
        Child<QAbstractButton>(cv, 1119)->click();
        EXPECT_FALSE(Child<QComboBox>(cv, 1056)->isEnabled());
        // Away to PKCS#10 and back again: the increased number must still be in the field.
        types->setCurrentIndex(0);
        types->activated(0);
        types->setCurrentIndex(1);
        types->activated(1);
        EXPECT_EQ(Child<QLineEdit>(cv, 1120)->text(), T("PLTEST00010"));
        // The CAR box checked with an empty CAR stops at its message.
        Child<QCheckBox>(cv, 1160)->setChecked(true);
        QString message;
        WhenModalShown([&](QWidget *box) { AnswerBox(box, message); });
        // This attempt must stop at the message. The dialog stays open, so the missing CAR can be
        // filled in and the second accept() ends exec().
        dialog.accept();
        EXPECT_EQ(message, T("Identyfikator urzędu (CAR) nie może być pusty"));
        EXPECT_TRUE(dialog.isVisible());
        Child<QLineEdit>(cv, 1117)->setText(T("PLCVCA00001"));
        SaveShot(*modal, "request-dialog-cv");
        dialog.accept();
    });
    ASSERT_EQ(dialog.exec(), QDialog::Accepted);
    ASSERT_TRUE(ran);
    EXPECT_EQ(dialog.model.requestType, 2);
    EXPECT_EQ(dialog.model.signatureAlgorithm, 103);
    // The confirmed set is the last used one.
    const auto text = ReadDeskString(orvalis::platform::RegistryHive::CurrentUser, kTokenDeskKey, "UserCVReq");
    ASSERT_TRUE(text.has_value());
    CVRequestParameters stored;
    // The stored text is parsed back with the same class instead of being compared literally, so
    // its format may change as long as it can be read again.
    ASSERT_TRUE(stored.FromText(*text));
    EXPECT_EQ(stored.chr, T("PLTEST00010"));
    EXPECT_EQ(stored.car, T("PLCVCA00001"));
}

TEST_F(RequestViews, EnterOnTheAddRowEditsInsteadOfClosing)
{
    CCreateRequestView dialog;
    // Key type 3 with 256 bits is an EC key here, for which 502 must be preselected, whereas the
    // RSA dialog above used type 0.
    dialog.model.keyType = 3;
    dialog.model.keySize = 256;
    bool ran = false;
    WhenModalShown([&](QWidget *) {
        ran = true;
        EditListCtrl *list = dialog.Pkcs10View()->List();
        EXPECT_EQ(Child<QComboBox>(dialog.Pkcs10View(), 1054)->currentData().toInt(), 502);
        // A widget reports focus only while its window is active, so the window is activated
        // first. The add row must hold the focus, because that decides what accept() does.
        QApplication::setActiveWindow(&dialog);
        list->setFocus();
        list->SelectRow(list->RowCount());
        if (!list->hasFocus()) {
            // The skip leaves only this callback, so the dialog has to be closed first or exec()
            // would never return.
            dialog.reject();
            GTEST_SKIP() << "no keyboard focus on this platform";
        }
        // Enter reaches the dialog as accept(). With the focus on the add row it must open the
        // type editor (state 2) and leave the dialog open.
        dialog.accept();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(list->GetEditState(), 2);
        dialog.reject();
    });
    dialog.exec();
    EXPECT_TRUE(ran);
}

// The program over softhsm2 with an RSA and an EC key, logged in.
class RequestCommand : public RequestViews {
protected:
    // The base SetUp comes first so the registry is redirected before a program starts. Each test
    // gets a token store of its own, so keys that one test adds are not seen by others.
    void SetUp() override
    {
        RequestViews::SetUp();
        const std::string why = orvalis::test::SoftHsm::unavailable();
        if (!why.empty())
            GTEST_SKIP() << why;
        hsm = std::make_unique<orvalis::test::SoftHsm>(dir.path() / "hsm");
        hsm->initToken("Zgloszenia", "1234");
        for (const char *name : {"rsa", "ec"}) {
            const std::string pem = (dir.path() / (std::string(name) + ".pem")).string();
            if (std::string(name) == "rsa")
                runChecked({"openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out", pem});
            else
                runChecked({"openssl", "genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out", pem});
            hsm->importKey("Zgloszenia", "1234", pem, std::string(name) == "rsa" ? "01" : "02", name);
        }
    }

    // Starts the program, logs the token in and selects the key `label`.
    struct Program : desktest::DeskProgram {
        Program() : DeskProgram(T(orvalis::test::kSoftHsmModule)) {}
    };

    // Logs in, rebuilds the slot's part of the tree and selects the private key with this label.
    // It returns false when login fails or no such node exists. One test calls it twice on the
    // same program, so a repeated Login must also give CKR_OK.
    bool SelectKey(Program &program, const QString &label)
    {
        CLeftView &tree = *program.frame.GetLeftView();
        // GetNext returns the current element and moves the position on, so the loop ends when the
        // position becomes null and needs no step of its own.
        for (ListPosition sp = program.doc.GetSlots().GetHeadPosition(); sp;) {
            Slot *slot = program.doc.GetSlots().GetNext(sp);
            for (ListPosition tp = slot->tokens.GetHeadPosition(); tp;) {
                Token *token = slot->tokens.GetNext(tp);
                // PKCS#11 token labels are padded with blanks to 32 characters, so the beginning
                // is compared and not the whole label.
                if (!token->label.startsWith(T("Zgloszenia")))
                    continue;
                const std::string pin = "1234";
                if (token->Login(reinterpret_cast<const std::uint8_t *>(pin.data()), 4, CKU_USER) != CKR_OK)
                    return false;
                auto *item = static_cast<QTreeWidgetItem *>(slot->treeItem);
                // Private objects can be seen only after login, so the items from before are out
                // of date. They are deleted before filling, otherwise the slot would list its
                // objects twice.
                tree.DeleteChildItems(item);
                tree.FillSlotItem(slot, item);
            }
        }
        const auto found = tree.findItems(label, Qt::MatchExactly | Qt::MatchRecursive);
        for (QTreeWidgetItem *item : found) {
            // A label can be shared by the private key, the public key and other nodes, so the
            // kind decides. Items without a node are passed over.
            if (CLeftView::NodeOf(item) && CLeftView::NodeOf(item)->GetKind() == kKindPrivateKey) {
                tree.setCurrentItem(item);
                return true;
            }
        }
        return false;
    }

    // A pointer, because the token can be made only in SetUp, after the check that softhsm is
    // available.
    std::unique_ptr<orvalis::test::SoftHsm> hsm;
};

// Binary mode keeps CR LF pairs and the bytes of a CV request as they were written. A file that
// cannot be opened gives an empty string.
std::string ReadText(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(RequestCommand, Pkcs10AndCvFilesFromTheCard)
{
    Program program;
    CLeftView &tree = *program.frame.GetLeftView();
    // Nothing selected that is a private key.
    tree.setCurrentItem(nullptr);
    QString message;
    WhenModalShown([&](QWidget *box) { AnswerBox(box, message); });
    tree.OnCommand(kCmdCreateRequest);
    EXPECT_EQ(message, T("Należy wybrać klucz prywatny dla którego zostanie stworzone zgłoszenie certyfikacyjne."));

    ASSERT_TRUE(SelectKey(program, T("rsa")));
    // Typed without an extension: the dialog adds the request's.
    const fs::path typed = dir.path() / "out", pemFile = dir.path() / "out.p10";
    QString done;
    // The callbacks are nested in the order the windows appear: request dialog, file dialog,
    // closing message. Each one arms the next before triggering it, because the trigger blocks
    // until that next window is closed.
    WhenModalShown([&](QWidget *modal) {
        auto *dialog = dynamic_cast<CCreateRequestView *>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->model.keyType, 0);
        EXPECT_EQ(dialog->model.keySize, 2048);
        CPkcs10RequestPanel &panel = dialog->model.pkcs10Panel;
        panel.MutableRows() = {{T("Kraj"), T("PL")}, {T("Nazwa powszechna"), T("Zgłoszenie testowe")}};
        // 3 is bits 0 and 1, digital signature and non repudiation. No named choice is expected
        // for this mask, so the box must show the "Inne..." entry with both uses spelled out.
        panel.keyUsageBits = 3;
        panel.UpdateKeyUsageChoice();
        // The rows and the usage were set in the model directly; this copies them to the widgets.
        // The algorithm is chosen in its box afterwards.
        dialog->Pkcs10View()->WriteControls();
        auto *algorithms = Child<QComboBox>(dialog->Pkcs10View(), 1054);
        algorithms->setCurrentIndex(algorithms->findData(202));
        EXPECT_EQ(Child<QComboBox>(dialog->Pkcs10View(), 1051)->currentText(),
                  T("Inne... (Podpis elektroniczny, Niezaprzeczalność)"));
        SaveShot(*modal, "request-command-pkcs10");
        WhenModalShown([&](QWidget *window) {
            auto *files = qobject_cast<QFileDialog *>(window);
            ASSERT_NE(files, nullptr);
            EXPECT_EQ(files->windowTitle(), T("Nazwa pliku zgłoszenia"));
            EXPECT_EQ(files->nameFilters(),
                      (QStringList{T("Pliki zgłoszeń binarne (*.p10,*.der) (*.p10 *.der)"),
                                   T("Pliki zgłoszeń tekstowe (*.csr;*.pem) (*.csr *.pem)")}));
            // Choosing the text filter decides the contents, not the name: the file is PEM, yet
            // the extension added to the bare name "out" is .p10.
            files->selectNameFilter(files->nameFilters().value(1));
            WhenModalShown([&](QWidget *box) { AnswerBox(box, done); });
            ChooseInFileDialog(files, QString::fromStdString(typed.string()));
        });
        dialog->accept();
    });
    tree.OnCommand(kCmdCreateRequest);
    EXPECT_EQ(done, T("Zgłoszenie certyfikacyjne zostało zapisane w pliku. Należy je dostarczyć do urzędu "
                      "certyfikacyjnego.\nUtworzony tam certyfikat można później umieścić na karcie.\n\n"
                      "Plik zgłoszenia: ") +
                        QString::fromStdString(pemFile.string()));
    // The name without the extension must not exist as well, which would mean the file was created
    // before the name was completed.
    EXPECT_FALSE(fs::exists(typed));
    ASSERT_TRUE(fs::exists(pemFile));
    const std::string pem = ReadText(pemFile);
    EXPECT_EQ(pem.rfind("-----BEGIN NEW CERTIFICATE REQUEST-----\r\n", 0), 0U);
    const std::string text = runChecked({"openssl", "req", "-in", pemFile.string(), "-verify", "-noout", "-text"});
    EXPECT_NE(text.find("rsassaPss"), std::string::npos) << text;
    EXPECT_NE(text.find("Digital Signature, Non Repudiation"), std::string::npos) << text;
    // The subject became the last used one.
    DistinguishedName last;
    // The subject of a written request is remembered. Its two components come from the two rows
    // above, and the second dialog below starts with them.
    ASSERT_TRUE(ReadUserDn(last));
    EXPECT_EQ(last.getAttributeCount(), 2);

    // A CV request of the EC key signed outside with the RSA key; the first
    // file cannot be opened, the second choice is written.
    ASSERT_TRUE(SelectKey(program, T("ec")));
    const fs::path cvFile = dir.path() / "out.cvreq", unopened = dir.path() / "missing" / "x.cvreq";
    // The variable is used again, so it is emptied; otherwise a missing second message would be
    // hidden by the text of the first.
    done.clear();
    QString writeError;
    QStringList keyMenu;
    WhenModalShown([&](QWidget *modal) {
        auto *dialog = dynamic_cast<CCreateRequestView *>(modal);
        ASSERT_NE(dialog, nullptr);
        // The last used subject is offered again.
        EXPECT_EQ(dialog->model.pkcs10Panel.Rows().size(), 2U);
        auto *types = Child<QComboBox>(modal, 1127);
        types->setCurrentIndex(1);
        types->activated(1);
        CCvPanelView *cv = dialog->CvView();
        EXPECT_EQ(Child<QComboBox>(cv, 1054)->currentData().toInt(), 502);
        Child<QLineEdit>(cv, 1120)->setText(T("PLTEST00001"));
        Child<QAbstractButton>(cv, 1121)->click();
        // The box of card keys opens a menu instead of a plain list, so the key is chosen through
        // the runner when showPopup() is called. If no RSA entry is found, null is returned and
        // nothing is chosen.
        SetMenuRunner([&](QMenu *menu, const QPoint &) -> QAction * {
            QAction *rsa = nullptr;
            for (QAction *a : menu->actions()) {
                keyMenu.push_back(a->text());
                if (a->text().startsWith(T("rsa (RSA)")))
                    rsa = a;
            }
            return rsa;
        });
        Child<QComboBox>(cv, 1122)->showPopup();
        SetMenuRunner(nullptr);
        EXPECT_EQ(Child<QComboBox>(cv, 1122)->currentText(), T("rsa, ID: 01"));
        // The outer algorithm follows the outside key: an RSA key was chosen, so the box moves to
        // an RSA id while the request itself keeps 502 for the EC key.
        EXPECT_EQ(Child<QComboBox>(cv, 1056)->currentData().toInt(), 101);
        Child<QLineEdit>(cv, 1126)->setText(T("PLPREV00001"));
        SaveShot(*modal, "request-command-cv");
        WhenModalShown([&](QWidget *window) {
            auto *files = qobject_cast<QFileDialog *>(window);
            ASSERT_NE(files, nullptr);
            EXPECT_EQ(files->windowTitle(), T("Nazwa pliku zgłoszenia CV"));
            // After the error box the command asks for a name again. The second file dialog is
            // armed inside this callback, before control goes back to the command, so it is
            // answered as soon as it opens.
            WhenModalShown([&](QWidget *box) {
                AnswerBox(box, writeError);
                WhenModalShown([&](QWidget *again) {
                    auto *second = qobject_cast<QFileDialog *>(again);
                    ASSERT_NE(second, nullptr);
                    WhenModalShown([&](QWidget *last) { AnswerBox(last, done); });
                    ChooseInFileDialog(second, QString::fromStdString(cvFile.string()));
                });
            });
            ChooseInFileDialog(files, QString::fromStdString(unopened.string()));
        });
        dialog->accept();
    });
    tree.OnCommand(kCmdCreateRequest);
    EXPECT_EQ(writeError, T("Błąd otwarcia pliku\n") + QString::fromStdString(unopened.string()) +
                              T(": No such file or directory"));
    // The tab puts the key's ID in the right-hand column of the menu, where a shortcut normally
    // stands.
    EXPECT_TRUE(keyMenu.contains(T("rsa (RSA)\t<ID: 01>"))) << keyMenu.join(u'|').toStdString();
    EXPECT_EQ(done, T("Zgłoszenie certyfikacyjne zostało zapisane w pliku. Należy je dostarczyć do urzędu "
                      "certyfikacyjnego.\n\nPlik zgłoszenia: ") +
                        QString::fromStdString(cvFile.string()));
    const std::string cv = ReadText(cvFile);
    // Makes sure there is a first byte to read below and that the file is not merely an empty
    // shell.
    ASSERT_GT(cv.size(), 8U);
    // 67 = 7F21 request, 42 previous CAR, 5F37 signature.
    EXPECT_EQ(static_cast<unsigned char>(cv[0]), 0x67);
    EXPECT_NE(cv.find("\x7F\x21"), std::string::npos);
    // The length is given explicitly: 2 bytes of tag and length, 11 characters (0x0B) and the 2
    // bytes of the signature tag make 15. It also shows that 5F37 follows the name directly.
    EXPECT_NE(cv.find(std::string("\x42\x0BPLPREV00001\x5F\x37", 15)), std::string::npos);
    EXPECT_NE(cv.find("PLTEST00001"), std::string::npos);
    EXPECT_FALSE(tree.IsBusy());
}

// A key that wants its PIN before each signature: the PIN is asked, a
// Cancel ends the command without a file, the PIN given signs the request.
TEST_F(RequestCommand, PinAskedForAKeyThatWantsItForEachSignature)
{
    // The flag sets CKA_ALWAYS_AUTHENTICATE on the key, which asks for a separate login before
    // each signature even in a logged-in session. The key is made before the program starts, so
    // the tree finds it.
    runChecked({"pkcs11-tool", "--module", orvalis::test::kSoftHsmModule, "--token-label", "Zgloszenia", "--login",
                "--pin", "1234", "--keypairgen", "--key-type", "rsa:2048", "--label", "pinkey", "--id", "03",
                "--always-auth"});
    Program program;
    CLeftView &tree = *program.frame.GetLeftView();
    ASSERT_TRUE(SelectKey(program, T("pinkey")));
    const fs::path out = dir.path() / "pin.p10";
    // The cancelled round must come first: after a successful one the file would exist, and its
    // absence could no longer be checked.
    for (const bool give : {false, true}) {
        SCOPED_TRACE(give ? "PIN given" : "cancelled");
        QString prompt, done;
        WhenModalShown([&](QWidget *modal) {
            auto *dialog = dynamic_cast<CCreateRequestView *>(modal);
            ASSERT_NE(dialog, nullptr);
            dialog->model.pkcs10Panel.MutableRows() = {{T("CN"), T("PIN")}};
            dialog->Pkcs10View()->WriteControls();
            WhenModalShown([&](QWidget *window) {
                auto *input = dynamic_cast<CInputDlg *>(window);
                ASSERT_NE(input, nullptr);
                EXPECT_EQ(input->edit()->echoMode(), QLineEdit::Password);
                prompt = input->findChild<QLabel *>(QStringLiteral("1001"))->text();
                // No further window is expected after a cancelled PIN, so nothing more is armed
                // and the command has to end by itself.
                if (!give) {
                    input->reject();
                    return;
                }
                // The file dialog follows the PIN, so it must be armed before the PIN input is
                // accepted at the end of this callback.
                WhenModalShown([&](QWidget *files) {
                    auto *save = qobject_cast<QFileDialog *>(files);
                    ASSERT_NE(save, nullptr);
                    WhenModalShown([&](QWidget *box) { AnswerBox(box, done); });
                    ChooseInFileDialog(save, QString::fromStdString(out.string()));
                });
                input->edit()->setText(T("1234"));
                input->accept();
            });
            dialog->accept();
        });
        tree.OnCommand(kCmdCreateRequest);
        EXPECT_EQ(prompt, T("Podaj PIN do klucza pinkey"));
        EXPECT_EQ(fs::exists(out), give);
        EXPECT_EQ(done.isEmpty(), !give);
    }
    // Only the second round left a file. It is read as DER, because the binary filter was left as
    // it was.
    runChecked({"openssl", "req", "-inform", "DER", "-in", out.string(), "-verify", "-noout"});
}

// A key on a curve over a binary field gets no CV request: the request
// type list holds the PKCS#10 item only, with the ECDSA ids.
TEST_F(RequestCommand, BinaryFieldCurveOffersOnlyPkcs10)
{
    const std::string pem = (dir.path() / "binary.pem").string();
    // sect283k1 is a 283-bit curve over a binary field. The CV key layout starts with a prime,
    // which such a curve does not have.
    runChecked({"openssl", "genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:sect283k1", "-out", pem});
    hsm->importKey("Zgloszenia", "1234", pem, "04", "binary");
    Program program;
    CLeftView &tree = *program.frame.GetLeftView();
    ASSERT_TRUE(SelectKey(program, T("binary")));
    QStringList types;
    int selected = 0;
    WhenModalShown([&](QWidget *modal) {
        auto *dialog = dynamic_cast<CCreateRequestView *>(modal);
        ASSERT_NE(dialog, nullptr);
        auto *list = Child<QComboBox>(modal, 1127);
        // The texts are copied while the dialog is open and checked after the command has
        // returned; the dialog is then rejected, so no request is made.
        for (int i = 0; i < list->count(); ++i)
            types.push_back(list->itemText(i));
        selected = Child<QComboBox>(dialog->Pkcs10View(), 1054)->currentData().toInt();
        dialog->reject();
    });
    tree.OnCommand(kCmdCreateRequest);
    EXPECT_EQ(types, QStringList{T("Zgłoszenie dla certyfikatu X.509 (format PKCS#10)")});
    EXPECT_EQ(selected, 502);  // 283 bits: the SHA-256 one
}

TEST_F(RequestViews, EditListKeepsItsAddRowLast)
{
    EditListCtrl list;
    list.SetColumnHeaders(T("Typ"), T("Wartość"));
    list.AddChoice(T("Kraj"));
    list.show();
    EXPECT_EQ(list.RowCount(), 0);
    // The selection is reported one higher than the row index. On an empty list the add row has
    // index 0, so 1 is expected.
    EXPECT_EQ(list.GetSelectedIndexPlusOne(), 1);  // the add row
    list.AddRow(T("Kraj"), T("PL"));
    list.AddRow(T("Nazwa powszechna"), T("Jan"));
    ASSERT_EQ(list.RowCount(), 2);
    // With two real rows the add row is at index 2: AddRow puts new rows before it.
    EXPECT_EQ(list.GetCellText(2, 0), EditListCtrl::AddRowText());
    // The add row is neither deleted nor moved, nor swapped into.
    list.SelectRow(2);
    EXPECT_FALSE(list.DeleteRow());
    EXPECT_FALSE(list.MoveSelected(-1));
    list.SelectRow(1);
    // Row 1 is the last real row, so moving it down would swap it with the add row and is refused.
    // Moving up works and the selection goes along, from 2 to 1 in the count that starts at one.
    EXPECT_FALSE(list.MoveSelected(1));
    EXPECT_TRUE(list.MoveSelected(-1));
    EXPECT_EQ(list.GetCellText(0, 1), T("Jan"));
    EXPECT_EQ(list.GetSelectedIndexPlusOne(), 1);
    // An edit of the add row dropped with Escape leaves no row behind.
    int ended = 0;
    list.onEditEnded = [&] { ++ended; };
    list.BeginEdit(list.RowCount());
    // While the add row is being edited it counts as a real row, hence 3. Escape takes the count
    // back to 2.
    EXPECT_EQ(list.RowCount(), 3);
    auto *type = list.viewport()->findChild<QComboBox *>();
    ASSERT_NE(type, nullptr);
    PressKey(type, Qt::Key_Escape);
    EXPECT_EQ(list.RowCount(), 2);
    EXPECT_EQ(list.GetEditState(), 0);
    // A dropped edit also reports its end, and exactly once, so a listener can refresh its state
    // after Escape as well.
    EXPECT_EQ(ended, 1);
    // A typed type that is not a choice is kept as typed.
    list.BeginEdit(list.RowCount());
    // Looked up again, since the earlier editor was deleted when Escape closed it.
    type = list.viewport()->findChild<QComboBox *>();
    ASSERT_NE(type, nullptr);
    type->setEditText(T("2.5.4.97"));
    // Tab in the type box leads on to the value, just as Enter does.
    PressKey(type, Qt::Key_Tab);
    auto *value = list.viewport()->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(value, nullptr);
    value->setText(T("VATPL-123"));
    PressKey(value, Qt::Key_Return);
    ASSERT_EQ(list.RowCount(), 3);
    EXPECT_EQ(list.GetCellText(2, 0), T("2.5.4.97"));
    EXPECT_EQ(list.GetCellText(2, 1), T("VATPL-123"));
    // The finished entry took index 2, where the add row had been, and a new add row follows it at
    // index 3.
    EXPECT_EQ(list.GetCellText(3, 0), EditListCtrl::AddRowText());
    list.DeleteAllRows();
    EXPECT_EQ(list.RowCount(), 0);
    // Clearing the list removes the real rows only; the one remaining item is the add row.
    EXPECT_EQ(list.topLevelItemCount(), 1);
}

}  // namespace
