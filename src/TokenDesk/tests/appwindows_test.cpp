// The program's windows offscreen: the main window over softhsm2 after the
// start, the busy flag against re-entry, failed loads with their captions,
// the attributes dialog with its copy and exports, the data viewer, and the
// object commands run from the card tree's context menus.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <utility>

#include "registry/registry.h"
#include "src/TokenDesk/appservices.h"
#include "src/TokenDesk/certificateobj.h"
#include "src/TokenDesk/commandids.h"
#include "src/TokenDesk/dataobj.h"
#include "src/TokenDesk/desksettings.h"
#include "src/TokenDesk/imageholder.h"
#include "src/TokenDesk/keynodes.h"
#include "src/TokenDesk/leftview.h"
#include "src/TokenDesk/mainframe.h"
#include "src/TokenDesk/menuex.h"
#include "src/TokenDesk/objectdialogviews.h"
#include "src/TokenDesk/pinwidgets.h"
#include "src/TokenDesk/pkcs11attributesdlg.h"
#include "src/TokenDesk/propertiesview.h"
#include "src/TokenDesk/slot.h"
#include "src/TokenDesk/textdialog.h"
#include "src/TokenDesk/tokendeskapp.h"
#include "src/TokenDesk/tokendeskdoc.h"
#include "testsupport/qt/qttestapp.h"
#include "scriptedpkcs11.h"
#include "testsupport/run_command.h"
#include "testsupport/softhsm.h"
#include "testsupport/tempdir.h"

#include "desk_program.h"
#include "view_support.h"

namespace {

namespace fs = std::filesystem;

QString T(const char *utf8) { return QString::fromUtf8(utf8); }

// The program's objects as main() makes them, over a module list.
using Program = desktest::DeskProgram;

QTreeWidgetItem *FindItem(QTreeWidget &tree, const QString &text)
{
    const auto found = tree.findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
}

using desktest::SaveShot;

class Windows : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureTestApplication(); }
    void SetUp() override
    {
        setenv("ORVALIS_REGISTRY_ROOT", (dir.path() / "registry").c_str(), 1);
        setenv("ORVALIS_CERTSTORE_MY", (dir.path() / "my").c_str(), 1);
        // A modal window whose step fails or never comes fails the test.
        guard = std::make_unique<ModalGuard>();
    }
    void TearDown() override
    {
        guard.reset();
        unsetenv("ORVALIS_REGISTRY_ROOT");
        unsetenv("ORVALIS_CERTSTORE_MY");
    }
    orvalis::test::TempDir dir;
    std::unique_ptr<ModalGuard> guard;
};

class SoftHsmWindows : public Windows {
protected:
    void SetUp() override
    {
        Windows::SetUp();
        const std::string why = orvalis::test::SoftHsm::unavailable();
        if (!why.empty())
            GTEST_SKIP() << why;
        hsm = std::make_unique<orvalis::test::SoftHsm>(dir.path() / "hsm");
        hsm->initToken("Biurko", "1234");
        hsm->writeCertificate("Biurko", "1234", fs::path(TEST_DATA_DIR) / "full_rsa.der", "0102", "Podpis");
    }
    std::unique_ptr<orvalis::test::SoftHsm> hsm;
};

