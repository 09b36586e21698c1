/*
 * Encodes, decodes and compares elliptic curve parameters, and turns an explicit description into
 * a library key domain. Decoding a specified domain reads the members, then buildPrimeDomain or
 * buildBinaryDomain sets the curve and calls setDomainPoints for the generator and orders. On
 * success keyDomain points to a domain this object owns, and curve lookups start from it. In the
 * other direction, setFromKeyDomain writes a library domain into the members and builds again from
 * them. ECDomainParameters chooses between a specified domain, a curve name and an implicit form,
 * and answers by the chosen object.
 */
#include "libx509/ecparams.h"

#include <climits>
#include <memory>
#include <new>
#include <vector>

#include "labasic/laexception.h"
#include "libasn/asnoids.h"
#include "libx509/intrun.h"
#include "libx509/stdcurves.h"
#include "libx509/stdcurves_normalbasis.h"

namespace {

// Largest field of an explicit description (the largest standard curves
// have 521 and 571 bits): a larger one is refused before any arithmetic.
constexpr unsigned int kMaxExplicitFieldBits = 1024;

// Reads `count` members in order; the octets used, or the first result of 0 or below.
int readInOrder(GenericFile &in, int length, ASNobject *const *members, int count) {
    // Each member is offered what the earlier ones left over. With length 20 and members of 3, 10
    // and 7 octets, the limits are 20, 17 and 7 and the result is 20. Callers compare the sum with
    // length to refuse trailing octets.
    int used = 0;
    for (int i = 0; i < count; ++i) {
        const int r = members[i]->read(in, length - used, 0);
        if (r <= 0) return r;
        used += r;
    }
    return used;
}

int writeInOrder(GenericFile &out, ASNobject *const *members, int count) {
    for (int i = 0; i < count; ++i) {
        const int r = members[i]->write(out);
        if (r <= 0) return r;
    }
    return 1;
}

int lengthInOrder(ASNobject *const *members, int count) {
    int total = 0;
    for (int i = 0; i < count; ++i) total += members[i]->encodedLength();
    return total;
}

void hashInOrder(LaHash *hash, ASNobject *const *members, int count) {
    for (int i = 0; i < count; ++i) members[i]->hashEncoding(hash);
}

// Compares values, not encodings: 00 05 and 05 are equal because magnitudes drop leading zeros.
bool numericallyEqual(ASNinteger &x, ASNinteger &y) {
    const IntegerMagnitude a = integerMagnitude(x), b = integerMagnitude(y);
    if (a.length != b.length) return false;
    for (unsigned int i = 0; i < a.length; ++i)
        if (a.data[i] != b.data[i]) return false;
    return true;
}

// A non-negative INTEGER that fits an int.
bool intOf(ASNinteger &value, unsigned int &out) {
    // A set top bit means a negative INTEGER, so 80 is refused while 00 80 is read as 128.
    if (value.length <= 0 || (value.valueData()[0] & 0x80) != 0) return false;
    if (value.significantLength() > 4) return false;
    const std::uint64_t v = value.toUint64();
    // Four significant octets can still exceed an int: 00 80 00 00 00 is 2^31 and is refused here.
    if (v > static_cast<std::uint64_t>(INT_MAX)) return false;
    out = static_cast<unsigned int>(v);
    return true;
}

int exactBitLength(ASNoctstr &value) {
    const IntegerMagnitude m = integerMagnitude(value);
    if (m.length == 0) return 0;
    int bits = static_cast<int>(m.length) * 8;
    // The loop ends because a magnitude starts with a nonzero octet. For 01 FF it starts at 16 and
    // takes off 7, giving 9.
    for (std::uint8_t top = m.data[0]; (top & 0x80) == 0; top = static_cast<std::uint8_t>(top << 1)) --bits;
    return bits;
}

// The order n of a curve over a field of q elements (q of `qBits` bits) is
// at most q + 1 + 2 sqrt(q) < 4q: a wider one is refused before its costly
// checks.
bool orderFitsField(ASNinteger &order, unsigned int qBits) {
    // A 256-bit prime accepts an order of up to 257 bits.
    return static_cast<unsigned int>(exactBitLength(order)) <= qBits + 1;
}

// Decode result of the field parameters as a build result: 0 decoded, 1 memory, 2 not possible.
int decodeResult(int r) {
    // EASN_FILE shares result 1 with EASN_MEM, so only other failures count against the parameters
    // themselves.
    if (r == 1) return 0;
    return r == EASN_FILE || r == EASN_MEM ? 1 : 2;
}

unsigned int len32(int n) { return static_cast<unsigned int>(n); }

// Getter output as octets; empty when the value is absent.
template <class Getter>
std::vector<std::uint8_t> octetsFrom(Getter get) {
    // Cut to the count the getter returns.
    std::vector<std::uint8_t> buffer(2048);
    buffer.resize(get(buffer.data(), static_cast<unsigned int>(buffer.size())));
    return buffer;
}

bool setMagnitude(ASNinteger &target, const std::vector<std::uint8_t> &octets) {
    // An empty vector is refused so that a missing value is not stored as a number;
    // setFromKeyDomain uses this result as cofactorPresent.
    return !octets.empty() && target.setUnsigned(octets.data(), static_cast<int>(octets.size())) > 0;
}

}  // namespace

