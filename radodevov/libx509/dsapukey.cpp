#include "libx509/dsapukey.h"

DSASignature::DSASignature(std::uint8_t t) : ASNsequenceF(t) {}

void DSASignature::clear() {
    r.clear();
    s.clear();
}

int DSASignature::read_contents(GenericFile &in, int length) {
    clear();
    const int first = r.read(in, length, 0);
    if (first <= 0) return first;
    const int second = s.read(in, length - first, 0);
    if (second <= 0) return second;
    return first + second == length ? 1 : 0;
}

int DSASignature::write_contents(GenericFile &out) {
    const int result = r.write(out);
    return result <= 0 ? result : s.write(out);
}

int DSASignature::lenOfBody() { return r.encodedLength() + s.encodedLength(); }

void DSASignature::hashContents(LaHash *hash) {
    r.hashEncoding(hash);
    s.hashEncoding(hash);
}
