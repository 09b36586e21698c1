/*
 * Drives the registry through its calls and compares the outcome with the text of the hive files
 * behind it. The fixture sends hive files to `root` and lock files to `runtime`, so a listing of
 * `root` shows what a change left there. Tests either write through RegistryKey and read the file,
 * or plant a file by hand and read it through RegistryKey. An open key holds no snapshot: it sees
 * the deletion of its key and changes made through other objects. Results are errno values or
 * registry codes, with 0 for success.
 */
#include "registry/registry.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "registry/hivefile.h"
#include "testsupport/fifo_watchdog.h"
#include "testsupport/not_regular_file.h"
#include "testsupport/tempdir.h"

namespace {

using namespace orvalis::platform;
using orvalis::test::TempDir;

constexpr auto kUser = RegistryHive::CurrentUser;
constexpr auto kMachine = RegistryHive::LocalMachine;

class RegistryTest : public testing::Test {
protected:
    void SetUp() override {
        ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
        ::setenv("ORVALIS_REGISTRY_ROOT", root.path().c_str(), 1);
    }
    // Runs before the temporary folders are destroyed, so no later code finds the variable naming
    // a removed folder. XDG_RUNTIME_DIR is set anew by the next SetUp.
    void TearDown() override { ::unsetenv("ORVALIS_REGISTRY_ROOT"); }

