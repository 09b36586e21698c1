/*
 * Reads and writes DSA signature values, derives y from x, and verifies digests against a public
 * key. DSAParameters feeds p, q and g into a library domain, DSAPublicKey adds y, and the
 * signature supplies r and s. Each verification builds its domain, key and scheme as locals, so
 * none of them is kept between calls. A domain or key that fails its checks gives result 2, while
 * other library exceptions leave as VididException.
 */
#include "libx509/dsapukey.h"

#include <new>

#include "laalgebra/lanumbers/lamodulus.h"
#include "laalgebra/lanumbers/lazn.h"
#include "laasym/ladsasig.h"
#include "laasym/lagfppublickey.h"
#include "labasic/laexception.h"
#include "lahash/lagenerichash.h"
#include "libx509/intrun.h"
#include "libutils/src/vidid.h"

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
    // Both elements must fill the body exactly: with length 70, an r of 35 octets and an s of 34
    // give 69, so the result is 0.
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

int DSAParameters::loadInto(LaDsaKeyDomain &domain) {
    const IntegerMagnitude pm = integerMagnitude(p), qm = integerMagnitude(q), gm = integerMagnitude(g);
    domain.setP(pm.data, pm.length);
    domain.setQ(qm.data, qm.length);
    domain.setG(gm.data, gm.length);
    return 1;
}

void DSAParameters::assign(DSAParameters &other) {
    for (int i = 0; i < 3; ++i) values[i].copyFrom(other.values[i]);
}

bool DSAParameters::computePublicKey(ASNinteger &x, ASNinteger &y) {
    const IntegerMagnitude pm = integerMagnitude(p), gm = integerMagnitude(g), xm = integerMagnitude(x);
    // An empty p cannot serve as a modulus.
    if (pm.length == 0) return false;
    try {
        const LaModulus modulus(pm.data, pm.length, 0, LA_MODULUS_MONTGOMERY);
        LaZn power(gm.data, gm.length, 0, &modulus);
        power ^= LaN(xm.data, xm.length, 0);
        const LaN value = power.asLaN();
        // Zero comes out when p divides g: p = 7, g = 7, x = 2 gives 49 mod 7 = 0. With p = 23, g
        // = 4, x = 3 the value is 64 mod 23 = 18, stored as one octet.
        if (value == 0u) return false;
        LaOctet octets[2048];
        const unsigned int n = value.getOctets(octets, sizeof octets);
        return n > 0 && y.setUnsigned(octets, static_cast<int>(n)) == 1;
    } catch (const LaException &) {
        return false;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

int DSAPublicKey::getKeyBits() {
    // Whole octets are counted, so a y that needs only 127 octets gives 1016, and a zero y gives
    // 8.
    const unsigned int octets = integerMagnitude(*this).length;
    return static_cast<int>(octets == 0 ? 1 : octets) * 8;
}

int DSAPublicKey::verifyDigest(const std::uint8_t *digest, int digestLength, DSAParameters &parameters,
                               DSASignature &signature) {
    try {
        LaDsaKeyDomain domain;
        parameters.loadInto(domain);
        if (!domain.validate()) return 2;
        const IntegerMagnitude y = integerMagnitude(*this);
        if (y.length == 0) return 2;
        LaDsaPublicKey key;
        key.setDomain(&domain);
        // Only a syntax complaint about y counts as a bad key here; any other LaException goes to
        // the outer handler.
        try {
            key.setY(y.data, y.length);
        } catch (const LaWrongSyntaxException &) {
            return 2;
        }
        if (!key.isValid()) return 2;
        LaDsaSig scheme;
        scheme.setPublicKey(&key);
        return scheme.verify(digest, static_cast<unsigned int>(digestLength), signature.r.valueData(),
                             static_cast<unsigned int>(signature.r.length), signature.s.valueData(),
                             static_cast<unsigned int>(signature.s.length))
                   ? 0
                   : 1;
    } catch (const LaException &e) {
        throw VididException(e.what());
    }
}

int DSAPublicKey::verifyDigest(const std::uint8_t *digest, int digestLength, int hashId,
                               DSAParameters &parameters, DSASignature &signature) {
    const int expected = digestOctetsOf(hashId);
    // An id for which digestOctetsOf gives 0 is refused too, so an empty digest cannot match it.
    if (expected == 0 || digestLength != expected) return 3;
    return verifyDigest(digest, digestLength, parameters, signature);
}
