#pragma once

// The token screens' access to a PKCS#11 module: the engine's device with
// sessions, logins, searches and attributes that work without the
// cross-process lock, and the vendor operations of PINs and token data,
// which a module without them answers with -13 (not available) or -14 (not
// allowed by the card's PINs). Byte-string arguments hold UTF-8.

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "src/keydevices/pkcs11device.h"

// Device results besides the engine's E_P11D_* codes.
inline constexpr std::int32_t E_P11D_PIN_LIST_REFUSES = -14;

class PKCS11ExtDevice : public PKCS11Device {
public:
    ~PKCS11ExtDevice() override = default;

    // Loads `path` (null: releases the module) and binds what the class adds.
    virtual std::int32_t loadLibrary(const char *path) = 0;
    // The engine's name of the same step.
    std::int32_t initLib(const char *path) final { return loadLibrary(path); }

    // The module's slot list; an id listed twice gives the distinct ids in
    // ascending order, a list without repeats keeps the module's order.
    std::int32_t initSlots(bool tokenPresent) override;
    std::int32_t getSlotInfo(std::int32_t slotIndex, CK_SLOT_INFO *info) override;

    // Changes the PIN of `userType` on the open session.
    virtual std::int32_t changePinForUserType(const std::uint8_t *oldPin, CK_ULONG oldLength,
                                              const std::uint8_t *newPin, CK_ULONG newLength,
                                              CK_USER_TYPE userType) = 0;
    std::int32_t changePINOfKind(const std::uint8_t *oldPin, CK_ULONG oldLength, const std::uint8_t *newPin,
                                 CK_ULONG newLength, std::int32_t kind) final {
        return changePinForUserType(oldPin, oldLength, newPin, newLength, static_cast<CK_USER_TYPE>(kind));
    }
    // C_SetPIN on the open session.
    std::int32_t changePIN(const std::uint8_t *oldPin, CK_ULONG oldLength, const std::uint8_t *newPin,
                           CK_ULONG newLength) override;

    // The last error of the module's remote tokens; 0 without one.
    virtual std::uint32_t vendorLastError() = 0;
    std::uint32_t getVendorLastError() final { return vendorLastError(); }

    // Unblocks the blocked user PIN of the slot with the PUK and closes the
    // session afterwards. `status`: the user PIN's state (tries left, or
    // -1 unavailable, -2 not initialised, -3 blocked).
    virtual std::int32_t unblockPin(const std::string &puk, const std::string &newPin, std::int32_t slotIndex,
                                    int &status) = 0;
    // Sets a new user PIN when the current one has expired. Without a
    // session on the slot, only opens one (read-write); the next call acts.
    virtual std::int32_t setExpiredUserPin(const std::string &currentPin, const std::string &newPin,
                                           const std::string &puk, std::int32_t slotIndex, int &status,
                                           bool &expired) = 0;
    // Opens a read-write session on the slot (closing any other) and leaves
    // it open. `state`: 0 usable, 1 undetermined, 2 not initialised, 3
    // blocked, 4 expired; `tries` as reported (0 when the state gives none).
    virtual std::int32_t getPinInfo(int &minLength, int &maxLength, int &state, int &tries, bool &soLoginUnblock,
                                    std::int32_t slotIndex) = 0;
    // The proxy of the module's remote tokens.
    virtual std::int32_t setRemoteProxy(const std::string &url, CK_ULONG port, const std::string &user,
                                        const std::string &password) = 0;
    // Logs in as the security officer and sets a new user PIN.
    virtual std::int32_t setUserPinWithSoLogin(const std::string &soPin, const std::string &newPin,
                                               std::int32_t slotIndex) = 0;
    // The card flags of the open session's token; each is set only when true.
    virtual std::int32_t getCardFlags(bool &notActivated, bool &agentAuthenticated, bool &quenzelToken) = 0;
    // Sets the security officer's PIN and marks the card activated (open session).
    virtual std::int32_t activateCard(const std::string &soPin, std::int32_t slotIndex) = 0;
    // 2 when the token asks for its user PIN to be changed, else 0.
    virtual std::int32_t getPinStatus(int &status, std::int32_t slotIndex) = 0;

    // A session on the slot with CKF_SERIAL_SESSION, read-write unless
    // `readOnly`; -5 while one is open.
    std::int32_t openSession(std::int32_t slotIndex, bool readOnly);
    // CKR_USER_ALREADY_LOGGED_IN counts as logged in.
    std::int32_t login(const std::uint8_t *pin, CK_ULONG pinLength, CK_USER_TYPE userType);
    std::int32_t logout();
    // Token certificates (X.509) on the open session matching the given
    // filters (null or empty: any); `privateOnly`: private objects only.
    std::int32_t findCertificates(std::vector<CK_OBJECT_HANDLE> &handles, const char *label, const std::uint8_t *id,
                                  CK_ULONG idLength, const std::uint8_t *subject, CK_ULONG subjectLength,
                                  const std::uint8_t *issuer, CK_ULONG issuerLength, const std::uint8_t *serial,
                                  CK_ULONG serialLength, bool privateOnly);
    // Token public keys on the open session matching the given filters.
    std::int32_t findPublicKeys(std::list<CK_OBJECT_HANDLE> &handles, const char *label, const std::uint8_t *id,
                                CK_ULONG idLength, const std::uint8_t *subject, CK_ULONG subjectLength);
    // One attribute's value; an empty value answers -9.
    std::int32_t getAttributeValue(CK_OBJECT_HANDLE handle, CK_ATTRIBUTE_TYPE type, std::vector<std::uint8_t> &value,
                                   CK_ULONG &length);

private:
    // C_FindObjects in batches of 25 until one comes back short.
    std::int32_t searchObjects(std::vector<CK_OBJECT_HANDLE> &handles, CK_ATTRIBUTE *tab, CK_ULONG count);
};
