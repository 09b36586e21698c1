#pragma once

// Option records, owning option lists, sections and section lists.

#include <cstdint>
#include <string>
#include <vector>

#include "libutils/src/ptrlist.h"

class CfgBase;

// Value types.
inline constexpr std::int32_t kCfgTypeString = 0;
inline constexpr std::int32_t kCfgTypeInt = 1;
inline constexpr std::int32_t kCfgTypeBool = 2;
inline constexpr std::int32_t kCfgTypeBinary = 3;

// Option flags.
inline constexpr std::uint32_t kCfgOptional = 0x1;
inline constexpr std::uint32_t kCfgKeepFirst = 0x2;
inline constexpr std::uint32_t kCfgNoWrite = 0x4;
inline constexpr std::uint32_t kCfgPrivileged = 0x8;
inline constexpr std::uint32_t kCfgModified = 0x40000000;
inline constexpr std::uint32_t kCfgHasValue = 0x80000000;

// Section flags, for the manager.
inline constexpr std::uint32_t kCfgSectionAllOptions = 0x01;      // read undeclared options too
inline constexpr std::uint32_t kCfgSectionAllSubsections = 0x02;  // read every subsection
inline constexpr std::uint32_t kCfgSectionMayBeMissing = 0x04;    // found options are optional
inline constexpr std::uint32_t kCfgSectionFoundNoWrite = 0x10;
inline constexpr std::uint32_t kCfgSectionFoundKeepFirst = 0x20;

// One option: a name, a typed value and flags.
class CfgParamAndValue {
public:
    // Another type drops the value (and the has-value and modified flags).
    void SetType(std::int32_t type);
    std::int32_t GetType() const { return type_; }
    void SetFlags(bool on, std::uint32_t mask) { flags_ = on ? flags_ | mask : flags_ & ~mask; }
    bool TestFlags(std::uint32_t mask) const { return (flags_ & mask) != 0; }
    std::uint32_t GetFlags() const { return flags_; }
    bool SetName(const char *name);  // null: no name
    const char *GetName() const { return name_.c_str(); }
    CfgBase *GetOrigin() const { return origin_; }
    void SetOrigin(CfgBase *origin) { origin_ = origin; }

    // False without a value; see the value text forms for string values.
    bool GetString(const char *&out) const;
    bool GetInt(std::int32_t &out) const;
    bool GetBool(bool &out) const;
    bool GetBinary(const std::uint8_t *&data, std::uint32_t &length) const;

    // Store the value and its type and set the has-value flag, and the
    // modified flag unless the record held an equal value. False when memory runs out.
    bool SetString(const char *text);  // null: the empty text
    bool SetInt(std::int32_t value);
    bool SetBool(bool value);
    bool SetBinary(const void *data, std::uint32_t length);  // null data: empty

private:
    bool HasValue() const { return TestFlags(kCfgHasValue); }
    void Stored(bool changed);

    std::string name_;
    std::vector<std::uint8_t> value_;  // a string with its NUL
    std::uint32_t number_ = 0;         // integer, boolean or binary length
    std::int32_t type_ = kCfgTypeString;
    std::uint32_t flags_ = 0;
    CfgBase *origin_ = nullptr;
};

// Owning list of options in insertion order; lookups return the first match.
// Keyed names ("AddConfig[a]") use the bracket pairs {} [] <> ().
class CfgParamAndValueList : public TypedPointerList<CfgParamAndValue> {
public:
    CfgParamAndValueList() : TypedPointerList<CfgParamAndValue>(1) {}

    CfgParamAndValue *Add(const char *name, std::int32_t type, bool optional);
    CfgParamAndValue *Set(const char *name, std::int32_t type, bool optional, bool caseInsensitive);
    CfgParamAndValue *FindByName(const char *name, bool caseInsensitive) const;
    bool RemoveByName(const char *name, bool caseInsensitive);
    // Destroys all records.
    void RemoveAll() { DeleteAll(); }

    static bool SplitKeyedName(const char *name, std::size_t &baseLength, std::size_t &keyStart,
                               std::size_t &keyLength);
    std::int32_t CountKeyed(const char *base, bool caseInsensitive) const;
    // The next keyed record of that base after `cursor` (from the head when
    // null); the cursor stays on it, and becomes null at the end.
    CfgParamAndValue *NextKeyed(const char *base, ListPosition &cursor, bool caseInsensitive) const;
    CfgParamAndValue *FindKeyed(const char *base, const char *key, bool caseInsensitive) const;
};

// A section: its options, its full path name ("Readers\PC/SC") and flags.
class CfgSection : public CfgParamAndValueList {
public:
    bool SetName(const char *name);
    const char *GetName() const { return name_.c_str(); }
    const char *GetShortName() const;
    void SetFlags(bool on, std::uint32_t mask) { flags_ = on ? flags_ | mask : flags_ & ~mask; }
    bool TestFlags(std::uint32_t mask) const { return (flags_ & mask) != 0; }
    std::uint32_t GetFlags() const { return flags_; }

private:
    std::string name_;
    std::uint32_t flags_ = 0;
};

// Owning list of sections in creation order; the hierarchy is in the names.
class CfgSectionList : public TypedPointerList<CfgSection> {
public:
    CfgSectionList() : TypedPointerList<CfgSection>(1) {}

    CfgSection *FindByName(const char *name, bool caseInsensitive) const;  // null: ""
    CfgSection *Create(const char *name, bool enumerateOptions);
    CfgSection *FindOrCreate(const char *name, bool caseInsensitive);

    // The direct subsections of `parent` (null or empty: the top-level
    // sections); the cursor works as for NextKeyed.
    CfgSection *NextChild(const char *parent, ListPosition &cursor, bool caseInsensitive) const;
    CfgSection *GetChild(const char *parent, std::int32_t index, bool caseInsensitive) const;
    std::int32_t CountChildren(const char *parent, bool caseInsensitive) const;
};

// Name comparison: exact, or ignoring the case of ASCII letters.
bool CfgSameName(const char *a, const char *b, bool caseInsensitive);
