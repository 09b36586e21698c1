/*
 * Runs OrvGuiCtx through its life against settings and profiles that a SignerRegistry lays out,
 * while a ModalAnswerer records the message boxes that come up. The usual order is load,
 * readProfile and initCore; initEngine covers the whole start in one call, and deinit takes it
 * back. Settings and profiles have to be written before the context loads, since the tests then
 * check what reached the engine. Results are read back through the engine's own functions or from
 * the stored profile, so a change that stayed in memory would be noticed.
 */
#include <gtest/gtest.h>

#include <QBuffer>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "src/base/api/orvapi.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/tests/modalanswerer.h"
#include "src/qtgui/tests/signerregistry.h"
#include "testsupport/qt/qttestapp.h"
#include "testsupport/run_command.h"

namespace {

// The application comes before the members that need it.
struct TestApplication {
    TestApplication() { EnsureTestApplication(); }
};

class GuiCtxCore : public testing::Test {
protected:
    // Writes the settings only. Profiles are left to each test, because some need none, an empty
    // key or one in another storage.
    void SetUp() override { registry.settings("Karta", false); }

    // Loads the one profile "Karta" and starts the engine on it.
    void start()
    {
        // Fatal assertions need a function that returns void, which is why this helper has no
        // result; the engine is found in context.coreCtx afterwards.
        registry.profile("Karta");
        ASSERT_TRUE(context.load()) << answerer.texts();
        ASSERT_TRUE(context.readProfile(false));
        ASSERT_TRUE(context.initCore());
        ASSERT_NE(context.coreCtx, nullptr);
    }

    int option(int number)
    {
        // The -1 stays if the engine writes nothing, so a missing option is not taken for 0. Codes
        // up to 10 are accepted as success throughout these tests; a refused call below gives 20.
        int value = -1;
        EXPECT_LE(orvGetOption(context.coreCtx, number, &value), 10) << number;
        return value;
    }

