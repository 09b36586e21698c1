/*
 * Checks that two live TempDir objects have different folders, that a new one is empty and that
 * destruction removes nested contents too.
 */
#include "testsupport/tempdir.h"

#include <fstream>

#include <gtest/gtest.h>

namespace orvalis::test {
namespace {

TEST(TempDir, FreshFolderRemovedWithItsContents) {
    // The path is copied out of the block, since the folder is gone only after the objects are
    // destroyed.
    std::filesystem::path kept;
    {
        TempDir dir, other;
        kept = dir.path();
        EXPECT_NE(dir.path(), other.path());
        EXPECT_TRUE(std::filesystem::is_directory(dir.path()));
        EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
        EXPECT_EQ(dir.file("a.txt").parent_path(), dir.path());
        std::ofstream(dir.file("a.txt")) << "x";
        std::filesystem::create_directories(dir.path() / "sub" / "deeper");
        std::ofstream(dir.path() / "sub" / "deeper" / "b.bin") << "y";
    }
    EXPECT_FALSE(std::filesystem::exists(kept));
}

}  // namespace
}  // namespace orvalis::test
