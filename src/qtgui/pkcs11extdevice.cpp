/*
 * Drives a PKCS#11 module through its function table: list the slots, open a session on one of
 * them by index, log in, then search objects and read their attributes. `isSession` holds the
 * index of the slot with the open session, or -1, and the session calls test it before they reach
 * the module. Methods return the coarse E_P11D_* codes, while `lastRv` keeps the module's own
 * answer for details. The two find methods only build a filter template and leave the search to
 * `searchObjects`.
 */
#include "src/qtgui/pkcs11extdevice.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <set>

#include "libalispp/labasic/lasecure.h"

namespace {

constexpr CK_ULONG kSearchBatch = 25;

// First buffer sizes of an attribute read: CK_ULONG-sized values, booleans,
// and everything else.
CK_ULONG firstAttributeBuffer(CK_ATTRIBUTE_TYPE type) {
    // The sizes are first guesses. Where the module's CK_ULONG is wider than 4 bytes, the first
    // read answers CKR_BUFFER_TOO_SMALL and `getAttributeValue` reads again with a larger buffer.
    switch (type) {
    case CKA_CLASS:
    case CKA_CERTIFICATE_TYPE:
    case CKA_KEY_TYPE:
    case CKA_MODULUS_BITS:
    case CKA_VALUE_LEN: return 4;
    case CKA_TOKEN:
    case CKA_PRIVATE:
    case CKA_LOCAL:
    case CKA_MODIFIABLE: return 1;
    // The key usage flags have consecutive type numbers from CKA_ENCRYPT to CKA_DERIVE, so one
    // range test covers them.
    default: return type >= CKA_ENCRYPT && type <= CKA_DERIVE ? 1 : 4096;
    }
}

}  // namespace

std::int32_t PKCS11ExtDevice::initSlots(bool tokenPresent) {
    // The session is tied to an index into the list about to be dropped, so it has to be closed
    // first.
    if (!slotList.empty()) closeSession();
    slotList.clear();
    // Every failure below leaves the device with no slots, so `getSlotInfo` and `openSession`
    // refuse any index until a later call succeeds.
    slotNum = 0;
    if (!libLoaded || !libInfo) return E_P11D_PKCS;
    const CK_BBOOL present = tokenPresent ? CK_TRUE : CK_FALSE;
    CK_ULONG count = 0;
    // A null list asks for the number of slots only.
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
        // The count can have shrunk since the first call. It can also exceed the vector: with no
        // slots at first, data() may be null and the module then only reports a number.
        slots.resize(std::min<std::size_t>(count, slots.size()));
        const std::set<CK_SLOT_ID> distinct(slots.begin(), slots.end());
        // The list 3, 1, 3 becomes 1, 3, while 3, 1 stays as it is.
        if (distinct.size() != slots.size()) slots.assign(distinct.begin(), distinct.end());
    } catch (const std::bad_alloc &) {
        return E_P11D_NO_MEMORY;
    }
    slotList = std::move(slots);
    slotNum = static_cast<std::int32_t>(slotList.size());
    return E_P11D_OK;
}

std::int32_t PKCS11ExtDevice::getSlotInfo(std::int32_t slotIndex, CK_SLOT_INFO *info) {
    if (slotIndex < 0 || slotIndex >= slotNum || !libInfo) return E_P11D_BAD_SLOT_INDEX;
    lastRv = fn().C_GetSlotInfo(slotList[static_cast<std::size_t>(slotIndex)], info);
    return lastRv == CKR_OK ? E_P11D_OK : E_P11D_PKCS;
}

std::int32_t PKCS11ExtDevice::changePIN(const std::uint8_t *oldPin, CK_ULONG oldLength, const std::uint8_t *newPin,
                                        CK_ULONG newLength) {
    // C_SetPIN takes no user type: it changes the PIN of whoever is logged in, or the normal
    // user's PIN without a login.
    if (isSession == -1 || hSession == 0 || !libInfo) return E_P11D_NO_SESSION;
    lastRv = fn().C_SetPIN(hSession, const_cast<CK_UTF8CHAR_PTR>(oldPin), oldLength, const_cast<CK_UTF8CHAR_PTR>(newPin),
                           newLength);
    return lastRv == CKR_OK ? E_P11D_OK : E_P11D_PKCS;
}

std::int32_t PKCS11ExtDevice::openSession(std::int32_t slotIndex, bool ro) {
    if (slotIndex < 0 || slotIndex >= slotNum || !libInfo) return E_P11D_BAD_SLOT_INDEX;
    // The device holds one session at a time; the open one must be closed before another slot can
    // be used.
    if (isSession != -1) return E_P11D_SESSION_EXISTS;
    CK_SESSION_HANDLE session = 0;
    lastRv = fn().C_OpenSession(slotList[static_cast<std::size_t>(slotIndex)],
                                CKF_SERIAL_SESSION | (ro ? 0 : CKF_RW_SESSION), nullptr, nullptr, &session);
    if (lastRv != CKR_OK) return E_P11D_PKCS;
    // State changes only after the module has agreed, so a failed open leaves the device without a
    // session and with its old flags.
    hSession = session;
    isSession = slotIndex;
    readOnly = ro;
    loggedIn = 0;
    // Grows with each session opened, so a number remembered from an earlier session no longer
    // matches.
    ++sessionSerial;
    return E_P11D_OK;
}