TEST_F(SoftHsmWindows, TreeAfterStartShowsReaderTokenAndObjects)
{
    Program program(T(orvalis::test::kSoftHsmModule));
    CLeftView &tree = program.tree();
    EXPECT_TRUE(tree.IsTimerRunning()) << DumpProperties(program.doc.GetStatus());
    EXPECT_FALSE(tree.IsBusy());
    EXPECT_EQ(program.frame.GetSplitter()->widget(0), &tree);
    ASSERT_GE(tree.topLevelItemCount(), 1);
    QTreeWidgetItem *token = FindItem(tree, T("Biurko"));
    ASSERT_NE(token, nullptr);
    ASSERT_NE(token->parent(), nullptr);
    EXPECT_EQ(CLeftView::NodeOf(token->parent())->GetKind(), 1);
    EXPECT_EQ(CLeftView::NodeOf(token)->GetKind(), 2);
    EXPECT_TRUE(token->isExpanded());
    // The first token item is the default item and shows in the details view.
    EXPECT_EQ(tree.currentItem(), token);
    EXPECT_EQ(program.details().GetCaption(), CLeftView::NodeOf(token)->properties.GetCaption());
    EXPECT_GT(program.details().GetList()->topLevelItemCount(), 0);

    QTreeWidgetItem *certificate = FindItem(tree, T("Podpis"));
    ASSERT_NE(certificate, nullptr);
    EXPECT_EQ(certificate->parent(), token);
    ASSERT_EQ(CLeftView::NodeOf(certificate)->GetKind(), 0x1010);
    tree.setCurrentItem(certificate);
    EXPECT_TRUE(tree.IsCertificateSelected());
    EXPECT_EQ(program.details().GetCaption(), CLeftView::NodeOf(certificate)->properties.GetCaption());
    SaveShot(program.frame, "main-window");

    // A tick with nothing changed keeps every item.
    tree.OnTimer();
    EXPECT_EQ(FindItem(tree, T("Podpis")), certificate);
    EXPECT_EQ(tree.currentItem(), certificate);
    EXPECT_TRUE(tree.IsTimerRunning());
}

TEST_F(SoftHsmWindows, BusyFlagKeepsTheTimerAndCommandsOut)
{
    Program program(T(orvalis::test::kSoftHsmModule));
    CLeftView &tree = program.tree();
    QTreeWidgetItem *certificate = FindItem(tree, T("Podpis"));
    ASSERT_NE(certificate, nullptr);
    tree.setCurrentItem(certificate);
    bool checked = false;
    QString title;
    int rows = 0;
    WhenModalShown([&](QWidget *modal) {
        auto *dialog = dynamic_cast<CPKCS11AttributesDlg *>(modal);
        ASSERT_NE(dialog, nullptr);
        title = dialog->model.titleText;
        rows = dialog->GetList()->topLevelItemCount();
        EXPECT_TRUE(tree.IsBusy());
        // A tick and a refresh while the dialog runs return at once.
        tree.OnTimer();
        tree.RefreshAll();
        EXPECT_EQ(FindItem(tree, T("Podpis")), certificate);
        EXPECT_TRUE(tree.IsTimerRunning());
        checked = true;
        SaveShot(*dialog, "attributes-certificate");
        dialog->accept();
    });
    tree.OnCommand(kCmdPkcs11Attributes);
    EXPECT_TRUE(checked);
    EXPECT_EQ(title, T("Atrybuty certyfikatu Podpis"));
    EXPECT_GT(rows, 5);
    EXPECT_FALSE(tree.IsBusy());
}

// Each object node's image carries its own mark, read cleanly or not.
TEST(TreeImages, EachObjectKindDrawsItsOwnMark)
{
    CertificateObj certificate;
    PrvKey privateKey;
    PublKey publicKey;
    SecretKeyObj secretKey;
    DataObj data;
    const std::pair<CardObjectInfo *, const char *> nodes[] = {
        {&certificate, "C"}, {&privateKey, "K"}, {&publicKey, "P"}, {&secretKey, "S"}, {&data, "D"}};
    for (int read : {1, 0}) {
        for (const auto &[node, mark] : nodes) {
            node->isRead = read;
            EXPECT_STREQ(CImageObjectHolder::GetMark(node->GetImageIndex()), mark)
                << mark << " read " << read << " image " << node->GetImageIndex();
        }
    }
}

TEST_F(SoftHsmWindows, ModuleListTriesTheNextPathAfterOneThatDoesNotLoad)
{
    Program program(T("/nonexistent/libnone.so|") + T(orvalis::test::kSoftHsmModule));
    EXPECT_NE(FindItem(program.tree(), T("Biurko")), nullptr);
    EXPECT_TRUE(program.tree().IsTimerRunning());
}

