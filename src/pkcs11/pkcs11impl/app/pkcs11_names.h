#pragma once

#include "pkcs11.h"

#include <cstddef>

// The name tables of the call trace: (value, name) pairs searched from the
// start, the first entry with a value winning.

struct CkNameEntry {
    CK_ULONG value;
    const char *name;
};

// A table over entries that begin with a CkNameEntry (the mechanism and
// attribute tables carry further columns).
class CkNameTable {
public:
    template <typename Entry, std::size_t N>
    constexpr CkNameTable(const Entry (&entries)[N]) : m_base(entries), m_count(N), m_stride(sizeof(Entry))
    {
    }
    // The first `count` entries of a plain table.
    constexpr CkNameTable(const CkNameEntry *entries, std::size_t count)
        : m_base(entries), m_count(count), m_stride(sizeof(CkNameEntry))
    {
    }

    std::size_t size() const { return m_count; }
    const CkNameEntry &operator[](std::size_t i) const
    {
        return *reinterpret_cast<const CkNameEntry *>(static_cast<const unsigned char *>(m_base) +
                                                      i * m_stride);
    }
    // Index of the first entry with the value at or after `from`, or size().
    std::size_t find(CK_ULONG value, std::size_t from = 0) const;

private:
    const void *m_base;
    std::size_t m_count;
    std::size_t m_stride;
};

// Rendering kinds of attribute values; 0 for a type the table does not list.
enum AttributeKind : int {
    AttributeKindNone = 0,
    AttributeKindBytes,
    AttributeKindBoolean,
    AttributeKindNumber,
    AttributeKindPinFlags,
    AttributeKindText,
    AttributeKindDate,
    AttributeKindClass,
    AttributeKindFeature,
    AttributeKindKeyType,
    AttributeKindCertificateType,
    AttributeKindMechanism,
    AttributeKindTemplate,
    AttributeKindMechanismList,
    AttributeKindOtpFormat,
    AttributeKindOtpRequirement,
    AttributeKindTrust,
};

struct CkAttributeEntry {
    CkNameEntry id;
    AttributeKind kind;
};

// A mechanism with the operations it supports (CKF_* mechanism flags), the
// key type it works on and the one it generates (0xFFFFFFFF: none; or a
// key-type group).
struct CkMechanismEntry {
    CkNameEntry id;
    CK_FLAGS operations;
    CK_KEY_TYPE keyType;
    CK_KEY_TYPE generatedKeyType;
};

constexpr CK_KEY_TYPE kNoKeyType = 0xFFFFFFFFUL;

extern const CkNameTable kReturnValueNames;
extern const CkNameTable kMechanismNames;
extern const CkNameTable kAttributeNames;
extern const CkNameTable kObjectClassNames;
extern const CkNameTable kKeyTypeNames;
extern const CkNameTable kCertificateTypeNames;
extern const CkNameTable kHardwareFeatureNames;
extern const CkNameTable kSessionStateNames;
extern const CkNameTable kUserTypeNames;
extern const CkNameTable kKeyDerivationNames;
extern const CkNameTable kOtpFormatNames;
extern const CkNameTable kOtpRequirementNames;
extern const CkNameTable kNssTrustNames;
extern const CkNameTable kPinStatusNames;

// Flag tables, searched bit by bit.
extern const CkNameTable kInitializeFlagNames;
extern const CkNameTable kSlotFlagNames;
extern const CkNameTable kTokenFlagNames;
extern const CkNameTable kSessionFlagNames;
// All 20 mechanism flags; the first 14 leave out the EC capabilities.
extern const CkNameTable kMechanismFlagNames;
extern const CkNameTable kMechanismFlagNamesNoEc;
extern const CkNameTable kAuthPinFlagNames;
extern const CkNameTable kPinFlagNames;
extern const CkNameTable kQualifiedPartFlagNames;

// The rendering kind of an attribute type; AttributeKindNone when unlisted.
AttributeKind AttributeKindOf(CK_ATTRIBUTE_TYPE type);

// The mechanism's table entry, or none.
const CkMechanismEntry *MechanismEntryOf(CK_MECHANISM_TYPE type);
