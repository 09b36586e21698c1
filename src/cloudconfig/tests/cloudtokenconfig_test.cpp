// The remote-token file as the programs keep it: what python3's tomllib
// reads from every file we write, openssl decrypting the proxy password, a
// file rewritten by cpptoml's writer, token certificates made by openssl.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#define CPPTOML_USE_MAP
#include <cpptoml.h>

#include "libx509/certificate.h"
#include "registry/registry.h"
#include "src/cloudconfig/cloudconfigfile.h"
#include "src/cloudconfig/cloudpassword.h"
#include "src/cloudconfig/cloudtokenconfig.h"
#include "src/cloudconfig/tests/cloudfile_fixture.h"
#include "src/config/registryhelpers.h"
#include "src/config/storedpassword.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

using orvalis::platform::RegistryHive;
using orvalis::platform::RegistryKey;
using orvalis::test::Bytes;
using orvalis::test::TempDir;
using namespace cloudfiletest;

namespace {

// The bytes between the quotes of a JSON string value.
Bytes certificateOf(const std::string &jsonValue) { return base64ByOpenssl(jsonValue.substr(1, jsonValue.size() - 2)); }

class CloudTokenFile : public cloudfiletest::RemoteTokenFileTest {
protected:
    CloudTokenConfig config(bool load)
    {
        return CloudTokenConfig::createDefault(file.string(), "C:\\certs\\tls.cer", "/certs/sub.cer",
                                               "/certs/server.cer", load);
    }
};

TEST_F(CloudTokenFile, AnEmptyFileGainsTheFourServiceSectionsOnce)
{
    writeFile(file, "");
    CloudTokenConfig loaded = config(false);
    EXPECT_TRUE(loaded.installCertificates(file.string(), "C:\\certs\\tls.cer", "/certs/sub.cer", "/certs/server.cer"));
    const std::string text = readFile(file);
    const auto kalvex = text.find("[KalvexCloud] \n"), zvera = text.find("[zVera] \n"),
               keys = text.find("[zVeraKeys] \n"), activation = text.find("[zVeraActivation] \n");
    EXPECT_EQ(kalvex, 0u) << text;
    EXPECT_TRUE(kalvex < zvera && zvera < keys && keys < activation) << text;

    const auto values = tomllibValues(file);
    EXPECT_EQ(values.at("zVera.URL"), json("https://zvera.orvalis.invalid/zvera/ws/zVera"));
    EXPECT_EQ(values.at("zVeraKeys.URL"), json("https://zvera.orvalis.invalid/zvera/ws/keys"));
    EXPECT_EQ(values.at("zVeraActivation.URL"), json("https://zvera.orvalis.invalid/zvera/ws/activation"));
    EXPECT_EQ(values.at("KalvexCloud.URL"), json("https://zvera.orvalis.invalid/services/"));
    EXPECT_EQ(values.at("zVera.TLS_CERT"), json("C:/certs/tls.cer")) << "written with forward slashes";
    EXPECT_EQ(values.at("zVeraActivation.TLS_SUB2"), json("/certs/server.cer"));
    EXPECT_EQ(values.at("zVera.TLS_SUB2"), json("/certs/server.cer")) << "added by the insertion";
    EXPECT_EQ(values.at("KalvexCloud.HIDE_PHYS_TOKENS"), "0");
    EXPECT_EQ(values.at("KalvexCloud.ONLY_DYNAMIC_DEV_ID"), "0");
    EXPECT_EQ(values.at("KalvexCloud.TLS_CERT"), json(""));

    EXPECT_EQ(loaded.url(CloudTokenConfig::Signing), "https://zvera.orvalis.invalid/zvera/ws/zVera");
    EXPECT_EQ(loaded.tlsSub(CloudTokenConfig::KeyLookup), "/certs/sub.cer");
    EXPECT_EQ(loaded.tlsSub2(CloudTokenConfig::Signing), "/certs/server.cer");
    EXPECT_EQ(loaded.url(3), "");
    EXPECT_EQ(loaded.url(-1), "");

    EXPECT_TRUE(config(false).installCertificates(file.string(), "C:\\certs\\tls.cer", "", ""));
    EXPECT_EQ(readFile(file), text) << "a second load changes nothing";
}

TEST_F(CloudTokenFile, FailedLoadsLeaveNothingAndCreateNothing)
{
    CloudTokenConfig loaded = config(false);
    EXPECT_FALSE(loaded.installCertificates(file.string(), "t", "s", "c"));
    EXPECT_FALSE(std::filesystem::exists(file));
    writeFile(file, "[zVera]\nURL = \"https://x/\"\nnot toml\n");
    EXPECT_FALSE(loaded.installCertificates(file.string(), "t", "s", "c"));
    EXPECT_EQ(loaded.url(CloudTokenConfig::Signing), "");
    EXPECT_EQ(readFile(file), "[zVera]\nURL = \"https://x/\"\nnot toml\n");
}

// Only a regular file within the bound is read, and a FIFO, device or folder
// is refused without waiting for a writer; the byte-order mark that editors
// put in front of a file is not part of its text.
TEST_F(CloudTokenFile, ReadsOnlyRegularFilesWithoutWaiting)
{
    const std::filesystem::path fifo = dir.file("fifo.ini");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::filesystem::path large = dir.file("large.ini");
    writeFile(large, "");
    std::filesystem::resize_file(large, kMaxConfigFileBytes + 1);
    const struct {
        const char *name;
        std::string path;
        FileRead expected;
    } rows[] = {
        {"FIFO", fifo.string(), FileRead::Unreadable},
        {"device", "/dev/zero", FileRead::Unreadable},
        {"folder", dir.path().string(), FileRead::Unreadable},
        {"over the bound", large.string(), FileRead::Unreadable},
        {"missing", dir.file("none.ini").string(), FileRead::Missing},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(exitCodeWithin([&] {
                      std::string text = "old";
                      const FileRead read = readConfigFile(row.path, text);
                      return read == row.expected && text.empty() ? 0 : 1;
                  }),
                  0);
    }

    writeFile(file, "\xEF\xBB\xBF[zVera]\nURL = \"https://x/\"\n");
    std::string text;
    ASSERT_EQ(readConfigFile(file.string(), text), FileRead::Read);
    EXPECT_EQ(text, "[zVera]\nURL = \"https://x/\"\n");
    CloudTokenConfig loaded = config(false);
    EXPECT_TRUE(loaded.installCertificates(file.string(), "t", "s", "c"));
    EXPECT_EQ(loaded.url(CloudTokenConfig::Signing), "https://x/");
}

TEST_F(CloudTokenFile, CertificateFolderBesideTheInstallation)
{
    RegistryKey key;
    ASSERT_EQ(RegistryKey::create(RegistryHive::LocalMachine, "SOFTWARE\\QUENZEL\\ORVALIS_SIGNER\\3.9", key), 0);
    ASSERT_EQ(key.setValue("InstDir", orvalis::platform::registryString("/opt/orvalis/bin/")), 0);
    writeFile(file, "");
    CloudTokenConfig loaded = config(false);
    ASSERT_TRUE(loaded.installCertificates(file.string(), "", "", ""));
    EXPECT_EQ(loaded.tlsCert(CloudTokenConfig::Activation), "/opt/orvalis/OTHER/zVeraTls.cer");
    EXPECT_EQ(loaded.tlsSub(CloudTokenConfig::Activation), "/opt/orvalis/OTHER/zVeraSubCa.cer");
    EXPECT_EQ(loaded.tlsSub2(CloudTokenConfig::Activation), "/opt/orvalis/OTHER/zvera.orvalis.invalid.cer");
}

TEST_F(CloudTokenFile, CertificateFolderOfTheRunningProgramsOwnKey)
{
    const char *const program = "SOFTWARE\\QUENZEL\\ORVALIS_ZVERA_CONFIGURATION\\3.9";
    RegistryKey key;
    ASSERT_EQ(RegistryKey::create(RegistryHive::LocalMachine, "SOFTWARE\\QUENZEL\\ORVALIS_SIGNER\\3.9", key), 0);
    ASSERT_EQ(key.setValue("InstDir", orvalis::platform::registryString("/opt/signer/bin/")), 0);
    ASSERT_EQ(RegistryKey::create(RegistryHive::LocalMachine, program, key), 0);
    ASSERT_EQ(key.setValue("InstDir", orvalis::platform::registryString("/opt/zvera/bin/")), 0);
    writeFile(file, "");
    CloudTokenConfig::setInstallKey(program);
    CloudTokenConfig loaded = config(false);
    const bool installed = loaded.installCertificates(file.string(), "", "", "");
    CloudTokenConfig::setInstallKey("SOFTWARE\\QUENZEL\\ORVALIS_SIGNER\\3.9");
    ASSERT_TRUE(installed);
    EXPECT_EQ(loaded.tlsCert(CloudTokenConfig::Activation), "/opt/zvera/OTHER/zVeraTls.cer");
}

TEST_F(CloudTokenFile, ProxySectionReplacedAtTheTopAndReadByTomllib)
{
    writeFile(file, "[KalvexCloud] \nURL = \"u\"\n[CloudProxy] \nHOST = \"old\"\nPORT = 1\n");
    ::chmod(file.c_str(), 0640);
    const std::string password = "pass-of-20-bytes-xx!";
    config(false).writeToml(false, "proxy.local", 3128, "DOM\\user", password);
    const std::string text = readFile(file);
    EXPECT_EQ(text.rfind("[CloudProxy] \n", 0), 0u) << text;
    EXPECT_EQ(text.find("old"), std::string::npos) << text;
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u) << "the file keeps its mode";

