/*
 * Binds the vendor exports of a card's PKCS#11 module and builds the PIN operations on them. An
 * operation first needs a session, then has loadPinLists rebuild the lists of all slots, looks up
 * the user's or officer's entry by type and hands its index to refreshPinStatus or initPin. The
 * session, pinLists_ and lastRv are shared: an index holds only until the lists are read again,
 * and lastRv only until the next call that sets it. When the module gives no readable list, two
 * built-in entries stand in and the vendor PIN calls are skipped.
 */
#include "src/qtgui/kalvexpkcs11device.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Room offered in the first query. A module with 12 PINs answers CKR_BUFFER_TOO_SMALL, and
// readPinList asks again with the count it reported.
constexpr std::size_t kInitialPins = 10;
// Marks a record the module has not filled. Zero would not do, as CKU_SO is 0 and an empty record
// would pass for the officer's PIN.
constexpr std::uint32_t kNoPinType = 0xFFFFFFFFU;

// The label is padded with blanks and has no terminating zero, so it must be read by its size and
// not as a C string.
CK_KALVEX_PIN_INFO emptyPinInfo() {
    CK_KALVEX_PIN_INFO info{};
    info.structSize = sizeof(CK_KALVEX_PIN_INFO);
    info.pinType = kNoPinType;
    std::memset(info.label, ' ', sizeof info.label);
    info.protectedBy = CK_KALVEX_PIN_ID_NOT_PROTECTED;
    return info;
}

// Grows or cuts the three arrays together, because one index must mean the same PIN in each.
// Entries already there keep their values. The allocation can throw, so callers run this inside
// their try blocks.
void resizePinList(KalvexPKCS11Device::PinList &list, std::size_t count) {
    list.pinIds.resize(count, 0);
    list.infos.resize(count, emptyPinInfo());
    list.statuses.resize(count, CKS_KALVEX_PIN_STATUS_UNAVAILABLE);
}

// A token length as one byte of the PIN record; "negative" values (also
// 32-bit ones in a 64-bit CK_ULONG) are 0, lengths past 255 "no limit".
CK_BYTE pinLength(CK_ULONG value) {
    // Two tests, because 0xFFFFFFFF in a 64-bit CK_ULONG is positive as a long and turns into -1
    // only when cut to 32 bits; it gives 0. A length of 8 stays 8, and 300 becomes 255.
    if (static_cast<long>(value) < 0 || static_cast<std::int32_t>(static_cast<std::uint32_t>(value)) < 0) return 0;
    return static_cast<CK_BYTE>(std::min<CK_ULONG>(value, 255));
}

// The length is counted in bytes, so a UTF-8 letter such as "ż" takes two of the field's places. A
// longer text is cut at the field's end.
void setLabel(CK_KALVEX_PIN_INFO &info, const char *text) {
    std::memset(info.label, ' ', sizeof info.label);
    std::memcpy(info.label, text, std::min(std::strlen(text), sizeof info.label));
}

// The module answers its 32-bit state values, also in a 64-bit CK_ULONG.
int pinState(CK_ULONG status) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(status)); }

// PKCS#11 style calls take input through non-const pointers, so the casts here only drop the
// const. An empty text becomes a null pointer, which together with its size of 0 stands for an
// absent value.
CK_BYTE_PTR bytes(const std::uint8_t *data) { return const_cast<CK_BYTE_PTR>(data); }
CK_BYTE_PTR bytes(const std::string &text) {
    return text.empty() ? nullptr : reinterpret_cast<CK_BYTE_PTR>(const_cast<char *>(text.data()));
}
// The same null for an empty text, for initPin and login, which take const data.
const std::uint8_t *constBytes(const std::string &text) {
    return text.empty() ? nullptr : reinterpret_cast<const std::uint8_t *>(text.data());
}

}  // namespace

// The null path makes loadLibrary drop all vendor pointers and PIN lists. The call is qualified
// because virtual dispatch no longer reaches a derived class during destruction.
KalvexPKCS11Device::~KalvexPKCS11Device() { KalvexPKCS11Device::loadLibrary(nullptr); }

