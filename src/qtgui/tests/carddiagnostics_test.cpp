// The card diagnostics window over the scripted PKCS#11 module: what the
// refresh worker shows, the action states per element, the one warning per
// window, late results after a close, and a GUI thread that keeps running
// while a slow module holds the device lock.

#include "scriptedpkcs11.h"

namespace {
// Returns a reference into the script, so assigning to the result replaces the whole slot list.
// The tests call write() afterwards, directly or through openWindow, before a refresh is to see
// the change.
std::vector<orvalis::test::ScriptedSlot> &slotsOf(orvalis::test::ScriptedPkcs11 &script)
{
    return script.slotList;
}
}  // namespace

#include "src/qtgui/carddiagnosticmainwindow.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/certstore/usercertstore.h"
#include "src/qtgui/carddiagnostictoolbar.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/tests/boxrecorder.h"
#include "src/qtgui/tests/eventwait.h"
#include "src/qtgui/tests/signerregistry.h"
#include "src/qtgui/pkcs11utils.h"
#include "src/qtgui/tokentreeview.h"
#include "testsupport/qt/qttestapp.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace {

using orvalis::test::ScriptedPkcs11;
using orvalis::test::ScriptedSlot;

// The program context is loaded once for the suite, while the directory, scripted module, lock and
// flag are new for each test. Windows are locals of the test bodies, so they are gone before
// TearDown and before these members.
class CardDiagnostics : public ::testing::Test {
protected:
    // The program's context on a profile of its own, as the main window leaves it.
    static void SetUpTestSuite()
    {
        // The application comes first, then the registry with its settings and profile, and load()
        // last, since it reads what the registry holds.
        EnsureTestApplication();
        registry_ = std::make_unique<SignerRegistry>();
        registry_->settings("Karta", false);
        registry_->profile("Karta");
        ASSERT_TRUE(guiCtx().load());
    }
    static void TearDownTestSuite() { registry_.reset(); }

    void SetUp() override
    {
        ::setenv("ORVALIS_CERTSTORE_MY", (dir_.path() / "my").c_str(), 1);
        module_ = script_.moduleAs("libscripted-a.so");
    }
    void TearDown() override
    {
        // Runs before the fixture's members are destroyed, so the module is unloaded while its
        // file in dir_ still exists. Clearing the source keeps this test's path out of the next
        // one.
        RefreshPkcs11DataWorker::setLibraryListSource({});
        Pkcs11Utils::instance().unloadDevice();
        ::unsetenv("ORVALIS_CERTSTORE_MY");
    }

    void useLibraries(const QString &list)
    {
        // The list is copied into the lambda and asked for by a refresh, so a test can also call
        // this with a window open to change what the next refresh loads.
        RefreshPkcs11DataWorker::setLibraryListSource([list] { return list; });
    }

    // A window whose first refresh has been applied.
    std::unique_ptr<CardDiagnosticMainWindow> openWindow()
    {
        // The script is written before the window is made, because the constructor starts the
        // refresh that loads the module.
        script_.write();
        auto window = std::make_unique<CardDiagnosticMainWindow>(&deviceLock_, nullptr);
        // A test may open several windows in turn, and a value left from the previous one would
        // end the wait at once.
        resultApplied_ = false;
        // The lambda writes to the fixture, not to a local, so the connection can stay for the
        // window's life. Tests that connect again just set the same flag twice.
        QObject::connect(window.get(), &CardDiagnosticMainWindow::hideWait, [this] { resultApplied_ = true; });
        EXPECT_TRUE(waitFor([this] { return resultApplied_; }));
        return window;
    }

    // A self-signed certificate's DER file.
    std::filesystem::path certificate(const std::string &name)
    {
        // The name serves both as file name and as subject: "Jan Testowy" gives "Jan Testowy.der"
        // with CN=Jan Testowy. The arguments go as a list, so the space needs no quoting. Each
        // call makes a new key, so the same name twice gives different certificates.
        const auto key = dir_.path() / (name + ".key");
        const auto der = dir_.path() / (name + ".der");
        orvalis::test::runChecked({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key.string(),
                                   "-outform", "DER", "-out", der.string(), "-days", "30", "-subj",
                                   "/CN=" + name + "/O=Dalmoro Test"});
        return der;
    }

