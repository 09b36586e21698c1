// The test build of the module driven by independent PKCS#11 clients:
// opensc's pkcs11-tool and gnutls' p11tool, signatures checked by openssl.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

using orvalis::test::CommandResult;
using orvalis::test::runCommand;
using orvalis::test::TempDir;

namespace {

bool onPath(const std::string &program)
{
    const char *path = std::getenv("PATH");
    if (!path) return false;
    std::string dirs = path;
    for (std::size_t start = 0; start <= dirs.size();) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        if (::access((dirs.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

std::string readFile(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::filesystem::path &file, const std::string &data)
{
    std::ofstream(file, std::ios::binary) << data;
}

// A client run under a temporary HOME; the sanitised module gets its runtimes
// preloaded into the unsanitised client.
class ClientRun {
public:
    CommandResult operator()(std::vector<std::string> args) const
    {
        std::vector<std::string> argv{"env", "HOME=" + home.path().string(), "ASAN_OPTIONS=detect_leaks=0"};
        std::string preload;
        for (const char *runtime : {ASAN_RUNTIME, UBSAN_RUNTIME})
            if (std::string(runtime).find('/') != std::string::npos) preload += std::string(preload.empty() ? "" : " ") + runtime;
        if (!preload.empty()) argv.push_back("LD_PRELOAD=" + preload);
        argv.insert(argv.end(), args.begin(), args.end());
        return runCommand(argv);
    }
    TempDir home;
};

class Pkcs11Tool : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!onPath("pkcs11-tool")) GTEST_SKIP() << "pkcs11-tool is not installed";
    }
    CommandResult tool(std::vector<std::string> args) const
    {
        args.insert(args.begin(), {"pkcs11-tool", "--module", SOFT_MODULE});
        return run(args);
    }
    ClientRun run;
};

}  // namespace

TEST_F(Pkcs11Tool, ListingsShowSlotTokenMechanismsAndObjects)
{
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> expected;
    } cases[] = {
        {{"-I"}, {"Cryptoki version 2.13", "Manufacturer     Quenzel Sp. z o.o."}},
        {{"-L"}, {"Slot 0 (0x0): Reader A", "token label        : Reader A #0", "token model        : soft",
                  "login required", "PIN initialized", "pin min/max        : 4/8"}},
        {{"-T"}, {"Slot 0 (0x0): Reader A", "token label        : Reader A #0", "token manufacturer : Orvalis test"}},
        {{"-M"}, {"RSA-PKCS, keySize={2048,2048}", "SHA256-RSA-PKCS", "ECDSA, keySize={256,256}",
                  "RSA-PKCS-KEY-PAIR-GEN"}},
        // Before login only the public key shows; after it the private key too.
        {{"-O"}, {"Public Key Object; RSA", "label:      sign", "ID:         3031"}},
        {{"-l", "-p", "1234", "-O"}, {"Private Key Object; RSA", "Usage:      decrypt, sign", "Public Key Object; RSA"}},
    };
    for (const auto &c : cases) {
        const CommandResult r = tool(c.args);
        ASSERT_TRUE(r.ok()) << c.args[0] << "\n" << r.out << r.err;
        for (const std::string &text : c.expected)
            EXPECT_NE(r.out.find(text), std::string::npos) << c.args.back() << ": " << text << "\n" << r.out;
        EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
    }
    EXPECT_EQ(tool({"-O"}).out.find("Private Key Object"), std::string::npos);
}

TEST_F(Pkcs11Tool, RsaPkcsSignatureOverDigestInfoVerifiesWithOpenssl)
{
    TempDir dir;
    writeFile(dir.file("msg"), "a message to sign");
    ASSERT_TRUE(runCommand({"openssl", "dgst", "-sha256", "-binary", "-out", dir.file("hash").string(),
                            dir.file("msg").string()})
                    .ok());
    const std::string hash = readFile(dir.file("hash"));
    ASSERT_EQ(hash.size(), 32u);
    const std::string prefix("\x30\x31\x30\x0d\x06\x09\x60\x86\x48\x01\x65\x03\x04\x02\x01\x05\x00\x04\x20", 19);
    writeFile(dir.file("digestinfo"), prefix + hash);

    // The token's key is made per process: sign and read its public key in one
    // run (both go to stdout, the signature first).
    const CommandResult r = tool({"-l", "-p", "1234", "--sign", "-m", "RSA-PKCS", "--id", "3031", "-i",
                                  dir.file("digestinfo").string(), "--read-object", "--type", "pubkey"});
    ASSERT_TRUE(r.ok()) << r.err;
    ASSERT_GT(r.out.size(), 256u) << r.err;
    writeFile(dir.file("sig"), r.out.substr(0, 256));
    writeFile(dir.file("pub.der"), r.out.substr(256));

    const auto verify = [&](const std::string &hashFile) {
        return runCommand({"openssl", "pkeyutl", "-verify", "-pubin", "-keyform", "DER", "-inkey",
                           dir.file("pub.der").string(), "-in", hashFile, "-sigfile", dir.file("sig").string(),
                           "-pkeyopt", "digest:sha256"});
    };
    const CommandResult ok = verify(dir.file("hash").string());
    EXPECT_TRUE(ok.ok()) << ok.out << ok.err;
    std::string other = hash;
    other[0] = static_cast<char>(other[0] ^ 1);
    writeFile(dir.file("other"), other);
    EXPECT_FALSE(verify(dir.file("other").string()).ok());
}

TEST_F(Pkcs11Tool, SignRefusedWithWrongPin)
{
    TempDir dir;
    writeFile(dir.file("data"), std::string(51, '\x11'));
    const CommandResult r = tool({"-l", "-p", "9999", "--sign", "-m", "RSA-PKCS", "--id", "3031", "-i",
                                  dir.file("data").string()});
    EXPECT_FALSE(r.ok());
    EXPECT_NE(r.err.find("CKR_PIN_INCORRECT"), std::string::npos) << r.out << r.err;
}

TEST(P11Tool, ListAllShowsTheTokenObjects)
{
    if (!onPath("p11tool")) GTEST_SKIP() << "p11tool is not installed";
    ClientRun run;
    const CommandResult r =
        run({"p11tool", "--provider", SOFT_MODULE, "--list-all", "pkcs11:token=Reader%20A%20%230"});
    ASSERT_TRUE(r.ok()) << r.out << r.err;
    for (const char *text : {"token=Reader%20A%20%230;id=%30%31;object=sign;type=public", "Type: Public key (RSA-2048)",
                             "Label: sign", "ID: 30:31"})
        EXPECT_NE(r.out.find(text), std::string::npos) << text << "\n" << r.out;
    EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
}
