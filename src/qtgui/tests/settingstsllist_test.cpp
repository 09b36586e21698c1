// The trusted-list page over the engine's trusted-list store: lists made by
// the engine's trusted-list fixture (signed by xmlsec1) and served on
// loopback by a python3 HTTP server that can hold a reply.

#include <sys/stat.h>
#include <utime.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTranslator>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "src/base/api/orvapi.h"
#include "src/engine/tests/tsl_fixture.h"
#include "src/qtgui/progressemiter.h"
#include "src/qtgui/settingstsllistwidget.h"
#include "src/qtgui/tests/eventwait.h"
#include "src/qtgui/tests/holdingfileserver.h"
#include "src/qtgui/tsllistinfo.h"
#include "src/qtgui/tslutils.h"
#include "testsupport/peer_process.h"
#include "testsupport/qt/qttestapp.h"
#include "testsupport/tempdir.h"

namespace fs = std::filesystem;

// The fixture points the engine's EU list at the test server, and the page tests then fetch lists
// through orvNetGetTSL or the page's download button and compare the rows of the page's model with
// what the engine holds. An EU list has to be loaded first, because the rows and their addresses
// come from its pointers. A download batch runs outside the GUI thread, so a test holds one reply
// to stop the batch at a known place and waits with waitFor for the next event. A changed model
// pointer is the sign that a batch has ended and the page has rebuilt its rows.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
using namespace tsltest;

namespace {

// The downloads run on a thread of their own: a generous limit.
constexpr int kDownloadLimitMs = 60000;

// Gives the time in the form the page shows it, in the time zone of the process, so the expected
// texts follow the machine: time 0 is "01.01.1970 00:00:00" under UTC and "01.01.1970 01:00:00"
// one hour east of it.
std::string localTime(std::time_t t)
{
    std::tm local{};
    localtime_r(&t, &local);
    char buffer[128] = {};
    std::strftime(buffer, sizeof buffer, "%d.%m.%Y %H:%M:%S", &local);
    return buffer;
}

// Upper-case English words for the page's state texts.
class EnglishWords : public QTranslator {
public:
    // No translation file is loaded here, so the base class would report an empty translator and
    // installTranslator() would send no LanguageChange event.
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        // A null string tells Qt that this translator has no answer, so texts of other contexts
        // keep their source words.
        if (QByteArray(context) != "TSLUtils")
            return {};
        const QString text = QString::fromUtf8(source);
        // The source text reaches a translator as UTF-8 bytes; both sides are decoded before the
        // comparison because of the "ł".
        if (text == QString::fromUtf8("Załadowana"))
            return QStringLiteral("LOADED");
        if (text == QStringLiteral("Status"))
            return QStringLiteral("STATE");
        return {};
    }
};

// Gives each test a fresh registry folder, list folder and server. Pages are locals of the test
// bodies, so they are gone before TearDown runs and before these members are destroyed.
class TslPageTest : public testing::Test {
protected:
    // The order matters: the registry root and the verifier are in place before the manager is
    // started on the data folder, and the EU location needs the server's base address. Nothing is
    // downloaded yet.
    void SetUp() override
    {
        EnsureTestApplication();
        ::setenv("ORVALIS_REGISTRY_ROOT", registry.path().c_str(), 1);
        setTslSignatureVerifier(&verifier);
        setEuSigners({&pki.signer("eu")});
        ASSERT_EQ(orvInitTSLManager(nullptr, 0, data.path().c_str()), 0);
        fs::create_directories(data.path() / "tsl");
        base = server.url("");
        setEuLocation(base + "eu.xml");
        // DE and XK get a pointer but no file on the server, so their downloads bring nothing and
        // their rows keep "Brak listy". The EU list also points to itself, which is why it takes a
        // row and a download step of its own.
        serveEu({"CZ", "DE", "EU", "PL", "XK"});
        serve("pl.xml", national("PL"));
        serve("cz.xml", national("CZ"));
    }

    // The engine was given the address of a fixture member, which would dangle once the fixture is
    // destroyed.
    void TearDown() override { setTslSignatureVerifier(nullptr); }

