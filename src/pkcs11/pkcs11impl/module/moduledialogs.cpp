#include "src/pkcs11/pkcs11impl/module/moduledialogs.h"

#include <string>

#include "src/pkcs11/pkcs11impl/dialogs/cfgdialoghost.h"
#include "src/pkcs11/pkcs11impl/dialogs/p11dialogs.h"
#include "src/pkcs11/pkcs11impl/module/cfgpkcs11apiconfig.h"
#include "src/pkcs11/pkcs11impl/module/logfilename.h"
#include "src/pkcs11/pkcs11impl/module/modewords.h"
#include "src/pkcs11/pkcs11impl/module/moduleidentity.h"

void InstallDialogHost(void (*setHideUnsupportedSlots)(bool)) {
    CfgDialogHooks hooks;
    hooks.configure = [] { CfgPkcs11ApiConfig::Instance().Configure(); };
    hooks.setHideUnsupportedSlots = setHideUnsupportedSlots;
    hooks.expandLogFileName = [](const char *pattern) { return ExpandLogFileName(pattern); };
    hooks.versionText = [] { return std::string(ModuleVersionString()); };
    hooks.parseSecureMessagingMode = [](const char *text, std::uint32_t &mode) {
        const std::int32_t parsed = ParseSecureMessagingMode(text, -1);
        if (parsed < 0) return false;
        mode = static_cast<std::uint32_t>(parsed);
        return true;
    };
    hooks.secureMessagingModeName = [](std::uint32_t mode) {
        return std::string(SecureMessagingModeName(static_cast<std::int32_t>(mode)));
    };
    static CfgDialogHost host(CfgPkcs11ApiConfig::Instance(), std::move(hooks));
    P11DialogsSetHost(&host);
}

CK_RV ShowSignaturePinPrompt(const char *prompt, const char *explanation, const char *warning, CK_BYTE *pin,
                             CK_ULONG *length) {
    P11PinRequest request;
    request.prompt = prompt;
    request.explanation = explanation;
    request.warning = warning;
    return P11PinPrompt(&request, pin, length);
}
