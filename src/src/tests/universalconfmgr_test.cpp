#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "registry/registry.h"
#include "src/src/universalconfmgr.h"
#include "testsupport/tempdir.h"

using namespace orvalis::platform;

namespace {

TEST(UniversalConfMgr, LoadsAKeyWithItsSubkeys) {
    orvalis::test::TempDir root;
    ::setenv("ORVALIS_REGISTRY_ROOT", root.path().c_str(), 1);
    RegistryKey key, sub;
    ASSERT_EQ(RegistryKey::create(RegistryHive::CurrentUser, "Software\\Test", key), 0);
    ASSERT_EQ(key.setValue("a", registryString("tekst")), 0);
    ASSERT_EQ(key.setValue("B", registryDword(0xFFFFFFFEu)), 0);
    ASSERT_EQ(key.setValue("m", registryMultiString({"x", "y"})), 0);
    ASSERT_EQ(RegistryKey::create(RegistryHive::CurrentUser, "Software\\Test\\S", sub), 0);
    ASSERT_EQ(sub.setValue("v", registryDword(7)), 0);

    UniversalConfMgr tree;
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
    EXPECT_FALSE(tree.getData("\\A", number));  // a text is no integer
    EXPECT_FALSE(tree.getData("\\M", text));    // a multi-string has no supported kind
    EXPECT_FALSE(tree.getData("\\S\\", text));  // a directory
    try {
        tree.getData("\\A", number, true);
        ADD_FAILURE();
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "getData( long ): niezgodny typ: \\A");
    }
    try {
        tree.getData("\\NONE", text, true);
        ADD_FAILURE();
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "getData(): opcja nie znaleziona: \\NONE");
    }

    EXPECT_EQ(tree.loadFromRegistry("Software\\Missing", true), kRegistryNotFound);
    EXPECT_EQ(tree.getSource(), 1);
    EXPECT_FALSE(tree.getData("\\A", text));  // the tree was emptied
    EXPECT_THROW(tree.loadFromRegistry(nullptr, true), std::runtime_error);
}

}  // namespace