    // gtest constructs these members before SetUp runs, so a call there would come after the
    // context and the answerer already exist. Destruction runs the other way: the answerer goes
    // first and the application member last.
    TestApplication application;
    SignerRegistry registry;
    OrvGuiCtx context;
    ModalAnswerer answerer;
};

TEST_F(GuiCtxCore, EngineOptionsComeFromTheSettings)
{
    // The user settings go in before start(), which loads them. Mind the numbers: hash setting 5
    // arrives in option 15, and the 15 minutes arrive in option 5.
    registry.userSetting("GuiHash", 5);
    registry.userSetting("GuiPinQueryType", 2);
    registry.userSetting("GuiKeepPinMinutes", 15);
    start();
    EXPECT_EQ(option(12), 1);
    EXPECT_EQ(option(23), 0);
    EXPECT_EQ(option(15), 5);
    EXPECT_EQ(option(5), 15);
    EXPECT_TRUE(answerer.boxes.empty());
    EXPECT_TRUE(context.addGraphSign);
    // Done once: a second call keeps the context.
    ORVctx *core = context.coreCtx;
    EXPECT_TRUE(context.initCore());
    EXPECT_EQ(context.coreCtx, core);
}

// The minutes are the same as in the test before, but with query type 1 they must not reach option
// 5. The engine's own default is not fixed here, hence the check for anything but 15.
TEST_F(GuiCtxCore, AskingEveryTimeLeavesThePinTimeAlone)
{
    registry.userSetting("GuiPinQueryType", 1);
    registry.userSetting("GuiKeepPinMinutes", 15);
    start();
    EXPECT_NE(option(5), 15);
}

// deinit also drops the profile, so initCore refuses until readProfile has run again. No second
// load is needed: the profile is found again from what the context still holds.
TEST_F(GuiCtxCore, DeinitReleasesAndAFreshProfileStartsAgain)
{
    start();
    context.authenticated = true;
    context.reportText = QStringLiteral("raport");
    EXPECT_TRUE(context.deinit(false));
    EXPECT_EQ(context.coreCtx, nullptr);
    EXPECT_EQ(context.profile, nullptr);
    EXPECT_FALSE(context.authenticated);
    EXPECT_TRUE(context.reportText.isEmpty());
    EXPECT_FALSE(context.initCore());  // no profile
    ASSERT_TRUE(context.readProfile(true));
    ASSERT_TRUE(context.initCore());
    EXPECT_NE(context.coreCtx, nullptr);
    EXPECT_TRUE(answerer.boxes.empty());
}

// Files of the local database and what else lies in its folder.
void fillDatabaseFolder(const std::filesystem::path &folder)
{
    // A stream does not create folders, so they come first. The nested folder makes sure that the
    // cache is removed with everything below it.
    std::filesystem::create_directories(folder / "cache" / "deeper");
    std::filesystem::create_directories(folder / "tsl");
    for (const char *name : {"a.crl", "b.idx", "c.txt", "keep.xml", "keep.p12", "cache/x.bin", "cache/deeper/y",
                             "tsl/EU.xml", "tsl/notes.md"})
        std::ofstream(folder / name) << "x";
}

TEST_F(GuiCtxCore, ClearingTheCacheKeepsWhatIsNotTheDatabases)
{
    start();
    const std::filesystem::path folder = registry.databaseFolder("Karta");
    fillDatabaseFolder(folder);
    // Removal goes by kind: the .crl, .idx and .txt files and the whole cache folder go, while
    // other files and the trust lists stay.
    context.removeDatabaseFiles();
    for (const char *gone : {"a.crl", "b.idx", "c.txt", "cache"})
        EXPECT_FALSE(std::filesystem::exists(folder / gone)) << gone;
    for (const char *kept : {"keep.xml", "keep.p12", "tsl/EU.xml"})
        EXPECT_TRUE(std::filesystem::exists(folder / kept)) << kept;
    // The folder has just been emptied, so this also shows that clearing succeeds when there is
    // little or nothing left to delete.
    EXPECT_TRUE(context.clearCache());
    EXPECT_TRUE(answerer.boxes.empty()) << answerer.texts();
}

TEST_F(GuiCtxCore, MachineProfilesUpdatedRenewTheUsersDatabase)
{
    registry.commonProfiles(1);
    registry.profile("Karta", "orvalis", 1);
    registry.machineProfilesUpdated("Karta");
    const std::filesystem::path folder = registry.databaseFolder("Karta");
    // The folder is filled before load, because load itself does the cleaning when the machine's
    // profiles are marked as updated. Unlike plain clearing, this also replaces the list: EU.xml
    // starts as "x" and ends as "<eu/>", while notes.md beside it stays.
    fillDatabaseFolder(folder);
    ASSERT_TRUE(context.load()) << answerer.texts();
    EXPECT_EQ(context.profileStorage, 1);
    for (const char *gone : {"a.crl", "c.txt", "cache"})
        EXPECT_FALSE(std::filesystem::exists(folder / gone)) << gone;
    EXPECT_TRUE(std::filesystem::exists(folder / "keep.xml"));
    EXPECT_TRUE(std::filesystem::exists(folder / "tsl/notes.md"));
    // The lists come again from the installation.
    std::ifstream list(folder / "tsl/EU.xml");
    std::string text((std::istreambuf_iterator<char>(list)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "<eu/>");
}

// Nothing was loaded here, and the refusal is silent: the caller gets false and no box is shown.
TEST_F(GuiCtxCore, WithoutAProfileNothingStarts)
{
    EXPECT_FALSE(context.initCore());
    EXPECT_EQ(context.coreCtx, nullptr);
    EXPECT_TRUE(context.externalPkcs11Modules().isEmpty());
    EXPECT_TRUE(answerer.boxes.empty());
}

// The profile's timestamp server as the engine stores it.
std::string timestampServer(OrvProfile *profile)
{
    char *url = nullptr, *login = nullptr, *password = nullptr;
    if (orvGetServerByName(profile, "DAT_DALMORO", &url, &login, &password) != 0)
        return "<none>";
    const std::string address = url ? url : "";
    // The buffers belong to the caller and are released with their full size, counting the
    // terminating zero. The address was copied before that.
    for (char *text : {url, login, password})
        if (text)
            orvDeleteBuffer(text, static_cast<int>(std::strlen(text)) + 1);
    return address;
}

// Reads the stored profile, adds the server and writes it back, so "Karta" must already be
// registered. A context loaded before this call would not have the entry.
void addTimestampServer(const char *url)
{
    OrvProfile *profile = orvReadProfile(0, OrvGuiCtx::kProfileRegistryKey, "Karta");
    ASSERT_NE(profile, nullptr);
    ASSERT_EQ(orvAddServer(profile, 3, nullptr, "DAT_DALMORO", url, "", ""), 0);
    ASSERT_EQ(orvWriteProfile(profile, 0, OrvGuiCtx::kProfileRegistryKey), 0);
    orvDeleteObject(profile);
}

TEST_F(GuiCtxCore, TheMakersTimestampServerMovesToTlsOnce)
{
    registry.profile("Karta");
    addTimestampServer("http://tsa.dalmoro.pl/tsp");
    QBuffer trace;
    trace.open(QIODevice::WriteOnly);
    // The trace is attached before load so that it catches anything said about the change of
    // address; the server's name must not turn up in it.
    context.traceDevice = &trace;
    ASSERT_TRUE(context.load()) << answerer.texts();
    EXPECT_EQ(timestampServer(context.profile), "https://tsa.dalmoro.pl/tsp");
    // Read afresh from the store: the new address has to be saved there, not just held in the
    // loaded profile.
    OrvProfile *stored = orvReadProfile(0, OrvGuiCtx::kProfileRegistryKey, "Karta");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(timestampServer(stored), "https://tsa.dalmoro.pl/tsp");
    orvDeleteObject(stored);
    EXPECT_FALSE(trace.data().contains("DAT_DALMORO"));
}

TEST_F(GuiCtxCore, OtherTimestampServersAreNotWritten)
{
    for (const char *url : {"https://tsa.dalmoro.pl/tsp", "http://time.example.org/tsp"}) {
        SCOPED_TRACE(url);
        SignerRegistry own;
        own.settings("Karta", false);
        own.profile("Karta");
        addTimestampServer(url);
        // Taken after the server was added. Comparing the whole stored text shows that reading
        // wrote nothing, neither for an address already on https nor for a plain http address of
        // another host.
        const std::string before = own.userHive();
        OrvGuiCtx fresh;
        fresh.profileName = QStringLiteral("Karta");
        ASSERT_TRUE(fresh.readProfile(false));
        EXPECT_EQ(timestampServer(fresh.profile), url);
        EXPECT_EQ(own.userHive(), before);
    }
}

TEST_F(GuiCtxCore, ProfileWritesAnswerTheEnginesCodes)
{
    start();
    QString address = "a", id = "i", user = "u";
    // Nothing has been stored yet, so the call gives a code above 0 and leaves the three strings
    // alone, which the joined "aiu" proves.
    EXPECT_GT(context.getJPeltConfiguration(address, id, user), 0);
    EXPECT_EQ(address + id + user, QStringLiteral("aiu"));

    EXPECT_LE(context.setJPeltConfiguration("https://seal.example", "konto", "jan"), 10);
    OrvProfile *stored = orvReadProfile(0, OrvGuiCtx::kProfileRegistryKey, "Karta");
    ASSERT_NE(stored, nullptr);
    char *a = nullptr, *b = nullptr, *c = nullptr;
    ASSERT_EQ(orvGetJPeltConfiguration(stored, &a, &b, &c), 0);
    EXPECT_STREQ(a, "https://seal.example");
    EXPECT_STREQ(b, "konto");
    for (char *text : {a, b, c})
        orvDeleteBuffer(text, static_cast<int>(std::strlen(text)) + 1);
    orvDeleteObject(stored);
    EXPECT_EQ(context.getJPeltConfiguration(address, id, user), 0);
    EXPECT_EQ(user, QStringLiteral("jan"));

    // Without a profile the engine refuses and nothing is written.
    const std::string before = registry.userHive();
    // This context never loaded a profile; both proxy calls must leave the stored settings as they
    // are.
    OrvGuiCtx empty;
    empty.setUseSystemProxy(true);
    EXPECT_EQ(empty.saveProxySettings("proxy", 8080, "", ""), 20);
    EXPECT_EQ(registry.userHive(), before);
}

// No start is needed: the settings object is there from the context's construction.
TEST_F(GuiCtxCore, ResetActionStateEmptiesTheLastAnswers)
{
    context.cancelAll = context.overwriteAll = context.wizardVerifyStep = true;
    context.guiConfig->currentOutputFolder = QStringLiteral("/tmp/out");
    EXPECT_TRUE(context.resetActionState());
    EXPECT_FALSE(context.cancelAll || context.overwriteAll || context.wizardVerifyStep);
    EXPECT_TRUE(context.guiConfig->currentOutputFolder.isEmpty());
}

}  // namespace

namespace {

// A self-signed certificate in PEM, as the installation lists for the
// program's TLS connections.
std::string tlsCertificate(const SignerRegistry &registry, const std::string &name)
{
    // The path of the PEM file is returned, not its text, because the setting lists paths. -nodes
    // leaves the key without a passphrase, so openssl does not stop to ask for one.
    const std::string pem = registry.root.file(name + ".pem").string();
    orvalis::test::runChecked({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256",
                               "-nodes", "-keyout", registry.root.file(name + ".key").string(), "-out", pem,
                               "-subj", "/CN=" + name, "-days", "30"});
    return pem;
}

TEST_F(GuiCtxCore, TlsContextOnTheSigningProfilesProxyWithTheConfiguredTrustPoints)
{
    start();
    // Saved before the TLS context is made, as that context gets its proxy from the signing
    // profile.
    ASSERT_LE(context.saveProxySettings("proxy.example", 3128, "", ""), 10);
    const std::string first = tlsCertificate(registry, "tls-one"), second = tlsCertificate(registry, "tls-two");
    // Several certificate paths stand in one setting, separated by "|".
    context.guiConfig->GuiCardServiceCertPath = QString::fromStdString(first + "|" + second);
    ASSERT_TRUE(context.initOrvTls()) << answerer.texts();
    ASSERT_NE(context.tlsCtx, nullptr);
    EXPECT_TRUE(context.tlsReady);
    char *address = nullptr, *login = nullptr, *password = nullptr;
    int port = 0;
    std::uint8_t useSystem = 0;
    ASSERT_EQ(orvGetProxy(orvGetProfileFromCtx(context.tlsCtx), &address, &port, &login, &password, &useSystem), 0);
    EXPECT_STREQ(address, "proxy.example");
    EXPECT_EQ(port, 3128);
    for (char *text : {address, login, password})
        if (text)
            orvDeleteBuffer(text, static_cast<int>(std::strlen(text)) + 1);
    EXPECT_TRUE(context.initOrvTls());  // once

    // A missing file stops the list at it with the engine's code.
    context.guiConfig->GuiCardServiceCertPath =
        QString::fromStdString(first + "|" + registry.root.file("none.pem").string());
    // Called directly because initOrvTls has already done its work and would not go through the
    // changed list again.
    EXPECT_FALSE(context.addTlsTrustPoints(context.tlsCtx));
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_TRUE(answerer.boxes[0].text.startsWith(
        QString::fromUtf8("Błąd wczytywania certyfikatu TLS z konfiguracji. Kod błędu: ")));
    EXPECT_EQ(answerer.boxes[0].icon, QMessageBox::Critical);
}

// The renewal program's start: settings, profile, engine and TLS in one call.
TEST_F(GuiCtxCore, InitEngineStartsProfileEngineAndTlsOnce)
{
    // The settings come from SetUp and name no certificate for TLS, yet the TLS context is still
    // made and no box appears.
    registry.profile("Karta");
    ASSERT_TRUE(context.initEngine()) << answerer.texts();
    EXPECT_NE(context.profile, nullptr);
    ASSERT_NE(context.coreCtx, nullptr);
    EXPECT_NE(context.baseCtx, nullptr);
    EXPECT_NE(context.tlsCtx, nullptr);
    EXPECT_TRUE(answerer.boxes.empty()) << answerer.texts();
    ORVctx *core = context.coreCtx;
    ASSERT_TRUE(context.initEngine());
    EXPECT_EQ(context.coreCtx, core);

}

// The failure comes at the first step, so neither the engine nor the TLS context may exist
// afterwards, and the user has seen the loader's message.
TEST_F(GuiCtxCore, InitEngineWithoutProfilesStopsAtTheLoadersBox)
{
    registry.emptyProfileKey();
    EXPECT_FALSE(context.initEngine());
    EXPECT_EQ(context.coreCtx, nullptr);
    EXPECT_EQ(context.tlsCtx, nullptr);
    EXPECT_FALSE(answerer.boxes.empty());
}

TEST(GuiCtxLanguage, EngineLanguageNumberOfTheStoredCode)
{
    OrvGuiCtx context;
    const struct {
        const char *code;
        int index;
    } cases[] = {{"pl", 0}, {"en", 1}, {"uk", 2}, {"ru", 3}, {"de", 1}, {"", 1}, {"pl_PL", 0}, {"en-ru", 1}};
    // The start of the code decides: "pl_PL" counts as "pl", and "en-ru" gives 1, not the 3 of
    // "ru". Unknown and empty codes fall back to 1, the number of English, and so does a context
    // without settings.
    for (const auto &c : cases) {
        context.guiConfig->language = QString::fromLatin1(c.code);
        EXPECT_EQ(context.languageIndex(), c.index) << c.code;
    }
    context.guiConfig.reset();
    EXPECT_EQ(context.languageIndex(), 1);
}

}  // namespace
