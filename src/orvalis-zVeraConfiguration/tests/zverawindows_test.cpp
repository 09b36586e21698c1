// The configuration program's windows offscreen: the main window (tiles,
// language, the configuration path at start, the pages and the removal and
// renewal tiles), both pages' entry rules and the removal window over the
// scripted PKCS#11 module presenting remote tokens.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/certstore/usercertstore.h"
#include "platform/registry/registry.h"
#include "platform/registry/registrystring.h"
#include "scriptedpkcs11.h"
#include "src/orvalis-zVeraConfiguration/cloudactivationwidget.h"
#include "src/orvalis-zVeraConfiguration/cloudconfigurationdialog.h"
#include "src/orvalis-zVeraConfiguration/cloudmanager.h"
#include "src/orvalis-zVeraConfiguration/deletecloudtokenmainwindow.h"
#include "src/orvalis-zVeraConfiguration/deletecloudtokentoolbar.h"
#include "src/orvalis-zVeraConfiguration/menubutton.h"
#include "src/orvalis-zVeraConfiguration/services/cloudmessages.h"
#include "src/orvalis-zVeraConfiguration/tokensectioncut.h"
#include "src/orvalis-zVeraConfiguration/zverainstallcertwidget.h"
#include "src/orvalis-zVeraConfiguration/zverastartup.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/guilogger.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/pkcs11utils.h"
#include "src/qtgui/singleinstancemutex.h"
#include "src/qtgui/tests/modalanswerer.h"
#include "src/qtgui/tests/signerregistry.h"
#include "src/qtgui/tokentreeview.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/not_regular_file.h"
#include "testsupport/qt/markedlanguage.h"
#include "testsupport/qt/qttestapp.h"
#include "testsupport/tempdir.h"

