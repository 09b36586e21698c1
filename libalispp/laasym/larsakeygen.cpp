/*
 * Finds two primes by sieving random odd candidates, derives the private exponent and the CRT
 * coefficient from them, and loads everything into the caller's key. The outer loop throws both
 * primes away and starts again when they are equal, too close or give a modulus of the wrong
 * length. The key is touched only after a pair has passed, and it is completed last because
 * completion reads the stored n, d, p, q and qinv.
 */
#include "laasym/larsakeygen.h"

#include <vector>

#include "laalgebra/lanumbers/lazn.h"
#include "labasic/laexception.h"

namespace {

#define KEYGEN_FUNCTION "void laRsaGenerateKeyPair(unsigned int, const LaN &, LaRbg &, LaRsaPrivateKey &)"

// The odd primes below 2000, for sieving candidates.
const std::vector<unsigned int> &smallPrimes() {
    static const std::vector<unsigned int> primes = [] {
        std::vector<unsigned int> out;
        for (unsigned int n = 3; n < 2000; n += 2) {
            bool prime = true;
            for (unsigned int d : out) {
                // A composite n has a prime factor no larger than its square root, so 29 is
                // settled after 3 and 5, since 7 * 7 exceeds it.
                if (d * d > n) break;
                if (n % d == 0) {
                    prime = false;
                    break;
                }
            }
            if (prime) out.push_back(n);
        }
        return out;
    }();
    return primes;
}

// A prime of exactly `bits` bits (top two set) with gcd(p - 1, e) = 1.
LaN generatePrime(unsigned int bits, const LaN &e, LaRbg &rbg) {
    const std::vector<unsigned int> &primes = smallPrimes();
    std::vector<unsigned int> residues(primes.size());
    // With the two top bits set a prime is at least 3/4 of 2^bits, so the product of two is at
    // least 9/16 of its range and does not lose a bit.
    const LaN top = LaN(3u, 1) << (bits - 2);
    for (;;) {
        LaN candidate;
        candidate.setRandomBits(bits - 2, rbg);
        candidate += top;
        if (candidate.isEven()) candidate++;
        // The long divisions are done once per candidate; each step then needs only small-integer
        // arithmetic. With residue 1 modulo 3, delta 2 is skipped (1 + 2 = 3) and delta 4 passes.
        for (std::size_t i = 0; i < primes.size(); ++i) residues[i] = (candidate % static_cast<int>(primes[i])).getUInt();
        // Steps of two from the candidate, skipping multiples of the small primes.
        for (unsigned int delta = 0; delta < (1u << 20); delta += 2) {
            bool divisible = false;
            for (std::size_t i = 0; i < primes.size() && !divisible; ++i)
                divisible = (residues[i] + delta) % primes[i] == 0 && !(candidate + delta == LaN(primes[i], 1));
            if (divisible) continue;
            LaN p = candidate + delta;
            // Stepping upwards can carry past the wanted length; a new random candidate is drawn
            // then.
            if (p.getBitLen() != bits) break;
            // Without this e would have no inverse for d: with e = 3, p = 7 is dropped because 6
            // shares the factor 3. It runs before the costlier primality test.
            if (gcd(p - 1u, e) != 1u) continue;
            if (p.isProbablePrime(&rbg)) return p;
        }
    }
}

}  // namespace

void laRsaGenerateKeyPair(unsigned int bits, const LaN &e, LaRbg &rbg, LaRsaPrivateKey &key) {
    if (bits < 512) LA_THROW(LaLibNotImplementedException, "RSA moduli below 512 bits are not generated.", KEYGEN_FUNCTION);
    if (e < 3u || e.isEven()) LA_THROW(LaArgumentRangeException, "The public exponent must be odd and at least 3.", KEYGEN_FUNCTION);
    // An odd length gives p the extra bit: 1025 splits into 513 and 512.
    const unsigned int pBits = (bits + 1) / 2, qBits = bits - pBits;
    for (;;) {
        LaN p = generatePrime(pBits, e, rbg);
        LaN q = generatePrime(qBits, e, rbg);
        if (p == q) continue;
        if (p < q) {
            const LaN t = p;
            p = q;
            q = t;
        }
        // |p - q| above 2^(bits/2 - 100), as FIPS 186-4 B.3.3 asks.
        if ((p - q).getBitLen() <= bits / 2 - 100) continue;
        const LaN n = p * q;
        if (n.getBitLen() != bits) continue;
        const LaN p1 = p - 1u, q1 = q - 1u;
        // This is lcm(p - 1, q - 1): for p = 11 and q = 7 it is 10 / 2 * 6 = 30.
        const LaN lambda = (p1 / gcd(p1, q1)) * q1;
        // lambda is even and Montgomery arithmetic needs an odd modulus, so that option is left
        // out.
        const LaModulus lambdaModulus(lambda, 0);
        const LaN d = (1 / LaZn(e % lambda, &lambdaModulus)).asLaN();
        const LaModulus pModulus(p, LA_RSA_FACTOR_OPTION);
        const LaN qInv = (1 / LaZn(q % p, &pModulus)).asLaN();
        std::vector<LaOctet> buffer((bits + 7) / 8 + 1);
        const auto give = [&buffer](const LaN &value, void (LaRsaPrivateKey::*setter)(const LaOctet *, unsigned int),
                                    LaRsaPrivateKey &to) {
            const unsigned int len = value.getOctets(buffer.data(), static_cast<unsigned int>(buffer.size()));
            (to.*setter)(buffer.data(), len);
        };
        key.setVersion(reinterpret_cast<const LaOctet *>("\0"), 1);
        give(n, &LaRsaPrivateKey::setN, key);
        give(e, &LaRsaPrivateKey::setE, key);
        give(d, &LaRsaPrivateKey::setD, key);
        give(p, &LaRsaPrivateKey::setP, key);
        give(q, &LaRsaPrivateKey::setQ, key);
        give(d % p1, &LaRsaPrivateKey::setDP, key);
        give(d % q1, &LaRsaPrivateKey::setDQ, key);
        give(qInv, &LaRsaPrivateKey::setQInv, key);
        for (LaOctet &o : buffer) o = 0;
        key.complete();
        return;
    }
}
