#include "src/pkcs11/pkcs11impl/module/initlibrary.h"

#include <strings.h>

#include <atomic>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "app/pkcs11_app.h"
#include "src/pkcs11/pkcs11impl/cfg/cfgbase.h"
#include "src/pkcs11/pkcs11impl/cfg/cfgregistry.h"
#include "src/pkcs11/pkcs11impl/module/cfgpkcs11apiconfig.h"
#include "src/pkcs11/pkcs11impl/module/logfilename.h"
#include "src/pkcs11/pkcs11impl/module/moduledialogs.h"
#include "src/pkcs11/pkcs11impl/module/modewords.h"
#include "src/pkcs11/pkcs11impl/module/moduleidentity.h"
#include "src/pkcs11/pkcs11impl/pkcs15token/pkcs15carddesk.h"
#include "src/xml/libxmlsignature/tslxmlverifier.h"

namespace {

std::mutex g_mutex;
std::condition_variable g_done;
std::atomic<bool> g_configured{false};
bool g_finished = false;
bool g_skipped = false;
std::thread::id g_worker;

constexpr const char *kEnvVerbose = "KALVEX_PKCS11_VERBOSE_INIT";
constexpr const char *kEnvDelayed = "KALVEX_PKCS11_DELAYED_INIT";
constexpr const char *kEnvLogFileName = "KALVEX_PKCS11_LOG_FILE_NAME";
constexpr const char *kEnvLogging = "KALVEX_PKCS11_ENABLE_LOGGING";
constexpr const char *kEnvLockLogging = "KALVEX_PKCS11_ENABLE_LOCK_LOGGING";
constexpr const char *kEnvPkcs15Flags = "KALVEX_PKCS11_PKCS15_FLAGS";
constexpr const char *kEnvMaxTokenCount = "KALVEX_PKCS11_PKCS15_MAX_TOKEN_COUNT";
constexpr const char *kEnvPcscLibrary = "KALVEX_PKCS11_PCSC_LIBRARY";
constexpr const char *kEnvInitProfile = "KALVEX_PKCS11_INIT_PROFILE";
constexpr const char *kEnvHotplug = "KALVEX_PKCS11_HOTPLUG";
constexpr const char *kEnvSecureMessaging = "KALVEX_PKCS11_ENABLE_SECURE_MESSAGING";

bool isFalseWord(const char *text) {
    for (const char *word : {"0", "n", "no", "off", "f", "false"})
        if (strcasecmp(text, word) == 0) return true;
    return false;
}

bool envSwitch(const char *name) {
    const char *value = std::getenv(name);
    return value && !isFalseWord(value);
}

// Unsigned with automatic base, trailing text ignored; no number gives 0.
std::int32_t envNumber(const char *text) {
    unsigned long value = 0;
    if (!ParseModeNumber(text, value)) return 0;
    return static_cast<std::int32_t>(value);
}

const char *shown(const char *value) { return value ? value : "<not defined>"; }

void verbose(const char *text) {
    if (IsVerboseInit()) std::fputs(text, stderr);
}

void applyEnvironment(CfgPkcs11ApiConfig &config) {
    if (const char *v = std::getenv(kEnvLogFileName)) config.SetString("LogFileName", v);
    if (const char *v = std::getenv(kEnvLogging)) config.SetBool("EnableLogging", !isFalseWord(v));
    if (const char *v = std::getenv(kEnvLockLogging)) config.SetBool("EnableLockLogging", !isFalseWord(v));
    if (const char *v = std::getenv(kEnvPkcs15Flags)) config.SetInt("PKCS15Flags", envNumber(v));
    if (const char *v = std::getenv(kEnvMaxTokenCount)) {
        const std::int32_t n = envNumber(v);
        config.SetInt("PKCS15MaxTokenCount", n == 0 ? 3 : n);
    }
    if (const char *v = std::getenv(kEnvPcscLibrary)) config.SetString("PcscLibrary", v);
    if (const char *v = std::getenv(kEnvInitProfile)) config.SetString("InitProfile", v);
    if (const char *v = std::getenv(kEnvHotplug); v && ParseHotplugMode(v, -1) >= 0) config.SetString("Hotplug", v);
    if (const char *v = std::getenv(kEnvSecureMessaging); v && ParseSecureMessagingMode(v, -1) >= 0)
        config.SetString("EnableSecureMessaging", v);
}

void report(CfgPkcs11ApiConfig &config, const std::string &commandLine, bool logOn) {
    if (IsVerboseInit())
        std::fprintf(stderr, "%s\nLoading app: '%s'\n", ModuleVersionString(), commandLine.c_str());
    if (logOn)
        CPkcs11App::Instance().Log().Call("INITIALIZING", Pkcs11Log::Starting, CKR_OK,
                                             "\n\n\n----- MARKER -----\n%s'\nLoading app: '%s'\n\n\n",
                                             ModuleVersionString(), commandLine.c_str());
    for (ListPosition pos = config.GetHeadPosition(); pos;) {
        CfgBase *source = config.GetNext(pos);
        StartupMessage(Pkcs11Log::Starting, "Reading options from %s%s: %s",
                       source->TestFlags(kCfgSourcePrivileged) ? "admin " : " user ",
                       dynamic_cast<CfgRegistry *>(source) ? "registry" : "config file", source->GetName());
        if (!source->GetErrorText().empty())
            StartupMessage(Pkcs11Log::Complete, "Read config warnings/errors: %s", source->GetErrorText().c_str());
    }
    if (!config.GetErrorText().empty())
        StartupMessage(Pkcs11Log::Complete, "Configuration warnings/errors: %s", config.GetErrorText().c_str());

    const char *hotplugEnv = std::getenv(kEnvHotplug);
    std::int32_t flags = 0;
    config.GetInt("PKCS15Flags", flags);
    StartupMessage(Pkcs11Log::Starting,
                   "\n  Logging:\n    env(KALVEX_PKCS11_ENABLE_LOGGING)=%s\n    env(KALVEX_PKCS11_LOG_FILE_NAME)=%s\n"
                   "    env(KALVEX_PKCS11_ENABLE_LOCK_LOGGING)=%s\n  PC/SC Library:\n"
                   "    env(KALVEX_PKCS11_PCSC_LIBRARY)=%s\n  PKCS15:\n    env(KALVEX_PKCS11_HOTPLUG)=%s%s\n"
                   "    env(KALVEX_PKCS11_PKCS15_FLAGS)=%s (0x%04lx)\n"
                   "    env(KALVEX_PKCS11_PKCS15_MAX_TOKEN_COUNT)=%s\n  Settings:\n"
                   "    env(KALVEX_PKCS11_INIT_PROFILE)=%s\n    env(KALVEX_PKCS11_ENABLE_SECURE_MESSAGING)=%s\n",
                   shown(std::getenv(kEnvLogging)), shown(std::getenv(kEnvLogFileName)),
                   shown(std::getenv(kEnvLockLogging)), shown(std::getenv(kEnvPcscLibrary)), shown(hotplugEnv),
                   hotplugEnv && ParseHotplugMode(hotplugEnv, -1) < 0 ? ", ignored invalid" : "",
                   shown(std::getenv(kEnvPkcs15Flags)), static_cast<unsigned long>(static_cast<std::uint32_t>(flags)),
                   shown(std::getenv(kEnvMaxTokenCount)), shown(std::getenv(kEnvInitProfile)),
                   shown(std::getenv(kEnvSecureMessaging)));

    bool logging = false, lockLogging = false, dh = false, des = false, aes = false;
    config.GetBool("EnableLogging", logging);
    config.GetBool("EnableLockLogging", lockLogging);
    config.GetBool("DisableDhBasedSm", dh);
    config.GetBool("DisableDesBasedSm", des);
    config.GetBool("DisableAesBasedSm", aes);
    std::string logFileName = kDefaultLogFileName, pcsc = "<default>", hotplug, initProfile = "<default>", sm;
    config.GetString("LogFileName", logFileName);
    config.GetString("PcscLibrary", pcsc);
    config.GetString("InitProfile", initProfile);
    const char *hotplugName =
        config.GetString("Hotplug", hotplug) ? HotplugModeName(ParseHotplugMode(hotplug.c_str(), 1)) : "<default compat mode>";
    const char *smName = config.GetString("EnableSecureMessaging", sm)
                             ? SecureMessagingModeName(ParseSecureMessagingMode(sm.c_str(), 0))
                             : "<default>";
    std::int32_t maxTokenCount = 3;
    config.GetInt("PKCS15MaxTokenCount", maxTokenCount);
    const std::string expanded = ExpandLogFileName(logFileName.c_str());
    StartupMessage(Pkcs11Log::Starting,
                   "\n  Logging %s, file name: %s\n  Expanded log file name: '%s'\n  Lock logging: %s\n"
                   "  PC/SC library: %s\n  Hotplug: %s\n  PKCS15: Flags=0x%04lx, maxTokenCount=%lu\n"
                   "  InitProfile: '%s'\n  SecureMessaging: '%s'%s%s%s%s",
                   logging ? "enabled" : "disabled", logFileName.c_str(), expanded.c_str(),
                   lockLogging ? "enabled" : "disabled", pcsc.c_str(), hotplugName,
                   static_cast<unsigned long>(static_cast<std::uint32_t>(flags)),
                   static_cast<unsigned long>(static_cast<std::uint32_t>(maxTokenCount)), initProfile.c_str(), smName,
                   dh || des || aes ? ", disable:" : "", dh ? " DH-based" : "", des ? " DES-based" : "",
                   aes ? " AES-based" : "");
}

void configure() {
    CfgPkcs11ApiConfig &config = CfgPkcs11ApiConfig::Instance();
    verbose("KALVEX PKCS#11 starting\n");
    InstallCardTokenDesk();
    installXmlListVerifier();
    verbose("KALVEX PKCS#11 init options\n");
    config.DeclareOptions();
    verbose("KALVEX PKCS#11 read config\n");
    const bool read = config.Read();
    if (IsVerboseInit()) std::fprintf(stderr, "KALVEX PKCS#11 config has been read: %s\n", read ? "true" : "false");
    applyEnvironment(config);
    verbose("KALVEX PKCS#11 configuring\n");
    config.Configure();
    CPkcs11App &app = CPkcs11App::Instance();
    bool hide = false;
    if (config.GetBool("HideUnsupportedSlots", hide)) app.SetHideUnsupportedSlots(hide);
    const std::string commandLine = ProcessCommandLine();
    const bool logOn = app.Log().IsEnabled();
    if (logOn || IsVerboseInit()) report(config, commandLine, logOn);
    InstallDialogHost([](bool hide) { CPkcs11App::Instance().SetHideUnsupportedSlots(hide); });
}

}  // namespace

