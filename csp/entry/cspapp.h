#pragma once

// The provider's application object (one per process, built and destroyed
// with the library): the recursive provider mutex that serialises every
// CP* call, the settings re-read at every entry, the process's one
// PKCS11Device and the lists of live handles.

#include <cstdint>
#include <list>
#include <mutex>
#include <string>

#include "cryptoapi/cryptoapitypes.h"
#include "csp/device/pkcs11device.h"

namespace csp {

using orvalis::platform::DWORD;

// Registry key of the settings, read under HKLM first, then HKCU.
inline constexpr const char *kCspSettingsKey = "Software\\Quenzel\\Kalvex\\CSP";

struct CspSettings {
    std::string pkcs11Library;  // value "Pkcs11Library"
    std::string traceFile;      // value "TraceFile"
    std::uint32_t traceLevel = 0;  // value "TraceLevel"
    bool enablePkcs11Hotplug = false;
    bool reloadPkcs11ForMachineKeyset = true;  // default: !enablePkcs11Hotplug
    bool displayWindowsTopMost = true;
    // Card keys and certificates written by the provider.
    std::uint32_t createKeyBehaviour = 16;
    std::uint32_t importCertBehaviour = 16;
    std::uint32_t exportableFlagBehaviour = 0;
    bool rsaCalgsKeysAreSessionKeys = true;
    std::uint32_t addKeyStartDate = 0;

    // Old-key policy: 16 replace, 32 keep, 64 refuse (the first of those
    // bits; 16 for none); the stored value when raw or with bit 0x100.
    std::uint32_t getCreateKeyBehaviour(bool raw = false) const;
    // Old-certificate policy by the same rule (its low nibble left out).
    std::uint32_t getImportCertBehaviour(bool raw = false) const;
    // Default-container rule after a certificate: the low nibble 0-3, else 0.
    std::uint32_t getImportCertDefaultRule() const;
    // 1 refuse CRYPT_EXPORTABLE, 2 honour it, 0 drop it.
    std::uint32_t getExportableFlagBehaviour() const;
    std::uint32_t getAddKeyStartDate() const { return addKeyStartDate; }
};

// A list of live objects of one kind; a handle is valid while it is on it.
class HandleList {
public:
    bool add(const void *p);
    bool contains(const void *p) const;
    bool remove(const void *p);
    bool empty() const { return items_.empty(); }

private:
    std::list<const void *> items_;
};

class CCspApp {
public:
    CCspApp();
    ~CCspApp();
    std::recursive_mutex &mutex() { return mutex_; }
    PKCS11Device &device() { return device_; }
    CspSettings &settings() { return settings_; }
    HandleList contexts, hashes, keys;

private:
    std::recursive_mutex mutex_;
    CspSettings settings_;
    PKCS11Device device_;
};

// The provider's version text (two lines).
const char *cspVersionString();

CCspApp &cspApp();
// Unloads the PKCS#11 module at exit, before the static objects of the
// module just loaded are destroyed (the library's own destructor comes
// after them).
void unloadModuleAtExit();
PKCS11Device &getPkcs11Device();
CspSettings &getCspSettings();
// Re-reads the settings and points the trace at the configured file.
void refreshLogSettings();

// Sets the calling thread's last error: the platform's value and, once a
// caller's table was seen, the caller's through its FuncSetLastError.
void setCspLastError(DWORD code);
DWORD getCspLastError();
void rememberSetLastError(void (*fn)(DWORD));

}  // namespace csp
