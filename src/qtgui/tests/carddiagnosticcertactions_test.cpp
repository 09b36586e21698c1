// The card diagnostics window's certificate actions on a certificate of the
// scripted PKCS#11 module: registration through the test provider, the
// registered certificate's notice, saving the bare DER.

#include "scriptedpkcs11.h"

#include "src/qtgui/carddiagnosticmainwindow.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>

#include "certstore/certstore.h"
#include "registry/registry.h"
#include "src/qtgui/carddiagnostictoolbar.h"
#include "src/qtgui/cspcontainers.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/pkcs11utils.h"
#include "src/qtgui/refreshpkcs11dataworker.h"
#include "src/qtgui/tests/eventwait.h"
#include "src/qtgui/tokendescription.h"
#include "src/qtgui/tokentreeview.h"
#include "modalanswerer.h"
#include "signerregistry.h"
#include "testcsp_setup.h"
#include "testsupport/not_regular_file.h"
#include "testsupport/qt/filedialog.h"
#include "testsupport/qt/qttestapp.h"
#include "testsupport/tempdir.h"

namespace {

namespace fs = std::filesystem;
using orvalis::test::NotRegularFile;
using orvalis::platform::PROV_RSA_FULL;

std::vector<std::uint8_t> fileBytes(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class CardDiagnosticCertificateActions : public ::testing::Test {
protected:
    // The test provider's containers, then the program's context on a
    // profile of its own (whose registry then also names the providers).
    static void SetUpTestSuite() {
        EnsureTestApplication();
        setup = new TestCspSetup;
        registry = std::make_unique<SignerRegistry>();
        registry->settings("Karta", false);
        registry->profile("Karta");
        ASSERT_TRUE(guiCtx().load());
    }
    static void TearDownTestSuite() {
        registry.reset();
        delete setup;
        setup = nullptr;
    }
    void SetUp() override {
        EnsureTestApplication();
        ::setenv("ORVALIS_CERTSTORE_MY", (setup->folder() + "/my").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (dir.path() / "data").c_str(), 1);
        setup->addContainer("card", "", false);
        script.slotList.push_back({});
        script.slotList.back().description = "Card Reader 00";
        script.slotList.back().model = "Card";
        script.objects.push_back({0, true, setup->certificateFile(), "card certificate", "01", false});
        script.write();
        const std::string module = script.moduleAs("libscripted-a.so");
        RefreshPkcs11DataWorker::setLibraryListSource([module] { return QString::fromStdString(module); });
        window = std::make_unique<CardDiagnosticMainWindow>(&deviceLock, nullptr);
        bool applied = false;
        const QMetaObject::Connection refreshed =
            QObject::connect(window.get(), &CardDiagnosticMainWindow::hideWait, [&applied] { applied = true; });
        const bool done = waitFor([&applied] { return applied; });
        // A later refresh must not reach this frame's flag.
        QObject::disconnect(refreshed);
        ASSERT_TRUE(done);
        der = fileBytes(setup->certificateFile());
    }
    void TearDown() override {
        window.reset();
        RefreshPkcs11DataWorker::setLibraryListSource({});
        Pkcs11Utils::instance().unloadDevice();
        std::error_code ec;
        fs::remove(setup->folder() + "/card.pem", ec);
        fs::remove(setup->folder() + "/card.conf", ec);
        fs::remove_all(setup->folder() + "/my", ec);
        ::unsetenv("ORVALIS_CERTSTORE_MY");
        ::unsetenv("XDG_DATA_HOME");
    }

    // Shows the first certificate of the model, as a click on it does.
    void showCertificate() {
        auto model = window->pkcs11Model();
        ASSERT_TRUE(model);
        QModelIndex found;
        for (int s = 0; s < model->rowCount() && !found.isValid(); ++s) {
            const QModelIndex slot = model->index(s, 0);
            for (int t = 0; t < model->rowCount(slot) && !found.isValid(); ++t) {
                const QModelIndex token = model->index(t, 0, slot);
                if (model->rowCount(token) > 0) found = model->index(0, 0, token);
            }
        }
        ASSERT_TRUE(found.isValid());
        ASSERT_TRUE(found.data(TokenModelRole::Certificate).value<QSharedPointer<SignedCertificate>>());
        window->form().treeView->clearSelection();
        window->form().treeView->setCurrentIndex(found);
        QApplication::processEvents();
        ASSERT_EQ(window->selectedElementKind(), CardDiagnosticMainWindow::SelectedCertificate);
    }

    static TestCspSetup *setup;
    static inline std::unique_ptr<SignerRegistry> registry;
    orvalis::test::TempDir dir;
    orvalis::test::ScriptedPkcs11 script{dir.path()};
    QMutex deviceLock;
    std::unique_ptr<CardDiagnosticMainWindow> window;
    std::vector<std::uint8_t> der;
};
TestCspSetup *CardDiagnosticCertificateActions::setup = nullptr;

// Registered through the Base Smart Card name; shown again, the page knows
// it and a second registration only says so.
TEST_F(CardDiagnosticCertificateActions, RegisterThenAlreadyRegistered) {
    setup->registerProvider(CspContainers::kBaseCspName, TESTCSP_IMAGE, PROV_RSA_FULL);
    showCertificate();
    {
        ModalAnswerer answers;
        window->registerCerificate();
        ASSERT_EQ(answers.boxes.size(), 1u) << answers.texts();
        EXPECT_EQ(answers.boxes[0].icon, QMessageBox::Information);
        EXPECT_EQ(answers.boxes[0].text, QString::fromUtf8("Certyfikat został pomyślnie zarejestrowany w systemie."));
    }
    std::vector<std::vector<std::uint8_t>> stored;
    ASSERT_TRUE(orvalis::platform::readCertStoreFiles("MY", stored));
    EXPECT_EQ(stored, (std::vector<std::vector<std::uint8_t>>{der}));
    EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor);

    showCertificate();
    EXPECT_EQ(window->form().certificateRegisteredTextLabel->text(),
              QString::fromUtf8("Certyfikat jest zarejestrowany w systemie."));
    ModalAnswerer answers;
    window->registerCerificate();
    ASSERT_EQ(answers.boxes.size(), 1u) << answers.texts();
    EXPECT_EQ(answers.boxes[0].text, QString::fromUtf8("Certyfikat jest zarejestrowany w systemie."));
}

// No provider holds the key: the failure box; a cancel in the card line's
// provider: no box at all.
TEST_F(CardDiagnosticCertificateActions, FailedAndCancelledRegistration) {
    setup->registerProvider(CspContainers::kKalvexCspName, TESTCSP_IMAGE, PROV_RSA_FULL);
    showCertificate();
    {
        std::ofstream(setup->folder() + "/card.conf") << "state=blocked\n";
        ModalAnswerer answers;
        window->registerCerificate();
        ASSERT_EQ(answers.boxes.size(), 1u) << answers.texts();
        EXPECT_EQ(answers.boxes[0].icon, QMessageBox::Critical);
        EXPECT_EQ(answers.boxes[0].text, QString::fromUtf8("Nie można zarejestrować certyfikatu w systemie."));
    }
    std::ofstream(setup->folder() + "/card.conf") << "state=cancelled\n";
    ModalAnswerer answers;
    window->registerCerificate();
    EXPECT_TRUE(answers.boxes.empty()) << answers.texts();
}

// The file holds exactly the DER; a name without ".crt" gets it.
TEST_F(CardDiagnosticCertificateActions, SavedCertificateIsTheDer) {
    showCertificate();
    const fs::path chosen = dir.path() / "saved";
    ModalAnswerer answers([&](QDialog &dialog) {
        auto *files = qobject_cast<QFileDialog *>(&dialog);
        ASSERT_TRUE(files);
        chooseFileInDialog(*files, QString::fromStdString(chosen.string()));
    });
    window->saveCertificate();
    EXPECT_EQ(answers.dialogs, 1);
    ASSERT_EQ(answers.boxes.size(), 1u) << answers.texts();
    EXPECT_EQ(answers.boxes[0].icon, QMessageBox::Information);
    EXPECT_EQ(fileBytes(dir.path() / "saved.crt"), der);
    EXPECT_FALSE(fs::exists(chosen));
}

// A FIFO, a device or a folder in the file's place (the name chosen without
// ".crt", which the program adds): told at once that it is no regular file.
TEST_F(CardDiagnosticCertificateActions, SavingRefusesWhatIsNoRegularFile) {
    // A write into a FIFO whose reader has gone: EPIPE, not the end of the test.
    std::signal(SIGPIPE, SIG_IGN);
    showCertificate();
    const fs::path chosen = dir.path() / "zajety";
    const fs::path file = dir.path() / "zajety.crt";
    for (const auto kind : NotRegularFile::kKinds) {
        SCOPED_TRACE(NotRegularFile::name(kind));
        auto named = std::make_unique<NotRegularFile>(file, kind, "/dev/null");
        ModalAnswerer answers([&](QDialog &dialog) {
            auto *files = qobject_cast<QFileDialog *>(&dialog);
            ASSERT_TRUE(files);
            chooseFileInDialog(*files, QString::fromStdString(chosen.string()));
        });
        window->saveCertificate();
        ASSERT_EQ(answers.boxes.size(), 1u) << answers.texts();
        EXPECT_EQ(answers.boxes[0].icon, QMessageBox::Warning);
        EXPECT_EQ(answers.boxes[0].text,
                  QString::fromUtf8("Wskazana ścieżka nie jest zwykłym plikiem: ") + QString::fromStdString(file.string()));
        EXPECT_FALSE(named->fired());
        named.reset();
    }
}

// The logging action follows the options: pressed, it switches them and
// its tool tip.
TEST_F(CardDiagnosticCertificateActions, LoggingActionSwitchesTheOptions) {
    QAction *logging = window->form().toolBar->loggingAction;
    EXPECT_FALSE(logging->isChecked());
    {
        ModalAnswerer answers;
        logging->setEnabled(true);
        logging->trigger();
        ASSERT_EQ(answers.boxes.size(), 1u) << answers.texts();
        EXPECT_TRUE(answers.boxes[0].text.contains((dir.path() / "data/orvalis_signer").c_str())) << answers.texts();
    }
    EXPECT_TRUE(logging->isChecked());
    EXPECT_EQ(logging->toolTip(), QString::fromUtf8("Wyłącz logowanie"));
    EXPECT_TRUE(window->getLoggingForKalvex());
    ModalAnswerer answers;
    logging->trigger();
    EXPECT_FALSE(logging->isChecked());
    EXPECT_EQ(logging->toolTip(), QString::fromUtf8("Włącz logowanie"));
    EXPECT_FALSE(window->getLoggingForKalvex());
}

}  // namespace
