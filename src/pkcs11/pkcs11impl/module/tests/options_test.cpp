// The module's options as a program sees them: each case starts the probe
// in a fresh folder with its own home, registry and configuration files.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "src/pkcs11/pkcs11impl/cfg/cfgregistry.h"
#include "testsupport/fifo_watchdog.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace fs = std::filesystem;
using orvalis::test::CommandResult;
using orvalis::test::runCommand;
using orvalis::test::TempDir;

namespace {

constexpr const char *kMachineKey = "HKLM\\Software\\Quenzel\\KALVEX\\PKCS11";
constexpr const char *kUserKey = "HKCU\\Software\\Quenzel\\KALVEX\\PKCS11";

class OptionsProbe {
public:
    OptionsProbe() {
        fs::create_directories(bin());
        fs::create_directories(home());
        fs::copy_file(OPTIONS_PROBE, program());
        fs::permissions(program(), fs::perms::owner_all);
        ::setenv("ORVALIS_REGISTRY_ROOT", registry().c_str(), 1);
    }

    fs::path bin() const { return dir_.path() / "bin"; }
    fs::path home() const { return dir_.path() / "home"; }
    fs::path registry() const { return dir_.path() / "registry"; }
    fs::path program() const { return bin() / "p11opts_probe"; }
    // The user's local application-data folder of the runs.
    fs::path userData() const { return home() / "data"; }
    // The folder the probe runs in.
    fs::path work() const { return dir_.path() / "work"; }

    void Registry(const char *key, const char *section, const char *name, const char *value) {
        CfgRegistry source;
        ASSERT_TRUE(source.SetName(key));
        ASSERT_TRUE(source.WriteString(section, name, value)) << key << " " << name;
    }
    void File(const fs::path &path, const std::string &text) {
        std::ofstream(path) << text;
    }