// A module without readers: the details view's message outlives the polls.
TEST_F(Windows, NoReadersMessageStaysThroughThePolls)
{
    orvalis::test::ScriptedPkcs11 script(dir.path());
    script.write();
    ::setenv(orvalis::test::ScriptedPkcs11::kConfigVariable, script.scriptPath().c_str(), 1);
    Program program(T(SCRIPTED_PKCS11_MODULE));
    EXPECT_EQ(program.tree().topLevelItemCount(), 0);
    EXPECT_EQ(program.details().GetCaption(), T("Brak czytników w systemie"));
    EXPECT_EQ(program.details().GetImageIndex(), 28);
    for (int tick = 0; tick < 2; ++tick)
        program.tree().OnTimer();
    EXPECT_EQ(program.details().GetCaption(), T("Brak czytników w systemie"));
    EXPECT_EQ(program.details().GetImageIndex(), 28);
}

TEST_F(Windows, FailedLoadShowsTheErrorAndStartsNoPolling)
{
    {
        Program program(T("/nonexistent/libnone.so"));
        EXPECT_EQ(program.tree().topLevelItemCount(), 0);
        EXPECT_FALSE(program.tree().IsTimerRunning());
        EXPECT_EQ(program.details().GetCaption(), T("Błąd ładowania biblioteki PKCS#11"));
        EXPECT_EQ(program.details().GetImageIndex(), 27);
        const ObjectProperties &status = program.doc.GetStatus();
        const ObjectProperties *library = status.FindChild(T("Biblioteka"));
        ASSERT_NE(library, nullptr);
        EXPECT_EQ(library->GetValue(), T("/nonexistent/libnone.so"));
        EXPECT_NE(status.FindChild(T("Kod błędu")), nullptr);
        SaveShot(program.frame, "main-window-load-error");
    }
    {
        Program program(T(" | "));
        EXPECT_FALSE(program.tree().IsTimerRunning());
        EXPECT_EQ(program.details().GetCaption(),
                  T("Błąd ładowania biblioteki (pusta lub niepoprawna ścieżka do biblioteki:  | )."));
    }
}

