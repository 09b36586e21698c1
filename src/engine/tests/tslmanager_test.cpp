/*
 * Drives the list manager mainly through its C functions: orvInitTSLManager sets the folder, and
 * orvInstallTSL or orvNetGetTSL brings in a list. With a folder set, an accepted list is held in
 * memory and copied to the tsl subfolder under its territory code, while a refused one changes
 * neither. The EU list has to come first, since it names the addresses and signers of the national
 * ones. TSLManager is a single instance whose held lists are reached under a shared or exclusive
 * lock; clock and verifier are process-wide too, so the fixture sets them before each test and
 * resets them after it.
 */
#include "src/engine/tslmanager.h"

#include <sys/stat.h>
#include <unistd.h>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "src/base/api/orvapi.h"
#include "src/base/lasterrortext.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/core/orvclock.h"
#include "src/engine/tests/netmgr_http_peers.h"
#include "src/engine/tests/tsl_fixture.h"
#include "src/engine/tslsignature.h"

using namespace tsltest;
namespace fs = std::filesystem;

namespace {

std::int64_t fixedNow = 0;
std::int64_t fixedClock() { return fixedNow; }

std::string lastError() {
    std::string text;
    LastErrorText::instance().get(text);
    return text;
}

// Reads the bytes as they are, so copies can be compared exactly. A file that cannot be opened
// gives an empty string and no error, so absence has to be checked with fs::exists.
std::string readText(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each test gets fresh folders: registry becomes the registry root through the environment, dir is
// the manager's folder, and work holds the files to be installed. Of the signers, eu is
// configured, eu2 is known only through the pointer in euList, and rogue is named nowhere.
class TslManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("ORVALIS_REGISTRY_ROOT", registry.path().c_str(), 1);
        setTslSignatureVerifier(&verifier);
        setEuSigners({&pki.signer("eu")});
        fixedNow = 1798761600;  // 2027-01-01
        orvSetClock(fixedClock);
    }
    // The verifier is a member of the fixture and the engine keeps a pointer to it, so the pointer
    // must be cleared before the member is destroyed.
    void TearDown() override {
        orvSetClock(nullptr);
        setTslSignatureVerifier(nullptr);
    }

    // The EU list pointing to DE, PL and to itself, with `locationBase` before each file name.
    std::vector<std::uint8_t> euList(const std::string &locationBase = "http://lists.example/",
                                     const std::string &nextUpdate = "2030-01-01T00:00:00Z",
                                     const std::string &signerName = "eu") {
        // The tests rely on three details: the pointers are not in alphabetical order, the EU
        // pointer names eu2 beside eu, and each address starts with locationBase, so the list can
        // point at a made-up host or at the test's own server.
        return sign(list("EU",
                         {{"PL", locationBase + "pl.xml", {pki.signer("pl").base64}},
                          {"EU", locationBase + "eu.xml", {pki.signer("eu").base64, pki.signer("eu2").base64}},
                          {"DE", locationBase + "de.xml", {pki.signer("de").base64}}},
                         {}, nextUpdate),
                    pki.signer(signerName), pki.dir());
    }
    // territory goes into the list and signerName decides who signs it, so the two can disagree on
    // purpose. providerName marks a version, which lets a test tell the held list from a rejected
    // one.
    std::vector<std::uint8_t> nationalList(const std::string &territory, const std::string &signerName,
                                           const std::string &providerName = "P") {
        return sign(list(territory, {},
                         {provider(providerName, {service(kCaQc, kGranted, digitalIdentity({pki.signer("ca").base64}))})}),
                    pki.signer(signerName), pki.dir());
    }
    std::string file(const std::string &name, const std::vector<std::uint8_t> &content) {
        const fs::path path = work.file(name);
        orvalis::test::writeFile(path, content);
        return path.string();
    }
    void setDirectory() { ASSERT_EQ(orvInitTSLManager(nullptr, 0, dir.path().c_str()), 0); }
    fs::path local(const std::string &name) const { return dir.path() / "tsl" / name; }

    orvalis::test::TempDir registry, dir, work;
    Pki pki;
    XmlsecVerifier verifier;
};

