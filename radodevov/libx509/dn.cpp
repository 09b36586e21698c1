/*
 * Names are kept as a list of RDNs, each a set of attribute values, and this code copies,
 * searches, orders and compares them. Work on a name is mostly passed down RDN by RDN. Normalizing
 * changes the values first and then sorts them by their DER encoding, and comparison runs it on
 * copies so that its operands keep their form. Text parsing, used by the constructor, and
 * toString, used by updateText, are separate members that work on the same lists.
 */
#include "libx509/dn.h"

#include <cstring>
#include <new>
#include <stdexcept>

RDname::RDname(std::uint8_t t) : ASNsetList<AttributeValue>(t) {}

RDname &RDname::operator=(RDname &other) {
    // Without this test, clear() would empty the source before it is copied.
    if (this == &other) return *this;
    clear();
    try {
        for (ListPosition pos = other.GetHeadPosition(); pos;) {
            AttributeValue *source = other.GetNext(pos);
            AttributeValue *copy = AddNew();
            // A null from AddNew becomes an exception, so both kinds of failure reach the handler
            // that empties the target.
            if (!copy) throw std::bad_alloc();
            *copy = *source;
        }
    } catch (const std::bad_alloc &) {
        clear();
        throw;
    }
    return *this;
}

// The set owns the new value once addItem returns 1; until then it is deleted here on failure. The
// pointer returned is therefore not the caller's to free, and null means nothing was added.
AttributeValue *RDname::addAttribute(const ASNobjectId &type, ASNobject &value) {
    auto *item = new (std::nothrow) AttributeValue();
    if (!item) return nullptr;
    try {
        item->set(type, value);
    } catch (const std::bad_alloc &) {
        delete item;
        return nullptr;
    }
    if (addItem(item) != 1) {
        delete item;
        return nullptr;
    }
    return item;
}

AttributeValue *RDname::getAt(int index) {
    if (index < 0) return nullptr;
    ListPosition pos = FindIndex(index);
    return pos ? TypedPointerList<AttributeValue>::GetAt(pos) : nullptr;
}

AttributeValue *RDname::findAttribute(const ASNobjectId &type, AttributeValue *after) {
    // With `after` given, items are skipped up to and including it, so passing back the last
    // result walks through the values of one type.
    bool searching = after == nullptr;
    for (ListPosition pos = GetHeadPosition(); pos;) {
        AttributeValue *item = GetNext(pos);
        if (!searching) {
            searching = item == after;
            continue;
        }
        if (item->type == type) return item;
    }
    return nullptr;
}

bool RDname::operator==(RDname &other) {
    if (GetCount() != other.GetCount()) return false;
    for (ListPosition pos = GetHeadPosition(); pos;) {
        AttributeValue *item = GetNext(pos);
        bool found = false;
        // Order does not matter here: each value of this set is looked up in the other from its
        // head, stopping at the first equal one.
        for (ListPosition o = other.GetHeadPosition(); o && !found;) found = *item == *other.GetNext(o);
        if (!found) return false;
    }
    return true;
}

bool RDname::normalize() {
    // Stops at the first value that fails; the ones before it stay normalized.
    for (ListPosition pos = GetHeadPosition(); pos;)
        if (!GetNext(pos)->normalize()) return false;
    // Sorting comes last because normalizing can change the encodings that decide the order.
    return canonicalize();
}

bool RDname::canonicalize() {
    // A set of one value or none is already in order.
    if (GetCount() < 2) return true;
    // The values written in DER order, then read back in that order.
    std::vector<ASNobject *> elements;
    // These pointers refer to the set's own items, so they must be used up before Clear().
    for (ListPosition pos = GetHeadPosition(); pos;) elements.push_back(GetNext(pos));
    MemFile sorted;
    const int len = lenOfBody();
    // A failure here returns before the set is touched.
    if (asnWriteInDerOrder(elements, len, sorted) != 1) return false;
    Clear();
    MemFile in(sorted.GetPointer(0), len, false);
    // The set is rebuilt from the sorted octets; if that fails, the former values are already
    // gone.
    const bool ok = asnReadElements<AttributeValue>(*this, in, len, false, 0) == 1;
    asRead = false;
    return ok;
}

DistinguishedName::DistinguishedName(std::uint8_t t, const char *dnText, int length, std::uint8_t options,
                                     bool reverseOrder)
    : ASNsequenceList<RDname>(t) {
    // Null, zero length and an empty string give an empty name, not an exception.
    if (!dnText || length == 0 || (length < 0 && *dnText == 0)) return;
    // Only the low three bits of `options` survive the shift. The default 1 becomes 0x20000000,
    // which parseText takes as its UTF-8 preference; 4 would land on the same bit as reverseOrder.
    const std::uint32_t g = (std::uint32_t(options) << 29) | (reverseOrder ? 0x80000000u : 0);
    if (!parseText(dnText, length, static_cast<int>(g))) {
        const std::string shown(dnText, length < 0 ? std::strlen(dnText) : static_cast<std::size_t>(length));
        throw std::invalid_argument("DistinguishedName( tag, dnText ): Unconvertable DN text: " + shown);
    }
}

