#pragma once

// P11DialogHost over the module's configuration manager; what only the
// running module knows comes from the hooks it fills in.

#include <functional>

#include "src/pkcs11/pkcs11impl/cfg/cfgmanager.h"
#include "src/pkcs11/pkcs11impl/dialogs/dialoghost.h"

struct CfgDialogHooks {
    std::function<void()> configure;
    std::function<void(bool)> setHideUnsupportedSlots;
    std::function<std::string(const char *)> expandLogFileName;
    std::function<std::string()> versionText;
    std::function<bool(const char *, std::uint32_t &)> parseSecureMessagingMode;
    std::function<std::string(std::uint32_t)> secureMessagingModeName;
};

class CfgDialogHost : public P11DialogHost {
public:
    CfgDialogHost(CfgManager &config, CfgDialogHooks hooks) : config_(config), hooks_(std::move(hooks)) {}

    bool GetBool(const char *name, bool &out) override { return config_.GetBool(name, out); }
    bool GetInt(const char *name, std::int32_t &out) override { return config_.GetInt(name, out); }
    bool GetString(const char *name, std::string &out) override { return config_.GetString(name, out); }
    bool SetBool(const char *name, bool value) override { return config_.SetBool(name, value); }
    bool SetInt(const char *name, std::int32_t value) override { return config_.SetInt(name, value); }
    bool SetString(const char *name, const char *value) override { return config_.SetString(name, value); }
    bool Write() override { return config_.Write(true, false); }
    void Configure() override;
    void SetHideUnsupportedSlots(bool hide) override;
    std::string ExpandLogFileName(const char *pattern) override;
    std::string VersionText() override;
    bool ParseSecureMessagingMode(const char *text, std::uint32_t &mode) override;
    std::string SecureMessagingModeName(std::uint32_t mode) override;

private:
    CfgManager &config_;
    CfgDialogHooks hooks_;
};
