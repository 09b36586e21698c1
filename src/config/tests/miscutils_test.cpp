/*
 * Exercises the small helpers of the configuration code: URI splitting, path and file operations,
 * the operating system code table, and text, message and index utilities. Tables of inputs and
 * expected results drive the URI and version tests, while the file test works step by step in a
 * temporary directory, where each step relies on the files left by the one before. Failures are
 * checked too, as return values, exceptions or report text.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <list>
#include <map>

#include "libutils/src/memfile.h"
#include "src/base/endb_exception.h"
#include "src/config/miscutils.h"
#include "src/core/reportstream.h"
#include "testsupport/tempdir.h"

using orvalis::test::TempDir;

namespace {

// Rows for refused URIs give just the first two members; the rest keep their defaults and are not
// compared.
struct UriCase {
    const char *uri;
    bool ok;
    const char *scheme = "", *host = "";
    bool hasPort = false;
    int port = 0;
    const char *path = "";
    bool hasUser = false;
    const char *user = "", *password = "";
};

std::string contents(MemFile &file) {
    const std::int32_t size = file.GetSize();
    // The pointer is asked for only when there is something to read, so an empty file gives an
    // empty string.
    return size > 0 ? std::string(reinterpret_cast<const char *>(file.GetPointer(0)), size) : std::string();
}

}  // namespace

TEST(AnalyseUri, SplitsAndRefuses) {
    // The user ends at the first colon, so "cn=admin:se:cret" leaves "se:cret" as the password.
    // Port parsing skips a leading space and stops at the first non-digit ("80x" is 80), but the
    // number must lie in 1..65535. A URI without a scheme is refused.
    const UriCase cases[] = {
        {"ldap://cn=admin:se:cret@ldap.example:389/o=Firma?cert", true, "ldap", "ldap.example", true, 389,
         "o=Firma?cert", true, "cn=admin", "se:cret"},
        {"http://crl.example/a.crl", true, "http", "crl.example", false, 0, "a.crl", false, "", ""},
        {"http://u@h:80x/", true, "http", "h", true, 80, "", true, "u", ""},
        {"http://h: 8080", true, "http", "h", true, 8080, "", false, "", ""},
        {"http://h:65535/", true, "http", "h", true, 65535, "", false, "", ""},
        {"crl.example/a.crl", false},
        {"http://crl.example:x80/", false},
        {"http://h:0/", false},
        {"http://h:65536/", false},
        {"http://h:-80/", false},
        {"http://h:99999999999/", false},
    };
    for (const UriCase &c : cases) {
        SCOPED_TRACE(c.uri);
        // User, password, hasPort and port start with values no row expects where the part is
        // absent, so the checks below also prove that analyseURI() resets them.
        std::string scheme, host, path, user = "?", password = "?";
        bool hasPort = true, hasUser = false;
        std::int32_t port = -7;
        const bool ok = analyseURI(c.uri, scheme, host, hasPort, port, path, hasUser, user, password, nullptr);
        ASSERT_EQ(ok, c.ok);
        if (!ok) continue;
        EXPECT_EQ(scheme, c.scheme);
        EXPECT_EQ(host, c.host);
        EXPECT_EQ(hasPort, c.hasPort);
        EXPECT_EQ(port, c.port);
        EXPECT_EQ(path, c.path);
        EXPECT_EQ(hasUser, c.hasUser);
        EXPECT_EQ(user, c.user);
        EXPECT_EQ(password, c.password);
    }
}

TEST(AnalyseUri, FailureTextsGoToTheReport) {
    MemFile sink;
    ReportStream report(&sink);
    std::string s, h, p, u, pw;
    bool hp, hu;
    std::int32_t port;
    EXPECT_FALSE(analyseURI("http://crl.example:x80/", s, h, hp, port, p, hu, u, pw, &report));
    EXPECT_FALSE(analyseURI("no-scheme", s, h, hp, port, p, hu, u, pw, &report));
    // Both failures land in one sink: the XML declaration is written once, ahead of the first
    // element. Only a bad port adds its text, cut before the slash: "x80".
    EXPECT_EQ(contents(sink),
              "<?xml version=\"1.0\"?><I>analyseURI: niepoprawny format URI - nieparsowalny port serwera: x80</I>"
              "<I>analyseURI: niepoprawny format URI</I>");
}

TEST(FileHelpers, JoinListCopyMove) {
    EXPECT_EQ(joinPath("/tmp", "a.txt"), "/tmp/a.txt");
    EXPECT_EQ(joinPath("/tmp/", "a.txt"), "/tmp/a.txt");
    EXPECT_EQ(joinPath("", "a.txt"), "a.txt");
    EXPECT_EQ(toBackslashes("a/b/c"), "a\\b\\c");

    TempDir dir;
    // Near misses for the ".crl" filter: other letter case, the suffix in the middle, and the name
    // without its dot. Only "a.crl" may match.
    for (const char *name : {"a.crl", "a.CRL", "b.crl.bak", "crl"}) std::ofstream(dir.file(name)) << name;
    std::list<std::string> names;
    listFiles(dir.path().string(), names, ".crl");
    EXPECT_EQ(names, std::list<std::string>{"a.crl"});
    names.clear();
    listFiles(dir.path().string(), names, nullptr);
    EXPECT_EQ(names.size(), 6u);  // with "." and ".."
    names.clear();
    listFiles((dir.path() / "missing").string(), names, nullptr);
    EXPECT_TRUE(names.empty());

    // The order matters: the copy replaces "crl", the move back fails because "a.crl" exists, the
    // move to the free name "c" succeeds, and the second delete finds nothing left.
    const std::string a = dir.file("a.crl").string(), b = dir.file("crl").string(), c = dir.file("c").string();
    EXPECT_TRUE(copyFile(a, b));  // overwrites
    EXPECT_FALSE(moveFile(b, a));  // never over an existing file
    EXPECT_TRUE(moveFile(b, c));
    EXPECT_TRUE(deleteFile(c));
    EXPECT_FALSE(deleteFile(c));

    // Root ignores permission bits, so a directory with mode 0 would still be readable and nothing
    // would be thrown.
    if (::geteuid() != 0) {
        const auto locked = dir.file("locked");
        ::mkdir(locked.c_str(), 0);
        // The inner handler checks the text and rethrows; without the rethrow EXPECT_THROW would
        // see no exception.
        EXPECT_THROW(
            try { listFiles(locked.string(), names, nullptr); } catch (const std::exception &e) {
                EXPECT_STREQ(e.what(), "Access denied");
                throw;
            },
            std::exception);
        ::chmod(locked.c_str(), 0700);
    }
}

TEST(OsVersion, CodesOfTheVersionTable) {
    struct Case {
        std::uint32_t platform, major, minor;
        std::uint8_t product;
        int arch;
        bool r2;
        // Equal versions can differ in code by the other columns: 6.1 is 11 for product 1 but 13
        // for product 3, and 5.2 with product 3 turns from 7 to 8 with r2. An unlisted version
        // (11.0) or platform (7) gives 0.
        int code;
    } cases[] = {
        {kPlatformNT, 4, 0, 1, 0, false, 1},   {kPlatform9x, 4, 0, 1, 0, false, 2},
        {kPlatform9x, 4, 10, 1, 0, false, 3},  {kPlatform9x, 4, 90, 1, 0, false, 4},
        {kPlatformNT, 5, 0, 1, 0, false, 5},   {kPlatformNT, 5, 1, 1, 0, false, 6},
        {kPlatformNT, 5, 2, 3, 0, false, 7},   {kPlatformNT, 5, 2, 3, 0, true, 8},
        {kPlatformNT, 5, 2, 1, 9, false, 9},   {kPlatformNT, 6, 0, 1, 0, false, 10},
        {kPlatformNT, 6, 1, 1, 0, false, 11},  {kPlatformNT, 6, 0, 2, 0, false, 12},
        {kPlatformNT, 6, 1, 3, 0, false, 13},  {kPlatformNT, 6, 2, 1, 0, false, 14},
        {kPlatformNT, 6, 3, 1, 0, false, 15},  {kPlatformNT, 6, 2, 3, 0, false, 16},
        {kPlatformNT, 6, 3, 3, 0, false, 17},  {kPlatformNT, 10, 0, 1, 0, false, 18},
        {kPlatformNT, 10, 0, 3, 0, false, 19}, {kPlatformNT, 11, 0, 1, 0, false, 0},
        {7, 10, 0, 1, 0, false, 0},
    };
    for (const Case &c : cases) {
        OsVersionBlock v;
        v.platform = c.platform;
        v.major = c.major;
        v.minor = c.minor;
        v.productType = c.product;
        EXPECT_EQ(osCodeOf(v, c.arch, c.r2), c.code) << c.major << "." << c.minor;
    }
    EXPECT_EQ(getOsVersionInfo().osCode, 18);
    // Equal addresses show that callers share one block and do not get a copy each.
    EXPECT_EQ(&getOsVersionInfo(), &getOsVersionInfo());
}

TEST(TextHelpers, HexMessagesTablesAndIndexes) {
    std::string hex = "kept";
    const unsigned char bytes[] = {0x0a, 0xff};
    // Zero bytes leave the target as it was; otherwise its old text is replaced, not extended.
    bytesToHex(bytes, 0, hex);
    EXPECT_EQ(hex, "kept");
    bytesToHex(bytes, 2, hex);
    EXPECT_EQ(hex, "0AFF");

    EXPECT_EQ(systemMessageText(ENOENT), "No such file or directory");
    EXPECT_EQ(systemMessageText(99999), "");

    // Code 1 appears twice and the first entry wins, so lookup(1) gives "pl" and not "again". A
    // missing code gives an empty text.
    const CodeText entries[] = {{1, StringStreamA("pl")}, {2, StringStreamA("en")}, {1, StringStreamA("again")}};
    const CodeTextMap map(std::begin(entries), std::end(entries));
    EXPECT_EQ(map.lookup(1), "pl");
    EXPECT_EQ(map.lookup(2), "en");
    EXPECT_EQ(map.lookup(3), "");
    StringStreamA stream("Błąd: ");
    // Output goes after the initial text, unlike a default std::ostringstream, which would
    // overwrite it from the start.
    stream << 5;
    EXPECT_EQ(stream.str(), "Błąd: 5");

    try {
        throwMissingConfigParameter("dbtype");
        FAIL();
    } catch (const EnDb_Exception &e) {
        EXPECT_STREQ(e.what(), "Brak parametru konfiguracyjnego: dbtype");
    }

    // Entries are removed by value under whatever key they stand: both {"k", 7} and {"a", 7} go,
    // while {"k", 3} stays although it shares a key with them.
    std::multimap<std::string, std::int32_t> index{{"k", 7}, {"k", 3}, {"k", 7}, {"a", 7}, {"z", 4}};
    removeIndexEntries(7, index);
    EXPECT_EQ(index, (std::multimap<std::string, std::int32_t>{{"k", 3}, {"z", 4}}));
    std::multimap<std::string, std::int32_t> empty;
    removeIndexEntries(7, empty);
    EXPECT_TRUE(empty.empty());
}