// ---- ECCurve ----

ECCurve::ECCurve(std::uint8_t t) : ASNsequenceF(t) {}

void ECCurve::clear() {
    a.clear();
    b.clear();
    seed.clear();
    seedPresent = false;
}

int ECCurve::read_contents(GenericFile &in, int length) {
    clear();
    ASNobject *const members[2] = {&a, &b};
    int used = readInOrder(in, length, members, 2);
    if (used <= 0) return used;
    // Octets left after a and b can only be the seed. The flag is raised after a successful read,
    // because writing, length and hashing choose their member count by it.
    if (used < length) {
        const int r = seed.read(in, length - used, 0);
        if (r <= 0) return r;
        used += r;
        seedPresent = true;
    }
    return used == length ? 1 : 0;
}

int ECCurve::write_contents(GenericFile &out) {
    ASNobject *const members[3] = {&a, &b, &seed};
    return writeInOrder(out, members, seedPresent ? 3 : 2);
}

int ECCurve::lenOfBody() {
    ASNobject *const members[3] = {&a, &b, &seed};
    // Must count the same members as write_contents, or the encoded length would not match the
    // body.
    return lengthInOrder(members, seedPresent ? 3 : 2);
}

void ECCurve::hashContents(LaHash *hash) {
    ASNobject *const members[3] = {&a, &b, &seed};
    hashInOrder(hash, members, seedPresent ? 3 : 2);
}

bool ECCurve::equals(ECCurve &other) {
    // Presence is part of equality: a curve with a seed differs from the same curve without one.
    if (!a.equals(other.a) || !b.equals(other.b) || seedPresent != other.seedPresent) return false;
    return !seedPresent || seed.equals(other.seed);
}

// ---- ECE2NFileldParameters, ECE2NFileld ----

ECE2NFileldParameters::ECE2NFileldParameters(std::uint8_t t) : ASNchoice(0), pentanomial(0x30) { chooseByTag(t); }

ECE2NFileld::ECE2NFileld(std::uint8_t t) : ASNsequenceF(t) {}

void ECE2NFileld::clear() {
    for (ASNobject *member : members) member->clear();
}

int ECE2NFileld::read_contents(GenericFile &in, int length) {
    clear();
    const int used = readInOrder(in, length, members, 3);
    if (used <= 0) return used;
    return used == length ? 1 : 0;
}

int ECE2NFileld::write_contents(GenericFile &out) { return writeInOrder(out, members, 3); }
int ECE2NFileld::lenOfBody() { return lengthInOrder(members, 3); }
void ECE2NFileld::hashContents(LaHash *hash) { hashInOrder(hash, members, 3); }

// ---- ECFieldId ----

ECFieldId::ECFieldId(std::uint8_t t) : ASNsequenceF(t) {}

void ECFieldId::clear() {
    fieldType.clear();
    parameters.clear();
}

int ECFieldId::read_contents(GenericFile &in, int length) {
    clear();
    // The meaning of parameters depends on fieldType, so it is kept as a generic element and
    // decoded later by the build functions.
    ASNobject *const members[2] = {&fieldType, &parameters};
    const int used = readInOrder(in, length, members, 2);
    if (used <= 0) return used;
    return used == length ? 1 : 0;
}

int ECFieldId::write_contents(GenericFile &out) {
    ASNobject *const members[2] = {&fieldType, &parameters};
    return writeInOrder(out, members, 2);
}

int ECFieldId::lenOfBody() { return fieldType.encodedLength() + parameters.encodedLength(); }

