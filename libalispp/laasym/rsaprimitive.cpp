#include "laasym/rsaprimitive.h"

#include "laalgebra/lanumbers/lazn.h"

LaN laRsaPower(const LaN &x, const LaN &e, const LaModulus &n) {
    LaZn r(x, &n);
    r ^= e;
    return r.asLaN();
}

bool laRsaResultVerifies(const LaZn &s, const LaN &e, const LaZn &m) { return e == 0u || (s ^ e) == m; }

void laRsaWriteFixed(const LaN &x, LaOctet *out, unsigned int k) { x.getOctets(out, k, true); }

bool laRsaVerifyPrimitive(const LaOctet *signature, unsigned int signatureLen, const LaN &e, const LaModulus &n,
                          LaN &m) {
    const LaN s(signature, signatureLen, 0);
    if (s >= n) return false;
    m = laRsaPower(s, e, n);
    return true;
}
