#include <vector>

#include "laalgebra/lanumbers/lamodulus.h"
#include "laalgebra/lanumbers/lazn.h"
#include "labasic/laexception.h"
#include "libx509/intrun.h"
#include "libx509/rsaprvkey.h"

namespace {

LaN valueOf(ASNinteger &v) {
    const IntegerMagnitude m = integerMagnitude(v);
    return LaN(m.data, m.length, 0);
}

bool given(ASNinteger &v) { return integerMagnitude(v).length > 0; }

// a^-1 mod m; LaInvException when there is none.
LaN inverse(const LaN &a, const LaN &m) {
    const LaModulus modulus(m, 0);
    return (1 / LaZn(a, &modulus)).asLaN();
}

// The value's big-endian octets (zero is one zero octet).
std::vector<std::uint8_t> octetsOf(const LaN &v) {
    std::vector<std::uint8_t> out(v.getOctetLen() == 0 ? 1 : v.getOctetLen(), 0);
    if (v.getOctetLen() > 0) v.getOctets(out.data(), static_cast<unsigned int>(out.size()));
    return out;
}

struct Derived {
    ASNinteger *target;
    std::vector<std::uint8_t> octets;
};

}  // namespace

bool RSAPrivateKey::completeComponents() {
    const bool hasN = given(modulus), hasE = given(publicExponent), hasD = given(privateExponent);
    const bool hasP = given(prime1), hasQ = given(prime2), hasQinv = given(coefficient);
    std::vector<Derived> results;
    try {
        LaN n = valueOf(modulus), e = valueOf(publicExponent), d = valueOf(privateExponent);
        LaN p = valueOf(prime1), q = valueOf(prime2), qinv = valueOf(coefficient);
        if (hasN) {
            if (!hasP && !hasQ) return false;
            if (!hasP) p = n / q;
            if (!hasQ) q = n / p;
            if (!hasQinv) qinv = inverse(q, p);
        } else {
            if (!hasP) return false;
            if (!hasQ) {
                if (!hasQinv) return false;
                q = inverse(qinv, p);
            }
            if (!hasQinv) qinv = inverse(q, p);
            n = p * q;
        }
        if (!hasE || !hasD) {
            if (!hasE && !hasD) return false;
            const LaN phi = (p - 1u) * (q - 1u);
            if (!hasE) e = inverse(d, phi);
            if (!hasD) d = inverse(e, phi);
        }
        const LaN dp = d % (p - 1u), dq = d % (q - 1u);
        const std::pair<bool, std::pair<ASNinteger *, const LaN *>> values[] = {
            {!hasN, {&modulus, &n}},        {!hasE, {&publicExponent, &e}}, {!hasD, {&privateExponent, &d}},
            {!hasP, {&prime1, &p}},         {!hasQ, {&prime2, &q}},         {!hasQinv, {&coefficient, &qinv}},
            {true, {&exponent1, &dp}},      {true, {&exponent2, &dq}}};
        for (const auto &[derive, value] : values)
            if (derive) results.push_back({value.first, octetsOf(*value.second)});
    } catch (const LaException &) {
        return false;
    }
    for (Derived &r : results) {
        r.target->setUnsigned(r.octets.data(), static_cast<int>(r.octets.size()));
        wipeMemory(r.octets.data(), static_cast<std::int64_t>(r.octets.size()));
    }
    loaded = false;
    return true;
}
