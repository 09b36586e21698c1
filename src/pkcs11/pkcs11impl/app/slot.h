#pragma once

#include "app/pkcs11_lock.h"
#include "pkcs11.h"

class CPkcs11Token;

// A numbered place that may hold a token.
class CPkcs11Slot {
public:
    static constexpr CK_SLOT_ID kNoId = CK_UNAVAILABLE_INFORMATION;

    CPkcs11Slot() = default;
    CPkcs11Slot(const CPkcs11Slot &) = delete;
    CPkcs11Slot &operator=(const CPkcs11Slot &) = delete;
    virtual ~CPkcs11Slot() = default;

    virtual CK_RV Assign(CK_SLOT_ID slotId, bool createToken);
    virtual CK_RV Release();
    virtual CK_RV SetId(CK_SLOT_ID slotId);
    // Blank description and maker, everything else cleared.
    virtual CK_RV GetSlotInfo(CK_SLOT_INFO *info);
    virtual CPkcs11Token *GetToken() { return nullptr; }
    // The slot's own lock around object calls, or none.
    virtual Pkcs11Lock *GetLock() { return nullptr; }

    CK_SLOT_ID GetId() const { return m_id; }

private:
    CK_SLOT_ID m_id = kNoId;
};

// The slots of one kind of token, with their own lock.
class CPkcs11SlotManager {
public:
    enum Option : CK_ULONG {
        OptionLogging = 0,       // 1 byte, boolean
        OptionRemoveSlots = 1,   // 1 byte, boolean
        OptionMaxPerCard = 2,    // 4 bytes, 0: no maximum
        OptionMinPerCard = 3,    // 4 bytes, 0: no minimum
    };

    CPkcs11SlotManager();
    CPkcs11SlotManager(const CPkcs11SlotManager &) = delete;
    CPkcs11SlotManager &operator=(const CPkcs11SlotManager &) = delete;
    virtual ~CPkcs11SlotManager();

    virtual CK_RV InitSlots(const CK_C_INITIALIZE_ARGS *args);
    virtual CK_RV RefreshSlots() { return CKR_OK; }
    virtual CK_RV ReleaseSlots() { return CKR_OK; }
    virtual CPkcs11Slot *GetSlotByIndex(CK_ULONG) { return nullptr; }
    virtual CPkcs11Slot *GetSlotById(CK_SLOT_ID slotId);
    virtual CK_ULONG GetSlotCount() { return 0; }
    virtual CK_RV GetOption(CK_ULONG optionId, void *buffer, CK_ULONG *length);
    virtual CK_RV SetOption(CK_ULONG optionId, const void *value, CK_ULONG length);

protected:
    // The option's value as the manager holds it: 1 byte for booleans, a
    // 32-bit number for counts.
    virtual bool OptionLoggingValue() const { return false; }
    virtual bool OptionRemoveValue() const { return false; }
    virtual std::uint32_t OptionMaxValue() const { return 1; }
    virtual std::uint32_t OptionMinValue() const { return 1; }

    Pkcs11Lock m_lock;
};
