// Whole activations through the activation page against the python3-spyne
// stubs of both services over TLS: the token written and registered, then
// listed by pkcs11-tool on the card line's module; the service's refusals,
// a device id unfit for the file, and a cancel in the waiting dialog.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "client_run.h"
#include "platform/certstore/usercertstore.h"
#include "platform/registry/registry.h"
#include "platform/tests/testcsp/testcsp_setup.h"
#include "src/orvalis-zVeraConfiguration/cloudactivationwidget.h"
#include "src/orvalis-zVeraConfiguration/cloudmanager.h"
#include "src/orvalis-zVeraConfiguration/tests/zverastubrun.h"
#include "src/orvalis-zVeraConfiguration/zverainstallcertwidget.h"
#include "src/orvalis-zVeraConfiguration/zverastartup.h"
#include "src/qtgui/cspcontainers.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/offguithread.h"
#include "src/qtgui/tests/modalanswerer.h"
#include "testsupport/qt/qttestapp.h"
#include "testsupport/run_command.h"
#include "testsupport/silent_listener.h"
#include "testsupport/tempdir.h"

namespace {

using orvalis::platform::RegistryHive;
using orvalis::platform::RegistryKey;

const bool keyChosen = (GuiConfig::setProgramKey(kZVeraProgramKey), true);

QString u(const char *text) { return QString::fromUtf8(text); }

class ZVeraActivation : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        EnsureTestApplication();
        dir_ = new orvalis::test::TempDir;
        ::setenv("ORVALIS_REGISTRY_ROOT", (dir_->path() / "registry").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", dir_->path().c_str(), 1);
        ::setenv("ORVALIS_CERTSTORE_MY", (dir_->path() / "MY").c_str(), 1);
        csp_ = new TestCspSetup;
        csp_->addContainer("card", "", false);
        csp_->registerProvider(CspContainers::kKalvexCspName, TESTCSP_IMAGE, 1);
        // The key service hands out the certificate of the provider's key.
        tokenPem_ = orvalis::test::runChecked({"openssl", "x509", "-inform", "DER", "-in", csp_->certificateFile()});
        std::ofstream(dir_->file("token.pem")) << tokenPem_;
        try {
            stub_ = zveratest::startStubs(dir_->path(), dir_->file("token.pem"), port_);
        } catch (const std::exception &e) {
            skip_ = std::string("the python3-spyne stub did not start: ") + e.what();
        }
    }
    static void TearDownTestSuite() {
        stub_.reset();
        delete csp_;
        csp_ = nullptr;
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override {
        if (!skip_.empty()) GTEST_SKIP() << skip_;
        zveratest::writeServiceSections(ini, port_);
        RegistryKey key;
        ASSERT_EQ(RegistryKey::create(RegistryHive::CurrentUser, "SOFTWARE\\QUENZEL\\KALVEX\\PKCS11", key), 0);
        ASSERT_EQ(key.setValue("CLOUDININAME", orvalis::platform::registryString(ini.string())), 0);
        ASSERT_TRUE(manager.loadConfiguration(ini.string(), "", "", ""));
        manager.reloadSignUrl();
        ASSERT_TRUE(manager.activatorServerInited && manager.keyIdServerInited);
        std::filesystem::remove(dir_->file("getDeviceIdByInternalId.xml"));
    }
    std::string fileText() const {
        std::ifstream in(ini, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // One activation of `keyId` from the page; the boxes it showed.
    std::vector<ShownBox> activate(const std::string &keyId, bool &finished,
                                   std::function<void(QDialog &)> onWaiting = [](QDialog &) {}) {
        CloudActivationWidget page(nullptr, &manager);
        page.form->friendlyComputerNameLineEdit->setText(u("Mój komputer"));
        page.form->zVeraKeyIdLineEdit->setText(QString::fromStdString(keyId));
        finished = false;
        QObject::connect(&page, &CloudActivationWidget::activationFinished, [&finished] { finished = true; });
        ModalAnswerer answerer(std::move(onWaiting));
        QTest::mouseClick(page.form->activateButton, Qt::LeftButton);
        return answerer.boxes;
    }

    static orvalis::test::TempDir *dir_;
    static TestCspSetup *csp_;
    static std::string tokenPem_;
    static std::unique_ptr<orvalis::test::PeerProcess> stub_;
    static int port_;
    static std::string skip_;
    orvalis::test::TempDir work;
    std::filesystem::path ini = work.file("quenzelCloud.ini");
    CloudManager manager;
};
orvalis::test::TempDir *ZVeraActivation::dir_ = nullptr;
TestCspSetup *ZVeraActivation::csp_ = nullptr;
std::string ZVeraActivation::tokenPem_;
std::unique_ptr<orvalis::test::PeerProcess> ZVeraActivation::stub_;
int ZVeraActivation::port_ = 0;
std::string ZVeraActivation::skip_;

TEST_F(ZVeraActivation, NewTokenIsWrittenRegisteredAndListedByTheModule) {
    bool finished = false;
    const std::vector<ShownBox> boxes = activate("K1", finished);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Information);
    EXPECT_EQ(boxes[0].text, u("Procedura aktywacji zakończyła się sukcesem."));
    EXPECT_TRUE(finished);
    const std::string text = fileText();
    EXPECT_EQ(text.rfind("[[zVeraToken]] \nDEV_ID = \"DEV-K1\" \nCRT= \"", 0), 0u) << text;
    // The certificate went into "MY", linked to the provider's container of the remote reader.
    const std::vector<std::uint8_t> der = readBytes(csp_->certificateFile());
    orvalis::platform::WritableCertStore store;
    ASSERT_EQ(orvalis::platform::WritableCertStore::open("MY", store), 0);
    orvalis::platform::CertKeyLink link;
    ASSERT_EQ(store.keyLink(der, link), 0);
    EXPECT_EQ(link.providerName, CspContainers::kKalvexCspName);
    EXPECT_EQ(link.containerName, "\\\\.\\zVera\\card");
    // useDummyPin is set back after the registration.
    RegistryKey key;
    orvalis::platform::RegistryValue dummy;
    ASSERT_EQ(RegistryKey::open(RegistryHive::CurrentUser, "SOFTWARE\\QUENZEL\\KALVEX\\PKCS11", key), 0);
    ASSERT_EQ(key.queryValue("useDummyPin", dummy), 0);
    EXPECT_EQ(dummy, orvalis::platform::registryDword(0));

    // The same key again is refused before the activation service is asked.
    std::filesystem::remove(dir_->file("createNewDeviceId.xml"));
    const std::vector<ShownBox> again = activate("K1", finished);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].text, u("Podany klucz został już wcześniej aktywowany na tym urządzeniu!!! "));
    EXPECT_FALSE(std::filesystem::exists(dir_->file("createNewDeviceId.xml")));

