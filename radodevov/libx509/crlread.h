#pragma once

// Reading the members of the revocation-list classes (not part of their
// interface).

#include <cstdint>
#include <new>

#include "libasn/asnany.h"
#include "libasn/asnbase.h"
#include "libutils/src/ptrlist.h"

class X509time;

namespace crlread {

// The members of one element's contents of `length` octets, read in order
// from `in` with the element's own read flags.
class Members {
public:
    Members(GenericFile &in, int length, std::uint32_t elementFlags)
        : in(in), length(length), readFlags(static_cast<std::uint8_t>(elementFlags)) {}

    // The next member: 1, or its read result when <= 0 (0 when no octets remain).
    int read(ASNobject &member);
    // The next element of any tag into a fresh `element`: 1 or a result <= 0.
    int readElement(ASNany &element);

    bool atEnd() const { return consumed == length; }
    // 1 when the contents were consumed exactly, else 0.
    int finish() const { return atEnd() ? 1 : 0; }

private:
    int account(int r);

    GenericFile &in;
    const int length;
    const std::uint8_t readFlags;
    int consumed = 0;
};

// The tag number of an element (its low five bits, class and form ignored).
inline int tagNumber(const ASNobject &element) { return element.tag & 0x1F; }
inline bool isConstructed(const ASNobject &element) { return (element.tag & 0x20) != 0; }

// True for the tag numbers of UTCTime and GeneralizedTime.
bool isTimeTagNumber(const ASNobject &element);

// `time` decoded from `element` (whose tag number isTimeTagNumber) in that
// element's form: 1, 0 no match, EASN_MEM.
int takeTime(X509time &time, ASNany &element);

}  // namespace crlread

namespace crlread {

// Empties `target` and appends a copy of each element of `source` in order;
// std::bad_alloc (target left empty) when an element cannot be allocated.
template <class List>
void copyElements(List &target, const List &source) {
    target.Clear();
    try {
        for (ListPosition pos = source.GetHeadPosition(); pos;) {
            auto *copy = target.AddNew();
            if (!copy) throw std::bad_alloc();
            *copy = *source.GetNext(pos);
        }
    } catch (const std::bad_alloc &) {
        target.Clear();
        throw;
    }
}

}  // namespace crlread
