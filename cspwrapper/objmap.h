#pragma once

// Numbers for the provider, key and hash handles that pass through the
// wrapper (#1, #2 ... per kind) with a few remembered properties, for the
// log. Every operation holds the map's lock from start to end.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "libutils/src/ptrlist.h"

namespace cspwrapper {

struct ObjMapProperty {
    std::string name;
    std::string text;
    std::int32_t value = 0;
};

class ObjMapPropertyList : public TypedPointerList<ObjMapProperty> {
public:
    ObjMapPropertyList() : TypedPointerList<ObjMapProperty>(1) {}
    ~ObjMapPropertyList() override = default;

    ObjMapProperty *find(const std::string &name) const;
    // A new empty property of that name at the tail; null without memory.
    ObjMapProperty *add(const std::string &name);
    bool remove(const std::string &name);
    // Finds or appends the property, empties its text and sets its value.
    bool setInt(const std::string &name, std::int32_t value);
};

struct ObjMapEntry {
    std::uintptr_t handle = 0;
    std::uint32_t number = 0;
    std::uint32_t algId = 0;
    ObjMapPropertyList properties;
    std::uintptr_t parent = 0;
};

class ObjMap : public TypedPointerList<ObjMapEntry> {
public:
    ObjMap() : TypedPointerList<ObjMapEntry>(1) {}
    ~ObjMap() override;

    std::uint32_t addProvider(std::uintptr_t handle, const char *container, std::uint32_t flags);
    // keyLength -1: no "keylen" property.
    std::uint32_t addKey(std::uintptr_t handle, std::uint32_t algId, std::int32_t keyLength, std::uintptr_t provider);
    std::uint32_t addHash(std::uintptr_t handle, std::uint32_t algId, std::uintptr_t provider);

    std::uint32_t numberOf(std::uintptr_t handle);
    std::uint32_t algIdOf(std::uintptr_t handle);
    std::int32_t intProperty(std::uintptr_t handle, const std::string &name);
    std::optional<std::string> textProperty(std::uintptr_t handle, const std::string &name);
    bool setIntProperty(std::uintptr_t handle, const std::string &name, std::int32_t value);
    bool removeProperty(std::uintptr_t handle, const std::string &name);
    bool remove(std::uintptr_t handle);
    // The provider and every key and hash made under it.
    void removeProvider(std::uintptr_t provider);
    void clear();
    // Whether the handle is registered (the numbers of an entry that could
    // not be numbered are 0 too).
    bool contains(std::uintptr_t handle);

    // For tests: the counters' next values.
    void setCountersForTest(std::uint32_t provider, std::uint32_t key, std::uint32_t hash);

private:
    ObjMapEntry *findEntry(std::uintptr_t handle) const;
    std::uint32_t addEntry(std::uint32_t &counter, std::uintptr_t handle, std::uint32_t algId, std::uintptr_t parent,
                           ObjMapEntry **created);

    std::recursive_mutex mutex_;
    std::uint32_t nextProvNumber = 0;
    std::uint32_t nextKeyNumber = 0;
    std::uint32_t nextHashNumber = 0;
};

ObjMap &theObjMap();

}  // namespace cspwrapper
