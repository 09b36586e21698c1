/*
 * Builds the table of doublings that a later exponentiation with this point as base adds up. The
 * entries are created, brought to Z = 1 together and matched with a shared window table in locals,
 * and only then handed to the point.
 */
#include <memory>

#include "labasic/laalloc.h"
#include "laalgebra/lacryptoep/cryptoep_comb.h"
#include "laalgebra/lacryptoep/lacryptoep.h"

void LaCryptoEpPoint::precompute() {
    // For a 256-bit p this gives 258 entries, 2^0 * P up to 2^257 * P.
    const unsigned int size = curve->p.getBitLen() + 2;
    LaCryptoEpPoint **t = LA_NEW_ARRAY(LaCryptoEpPoint *, size);
    // Null entries let the catch block delete the whole array when a creation fails halfway.
    for (unsigned int i = 0; i < size; ++i) t[i] = nullptr;
    const LaCryptoEpComb *shared = nullptr;
    try {
        t[0] = static_cast<LaCryptoEpPoint *>(curve->createNew(this));
        for (unsigned int i = 1; i < size; ++i)
            t[i] = static_cast<LaCryptoEpPoint *>(curve->createMul(t[i - 1], t[i - 1]));
        // Z = 1 lets every later addition of a table point skip its Z products.
        const std::unique_ptr<LaWord *[]> coords(LA_NEW_ARRAY(LaWord *, 3 * size));
        for (unsigned int i = 0; i < size; ++i) {
            coords[3 * i] = t[i]->X();
            coords[3 * i + 1] = t[i]->Y();
            coords[3 * i + 2] = t[i]->Z();
        }
        curve->normalise(coords.get(), size);
        shared = LaCryptoEpComb::forBase(*curve, *t[0]);
    } catch (...) {
        for (unsigned int i = 0; i < size; ++i) delete t[i];
        delete[] t;
        throw;
    }
    // The steps that may throw are done, so a failed build leaves the earlier table in place.
    dropTable();
    table = t;
    count = size;
    comb = shared;
}
