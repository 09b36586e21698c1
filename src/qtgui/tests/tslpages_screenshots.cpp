// The trusted-list page (its list and its download state) and the
// import-data page in real windows (run under xvfb-run), kept as
// screenshots in SCREENSHOT_DIR for review.

#include <QApplication>
#include <QProgressBar>
#include <QLineEdit>
#include <QStackedWidget>

#include <cstdlib>
#include <string>
#include <vector>

#include "src/base/api/orvapi.h"
#include "src/engine/tests/tsl_fixture.h"
#include "src/qtgui/settingsimportdatawidget.h"
#include "src/qtgui/settingstsllistwidget.h"
#include "testsupport/qt/screenshot.h"
#include "testsupport/tempdir.h"

using namespace tsltest;

namespace {

// Signs small trusted lists with test keys, feeds them to the engine in temporary directories, and
// draws two settings pages over the result. The main function registers the signature verifier
// first, lets fillEngine store and install the lists, and only then builds the list page, which
// refreshes from that state. Three screenshots are taken, and the exit code is 0 only when the
// setup worked and each was kept.
std::vector<std::uint8_t> national(Pki &pki, const std::string &territory, const std::string &signer,
                                   const std::filesystem::path &work)
{
    return sign(list(territory, {}, {provider("P", {service(kCaQc, kGranted, digitalIdentity({pki.signer("ca").base64}))})}),
                pki.signer(signer), work);
}

// The EU list and Poland's installed from files, Czechia stored only.
bool fillEngine(Pki &pki, const orvalis::test::TempDir &data, const orvalis::test::TempDir &work)
{
    setEuSigners({&pki.signer("eu")});
    if (orvInitTSLManager(nullptr, 0, data.path().c_str()) != 0)
        return false;
    const std::string base = "https://tsl.example.eu/lists/";
    std::vector<PointerSpec> pointers;
    for (const char *code : {"CZ", "DE", "EU", "PL", "XK"}) {
        std::string lower = code;
        // Shifts a capital ASCII letter to lower case: 'C' is 67, and 67 - 65 + 97 gives 99, 'c'.
        // The result names both the list file and the signer, so pointer CZ carries the cz key
        // that signs CZ.xml below.
        for (char &c : lower)
            c = static_cast<char>(c - 'A' + 'a');
        pointers.push_back({code, base + lower + ".xml", {pki.signer(std::string(code) == "EU" ? "eu" : lower).base64}});
    }
    orvalis::test::writeFile(work.file("eu.xml"), sign(list("EU", pointers, {}), pki.signer("eu"), work.path()));
    orvalis::test::writeFile(work.file("pl.xml"), national(pki, "PL", "pl", work.path()));
    std::filesystem::create_directories(data.path() / "tsl");
    orvalis::test::writeFile(data.path() / "tsl" / "CZ.xml", national(pki, "CZ", "cz", work.path()));
    // The EU list goes first because it holds the pointer to PL with its signer's certificate; if
    // it fails, PL is not tried.
    return orvInstallTSL(work.file("eu.xml").c_str()) == 0 && orvInstallTSL(work.file("pl.xml").c_str()) == 0;
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (!OnXDisplay())
        return 1;
    orvalis::test::TempDir registry, data, work;
    ::setenv("ORVALIS_REGISTRY_ROOT", registry.path().c_str(), 1);
    Pki pki;
    XmlsecVerifier verifier;
    setTslSignatureVerifier(&verifier);
    if (!fillEngine(pki, data, work))
        return 1;
    // Joined with &= rather than &&, so a failed screenshot does not keep the later ones from
    // being taken.
    bool kept = true;
    {
        SettingsTSLListWidget page(nullptr);
        page.resize(700, 520);
        page.refreshTslLists();
        kept &= KeepScreenshot(page, SCREENSHOT_DIR, "settings-tsl-lists");
        // No download runs: the state is set by hand, with the bar at 2 of 5.
        page.form()->stackedWidget->setCurrentIndex(1);
        page.form()->progressBar->setMaximum(5);
        page.form()->progressBar->setValue(2);
        kept &= KeepScreenshot(page, SCREENSHOT_DIR, "settings-tsl-downloading");
    }
    {
        SettingsImportDataWidget page(nullptr);
        page.resize(700, 520);
        page.form()->crlPathLineEdit->setText(QStringLiteral("/home/jan/Pobrane/centrum-kwalifikowane.crl"));
        kept &= KeepScreenshot(page, SCREENSHOT_DIR, "settings-import-data");
    }
    // The verifier is a local object, so it is unregistered before it goes out of scope.
    setTslSignatureVerifier(nullptr);
    return kept ? 0 : 1;
}
