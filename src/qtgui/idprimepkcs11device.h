#pragma once

// Every module but the card line's: the Thales IDPrime module with its
// extended function list, or any other vendor's, whose vendor operations
// answer "not available".

#include "src/qtgui/pkcs11extdevice.h"

class IdPrimePKCS11Device : public PKCS11ExtDevice {
public:
    std::int32_t initLib(const char *path) override;
    std::int32_t getPinInfo(int &minLength, int &maxLength, int &state, int &tries, bool &soLoginUnblock,
                            std::int32_t slotIndex) override;
    std::int32_t setRemoteProxy(const std::string &url, CK_ULONG port, const std::string &user,
                                const std::string &password) override;
    std::int32_t getCardFlags(bool &notActivated, bool &agentAuthenticated, bool &quenzelToken) override;
    std::uint32_t getVendorLastError() override { return 0; }

    // Filled by the module's ETC_GetFunctionListEx; null without one.
    void *extendedFunctions = nullptr;
};
