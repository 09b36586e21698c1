#pragma once

// The card line's own PKCS#11 module with its vendor exports: the card's
// PIN list, PIN states, token data and the proxy of its remote tokens.

#include <vector>

#include "src/qtgui/pkcs11extdevice.h"

class KalvexPKCS11Device : public PKCS11ExtDevice {
public:
    // The PINs of one slot's token as the module lists them, the security
    // officer's last; `defaultList`: the module gave none, and the two
    // built-in entries take no vendor call.
    struct PinList {
        std::vector<CK_ULONG> pinIds;
        std::vector<CK_KALVEX_PIN_INFO> infos;
        std::vector<CK_ULONG> statuses;
        bool defaultList = false;
    };

    KalvexPKCS11Device() = default;
    ~KalvexPKCS11Device() override;

    std::int32_t initLib(const char *path) override;
    std::int32_t getPinInfo(int &minLength, int &maxLength, int &state, int &tries, bool &soLoginUnblock,
                            std::int32_t slotIndex) override;
    std::int32_t setRemoteProxy(const std::string &url, CK_ULONG port, const std::string &user,
                                const std::string &password) override;
    std::int32_t getCardFlags(bool &notActivated, bool &agentAuthenticated, bool &quenzelToken) override;
    std::uint32_t getVendorLastError() override;

    // Token data item `type` into `data` (`length` in: its size, out: the value's).
    std::int32_t getTokenData(CK_ATTRIBUTE_TYPE type, CK_BYTE *data, CK_ULONG &length);
    // Every slot's PIN list read on the open session.
    std::int32_t loadPinLists();
    const std::vector<PinList> &pinLists() const { return pinLists_; }

    bool vendorBound = false;

private:
    void *symbol(const char *name) const;
    std::int32_t readPinList(std::int32_t slot);
    void setDefaultPinList(std::int32_t slot);
    std::int32_t refreshPinStatus(std::int32_t slot, std::size_t pin);
    // The vendor call's value as the last result and its device result.
    std::int32_t vendorResult(CK_RV rv);

    CK_KALVEX_PKCS11_GetPinList getPinList_ = nullptr;
    CK_KALVEX_PKCS11_GetPinInfo getPinInfo_ = nullptr;
    CK_KALVEX_PKCS11_GetPinStatus getPinStatus_ = nullptr;
    CK_KALVEX_PKCS11_GetTokenData getTokenData_ = nullptr;
    std::vector<PinList> pinLists_;
};
