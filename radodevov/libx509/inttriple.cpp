/*
 * Codes three INTEGERs as the body of one SEQUENCE, in array order for reading, writing, measuring
 * and hashing alike.
 */
#include "libx509/inttriple.h"

IntegerTriple::IntegerTriple(std::uint8_t t) : ASNsequenceF(t) {}

void IntegerTriple::clear() {
    for (ASNinteger &v : values) v.clear();
}

int IntegerTriple::read_contents(GenericFile &in, int length) {
    // Clearing first means a read that fails part-way leaves no old value behind, though integers
    // read before the failure stay.
    clear();
    int used = 0;
    for (ASNinteger &v : values) {
        const int r = v.read(in, length - used, 0);
        if (r <= 0) return r;
        used += r;
    }
    return used == length ? 1 : 0;
}

int IntegerTriple::write_contents(GenericFile &out) {
    for (ASNinteger &v : values) {
        const int r = v.write(out);
        if (r <= 0) return r;
    }
    return 1;
}

int IntegerTriple::lenOfBody() {
    int total = 0;
    for (ASNinteger &v : values) total += v.encodedLength();
    return total;
}

void IntegerTriple::hashContents(LaHash *hash) {
    for (ASNinteger &v : values) v.hashEncoding(hash);
}
