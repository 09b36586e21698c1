#pragma once

// Attribute templates and value buffers of the PKCS#11 device's operations.

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "labasic/lasecure.h"
#include "pkcs11.h"

// A module that names a longer attribute is answered as out of memory.
inline constexpr CK_ULONG kMaxAttributeLength = 16UL << 20;

class P11Template {
public:
    static constexpr CK_BBOOL kTrue = CK_TRUE;
    static constexpr CK_BBOOL kFalse = CK_FALSE;
    static constexpr CK_OBJECT_CLASS kCertificate = CKO_CERTIFICATE;
    static constexpr CK_OBJECT_CLASS kPrivateKey = CKO_PRIVATE_KEY;
    static constexpr CK_OBJECT_CLASS kPublicKey = CKO_PUBLIC_KEY;
    static constexpr CK_OBJECT_CLASS kData = CKO_DATA;
    static constexpr CK_OBJECT_CLASS kSecretKey = CKO_SECRET_KEY;
    static constexpr CK_CERTIFICATE_TYPE kX509 = CKC_X_509;
    static constexpr CK_KEY_TYPE kEcKey = CKK_EC;
    static constexpr CK_KEY_TYPE kGenericSecret = CKK_GENERIC_SECRET;

    void add(CK_ATTRIBUTE_TYPE type, const void *value, CK_ULONG length) {
        entries_.push_back({type, const_cast<void *>(value), length});
    }
    void addBool(CK_ATTRIBUTE_TYPE type, bool value) { add(type, value ? &kTrue : &kFalse, 1); }
    // Only when both the value and its length are given.
    void addIf(CK_ATTRIBUTE_TYPE type, const void *value, CK_ULONG length) {
        if (value != nullptr && length != 0) add(type, value, length);
    }
    // A label of at least one character, without its terminator.
    void addLabel(const char *label) { addIf(CKA_LABEL, label, label != nullptr ? std::strlen(label) : 0); }

    CK_ATTRIBUTE *data() { return entries_.data(); }
    CK_ULONG size() const { return entries_.size(); }

private:
    std::vector<CK_ATTRIBUTE> entries_;
};

// A zero-filled attribute value buffer, wiped when released.
class P11Buffer {
public:
    explicit P11Buffer(CK_ULONG length) : bytes_(std::make_unique<std::uint8_t[]>(length)), length_(length) {}
    ~P11Buffer() {
        if (bytes_) laSecureZero(bytes_.get(), length_);
    }
    P11Buffer(P11Buffer &&other) noexcept : bytes_(std::move(other.bytes_)), length_(std::exchange(other.length_, 0)) {}
    P11Buffer(const P11Buffer &) = delete;
    P11Buffer &operator=(const P11Buffer &) = delete;

    std::uint8_t *data() { return bytes_.get(); }
    CK_ULONG size() const { return length_; }
    // A copy of the first `length` bytes.
    std::vector<std::uint8_t> take(CK_ULONG length) const {
        return std::vector<std::uint8_t>(bytes_.get(), bytes_.get() + length);
    }

private:
    std::unique_ptr<std::uint8_t[]> bytes_;
    CK_ULONG length_;
};

class PKCS11Device;

// The value buffer of an attribute `length` bytes long. A length the device
// will not hold, or memory that cannot be had, is reported for `method` and
// thrown as P11DeviceException(E_P11D_NO_MEMORY).
P11Buffer allocateAttributeBuffer(PKCS11Device &device, const char *method, CK_ULONG length);