    // Runs the probe; `env` holds further NAME=value settings.
    std::map<std::string, std::string> Run(const std::vector<std::string> &env = {}, const char *argument = nullptr) {
        fs::create_directories(work());
        std::vector<std::string> argv = {"env",
                                         "-C",
                                         work().string(),
                                         "HOME=" + home().string(),
                                         "XDG_DATA_HOME=" + userData().string(),
                                         "ORVALIS_REGISTRY_ROOT=" + registry().string()};
        argv.insert(argv.end(), env.begin(), env.end());
        argv.push_back(program().string());
        if (argument) argv.push_back(argument);
        result_ = runCommand(argv);
        EXPECT_TRUE(result_.ok()) << result_.err;
        std::map<std::string, std::string> values;
        std::istringstream lines(result_.out);
        for (std::string line; std::getline(lines, line);) {
            const std::size_t eq = line.find('=');
            if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
        }
        return values;
    }
    const std::string &Stderr() const { return result_.err; }

private:
    TempDir dir_;
    CommandResult result_;
};

TEST(ModuleOptions, DefaultsWithoutAnySource) {
    OptionsProbe probe;
    auto v = probe.Run();
    EXPECT_EQ(v["init"], "1");
    EXPECT_EQ(v["logging"], "0");
    EXPECT_EQ(v["hotplug"], "1");
    EXPECT_EQ(v["maxTokens"], "3");
    EXPECT_EQ(v["pkcs15Flags"], "0x0");  // 0x200 is a trace bit, cleared while logging is off
    EXPECT_EQ(v["readerFlags"], "0x0");
    // The default name in the user's own folder, which need not exist yet.
    EXPECT_EQ(v["cloudIni"], (probe.userData() / "orvalis_signer" / "quenzelCloud.ini").string());
    EXPECT_EQ(v["initProfile"], "<none>");
    EXPECT_EQ(v["certLabels"], "1");
    EXPECT_EQ(v["sources"], std::string("[admin:") + kMachineKey + "][user:" + kUserKey + "]");
}

// One case: what the sources hold, the environment, and what must reach the layers.
struct SourceCase {
    const char *name;
    std::function<void(OptionsProbe &)> setUp;
    std::vector<std::string> env;
    std::map<std::string, std::string> expected;
};

TEST(ModuleOptions, SourcesPrecedenceAndEnvironment) {
    const std::vector<SourceCase> cases = {
        {"user key over machine key; profile only from the machine; compat caps the count",
         [](OptionsProbe &p) {
             p.Registry(kMachineKey, nullptr, "Hotplug", "full");
             p.Registry(kMachineKey, nullptr, "PKCS15MaxTokenCount", "25");
             p.Registry(kMachineKey, nullptr, "InitProfile", "machine");
             p.Registry(kUserKey, nullptr, "Hotplug", "compat");
             p.Registry(kUserKey, nullptr, "InitProfile", "user");
         },
         {},
         {{"hotplug", "1"}, {"maxTokens", "10"}, {"initProfile", "machine"}}},
        {"expanding keeps 25 tokens; a source's 0 stays 0",
         [](OptionsProbe &p) {
             p.Registry(kUserKey, nullptr, "Hotplug", "EXP");
             p.Registry(kUserKey, nullptr, "PKCS15MaxTokenCount", "25");
         },
         {},
         {{"hotplug", "2"}, {"maxTokens", "25"}}},
        {"count 0 from a source", [](OptionsProbe &p) { p.Registry(kUserKey, nullptr, "PKCS15MaxTokenCount", "0"); },
         {}, {{"maxTokens", "0"}}},
        {"environment: count 0 gives 3, an invalid hotplug word is ignored, profile replaces keep-first",
         [](OptionsProbe &p) {
             p.Registry(kUserKey, nullptr, "Hotplug", "full");
             p.Registry(kMachineKey, nullptr, "InitProfile", "machine");
         },
         {"KALVEX_PKCS11_PKCS15_MAX_TOKEN_COUNT=0", "KALVEX_PKCS11_HOTPLUG=fast", "KALVEX_PKCS11_INIT_PROFILE=env"},
         {{"maxTokens", "3"}, {"hotplug", "3"}, {"initProfile", "env"}}},
        {"environment: flags with trace bits cleared, secure messaging off, hotplug digit",
         nullptr,
         {"KALVEX_PKCS11_PKCS15_FLAGS=0x1008zz", "KALVEX_PKCS11_ENABLE_SECURE_MESSAGING=off", "KALVEX_PKCS11_HOTPLUG=3"},
         {{"pkcs15Flags", "0x8"}, {"readerFlags", "0x200"}, {"hotplug", "3"}}},
        {"secure messaging read as a boolean: 'required' stays automatic; AES-based forbidden",
         [](OptionsProbe &p) {
             p.Registry(kUserKey, nullptr, "EnableSecureMessaging", "required");
             p.Registry(kUserKey, nullptr, "DisableAesBasedSm", "yes");
         },
         {},
         {{"readerFlags", "0x8000000"}}},
        {"'no' disables secure messaging; DH and DES forbidden",
         [](OptionsProbe &p) {
             p.Registry(kUserKey, nullptr, "EnableSecureMessaging", "no");
             p.Registry(kUserKey, nullptr, "DisableDhBasedSm", "1");
             p.Registry(kUserKey, nullptr, "DisableDesBasedSm", "tak");
         },
         {},
         {{"readerFlags", "0x6000200"}}},
        {"ForceRecognizePkcs15Cards only from the machine key; labels out of range keep the mode",
         [](OptionsProbe &p) {
             p.Registry(kUserKey, nullptr, "ForceRecognizePkcs15Cards", "1");
             p.Registry(kMachineKey, nullptr, "GenerateCertLabels", "5");
         },
         {},
         {{"pkcs15Flags", "0x0"}, {"certLabels", "2"}}},
        {"machine ForceRecognizePkcs15Cards sets bit 8",
         [](OptionsProbe &p) { p.Registry(kMachineKey, nullptr, "ForceRecognizePkcs15Cards", "0x10"); }, {},
         {{"pkcs15Flags", "0x8"}}},
        {"allowed readers: empty pieces skipped, one-letter names kept",
         [](OptionsProbe &p) { p.Registry(kUserKey, nullptr, "AllowedReaderList", "Alpha||B|Gamma*"); }, {},
         {{"allowed", "[Alpha][B][Gamma*]"}}},
        {"reader sections: machine value kept first, limits, pinpad and protocol bits",
         [](OptionsProbe &p) {
             const char *reader = "Readers\\ACME Reader 0";
             p.Registry(kMachineKey, reader, "MaxSendBytes", "255");
             p.Registry(kMachineKey, reader, "MaxT0SendBytes", "255");
             p.Registry(kMachineKey, reader, "MaxRecvBytes", "100");
             p.Registry(kMachineKey, reader, "DisablePinpad", "false");
             p.Registry(kMachineKey, reader, "ForceEnablePinpad", "1");
             p.Registry(kMachineKey, reader, "DefaultProtocols", "3");
             p.Registry(kMachineKey, reader, "DisableProtocols", "4");
             p.Registry(kMachineKey, reader, "ResetOnShareFail", "yes");
             p.Registry(kMachineKey, reader, "IgnoreCase", "1");
             p.Registry(kMachineKey, reader, "Disabled", "1");
             p.Registry(kMachineKey, reader, "APDUWaitTime", "250");
             p.Registry(kUserKey, reader, "Disabled", "0");
         },
         {},
         {{"reader0", "ACME Reader 0 flags=0x80000001 options=0x8431 t0send=255 t0recv=100 t1send=255 t1recv=100 "
                      "wait=250"}}},
    };
    for (const SourceCase &c : cases) {
        SCOPED_TRACE(c.name);
        OptionsProbe probe;
        if (c.setUp) c.setUp(probe);
        auto values = probe.Run(c.env);
        for (const auto &[key, value] : c.expected) EXPECT_EQ(values[key], value) << key;
    }
}

// The remote-token file is never taken from the folder the program runs in
// (a FIFO there would stop the start); a relative name is looked for in the
// user's own folder, then in the installation folder.
TEST(ModuleOptions, RemoteTokenFileNeverFromTheWorkingFolder) {
    const std::string kName = "quenzelCloud.ini";
    struct Row {
        const char *name;
        std::function<void(OptionsProbe &)> setUp;
        std::function<fs::path(const OptionsProbe &)> expected;
    };
    const auto userFile = [](const OptionsProbe &p) { return p.userData() / "orvalis_signer" / "quenzelCloud.ini"; };
    const auto install = [](const OptionsProbe &p) { return p.home() / "program files"; };
    const std::vector<Row> rows = {
        {"a file in the working folder",
         [&](OptionsProbe &p) { p.File(p.work() / kName, "[KalvexCloud]\n"); }, userFile},
        {"a FIFO in the working folder",
         [&](OptionsProbe &p) { ASSERT_EQ(::mkfifo((p.work() / kName).c_str(), 0600), 0); }, userFile},
        {"a file in the installation folder only",
         [&](OptionsProbe &p) {
             fs::create_directories(install(p));
             p.File(install(p) / kName, "");
             p.Registry("HKLM\\SOFTWARE\\QUENZEL\\ORVALIS\\3.9", nullptr, "InstDir", install(p).c_str());
         },
         [&](const OptionsProbe &p) { return install(p) / kName; }},
        {"the user's file before the installation's",
         [&](OptionsProbe &p) {
             fs::create_directories(install(p));
             p.File(install(p) / kName, "");
             p.Registry("HKLM\\SOFTWARE\\QUENZEL\\ORVALIS\\3.9", nullptr, "InstDir", install(p).c_str());
             fs::create_directories(userFile(p).parent_path());
             p.File(userFile(p), "");
         },
         userFile},
        {"a relative option in the user's folder",
         [&](OptionsProbe &p) {
             p.File(p.work() / "konta.ini", "");
             p.Registry(kUserKey, nullptr, "CloudIniName", "konta.ini");
         },
         [](const OptionsProbe &p) { return p.userData() / "orvalis_signer" / "konta.ini"; }},
        {"an absolute option as it is",
         [](OptionsProbe &p) { p.Registry(kUserKey, nullptr, "CloudIniName", "/srv/zdalne/konta.ini"); },
         [](const OptionsProbe &) { return fs::path("/srv/zdalne/konta.ini"); }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        OptionsProbe p;
        fs::create_directories(p.work());
        row.setUp(p);
        auto v = p.Run();
        EXPECT_EQ(v["init"], "1");
        EXPECT_EQ(v["cloudIni"], row.expected(p).string());
    }
}

TEST(ModuleOptions, ConfigurationFileBesideTheProgram) {
    {
        SCOPED_TRACE("AddConfig with a tag names an admin registry key; standard keys are not read");
        OptionsProbe p;
        p.File(p.bin() / "p11opts_probe.conf",
               "Hotplug = full\nAddConfig[a] = reg:HKCU\\Software\\Test\nConfigIsAdmin[a] = yes\n");
        p.Registry("HKCU\\Software\\Test", nullptr, "InitProfile", "fromreg");
        p.Registry(kUserKey, nullptr, "CloudIniName", "unread.ini");
        auto v = p.Run();
        EXPECT_EQ(v["hotplug"], "3");
        EXPECT_EQ(v["initProfile"], "fromreg");
        EXPECT_EQ(v["cloudIni"], (p.userData() / "orvalis_signer" / "quenzelCloud.ini").string());
        EXPECT_EQ(v["sources"], "[admin:" + (p.bin() / "p11opts_probe.conf").string() + "][admin:HKCU\\Software\\Test]");
    }
    {
        SCOPED_TRACE("a plain AddConfig under the home folder is a user source; ReadStandardCfg adds the keys");
        OptionsProbe p;
        p.File(p.bin() / "p11opts_probe.ini", "AddConfig = ~/extra.ini\nReadStandardCfg = yes\n");
        p.File(p.home() / "extra.ini", "InitProfile = user\nEnableSecureMessaging = no\n[Readers\\Pad]\nDisabled = 1\n");
        p.Registry(kUserKey, nullptr, "Hotplug", "expanding");
        auto v = p.Run();
        EXPECT_EQ(v["initProfile"], "<none>");
        EXPECT_EQ(v["readerFlags"], "0x200");
        EXPECT_EQ(v["hotplug"], "2");
        EXPECT_EQ(v["reader0"].substr(0, 15), "Pad flags=0x1 o");
        EXPECT_EQ(v["sources"], "[admin:" + (p.bin() / "p11opts_probe.ini").string() + "][user:~/extra.ini][admin:" +
                                    kMachineKey + "][user:" + kUserKey + "]");
    }
    {
        SCOPED_TRACE("file: kind, ConfigIsAdmin overriding a home file; .conf is taken before .ini");
        OptionsProbe p;
        const fs::path typed = p.home() / "typed.cfg";
        p.File(p.bin() / "p11opts_probe.conf", "AddConfig = file:" + typed.string() + "\nConfigIsAdmin = 1\n");
        p.File(p.bin() / "p11opts_probe.ini", "Hotplug = full\n");
        p.File(typed, "InitProfile = typed\nSigGFlags = 0x11\n");
        auto v = p.Run();
        EXPECT_EQ(v["initProfile"], "typed");
        EXPECT_EQ(v["sigG"], "0x11");
        EXPECT_EQ(v["hotplug"], "1");
    }
    {
        SCOPED_TRACE("a FIFO as the .conf is passed over at once and the .ini read");
        OptionsProbe p;
        orvalis::test::FifoWatchdog fifo(p.bin() / "p11opts_probe.conf");
        p.File(p.bin() / "p11opts_probe.ini", "Hotplug = full\n");
        auto v = p.Run();
        EXPECT_EQ(v["hotplug"], "3");
        EXPECT_FALSE(fifo.fired());
    }
    {
        SCOPED_TRACE("application sections: the full path scores above the bare name");
        OptionsProbe p;
        std::string path = p.program().string();
        p.Registry(kUserKey, "Apps\\p11opts_probe", "Hotplug", "full");
        p.Registry(kUserKey, (std::string("Apps\\") + path).c_str(), "Hotplug", "expanding");
        p.Registry(kUserKey, "Apps\\otherprogram", "PKCS15MaxTokenCount", "7");
        auto v = p.Run();
        EXPECT_EQ(v["hotplug"], "2");
        EXPECT_EQ(v["maxTokens"], "3");
    }
}

TEST(ModuleOptions, RizaverudGetsItsDefaultProfile) {
    OptionsProbe p;
    fs::rename(p.program(), p.bin() / "RIZAVERUD");
    std::vector<std::string> argv = {"env", "HOME=" + p.home().string(),
                                     "ORVALIS_REGISTRY_ROOT=" + p.registry().string(), (p.bin() / "RIZAVERUD").string()};
    const CommandResult r = runCommand(argv);
    EXPECT_NE(r.out.find("initProfile=dalmoro\n"), std::string::npos) << r.out;
}

TEST(ModuleOptions, LoggingMacrosAndFileMode) {
    OptionsProbe p;
    p.Registry(kUserKey, nullptr, "EnableLogging", "on");
    p.Registry(kUserKey, nullptr, "LogFileName", "~/$A-$$-$x.log");
    auto v = p.Run();
    const fs::path log = p.home() / "p11opts_probe-$-$x.log";
    EXPECT_EQ(v["logging"], "1");
    EXPECT_EQ(v["logName"], log.string());
    struct stat st {};
    ASSERT_EQ(::stat(log.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::ifstream in(log);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("INITIALIZING() [starting] <CKR_OK>"), std::string::npos) << text;
    EXPECT_NE(text.find("----- MARKER -----"), std::string::npos);
}

TEST(ModuleOptions, LogFileThatCannotOpenTurnsLoggingOff) {
    OptionsProbe p;
    auto v = p.Run({"KALVEX_PKCS11_ENABLE_LOGGING=yes", "KALVEX_PKCS11_LOG_FILE_NAME=/nonexistent/dir/x.log",
                    "KALVEX_PKCS11_PKCS15_FLAGS=0x10000"});
    EXPECT_EQ(v["logging"], "0");
    EXPECT_EQ(v["logName"], "");
    EXPECT_EQ(v["pkcs15Flags"], "0x0");
}

TEST(ModuleOptions, DelayedStart) {
    {
        OptionsProbe p;
        p.Registry(kUserKey, nullptr, "Hotplug", "full");
        auto v = p.Run({"KALVEX_PKCS11_DELAYED_INIT=1", "KALVEX_PKCS11_VERBOSE_INIT=yes"}, "again");
        EXPECT_EQ(v["init"], "0");
        EXPECT_EQ(v["init2"], "1");
        EXPECT_EQ(v["hotplug"], "3");
        EXPECT_NE(p.Stderr().find("KALVEX PKCS#11 init delayed\n"), std::string::npos) << p.Stderr();
    }
    {
        OptionsProbe p;
        auto v = p.Run({"KALVEX_PKCS11_DELAYED_INIT=no"});
        EXPECT_EQ(v["init"], "1");
        EXPECT_EQ(v["configured"], "1");
    }
}

TEST(ModuleOptions, ConcurrentFirstCallsWaitForTheStart) {
    OptionsProbe p;
    for (int i = 0; i < 40; ++i)
        p.Registry(kUserKey, ("Readers\\R" + std::to_string(i)).c_str(), "Disabled", "1");
    p.Registry(kUserKey, nullptr, "Hotplug", "full");
    auto v = p.Run({"KALVEX_PKCS11_DELAYED_INIT=yes"}, "threads");
    EXPECT_EQ(v["init"], "0");
    EXPECT_EQ(v["threadModes"], "3333");
}

TEST(ModuleOptions, VerboseStartReport) {
    OptionsProbe p;
    p.Registry(kUserKey, nullptr, "DisableAesBasedSm", "1");
    p.Run({"KALVEX_PKCS11_VERBOSE_INIT=yes", "KALVEX_PKCS11_HOTPLUG=fast"});
    const std::string &err = p.Stderr();
    for (const char *expected :
         {"KALVEX PKCS#11 starting\nKALVEX PKCS#11 init options\nKALVEX PKCS#11 read config\n"
          "KALVEX PKCS#11 config has been read: true\nKALVEX PKCS#11 configuring\n",
          "wersja 4.99.5.32 (2026051501)\nLoading app: '", "Reading options from admin registry: HKLM\\Software",
          "Reading options from  user registry: HKCU\\Software", "env(KALVEX_PKCS11_HOTPLUG)=fast, ignored invalid\n",
          "env(KALVEX_PKCS11_ENABLE_LOGGING)=<not defined>\n", "Logging disabled, file name: ~/$L-$v-$A-$d-$t.log\n",
          "Hotplug: <default compat mode>\n", "PKCS15: Flags=0x0000, maxTokenCount=3\n", "InitProfile: '<default>'\n",
          "SecureMessaging: '<default>', disable: AES-based\n"})
        EXPECT_NE(err.find(expected), std::string::npos) << expected << "\n---\n" << err;
}

}  // namespace
