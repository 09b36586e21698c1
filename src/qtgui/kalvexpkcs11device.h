#pragma once

// The card line's own PKCS#11 module with its vendor exports: the card's
// PIN list, PIN states, PIN initialisation and unblocking, token data and
// the proxy of its remote tokens. A module without the six PIN exports
// loads as any other; its vendor operations answer -13 or -14.

#include <optional>
#include <vector>

#include "src/qtgui/pkcs11extdevice.h"

class KalvexPKCS11Device : public PKCS11ExtDevice {
public:
    // The PINs of one slot's token as the module lists them, the security
    // officer's last; `defaultList`: the module gave none, and the two
    // built-in entries take no vendor call. The three arrays have one entry
    // per PIN.
    struct PinList {
        std::vector<CK_ULONG> pinIds;
        std::vector<CK_KALVEX_PIN_INFO> infos;
        std::vector<CK_ULONG> statuses;
        bool defaultList = false;
        std::size_t count() const { return infos.size(); }
    };

    KalvexPKCS11Device() = default;
    ~KalvexPKCS11Device() override;

    std::int32_t loadLibrary(const char *path) override;
    // Ignores the user type: C_SetPIN on the open session.
    std::int32_t changePinForUserType(const std::uint8_t *oldPin, CK_ULONG oldLength, const std::uint8_t *newPin,
                                      CK_ULONG newLength, CK_USER_TYPE userType) override;
    std::uint32_t vendorLastError() override;
    std::int32_t unblockPin(const std::string &puk, const std::string &newPin, std::int32_t slotIndex,
                            int &status) override;
    std::int32_t setExpiredUserPin(const std::string &currentPin, const std::string &newPin, const std::string &puk,
                                   std::int32_t slotIndex, int &status, bool &expired) override;
    std::int32_t getPinInfo(int &minLength, int &maxLength, int &state, int &tries, bool &soLoginUnblock,
                            std::int32_t slotIndex) override;
    std::int32_t setRemoteProxy(const std::string &url, CK_ULONG port, const std::string &user,
                                const std::string &password) override;
    std::int32_t setUserPinWithSoLogin(const std::string &soPin, const std::string &newPin,
                                       std::int32_t slotIndex) override;
    std::int32_t getCardFlags(bool &notActivated, bool &agentAuthenticated, bool &quenzelToken) override;
    std::int32_t activateCard(const std::string &soPin, std::int32_t slotIndex) override;
    // Not offered by the card line's module: -13.
    std::int32_t getPinStatus(int &status, std::int32_t slotIndex) override;

    // Token data item `type` of the open session's token into `data`
    // (`length` in: its size, out: the value's).
    std::int32_t getTokenData(CK_ATTRIBUTE_TYPE type, CK_BYTE *data, CK_ULONG &length);
    // Every slot's PIN list, all read on the open session.
    std::int32_t loadPinLists();
    std::int32_t readPinList(std::int32_t slot);
    // Reads the state of PIN `pin` of the slot's list into its `statuses` entry.
    std::int32_t refreshPinStatus(std::int32_t slot, std::size_t pin);
    // Initialises PIN `pin` of the slot's list (empty texts: absent values).
    std::int32_t initPin(std::int32_t slot, std::size_t pin, const std::uint8_t *protecting, CK_ULONG protectingLength,
                         const std::uint8_t *newPin, CK_ULONG newLength, const std::uint8_t *puk, CK_ULONG pukLength);
    // The first entry of the slot's list with the user's / officer's type.
    std::optional<std::size_t> userPinIndex(std::int32_t slot) const;
    std::optional<std::size_t> soPinIndex(std::int32_t slot) const;
    const std::vector<PinList> &pinLists() const { return pinLists_; }
    // The module's version text; null without the export.
    const char *versionString() const { return getVersionString_ ? getVersionString_() : nullptr; }

    // The six PIN exports were found at load time.
    bool vendorBound = false;

private:
    void *symbol(const char *name) const;
    void setDefaultPinList(std::int32_t slot);
    std::optional<std::size_t> pinIndexOfType(std::int32_t slot, CK_USER_TYPE type) const;
    // Opens a session on the slot unless the open one is there already.
    std::int32_t sessionOnSlot(std::int32_t slot, bool readOnly);
    // The vendor call's value as the last result and its device result.
    std::int32_t vendorResult(CK_RV rv);

    CK_KALVEX_PKCS11_GetPinList getPinList_ = nullptr;
    CK_KALVEX_PKCS11_GetPinInfo getPinInfo_ = nullptr;
    CK_KALVEX_PKCS11_GetPinStatus getPinStatus_ = nullptr;
    CK_KALVEX_PKCS11_InitPin initPin_ = nullptr;
    CK_KALVEX_PKCS11_ChangePin changePin_ = nullptr;
    CK_KALVEX_PKCS11_UnblockPin unblockPin_ = nullptr;
    CK_KALVEX_PKCS11_GetTokenData getTokenData_ = nullptr;
    CK_KALVEX_PKCS11_SetTokenData setTokenData_ = nullptr;
    CK_KALVEX_PKCS11_GetVersionString getVersionString_ = nullptr;
    std::vector<PinList> pinLists_;
};
