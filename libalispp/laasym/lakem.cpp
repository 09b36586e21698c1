/*
 * Stores the key-derivation settings and the two key buffers that concrete encapsulations fill,
 * and builds the derivation object on request. Each buffer has a separate octet count, and the
 * copying getters go by that count.
 */
#include "laasym/lakem.h"

#include <cstring>

#include "labasic/laalloc.h"
#include "labasic/laexception.h"
#include "lasym/lahkdf.h"
#include "lasym/lakdf2.h"
#include "lasym/lamgf1.h"

// A virtual call inside a constructor runs this class's own version, so an override in a derived
// class is not reached from here.
LaKem::LaKem(unsigned int plainKeyOctets) { setPlainKeyOctets(plainKeyOctets); }

LaKem::~LaKem() = default;

// Any number is accepted; an unknown kind shows up only when createNewKdf throws.
void LaKem::setKdfKind(int kind) { kdfKind = kind; }

void LaKem::setKdfHashAlgo(LaHashAlgo algo) { kdfHashAlgo = algo; }

void LaKem::setHashOctets(unsigned int n) { hashOctets = n; }

void LaKem::setPlainKeyOctets(unsigned int n) {
    // Resizing comes before the count is updated, so if it throws, the old count remains.
    plainKey.setLength(n);
    plainKeyOctets = n;
}

void LaKem::setEncryptedKeyOctets(unsigned int n) {
    encryptedKey.setLength(n);
    encryptedKeyOctets = n;
}

LaOctet *LaKem::getPlainKeyBuffer() { return plainKey.getBuffer(); }

unsigned int LaKem::getPlainKey(LaOctet *oct, unsigned int len) const {
    // A longer buffer is fine: the return value tells how many octets were written.
    if (len < plainKeyOctets) {
        LA_THROW(LaArgumentRangeException, "Buffer for plain key is too small.",
                 "unsigned int LaKem::getPlainKey(LaOctet *oct, unsigned int len) const");
    }
    // Skipping the copy for an empty key matters because memcpy must not be given null pointers,
    // even for zero octets.
    if (plainKeyOctets != 0) std::memcpy(oct, plainKey.getBuffer(), plainKeyOctets);
    return plainKeyOctets;
}

unsigned int LaKem::getPlainKeyOctets() const { return plainKeyOctets; }

LaOctet *LaKem::getEncryptedKeyBuffer() { return encryptedKey.getBuffer(); }

unsigned int LaKem::getEncryptedKey(LaOctet *oct, unsigned int len) const {
    if (len < encryptedKeyOctets) {
        LA_THROW(LaArgumentRangeException, "Buffer for encrypted key is too small.",
                 "unsigned int LaKem::getEncryptedKey(LaOctet *oct, unsigned int len) const");
    }
    if (encryptedKeyOctets != 0) std::memcpy(oct, encryptedKey.getBuffer(), encryptedKeyOctets);
    return encryptedKeyOctets;
}

unsigned int LaKem::getEncryptedKeyOctets() const { return encryptedKeyOctets; }

LaMgf *LaKem::createNewKdf() const {
    switch (kdfKind) {
        case LA_KEM_KDF_MGF1: return LA_NEW_OBJECT(LaMgf1, kdfHashAlgo, hashOctets);
        case LA_KEM_KDF_KDF2: return LA_NEW_OBJECT(LaKdf2, kdfHashAlgo, hashOctets);
        // HKDF is not given hashOctets, so that setting affects only the other two kinds.
        case LA_KEM_KDF_HKDF: return LA_NEW_OBJECT(LaHKdf, kdfHashAlgo, nullptr, 0u);
        default:
            LA_THROW(LaLibNotImplementedException, "Specified KDF function is not implemented",
                     "LaKem::createNewKdf");
    }
}
