/*
 * Hands out the stored secret; a length of zero is what marks it as not yet generated.
 */
#include "laasym/laasymsecret.h"

#include <cstring>

#include "labasic/laexception.h"

LaAsymSecret::~LaAsymSecret() = default;

unsigned int LaAsymSecret::getSecretOctets() const { return secret.getLength(); }

unsigned int LaAsymSecret::getSecret(LaOctet *oct, unsigned int len) const {
    if (secret.getLength() == 0) {
        LA_THROW(LaNotInitException, "secret has not been generated", "LaAsymSecret::getSecret()");
    }
    // A larger buffer is accepted: only the secret's own length is written, and the return value
    // tells the caller how much that is.
    if (len < secret.getLength()) {
        LA_THROW(LaArgumentRangeException, "secret array is too little", "LaAsymSecret::getSecret()");
    }
    std::memcpy(oct, secret.getBuffer(), secret.getLength());
    return secret.getLength();
}
