// Closing the settings dialog while its trusted-list page downloads: the
// close stops the batch and returns only once the running download has
// ended. Lists made by the engine's trusted-list fixture (signed by xmlsec1),
// served on loopback by a server that holds a reply.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QPushButton>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "src/engine/tests/tsl_fixture.h"
#include "src/qtgui/settingsdialog.h"
#include "src/qtgui/settingstabwidget.h"
#include "src/qtgui/settingstsllistwidget.h"
#include "src/qtgui/tests/eventwait.h"
#include "src/qtgui/tests/holdingfileserver.h"
#include "src/qtgui/tests/settingstest.h"

namespace {

using namespace tsltest;

// The downloads run on a thread of their own: a generous limit.
constexpr int kDownloadLimitMs = 60000;

class SettingsDialogDownload : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        setTslSignatureVerifier(&verifier);
        setEuSigners({&pki.signer("eu")});
        setEuLocation(server.url("eu.xml"));
        std::vector<PointerSpec> pointers{{"CZ", server.url("cz.xml"), {pki.signer("cz").base64}},
                                          {"DE", server.url("de.xml"), {pki.signer("de").base64}}};
        server.serve("eu.xml", sign(list("EU", pointers, {}), pki.signer("eu"), work.path()));
        server.serve("cz.xml",
                     sign(list("CZ", {}, {provider("P", {service(kCaQc, kGranted, digitalIdentity({pki.signer("ca").base64}))})}),
                          pki.signer("cz"), work.path()));
    }
    void TearDown() override
    {
        setTslSignatureVerifier(nullptr);
        SettingsTest::TearDown();
    }

    orvalis::test::TempDir work;
    Pki pki;
    XmlsecVerifier verifier;
    HoldingFileServer server;
};

TEST_F(SettingsDialogDownload, ClosingWaitsForTheRunningDownload)
{
    const std::filesystem::path stored = registry->databaseFolder("Karta") / "tsl" / "CZ.xml";
    server.hold("cz.xml");
    SettingsDialog dialog(nullptr);
    SettingsTSLListWidget *page = dialog.form()->settingsWidget->form()->tslTab;
    page->form()->downloadTslListsButton->click();
    ASSERT_TRUE(waitFor([&] { return server.requested("cz.xml"); }, kDownloadLimitMs)) << server.log();

    // The reply comes a little after the close has begun.
    std::atomic<bool> closing{false};
    std::thread releaser([&] {
        while (!closing)
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        server.release("cz.xml");
    });
    closing = true;
    dialog.form()->cancelButton->click();
    const bool storedWhenClosed = std::filesystem::exists(stored);
    // Only what the download posted before the close returned.
    QCoreApplication::processEvents();
    const int stepsWhenClosed = page->form()->progressBar->value();
    releaser.join();
    EXPECT_TRUE(storedWhenClosed) << "the close returned before the download ended";
    EXPECT_EQ(stepsWhenClosed, 1);
    EXPECT_FALSE(server.requested("de.xml")) << "a queued download ran after the cancel";
    EXPECT_TRUE(answerer.boxes.empty()) << answerer.texts();
}

}  // namespace
