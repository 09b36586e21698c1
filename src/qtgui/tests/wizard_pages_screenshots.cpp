// The verification and countersignature wizards page by page on the softhsm2
// set-up, driven as the user does, in real windows (run under xvfb-run);
// keeps a screenshot of each page in SCREENSHOT_DIR and fails when a page is
// not reached or cannot be shown.

#include <QApplication>
#include <QDialog>

#include <cstdio>
#include <filesystem>

#include "src/qtgui/contrsignaturewizard.h"
#include "src/qtgui/convertlongwizardpages.h"
#include "src/qtgui/guiaction.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovtaskparam.h"
#include "src/qtgui/tests/modalanswerer.h"
#include "src/qtgui/tests/signingsetup.h"
#include "src/qtgui/tests/wizardtest.h"
#include "src/qtgui/verifysignaturewizard.h"
#include "testsupport/qt/screenshot.h"

namespace {

namespace fs = std::filesystem;
using signingsetup::SigningSetup;
using wizardtest::buttons;
using wizardtest::q;

// An enveloping CAdES signature of a text made on the token, in `form`.
fs::path signedFile(SigningSetup &setup, const std::string &name, int form)
{
    const fs::path input = setup.write(name, "Umowa najmu lokalu.\n");
    const QSharedPointer<OVTaskParam> task = setup.signTask(input, 1, 1, form);
    const int code = setup.sign(task).code;
    if (code > 10 || code < 0)
        std::printf("signing %s: %d\n", name.c_str(), code);
    fs::remove(input);
    return fs::path(task->outputPath.toStdString());
}

bool reached(OrvalisAbstractActionWizard &wizard, QAbstractButton *button, int page, const char *what)
{
    if (wizardtest::clickUntilPage(wizard, button, page))
        return true;
    std::printf("%s: the wizard stayed on page %d\n", what, wizard.currentIndex());
    return false;
}

bool verificationPages(SigningSetup &setup)
{
    bool ok = true;
    const fs::path stamped = signedFile(setup, "umowa.txt", 5);
    const fs::path basic = signedFile(setup, "aneks.txt", 4);
    ModalAnswerer answerer(wizardtest::typePin);
    VerifySignatureWizard wizard(ActionVerify);
    wizard.addFiles({q(stamped), q(basic)});
    wizard.move(20, 20);
    ok &= KeepScreenshot(wizard, SCREENSHOT_DIR, "verify-wizard-files");
    if (!reached(wizard, buttons(wizard)->verifyButton, 1, "verification"))
        return false;
    ok &= KeepScreenshot(wizard, SCREENSHOT_DIR, "verify-wizard-results");
    // The signature with a timestamp can be extended to the LONG form.
    if (!reached(wizard, buttons(wizard)->verifyButton, 2, "LONG form"))
        return false;
    ok &= KeepScreenshot(wizard, SCREENSHOT_DIR, "verify-wizard-long-files");
    if (!reached(wizard, buttons(wizard)->verifyButton, 3, "conversion"))
        return false;
    ok &= KeepScreenshot(wizard, SCREENSHOT_DIR, "verify-wizard-long-done");
    return ok;
}

bool countersignaturePages(SigningSetup &setup)
{
    bool ok = true;
    const fs::path first = signedFile(setup, "protokol.txt", 4);
    const fs::path second = signedFile(setup, "zlecenie.txt", 4);
    wizardtest::basicCountersignaturesUnchecked(setup);
    ModalAnswerer answerer(wizardtest::typePin);
    ContrSignatureWizard wizard;
    wizard.addFiles({q(first), q(second)});
    wizard.move(20, 20);
    ok &= KeepScreenshot(wizard, SCREENSHOT_DIR, "countersign-wizard-files");
    if (!reached(wizard, buttons(wizard)->verifyButton, 1, "verification before countersigning"))
        return false;
    ok &= KeepScreenshot(wizard, SCREENSHOT_DIR, "countersign-wizard-verified");
    if (!reached(wizard, buttons(wizard)->verifyButton, 2, "countersigning"))
        return false;
    ok &= KeepScreenshot(wizard, SCREENSHOT_DIR, "countersign-wizard-done");
    return ok;
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (!OnXDisplay())
        return 1;
    if (!signingsetup::unavailable().empty()) {
        std::printf("skipped: %s\n", signingsetup::unavailable().c_str());
        return 0;
    }
    bool ok = true;
    {
        signingsetup::Options options;
        options.timestampServer = true;
        SigningSetup setup(options);
        // CRLs fetched at verification, newer than the signature timestamps.
        setup.trustPki(false);
        ok &= verificationPages(setup);
    }
    {
        SigningSetup setup;
        setup.trustPki();
        ok &= countersignaturePages(setup);
    }
    return ok ? 0 : 1;
}
