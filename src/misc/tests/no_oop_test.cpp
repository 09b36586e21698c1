/*
 * Tests small helpers: MIME types by extension, the choice of charset, UTF-8 conversion, wiping of
 * secrets, directory trees, and text and digest folding. Several tests depend on state of the
 * whole process, namely environment variables and the umask, and set it themselves before the
 * calls that read it. Files and directories are made in a temporary directory of each test.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "libutils/src/vidid.h"
#include "registry/registry.h"
#include "src/misc/charset.h"
#include "src/misc/mimetypes.h"
#include "src/misc/no_oop.h"
#include "testsupport/tempdir.h"

using orvalis::test::TempDir;

namespace {

// The registry root points to a temporary directory, so entries of the user running the test play
// no part. Without an entry the table decides, and an extension unknown to it still succeeds, with
// application/octet-stream.
TEST(MimeTypes, TableAndRegistry) {
    TempDir root;
    ::setenv("ORVALIS_REGISTRY_ROOT", root.path().c_str(), 1);
    std::string type;
    EXPECT_TRUE(mimeTypeOfExtension("docx", type));
    EXPECT_EQ(type, "application/vnd.openxmlformats-officedocument.wordprocessingml.document");
    EXPECT_TRUE(mimeTypeOfExtension("DOCX", type));  // the table is case-sensitive
    EXPECT_EQ(type, "application/octet-stream");
    // No extension gives an empty type, not the octet-stream fallback.
    EXPECT_TRUE(mimeTypeOfExtension("", type));
    EXPECT_EQ(type, "");
    EXPECT_EQ(mimeTableLookup("xml"), "text/xml");
    EXPECT_EQ(mimeTableLookup("sxw"), "application/vnd.sun.xml.writer");

    orvalis::platform::RegistryKey key;
    // An entry for .DOCX in the user's classes now replaces the fallback returned above.
    ASSERT_EQ(orvalis::platform::RegistryKey::create(orvalis::platform::RegistryHive::CurrentUser,
                                                     "Software\\Classes\\.DOCX", key),
              0);
    ASSERT_EQ(key.setValue("Content Type", orvalis::platform::registryString("application/x-upper")), 0);
    EXPECT_TRUE(mimeTypeOfExtension("DOCX", type));
    EXPECT_EQ(type, "application/x-upper");
    ASSERT_EQ(key.setValue("Content Type", orvalis::platform::registryString("")), 0);  // empty: the table's
    EXPECT_TRUE(mimeTypeOfExtension("DOCX", type));
    EXPECT_EQ(type, "application/octet-stream");
}

// getCharset both returns the charset and records it for currentCharset. A null name makes it read
// the locale variables.
TEST(Charset, NamesAndLocale) {
    EXPECT_EQ(getCharset("latin2"), CHARSET_LATIN2);
    EXPECT_EQ(currentCharset(), CHARSET_LATIN2);
    EXPECT_EQ(getCharset("ISO8859-2"), CHARSET_ASCII);  // names are not locale texts
    EXPECT_EQ(getCharset("utf-8"), CHARSET_UTF8);
    EXPECT_EQ(getCharset("Windows"), CHARSET_WINDOWS);

    // All four are removed, so the environment of the test run cannot decide the result.
    for (const char *v : {"LC_ALL", "LANG", "LC_MESSAGES", "LANGUAGE"}) ::unsetenv(v);
    EXPECT_EQ(getCharset(nullptr), CHARSET_WINDOWS);
    ::setenv("LANG", "pl_PL.UTF-8", 1);
    ::setenv("LC_ALL", "pl_PL.ISO8859-2", 1);
    EXPECT_EQ(getCharset(nullptr), CHARSET_UTF8);  // LANG first
    ::unsetenv("LC_ALL");
    ::setenv("LANG", "C", 1);
    EXPECT_EQ(getCharset(nullptr), CHARSET_ASCII);
    ::setenv("LANG", "pl_PL.foo", 1);
    // An unknown charset suffix ends as Windows, like no variables at all, while "C" gives ASCII.
    EXPECT_EQ(getCharset(nullptr), CHARSET_WINDOWS);
    EXPECT_EQ(currentCharset(), CHARSET_WINDOWS);
    ::unsetenv("LANG");

    EXPECT_EQ(charsetFromName("pl_PL.cp1250"), CHARSET_WINDOWS);
    EXPECT_EQ(charsetFromName("iso88592"), CHARSET_LATIN2);
    EXPECT_EQ(charsetFromName("POSIX"), CHARSET_ASCII);
    // 0 stands for no match, here a locale without a charset part.
    EXPECT_EQ(charsetFromName("pl_PL"), 0);
}

// Each byte of a rejected sequence gives its own U+FFFD: two for a cut E2 82, four for F4 90 80
// 80. Decoding resumes after them, so a following x survives.
TEST(Utf8ToUnicode, ValidAndReplaced) {
    EXPECT_EQ(Utf8ToUnicode("Zażółć"), u"Zażółć");
    EXPECT_EQ(Utf8ToUnicode("\xF0\x9F\x98\x80"), u"\U0001F600");  // a surrogate pair
    // The literal is split because b is a hex digit and would be read as part of the \xFF escape.
    EXPECT_EQ(Utf8ToUnicode("a\xFF" "b"), u"a\uFFFD" "b");
    EXPECT_EQ(Utf8ToUnicode("\xC0\xAF"), u"\uFFFD\uFFFD");  // overlong
    EXPECT_EQ(Utf8ToUnicode("\xE2\x82"), u"\uFFFD\uFFFD");  // cut short
    EXPECT_EQ(Utf8ToUnicode("\xE0\x80\x80x"), u"\uFFFD\uFFFD\uFFFDx");  // overlong, three bytes
    EXPECT_EQ(Utf8ToUnicode("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");  // an encoded surrogate
    EXPECT_EQ(Utf8ToUnicode("\xF4\x90\x80\x80"), u"\uFFFD\uFFFD\uFFFD\uFFFD");  // above U+10FFFF
    EXPECT_EQ(Utf8ToUnicode("\xC3\xB3\xC3"), u"\u00F3\uFFFD");  // a valid letter, then a cut lead
    EXPECT_EQ(Utf8ToUnicode(static_cast<const char *>(nullptr)), u"");
    EXPECT_EQ(Utf8ToUnicode(std::string()), u"");
}

TEST(UnicodeSecret, ConvertsAsUtf8ToUnicodeAndWipesItsWholeStorage) {
    // Short texts stay in the string's inline buffer, long ones on the heap.
    for (const std::string &pin :
         {std::string("1234"), std::string("Hasło-1234"), std::string("Zażółć \xF0\x9F\x98\x80 a\xFF"),
          std::string(300, 'k')}) {
        SCOPED_TRACE(pin);
        UnicodeSecret secret(pin);
        EXPECT_EQ(secret.text(), Utf8ToUnicode(pin));
        // Taken before the wipe. If data() is unchanged afterwards, the storage was neither freed
        // nor exchanged, and its full capacity can be read although the text is empty.
        const char16_t *storage = secret.text().data();
        const std::size_t capacity = secret.text().capacity();
        secret.wipe();
        EXPECT_TRUE(secret.text().empty());
        EXPECT_EQ(secret.text().data(), storage);
        EXPECT_TRUE(std::all_of(storage, storage + capacity, [](char16_t unit) { return unit == 0; }));
    }
    EXPECT_TRUE(UnicodeSecret(std::string()).text().empty());
}

TEST(Directories, TreesAndAccess) {
    TempDir dir;
    const std::string deep = (dir.path() / "a" / "b" / "c").string();
    // The owner's folders, even where the umask would allow more.
    const mode_t umaskBefore = ::umask(0);
    // With a umask of 0 nothing is masked off, so the 0700 found below comes from the function
    // itself, for the parent directories as well as the last one.
    EXPECT_EQ(createDirectories(deep.c_str(), true), 1);
    ::umask(umaskBefore);
    struct stat st {};
    ASSERT_EQ(::stat(deep.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    ASSERT_EQ(::stat((dir.path() / "a").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);

    // All present: 1, access untouched.
    ::chmod(deep.c_str(), 0750);
    EXPECT_EQ(createDirectories(deep.c_str(), true), 1);
    ASSERT_EQ(::stat(deep.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0750u);

    // The result codes are opposite: here 1 means failure, in createDirectories it means success.
    EXPECT_EQ(createDirectoryWithAcl(deep.c_str()), 1);  // exists
    const std::string plain = (dir.path() / "p" / "q").string();
    EXPECT_EQ(createDirectories(plain.c_str(), false), 1);
    EXPECT_TRUE(std::filesystem::is_directory(plain));

    std::ofstream(dir.file("file")) << "x";
    // A regular file stands in the path, so nothing can be made below it.
    EXPECT_EQ(createDirectories((dir.path() / "file" / "sub").c_str(), false), 0);
    EXPECT_EQ(createDirectories(("/" + std::string(300, 'n')).c_str(), false), 0);  // beyond 256 bytes
}

// Several threads can find a parent missing and try to make it; those that come second must accept
// that it exists by now. Each round needs a new parent, as the race exists only while it is
// missing. Odd and even threads cover both values of withAcl.
TEST(Directories, ThreadsMakingTheSameParentsAllSucceed) {
    TempDir dir;
    for (int round = 0; round < 40; ++round) {
        const std::filesystem::path parent = dir.path() / std::to_string(round) / "cache";
        std::atomic<int> made{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < 6; ++i)
            threads.emplace_back([&, i] {
                // i is captured by value, because the loop goes on changing it while the thread
                // runs.
                const std::string leaf = (parent / ("folder" + std::to_string(i))).string();
                if (createDirectories(leaf.c_str(), i % 2 == 0) == 1) ++made;
            });
        for (auto &thread : threads) thread.join();
        EXPECT_EQ(made, 6) << "round " << round;
    }
}

TEST(SmallHelpers, FileSizeTrimFoldKey) {
    TempDir dir;
    // The temporary stream is closed at the end of the statement, so the five bytes are in the
    // file before its size is asked.
    std::ofstream(dir.file("f")) << "12345";
    EXPECT_EQ(getFileSize(dir.file("f").c_str()), 5);
    EXPECT_EQ(getFileSize(dir.file("none").c_str()), -1);

    char text[] = "  x\t";
    trimSpaces(text);
    EXPECT_STREQ(text, "x\t");
    char blanks[] = "   ";
    trimSpaces(blanks);
    EXPECT_STREQ(blanks, "");

    // The same second byte, 0x84, gives n or A depending on the first.
    EXPECT_EQ(transliterateChar(0x84, 0xC5), 'n');  // ń
    EXPECT_EQ(transliterateChar(0x84, 0xC4), 'A');  // Ą
    EXPECT_EQ(transliterateChar(0xBB, 0xC5), 'Z');  // Ż
    EXPECT_EQ(transliterateChar('q', 0), 'q');

    char key[4] = {};
    const std::uint8_t digest[] = {0xAB, 0x09};
    digestToDbKey(key, sizeof key, digest, 2);
    // 0xAB has the halves 10 and 11, giving ':' and ';'; 0x09 gives '0' and '9'. The length is
    // passed because no terminating zero is written.
    EXPECT_EQ(std::string(key, 4), ":;09");
    EXPECT_THROW(digestToDbKey(key, 3, digest, 2), VididException);
}

}  // namespace