    static inline std::unique_ptr<SignerRegistry> registry_;
    // Must stay above script_, which is initialised from its path, and is then also destroyed
    // after it.
    orvalis::test::TempDir dir_;
    ScriptedPkcs11 script_{dir_.path()};
    std::string module_;
    QMutex deviceLock_;
    bool resultApplied_ = false;
};

const Ui_CardDiagnosticMainWindow &formOf(const std::unique_ptr<CardDiagnosticMainWindow> &window)
{
    return window->form();
}

TEST(CardDiagnosticPatterns, FirstPatternInListOrderOrError)
{
    const unsigned char answer[] = {0x9F, 0x7F, 0x2A, 0x40, 0x90, 0x78, 0x97, 0x12, 0x91, 0x70, 0x90, 0x04, 0x00};
    struct Row {
        QStringList patterns;
        QString found;  // empty: the error
    } rows[] = {
        {{"40907897129170900400"}, "40907897129170900400"},
        {{"42501611198180020401", "2a4090"}, "2a4090"},  // lower case compared in upper case
        {{"7F2A", "9F7F"}, "7F2A"},                      // list order, not position
        {{"42501611198180020401", "42501611198182710401"}, ""},
        {{}, ""},
    };
    for (const Row &row : rows) {
        if (row.found.isEmpty()) {
            try {
                Pkcs11Utils::findPattern(answer, sizeof answer, row.patterns);
                ADD_FAILURE() << "no error for " << row.patterns.join(",").toStdString();
            } catch (const std::runtime_error &e) {
                // The message lists the patterns as given, joined by a comma and a space. An empty
                // list is an error too, with the text "not found in ()".
                EXPECT_EQ(std::string(e.what()), "not found in (" + row.patterns.join(", ").toStdString() + ")");
            }
        } else {
            // The result keeps the spelling of the list: "2a4090" matches in upper case but comes
            // back in lower case.
            EXPECT_EQ(Pkcs11Utils::findPattern(answer, sizeof answer, row.patterns), row.found);
        }
    }
}

TEST_F(CardDiagnostics, TokenWithoutCertificatesShowsItsPageAndActionStates)
{
    // With the model "ID Prime" the admin PIN action is expected when the label ends in the serial
    // number; a suffix after it, or a label without it, turns the action off. The same label and
    // serial with "IAS Classic" give the logging action instead.
    struct Row {
        const char *label;
        const char *model;
        const char *serial;
        bool adminPin;
        bool logging;
    } rows[] = {
        {"Karta 1234ABCD", "ID Prime", "1234ABCD", true, false},
        {"Karta 1234ABCD Digital Sig", "ID Prime", "1234ABCD", false, false},
        {"Karta", "ID Prime", "1234ABCD", false, false},
        {"Karta 1234ABCD", "IAS Classic", "1234ABCD", false, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label + std::string(" / ") + row.model);
        ScriptedSlot slot;
        slot.label = row.label;
        slot.model = row.model;
        slot.serial = row.serial;
        // The two limits differ, so swapped fields on the page would be noticed.
        slot.minPin = 6;
        slot.maxPin = 12;
        slotsOf(script_) = {slot};
        useLibraries(QString::fromStdString(module_));
        auto window = openWindow();
        const auto &ui = formOf(window);
        EXPECT_EQ(ui.stackedWidget_2->currentWidget(), ui.tokenPage);
        EXPECT_EQ(window->selectedElementKind(), CardDiagnosticMainWindow::SelectedToken);
        // A prefix check, which lets the page add text after the label.
        EXPECT_TRUE(ui.tokenName->text().startsWith(QString::fromUtf8(row.label))) << ui.tokenName->text().toStdString();
        EXPECT_EQ(ui.serialNumber->text(), row.serial);
        EXPECT_EQ(ui.cardModel->text(), row.model);
        EXPECT_EQ(ui.pinMinLength->text(), "6");
        EXPECT_EQ(ui.pinMaxLength->text(), "12");
        // The amount comes from the slot's defaults, so just the unit is checked.
        EXPECT_TRUE(ui.privateMemoryTotal->text().endsWith(" bajtów"));
        EXPECT_EQ(ui.toolBar->adminPinAction->isEnabled(), row.adminPin);
        EXPECT_EQ(ui.toolBar->loggingAction->isEnabled(), row.logging);
        // Registering and saving need a certificate, and this token has none.
        EXPECT_FALSE(ui.toolBar->registerAction->isEnabled());
        EXPECT_FALSE(ui.toolBar->saveAction->isEnabled());
        EXPECT_TRUE(ui.statusbar->currentMessage().isEmpty());
        EXPECT_TRUE(ui.toolBar->isEnabled()) << "the wait dialog ended";
    }
}