    // The card line's module reads the file through CLOUDININAME.
    if (!onPath("pkcs11-tool")) GTEST_SKIP() << "pkcs11-tool is not installed";
    ClientRun run;
    run.environment = {std::string("ORVALIS_REGISTRY_ROOT=") + std::getenv("ORVALIS_REGISTRY_ROOT"),
                       "PCSCLITE_CSOCK_NAME=/nonexistent/pcscd.comm"};
    const orvalis::test::CommandResult listed = run({"pkcs11-tool", "--module", CARD_MODULE, "-L"});
    ASSERT_EQ(listed.exitCode, 0) << listed.out << listed.err;
    EXPECT_NE(listed.out.find("): zVera"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("token model        : zVera\n"), std::string::npos) << listed.out;
}

TEST_F(ZVeraActivation, RefusalsWriteNoToken) {
    const struct {
        const char *key;
        const char *text;
    } rows[] = {
        {"REJECT", "Transakcja została odrzucona!"},
        {"TIMEOUT", "Upłynął limit czasu oczekiwania na odpowiedź!"},
        {"FAULT-ACCOUNT_LOCKED", "Konto jest obecnie zablokowane, proszę spróbować później!"},
        // GENERATED without a device id: the help line, no token with an empty DEV_ID.
        {"NODEVID", "Skontaktuj się z infolinią Dalmoro"},
        // A device id that would end its TOML string ("DEV-" and the key).
        {"Q\"X", "Skontaktuj się z infolinią Dalmoro"},
        {"Q\\X", "Skontaktuj się z infolinią Dalmoro"},
    };
    const std::string before = fileText();
    for (const auto &row : rows) {
        SCOPED_TRACE(row.key);
        bool finished = true;
        const std::vector<ShownBox> boxes = activate(row.key, finished);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
        EXPECT_TRUE(boxes[0].text.startsWith(u(row.text))) << boxes[0].text.toStdString();
        EXPECT_FALSE(finished);
        EXPECT_EQ(fileText(), before);
    }
}

TEST_F(ZVeraActivation, CancelEndsTheWaitWithoutAnotherQuery) {
    const std::string before = fileText();
    bool cancelled = false;
    const std::filesystem::path query = dir_->file("getDeviceIdByInternalId.xml");
    bool finished = true;
    const std::vector<ShownBox> boxes = activate("K2", finished, [&](QDialog &dialog) {
        // After the first state query: the wait goes on (AWAITING_ACCEPTANCE) until the cancel.
        if (cancelled || !std::filesystem::exists(query)) return;
        std::filesystem::remove(query);
        for (QPushButton *button : dialog.findChildren<QPushButton *>())
            if (button->isVisible()) {
                cancelled = true;
                button->click();
                break;
            }
    });
    ASSERT_TRUE(cancelled);
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(finished);
    // The worker had ended before the page went on, and asked nothing more.
    EXPECT_FALSE(std::filesystem::exists(query));
    EXPECT_EQ(fileText(), before);
}

// `target` over services at `port` with a network time-out of `seconds`.
void loadSilent(CloudManager &target, int port, std::uint32_t seconds = 1) {
    const orvalis::test::TempDir folder;
    RegistryKey engine;
    ASSERT_EQ(RegistryKey::create(RegistryHive::CurrentUser, "SOFTWARE\\QUENZEL\\ORVALIS\\3.9", engine), 0);
    ASSERT_EQ(engine.setValue("nettimeout", orvalis::platform::registryDword(seconds)), 0);
    zveratest::writeServiceSections(folder.file("quenzelCloud.ini"), port);
    ASSERT_TRUE(target.loadConfiguration(folder.file("quenzelCloud.ini").string(), "", "", ""));
    target.reloadSignUrl();
    engine.deleteValue("nettimeout");
}

// A key service that accepts and never answers, with a configured time-out
// of one second: the window keeps processing events while the certificate
// is asked for. Left open, the call ends with an error box after the
// time-out; closed, the window and the wait's box go at once, and the
// activation ends without a box or another step when the call returns.
TEST_F(ZVeraActivation, SilentKeyServiceLeavesTheWindowResponsive) {
    for (const bool closeIt : {false, true}) {
        SCOPED_TRACE(closeIt ? "closed" : "left open");
        // A port of its own each time.
        orvalis::test::SilentListener silent;
        CloudManager silentManager;
        ASSERT_NO_FATAL_FAILURE(loadSilent(silentManager, silent.port()));

        const bool quitOnClose = QApplication::quitOnLastWindowClosed();
        QApplication::setQuitOnLastWindowClosed(false);
        QWidget window;
        auto *page = new CloudActivationWidget(&window, &silentManager);
        page->form->friendlyComputerNameLineEdit->setText(u("Mój komputer"));
        page->form->zVeraKeyIdLineEdit->setText(u("K1"));
        bool finished = false;
        QObject::connect(page, &CloudActivationWidget::activationFinished, [&finished] { finished = true; });
        window.show();
        const auto started = std::chrono::steady_clock::now();
        bool waitShown = false, pageDisabled = false, waitHidden = false;
        QTimer::singleShot(300, &window, [&] {
            auto *waiting = window.findChild<QProgressDialog *>(QStringLiteral("certificateWaitingDialog"));
            waitShown = waiting && waiting->isVisible();
            pageDisabled = !page->isEnabled();
            if (!closeIt) return;
            window.close();
            // The wait's box is gone at the next look.
            QTimer::singleShot(100, [&] {
                waiting = window.findChild<QProgressDialog *>(QStringLiteral("certificateWaitingDialog"));
                waitHidden = !waiting || !waiting->isVisible();
            });
        });
        std::vector<ShownBox> boxes;
        {
            ModalAnswerer answerer;
            QTest::mouseClick(page->form->activateButton, Qt::LeftButton);
            boxes = answerer.boxes;
        }
        const auto ended = std::chrono::steady_clock::now() - started;
        QApplication::setQuitOnLastWindowClosed(quitOnClose);

        EXPECT_TRUE(waitShown);
        EXPECT_TRUE(pageDisabled);
        EXPECT_GE(ended, std::chrono::milliseconds(950));
        EXPECT_LT(ended, std::chrono::seconds(15));
        EXPECT_FALSE(finished);
        EXPECT_EQ(window.isVisible(), !closeIt);
        if (closeIt) {
            EXPECT_TRUE(waitHidden);
            EXPECT_TRUE(boxes.empty());
        } else {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
            EXPECT_TRUE(page->isEnabled());
        }
    }
}

// In a process of its own that ends with its window, as the program does:
// the activation page's window closed during a key lookup that never
// answers within its minute of network time-out. Ends the process itself:
// 0 at the close, 3 after a box, 4 when the lookup was waited for.
[[noreturn]] void closeDuringASilentLookup() {
    EnsureTestApplication();
    const auto *folder = new orvalis::test::TempDir;
    ::setenv("ORVALIS_REGISTRY_ROOT", (folder->path() / "registry").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", folder->path().c_str(), 1);
    orvalis::test::SilentListener silent;
    CloudManager silentManager;
    loadSilent(silentManager, silent.port(), 60);
    endProcessOnAbandonedCall(0);
    QWidget window;
    auto *page = new CloudActivationWidget(&window, &silentManager);
    page->form->friendlyComputerNameLineEdit->setText(u("Mój komputer"));
    page->form->zVeraKeyIdLineEdit->setText(u("K1"));
    window.show();
    QTimer::singleShot(300, &window, [&window] { window.close(); });
    ModalAnswerer answerer;
    QTest::mouseClick(page->form->activateButton, Qt::LeftButton);
    std::_Exit(answerer.boxes.empty() ? 4 : 3);
}

TEST(ZVeraActivationProgram, ClosedDuringASilentLookupTheProcessEndsAtOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EXIT(closeDuringASilentLookup(), testing::ExitedWithCode(0), "");
    // The child's own start included; far below the minute of the time-out.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
}

// The installation page's wait over the same silent service: not modal, so
// the main window stays closable, and its Anuluj ends the wait silently.
TEST_F(ZVeraActivation, SilentKeyServiceWaitOfTheInstallationPageCanBeCancelled) {
    orvalis::test::SilentListener silent;
    CloudManager silentManager;
    ASSERT_NO_FATAL_FAILURE(loadSilent(silentManager, silent.port()));
    ZVeraInstallCertWidget page(nullptr, &silentManager);
    page.form->zVeraKeyIdLineEdit->setText(u("K1"));
    page.show();
    bool cancelled = false;
    Qt::WindowModality modality = Qt::ApplicationModal;
    QTimer::singleShot(300, &page, [&] {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *progress = qobject_cast<QProgressDialog *>(widget);
                progress && progress->objectName() == QStringLiteral("installProgressDialog") && progress->isVisible()) {
                modality = progress->windowModality();
                progress->cancel();
                cancelled = true;
            }
    });
    ModalAnswerer answerer;
    QTest::mouseClick(page.form->installButton, Qt::LeftButton);
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(modality, Qt::NonModal);
    EXPECT_TRUE(answerer.boxes.empty()) << answerer.texts();
    EXPECT_TRUE(page.isEnabled());
}

}  // namespace
