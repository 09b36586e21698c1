/*
 * Exercises UniversalConfMgr, a tree of typed options addressed by backslash paths without regard
 * to letter case, in memory, as a text file and in the registry. The tests fill a tree through
 * setData or a load, read it back through getData, exists or a cursor, and use a second object to
 * check what was really saved. Removals act on the tree at once but reach the registry when
 * saveToRegistry applies the queue. Error messages are compared word for word through errorOf. The
 * file tests work in a temporary folder, the registry tests under a temporary registry root.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "registry/registry.h"
#include "src/config/universalconfmgr.h"
#include "testsupport/fifo_watchdog.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

using namespace orvalis::platform;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A call that does not throw gives a text no message equals, so the comparison fails visibly.
// Exceptions other than std::runtime_error pass through to the test.
std::string errorOf(const std::function<void()> &f) {
    try {
        f();
    } catch (const std::runtime_error &e) {
        return e.what();
    }
    return "(no exception)";
}

void writeFile(const std::filesystem::path &path, const std::string &text) {
    // The stream is a temporary, flushed and closed at the end of this statement, so the file is
    // complete when the helper returns.
    std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened reads as an empty string.
std::string readFile(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class RegistryFixture : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("ORVALIS_REGISTRY_ROOT", root_.path().c_str(), 1); }
    // The variable belongs to the process, so it is removed before the folder it names is deleted.
    void TearDown() override { ::unsetenv("ORVALIS_REGISTRY_ROOT"); }
    orvalis::test::TempDir root_;
};

TEST(UniversalConfMgr, SetAndGetFollowTheNodeKind) {
    UniversalConfMgr tree;
    EXPECT_FALSE(tree.isModified());
    // Stored under \a\b and read as \A\B: the case of a path does not matter. Each later setData
    // on this path replaces the kind along with the value.
    tree.setData("\\a\\b", 5);
    EXPECT_TRUE(tree.isModified());
    std::int32_t number = 0;
    std::string text;
    ASSERT_TRUE(tree.getData("\\A\\B", number));
    EXPECT_EQ(number, 5);
    tree.setData("\\A\\b", "AB");
    // A value of another kind gives false by default, and an exception when the third argument is
    // true.
    EXPECT_FALSE(tree.getData("\\a\\b", number));
    EXPECT_EQ(errorOf([&] { tree.getData("\\a\\b", number, true); }), "getData( long ): niezgodny typ: \\a\\b");
    Bytes bytes;
    // A string may be read as bytes, but bytes may not be read as a string, as the next step
    // shows.
    ASSERT_TRUE(tree.getData("\\a\\b", bytes));
    EXPECT_EQ(bytes, (Bytes{0x41, 0x42}));
    tree.setData("\\a\\b", "\x01\x02", 2);
    EXPECT_FALSE(tree.getData("\\a\\b", text));
    EXPECT_EQ(errorOf([&] { tree.getData("\\a\\b", text, true); }), "getData( string ): niezgodny typ: \\a\\b");
    ASSERT_TRUE(tree.getData("\\a\\b", bytes));
    EXPECT_EQ(bytes, (Bytes{1, 2}));
    tree.setData("\\a\\b", nullptr, -1);  // no bytes, the pointer is not read
    ASSERT_TRUE(tree.getData("\\a\\b", bytes));
    EXPECT_TRUE(bytes.empty());
    tree.setData("\\n", 7);
    // The message quotes the path as the caller wrote it: \N, although the value was set under \n.
    EXPECT_EQ(errorOf([&] { tree.getData("\\N", bytes, true); }), "getData( binary|string ): niezgodny typ: \\N");
    EXPECT_EQ(errorOf([&] { tree.getData("\\x", text, true); }), "getData(): opcja nie znaleziona: \\x");
    // The cast picks the text overload; a null text is stored as an empty string.
    tree.setData("\\t", static_cast<const char *>(nullptr));
    ASSERT_TRUE(tree.getData("\\T", text));
    EXPECT_EQ(text, "");

    EXPECT_EQ(errorOf([&] { tree.setData("a\\b", 1); }), "parametr path musi zaczynac sie znakiem \\");
    EXPECT_EQ(errorOf([&] { tree.setData("", 1); }), "parametr path musi zaczynac sie znakiem \\");
    EXPECT_EQ(errorOf([&] { tree.setData(nullptr, 1); }), "parametr path nie moze byc NULL");
    tree.setModified(false);
    EXPECT_FALSE(tree.isModified());
}

TEST(UniversalConfMgr, ExistsAndRemoveTakeAPathAndWhatLiesUnderIt) {
    UniversalConfMgr tree;
    // Nodes are sorted by path, and C (0x43) and D (0x44) come before the backslash (0x5C). So
    // \A\BC and \A\BD stand ahead of \A\B\X, which is what makes a prefix such as \A\B tricky to
    // look up.
    tree.setData("\\A\\BC", 1);
    tree.setData("\\A\\B\\X", 2);
    tree.setData("\\A\\B\\Y", 3);
    tree.setData("\\A\\BD", 4);
    // The closing backslash asks for the directory. Without it the answer below is false, although
    // nodes lie under \A\B.
    EXPECT_TRUE(tree.exists("\\a\\b\\"));
    EXPECT_FALSE(tree.exists("\\A\\B"));  // \A\BC sorts before \A\B\X
    EXPECT_TRUE(tree.exists("\\A\\BC"));
    EXPECT_FALSE(tree.exists("\\A\\Z"));

    tree.remove("\\a\\b\\");
    EXPECT_FALSE(tree.exists("\\A\\B\\"));
    EXPECT_TRUE(tree.exists("\\A\\BC"));
    EXPECT_TRUE(tree.exists("\\A\\BD"));
    tree.remove("\\A\\BC");
    EXPECT_FALSE(tree.exists("\\A\\BC"));
    EXPECT_TRUE(tree.exists("\\A\\BD"));
    // The queue holds the paths in upper case, in the order of the calls.
    EXPECT_EQ(tree.pendingRemovals(), (std::list<std::string>{"\\A\\B\\", "\\A\\BC"}));
    EXPECT_EQ(errorOf([&] { tree.remove(""); }), "Niepoprawna sciezka");
    // A refused removal leaves the queue as it was.
    EXPECT_EQ(tree.pendingRemovals().size(), 2u);

    // Forgetting erases the same way but queues nothing for the next save.
    tree.setData("\\A\\B\\Z", 5);
    tree.forget("\\a\\b");  // \A\BC and \A\BD sort between \A\B and \A\B\Z
    EXPECT_FALSE(tree.exists("\\A\\B\\"));
    EXPECT_TRUE(tree.exists("\\A\\BD"));
    // With the closing backslash everything under \A goes, whatever its name starts with.
    tree.forget("\\a\\");
    EXPECT_FALSE(tree.exists("\\A\\BD"));
    EXPECT_EQ(tree.pendingRemovals().size(), 2u);
    EXPECT_EQ(errorOf([&] { tree.forget(""); }), "Niepoprawna sciezka");
    // Clearing also drops the queued removals, so a later save does not apply them.
    tree.clear();
    EXPECT_TRUE(tree.pendingRemovals().empty());
}

// One line of an options file with its expected outcome. Of number, text and bytes, just the
// member that fits kind is compared.
struct LineCase {
    const char *line;
    int kind;  // UCM_NONE: a syntax error
    std::int32_t number;
    const char *text;
    Bytes bytes;
};

TEST(UniversalConfMgr, FileLinesStoreTheirValue) {
    // A number is read as decimal, but as hexadecimal once it has a 0x prefix or hex letters: 10
    // is 10, while FF is 255. Bytes are read in pairs and a single last digit makes a byte of its
    // own: 0a1 gives 0A 01. Text without quotes ends at a # and may hold a tab but no space;
    // within quotes both # and space are part of the value. Nothing but blanks or a comment may
    // follow a value. An empty value is allowed for a string, not for a number.
    const LineCase cases[] = {
        {"\\X[l] = 0x10", UniversalConfMgr::UCM_LONG, 16, "", {}},
        {"\\X[l] = 10", UniversalConfMgr::UCM_LONG, 10, "", {}},
        {"\\X[l] = FF", UniversalConfMgr::UCM_LONG, 255, "", {}},
        {"\\X[l] = -12 # comment", UniversalConfMgr::UCM_LONG, -12, "", {}},
        {"  \\X  [ L ]=\t7", UniversalConfMgr::UCM_LONG, 7, "", {}},
        {"\\X[l] = 1 0", UniversalConfMgr::UCM_NONE, 0, "", {}},
        {"\\X[l] = ", UniversalConfMgr::UCM_NONE, 0, "", {}},
        {"\\X[l] = 12z", UniversalConfMgr::UCM_NONE, 0, "", {}},
        {"\\X[s] = ", UniversalConfMgr::UCM_STRING, 0, "", {}},
        {"\\X[s] = \"a # b\"   # note", UniversalConfMgr::UCM_STRING, 0, "a # b", {}},
        {"\\X[S] = plain#rest", UniversalConfMgr::UCM_STRING, 0, "plain", {}},
        {"\\X[s] = tab\there", UniversalConfMgr::UCM_STRING, 0, "tab\there", {}},
        {"\\X[s] = \"open", UniversalConfMgr::UCM_NONE, 0, "", {}},
        {"\\X[s] = \"a\" b", UniversalConfMgr::UCM_NONE, 0, "", {}},
        {"\\X[s] = a b", UniversalConfMgr::UCM_NONE, 0, "", {}},
        {"\\X[b] = 0a1", UniversalConfMgr::UCM_BYTES, 0, "", {0x0A, 0x01}},
        {"\\X[b] = 0A1B", UniversalConfMgr::UCM_BYTES, 0, "", {0x0A, 0x1B}},
        {"\\X[b] = 0g", UniversalConfMgr::UCM_NONE, 0, "", {}},
        {"\\X[q] = 1", UniversalConfMgr::UCM_NONE, 0, "", {}},
        {"\\X[l = 1", UniversalConfMgr::UCM_NONE, 0, "", {}},
        {"\\X[l] 1", UniversalConfMgr::UCM_NONE, 0, "", {}},
        {"\\X = 1", UniversalConfMgr::UCM_NONE, 0, "", {}},
    };
    orvalis::test::TempDir dir;
    const std::string file = dir.file("options.txt").string();
    for (const LineCase &c : cases) {
        SCOPED_TRACE(c.line);
        // The comment and the blank line count as lines, so the tested line is number 3 in the
        // error text.
        writeFile(file, std::string("# header\n\n") + c.line + "\n");
        UniversalConfMgr tree;
        if (c.kind == UniversalConfMgr::UCM_NONE) {
            EXPECT_EQ(errorOf([&] { tree.loadFromFile(file.c_str()); }), "Plik: " + file + ": Blad skladni w linii: 3");
            continue;
        }
        tree.loadFromFile(file.c_str());
        std::int32_t number = 0;
        std::string text;
        Bytes bytes;
        switch (c.kind) {
        case UniversalConfMgr::UCM_LONG:
            // Stored as \X in the file and read in lower case.
            ASSERT_TRUE(tree.getData("\\x", number));
            EXPECT_EQ(number, c.number);
            break;
        case UniversalConfMgr::UCM_STRING:
            ASSERT_TRUE(tree.getData("\\x", text));
            EXPECT_EQ(text, c.text);
            break;
        default:
            ASSERT_TRUE(tree.getData("\\x", bytes));
            EXPECT_EQ(bytes, c.bytes);
        }
    }
}

TEST(UniversalConfMgr, FileReadingKeepsEarlierLinesAndCutsLongOnes) {
    orvalis::test::TempDir dir;
    const std::string file = dir.file("o.txt").string();
    UniversalConfMgr tree;
    std::int32_t number = 0;

    // \a and \A name the same option, so the third line is a duplicate definition.
    writeFile(file, "\\a[l] = 1\n\\b[l] = 2\n\\A[l] = 3\n");
    EXPECT_EQ(errorOf([&] { tree.loadFromFile(file.c_str()); }),
              "Plik: " + file + ": Podwojna definicja wartosci w linii: 3");
    EXPECT_TRUE(tree.getData("\\B", number));  // lines before the fault stay

    writeFile(file, "\\a[l] = 1\r\n\\b[s] = \"x\r\"");  // CRs dropped, last line without a newline
    tree.loadFromFile(file.c_str());
    std::string text;
    ASSERT_TRUE(tree.getData("\\b", text));
    EXPECT_EQ(text, "x");

    writeFile(file, "\\long[s] = \"" + std::string(1500, 'x') + "\n\\after[l] = 9\n");
    // The closing quote lies beyond the 1023 characters kept.
    EXPECT_EQ(errorOf([&] { tree.loadFromFile(file.c_str()); }), "Plik: " + file + ": Blad skladni w linii: 1");
    writeFile(file, "\\long[s] = " + std::string(1500, 'x') + "\n\\after[l] = 9\n");
    tree.loadFromFile(file.c_str());
    ASSERT_TRUE(tree.getData("\\LONG", text));
    // The prefix up to the value takes 11 of the 1023 characters kept, which leaves 1012 for the
    // text.
    EXPECT_EQ(text.size(), 1023u - 11u);
    // The rest of the long line is skipped and not taken for a line of its own, so the next option
    // still loads.
    EXPECT_TRUE(tree.getData("\\AFTER", number));

    writeFile(file, "");
    // Set before loading an empty file: a load replaces the whole tree and does not merge into it.
    tree.setData("\\stale", 1);
    tree.loadFromFile(file.c_str());
    // The source is 2 after a file; the registry test below gets 0 for the user hive and 1 for the
    // machine hive.
    EXPECT_EQ(tree.getSource(), 2);
    EXPECT_FALSE(tree.exists("\\STALE"));

    const std::string missing = dir.file("none.txt").string();
    EXPECT_EQ(errorOf([&] { tree.loadFromFile(missing.c_str()); }),
              "Błąd otwarcia pliku konfiguracyjnego: " + missing);
    // A folder, a device or a FIFO in the file's place cannot be opened as a
    // configuration file, and the FIFO's open does not wait.
    orvalis::test::FifoWatchdog fifo(dir.file("fifo.txt"));
    for (const std::string &notFile : {dir.path().string(), std::string("/dev/zero"), fifo.path().string()})
        EXPECT_EQ(errorOf([&] { tree.loadFromFile(notFile.c_str()); }),
                  "Błąd otwarcia pliku konfiguracyjnego: " + notFile);
    EXPECT_FALSE(fifo.fired());
}

TEST(UniversalConfMgr, HomeIsExpandedInFileNames) {
    orvalis::test::TempDir dir;
    const char *saved = std::getenv("HOME");
    // Copied before setenv, which may invalidate the pointer; afterwards the pointer just tells
    // whether HOME was set.
    const std::string savedHome = saved ? saved : "";
    ::setenv("HOME", dir.path().c_str(), 1);
    UniversalConfMgr tree;
    tree.setData("\\V", 3);
    // The tilde is replaced when the file is saved, so the file lands in the temporary folder that
    // HOME names at this moment.
    tree.saveToFile("~/opts.txt");
    if (saved) ::setenv("HOME", savedHome.c_str(), 1);
    EXPECT_EQ(readFile(dir.file("opts.txt")), "\\V[l] = 3\n");
}

TEST(UniversalConfMgr, FileRoundTripRestoresEveryValue) {
    orvalis::test::TempDir dir;
    const std::string file = dir.file("o.txt").string();
    UniversalConfMgr tree;
    // Written as a subtraction because 2147483648 does not fit an int, so -2147483648 would have a
    // wider type than the number overload takes.
    tree.setData("\\P\\N\\INT", -2147483647 - 1);
    // Holds UTF-8 text, a #, brackets and apostrophes, which mean nothing special inside the
    // quotes.
    tree.setData("\\P\\N\\TEXT", "za\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87 # [x] = 'y'");
    tree.setData("\\P\\N\\EMPTY", "");
    const std::uint8_t raw[] = {0x00, 0xFF, 0x10};
    // The explicit length lets the value start with a zero byte.
    tree.setData("\\P\\N\\RAW", raw, 3);
    tree.saveToFile(file.c_str());
    // Lines come out sorted by path, not in the order of the calls. Text is quoted even when
    // empty, and bytes are written as upper-case hex pairs.
    EXPECT_EQ(readFile(file),
              "\\P\\N\\EMPTY[s] = \"\"\n\\P\\N\\INT[l] = -2147483648\n\\P\\N\\RAW[b] = 00FF10\n"
              "\\P\\N\\TEXT[s] = \"za\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87 # [x] = 'y'\"\n");
    UniversalConfMgr back;
    back.loadFromFile(file.c_str());
    std::int32_t number = 0;
    std::string text;
    Bytes bytes;
    ASSERT_TRUE(back.getData("\\P\\N\\INT", number));
    EXPECT_EQ(number, -2147483647 - 1);
    ASSERT_TRUE(back.getData("\\P\\N\\TEXT", text));
    EXPECT_EQ(text, "za\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87 # [x] = 'y'");
    ASSERT_TRUE(back.getData("\\P\\N\\RAW", bytes));
    EXPECT_EQ(bytes, Bytes(raw, raw + 3));
}

TEST(UniversalConfMgr, FileSaveRefusesWhatTheLinesCannotCarryAndKeepsTheOldFile) {
    orvalis::test::TempDir dir;
    const std::string file = dir.file("o.txt").string();
    writeFile(file, "\\KEEP[l] = 1\n");
    // The line format has no escapes: a quote would end the text, a line feed would end the line,
    // and a carriage return is dropped on reading. In a path, [ starts the kind.
    const struct {
        const char *path;
        const char *text;
        std::string error;
    } cases[] = {
        {"\\Q", "say \"hi\"", "Niepoprawny tekst wartosci dla sciezki: \\Q"},
        {"\\LF", "a\nb", "Niepoprawny tekst wartosci dla sciezki: \\LF"},
        {"\\CR", "a\rb", "Niepoprawny tekst wartosci dla sciezki: \\CR"},
        {"\\A[B", "x", "Niepoprawna sciezka dla pliku: \\A[B"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        UniversalConfMgr tree;
        tree.setData("\\AAA", 1);  // sorts before the bad node: nothing may be written
        tree.setData(c.path, c.text);
        EXPECT_EQ(errorOf([&] { tree.saveToFile(file.c_str()); }), c.error);
        // The old file is intact after the refusal, since the check covers the whole tree before
        // the file is replaced.
        EXPECT_EQ(readFile(file), "\\KEEP[l] = 1\n");
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);  // no temporary left

    UniversalConfMgr tree;
    tree.setData("\\V", 1);
    // A missing folder is not created; the save fails with the open error.
    const std::string noFolder = dir.file("missing/o.txt").string();
    EXPECT_EQ(errorOf([&] { tree.saveToFile(noFolder.c_str()); }), "Blad otwarcia pliku: " + noFolder);
}

TEST_F(RegistryFixture, RegistryTreeLoadsAndListsItsChildren) {
    RegistryKey key, sub;
    ASSERT_EQ(RegistryKey::create(RegistryHive::CurrentUser, "Software\\Test", key), 0);
    ASSERT_EQ(key.setValue("a", registryString("tekst")), 0);
    // The registry holds 32 unsigned bits and the tree a signed number, so 0xFFFFFFFE is read back
    // as -2.
    ASSERT_EQ(key.setValue("B", registryDword(0xFFFFFFFEu)), 0);
    ASSERT_EQ(key.setValue("m", registryMultiString({"x", "y"})), 0);
    ASSERT_EQ(RegistryKey::create(RegistryHive::CurrentUser, "Software\\Test\\S", sub), 0);
    ASSERT_EQ(sub.setValue("v", registryDword(7)), 0);
    RegistryKey empty;
    ASSERT_EQ(RegistryKey::create(RegistryHive::CurrentUser, "Software\\Test\\E", empty), 0);

    UniversalConfMgr tree;
    // The second argument chooses the hive: false is the current user, true the local machine. A
    // leading backslash in the path is accepted, and 0 means success.
    ASSERT_EQ(tree.loadFromRegistry("\\Software\\Test", false), 0);
    EXPECT_EQ(tree.getSource(), 0);
    std::string text;
    std::int32_t number = 0;
    EXPECT_TRUE(tree.getData("\\A", text));
    EXPECT_EQ(text, "tekst");
    EXPECT_TRUE(tree.getData("\\b", number));
    EXPECT_EQ(number, -2);
    EXPECT_TRUE(tree.getData("\\s\\V", number));
    EXPECT_EQ(number, 7);
    EXPECT_FALSE(tree.getData("\\S\\", text));  // a directory
    // A multi-string has no supported kind.
    EXPECT_EQ(errorOf([&] { tree.getData("\\M", text, true); }), "getData( string ): niezgodny typ: \\M");

    std::vector<std::string> names;
    UniversalConfMgr::Cursor cursor;
    // The usual walk: findFirst places the cursor on the first match, next moves on, and atEnd
    // stops the loop. Just the direct children of the path are listed, so \S\V does not appear.
    for (bool ok = tree.findFirst(cursor, "\\", UniversalConfMgr::UCM_DIR); ok && !cursor.atEnd; cursor.next()) {
        std::string name, path;
        std::int32_t kind = 0;
        cursor.get(&path, &name, &kind);
        EXPECT_EQ(kind, UniversalConfMgr::UCM_DIR);
        // The name of a directory includes its closing backslash, so parent path and name joined
        // give the full path.
        EXPECT_EQ(path, "\\" + name);
        names.push_back(name);
    }
    // Sorted by name, although S was created before E.
    EXPECT_EQ(names, (std::vector<std::string>{"E\\", "S\\"}));
    names.clear();
    for (bool ok = tree.findFirst(cursor, "\\", 14); ok && !cursor.atEnd; cursor.next()) {
        std::string name;
        // Null is passed for the parts the caller does not want.
        cursor.get(nullptr, &name, nullptr);
        names.push_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B"}));  // M is skipped
    // The only value under \S is a number, so a search for strings finds nothing and leaves the
    // cursor at its end.
    EXPECT_FALSE(tree.findFirst(cursor, "\\S\\", UniversalConfMgr::UCM_STRING));
    EXPECT_TRUE(cursor.atEnd);
    EXPECT_FALSE(tree.findFirst(cursor, "\\Z\\", 15));

    const std::string file = (root_.path() / "o.txt").string();
    // The node of unsupported kind blocks the whole save, so no file appears. saveToRegistry
    // refuses the same tree.
    EXPECT_EQ(errorOf([&] { tree.saveToFile(file.c_str()); }), "Niepoprawny typ wezla dla sciezki: \\M");
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(errorOf([&] { tree.saveToRegistry("Software\\Copy", false); }), "Niepoprawny typ wezla");

    // A missing key is reported by return code and not by an exception. The tree is emptied all
    // the same and its source switches to the machine hive.
    EXPECT_EQ(tree.loadFromRegistry("Software\\Missing", true), kRegistryNotFound);
    EXPECT_EQ(kRegistryNotFound, 2);  // ERROR_FILE_NOT_FOUND
    EXPECT_EQ(tree.getSource(), 1);
    EXPECT_FALSE(tree.exists("\\A"));
    EXPECT_EQ(errorOf([&] { tree.loadFromRegistry(nullptr, true); }), "Parametr regPath nie może być NULL");
    EXPECT_EQ(errorOf([&] { tree.saveToRegistry(nullptr, true); }), "Parametr regPath nie może być NULL");
}

TEST_F(RegistryFixture, RegistryValueNamesOfTheBufferSizeAreRefused) {
    RegistryKey key;
    ASSERT_EQ(RegistryKey::create(RegistryHive::LocalMachine, "Software\\Long", key), 0);
    // A value name of 260 characters makes the whole load throw; it is neither cut nor skipped.
    ASSERT_EQ(key.setValue(std::string(260, 'n'), registryDword(1)), 0);
    UniversalConfMgr tree;
    EXPECT_EQ(errorOf([&] { tree.loadFromRegistry("Software\\Long", true); }), "RegEnumValue");
}

TEST_F(RegistryFixture, RegistrySaveAppliesRemovalsThenWritesEveryNode) {
    const char *base = "Software\\Quenzel\\Orvalis\\3.9";
    UniversalConfMgr tree;
    tree.setData("\\PROFILE\\X\\TYPE", 5);
    tree.setData("\\PROFILE\\X\\SERVERS\\S1\\URL", "http://x");
    tree.setData("\\PROFILE\\Y\\NAME", "y");
    tree.setData("\\TOP", "\x01\x02", 2);
    // Creates the keys in between as needed: URL ends up four levels below the base key.
    tree.saveToRegistry(base, true);

    RegistryKey key;
    RegistryValue value;
    ASSERT_EQ(RegistryKey::open(RegistryHive::LocalMachine, std::string(base) + "\\PROFILE\\Y", key), 0);
    ASSERT_EQ(key.queryValue("NAME", value), 0);
    EXPECT_EQ(value, (RegistryValue{kRegString, {'y'}}));  // no terminating zero
    ASSERT_EQ(RegistryKey::open(RegistryHive::LocalMachine, base, key), 0);
    ASSERT_EQ(key.queryValue("TOP", value), 0);
    EXPECT_EQ(value, (RegistryValue{kRegBinary, {1, 2}}));

    // A fresh object, so what it returns can have come only from the registry.
    UniversalConfMgr again;
    ASSERT_EQ(again.loadFromRegistry(base, true), 0);
    std::string text;
    ASSERT_TRUE(again.getData("\\profile\\y\\name", text));
    EXPECT_EQ(text, "y");
    again.remove("\\PROFILE\\X\\");
    again.remove("\\TOP");
    // Neither this directory nor the value in the next line exists. Removing what is absent must
    // not make the save fail.
    again.remove("\\PROFILE\\ABSENT\\");
    again.remove("\\PROFILE\\Y\\ABSENT");
    again.setData("\\PROFILE\\Z\\TYPE", 1);
    again.saveToRegistry(base, true);
    // The whole key is gone, including SERVERS\S1 beneath it.
    EXPECT_EQ(RegistryKey::open(RegistryHive::LocalMachine, std::string(base) + "\\PROFILE\\X", key),
              kRegistryNotFound);
    ASSERT_EQ(RegistryKey::open(RegistryHive::LocalMachine, base, key), 0);
    EXPECT_EQ(key.queryValue("TOP", value), kRegistryNotFound);

    UniversalConfMgr third;
    ASSERT_EQ(third.loadFromRegistry(base, true), 0);
    std::int32_t number = 0;
    EXPECT_TRUE(third.getData("\\PROFILE\\Z\\TYPE", number));
    // \PROFILE\Y was untouched by the removal of an absent value in it, and was written back with
    // the rest of the tree.
    EXPECT_TRUE(third.exists("\\PROFILE\\Y\\"));
    EXPECT_FALSE(third.exists("\\PROFILE\\X\\"));

    UniversalConfMgr bad;
    // remove accepts the bare backslash, but the save refuses it, so this path cannot be used to
    // delete the base key itself.
    bad.remove("\\");
    EXPECT_EQ(errorOf([&] { bad.saveToRegistry("Software", true); }), "Niepoprawna sciezka");
}

// Run by the next test in a process of its own.
TEST_F(RegistryFixture, ChildReadsTheSavedTree) {
    // The variable is the switch: an ordinary run of the whole suite skips this test. When it is
    // set, its value replaces the empty registry root that SetUp has just installed with the
    // parent's root.
    const char *root = std::getenv("UCM_CHILD_ROOT");
    if (!root) GTEST_SKIP() << "started by SecondProcessReadsTheSavedTree";
    ::setenv("ORVALIS_REGISTRY_ROOT", root, 1);
    UniversalConfMgr tree;
    ASSERT_EQ(tree.loadFromRegistry("Software\\Shared", false), 0);
    std::string text;
    std::int32_t number = 0;
    ASSERT_TRUE(tree.getData("\\P\\NAME", text));
    ASSERT_TRUE(tree.getData("\\P\\COUNT", number));
    // This line is the result the parent looks for: the text, the number, and 1 or 0 for whether
    // \OLD still exists.
    std::printf("child:%s:%d:%d\n", text.c_str(), number, tree.exists("\\OLD\\") ? 1 : 0);
}

TEST_F(RegistryFixture, SecondProcessReadsTheSavedTree) {
    RegistryKey key;
    // Created directly in the registry with a nested key, so the removal has to delete a key that
    // has children.
    ASSERT_EQ(RegistryKey::create(RegistryHive::CurrentUser, "Software\\Shared\\OLD\\DEEP", key), 0);
    UniversalConfMgr tree;
    ASSERT_EQ(tree.loadFromRegistry("Software\\Shared", false), 0);
    tree.remove("\\OLD\\");
    tree.setData("\\P\\NAME", "zażółć");
    tree.setData("\\P\\COUNT", 42);
    tree.saveToRegistry("Software\\Shared", false);

    ::setenv("UCM_CHILD_ROOT", root_.path().c_str(), 1);
    // /proc/self/exe is this test program itself, and the filter limits the second run to the
    // child test.
    const auto result = orvalis::test::runCommand(
        {"/proc/self/exe", "--gtest_filter=RegistryFixture.ChildReadsTheSavedTree"});
    ::unsetenv("UCM_CHILD_ROOT");
    ASSERT_TRUE(result.ok()) << result.out << result.err;
    // A skipped test also ends with exit status 0, so this line, not the status above, proves that
    // the child read the tree. Its final 0 shows that \OLD is gone.
    EXPECT_NE(result.out.find("child:zażółć:42:0\n"), std::string::npos) << result.out;
}

}  // namespace