TEST_F(CardDiagnostics, CertificateActionsFollowTheTokenMaker)
{
    const auto der = certificate("Jan Testowy");
    // The model is the same in both passes, so a difference in the actions can come from the
    // manufacturer alone.
    for (const char *manufacturer : {"Gemalto SA", "Quenzel"}) {
        SCOPED_TRACE(manufacturer);
        ScriptedSlot slot;
        slot.manufacturer = manufacturer;
        slot.model = "IAS Classic";
        slotsOf(script_) = {slot};
        script_.objects = {{0, true, der, "cert", "01", false}};
        useLibraries(QString::fromStdString(module_));
        auto window = openWindow();
        const auto &ui = formOf(window);
        // The refresh shows the certificate but leaves its actions off.
        EXPECT_EQ(ui.stackedWidget_2->currentWidget(), ui.certificatePage);
        EXPECT_FALSE(ui.toolBar->registerAction->isEnabled());
        EXPECT_FALSE(ui.toolBar->saveAction->isEnabled());
        // The certificate store directory is new for each test, so nothing is registered in it
        // yet.
        EXPECT_EQ(ui.certificateRegisteredTextLabel->text(), "Certyfikat nie jest zarejestrowany w systemie.");

        // The user selects it.
        const QModelIndex certificateIndex = [&] {
            QStandardItemModel *m = window->pkcs11Model().data();
            // Read from the inside out: the first slot, its first token, that token's first
            // certificate.
            return m->index(0, 0, m->index(0, 0, m->index(0, 0)));
        }();
        ASSERT_TRUE(certificateIndex.isValid());
        ui.treeView->setCurrentIndex(certificateIndex);
        // Searching backwards from position 0 can match just at the start, so this is a prefix
        // test: true for "Gemalto SA", false for "Quenzel".
        const bool gemalto = std::string(manufacturer).rfind("Gemalto", 0) == 0;
        EXPECT_TRUE(ui.toolBar->saveAction->isEnabled());
        // Registering and logging are off for a Gemalto token, while saving stays available for
        // both makers.
        EXPECT_EQ(ui.toolBar->registerAction->isEnabled(), !gemalto);
        EXPECT_EQ(ui.toolBar->loggingAction->isEnabled(), !gemalto);
        EXPECT_FALSE(ui.toolBar->adminPinAction->isEnabled());

        // The next refresh finds the same certificate and disables its actions again.
        window->forceRefreshView();
        // Still true from openWindow, so without the reset the wait below would end before the new
        // result is in.
        resultApplied_ = false;
        QObject::connect(window.get(), &CardDiagnosticMainWindow::hideWait, [this] { resultApplied_ = true; });
        ASSERT_TRUE(waitFor([this] { return resultApplied_; }));
        EXPECT_EQ(ui.stackedWidget_2->currentWidget(), ui.certificatePage);
        EXPECT_FALSE(ui.toolBar->saveAction->isEnabled());
        // After a refresh the page shows the certificate although no tree row is current, so the
        // page shown does not tell whether the user has selected something.
        EXPECT_FALSE(ui.treeView->currentIndex().isValid());
    }
}

TEST_F(CardDiagnostics, RegisteredCertificateIsToldOnItsPage)
{
    const auto der = certificate("Anna Testowa");
    {
        std::ifstream in(der, std::ios::binary);
        // The extra parentheses around the first iterator keep the line from being parsed as a
        // function declaration.
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        orvalis::platform::WritableCertStore store;
        // SetUp has already pointed ORVALIS_CERTSTORE_MY into this test's directory. The
        // certificate has to be added before the window opens, as the first refresh decides the
        // text checked below.
        ASSERT_EQ(orvalis::platform::WritableCertStore::open("MY", store), 0);
        ASSERT_EQ(store.add(bytes, nullptr, false), 0);
    }
    slotsOf(script_) = {ScriptedSlot{}};
    script_.objects = {{0, true, der, "cert", "01", false}};
    useLibraries(QString::fromStdString(module_));
    auto window = openWindow();
    EXPECT_EQ(formOf(window).certificateRegisteredTextLabel->text(), "Certyfikat jest zarejestrowany w systemie.");
}

