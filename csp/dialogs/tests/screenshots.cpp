// The provider's dialogs in real windows (run under xvfb-run), kept as
// screenshots in SCREENSHOT_DIR for review: the card selection over a
// softhsm2 token and the signature PIN with its details shown. softhsm2
// missing: nothing to show, success with a note.

#include <QApplication>

#include <cstdio>
#include <cstdlib>

#include "csp/dialogs/selectcarddlg.h"
#include "csp/dialogs/signpindlg.h"
#include "testsupport/qt/screenshot.h"
#include "testsupport/softhsm.h"
#include "testsupport/tempdir.h"

int main(int argc, char **argv) {
    QApplication qt(argc, argv);
    if (!OnXDisplay()) return 1;
    const std::string why = orvalis::test::SoftHsm::unavailable();
    if (!why.empty()) {
        std::printf("softhsm2 not available: %s\n", why.c_str());
        return 0;
    }
    orvalis::test::TempDir dir;
    orvalis::test::SoftHsm hsm(dir.path());
    hsm.initToken("Karta podpisu", "1234");
    csp::PKCS11Device device;
    const std::string module = orvalis::test::kSoftHsmModule;
    if (device.loadLibrary(std::u16string(module.begin(), module.end())) != csp::kP11Ok ||
        device.initSlots() != csp::kP11Ok) {
        std::fprintf(stderr, "softhsm2 did not load\n");
        return 1;
    }
    csp::CSelectCardDlg select;
    select.setDevice(&device);
    select.initialise();
    bool ok = KeepScreenshot(select, SCREENSHOT_DIR, QStringLiteral("csp-selectcard"));

    csp::CSignPinDlg pin(nullptr, "KALVEX CSP (x64)\nWersja 1.1.0, build 1");
    pin.model().container = "Podpis kwalifikowany";
    pin.model().reader = "Czytnik kart 0";
    pin.model().serialNumber = "0123456789ABCDEF";
    pin.model().process = "/usr/bin/orvalis_signer umowa.pdf";
    pin.initialise();
    pin.showDetails(true);
    ok &= KeepScreenshot(pin, SCREENSHOT_DIR, QStringLiteral("csp-signpin"));
    return ok ? 0 : 1;
}
