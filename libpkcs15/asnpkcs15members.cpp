#include "libpkcs15/asnpkcs15members.h"

int asnWriteMembers(ASNobject *const *members, GenericFile &out) {
    for (int i = 0; members[i]; ++i) {
        const int r = members[i]->write(out);
        if (r <= 0) return r;
    }
    return 1;
}

int asnMembersLength(ASNobject *const *members) {
    int total = 0;
    for (int i = 0; members[i]; ++i) total += members[i]->encodedLength();
    return total;
}

void asnHashMembers(ASNobject *const *members, LaHash *hash) {
    for (int i = 0; members[i]; ++i) members[i]->hashEncoding(hash);
}
