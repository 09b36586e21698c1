/*
 * Reads and writes the members of a SEQUENCE through a caller's table that pairs each tagged
 * wrapper with its inner value and flag. read fills the inner values, while write, length and hash
 * go through the wrappers of the members flagged present. read sets flags but does not reset them,
 * so clear has to come first when the objects are reused.
 */
#include "libx509/taggedmembers.h"

#include "libasn/asnany.h"

namespace taggedmembers {

namespace {

// The inner value of an explicitly tagged element, which must fill it exactly.
int readInner(ASNobject &inner, ASNany &element) {
    MemFile in(element.contentData(), element.contentLen, false);
    const int r = inner.read(in, element.contentLen, 0);
    // Lack of memory keeps its own code; other failures become 0, no match.
    if (r == EASN_MEM) return EASN_MEM;
    return r > 0 && r == element.contentLen ? 1 : 0;
}

}  // namespace

void clear(std::span<const Member> members) {
    for (const Member &m : members) {
        m.wrapper->clear();
        *m.present = false;
    }
}

int read(GenericFile &in, int n, std::span<const Member> members) {
    const int count = static_cast<int>(members.size());
    int consumed = 0;
    int next = 0;  // index of the first member still allowed
    while (consumed < n) {
        ASNany element(TAG_ANY);
        const int r = element.read(in, n - consumed, 0);
        if (r <= 0) return r;
        consumed += r;
        const int index = element.tag - 0xA0;
        // A0 then A2 is accepted, next going to 1 and then 3; A2 then A0, or A0 twice, fails index
        // < next.
        if (index < next || index >= count) return 0;
        const Member &m = members[static_cast<std::size_t>(index)];
        const int inner = readInner(*m.inner, element);
        if (inner != 1) return inner;
        *m.present = true;
        next = index + 1;
    }
    return consumed == n ? 1 : 0;
}

int write(GenericFile &out, std::span<const Member> members) {
    for (const Member &m : members) {
        if (!*m.present) continue;
        const int r = m.wrapper->write(out);
        if (r <= 0) return r;
    }
    return 1;
}

int length(std::span<const Member> members) {
    int total = 0;
    for (const Member &m : members)
        if (*m.present) total += m.wrapper->encodedLength();
    return total;
}

void hash(LaHash *hash, std::span<const Member> members) {
    for (const Member &m : members)
        if (*m.present) m.wrapper->hashEncoding(hash);
}

}  // namespace taggedmembers
