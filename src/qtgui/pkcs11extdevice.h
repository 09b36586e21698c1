#pragma once

// The token screens' access to a PKCS#11 module: the engine's device with
// slot lists read without the cross-process lock, and the vendor operations
// of PINs and token data, which a module without them answers with -13
// (not available) or -14 (not allowed by the card's PINs).

#include <cstdint>
#include <string>

#include "src/keydevices/pkcs11device.h"

// Device results besides the engine's E_P11D_* codes.
inline constexpr std::int32_t E_P11D_PIN_LIST_REFUSES = -14;

class PKCS11ExtDevice : public PKCS11Device {
public:
    // Loads `path` (null: releases the module) and binds what the class adds.
    std::int32_t initLib(const char *path) override = 0;
    // The module's slot list; an id listed twice gives the distinct ids in
    // ascending order, a list without repeats keeps the module's order.
    std::int32_t initSlots(bool tokenPresent) override;

    // Opens a read-write session on the slot (closing any other) and leaves
    // it open. `state`: 0 usable, 1 undetermined, 2 not initialised, 3
    // blocked, 4 expired; `tries` as reported (0 when the state gives none).
    virtual std::int32_t getPinInfo(int &minLength, int &maxLength, int &state, int &tries, bool &soLoginUnblock,
                                    std::int32_t slotIndex) = 0;
    // The proxy of the module's remote tokens.
    virtual std::int32_t setRemoteProxy(const std::string &url, CK_ULONG port, const std::string &user,
                                        const std::string &password) = 0;
    // The card flags of the open session's token; each is set only when true.
    virtual std::int32_t getCardFlags(bool &notActivated, bool &agentAuthenticated, bool &quenzelToken) = 0;
};