// The handle is tested first, since dlsym with a null handle searches the whole process on glibc
// and could find a function of some other library.
void *KalvexPKCS11Device::symbol(const char *name) const {
    return libInfo && libInfo->module ? dlsym(libInfo->module, name) : nullptr;
}

std::int32_t KalvexPKCS11Device::loadLibrary(const char *path) {
    const std::int32_t result = initLibMap(path, false);
    const auto dropPinExports = [this] {
        getPinList_ = nullptr;
        getPinInfo_ = nullptr;
        getPinStatus_ = nullptr;
        initPin_ = nullptr;
        changePin_ = nullptr;
        unblockPin_ = nullptr;
    };
    // Done whatever initLibMap answered and before the early return: pointers and lists taken from
    // an earlier module must not outlive the switch to another.
    dropPinExports();
    getTokenData_ = nullptr;
    setTokenData_ = nullptr;
    getVersionString_ = nullptr;
    vendorBound = false;
    pinLists_.clear();
    if (path == nullptr || result != E_P11D_OK || !libInfo || !libInfo->module) return result;
    // The PIN exports the card line's module always has, looked up in this
    // order up to the first one missing; without them the module serves as
    // any vendor's.
    if (!(getPinList_ = reinterpret_cast<CK_KALVEX_PKCS11_GetPinList>(symbol("KALVEX_PKCS11_GetPinList"))) ||
        !(getPinInfo_ = reinterpret_cast<CK_KALVEX_PKCS11_GetPinInfo>(symbol("KALVEX_PKCS11_GetPinInfo"))) ||
        !(getPinStatus_ = reinterpret_cast<CK_KALVEX_PKCS11_GetPinStatus>(symbol("KALVEX_PKCS11_GetPinStatus"))) ||
        !(initPin_ = reinterpret_cast<CK_KALVEX_PKCS11_InitPin>(symbol("KALVEX_PKCS11_InitPin"))) ||
        !(changePin_ = reinterpret_cast<CK_KALVEX_PKCS11_ChangePin>(symbol("KALVEX_PKCS11_ChangePin"))) ||
        !(unblockPin_ = reinterpret_cast<CK_KALVEX_PKCS11_UnblockPin>(symbol("KALVEX_PKCS11_UnblockPin")))) {
        // The chain stops at the first missing name and leaves the ones before it set, so they are
        // cleared again. Either all six are bound or none is, and the load keeps its own result.
        dropPinExports();
        return result;
    }
    // These three may be missing without changing vendorBound, so each use has to test its own
    // pointer.
    getTokenData_ = reinterpret_cast<CK_KALVEX_PKCS11_GetTokenData>(symbol("KALVEX_PKCS11_GetTokenData"));
    setTokenData_ = reinterpret_cast<CK_KALVEX_PKCS11_SetTokenData>(symbol("KALVEX_PKCS11_SetTokenData"));
    getVersionString_ =
        reinterpret_cast<CK_KALVEX_PKCS11_GetVersionString>(symbol("KALVEX_PKCS11_GetVersionString"));
    vendorBound = true;
    return result;
}

std::int32_t KalvexPKCS11Device::changePinForUserType(const std::uint8_t *oldPin, CK_ULONG oldLength,
                                                      const std::uint8_t *newPin, CK_ULONG newLength, CK_USER_TYPE) {
    return changePIN(oldPin, oldLength, newPin, newLength);
}

// Keeps the module's exact answer in lastRv, because the device result is coarser: every code not
// listed here becomes E_P11D_PKCS, and only lastRv still tells them apart.
std::int32_t KalvexPKCS11Device::vendorResult(CK_RV rv) {
    lastRv = rv;
    switch (rv) {
    case CKR_OK: return E_P11D_OK;
    case CKR_ATTRIBUTE_SENSITIVE:
    case CKR_ATTRIBUTE_TYPE_INVALID: return E_P11D_ATTRIBUTE_NOT_FOUND;
    case CKR_FUNCTION_NOT_SUPPORTED: return E_P11D_NOT_SUPPORTED;
    case CKR_BUFFER_TOO_SMALL: return E_P11D_NO_MEMORY;
    default: return E_P11D_PKCS;
    }
}

