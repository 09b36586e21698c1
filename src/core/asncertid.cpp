#include "src/core/asncertid.h"

#include "libx509/attribut.h"
#include "libx509/extmembers.h"

ASNCertificateID &ASNCertificateID::operator=(IssuerAndSerialNumber &source) {
    issuer = source.issuer;
    serialNumber.copyFrom(source.serialNumber);
    return *this;
}

bool ASNCertificateID::operator==(ASNCertificateID &other) {
    return issuer == other.issuer && serialNumber.equals(other.serialNumber);
}

void ASNCertificateID::clear() {
    issuer.clear();
    serialNumber.clear();
}

int ASNCertificateID::read_contents(GenericFile &in, int length) {
    return extmembers::readPair(in, length, issuer, serialNumber);
}

int ASNCertificateID::write_contents(GenericFile &out) { return extmembers::write(out, {&issuer, &serialNumber}); }

int ASNCertificateID::lenOfBody() { return extmembers::length({&issuer, &serialNumber}); }

void ASNCertificateID::hashContents(LaHash *hash) { extmembers::hash(hash, {&issuer, &serialNumber}); }
