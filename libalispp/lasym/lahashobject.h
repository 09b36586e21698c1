#pragma once

#include <memory>

#include "lahash/lahash.h"

// laHashCreateObject and LaHash::clone as owning pointers; an allocation
// that yields no object throws LaMemException.
std::unique_ptr<LaHash> laMakeHash(LaHashAlgo id);
std::unique_ptr<LaHash> laCloneHash(const LaHash &hash);

// The block length of an iterated hash, the kind HMAC is built on; a hash
// without one (SHA-3, SHAKE) throws LaLibNotImplementedException.
unsigned int laIteratedBlockOctets(const LaHash &hash);
