// The module's reader of the remote-token file: the file's cases as a table,
// the proxy password converted and read back (openssl decrypts what we
// store), stored objects and CA certificates, and python3's tomllib reading
// every file we write.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "cloud/cloud_config.h"
#include "src/cloudconfig/tests/cloudfile_fixture.h"
#include "registry/registry.h"
#include "src/config/registryhelpers.h"
#include "src/config/storedpassword.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

using namespace quenzelcloud;
using namespace cloudfiletest;
using orvalis::platform::RegistryHive;
using orvalis::platform::RegistryKey;
using orvalis::test::TempDir;

namespace {

// Each test writes a TOML text to the fixture's `file`, loads a CloudConfig from it and checks the
// fields and getters that result. Tests that make the configuration write back then read the file
// again through tomllibValues, a flat map with keys such as "CloudProxy.PASS" or
// "zVeraToken[0].DEV_ID". Its values are JSON text, so strings are compared through json() and
// integers as bare digits. Where a call has to fail, the file is compared byte for byte with what
// stood there before.
constexpr char kCrt[] = "MIIBszCCAVmgAwIBAgIUQ2VydA==";

// load() hands back the configuration even when reload() gave false, because several tests check
// what a failed load leaves behind.
class CloudConfigFile : public cloudfiletest::RemoteTokenFileTest {
protected:
    // A configuration loaded from `text` (the load's result in `loaded`).
    std::unique_ptr<CloudConfig> load(const std::string &text)
    {
        writeFile(file, text);
        auto config = std::make_unique<CloudConfig>();
        // The result goes to a member because gtest's fatal ASSERT_ macros cannot stand in a
        // function that returns a value; the test judges `loaded` itself.
        loaded = config->reload(file.string());
        return config;
    }

