#include "certstore/usercertstore.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "certstore/certstore.h"
#include "certstore/opencertstore.h"

using namespace orvalis::platform;

namespace {

namespace fs = std::filesystem;

class UserCertStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/usercertstore-XXXXXX";
        root = mkdtemp(pattern);
        setenv("ORVALIS_CERTSTORE_MY", (root + "/my").c_str(), 1);
    }
    void TearDown() override {
        unsetenv("ORVALIS_CERTSTORE_MY");
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    std::vector<std::vector<std::uint8_t>> readMy() {
        std::vector<std::vector<std::uint8_t>> files;
        EXPECT_TRUE(readCertStoreFiles("MY", files));
        return files;
    }
    std::string root;
    const std::vector<std::uint8_t> first{0x30, 0x03, 0x02, 0x01, 0x01};
    const std::vector<std::uint8_t> second{0x30, 0x03, 0x02, 0x01, 0x02};
};

TEST_F(UserCertStoreTest, AddReplaceAndRemoveKeepOneEntryPerCertificate) {
    // Looking up creates nothing.
    EXPECT_EQ(WritableCertStore::lookUp("MY", first), ENOENT);
    EXPECT_FALSE(fs::exists(root + "/my"));
    WritableCertStore store;
    ASSERT_EQ(WritableCertStore::open("MY", store), 0);
    struct stat info {};
    ASSERT_EQ(::stat((root + "/my").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    const CertKeyLink link{"container-1", "Some Provider", 1, 0, 2};
    ASSERT_EQ(store.add(first, &link, false), 0);
    ASSERT_EQ(store.add(second, nullptr, false), 0);
    EXPECT_TRUE(store.contains(first));
    EXPECT_EQ(WritableCertStore::lookUp("MY", first), 0);
    CertKeyLink read;
    ASSERT_EQ(store.keyLink(first, read), 0);
    EXPECT_EQ(read, link);
    EXPECT_EQ(store.keyLink(second, read), ENODATA);
    // Readers of the store see the certificates, not their properties.
    auto files = readMy();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_NE(std::find(files.begin(), files.end(), first), files.end());

    const CertKeyLink other{"\\\\.\\reader\\container-2", "Other", 1, 0, 1};
    EXPECT_EQ(store.add(first, &other, false), EEXIST);
    ASSERT_EQ(store.keyLink(first, read), 0);
    EXPECT_EQ(read, link);
    ASSERT_EQ(store.add(first, &other, true), 0);
    ASSERT_EQ(store.keyLink(first, read), 0);
    EXPECT_EQ(read, other);
    EXPECT_EQ(store.certificates().size(), 2u);

    ASSERT_EQ(store.remove(first), 0);
    EXPECT_FALSE(store.contains(first));
    EXPECT_EQ(store.remove(first), ENOENT);
    EXPECT_EQ(store.keyLink(first, read), ENOENT);
    EXPECT_EQ(readMy(), (std::vector<std::vector<std::uint8_t>>{second}));
    // Only the remaining certificate's two files are left.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto &entry : fs::directory_iterator(root + "/my")) ++entries;
    EXPECT_EQ(entries, 2u);
}

// Texts with line breaks and backslashes come back as written; a damaged
// properties file is no link and no crash.
TEST_F(UserCertStoreTest, PropertiesKeepTheirTextsAndRefuseDamage) {
    WritableCertStore store;
    ASSERT_EQ(WritableCertStore::open("MY", store), 0);
    const CertKeyLink link{"a\nb\\n\rc\\", "zażółć", 4294967295u, 7, 1};
    ASSERT_EQ(store.add(first, &link, false), 0);
    CertKeyLink read;
    ASSERT_EQ(store.keyLink(first, read), 0);
    EXPECT_EQ(read, link);

    fs::path properties;
    for (const auto &entry : fs::directory_iterator(root + "/my"))
        if (entry.path().extension() == ".properties") properties = entry.path();
    ASSERT_FALSE(properties.empty());
    for (const char *damaged : {"KeyProvInfo.ContainerName=x\nKeyProvInfo.ProviderName=y\n"
                                "KeyProvInfo.ProviderType=4294967296\nKeyProvInfo.Flags=0\nKeyProvInfo.KeySpec=1\n",
                                "KeyProvInfo.ContainerName=x\n", "\x01\x02garbage", ""}) {
        std::ofstream(properties, std::ios::binary | std::ios::trunc) << damaged;
        EXPECT_EQ(store.keyLink(first, read), ENODATA) << damaged;
    }
    std::ofstream(properties, std::ios::binary | std::ios::trunc) << std::string(kCertStoreMaxPropertiesSize + 1, 'x');
    EXPECT_EQ(store.keyLink(first, read), ENODATA);
}

// Unset, "MY" is the user's data folder, empty until something is added;
// the other stores cannot be changed.
TEST_F(UserCertStoreTest, DefaultFolderOfTheUsersStore) {
    unsetenv("ORVALIS_CERTSTORE_MY");
    setenv("XDG_DATA_HOME", root.c_str(), 1);
    EXPECT_EQ(writableCertStoreFolder("MY"), root + "/orvalis/certstores/MY");
    EXPECT_TRUE(readMy().empty());
    WritableCertStore store;
    ASSERT_EQ(WritableCertStore::open("MY", store), 0);
    ASSERT_EQ(store.add(first, nullptr, false), 0);
    EXPECT_EQ(readMy(), (std::vector<std::vector<std::uint8_t>>{first}));
    unsetenv("XDG_DATA_HOME");

    unsetenv("ORVALIS_CERTSTORE_CA");
    EXPECT_EQ(WritableCertStore::open("CA", store), ENOENT);
    EXPECT_FALSE(store.isOpen());
    std::ofstream(root + "/file") << "x";
    setenv("ORVALIS_CERTSTORE_MY", (root + "/file").c_str(), 1);
    EXPECT_EQ(WritableCertStore::open("MY", store), ENOTDIR);
    EXPECT_EQ(WritableCertStore::lookUp("MY", first), ENOTDIR);
}

}  // namespace

TEST_F(UserCertStoreTest, TextPropertiesSurviveANewLinkAndAreReadBesideTheFile) {
    WritableCertStore store;
    ASSERT_EQ(WritableCertStore::open("MY", store), 0);
    ASSERT_EQ(store.add(first, nullptr, false), 0);
    ASSERT_EQ(store.setTextProperty(first, kCertFriendlyNameProperty, "Jan Kowalski\nline"), 0);
    ASSERT_EQ(store.setTextProperty(first, kCertDescriptionProperty, "Opis"), 0);
    EXPECT_EQ(store.setTextProperty(first, kCertKeyProvInfoProperty, "x"), EINVAL);
    EXPECT_EQ(store.setTextProperty(second, kCertFriendlyNameProperty, "x"), ENOENT);

    const CertKeyLink link{"c", "P", 1, 0, 3};
    ASSERT_EQ(store.add(first, &link, true), 0);
    CertProperties props;
    ASSERT_EQ(store.properties(first, props), 0);
    EXPECT_EQ(props.friendlyName, "Jan Kowalski\nline");
    EXPECT_EQ(props.description, "Opis");
    ASSERT_TRUE(props.hasKeyLink);
    EXPECT_EQ(props.keyLink, link);

    // The same through the store's file list, as searches read it.
    std::vector<CertStoreFile> files;
    ASSERT_TRUE(readCertStoreFiles("my", files));
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].content, first);
    CertProperties beside;
    ASSERT_EQ(readCertProperties(files[0].path, beside), 0);
    EXPECT_EQ(beside.friendlyName, props.friendlyName);
    EXPECT_EQ(beside.keyLink, link);

    // Emptying the friendly name removes it; a malformed link is refused.
    ASSERT_EQ(store.setTextProperty(first, kCertFriendlyNameProperty, ""), 0);
    ASSERT_EQ(store.properties(first, props), 0);
    EXPECT_TRUE(props.friendlyName.empty());
    std::ofstream(certPropertiesPath(files[0].path)) << "KeyProvInfo.ContainerName=c\nKeyProvInfo.ProviderName=P\n"
                                                        "KeyProvInfo.ProviderType=x\n";
    EXPECT_EQ(readCertProperties(files[0].path, beside), EINVAL);
    EXPECT_EQ(readCertProperties(root + "/none.der", beside), ENOENT);
}

