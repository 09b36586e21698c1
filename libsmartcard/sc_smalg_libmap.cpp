/*
 * Translates cipher numbers and two-key triple-DES keys into the forms the crypto library takes.
 */
#include "libsmartcard/sc_smalg_libmap.h"

#include <cstring>

#include "lasym/labc.h"
#include "libsmartcard/sc_smalg.h"

int scLibraryCipher(int bc) {
    switch (bc) {
    case SC_BC_ALGO_DES: return LA_BC_DES;
    case SC_BC_ALGO_3DES112:
    case SC_BC_ALGO_3DES: return LA_BC_TDES;
    case SC_BC_ALGO_AES:
    case SC_BC_ALGO_AES192:
    case SC_BC_ALGO_AES256: return LA_BC_AES;
    case SC_BC_ALGO_RC2: return LA_BC_RC2;
    default: return 0;
    }
}

const std::uint8_t *scExpandTdes112(int bc, const std::uint8_t *key, std::size_t keyLen, std::uint8_t *expanded) {
    // A caller compares the returned pointer with expanded to learn the key length, and must wipe
    // expanded afterwards.
    if (!scIs3Des(bc) || keyLen != 16) return key;
    std::memcpy(expanded, key, 16);
    std::memcpy(expanded + 16, key, 8);
    return expanded;
}
