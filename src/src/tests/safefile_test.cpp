#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "src/src/safefile.h"
#include "src/src/securedelete.h"
#include "testsupport/tempdir.h"

using orvalis::test::TempDir;

TEST(SafeFile, RemovesUnlessKept) {
    TempDir dir;
    for (std::int32_t mode : {SafeFile::kWipe, SafeFile::kDelete, SafeFile::kKeep}) {
        const std::string path = dir.file("out" + std::to_string(mode)).string();
        {
            SafeFile guard(path.c_str(), mode);
            SafeFile out;
            ASSERT_TRUE(out.open(path.c_str(), "wb"));
            EXPECT_EQ(out.write("abcdef", 2, 3), 3);
            EXPECT_TRUE(out.close());
        }
        EXPECT_EQ(std::filesystem::exists(path), mode == SafeFile::kKeep) << mode;
    }
    {
        // The owner's output is complete: the mode goes to 0.
        const std::string path = dir.file("done").string();
        SafeFile out(path.c_str(), SafeFile::kWipe);
        ASSERT_TRUE(out.open(path.c_str(), "wb"));
        out.removalMode = SafeFile::kKeep;
    }
    EXPECT_TRUE(std::filesystem::exists(dir.file("done")));
}

TEST(SecureDelete, OverwritesThenDeletes) {
    TempDir dir;
    for (std::size_t size : {std::size_t{0}, std::size_t{40000}}) {
        const std::string path = dir.file("f" + std::to_string(size)).string();
        std::ofstream(path, std::ios::binary) << std::string(size, 'x');
        // A second name of the same file shows what was written before the deletion.
        const std::string view = path + ".link";
        ASSERT_EQ(::link(path.c_str(), view.c_str()), 0);
        EXPECT_TRUE(secureDeleteFile(path.c_str()));
        EXPECT_FALSE(std::filesystem::exists(path));
        std::ifstream in(view, std::ios::binary);
        const std::string left((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(left, std::string(size, '\0'));
    }
    EXPECT_FALSE(secureDeleteFile(dir.file("missing").c_str()));
    if (::geteuid() != 0) {
        const std::string path = dir.file("ro").string();
        std::ofstream(path) << "secret";
        ::chmod(path.c_str(), 0400);
        EXPECT_FALSE(secureDeleteFile(path.c_str()));
        EXPECT_TRUE(std::filesystem::exists(path));
    }
}
