#pragma once

// Every module but the card line's: the Thales IDPrime module with its
// extended function list, or any other vendor's, whose vendor operations
// answer "not available" (-13).

#include <cstddef>

#include "src/qtgui/pkcs11extdevice.h"

// Byte offset, in the IDPrime module's extended function list, of its
// change-PIN function: (session, user type, null, 0, null, 0, old PIN,
// length, new PIN, length) -> CK_RV.
inline constexpr std::size_t kIdPrimeChangePinOffset = 152;

class IdPrimePKCS11Device : public PKCS11ExtDevice {
public:
    std::int32_t loadLibrary(const char *path) override;
    // The IDPrime module's own change of the PIN of `userType`.
    std::int32_t changePinForUserType(const std::uint8_t *oldPin, CK_ULONG oldLength, const std::uint8_t *newPin,
                                      CK_ULONG newLength, CK_USER_TYPE userType) override;
    std::uint32_t vendorLastError() override { return 0; }
    std::int32_t unblockPin(const std::string &puk, const std::string &newPin, std::int32_t slotIndex,
                            int &status) override;
    std::int32_t setExpiredUserPin(const std::string &currentPin, const std::string &newPin, const std::string &puk,
                                   std::int32_t slotIndex, int &status, bool &expired) override;
    std::int32_t getPinInfo(int &minLength, int &maxLength, int &state, int &tries, bool &soLoginUnblock,
                            std::int32_t slotIndex) override;
    std::int32_t setRemoteProxy(const std::string &url, CK_ULONG port, const std::string &user,
                                const std::string &password) override;
    // Security-officer login and C_InitPIN; no logout follows.
    std::int32_t setUserPinWithSoLogin(const std::string &soPin, const std::string &newPin,
                                       std::int32_t slotIndex) override;
    std::int32_t getCardFlags(bool &notActivated, bool &agentAuthenticated, bool &quenzelToken) override;
    std::int32_t activateCard(const std::string &soPin, std::int32_t slotIndex) override;
    std::int32_t getPinStatus(int &status, std::int32_t slotIndex) override;

    // Filled by the module's ETC_GetFunctionListEx; null without one.
    void *extendedFunctions = nullptr;
};