std::int32_t PKCS11ExtDevice::login(const std::uint8_t *pin, CK_ULONG pinLength, CK_USER_TYPE userType) {
    if (isSession == -1 || !libInfo) return E_P11D_NO_SESSION;
    lastRv = fn().C_Login(hSession, userType, const_cast<CK_UTF8CHAR_PTR>(pin), pinLength);
    // Both answers lead to success, but `lastRv` still tells a fresh login from an existing one.
    if (lastRv != CKR_OK && lastRv != CKR_USER_ALREADY_LOGGED_IN) return E_P11D_PKCS;
    loggedIn = 1;
    return E_P11D_OK;
}

std::int32_t PKCS11ExtDevice::logout() {
    if (isSession == -1 || !libInfo) return E_P11D_NO_SESSION;
    lastRv = fn().C_Logout(hSession);
    // The flag also drops when the module reports that there is no such session or login, although
    // the method then still returns an error.
    if (lastRv == CKR_OK || lastRv == CKR_SESSION_HANDLE_INVALID || lastRv == CKR_USER_NOT_LOGGED_IN) loggedIn = 0;
    return lastRv == CKR_OK ? E_P11D_OK : E_P11D_PKCS;
}

std::int32_t PKCS11ExtDevice::searchObjects(std::vector<CK_OBJECT_HANDLE> &handles, CK_ATTRIBUTE *tab,
                                            CK_ULONG count) {
    handles.clear();
    if (isSession == -1 || !libInfo) return E_P11D_NO_SESSION;
    lastRv = fn().C_FindObjectsInit(hSession, tab, count);
    if (lastRv != CKR_OK) {
        // Ends a search that may still be active on the session, so that the next one can start.
        // Its answer is ignored and `lastRv` keeps the reason from C_FindObjectsInit.
        fn().C_FindObjectsFinal(hSession);
        return E_P11D_PKCS;
    }
    std::int32_t result = E_P11D_OK;
    try {
        for (;;) {
            const std::size_t used = handles.size();
            // The module writes straight into the new tail, so the vector grows first and is cut
            // back to what was found. With 60 matches it ends at 25, 50 and 60 entries, and the
            // batch of 10 stops the loop; with exactly 50, a third, empty batch does.
            handles.resize(used + kSearchBatch);
            CK_ULONG found = 0;
            lastRv = fn().C_FindObjects(hSession, handles.data() + used, kSearchBatch, &found);
            if (lastRv != CKR_OK) {
                handles.resize(used);
                result = E_P11D_PKCS;
                break;
            }
            // No more than 25 places were offered, so a larger count would keep entries the module
            // was never given.
            found = std::min(found, kSearchBatch);
            handles.resize(used + found);
            if (found < kSearchBatch) break;
        }
    } catch (const std::bad_alloc &) {
        result = E_P11D_NO_MEMORY;
    }
    // Reached after errors and failed allocations too, because a search left open would make the
    // next C_FindObjectsInit on this session fail.
    const CK_RV finalRv = fn().C_FindObjectsFinal(hSession);
    // An earlier error takes precedence; otherwise a failed close counts as a failed search.
    if (result == E_P11D_OK && finalRv != CKR_OK) {
        lastRv = finalRv;
        result = E_P11D_PKCS;
    }
    // Callers get the complete list or an empty one, never a part.
    if (result != E_P11D_OK) handles.clear();
    return result;
}

std::int32_t PKCS11ExtDevice::findCertificates(std::vector<CK_OBJECT_HANDLE> &handles, const char *label,
                                               const std::uint8_t *id, CK_ULONG idLength,
                                               const std::uint8_t *subject, CK_ULONG subjectLength,
                                               const std::uint8_t *issuer, CK_ULONG issuerLength,
                                               const std::uint8_t *serial, CK_ULONG serialLength, bool privateOnly) {
    // A CK_ATTRIBUTE holds a pointer to its value, so these locals and the caller's buffers must
    // stay alive until `searchObjects` returns.
    CK_OBJECT_CLASS objectClass = CKO_CERTIFICATE;
    CK_CERTIFICATE_TYPE certificateType = CKC_X_509;
    CK_BBOOL yes = CK_TRUE;
    // Nine entries are exactly enough when every filter is given; another filter needs a larger
    // array.
    CK_ATTRIBUTE tab[9];
    int n = 0;
    setAttr(tab, n++, CKA_CLASS, &objectClass, sizeof objectClass);
    setAttr(tab, n++, CKA_TOKEN, &yes, sizeof yes);
    if (label) setAttr(tab, n++, CKA_LABEL, label, static_cast<CK_ULONG>(std::strlen(label)));
    setAttr(tab, n++, CKA_CERTIFICATE_TYPE, &certificateType, sizeof certificateType);
    if (subject) setAttr(tab, n++, CKA_SUBJECT, subject, subjectLength);
    // An ID of length 0 means no filter; passed on, it would ask for objects whose ID is empty.
    if (id && idLength > 0) setAttr(tab, n++, CKA_ID, id, idLength);
    if (issuer) setAttr(tab, n++, CKA_ISSUER, issuer, issuerLength);
    if (serial) setAttr(tab, n++, CKA_SERIAL_NUMBER, serial, serialLength);
    if (privateOnly) setAttr(tab, n++, CKA_PRIVATE, &yes, sizeof yes);
    return searchObjects(handles, tab, static_cast<CK_ULONG>(n));
}

