// One whole run of the configuration program's windows in real windows
// (under xvfb-run) against the stubs of both services: the menu, the
// activation page, the waiting dialog, the success, the installation page
// and the removal window over the card line's module, which now shows the
// new remote token; the token then removed. Each window is kept in
// SCREENSHOT_DIR. Exit code 0 when every step held.

#include <QApplication>
#include <QLineEdit>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTest>
#include <QToolButton>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/registry/registry.h"
#include "src/orvalis-zVeraConfiguration/cloudactivationwidget.h"
#include "src/orvalis-zVeraConfiguration/cloudconfigurationdialog.h"
#include "src/orvalis-zVeraConfiguration/deletecloudtokenmainwindow.h"
#include "src/orvalis-zVeraConfiguration/deletecloudtokentoolbar.h"
#include "src/orvalis-zVeraConfiguration/menubutton.h"
#include "src/orvalis-zVeraConfiguration/tests/zverastubrun.h"
#include "src/orvalis-zVeraConfiguration/zverainstallcertwidget.h"
#include "src/orvalis-zVeraConfiguration/zverastartup.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/pkcs11utils.h"
#include "src/qtgui/tests/modalanswerer.h"
#include "src/qtgui/tokentreeview.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/qt/screenshot.h"
#include "testsupport/tempdir.h"

namespace {

const bool keyChosen = (GuiConfig::setProgramKey(kZVeraProgramKey), true);

std::string readFile(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool check(bool condition, const char *what) {
    if (!condition) std::fprintf(stderr, "failed: %s\n", what);
    return condition;
}

}  // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    if (!OnXDisplay()) return 0;
    orvalis::test::TempDir dir;
    ::setenv("ORVALIS_REGISTRY_ROOT", (dir.path() / "registry").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
    ::setenv("XDG_DATA_HOME", (dir.path() / "data").c_str(), 1);
    ::setenv("ORVALIS_CERTSTORE_MY", (dir.path() / "MY").c_str(), 1);
    const QString folder = QStringLiteral(SCREENSHOT_DIR);
    const auto token = orvalis::test::opensslIssueEc(dir.path(), "token", "", 61, nullptr,
                                                     "/O=Orvalis test/CN=Jan Kowalski");
    int port = 0;
    std::unique_ptr<orvalis::test::PeerProcess> stub;
    try {
        stub = zveratest::startStubs(dir.path(), token.certPem, port);
    } catch (const std::exception &e) {
        std::printf("skipped: the python3-spyne stub did not start: %s\n", e.what());
        return 0;
    }
    // The default file of the user's data folder: the window takes it at start
    // and names it to the module (CLOUDININAME).
    const std::filesystem::path ini = dir.path() / "data" / "orvalis_signer" / "quenzelCloud.ini";
    std::filesystem::create_directories(ini.parent_path());
    zveratest::writeServiceSections(ini, port);
    orvalis::platform::RegistryKey key;
    orvalis::platform::RegistryKey::create(orvalis::platform::RegistryHive::CurrentUser,
                                           "SOFTWARE\\QUENZEL\\KALVEX\\PKCS11", key);
    guiCtx().guiConfig->PKCS11Library = QStringLiteral(CARD_MODULE);

    bool ok = true;
    // No module to reload at start: the removal window is the module's first load.
    CloudConfigurationDialog window(nullptr, "", "", "", "", "pl");
    ok &= check(window.configurationPath == ini.string(), "the default file taken");
    ok &= check(KeepScreenshot(window, folder, "zvera_main_window"), "menu screenshot");
    QTest::mouseClick(window.form.activateButton, Qt::LeftButton);
    ok &= check(window.form.contentStackedWidget->currentIndex() == 1, "activation page open");
    CloudActivationWidget *page = window.activationPage;
    if (!page) return 1;
    page->form->friendlyComputerNameLineEdit->setText(QStringLiteral("Laptop-Jan-Kowalski"));
    page->form->zVeraKeyIdLineEdit->setText(QStringLiteral("K1"));
    page->form->descriptionTextEdit->setText(QString::fromUtf8("Komputer służbowy"));
    ok &= check(KeepScreenshot(window, folder, "zvera_activation_page"), "activation page screenshot");
    bool waitingKept = false;
    {
        ModalAnswerer answerer([&](QDialog &dialog) {
            if (!waitingKept) waitingKept = KeepScreenshot(dialog, folder, "zvera_waiting_dialog", false);
        });
        QTest::mouseClick(page->form->activateButton, Qt::LeftButton);
        ok &= check(waitingKept, "waiting dialog screenshot");
        // The registration has no card line's provider here: the token stays, the box says so.
        ok &= check(answerer.boxes.size() == 1, "one box after the activation");
        if (!answerer.boxes.empty()) std::printf("activation ended with: %s\n", answerer.boxes[0].text.toUtf8().constData());
    }
    ok &= check(window.form.contentStackedWidget->currentIndex() == 0, "back on the menu");
    ok &= check(readFile(ini).rfind("[[zVeraToken]] \nDEV_ID = \"DEV-K1\" \n", 0) == 0, "token written first");

    QTest::mouseClick(window.form.installCertButton, Qt::LeftButton);
    if (window.installPage) window.installPage->form->zVeraKeyIdLineEdit->setText(QStringLiteral("K1"));
    ok &= check(KeepScreenshot(window, folder, "zvera_install_page"), "installation page screenshot");
    {
        // The same certificate is the configured one: the warning, nothing written.
        const std::string before = readFile(ini);
        ModalAnswerer answerer;
        QTest::mouseClick(window.installPage->form->installButton, Qt::LeftButton);
        ok &= check(answerer.boxes.size() == 1 && answerer.boxes[0].icon == QMessageBox::Warning, "install warning");
        ok &= check(readFile(ini) == before, "install wrote nothing");
    }
    window.backToMenuBtn_clicked();

    // The removal window over the card line's module, which reads the new token.
    DeleteCloudTokenMainWindow *removal = nullptr;
    {
        ModalAnswerer answerer;
        try {
            removal = new DeleteCloudTokenMainWindow(&window, ini.string());
        } catch (const std::exception &) {
            std::fprintf(stderr, "removal window: %s\n", answerer.texts().c_str());
            return 1;
        }
    }
    ok &= check(KeepScreenshot(*removal, folder, "zvera_removal_window"), "removal screenshot");
    ok &= check(removal->ui.toolBar->deleteAction->isEnabled(), "the remote token's certificate is selected");
    {
        ModalAnswerer answerer;
        answerer.answerYes = true;
        removal->ui.toolBar->deleteAction->trigger();
        ok &= check(readFile(ini).find("DEV-K1") == std::string::npos, "token removed from the file");
    }
    removal->close();
    window.close();
    std::printf("%s\n", ok ? "all steps held" : "some steps failed");
    return ok ? 0 : 1;
}