TEST_F(TslManagerTest, ArgumentsAndNames) {
    const unsigned char seed[4] = {1, 2, 3, 4};
    EXPECT_EQ(orvInitTSLManager(seed, -1, nullptr), EORV_API_INV_PAR);
    EXPECT_EQ(orvInitTSLManager(seed, 0, nullptr), 0);
    EXPECT_EQ(orvInitTSLManager(seed, 4, nullptr), 0);
    EXPECT_EQ(orvNetGetTSL(nullptr), EORV_API_INV_PAR);
    EXPECT_EQ(orvInstallTSL(nullptr), EORV_API_INV_PAR);
    char buffer[512] = {};
    EXPECT_EQ(orvGetTSLFilename(nullptr, buffer), EORV_API_INV_PAR);
    EXPECT_EQ(lastError(), "countryCode == NULL");
    EXPECT_EQ(orvGetTSLFilename("DE", nullptr), EORV_API_INV_PAR);
    EXPECT_EQ(lastError(), "filename == NULL");
    EXPECT_EQ(orvEnumerateTSL(nullptr, nullptr, nullptr, nullptr), EORV_API_INV_PAR);
    EXPECT_EQ(lastError(), "countryCode == NULL");
    // A null code asks for the first entry, so this call is valid in form and fails for want of an
    // EU list, with another code than the null pointer above.
    const char *code = nullptr;
    EXPECT_EQ(orvEnumerateTSL(&code, nullptr, nullptr, nullptr), EORV_INV_TSL_FORMAT);
    EXPECT_EQ(lastError(), "Brak EU TSL");
    EXPECT_EQ(orvStopDownloadingTSL(), 0);

    struct Case {
        const char *directory, *code;
        int result;
        std::string name;
    };
    // 521 characters, more than the 512 of buffer even before the file name is added, so the call
    // has to refuse it.
    const std::string longDir = "/" + std::string(520, 'd');
    const std::vector<Case> cases = {
        {"", "DE", 0, "tsl/DE.xml"},
        {"/data", "DE", 0, "/data/tsl/DE.xml"},
        {"/data/", "DE", 0, "/data/tsl/DE.xml"},
        {"/data", "de", EORV_API_INV_PAR, ""},
        {"/data", "../../x", EORV_API_INV_PAR, ""},
        {longDir.c_str(), "DE", EORV_API_INV_PAR, ""},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(orvInitTSLManager(nullptr, 0, c.directory), 0);
        // Cleared so that a refused call, which must leave the buffer alone, compares equal to the
        // empty name.
        std::memset(buffer, 0, sizeof buffer);
        EXPECT_EQ(orvGetTSLFilename(c.code, buffer), c.result) << c.directory << " " << c.code;
        EXPECT_EQ(std::string(buffer), c.name);
    }

    // No EU list held: a national download cannot know its address and keeps the last error.
    LastErrorText::instance().set("before");
    {
        // The exclusive lock is taken here, by the caller of downloadTSLInt, and the inner block
        // frees it before the last error is read.
        ExclusiveLockGuard guard(TSLManager::instance().lock());
        EXPECT_EQ(TSLManager::instance().downloadTSLInt("DE"), EORV_EU_TSL_NOT_LOADED);
    }
    EXPECT_EQ(lastError(), "before");
}

TEST_F(TslManagerTest, Option44SwitchesTheDownloader) {
    int value = -1;
    // 5 reads back as 1, so the option keeps a yes or no and not the number given.
    EXPECT_EQ(orvSetOption(nullptr, 44, 5), 0);
    EXPECT_EQ(orvGetOption(nullptr, 44, &value), 0);
    EXPECT_EQ(value, 1);
    EXPECT_TRUE(TSLManager::instance().getUseWget());
    EXPECT_EQ(orvSetOption(nullptr, 44, 0), 0);
    EXPECT_FALSE(TSLManager::instance().getUseWget());
}

