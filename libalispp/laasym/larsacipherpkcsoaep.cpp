/*
 * Sets up and tears down the hash and MGF1 objects that OAEP padding works with. The cipher owns
 * both, while the random bit generator is borrowed and never freed here.
 */
#include "laasym/larsacipherpkcsoaep.h"

#include "labasic/laalloc.h"

LaRsaCipherPkcsOaep::LaRsaCipherPkcsOaep(LaRbg *r, LaHashAlgo hashAlgo, int mgfKind, LaHashAlgo mgfHashAlgo)
    : rbg(r) {
    hash = laHashCreateObject(hashAlgo);
    hLen = hash != nullptr ? hash->getHashOctets() : 0;
    try {
        if (mgfKind == 1)
            mgf = LA_NEW_OBJECT(LaMgf1, mgfHashAlgo, 0u);
        else
            mgf = LA_NEW_OBJECT(LaMgf1, LA_HASH_SHA256, 0u);
    } catch (...) {
        // The destructor does not run when a constructor throws, so the hash has to be freed here.
        delete hash;
        throw;
    }
}

LaRsaCipherPkcsOaep::~LaRsaCipherPkcsOaep() {
    rbg = nullptr;
    delete hash;
    delete mgf;
}

void LaRsaCipherPkcsOaep::xorLabelHash(LaOctet *out, const LaOctet *label, unsigned int labelLen) const {
    static const LaOctet empty = 0;
    hash->hash(labelLen != 0 ? label : &empty, labelLen);
    const LaOctet *h = hash->getHashObject().getBuffer();
    // XOR into a zeroed block writes the label hash; into a block that already holds it, it leaves
    // zeros.
    for (unsigned int i = 0; i < hLen; ++i) out[i] ^= h[i];
}
