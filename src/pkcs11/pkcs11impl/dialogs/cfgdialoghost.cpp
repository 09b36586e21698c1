#include "src/pkcs11/pkcs11impl/dialogs/cfgdialoghost.h"

void CfgDialogHost::Configure()
{
    if (hooks_.configure)
        hooks_.configure();
}

void CfgDialogHost::SetHideUnsupportedSlots(bool hide)
{
    if (hooks_.setHideUnsupportedSlots)
        hooks_.setHideUnsupportedSlots(hide);
}

std::string CfgDialogHost::ExpandLogFileName(const char *pattern)
{
    return hooks_.expandLogFileName ? hooks_.expandLogFileName(pattern) : std::string(pattern ? pattern : "");
}

std::string CfgDialogHost::VersionText()
{
    return hooks_.versionText ? hooks_.versionText() : std::string();
}

bool CfgDialogHost::ParseSecureMessagingMode(const char *text, std::uint32_t &mode)
{
    return hooks_.parseSecureMessagingMode && hooks_.parseSecureMessagingMode(text, mode);
}

std::string CfgDialogHost::SecureMessagingModeName(std::uint32_t mode)
{
    return hooks_.secureMessagingModeName ? hooks_.secureMessagingModeName(mode) : std::to_string(mode);
}
