// The module as its clients load it: a program of ours through dlopen, the
// dynamic symbol table, and p11-kit.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pkcs11.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"
#include "version/fileversion.h"

namespace fs = std::filesystem;
using orvalis::test::CommandResult;
using orvalis::test::runCommand;
using orvalis::test::TempDir;

namespace {

// The module copied into its own folder, away from the programs that load it.
class LoadedModule {
public:
    // Settings files are written next to this copy, so each test configures its own module and
    // leaves the built one alone. The home folder exists from the start because tests write files
    // into it.
    LoadedModule() {
        fs::create_directories(folder());
        fs::create_directories(home());
        fs::copy_file(MODULE_FILE, module());
    }
    fs::path folder() const { return dir_.path() / "lib"; }
    fs::path home() const { return dir_.path() / "home"; }
    fs::path module() const { return folder() / "quenzelp11-x64.so"; }

    // Runs `argv` through env with the home, configuration and registry folders all pointing into
    // the temporary folder, so the user's real settings stay out. The order is fixed: env reads
    // NAME=value words up to the first other word, which it takes as the program. The entries of
    // `env` follow the defaults, so they can replace them.
    CommandResult Run(std::vector<std::string> argv, const std::vector<std::string> &env = {}) const {
        // p11-kit finds user modules under XDG_CONFIG_HOME when it is set.
        std::vector<std::string> full = {"env", "HOME=" + home().string(),
                                         "XDG_CONFIG_HOME=" + (home() / ".config").string(),
                                         "ORVALIS_REGISTRY_ROOT=" + (dir_.path() / "registry").string()};
        full.insert(full.end(), env.begin(), env.end());
        full.insert(full.end(), argv.begin(), argv.end());
        return runCommand(full);
    }

private:
    TempDir dir_;
};

TEST(ModuleLoad, FunctionListInitializeInfoFinalize) {
    LoadedModule m;
    // A configuration file beside the module (the loader lies elsewhere).
    std::ofstream(m.folder() / "quenzelp11-x64.conf") << "Hotplug = full\nPKCS15MaxTokenCount = 25\n";
    // The loader prints each result as name=value on standard output, while the module's verbose
    // start-up text is looked for on standard error.
    const CommandResult r = m.Run({MODULE_LOADER, m.module().string()}, {"KALVEX_PKCS11_VERBOSE_INIT=yes"});
    ASSERT_TRUE(r.ok()) << r.out << r.err;
    // Two successful initialisations need two finalisations, so only the third returns 0x190,
    // CKR_CRYPTOKI_NOT_INITIALIZED. The texts of the info structure are padded with blanks to 32
    // characters, for example 18 + 14 for the manufacturer, and the bar marks where the field
    // ends.
    for (const char *line : {"getFunctionList=0x0\n", "version=2.01\n", "initialize=0x0\n", "initializeAgain=0x0\n",
                             "getInfo=0x0\n", "cryptoki=2.13\n", "manufacturer=Quenzel Sp. z o.o.              |\n",
                             "description=KALVEX PKCS#11/cloud (x64)      |\n", "library=4.99\n", "finalize=0x0\n",
                             "finalizeAgain=0x0\n", "finalizeThird=0x190\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
    for (const char *text : {"\n---- KALVEX PKCS#11/cloud (x64) ----\n",
                             "Reading options from admin config file: ",
                             "Hotplug: full\n", "maxTokenCount=25\n"})
        EXPECT_NE(r.err.find(text), std::string::npos) << text << r.err;
}

TEST(ModuleLoad, TraceOfRepeatedInitialisationAndRefusedLocking) {
    LoadedModule m;
    const fs::path trace = m.home() / "trace.log";
    // The stream is a temporary that closes at the end of the statement, so the settings are
    // completely on disk before the loader starts.
    std::ofstream(m.folder() / "quenzelp11-x64.ini") << "DisableLocking = yes\nEnableLogging = 1\nLogFileName = "
                                                       << trace.string() << "\n";
    const CommandResult r = m.Run({MODULE_LOADER, m.module().string(), "locking"});
    ASSERT_TRUE(r.ok()) << r.out << r.err;
    EXPECT_NE(r.out.find("initializeAgain=0x0\n"), std::string::npos) << r.out;
    // 0xa is CKR_CANT_LOCK: the settings disable locking, so an initialisation that asks for it is
    // refused. The module then stays uninitialised, which is why the finalisation after it gives
    // 0x190.
    EXPECT_NE(r.out.find("initializeLocking=0xa\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("finalizeLocking=0x190\n"), std::string::npos) << r.out;
    // The trace is read only after the loader has ended, because the last expected line is written
    // while the module is being unloaded.
    std::ifstream in(trace);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A repeated initialisation is traced as [error] although it returns CKR_OK; it only raises
    // the counter. The first finalisation lowers the counter without closing the module.
    for (const char *line :
         {"PKCS#11: C_GetFunctionList() [complete] <CKR_OK> PKCS#11 function list version: 2.01",
          "PKCS#11: C_Initialize() [starting] <CKR_OK> \n  Initialize args: <null>\n  DisableLocking: true",
          "PKCS#11: C_Initialize() [error]    <CKR_OK> Cryptoki was already initialized, Counter: 1",
          "PKCS#11: C_Finalize() [complete] <CKR_OK> initCounter = 0, not really finalized",
          "PKCS#11: C_Finalize() [error]    <CKR_CRYPTOKI_NOT_INITIALIZED>",
          "PKCS#11: C_Initialize() [error]    <CKR_CANT_LOCK> Locking disabled in configuration",
          "PKCS#11: DllMain() [complete] <CKR_OK> Unconfiguring"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n---\n" << text;
}

// logger.conf is read from the user's settings folder, never from the
// folder the client runs in: there a FIFO cannot stall the load and a file
// naming another file cannot empty it.
TEST(ModuleLoad, LoggerConfigurationNeverFromTheWorkingFolder) {
    LoadedModule m;
    const fs::path work = m.home() / "work";
    fs::create_directories(work);
    const fs::path victim = m.home() / "notes.txt";
    std::ofstream(victim) << "notatki";
    // Were this file obeyed, the module would open the notes as its log. The notes must still hold
    // their text after the load.
    std::ofstream(work / "logger.conf") << "file = " << victim.string() << "\n";
    // env -C changes to the work folder before it starts the loader, so that folder is the
    // client's current one while the module loads.
    CommandResult r = m.Run({"env", "-C", work.string(), MODULE_LOADER, m.module().string()});
    ASSERT_TRUE(r.ok()) << r.out << r.err;
    std::ifstream in(victim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "notatki");

    // The regular file has to go first, since mkfifo fails when the name is already taken.
    fs::remove(work / "logger.conf");
    ASSERT_EQ(mkfifo((work / "logger.conf").c_str(), 0600), 0);
    // A load that waited for a writer would outlast the run's time limit.
    r = m.Run({"env", "-C", work.string(), MODULE_LOADER, m.module().string()});
    ASSERT_TRUE(r.ok()) << r.out << r.err;

    // The counterpart: the same kind of file in the settings folder does take effect. Without it
    // the two checks above would also pass if logger.conf were never read at all. The FIFO is
    // still in the work folder during this run.
    const fs::path own = m.home() / "data" / "orvalis_signer";
    fs::create_directories(own);
    const fs::path log = m.home() / "module.log";
    std::ofstream(own / "logger.conf") << "file = " << log.string() << "\nseverity = 5\n";
    r = m.Run({"env", "-C", work.string(), MODULE_LOADER, m.module().string()},
              {"XDG_DATA_HOME=" + (m.home() / "data").string()});
    ASSERT_TRUE(r.ok()) << r.out << r.err;
    EXPECT_TRUE(fs::exists(log));
}

// The version note the key manager reads before it lets the module serve
// remote-signature tokens.
TEST(ModuleLoad, CarriesItsFileVersion) {
    orvalis::platform::FixedFileInfo info;
    ASSERT_TRUE(orvalis::platform::readFileVersionInfo(MODULE_FILE, info));
    EXPECT_EQ(info.fileVersionMS, (4u << 16) | 99u);
    EXPECT_EQ(info.fileVersionLS, (5u << 16) | 32u);
}

TEST(ModuleLoad, ExportsOnlyTheModuleInterface) {
    std::set<std::string> allowed = {"InitializeCard", "GetLastErrorString", "RunConfiguration",
                                     "KALVEX_PKCS11_ConfigureLibrary"};
// The function lists of the headers are expanded into insertions, so the expected names follow the
// headers. Standard functions get the prefix "C_", while vendor functions are already listed under
// their full names. The size check afterwards notices a change in either list: 68 + 17 + 2 = 87
// distinct names.
#define ORVALIS_ALLOWED(name, args) allowed.insert("C_" #name);
    CK_PKCS11_FUNCTIONS(ORVALIS_ALLOWED)
#undef ORVALIS_ALLOWED
#define ORVALIS_ALLOWED_VENDOR(result, name, args) allowed.insert(#name);
    CK_KALVEX_FUNCTIONS(ORVALIS_ALLOWED_VENDOR)
#undef ORVALIS_ALLOWED_VENDOR
    ASSERT_EQ(allowed.size(), 68u + 17u + 2u);

    // -D lists the dynamic symbols, which are those a client can reach, and --defined-only leaves
    // out what the module itself imports.
    const CommandResult r = runCommand({"nm", "-D", "--defined-only", MODULE_FILE});
    ASSERT_TRUE(r.ok()) << r.err;
    std::set<std::string> exported;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        // nm prints address, type and name, so the name follows the last blank. A line without a
        // blank is kept whole, because npos + 1 wraps to 0.
        const std::size_t blank = line.rfind(' ');
        exported.insert(line.substr(blank + 1));
    }
    // The remote-token manager's proxy setter also goes out by its decorated
    // name (a shared build exports it from the remote-token library).
    exported.erase("_ZN12quenzelcloud19CPkcs11ColudManager14SetRemoteProxyEPKhmmS2_mS2_m");
    // Comparing whole sets fails both ways: for an exported name that is not allowed and for an
    // expected one that is not exported.
    EXPECT_EQ(exported, allowed);
}

TEST(ModuleLoad, P11KitListsTheModule) {
    LoadedModule m;
    fs::create_directories(m.home() / ".config" / "pkcs11" / "modules");
    // p11-kit names a module after its configuration file, so "quenzel.module" is what appears as
    // "quenzel:" in the listing below.
    std::ofstream(m.home() / ".config" / "pkcs11" / "modules" / "quenzel.module") << "module: " << m.module().string()
                                                                                  << "\n";
    // The system's modules stay out (p11-kit's trust module does not start
    // with the sanitiser runtimes preloaded, which a sanitised module needs).
    std::error_code ec;
    // With the error code a missing system folder gives an empty iteration instead of an
    // exception. For each file found, a user file of the same name switches that module off.
    for (const fs::directory_entry &entry : fs::directory_iterator("/usr/share/p11-kit/modules", ec))
        std::ofstream(m.home() / ".config" / "pkcs11" / "modules" / entry.path().filename()) << "enable-in: none\n";
    std::string preload;
    // A macro counts as a runtime only if it contains a slash, that is, a path. Without sanitizers
    // the list stays empty and nothing is preloaded.
    for (const char *runtime : {ASAN_RUNTIME, UBSAN_RUNTIME})
        if (std::string(runtime).find('/') != std::string::npos) preload += std::string(preload.empty() ? "" : " ") + runtime;
    const std::vector<std::string> env = {"LD_PRELOAD=" + preload, "ASAN_OPTIONS=detect_leaks=0"};
    std::vector<std::string> argv = {"p11-kit", "list-modules"};
    if (::geteuid() == 0) {
        // p11-kit reads no user configuration as root: run it as nobody.
        for (fs::path p = m.home() / ".config" / "pkcs11" / "modules"; p != p.root_path(); p = p.parent_path()) {
            // The walk goes up from the modules folder and opens each parent to other users, as
            // nobody must be able to pass through all of them. It stops before the system's
            // temporary folder, whose permissions are not the test's to change.
            if (p == fs::temp_directory_path()) break;
            fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
        }
        // setpriv goes in front of p11-kit and switches to user and group 65534 before starting
        // it. Run() still puts env before both, so the temporary home applies to the unprivileged
        // process too.
        argv.insert(argv.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    }
    const CommandResult r = m.Run(argv, env);
    ASSERT_TRUE(r.ok()) << r.out << r.err;
    // The full path shows that p11-kit loaded the copy made for this test; the description and
    // manufacturer come from the module itself.
    EXPECT_NE(r.out.find("quenzel: " + m.module().string()), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("library-description: KALVEX PKCS#11/cloud (x64)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("library-manufacturer: Quenzel Sp. z o.o."), std::string::npos) << r.out;
}

}  // namespace