void ECFieldId::hashContents(LaHash *hash) {
    fieldType.hashEncoding(hash);
    parameters.hashEncoding(hash);
}

// ---- ECSpecifiedDomain ----

ECSpecifiedDomain::ECSpecifiedDomain(std::uint8_t t) : ASNsequenceF(t) {}

void ECSpecifiedDomain::clear() {
    for (ASNobject *member : required) member->clear();
    cofactor.clear();
    hash.clear();
    cofactorPresent = false;
    hashPresent = false;
}

void ECSpecifiedDomain::assign(ECSpecifiedDomain &other) {
    std::vector<std::uint8_t> encoding;
    // Copying by encoding and decoding again gives this object a key domain of its own instead of
    // a pointer into the other.
    if (other.encode(encoding) <= 0) throw std::bad_alloc();
    const int r = readFrom(encoding, 0);
    if (r > 0) return;
    if (r == EASN_MEM || fieldID.fieldType == oids::prime_field ||
        fieldID.fieldType == oids::characteristic_two_field)
        throw std::bad_alloc();
    // For a field type that is neither prime nor binary, read_contents gives 0 after decoding the
    // members, so the copy keeps its values but has no key domain.
    keyDomain = nullptr;
}

int ECSpecifiedDomain::read_contents(GenericFile &in, int length) {
    clear();
    int used = readInOrder(in, length, required, 5);
    if (used <= 0) return used;
    while (used < length) {
        // Read as ASNany first so that the tag decides which optional element this is. The two
        // flags force the order cofactor, then hash, with each at most once: an INTEGER after the
        // hash, or a second SEQUENCE, gives 0.
        ASNany element(TAG_ANY);
        const int r = element.read(in, length - used, 0);
        if (r <= 0) return r;
        used += r;
        ASNobject *target = nullptr;
        bool *present = nullptr;
        if (element.tag == 0x02 && !cofactorPresent && !hashPresent) {
            target = &cofactor;
            present = &cofactorPresent;
        } else if (element.tag == TAG_SEQUENCE && !hashPresent) {
            target = &hash;
            present = &hashPresent;
        } else {
            return 0;
        }
        const int decoded = target->decodeFromAny(element);
        if (decoded != 1) return decoded;
        *present = true;
    }
    int built = 0;
    if (fieldID.fieldType == oids::prime_field)
        built = buildPrimeDomain();
    else if (fieldID.fieldType == oids::characteristic_two_field)
        built = buildBinaryDomain();
    else
        return 0;
    // Kept apart from 0 so that a caller can tell a memory failure from a description that was
    // refused.
    if (built == 1) return EASN_MEM;
    if (built == 2) return 0;
    return used == length ? 1 : 0;
}

int ECSpecifiedDomain::write_contents(GenericFile &out) {
    // Each step runs only while r is positive, so the result of the first failing write is
    // returned.
    int r = writeInOrder(out, required, 5);
    if (r > 0 && cofactorPresent) r = cofactor.write(out);
    if (r > 0 && hashPresent) r = hash.write(out);
    return r;
}

int ECSpecifiedDomain::lenOfBody() {
    return lengthInOrder(required, 5) + (cofactorPresent ? cofactor.encodedLength() : 0) +
           (hashPresent ? hash.encodedLength() : 0);
}

void ECSpecifiedDomain::hashContents(LaHash *h) {
    hashInOrder(h, required, 5);
    if (cofactorPresent) cofactor.hashEncoding(h);
    if (hashPresent) hash.hashEncoding(h);
}

int ECSpecifiedDomain::buildKeyDomain() {
    // Used after the members were set directly, as setFromKeyDomain does. 0 means built, 1 memory,
    // 2 not possible.
    if (fieldID.fieldType == oids::prime_field) return buildPrimeDomain();
    if (fieldID.fieldType == oids::characteristic_two_field) return buildBinaryDomain();
    keyDomain = nullptr;
    return 2;
}

