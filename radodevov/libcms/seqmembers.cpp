/*
 * Reads the members of a SEQUENCE in order from a bounded input and succeeds only when they use up
 * the given length, with or without one optional member at the end.
 */
#include "libcms/seqmembers.h"

#include "libx509/crlread.h"

namespace seqmembers {

int readInOrder(GenericFile &in, int length, std::uint32_t flags, const List &members) {
    crlread::Members reader(in, length, flags);
    for (ASNobject *member : members) {
        const int r = reader.read(*member);
        if (r <= 0) return r;
    }
    return reader.finish();
}

int readTrailingOptional(GenericFile &in, int length, std::uint32_t flags, const List &required,
                         ASNobject &optional, bool &present) {
    present = false;
    crlread::Members members(in, length, flags);
    for (ASNobject *member : required) {
        const int r = members.read(*member);
        if (r <= 0) return r;
    }
    if (members.atEnd()) return 1;
    // A context-tagged element takes over any context identifier on read.
    const std::uint8_t expected = optional.tag;
    const int r = members.read(optional);
    if (r <= 0) return r;
    // The decoded value is rejected for its foreign identifier; restoring the tag keeps the object
    // usable for a later read or write, and present stays false.
    if (optional.tag != expected) {
        optional.tag = expected;
        return 0;
    }
    present = true;
    return members.finish();
}

}  // namespace seqmembers
