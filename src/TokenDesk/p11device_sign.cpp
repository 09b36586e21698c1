// Signing on the card and the card line's token extensions.

#include "src/TokenDesk/p11device.h"

namespace tokendesk {

// Signs with a key on the card and wraps the vendor functions for token data and qualified-object
// flags. Sign may take several calls for one signature: activeKey_ remembers the key whose
// C_SignInit is still in force, so a length query and the real call share one operation. The
// extension methods bind their function pointers on first use and turn a missing or unsupported
// function into E_P11D_NOT_SUPPORTED. Other module errors become E_P11D_PKCS with the detail in
// lastRv_.
std::int32_t P11Device::Sign(int slot, CK_OBJECT_HANDLE key, CK_MECHANISM *mechanism, const std::uint8_t *data,
                             CK_ULONG length, std::uint8_t *signature, CK_ULONG *signatureLength,
                             const std::uint8_t *pin, CK_ULONG pinLength) {
    if (const std::int32_t guard = SessionGuard(slot); guard != E_P11D_OK) return guard;
    if (signatureLength == nullptr) return E_P11D_BAD_PARAMS;
    const CK_SESSION_HANDLE session = sessionHandles_[static_cast<std::size_t>(slot)];
    // Zero means no operation is pending. A repeated C_SignInit would be refused by the module
    // with CKR_OPERATION_ACTIVE, hence the skip when the same key comes back.
    if (activeKey_ == 0 || activeKey_ != key) {
        lastRv_ = module_.functions().C_SignInit(session, mechanism, key);
        if (lastRv_ != CKR_OK) return E_P11D_PKCS;
        activeKey_ = key;
    }
    if (pin != nullptr) {
        // The context-specific login belongs to a running operation, so it has to stand between
        // C_SignInit and C_Sign.
        lastRv_ = module_.functions().C_Login(session, CKU_CONTEXT_SPECIFIC, const_cast<CK_UTF8CHAR_PTR>(pin), pinLength);
        if (lastRv_ != CKR_OK && lastRv_ != CKR_OPERATION_NOT_INITIALIZED) {
            // Ends the operation on the module's side; the login's result stays.
            CK_ULONG ignored = *signatureLength;
            module_.functions().C_Sign(session, const_cast<CK_BYTE_PTR>(data), length, signature, &ignored);
            activeKey_ = 0;
            return E_P11D_PKCS;
        }
    }
    const CK_ULONG given = *signatureLength;
    lastRv_ = module_.functions().C_Sign(session, const_cast<CK_BYTE_PTR>(data), length, signature, signatureLength);
    if (lastRv_ == CKR_OK) {
        // A null buffer is a length query, which leaves the operation running. For a 256-byte
        // signature the first call sets the length to 256 and keeps activeKey_; the second goes
        // straight to C_Sign.
        if (signature == nullptr) return E_P11D_OK;
        activeKey_ = 0;
        // A signature longer than the buffer was never written here.
        if (*signatureLength > given) {
            lastRv_ = CKR_GENERAL_ERROR;
            return E_P11D_PKCS;
        }
        return E_P11D_OK;
    }
    // A buffer that is too small does not end the operation in PKCS#11, so the key stays active
    // and the caller can retry with more room. Other errors end it.
    if (lastRv_ != CKR_BUFFER_TOO_SMALL) activeKey_ = 0;
    return E_P11D_PKCS;
}

std::int32_t P11Device::GetQualifiedPartCharacteristics(int slot, CK_ULONG *flags) {
    // Binding is tried again on each call as long as the pointer is null. A missing function is
    // reported before a bad slot index.
    if (getQualifiedPart_ == nullptr) BindTokenFunctions();
    if (getQualifiedPart_ == nullptr) return E_P11D_NOT_SUPPORTED;
    if (const std::int32_t guard = SlotGuard(slot); guard != E_P11D_OK) return guard;
    if (flags == nullptr) return E_P11D_BAD_PARAMS;
    lastRv_ = getQualifiedPart_(slotList_[static_cast<std::size_t>(slot)], flags, nullptr);
    if (lastRv_ == CKR_FUNCTION_NOT_SUPPORTED) return E_P11D_NOT_SUPPORTED;
    return lastRv_ == CKR_OK ? E_P11D_OK : E_P11D_PKCS;
}

std::int32_t P11Device::GetTokenData(int slot, CK_ATTRIBUTE_TYPE type, std::uint8_t *buffer, CK_ULONG *length) {
    if (getTokenData_ == nullptr) BindTokenFunctions();
    if (getTokenData_ == nullptr) return E_P11D_NOT_SUPPORTED;
    if (const std::int32_t guard = SessionGuard(slot); guard != E_P11D_OK) return guard;
    if (length == nullptr) return E_P11D_BAD_PARAMS;
    // Kept because the module overwrites the length with the item's real size. With a null buffer
    // that size is the answer, and the comparison below is skipped.
    const CK_ULONG given = *length;
    lastRv_ = getTokenData_(sessionHandles_[static_cast<std::size_t>(slot)], type, buffer, length);
    if (lastRv_ == CKR_FUNCTION_NOT_SUPPORTED) return E_P11D_NOT_SUPPORTED;
    if (lastRv_ != CKR_OK) return E_P11D_PKCS;
    // An item longer than the buffer was never written here.
    if (buffer != nullptr && *length > given) {
        lastRv_ = CKR_BUFFER_TOO_SMALL;
        return E_P11D_PKCS;
    }
    return E_P11D_OK;
}

std::int32_t P11Device::SetTokenData(int slot, CK_ATTRIBUTE_TYPE type, const std::uint8_t *buffer, CK_ULONG length) {
    if (setTokenData_ == nullptr) BindTokenFunctions();
    if (setTokenData_ == nullptr) return E_P11D_NOT_SUPPORTED;
    if (const std::int32_t guard = SessionGuard(slot); guard != E_P11D_OK) return guard;
    lastRv_ = setTokenData_(sessionHandles_[static_cast<std::size_t>(slot)], type, const_cast<CK_BYTE_PTR>(buffer),
                            length);
    if (lastRv_ == CKR_FUNCTION_NOT_SUPPORTED) return E_P11D_NOT_SUPPORTED;
    return lastRv_ == CKR_OK ? E_P11D_OK : E_P11D_PKCS;
}

std::int32_t P11Device::IsMakerToken(int slot) {
    std::uint8_t item[4] = {};
    CK_ULONG length = 1;
    if (const std::int32_t result = GetTokenData(slot, CKA_KALVEX_QUENZEL_TOKEN, item, &length); result != E_P11D_OK)
        return result;
    // The mere presence of the item decides; its content is not read. An empty item gives
    // E_P11D_PKCS with CKR_NO_EVENT, which separates it from an error of the module.
    if (length > 0) return E_P11D_OK;
    lastRv_ = CKR_NO_EVENT;
    return E_P11D_PKCS;
}

std::int32_t P11Device::GetQualifiedFlag(int slot, CK_OBJECT_HANDLE object, std::int32_t *value) {
    if (const std::int32_t guard = SessionGuard(slot); guard != E_P11D_OK) return guard;
    CK_BBOOL flag = CK_FALSE;
    CK_ATTRIBUTE attribute{CKA_KALVEX_QUALIFIED_OBJECT, &flag, sizeof flag};
    lastRv_ = module_.functions().C_GetAttributeValue(sessionHandles_[static_cast<std::size_t>(slot)], object, &attribute, 1);
    if (lastRv_ != CKR_OK) return E_P11D_PKCS;
    // The output may be null when just the readability of the attribute matters. On failure it is
    // left unwritten.
    if (value != nullptr) *value = flag != CK_FALSE ? 1 : 0;
    return E_P11D_OK;
}

}  // namespace tokendesk
