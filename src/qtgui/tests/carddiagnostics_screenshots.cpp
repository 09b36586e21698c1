// The card diagnostics window in a real window (run under xvfb-run): its
// certificate and token pages over a softhsm2 token holding a certificate,
// and its PC/SC page over pcscd with a card in vpcd's first reader. Each is
// kept as a screenshot in SCREENSHOT_DIR for review.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QStackedWidget>

#include <memory>

#include "card_models.h"
#include "libsmartcard/tests/pcscd_fixture.h"
#include "src/qtgui/carddiagnosticmainwindow.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/pkcs11utils.h"
#include "src/qtgui/tests/eventwait.h"
#include "src/qtgui/tests/signerregistry.h"
#include "src/qtgui/tokentreeview.h"
#include "testsupport/qt/screenshot.h"
#include "testsupport/run_command.h"
#include "testsupport/softhsm.h"
#include "testsupport/tempdir.h"

namespace {

// A window whose first refresh over `libraries` has been applied.
std::unique_ptr<CardDiagnosticMainWindow> openWindow(QMutex &lock, const QString &libraries)
{
    // The source must be set before the window exists, because constructing the window already
    // starts its first refresh. The lambda keeps its own copy of the list, since it stays
    // installed after this function returns, until the next call or TearDown replaces it.
    RefreshPkcs11DataWorker::setLibraryListSource([libraries] { return libraries; });
    auto window = std::make_unique<CardDiagnosticMainWindow>(&lock, nullptr);
    bool applied = false;
    QObject::connect(window.get(), &CardDiagnosticMainWindow::hideWait, [&applied] { applied = true; });
    // EXPECT is used because ASSERT needs a function returning void. After a timeout the failure
    // is recorded and the window is still returned.
    EXPECT_TRUE(waitFor([&applied] { return applied; }));
    // The lambda writes to a local variable by reference, so the connection has to end before this
    // function returns; a later refresh would otherwise write to a dead stack slot.
    QObject::disconnect(window.get(), &CardDiagnosticMainWindow::hideWait, nullptr, nullptr);
    return window;
}

// State shared by both tests. Googletest owns the object, runs SetUp once before the first test
// and TearDown once after the last.
class Screens : public ::testing::Environment {
public:
    void SetUp() override
    {
        registry = std::make_unique<SignerRegistry>();
        registry->settings("Karta", false);
        registry->profile("Karta");
        // Loading comes after the settings and the profile are written, as it reads the context
        // from them. A fatal failure here keeps the tests from running.
        ASSERT_TRUE(guiCtx().load());
    }
    void TearDown() override
    {
        // The library source is cleared first, then the module is unloaded, and the registry goes
        // last, so it is still there during the unload.
        RefreshPkcs11DataWorker::setLibraryListSource({});
        Pkcs11Utils::instance().unloadDevice();
        registry.reset();
    }
    std::unique_ptr<SignerRegistry> registry;
};

TEST(CardDiagnosticsScreens, CertificateAndTokenPages)
{
    const std::string why = orvalis::test::SoftHsm::unavailable();
    if (!why.empty())
        GTEST_SKIP() << why;
    orvalis::test::TempDir dir;
    orvalis::test::SoftHsm hsm(dir.path() / "softhsm");
    hsm.initToken("Karta Jana", "1234");
    const auto key = dir.path() / "jan.key";
    const auto der = dir.path() / "jan.der";
    orvalis::test::runChecked({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key.string(),
                               "-outform", "DER", "-out", der.string(), "-days", "365", "-subj",
                               "/C=PL/O=Dalmoro Test/CN=Jan Kowalski"});
    hsm.writeCertificate("Karta Jana", "1234", der, "01", "Jan Kowalski");
    ::setenv("ORVALIS_CERTSTORE_MY", (dir.path() / "my").c_str(), 1);

    // Declared before the window, which keeps a pointer to it, so that it is destroyed after the
    // window.
    QMutex lock;
    auto window = openWindow(lock, QString::fromUtf8(orvalis::test::kSoftHsmModule));
    const auto &ui = window->form();
    ASSERT_EQ(ui.stackedWidget_2->currentWidget(), ui.certificatePage);
    ASSERT_TRUE(KeepScreenshot(*window, SCREENSHOT_DIR, "card-diagnostics-certificate"));

    // The token row of the certificate's token.
    QStandardItemModel *model = window->pkcs11Model().data();
    // The tree is slot, token, certificate. The loops stop at the first token row that has a
    // child: if slot 0 has no such token and slot 1 has one, the result is row 0 under slot 1.
    QModelIndex token;
    for (int s = 0; s < model->rowCount() && !token.isValid(); ++s)
        for (int t = 0; t < model->rowCount(model->index(s, 0)) && !token.isValid(); ++t)
            if (model->rowCount(model->index(t, 0, model->index(s, 0))) > 0)
                token = model->index(t, 0, model->index(s, 0));
    ASSERT_TRUE(token.isValid());
    ui.treeView->setCurrentIndex(token);
    ASSERT_EQ(ui.stackedWidget_2->currentWidget(), ui.tokenPage);
    ASSERT_TRUE(KeepScreenshot(*window, SCREENSHOT_DIR, "card-diagnostics-token"));
    window->close();
    ::unsetenv("ORVALIS_CERTSTORE_MY");
}

class CardDiagnosticsPcscScreen : public cardtest::PcscdTest {};

TEST_F(CardDiagnosticsPcscScreen, ReadersWithACard)
{
    cardmodels::IasWithApplication card;
    ASSERT_NE(insertCard(card.model, 0), nullptr);
    {
        // Insertion takes effect in pcscd with a delay, so the test waits for the card before the
        // window reads the readers. The block releases this reader before the window opens.
        std::unique_ptr<SCReader> reader = openReader(0);
        ASSERT_NE(reader, nullptr);
        ASSERT_EQ(reader->WaitForCardPresent(cardtest::kPcscdWaitMs), SC_OK);
    }
    QMutex lock;
    // An empty library list leaves the PKCS#11 tree without rows, so the picture depends on pcscd
    // alone.
    auto window = openWindow(lock, QString());
    window->form().actionPCSC->trigger();
    // The rows are checked right below with no wait for events, so pcscModel has to be filled by
    // the time this call returns.
    window->forceRefreshView();
    ASSERT_EQ(window->form().stackedWidget->currentWidget(), window->form().pcscViewPage);
    ASSERT_GE(window->pcscModel()->rowCount(), 2);
    ASSERT_TRUE(KeepScreenshot(*window, SCREENSHOT_DIR, "card-diagnostics-pcsc"));
    window->close();
}

}  // namespace

int main(int argc, char **argv)
{
    // Lives until main returns, so the environment's TearDown still has an application around it.
    QApplication app(argc, argv);
    if (!OnXDisplay())
        return 1;
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new Screens);
    return RUN_ALL_TESTS();
}