std::int32_t KalvexPKCS11Device::sessionOnSlot(std::int32_t slot, bool ro) {
    // isSession is -1 while no session is open, so without the second test a slot of -1 would
    // count as already open. A session that is reused keeps the mode it was opened in; `ro`
    // matters only for a new one.
    if (isSession == slot && slot != -1) return E_P11D_OK;
    return openSession(slot, ro);
}

std::int32_t KalvexPKCS11Device::getTokenData(CK_ATTRIBUTE_TYPE type, CK_BYTE *data, CK_ULONG &length) {
    if (isSession == -1 || !libInfo) return E_P11D_NO_SESSION;
    if (!getTokenData_) {
        // Recorded as if the module itself had answered, so callers see the same pair of results
        // for a missing export and for one that declines.
        lastRv = CKR_FUNCTION_NOT_SUPPORTED;
        return E_P11D_NOT_SUPPORTED;
    }
    return vendorResult(getTokenData_(hSession, type, data, &length));
}

// Flags are only ever raised here, so the caller must set them to false beforehand. The first item
// that cannot be read ends the loop, and the flags after it stay as they were.
std::int32_t KalvexPKCS11Device::getCardFlags(bool &notActivated, bool &agentAuthenticated, bool &quenzelToken) {
    const std::pair<CK_ATTRIBUTE_TYPE, bool *> items[] = {{CKA_KALVEX_QUENZEL_TOKEN, &quenzelToken},
                                                          {CKA_KALVEX_NOT_ACTIVATED, &notActivated},
                                                          {CKA_KALVEX_AGENT_AUTHENTICATED, &agentAuthenticated}};
    for (const auto &[type, flag] : items) {
        // Both are set anew on each pass, since the call before has overwritten the length with
        // that of its own value.
        CK_BYTE value = 0;
        CK_ULONG length = 1;
        if (const std::int32_t r = getTokenData(type, &value, length); r != E_P11D_OK) return r;
        if (value == 1) *flag = true;
    }
    return E_P11D_OK;
}

std::int32_t KalvexPKCS11Device::setRemoteProxy(const std::string &url, CK_ULONG port, const std::string &user,
                                                const std::string &password) {
    // Looked up at each call and independent of vendorBound, so a module without the PIN exports
    // can still offer it. When the name is missing, lastRv is left alone.
    const auto set = reinterpret_cast<CK_KALVEX_PKCS_CLOUD_SetRemoteProxy>(symbol("KALVEX_PKCS_CLOUD_SetRemoteProxy"));
    if (!set) return E_P11D_NOT_SUPPORTED;
    return vendorResult(set(bytes(url), url.size(), port, bytes(user), user.size(), bytes(password), password.size()));
}

std::uint32_t KalvexPKCS11Device::vendorLastError() {
    const auto last = reinterpret_cast<CK_KALVEX_PKCS_CLOUD_GetLastError>(symbol("KALVEX_PKCS_CLOUD_GetLastError"));
    // A missing export also gives 0, so 0 alone does not tell that the module had no error.
    return last ? static_cast<std::uint32_t>(last()) : 0;
}

std::int32_t KalvexPKCS11Device::loadPinLists() {
    if (!vendorBound) return E_P11D_NOT_SUPPORTED;
    if (isSession == -1 || !libInfo) return E_P11D_NO_SESSION;
    try {
        // Throws away every earlier list, so references into pinLists_ and PIN indices obtained
        // before this call must not be used after it.
        pinLists_.assign(static_cast<std::size_t>(slotNum), PinList{});
        for (PinList &list : pinLists_) resizePinList(list, kInitialPins);
    } catch (const std::bad_alloc &) {
        pinLists_.clear();
        return E_P11D_NO_MEMORY;
    }
    // A PIN list the module fails to give does not stop the loop, as readPinList then puts in the
    // built-in one and answers OK. Running out of memory does stop it.
    for (std::int32_t slot = 0; slot < slotNum; ++slot)
        if (const std::int32_t r = readPinList(slot); r != E_P11D_OK) return r;
    return E_P11D_OK;
}

