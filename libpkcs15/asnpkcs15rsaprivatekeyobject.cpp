#include "libpkcs15/asnpkcs15rsaprivatekeyobject.h"

#include <new>

#include "libpkcs15/asnpkcs15read.h"
#include "libx509/rsaprvkey.h"

ASNPkcs15RSAPrivateKeyObject::ASNPkcs15RSAPrivateKeyObject(std::uint8_t t) : ASNsequenceF(t) {}

ASNPkcs15RSAPrivateKeyObject::~ASNPkcs15RSAPrivateKeyObject() = default;

void ASNPkcs15RSAPrivateKeyObject::clear() {
    for (int i = 0; i < kFieldCount; ++i) {
        fields[i]->clear();
        *present[i] = false;
    }
}

int ASNPkcs15RSAPrivateKeyObject::read_contents(GenericFile &in, int length) {
    for (bool *flag : present) *flag = false;
    int consumed = 0;
    for (int count = 0; consumed < length && count < kFieldCount; ++count) {
        ASNany element;
        const int n = pkcs15asn::readElement(in, length - consumed, flags, element);
        if (n <= 0) return n;
        const int index = (element.tag & ~0x20) - 0x80;
        if (index < 0 || index >= kFieldCount) return 0;
        // In order, each at most once.
        for (int later = index; later < kFieldCount; ++later)
            if (*present[later]) return 0;
        const int r = fields[index]->readFromAny(element);
        if (r != 1) return r;
        *present[index] = true;
        consumed += n;
    }
    return consumed == length ? 1 : 0;
}

int ASNPkcs15RSAPrivateKeyObject::write_contents(GenericFile &out) {
    for (int i = 0; i < kFieldCount; ++i) {
        if (!*present[i]) continue;
        const int r = fields[i]->write(out);
        if (r < 1) return r;
    }
    return 1;
}

int ASNPkcs15RSAPrivateKeyObject::lenOfBody() {
    int total = 0;
    for (int i = 0; i < kFieldCount; ++i)
        if (*present[i]) total += fields[i]->encodedLength();
    return total;
}

void ASNPkcs15RSAPrivateKeyObject::hashContents(LaHash *hash) {
    for (int i = 0; i < kFieldCount; ++i)
        if (*present[i]) fields[i]->hashEncoding(hash);
}

void ASNPkcs15RSAPrivateKeyObject::set(const std::uint8_t *n, int nLength, const std::uint8_t *e, int eLength,
                                       const std::uint8_t *d, int dLength, const std::uint8_t *p, int pLength,
                                       const std::uint8_t *q, int qLength, const std::uint8_t *dp, int dpLength,
                                       const std::uint8_t *dq, int dqLength, const std::uint8_t *qInv,
                                       int qInvLength) {
    const std::uint8_t *values[kFieldCount] = {n, e, d, p, q, dp, dq, qInv};
    const int lengths[kFieldCount] = {nLength, eLength, dLength, pLength, qLength, dpLength, dqLength, qInvLength};
    for (int i = 0; i < kFieldCount; ++i) {
        *present[i] = values[i] && lengths[i] > 0 && fields[i]->setUnsigned(values[i], lengths[i]) == 1;
        if (!*present[i]) fields[i]->clear();
    }
}

bool ASNPkcs15RSAPrivateKeyObject::toRSAPrivateKey(RSAPrivateKey &key) {
    for (bool *flag : present)
        if (!*flag) return false;
    ASNinteger *targets[kFieldCount] = {&key.modulus, &key.publicExponent, &key.privateExponent, &key.prime1,
                                        &key.prime2,  &key.exponent1,      &key.exponent2,       &key.coefficient};
    try {
        for (int i = 0; i < kFieldCount; ++i) targets[i]->copyFrom(*fields[i]);
    } catch (const std::bad_alloc &) {
        return false;
    }
    key.loaded = false;
    return true;
}
