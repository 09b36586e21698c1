/*
 * Three ASN.1 sequences for Diffie-Hellman parameters are read, written, measured and hashed here,
 * and X9.42 parameters can also be built from DSA ones. Reading clears the object, then takes the
 * elements in their fixed order while counting octets, and succeeds only when the count meets the
 * announced length. Writing, lenOfBody and hashContents walk the same members in the same order
 * under the same presence flags, so a change to one of them has to be made in the others.
 */
#include "libx509/dhparams.h"

#include <vector>

#include "laalgebra/lanumbers/lazn.h"
#include "libasn/asnany.h"
#include "labasic/laexception.h"
#include "libx509/intrun.h"

namespace {

// Room for the octets of j, enough for 65536 bits.
constexpr int kMaxJOctets = 8192;

// Reads `element` with the remaining length into `used`; its result.
int readNext(ASNobject &element, GenericFile &in, int length, int &used) {
    // The element is offered only what its siblings left of the body: after 6 of 12 octets it gets
    // 6.
    const int r = element.read(in, length - used, 0);
    // Zero and negative results pass to the caller uncounted, and the readers stop on them.
    if (r > 0) used += r;
    return r;
}

}  // namespace

// ---------------------------------------------------------------- PKCS #3

Pkcs3DHParameter::Pkcs3DHParameter(std::uint8_t t) : ASNsequenceF(t) {}

void Pkcs3DHParameter::assign(Pkcs3DHParameter &other) {
    prime.copyFrom(other.prime);
    base.copyFrom(other.base);
    privateValueLengthPresent = other.privateValueLengthPresent;
    // The flag decides whether the optional value is copied; when absent, the target's old value
    // is dropped as well.
    if (privateValueLengthPresent)
        privateValueLength.copyFrom(other.privateValueLength);
    else
        privateValueLength.clear();
}

void Pkcs3DHParameter::clear() {
    prime.clear();
    base.clear();
    privateValueLength.clear();
    privateValueLengthPresent = false;
}

// Returns 1 for success, otherwise 0 or the failing element's result. After a failure the members
// read so far stay filled.
int Pkcs3DHParameter::read_contents(GenericFile &in, int length) {
    clear();
    int used = 0;
    int r = readNext(prime, in, length, used);
    if (r <= 0) return r;
    if ((r = readNext(base, in, length, used)) <= 0) return r;
    // Octets left after the two required integers can only be the optional one. With a length of
    // 12, a prime of 6 and a base of 3, the last 3 are read as privateValueLength.
    if (used < length) {
        if ((r = readNext(privateValueLength, in, length, used)) <= 0) return r;
        privateValueLengthPresent = true;
    }
    // Octets left over after the last element make the encoding fail.
    return used == length ? 1 : 0;
}

int Pkcs3DHParameter::write_contents(GenericFile &out) {
    int r = prime.write(out);
    if (r > 0) r = base.write(out);
    if (r > 0 && privateValueLengthPresent) r = privateValueLength.write(out);
    // A positive result is reduced to 1, while zero or a negative one is passed on.
    return r > 0 ? 1 : r;
}

// Must count exactly what write_contents puts out, including the same test of the flag.
int Pkcs3DHParameter::lenOfBody() {
    return prime.encodedLength() + base.encodedLength() +
           (privateValueLengthPresent ? privateValueLength.encodedLength() : 0);
}

void Pkcs3DHParameter::hashContents(LaHash *hash) {
    prime.hashEncoding(hash);
    base.hashEncoding(hash);
    if (privateValueLengthPresent) privateValueLength.hashEncoding(hash);
}

// ---------------------------------------------------------------- ValidationParms

X942ValidationParams::X942ValidationParams(std::uint8_t t) : ASNsequenceF(t) {}

void X942ValidationParams::assign(X942ValidationParams &other) {
    seed.copyFrom(other.seed);
    pgenCounter.copyFrom(other.pgenCounter);
}

void X942ValidationParams::clear() {
    seed.clear();
    pgenCounter.clear();
}

int X942ValidationParams::read_contents(GenericFile &in, int length) {
    clear();
    int used = 0;
    int r = readNext(seed, in, length, used);
    if (r <= 0) return r;
    if ((r = readNext(pgenCounter, in, length, used)) <= 0) return r;
    // Both elements are required, so anything after the counter is an error.
    return used == length ? 1 : 0;
}

int X942ValidationParams::write_contents(GenericFile &out) {
    const int r = seed.write(out);
    if (r <= 0) return r;
    const int c = pgenCounter.write(out);
    return c > 0 ? 1 : c;
}

int X942ValidationParams::lenOfBody() { return seed.encodedLength() + pgenCounter.encodedLength(); }