void KalvexPKCS11Device::setDefaultPinList(std::int32_t slot) {
    CK_TOKEN_INFO token{};
    getTokenInfo(slot, &token);  // lengths of 0 when it cannot be read
    PinList &list = pinLists_[static_cast<std::size_t>(slot)];
    // Assigned and not resized, so nothing of a half-read list remains. The IDs handed to vendor
    // calls stay 0 here; the numbers 1 and 2 below exist only in the info records.
    list.pinIds.assign(2, 0);
    list.infos.assign(2, emptyPinInfo());
    list.statuses.assign(2, CKS_KALVEX_PIN_STATUS_UNAVAILABLE);
    // refreshPinStatus, initPin and unblockPin test this before they use an ID from the list.
    list.defaultList = true;
    CK_KALVEX_PIN_INFO &user = list.infos[0];
    user.pinId = 1;
    user.pinType = CKU_USER;
    setLabel(user, "PIN użytkownika");
    user.minLen = pinLength(token.ulMinPinLen);
    user.maxLen = pinLength(token.ulMaxPinLen);
    // The number of the officer's entry below. As it differs from the user's own and no unblock
    // flag is set, it meets those two conditions of soLoginUnblock in getPinInfo.
    user.protectedBy = 2;
    user.flags = CKF_KALVEX_PIN_IS_USER_PIN | CKF_KALVEX_PIN_USED_FOR_LOG_IN;
    CK_KALVEX_PIN_INFO &so = list.infos[1];
    so.pinId = 2;
    so.pinType = CKU_SO;
    setLabel(so, "PIN aministratora");
    so.minLen = user.minLen;
    so.maxLen = user.maxLen;
    so.protectedBy = CK_KALVEX_PIN_ID_NOT_PROTECTED;
    so.flags = CKF_KALVEX_PIN_IS_SO_PIN | CKF_KALVEX_PIN_USED_FOR_LOG_IN;
}

std::int32_t KalvexPKCS11Device::readPinList(std::int32_t slot) {
    if (!vendorBound) return E_P11D_NOT_SUPPORTED;
    if (isSession == -1 || !libInfo) return E_P11D_NO_SESSION;
    if (slot < 0 || static_cast<std::size_t>(slot) >= pinLists_.size()) return E_P11D_BAD_PARAMETERS;
    PinList &list = pinLists_[static_cast<std::size_t>(slot)];
    // The slot may have fallen back to the built-in list on an earlier read.
    list.defaultList = false;
    try {
        // An earlier read may have cut the arrays, to 2 entries after a fallback, so the room for
        // the first query is restored.
        if (list.pinIds.size() < kInitialPins) resizePinList(list, kInitialPins);
        CK_ULONG count = list.pinIds.size();
        lastRv = getPinList_(hSession, list.pinIds.data(), &count);
        if (lastRv == CKR_BUFFER_TOO_SMALL) {
            // `count` now holds the number the module asked for, and the second call gets arrays
            // of that size.
            resizePinList(list, count);
            lastRv = getPinList_(hSession, list.pinIds.data(), &count);
        }
        // A count past the arrays is as unreadable as an error.
        if (lastRv != CKR_OK || count > list.pinIds.size()) {
            setDefaultPinList(slot);
            return E_P11D_OK;
        }
        // With 3 PINs, the 10 entries prepared are cut to 3, so that count() gives the number of
        // PINs and no unfilled record is searched.
        list.pinIds.resize(count);
        list.infos.resize(count);
        list.statuses.resize(count);
    } catch (const std::bad_alloc &) {
        return E_P11D_NO_MEMORY;
    }
    for (std::size_t i = 0; i < list.pinIds.size(); ++i) {
        // Starts from a blank record, so no field from an earlier read survives if the module
        // leaves it unset.
        list.infos[i] = emptyPinInfo();
        lastRv = getPinInfo_(hSession, list.pinIds[i], &list.infos[i]);
        if (lastRv != CKR_OK) {
            // One unreadable record gives up the whole list. The return must follow at once,
            // because the arrays being walked have just been replaced.
            setDefaultPinList(slot);
            return E_P11D_OK;
        }
    }
    // The security officer's PIN goes last.
    if (list.count() > 1) {
        // Types officer, user, other become other, user, officer. All three arrays are swapped so
        // that an index still means one PIN, and an officer's entry already at the end needs no
        // move.
        const std::size_t last = list.count() - 1;
        for (std::size_t i = 0; i < last; ++i) {
            if (list.infos[i].pinType != CKU_SO) continue;
            std::swap(list.pinIds[i], list.pinIds[last]);
            std::swap(list.infos[i], list.infos[last]);
            std::swap(list.statuses[i], list.statuses[last]);
            break;
        }
    }
    return E_P11D_OK;
}

