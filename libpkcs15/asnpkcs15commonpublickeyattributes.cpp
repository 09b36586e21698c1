#include "libpkcs15/asnpkcs15commonpublickeyattributes.h"

#include "libpkcs15/asnpkcs15read.h"

ASNPkcs15CommonPublicKeyAttributes::ASNPkcs15CommonPublicKeyAttributes(std::uint8_t t) : ASNsequenceF(t) {}

ASNPkcs15CommonPublicKeyAttributes::~ASNPkcs15CommonPublicKeyAttributes() = default;

void ASNPkcs15CommonPublicKeyAttributes::clear() {
    for (int i = 0; i < kFieldCount; ++i) {
        fields[i]->clear();
        *present[i] = false;
    }
}

int ASNPkcs15CommonPublicKeyAttributes::takeDomainParameters(ASNany &element) {
    if (wasDomainParameters) return 0;
    wasDomainParameters = true;
    return domainParameters.readFromAny(element);
}

int ASNPkcs15CommonPublicKeyAttributes::takeSequence(ASNany &element) {
    if (!wasSubjectName) {
        const int r = subjectName.readFromAny(element);
        if (r == 1) {
            wasSubjectName = true;
            return 1;
        }
        subjectName.clear();
        return takeDomainParameters(element);
    }
    // A second name would replace the first one.
    DistinguishedName other(0x30);
    if (other.readFromAny(element) == 1) return 0;
    return takeDomainParameters(element);
}

int ASNPkcs15CommonPublicKeyAttributes::read_contents(GenericFile &in, int length) {
    for (bool *flag : present) *flag = false;
    int consumed = 0;
    for (int count = 0; consumed < length && count < kFieldCount; ++count) {
        ASNany element;
        const int n = pkcs15asn::readElement(in, length - consumed, flags, element);
        if (n <= 0) return n;
        int r = 0;
        if (element.tag == 0x30) {
            r = takeSequence(element);
        } else if ((element.tag & ~0x20) == 0x80) {
            if (wasTrustedUsage) return 0;
            wasTrustedUsage = true;
            r = pkcs15asn::take(trustedUsage, element);
        } else if (element.tag == 0x04) {
            if (wasPublicKeyData) return 0;
            wasPublicKeyData = true;
            r = publicKeyData.readFromAny(element);
        } else {
            r = takeDomainParameters(element);
        }
        if (r != 1) return r;
        consumed += n;
    }
    return consumed == length ? 1 : 0;
}

int ASNPkcs15CommonPublicKeyAttributes::write_contents(GenericFile &out) {
    for (int i = 0; i < kFieldCount; ++i) {
        if (!*present[i]) continue;
        const int r = fields[i]->write(out);
        if (r <= 0) return r;
    }
    return 1;
}

int ASNPkcs15CommonPublicKeyAttributes::lenOfBody() {
    int total = 0;
    for (int i = 0; i < kFieldCount; ++i)
        if (*present[i]) total += fields[i]->encodedLength();
    return total;
}

void ASNPkcs15CommonPublicKeyAttributes::hashContents(LaHash *hash) {
    for (int i = 0; i < kFieldCount; ++i)
        if (*present[i]) fields[i]->hashEncoding(hash);
}
