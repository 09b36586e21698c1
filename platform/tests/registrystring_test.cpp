/*
 * Checks two bounded registry string readers against registry data kept in a temporary folder. The
 * fixture points the environment at that folder before each test and writes values through
 * RegistryKey; the tests read them back through readRegistryString and readClassesRootString.
 * Steps within a test build on each other, since a value once written stays for the reads after
 * it.
 */
#include "registry/registrystring.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "testsupport/tempdir.h"

using namespace orvalis::platform;

namespace {

class RegistryStringTest : public testing::Test {
protected:
    void SetUp() override {
        ::setenv("ORVALIS_REGISTRY_ROOT", root.path().c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", root.path().c_str(), 1);
    }
    // A failed ASSERT_EQ leaves only this helper; the calling test records the failure and goes
    // on.
    void set(RegistryHive hive, const std::string &key, const std::string &name, const RegistryValue &value) {
        RegistryKey k;
        ASSERT_EQ(RegistryKey::create(hive, key, k), 0);
        ASSERT_EQ(k.setValue(name, value), 0);
    }
    // gtest builds a new fixture for each test, so each gets its own TempDir.
    orvalis::test::TempDir root;
};

TEST_F(RegistryStringTest, BoundAndType) {
    std::string out = "kept";
    EXPECT_FALSE(readRegistryString(RegistryHive::LocalMachine, "K", "V", 16, out));
    set(RegistryHive::LocalMachine, "K", "V", registryString("abc"));
    EXPECT_TRUE(readRegistryString(RegistryHive::LocalMachine, "K", "V", 4, out));  // three bytes and the zero
    EXPECT_EQ(out, "abc");
    EXPECT_FALSE(readRegistryString(RegistryHive::LocalMachine, "K", "V", 3, out));
    set(RegistryHive::LocalMachine, "K", "D", registryDword(7));
    EXPECT_FALSE(readRegistryString(RegistryHive::LocalMachine, "K", "D", 16, out));
    set(RegistryHive::LocalMachine, "K", "E", registryString("%HOME%", kRegExpandString));
    EXPECT_FALSE(readRegistryString(RegistryHive::LocalMachine, "K", "E", 16, out));  // REG_SZ only
}

TEST_F(RegistryStringTest, ClassesRootUserBeforeMachine) {
    std::string type;
    EXPECT_FALSE(readClassesRootString(".pdf", "Content Type", 256, type));
    set(RegistryHive::LocalMachine, "Software\\Classes\\.pdf", "Content Type", registryString("application/machine"));
    EXPECT_TRUE(readClassesRootString(".pdf", "Content Type", 256, type));
    EXPECT_EQ(type, "application/machine");
    set(RegistryHive::CurrentUser, "Software\\Classes\\.pdf", "Content Type", registryString("application/user"));
    // The machine value is still in place, so this shows that the user hive wins.
    EXPECT_TRUE(readClassesRootString(".pdf", "Content Type", 256, type));
    EXPECT_EQ(type, "application/user");
}

}  // namespace
