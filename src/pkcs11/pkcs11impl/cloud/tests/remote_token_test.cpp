// The token kinds, and the seal authorisation token read from a file and
// from the shared-memory object, which a Boost publisher in the test makes in
// a /dev/shm of the test's own (a private mount namespace), so no other
// process's object is seen or disturbed.

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include <boost/interprocess/mapped_region.hpp>
#include <boost/interprocess/shared_memory_object.hpp>

#include "cloud/remote_token.h"
#include "cloud/seal_auth_token.h"
#include "src/cloudconfig/tests/cloudfile_fixture.h"
#include "testsupport/tempdir.h"

using namespace quenzelcloud;
using orvalis::test::TempDir;

namespace {

TEST(RemoteTokenKinds, KindTextAndServiceThroughTheBase)
{
    const zVeraToken zvera("dev-z", "CRT-Z", "");
    const kLomaToken kloma("dev-k", "CRT-K", "Pieczęć");
    const jPeltToken jpelt("dev-j", "CRT-J", "A1B2");
    struct Row {
        const remoteToken &token;
        const char *kind;
        bool signService;
    } rows[] = {{zvera, "zVera", true}, {kloma, "kLoma", true}, {jpelt, "jPelt", false}};
    for (const Row &row : rows) {
        EXPECT_EQ(row.token.kindName(), row.kind);
        EXPECT_EQ(row.token.usesSignService(), row.signService) << row.kind;
        EXPECT_TRUE(row.token.authTokenFolder.empty()) << row.kind;
    }
    EXPECT_EQ(zvera.tokenName, "") << "no name: the manager's default label";
    EXPECT_EQ(kloma.tokenName, "Pieczęć");
    EXPECT_EQ(jpelt.password, "A1B2");
    EXPECT_NE(dynamic_cast<const zVeraToken *>(&rows[0].token), nullptr);
    EXPECT_EQ(dynamic_cast<const zVeraToken *>(&rows[1].token), nullptr) << "a kLoma token is not a zVera one";
}

TEST(RemoteTokenKinds, CopiesKeepEveryField)
{
    jPeltToken original("dev-j", "CRT-J", "0011AA");
    original.authTokenFolder = "/var/lib/seal";
    std::vector<jPeltToken> list;
    list.push_back(original);
    original.password = "changed";
    EXPECT_EQ(list[0].devId, "dev-j");
    EXPECT_EQ(list[0].certificate, "CRT-J");
    EXPECT_EQ(list[0].password, "0011AA");
    EXPECT_EQ(list[0].authTokenFolder, "/var/lib/seal");

    const zVeraToken zvera("dev-z", "CRT-Z", "Mój podpis");
    const zVeraToken copy(zvera);
    EXPECT_EQ(copy.tokenName, "Mój podpis");
    EXPECT_EQ(copy.devId, "dev-z");
}

void writeFile(const std::filesystem::path &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(SealAuthTokenFile, WholeContentOrEmpty)
{
    TempDir dir;
    const auto file = dir.file(kCloudSharedName);
    EXPECT_EQ(readCloudSharedFile(dir.path().string()), "") << "no file";
    EXPECT_EQ(readCloudSharedFile((dir.path() / "missing").string()), "") << "no folder";

    writeFile(file, "");
    EXPECT_EQ(readCloudSharedFile(dir.path().string()), "");

    writeFile(file, "QUJDRA==\r\n");
    EXPECT_EQ(readCloudSharedFile(dir.path().string()), "QUJDRA==\r\n") << "the line break is kept";

    std::string large(200000, 'A');
    large[100] = '\0';
    writeFile(file, large);
    EXPECT_EQ(readCloudSharedFile(dir.path().string()), large) << "every byte, NULs too";

    std::filesystem::resize_file(file, (1u << 20) + 1);
    EXPECT_EQ(readCloudSharedFile(dir.path().string()), "") << "beyond any token";

    std::filesystem::remove(file);
    std::filesystem::create_directory(file);
    EXPECT_EQ(readCloudSharedFile(dir.path().string()), "") << "a folder of that name";

    // A FIFO of that name gives nothing at once (a child process that a wait
    // for a writer would not let end).
    std::filesystem::remove(file);
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    EXPECT_EQ(cloudfiletest::exitCodeWithin([&] { return readCloudSharedFile(dir.path().string()).empty() ? 0 : 1; }), 0)
        << "a FIFO of that name";
}

namespace bip = boost::interprocess;

class SealAuthTokenShared : public testing::Test {
protected:
    void SetUp() override
    {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", "/dev/shm", "tmpfs", 0, "size=4m") != 0)
            GTEST_SKIP() << "no private /dev/shm for the publisher: " << std::strerror(errno);
    }

    // The publisher's side: a new object holding `bytes`.
    void publish(const std::string &bytes)
    {
        bip::shared_memory_object::remove(kCloudSharedName);
        object = std::make_unique<bip::shared_memory_object>(bip::create_only, kCloudSharedName, bip::read_write);
        object->truncate(static_cast<bip::offset_t>(bytes.size()));
        if (bytes.empty()) return;
        bip::mapped_region region(*object, bip::read_write);
        std::memcpy(region.get_address(), bytes.data(), bytes.size());
    }

    std::unique_ptr<bip::shared_memory_object> object;
};

TEST_F(SealAuthTokenShared, TextUpToTheFirstNul)
{
    EXPECT_EQ(readCloudShared(), "") << "no object";

    publish(std::string("QUJDRA==\0\0\0\0", 12));
    EXPECT_EQ(readCloudShared(), "QUJDRA==");

    publish("QUJDRA==");
    EXPECT_EQ(readCloudShared(), "QUJDRA==") << "no NUL: up to the end of the object";

    publish("");
    EXPECT_EQ(readCloudShared(), "") << "an empty object cannot be mapped";

    publish(std::string("\0QUJD", 5));
    EXPECT_EQ(readCloudShared(), "");
}

TEST_F(SealAuthTokenShared, TheFileDoesNotFallBackOnTheObject)
{
    publish("U0hBUkVE");
    TempDir folder;
    EXPECT_EQ(readCloudSharedFile(folder.path().string()), "");
    EXPECT_EQ(readCloudShared(), "U0hBUkVE");
}

}  // namespace