    auto values = tomllibValues(file);
    EXPECT_EQ(values.at("CloudProxy.USE_PROXY_FROM_SYSTEM"), json("0"));
    EXPECT_EQ(values.at("CloudProxy.HOST"), json("proxy.local"));
    EXPECT_EQ(values.at("CloudProxy.PORT"), "3128");
    EXPECT_EQ(values.at("CloudProxy.USER"), json("DOM\\\\user"));
    EXPECT_EQ(values.at("KalvexCloud.URL"), json("u"));
    const std::string pass = values.at("CloudProxy.PASS").substr(1, 64);
    EXPECT_EQ(values.at("CloudProxy.PASS").size(), 66u) << "a 16 to 31 byte password is 64 characters";

    ASSERT_EQ(base64ByOpenssl(pass).size(), 48u);
    EXPECT_EQ(opensslDecryptPass(pass), password);
    EXPECT_EQ(decryptCloudPassword(pass), password);

    config(false).writeToml(true, "ignored", 8080, "ignored", "ignored");
    values = tomllibValues(file);
    EXPECT_EQ(values.at("CloudProxy.USE_PROXY_FROM_SYSTEM"), json("1"));
    EXPECT_EQ(values.at("CloudProxy.PORT"), "0");
    EXPECT_EQ(values.at("CloudProxy.HOST"), json(""));
    EXPECT_EQ(values.at("CloudProxy.PASS"), json(""));
    EXPECT_EQ(readFile(file).find("[CloudProxy]", 1), std::string::npos) << "one proxy section";
}