std::optional<std::size_t> KalvexPKCS11Device::pinIndexOfType(std::int32_t slot, CK_USER_TYPE type) const {
    // Also covers the time before loadPinLists, when the vector is empty and every slot is out of
    // range. The result is a position in the list, not the module's PIN ID.
    if (slot < 0 || static_cast<std::size_t>(slot) >= pinLists_.size()) return std::nullopt;
    const PinList &list = pinLists_[static_cast<std::size_t>(slot)];
    for (std::size_t i = 0; i < list.count(); ++i)
        if (list.infos[i].pinType == type) return i;
    return std::nullopt;
}

std::optional<std::size_t> KalvexPKCS11Device::userPinIndex(std::int32_t slot) const {
    return pinIndexOfType(slot, CKU_USER);
}

std::optional<std::size_t> KalvexPKCS11Device::soPinIndex(std::int32_t slot) const {
    return pinIndexOfType(slot, CKU_SO);
}

std::int32_t KalvexPKCS11Device::refreshPinStatus(std::int32_t slot, std::size_t pin) {
    if (!vendorBound) return E_P11D_NOT_SUPPORTED;
    if (slot < 0 || slot >= slotNum) return E_P11D_BAD_SLOT_INDEX;
    if (isSession == -1 || !libInfo || static_cast<std::size_t>(slot) >= pinLists_.size()) return E_P11D_NO_SESSION;
    PinList &list = pinLists_[static_cast<std::size_t>(slot)];
    if (pin >= list.count()) return E_P11D_BAD_PARAMETERS;
    // The IDs of a built-in list are placeholders, so the module is not asked and the state is
    // given as unavailable.
    if (!getPinStatus_ || list.defaultList) {
        list.statuses[pin] = CKS_KALVEX_PIN_STATUS_UNAVAILABLE;
        return E_P11D_OK;
    }
    lastRv = getPinStatus_(hSession, list.pinIds[pin], &list.statuses[pin]);
    if (lastRv == CKR_OK) return E_P11D_OK;
    // A module that cannot tell the state is no failure; the PIN merely has an unknown state.
    if (lastRv == CKR_FUNCTION_NOT_SUPPORTED) {
        list.statuses[pin] = CKS_KALVEX_PIN_STATUS_UNAVAILABLE;
        return E_P11D_OK;
    }
    // Expiry arrives here too: getPinInfo and setExpiredUserPin recognise it by CKR_PIN_EXPIRED in
    // lastRv and go on with the statuses entry.
    return E_P11D_PKCS;
}

std::int32_t KalvexPKCS11Device::initPin(std::int32_t slot, std::size_t pin, const std::uint8_t *protecting,
                                         CK_ULONG protectingLength, const std::uint8_t *newPin, CK_ULONG newLength,
                                         const std::uint8_t *puk, CK_ULONG pukLength) {
    if (slot < 0 || slot >= slotNum) return E_P11D_BAD_SLOT_INDEX;
    if (isSession == -1 || !libInfo || static_cast<std::size_t>(slot) >= pinLists_.size()) return E_P11D_NO_SESSION;
    const PinList &list = pinLists_[static_cast<std::size_t>(slot)];
    if (pin >= list.count()) return E_P11D_BAD_PARAMETERS;
    if (!list.defaultList && initPin_) {
        const CK_RV rv = initPin_(hSession, list.pinIds[pin], bytes(protecting), protectingLength, bytes(newPin),
                                  newLength, bytes(puk), pukLength);
        if (rv != CKR_FUNCTION_NOT_SUPPORTED) {
            lastRv = rv;
            return rv == CKR_OK ? E_P11D_OK : E_P11D_PKCS;
        }
    }
    // Reached for a built-in list, a missing export and a module that declines. The result is
    // E_P11D_PKCS, unlike vendorResult's for the same code, so the reason has to be read from
    // lastRv.
    lastRv = CKR_FUNCTION_NOT_SUPPORTED;
    return E_P11D_PKCS;
}

