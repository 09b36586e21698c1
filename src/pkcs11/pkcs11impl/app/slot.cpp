/*
 * Gives slots and their manager their default behaviour. The search by id and the option reader go
 * through virtual calls, so a derived manager supplies slots and values while the search order and
 * the length rules stay here.
 */
#include "app/slot.h"

#include <cstring>

CK_RV CPkcs11Slot::Assign(CK_SLOT_ID slotId, bool)
{
    m_id = slotId;
    return CKR_OK;
}

CK_RV CPkcs11Slot::Release()
{
    m_id = kNoId;
    return CKR_OK;
}

CK_RV CPkcs11Slot::SetId(CK_SLOT_ID slotId)
{
    m_id = slotId;
    return CKR_OK;
}

CK_RV CPkcs11Slot::GetSlotInfo(CK_SLOT_INFO *info)
{
    if (!info) return CKR_ARGUMENTS_BAD;
    std::memset(info, 0, sizeof(*info));
    // PKCS#11 text fields are padded with blanks and have no terminating zero, so the zeros just
    // written are replaced.
    std::memset(info->slotDescription, ' ', sizeof(info->slotDescription));
    std::memset(info->manufacturerID, ' ', sizeof(info->manufacturerID));
    return CKR_OK;
}

CPkcs11SlotManager::CPkcs11SlotManager() { m_lock.Initialize(nullptr); }

CPkcs11SlotManager::~CPkcs11SlotManager() = default;

CK_RV CPkcs11SlotManager::InitSlots(const CK_C_INITIALIZE_ARGS *args) { return m_lock.Initialize(args); }

CPkcs11Slot *CPkcs11SlotManager::GetSlotById(CK_SLOT_ID slotId)
{
    // The base count is 0, so nothing is found unless a derived manager overrides the count and
    // the index call.
    const CK_ULONG count = GetSlotCount();
    for (CK_ULONG i = 0; i < count; ++i) {
        CPkcs11Slot *slot = GetSlotByIndex(i);
        if (slot && slot->GetId() == slotId) return slot;
    }
    return nullptr;
}

CK_RV CPkcs11SlotManager::GetOption(CK_ULONG optionId, void *buffer, CK_ULONG *length)
{
    unsigned char flag = 0;
    std::uint32_t number = 0;
    const void *value = nullptr;
    CK_ULONG width = 0;
    switch (optionId) {
    case OptionLogging: flag = OptionLoggingValue() ? 1 : 0; value = &flag; width = 1; break;
    case OptionRemoveSlots: flag = OptionRemoveValue() ? 1 : 0; value = &flag; width = 1; break;
    case OptionMaxPerCard: number = OptionMaxValue(); value = &number; width = 4; break;
    case OptionMinPerCard: number = OptionMinValue(); value = &number; width = 4; break;
    default: return CKR_ATTRIBUTE_TYPE_INVALID;
    }
    // With neither buffer nor length the call only tells whether the option exists.
    if (!buffer && !length) return CKR_OK;
    if (!length) return CKR_ARGUMENTS_BAD;
    // A null buffer passes this check and gets the size alone. A 2-byte buffer for a 4-byte number
    // is left untouched.
    if (buffer && *length < width) {
        *length = width;
        return CKR_BUFFER_TOO_SMALL;
    }
    if (buffer) std::memcpy(buffer, value, width);
    *length = width;
    return CKR_OK;
}

CK_RV CPkcs11SlotManager::SetOption(CK_ULONG optionId, const void *, CK_ULONG)
{
    // Options 0 to 3 exist but cannot be written; 4 and above are unknown.
    return optionId <= OptionMinPerCard ? CKR_ATTRIBUTE_READ_ONLY : CKR_ATTRIBUTE_TYPE_INVALID;
}
