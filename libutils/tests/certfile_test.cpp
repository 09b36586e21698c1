#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "certstore/certstore.h"
#include "libutils/src/armorfile.h"
#include "libutils/src/sysstore.h"
#include "testsupport/hex.h"
#include "testsupport/random_data.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

using orvalis::test::Bytes;
using orvalis::test::runChecked;
using orvalis::test::TempDir;
using orvalis::test::toHex;

namespace {

constexpr const char *kCertHeader = "-----BEGIN CERTIFICATE-----\r\n";
constexpr const char *kCertFooter = "\r\n-----END CERTIFICATE-----\r\n";
constexpr const char *kCertBegin = "-----BEGIN CERTIFICATE-----";
constexpr const char *kCertEnd = "-----END CERTIFICATE-----";

std::string slurp(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void spit(const std::filesystem::path &path, const std::string &text) {
    std::ofstream(path, std::ios::binary) << text;
}

Bytes bytesOf(const std::string &s) { return Bytes(s.begin(), s.end()); }

// A self-signed certificate made by openssl: its DER and its PEM.
struct OpensslCert {
    Bytes der;
    std::string pem;
};

OpensslCert makeCert(const TempDir &dir, const std::string &name) {
    std::string key = dir.file(name + ".key").string(), pem = dir.file(name + ".pem").string(),
                der = dir.file(name + ".der").string();
    runChecked({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
                "-subj", "/CN=" + name, "-days", "2", "-keyout", key, "-out", pem});
    runChecked({"openssl", "x509", "-in", pem, "-outform", "DER", "-out", der});
    return {bytesOf(slurp(der)), slurp(pem)};
}

struct DerObject {
    Bytes der;
    Bytes got;
    int write(GenericFile &out) { return out.Write(static_cast<std::int32_t>(der.size()), der.data()) == 0 ? 1 : -1; }
    int read(GenericFile &in, int maxLength) {
        got.assign(static_cast<std::size_t>(maxLength), 0);
        std::int32_t n = 0;
        return in.Read(maxLength, got.data(), &n) == 0 && n == maxLength && got[0] == 0x30 ? n : 0;
    }
};

TEST(ArmoredFile, WrittenCertificateOpensInOpensslAndReadsBack) {
    TempDir dir;
    OpensslCert cert = makeCert(dir, "one");
    std::string path = dir.file("ours.pem").string();
    auto size = static_cast<std::int32_t>(cert.der.size());
    ASSERT_EQ(writeArmoredFile(path.c_str(), cert.der.data(), size, kCertHeader, kCertFooter, false), 1);
    std::string text = slurp(path);
    EXPECT_EQ(text.rfind(kCertHeader, 0), 0u);
    EXPECT_NE(text.find("\r\n"), std::string::npos);
    std::string theirs = runChecked({"openssl", "x509", "-in", path, "-outform", "DER"});
    EXPECT_EQ(toHex(bytesOf(theirs)), toHex(cert.der));

    // Appending adds a second block; each reads back from its position.
    DerObject object{cert.der, {}};
    ASSERT_EQ(writeArmoredObject(path.c_str(), object, kCertHeader, kCertFooter, true), 1);
    EXPECT_EQ(slurp(path), text + text);
    std::int32_t beginPos = -1, endPos = -1;
    MemFile body;
    EXPECT_EQ(readArmoredFile(path.c_str(), body, kCertBegin, kCertEnd, 0, &beginPos, &endPos), 1);
    EXPECT_EQ(beginPos, 0);
    EXPECT_EQ(endPos, static_cast<std::int32_t>(text.size()) - 2);
    ASSERT_EQ(body.GetSize(), size);
    EXPECT_EQ(toHex(body.GetPointer(0), cert.der.size()), toHex(cert.der));

    // Rewriting without append replaces the file.
    ASSERT_EQ(writeArmoredFile(path.c_str(), cert.der.data(), size, kCertHeader, kCertFooter, false), 1);
    EXPECT_EQ(slurp(path), text);
    EXPECT_EQ(writeArmoredFile(dir.file("no/such/dir").string().c_str(), cert.der.data(), size, "", "", false), -1);
}

TEST(ArmoredFile, ReadsOpensslPemIntoBufferAndObject) {
    TempDir dir;
    OpensslCert cert = makeCert(dir, "two");
    std::string path = dir.file("two.pem").string();
    const auto size = static_cast<std::int32_t>(cert.der.size());

    std::int32_t outLen = 0;
    EXPECT_EQ(readArmoredFileToBuffer(path.c_str(), nullptr, &outLen, kCertBegin, kCertEnd, 0, nullptr, nullptr), 1);
    EXPECT_EQ(outLen, size);
    Bytes out(cert.der.size() + 4, 0xEE);
    outLen = size - 1;
    EXPECT_EQ(readArmoredFileToBuffer(path.c_str(), out.data(), &outLen, kCertBegin, kCertEnd, 0, nullptr, nullptr),
              -5);
    EXPECT_EQ(outLen, size);
    EXPECT_EQ(out[0], 0xEE);
    outLen = static_cast<std::int32_t>(out.size());
    EXPECT_EQ(readArmoredFileToBuffer(path.c_str(), out.data(), &outLen, kCertBegin, kCertEnd, 0, nullptr, nullptr),
              1);
    EXPECT_EQ(outLen, size);
    EXPECT_EQ(toHex(out.data(), cert.der.size()), toHex(cert.der));

    DerObject object;
    EXPECT_EQ(readArmoredObjectFile(path.c_str(), object, kCertBegin, kCertEnd, 0, nullptr, nullptr), 1);
    EXPECT_EQ(toHex(object.got), toHex(cert.der));
    spit(dir.file("notder.pem"), "-----BEGIN CERTIFICATE-----\nAQID\n-----END CERTIFICATE-----\n");
    EXPECT_EQ(readArmoredObjectFile(dir.file("notder.pem").string().c_str(), object, kCertBegin, kCertEnd, 0, nullptr,
                                    nullptr),
              -3);
}

TEST(ArmoredFile, FailureCodesAndMimeRefusal) {
    TempDir dir;
    std::string missing = dir.file("missing.pem").string();
    MemFile body;
    EXPECT_EQ(readArmoredFile(missing.c_str(), body, kCertBegin, kCertEnd, 0, nullptr, nullptr), -6);
    EXPECT_EQ(readArmoredFile(missing.c_str(), body, kCertBegin, kCertEnd, kArmorMime, nullptr, nullptr), -6);

    std::string noEnd = dir.file("noend.pem").string();
    spit(noEnd, "-----BEGIN CERTIFICATE-----\nAQID\n");
    EXPECT_EQ(readArmoredFile(noEnd.c_str(), body, kCertBegin, kCertEnd, 0, nullptr, nullptr), 0);
    std::int32_t outLen = 100;
    EXPECT_EQ(readArmoredFileToBuffer(noEnd.c_str(), nullptr, &outLen, kCertBegin, kCertEnd, 0, nullptr, nullptr), 0);
    std::string empty = dir.file("empty.pem").string();
    spit(empty, "-----BEGIN CERTIFICATE-----\n-----END CERTIFICATE-----\n");
    EXPECT_EQ(readArmoredFile(empty.c_str(), body, kCertBegin, kCertEnd, 0, nullptr, nullptr), -1);

    try {
        readArmoredFile(noEnd.c_str(), body, kCertBegin, kCertEnd, kArmorMime, nullptr, nullptr);
        FAIL() << "MIME accepted";
    } catch (const VididException &e) {
        EXPECT_STREQ(e.what(), "Niezaimplementowane wczytywanie plików w formacie MIME");
    }
    EXPECT_EQ(body.GetSize(), 0);
}

// Sets the store setting for the lifetime of the object.
class StoreSetting {
public:
    StoreSetting(const char *store, const std::string &value) : name(std::string("ORVALIS_CERTSTORE_") + store) {
        setenv(name.c_str(), value.c_str(), 1);
    }
    ~StoreSetting() { unsetenv(name.c_str()); }
    StoreSetting(const StoreSetting &) = delete;
    StoreSetting &operator=(const StoreSetting &) = delete;

private:
    std::string name;
};

TEST(SystemStore, StoresInOrderFromFilesAndFolders) {
    TempDir dir;
    OpensslCert a = makeCert(dir, "a"), b = makeCert(dir, "b"), c = makeCert(dir, "c");
    std::filesystem::create_directory(dir.file("folder"));
    spit(dir.file("bundle.pem"), "# comment\n" + b.pem + "\n" + a.pem);
    spit(dir.file("folder/2.der"), std::string(c.der.begin(), c.der.end()));
    spit(dir.file("folder/1.pem"), a.pem);
    spit(dir.file("folder/3.pem"), a.pem);  // repeated in the same store: listed once
    spit(dir.file("folder/readme.txt"), "no certificates here");
    std::filesystem::create_directory(dir.file("folder/sub"));

    StoreSetting ca("CA", dir.file("bundle.pem").string());
    StoreSetting authRoot("AUTHROOT", dir.file("nowhere").string());
    StoreSetting root("ROOT", dir.file("folder").string() + ":" + dir.file("bundle.pem").string());
    // The logger reads logger.conf from the user's settings folder on first
    // use, which in this program is the call below.
    std::filesystem::create_directories(dir.file("data/orvalis_signer"));
    spit(dir.file("data/orvalis_signer/logger.conf"), "file=" + dir.file("orvalis.log").string() + "\n");
    setenv("XDG_DATA_HOME", dir.file("data").c_str(), 1);
    setenv("ORVALIS_REGISTRY_ROOT", dir.file("registry").c_str(), 1);
    auto certs = loadSystemStoreCertificates();
    unsetenv("XDG_DATA_HOME");
    unsetenv("ORVALIS_REGISTRY_ROOT");
    EXPECT_NE(slurp(dir.file("orvalis.log")).find("Could not open certificate store AuthRoot"), std::string::npos);
    // CA: b, a; AuthRoot cannot be opened and is skipped; ROOT: a, c, b.
    ASSERT_EQ(certs.size(), 5u);
    EXPECT_EQ(certs[0], b.der);
    EXPECT_EQ(certs[1], a.der);
    EXPECT_EQ(certs[2], a.der);
    EXPECT_EQ(certs[3], c.der);
    EXPECT_EQ(certs[4], b.der);

    std::vector<std::vector<std::uint8_t>> files;
    EXPECT_FALSE(orvalis::platform::readCertStoreFiles("AuthRoot", files));
}

TEST(SystemStore, SettingAndDefaults) {
    {
        StoreSetting root("ROOT", "");
        EXPECT_TRUE(orvalis::platform::certStoreLocations("ROOT").empty());
        StoreSetting ca("CA", "/x::/y:");
        EXPECT_EQ(orvalis::platform::certStoreLocations("CA"), (std::vector<std::string>{"/x", "/y"}));
        EXPECT_TRUE(loadSystemStoreCertificates().empty());
    }
    EXPECT_TRUE(orvalis::platform::certStoreLocations("CA").empty());
    EXPECT_TRUE(orvalis::platform::certStoreLocations("AuthRoot").empty());
    auto rootDefault = orvalis::platform::certStoreLocations("ROOT");
    ASSERT_EQ(rootDefault.size(), 1u);
    if (std::filesystem::is_regular_file("/etc/ssl/certs/ca-certificates.crt")) {
        EXPECT_EQ(rootDefault[0], "/etc/ssl/certs/ca-certificates.crt");
        auto certs = loadSystemStoreCertificates();
        EXPECT_FALSE(certs.empty());
        for (const auto &cert : certs) EXPECT_EQ(cert.at(0), 0x30);
    } else {
        EXPECT_EQ(rootDefault[0], "/etc/ssl/certs");
    }
}

TEST(SystemStore, StoreFileContents) {
    // Garbage, a truncated DER element and a damaged PEM block give nothing.
    EXPECT_TRUE(certificatesOfStoreFile({}).empty());
    EXPECT_TRUE(certificatesOfStoreFile({0x30, 0x05, 0x01}).empty());
    EXPECT_TRUE(certificatesOfStoreFile({0x30, 0x84, 0xFF, 0xFF, 0xFF, 0xFF}).empty());
    std::string damaged = "-----BEGIN CERTIFICATE-----\nAQ*D\n-----END CERTIFICATE-----\n"
                          "-----BEGIN CERTIFICATE-----\nMAA=\n-----END CERTIFICATE-----\n";
    auto certs = certificatesOfStoreFile(bytesOf(damaged));
    ASSERT_EQ(certs.size(), 1u);
    EXPECT_EQ(toHex(certs[0]), "3000");
    EXPECT_EQ(certificatesOfStoreFile({0x30, 0x00}).size(), 1u);
}

}  // namespace
