#pragma once

#include <cstdint>

#include "libutils/src/ptrlist.h"

// Owning list of heap copies of zero-terminated strings.
class TextStringList : public TypedPointerList<char> {
public:
    TextStringList() : TypedPointerList<char>(1) {}

    // Appends a string of n zero characters (n + 1 bytes) for the caller to fill.
    char *AddEmpty(std::int32_t n);
    // Appends a copy of `len` bytes of `text` (negative: its own length) and a zero.
    char *Add(const char *text, std::int32_t len = -1);
};

// A name and a value, each a heap copy or null.
class NameAndValue {
public:
    NameAndValue() = default;
    ~NameAndValue();
    NameAndValue(const NameAndValue &) = delete;
    NameAndValue &operator=(const NameAndValue &) = delete;

    void set(const char *newName, const char *newValue);
    void setName(const char *newName);
    void setValue(const char *newValue);
    void clear();
    void clearValue();

    char *name = nullptr;
    char *value = nullptr;
};

// Owning list of name/value pairs in insertion order; duplicate names allowed.
class NameAndValueList : public TypedPointerList<NameAndValue> {
public:
    NameAndValueList() : TypedPointerList<NameAndValue>(1) {}

    NameAndValue *find(const char *name, bool ignoreCase = false) const;
    NameAndValue *add(const char *name, const char *value);
    // Updates the first pair of that name (or appends one); the stored name
    // takes the form passed.
    NameAndValue *setValue(const char *name, const char *value, bool ignoreCase = false);
    const char *getValue(const char *name, bool ignoreCase = false) const;
    bool remove(const char *name, bool ignoreCase = false);

    // Reads header lines "name<sep>value" from `data` (negative `len`: up to
    // the terminating zero) and returns the number of bytes of the lines
    // accepted, line breaks included.
    std::int32_t parse(const char *data, std::int32_t len, char sep = ':', bool allowFolding = true);
};
