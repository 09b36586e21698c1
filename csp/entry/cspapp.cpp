#include "csp/entry/cspapp.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include <sys/stat.h>

#include "csp/device/csptrace.h"
#include "lasterror/lasterror.h"
#include "registry/registry.h"

namespace csp {

using namespace orvalis::platform;

bool HandleList::add(const void *p) {
    items_.push_back(p);
    return true;
}

bool HandleList::contains(const void *p) const {
    return p != nullptr && std::find(items_.begin(), items_.end(), p) != items_.end();
}

bool HandleList::remove(const void *p) {
    const auto it = std::find(items_.begin(), items_.end(), p);
    if (it == items_.end()) return false;
    items_.erase(it);
    return true;
}

CCspApp::CCspApp() = default;
CCspApp::~CCspApp() { device_.unloadLibrary(); }

namespace {

// Built by the library's constructor, destroyed by its destructor.
CCspApp *theApp = nullptr;
__attribute__((constructor)) void createApp() { theApp = new CCspApp(); }
__attribute__((destructor)) void destroyApp() {
    delete theApp;
    theApp = nullptr;
}

std::atomic<void (*)(DWORD)> callerSetLastError{nullptr};

bool queryValue(const char *name, RegistryValue &value) {
    for (const RegistryHive hive : {RegistryHive::LocalMachine, RegistryHive::CurrentUser}) {
        RegistryKey key;
        if (RegistryKey::open(hive, kCspSettingsKey, key) == 0 && key.queryValue(name, value) == 0) return true;
    }
    return false;
}

std::string readString(const char *name) {
    RegistryValue value;
    if (!queryValue(name, value) || (value.type != kRegString && value.type != kRegExpandString)) return {};
    std::string text(value.data.begin(), value.data.end());
    const auto end = text.find('\0');
    if (end != std::string::npos) text.resize(end);
    return text;
}

bool readDword(const char *name, std::uint32_t &out) {
    RegistryValue value;
    if (!queryValue(name, value) || value.type != kRegDword || value.data.size() != 4) return false;
    out = value.data[0] | value.data[1] << 8 | value.data[2] << 16 | static_cast<std::uint32_t>(value.data[3]) << 24;
    return true;
}

}  // namespace

const char *cspVersionString() {
    return "KALVEX CSP (x64), Quenzel - dostawca usług kryptograficznych kart KALVEX\n"
           "wersja 4.99.5.32 (2026051501)";
}

CCspApp &cspApp() { return *theApp; }

void unloadModuleAtExit() {
    // Exit handlers run in the reverse order of their registration: this one
    // before those the module registered when it was loaded.
    std::atexit([] {
        if (theApp != nullptr) theApp->device().unloadLibrary();
    });
}
PKCS11Device &getPkcs11Device() { return theApp->device(); }
CspSettings &getCspSettings() { return theApp->settings(); }

namespace {

// Identity of both hive files (changes are renames over them): the settings
// are read again only when it changes, so the refresh at every entry stays cheap.
std::string hiveStamp() {
    std::string stamp;
    for (const RegistryHive hive : {RegistryHive::LocalMachine, RegistryHive::CurrentUser}) {
        const std::string file = registryHiveFile(hive);
        struct stat st {};
        if (file.empty() || ::stat(file.c_str(), &st) != 0) {
            stamp += "-|";
            continue;
        }
        stamp += std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" +
                 std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + ":" + file + "|";
    }
    return stamp;
}

}  // namespace

void refreshLogSettings() {
    static std::string lastStamp;
    const std::string stamp = hiveStamp();
    if (!lastStamp.empty() && stamp == lastStamp) return;
    lastStamp = stamp;
    CspSettings &s = getCspSettings();
    const std::string oldFile = s.traceFile;
    const std::uint32_t oldLevel = s.traceLevel;
    s.pkcs11Library = readString("Pkcs11Library");
    s.traceFile = readString("TraceFile");
    std::uint32_t v = 0;
    s.traceLevel = readDword("TraceLevel", v) ? std::min<std::uint32_t>(v, kLogDbg2) : 0;
    s.enablePkcs11Hotplug = readDword("EnablePkcs11Hotplug", v) && v != 0;
    s.reloadPkcs11ForMachineKeyset =
        readDword("ReloadPkcs11ForMachineKeyset", v) ? v != 0 : !s.enablePkcs11Hotplug;
    s.displayWindowsTopMost = readDword("DisplayWindowsTopMost", v) ? v != 0 : true;
    s.createKeyBehaviour = readDword("CreateKeyBehaviour", v) ? v : 16;
    s.importCertBehaviour = readDword("ImportCertBehaviour", v) ? v : 16;
    s.exportableFlagBehaviour = readDword("ExportableFlagBehaviour", v) ? v : 0;
    s.rsaCalgsKeysAreSessionKeys = readDword("RsaCalgsKeysAreSessionKeys", v) ? v != 0 : true;
    s.addKeyStartDate = readDword("AddKeyStartDate", v) ? v : 0;
    if (s.traceFile != oldFile || s.traceLevel != oldLevel)
        setTraceTarget(s.traceFile, static_cast<int>(s.traceLevel));
    // Hive files the registry cannot read, and lines typed in a form it cannot read.
    for (const RegistryHive hive : {RegistryHive::LocalMachine, RegistryHive::CurrentUser}) {
        std::vector<std::size_t> lines;
        const int unreadable = registryUnreadLines(hive, lines);
        const std::string refused = unreadable != 0 ? registryUnreadableText(registryHiveFile(hive), unreadable) : "";
        if (!refused.empty())
            logMessage(kLogWarn, "refreshLogSettings", "%s", refused.c_str());
        else if (!lines.empty())
            logMessage(kLogWarn, "refreshLogSettings", "%s",
                       registryUnreadText(registryHiveFile(hive), lines).c_str());
    }
}

namespace {

std::uint32_t firstPolicyBit(std::uint32_t value) {
    if (value & 0x10) return 0x10;
    if (value & 0x20) return 0x20;
    if (value & 0x40) return 0x40;
    return 0x10;
}

}  // namespace

std::uint32_t CspSettings::getCreateKeyBehaviour(bool raw) const {
    return raw || (createKeyBehaviour & 0x100) ? createKeyBehaviour : firstPolicyBit(createKeyBehaviour);
}

std::uint32_t CspSettings::getImportCertBehaviour(bool raw) const {
    const std::uint32_t bits = importCertBehaviour & ~0xFu;
    return raw || (createKeyBehaviour & 0x100) ? bits : firstPolicyBit(bits);
}

std::uint32_t CspSettings::getImportCertDefaultRule() const {
    const std::uint32_t low = importCertBehaviour & 0xF;
    return low <= 3 ? low : 0;
}

std::uint32_t CspSettings::getExportableFlagBehaviour() const {
    return exportableFlagBehaviour == 1 || exportableFlagBehaviour == 2 ? exportableFlagBehaviour : 0;
}

void rememberSetLastError(void (*fn)(DWORD)) {
    if (fn != nullptr) callerSetLastError.store(fn);
}

void setCspLastError(DWORD code) {
    SetLastError(code);
    if (auto fn = callerSetLastError.load()) fn(code);
}

DWORD getCspLastError() { return GetLastError(); }

}  // namespace csp