std::int32_t KalvexPKCS11Device::getPinInfo(int &minLength, int &maxLength, int &state, int &tries,
                                            bool &soLoginUnblock, std::int32_t slotIndex) {
    // Starts over with a read-write session even when one is already open on the slot.
    closeSession();
    if (const std::int32_t r = openSession(slotIndex, false); r != E_P11D_OK) return r;
    if (const std::int32_t r = loadPinLists(); r != E_P11D_OK) return r;
    const std::optional<std::size_t> user = userPinIndex(slotIndex);
    if (!user) return E_P11D_PIN_LIST_REFUSES;
    const PinList &list = pinLists_[static_cast<std::size_t>(slotIndex)];
    const CK_KALVEX_PIN_INFO &info = list.infos[*user];
    minLength = info.minLen;
    maxLength = info.maxLen;
    // True when a PIN names another one as its protector and lacks the unblock flag. A PIN with ID
    // 3 protected by 3 gives false.
    soLoginUnblock = info.pinId != CK_KALVEX_PIN_ID_NOT_PROTECTED && info.pinId != info.protectedBy &&
                     !(info.flags & CKF_KALVEX_PIN_CAN_BE_UNBLOCKED);
    tries = 0;
    const std::int32_t r = refreshPinStatus(slotIndex, *user);
    const bool expired = r == E_P11D_PKCS && lastRv == CKR_PIN_EXPIRED;
    if (r != E_P11D_OK && !expired) {
        // State 1 means the state is unknown. The answer is still OK because the lengths above
        // have been filled in.
        state = 1;
        return E_P11D_OK;
    }
    const int status = pinState(list.statuses[*user]);
    // The named values are compared before the sign tests, which would otherwise take them in and
    // lose the difference.
    if (status == pinState(CKS_KALVEX_PIN_BLOCKED))
        state = 3;
    else if (status == pinState(CKS_KALVEX_PIN_NOT_INITIALIZED))
        state = 2;
    else if (status < 0)
        state = 1;
    else if (status == 0)
        state = 0;
    else {
        // A positive status is the number of tries: 3 gives 3 tries with state 0, or with state 4
        // when the PIN has expired. In all other cases the tries stay 0.
        tries = status;
        state = expired ? 4 : 0;
    }
    return E_P11D_OK;
}

std::int32_t KalvexPKCS11Device::unblockPin(const std::string &puk, const std::string &newPin, std::int32_t slotIndex,
                                            int &status) {
    status = 0;
    if (const std::int32_t r = sessionOnSlot(slotIndex, true); r != E_P11D_OK) return r;
    if (const std::int32_t r = loadPinLists(); r != E_P11D_OK) return r;
    const std::optional<std::size_t> user = userPinIndex(slotIndex);
    if (!user) return E_P11D_PIN_LIST_REFUSES;
    // Unlike in getPinInfo, an expired PIN ends the operation here.
    if (const std::int32_t r = refreshPinStatus(slotIndex, *user); r != E_P11D_OK) return r;
    const PinList &list = pinLists_[static_cast<std::size_t>(slotIndex)];
    status = pinState(list.statuses[*user]);
    // Only a blocked PIN goes on to the vendor call. The caller finds the state that stood in the
    // way in `status`.
    if (status != pinState(CKS_KALVEX_PIN_BLOCKED)) return E_P11D_PIN_LIST_REFUSES;
    std::int32_t result = E_P11D_PKCS;
    // Preset for the cases in which no call is made or the module declines; it is the same pair
    // initPin gives.
    lastRv = CKR_FUNCTION_NOT_SUPPORTED;
    if (!list.defaultList && unblockPin_) {
        const CK_RV rv = unblockPin_(hSession, list.pinIds[*user], bytes(puk), puk.size(), bytes(newPin), newPin.size());
        if (rv != CKR_FUNCTION_NOT_SUPPORTED) {
            lastRv = rv;
            result = rv == CKR_OK ? E_P11D_OK : E_P11D_PKCS;
        }
    }
    // The module's answer is what the caller learns, not the close's.
    const CK_RV answer = lastRv;
    closeSession();
    lastRv = answer;
    return result;
}

