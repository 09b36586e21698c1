#include "src/qtgui/pkcs11extdevice.h"

#include <algorithm>
#include <new>
#include <set>
#include <vector>

std::int32_t PKCS11ExtDevice::initSlots(bool tokenPresent) {
    if (!slotList.empty()) closeSession();
    slotList.clear();
    slotNum = 0;
    if (!libLoaded || !libInfo) return E_P11D_PKCS;
    const CK_BBOOL present = tokenPresent ? CK_TRUE : CK_FALSE;
    CK_ULONG count = 0;
    lastRv = fn().C_GetSlotList(present, nullptr, &count);
    if (lastRv != CKR_OK) return lastRv == CKR_BUFFER_TOO_SMALL ? E_P11D_NO_MEMORY : E_P11D_PKCS;
    std::vector<CK_SLOT_ID> slots;
    try {
        slots.resize(count);
        lastRv = fn().C_GetSlotList(present, slots.data(), &count);
        if (lastRv == CKR_BUFFER_TOO_SMALL) {  // a reader came in between
            slots.resize(count);
            lastRv = fn().C_GetSlotList(present, slots.data(), &count);
        }
        if (lastRv != CKR_OK) return E_P11D_PKCS;
        slots.resize(std::min<std::size_t>(count, slots.size()));
        const std::set<CK_SLOT_ID> distinct(slots.begin(), slots.end());
        if (distinct.size() != slots.size()) slots.assign(distinct.begin(), distinct.end());
    } catch (const std::bad_alloc &) {
        return E_P11D_NO_MEMORY;
    }
    slotList = std::move(slots);
    slotNum = static_cast<std::int32_t>(slotList.size());
    return E_P11D_OK;
}
