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
