/*
 * Holds the number-level RSA steps behind signing and verifying: modular power, result check,
 * range check and fixed-length output.
 */
#include "laasym/rsaprimitive.h"

#include "laalgebra/lanumbers/lazn.h"

LaN laRsaPower(const LaN &x, const LaN &e, const LaModulus &n) {
    LaZn r(x, &n);
    r ^= e;
    return r.asLaN();
}

bool laRsaResultVerifies(const LaZn &s, const LaN &e, const LaZn &m) { return e == 0u || (s ^ e) == m; }

bool laRsaBelowModulus(const LaOctet *octets, unsigned int length, const LaModulus &n, LaN &x) {
    LaN value(octets, length, 0);
    // The comparison uses a local number, so x changes only on success; a value equal to n is
    // refused too.
    if (value >= n) return false;
    x = value;
    return true;
}

void laRsaWriteFixed(const LaN &x, LaOctet *out, unsigned int k) { x.getOctets(out, k, true); }

// The range check precedes the power because LaZn would otherwise work on a residue, letting s and
// s + n pass as the same signature.
bool laRsaVerifyPrimitive(const LaOctet *signature, unsigned int signatureLen, const LaN &e, const LaModulus &n,
                          LaN &m) {
    LaN s;
    if (!laRsaBelowModulus(signature, signatureLen, n, s)) return false;
    m = laRsaPower(s, e, n);
    return true;
}