void X942ValidationParams::hashContents(LaHash *hash) {
    seed.hashEncoding(hash);
    pgenCounter.hashEncoding(hash);
}

// ---------------------------------------------------------------- X9.42

X942DomainParameters::X942DomainParameters(std::uint8_t t) : ASNsequenceF(t) {}

void X942DomainParameters::assign(X942DomainParameters &other) {
    // Clearing first means that absent optional members end up empty, with no value of the old
    // content left.
    clear();
    p.copyFrom(other.p);
    g.copyFrom(other.g);
    q.copyFrom(other.q);
    jPresent = other.jPresent;
    if (jPresent) j.copyFrom(other.j);
    validationParmsPresent = other.validationParmsPresent;
    if (validationParmsPresent) validationParms.assign(other.validationParms);
}

void X942DomainParameters::clear() {
    p.clear();
    g.clear();
    q.clear();
    j.clear();
    validationParms.clear();
    jPresent = false;
    validationParmsPresent = false;
}

int X942DomainParameters::read_contents(GenericFile &in, int length) {
    clear();
    int used = 0;
    // The order is p, g, q, unlike the p, q, g in which DSA parameters are usually listed.
    for (ASNinteger *value : {&p, &g, &q}) {
        const int r = readNext(*value, in, length, used);
        if (r <= 0) return r;
    }
    // Two rounds at most, one for each optional member; a third element stays unread and fails the
    // final length check.
    for (int optional = 0; optional < 2 && used < length; ++optional) {
        // The element is read under whatever tag it has, since the tag tells which optional member
        // it is.
        ASNany element(TAG_ANY);
        const int r = readNext(element, in, length, used);
        if (r <= 0) return r;
        ASNobject *member = nullptr;
        bool *present = nullptr;
        // An INTEGER is taken as j only if neither optional has been seen. So j after
        // validationParms, or a second j, is refused.
        if (element.tag == 0x02 && !jPresent && !validationParmsPresent) {
            member = &j;
            present = &jPresent;
        } else if (element.tag == 0x30 && !validationParmsPresent) {
            member = &validationParms;
            present = &validationParmsPresent;
        } else {
            return 0;
        }
        // The flag is set only after the typed member has accepted the element.
        if (member->readFromAny(element) != 1) return 0;
        *present = true;
    }
    return used == length ? 1 : 0;
}

int X942DomainParameters::write_contents(GenericFile &out) {
    int r = 1;
    for (ASNinteger *value : {&p, &g, &q})
        if ((r = value->write(out)) <= 0) return r;
    if (jPresent && (r = j.write(out)) <= 0) return r;
    if (validationParmsPresent && (r = validationParms.write(out)) <= 0) return r;
    return 1;
}

int X942DomainParameters::lenOfBody() {
    return p.encodedLength() + g.encodedLength() + q.encodedLength() + (jPresent ? j.encodedLength() : 0) +
           (validationParmsPresent ? validationParms.encodedLength() : 0);
}

void X942DomainParameters::hashContents(LaHash *hash) {
    p.hashEncoding(hash);
    g.hashEncoding(hash);
    q.hashEncoding(hash);
    if (jPresent) j.hashEncoding(hash);
    if (validationParmsPresent) validationParms.hashEncoding(hash);
}

// Counts whole octets, so the result is a multiple of 8: a significant length of 20 gives 160.
int X942DomainParameters::getQBits() { return q.significantLength() * 8; }

bool X942DomainParameters::fromDsaParameters(DSAParameters &dsa, bool computeJ) {
    // Also drops validationParms, which are not filled here.
    clear();
    p.copyFrom(dsa.p);
    q.copyFrom(dsa.q);
    g.copyFrom(dsa.g);
    if (!computeJ) return true;
    std::vector<std::uint8_t> octets(kMaxJOctets);
    unsigned int n = 0;
    try {
        const IntegerMagnitude pm = integerMagnitude(p), qm = integerMagnitude(q);
        const LaModulus modulus(LaN(pm.data, pm.length, 0), 0);
        const LaZn pMinusOne = LaZn(LaN(pm.data, pm.length, 0) - 1u, &modulus);
        // Both operands are numbers modulo p. As q divides p - 1, the quotient is the plain
        // integer (p - 1) / q: p = 23 and q = 11 give 22 / 11 = 2.
        const LaZn jValue = pMinusOne / LaZn(LaN(qm.data, qm.length, 0), &modulus);
        n = jValue.asLaN().getOctets(octets.data(), kMaxJOctets);
    } catch (const LaException &) {
        // p, q and g stay copied, but jPresent is still false, so j would not be written.
        return false;
    }
    if (n == 0 || j.setUnsigned(octets.data(), static_cast<int>(n)) <= 0) return false;
    jPresent = true;
    return true;
}
