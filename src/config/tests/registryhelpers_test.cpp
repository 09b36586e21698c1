/*
 * Pins how a registry path is split, how the installation folder is looked up and how data file
 * paths are built. The path parser is driven from a table in a plain test. The other tests share a
 * fixture that points ORVALIS_REGISTRY_ROOT at a temporary folder, so that what they store through
 * RegistryKey is what getInstallDir then reads. The last test also changes XDG_DATA_HOME and HOME
 * for the whole process, and puts back those that were set.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "registry/registry.h"
#include "src/config/registryhelpers.h"
#include "testsupport/tempdir.h"

using orvalis::platform::RegistryHive;
using orvalis::platform::RegistryKey;
using orvalis::test::TempDir;

namespace {

class RegistryHelpers : public testing::Test {
protected:
    void SetUp() override { ::setenv("ORVALIS_REGISTRY_ROOT", root.path().c_str(), 1); }
    // An ASSERT_* returns from this helper alone: when create fails, setValue is skipped but the
    // calling test runs on.
    void setString(RegistryHive hive, const std::string &key, const std::string &name, const std::string &value) {
        RegistryKey k;
        ASSERT_EQ(RegistryKey::create(hive, key, k), 0);
        ASSERT_EQ(k.setValue(name, orvalis::platform::registryString(value)), 0);
    }
    TempDir root;
};

TEST(ParseRegistryPath, Cases) {
    struct Case {
        const char *path;
        bool ok;
        RegistryRoot root;
        const char *key;
        const char *value;
    };
    // The text after the last backslash is the value name and the part between root and value is
    // the key: HKEY_DYN_DATA\A\B\C\D gives A\B\C and D. An empty key, an empty value or an unknown
    // root makes the call fail, yet key and value are still filled in, so they are compared in the
    // failing rows too.
    const Case cases[] = {
        {"\\HKEY_LOCAL_MACHINE\\SOFTWARE\\Firma\\Wartosc", true, RegistryRoot::LocalMachine, "SOFTWARE\\Firma", "Wartosc"},
        {"hkey_current_user\\A\\B", true, RegistryRoot::CurrentUser, "A", "B"},
        {"HKEY_DYN_DATA\\A\\B\\C\\D", true, RegistryRoot::DynData, "A\\B\\C", "D"},
        {"HKEY_LOCAL_MACHINE\\Wartosc", false, RegistryRoot::LocalMachine, "", "Wartosc"},
        {"HKEY_LOCAL_MACHINE\\A\\", false, RegistryRoot::LocalMachine, "A", ""},
        {"HKEY_NOWHERE\\A\\B", false, RegistryRoot::LocalMachine, "A", "B"},
        {"", false, RegistryRoot::LocalMachine, "", ""},
    };
    for (const Case &c : cases) {
        RegistryRoot root = RegistryRoot::LocalMachine;
        std::string key, value;
        EXPECT_EQ(parseRegistryPath(c.path, root, key, value), c.ok) << c.path;
        // In the failing rows the root column is a filler, so it is compared on success alone.
        if (c.ok) {
            EXPECT_EQ(root, c.root) << c.path;
        }
        EXPECT_EQ(key, c.key) << c.path;
        EXPECT_EQ(value, c.value) << c.path;
    }
}

TEST_F(RegistryHelpers, InstallDirMustExist) {
    // Starts non-empty to prove that a failed lookup clears the output.
    std::string dir = "stale";
    EXPECT_FALSE(getInstallDir(dir));
    EXPECT_EQ(dir, "");
    const std::string existing = (root.path() / "inst").string();
    std::filesystem::create_directory(existing);
    setString(RegistryHive::LocalMachine, kEngineRegistryKey, "InstDir", existing);
    EXPECT_TRUE(getInstallDir(dir));
    EXPECT_EQ(dir, existing);
    // The setting stays as it was; the answer changes because the folder has to exist at the time
    // of the call.
    std::filesystem::remove(existing);
    EXPECT_FALSE(getInstallDir(dir));
    setString(RegistryHive::LocalMachine, kEngineRegistryKey, "InstDir", std::string(300, 'a'));  // above 256 bytes
    EXPECT_FALSE(getInstallDir(dir));
}

TEST_F(RegistryHelpers, WriteSeenByAnotherProcess) {
    const pid_t pid = ::fork();
    // The child inherits the environment and so the same registry root. It leaves through _exit,
    // which runs no destructors; a normal exit path could delete the folder the parent still
    // reads.
    if (pid == 0) {
        RegistryKey k;
        const bool ok = RegistryKey::create(RegistryHive::LocalMachine, kEngineRegistryKey, k) == 0 &&
                        k.setValue("InstDir", orvalis::platform::registryString("/")) == 0;
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    std::string dir;
    EXPECT_TRUE(getInstallDir(dir));
    EXPECT_EQ(dir, "/");
}

TEST_F(RegistryHelpers, DataFolderAndPaths) {
    const char *savedXdg = std::getenv("XDG_DATA_HOME");
    // Copied at once, because the pointer from getenv may become invalid with the next setenv.
    // Later the pointer serves as a flag that the variable was set.
    const std::string saved = savedXdg ? savedXdg : "";
    ::setenv("XDG_DATA_HOME", "/data/home", 1);
    std::string folder;
    EXPECT_TRUE(getLocalAppDataDir(folder));
    EXPECT_EQ(folder, "/data/home");

    char buffer[64];
    EXPECT_TRUE(getDataFilePath("orv.cfg", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "/data/home/Orvalis/orv.cfg");
    // A leading backslash does not make the name absolute, and keys/.. cancels out.
    EXPECT_TRUE(getDataFilePath("\\keys/../orv.cfg", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "/data/home/Orvalis/orv.cfg");
    EXPECT_TRUE(getDataFilePath("/etc/./orv.cfg", buffer, sizeof buffer));  // an absolute name stays
    EXPECT_STREQ(buffer, "/etc/orv.cfg");
    // The Ex form tells the failures apart: 0 is success, 2 a name that ends in a slash, 3 a
    // buffer that is too small.
    EXPECT_EQ(getDataFilePathEx("orv.cfg", buffer, sizeof buffer), 0);
    EXPECT_EQ(getDataFilePathEx("keys/", buffer, sizeof buffer), 2);
    EXPECT_FALSE(getDataFilePath("orv.cfg", buffer, 26));  // 26 characters and the zero need 27
    EXPECT_TRUE(getDataFilePath("orv.cfg", buffer, 27));
    EXPECT_EQ(getDataFilePathEx("orv.cfg", buffer, 26), 3);

    ::unsetenv("XDG_DATA_HOME");
    const char *home = std::getenv("HOME");
    const std::string savedHome = home ? home : "";
    ::setenv("HOME", "/home/x", 1);
    // Without XDG_DATA_HOME the folder is derived from HOME.
    EXPECT_TRUE(getLocalAppDataDir(folder));
    EXPECT_EQ(folder, "/home/x/.local/share");
    if (home) ::setenv("HOME", savedHome.c_str(), 1);
    if (savedXdg) ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
}

}  // namespace
