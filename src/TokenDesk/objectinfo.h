#pragma once

// The base of every node of the card tree (reader slot, token, card
// object): its property tree, the device it reads through, its reading
// state and the PKCS#11 result of each attribute read one by one.

#include "pkcs11.h"
#include "src/TokenDesk/objectproperties.h"
#include "src/TokenDesk/textconv.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>

namespace tokendesk {
class P11Device;
}

// A map of unsigned numbers to unsigned numbers, iterated in key order.
class MapUlongToUlong {
public:
    using Pair = std::pair<const CK_ULONG, CK_ULONG>;

    bool Lookup(CK_ULONG key, CK_ULONG &value) const;
    Pair *PLookup(CK_ULONG key);
    const Pair *PLookup(CK_ULONG key) const;
    void SetAt(CK_ULONG key, CK_ULONG value);
    // True when the key was present.
    bool RemoveKey(CK_ULONG key);
    void RemoveAll() { m_pairs.clear(); }
    // The value of a key, inserted as 0 when absent.
    CK_ULONG &operator[](CK_ULONG key) { return m_pairs[key]; }
    std::size_t GetCount() const { return m_pairs.size(); }
    bool IsEmpty() const { return m_pairs.empty(); }
    // The pair at `index` of the iteration order, or null.
    const Pair *GetAt(std::size_t index) const;
    // Empties this map, then takes every pair of `other`.
    void Copy(const MapUlongToUlong &other);

private:
    std::map<CK_ULONG, CK_ULONG> m_pairs;
};

// CK_RV by CK_ATTRIBUTE_TYPE.
class MapCkAttributeTypeToCkRv : public MapUlongToUlong {};

class ObjectInfo {
public:
    ObjectInfo() = default;
    virtual ~ObjectInfo();
    ObjectInfo(const ObjectInfo &) = delete;
    ObjectInfo &operator=(const ObjectInfo &) = delete;

    // Reads the node from the card, then rebuilds its property tree (also
    // after a failed reading, which the tree then shows); the reading's
    // result (1 success, 0 failure).
    virtual int Refresh();
    // Clears the property tree and fills it.
    virtual void BuildProperties() = 0;
    virtual int GetImageIndex() = 0;
    // The node's type code (0 here).
    virtual int GetKind();
    // Reads the node's data; 1 here.
    virtual int ReadFromCard();

    void SetDevice(tokendesk::P11Device *newDevice) { device = newDevice; }
    tokendesk::P11Device *GetDevice() const { return device; }

    ObjectProperties properties;
    std::int32_t isRead = 0;
    tokendesk::P11Device *device = nullptr;  // not owned
    CK_RV lastResult = 0;
    CString errorText = EmptyCString();
    MapCkAttributeTypeToCkRv attributeErrors;
};