DistinguishedName &DistinguishedName::operator=(DistinguishedName &other) {
    if (this == &other) return *this;
    clear();
    try {
        for (ListPosition pos = other.GetHeadPosition(); pos;) {
            RDname *source = other.GetNext(pos);
            RDname *copy = AddNew();
            if (!copy) throw std::bad_alloc();
            *copy = *source;
        }
    } catch (const std::bad_alloc &) {
        clear();
        throw;
    }
    return *this;
}

// With these flags toString puts the last RDN first, a comma between RDNs and a plus sign between
// values of one RDN.
void DistinguishedName::updateText() { text = toString(RFC4514_TEXT); }

// Each call appends a new RDN holding just this value; it does not extend an existing one.
bool DistinguishedName::addAttribute(const ASNobjectId &type, ASNobject &value) {
    auto *rdn = new (std::nothrow) RDname(0x31);
    if (!rdn) return false;
    try {
        AddTail(rdn);
    } catch (const std::bad_alloc &) {
        // The list has not taken the RDN, so it is still owned here.
        delete rdn;
        return false;
    }
    if (!rdn->addAttribute(type, value)) {
        // The RDN is in the list by now, so it is taken out again and the name keeps its former
        // content.
        DeleteTail();
        return false;
    }
    return true;
}

AttributeValue *DistinguishedName::findAttribute(int id, AttributeValue *after) {
    // The range is checked before the id is used to look up an OID.
    if (id < 0 || id >= ATTRIBUTE_TYPE_COUNT) return nullptr;
    return findAttribute(attributeTypeOid(id), after);
}

AttributeValue *DistinguishedName::findAttribute(const ASNobjectId &type, AttributeValue *after) {
    // The state carries over from one RDN to the next, so the search can resume in the middle of
    // an RDN.
    bool searching = after == nullptr;
    for (ListPosition pos = GetHeadPosition(); pos;) {
        RDname *rdn = GetNext(pos);
        for (ListPosition v = rdn->GetHeadPosition(); v;) {
            AttributeValue *item = rdn->GetNext(v);
            if (!searching) {
                searching = item == after;
                continue;
            }
            if (item->type == type) return item;
        }
    }
    return nullptr;
}

AttributeValue *DistinguishedName::getAttribute(int index) {
    if (index < 0) return nullptr;
    for (ListPosition pos = GetHeadPosition(); pos;) {
        RDname *rdn = GetNext(pos);
        if (index < rdn->GetCount()) return rdn->getAt(index);
        // The index counts across RDNs. With 1, 2 and 1 values, index 2 becomes 1 after the first
        // RDN and picks the second value of the second.
        index -= rdn->GetCount();
    }
    return nullptr;
}

int DistinguishedName::getAttributeCount() {
    int count = 0;
    for (ListPosition pos = GetHeadPosition(); pos;) count += GetNext(pos)->GetCount();
    return count;
}

void DistinguishedName::reverse() {
    // The RDN pointers move to a second list and back, from A, B, C to C, B, A; the order of
    // values inside an RDN stays.
    TypedPointerList<RDname> reversed(0);
    while (GetCount() > 0) reversed.AddTail(RemoveTail());
    while (reversed.GetCount() > 0) AddTail(reversed.RemoveHead());
}

bool DistinguishedName::normalize() {
    bool ok = true;
    // The call stands left of && so that the remaining RDNs are still normalized after one has
    // failed.
    for (ListPosition pos = GetHeadPosition(); pos;) ok = GetNext(pos)->normalize() && ok;
    return ok;
}

bool DistinguishedName::canonicalize() {
    bool ok = true;
    for (ListPosition pos = GetHeadPosition(); pos;) ok = GetNext(pos)->canonicalize() && ok;
    return ok;
}

namespace {

// The same values in the same places, as received (names of equal
// encodings normalize alike).
bool sameValuesInPlace(DistinguishedName &a, DistinguishedName &b) {
    // The caller has compared the RDN counts; otherwise the loop would end with the shorter name
    // and call it equal.
    for (ListPosition x = a.GetHeadPosition(), y = b.GetHeadPosition(); x && y;) {
        RDname &left = *a.GetNext(x);
        RDname &right = *b.GetNext(y);
        if (left.GetCount() != right.GetCount()) return false;
        for (ListPosition p = left.GetHeadPosition(), q = right.GetHeadPosition(); p && q;)
            if (!(*left.GetNext(p) == *right.GetNext(q))) return false;
    }
    return true;
}

}  // namespace

bool DistinguishedName::operator==(DistinguishedName &other) {
    if (GetCount() != other.GetCount()) return false;
    // Names equal as they stand are settled without making copies.
    if (sameValuesInPlace(*this, other)) return true;
    // Normalizing rewrites values, so it is done on copies; making them can throw std::bad_alloc.
    DistinguishedName left;
    DistinguishedName right;
    left = *this;
    right = other;
    left.normalize();
    right.normalize();
    // RDNs must match in order, while the values within an RDN may stand in any order.
    for (ListPosition a = left.GetHeadPosition(), b = right.GetHeadPosition(); a && b;)
        if (!(*left.GetNext(a) == *right.GetNext(b))) return false;
    return true;
}
