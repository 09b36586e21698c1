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
#include "src/qtgui/verifyresultwizardpage.h"
#include "src/qtgui/verifysignaturewizard.h"
#include "testsupport/qt/screenshot.h"

namespace {

namespace fs = std::filesystem;
using signingsetup::SigningSetup;
using wizardtest::buttons;
using wizardtest::q;

// Gives all the documents of this program the same text, so they differ by name alone; the
// returned path is what the callers hand to addFiles.
fs::path signedFile(SigningSetup &setup, const std::string &name)
{
    return wizardtest::signedFile(setup, name, "Umowa najmu lokalu.\n", false);
}

// Clicks the button until the wizard shows the given zero-based page. On failure it prints the
// page the wizard is still on, and the callers return at once, since a later screenshot would show
// the wrong page under its name.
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
    const fs::path first = signedFile(setup, "umowa.txt");
    const fs::path second = signedFile(setup, "aneks.txt");
    // Lives until the function returns, so it covers the modal windows that open while the wizard
    // is being clicked through.
    ModalAnswerer answerer(wizardtest::typePin);
    VerifySignatureWizard wizard(ActionVerify);
    wizard.addFiles({q(first), q(second)});
    wizard.move(20, 20);
    ok &= KeepScreenshot(wizard, SCREENSHOT_DIR, "verify-wizard-files");
    // The file list is page 0 and the results are page 1, so the click has to move the wizard by
    // one page.
    if (!reached(wizard, buttons(wizard)->verifyButton, 1, "verification"))
        return false;
    ok &= KeepScreenshot(wizard, SCREENSHOT_DIR, "verify-wizard-results");
    return ok;
}

// The long-term pages, from results as the verification and the conversion
// tasks hand them on (their runs are the tests' concern).
bool longFormPages()
{
    bool ok = true;
    for (const bool archive : {false, true}) {
        VerifySignatureWizard wizard(ActionVerify);
        VerifyResultWizardPage *results = wizard.resultPage();
        // The results are handed over before nextPage enters their page, so they are there when
        // the screenshot is taken.
        results->setResult(wizardtest::verifiedResult("/home/anna/umowa.pdf", 4, 4, 6));
        results->setResult(wizardtest::verifiedResult("/home/anna/faktura.xml", 4, 5, 0));
        results->setResult(wizardtest::verifiedResult("/home/anna/aneks.txt.sig", 4, 9, 1));
        wizard.nextPage();
        // The results page has two ways on: one to the archive conversion, one to the long-term
        // one. Each pass builds a new wizard and follows one of them.
        if (archive)
            wizard.nextPageArchiveForm();
        else
            wizard.nextPageLongForm();
        wizard.move(20, 20);
        // Both passes share the suffixes; the archive pass, for example, keeps
        // "verify-wizard-archive-files" and "verify-wizard-archive-done".
        const QString name = archive ? "verify-wizard-archive" : "verify-wizard-long";
        ok &= KeepScreenshot(wizard, SCREENSHOT_DIR, name + "-files");
        const int action = archive ? ActionArchiveForm : ActionLongForm;
        ConvertLongEndWizardPage *end = wizard.conversionEndPage();
        // Two different codes, 0 and 137, put two different outcomes on the end page. No
        // conversion runs here, so nextPage is called directly.
        end->setResult(wizardtest::conversionResult("/home/anna/umowa.pdf", 0, action));
        end->setResult(wizardtest::conversionResult("/home/anna/faktura.xml", 137, action));
        wizard.nextPage();
        ok &= KeepScreenshot(wizard, SCREENSHOT_DIR, name + "-done");
    }
    return ok;
}

bool countersignaturePages(SigningSetup &setup)
{
    bool ok = true;
    const fs::path first = signedFile(setup, "protokol.txt");
    const fs::path second = signedFile(setup, "zlecenie.txt");
    // Comes after both files are signed and before the wizard is built, so the wizard starts with
    // the changed set-up.
    wizardtest::basicCountersignaturesUnchecked(setup);
    ModalAnswerer answerer(wizardtest::typePin);
    ContrSignatureWizard wizard;
    wizard.addFiles({q(first), q(second)});
    wizard.move(20, 20);
    ok &= KeepScreenshot(wizard, SCREENSHOT_DIR, "countersign-wizard-files");
    if (!reached(wizard, buttons(wizard)->verifyButton, 1, "verification before countersigning"))
        return false;
    ok &= KeepScreenshot(wizard, SCREENSHOT_DIR, "countersign-wizard-verified");
    // The same button moves the wizard twice: from page 0 to the verified files, and from page 1
    // to the finished countersignatures.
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
    // A skipped run exits with 0 and so does not count as a failure.
    if (signingsetup::skipProgram())
        return 0;
    bool ok = true;
    {
        // Each group has a set-up in its own scope: the first is destroyed before the second is
        // created, so countersigning does not start from what the verification pages left behind.
        SigningSetup setup;
        setup.trustPki();
        ok &= verificationPages(setup);
        ok &= longFormPages();
    }
    {
        SigningSetup setup;
        setup.trustPki();
        ok &= countersignaturePages(setup);
    }
    return ok ? 0 : 1;
}
