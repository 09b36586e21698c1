#pragma once

// The attribute cache of a card-object node: one entry per attribute of the
// object's class (and key type), in a fixed order, each with the length the
// module reported (CK_UNAVAILABLE_INFORMATION: not available) and the value
// read. Fixed-size attributes (booleans, CK_ULONG numbers) come with value
// buffers in the templates it hands out, variable-length ones without.
// Values are wiped when they are replaced or the cache goes.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pkcs11.h"

namespace tokendesk {

class CardAttributes {
public:
    // A key type of CK_UNAVAILABLE_INFORMATION gives the generic set of a
    // key class; for certificates `subtype` is the certificate type.
    CardAttributes(CK_OBJECT_CLASS objectClass, CK_ULONG subtype);
    ~CardAttributes();
    CardAttributes(const CardAttributes &) = delete;
    CardAttributes &operator=(const CardAttributes &) = delete;

    CK_OBJECT_CLASS GetObjectClass() const { return objectClass_; }
    // The number of attributes of the class.
    CK_ULONG GetAttributeCount() const { return static_cast<CK_ULONG>(entries_.size()); }
    // The attribute count of the generic class of a key (the class of
    // another object).
    static CK_ULONG GenericAttributeCount(CK_OBJECT_CLASS objectClass);

    // A template of every attribute, owned by the cache until the next call.
    // lengthsOnly: fixed-size entries get buffers, variable-length ones none
    // (their cached length only); otherwise every entry with a cached value
    // gets a copy of it. 0, CKR_ARGUMENTS_BAD or CKR_HOST_MEMORY.
    CK_RV GetTemplate(CK_ATTRIBUTE **tmpl, CK_ULONG *count, bool lengthsOnly);
    // Copies the lengths and the values (where a buffer is given and the
    // length is neither 0 nor unavailable) of entries the class has.
    CK_RV StoreTemplate(const CK_ATTRIBUTE *tmpl, CK_ULONG count);
    // Every cached attribute of `other` that this class has.
    CK_RV CopyFrom(const CardAttributes &other);

    // False when the class has no such attribute; else the cached value
    // (null without one) and length.
    bool GetAttribute(CK_ATTRIBUTE_TYPE type, const std::uint8_t **value, CK_ULONG *length) const;
    bool HasAttribute(CK_ATTRIBUTE_TYPE type) const;
    // True when cached with a length other than unavailable; the value is
    // the byte for length 1, else whether any byte is non-zero.
    bool GetBool(CK_ATTRIBUTE_TYPE type, bool &value) const;
    // True only when cached as a CK_ULONG (4 or sizeof(CK_ULONG) bytes).
    bool GetUlong(CK_ATTRIBUTE_TYPE type, CK_ULONG &value) const;
    // The cached CKA_KEY_TYPE, CK_UNAVAILABLE_INFORMATION when it is unread.
    CK_ULONG GetKeyType() const;

private:
    struct Entry {
        CK_ATTRIBUTE_TYPE type = 0;
        std::uint8_t fixedSize = 0;  // 0: variable length
        CK_ULONG length = 0;
        bool hasValue = false;
        std::vector<std::uint8_t> value;
    };
    const Entry *Find(CK_ATTRIBUTE_TYPE type) const;
    Entry *Find(CK_ATTRIBUTE_TYPE type);

    CK_OBJECT_CLASS objectClass_;
    std::vector<Entry> entries_;
    std::vector<CK_ATTRIBUTE> template_;
    std::vector<std::vector<std::uint8_t>> templateValues_;
};

}  // namespace tokendesk