TEST_F(Windows, AttributesDialogCopiesAndExportsValues)
{
    std::uint8_t id[20];
    for (int i = 0; i < 20; ++i)
        id[i] = static_cast<std::uint8_t>(i);
    char label[] = {'K', 'l', 'u', 'c', 'z'};
    CK_ATTRIBUTE records[] = {{CKA_LABEL, label, 5},
                              {CKA_ID, id, 20},
                              {CKA_PRIVATE_EXPONENT, nullptr, CK_UNAVAILABLE_INFORMATION}};
    MapCkAttributeTypeToCkRv errors;
    errors.SetAt(CKA_PRIVATE_EXPONENT, CKR_ATTRIBUTE_SENSITIVE);
    CPKCS11AttributesDlg dialog;
    dialog.model.titleText = T("Atrybuty klucza prywatnego Klucz");
    dialog.model.titleIcon = 3;
    dialog.model.attributes = records;
    dialog.model.attributeCount = 3;
    dialog.model.readErrors = &errors;
    dialog.model.grayOutUnavailable = true;
    auto *save = dialog.findChild<QPushButton *>(QStringLiteral("1062"));
    auto *copy = dialog.findChild<QPushButton *>(QStringLiteral("1063"));
    ASSERT_NE(save, nullptr);
    ASSERT_NE(copy, nullptr);
    const QString folder = QString::fromStdString((dir.path() / "out").string());
    fs::create_directories(dir.path() / "out");

    WhenModalShown([&](QWidget *) {
        QTreeWidget *list = dialog.GetList();
        ASSERT_EQ(list->topLevelItemCount(), 3);
        EXPECT_EQ(list->topLevelItem(2)->text(1), T("-1"));
        EXPECT_EQ(list->topLevelItem(2)->text(2), T("<atrybut chroniony: CKR_ATTRIBUTE_SENSITIVE>"));
        EXPECT_FALSE(save->isEnabled());
        EXPECT_FALSE(copy->isEnabled());
        list->topLevelItem(2)->setSelected(true);
        EXPECT_FALSE(save->isEnabled());
        list->topLevelItem(0)->setSelected(true);
        EXPECT_TRUE(save->isEnabled());
        EXPECT_EQ(save->text(), T("Zapisz &atrybuty..."));
        copy->click();
        EXPECT_EQ(QApplication::clipboard()->text(),
                  T("CKA_LABEL:\t5:\t") + list->topLevelItem(0)->text(2) +
                      T("\r\nCKA_PRIVATE_EXPONENT:\t-1:\t<atrybut chroniony: CKR_ATTRIBUTE_SENSITIVE>\r\n"));
        SaveShot(dialog, "attributes-dialog");

        // One CKA_ID into a file of the save dialog; the folder is kept.
        list->clearSelection();
        list->topLevelItem(1)->setSelected(true);
        WhenModalShown([&](QWidget *modal) {
            auto *files = qobject_cast<QFileDialog *>(modal);
            ASSERT_NE(files, nullptr);
            EXPECT_EQ(files->objectName(), T("saveAttributeDialog"));
            ChooseInFileDialog(files, folder + T("/CKA_ID.bin"));
        });
        save->click();
        dialog.accept();
    });
    dialog.exec();
    QFile written(folder + T("/CKA_ID.bin"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray(reinterpret_cast<const char *>(id), 20));
    EXPECT_EQ(ReadDeskString(orvalis::platform::RegistryHive::CurrentUser, kTokenDeskKey, "PKCS11AttrLastFolder")
                  .value_or(QString()),
              folder);
}

TEST_F(Windows, FolderExportAsksOnceBeforeReplacingAndCancelWritesNothing)
{
    char label[] = {'L'};
    std::uint8_t id[] = {1};
    CK_ATTRIBUTE records[] = {{CKA_LABEL, label, 1}, {CKA_ID, id, 1}, {CKA_VALUE, nullptr, 0}};
    CPKCS11AttributesDlg dialog;
    dialog.model.attributes = records;
    dialog.model.attributeCount = 3;
    const fs::path out = dir.path() / "out";
    fs::create_directories(out);
    std::ofstream(out / "CKA_LABEL.bin") << "old";
    const QString folder = QString::fromStdString(out.string());
    QString question;
    WhenModalShown([&](QWidget *) {
        dialog.GetList()->selectAll();
        WhenModalShown([&](QWidget *modal) {
            auto *files = qobject_cast<QFileDialog *>(modal);
            ASSERT_NE(files, nullptr);
            EXPECT_EQ(files->objectName(), T("folderDialog"));
            WhenModalShown([&](QWidget *box) {
                auto *message = qobject_cast<QMessageBox *>(box);
                ASSERT_NE(message, nullptr);
                question = message->text();
                if (QAbstractButton *cancel = message->button(QMessageBox::Cancel))
                    cancel->click();
                else
                    message->accept();
            });
            ChooseInFileDialog(files, folder);
        });
        dialog.OnCommand(kCmdSaveValue);
        dialog.accept();
    });
    dialog.exec();
    EXPECT_TRUE(question.startsWith(T("W podanym katalogu znajduje się jeden lub więcej plików")));
    EXPECT_FALSE(fs::exists(out / "CKA_ID.bin"));
    std::ifstream kept(out / "CKA_LABEL.bin");
    std::string content;
    kept >> content;
    EXPECT_EQ(content, "old");
    EXPECT_FALSE(ReadDeskString(orvalis::platform::RegistryHive::CurrentUser, kTokenDeskKey, "PKCS11AttrLastFolder"));
}

TEST_F(Windows, DataViewerStartsInTheChosenView)
{
    const std::vector<std::uint8_t> der = {0x30, 0x03, 0x02, 0x01, 0x07};
    CTextDialog asn1(T("Zawartość atrybutu CKA_SUBJECT"), 5, T("CKA_SUBJECT"), der, 0);
    EXPECT_EQ(asn1.GetView(), 3);
    EXPECT_EQ(asn1.GetAsn1Rows().GetChildCount(), 1);
    asn1.SetView(2);
    EXPECT_TRUE(asn1.GetShownText().startsWith(T("00000000  30 03 02 01 07")));
    CTextDialog text(T("t"), -1, T("CKA_LABEL"), {'a', 'b'}, 0);
    EXPECT_EQ(text.GetView(), 1);
    EXPECT_EQ(text.GetShownText(), T("ab"));
    // ASN.1 asked of data that is no DER shows hex.
    CTextDialog hex(T("h"), -1, T("CKA_ID"), {0x01}, 3);
    EXPECT_EQ(hex.GetView(), 2);
}

// "Pokaż certyfikat" carries the image of a certificate as the tree shows
// it, not that of a public key.
TEST_F(Windows, ShowCertificateCarriesTheCertificatesImage)
{
    std::unique_ptr<CMenuEx> menu(LoadMenuResource(kMenuCertificate));
    ASSERT_NE(menu, nullptr);
    menu->ApplyImages();
    QAction *show = FindMenuCommand(menu.get(), kCmdShowCertificate);
    ASSERT_NE(show, nullptr);
    CertificateObj certificate;
    certificate.isRead = 1;
    const CImageObjectHolder &images = CTokendeskApp::GetImageHolder();
    EXPECT_EQ(show->icon().pixmap(16).toImage(), images.GetIcon(certificate.GetImageIndex()).pixmap(16).toImage());
    EXPECT_STREQ(CImageObjectHolder::GetMark(CMenuEx::StandardImageOf(kCmdShowCertificate)), "C");
}

// While the card manager runs, Qt's own buttons and file dialogs are
// Polish like the program's texts; afterwards Qt's texts are its own again.
TEST_F(Windows, QtButtonsAndFileDialogsSpeakTheProgramsLanguage)
{
    {
        CTokendeskApp app(ModuleConfiguration{}, TokendeskSettings{});
        QMessageBox box(QMessageBox::Question, T("Pytanie"), T("Czy?"),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        EXPECT_EQ(box.button(QMessageBox::Yes)->text(), T("&Tak"));
        EXPECT_EQ(box.button(QMessageBox::No)->text(), T("&Nie"));
        EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), T("Anuluj"));
        QFileDialog files;
        files.setOption(QFileDialog::DontUseNativeDialog);
        auto *lookIn = files.findChild<QLabel *>(QStringLiteral("lookInLabel"));
        ASSERT_NE(lookIn, nullptr);
        EXPECT_EQ(lookIn->text(), T("Szukaj w:"));
    }
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), T("Look in:"));
}

