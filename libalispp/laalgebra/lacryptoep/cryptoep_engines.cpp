/*
 * Maps a prime to the engine its curve runs: the ADX one for P-256 or P-521 where it is chosen and
 * available, else the portable one.
 */
#include "cpu/cpuroutines.h"
#include "laalgebra/lacryptoep/cryptoep_engines_fixed.h"
#include "laalgebra/lacryptoep/lacryptoep.h"
#include "laalgebra/lanumbers/wordsmul.h"

const LaCryptoEpEngine &laCryptoEpPortableEngine(LaFixedPrime prime) {
    switch (prime) {
    case LaFixedPrime::SECP160R1: return laCryptoEpFixedPortableEngine<LaFixedPrime::SECP160R1>();
    case LaFixedPrime::P192: return laCryptoEpFixedPortableEngine<LaFixedPrime::P192>();
    case LaFixedPrime::P224: return laCryptoEpFixedPortableEngine<LaFixedPrime::P224>();
    case LaFixedPrime::P256: return laCryptoEpFixedPortableEngine<LaFixedPrime::P256>();
    case LaFixedPrime::P384: return laCryptoEpFixedPortableEngine<LaFixedPrime::P384>();
    // P521 leaves the switch for the final return, so every path yields an engine.
    case LaFixedPrime::P521: break;
    }
    return laCryptoEpFixedPortableEngine<LaFixedPrime::P521>();
}

const LaCryptoEpEngine &laCryptoEpEngine(LaFixedPrime prime) {
    using orvalis::platform::CpuOperation;
    if (prime == LaFixedPrime::P256) {
        // Decided once, on the first P-256 call, and kept for the process; a null result falls
        // through to the portable engine below.
        static const LaCryptoEpEngine *const adx =
            lawords::adxChosen(CpuOperation::p256) ? laCryptoEpP256AdxEngine() : nullptr;
        if (adx != nullptr) return *adx;
    }
    if (prime == LaFixedPrime::P521) {
        static const LaCryptoEpEngine *const adx =
            lawords::adxChosen(CpuOperation::p521) ? laCryptoEpP521AdxEngine() : nullptr;
        if (adx != nullptr) return *adx;
    }
    return laCryptoEpPortableEngine(prime);
}

// The curve keeps just the address, so the engine must outlive it.
void laCryptoEpSetEngine(LaCryptoEp &curve, const LaCryptoEpEngine &engine) { curve.engine = &engine; }
