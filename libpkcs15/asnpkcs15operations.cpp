#include "libpkcs15/asnpkcs15operations.h"

ASNPkcs15Operations::ASNPkcs15Operations(std::uint8_t t, unsigned bits) : ASNbitstr(t) {
    if (bits) setFromUint(bits);
}

ASNPkcs15Operations::~ASNPkcs15Operations() = default;

ASNPkcs15Operations &ASNPkcs15Operations::operator=(unsigned bits) {
    setFromUint(bits);
    return *this;
}

unsigned ASNPkcs15Operations::getValue() { return toUint(); }
