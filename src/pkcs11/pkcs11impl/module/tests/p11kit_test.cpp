// p11-kit's proxy and a direct load of the module in one process: the
// repeated C_Initialize is counted, and the module is finalised by the
// C_Finalize that matches the first one, whichever user makes it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace fs = std::filesystem;
using orvalis::test::CommandResult;
using orvalis::test::runCommand;
using orvalis::test::TempDir;

namespace {

const char *const kProxy = "/usr/lib/x86_64-linux-gnu/p11-kit-proxy.so";
const char *const kSystemModules = "/usr/share/p11-kit/modules";

// A file that can't be opened gives an empty string, so a missing trace shows up as failed text
// searches further down.
std::string readText(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(P11KitProxy, BesideADirectLoadTheMatchingFinalizeEndsTheModule)
{
    // The proxy's path is fixed, so a machine without it there skips the test.
    if (::access(kProxy, R_OK) != 0) GTEST_SKIP() << "p11-kit-modules is not installed";
    // Every pairing of who initialises first with who finalises first, because the module must
    // stay up until the second C_Finalize in each of them.
    const struct {
        const char *firstIn, *firstOut;
    } cases[] = {{"direct", "direct"}, {"direct", "proxy"}, {"proxy", "direct"}, {"proxy", "proxy"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.firstIn) + " in first, " + c.firstOut + " out first");
        TempDir dir;
        const fs::path lib = dir.path() / "lib", modules = dir.path() / "home" / ".config" / "pkcs11" / "modules";
        fs::create_directories(lib);
        fs::create_directories(modules);
        const fs::path module = lib / "quenzelp11-softtest.so", trace = dir.path() / "trace.log";
        fs::copy_file(SOFT_MODULE, module);
        // The stream is a temporary, closed at the end of the statement, so the options are on
        // disk before the child process starts.
        std::ofstream(lib / "quenzelp11-softtest.ini") << "EnableLogging = 1\nLogFileName = " << trace.string() << "\n";
        std::ofstream(modules / "quenzel.module") << "module: " << module.string() << "\n";
        // The system's modules stay out of this run.
        std::error_code ec;
        // A user file with the same name as a system one overrides its settings. With the error
        // code overload a missing system folder gives an empty loop instead of an exception.
        for (const fs::directory_entry &entry : fs::directory_iterator(kSystemModules, ec))
            std::ofstream(modules / entry.path().filename()) << "enable-in: none\n";

        // p11-kit finds user modules under XDG_CONFIG_HOME when it is set.
        std::vector<std::string> argv{"env", "HOME=" + (dir.path() / "home").string(),
                                      "XDG_CONFIG_HOME=" + (dir.path() / "home" / ".config").string(),
                                      "ORVALIS_REGISTRY_ROOT=" + (dir.path() / "registry").string(),
                                      "ASAN_OPTIONS=detect_leaks=0"};
        if (::geteuid() == 0) {
            // p11-kit reads no user configuration as root: run as nobody.
            for (const fs::path &p : {dir.path(), lib, modules.parent_path().parent_path().parent_path(),
                                      modules.parent_path().parent_path(), modules.parent_path(), modules})
                fs::permissions(p, fs::perms::all);
            // Placed in front of env, so the user and group have already changed when the client
            // starts. The folders are opened up first because that user must reach the module and
            // write the trace.
            argv.insert(argv.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
        }
        // The order follows the client's argv[1] to argv[4].
        argv.insert(argv.end(), {P11KIT_BESIDE, module.string(), kProxy, c.firstIn, c.firstOut});
        const CommandResult r = runCommand(argv);
        ASSERT_TRUE(r.ok()) << r.out << r.err;
        // The closing newline makes each value match whole. State 3 is CKS_RW_USER_FUNCTIONS, so
        // the proxy's login reached the direct session; 0x190 is CKR_CRYPTOKI_NOT_INITIALIZED,
        // expected only once both users have finalised.
        for (const char *line : {"initializeFirst=0x0\n", "initializeSecond=0x0\n", "proxySlot=1\n", "openDirect=0x0\n",
                                 "openProxy=0x0\n", "loginProxy=0x0\n", "directState=3\n", "finalizeFirst=0x0\n",
                                 "remainingSession=0x0\n", "finalizeSecond=0x0\n", "slotListAfter=0x190\n",
                                 "finalizeAgain=0x190\n"})
            EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out << r.err;
        // The output alone can't show the counting; the trace shows the second C_Initialize
        // raising the counter and the first C_Finalize leaving the module running.
        const std::string text = readText(trace);
        for (const char *line : {"Cryptoki was already initialized, Counter: 1", "initCounter = 0, not really finalized"})
            EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    }
}
