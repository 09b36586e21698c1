#include "libpkcs15/asnpkcs15usage.h"

#include "libpkcs15/asnpkcs15read.h"

ASNPkcs15Usage::ASNPkcs15Usage(std::uint8_t t) : ASNsequenceF(t) {}

ASNPkcs15Usage::~ASNPkcs15Usage() = default;

void ASNPkcs15Usage::clear() {
    keyUsage.clear();
    extKeyUsage.clear();
    wasKeyUsage = false;
    wasExtKeyUsage = false;
}

int ASNPkcs15Usage::read_contents(GenericFile &in, int length) {
    wasKeyUsage = false;
    wasExtKeyUsage = false;
    int consumed = 0;
    for (int count = 0; consumed < length && count < 2; ++count) {
        ASNany element;
        const int n = pkcs15asn::readElement(in, length - consumed, flags, element);
        if (n <= 0) return n;
        int r = 0;
        if (element.tag == 0x03 || element.tag == 0x23) {
            if (wasKeyUsage || wasExtKeyUsage) return 0;
            r = keyUsage.readFromAny(element);
            wasKeyUsage = true;
        } else if (element.tag == 0x30) {
            if (wasExtKeyUsage) return 0;
            r = extKeyUsage.readFromAny(element);
            wasExtKeyUsage = true;
        } else {
            return 0;
        }
        if (r != 1) return r;
        consumed += n;
    }
    return consumed == length ? 1 : 0;
}

int ASNPkcs15Usage::write_contents(GenericFile &out) {
    if (wasKeyUsage) {
        const int r = keyUsage.write(out);
        if (r <= 0) return r;
    }
    if (wasExtKeyUsage) {
        const int r = extKeyUsage.write(out);
        if (r <= 0) return r;
    }
    return 1;
}

int ASNPkcs15Usage::lenOfBody() {
    return (wasKeyUsage ? keyUsage.encodedLength() : 0) + (wasExtKeyUsage ? extKeyUsage.encodedLength() : 0);
}

void ASNPkcs15Usage::hashContents(LaHash *hash) {
    if (wasKeyUsage) keyUsage.hashEncoding(hash);
    if (wasExtKeyUsage) extKeyUsage.hashEncoding(hash);
}