TEST_F(TslManagerTest, SignerRules) {
    setDirectory();
    // The EU list only from a configured signer or one its held predecessor names.
    EXPECT_EQ(orvInstallTSL(file("eu-rogue.xml", euList("http://x/", "2030-01-01T00:00:00Z", "rogue")).c_str()),
              EORV_MSGSIGN);
    EXPECT_EQ(orvInstallTSL(file("eu-by-eu2.xml", euList("http://x/", "2030-01-01T00:00:00Z", "eu2")).c_str()),
              EORV_MSGSIGN);
    // A national list before any EU list.
    EXPECT_EQ(orvInstallTSL(file("pl0.xml", nationalList("PL", "pl")).c_str()), EORV_MSGSIGN);
    EXPECT_EQ(lastError(), "Brak EU TSL dla potwierdzenia certyfikatu użytego do weryfikacji krajowej listy TSL");
    EXPECT_FALSE(fs::exists(local("EU.xml")));

    const auto eu = euList();
    EXPECT_EQ(orvInstallTSL(file("eu.xml", eu).c_str()), 0);
    EXPECT_EQ(readText(local("EU.xml")), text(eu));
    // Now eu2, named by the held list's own pointer, may sign the next one.
    EXPECT_EQ(orvInstallTSL(file("eu-by-eu2.xml", euList("http://y/", "2030-01-01T00:00:00Z", "eu2")).c_str()), 0);

    const auto pl = nationalList("PL", "pl", "first");
    // The file's name plays no part: the territory inside the list decides that the copy is
    // PL.xml.
    EXPECT_EQ(orvInstallTSL(file("whatever-name.xml", pl).c_str()), 0);
    EXPECT_EQ(readText(local("PL.xml")), text(pl));
    const std::string message = "Lista TSL nie jest podpisana certyfikatem wskazanym w europejskiej liście TSL";
    struct Case {
        std::string territory, signer;
    };
    // rogue is named nowhere, de is named but for DE, and pl is named for PL while CZ has no
    // pointer at all. A signer thus counts only for the territory whose pointer lists its
    // certificate.
    for (const Case &c : std::vector<Case>{{"PL", "rogue"}, {"PL", "de"}, {"CZ", "pl"}}) {
        EXPECT_EQ(orvInstallTSL(file("bad.xml", nationalList(c.territory, c.signer, "second")).c_str()), EORV_MSGSIGN)
            << c.territory << " " << c.signer;
        EXPECT_EQ(lastError(), message);
    }
    // The rejected lists changed neither the held list nor its copy.
    EXPECT_EQ(readText(local("PL.xml")), text(pl));
    EXPECT_FALSE(fs::exists(local("CZ.xml")));
    {
        // findList returns a pointer into the manager's own lists, so the shared lock is kept for
        // as long as held is used.
        SharedLockGuard guard(TSLManager::instance().lock());
        const TslDocument *held = TSLManager::instance().findList("PL");
        ASSERT_NE(held, nullptr);
        EXPECT_EQ(held->providers[0]->names.at("en"), "first");
        EXPECT_EQ(held->localFile, local("PL.xml").string());
    }
    EXPECT_EQ(orvInstallTSL(work.file("missing.xml").c_str()), EORV_OP_INFILE);
    EXPECT_EQ(orvInstallTSL(file("empty.xml", {}).c_str()), EORV_RD_INFILE);
}

