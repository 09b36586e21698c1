#pragma once

// The received encoding of a SET OF member, written back octet for octet
// while the list it was decoded into still holds what it held then (so that
// re-sorting or dropping undecoded elements cannot change the octets).

#include <cstdint>
#include <vector>

#include "libasn/asnbase.h"
#include "libutils/src/ptrlist.h"

class ReceivedSetEncoding {
public:
    void clear();
    bool empty() const { return encoding_.empty(); }

    // Keeps the whole element (`length` octets) and what `elements` encode to
    // now. 1, EASN_MEM when memory fails (nothing kept then).
    int keep(const std::uint8_t *encoding, int length, const std::vector<ASNobject *> &elements);
    // The same from `length` octets of `in` at `start`, leaving `in` at
    // start + length: 1, EASN_FILE or EASN_MEM.
    int keepFrom(GenericFile &in, int start, int length, const std::vector<ASNobject *> &elements);

    // The kept element when `elements` still encode, in order, to what they
    // did when it was kept; null otherwise.
    const std::vector<std::uint8_t> *unchangedFor(const std::vector<ASNobject *> &elements) const;

private:
    std::vector<std::uint8_t> encoding_;
    std::vector<std::uint8_t> elementOctets_;
    std::vector<int> elementLengths_;
};

// The elements of a list, in order.
template <class T>
std::vector<ASNobject *> listElements(TypedPointerList<T> &list) {
    std::vector<ASNobject *> elements;
    elements.reserve(static_cast<std::size_t>(list.GetCount()));
    for (ListPosition pos = list.GetHeadPosition(); pos;) elements.push_back(list.GetNext(pos));
    return elements;
}
