#pragma once

// Typed attribute values of PKCS#15 objects and the owning list of them:
// the currency of every search, creation, key-generation and read template
// between the PKCS#11 token and the PKCS#15 application.

#include <cstdint>

#include "libutils/src/ptrlist.h"

class ASNobject;

class SCPkcs15ObjectAttribute {
public:
    // How the value bytes of an attribute type are encoded.
    enum StoreType : std::int32_t {
        none = 0,     // type not in the table: raw bytes
        binary = 1,   // raw bytes
        string = 2,   // text bytes, a NUL kept after them
        flags = 3,    // 32-bit value then 32-bit mask, both big-endian
        integer = 4,  // unsigned big-endian magnitude without leading zero bytes; 0 is empty
        bigint = 5,   // the same, for long numbers
        boolean = 6,  // one byte, 0xFF true and 0x00 false
        asnder = 7,   // one complete DER encoding
        date = 8,     // YYYYMMDD[hh[mm[ss[hundredths]]]] in ASCII digits
    };

    explicit SCPkcs15ObjectAttribute(std::int32_t type = 0);
    // The buffer is wiped and freed.
    ~SCPkcs15ObjectAttribute();
    SCPkcs15ObjectAttribute(const SCPkcs15ObjectAttribute &) = delete;
    SCPkcs15ObjectAttribute &operator=(const SCPkcs15ObjectAttribute &) = delete;

    std::int32_t GetType() const { return m_type; }
    std::int32_t GetStoreType() const { return m_storeType; }
    // The type and its store type; the value stays.
    void SetType(std::int32_t type);

    // The value (null when none) and its length.
    const std::uint8_t *GetData(std::uint32_t &length) const;
    // The same, never null: an empty value without a buffer is a static empty one.
    const std::uint8_t *GetValue(std::uint32_t &length) const;

    // Setters store the value bytes and answer false, keeping the previous
    // value, when memory runs out. Forms with a type argument check its
    // store type (assertion), then set type and store type.
    bool SetData(const void *bytes, std::uint32_t length);  // null bytes: zero bytes
    bool SetValue(const void *bytes, std::uint32_t length);
    bool CopyValue(const SCPkcs15ObjectAttribute &other);
    bool SetBinary(std::int32_t type, const void *bytes, std::uint32_t length);
    // length -1: up to the NUL of text. A NUL is kept after the text.
    bool SetString(const char *text, std::int32_t length = -1);
    bool SetInt(std::int32_t type, std::uint32_t value);
    bool SetIntValue(std::uint32_t value);
    bool SetBigIntValue(const std::uint8_t *bytes, std::uint32_t length);
    bool SetFlags(std::int32_t type, std::uint32_t value, std::uint32_t mask);
    bool SetFlagsValue(std::uint32_t value, std::uint32_t mask);
    bool SetBool(bool b);
    // h, m, s and ms negative are absent; each counts only after the one before it.
    bool SetDate(std::uint32_t Y, std::uint32_t M, std::uint32_t D, int h, int m, int s, int ms);
    // False (value unchanged) for a text that is no digit date.
    bool SetDateText(const char *text, std::uint32_t length);
    // The DER encoding of `object`; the type stays. A failed encoding leaves
    // zero bytes of the encoded length.
    bool SetAsn(ASNobject &object);
    bool SetAsnDer(std::int32_t type, ASNobject &object);
    // Only the contents octets of the encoding (of the inner element when
    // the object is explicitly tagged).
    bool SetAsnContent(ASNobject &object);

    // Getters assert the store type they read.
    bool GetInt(std::uint32_t &value) const;  // false above 4 significant bytes
    // The first significant byte and their count; null and 0 when empty.
    const std::uint8_t *GetBigInt(std::uint32_t &length) const;
    // False unless the value is exactly 8 bytes. Outputs may be null.
    bool GetFlags(std::uint32_t *value, std::uint32_t *mask) const;
    bool GetBool(bool &b) const;
    // False without a value or for a text that is no digit date. Outputs may be null.
    bool GetDate(std::uint32_t *Y, std::uint32_t *M, std::uint32_t *D, std::uint32_t *h, std::uint32_t *m,
                 std::uint32_t *s, std::uint32_t *ms) const;
    // The value decoded into `object`: 0, -1 out of memory, -2 no value,
    // -3 the value does not decode.
    int GetAsnDer(ASNobject &object) const;

    // 0 when this (a template) matches `other` (an object's value).
    int Compare(const SCPkcs15ObjectAttribute &other, bool sameType) const;
    // 0 for equal lengths and bytes, else -1.
    int CompareBytes(const SCPkcs15ObjectAttribute &other) const;
    // 0 when the bits of this mask agree in both values (8 bytes each), else -1.
    int CompareFlags(const SCPkcs15ObjectAttribute &other) const;

    // Status of the last attempt to fill this attribute from an object
    // (0 filled, otherwise an SC status code).
    std::int32_t m_result = 0;

private:
    // The store type given `type` must have, or the assertion of `text`.
    static void requireStoreType(std::int32_t type, bool (*accepts)(std::int32_t), const char *text);

    std::int32_t m_type = 0;
    std::uint32_t m_length = 0;
    std::uint8_t *m_value = nullptr;
    std::uint32_t m_capacity = 0;
    std::int32_t m_storeType = none;
};

// The store type of an attribute type (SCPkcs15ObjectAttribute::StoreType);
// none for a type the table does not hold.
std::int32_t GetStoreTypeForAttribute(std::int32_t type);

// The owning list of attribute values, in insertion order.
class SCPkcs15ObjectAttributeList : public TypedPointerList<SCPkcs15ObjectAttribute> {
public:
    explicit SCPkcs15ObjectAttributeList(std::int32_t owning = 1) : TypedPointerList(owning) {}
    using TypedPointerList::Find;
    ~SCPkcs15ObjectAttributeList() override = default;

    // A new empty attribute appended; null (list unchanged) when memory fails.
    SCPkcs15ObjectAttribute *NewAttribute(std::int32_t type);
    // A new attribute holding the integer; null (list unchanged) when memory fails.
    SCPkcs15ObjectAttribute *AddInt(std::int32_t type, std::uint32_t value);
    // The first attribute of the type, or null.
    SCPkcs15ObjectAttribute *Find(std::int32_t type) const;
    // Destroys every attribute of the type; true when there was one.
    bool RemoveType(std::int32_t type);
};