    bool loaded = false;
};

TEST_F(CloudConfigFile, AnEmptyPathOrAMissingFileLoadsNothing)
{
    CloudConfig config;
    EXPECT_TRUE(config.configPath.empty());
    // The file is not created by this test, so reload() meets a path that does not exist: it gives
    // false and does not record the path.
    EXPECT_FALSE(config.reload((dir.path() / "none.ini").string()));
    EXPECT_TRUE(config.configPath.empty());
    // The defaults still hold after the failed load: the system proxy counts as on until a file
    // switches it off.
    EXPECT_TRUE(config.useProxyFromSystem);
    EXPECT_FALSE(config.noNet);
}

// A TOML header stays in force until the next one, so a key appended after this text lands in the
// account entry, and a new table must bring its own header.
const std::string kZveraAccount = "[[zVeraToken]]\nDEV_ID = \"z1\"\nCRT = \"" + std::string(kCrt) + "\"\n";
// A seal entry needs PWD besides DEV_ID and CRT; without it the entry is dropped, as the row on
// required keys shows.
const std::string kSealAccount =
    "[[jPeltToken]]\nDEV_ID = \"j1\"\nPWD = \"00AA\"\nCRT = \"" + std::string(kCrt) + "\"\n";

TEST_F(CloudConfigFile, FileCases)
{
    using Check = std::function<void(const CloudConfig &)>;
    // `check` runs for loads that fail too, since there are two kinds of failure: a file that
    // parses but configures no usable account keeps the values read, while one with a syntax,
    // range or decryption error leaves them reset.
    struct Case {
        const char *name;
        std::string text;
        bool result;
        Check check;
    };
    // With kZveraAccount this makes a text that loads, so a row that adds one bad value to the
    // pair fails for that value alone.
    const std::string signUrl = "[zVera]\nURL = \"https://sign.test/ws\"\n";
    const Case cases[] = {
        {"integer flags", "[KalvexCloud]\nHIDE_PHYS_TOKENS = 1\nONLY_DYNAMIC_DEV_ID = -3\nNO_NET = 0\n" + signUrl + kZveraAccount,
         true,
         [](const CloudConfig &c) {
             EXPECT_TRUE(c.hidePhysTokens);
             // A flag is on for an integer other than zero, negative ones included: -3 counts as
             // set.
             EXPECT_TRUE(c.onlyDynamicDevId);
             EXPECT_FALSE(c.noNet);
         }},
        {"flags of other types count as absent",
         "[KalvexCloud]\nHIDE_PHYS_TOKENS = true\nONLY_DYNAMIC_DEV_ID = \"1\"\nNO_NET = 1.0\n" + signUrl + kZveraAccount, true,
         [](const CloudConfig &c) {
             // A boolean, a string and a float are not integers, so all three flags stay off, yet
             // the load succeeds: a wrong type is passed over where an integer out of range fails
             // the load.
             EXPECT_FALSE(c.hidePhysTokens);
             EXPECT_FALSE(c.onlyDynamicDevId);
             EXPECT_FALSE(c.noNet);
         }},
        {"proxy", "[CloudProxy]\nHOST = \"proxy.test\"\nPORT = 3128\nUSER = \"jan\"\nUSE_PROXY_FROM_SYSTEM = 0\n" + signUrl + kZveraAccount,
         true,
         [](const CloudConfig &c) {
             EXPECT_EQ(c.proxyHost, "proxy.test");
             EXPECT_EQ(c.proxyPort, 3128);
             EXPECT_EQ(c.proxyUser, "jan");
             EXPECT_TRUE(c.useProxyFromSystem) << "the integer 0 leaves the system proxy on";
             EXPECT_EQ(c.proxyPassword, "");
         }},
        {"port as a string", "[CloudProxy]\nPORT = \"8080\"\nUSE_PROXY_FROM_SYSTEM = \"0\"\n" + signUrl + kZveraAccount, true,
         [](const CloudConfig &c) {
             // PORT must be an integer; the string "8080" is passed over and leaves 0.
             EXPECT_EQ(c.proxyPort, 0);
             // USE_PROXY_FROM_SYSTEM works the other way round from PORT: the string "0" switches
             // it off, while the integer 0 in the row before does not.
             EXPECT_FALSE(c.useProxyFromSystem);
         }},
        {"sign URL only, seal account", signUrl + kSealAccount, false,
         [](const CloudConfig &c) {
             // The only URL is for signing and the only account is for sealing, so no account has
             // a service to talk to and the load gives false.
             EXPECT_EQ(c.signUrl, "https://sign.test/ws");
             EXPECT_EQ(c.sealUrl, "");
             EXPECT_EQ(c.jPeltTokens.size(), 1u) << "a failed validation keeps the values";
         }},
        {"common seal account",
         "[KalvexCloud]\nURL = \"https://both.test/\"\nDEV_ID = \"k1\"\nPWD = \"0A0B\"\nCRT = \"" + std::string(kCrt) +
             "\"\nAUTH_TOKEN_FOLDER = \"/run/seal\"\n",
         true,
         [](const CloudConfig &c) {
             // DEV_ID, PWD and CRT in the common table make a seal account without any
             // [[jPeltToken]] entry, and the common URL serves both kinds.
             ASSERT_EQ(c.jPeltTokens.size(), 1u);
             EXPECT_EQ(c.jPeltTokens[0].devId, "k1");
             EXPECT_EQ(c.jPeltTokens[0].password, "0A0B");
             EXPECT_EQ(c.jPeltTokens[0].certificate, kCrt);
             EXPECT_EQ(c.jPeltTokens[0].authTokenFolder, "/run/seal");
             EXPECT_EQ(c.sealUrl, "https://both.test/");
             EXPECT_EQ(c.signUrl, "https://both.test/");
         }},
        {"entries without their required keys",
         signUrl + "[[zVeraToken]]\nDEV_ID = \"nocrt\"\n[[zVeraToken]]\nDEV_ID = \"z2\"\nCRT = \"C2\"\n"
                   "[[zVeraToken]]\nDEV_ID = \"z3\"\nCRT = 5\n[[kLomaToken]]\nCRT = \"C\"\n"
                   "[[kLomaToken]]\nDEV_ID = \"l1\"\nCRT = \"C3\"\nTOKEN_NAME = \"Pieczęć firmy\"\n"
                   "[[jPeltToken]]\nDEV_ID = \"j\"\nCRT = \"C\"\n",
         true,
         [](const CloudConfig &c) {
             // Of three entries only z2 stays: the first has no CRT and z3 has an integer there. A
             // bad entry is dropped without failing the load.
             ASSERT_EQ(c.zVeraTokens.size(), 1u);
             EXPECT_EQ(c.zVeraTokens[0].devId, "z2");
             EXPECT_EQ(c.zVeraTokens[0].tokenName, "");
             ASSERT_EQ(c.kLomaTokens.size(), 1u);
             EXPECT_EQ(c.kLomaTokens[0].tokenName, "Pieczęć firmy");
             EXPECT_TRUE(c.jPeltTokens.empty()) << "no PWD";
         }},
        {"accounts in file order, common one first",
         "[KalvexCloud]\nURL = \"https://both.test/\"\nDEV_ID = \"k0\"\nPWD = \"01\"\nCRT = \"C\"\n" + kSealAccount +
             "[[jPeltToken]]\nDEV_ID = \"j2\"\nPWD = \"02\"\nCRT = \"C\"\n",
         true,
         [](const CloudConfig &c) {
             // The account of the common table takes index 0 and the entries follow as they stand
             // in the file: k0, j1, j2.
             ASSERT_EQ(c.jPeltTokens.size(), 3u);
             EXPECT_EQ(c.jPeltTokens[0].devId, "k0");
             EXPECT_EQ(c.jPeltTokens[1].devId, "j1");
             EXPECT_EQ(c.jPeltTokens[2].devId, "j2");
         }},
        {"no account", "[KalvexCloud]\nURL = \"https://both.test/\"\n", false,
         [](const CloudConfig &c) {
             EXPECT_EQ(c.configPath, "") << "cleared when nothing is configured";
             // An empty configPath does not mean empty values: the URL read from the same text is
             // still there.
             EXPECT_EQ(c.sealUrl, "https://both.test/");
         }},
        {"integer out of range", "[CloudProxy]\nHOST = \"proxy.test\"\nPORT = 4294967296\n" + signUrl + kZveraAccount, false,
         [](const CloudConfig &c) {
             // 4294967296 is 2 to the power 32, one more than 32 bits hold. HOST stands before
             // PORT in the text and is still gone, so no half-read proxy remains.
             EXPECT_EQ(c.proxyHost, "") << "a failed load resets";
             EXPECT_TRUE(c.zVeraTokens.empty());
         }},
        {"flag out of range", "[KalvexCloud]\nNO_NET = -2147483649\n" + signUrl + kZveraAccount, false,
         [](const CloudConfig &c) { EXPECT_TRUE(c.signUrl.empty()); }},
        {"not TOML", signUrl + kZveraAccount + "URL = \n", false,
         [](const CloudConfig &c) { EXPECT_TRUE(c.zVeraTokens.empty()); }},
        {"PASS that does not decrypt", "[CloudProxy]\nHOST = \"p\"\nPASS = \"QUJDRA==\"\n" + signUrl + kZveraAccount, false,
         [](const CloudConfig &c) {
             // PASS is tried during the load itself, and its failure takes HOST and the accounts'
             // load result with it rather than leaving a proxy without its password.
             EXPECT_EQ(c.proxyHost, "");
             EXPECT_EQ(c.proxyPassword, "");
         }},
        {"nested too deeply", signUrl + kZveraAccount + "[x]\ndeep = " + std::string(5000, '[') + std::string(5000, ']') + "\n",
         false, [](const CloudConfig &c) { EXPECT_TRUE(c.zVeraTokens.empty()); }},
        {"dotted too deeply", signUrl + kZveraAccount + "[x]\n" + [] {
             // The key gets 100001 parts. As with the 5000 nested arrays above, the load has to
             // return false instead of running out of stack, although nothing here reads table
             // [x].
             std::string key = "a";
             for (int i = 0; i < 100000; ++i) key += ".a";
             return key;
         }() + " = 1\n",
         false, [](const CloudConfig &c) { EXPECT_TRUE(c.zVeraTokens.empty()); }},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        const auto config = load(row.text);
        EXPECT_EQ(loaded, row.result);
        // An ASSERT_ that fails inside a check returns from that lambda only, so the remaining
        // rows still run.
        row.check(*config);
    }
}

TEST_F(CloudConfigFile, ServiceTablesOverrideTheCommonOne)
{
    // The common table supplies each value and [jPelt] or [zVera] replaces it key by key: [zVera]
    // has its own CA_CRT and TLS_SUB but takes URL and TLS_CERT from [KalvexCloud].
    const auto config = load(
        "[KalvexCloud]\nURL = \"https://both.test/\"\nCA_CRT = \"CA-BOTH\"\nTLS_CERT = \"/tls/both.cer\"\n"
        "TLS_SUB = \"/tls/sub.cer\"\n"
        "[jPelt]\nURL = \"https://seal.test/\"\nTLS_CERT = \"\"\n"
        "[zVera]\nCA_CRT = \"CA-SIGN\"\nTLS_SUB = \"/tls/sign-sub.cer\"\n"
        "[kLoma]\nURL = \"https://kloma.test/\"\n" +
        kZveraAccount + kSealAccount);
    EXPECT_TRUE(loaded);
    EXPECT_EQ(config->getUrl(SEAL), "https://seal.test/");
    EXPECT_EQ(config->getUrl(SIGN), "https://both.test/") << "no [kLoma] table is read";
    EXPECT_EQ(config->getTlsCert(SEAL), "/tls/both.cer") << "an empty value keeps the common one";
    EXPECT_EQ(config->getTlsCert(SIGN), "/tls/both.cer");
    EXPECT_EQ(config->getTlsSub(SEAL), "/tls/sub.cer");
    EXPECT_EQ(config->getTlsSub(SIGN), "/tls/sign-sub.cer");
    EXPECT_EQ(config->getCaCrt(SEAL), "CA-BOTH");
    EXPECT_EQ(config->getCaCrt(SIGN), "CA-SIGN");
    // The field already holds the merged value; the fallback to the common table is not left to
    // the getter.
    EXPECT_EQ(config->sealCaCrt, "CA-BOTH");
    // The getters answer for one service at a time: BOTH names no single one and 7 is no kind at
    // all, and either gives an empty string instead of the common value.
    EXPECT_EQ(config->getUrl(BOTH), "");
    EXPECT_EQ(config->getCaCrt(7), "");
    EXPECT_EQ(config->configPath, file.string());
}

TEST_F(CloudConfigFile, SystemProxyOnceOffStaysOff)
{
    // One object is loaded twice here, unlike in load(), which makes a new one each time; only so
    // can a setting carry over from one file to the next.
    CloudConfig config;
    writeFile(file, "[CloudProxy]\nUSE_PROXY_FROM_SYSTEM = \"0\"\n" + kZveraAccount + "[zVera]\nURL = \"u\"\n");
    EXPECT_TRUE(config.reload(file.string()));
    EXPECT_FALSE(config.useProxyFromSystem);
    writeFile(file, "[CloudProxy]\nUSE_PROXY_FROM_SYSTEM = \"1\"\nHOST = \"h\"\n" + kZveraAccount + "[zVera]\nURL = \"u\"\n");
    EXPECT_TRUE(config.reload(file.string()));
    // The second file asks for "1" and the flag stays off. HOST read from the same file shows that
    // the reload did take place.
    EXPECT_FALSE(config.useProxyFromSystem);
    EXPECT_EQ(config.proxyHost, "h");
}

TEST_F(CloudConfigFile, PlainProxyPasswordBecomesPassOnce)
{
    // There are 19 characters, and the "ł" takes two bytes. The length matters below, where the
    // size of the stored form is checked.
    const std::string password = "Tajne-hasło-proxy20";  // 20 bytes of UTF-8
    ASSERT_EQ(password.size(), 20u);
    writeFile(file, "# comment\n[CloudProxy]\nHOST = \"proxy.test\"\nPASSWORD = \"" + password +
                        "\"\nEXTRA = \"kept\"\n[Other]\nX = 1\n[zVera]\nURL = \"u\"\n" + kZveraAccount);
    // The mode is set before the load because the load rewrites the file; a rewrite that left a
    // new file with default permissions would usually end at another mode.
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    CloudConfig config;
    EXPECT_TRUE(config.reload(file.string()));
    // The load that converts the password also delivers it, so no second reload is needed to use
    // the proxy.
    EXPECT_EQ(config.proxyPassword, password);

    const auto values = tomllibValues(file);
    // PASSWORD is removed and PASS takes its place, while keys and tables the reader has no use
    // for, such as EXTRA and [Other], are carried over.
    EXPECT_EQ(values.count("CloudProxy.PASSWORD"), 0u);
    EXPECT_EQ(values.at("CloudProxy.EXTRA"), json("kept"));
    EXPECT_EQ(values.at("Other.X"), "1");
    EXPECT_EQ(values.at("zVeraToken[0].DEV_ID"), json("z1"));
    const std::string pass = values.at("CloudProxy.PASS");
    ASSERT_EQ(pass.size(), 2 + 64 + 4u) << "48 bytes: 64 characters and CR LF in JSON: " << pass;
    // In the JSON text index 0 is the opening quote, 1 to 64 are the Base64 characters, 65 to 68
    // the escaped line break and 69 the closing quote, which makes the 70 characters asserted
    // above.
    EXPECT_EQ(pass.substr(65, 4), "\\r\\n");
    EXPECT_EQ(opensslDecryptPass(pass.substr(1, 64)), password);
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    // The mask keeps the permission bits and drops the file type that st_mode also carries.
    EXPECT_EQ(status.st_mode & 07777, 0640u) << "the rewrite keeps the mode";

    // The stored form reads back with and without its line break.
    for (const std::string &stored : {pass.substr(1, 64) + "\\r\\n", pass.substr(1, 64)}) {
        // PASS wins over PASSWORD when both are present; "other" would show up in proxyPassword
        // otherwise. The doubled backslashes put a TOML escape into the file, which the reader
        // turns into CR LF.
        writeFile(file, "[CloudProxy]\nPASS = \"" + stored + "\"\nPASSWORD = \"other\"\n[zVera]\nURL = \"u\"\n" +
                            kZveraAccount);
        EXPECT_TRUE(config.reload(file.string()));
        EXPECT_EQ(config.proxyPassword, password);
        EXPECT_EQ(tomllibValues(file).at("CloudProxy.PASSWORD"), json("other")) << "PASS present: untouched";
    }

    // Each conversion draws a fresh IV: the same password is stored anew.
    writeFile(file, "[CloudProxy]\nPASSWORD = \"" + password + "\"\n[zVera]\nURL = \"u\"\n" + kZveraAccount);
    EXPECT_TRUE(config.reload(file.string()));
    const std::string again = tomllibValues(file).at("CloudProxy.PASS");
    ASSERT_EQ(again.size(), pass.size());
    // 21 Base64 characters carry 126 bits, which stay inside a 16-byte IV of 128; a 22nd would mix
    // in bits of what follows it.
    EXPECT_NE(again.substr(1, 21), pass.substr(1, 21)) << "the IV's Base64 characters";
    EXPECT_EQ(opensslDecryptPass(again.substr(1, 64)), password);
}

TEST_F(CloudConfigFile, EmptyPlainPasswordBecomesEmptyPass)
{
    const auto config = load("[CloudProxy]\nPASSWORD = \"\"\n[zVera]\nURL = \"u\"\n" + kZveraAccount);
    EXPECT_TRUE(loaded);
    EXPECT_EQ(config->proxyPassword, "");
    const auto values = tomllibValues(file);
    // An empty password is stored as an empty PASS, with neither IV nor cipher text, so a PASS
    // without content is valid and the load succeeds.
    EXPECT_EQ(values.at("CloudProxy.PASS"), json(""));
    EXPECT_EQ(values.count("CloudProxy.PASSWORD"), 0u);
}

TEST_F(CloudConfigFile, FailedConversionKeepsThePlainPasswordForThisLoad)
{
    const std::string plain = "[CloudProxy]\nPASSWORD = \"plain\"\n[zVera]\nURL = \"u\"\n" + kZveraAccount;
    // The temporary name beside a 250-character file name is too long, so
    // the rewrite fails even for root.
    const auto longName = dir.file(std::string(250, 'q'));
    // Each row breaks the conversion at another point, yet all share one outcome: the load
    // succeeds with the plain password and the file keeps its bytes.
    struct Case {
        const char *name;
        // Common Linux file systems allow 255 bytes in a name, so the long name itself can be
        // created but leaves only five for a suffix.
        std::filesystem::path path;
        std::function<void()> prepare;
        std::string extra = "";
    } cases[] = {
        {"file not replaceable", longName, [] {}},
        // The writer would end this float in a bare ".", which no reader takes.
        {"a value written unreadably", file, [] {}, "[Other]\nF = -92233720368547758.08\n"},
        {"no stored-password key", file,
         [] {
             // Three bytes replace the stored-password key, so PASS cannot be made. This row must
             // stay last: nothing in the loop puts the value back, and a later row would fail for
             // this reason instead of its own.
             RegistryKey key;
             ASSERT_EQ(RegistryKey::create(RegistryHive::LocalMachine, kEngineRegistryKey, key), 0);
             const std::uint8_t shortKey[3] = {1, 2, 3};
             ASSERT_EQ(key.setValue(kStoredPasswordKeyValue, orvalis::platform::registryBinary(shortKey, 3)), 0);
         }},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        const std::string text = plain + row.extra;
        writeFile(row.path, text);
        // The preparation comes after the file is written and before the reload, the only step
        // that needs the broken state.
        row.prepare();
        CloudConfig config;
        EXPECT_TRUE(config.reload(row.path.string()));
        EXPECT_EQ(config.proxyPassword, "plain");
        EXPECT_EQ(config.zVeraTokens.size(), 1u);
        // The raw text is compared, not the parsed values, so a rewrite that merely reordered or
        // reformatted the file would fail too.
        EXPECT_EQ(readFile(row.path), text);
    }
}

// The attributes point into the strings of `values` and own nothing, so `values` must outlive the
// list and stay unchanged while it is used. The non-const reference keeps a temporary from being
// passed.
std::vector<CK_ATTRIBUTE> attributes(std::vector<std::pair<CK_ATTRIBUTE_TYPE, std::string>> &values)
{
    std::vector<CK_ATTRIBUTE> out;
    // The binding has to be a reference: with a copy, each pointer would dangle after its turn of
    // the loop.
    for (auto &[type, bytes] : values)
        out.push_back({type, bytes.data(), static_cast<CK_ULONG>(bytes.size())});
    return out;
}

TEST_F(CloudConfigFile, StoredObjectsRoundTrip)
{
    // The keys of an object's table are attribute types in hex without a prefix, so "3" is
    // CKA_LABEL and CKA_VALUE (0x11) is stored under "11". The label is present beforehand to show
    // that saving replaces it.
    const auto config = load("[zVera]\nURL = \"u\"\n" + kZveraAccount + "[z1]\n\"3\" = \"0101\"\n");
    ASSERT_TRUE(loaded);
    // 512 bytes is the largest value saveObject accepts. The explicit length 4 on the first value
    // is needed because a plain literal would end at its first zero byte.
    std::vector<std::pair<CK_ATTRIBUTE_TYPE, std::string>> values = {
        {CKA_CLASS, std::string("\x03\x00\x00\x00", 4)},
        {CKA_VALUE, std::string(512, '\xab')},
        {CKA_LABEL, ""},
        {0x80000001, "Ł"},
    };
    auto list = attributes(values);
    std::string error;
    ASSERT_TRUE(config->saveObject("z1", list.data(), list.size(), error)) << error;

    const auto stored = tomllibValues(file);
    EXPECT_EQ(stored.at("z1.0"), json("03000000"));
    std::string valueHex;
    for (int i = 0; i < 512; ++i) valueHex += "AB";
    EXPECT_EQ(stored.at("z1.11"), json(valueHex));
    EXPECT_EQ(stored.at("z1.3"), json(""));
    // The type's full 32 bits make the key, and the value is the UTF-8 form of "Ł", bytes C5 81,
    // in upper-case hex.
    EXPECT_EQ(stored.at("z1.80000001"), json("C581"));
    EXPECT_EQ(stored.at("zVeraToken[0].DEV_ID"), json("z1")) << "the rest of the file survives";

    CloudStoredObject object{{0x99, {1}}};
    ASSERT_TRUE(config->loadObject("z1", object));
    // The entry 0x99 put in beforehand and the four loaded ones make five: loadObject adds to the
    // caller's map, so a caller who wants only the stored object must pass an empty one.
    EXPECT_EQ(object.size(), 5u) << "not cleared first";
    EXPECT_EQ(object.at(CKA_CLASS), (std::vector<CK_BYTE>{3, 0, 0, 0}));
    EXPECT_EQ(object.at(CKA_VALUE), std::vector<CK_BYTE>(512, 0xab));
    EXPECT_TRUE(object.at(CKA_LABEL).empty());
    EXPECT_EQ(object.at(0x80000001), (std::vector<CK_BYTE>{0xc5, 0x81}));

    const CK_BYTE label[] = {'L', 'b'};
    // setObjectAttribute changes an attribute that the table already has and does not add one:
    // CKA_LABEL is there, CKA_ID is not.
    ASSERT_TRUE(config->setObjectAttribute("z1", label, sizeof label, CKA_LABEL, error)) << error;
    EXPECT_EQ(tomllibValues(file).at("z1.3"), json("4C62"));
    error.clear();
    EXPECT_FALSE(config->setObjectAttribute("z1", label, sizeof label, CKA_ID, error));
    EXPECT_FALSE(error.empty()) << "a missing attribute";
    // The text is cleared before the call, as a message left from the previous failure would hide
    // that this one sets none.
    error.clear();
    EXPECT_FALSE(config->setObjectAttribute("z9", label, sizeof label, CKA_LABEL, error));
    EXPECT_TRUE(error.empty()) << "a missing table has no text";
    EXPECT_FALSE(config->loadObject("z9", object));
}

TEST_F(CloudConfigFile, StoreFailuresLeaveTheFile)
{
    const auto config = load("[zVera]\nURL = \"u\"\n" + kZveraAccount + "[z1]\n\"0\" = \"01\"\n");
    ASSERT_TRUE(loaded);
    const std::string before = readFile(file);
    std::string error;

    // The valid CKA_CLASS comes before the value of 513 bytes, one too many, so an object written
    // attribute by attribute would leave a trace in the file.
    std::vector<std::pair<CK_ATTRIBUTE_TYPE, std::string>> over = {{CKA_CLASS, "x"}, {CKA_VALUE, std::string(513, 'v')}};
    auto list = attributes(over);
    EXPECT_FALSE(config->saveObject("z1", list.data(), list.size(), error));
    EXPECT_EQ(error, "object over size. Max field size 512");

    // A null pointer with a length of 4 promises bytes that are not there; all three writing calls
    // refuse it.
    CK_ATTRIBUTE noValue{CKA_VALUE, nullptr, 4};
    EXPECT_FALSE(config->saveObject("z1", &noValue, 1, error));
    EXPECT_FALSE(config->setObjectAttribute("z1", nullptr, 4, CKA_CLASS, error));
    EXPECT_FALSE(config->saveCaCert("z1", SIGN, &noValue, 1, error));
    EXPECT_EQ(error, "Invalid b64 conversion");
    // saveCaCert looks for CKA_VALUE among the attributes. With only a label it fails, and the
    // message runs straight into the file's path with no separator.
    CK_ATTRIBUTE label{CKA_LABEL, nullptr, 0};
    EXPECT_FALSE(config->saveCaCert("z1", SIGN, &label, 1, error));
    EXPECT_EQ(error, "missing value" + file.string());
    EXPECT_EQ(readFile(file), before);

    // A value the TOML writer would write unreadably is refused.
    std::vector<std::pair<CK_ATTRIBUTE_TYPE, std::string>> one = {{CKA_CLASS, "x"}};
    list = attributes(one);
    for (const char *value : {"\"a\\u0001b\"", "-92233720368547758.08"}) {
        SCOPED_TRACE(value);
        writeFile(file, before + "[other]\nV = " + value + "\n");
        const std::string unwritable = readFile(file);
        // The [other] table was added after the load, so this refusal shows that the call works on
        // the file as it is now, not on what reload() read.
        EXPECT_FALSE(config->saveObject("z1", list.data(), list.size(), error));
        CK_BYTE der[] = {0x30, 0x03, 0x02, 0x01, 0x05};
        CK_ATTRIBUTE ca{CKA_VALUE, der, sizeof der};
        EXPECT_FALSE(config->saveCaCert("z1", SIGN, &ca, 1, error));
        EXPECT_EQ(readFile(file), unwritable);
    }
}

TEST_F(CloudConfigFile, LoadObjectSkipsValuesItCannotHold)
{
    // Each line tests one rule: "ZZ" is not hex, 2050 digits make 1025 bytes, zz is no hex type
    // and 5 is no string. Only types 2 and 4 remain, and the others are skipped without failing
    // the call.
    const auto config = load("[zVera]\nURL = \"u\"\n" + kZveraAccount + "[z1]\n\"11\" = \"ZZ\"\n\"1\" = \"" +
                             std::string(2050, 'A') + "\"\n\"2\" = \"0a0B\"\nzz = \"00\"\n\"3\" = 5\n\"4\" = \"" +
                             std::string(2048, 'f') + "\"\n");
    ASSERT_TRUE(loaded);
    CloudStoredObject object;
    ASSERT_TRUE(config->loadObject("z1", object));
    EXPECT_EQ(object.size(), 2u);
    EXPECT_EQ(object.at(2), (std::vector<CK_BYTE>{0x0a, 0x0b}));
    // 2048 digits make 1024 bytes, so loading accepts twice the 512 bytes that saveObject allows
    // in a field.
    EXPECT_EQ(object.at(4).size(), 1024u) << "1024 bytes are accepted";
}

TEST_F(CloudConfigFile, CaCertificateGoesToTheKindsTable)
{
    const std::string der("\x30\x03\x02\x01\x05", 5);
    // The certificate comes second, after an attribute with no value: only CKA_VALUE is used, so
    // the null pointer of CKA_CLASS does no harm here.
    CK_ATTRIBUTE cert[] = {{CKA_CLASS, nullptr, 0}, {CKA_VALUE, const_cast<char *>(der.data()), 5}};
    struct Case {
        const char *name;
        std::string tables;
        int kind;
        // SEAL goes to [jPelt] if the file has that table and to [KalvexCloud] if not; BOTH goes
        // to [KalvexCloud] even where the service tables exist. A missing [KalvexCloud] is
        // created, and an older CA_CRT is replaced.
        const char *where;
    } cases[] = {
        {"seal without [jPelt]", "[KalvexCloud]\nX = 1\n[zVera]\nURL = \"u\"\n", SEAL, "KalvexCloud.CA_CRT"},
        {"sign", "[KalvexCloud]\nX = 1\n[zVera]\nURL = \"u\"\n", SIGN, "zVera.CA_CRT"},
        {"seal", "[jPelt]\nCA_CRT = \"old\"\n[zVera]\nURL = \"u\"\n", SEAL, "jPelt.CA_CRT"},
        {"both", "[jPelt]\nY = 1\n[zVera]\nURL = \"u\"\n", BOTH, "KalvexCloud.CA_CRT"},
        {"no table to take it", "[zVera]\nURL = \"u\"\n", SEAL, "KalvexCloud.CA_CRT"},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        // The URL must stand before the first header to be a key of the root table; after one it
        // would belong to that table. It shows that root keys survive the rewrite.
        const auto config = load("URL = \"top\"\n" + row.tables + kZveraAccount);
        ASSERT_TRUE(loaded);
        std::string error;
        ASSERT_TRUE(config->saveCaCert("z1", row.kind, cert, 2, error)) << error;
        const auto values = tomllibValues(file);
        EXPECT_EQ(values.at(row.where), json("MAMCAQU="));
        EXPECT_EQ(values.at("URL"), json("top"));
    }
}

}  // namespace
