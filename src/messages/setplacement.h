#pragma once

// Changes to a SET OF that was received (written as read): the received
// elements keep their order and octets, which earlier archive timestamps
// may cover, and what is added is placed before the first element that
// follows it in DER order. A set built here is written in DER order as before.

#include <memory>
#include <new>
#include <vector>

#include "libasn/asnsetl.h"

namespace setplacement {

// The encoding of an element; std::bad_alloc when it cannot be made.
inline std::vector<std::uint8_t> encodingOf(ASNobject &element) {
    std::vector<std::uint8_t> out;
    if (element.encode(out) <= 0) throw std::bad_alloc();
    return out;
}

// Empties `set` and lists `items` (its elements) in it in their order; when
// memory fails, the items not listed again are destroyed and std::bad_alloc
// passed on.
template <class T>
void relist(ASNsetList<T> &set, const std::vector<T *> &items) {
    set.RemoveAll();
    std::size_t listed = 0;
    try {
        for (; listed < items.size(); ++listed) set.AddTail(items[listed]);
    } catch (const std::bad_alloc &) {
        for (std::size_t i = listed; i < items.size(); ++i) delete items[i];
        throw;
    }
}

}  // namespace setplacement

// Takes `element` over into `set` (see above); std::bad_alloc when memory fails.
template <class T>
void placeInSet(ASNsetList<T> &set, std::unique_ptr<T> element) {
    asnCheckSetElement(element.get());
    if (!set.asRead) {
        if (set.addItem(element.get()) != 1) throw std::bad_alloc();
        element.release();
        return;
    }
    const std::vector<std::uint8_t> added = setplacement::encodingOf(*element);
    std::vector<T *> items;
    items.reserve(static_cast<std::size_t>(set.GetCount()) + 1);
    std::size_t at = static_cast<std::size_t>(set.GetCount());
    for (ListPosition pos = set.GetHeadPosition(); pos;) {
        T *item = set.GetNext(pos);
        const std::vector<std::uint8_t> held = setplacement::encodingOf(*item);
        if (at == static_cast<std::size_t>(set.GetCount()) &&
            asnDerOrder(held.data(), static_cast<int>(held.size()), added.data(), static_cast<int>(added.size())) > 0)
            at = items.size();
        items.push_back(item);
    }
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), element.release());
    setplacement::relist(set, items);
}

// Puts `element` in the place of the element at `pos`, which is destroyed;
// the order of the others stays.
template <class T>
void replaceInSet(ASNsetList<T> &set, ListPosition pos, std::unique_ptr<T> element) {
    asnCheckSetElement(element.get());
    std::vector<T *> items;
    items.reserve(static_cast<std::size_t>(set.GetCount()));
    T *old = set.GetAt(pos);
    for (ListPosition p = set.GetHeadPosition(); p;) {
        T *item = set.GetNext(p);
        items.push_back(item == old ? element.get() : item);
    }
    element.release();
    delete old;
    setplacement::relist(set, items);
}