bool ECSpecifiedDomain::setDomainPoints(LaGeneralDsaKeyDomain &domain) {
    // The curve must already be set in domain, because the generator is tested against its group
    // next.
    domain.setGen(base.valueData(), len32(base.length));
    if (!domain.getGroup()->isElement(domain.getGen())) return false;
    const IntegerMagnitude n = integerMagnitude(order);
    domain.setOrder(n.data, n.length);
    // Becomes n times the cofactor: n = 7 and h = 4 give 28. Without a cofactor it stays n.
    LaN groupOrder(n.data, n.length, 0);
    if (cofactorPresent) {
        const IntegerMagnitude h = integerMagnitude(cofactor);
        domain.setCofactor(h.data, h.length);
        groupOrder *= LaN(h.data, h.length, 0);
    }
    // Sized from the product, since the cofactor can add octets: 251 * 8 = 2008 needs two.
    std::vector<LaOctet> groupOctets(groupOrder.getOctetLen());
    if (groupOctets.empty()) return false;
    groupOrder.getOctets(groupOctets.data(), len32(static_cast<int>(groupOctets.size())));
    domain.setGroupOrder(groupOctets.data(), len32(static_cast<int>(groupOctets.size())));
    // A domain that matches a standard curve is marked valid directly; only the others go through
    // validate().
    if (nextStandardCurveIndex(domain, -1) >= 0) {
        domain.markValid();
        return true;
    }
    return domain.validate();  // keys bind only to a checked domain
}

// Runs a domain setup, mapping the crypto library's exceptions to build results.
template <class Setup>
static int runSetup(Setup setup) {
    // Handlers are tried in order, so the memory ones stand before the general LaException.
    // Otherwise a lack of memory could be reported as 2, a verdict on the curve.
    try {
        return setup();
    } catch (const LaMemException &) {
        return 1;
    } catch (const std::bad_alloc &) {
        return 1;
    } catch (const LaException &) {
        return 2;
    }
}

int ECSpecifiedDomain::buildPrimeDomain() {
    ASNinteger p;
    // For a prime field the parameters element is a single INTEGER, p.
    const int decoded = decodeResult(p.decodeFromAny(fieldID.parameters));
    int result = decoded;
    if (decoded == 0) {
        result = runSetup([&] {
            const auto pBits = static_cast<unsigned int>(exactBitLength(p));
            if (pBits > kMaxExplicitFieldBits || !orderFitsField(order, pBits)) return 2;
            const IntegerMagnitude pm = integerMagnitude(p);
            // Created on first use and kept; later builds set the curve in the same object again.
            if (!primeDomain) primeDomain = std::make_unique<LaEpDsaKeyDomain>();
            primeDomain->setCurve(curve.a.valueData(), len32(curve.a.length), curve.b.valueData(),
                                 len32(curve.b.length), pm.data, pm.length);
            return setDomainPoints(*primeDomain) ? 0 : 2;
        });
    }
    // A plain pointer into primeDomain, which keeps ownership, so it must not be used after this
    // object is gone.
    if (result == 0) keyDomain = primeDomain.get();
    if (result == 2) keyDomain = nullptr;
    return result;
}

int ECSpecifiedDomain::buildBinaryDomain() {
    ECE2NFileld field;
    const int decoded = decodeResult(field.decodeFromAny(fieldID.parameters));
    int result = decoded;
    if (decoded == 0) {
        result = runSetup([&] {
            // For m = 163 the field has 2^163 elements, a 164-bit number, so an order of up to 165
            // bits passes. k1 to k3 are the middle exponents of the reduction polynomial.
            unsigned int m = 0, k1 = 0, k2 = 0, k3 = 0;
            // q = 2^m has m + 1 bits.
            if (!intOf(field.m, m) || m > kMaxExplicitFieldBits || !orderFitsField(order, m + 1)) return 2;
            if (!binaryDomain) binaryDomain = std::make_unique<LaE2nDsaKeyDomain>();
            // The basis identifier and the decoded alternative must agree: tpBasis with a
            // pentanomial gives 2. A normal basis gives 2 as well, so such a curve gets no key
            // domain.
            ASNobject *chosen = field.parameters.m_chosenObject;
            if (field.basis == oids::tpBasis && chosen == &field.parameters.trinomial) {
                if (!intOf(field.parameters.trinomial, k1)) return 2;
                binaryDomain->setCurveTrinomial(curve.a.valueData(), len32(curve.a.length), curve.b.valueData(),
                                               len32(curve.b.length), m, k1);
            } else if (field.basis == oids::ppBasis && chosen == &field.parameters.pentanomial) {
                ECBasisPentanomial &penta = field.parameters.pentanomial;
                if (!intOf(penta.k1, k1) || !intOf(penta.k2, k2) || !intOf(penta.k3, k3)) return 2;
                binaryDomain->setCurvePentanomial(curve.a.valueData(), len32(curve.a.length), curve.b.valueData(),
                                                 len32(curve.b.length), m, k1, k2, k3);
            } else {
                return 2;
            }
            return setDomainPoints(*binaryDomain) ? 0 : 2;
        });
    }
    if (result == 0) keyDomain = binaryDomain.get();
    if (result == 2) keyDomain = nullptr;
    return result;
}

