#pragma once

#include <cstdint>
#include <span>

#include "pkcs11.h"

// How an object holds an attribute.
enum class P11AttrKind : std::uint8_t {
    Bytes, // no value until a template gives one
    Bool,  // one byte in the object
    Bool4, // a boolean in a four-byte field
    Ulong, // a CK_ULONG in the object
};

// How StoreValue mirrors a new value into the typed field.
enum class P11StoreRule : std::uint8_t {
    None,               // the value lives in the record only
    Bool,               // boolean reading rule
    Exact,              // sizeof(CK_ULONG) bytes, else CKR_ATTRIBUTE_VALUE_INVALID
    ExactInconsistent,  // sizeof(CK_ULONG) bytes, else CKR_TEMPLATE_INCONSISTENT
    Number,             // native value, or a big-endian number of another length
    Mechanism,          // as Number, and a CK_MECHANISM gives its type
};

enum : std::uint8_t {
    P11_ATTR_FIXED = 1,       // read-only under the modify operation
    P11_ATTR_SECRET = 2,      // readable only while extractable and not sensitive
    P11_ATTR_VARLEN_ONLY = 4, // held only by secret keys of variable length
    P11_ATTR_CTOR_VALUE = 8,  // default from the constructor, unavailable after Reset
};

// One attribute of a class: its default and the version levels it exists at
// (`from` inclusive, `below` exclusive, 0 for no bound).
struct P11AttrSpec {
    CK_ATTRIBUTE_TYPE type;
    P11AttrKind kind;
    P11StoreRule store;
    std::uint8_t flags;
    CK_ULONG def;
    CK_ULONG from;
    CK_ULONG below;
};

using P11AttrTable = std::span<const P11AttrSpec>;
// The tables of a class, root first.
using P11Layout = std::span<const P11AttrTable>;

// True when the attribute exists at that version level.
bool IsSpecAtLevel(const P11AttrSpec &spec, CK_ULONG version);
// The spec of `type` in a layout at a level, or null.
const P11AttrSpec *FindLayoutSpec(P11Layout layout, CK_ATTRIBUTE_TYPE type, CK_ULONG version);

// One attribute an object holds. A scalar record points at its own field
// until a value of another length replaces it with an owned buffer.
struct CPkcs11Attribute {
    CK_ATTRIBUTE_TYPE type = 0;
    void *pValue = nullptr;
    CK_ULONG ulValueLen = 0;
    bool owned = false;
    const P11AttrSpec *spec = nullptr;
    union {
        CK_ULONG ul;
        CK_BBOOL b;
        std::uint32_t u4;
    } field{};
};

// What the template checks and the objects of one class share: its attribute
// tables and whether the vendor attribute CKA_KALVEX_QUALIFIED_OBJECT passes
// its validity test, from which level (the card token answers it; the object
// holds no record).
struct P11ClassInfo {
    P11Layout layout;
    bool qualifiedObject = false;
    CK_ULONG qualifiedFrom = 0;
};

// Whether CKA_KALVEX_QUALIFIED_OBJECT is valid for the class at the level.
bool IsQualifiedAttributeValid(const P11ClassInfo &info, CK_ULONG version);

// The class has the attribute at the level. `varLenHeld` says whether a
// secret key of variable length is meant (P11_ATTR_VARLEN_ONLY attributes).
bool IsValidClassAttribute(const P11ClassInfo &info, CK_ATTRIBUTE_TYPE type, CK_ULONG version,
                           bool varLenHeld = true);

// Table rows.
constexpr P11AttrSpec P11Bytes(CK_ATTRIBUTE_TYPE type, std::uint8_t flags = 0, CK_ULONG from = 0,
                               CK_ULONG below = 0) {
    return {type, P11AttrKind::Bytes, P11StoreRule::None, flags, 0, from, below};
}
constexpr P11AttrSpec P11Bool(CK_ATTRIBUTE_TYPE type, CK_BBOOL def, std::uint8_t flags = 0, CK_ULONG from = 0,
                              CK_ULONG below = 0) {
    return {type, P11AttrKind::Bool, P11StoreRule::Bool, flags, def, from, below};
}
constexpr P11AttrSpec P11Ulong(CK_ATTRIBUTE_TYPE type, P11StoreRule store, CK_ULONG def, std::uint8_t flags = 0,
                               CK_ULONG from = 0, CK_ULONG below = 0) {
    return {type, P11AttrKind::Ulong, store, flags, def, from, below};
}
