// Slots, mechanisms, sessions and login of the card manager's device.

#include <cstring>
#include <new>

#include "src/TokenDesk/p11device.h"

namespace tokendesk {

// Keeps the slot list and one session per slot, and passes slot, token, mechanism, login and
// random requests to the module. slotList_, sessionStates_ and sessionHandles_ run in parallel
// under the caller's slot index, which is a position in the list and not the module's slot ID.
// ReadSlotList has to come first, then OpenSession, before anything guarded by SessionGuard can
// work. Module results are kept in lastRv_ and condensed to an E_P11D code.
bool P11Device::SlotValid(int index) const {
    return index >= 0 && static_cast<std::size_t>(index) < slotList_.size();
}

std::int32_t P11Device::SlotGuard(int index) const {
    return SlotValid(index) ? E_P11D_OK : E_P11D_BAD_INDEX;
}

std::int32_t P11Device::SessionGuard(int index) const {
    if (!SlotValid(index)) return E_P11D_BAD_INDEX;
    // A handle counts as usable just while its state is nonzero; the number itself stays in
    // sessionHandles_ after a close. The size test comes first and keeps the index within both
    // arrays.
    if (sessionStates_.size() != slotList_.size() || sessionHandles_.size() != slotList_.size() ||
        sessionStates_[static_cast<std::size_t>(index)] == 0)
        return E_P11D_NO_SESSION;
    return E_P11D_OK;
}

std::int32_t P11Device::ReadSlotList(bool tokenPresent) {
    // Cleared before anything can fail, so an error leaves no slots instead of outdated ones.
    // Handles of sessions still open are forgotten here without a C_CloseSession.
    slotList_.clear();
    sessionStates_.clear();
    sessionHandles_.clear();
    // The function table has no entry to call, so the error is set by hand.
    if (module_.functions().C_GetSlotList == nullptr) {
        lastRv_ = CKR_CRYPTOKI_NOT_INITIALIZED;
        return E_P11D_PKCS;
    }
    const CK_BBOOL present = tokenPresent ? CK_TRUE : CK_FALSE;
    CK_ULONG count = 0;
    lastRv_ = module_.functions().C_GetSlotList(present, nullptr, &count);
    if (lastRv_ != CKR_OK) return E_P11D_PKCS;
    if (count == 0) return E_P11D_OK;
    // Stops an absurd count before memory is requested. lastRv_ is still CKR_OK at this point, so
    // the returned code alone shows the failure.
    if (count > kMaxListCount) return E_P11D_NO_MEMORY;
    std::vector<CK_SLOT_ID> list;
    try {
        list.assign(count, 0);
    } catch (const std::bad_alloc &) {
        return E_P11D_NO_MEMORY;
    }
    const CK_ULONG allocated = count;
    lastRv_ = module_.functions().C_GetSlotList(present, list.data(), &count);
    if (lastRv_ != CKR_OK) return E_P11D_PKCS;
    // A module that claims more slots than the list it was given holds
    // gives no list: those entries were never written here.
    if (count > allocated) {
        lastRv_ = CKR_GENERAL_ERROR;
        return E_P11D_PKCS;
    }
    // The second call may report fewer slots than the first: with 3 announced and 2 delivered, the
    // list shrinks to 2 and the session arrays below follow that number.
    list.resize(count);
    try {
        sessionStates_.assign(count, 0);
        sessionHandles_.assign(count, 0);
    } catch (const std::bad_alloc &) {
        sessionStates_.clear();
        sessionHandles_.clear();
        return E_P11D_NO_MEMORY;
    }
    // Comes last because moving the vector cannot fail: either all three arrays get the same
    // length or, after a failed allocation, all stay empty.
    slotList_ = std::move(list);
    return E_P11D_OK;
}

std::int32_t P11Device::GetSlotInfo(int index, CK_SLOT_INFO *info) {
    if (const std::int32_t guard = SlotGuard(index); guard != E_P11D_OK) return guard;
    lastRv_ = module_.functions().C_GetSlotInfo(slotList_[static_cast<std::size_t>(index)], info);
    return lastRv_ == CKR_OK ? E_P11D_OK : E_P11D_PKCS;
}

std::int32_t P11Device::GetTokenInfo(int index, CK_TOKEN_INFO *info) {
    if (const std::int32_t guard = SlotGuard(index); guard != E_P11D_OK) return guard;
    lastRv_ = module_.functions().C_GetTokenInfo(slotList_[static_cast<std::size_t>(index)], info);
    // An absent token has its own code, so callers can tell it from a module error. An
    // unrecognised token, such as one not yet initialised, passes as success and is visible in
    // lastRv_.
    if (lastRv_ == CKR_TOKEN_NOT_PRESENT) return E_P11D_NO_TOKEN;
    return lastRv_ == CKR_OK || lastRv_ == CKR_TOKEN_NOT_RECOGNIZED ? E_P11D_OK : E_P11D_PKCS;
}

std::int32_t P11Device::GetSlotId(int index, CK_SLOT_ID *id) const {
    if (const std::int32_t guard = SlotGuard(index); guard != E_P11D_OK) return guard;
    if (id == nullptr) return E_P11D_BAD_PARAMS;
    *id = slotList_[static_cast<std::size_t>(index)];
    return E_P11D_OK;
}

std::int32_t P11Device::GetMechanismList(int index, CK_MECHANISM_TYPE *list, CK_ULONG *count) {
    if (const std::int32_t guard = SlotGuard(index); guard != E_P11D_OK) return guard;
    lastRv_ = module_.functions().C_GetMechanismList(slotList_[static_cast<std::size_t>(index)], list, count);
    return lastRv_ == CKR_OK ? E_P11D_OK : E_P11D_PKCS;
}

std::int32_t P11Device::GetMechanismInfo(int index, CK_MECHANISM_TYPE type, CK_MECHANISM_INFO *info) {
    if (const std::int32_t guard = SlotGuard(index); guard != E_P11D_OK) return guard;
    if (info == nullptr) return E_P11D_BAD_PARAMS;
    lastRv_ = module_.functions().C_GetMechanismInfo(slotList_[static_cast<std::size_t>(index)], type, info);
    return lastRv_ == CKR_OK ? E_P11D_OK : E_P11D_PKCS;
}

std::int32_t P11Device::OpenSession(int index, bool readOnly) {
    if (sessionStates_.empty() || sessionHandles_.empty()) return E_P11D_NO_SESSION;
    if (!SlotValid(index)) return E_P11D_BAD_INDEX;
    const auto i = static_cast<std::size_t>(index);
    // PKCS#11 demands the serial flag on each C_OpenSession; the choice is just between read-write
    // and read-only.
    CK_FLAGS flags = CKF_SERIAL_SESSION | (readOnly ? 0 : CKF_RW_SESSION);
    CK_SESSION_HANDLE handle = 0;
    lastRv_ = module_.functions().C_OpenSession(slotList_[i], flags, nullptr, nullptr, &handle);
    // A write-protected token is retried read-only. The caller gets E_P11D_OK either way and can
    // learn the actual mode from GetSessionInfo.
    if (lastRv_ == CKR_TOKEN_WRITE_PROTECTED) {
        flags = CKF_SERIAL_SESSION;
        lastRv_ = module_.functions().C_OpenSession(slotList_[i], flags, nullptr, nullptr, &handle);
    }
    if (lastRv_ != CKR_OK) return E_P11D_PKCS;
    sessionHandles_[i] = handle;
    sessionStates_[i] = 1;
    return E_P11D_OK;
}

std::int32_t P11Device::CloseSession(int index, bool forgetOnly) {
    if (const std::int32_t guard = SlotGuard(index); guard != E_P11D_OK) return guard;
    if (sessionStates_.empty() || sessionHandles_.empty()) return E_P11D_NO_SESSION;
    const auto i = static_cast<std::size_t>(index);
    if (sessionStates_[i] == 0) return E_P11D_OK;
    // Marked closed before the module is asked, so the slot counts as closed even if
    // C_CloseSession fails, and closing again returns E_P11D_OK. With forgetOnly the module is not
    // called at all.
    sessionStates_[i] = 0;
    if (forgetOnly) return E_P11D_OK;
    lastRv_ = module_.functions().C_CloseSession(sessionHandles_[i]);
    return lastRv_ == CKR_OK ? E_P11D_OK : E_P11D_PKCS;
}

bool P11Device::GetSessionInfo(int index, CK_SESSION_INFO *info) {
    if (SessionGuard(index) != E_P11D_OK) return false;
    const auto i = static_cast<std::size_t>(index);
    CK_SESSION_INFO local{};
    lastRv_ = module_.functions().C_GetSessionInfo(sessionHandles_[i], &local);
    if (lastRv_ != CKR_OK) return false;
    // A foreign slot ID is refused just when it belongs to another slot of the list. With IDs 1
    // and 2, index 0 fails if the module reports 2 but passes if it reports 9. In the refused case
    // lastRv_ is still CKR_OK.
    if (local.slotID != slotList_[i])
        for (std::size_t other = 0; other < slotList_.size(); ++other)
            if (other != i && slotList_[other] == local.slotID) return false;
    if (info != nullptr) *info = local;
    return true;
}

// Bad indexes and unread lists give 0, the same as a closed session, so callers need no separate
// check.
int P11Device::GetSessionState(int index) const {
    if (!SlotValid(index) || sessionStates_.size() != slotList_.size()) return 0;
    return sessionStates_[static_cast<std::size_t>(index)];
}

std::int32_t P11Device::Login(int index, const std::uint8_t *pin, CK_ULONG length, CK_USER_TYPE userType) {
    if (const std::int32_t guard = SessionGuard(index); guard != E_P11D_OK) return guard;
    lastRv_ = module_.functions().C_Login(sessionHandles_[static_cast<std::size_t>(index)], userType,
                                 const_cast<CK_UTF8CHAR_PTR>(pin), length);
    return lastRv_ == CKR_OK ? E_P11D_OK : E_P11D_PKCS;
}

std::int32_t P11Device::Logout(int index) {
    if (const std::int32_t guard = SessionGuard(index); guard != E_P11D_OK) return guard;
    lastRv_ = module_.functions().C_Logout(sessionHandles_[static_cast<std::size_t>(index)]);
    // Being logged out already is the wanted end state and counts as success. Login makes no such
    // exception: an existing login comes back as E_P11D_PKCS.
    return lastRv_ == CKR_OK || lastRv_ == CKR_USER_NOT_LOGGED_IN ? E_P11D_OK : E_P11D_PKCS;
}

// Asks for a valid slot but no session, since C_InitToken takes the slot ID and the module refuses
// it while a session with the token is open.
std::int32_t P11Device::InitToken(int index, const std::uint8_t *soPin, CK_ULONG length, const char *label) {
    if (const std::int32_t guard = SlotGuard(index); guard != E_P11D_OK) return guard;
    CK_UTF8CHAR field[32];
    std::memset(field, ' ', sizeof field);
    if (label != nullptr) {
        const std::size_t n = std::strlen(label);
        // A label that is too long is refused, not cut. The limit is 32 bytes, not characters, so
        // a letter that takes two bytes in UTF-8 counts twice. Exactly 32 bytes fit, because the
        // field is blank-padded and has no terminating zero; a null label gives all blanks.
        if (n > sizeof field) return E_P11D_BAD_PARAMS;
        std::memcpy(field, label, n);
    }
    lastRv_ = module_.functions().C_InitToken(slotList_[static_cast<std::size_t>(index)], const_cast<CK_UTF8CHAR_PTR>(soPin),
                                     length, field);
    return lastRv_ == CKR_OK ? E_P11D_OK : E_P11D_PKCS;
}

std::int32_t P11Device::GenerateRandom(int index, std::uint8_t *buffer, CK_ULONG length) {
    if (const std::int32_t guard = SessionGuard(index); guard != E_P11D_OK) return guard;
    const CK_SESSION_HANDLE session = sessionHandles_[static_cast<std::size_t>(index)];
    // The buffer's incoming content serves as the seed, so it must be readable for the full length
    // before the random bytes overwrite it. A token that takes no seed is no obstacle.
    lastRv_ = module_.functions().C_SeedRandom(session, buffer, length);
    if (lastRv_ != CKR_OK && lastRv_ != CKR_RANDOM_SEED_NOT_SUPPORTED) return E_P11D_PKCS;
    lastRv_ = module_.functions().C_GenerateRandom(session, buffer, length);
    return lastRv_ == CKR_OK ? E_P11D_OK : E_P11D_PKCS;
}

}  // namespace tokendesk
