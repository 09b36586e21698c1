#pragma once

// What the module's dialogs need of the running module: its options, their
// storing and re-applying, and a few module texts. The module implements it
// (CfgDialogHost does so over a CfgManager); the dialogs' companion library
// reaches the module only through it.

#include <cstdint>
#include <string>

class P11DialogHost {
public:
    virtual ~P11DialogHost() = default;

    // Options of the root section; false leaves `out` alone.
    virtual bool GetBool(const char *name, bool &out) = 0;
    virtual bool GetInt(const char *name, std::int32_t &out) = 0;
    virtual bool GetString(const char *name, std::string &out) = 0;
    virtual bool SetBool(const char *name, bool value) = 0;
    virtual bool SetInt(const char *name, std::int32_t value) = 0;
    virtual bool SetString(const char *name, const char *value) = 0;
    // Stores the changed options: each goes to the last source that accepts it.
    virtual bool Write() = 0;
    // Applies the options to the running module again.
    virtual void Configure() = 0;
    // The running module's hide-unsupported-slots flag, set at once.
    virtual void SetHideUnsupportedSlots(bool hide) = 0;

    // The log-file name with its macros replaced.
    virtual std::string ExpandLogFileName(const char *pattern) = 0;
    // The module's version text.
    virtual std::string VersionText() = 0;
    // Secure-messaging modes of the option EnableSecureMessaging.
    virtual bool ParseSecureMessagingMode(const char *text, std::uint32_t &mode) = 0;
    virtual std::string SecureMessagingModeName(std::uint32_t mode) = 0;
};