TEST_F(CardDiagnostics, RemoteTokenHasNoCardRows)
{
    ScriptedSlot slot;
    slot.description = "zVera";
    slot.model = "zVera cloud";
    slotsOf(script_) = {slot};
    useLibraries(QString::fromStdString(module_));
    auto window = openWindow();
    const auto &ui = formOf(window);
    ASSERT_EQ(ui.stackedWidget_2->currentWidget(), ui.tokenPage);
    // isHidden() tells whether a widget was hidden explicitly. It works here although the window
    // is never shown, where isVisible() would be false for every row.
    EXPECT_TRUE(ui.pinMinLength->isHidden());
    EXPECT_TRUE(ui.serialNumberLabel->isHidden());
    EXPECT_FALSE(ui.tokenNameLabel->isHidden());
    EXPECT_EQ(ui.cardModelLabel_2->text(), "Typ");
    EXPECT_TRUE(ui.cardIconLabel->isHidden());

    // Its reader row.
    window->showSlotInfo(window->pkcs11Model()->item(0)->data(Qt::UserRole + 8).value<QSharedPointer<CK_SLOT_INFO>>());
    // The reader page was filled by a direct call with the slot data stored in the first top-level
    // item, not by a selection in the tree.
    EXPECT_EQ(ui.readerLabel->text(), "Nośnik klucza");
    EXPECT_EQ(ui.slotDescription->text(), "zVera");
}

TEST_F(CardDiagnostics, OneWarningPerWindowForLibrariesThatDoNotLoad)
{
    slotsOf(script_) = {ScriptedSlot{}};
    // Neither file exists. The file name alone is what the warning has to go by when it picks the
    // software to name.
    const QString missingKalvex = QString::fromStdString((dir_.path() / "libkalvexp11-x64.so").string());
    const QString missingIdPrime = QString::fromStdString((dir_.path() / "libIDPrimePKCS11.so").string());
    // Entries are separated by semicolons and tried in order. The first failing one decides the
    // warning, and the working module at the end still gives its token.
    useLibraries(missingKalvex + ";" + missingIdPrime + ";" + QString::fromStdString(module_));
    {
        // In place before the window, so that no box is missed.
        BoxRecorder boxes;
        auto window = openWindow();
        // The second library's token is shown.
        EXPECT_EQ(formOf(window).stackedWidget_2->currentWidget(), formOf(window).tokenPage);
        // The box can appear later than hideWait, so it gets a wait of its own.
        ASSERT_TRUE(waitFor([&] { return !boxes.texts.isEmpty(); }));
        window->forceRefreshView();
        resultApplied_ = false;
        QObject::connect(window.get(), &CardDiagnosticMainWindow::hideWait, [this] { resultApplied_ = true; });
        ASSERT_TRUE(waitFor([this] { return resultApplied_; }));
        // Lets a pending second box open before the count. Two missing libraries over two
        // refreshes must still give one.
        QApplication::processEvents();
        ASSERT_EQ(boxes.texts.size(), 1) << boxes.texts.join("|").toStdString();
        EXPECT_TRUE(boxes.texts[0].contains("Proszę zainstalować oprogramowanie KALVEX ze strony <a href="));
        EXPECT_TRUE(boxes.texts[0].contains(">Dalmoro</a>"));
    }
    // A new window warns again, here about the IDPrime library first in its list.
    useLibraries(missingIdPrime + ";" + QString::fromStdString(module_));
    BoxRecorder boxes;
    auto window = openWindow();
    ASSERT_TRUE(waitFor([&] { return !boxes.texts.isEmpty(); }));
    EXPECT_TRUE(boxes.texts[0].contains("Proszę zainstalować oprogramowanie SAC ze strony "));
}