bool ECSpecifiedDomain::setPrimeField(LaEpDsaKeyDomain &domain) {
    fieldID.fieldType = oids::prime_field;
    const auto p = octetsFrom([&](LaOctet *o, unsigned int n) { return domain.getP(o, n); });
    // p is wrapped as an INTEGER and stored as the generic parameters element, the form
    // buildPrimeDomain decodes.
    ASNinteger value;
    if (!setMagnitude(value, p)) return false;
    fieldID.parameters.setFromObject(value);
    const auto a = octetsFrom([&](LaOctet *o, unsigned int n) { return domain.getA(o, n); });
    const auto b = octetsFrom([&](LaOctet *o, unsigned int n) { return domain.getB(o, n); });
    if (a.empty() || b.empty()) return false;
    return curve.a.setValue(a.data(), static_cast<int>(a.size())) > 0 &&
           curve.b.setValue(b.data(), static_cast<int>(b.size())) > 0;
}

bool ECSpecifiedDomain::setBinaryField(LaE2nDsaKeyDomain &domain) {
    fieldID.fieldType = oids::characteristic_two_field;
    ECE2NFileld field;
    unsigned int m = 0, k1 = 0, k2 = 0, k3 = 0;
    switch (domain.getBasisType()) {
        // The normal basis has no exponents to store; the polynomial is fetched only because the
        // same call delivers m.
        case 0:
            {
                LaOctet polynomial[2048];
                domain.getPolynomial(m, polynomial, sizeof polynomial);
            }
            field.basis = oids::gnBasis;
            field.parameters.setChosen(&field.parameters.normal);
            break;
        // Types 3 and 5 match the number of terms in the reduction polynomial: x^m + x^k1 + 1 has
        // three.
        case 3:
            domain.getTrinomial(m, k1);
            field.basis = oids::tpBasis;
            field.parameters.trinomial.setUint64(k1);
            field.parameters.setChosen(&field.parameters.trinomial);
            break;
        case 5:
            domain.getPentanomial(m, k1, k2, k3);
            field.basis = oids::ppBasis;
            field.parameters.pentanomial.k1.setUint64(k1);
            field.parameters.pentanomial.k2.setUint64(k2);
            field.parameters.pentanomial.k3.setUint64(k3);
            field.parameters.setChosen(&field.parameters.pentanomial);
            break;
        default:
            return false;
    }
    // Shared by the three cases, and set before the next line encodes field into fieldID.
    field.m.setUint64(m);
    fieldID.parameters.setFromObject(field);
    const auto a = octetsFrom([&](LaOctet *o, unsigned int n) { return domain.getA(o, n); });
    const auto b = octetsFrom([&](LaOctet *o, unsigned int n) { return domain.getB(o, n); });
    if (a.empty() || b.empty()) return false;
    return curve.a.setValue(a.data(), static_cast<int>(a.size())) > 0 &&
           curve.b.setValue(b.data(), static_cast<int>(b.size())) > 0;
}

