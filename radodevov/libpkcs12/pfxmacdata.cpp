/*
 * Reads and writes the MacData sequence, leaving out the iteration count when it equals its
 * default of 1. Reading puts that default back, so an absent count and a count of 1 give the same
 * object.
 */
#include "libpkcs12/pfxmacdata.h"

#include "libcms/memberreader.h"
#include "libcms/seqmembers.h"

MacData::MacData(std::uint8_t t) : ASNsequenceF(t) { iterations.setUint64(1); }

int MacData::read_contents(GenericFile &in, int length) {
    MemberReader members = MemberReader::definite(in, length, flags);
    int r = members.read(mac);
    if (r <= 0) return r;
    r = members.read(macSalt);
    if (r <= 0) return r;
    if (members.atEnd() == 1) {
        // DEFAULT 1, also in an object that held another count before.
        iterations.setUint64(1);
        return 1;
    }
    r = members.read(iterations);
    if (r <= 0) return r;
    // Anything left after the count keeps this from returning 1.
    return members.atEnd();
}

int MacData::write_contents(GenericFile &out) {
    return seqmembers::write(out, {&mac, &macSalt, iterations.equalsUint64(1) ? nullptr : &iterations});
}

int MacData::lenOfBody() {
    // The same choice as in write_contents; if the two differed, the encoded length would not
    // match the body.
    return seqmembers::length({&mac, &macSalt, iterations.equalsUint64(1) ? nullptr : &iterations});
}