TEST_F(CardDiagnostics, EmptyLibraryEntrySpendsTheWarningSilently)
{
    const QString missingKalvex = QString::fromStdString((dir_.path() / "libkalvexp11-x64.so").string());
    BoxRecorder boxes;
    // This first refresh fails on the empty entry without a box, yet it uses up the window's one
    // warning. That is why the missing KALVEX library further down stays silent.
    useLibraries(QString());
    auto window = openWindow();
    const auto &ui = formOf(window);
    EXPECT_EQ(window->pkcs11Model()->rowCount(), 0);
    EXPECT_EQ(ui.statusbar->currentMessage(), "Brak czytnika");
    EXPECT_EQ(ui.stackedWidget_2->currentWidget(), ui.readerPage);
    EXPECT_TRUE(ui.slotDescription->text().isEmpty());

    useLibraries(missingKalvex);
    window->forceRefreshView();
    resultApplied_ = false;
    QObject::connect(window.get(), &CardDiagnosticMainWindow::hideWait, [this] { resultApplied_ = true; });
    ASSERT_TRUE(waitFor([this] { return resultApplied_; }));
    // The check below expects nothing, so events still queued have to run first or a late box
    // would go unnoticed.
    QApplication::processEvents();
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join("|").toStdString();
}

TEST_F(CardDiagnostics, ResultArrivingAfterCloseIsDroppedAndEndsTheWait)
{
    slotsOf(script_) = {ScriptedSlot{}};
    useLibraries(QString::fromStdString(module_));
    auto window = openWindow();
    // Holding the pointer keeps the old model alive, so the comparison at the end can't be fooled
    // by a new model at the same address.
    const QSharedPointer<QStandardItemModel> shown = window->pkcs11Model();
    ASSERT_EQ(shown->rowCount(), 1);

    // The delay keeps the worker busy long enough for the window to close before the result
    // arrives.
    script_.delays = {{"C_GetSlotList", 400}};
    script_.write();
    window->forceRefreshView();
    ASSERT_FALSE(formOf(window).toolBar->isEnabled()) << "the wait dialog is up";
    // Becomes null once the worker object is deleted, which lets the test see its end without
    // owning it.
    QPointer<RefreshPkcs11DataWorker> worker = window->currentWorker();
    ASSERT_TRUE(worker);
    window->close();
    resultApplied_ = false;
    QObject::connect(window.get(), &CardDiagnosticMainWindow::hideWait, [this] { resultApplied_ = true; });
    // Both are needed: hideWait shows that the wait was ended in spite of the close, and the null
    // pointer that the worker is gone before the module is unloaded.
    ASSERT_TRUE(waitFor([&] { return resultApplied_ && worker.isNull(); }));
    EXPECT_EQ(window->pkcs11Model(), shown);
    EXPECT_TRUE(formOf(window).toolBar->isEnabled());
    // Closing stops the periodic refresh, and the late result must not start it again.
    EXPECT_FALSE(window->refreshTimer()->isActive());
}

TEST_F(CardDiagnostics, GuiThreadRunsWhileASlowModuleHoldsTheDeviceLock)
{
    slotsOf(script_) = {ScriptedSlot{}};
    script_.delays = {{"C_GetSlotList", 300}};
    useLibraries(QString::fromStdString(module_));
    script_.write();
    int ticksWhileHeld = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        // Runs on the GUI thread, so a failed tryLock means a worker has the lock at this moment,
        // and the counter needs no guarding. A lock that was obtained is given back at once, or
        // the workers would be held up.
        if (!deviceLock_.tryLock())
            ++ticksWhileHeld;
        else
            deviceLock_.unlock();
    });
    ticker.start(5);
    // Made directly, because openWindow would return after the first refresh and leave nothing to
    // overlap with.
    CardDiagnosticMainWindow window(&deviceLock_, nullptr);
    const QPointer<RefreshPkcs11DataWorker> first = window.currentWorker();
    bool applied = false;
    QObject::connect(&window, &CardDiagnosticMainWindow::hideWait, [&] { applied = true; });
    // A second refresh waits for the first one's lock; both end (in either
    // order: whichever takes the lock first), before the test lets go of the
    // module and the lock.
    window.refreshView();
    const QPointer<RefreshPkcs11DataWorker> second = window.currentWorker();
    ASSERT_TRUE(waitFor([&] { return applied; }));
    // hideWait may come from either refresh, so the test also waits until both workers are
    // deleted.
    ASSERT_TRUE(waitFor([&] { return first.isNull() && second.isNull(); }));
    // A low bound for a 5 ms timer, so a busy machine still reaches it, while a GUI thread blocked
    // on the lock would not count at all.
    EXPECT_GE(ticksWhileHeld, 3) << "the GUI thread handled events while a worker held the lock";
    EXPECT_EQ(window.pkcs11Model()->rowCount(), 1);
}

}  // namespace