namespace {

using orvalis::platform::RegistryHive;
using orvalis::platform::RegistryKey;

// The comma expression makes the call during static initialization, before a test body runs, and
// yields true just so that there is a value to store. The settings read through GuiConfig depend
// on this key.
const bool keyChosen = (GuiConfig::setProgramKey(kZVeraProgramKey), true);

// The expected texts hold Polish and Ukrainian letters as UTF-8 literals, so they are decoded
// explicitly before they are compared with widget texts.
QString u(const char *text) { return QString::fromUtf8(text); }

// A file that is missing or can't be opened gives an empty string and no error. The renewal test
// counts on this while it waits for its mark file to appear.
std::string readFile(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces the content. The stream is a temporary, so it is flushed and closed at the end of the
// statement, and the bytes are there for the code under test when the function returns.
void writeFile(const std::filesystem::path &path, const std::string &text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The status of the read is dropped on purpose of the comparison: a key or value that does not
// exist leaves the string empty, and tests compare with "" to show that nothing was stored.
std::string cloudIniName() {
    std::string value;
    orvalis::platform::readRegistryString(RegistryHive::CurrentUser, "SOFTWARE\\QUENZEL\\KALVEX\\PKCS11",
                                          "CLOUDININAME", 4096, value);
    return value;
}

// A private registry, data folder and certificate store for each test.
class ZVeraWindows : public ::testing::Test {
protected:
    // The environment has to point into the temporary folders before a window or manager is built,
    // because their constructors already look for the default file and the settings.
    void SetUp() override {
        EnsureTestApplication();
        ::setenv("ORVALIS_REGISTRY_ROOT", registry.path().c_str(), 1);
        ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
        ::setenv("ORVALIS_CERTSTORE_MY", (data.path() / "MY").c_str(), 1);
    }
    // The module is unloaded first, while its files and settings still exist; the temporary
    // folders go later, with the fixture object. The environment and guiCtx() belong to the whole
    // process, so what a test leaves in them would reach the next one.
    void TearDown() override {
        Pkcs11Utils::instance().unloadDevice();
        for (const char *name : {"ORVALIS_REGISTRY_ROOT", "XDG_DATA_HOME", "ORVALIS_CERTSTORE_MY",
                                 "KALVEX_PKCS11_ENABLE_LOGGING", "KALVEX_PKCS11_LOG_FILE_NAME",
                                 "KALVEX_PKCS11_PKCS15_FLAGS"})
            ::unsetenv(name);
        guiCtx().guiConfig->PKCS11Library.clear();
    }
    // GoogleTest builds a new fixture object for each test, so these folders start empty and no
    // file or setting passes from one test to another.
    orvalis::test::TempDir registry, data, runtime, work;
};

// ---- the main window

TEST_F(ZVeraWindows, MainWindowTilesLanguageAndPages) {
    // The text is no valid TOML, yet the constructor accepts the path because it does not parse
    // the file. The error comes up later, when a tile has to load the configuration.
    const std::filesystem::path ini = work.file("existing.ini");
    writeFile(ini, "not [[[ toml");
    CloudConfigurationDialog window(nullptr, ini.string(), "", "", "", "pl");
    // An existing file is kept: nothing goes to the module's settings.
    EXPECT_EQ(window.configurationPath, ini.string());
    EXPECT_EQ(cloudIniName(), "");
    EXPECT_FALSE(window.pathChanged);
    EXPECT_EQ(window.form.languageToolButton->text(), u(" Polski"));
    EXPECT_EQ(window.form.titleLabel->text(), u("Dalmoro - Konfiguracja podpisu kwalifikowanego"));
    EXPECT_TRUE(window.form.footerLabel->text().contains("3.9.28.9"));
    EXPECT_TRUE(window.form.footerLabel->text().contains("2026"));
    // The window is not shown here, so isVisible() would be false for all its widgets.
    // isVisibleTo() tells whether the button would appear once the window does.
    EXPECT_FALSE(window.form.backButton->isVisibleTo(&window));
    const struct {
        MenuButton *tile;
        const char *title;
    } tiles[] = {{window.form.activateButton, "Aktywacja podpisu / pieczęci zdalnej"},
                 {window.form.installCertButton, "Instalacja certyfikatu"},
                 {window.form.deleteTokenButton, "Usuwanie konfiguracji"},
                 {window.form.recertButton, "Odnowienie certyfikatu"}};
    for (const auto &t : tiles) {
        EXPECT_EQ(t.tile->title(), u(t.title));
        EXPECT_FALSE(t.tile->description().isEmpty());
    }

    // A known code changes the button; an unknown one leaves it.
    window.setLanguage("en");
    EXPECT_EQ(window.form.languageToolButton->text(), u(" English"));
    // An unknown code leaves the button's text alone but is still stored, as the readLanguage()
    // check below shows.
    window.setLanguage("xx");
    EXPECT_EQ(window.form.languageToolButton->text(), u(" English"));
    EXPECT_EQ(GuiConfig::readLanguage(), u("xx"));
    // Goes through the menu's own action instead of calling setLanguage(), so the connection
    // between the menu entry and the language change is tested too.
    window.form.languageMenu->actions().at(2)->trigger();
    EXPECT_EQ(window.form.languageToolButton->text(), u(" Українська"));
    EXPECT_NE(window.form.titleLabel->text(), u("Dalmoro - Konfiguracja podpisu kwalifikowanego"));
    EXPECT_TRUE(window.form.footerLabel->text().contains("3.9.28.9"));
    window.setLanguage("pl");
    EXPECT_EQ(window.form.titleLabel->text(), u("Dalmoro - Konfiguracja podpisu kwalifikowanego"));

    // Neither the file nor the default one loads: one box a click, the menu stays.
    const std::string fallback = (data.path() / "orvalis_signer" / "quenzelCloud.ini").string();
    // The given file fails first and the default one is tried after it, which is why the box names
    // the fallback path and not existing.ini.
    for (MenuButton *tile : {window.form.activateButton, window.form.installCertButton}) {
        // The answerer must exist before the click, because a modal box runs its own event loop
        // and the click does not return until the box is closed. A new one for each tile makes the
        // count of one box belong to that click.
        ModalAnswerer answerer;
        QTest::mouseClick(tile, Qt::LeftButton);
        ASSERT_EQ(answerer.boxes.size(), 1u);
        EXPECT_EQ(answerer.boxes[0].text, u("Wystąpił błąd odczytu konfiguracji!!! ") + QString::fromStdString(fallback));
        EXPECT_EQ(window.form.contentStackedWidget->currentIndex(), 0);
    }
    // The page is created when its tile opens successfully, so after failed loads the pointer is
    // still null.
    EXPECT_EQ(window.activationPage, nullptr);
}

// The tiles at the window's size, in every language and the program's font:
// title and description each whole inside the tile's card.
TEST_F(ZVeraWindows, TileTextsShowWholeInEveryLanguage) {
    // The program's font, as its start sets it.
    const QFont testFont = QApplication::font();
    // The application font is shared by the whole process and decides how wide the texts run. It
    // is kept in testFont above and put back at the end, so later tests measure with their own.
    QApplication::setFont(QFont(QStringLiteral("Sagoe UI"), 8));
    for (const char *language : {"pl", "en", "ru", "uk"}) {
        SCOPED_TRACE(language);
        CloudConfigurationDialog window(nullptr, "", "", "", "", language);
        // Layouts give the labels their final size when the window is shown and its events are
        // processed; sizes read earlier would not be those the user sees.
        window.show();
        QCoreApplication::processEvents();
        for (MenuButton *tile : {window.form.activateButton, window.form.installCertButton,
                                 window.form.deleteTokenButton, window.form.recertButton}) {
            SCOPED_TRACE(tile->objectName().toStdString());
            // Takes 5 pixels off each side of the tile, so a tile 300 wide leaves a card 290 wide.
            // A label reaching into that border counts as outside the card.
            const QRect card = tile->rect().adjusted(5, 5, -5, -5);
            for (const char *name : {"titleLabel", "descriptionLabel"}) {
                const auto *label = tile->findChild<QLabel *>(QLatin1String(name));
                ASSERT_NE(label, nullptr);
                SCOPED_TRACE(label->text().toStdString());
                const QRect space = label->contentsRect();
                // Measures the text at the label's width with a height of 10000, which leaves
                // wrapped lines room to grow downwards. Without word wrap the text is not broken
                // to fit, so one that is too long shows up as a width above the available space.
                const QRect needed = label->fontMetrics().boundingRect(
                    QRect(0, 0, space.width(), 10000), label->wordWrap() ? int(Qt::TextWordWrap) : 0, label->text());
                // Width is checked for wrapped texts too, since a single word longer than the line
                // can't be broken by word wrap and would be cut at the edge.
                EXPECT_LE(needed.width(), space.width()) << name;
                EXPECT_LE(needed.height(), space.height()) << name;
                // The label's position is relative to its direct parent, so its corner is mapped
                // to the tile's coordinates before it is compared with the card.
                EXPECT_TRUE(card.contains(QRect(label->mapTo(tile, QPoint()), label->size()))) << name;
            }
        }
    }
    QApplication::setFont(testFont);
}

TEST_F(ZVeraWindows, LanguageChangeReachesEveryTextOfTheWindowAndPages) {
    const std::filesystem::path ini = work.file("existing.ini");
    writeFile(ini, "");
    CloudConfigurationDialog window(nullptr, ini.string(), "", "", "", "pl");
    CloudManager manager;
    // The pages are built on their own here, because the window creates its pages when a tile
    // opens them. As live widgets they must receive the same language change as the window.
    CloudActivationWidget activation(nullptr, &manager);
    ZVeraInstallCertWidget installation(nullptr, &manager);
    {
        // While this object lives, each translated text comes out between [[ and ]]. A text
        // without the marks was not set again on the language change, and unmarkedTexts() returns
        // those, apart from the exceptions passed to it.
        MarkedLanguage marked;
        // The language's own name is not translated.
        EXPECT_EQ(unmarkedTexts(window, {u(" Polski")}), "");
        EXPECT_EQ(window.form.recertButton->title(), u("[[Odnowienie certyfikatu]]"));
        EXPECT_EQ(window.form.footerLabel->text(), u("[[Wersja 3.9.28.9 © 2026]]"));
        // The computer name is data put into an input field, so it stays unmarked and is listed as
        // an exception.
        EXPECT_EQ(unmarkedTexts(activation, {CloudActivationWidget::computerName()}), "");
        EXPECT_EQ(unmarkedTexts(installation), "");
    }
    // The end of the block removed the marking language, which is a second change. The widgets
    // must follow it back to plain Polish as well.
    EXPECT_EQ(window.windowTitle(), u("Dalmoro - Konfiguracja podpisu kwalifikowanego"));
    EXPECT_EQ(window.form.recertButton->title(), u("Odnowienie certyfikatu"));
    EXPECT_EQ(activation.form->activateButton->text(), u("Aktywuj"));
    EXPECT_EQ(installation.form->installButton->text(), u("Zainstaluj certyfikat"));
}

TEST_F(ZVeraWindows, MainWindowMakesTheDefaultFileAndTellsTheModule) {
    // With an empty path the window falls back to the default file in the data folder and creates
    // it. The module path names a file that does not exist, and the construction must still
    // succeed.
    CloudConfigurationDialog window(nullptr, "", "", "", work.file("missing-module.so").string(), "");
    const std::filesystem::path expected = data.path() / "orvalis_signer" / "quenzelCloud.ini";
    EXPECT_EQ(window.configurationPath, expected.string());
    EXPECT_TRUE(std::filesystem::is_regular_file(expected));
    EXPECT_EQ(readFile(expected), "");
    // In contrast to a file that was there before, a newly made default file is written to the
    // module's settings, so that the module reads the same path as the window.
    EXPECT_EQ(cloudIniName(), expected.string());
    EXPECT_FALSE(window.pathChanged);
}

// The menu without a mouse: Tab goes from the language button through the
// four tiles in order, the focused tile shows a ring, Enter and Space open it.
TEST_F(ZVeraWindows, TilesAreReachedAndOpenedByKeyboard) {
    const std::filesystem::path ini = work.file("existing.ini");
    // An unreadable configuration makes an opened tile answer with a box and stay on the menu,
    // which gives the key presses below something to count without changing the page.
    writeFile(ini, "not [[[ toml");
    CloudConfigurationDialog window(nullptr, ini.string(), "", "", "", "pl");
    window.show();
    // Qt reports a focus widget just for the active window, so without this wait
    // QApplication::focusWidget() could be null and the Tab presses would have no target.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.form.languageToolButton->setFocus(Qt::OtherFocusReason);
    MenuButton *const tiles[] = {window.form.activateButton, window.form.installCertButton,
                                 window.form.deleteTokenButton, window.form.recertButton};
    for (MenuButton *tile : tiles) {
        SCOPED_TRACE(tile->objectName().toStdString());
        // The picture is taken before the focus arrives and compared with one taken after it. The
        // tile is otherwise unchanged, so a difference means that the focus is drawn.
        const QImage unfocused = tile->grab().toImage();
        // The key goes to whatever holds the focus now: the language button in the first round,
        // then the tile before. A tile missing from the tab order or out of place fails the
        // assertion below.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), tile);
        EXPECT_NE(tile->grab().toImage(), unfocused) << "no visible focus";
    }
    // Neither file loads: the box tells that the tile was opened.
    const struct {
        MenuButton *tile;
        Qt::Key key;
    } presses[] = {{window.form.activateButton, Qt::Key_Return},
                   {window.form.activateButton, Qt::Key_Enter},
                   {window.form.installCertButton, Qt::Key_Space}};
    for (const auto &press : presses) {
        SCOPED_TRACE(press.tile->objectName().toStdString());
        press.tile->setFocus(Qt::TabFocusReason);
        ModalAnswerer answerer;
        QTest::keyClick(press.tile, press.key);
        ASSERT_EQ(answerer.boxes.size(), 1u);
        EXPECT_TRUE(answerer.boxes[0].text.startsWith(u("Wystąpił błąd odczytu konfiguracji!!! ")));
    }
    // Other keys open nothing.
    ModalAnswerer answerer;
    // The loop above showed that a box appears when this tile opens, so an empty list here means
    // that the key was ignored.
    QTest::keyClick(window.form.activateButton, Qt::Key_A);
    EXPECT_TRUE(answerer.boxes.empty());
}

// A service's TLS_CERT that is an end-entity certificate, no CA: the box and
// the log name the step, the file and the engine's reason after message 13.
TEST_F(ZVeraWindows, FailedServiceSetUpNamesTheStepAndTheReason) {
    // The leaf is properly issued by the root, and what disqualifies it is CA:FALSE. The error is
    // therefore about its use as a root and not about a file that can't be parsed.
    const auto root = orvalis::test::opensslIssueEc(work.path(), "Root", "basicConstraints=critical,CA:TRUE", 1, nullptr);
    const auto leaf = orvalis::test::opensslIssueEc(work.path(), "Leaf", "basicConstraints=critical,CA:FALSE", 2, &root);
    const std::filesystem::path ini = work.file("quenzelCloud.ini");
    // The set-up already stops at the certificate of the activation section, so no server has to
    // listen at these addresses.
    writeFile(ini, "[zVeraActivation]\nURL = \"https://127.0.0.1:9/zvera/ws/activation\"\nTLS_CERT = \"" +
                       leaf.certPem.string() + "\"\n\n[zVeraKeys]\nURL = \"https://127.0.0.1:9/zvera/ws/keys\"\n");
    CloudConfigurationDialog window(nullptr, ini.string(), "", "", "", "pl");
    ModalAnswerer answerer;
    QTest::mouseClick(window.form.activateButton, Qt::LeftButton);
    ASSERT_EQ(answerer.boxes.size(), 1u);
    // The box joins message 13, the name of the step, the path from TLS_CERT and the reason.
    // Leaving out one of them would hide from the user which of several certificate settings is
    // wrong.
    const QString expected = u("Konfiguracja nie powiodła się! Certyfikat główny TLS ") +
                             QString::fromStdString(leaf.certPem.string()) +
                             u(": Brak certyfikatu samopodpisanego urzędu !!!");
    EXPECT_EQ(answerer.boxes[0].text, expected);
    EXPECT_EQ(window.form.contentStackedWidget->currentIndex(), 0);
    // The log holds the same step, path and reason behind a prefix of its own, so the search
    // leaves out the opening sentence that the box shows.
    const std::string log = readFile(GuiLogger::instance().filePath());
    EXPECT_NE(log.find("Configruation error Certyfikat główny TLS " + leaf.certPem.string() +
                       ": Brak certyfikatu samopodpisanego urzędu !!!"),
              std::string::npos)
        << log;
}

// What the program opens of the user's folders, named as something that is
// not a regular file (a FIFO nobody opens, /dev/zero, a folder): the default
// file at the start is passed over for the one the user picks, a service's
// intermediate certificate file like a missing one; nothing waits on it.
TEST_F(ZVeraWindows, FilesThatAreNotRegularArePassedOverAtOnce) {
    const std::filesystem::path candidate = data.path() / "orvalis_signer" / "quenzelCloud.ini";
    // The folder has to exist first, since the FIFO, device or folder of each round is put at the
    // very path the window works out for its default file.
    std::filesystem::create_directories(candidate.parent_path());
    const auto root = orvalis::test::opensslIssueEc(work.path(), "Root", "basicConstraints=critical,CA:TRUE", 1, nullptr);
    // Pairs a path with the code that opens it, so that both places run against each kind of file
    // in the loop below.
    struct Site {
        const char *what;
        std::filesystem::path path;
        std::function<void(const std::filesystem::path &)> check;
    } sites[] = {
        {"the default file", candidate,
         [](const std::filesystem::path &) {
             // Rejecting the dialog stands for a user who picks nothing. The window is then left
             // with an empty path and does not fall back to the unsuitable file.
             ModalAnswerer answerer([](QDialog &fileDialog) { fileDialog.reject(); });
             CloudConfigurationDialog window(nullptr, "", "", "", "", "pl");
             EXPECT_EQ(window.configurationPath, "");
             ASSERT_EQ(answerer.boxes.size(), 1u);
             EXPECT_EQ(answerer.boxes[0].text, u("Proszę wskazać plik z konfiguracją"));
             EXPECT_EQ(answerer.dialogs, 1);
         }},
        {"an intermediate certificate", work.file("sub.pem"),
         [&](const std::filesystem::path &path) {
             CloudManager manager;
             // An intermediate certificate that can't be used is passed over without an exception.
             // The root differs: UnreadableTlsRootNamesTheReason expects an error for the same
             // kind of file.
             EXPECT_NO_THROW(manager.loadTlsCertificates(0, root.certPem.string(), path.string(), ""));
         }},
    };
    for (const Site &site : sites) {
        for (const auto kind : orvalis::test::NotRegularFile::kKinds) {
            SCOPED_TRACE(std::string(site.what) + ", " + orvalis::test::NotRegularFile::name(kind));
            // Lives for one round, so its path is free again before the next kind is put there,
            // and before the window further down creates a regular file at the default path.
            orvalis::test::NotRegularFile named(site.path, kind);
            site.check(named.path());
            EXPECT_FALSE(named.fired());
        }
    }
    // A regular intermediate certificate still installs.
    const auto sub = orvalis::test::opensslIssueEc(work.path(), "Sub", "basicConstraints=critical,CA:TRUE", 2, &root);
    CloudManager manager;
    EXPECT_NO_THROW(manager.loadTlsCertificates(0, root.certPem.string(), sub.certPem.string(), ""));

    // A missing default file is made under the umask.
    const mode_t umaskBefore = ::umask(027);
    {
        // The candidate path is empty again at this point, so the window has to create the file,
        // under the umask 027 set above.
        CloudConfigurationDialog window(nullptr, "", "", "", "", "pl");
        EXPECT_EQ(window.configurationPath, candidate.string());
    }
    ::umask(umaskBefore);
    // The umask belongs to the whole process and was put back before the assertion below, which
    // may leave the test early.
    struct stat st {};
    ASSERT_EQ(::stat(candidate.c_str(), &st), 0);
    // A file asked for with mode 0666 under umask 027 gets 0666 & ~0027 = 0640: the group loses
    // write and others lose everything. A mode fixed by the program would show here as a different
    // number.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// The file the user picks when the default one cannot be made: kept only
// when it reads as a regular file; else the box names it and why, and the
// module's setting stays as it was.
TEST_F(ZVeraWindows, ChosenConfigurationFileIsCheckedBeforeItIsStored) {
    const std::filesystem::path candidate = data.path() / "orvalis_signer" / "quenzelCloud.ini";
    // A folder in place of the default file means that it can neither be read nor created, which
    // forces the window to ask the user for another one.
    std::filesystem::create_directories(candidate);
    RegistryKey module;
    ASSERT_EQ(RegistryKey::create(RegistryHive::CurrentUser, "SOFTWARE\\QUENZEL\\KALVEX\\PKCS11", module), 0);
    const std::string before = work.file("before.ini").string();
    // A known value is stored beforehand, so that a refused choice can be told apart from one that
    // cleared or replaced the setting.
    ASSERT_EQ(module.setValue("CLOUDININAME", orvalis::platform::registryString(before)), 0);
    const auto choose = [](const std::filesystem::path &path) {
        // The path is captured by copy, because the returned function runs after choose() has
        // ended, when a captured reference to its parameter might no longer be valid.
        return [path](QDialog &dialog) {
            auto *files = qobject_cast<QFileDialog *>(&dialog);
            ASSERT_NE(files, nullptr);
            // This is the object name of the input line in Qt's own file dialog. A native dialog
            // has no such child, and the assertion below would report that.
            auto *name = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(QString::fromStdString(path.string()));
            // Past the dialog's own test of the name, as a file gone since would be.
            files->QDialog::accept();
        };
    };
    const std::filesystem::path large = work.file("large.ini");
    writeFile(large, "");
    // (16u << 20) + 1 is 16777217 bytes, one more than 16 MiB, so the file is the smallest one
    // that must be refused. Resizing sets the length without writing that much data.
    std::filesystem::resize_file(large, (16u << 20) + 1);
    using orvalis::test::NotRegularFile;
    const char *const notRegular = "to nie jest zwykły plik, lecz potok, urządzenie lub folder";
    // A row without a kind uses its path as it is: missing.ini is never created and large.ini was
    // prepared above. The other rows get their special file for the length of one round.
    struct Refused {
        const char *what;
        std::filesystem::path path;
        const char *reason;
        std::optional<NotRegularFile::Kind> kind;
    } const refused[] = {
        {"a FIFO", work.file("fifo.ini"), notRegular, NotRegularFile::Fifo},
        {"/dev/zero", work.file("zero.ini"), notRegular, NotRegularFile::Device},
        {"a folder", work.file("folder.ini"), notRegular, NotRegularFile::Folder},
        {"a missing file", work.file("missing.ini"), "plik nie istnieje", std::nullopt},
        {"a file over 16 MiB", large, "plik jest za duży", std::nullopt},
    };
    for (const Refused &row : refused) {
        SCOPED_TRACE(row.what);
        // Declared before the answerer and the window, so it is destroyed after them and the
        // special file is still in place while they work.
        std::optional<NotRegularFile> named;
        if (row.kind) named.emplace(row.path, *row.kind);
        ModalAnswerer answerer(choose(row.path));
        CloudConfigurationDialog window(nullptr, "", "", "", "", "pl");
        EXPECT_EQ(answerer.dialogs, 1);
        // The first box asks the user to choose a file and the second tells why the choice was
        // refused. One dialog and two boxes also show that the window does not ask again after a
        // refusal.
        ASSERT_EQ(answerer.boxes.size(), 2u) << answerer.texts();
        EXPECT_EQ(answerer.boxes[1].icon, QMessageBox::Critical);
        EXPECT_EQ(answerer.boxes[1].text, u("Nie można odczytać wybranego pliku z konfiguracją ") +
                                              QString::fromStdString(row.path.string()) + u(": ") + u(row.reason));
        EXPECT_NE(window.configurationPath, row.path.string());
        // The module's setting must not be touched until the file has passed its check; writing it
        // earlier would leave the module pointing at a file it can't read.
        EXPECT_EQ(cloudIniName(), before);
        if (named) EXPECT_FALSE(named->fired());
    }
    {
        // In the program's language.
        ModalAnswerer answerer(choose(work.file("missing.ini")));
        CloudConfigurationDialog window(nullptr, "", "", "", "", "en");
        ASSERT_EQ(answerer.boxes.size(), 2u) << answerer.texts();
        EXPECT_EQ(answerer.boxes[1].text, u("The chosen configuration file ") +
                                              QString::fromStdString(work.file("missing.ini").string()) +
                                              u(" cannot be read: the file does not exist"));
        // setLanguage() also stores the code, so Polish is put back before this window goes.
        window.setLanguage("pl");
    }
    // A regular file is taken and handed to the module.
    const std::filesystem::path chosen = work.file("chosen.ini");
    writeFile(chosen, "");
    ModalAnswerer answerer(choose(chosen));
    CloudConfigurationDialog window(nullptr, "", "", "", "", "pl");
    // One box is the request to choose a file; a second would mean that the file was refused.
    EXPECT_EQ(answerer.boxes.size(), 1u) << answerer.texts();
    EXPECT_EQ(window.configurationPath, chosen.string());
    EXPECT_EQ(cloudIniName(), chosen.string());
}

// A service's TLS root that cannot be read: its step names the file and why.
TEST_F(ZVeraWindows, UnreadableTlsRootNamesTheReason) {
    using orvalis::test::NotRegularFile;
    // Made once before the table, since the second row takes its path from this object and the
    // object must outlive the loop.
    NotRegularFile fifo(work.file("fifo.pem"), NotRegularFile::Fifo);
    const struct {
        std::filesystem::path path;
        const char *reason;
    } rows[] = {{work.file("missing.pem"), "plik nie istnieje"},
                {fifo.path(), "to nie jest zwykły plik, lecz potok, urządzenie lub folder"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.path.string());
        CloudManager manager;
        // Written as try and catch because the exact message matters: what was being set up, the
        // file, and the reason, joined by colons.
        try {
            manager.loadTlsCertificates(0, row.path.string(), "", "");
            ADD_FAILURE() << "no error";
        } catch (const std::exception &error) {
            EXPECT_EQ(std::string(error.what()), "Błędny certyfikat TLS: " + row.path.string() + ": " + row.reason);
        }
        // The failed call must leave no half-built context behind, as later code could take a
        // pointer that is not null for a usable connection.
        EXPECT_EQ(manager.activationContext, nullptr);
    }
    EXPECT_FALSE(fifo.fired());
}

TEST_F(ZVeraWindows, RenewalTileStartsTheProgramOfInstDir) {
    const std::filesystem::path ini = work.file("q.ini");
    writeFile(ini, "");
    CloudConfigurationDialog window(nullptr, ini.string(), "", "", "", "pl");
    {
        // No InstDir: nothing at all.
        ModalAnswerer answerer;
        // The InstDir value does not exist yet in this test's registry. The handler then returns
        // without a box, unlike the next case, where the folder is set but holds no program.
        window.recertBtn_clicked();
        EXPECT_TRUE(answerer.boxes.empty());
    }
    RegistryKey key;
    ASSERT_EQ(RegistryKey::create(RegistryHive::LocalMachine, kZVeraProgramKey, key), 0);
    // The value is read from the machine's hive and points to a folder that was not made, so the
    // start of the program itself fails and is reported.
    ASSERT_EQ(key.setValue("InstDir", orvalis::platform::registryString((work.path() / "none").string())), 0);
    {
        ModalAnswerer answerer;
        window.recertBtn_clicked();
        ASSERT_EQ(answerer.boxes.size(), 1u);
        EXPECT_EQ(answerer.boxes[0].text, u("Wystąpił błąd podczas uruchamiania Orvalis Odnowienie certyfikatu!!!"));
    }
    // A program that leaves a mark; its argument vector holds its path alone.
    const std::filesystem::path mark = work.file("started");
    const std::filesystem::path program = work.file("orvalis_recert");
    // The shell script writes $#, the count of its arguments without its own name. The mark
    // therefore reads 0 when the program is started with its path alone, and 1 if something was
    // added.
    writeFile(program, "#!/bin/sh\necho \"$#\" > '" + mark.string() + "'\n");
    // The execute bit is needed for the start, and a newly written file does not have it.
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    ASSERT_EQ(key.setValue("InstDir", orvalis::platform::registryString(work.path().string() + "/")), 0);
    {
        ModalAnswerer answerer;
        window.recertBtn_clicked();
        EXPECT_TRUE(answerer.boxes.empty()) << answerer.texts();
    }
    // The program runs on its own after the click returns, so the test polls for up to 200 times
    // 20 ms, or 4 seconds. Waiting for content and not for the file matters, because the shell
    // creates the file before it writes to it.
    for (int i = 0; i < 200 && readFile(mark).empty(); ++i) QTest::qWait(20);
    EXPECT_EQ(readFile(mark), "0\n");
}

// ---- whole runs of the program's start

TEST(ZVeraProgram, SecondInstanceAndThePathKeptAtClose) {
    // This test does not use the fixture, so it makes its own registry and data folder and has to
    // undo its settings itself at the end.
    EnsureTestApplication();
    SignerRegistry registry;
    registry.profile("Karta");
    orvalis::test::TempDir data;
    ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
    RegistryKey settings;
    ASSERT_EQ(RegistryKey::create(RegistryHive::CurrentUser, std::string(kZVeraProgramKey) + "\\Settings", settings), 0);
    // The start reads its profile and language from these values. The profile named here has to be
    // the one registered above.
    ASSERT_EQ(settings.setValue("GuiSigProfile", orvalis::platform::registryString("Karta")), 0);
    ASSERT_EQ(settings.setValue("GuiLang", orvalis::platform::registryString("pl")), 0);
    {
        SingleInstanceMutex first(kZVeraMutexName);
        // The first object holds the name, so this one finds it taken, just as a second process
        // would. Both live until the end of the block, and the next block starts with the name
        // free.
        SingleInstanceMutex second(kZVeraMutexName);
        ASSERT_TRUE(second.alreadyExists());
        ModalAnswerer answerer;
        // The call must return with 1 after the box and without opening the main window; otherwise
        // it would stay in its event loop and the test would hang.
        EXPECT_EQ(runZVeraConfiguration(second), 1);
        ASSERT_EQ(answerer.boxes.size(), 1u) << answerer.texts();
        EXPECT_EQ(answerer.boxes[0].text,
                  u("W celu uruchomienia programu należy zamknąć drugą instancję Orvalis Konfiguracja zVera / kLoma"));
    }
    // In the stored language, and nothing of it stays installed after the box.
    guiCtx().guiConfig->writeLanguage("uk");
    {
        SingleInstanceMutex first(kZVeraMutexName);
        SingleInstanceMutex second(kZVeraMutexName);
        ModalAnswerer answerer;
        EXPECT_EQ(runZVeraConfiguration(second), 1);
        ASSERT_EQ(answerer.boxes.size(), 1u) << answerer.texts();
        EXPECT_EQ(answerer.boxes[0].text,
                  u("Щоб запустити програму, закрийте інший її екземпляр Orvalis Налаштування zVera / kLoma"));
        EXPECT_EQ(answerer.boxes[0].title, u("Orvalis Налаштування zVera / kLoma"));
    }
    // The box above was Ukrainian, yet this message is Polish again: the translation was installed
    // for the box and removed before the function returned.
    EXPECT_EQ(cloudMessageText(8), "Orvalis Konfiguracja zVera / kLoma");
    guiCtx().guiConfig->writeLanguage("pl");
    {
        // Closed at once: the setting was empty, so the window's default path is kept.
        SingleInstanceMutex only(kZVeraMutexName);
        QTimer closer;
        // runZVeraConfiguration() does not return while its window is open, so the closing has to
        // come from a timer within its event loop. The timer repeats, because at the first ticks
        // the window may not be visible yet.
        QObject::connect(&closer, &QTimer::timeout, [] {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (auto *window = qobject_cast<CloudConfigurationDialog *>(top); window && window->isVisible())
                    window->QWidget::close();
        });
        closer.start(50);
        ModalAnswerer answerer;
        EXPECT_EQ(runZVeraConfiguration(only), 0) << answerer.texts();
    }
    std::string stored;
    // Closing writes the path to the program's settings, where the next start can find it. The
    // value was empty before, so what is read here comes from this run.
    orvalis::platform::readRegistryString(RegistryHive::CurrentUser, std::string(kZVeraProgramKey) + "\\Settings",
                                          "GuiZVeraConfigurationPath", 4096, stored);
    EXPECT_EQ(stored, (data.path() / "orvalis_signer" / "quenzelCloud.ini").string());
    // The context and the module are shared by the process, and they are released here while the
    // registry and data folder of this test still exist.
    guiCtx().deinit(false);
    guiCtx().releaseProfile();
    Pkcs11Utils::instance().unloadDevice();
    ::unsetenv("XDG_DATA_HOME");
}

// ---- the two pages

TEST_F(ZVeraWindows, ActivationPageEntryRules) {
    CloudManager manager;
    CloudActivationWidget page(nullptr, &manager);
    QLineEdit *name = page.form->friendlyComputerNameLineEdit;
    QLineEdit *key = page.form->zVeraKeyIdLineEdit;
    EXPECT_EQ(name->text(), CloudActivationWidget::computerName());
    // Both fields need text for the button to be enabled. Three blanks count as text, so the name
    // is not trimmed, and the last row repeats an earlier one to show that the button is disabled
    // again after it was enabled.
    const struct {
        const char *name;
        const char *key;
        bool enabled;
    } cases[] = {{"", "ABC", false}, {"komputer", "", false}, {"komputer", "ABC", true}, {"   ", "ABC", true},
                 {"komputer", "", false}};
    for (const auto &c : cases) {
        name->setText(u(c.name));
        key->setText(u(c.key));
        EXPECT_EQ(page.form->activateButton->isEnabled(), c.enabled) << c.name << "/" << c.key;
    }
    {
        // Return with the button disabled starts nothing.
        ModalAnswerer answerer;
        QTest::keyClick(&page, Qt::Key_Return);
        // The wait lets queued events and short timers run, so a start that was merely put off
        // would still be caught by the check below.
        QTest::qWait(60);
        EXPECT_TRUE(answerer.boxes.empty());
    }
    {
        // The activation service is not ready: message 17 is empty, message 14 is not reached.
        name->setText(u("komputer"));
        key->setText(u("KEY-1"));
        ModalAnswerer answerer;
        QTest::keyClick(&page, Qt::Key_Enter);
        ASSERT_EQ(answerer.boxes.size(), 1u);
        EXPECT_EQ(answerer.boxes[0].icon, QMessageBox::Critical);
        EXPECT_EQ(answerer.boxes[0].title, u("Orvalis Konfiguracja zVera / kLoma"));
    }
    page.form->descriptionTextEdit->setText(u("opis"));
    // Just the key id is cleared. The computer name and the description stay, so another key can
    // be entered without typing them again.
    page.clearKeyId();
    EXPECT_TRUE(key->text().isEmpty());
    EXPECT_EQ(name->text(), u("komputer"));
    EXPECT_EQ(page.form->descriptionTextEdit->text(), u("opis"));
}

// Both pages at their default size and in the main window at its own: the
// information icon shows whole.
TEST_F(ZVeraWindows, PagesShowTheWholeInformationIcon) {
    CloudManager manager;
    CloudActivationWidget activation(nullptr, &manager);
    ZVeraInstallCertWidget install(nullptr, &manager);
    CloudConfigurationDialog window(nullptr, "", "", "", "", "pl");
    // Setting both flags by hand marks the services as ready, so the tiles open their pages
    // although no server is configured.
    window.cloudManager.activatorServerInited = window.cloudManager.keyIdServerInited = true;
    window.show();
    // Each page is opened once because it is created on first use; the list below needs both
    // pointers.
    window.on_activateButton_clicked();
    window.backToMenuBtn_clicked();
    window.installCertBtn_clicked();
    window.backToMenuBtn_clicked();
    ASSERT_NE(window.activationPage, nullptr);
    ASSERT_NE(window.installPage, nullptr);
    // Each page comes with the step that brings it into view. The standalone pages need none,
    // while those in the window are opened through their tiles.
    const std::vector<std::pair<QWidget *, std::function<void()>>> pages = {
        {&activation, [] {}},
        {&install, [] {}},
        {window.activationPage, [&] { window.on_activateButton_clicked(); }},
        {window.installPage, [&] { window.installCertBtn_clicked(); }},
    };
    for (const auto &[page, open] : pages) {
        SCOPED_TRACE(page->objectName().toStdString() + (page->window() == &window ? " in the window" : ""));
        // A widget that is its own window() is a standalone page and must be shown by itself; the
        // others appear together with the main window.
        if (page->window() == page) page->show();
        open();
        QTest::qWait(20);
        // Without this check a renamed label would leave the loop below with nothing to do, and
        // the test would pass without looking at an icon.
        EXPECT_FALSE(page->findChildren<QLabel *>(QStringLiteral("infoIconLabel")).isEmpty());
        for (QLabel *icon : page->findChildren<QLabel *>(QStringLiteral("infoIconLabel"))) {
            ASSERT_NE(icon->pixmap(), nullptr);
            // A pixmap's size counts device pixels and the label's counts logical ones, so it is
            // divided by the ratio: 48 pixels at ratio 2 take up 24.
            const QSize shown = icon->pixmap()->size() / icon->pixmap()->devicePixelRatio();
            EXPECT_LE(shown.width(), icon->contentsRect().width());
            EXPECT_LE(shown.height(), icon->contentsRect().height());
        }
        if (page->window() == page) page->hide();
        else window.backToMenuBtn_clicked();
    }
}

// Both pages at their default size, alone and in the main window at its
// own, in every language of the program: no row of the form runs into the
// next, so no hint overlaps its input box.
TEST_F(ZVeraWindows, HintsKeepClearOfTheirInputBoxes) {
    // Each hint with the line edit above it.
    const std::vector<std::pair<const char *, const char *>> activationRows = {
        {"friendlyComputerNameLineEdit", "hintLabel"},
        {"zVeraKeyIdLineEdit", "hintLabel_2"},
        {"descriptionTextEdit", "hintLabel_3"},
    };
    const std::vector<std::pair<const char *, const char *>> installRows = {{"zVeraKeyIdLineEdit", "hintLabel"}};
    for (const char *language : {"pl", "en", "ru", "uk"}) {
        SCOPED_TRACE(language);
        CloudManager manager;
        CloudConfigurationDialog window(nullptr, "", "", "", "", language);
        // Built after the window chose the language.
        CloudActivationWidget activation(nullptr, &manager);
        ZVeraInstallCertWidget install(nullptr, &manager);
        // The flags let the tiles open without a configured server, and the two clicks below
        // create the pages before their pointers go into the table.
        window.cloudManager.activatorServerInited = window.cloudManager.keyIdServerInited = true;
        window.show();
        window.on_activateButton_clicked();
        window.installCertBtn_clicked();
        window.backToMenuBtn_clicked();
        const struct {
            QWidget *page;
            std::function<void()> open;
            // Refers to the lists above, which outlive the table, so the standalone page and the
            // page in the window share the same rows.
            const std::vector<std::pair<const char *, const char *>> &rows;
        } pages[] = {
            {&activation, [] {}, activationRows},
            {&install, [] {}, installRows},
            {window.activationPage, [&] { window.on_activateButton_clicked(); }, activationRows},
            {window.installPage, [&] { window.installCertBtn_clicked(); }, installRows},
        };
        for (const auto &[page, open, rows] : pages) {
            SCOPED_TRACE(page->objectName().toStdString() + (page->window() == &window ? " in the window" : ""));
            if (page->window() == page) page->show();
            open();
            QTest::qWait(20);
            for (const auto &[editName, hintName] : rows) {
                SCOPED_TRACE(hintName);
                auto *edit = page->findChild<QLineEdit *>(QLatin1String(editName));
                auto *hint = page->findChild<QLabel *>(QLatin1String(hintName));
                // findChild() gives null when either the name or the widget type does not match,
                // so a renamed field stops here and does not reach mapTo().
                ASSERT_TRUE(edit && hint);
                // The edit and its hint may lie in different containers, so both are mapped to the
                // page's coordinates before they are compared.
                const QRect editBox(edit->mapTo(page, QPoint()), edit->size());
                const QRect hintBox(hint->mapTo(page, QPoint()), hint->size());
                // Boxes that merely touch do not intersect: an edit at y 40 with height 20 covers
                // 40 to 59, so a hint from 60 passes and one from 59 fails.
                EXPECT_FALSE(editBox.intersects(hintBox))
                    << "edit " << editBox.y() << "+" << editBox.height() << ", hint " << hintBox.y() << "+"
                    << hintBox.height();
                // A layout short of room could avoid the overlap by squeezing the hint flat, so
                // the hint must also keep the height of at least one line of text.
                EXPECT_GE(hint->height(), hint->fontMetrics().height());
            }
            if (page->window() == page) page->hide();
            else window.backToMenuBtn_clicked();
        }
    }
}

TEST_F(ZVeraWindows, InstallationPageEntryRules) {
    CloudManager manager;
    ZVeraInstallCertWidget page(nullptr, &manager);
    QLineEdit *key = page.form->zVeraKeyIdLineEdit;
    EXPECT_FALSE(page.form->installButton->isEnabled());
    key->setText("A");
    EXPECT_TRUE(page.form->installButton->isEnabled());
    key->clear();
    EXPECT_FALSE(page.form->installButton->isEnabled());
    {
        ModalAnswerer answerer;
        // The key is sent to the page and not to the button, so the page's own key handling has to
        // respect the disabled state.
        QTest::keyClick(&page, Qt::Key_Enter);
        QTest::qWait(60);
        EXPECT_TRUE(answerer.boxes.empty());
    }
    key->setText("KEY-1");
    ModalAnswerer answerer;
    QTest::mouseClick(page.form->installButton, Qt::LeftButton);
    ASSERT_EQ(answerer.boxes.size(), 1u) << answerer.texts();
    // The key service is not ready: message 6 with the empty message 17.
    EXPECT_EQ(answerer.boxes[0].text, u("Wystąpił błąd: "));
    // A failed installation leaves the key id in its field, so the user can try again without
    // entering it anew.
    EXPECT_EQ(key->text(), u("KEY-1"));
}

// ---- the removal window

class ZVeraRemoval : public ZVeraWindows {
protected:
    void SetUp() override {
        // The base part comes first, because the module script and the settings below rely on the
        // private registry and folders it sets up.
        ZVeraWindows::SetUp();
        first = orvalis::test::opensslIssueEc(work.path(), "First", "", 51, nullptr);
        second = orvalis::test::opensslIssueEc(work.path(), "Second", "", 52, nullptr);
        orvalis::test::ScriptedSlot card;
        card.id = 0;
        card.description = "Czytnik kart";
        card.label = "Karta";
        card.model = "KALVEX";
        orvalis::test::ScriptedSlot remote;
        remote.id = 1;
        remote.description = "zVera";
        remote.label = "zVera token";
        remote.model = "zVera";
        remote.serial = "";
        script.slotList = {card, remote};
        // The first value of each object is the slot it belongs to. The remote certificate is
        // labelled with deviceIdLabel("DEV-2"), which is what ties it to tokenB in the file; with
        // another label the removal would find no section.
        script.objects = {{0, true, first.certPem.parent_path() / "First.der", "karta", "01", false},
                          {1, true, second.certPem.parent_path() / "Second.der", deviceIdLabel("DEV-2"), "02", false}};
        // The objects name DER files, so the certificates' bytes are written to those paths before
        // a window loads the module.
        writeFile(script.objects[0].der, std::string(first.der.begin(), first.der.end()));
        writeFile(script.objects[1].der, std::string(second.der.begin(), second.der.end()));
        script.write();
        guiCtx().guiConfig->PKCS11Library = QString::fromStdString(script.moduleAs("quenzelp11.so"));
        ini = work.file("quenzelCloud.ini");
        tokenA = "[[zVeraToken]] \nDEV_ID = \"DEV-1\" \nCRT= \"" + body(first) + "\" \n";
        tokenB = "[[zVeraToken]] \nDEV_ID = \"DEV-2\" \nCRT= \"" + body(second) + "\" \n";
        rest = "[zVera]\nURL = \"https://zvera.orvalis.invalid/\"\n";
        // The file is the plain sum of its parts, so a correct removal of the second token leaves
        // exactly tokenA + rest.
        writeFile(ini, tokenA + tokenB + rest);
    }
    // Keeps the line breaks the PEM has between its markers, so a CRT value here can run over
    // several lines. The cut has to find the end of such a section too.
    static std::string body(const orvalis::test::OpensslCert &certificate) {
        std::string pem = certificate.pem;
        const std::string begin = "-----BEGIN CERTIFICATE-----\n";
        pem = pem.substr(pem.find(begin) + begin.size());
        pem = pem.substr(0, pem.find("\n-----END CERTIFICATE-----"));
        return pem;
    }
    // The row of the remote token's certificate, made current.
    static void selectRemoteCertificate(DeleteCloudTokenMainWindow &window) {
        auto *model = qobject_cast<QStandardItemModel *>(window.ui.treeView->model());
        ASSERT_NE(model, nullptr);
        for (int s = 0; s < model->rowCount(); ++s)
            if (model->item(s)->text().contains("zVera")) {
                // The tree has three levels: reader, token, certificate. This goes from the
                // reader's row to the first certificate of its first token.
                const QModelIndex certificate = model->item(s)->child(0)->child(0)->index();
                // Selection and current index are separate in Qt, so both are set, as a click by
                // the user would do.
                window.ui.treeView->selectionModel()->select(certificate, QItemSelectionModel::ClearAndSelect);
                window.ui.treeView->setCurrentIndex(certificate);
                return;
            }
        FAIL() << "no zVera reader";
    }
    static void selectCardToken(DeleteCloudTokenMainWindow &window) {
        auto *model = qobject_cast<QStandardItemModel *>(window.ui.treeView->model());
        for (int s = 0; s < model->rowCount(); ++s)
            if (!model->item(s)->text().contains("zVera")) {
                // Stops one level higher than selectRemoteCertificate(), at the token's own row.
                const QModelIndex token = model->item(s)->child(0)->index();
                window.ui.treeView->selectionModel()->select(token, QItemSelectionModel::ClearAndSelect);
                window.ui.treeView->setCurrentIndex(token);
            }
    }
    orvalis::test::TempDir moduleDir;
    // Built from moduleDir's path. Members are initialized in the order of declaration, so the
    // folder must stay declared above it.
    orvalis::test::ScriptedPkcs11 script{moduleDir.path()};
    orvalis::test::OpensslCert first, second;
    std::filesystem::path ini;
    std::string tokenA, tokenB, rest;
};

TEST_F(ZVeraRemoval, SecondTokenLeavesFileAndStore) {
    orvalis::platform::WritableCertStore store;
    ASSERT_EQ(orvalis::platform::WritableCertStore::open("MY", store), 0);
    // Both certificates go into the store, so the test can show that the removal takes out one and
    // leaves the other.
    ASSERT_EQ(store.add(first.der, nullptr, false), 0);
    ASSERT_EQ(store.add(second.der, nullptr, false), 0);

    DeleteCloudTokenMainWindow window(nullptr, ini.string());
    QAction *remove = window.ui.toolBar->deleteAction;
    selectCardToken(window);
    // A token on a card has no section in the file, so the action is not offered for it.
    EXPECT_FALSE(remove->isEnabled());
    EXPECT_EQ(window.ui.cardModel->text(), u("KALVEX"));
    selectRemoteCertificate(window);
    EXPECT_TRUE(remove->isEnabled());
    EXPECT_EQ(window.ui.certificateRegisteredTextLabel->text(), u("Certyfikat jest zarejestrowany w systemie."));

    ModalAnswerer answerer;
    answerer.answerYes = true;
    remove->trigger();
    // Compared as a whole, so a leftover blank or line end of the removed section fails as well.
    EXPECT_EQ(readFile(ini), tokenA + rest) << answerer.texts();
    // The first box asks for confirmation and the second reports the result; more would mean that
    // one of the two removals, from the file or the store, had trouble.
    ASSERT_EQ(answerer.boxes.size(), 2u);
    EXPECT_EQ(answerer.boxes[0].text, u("Czy na pewno chcesz usunąć wybrany token?"));
    EXPECT_EQ(answerer.boxes[1].text, u("Certyfikat został usunięty."));
    EXPECT_TRUE(store.contains(first.der));
    EXPECT_FALSE(store.contains(second.der));
}

TEST_F(ZVeraRemoval, LanguageChangeKeepsTheShownStateInTheNewLanguage) {
    DeleteCloudTokenMainWindow window(nullptr, ini.string());
    selectRemoteCertificate(window);
    const QString registered = window.ui.certificateRegisteredTextLabel->text();
    ASSERT_FALSE(registered.isEmpty());
    window.statusBar()->showMessage(QString());
    // Puts a known text into the status bar, which was cleared just before, so its change of
    // language can be followed below.
    window.showPkcsView();
    // The token's and reader's values are the module's data.
    QStringList values{"TextLabel"};
    // These labels show what the module reported and are not translated, so their present texts
    // are added to the exceptions.
    for (QLabel *value : {window.ui.tokenName, window.ui.manufacturerName, window.ui.cardModel,
                          window.ui.slotDescription, window.ui.manufacturerID})
        values << value->text();
    {
        MarkedLanguage marked;
        EXPECT_EQ(unmarkedTexts(window, values), "");
        // This text depends on the selected certificate and is set while the program runs. On a
        // language change the window has to work it out again, since the form's own texts do not
        // include it.
        EXPECT_EQ(window.ui.certificateRegisteredTextLabel->text(), u("[[") + registered + u("]]"));
        EXPECT_EQ(window.statusBar()->currentMessage(), u("[[widok pkcs#11]]"));
        EXPECT_EQ(window.ui.toolBar->deleteAction->toolTip(), u("[[Skasuj token]]"));
    }
    EXPECT_EQ(window.ui.certificateRegisteredTextLabel->text(), registered);
    EXPECT_EQ(window.statusBar()->currentMessage(), u("widok pkcs#11"));
    EXPECT_EQ(window.ui.label_6->text(), u("Certyfikat"));
}

TEST_F(ZVeraRemoval, NothingMatchedOrUnreadableIsNeverWritten) {
    DeleteCloudTokenMainWindow window(nullptr, ini.string());
    {
        // The file no longer holds the token: told, and the file stays.
        writeFile(ini, tokenA + rest);
        // The window still shows the token from the module, while the file has just lost its
        // section. The removal has to work from the file's present content.
        selectRemoteCertificate(window);
        ModalAnswerer answerer;
        answerer.answerYes = true;
        window.ui.toolBar->deleteAction->trigger();
        EXPECT_EQ(readFile(ini), tokenA + rest);
        ASSERT_EQ(answerer.boxes.size(), 2u);
        EXPECT_EQ(answerer.boxes[1].icon, QMessageBox::Warning);
        EXPECT_FALSE(answerer.boxes[1].text.contains(u("usunięty.")));
    }
    {
        // A file that cannot be read (here a folder) is not emptied.
        DeleteCloudTokenMainWindow folderWindow(nullptr, work.path().string());
        selectRemoteCertificate(folderWindow);
        ModalAnswerer answerer;
        answerer.answerYes = true;
        folderWindow.ui.toolBar->deleteAction->trigger();
        ASSERT_EQ(answerer.boxes.size(), 2u);
        EXPECT_EQ(answerer.boxes[1].icon, QMessageBox::Critical);
        EXPECT_TRUE(std::filesystem::is_directory(work.path()));
    }
    {
        // Answering No changes nothing.
        writeFile(ini, tokenA + tokenB + rest);
        selectRemoteCertificate(window);
        ModalAnswerer answerer;
        // answerYes was not set for this answerer, so the question is answered with No and the
        // file must stay byte for byte the same.
        window.ui.toolBar->deleteAction->trigger();
        EXPECT_EQ(readFile(ini), tokenA + tokenB + rest);
    }
}

TEST_F(ZVeraRemoval, EmptyModuleShowsNoReaderAndClosingStopsRebuilds) {
    script.slotList.clear();
    script.objects.clear();
    // SetUp() already wrote a script with two slots, so the emptied one must be written before the
    // window loads the module.
    script.write();
    DeleteCloudTokenMainWindow window(nullptr, ini.string());
    EXPECT_EQ(window.statusBar()->currentMessage(), u("Brak czytnika"));
    EXPECT_EQ(window.ui.stackedWidget_2->currentWidget(), window.ui.readerPage);
    EXPECT_FALSE(window.ui.toolBar->deleteAction->isEnabled());
    window.show();
    // Showing the window switches the module's logging on through the environment, and closing it
    // must remove the variable again, not just set it to another value.
    EXPECT_EQ(qgetenv("KALVEX_PKCS11_ENABLE_LOGGING"), QByteArray("1"));
    window.close();
    EXPECT_EQ(qgetenv("KALVEX_PKCS11_ENABLE_LOGGING"), QByteArray());
    // After the close no rebuild runs: the model stays the one it was.
    const QStandardItemModel *before = window.tokenModel.data();
    window.refreshView();
    window.forceRefreshView();
    EXPECT_EQ(window.tokenModel.data(), before);
}

TEST_F(ZVeraRemoval, MissingModuleFailsTheConstruction) {
    guiCtx().guiConfig->PKCS11Library = QString::fromStdString(work.file("none/quenzelp11.so").string());
    ModalAnswerer answerer;
    // The user is told by one box before the exception leaves the constructor, so a caller that
    // catches it does not need to report the missing module again.
    EXPECT_THROW(DeleteCloudTokenMainWindow(nullptr, ini.string()), std::runtime_error);
    EXPECT_EQ(answerer.boxes.size(), 1u);
}

}  // namespace
