// tokendesk-x64's main window in a real window (run under xvfb-run) over a
// softhsm2 token with a certificate, and its attributes dialog; each kept as
// a screenshot in SCREENSHOT_DIR for review. Fails when a window cannot be
// shown or grabbed or the tree is not filled; softhsm2 missing: nothing to
// show, success with a note.

#include <QApplication>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "src/TokenDesk/pkcs11attributesdlg.h"
#include "src/TokenDesk/tests/desk_window.h"
#include "testsupport/qt/screenshot.h"
#include "testsupport/softhsm.h"
#include "testsupport/tempdir.h"

int main(int argc, char **argv)
{
    QApplication qt(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Kalvex TokenDesk"));
    if (!OnXDisplay())
        return 1;
    const std::string why = orvalis::test::SoftHsm::unavailable();
    if (!why.empty()) {
        std::printf("softhsm2 not available: %s\n", why.c_str());
        return 0;
    }
    orvalis::test::TempDir dir;
    setenv("ORVALIS_REGISTRY_ROOT", (dir.path() / "registry").c_str(), 1);
    setenv("ORVALIS_CERTSTORE_MY", (dir.path() / "my").c_str(), 1);
    orvalis::test::SoftHsm hsm(dir.path() / "hsm");
    hsm.initToken("Biurko", "1234");
    hsm.writeCertificate("Biurko", "1234", std::filesystem::path(TEST_DATA_DIR) / "full_rsa.der", "0102", "Podpis");

    DeskWindow window;
    CLeftView &tree = window.tree();
    const auto certificates = tree.findItems(QStringLiteral("Podpis"), Qt::MatchExactly | Qt::MatchRecursive);
    if (certificates.isEmpty() || !tree.IsTimerRunning()) {
        std::fprintf(stderr, "the tree was not filled from softhsm2\n");
        return 1;
    }
    tree.setCurrentItem(certificates.front());
    bool ok = KeepScreenshot(window.frame, SCREENSHOT_DIR, QStringLiteral("tokendesk-main"));
    // The attributes dialog of the certificate, grabbed once it is shown.
    QTimer::singleShot(300, [&] {
        if (auto *dialog = dynamic_cast<CPKCS11AttributesDlg *>(QApplication::activeModalWidget())) {
            ok &= KeepScreenshot(*dialog, SCREENSHOT_DIR, QStringLiteral("tokendesk-attributes"), false);
            dialog->accept();
        } else {
            ok = false;
            if (QWidget *modal = QApplication::activeModalWidget())
                modal->close();
        }
    });
    tree.OnPkcs11Attributes();
    return ok ? 0 : 1;
}
