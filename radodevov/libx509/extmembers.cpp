/*
 * Carries out the member-by-member work that the extension classes share, passing failures of a
 * member on to the calling class.
 */
#include "libx509/extmembers.h"

namespace extmembers {

int write(GenericFile &out, std::initializer_list<ASNobject *> members) {
    for (ASNobject *member : members) {
        if (!member) continue;
        const int r = member->write(out);
        // Stops at once; members already written stay in `out`.
        if (r <= 0) return r;
    }
    return 1;
}

int length(std::initializer_list<ASNobject *> members) {
    int total = 0;
    for (ASNobject *member : members)
        if (member) total += member->encodedLength();
    return total;
}

void hash(LaHash *hash, std::initializer_list<ASNobject *> members) {
    for (ASNobject *member : members)
        if (member) member->hashEncoding(hash);
}

int readPair(GenericFile &in, int n, ASNobject &first, ASNobject &second) {
    if (n <= 0) return 0;
    const int a = first.read(in, n, 0);
    if (a <= 0) return a;
    // With a == n nothing is left for the second member, which is mandatory.
    if (a >= n) return 0;
    const int b = second.read(in, n - a, 0);
    if (b <= 0) return b;
    return a + b == n ? 1 : 0;
}

int readElement(GenericFile &in, int remaining, ASNany &element) {
    element.clear();
    element.flags |= ASN_FLAG_CONTEXT;
    return element.read(in, remaining, 0);
}

int takeElement(ASNobject &member, ASNany &element) {
    const int r = member.readFromAny(element);
    // Running out of memory stays distinguishable; other failures become 0, so the caller treats
    // them as a mismatch.
    if (r == EASN_MEM) return EASN_MEM;
    return r == 1 ? 1 : 0;
}

}  // namespace extmembers
