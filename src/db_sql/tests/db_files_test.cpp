// File helpers, the store lock and the subject-name keys.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "src/db_sql/db_dnfields.h"
#include "src/db_sql/db_files.h"
#include "src/db_sql/db_lock.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/tempdir.h"

namespace {

namespace fs = std::filesystem;
using orvalis::test::TempDir;

// "dddd.dd.dd dd:dd:dd"
bool isTimestamp(const std::string &t) {
    const std::string shape = "dddd.dd.dd dd:dd:dd";
    if (t.size() != shape.size()) return false;
    // A d in the shape stands for any digit, and every other character must match itself. The cast
    // is needed because isdigit has undefined behaviour for negative char values. Only the form is
    // checked, so a month of 99 would pass.
    for (std::size_t i = 0; i < t.size(); ++i)
        if (shape[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(t[i])) : t[i] != shape[i]) return false;
    return true;
}

// Gives the message of the exception thrown by f, so that wrong text and a missing exception both
// fail the same comparison.
std::string what(const std::function<void()> &f) {
    try {
        f();
    } catch (const std::exception &e) {
        return e.what();
    }
    return "<no exception>";
}

TEST(StoreFiles, ReadAndWriteWholeFiles) {
    TempDir dir;
    const std::string path = dir.file("a.bin").string();
    // Filled beforehand, so that the read of the empty file below shows that old contents are
    // dropped.
    std::vector<std::uint8_t> bytes{9, 9};
    // The last argument decides what a missing file means: false gives a plain false result, true
    // an exception naming the path.
    EXPECT_FALSE(readFile(path, bytes, false));
    EXPECT_EQ(what([&] { readFile(path, bytes, true); }), "readFile(): Blad otwarcia bliku: " + path);

    EXPECT_TRUE(writeFile(path, {}));
    EXPECT_TRUE(readFile(path, bytes, true));
    EXPECT_TRUE(bytes.empty());
    const std::vector<std::uint8_t> content{1, 2, 3, 0, 255};
    EXPECT_TRUE(writeFile(path, content));
    EXPECT_TRUE(writeFile(path, {7}));  // truncates
    EXPECT_TRUE(readFile(path, bytes, true));
    EXPECT_EQ(bytes, std::vector<std::uint8_t>{7});

    const std::string inMissingDir = dir.file("no/such/file").string();
    EXPECT_EQ(what([&] { writeFile(inMissingDir, content); }), "writeFile: blad otwarcia pliku: " + inMissingDir);
}

TEST(StoreFiles, TrailingSeparatorAndCopies) {
    EXPECT_EQ(withTrailingBackslash("/a/b"), "/a/b/");
    EXPECT_EQ(withTrailingBackslash("/a/b/"), "/a/b/");
    EXPECT_EQ(withTrailingBackslash(""), "/");

    TempDir from, to;
    // A missing source is not an error, and nothing is created in the target directory.
    EXPECT_FALSE(copyFileIfExists(from.path().string(), to.path().string(), "x.dta"));
    EXPECT_TRUE(fs::is_empty(to.path()));
    orvalis::test::writeFile(from.file("x.dta"), std::string("new"));
    // The old content is longer than the new one, so leftovers would show if the copy did not
    // replace the whole file.
    orvalis::test::writeFile(to.file("x.dta"), std::string("old content"));
    // The directories may be given with or without a trailing separator; here one of each is used.
    EXPECT_TRUE(copyFileIfExists(from.path().string(), to.path().string() + "/", "x.dta"));
    EXPECT_EQ(orvalis::test::readFileBytes(to.file("x.dta")), (orvalis::test::Bytes{'n', 'e', 'w'}));
    const std::string source = from.path().string() + "/x.dta";
    const std::string target = from.path().string() + "/gone/x.dta";
    EXPECT_EQ(what([&] { copyFileIfExists(from.path().string(), from.path().string() + "/gone", "x.dta"); }),
              "Blad kopiowania pliku: " + source + " do polozenia: " + target);
}

TEST(StoreFiles, TimestampedLogLines) {
    EXPECT_TRUE(isTimestamp(localTimestamp())) << localTimestamp();
    TempDir dir;
    const std::string log = dir.file("log.txt").string();
    appendLogLine(log, "one");
    appendLogLine(log, "two");
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(readFile(log, bytes, true));
    const std::string text(bytes.begin(), bytes.end());
    // Each line has 19 characters of timestamp, 3 spaces, 3 letters and a newline, 26 in all. The
    // second line therefore starts at 26 and its text at 45.
    ASSERT_EQ(text.size(), 2 * (19 + 3 + 3 + 1)) << text;
    EXPECT_TRUE(isTimestamp(text.substr(0, 19))) << text;
    EXPECT_EQ(text.substr(19, 7), "   one\n");
    EXPECT_TRUE(isTimestamp(text.substr(26, 19))) << text;
    EXPECT_EQ(text.substr(45), "   two\n");
}

TEST(StoreLock, HeldForTheScopeAndReleasedOnExceptions) {
    TempDir runtime;
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    FileSemaphore sem(runtime.path().string() + "/db", false);
    try {
        // Unwinding destroys the lock before the handler runs, so mode() is back to -1 once the
        // exception has been caught.
        FileSemaphoreLock lock(sem, true);
        EXPECT_EQ(sem.mode(), 1);
        throw std::runtime_error("x");
    } catch (const std::runtime_error &) {
    }
    EXPECT_EQ(sem.mode(), -1);
    {
        FileSemaphoreLock shared(sem, false);
        EXPECT_EQ(sem.mode(), 0);
    }
    EXPECT_EQ(sem.mode(), -1);
}

TEST(SubjectKeys, UpperCasingTable) {
    struct Case {
        std::string in, out;
    };
    // Polish letters take two bytes in UTF-8 and are replaced as pairs, so C5 82 becomes C5 81.
    // The rows ending in a lone lead byte check that no second byte is looked for past the end of
    // the text.
    const Case cases[] = {
        {"abc xyz 09", "ABC XYZ 09"},
        {"\xC5\x82\xC3\xB3\xC5\x9B\xC5\xBA", "\xC5\x81\xC3\x93\xC5\x9A\xC5\xB9"},  // ł ó ś ź
        {"\xC4\x85\xC4\x87\xC4\x99\xC5\x84\xC5\xBC", "\xC4\x84\xC4\x86\xC4\x98\xC5\x83\xC5\xBB"},
        {"\xC5\xB3", "\xC5\x93"},  // as the stored keys have it
        {"\xC3\xA4", "\xC3\xA4"},  // not in the table
        {"x\xC4", "X\xC4"},        // a lead byte at the end stays
        {"\xC4z", "\xC4Z"},        // a miss goes on with the second byte
        {"\xE2\x82\xAC\xC3", "\xE2\x82\xAC\xC3"},
    };
    for (const Case &c : cases) {
        // toUpperPl changes its argument in place, so it works on a copy and the table stays
        // constant.
        std::string text = c.in;
        toUpperPl(text);
        EXPECT_EQ(text, c.out);
    }
}

TEST(SubjectKeys, FieldsAreUniqueAndTheEmailIsKept) {
    DnFieldList list;
    std::string email;
    addUniqueDnField(list, 'c', "Kowalski", 8, email);
    // Values are compared after upper-casing, so this one adds nothing. The same value under
    // another field letter, as in the next call, is a separate entry.
    addUniqueDnField(list, 'c', "KOWALSKI", 8, email);
    addUniqueDnField(list, 'o', "Kowalski", 8, email);
    EXPECT_TRUE(email.empty());
    // The length argument counts: 14 characters end before the exclamation mark, which reaches
    // neither the list nor the email.
    addUniqueDnField(list, 'e', "jan@example.pl!", 14, email);
    EXPECT_EQ(email, "JAN@EXAMPLE.PL");
    const DnFieldList expected{{'c', "KOWALSKI"}, {'o', "KOWALSKI"}, {'e', "JAN@EXAMPLE.PL"}};
    EXPECT_EQ(list, expected);

    FoundCertList found;
    // The reference and the bytes come back as given in a new entry at the end of the list.
    appendFound(found, 48, {1, 2});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.front().recRef, 48);
    EXPECT_EQ(found.front().der, (std::vector<std::uint8_t>{1, 2}));
}

}  // namespace