    std::string fileText(const char *name) const {
        // Binary mode keeps the bytes as they are, which the comparisons of whole lines and sizes
        // rely on.
        std::ifstream in(root.file(name), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void writeFile(const char *name, const std::string &text) const {
        std::ofstream(root.file(name), std::ios::binary) << text;
    }
    std::vector<std::string> filesInRoot() const {
        // Goes through subfolders too, so a stray temporary or lock file shows. The iterator
        // promises no order, so a comparison with a fixed list suits a single expected name.
        std::vector<std::string> names;
        for (const auto &e : std::filesystem::recursive_directory_iterator(root.path()))
            names.push_back(e.path().lexically_relative(root.path()).string());
        return names;
    }

    TempDir runtime, root;
};

// Builds values the typed helpers would not make, such as a string without its closing zero. Bytes
// with zeros inside must come as a std::string of explicit length, as a plain literal would end at
// the first zero.
RegistryValue raw(std::uint32_t type, std::string bytes) {
    return RegistryValue{type, std::vector<std::uint8_t>(bytes.begin(), bytes.end())};
}

// Every value comes back byte for byte, from a hive file in the typed form
// where the data has one, also after the file is read by a fresh parse.
TEST_F(RegistryTest, ValuesComeBackExactlyFromAReadableFile) {
    // A typed form is used only where it gives back the exact bytes; other data is written as
    // hex(type). A string "abc" without its closing zero becomes hex(1):616263, since sz:"abc"
    // would read back one byte longer, and a two-byte DWORD becomes hex(4):6162. In quoted text
    // the UTF-8 bytes stay as they are, while the tab turns into \x09.
    const struct {
        const char *name;
        RegistryValue value;
        const char *line;  // in the file
    } cases[] = {
        {"Text", registryString("c:\\dir \"q\" \xC4\x85\t"), "\"Text\" = sz:\"c:\\\\dir \\\"q\\\" \xC4\x85\\x09\""},
        {"Empty", registryString(""), "\"Empty\" = sz:\"\""},
        {"Expand", registryString("%HOME%/x", kRegExpandString), "\"Expand\" = expand_sz:\"%HOME%/x\""},
        {"List", registryMultiString({"one", "t,w\"o"}), "\"List\" = multi_sz:\"one\", \"t,w\\\"o\""},
        {"NoTexts", registryMultiString({}), "\"NoTexts\" = multi_sz:"},
        {"Count", registryDword(0x12c), "\"Count\" = dword:0x0000012c"},
        {"Big", registryQword(0x100000000ULL), "\"Big\" = qword:0x0000000100000000"},
        {"Blob", registryBinary("\x0a\xff", 2), "\"Blob\" = binary:0aff"},
        {"", registryBinary(nullptr, 0), "\"\" = binary:"},
        {"BigEndian", raw(kRegDwordBigEndian, std::string("\0\0\1\0", 4)), "\"BigEndian\" = hex(5):00000100"},
        {"NoNul", raw(kRegString, "abc"), "\"NoNul\" = hex(1):616263"},
        {"InnerNul", raw(kRegString, std::string("a\0b\0", 4)), "\"InnerNul\" = hex(1):61006200"},
        {"ShortDword", raw(kRegDword, "ab"), "\"ShortDword\" = hex(4):6162"},
        {"EmptyTextInList", raw(kRegMultiString, std::string("a\0\0\0", 4)), "\"EmptyTextInList\" = hex(7):61000000"},
        {"\x01name\\", registryDword(1), "\"\\x01name\\\\\" = dword:0x00000001"},
    };
    RegistryKey key;
    ASSERT_EQ(RegistryKey::create(kUser, "Software\\Vendor", key), 0);
    // The values all go into one key before any is checked, so each also has to survive the writes
    // of those after it.
    for (const auto &c : cases) ASSERT_EQ(key.setValue(c.name, c.value), 0) << c.name;

    const std::string text = fileText("user.registry");
    // rfind with position 0 can match only at the start, so this asks whether the text begins with
    // the header.
    EXPECT_EQ(text.rfind("# Orvalis registry hive HKEY_CURRENT_USER\n", 0), 0u) << text;
    EXPECT_NE(text.find("\n[Software\\Vendor]\n"), std::string::npos) << text;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The added line end keeps a longer line that merely starts with the expected text from
        // passing.
        EXPECT_NE(text.find(std::string(c.line) + "\n"), std::string::npos) << text;
        RegistryValue back;
        ASSERT_EQ(key.queryValue(c.name, back), 0);
        EXPECT_EQ(back, c.value);
    }
    hive::Key parsed;
    std::vector<std::size_t> unread;
    hive::parseHive(text, parsed, &unread);
    EXPECT_TRUE(unread.empty());
    // Parsing and formatting must give the same text, so rewriting a hive does not alter the parts
    // nobody changed.
    EXPECT_EQ(hive::formatHive(parsed, "Orvalis registry hive HKEY_CURRENT_USER"), text);
}

// Names compare without regard to case and keep their first spelling;
// enumeration goes in creation order and ends with kRegistryNoMoreItems.
TEST_F(RegistryTest, NamesIgnoreCaseAndEnumerateInCreationOrder) {
    RegistryKey key, again;
    // "B" is made before "a", so an enumeration sorted by name would give the wrong order below.
    // The next call finds the existing parents under another spelling and must not make a second
    // pair.
    ASSERT_EQ(RegistryKey::create(kMachine, "SOFTWARE\\Quenzel\\B", key), 0);
    ASSERT_EQ(RegistryKey::create(kMachine, "software\\quenzel\\a", key), 0);
    ASSERT_EQ(RegistryKey::open(kMachine, "Software\\QUENZEL", key), 0);
    ASSERT_EQ(key.setValue("Zeta", registryDword(1)), 0);
    ASSERT_EQ(key.setValue("alpha", registryDword(2)), 0);
    ASSERT_EQ(key.setValue("ZETA", registryDword(3)), 0);  // replaces Zeta, keeps its name

    std::string name;
    std::uint32_t type = 0;
    // Indexes start at 0, and the first one past the end gives kRegistryNoMoreItems, which is how
    // a caller's loop ends.
    ASSERT_EQ(key.enumSubkey(0, name), 0);
    EXPECT_EQ(name, "B");
    ASSERT_EQ(key.enumSubkey(1, name), 0);
    EXPECT_EQ(name, "a");
    EXPECT_EQ(key.enumSubkey(2, name), kRegistryNoMoreItems);
    ASSERT_EQ(key.enumValue(0, name, type), 0);
    EXPECT_EQ(name, "Zeta");
    EXPECT_EQ(type, kRegDword);
    ASSERT_EQ(key.enumValue(1, name, type), 0);
    EXPECT_EQ(name, "alpha");
    EXPECT_EQ(key.enumValue(2, name, type), kRegistryNoMoreItems);
    RegistryValue v;
    ASSERT_EQ(key.queryValue("zeta", v), 0);
    // The value set as "ZETA" is found under a third spelling, and the enumeration above still
    // showed two values, so it replaced the first.
    EXPECT_EQ(v, registryDword(3));
    EXPECT_NE(fileText("machine.registry").find("[SOFTWARE\\Quenzel\\B]"), std::string::npos);
    // The two hives are apart.
    EXPECT_EQ(RegistryKey::open(kUser, "Software\\Quenzel", again), kRegistryNotFound);
}

TEST_F(RegistryTest, KeysAreCreatedWithParentsAndDeletedOnlyWithoutSubkeys) {
    RegistryKey key, leaf;
    EXPECT_EQ(RegistryKey::open(kUser, "A", key), kRegistryNotFound);
    EXPECT_EQ(RegistryKey::remove(kUser, "A"), kRegistryNotFound);
    ASSERT_EQ(RegistryKey::create(kUser, "A\\B\\C", leaf), 0);
    ASSERT_EQ(RegistryKey::open(kUser, "a\\b", key), 0);
    // path() gives the spelling used to open the key, not the "A\B" it was created with.
    EXPECT_EQ(key.path(), "a\\b");
    ASSERT_EQ(leaf.setValue("v", registryDword(7)), 0);

    // remove() takes a key only when it has no subkeys; its values do not stand in the way, as the
    // removal of C with its value "v" shows below.
    EXPECT_EQ(RegistryKey::remove(kUser, "A\\B"), kRegistryNotEmpty);
    EXPECT_EQ(RegistryKey::remove(kUser, ""), kRegistryBadName);
    ASSERT_EQ(RegistryKey::remove(kUser, "A\\B\\C"), 0);
    // The open key of a deleted key reports it gone.
    RegistryValue v;
    EXPECT_EQ(leaf.queryValue("v", v), kRegistryNotFound);
    // Setting a value through the old object must not bring the deleted key back; the enumeration
    // below finds no subkey.
    EXPECT_EQ(leaf.setValue("v", registryDword(8)), kRegistryNotFound);
    EXPECT_EQ(leaf.deleteValue("v"), kRegistryNotFound);
    std::string name;
    EXPECT_EQ(key.enumSubkey(0, name), kRegistryNoMoreItems);
    ASSERT_EQ(RegistryKey::remove(kUser, "A\\B"), 0);

    ASSERT_EQ(RegistryKey::create(kUser, "", key), 0);  // the root key holds values too
    ASSERT_EQ(key.setValue("top", registryString("x")), 0);
    EXPECT_EQ(key.deleteValue("missing"), kRegistryNotFound);
    ASSERT_EQ(key.deleteValue("TOP"), 0);
    EXPECT_EQ(key.queryValue("top", v), kRegistryNotFound);
    // An object never opened or created belongs to no hive and answers EBADF.
    EXPECT_EQ(RegistryKey().queryValue("x", v), EBADF);
}

TEST_F(RegistryTest, RemoveTreeDeletesAKeyWithItsSubkeys) {
    RegistryKey key, sibling;
    ASSERT_EQ(RegistryKey::create(kUser, "A\\B\\C\\D", key), 0);
    ASSERT_EQ(key.setValue("v", registryDword(1)), 0);
    // "A\Bx" starts with the same text as "A\B" but is a sibling, so a removal that compared path
    // texts instead of whole names would take it along.
    ASSERT_EQ(RegistryKey::create(kUser, "A\\Bx", sibling), 0);
    EXPECT_EQ(RegistryKey::removeTree(kUser, "a\\b"), 0);
    EXPECT_EQ(RegistryKey::open(kUser, "A\\B", key), kRegistryNotFound);
    EXPECT_EQ(RegistryKey::open(kUser, "A\\Bx", sibling), 0);
    EXPECT_EQ(RegistryKey::removeTree(kUser, "A\\B"), kRegistryNotFound);
    EXPECT_EQ(RegistryKey::removeTree(kUser, ""), kRegistryBadName);
}

// Key names are names in the hive file, never paths: "..", "/" and absolute
// forms make keys of those names, and nothing is written beside the hives.
TEST_F(RegistryTest, KeyNamesNeverLeaveTheHiveFile) {
    RegistryKey key;
    for (const char *path : {"..\\..\\escape", "/etc/passwd", "../x", "\\\\lead\\\\trail\\"}) {
        SCOPED_TRACE(path);
        ASSERT_EQ(RegistryKey::create(kUser, path, key), 0);
        ASSERT_EQ(key.setValue("v", registryDword(1)), 0);
    }
    // The object still holds the key from the last round. Its path has two leading backslashes,
    // two in the middle and one at the end, and what remains is the two names.
    EXPECT_EQ(key.path(), "lead\\trail");  // empty names are dropped
    ASSERT_EQ(RegistryKey::open(kUser, "..\\..\\escape", key), 0);
    EXPECT_EQ(filesInRoot(), std::vector<std::string>{"user.registry"});
    struct stat st;
    ASSERT_EQ(::stat(root.file("user.registry").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A name of 256 bytes is refused, and one of 255 is accepted further down.
    EXPECT_EQ(RegistryKey::create(kUser, std::string(256, 'k'), key), kRegistryBadName);
    // The explicit length 3 carries the zero byte into the name; without it the call would see a
    // plain "a".
    EXPECT_EQ(RegistryKey::create(kUser, std::string("a\0b", 3), key), kRegistryBadName);
    std::string deep;
    // Makes 513 levels, past the depth accepted. The backslash at the end adds none, since empty
    // names are dropped.
    for (int i = 0; i < 513; ++i) deep += "d\\";
    EXPECT_EQ(RegistryKey::create(kUser, deep, key), kRegistryBadName);
    ASSERT_EQ(RegistryKey::create(kUser, std::string(255, 'k'), key), 0);
    EXPECT_EQ(key.setValue(std::string(16384, 'v'), registryDword(1)), kRegistryBadName);
}

// A line not in the hive form is reported, the rest of the hive is read,
// and the line stays in the file as it stood when the hive is written.
TEST_F(RegistryTest, LinesNotInTheHiveFormAreReportedAndKept) {
    // `keyLine` marks a line that was to open a key. With such a line the values under it have no
    // known key, so they go unread as well.
    const struct {
        const char *line;
        bool keyLine;
    } broken[] = {
        {"garbage", false},
        {"[Key", true},
        {"[A\\\\B]", true},
        {"[A\\]", true},
        {"[%zz]", true},
        {"[%00]", true},
        {"\"v\" dword:0x1", false},
        {"\"v\" = dword:1", false},
        {"\"v\"=dword:00000005", false},  // as a .reg file writes it
        {"\"v\" = dword:0x123456789", false},
        {"\"v\" = qword:0x", false},
        {"\"v\" = sz:unquoted", false},
        {"\"v\" = sz:\"open", false},
        {"\"v\" = sz:\"x\" trailing", false},
        {"\"v\" = sz:\"bad \\q escape\"", false},
        {"\"v\" = multi_sz:\"a\",", false},
        {"\"v\" = multi_sz:\"a\" \"b\"", false},
        {"\"v\" = binary:abc", false},
        {"\"v\" = binary:zz", false},
        {"\"v\" = hex(4294967296):00", false},
        {"\"v\" = hex(x):00", false},
        {"\"v\" = text:\"x\"", false},
        {"\"v = sz:\"x\"", false},
    };
    for (const auto &b : broken) {
        SCOPED_TRACE(b.line);
        // Under a key line not read, its value lines are not read either.
        writeFile("user.registry", std::string("\"before\" = dword:0x00000001\n[K]\n") + b.line +
                                       "\n\"v\" = dword:0x00000002\n[Other]\n\"after\" = dword:0x00000003\n");
        const std::vector<std::size_t> expected =
            b.keyLine ? std::vector<std::size_t>{3, 4} : std::vector<std::size_t>{3};
        std::vector<std::size_t> lines;
        ASSERT_EQ(registryUnreadLines(kUser, lines), 0);
        EXPECT_EQ(lines, expected);
        RegistryKey key, other;
        RegistryValue v;
        ASSERT_EQ(RegistryKey::open(kUser, "", key), 0);
        ASSERT_EQ(key.queryValue("before", v), 0);
        EXPECT_EQ(v, registryDword(1));
        ASSERT_EQ(RegistryKey::open(kUser, "Other", other), 0);
        ASSERT_EQ(other.queryValue("after", v), 0);
        EXPECT_EQ(v, registryDword(3));
        ASSERT_EQ(RegistryKey::open(kUser, "K", key), 0);
        EXPECT_EQ(key.queryValue("v", v), b.keyLine ? kRegistryNotFound : 0);
        EXPECT_EQ(RegistryKey::open(kUser, "A", key), kRegistryNotFound);  // nothing of a bad key line made

        // Two writes: the lines are kept as they stood, once, and still not read.
        ASSERT_EQ(other.setValue("new", registryDword(4)), 0);
        const std::string once = fileText("user.registry");
        // The line end on both sides asks for the whole line, not for a part of a longer one.
        EXPECT_NE(once.find(std::string("\n") + b.line + "\n"), std::string::npos) << once;
        if (b.keyLine) {
            // The kept key line must still have its value line right below it. Parted from it, the
            // value would be read into some other key at the next load.
            EXPECT_NE(once.find(std::string(b.line) + "\n\"v\" = dword:0x00000002\n"), std::string::npos);
        }
        ASSERT_EQ(other.setValue("new", registryDword(5)), 0);
        std::string twice = fileText("user.registry");
        // 4 and 5 both take eight digits as a dword, so equal sizes mean the second write doubled
        // no kept line and dropped none.
        EXPECT_EQ(twice.size(), once.size());
        ASSERT_EQ(registryUnreadLines(kUser, lines), 0);
        // Only the number of lines is compared, because writing the hive may place them elsewhere
        // in the file.
        EXPECT_EQ(lines.size(), expected.size());
        ASSERT_EQ(other.queryValue("new", v), 0);
        EXPECT_EQ(v, registryDword(5));
        ASSERT_EQ(RegistryKey::open(kUser, "", key), 0);
        ASSERT_EQ(key.queryValue("before", v), 0);
    }
    // Comments, blank lines, CR LF and blanks around the parts are fine.
    writeFile("user.registry", "# c\r\n\r\n  \"r\"=dword:0x5  \r\n[ K ]\r\n\t\"v\" =  multi_sz: \"a\" ,\"b\"\r\n");
    RegistryKey key;
    RegistryValue v;
    // Starts with an old entry to show that the call clears the list when there is nothing to
    // report.
    std::vector<std::size_t> lines{9};
    ASSERT_EQ(registryUnreadLines(kUser, lines), 0);
    EXPECT_TRUE(lines.empty());
    ASSERT_EQ(RegistryKey::open(kUser, "", key), 0);
    ASSERT_EQ(key.queryValue("r", v), 0);
    EXPECT_EQ(v, registryDword(5));
    // Blanks inside the brackets belong to the name, so this key is " K " and not "K"; blanks
    // around the parts of a value line are dropped.
    ASSERT_EQ(RegistryKey::open(kUser, " K ", key), 0);
    ASSERT_EQ(key.queryValue("v", v), 0);
    EXPECT_EQ(v, registryMultiString({"a", "b"}));
    EXPECT_EQ(registryUnreadText("/h/user.registry", {5}),
              "registry hive /h/user.registry: line 5 not read (not in the hive form, or under a key line that is "
              "not); left in the file unchanged");
}

// Processes changing one hive at once lose none of each other's changes.
TEST_F(RegistryTest, ChangesOfProcessesAreSerialised) {
    constexpr int kChildren = 3, kRounds = 40;
    std::vector<pid_t> children;
    // The last round, with c equal to kChildren, forks nothing: this process takes the part of the
    // fourth writer while the children run.
    for (int c = 0; c <= kChildren; ++c) {
        // The 0 for the last round sends this process down the same path as a child; the test on c
        // below keeps it from leaving through _exit.
        const pid_t pid = c < kChildren ? ::fork() : 0;
        ASSERT_GE(pid, 0);
        if (pid > 0) {
            children.push_back(pid);
            continue;
        }
        RegistryKey key;
        // The writers use separate keys but share one hive file. A change built on an older
        // reading of the file would wipe out what the others had stored in between.
        bool ok = RegistryKey::create(kUser, "Shared\\P" + std::to_string(c), key) == 0;
        for (int i = 0; ok && i < kRounds; ++i) ok = key.setValue("v" + std::to_string(i), registryDword(i)) == 0;
        // _exit passes over the fixture's destructors, so a child does not remove the temporary
        // folders the others still use.
        if (c < kChildren) ::_exit(ok ? 0 : 1);
        EXPECT_TRUE(ok);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (int c = 0; c <= kChildren; ++c) {
        RegistryKey key;
        ASSERT_EQ(RegistryKey::open(kUser, "Shared\\P" + std::to_string(c), key), 0);
        std::string name;
        std::uint32_t type;
        // Index 39 exists and index 40 does not, so the key holds exactly the 40 values its writer
        // stored.
        EXPECT_EQ(key.enumValue(kRounds - 1, name, type), 0);
        EXPECT_EQ(key.enumValue(kRounds, name, type), kRegistryNoMoreItems);
    }
    EXPECT_EQ(filesInRoot(), std::vector<std::string>{"user.registry"});  // no temporary file left
}

TEST_F(RegistryTest, HiveFilesWithoutARootFollowTheSystemAndUserFolders) {
    ::unsetenv("ORVALIS_REGISTRY_ROOT");
    const char *savedHome = std::getenv("HOME");
    const std::string home = savedHome ? savedHome : "";
    ::setenv("XDG_CONFIG_HOME", "/cfg", 1);
    // The machine hive does not follow XDG_CONFIG_HOME; that variable moves the user hive alone.
    EXPECT_EQ(registryHiveFile(kMachine), "/etc/orvalis/registry/machine.registry");
    EXPECT_EQ(registryHiveFile(kUser), "/cfg/orvalis/registry/user.registry");
    ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("HOME", "/home/someone", 1);
    // Without XDG_CONFIG_HOME the user hive falls back to .config under HOME.
    EXPECT_EQ(registryHiveFile(kUser), "/home/someone/.config/orvalis/registry/user.registry");
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("ORVALIS_REGISTRY_ROOT", "/r", 1);
    // The root variable goes before the system and user folders for both hives, and the files lie
    // directly in it, without the orvalis/registry part.
    EXPECT_EQ(registryHiveFile(kMachine), "/r/machine.registry");
    EXPECT_EQ(registryHiveFile(kUser), "/r/user.registry");
}

// Both hives can hold secrets: each written file is its owner's alone,
// under any umask, also where the file had been readable by others.
TEST_F(RegistryTest, HiveFilesAreReadableByTheirOwnerOnly) {
    // With an empty umask nothing else narrows the mode, so the 0600 checked below has to come
    // from the registry code.
    const mode_t saved = ::umask(0);
    const auto store = [](RegistryHive hive, const char *name) {
        RegistryKey key;
        ASSERT_EQ(RegistryKey::create(hive, "Software\\Quenzel\\ORVALIS\\3.9", key), 0);
        ASSERT_EQ(key.setValue(name, registryBinary("tajne", 5)), 0);
    };
    store(kMachine, "StoredPasswordKey");
    // Opens the file to others by hand; the next store must bring it back to 0600 instead of
    // carrying the old mode over.
    ASSERT_EQ(::chmod(root.file("machine.registry").c_str(), 0644), 0);
    store(kMachine, "TsaSecret");
    store(kUser, "TsaSecret");
    ::umask(saved);
    for (const char *file : {"machine.registry", "user.registry"}) {
        SCOPED_TRACE(file);
        struct stat st;
        ASSERT_EQ(::stat(root.file(file).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
}

// The user hive's folders are made when the first change is stored.
TEST_F(RegistryTest, MissingFoldersAreMadeOnTheFirstChange) {
    ::setenv("ORVALIS_REGISTRY_ROOT", root.file("a/b").c_str(), 1);
    RegistryKey key;
    EXPECT_EQ(RegistryKey::open(kUser, "", key), 0);  // an empty hive
    // Two folder levels, a and a/b, are missing until this call.
    ASSERT_EQ(RegistryKey::create(kUser, "K", key), 0);
    EXPECT_TRUE(std::filesystem::is_regular_file(root.file("a/b/user.registry")));
}

// A hive file that is not a regular file (a FIFO nobody writes, a link to
// /dev/zero, a folder) or one past the bound is refused at once, reported
// and left in place; the other hive serves as before.
TEST_F(RegistryTest, AHiveFileThatIsNotARegularFileIsRefusedAtOnce) {
    using orvalis::test::NotRegularFile;
    // Each hive takes the bad place in turn while `other` stays a plain file, which shows that a
    // fault in one does not spread.
    const struct {
        RegistryHive hive, other;
        const char *file, *otherFile;
    } hives[] = {{kUser, kMachine, "user.registry", "machine.registry"},
                 {kMachine, kUser, "machine.registry", "user.registry"}};
    for (const auto &h : hives) {
        // Planted by hand for this round and unlinked at its end, because the next round puts its
        // bad file under this very name.
        writeFile(h.otherFile, "[K]\n\"v\" = dword:0x00000007\n");
        for (const NotRegularFile::Kind kind : NotRegularFile::kKinds) {
            SCOPED_TRACE(std::string(h.file) + " " + NotRegularFile::name(kind));
            const auto start = std::chrono::steady_clock::now();
            NotRegularFile bad(root.file(h.file), kind);
            RegistryKey key;
            std::vector<std::size_t> lines;
            EXPECT_EQ(RegistryKey::open(h.hive, "", key), EINVAL);
            EXPECT_EQ(RegistryKey::create(h.hive, "K", key), EINVAL);
            EXPECT_EQ(RegistryKey::removeTree(h.hive, "K"), EINVAL);
            EXPECT_EQ(registryUnreadLines(h.hive, lines), EINVAL);
            ASSERT_EQ(RegistryKey::open(h.other, "K", key), 0);
            RegistryValue v;
            ASSERT_EQ(key.queryValue("v", v), 0);
            EXPECT_EQ(v, registryDword(7));
            EXPECT_EQ(key.setValue("w", registryDword(8)), 0);
            // The limit is wide, so a slow machine passes, while an open or read that never ends
            // does not.
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
            EXPECT_FALSE(bad.fired());
            // Nothing written in its place.
            const auto type = std::filesystem::symlink_status(bad.path()).type();
            EXPECT_EQ(type, kind == NotRegularFile::Fifo     ? std::filesystem::file_type::fifo
                            : kind == NotRegularFile::Device ? std::filesystem::file_type::symlink
                                                             : std::filesystem::file_type::directory);
        }
        ::unlink(root.file(h.otherFile).c_str());
    }
    // A regular hive file past the bound (sparse) is not read either.
    writeFile("user.registry", "");
    // Extending the file writes no data, so a size one byte past the bound costs next to nothing
    // to make.
    std::filesystem::resize_file(root.file("user.registry"), kRegistryMaxHiveBytes + 1);
    RegistryKey key;
    EXPECT_EQ(RegistryKey::open(kUser, "", key), EFBIG);
    EXPECT_EQ(RegistryKey::create(kUser, "K", key), EFBIG);
    // The refused create must leave the file as it was; a hive rewritten with just the new key
    // would be far smaller.
    EXPECT_EQ(std::filesystem::file_size(root.file("user.registry")), kRegistryMaxHiveBytes + 1);

    // The wording depends on the errno value the registry calls returned above: one text for
    // EINVAL and one for EFBIG. EACCES on the machine hive gives no text.
    EXPECT_EQ(registryUnreadableText("/h/user.registry", EINVAL),
              "registry hive /h/user.registry not read: not a regular file (a FIFO, device or folder in its place); "
              "its keys are not served, nor changed");
    EXPECT_EQ(registryUnreadableText("/h/user.registry", EFBIG),
              "registry hive /h/user.registry not read: larger than 67108864 bytes; its keys are not served, nor "
              "changed");
    EXPECT_EQ(registryUnreadableText("/etc/orvalis/registry/machine.registry", EACCES), "");  // root's alone
}

// A FIFO in place of a hive's lock file does not stall a change either.
TEST_F(RegistryTest, ALockFileThatIsAFifoDoesNotStallAChange) {
    // Builds the name the registry uses for its lock: /r/user.registry gives
    // registry#r#user.registry. This holds up to 255 bytes; a longer name would get a digest as
    // its file name, and the FIFO planted here would not be met.
    std::string lockName = "registry" + registryHiveFile(kUser);
    for (char &c : lockName)
        if (c == '/') c = '#';
    const std::filesystem::path locks = runtime.file("orvalis-locks");
    std::filesystem::create_directory(locks);
    // create_directory follows the umask, and a lock folder that others may write to is refused,
    // so the mode is set to 0700 outright.
    std::filesystem::permissions(locks, std::filesystem::perms::owner_all);
    // The FIFO has to be in place before the first change, which would otherwise make an ordinary
    // lock file there.
    orvalis::test::FifoWatchdog fifo(locks / lockName);
    RegistryKey key;
    EXPECT_EQ(RegistryKey::create(kUser, "K", key), 0);
    EXPECT_EQ(key.setValue("v", registryDword(1)), 0);
    EXPECT_FALSE(fifo.fired());
}

}  // namespace
