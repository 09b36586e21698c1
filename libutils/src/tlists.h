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

// List of 32-bit numbers kept in the elements in place of pointers; it owns
// nothing.
class IntegerNumberList : public PointerList {
public:
    IntegerNumberList() : PointerList(8) {}

    std::uint32_t GetNext(ListPosition &pos) const { return toNumber(PointerList::GetNext(pos)); }
    std::uint32_t GetPrev(ListPosition &pos) const { return toNumber(PointerList::GetPrev(pos)); }
    std::uint32_t GetAt(ListPosition pos) const { return toNumber(PointerList::GetAt(pos)); }
    std::uint32_t GetHead() const { return toNumber(PointerList::GetHead()); }
    std::uint32_t GetTail() const { return toNumber(PointerList::GetTail()); }
    ListPosition AddHead(std::uint32_t n) { return PointerList::AddHead(toItem(n)); }
    ListPosition AddTail(std::uint32_t n) { return PointerList::AddTail(toItem(n)); }
    ListPosition Find(std::uint32_t n, ListPosition startAfter = nullptr) const {
        return PointerList::Find(toItem(n), startAfter);
    }
    std::uint32_t RemoveHead() { return toNumber(PointerList::RemoveHead()); }
    std::uint32_t RemoveTail() { return toNumber(PointerList::RemoveTail()); }
    std::uint32_t RemoveAt(ListPosition pos) { return toNumber(PointerList::RemoveAt(pos)); }

private:
    static void *toItem(std::uint32_t n) { return reinterpret_cast<void *>(static_cast<std::uintptr_t>(n)); }
    static std::uint32_t toNumber(void *item) {
        return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(item));
    }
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
