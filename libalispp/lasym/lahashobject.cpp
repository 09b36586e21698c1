/*
 * Gives hash objects an owner as soon as they are created or cloned, so that an exception later in
 * the caller cannot leak them, and finds the block length by which HMAC sizes its pads.
 */
#include "lasym/lahashobject.h"

#include "labasic/laexception.h"
#include "lahash/ladhf.h"

namespace {

std::unique_ptr<LaHash> owned(LaHash *hash) {
    if (hash == nullptr) LA_THROW_MEM(0);
    return std::unique_ptr<LaHash>(hash);
}

}  // namespace

std::unique_ptr<LaHash> laMakeHash(LaHashAlgo id) {
    return owned(laHashCreateObject(id));
}

std::unique_ptr<LaHash> laCloneHash(const LaHash &hash) {
    return owned(hash.clone());
}

unsigned int laIteratedBlockOctets(const LaHash &hash) {
    // The pointer form of the cast gives null, not an exception, for a hash that is not a LaDhf.
    const auto *iterated = dynamic_cast<const LaDhf *>(&hash);
    if (iterated == nullptr || iterated->getBlockOctets() == 0)
        LA_THROW(LaLibNotImplementedException, "Funkcja skrótu bez długości bloku nie jest wspierana.",
                 "laIteratedBlockOctets");
    return iterated->getBlockOctets();
}