std::int32_t KalvexPKCS11Device::setExpiredUserPin(const std::string &currentPin, const std::string &newPin,
                                                   const std::string &puk, std::int32_t slotIndex, int &status,
                                                   bool &expired) {
    if (isSession != slotIndex || slotIndex == -1) return openSession(slotIndex, false);
    if (const std::int32_t r = loadPinLists(); r != E_P11D_OK) return r;
    const std::optional<std::size_t> user = userPinIndex(slotIndex);
    if (!user) return E_P11D_PIN_LIST_REFUSES;
    const std::int32_t r = refreshPinStatus(slotIndex, *user);
    // Must be worked out before another call changes lastRv. Expiry is the case wanted here, so it
    // does not count as a failed read.
    expired = r == E_P11D_PKCS && lastRv == CKR_PIN_EXPIRED;
    if (r != E_P11D_OK && !expired) return r;
    status = pinState(pinLists_[static_cast<std::size_t>(slotIndex)].statuses[*user]);
    if (expired && status >= 1 && status <= 4)
        return initPin(slotIndex, *user, constBytes(currentPin), currentPin.size(), constBytes(newPin), newPin.size(),
                       constBytes(puk), puk.size());
    if (status == -2 || status == -1) return E_P11D_PIN_LIST_REFUSES;
    // What is left, such as 3 tries on a PIN that has not expired, is answered without any call
    // that sets a PIN.
    lastRv = CKR_USER_PIN_NOT_INITIALIZED;
    return E_P11D_PKCS;
}

std::int32_t KalvexPKCS11Device::setUserPinWithSoLogin(const std::string &soPin, const std::string &newPin,
                                                       std::int32_t slotIndex) {
    // Read-write, because PKCS#11 refuses an officer login while a read-only session exists.
    if (const std::int32_t r = sessionOnSlot(slotIndex, false); r != E_P11D_OK) return r;
    if (const std::int32_t r = loadPinLists(); r != E_P11D_OK) return r;
    const std::optional<std::size_t> user = userPinIndex(slotIndex);
    // Both entries are required before the login, so no officer PIN is presented to a token whose
    // list lacks one of them.
    if (!user || !soPinIndex(slotIndex)) return E_P11D_PIN_LIST_REFUSES;
    if (const std::int32_t r = login(constBytes(soPin), soPin.size(), CKU_SO); r != E_P11D_OK) return r;
    if (const std::int32_t r = initPin(slotIndex, *user, nullptr, 0, constBytes(newPin), newPin.size(), nullptr, 0);
        r != E_P11D_OK)
        return r;
    // The new PIN is set by now, so an error from here is the logout's and does not mean the PIN
    // was refused.
    return logout();
}

std::int32_t KalvexPKCS11Device::activateCard(const std::string &soPin, std::int32_t slotIndex) {
    // Opens no session itself; without one, loadPinLists answers E_P11D_NO_SESSION.
    if (const std::int32_t r = loadPinLists(); r != E_P11D_OK) return r;
    const std::optional<std::size_t> so = soPinIndex(slotIndex);
    if (!userPinIndex(slotIndex) || !so) return E_P11D_PIN_LIST_REFUSES;
    // The officer's PIN comes first, so when it cannot be set the card keeps its mark as not
    // activated.
    if (const std::int32_t r = initPin(slotIndex, *so, nullptr, 0, constBytes(soPin), soPin.size(), nullptr, 0);
        r != E_P11D_OK)
        return r;
    if (!setTokenData_) {
        lastRv = CKR_FUNCTION_NOT_SUPPORTED;
        return E_P11D_NOT_SUPPORTED;
    }
    // The item says "not activated", so writing 0 activates the card; getCardFlags raises its flag
    // only for 1.
    CK_BYTE activated = 0;
    return vendorResult(setTokenData_(hSession, CKA_KALVEX_NOT_ACTIVATED, &activated, 1));
}

std::int32_t KalvexPKCS11Device::getPinStatus(int &, std::int32_t) { return E_P11D_NOT_SUPPORTED; }
