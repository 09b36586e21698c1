/*
 * Wraps triple DES in two XOR masks: a block is masked, run through the LaDesTriple kernel and
 * masked again. Decryption applies the masks in the opposite order, because x2 was the last to go
 * on.
 */
#include "lasym/ladesxeeex.h"

#include <cstring>

#include "labasic/laalloc.h"
#include "labasic/laexception.h"
#include "labasic/lasecure.h"

namespace {

const std::uint32_t DES_XEEEX_OID_ARCS[] = {9, 1, 3, 6, 1, 4, 1, 32473, 4, 2};
const LaOctet DES_XEEEX_OID_DER[] = {0x06, 0x0A, 0x2B, 0x06, 0x01, 0x04, 0x01, 0x81, 0xFD, 0x59, 0x04, 0x02};

void xorBlock(LaOctet *out, const LaOctet *in, const LaOctet *mask) {
    for (int i = 0; i < 8; ++i) out[i] = in[i] ^ mask[i];
}

}  // namespace

LaDesXeeex::~LaDesXeeex() {
    laSecureZero(x1, sizeof x1);
    laSecureZero(x2, sizeof x2);
}

LaBc *LaDesXeeex::clone() const { return LA_NEW_OBJECT(LaDesXeeex); }

const std::uint32_t *LaDesXeeex::getOidArcs() const { return DES_XEEEX_OID_ARCS; }
const LaOctet *LaDesXeeex::getOidDer() const { return DES_XEEEX_OID_DER; }

void LaDesXeeex::_setKey(const LaOctet *externalKey, unsigned int keyOctets) {
    // Skips the 8 octets of X1, so the check reads octets 8 to 31.
    if (refusesKeys(externalKey + 8)) {
        LA_THROW(LaWeakKeyException, "Wykryto słaby lub półsłaby klucz.", "LaDesXeeex::_setKey");
    }
    storeKey(externalKey, keyOctets);
}

void LaDesXeeex::_expandKey() {
    const LaOctet *k = key.getBuffer();
    std::memcpy(x1, k, 8);
    // X2 follows X1 and three DES keys: 8 + 3 x 8 = 32.
    std::memcpy(x2, k + 32, 8);
    expandSchedules(k + 8, false);
}

void LaDesXeeex::_encryptBlock(const LaOctet *input, LaOctet *output) {
    // Working in t lets input and output be the same buffer. It is wiped at the end because t XOR
    // output equals x2.
    LaOctet t[8];
    xorBlock(t, input, x1);
    LaDesTriple::_encryptBlock(t, t);
    xorBlock(output, t, x2);
    laSecureZero(t, sizeof t);
}

void LaDesXeeex::_decryptBlock(const LaOctet *input, LaOctet *output) {
    LaOctet t[8];
    xorBlock(t, input, x2);
    LaDesTriple::_decryptBlock(t, t);
    xorBlock(output, t, x1);
    laSecureZero(t, sizeof t);
}