bool ECSpecifiedDomain::setFromKeyDomain(LaGeneralDsaKeyDomain &domain) {
    try {
        const int kind = domain.getType();
        // The casts below are unchecked and rely on this test.
        if (kind != LA_DOMAIN_EP_DSA && kind != LA_DOMAIN_E2N_DSA) return false;
        version.setUint64(1);
        const bool fieldSet = kind == LA_DOMAIN_EP_DSA ? setPrimeField(static_cast<LaEpDsaKeyDomain &>(domain))
                                                       : setBinaryField(static_cast<LaE2nDsaKeyDomain &>(domain));
        if (!fieldSet) return false;
        // A seed left from an earlier curve must not stay with the new one.
        curve.seed.clear();
        curve.seedPresent = false;
        const auto g = octetsFrom([&](LaOctet *o, unsigned int n) { return domain.getGen(o, n); });
        const auto n = octetsFrom([&](LaOctet *o, unsigned int len) { return domain.getOrder(o, len); });
        if (g.empty() || base.setValue(g.data(), static_cast<int>(g.size())) <= 0) return false;
        if (!setMagnitude(order, n)) return false;
        const auto h = octetsFrom([&](LaOctet *o, unsigned int len) { return domain.getCofactor(o, len); });
        // An absent cofactor gives an empty vector, which turns the flag off instead of failing.
        cofactorPresent = setMagnitude(cofactor, h);
        // Builds this object's own domain from the values just written, so keyDomain does not
        // point to the caller's. A normal basis domain ends with false here, although the members
        // are already filled.
        return buildKeyDomain() == 0;
    } catch (const LaException &) {
        return false;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

bool ECSpecifiedDomain::equals(ECSpecifiedDomain &other) {
    if (!numericallyEqual(version, other.version)) return false;
    if (fieldID.fieldType != other.fieldID.fieldType || !fieldID.parameters.equals(other.fieldID.parameters))
        return false;
    if (!curve.equals(other.curve)) return false;
    if (!ecPointsEqual(base.valueData(), base.length, other.base.valueData(), other.base.length)) return false;
    if (!numericallyEqual(order, other.order)) return false;
    // The cofactor is optional, so one given on a single side does not make the domains differ.
    // The hash element takes no part in the comparison.
    return !cofactorPresent || !other.cofactorPresent || numericallyEqual(cofactor, other.cofactor);
}

int ECSpecifiedDomain::getFieldBits() {
    // A binary field answers with m, not the m + 1 bits of 2^m. When the field gives no answer,
    // the order's bit length and then the size of the base point stand in.
    if (fieldID.fieldType == oids::characteristic_two_field) {
        ECE2NFileld field;
        unsigned int m = 0;
        if (field.decodeFromAny(fieldID.parameters) == 1 && intOf(field.m, m)) return static_cast<int>(m);
    } else if (fieldID.fieldType == oids::prime_field) {
        ASNinteger p;
        if (p.decodeFromAny(fieldID.parameters) == 1) {
            const int bits = exactBitLength(p);
            if (bits > 0) return bits;
        }
    }
    const int orderBits = exactBitLength(order);
    if (orderBits > 0) return orderBits;
    if (base.length == 0) return 0;
    const int b = base.length;
    const std::uint8_t c = base.valueData()[0];
    // One format octet and two coordinates: 65 octets give 4 * 65 - 4 = 256. Whole octets are
    // counted, so 133 octets for a 521-bit field give 528.
    if (c & 0x04) return 4 * b - 4;
    // The mask lets 02, 03, 0A and 0B through, which carry one coordinate: 33 octets give 8 * 33 -
    // 8 = 256. 06 and 07 would pass it too but were handled above.
    if (c == 1 || (c & 0xF2) == 2) return 8 * b - 8;
    return 0;
}

const StandardCurve *ECSpecifiedDomain::findStandardCurve() {
    if (keyDomain != nullptr) return findStandardCurveByDomain(*keyDomain, -1);
    // With no key domain here, a temporary object is decoded from this one's encoding, so the
    // build happens there and this object stays unchanged.
    ECSpecifiedDomain built;
    std::vector<std::uint8_t> encoding;
    if ((fieldID.fieldType == oids::prime_field || fieldID.fieldType == oids::characteristic_two_field) &&
        encode(encoding) > 0 && built.readFrom(encoding, 0) > 0 && built.keyDomain != nullptr)
        return findStandardCurveByDomain(*built.keyDomain, -1);
    // Compares the members themselves, since a normal basis never yields a key domain.
    return findNormalBasisCurve(*this);
}

const ASNobjectId *ECSpecifiedDomain::getNamedCurve() {
    const StandardCurve *curve = findStandardCurve();
    return curve != nullptr ? curve->oid : nullptr;
}

bool ECSpecifiedDomain::setFromNamedCurve(const ASNobjectId &oid) {
    // The leading :: is needed because the member function of the same name hides the lookup by
    // identifier.
    const StandardCurve *curve = ::findStandardCurve(oid);
    if (curve == nullptr) return false;
    // The key domain is fetched and converted only when this direct way returns false.
    if (specifiedDomainOfStandardCurve(curve->index, *this)) return true;
    LaGeneralDsaKeyDomain *domain = getStandardKeyDomain(curve->index);
    return domain != nullptr && setFromKeyDomain(*domain);
}

// ---- point equality ----

namespace {

bool sameOctets(const std::uint8_t *p, const std::uint8_t *q, int n) {
    for (int i = 0; i < n; ++i)
        if (p[i] != q[i]) return false;
    return true;
}

// 10 and 11 are 2 and 3 with the 08 bit added.
bool inFormats(int f) { return f == 1 || f == 2 || f == 3 || f == 10 || f == 11; }

// A point seen as its format octet and x part (uncompressed and hybrid forms reduced to x).
struct PointX {
    int format;
    const std::uint8_t *x;
    int xLength;
};

PointX reduced(const std::uint8_t *p, int length) {
    // The 04 bit marks a form that also carries y, so its length must be odd: a format octet and
    // two equal halves. A 65-octet point starting with 07 becomes format 3 with 32 octets of x.
    if ((p[0] & 0x04) && (length & 1)) {
        const int format = p[0] & 0xFB;
        return {format == 0 ? 2 : format, p + 1, (length - 1) / 2};
    }
    return {p[0], p + 1, length - 1};
}

}  // namespace

bool ecPointsEqual(const std::uint8_t *p, int a, const std::uint8_t *q, int b) {
    // An empty point equals only another empty one. Returning here also ensures that p[0] and q[0]
    // exist below.
    if (a == 0 || b == 0) return a == 0 && b == 0;
    const std::uint8_t c = p[0], d = q[0];
    if (c != 0 && d != 0) {
        if ((c & 0x04) && (d & 0x04)) {
            if (a != b) return false;
            // With both coordinates present the format octet adds nothing, so the 04 and 07 forms
            // of the same x and y are equal.
            return (a & 1) == 0 ? sameOctets(p, q, a) : sameOctets(p + 1, q + 1, a - 1);
        }
        const PointX x = reduced(p, a), y = reduced(q, b);
        if (inFormats(x.format) && inFormats(y.format)) {
            if (x.xLength != y.xLength) return false;
            // Format 1 says nothing about y, so x alone decides.
            if (x.format == 1 || y.format == 1) return sameOctets(x.x, y.x, x.xLength);
            // Masking with 0A puts 2 and 3 in one class and 10 and 11 in another; inside a class
            // the low bit must agree as well. A mixed pair such as 2 and 10 goes on to the plain
            // comparison at the end.
            if ((x.format & 0x0A) == (y.format & 0x0A))
                return (x.format & 0x01) == (y.format & 0x01) && sameOctets(x.x, y.x, x.xLength);
        }
    } else if (a == 1 && b == 1 && c == d) {
        return true;  // both the point at infinity (a single zero octet)
    }
    return a == b && sameOctets(p, q, a);
}

// ---- ECDomainParameters ----

ECDomainParameters::ECDomainParameters(std::uint8_t t) : ASNchoice(0) { chooseByTag(t); }

void ECDomainParameters::assign(ECDomainParameters &other) {
    // The chosen pointer refers to a member of its own object, so the matching member here is
    // chosen instead of copying the pointer.
    if (other.m_chosenObject == &other.specified) {
        specified.assign(other.specified);
        setChosen(&specified);
    } else if (other.m_chosenObject == &other.namedCurve) {
        namedCurve = other.namedCurve;
        setChosen(&namedCurve);
    } else if (other.m_chosenObject == &other.implicitlyCA) {
        setChosen(&implicitlyCA);
    } else {
        m_chosenObject = nullptr;
    }
}

int ECDomainParameters::getParametersType() {
    if (!m_chosenObject) return 0;
    // 1 is a specified domain, 2 a named curve and 3 the implicit form, an ASN.1 NULL with tag 05.
    switch (m_chosenObject->tag) {
        case TAG_SEQUENCE: return 1;
        case TAG_OBJECT_ID: return 2;
        case 0x05: return 3;
        default: return 0;
    }
}

LaGeneralDsaKeyDomain *ECDomainParameters::getKeyDomain() {
    // Null when no domain was built. The pointer belongs to specified, so the caller must not
    // delete it.
    if (m_chosenObject == &specified) return specified.keyDomain;
    return m_chosenObject == &namedCurve ? getNamedCurveKeyDomain(namedCurve) : nullptr;
}

int ECDomainParameters::getFieldBits() {
    if (m_chosenObject == &specified) return specified.getFieldBits();
    // The implicit form names no curve to measure and gives 0.
    return m_chosenObject == &namedCurve ? getStandardCurveFieldBits(findStandardCurve(namedCurve)) : 0;
}