TEST_F(TslManagerTest, EnumerationAndLocalCopies) {
    // The result is a set of flags for the lists that could not be loaded. With neither list there
    // it is 0x60000, which is 0x20000 + 0x40000; EU.xml clears 0x20000 and PL.xml the rest, so
    // with both in place it is 0.
    EXPECT_EQ(TSLManager::instance().loadStartupLists(), 0x60000);
    setDirectory();
    fs::create_directories(local(""));
    orvalis::test::writeFile(local("EU.xml"), euList());
    EXPECT_EQ(TSLManager::instance().loadStartupLists(), 0x40000);
    try {
        TSLManager::instance().loadLocalListLocked("PL");
        ADD_FAILURE();
    } catch (const OrvApiException &e) {
        EXPECT_EQ(e.code, EORV_OP_INFILE);
        EXPECT_STREQ(e.what(), "Brak pliku z listą TSL dla: PL");
    }
    orvalis::test::writeFile(local("PL.xml"), nationalList("PL", "pl"));
    // This is not XML, yet startup still gives 0 and the enumeration reports the file, so neither
    // of them depends on the content of DE.xml.
    orvalis::test::writeFile(local("DE.xml"), std::string("not yet loaded"));
    struct stat status {};
    ASSERT_EQ(::stat(local("DE.xml").c_str(), &status), 0);
    // The age is the set clock's time less the file's modification time, so this gives the 100
    // checked below.
    fixedNow = status.st_mtime + 100;
    EXPECT_EQ(TSLManager::instance().loadStartupLists(), 0);
    {
        SharedLockGuard guard(TSLManager::instance().lock());
        EXPECT_EQ(TSLManager::instance().findList("PL")->obtainedAt, status.st_mtime);
    }

    struct Row {
        std::string code, location;
        int state, age;
    };
    std::vector<Row> rows;
    const char *code = nullptr;
    // code is both input and output: a call gets the code of the last entry and returns the next
    // one, or null after the last, and then leaves the other outputs alone. The bound of ten ends
    // the loop if null never comes.
    for (int guard = 0; guard < 10; ++guard) {
        const char *location = "untouched";
        int state = -7, age = -7;
        ASSERT_EQ(orvEnumerateTSL(&code, &location, &state, &age), 0);
        if (!code) {
            EXPECT_STREQ(location, "untouched");
            EXPECT_EQ(state, -7);
            break;
        }
        rows.push_back({code, location, state, age});
    }
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].code, "DE");
    EXPECT_EQ(rows[0].location, "http://lists.example/de.xml");
    EXPECT_EQ(rows[0].state, 2);  // a file, not held
    EXPECT_EQ(rows[0].age, 100);
    EXPECT_EQ(rows[1].code, "EU");
    EXPECT_EQ(rows[1].state, 1);
    EXPECT_EQ(rows[2].code, "PL");
    EXPECT_EQ(rows[2].state, 1);

    const char *unknown = "XX";
    // The enumeration goes on from the given code, so the code has to be one that the EU list
    // points to.
    EXPECT_EQ(orvEnumerateTSL(&unknown, nullptr, nullptr, nullptr), EORV_API_INV_PAR);
    EXPECT_EQ(lastError(), "Niepoprawny kod kraju: XX");

    // Without a folder: held lists stay 1, the others 0 with no age.
    ASSERT_EQ(orvInitTSLManager(nullptr, 0, ""), 0);
    code = nullptr;
    int state = -7, age = -7;
    ASSERT_EQ(orvEnumerateTSL(&code, nullptr, &state, &age), 0);
    EXPECT_STREQ(code, "DE");
    EXPECT_EQ(state, 0);
    EXPECT_EQ(age, -1);
}

TEST_F(TslManagerTest, ListHelpers) {
    // A percent sign before two hex digits is taken as already encoded, so %41 is kept, while %zz
    // and a lone % get %25. The question mark is encoded as well, so an address cannot carry a
    // query. UTF-8 goes byte by byte: C3 A9 becomes %C3%A9.
    const std::vector<std::pair<std::string, std::string>> urls = {
        {"https://a-b.c/d_e~f:8/x.xml", "https://a-b.c/d_e~f:8/x.xml"},
        {"http://h/a b?c", "http://h/a%20b%3Fc"},
        {"http://h/%41", "http://h/%41"},
        {"http://h/%zz", "http://h/%25zz"},
        {"http://h/\xC3\xA9", "http://h/%C3%A9"},
        {"%", "%25"},
    };
    for (const auto &[in, out] : urls) EXPECT_EQ(encodeListUrl(in), out) << in;
    // In a proxy address the password stands between ':' and '@', so these must be encoded or the
    // address could be split at the wrong place.
    EXPECT_EQ(encodeProxyPassword("a@b:c!d#e$f"), "a%40b%3Ac%21d%23e%24f");
    // Only the full form with its closing Z passes. 0 is a valid time, the epoch itself, so
    // failure is -1 and a caller must not test the result for zero.
    const std::vector<std::pair<std::string, std::int64_t>> times = {
        {"1970-01-01T00:00:00Z", 0},      {"2030-01-01T00:00:00Z", 1893456000},
        {"2030-01-01T00:00:00", -1},      {"1969-12-31T23:59:59Z", -1},
        {"", -1},                         {"2030-13-01T00:00:00Z", -1},
        {"2030-01-01T00:00:00Zjunk", -1},
    };
    for (const auto &[in, out] : times) EXPECT_EQ(parseListTime(in), out) << in;
}