    // The EU list pointing to each code at "<code>.xml" of the server.
    void serveEu(const std::vector<std::string> &codes)
    {
        std::vector<PointerSpec> pointers;
        for (const std::string &code : codes) {
            std::string lower = code;
            // The cast to unsigned char keeps std::tolower defined for negative char values.
            for (char &c : lower)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            // "PL" becomes a pointer to base + "pl.xml" with the certificate of the signer "pl".
            // national() signs with the signer of the same lower-case name, so the certificate
            // announced here matches the signature of the served list.
            pointers.push_back({code, base + lower + ".xml", {pki.signer(code == "EU" ? "eu" : lower).base64}});
        }
        serve("eu.xml", sign(list("EU", pointers, {}), pki.signer("eu"), work.path()));
    }
    // Builds a signed list without pointers, holding one provider with a single granted service.
    // The territory also picks the signer: "CZ" is signed by "cz".
    std::vector<std::uint8_t> national(const std::string &territory)
    {
        std::string lower = territory;
        for (char &c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return sign(list(territory, {},
                         {provider("P", {service(kCaQc, kGranted, digitalIdentity({pki.signer("ca").base64}))})}),
                    pki.signer(lower), work.path());
    }
    void serve(const std::string &name, const std::vector<std::uint8_t> &content) { server.serve(name, content); }
    void hold(const std::string &name) { server.hold(name); }
    void release(const std::string &name) { server.release(name); }
    bool requested(const std::string &path) const { return server.requested(path); }
    // Where the engine keeps a downloaded list. The code stays in upper case here, unlike the file
    // names on the server.
    fs::path stored(const std::string &code) const { return data.path() / "tsl" / (code + ".xml"); }

    static QString rowText(const SettingsTSLListWidget &page, int row)
    {
        return page.listModel()->item(row)->text();
    }
    static TslListInfo rowInfo(const SettingsTSLListWidget &page, int row)
    {
        return page.listModel()->item(row)->data(TslListInfoRole).value<TslListInfo>();
    }
    // Finds the row by the code kept in the item's data, since the position depends on sorting by
    // the shown text. It gives -1 when the code is absent, and the model has no item at -1 for
    // rowInfo() or rowText() to read.
    static int rowOf(const SettingsTSLListWidget &page, const QString &code)
    {
        for (int row = 0; row < page.listModel()->rowCount(); ++row)
            if (rowInfo(page, row).countryCode == code)
                return row;
        return -1;
    }
    // True only when the stack is back on the list page and a new download may be started. Page 1
    // of the stack is the progress view.
    static bool listing(const SettingsTSLListWidget &page)
    {
        return page.form()->stackedWidget->currentIndex() == 0 && page.form()->downloadTslListsButton->isEnabled();
    }

    orvalis::test::TempDir registry, data, work;
    Pki pki;
    XmlsecVerifier verifier;
    HoldingFileServer server;
    std::string base;
};

// The lookup is exact: Greece is known as "EL" and not "GR", and "pl" in lower case is unknown.
TEST(TslNames, CountryTable)
{
    EnsureTestApplication();
    TSLUtils utils;
    struct Case {
        const char *code;
        bool known;
        const char *name;
    };
    const Case cases[] = {
        {"EU", true, "Unia Europejska"}, {"EL", true, "Grecja"}, {"UK", true, "Anglia"}, {"LV", true, "Łotwa"},
        {"PL", true, "Polska"},          {"GR", false, ""},      {"pl", false, ""},     {"", false, ""},
    };
    for (const Case &c : cases) {
        // The starting value shows that an unknown code empties the name instead of leaving it as
        // it was.
        QString name = QStringLiteral("before");
        EXPECT_EQ(utils.countryName(QString::fromLatin1(c.code), name), c.known) << c.code;
        EXPECT_EQ(name, QString::fromUtf8(c.name)) << c.code;
    }
    // Status 7 lies outside the values 0 to 2 that the rows use, so it gets the text for an
    // unknown state.
    EXPECT_EQ(TSLUtils::statusText(7), QStringLiteral("Nieznany"));
    // A file that does not exist and a null file name both fall back to time 0.
    EXPECT_EQ(TSLUtils::fileTimeText("/nonexistent/EU.xml").toStdString(), localTime(0));
    EXPECT_EQ(TSLUtils::fileTimeText(nullptr).toStdString(), localTime(0));
}

TEST_F(TslPageTest, RowsShowTheEngineStates)
{
    SettingsTSLListWidget page(nullptr);
    EXPECT_EQ(page.listModel(), nullptr);  // nothing built before the first show
    EXPECT_EQ(page.form()->stackedWidget->currentIndex(), 0);
    EXPECT_EQ(page.form()->tslListsListView->editTriggers(), QAbstractItemView::NoEditTriggers);

    // No EU list in the engine: the enumeration fails at once.
    page.onShowTab();
    ASSERT_NE(page.listModel(), nullptr);
    EXPECT_EQ(page.listModel()->rowCount(), 0);

    // EU goes first because the address of the PL list is taken from it.
    ASSERT_EQ(orvNetGetTSL("EU"), 0);
    ASSERT_EQ(orvNetGetTSL("PL"), 0);
    // CZ stored on disk but not loaded.
    orvalis::test::writeFile(stored("CZ"), national("CZ"));
    // The page shows the modification time of the stored file, so a fixed time on both files makes
    // their texts exact.
    const std::time_t when = 1700000000;
    const utimbuf times{when, when};
    ASSERT_EQ(::utime(stored("PL").c_str(), &times), 0);
    ASSERT_EQ(::utime(stored("CZ").c_str(), &times), 0);

    // Kept only to be compared with the new model; it is not dereferenced after the refresh.
    QStandardItemModel *first = page.listModel();
    page.refreshTslLists();
    EXPECT_NE(page.listModel(), first);
    EXPECT_EQ(page.form()->tslListsListView->model(), page.listModel());
    // A row for each pointer of the EU list, whether or not a list was stored for it.
    ASSERT_EQ(page.listModel()->rowCount(), 5);

    const QString address = QString::fromStdString(base);
    const QString time = QString::fromStdString(localTime(when));
    // Sorted on the texts: the code without a name comes first.
    const QString expected[] = {
        " (XK)\n\t Status : Brak listy\n\t Adres listy : " + address + "xk.xml",
        "Czechy (CZ)\n\t Status : Niezaładowana\n\t Ostatnio pobrana : " + time + "\n\t Adres listy : " + address +
            "cz.xml",
        "Niemcy (DE)\n\t Status : Brak listy\n\t Adres listy : " + address + "de.xml",
        "Polska (PL)\n\t Status : Załadowana\n\t Ostatnio pobrana : " + time + "\n\t Adres listy : " + address +
            "pl.xml",
    };
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(rowText(page, row), expected[row]) << row;
    // The EU file keeps its real download time, so only the text in front of the time is compared.
    EXPECT_TRUE(rowText(page, 4).startsWith(QString::fromUtf8("Unia Europejska (EU)\n\t Status : Załadowana\n\t "
                                                              "Ostatnio pobrana : ")));

    // The states behind the texts are 0 for no list, 1 for loaded and 2 for stored but not loaded.
    // The age is known only when there is a stored file, otherwise it is -1.
    struct Info {
        const char *code;
        int status;
        bool knownAge;
    };
    for (const Info &want : {Info{"XK", 0, false}, Info{"CZ", 2, true}, Info{"DE", 0, false}, Info{"PL", 1, true}}) {
        const int row = rowOf(page, QString::fromLatin1(want.code));
        ASSERT_GE(row, 0) << want.code;
        const TslListInfo info = rowInfo(page, row);
        EXPECT_EQ(info.url, address + QString::fromLatin1(want.code).toLower() + ".xml");
        EXPECT_EQ(info.status, want.status) << want.code;
        if (want.knownAge)
            EXPECT_GT(info.age, 0) << want.code;
        else
            EXPECT_EQ(info.age, -1) << want.code;
    }
}

TEST_F(TslPageTest, DataFolderTooLongForTheNameBuffer)
{
    ASSERT_EQ(orvNetGetTSL("EU"), 0);
    ASSERT_EQ(orvNetGetTSL("PL"), 0);
    // The engine refuses names of 512 bytes and more: the rows show time 0.
    const std::string longFolder = "/" + std::string(520, 'd');
    // The folder name alone has 521 characters, so each list's file name is over the limit.
    // Starting the manager again keeps the lists already in memory, so PL still has status 1
    // below.
    ASSERT_EQ(orvInitTSLManager(nullptr, 0, longFolder.c_str()), 0);
    SettingsTSLListWidget page(nullptr);
    page.refreshTslLists();
    const int row = rowOf(page, QStringLiteral("PL"));
    ASSERT_GE(row, 0);
    EXPECT_EQ(rowInfo(page, row).status, 1);
    EXPECT_TRUE(rowText(page, row).contains(
        QString::fromUtf8("Ostatnio pobrana : ") + QString::fromStdString(localTime(0)) + QStringLiteral("\n")))
        << rowText(page, row).toStdString();
}

TEST_F(TslPageTest, DownloadBatchShowsProgressAndRebuildsOnDone)
{
    SettingsTSLListWidget page(nullptr);
    // The hold has to be set before the click, or the batch could pass PL before the progress view
    // is checked.
    hold("pl.xml");
    // Before any list was shown the maximum is 50.
    page.form()->downloadTslListsButton->click();
    EXPECT_EQ(page.form()->stackedWidget->currentIndex(), 1);
    EXPECT_FALSE(page.form()->downloadTslListsButton->isEnabled());
    EXPECT_EQ(page.form()->progressBar->maximum(), 50);
    EXPECT_EQ(page.listModel(), nullptr);
    // The EU list came before the button returned; the pool waits on PL.
    EXPECT_TRUE(fs::exists(stored("EU")));
    ASSERT_TRUE(waitFor([&] { return requested("pl.xml"); }, kDownloadLimitMs)) << server.log();
    EXPECT_EQ(page.form()->stackedWidget->currentIndex(), 1);
    release("pl.xml");

    ASSERT_TRUE(waitFor([&] { return page.listModel() != nullptr; }, kDownloadLimitMs));
    EXPECT_TRUE(listing(page));
    // CZ, DE, EU, PL and XK: one step each, the missing ones included.
    EXPECT_EQ(page.form()->progressBar->value(), 5);
    ASSERT_EQ(page.listModel()->rowCount(), 5);
    EXPECT_EQ(rowInfo(page, rowOf(page, "PL")).status, 1);
    EXPECT_EQ(rowInfo(page, rowOf(page, "CZ")).status, 1);
    EXPECT_EQ(rowInfo(page, rowOf(page, "DE")).status, 0);
    // Offsets in the log grow with the order of the requests, so these comparisons show that the
    // lists are fetched in the order of the EU list.
    const std::string log = server.log();
    EXPECT_LT(log.find("GET /cz.xml"), log.find("GET /de.xml"));
    EXPECT_LT(log.find("GET /de.xml"), log.find("GET /pl.xml"));

    // The next batch counts the rows shown; a new EU list with more countries
    // gives more steps than that, and the bar stays at its maximum.
    serveEu({"AT", "BE", "CZ", "DE", "EU", "PL", "XK"});
    QStandardItemModel *before = page.listModel();
    page.onDownloadTslListsButtonClicked();
    EXPECT_EQ(page.form()->progressBar->maximum(), 5);
    EXPECT_EQ(page.form()->progressBar->value(), 0);
    ASSERT_TRUE(waitFor([&] { return page.listModel() != before; }, kDownloadLimitMs));
    // Seven steps are reported against a maximum of 5. QProgressBar ignores a value outside its
    // range, so steps 6 and 7 leave it at 5, while the rebuilt list has all seven rows.
    EXPECT_EQ(page.form()->progressBar->value(), 5);
    EXPECT_EQ(page.listModel()->rowCount(), 7);
}

TEST_F(TslPageTest, CancelWhileTheServerHoldsAReply)
{
    SettingsTSLListWidget page(nullptr);
    ASSERT_EQ(orvNetGetTSL("EU"), 0);
    page.refreshTslLists();
    ASSERT_EQ(page.listModel()->rowCount(), 5);
    const int plBefore = rowInfo(page, rowOf(page, "PL")).status;
    // CZ is the first list of the batch, so holding it leaves DE, EU, PL and XK still queued when
    // the cancel comes.
    hold("cz.xml");
    page.onDownloadTslListsButtonClicked();
    EXPECT_EQ(page.form()->progressBar->maximum(), 5);
    ASSERT_TRUE(waitFor([&] { return requested("cz.xml"); }, kDownloadLimitMs)) << server.log();

    QStandardItemModel *shown = page.listModel();
    page.form()->cancelTslDownloadButton->click();
    // The page returns to the list at once, although the request for CZ is still open.
    EXPECT_TRUE(listing(page));
    EXPECT_TRUE(page.progressEmiter()->isCancelled());
    release("cz.xml");

    // The running download reports its step when the engine returns; the
    // queued ones post nothing; the done event still rebuilds the list.
    ASSERT_TRUE(waitFor([&] { return page.listModel() != shown; }, kDownloadLimitMs));
    // With the pool idle and the posted events handled, a step wrongly sent by a queued download
    // would already show in the value checked next.
    page.tslUtils()->waitForPool();
    QCoreApplication::processEvents();
    EXPECT_EQ(page.form()->progressBar->value(), 1);
    EXPECT_TRUE(listing(page));
    // The cancel does not break off the running download: CZ arrives after the release and is
    // loaded.
    EXPECT_EQ(rowInfo(page, rowOf(page, "CZ")).status, 1);
    EXPECT_EQ(rowInfo(page, rowOf(page, "PL")).status, plBefore);
    const std::string log = server.log();
    EXPECT_EQ(log.find("GET /de.xml"), std::string::npos) << log;
    EXPECT_EQ(log.find("GET /pl.xml"), std::string::npos) << log;
}

TEST_F(TslPageTest, DestroyedDuringADownloadWaitsForThePool)
{
    ASSERT_EQ(orvNetGetTSL("EU"), 0);
    hold("cz.xml");
    auto page = std::make_unique<SettingsTSLListWidget>(nullptr);
    page->onDownloadTslListsButtonClicked();
    ASSERT_TRUE(waitFor([&] { return requested("cz.xml"); }, kDownloadLimitMs)) << server.log();
    // page.reset() blocks this thread until the pool is done, so another thread has to release the
    // reply. The flag holds it back until just before the destructor starts.
    std::atomic<bool> closing{false};
    std::thread releaser([&] {
        while (!closing)
            std::this_thread::yield();
        release("cz.xml");
    });
    closing = true;
    page.reset();
    releaser.join();
    // What the last task posted went with the page.
    QCoreApplication::processEvents();
    // The destructor waits for the running download but lets the queued ones end without a
    // request.
    EXPECT_EQ(server.log().find("GET /pl.xml"), std::string::npos);
}

TEST_F(TslPageTest, LanguageChangeRebuildsWithTheNewWords)
{
    ASSERT_EQ(orvNetGetTSL("EU"), 0);
    ASSERT_EQ(orvNetGetTSL("PL"), 0);
    SettingsTSLListWidget page(nullptr);
    page.refreshTslLists();
    QStandardItemModel *polish = page.listModel();
    EXPECT_TRUE(rowText(page, rowOf(page, "PL")).contains(QString::fromUtf8("Status : Załadowana")));

    EnglishWords english;
    QCoreApplication::installTranslator(&english);
    // Lets the page handle the language change, on which it builds a new model. The engine's
    // states are the same; only the words differ.
    QCoreApplication::processEvents();
    EXPECT_NE(page.listModel(), polish);
    EXPECT_TRUE(rowText(page, rowOf(page, "PL")).contains(QStringLiteral("STATE : LOADED")))
        << rowText(page, rowOf(page, "PL")).toStdString();
    // Removing the translator is a language change too, so the rows must return to the source
    // words.
    QCoreApplication::removeTranslator(&english);
    QCoreApplication::processEvents();
    EXPECT_TRUE(rowText(page, rowOf(page, "PL")).contains(QString::fromUtf8("Status : Załadowana")));
}

}  // namespace
