#include "cspwrapper/objmap.h"

#include <new>

#include "cspwrapper/wrapperassert.h"

namespace cspwrapper {

#define LIST_CALL(body) guardedListCall(__FILE__, __LINE__, [&]() { body; })

ObjMapProperty *ObjMapPropertyList::find(const std::string &name) const {
    for (ListPosition pos = GetHeadPosition(); pos;) {
        ObjMapProperty *property = GetNext(pos);
        if (property->name == name) return property;
    }
    return nullptr;
}

ObjMapProperty *ObjMapPropertyList::add(const std::string &name) {
    ObjMapProperty *property = AddNew();
    if (property) property->name = name;
    return property;
}

bool ObjMapPropertyList::remove(const std::string &name) {
    for (ListPosition pos = GetHeadPosition(); pos;) {
        const ListPosition at = pos;
        if (GetNext(pos)->name == name) {
            LIST_CALL(DeleteAt(at));
            return true;
        }
    }
    return false;
}

bool ObjMapPropertyList::setInt(const std::string &name, std::int32_t value) {
    ObjMapProperty *property = find(name);
    if (!property) property = add(name);
    if (!property) return false;
    property->text.clear();
    property->value = value;
    return true;
}

ObjMap::~ObjMap() { clear(); }

ObjMapEntry *ObjMap::findEntry(std::uintptr_t handle) const {
    if (!handle) return nullptr;
    for (ListPosition pos = GetHeadPosition(); pos;) {
        ObjMapEntry *entry = GetNext(pos);
        if (entry->handle == handle) return entry;
    }
    return nullptr;
}

std::uint32_t ObjMap::addEntry(std::uint32_t &counter, std::uintptr_t handle, std::uint32_t algId,
                               std::uintptr_t parent, ObjMapEntry **created) {
    if (counter == 0) counter = 1;
    ObjMapEntry *entry = new (std::nothrow) ObjMapEntry;
    if (!entry) return 0;
    entry->handle = handle;
    entry->number = counter;
    entry->algId = algId;
    entry->parent = parent;
    try {
        LIST_CALL(AddTail(entry));
    } catch (const std::bad_alloc &) {
        delete entry;
        return 0;
    }
    if (++counter == 0) counter = 1;
    *created = entry;
    return entry->number;
}

std::uint32_t ObjMap::addProvider(std::uintptr_t handle, const char *container, std::uint32_t flags) {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    ObjMapEntry *entry = nullptr;
    const std::uint32_t number = addEntry(nextProvNumber, handle, 0, 0, &entry);
    if (!entry) return 0;
    if (container) {
        if (ObjMapProperty *property = entry->properties.add("container")) property->text = container;
    }
    if (flags != 0) entry->properties.setInt("flags", static_cast<std::int32_t>(flags));
    return number;
}

std::uint32_t ObjMap::addKey(std::uintptr_t handle, std::uint32_t algId, std::int32_t keyLength,
                             std::uintptr_t provider) {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    ObjMapEntry *entry = nullptr;
    const std::uint32_t number = addEntry(nextKeyNumber, handle, algId, provider, &entry);
    // The property goes to the first entry of the handle, as lookups find it.
    if (entry && keyLength != -1) setIntProperty(handle, "keylen", keyLength);
    return number;
}

std::uint32_t ObjMap::addHash(std::uintptr_t handle, std::uint32_t algId, std::uintptr_t provider) {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    ObjMapEntry *entry = nullptr;
    return addEntry(nextHashNumber, handle, algId, provider, &entry);
}

std::uint32_t ObjMap::numberOf(std::uintptr_t handle) {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    const ObjMapEntry *entry = findEntry(handle);
    return entry ? entry->number : 0;
}

bool ObjMap::contains(std::uintptr_t handle) {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    return findEntry(handle) != nullptr;
}

std::uint32_t ObjMap::algIdOf(std::uintptr_t handle) {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    const ObjMapEntry *entry = findEntry(handle);
    return entry ? entry->algId : 0;
}

std::int32_t ObjMap::intProperty(std::uintptr_t handle, const std::string &name) {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    const ObjMapEntry *entry = findEntry(handle);
    const ObjMapProperty *property = entry ? entry->properties.find(name) : nullptr;
    return property ? property->value : 0;
}

std::optional<std::string> ObjMap::textProperty(std::uintptr_t handle, const std::string &name) {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    const ObjMapEntry *entry = findEntry(handle);
    const ObjMapProperty *property = entry ? entry->properties.find(name) : nullptr;
    if (!property || !property->text.size()) return std::nullopt;
    return property->text;
}

bool ObjMap::setIntProperty(std::uintptr_t handle, const std::string &name, std::int32_t value) {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    ObjMapEntry *entry = findEntry(handle);
    return entry && entry->properties.setInt(name, value);
}

bool ObjMap::removeProperty(std::uintptr_t handle, const std::string &name) {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    ObjMapEntry *entry = findEntry(handle);
    return entry && entry->properties.remove(name);
}

bool ObjMap::remove(std::uintptr_t handle) {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    if (!handle) return false;
    for (ListPosition pos = GetHeadPosition(); pos;) {
        const ListPosition at = pos;
        if (GetNext(pos)->handle == handle) {
            LIST_CALL(DeleteAt(at));
            return true;
        }
    }
    return false;
}

void ObjMap::removeProvider(std::uintptr_t provider) {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    if (!provider) return;
    for (ListPosition pos = GetHeadPosition(); pos;) {
        const ListPosition at = pos;
        const ObjMapEntry *entry = GetNext(pos);
        if (entry->handle == provider || entry->parent == provider) LIST_CALL(DeleteAt(at));
    }
}

void ObjMap::clear() {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    while (GetCount() > 0) LIST_CALL(DeleteTail());
}

void ObjMap::setCountersForTest(std::uint32_t provider, std::uint32_t key, std::uint32_t hash) {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    nextProvNumber = provider;
    nextKeyNumber = key;
    nextHashNumber = hash;
}

ObjMap &theObjMap() {
    static ObjMap map;
    return map;
}

}  // namespace cspwrapper
