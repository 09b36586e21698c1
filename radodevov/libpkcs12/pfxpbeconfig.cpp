/*
 * Hands out the configuration a PbeConfig holds and throws when the other is asked for, so callers
 * check getIndex first.
 */
#include "libpkcs12/pfxpbeconfig.h"

#include <stdexcept>

namespace {

[[noreturn]] void wrongAlternative() { throw std::logic_error("Nieprawidłowa wartość PbeConfig"); }

}  // namespace

const PfxPbes1Config &PbeConfig::getPbes1() const {
    if (index != 0) wrongAlternative();
    return pbes1;
}

const PfxPbes2Config &PbeConfig::getPbes2() const {
    if (index != 1) wrongAlternative();
    return pbes2;
}