// python3's http.server over a folder the test fills once the port is known;
// a fake wget under the installation folder that records its arguments and
// proxy variables, may wait, and hands over to the system's wget.
class TslDownloadTest : public TslManagerTest {
protected:
    // The order matters: the server has to be started to learn the port, the port goes into base,
    // and the EU list can be signed only once its addresses contain base.
    void SetUp() override {
        TslManagerTest::SetUp();
        server = orvalis::test::PeerProcess::onFreePort(
            [&](int p) {
                return std::vector<std::string>{"/usr/bin/python3", "-m", "http.server", std::to_string(p), "--bind",
                                                "127.0.0.1", "--directory", served.path().string()};
            },
            port);
        base = "http://127.0.0.1:" + std::to_string(port) + "/";
        serve("eu.xml", euList(base));
        serve("pl.xml", nationalList("PL", "pl", "served"));
        serve("pl-rogue.xml", nationalList("PL", "rogue", "rogue"));
        setEuLocation(base + "eu.xml");
    }
    void TearDown() override {
        ::unsetenv("TSL_TEST_DUMP");
        ::unsetenv("TSL_TEST_SLEEP");
        ::unsetenv("TSL_TEST_DELAY");
        TslManagerTest::TearDown();
    }
    void serve(const std::string &name, const std::vector<std::uint8_t> &content) {
        orvalis::test::writeFile(served.file(name), content);
    }
    void installFakeWget() {
        fs::create_directories(install.file("wget"));
        const fs::path script = install.file("wget") / "wget";
        // The script records its arguments one to a line, the proxy variables and its process
        // number before it does anything else. Because of exec, the long sleep and the real wget
        // take over the same process, so the number in pid stays that of the process to be
        // stopped. Each run overwrites these files.
        orvalis::test::writeFile(script, std::string(R"(#!/bin/sh
printf '%s\n' "$@" > "$TSL_TEST_DUMP/args"
env | grep -i _proxy > "$TSL_TEST_DUMP/env"
echo $$ > "$TSL_TEST_DUMP/pid"
if [ -n "$TSL_TEST_SLEEP" ]; then exec sleep "$TSL_TEST_SLEEP"; fi
if [ -n "$TSL_TEST_DELAY" ]; then sleep "$TSL_TEST_DELAY"; fi
exec /usr/bin/wget "$@"
)"));
        fs::permissions(script, fs::perms::owner_all);
        setInstallDir(install.path().string());
        ::setenv("TSL_TEST_DUMP", dump.path().c_str(), 1);
        ASSERT_EQ(orvSetOption(nullptr, 44, 1), 0);
    }
    int download(const char *code) { return orvNetGetTSL(code); }

    orvalis::test::TempDir served, install, dump;
    std::unique_ptr<orvalis::test::PeerProcess> server;
    int port = 0;
    std::string base;
};

TEST_F(TslDownloadTest, OverHttp) {
    setDirectory();
    EXPECT_EQ(download("DE"), EORV_EU_TSL_NOT_LOADED);
    ASSERT_EQ(download("EU"), 0) << lastError();
    EXPECT_EQ(readText(local("EU.xml")), readText(served.file("eu.xml")));
    ASSERT_EQ(download("PL"), 0) << lastError();
    EXPECT_EQ(readText(local("PL.xml")), readText(served.file("pl.xml")));
    // XX has the right form but no pointer, and de has the wrong form; both are refused as a bad
    // parameter. DE, further down, passes both checks and fails only at the server.
    EXPECT_EQ(download("XX"), EORV_API_INV_PAR);
    EXPECT_EQ(lastError(), "Niepoprawny kod kraju: XX");
    EXPECT_EQ(download("de"), EORV_API_INV_PAR);
    // DE is pointed to but not served.
    EXPECT_EQ(download("DE"), EORV_TCP_CON);

    // A list from a signer the EU list does not name leaves the held list and its copy.
    const std::string copy = readText(local("PL.xml"));
    serve("pl.xml", nationalList("PL", "rogue", "rogue"));
    EXPECT_EQ(download("PL"), EORV_MSGSIGN);
    EXPECT_EQ(readText(local("PL.xml")), copy);
    {
        SharedLockGuard guard(TSLManager::instance().lock());
        EXPECT_EQ(TSLManager::instance().findList("PL")->providers[0]->names.at("en"), "served");
    }
}

TEST_F(TslDownloadTest, WithoutFolderNothingIsWritten) {
    ASSERT_EQ(orvInitTSLManager(nullptr, 0, ""), 0);
    const fs::path cwd = fs::current_path();
    // With an empty folder the file name is relative, as ArgumentsAndNames shows with tsl/DE.xml.
    // The test therefore moves into work, where a stray tsl folder would be seen.
    fs::current_path(work.path());
    EXPECT_EQ(download("EU"), 0) << lastError();
    fs::current_path(cwd);
    EXPECT_FALSE(fs::exists(work.file("tsl")));
    SharedLockGuard guard(TSLManager::instance().lock());
    EXPECT_NE(TSLManager::instance().findList("EU"), nullptr);
}

TEST_F(TslDownloadTest, RefreshOnlyWhenDue) {
    setDirectory();
    // No EU list held: fetched; its NextUpdate is empty, so it is due again.
    serve("eu.xml", euList(base, ""));
    TSLManager::instance().downloadEUAndPLTsl();
    ASSERT_TRUE(fs::exists(local("EU.xml")));
    ASSERT_TRUE(fs::exists(local("PL.xml"))) << lastError();
    const auto withNextUpdate = euList(base, "2030-01-01T00:00:00Z");
    serve("eu.xml", withNextUpdate);
    TSLManager::instance().downloadEUAndPLTsl();
    EXPECT_EQ(readText(local("EU.xml")), text(withNextUpdate));
    // Before 2030 nothing is fetched again.
    serve("eu.xml", euList(base, "2031-01-01T00:00:00Z"));
    // Removed so that a new download would show by the file coming back. The list held in memory
    // is still current until 2030, and that, not the missing file, decides whether to fetch.
    fs::remove(local("PL.xml"));
    TSLManager::instance().downloadEUAndPLTsl();
    EXPECT_EQ(readText(local("EU.xml")), text(withNextUpdate));
    EXPECT_FALSE(fs::exists(local("PL.xml")));
    // After it, both are.
    fixedNow = parseListTime("2030-06-01T00:00:00Z");
    TSLManager::instance().downloadEUAndPLTsl();
    EXPECT_EQ(readText(local("EU.xml")), readText(served.file("eu.xml")));
    EXPECT_TRUE(fs::exists(local("PL.xml")));
}

TEST_F(TslDownloadTest, ByWgetThroughAnAuthenticatingProxy) {
    setDirectory();
    installFakeWget();
    netmgrtest::TinyProxy proxy("user", "secret1");
    TSLManager::instance().setProxy("http://127.0.0.1", proxy.port(), "user", "secret1");
    ASSERT_EQ(download("EU"), 0) << lastError();
    EXPECT_EQ(readText(local("EU.xml")), readText(served.file("eu.xml")));
    // The download goes to a file with the prefix tmp- and a log beside it, and both are still
    // there after the list has been installed.
    EXPECT_TRUE(fs::exists(local("tmp-EU.xml")));
    EXPECT_TRUE(fs::exists(local("tmp-EU.xml.log")));
    std::string args = readText(dump.file("args"));
    EXPECT_NE(args.find("--user-agent=Mozilla/5.0 (Windows NT 10.0; Win64; x64; rv:65.0) Gecko/20100101 Firefox/65.0"),
              std::string::npos);
    EXPECT_NE(args.find(base + "eu.xml\n"), std::string::npos);
    // Other users of a machine can often read a process's command line, so the password may travel
    // only in the environment.
    EXPECT_EQ(args.find("secret1"), std::string::npos) << args;
    const std::string hostPort = "@127.0.0.1:" + std::to_string(proxy.port());
    EXPECT_NE(readText(dump.file("env")).find("https_proxy=http://user:secret1" + hostPort + "\n"), std::string::npos);

    // A password the proxy does not take: encoded in the environment, never
    // on the command line, stored unchanged; the download fails.
    TSLManager::instance().setProxy("http://127.0.0.1", proxy.port(), "user", "pa@ss");
    EXPECT_EQ(download("PL"), EORV_TCP_CON);
    EXPECT_FALSE(fs::exists(local("PL.xml")));
    args = readText(dump.file("args"));
    EXPECT_EQ(args.find("pa@ss"), std::string::npos) << args;
    EXPECT_EQ(args.find("pa%40ss"), std::string::npos) << args;
    const std::string env = readText(dump.file("env"));
    // '@' separates the login from the host in such an address. Left raw, pa@ss could make the
    // host seem to begin at ss, so it has to appear as pa%40ss.
    EXPECT_NE(env.find("http_proxy=http://user:pa%40ss" + hostPort + "\n"), std::string::npos) << env;
    EXPECT_NE(env.find("https_proxy=http://user:pa%40ss" + hostPort + "\n"), std::string::npos) << env;
    std::string address, login, password;
    std::int32_t proxyPort = 0;
    TSLManager::instance().getProxy(address, proxyPort, login, password);
    EXPECT_EQ(password, "pa@ss");
}

// Signal 0 sends nothing and only asks whether the process can be signalled. A child that has
// ended but was not waited for still counts as existing, so the manager has to reap it as well. An
// unreadable file leaves pid at 0, which kill would take as the caller's own process group, hence
// the test for pid > 0.
bool processGone(const fs::path &pidFile) {
    std::ifstream in(pidFile);
    pid_t pid = 0;
    in >> pid;
    return pid > 0 && ::kill(pid, 0) != 0;
}

TEST_F(TslDownloadTest, WgetTimeOutAndStop) {
    setDirectory();
    installFakeWget();
    ::setenv("TSL_TEST_SLEEP", "30", 1);
    // One second of waiting stands against 30 seconds of sleep, so the download can end within the
    // ten seconds allowed below only if the manager does not wait for wget to finish.
    TSLManager::instance().setWgetWaitSeconds(1);
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(download("EU"), EORV_TCP_CON);
    EXPECT_EQ(lastError(), "Timeout");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_TRUE(processGone(dump.file("pid")));

    // A stop before the download does not touch it; one during it ends it.
    TSLManager::instance().setWgetWaitSeconds(30);
    EXPECT_EQ(orvStopDownloadingTSL(), 0);
    // The pid file of the first run would let the stopper act at once; with it gone, the stopper
    // waits until the new wget has started.
    fs::remove(dump.file("pid"));
    std::thread stopper([&] {
        while (!fs::exists(dump.file("pid"))) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        orvStopDownloadingTSL();
    });
    started = std::chrono::steady_clock::now();
    // A stopped download reports Timeout as well, so the text from the first run is wiped, or the
    // check below could pass on the old one.
    LastErrorText::instance().set("");
    EXPECT_EQ(download("EU"), EORV_TCP_CON);
    stopper.join();
    EXPECT_EQ(lastError(), "Timeout");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_TRUE(processGone(dump.file("pid")));

    ::unsetenv("TSL_TEST_SLEEP");
    EXPECT_EQ(download("EU"), 0) << lastError();
}

TEST_F(TslDownloadTest, FourReadersDuringADownload) {
    setDirectory();
    ASSERT_EQ(download("EU"), 0) << lastError();
    installFakeWget();
    ::setenv("TSL_TEST_DELAY", "1", 1);
    std::atomic<bool> done{false};
    std::atomic<int> failures{0}, reads{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i)
        readers.emplace_back([&] {
            // Each round asks anew for the first entry and for a file name while the main thread
            // downloads. A null code counts as a failure too, because the held EU list must stay
            // visible while its successor is fetched and put in place.
            while (!done) {
                const char *code = nullptr;
                int state = -1;
                char name[512];
                if (orvEnumerateTSL(&code, nullptr, &state, nullptr) != 0 || !code ||
                    orvGetTSLFilename("PL", name) != 0)
                    ++failures;
                ++reads;
            }
        });
    // The script delays each of the four downloads by a second, which gives the readers time to
    // run while one is under way.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(download("EU"), 0) << lastError();
        EXPECT_EQ(download("PL"), 0) << lastError();
    }
    // The readers loop until they see this, so it has to come before the joins. The download
    // checks above use EXPECT_EQ, so a failed one does not leave the test early with threads still
    // running.
    done = true;
    for (auto &t : readers) t.join();
    EXPECT_EQ(failures, 0);
    // Zero failures would prove nothing if no reader had got a turn.
    EXPECT_GT(reads, 0);
    EXPECT_EQ(readText(local("PL.xml")), readText(served.file("pl.xml")));
}

}  // namespace
