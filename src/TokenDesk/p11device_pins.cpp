// PIN lists and PIN management of the card manager's device.

#include <QString>

#include <algorithm>
#include <cstring>
#include <new>

#include "libutils/src/memfile.h"
#include "src/TokenDesk/p11device.h"
#include "src/TokenDesk/textconv.h"

namespace tokendesk {

namespace {

// Fills one PinList per slot and changes, initialises or unblocks the PINs it lists. ReadPinLists
// goes through the slots, and ReadPinList takes each list either from the module's vendor
// functions or from two built-in entries derived from the token information. The builtIn flag left
// in the list later steers GetPinStatus, ChangePin, InitPin and UnblockPin: vendor call first,
// then the standard PKCS#11 call where there is one. Slots must have been read, and PinGuard also
// wants a filled list and an open session. The last module result stays in lastRv_, which callers
// read beside the E_P11D code.
void setLabel(CK_KALVEX_PIN_INFO &info, const char *label) {
    std::memset(info.label, ' ', sizeof info.label);
    std::memcpy(info.label, label, std::min(std::strlen(label), sizeof info.label));
}

// A PIN length of the token information: 0 when negative as a 32-bit
// signed number, else its low byte.
std::uint8_t pinLength(CK_ULONG value) {
    // The cut to 32 bits comes first so that an all-ones CK_ULONG is negative whether the type has
    // 32 or 64 bits: 0xFFFFFFFF becomes -1 and gives 0, while 16 stays 16.
    const auto narrow = static_cast<std::uint32_t>(value);
    return static_cast<std::int32_t>(narrow) < 0 ? 0 : static_cast<std::uint8_t>(narrow & 0xFF);
}

// Token fields are blank-padded and have no terminating zero, so the rest of the field must be
// blanks for a match. A 7-character text in a 32-byte field needs 25 blanks after it; a longer
// name that merely starts with the text fails.
bool fieldIs(const CK_UTF8CHAR *field, std::size_t width, const char *text) {
    const std::size_t n = std::strlen(text);
    if (n > width || std::memcmp(field, text, n) != 0) return false;
    return std::all_of(field + n, field + width, [](CK_UTF8CHAR c) { return c == ' '; });
}

// The search is bounded by the width because the field carries no terminator; a string function
// could run on into the next member of the structure.
bool fieldContains(const CK_UTF8CHAR *field, std::size_t width, const char *text) {
    const std::size_t n = std::strlen(text);
    return std::search(field, field + width, text, text + n) != field + width;
}

// Four arrays of `capacity` fresh entries; false (and an empty list) when
// they cannot be allocated.
bool allocatePins(PinList &list, std::uint32_t capacity) {
    // The four arrays are parallel: index i describes the same PIN in each. The capacity is set
    // last, once they all have that size, so a nonzero capacity vouches for the arrays.
    try {
        list.handles.assign(capacity, 0);
        list.infos.assign(capacity, FreshPinInfo());
        list.statuses.assign(capacity, -1);
        list.statusRvs.assign(capacity, CKR_OK);
        list.capacity = capacity;
        return true;
    } catch (const std::bad_alloc &) {
        list = PinList{};
        return false;
    }
}

}  // namespace

// An entry that matches no PIN yet. The type 0xFFFFFFFF is neither 0 (admin) nor 1 (user), so the
// Find methods pass over it and ChangePin's fallback refuses it. The structure size is filled in
// before the entry is handed to getPinInfo_.
CK_KALVEX_PIN_INFO FreshPinInfo() {
    CK_KALVEX_PIN_INFO info{};
    info.structSize = sizeof(CK_KALVEX_PIN_INFO);
    info.pinId = 0;
    info.pinType = 0xFFFFFFFFU;
    std::memset(info.label, ' ', sizeof info.label);
    info.minLen = 0;
    info.maxLen = 0;
    info.protectedBy = 0xFFFFFFFFU;
    info.flags = 0;
    return info;
}

int PinList::FindUserPin() const {
    // Runs to count, not capacity, since the entries past count are spare room or leftovers of an
    // earlier read. The first match wins; -1 means there is none.
    for (std::uint32_t i = 0; i < count; ++i)
        if (infos[i].pinType == 1) return static_cast<int>(i);
    return -1;
}

int PinList::FindAdminPin() const {
    for (std::uint32_t i = 0; i < count; ++i)
        if (infos[i].pinType == 0) return static_cast<int>(i);
    return -1;
}

// Needs the session arrays that ReadSlotList sets up. The old lists are destroyed first, so
// pointers obtained from GetPinList earlier are no longer valid after this call.
std::int32_t P11Device::ReadPinLists() {
    if (sessionStates_.empty() || sessionHandles_.empty()) return E_P11D_NO_SESSION;
    pinLists_.clear();
    try {
        pinLists_.resize(slotList_.size());
    } catch (const std::bad_alloc &) {
        return E_P11D_NO_MEMORY;
    }
    // A failed allocation is not reported here: it leaves capacity 0, which ReadPinList takes as a
    // reason to go to the built-in entries, where the allocation is tried once more.
    for (PinList &list : pinLists_) allocatePins(list, kPinListCapacity);
    for (std::size_t slot = 0; slot < pinLists_.size(); ++slot)
        if (const std::int32_t result = ReadPinList(static_cast<int>(slot)); result != E_P11D_OK) return result;
    return E_P11D_OK;
}

// Rereads one slot in place. Without bound vendor functions, an open session or allocated arrays
// there is nothing to ask the module with, so the built-in entries stand in and the call still
// succeeds.
std::int32_t P11Device::ReadPinList(int slot) {
    if (sessionStates_.empty() || sessionHandles_.empty()) return E_P11D_NO_SESSION;
    if (!SlotValid(slot) || static_cast<std::size_t>(slot) >= pinLists_.size()) return E_P11D_BAD_PARAMS;
    PinList &list = pinLists_[static_cast<std::size_t>(slot)];
    list.builtIn = false;
    if (BindPinFunctions() != 1 || GetSessionState(slot) != 1 || list.capacity == 0) return UseBuiltInPins(slot);
    return ReadVendorPins(slot, list);
}

// The module's list; any failure of the module gives the built-in entries.
std::int32_t P11Device::ReadVendorPins(int slot, PinList &list) {
    const CK_SESSION_HANDLE session = sessionHandles_[static_cast<std::size_t>(slot)];
    // Goes in as the room in handles and comes back as the number of PINs, or as the room needed
    // when the module answers CKR_BUFFER_TOO_SMALL.
    CK_ULONG count = list.capacity;
    lastRv_ = getPinList_(session, list.handles.data(), &count);
    if (lastRv_ == CKR_BUFFER_TOO_SMALL) {
        if (count == 0) return UseBuiltInPins(slot);
        // The bound is tested before the count is narrowed to 32 bits and before memory is
        // requested, so an absurd count from the module ends in E_P11D_NO_MEMORY and an empty
        // list.
        if (count > kMaxListCount || !allocatePins(list, static_cast<std::uint32_t>(count))) {
            list = PinList{};
            return E_P11D_NO_MEMORY;
        }
        // There is just one retry. If the list has grown again in between, the result is not
        // CKR_OK and the built-in entries are used.
        lastRv_ = getPinList_(session, list.handles.data(), &count);
    }
    // A count past the arrays is no list the module wrote here.
    if (lastRv_ != CKR_OK || count > list.capacity) return UseBuiltInPins(slot);
    list.count = static_cast<std::uint32_t>(count);
    for (std::uint32_t i = 0; i < list.count; ++i) {
        // Reset on each pass, because the arrays may hold entries of an earlier read and the
        // module has to find the structure size in place.
        list.infos[i] = FreshPinInfo();
        lastRv_ = getPinInfo_(session, list.handles[i], &list.infos[i]);
        // One unreadable entry discards the whole list, including those already read; a partly
        // filled list is not kept.
        if (lastRv_ != CKR_OK) return UseBuiltInPins(slot);
        list.statuses[i] = -1;
        list.statusRvs[i] = CKR_OK;
    }
    // Moves the first admin PIN to the end, matching the order of the built-in list. With three
    // entries and the admin at 0, entries 0 and 2 change places; an admin already last, or none
    // (-1), changes nothing. All four arrays are swapped together, or a handle would end up beside
    // another PIN's description.
    const int admin = list.FindAdminPin();
    if (admin >= 0 && static_cast<std::uint32_t>(admin) + 1 < list.count) {
        const std::uint32_t last = list.count - 1;
        std::swap(list.handles[admin], list.handles[last]);
        std::swap(list.infos[admin], list.infos[last]);
        std::swap(list.statuses[admin], list.statuses[last]);
        std::swap(list.statusRvs[admin], list.statusRvs[last]);
    }
    return E_P11D_OK;
}

// The caller must have checked the slot against pinLists_. When no memory can be had, the result
// is still E_P11D_OK, with an empty list.
std::int32_t P11Device::UseBuiltInPins(int slot) {
    PinList &list = pinLists_[static_cast<std::size_t>(slot)];
    // Zeroed because the result of GetTokenInfo is not looked at: if it fails without writing,
    // both lengths come out as 0 and the model test below does not match. The call also replaces
    // lastRv_, so a preceding vendor error is no longer found there.
    CK_TOKEN_INFO token{};
    GetTokenInfo(slot, &token);
    if (list.capacity < 2 && !allocatePins(list, kPinListCapacity)) return E_P11D_OK;
    list.count = 2;
    for (std::uint32_t i = 0; i < 2; ++i) {
        list.handles[i] = 0;
        list.statuses[i] = -1;
        list.statusRvs[i] = CKR_OK;
        list.infos[i] = FreshPinInfo();
    }
    const std::uint8_t minimum = pinLength(token.ulMinPinLen);
    const std::uint8_t maximum = pinLength(token.ulMaxPinLen);
    CK_KALVEX_PIN_INFO &user = list.infos[0];
    setLabel(user, "PIN użytkownika");
    user.pinId = 1;
    user.pinType = 1;
    // The same number as the pinId of the admin entry below, which ties the user PIN to the admin
    // PIN.
    user.protectedBy = 2;
    user.flags = 0x90;
    user.minLen = minimum;
    user.maxLen = maximum;
    CK_KALVEX_PIN_INFO &admin = list.infos[1];
    setLabel(admin, "PIN administratora");
    admin.pinId = 2;
    admin.pinType = 0;
    admin.protectedBy = 0xFFFFFFFFU;
    admin.flags = 0xA0;
    admin.minLen = minimum;
    admin.maxLen = maximum;
    // For this one model and maker the admin length is fixed at 24, unless the token label names
    // the signature PIN. The user entry keeps the token's own lengths.
    if (fieldIs(token.model, sizeof token.model, "ID Prime MD") &&
        fieldIs(token.manufacturerID, sizeof token.manufacturerID, "Gemalto") &&
        !fieldContains(token.label, sizeof token.label, "(Digital Signature PIN)"))
        admin.minLen = admin.maxLen = 24;
    // From here on the handles are plain zeros, so this flag has to keep the PIN methods from
    // passing them to the vendor functions.
    list.builtIn = true;
    return E_P11D_OK;
}

const PinList *P11Device::GetPinList(int slot) const {
    // Both sizes are tested because ReadSlotList replaces slotList_ without touching pinLists_, so
    // the two can differ until ReadPinLists runs again.
    if (slot < 0 || static_cast<std::size_t>(slot) >= pinLists_.size() || !SlotValid(slot)) return nullptr;
    return &pinLists_[static_cast<std::size_t>(slot)];
}

// Common gate of the methods that take a PIN index. The order matters: the slot and the array
// sizes are checked before either is used as an index. Lists that have not been read yet give
// E_P11D_NO_SESSION, not E_P11D_BAD_PARAMS.
std::int32_t P11Device::PinGuard(int slot, int pin) const {
    if (!SlotValid(slot)) return E_P11D_BAD_INDEX;
    if (sessionStates_.empty() || sessionHandles_.empty() || pinLists_.size() <= static_cast<std::size_t>(slot))
        return E_P11D_NO_SESSION;
    if (pin < 0 || static_cast<std::uint32_t>(pin) >= pinLists_[static_cast<std::size_t>(slot)].count)
        return E_P11D_BAD_PARAMS;
    if (sessionStates_[static_cast<std::size_t>(slot)] == 0) return E_P11D_NO_SESSION;
    return E_P11D_OK;
}

std::int32_t P11Device::GetPinStatus(int slot, int pin) {
    if (const std::int32_t guard = PinGuard(slot, pin); guard != E_P11D_OK) return guard;
    PinList &list = pinLists_[static_cast<std::size_t>(slot)];
    const auto i = static_cast<std::size_t>(pin);
    // A status that cannot be asked for is no error: the caller gets E_P11D_OK and finds -1 with
    // CKR_FUNCTION_NOT_SUPPORTED in the list. lastRv_ is left as it was.
    if (list.builtIn || getPinStatus_ == nullptr) {
        list.statuses[i] = -1;
        list.statusRvs[i] = CKR_FUNCTION_NOT_SUPPORTED;
        return E_P11D_OK;
    }
    CK_ULONG status = 0;
    lastRv_ = getPinStatus_(sessionHandles_[static_cast<std::size_t>(slot)], list.handles[i], &status);
    list.statusRvs[i] = lastRv_;
    list.statuses[i] = static_cast<std::int32_t>(status);
    if (lastRv_ == CKR_FUNCTION_NOT_SUPPORTED) {
        list.statuses[i] = -1;
        return E_P11D_OK;
    }
    // An expired PIN is a valid answer about its state, so it counts as success; statusRvs still
    // tells it apart from CKR_OK.
    return lastRv_ == CKR_OK || lastRv_ == CKR_PIN_EXPIRED ? E_P11D_OK : E_P11D_PKCS;
}

std::int32_t P11Device::ChangePin(int slot, int pin, const std::uint8_t *oldPin, CK_ULONG oldLength,
                                  const std::uint8_t *newPin, CK_ULONG newLength) {
    if (const std::int32_t guard = PinGuard(slot, pin); guard != E_P11D_OK) return guard;
    const PinList &list = pinLists_[static_cast<std::size_t>(slot)];
    const auto i = static_cast<std::size_t>(pin);
    if (!list.builtIn && changePin_ != nullptr) {
        lastRv_ = changePin_(sessionHandles_[static_cast<std::size_t>(slot)], list.handles[i],
                             const_cast<CK_BYTE_PTR>(oldPin), oldLength, const_cast<CK_BYTE_PTR>(newPin), newLength);
        // Just "not supported" leads on to the standard call. Any other answer is final, so a
        // wrong old PIN is not presented to the card a second time.
        if (lastRv_ != CKR_FUNCTION_NOT_SUPPORTED) return lastRv_ == CKR_OK ? E_P11D_OK : E_P11D_PKCS;
    }
    // The standard way depends on the type: the user PIN is changed in the slot's own session, the
    // admin PIN in a separate security officer session. Both leave the module's answer in lastRv_,
    // from which the result is formed.
    if (list.infos[i].pinType == 1)
        SetPin(slot, oldPin, oldLength, newPin, newLength);
    else if (list.infos[i].pinType == 0)
        ChangeSoPin(slot, oldPin, oldLength, newPin, newLength);
    else
        return E_P11D_BAD_PARAMS;
    return lastRv_ != CKR_OK ? E_P11D_PKCS : E_P11D_OK;
}

std::int32_t P11Device::InitPin(int slot, int pin, const std::uint8_t *protecting, CK_ULONG protectingLength,
                                const std::uint8_t *newPin, CK_ULONG newLength, const std::uint8_t *puk,
                                CK_ULONG pukLength) {
    if (const std::int32_t guard = PinGuard(slot, pin); guard != E_P11D_OK) return guard;
    const PinList &list = pinLists_[static_cast<std::size_t>(slot)];
    if (!list.builtIn && initPin_ != nullptr) {
        lastRv_ = initPin_(sessionHandles_[static_cast<std::size_t>(slot)], list.handles[static_cast<std::size_t>(pin)],
                           const_cast<CK_BYTE_PTR>(protecting), protectingLength, const_cast<CK_BYTE_PTR>(newPin),
                           newLength, const_cast<CK_BYTE_PTR>(puk), pukLength);
        if (lastRv_ != CKR_FUNCTION_NOT_SUPPORTED) return lastRv_ == CKR_OK ? E_P11D_OK : E_P11D_PKCS;
    }
    // C_InitPIN has no parameter for a PUK or a PIN handle, so on this path the protecting PIN
    // serves as the security officer's PIN for the login.
    InitUserPin(slot, protecting, protectingLength, newPin, newLength);
    return lastRv_ != CKR_OK ? E_P11D_PKCS : E_P11D_OK;
}

std::int32_t P11Device::UnblockPin(int slot, int pin, const std::uint8_t *puk, CK_ULONG pukLength,
                                   const std::uint8_t *newPin, CK_ULONG newLength) {
    if (const std::int32_t guard = PinGuard(slot, pin); guard != E_P11D_OK) return guard;
    const PinList &list = pinLists_[static_cast<std::size_t>(slot)];
    if (!list.builtIn && unblockPin_ != nullptr) {
        lastRv_ = unblockPin_(sessionHandles_[static_cast<std::size_t>(slot)],
                              list.handles[static_cast<std::size_t>(pin)], const_cast<CK_BYTE_PTR>(puk), pukLength,
                              const_cast<CK_BYTE_PTR>(newPin), newLength);
        if (lastRv_ != CKR_FUNCTION_NOT_SUPPORTED) return lastRv_ == CKR_OK ? E_P11D_OK : E_P11D_PKCS;
    }
    // PKCS#11 has no standard unblock call to fall back on. The code is set by hand so that
    // lastRv_ explains the failure even when no module function was called.
    lastRv_ = CKR_FUNCTION_NOT_SUPPORTED;
    return E_P11D_PKCS;
}

// C_SetPIN works on whichever user is logged in, or on the normal user when nobody is, and needs a
// read-write session. The casts are there because the PKCS#11 prototypes take non-const pointers.
std::int32_t P11Device::SetPin(int slot, const std::uint8_t *oldPin, CK_ULONG oldLength, const std::uint8_t *newPin,
                               CK_ULONG newLength) {
    if (const std::int32_t guard = SessionGuard(slot); guard != E_P11D_OK) return guard;
    lastRv_ = module_.functions().C_SetPIN(sessionHandles_[static_cast<std::size_t>(slot)], const_cast<CK_UTF8CHAR_PTR>(oldPin),
                                  oldLength, const_cast<CK_UTF8CHAR_PTR>(newPin), newLength);
    return lastRv_ == CKR_OK ? E_P11D_OK : E_P11D_PKCS;
}

// A read-write session of its own, logged in as security officer with
// `soPin`: C_SetPIN (changeSoPin) or C_InitPIN, then logout and close.
std::int32_t P11Device::SoSession(int slot, const std::uint8_t *soPin, CK_ULONG soLength, const std::uint8_t *newPin,
                                  CK_ULONG newLength, bool changeSoPin) {
    if (const std::int32_t guard = SlotGuard(slot); guard != E_P11D_OK) return guard;
    CK_SESSION_HANDLE session = 0;
    lastRv_ = module_.functions().C_OpenSession(slotList_[static_cast<std::size_t>(slot)], CKF_SERIAL_SESSION | CKF_RW_SESSION,
                                       nullptr, nullptr, &session);
    if (lastRv_ != CKR_OK) return E_P11D_PKCS;
    // Login state is shared by all of the application's sessions with a token. The module
    // therefore refuses this login while the normal user is logged in or a read-only session is
    // open.
    lastRv_ = module_.functions().C_Login(session, CKU_SO, const_cast<CK_UTF8CHAR_PTR>(soPin), soLength);
    if (lastRv_ != CKR_OK) {
        module_.functions().C_CloseSession(session);
        return E_P11D_PKCS;
    }
    const CK_RV rv = changeSoPin ? module_.functions().C_SetPIN(session, const_cast<CK_UTF8CHAR_PTR>(soPin), soLength,
                                                       const_cast<CK_UTF8CHAR_PTR>(newPin), newLength)
                                 : module_.functions().C_InitPIN(session, const_cast<CK_UTF8CHAR_PTR>(newPin), newLength);
    // Logout comes before the close because the slot's ordinary session may still be open and
    // would otherwise remain logged in as security officer. The results of both calls are dropped,
    // so that lastRv_ reports the PIN operation itself.
    module_.functions().C_Logout(session);
    module_.functions().C_CloseSession(session);
    lastRv_ = rv;
    return rv == CKR_OK ? E_P11D_OK : E_P11D_PKCS;
}

std::int32_t P11Device::ChangeSoPin(int slot, const std::uint8_t *oldPin, CK_ULONG oldLength,
                                    const std::uint8_t *newPin, CK_ULONG newLength) {
    return SoSession(slot, oldPin, oldLength, newPin, newLength, true);
}

std::int32_t P11Device::InitUserPin(int slot, const std::uint8_t *soPin, CK_ULONG soLength, const std::uint8_t *newPin,
                                    CK_ULONG newLength) {
    return SoSession(slot, soPin, soLength, newPin, newLength, false);
}

// Both PINs as UTF-8; an unpaired surrogate raises the conversion's error.
std::int32_t P11Device::InitUserPinWide(int slot, const char16_t *soPin, int soLength, const char16_t *newPin,
                                        int newLength) {
    std::string so = CStringToUtf8(soPin, soLength);
    std::string pin = CStringToUtf8(newPin, newLength);
    const std::int32_t result = InitUserPin(slot, reinterpret_cast<const std::uint8_t *>(so.data()), so.size(),
                                            reinterpret_cast<const std::uint8_t *>(pin.data()), pin.size());
    // The UTF-8 copies are overwritten while the strings still own their buffers, whether or not
    // the PIN was set. The caller's UTF-16 buffers are not touched.
    wipeMemory(so.data(), static_cast<std::int64_t>(so.size()));
    wipeMemory(pin.data(), static_cast<std::int64_t>(pin.size()));
    return result;
}

}  // namespace tokendesk