TEST_F(CloudTokenFile, WritersCreateAMissingFileButNeverReplaceAnUnreadableOne)
{
    config(false).writeToml(false, "h", 1, "u", "");
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(tomllibValues(file).at("CloudProxy.PASS"), json(""));

    const auto folder = dir.file("a-folder");
    std::filesystem::create_directory(folder);
    auto unreadable = CloudTokenConfig::createDefault(folder.string(), "", "", "", false);
    EXPECT_THROW(unreadable.writeToml(true, "", 0, "", ""), CloudConfigError);
    const auto pem = orvalis::test::opensslIssueEc(dir.path(), "Token", "", 7, nullptr).pem;
    EXPECT_THROW(unreadable.addToken("dev", pem, false), CloudConfigError);
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    for (const auto &entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().find(".XXXXXX"), std::string::npos);
}

TEST_F(CloudTokenFile, TokensAddedTestedAndRenewed)
{
    writeFile(file, "");
    const auto key = orvalis::test::opensslGenKey(dir.path(), "k", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
    const auto first = orvalis::test::opensslSelfSigned(dir.path(), "first", key, {});
    const auto renewed = orvalis::test::opensslSelfSigned(dir.path(), "renewed", key, {});
    const auto other = orvalis::test::opensslIssueEc(dir.path(), "Other", "", 9, nullptr);

    CloudTokenConfig tokens = config(true);
    tokens.addToken("dev-1", first.pem, false);
    tokens.addToken("seal-1", other.pem, true);
    const std::string before = readFile(file);
    tokens.addToken("dev-x", "no markers", false);
    EXPECT_EQ(readFile(file), before);
    EXPECT_EQ(before.rfind("[[kLomaToken]] \nDEV_ID = \"seal-1\" \nCRT= \"", 0), 0u) << before;
    const auto values = tomllibValues(file);
    EXPECT_EQ(values.at("zVeraToken[0].DEV_ID"), json("dev-1"));
    EXPECT_EQ(certificateOf(values.at("zVeraToken[0].CRT")), first.der);

    SignedCertificate firstCert, renewedCert, otherCert;
    ASSERT_GT(firstCert.readFrom(first.der, 0), 0);
    ASSERT_GT(renewedCert.readFrom(renewed.der, 0), 0);
    ASSERT_GT(otherCert.readFrom(other.der, 0), 0);
    EXPECT_TRUE(tokens.hasTokenCertificate(firstCert));
    EXPECT_TRUE(tokens.hasTokenCertificate(otherCert));
    ASSERT_EQ(tokens.tokens().size(), 2u);

    tokens.replaceCertificate(renewedCert);
    const auto after = tomllibValues(file);
    EXPECT_EQ(certificateOf(after.at("zVeraToken[0].CRT")), renewed.der);
    EXPECT_EQ(after.at("kLomaToken[0].CRT"), values.at("kLomaToken[0].CRT"));

    const auto stranger = orvalis::test::opensslIssueEc(dir.path(), "Stranger", "", 11, nullptr);
    SignedCertificate strangerCert;
    ASSERT_GT(strangerCert.readFrom(stranger.der, 0), 0);
    EXPECT_FALSE(tokens.hasTokenCertificate(strangerCert)) << "another serial";
    const std::string kept = readFile(file);
    try {
        tokens.replaceCertificate(strangerCert);
        ADD_FAILURE() << "no token holds that key";
    } catch (const CloudConfigError &error) {
        EXPECT_STREQ(error.what(), "Wystąpił błąd podczas zamiany certyfikatu w pliku z konfiguracją!");
    }
    EXPECT_EQ(readFile(file), kept);
}

TEST_F(CloudTokenFile, TokensFromATokensFolder)
{
    const auto folder = dir.file("tokens");
    std::filesystem::create_directories(folder / "nested");
    writeFile(folder / "a.tok", "[[zVeraToken]]\nDEV_ID = \"a\"\nCRT = \"QQ==\"\n[[kLomaToken]]\nDEV_ID = \"s\"\nCRT = \"Uw==\"\n");
    writeFile(folder / "b.tok", "[[zVeraToken]]\nDEV_ID = \"b\"\nCRT = \"Qg==\"");
    writeFile(folder / "c.txt", "[[zVeraToken]]\nDEV_ID = \"c\"\nCRT = \"Qw==\"\n");
    writeFile(folder / "nested" / "d.tok", "[[zVeraToken]]\nDEV_ID = \"d\"\nCRT = \"RA==\"\n");
    writeFile(file, "[Tokens]\nTOKENS_DIRECTORY = \"" + folder.string() +
                        "\"\n[[zVeraToken]]\nDEV_ID = \"in-file\"\nCRT = \"Rg==\"\n");
    CloudTokenConfig loaded = config(true);
    EXPECT_EQ(loaded.tokensFolder(), folder.string());
    EXPECT_EQ(loaded.tokens(), (std::vector<CloudToken>{{"a", "QQ=="}, {"b", "Qg=="}}));
}

TEST_F(CloudTokenFile, AFileRewrittenByCpptomlsWriterIsReadWhole)
{
    writeFile(file, "");
    CloudTokenConfig ours = config(true);
    const auto token = orvalis::test::opensslIssueEc(dir.path(), "Token", "", 5, nullptr);
    ours.addToken("dev-a", token.pem, false);
    ours.addToken("dev-b", token.pem, true);
    ours.writeToml(false, "h", 8080, "u", "");
    // The module's writer: its own CR LF-broken PASS, keys reordered, token arrays last.
    auto table = cpptoml::parse_file(file.string());
    const std::string password(40, 'p');
    table->get_table("CloudProxy")->insert("PASS", encryptStoredPassword(password));
    std::ostringstream rewritten;
    rewritten << *table;
    writeFile(file, rewritten.str());
    ASSERT_NE(rewritten.str().find("\\r\\n"), std::string::npos) << rewritten.str();

    CloudTokenConfig reread = config(false);
    ASSERT_TRUE(reread.installCertificates(file.string(), "C:\\certs\\tls.cer", "/certs/sub.cer", "/certs/server.cer"));
    EXPECT_EQ(readFile(file), rewritten.str()) << "nothing to complete";
    EXPECT_EQ(reread.url(CloudTokenConfig::KeyLookup), "https://zvera.orvalis.invalid/zvera/ws/keys");
    ASSERT_EQ(reread.tokens().size(), 2u);
    EXPECT_EQ(reread.tokens()[1].certificate, reread.tokens()[0].certificate);
    SignedCertificate decoded;
    ASSERT_GT(decoded.readFrom(token.der, 0), 0);
    EXPECT_TRUE(reread.hasTokenCertificate(decoded));
    const auto pass = cpptoml::parse_file(file.string())->get_qualified_as<std::string>("CloudProxy.PASS");
    ASSERT_TRUE(pass);
    EXPECT_EQ(decryptCloudPassword(*pass), password);
}

}  // namespace

namespace {

TEST_F(CloudTokenFile, StoredPasswordsThatDoNotDecryptAreErrors)
{
    EXPECT_EQ(decryptCloudPassword(""), "");
    EXPECT_EQ(decryptCloudPassword(" \r\n"), "");
    const std::string stored = encryptCloudPassword("secret");
    EXPECT_EQ(stored.find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(decryptCloudPassword(stored.substr(0, 20) + "\r\n" + stored.substr(20)), "secret");
    for (const std::string bad : {std::string("not base64!"), stored.substr(0, 24), std::string(64, 'A') /* padding wrong */,
                                  stored.substr(0, stored.size() - 4)})
        EXPECT_THROW(decryptCloudPassword(bad), std::runtime_error) << bad;
}

}  // namespace
