#include "libpkcs15/asnpkcs15commonprivatekeyattributes.h"

#include <new>

#include "libpkcs15/asnpkcs15read.h"

ASNPkcs15CommonPrivateKeyAttributes::ASNPkcs15CommonPrivateKeyAttributes(std::uint8_t t) : ASNsequenceF(t) {}

ASNPkcs15CommonPrivateKeyAttributes::~ASNPkcs15CommonPrivateKeyAttributes() = default;

void ASNPkcs15CommonPrivateKeyAttributes::clear() {
    subjectName.clear();
    rawSubjectName.clear();
    keyIdentifiers.clear();
    pkcs15asn::setExplicitForm(keyIdentifiers, false);
    wasSubjectName = false;
    wasRawSubjectName = false;
    wasKeyIdentifiers = false;
}

ASNobject *ASNPkcs15CommonPrivateKeyAttributes::presentName() {
    if (wasSubjectName) return &subjectName;
    if (wasRawSubjectName) return &rawSubjectName;
    return nullptr;
}

int ASNPkcs15CommonPrivateKeyAttributes::read_contents(GenericFile &in, int length) {
    wasSubjectName = false;
    wasRawSubjectName = false;
    wasKeyIdentifiers = false;
    pkcs15asn::setExplicitForm(keyIdentifiers, false);
    int consumed = 0;
    for (int count = 0; consumed < length && count < 2; ++count) {
        ASNany element;
        const int n = pkcs15asn::readElement(in, length - consumed, flags, element);
        if (n <= 0) return n;
        if (element.tag == 0x30) {
            if (presentName() || wasKeyIdentifiers) return 0;
            const int r = subjectName.readFromAny(element);
            if (r < 0) return r;
            if (r == 1) {
                wasSubjectName = true;
            } else {
                subjectName.clear();
                try {
                    rawSubjectName.copyFrom(element);
                } catch (const std::bad_alloc &) {
                    return EASN_MEM;
                }
                wasRawSubjectName = true;
            }
        } else if ((element.tag & ~0x20) == 0x80) {
            if (wasKeyIdentifiers) return 0;
            const int r = pkcs15asn::takeEitherForm(keyIdentifiers, element);
            wasKeyIdentifiers = true;
            if (r != 1) return r;
        } else {
            return 0;
        }
        consumed += n;
    }
    return consumed == length ? 1 : 0;
}

int ASNPkcs15CommonPrivateKeyAttributes::write_contents(GenericFile &out) {
    if (ASNobject *name = presentName()) {
        const int r = name->write(out);
        if (r <= 0) return r;
    }
    if (wasKeyIdentifiers) {
        const int r = keyIdentifiers.write(out);
        if (r <= 0) return r;
    }
    return 1;
}

int ASNPkcs15CommonPrivateKeyAttributes::lenOfBody() {
    ASNobject *name = presentName();
    return (name ? name->encodedLength() : 0) + (wasKeyIdentifiers ? keyIdentifiers.encodedLength() : 0);
}

void ASNPkcs15CommonPrivateKeyAttributes::hashContents(LaHash *hash) {
    if (ASNobject *name = presentName()) name->hashEncoding(hash);
    if (wasKeyIdentifiers) keyIdentifiers.hashEncoding(hash);
}