std::int32_t PKCS11ExtDevice::findPublicKeys(std::list<CK_OBJECT_HANDLE> &handles, const char *label,
                                             const std::uint8_t *id, CK_ULONG idLength, const std::uint8_t *subject,
                                             CK_ULONG subjectLength) {
    CK_OBJECT_CLASS objectClass = CKO_PUBLIC_KEY;
    CK_BBOOL yes = CK_TRUE;
    CK_ATTRIBUTE tab[5];
    int n = 0;
    setAttr(tab, n++, CKA_CLASS, &objectClass, sizeof objectClass);
    setAttr(tab, n++, CKA_TOKEN, &yes, sizeof yes);
    if (label) setAttr(tab, n++, CKA_LABEL, label, static_cast<CK_ULONG>(std::strlen(label)));
    if (id && idLength > 0) setAttr(tab, n++, CKA_ID, id, idLength);
    if (subject) setAttr(tab, n++, CKA_SUBJECT, subject, subjectLength);
    std::vector<CK_OBJECT_HANDLE> found;
    const std::int32_t result = searchObjects(found, tab, static_cast<CK_ULONG>(n));
    // Cleared on failure as well, so handles from an earlier search don't survive in the caller's
    // list.
    handles.clear();
    if (result == E_P11D_OK) handles.assign(found.begin(), found.end());
    return result;
}

std::int32_t PKCS11ExtDevice::getAttributeValue(CK_OBJECT_HANDLE handle, CK_ATTRIBUTE_TYPE type,
                                                std::vector<std::uint8_t> &value, CK_ULONG &length) {
    value.clear();
    length = 0;
    if (isSession == -1 || !libInfo) return E_P11D_NO_SESSION;
    try {
        // Most reads finish with this one call. A 5000-byte certificate doesn't fit in 4096 bytes,
        // so it goes on to the second read below.
        std::vector<std::uint8_t> first(firstAttributeBuffer(type));
        CK_ATTRIBUTE attribute{type, first.data(), static_cast<CK_ULONG>(first.size())};
        lastRv = fn().C_GetAttributeValue(hSession, handle, &attribute, 1);
        if (lastRv == CKR_OK) {
            if (attribute.ulValueLen == 0) {
                // The value may be confidential, so the working buffer is wiped on each way out,
                // not just freed.
                laSecureWipe(first);
                return E_P11D_ATTRIBUTE_NOT_FOUND;
            }
            // A length past the buffer is the module's fault, not a value.
            if (attribute.ulValueLen == CK_UNAVAILABLE_INFORMATION || attribute.ulValueLen > first.size()) {
                laSecureWipe(first);
                return E_P11D_PKCS;
            }
            value.assign(first.begin(), first.begin() + static_cast<std::ptrdiff_t>(attribute.ulValueLen));
            length = attribute.ulValueLen;
            laSecureWipe(first);
            return E_P11D_OK;
        }
        laSecureWipe(first);
        // Only a short buffer is worth another try; any other answer, such as an unknown or
        // sensitive attribute, ends here.
        if (lastRv != CKR_BUFFER_TOO_SMALL) return E_P11D_PKCS;
        CK_ULONG needed = attribute.ulValueLen;
        // Some modules report the needed length along with the error, others only mark it
        // unavailable. For those, a read with a null buffer asks for the length.
        if (needed == CK_UNAVAILABLE_INFORMATION) {
            CK_ATTRIBUTE probe{type, nullptr, 0};
            lastRv = fn().C_GetAttributeValue(hSession, handle, &probe, 1);
            if (lastRv != CKR_OK || probe.ulValueLen == CK_UNAVAILABLE_INFORMATION) return E_P11D_PKCS;
            needed = probe.ulValueLen;
        }
        std::vector<std::uint8_t> buffer(needed);
        CK_ATTRIBUTE read{type, buffer.data(), needed};
        lastRv = fn().C_GetAttributeValue(hSession, handle, &read, 1);
        // The value may have changed between the calls: a shorter one is cut to size below, a
        // longer one is refused.
        if (lastRv != CKR_OK || read.ulValueLen > needed) {
            laSecureWipe(buffer);
            return E_P11D_PKCS;
        }
        buffer.resize(read.ulValueLen);
        length = read.ulValueLen;
        // Moved instead of copied, so no second buffer with the value is left to wipe.
        value = std::move(buffer);
        return E_P11D_OK;
    } catch (const std::bad_alloc &) {
        return E_P11D_NO_MEMORY;
    }
}