bool IsVerboseInit() { return envSwitch(kEnvVerbose); }
bool IsDelayedInit() { return envSwitch(kEnvDelayed); }
bool IsLibraryConfigured() { return g_configured.load(); }

void StartupMessage(int phase, const char *format, ...) {
    va_list args;
    va_start(args, format);
    std::string text;
    CfgFormat(text, format, args);
    va_end(args);
    Pkcs11Log &log = CPkcs11App::Instance().Log();
    if (log.IsEnabled()) log.Call("INITIALIZING", phase, CKR_OK, "%s", text.c_str());
    if (IsVerboseInit()) {
        std::fputs(text.c_str(), stderr);
        if (text.empty() || text.back() != '\n') std::fputc('\n', stderr);
    }
}

int InitLibrary() {
    std::unique_lock<std::mutex> lock(g_mutex);
    if (IsDelayedInit() && !g_skipped) {
        g_skipped = true;
        verbose("KALVEX PKCS#11 init delayed\n");
        return 0;
    }
    if (g_configured) {
        if (g_worker != std::this_thread::get_id()) g_done.wait(lock, [] { return g_finished; });
        return 1;
    }
    g_configured = true;
    g_worker = std::this_thread::get_id();
    lock.unlock();
    try {
        configure();
    } catch (...) {
        // A start that fails part-way keeps what it applied.
    }
    lock.lock();
    g_finished = true;
    g_worker = std::thread::id();
    g_done.notify_all();
    return 1;
}