// The label dialog starts with the old label selected: what is typed
// replaces it.
TEST_F(Windows, LabelDialogReplacesTheOldLabelWithWhatIsTyped)
{
    CLabelDlg dialog(nullptr);
    dialog.edit()->setText(T("stara etykieta"));
    QString typed;
    WhenModalShown([&](QWidget *shown) {
        EXPECT_EQ(shown->focusWidget(), dialog.edit());
        QTest::keyClicks(shown->focusWidget(), T("nowa"));
        typed = dialog.edit()->text();
        static_cast<QDialog *>(shown)->reject();
    });
    dialog.exec();
    EXPECT_EQ(typed, T("nowa"));
}

TEST_F(Windows, MenusCarryTheirCommandsAndReturnTheChoice)
{
    for (int id : {101, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 419}) {
        std::unique_ptr<CMenuEx> menu(LoadMenuResource(id));
        ASSERT_NE(menu, nullptr) << id;
        EXPECT_FALSE(menu->actions().isEmpty());
    }
    EXPECT_EQ(LoadMenuResource(117), nullptr);
    std::unique_ptr<CMenuEx> menu(LoadMenuResource(kMenuCertificate));
    EXPECT_NE(FindMenuCommand(menu.get(), kCmdShowCertificate), nullptr);
    SetMenuRunner([](QMenu *shown, const QPoint &) { return FindMenuCommand(shown, kCmdPkcs11Attributes); });
    const QPoint at(10, 10);
    EXPECT_EQ(TrackPopupMenuAtCursor(menu.get(), nullptr, &at, kCmdShowCertificate, kTrackReturnCommand),
              kCmdPkcs11Attributes);
    EXPECT_EQ(menu->defaultAction(), FindMenuCommand(menu.get(), kCmdShowCertificate));
    EXPECT_EQ(TrackPopupMenuAtCursor(menu.get(), nullptr, &at, 0, kTrackReturnPosition), 1);
    SetMenuRunner([](QMenu *, const QPoint &) { return nullptr; });
    EXPECT_EQ(TrackPopupMenuAtCursor(menu.get(), nullptr, &at, 0, kTrackReturnCommand), -1);
    SetMenuRunner(nullptr);
}

}  // namespace