// An open store is a handle on the store's files as they were when opened.
TEST_F(UserCertStoreTest, OpenStoreKeepsItsFilesUntilClosed) {
    EXPECT_EQ(OpenCertStore::fromHandle(nullptr), nullptr);
    // "MY" without its folder: open and empty.
    OpenCertStore *empty = OpenCertStore::open("MY");
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->files().empty());
    OpenCertStore::close(empty);

    WritableCertStore store;
    ASSERT_EQ(WritableCertStore::open("MY", store), 0);
    ASSERT_EQ(store.add(first, nullptr, false), 0);
    OpenCertStore *open = OpenCertStore::open("MY");
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(OpenCertStore::fromHandle(open), open);
    EXPECT_EQ(open->name(), "MY");
    ASSERT_EQ(open->files().size(), 1u);
    EXPECT_EQ(open->files()[0].content, first);
    ASSERT_EQ(store.add(second, nullptr, false), 0);
    EXPECT_EQ(open->files().size(), 1u);
    // Memory that holds no open store is none.
    const std::uint64_t other[4] = {};
    EXPECT_EQ(OpenCertStore::fromHandle(other), nullptr);
    OpenCertStore::close(open);
    OpenCertStore::close(nullptr);

    // A location that cannot be read: no store.
    setenv("ORVALIS_CERTSTORE_CA", (root + "/missing.pem").c_str(), 1);
    EXPECT_EQ(OpenCertStore::open("CA"), nullptr);
    unsetenv("ORVALIS_CERTSTORE_CA");
}
