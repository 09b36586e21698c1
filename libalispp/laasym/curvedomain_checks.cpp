/*
 * Stateless helpers for curve domains: a seed copy bounded by the caller's buffer, and two
 * arithmetic tests on the field size and group order.
 */
#include "laasym/curvedomain_checks.h"

#include <cstring>

#include "laalgebra/lanumbers/lazn.h"

unsigned int laCurveCopySeed(const LaOctMem &seed, LaOctet *oct, unsigned int len) {
    const unsigned int n = seed.getLength();
    if (len < n) return 0;
    if (n != 0) std::memcpy(oct, seed.getBuffer(), n);
    return n;
}

bool laCurveHasseBoundHolds(const LaN &q, const LaN &groupOrder) {
    const LaN q1 = q + 1u;
    // Subtracts the smaller from the larger, so the difference is never negative. For q = 23 the
    // limit is t * t <= 92, which admits orders 15 to 33.
    const LaN t = groupOrder < q1 ? q1 - groupOrder : groupOrder - q1;
    return !(t * t > 4u * q);
}

bool laCurveMovConditionHolds(const LaN &base, const LaModulus &order, unsigned int count) {
    const LaZn b(base % order, &order);
    LaZn power = b;
    for (unsigned int i = 1; i <= count; ++i) {
        if (power == 1) return false;
        power *= b;
    }
    return true;
}