namespace {

TEST_F(SoftHsmWindows, ContextMenuAndDoubleClickByNode)
{
    Program program(T(orvalis::test::kSoftHsmModule));
    CLeftView &tree = program.tree();
    QTreeWidgetItem *certificate = FindItem(tree, T("Podpis"));
    ASSERT_NE(certificate, nullptr);

    // The certificate's menu 101 with its default; the token's 109; the
    // view's own 111 without an item.
    struct Shown {
        QString menu;
        int defaultId = 0;
    } shown;
    SetMenuRunner([&](QMenu *menu, const QPoint &) {
        shown.menu = menu->objectName();
        shown.defaultId = menu->defaultAction() ? menu->defaultAction()->data().toInt() : 0;
        return static_cast<QAction *>(nullptr);
    });
    tree.ShowContextMenu(certificate, nullptr);
    EXPECT_EQ(shown.menu, T("101"));
    EXPECT_EQ(shown.defaultId, kCmdShowCertificate);
    tree.ShowContextMenu(FindItem(tree, T("Biurko")), nullptr);
    EXPECT_EQ(shown.menu, T("109"));
    EXPECT_EQ(shown.defaultId, kCmdPkcs11Attributes);
    tree.ShowContextMenu(nullptr, nullptr);
    EXPECT_EQ(shown.menu, T("111"));
    SetMenuRunner(nullptr);

    // A double click on empty space opens nothing; on the decoded
    // certificate's label it shows the certificate.
    QString opened;
    auto closeNext = [&] {
        WhenModalShown([&](QWidget *modal) {
            opened = modal->objectName();
            modal->close();
        });
    };
    tree.scrollToTop();
    const QRect row = tree.visualItemRect(certificate);
    QMouseEvent beside(QEvent::MouseButtonDblClick, QPointF(row.left() + 300, row.center().y()), Qt::LeftButton,
                       Qt::LeftButton, Qt::NoModifier);
    closeNext();
    QApplication::sendEvent(tree.viewport(), &beside);
    QApplication::processEvents();
    EXPECT_TRUE(opened.isEmpty()) << opened.toStdString();
    QMouseEvent onLabel(QEvent::MouseButtonDblClick, QPointF(row.left() + 30, row.center().y()), Qt::LeftButton,
                        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree.viewport(), &onLabel);
    EXPECT_EQ(opened, T("certificateDialog"));
}

// The object commands from the context menus in service mode: each menu
// carries its command, the chosen item runs it on the selected node with the
// real dialogs, and the tree shows the token's objects as they are after it.
TEST_F(SoftHsmWindows, ObjectCommandsRunFromTheContextMenus)
{
    TokendeskSettings settings;
    settings.serviceMode = true;
    Program program(T(orvalis::test::kSoftHsmModule), settings);
    CLeftView &tree = program.tree();
    std::vector<int> offered;
    // Opens the item's menu and chooses `command` in it.
    auto choose = [&](QTreeWidgetItem *item, int command) {
        ASSERT_NE(item, nullptr);
        tree.setCurrentItem(item);
        offered.clear();
        SetMenuRunner([&offered, command](QMenu *menu, const QPoint &) {
            for (QAction *action : menu->actions())
                offered.push_back(action->data().toInt());
            return FindMenuCommand(menu, command);
        });
        tree.ShowContextMenu(item, nullptr);
        SetMenuRunner(nullptr);
        EXPECT_NE(std::find(offered.begin(), offered.end(), command), offered.end()) << command;
    };
    auto button = [](QWidget *w, int id) {
        auto *found = w->findChild<QPushButton *>(QString::number(id));
        EXPECT_NE(found, nullptr) << id;
        return found;
    };
    auto pkcs11tool = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"pkcs11-tool", "--module", orvalis::test::kSoftHsmModule, "--token-label",
                                   "Biurko", "--login", "--pin", "1234"});
        return orvalis::test::runCommand(args);
    };

    // Change identifier of the certificate: the token is logged in first,
    // which reads its objects again; the dialog cancelled after it leaves a
    // tree of the new nodes (selecting an item shows its node's rows).
    QString steps;
    WhenModalShown([&](QWidget *login) {
        steps += T("login ");
        WhenModalShown([&](QWidget *w) {
            ASSERT_NE(dynamic_cast<CChangeKeyIdDialog *>(w), nullptr) << w->metaObject()->className();
            steps += T("cancel");
            button(w, kCtlCancel)->click();
        });
        desktest::EnterLoginPin(login, T("1234"));
    });
    choose(FindItem(tree, T("Podpis")), kCmdChangeId);
    EXPECT_EQ(steps, T("login cancel"));
    for (QTreeWidgetItem *item : tree.findItems(T("*"), Qt::MatchWildcard | Qt::MatchRecursive)) {
        tree.setCurrentItem(item);
        EXPECT_EQ(program.details().GetCaption(), CLeftView::NodeOf(item)->properties.GetCaption());
    }

    // Logged in now: the dialog comes at once and the identifier is written.
    WhenModalShown([&](QWidget *w) {
        auto *dialog = dynamic_cast<CChangeKeyIdDialog *>(w);
        ASSERT_NE(dialog, nullptr) << w->metaObject()->className();
        EXPECT_EQ(dialog->model.headerText, T("Zmień identyfikator certyfikatu 'Podpis'"));
        auto *sources = w->findChild<QComboBox *>(QString::number(kCtlIdSourceList));
        sources->setCurrentIndex(sources->findData(kIdFreeHex));
        auto *value = w->findChild<QLineEdit *>(QString::number(kCtlIdValue));
        value->selectAll();
        QTest::keyClicks(value, T("AB CD 07"));
        button(w, kCtlOk)->click();
    });
    choose(FindItem(tree, T("Podpis")), kCmdChangeId);
    const auto listed = pkcs11tool({"--list-objects", "--type", "cert"});
    EXPECT_NE(listed.out.find("ID:         abcd07"), std::string::npos) << listed.out;
    QTreeWidgetItem *certificate = FindItem(tree, T("Podpis"));
    ASSERT_NE(certificate, nullptr);
    auto *node = static_cast<CardObjectInfo *>(CLeftView::NodeOf(certificate));
    CK_ULONG idLength = 0;
    const std::uint8_t *id = node->GetId(&idLength);
    ASSERT_EQ(idLength, 3u);
    EXPECT_EQ(std::vector<std::uint8_t>(id, id + 3), (std::vector<std::uint8_t>{0xAB, 0xCD, 0x07}));
    EXPECT_FALSE(tree.IsBusy());

    // Export of the certificate in DER, the first file type.
    // Saves the item's object through its menu's 40006 into `path`.
    auto save = [&](QTreeWidgetItem *item, const fs::path &path) {
        WhenModalShown([&](QWidget *w) {
            auto *files = dynamic_cast<CFileDialogWithOption *>(w);
            ASSERT_NE(files, nullptr) << w->metaObject()->className();
            ChooseInFileDialog(files, QString::fromStdString(path.string()));
        });
        choose(item, kCmdSaveValue);
    };
    const fs::path der = dir.path() / "podpis.der";
    save(certificate, der);
    std::ifstream written(der, std::ios::binary), original(fs::path(TEST_DATA_DIR) / "full_rsa.der", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}),
              std::string(std::istreambuf_iterator<char>(original), {}));

    // A data object from a file, on the token's menu; the tree lists it.
    const fs::path source = dir.path() / "dane.bin";
    std::ofstream(source, std::ios::binary) << "dane obiektu";
    QString done;
    WhenModalShown([&](QWidget *w) {
        ASSERT_NE(dynamic_cast<CCreateDataObjectDialog *>(w), nullptr) << w->metaObject()->className();
        w->findChild<QLineEdit *>(QString::number(kCtlDataPath))->setText(QString::fromStdString(source.string()));
        w->findChild<QLineEdit *>(QString::number(kCtlDataLabel))->setText(T("Notatka"));
        AcceptBoxWhenShown(done);
        button(w, kCtlOk)->click();
    });
    choose(FindItem(tree, T("Biurko")), kCmdCreateDataObject);
    EXPECT_EQ(done, T("Obiekt został pomyślnie utworzony."));
    QTreeWidgetItem *data = FindItem(tree, T("Notatka"));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(CLeftView::NodeOf(data)->GetKind(), kKindData);

    // Its value saved again through the data object's menu.
    const fs::path saved = dir.path() / "notatka.bin";
    save(data, saved);
    std::ifstream back(saved, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(back), {}), "dane obiektu");

    // Its label changed through the data object's menu: the dialog shows
    // the current label and no box (a data object has no related objects);
    // the token holds the new label in UTF-8 and the tree shows it.
    WhenModalShown([&](QWidget *w) {
        auto *dialog = dynamic_cast<CLabelDlg *>(w);
        ASSERT_NE(dialog, nullptr) << w->metaObject()->className();
        EXPECT_EQ(dialog->windowTitle(), T("Zmień etykietę obiektu"));
        EXPECT_EQ(w->findChild<QLabel *>(QStringLiteral("1001"))->text(), T("Podaj nową etykietę obiektu na karcie:"));
        EXPECT_EQ(dialog->edit()->text(), T("Notatka"));
        EXPECT_FALSE(dialog->option()->isVisibleTo(dialog));
        dialog->edit()->setText(T("Notatka źródłowa"));
        button(w, kCtlOk)->click();
    });
    choose(data, kCmdChangeLabel);
    const auto relabelled = pkcs11tool({"--list-objects", "--type", "data"});
    EXPECT_NE(relabelled.out.find("label:          'Notatka źródłowa'"), std::string::npos) << relabelled.out;
    EXPECT_EQ(FindItem(tree, T("Notatka")), nullptr);
    data = FindItem(tree, T("Notatka źródłowa"));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(tree.currentItem(), data->parent());
    // Cancel writes nothing.
    WhenModalShown([&](QWidget *w) {
        auto *dialog = dynamic_cast<CLabelDlg *>(w);
        ASSERT_NE(dialog, nullptr) << w->metaObject()->className();
        dialog->edit()->setText(T("inna"));
        button(w, kCtlCancel)->click();
    });
    choose(data, kCmdChangeLabel);
    EXPECT_NE(pkcs11tool({"--list-objects", "--type", "data"}).out.find("'Notatka źródłowa'"), std::string::npos);

    // No command without a description is offered: neither the contents
    // view of a data object or a certificate, nor the request of a key file.
    for (QTreeWidgetItem *item : {data, FindItem(tree, T("Podpis"))}) {
        tree.setCurrentItem(item);
        offered.clear();
        SetMenuRunner([&offered](QMenu *menu, const QPoint &) {
            for (QAction *action : menu->actions())
                offered.push_back(action->data().toInt());
            return static_cast<QAction *>(nullptr);
        });
        tree.ShowContextMenu(item, nullptr);
        SetMenuRunner(nullptr);
        EXPECT_EQ(std::find(offered.begin(), offered.end(), 40037), offered.end());
        EXPECT_EQ(std::find(offered.begin(), offered.end(), 40056), offered.end());
    }

    // The hidden test command shows the create-object dialog, empty.
    bool shown = false;
    WhenModalShown([&](QWidget *w) {
        shown = dynamic_cast<CCreateObjectDialog *>(w) != nullptr;
        static_cast<QDialog *>(w)->reject();
    });
    program.frame.OnCommand(kCmdTestCreateObject);
    EXPECT_TRUE(shown);
}

}  // namespace
