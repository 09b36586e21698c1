/*
 * Encrypts or decrypts a message block by block, with no chaining between blocks, and leaves
 * buffering and padding to the base class. A key and then init must come first; step passes data
 * to stepBlocks, and finish handles what is left and closes the session. The overrides at the end
 * connect the base class to the cipher, for the buffered block and for runs of whole blocks.
 */
#include "lasym/laecb.h"

#include "labasic/laalloc.h"
#include "labasic/laexception.h"

namespace {

const std::uint32_t ECB_OID_ARCS[] = {5, 1, 0, 10116, 0, 1};
const LaOctet ECB_OID_DER[] = {0x06, 0x05, 0x28, 0xCF, 0x04, 0x00, 0x01};

}  // namespace

LaEcb::LaEcb(const LaBc &cipher, int padding) : LaBcBlockMode(cipher.clone(), padding) {}

LaEcb::LaEcb(int cipherId, int padding)
    : LaBcBlockMode(laBcCreateObject(static_cast<unsigned int>(cipherId)), padding) {}

LaEcb *LaEcb::clone() const { return LA_NEW_OBJECT(LaEcb, *this); }

const std::uint32_t *LaEcb::getOidArcs() const { return ECB_OID_ARCS; }
const LaOctet *LaEcb::getOidDer() const { return ECB_OID_DER; }

void LaEcb::init(int direction, const LaOctet *, unsigned int) {
    if (!keySet) LA_THROW(LaNotInitException, "Nie wprowadzono klucza.", "LaEcb::init");
    startSession(direction);
}

unsigned int LaEcb::step(const LaOctet *input, unsigned int inputOctets, LaOctet *output) {
    if (!sessionStarted) LA_THROW(LaFsmException, "Nie rozpoczęta sesja.", "LaEcb::step");
    // This test precedes the return for empty input, so it is made for calls with 0 octets too.
    if (overlaps(input, inputOctets, output)) {
        LA_THROW(LaBufferOverlapException, "Nachodzące na siebie bufory.", "LaEcb::step");
    }
    if (inputOctets == 0) return 0;
    return stepBlocks(input, inputOctets, output);
}

unsigned int LaEcb::finish(LaOctet *output) {
    if (!sessionStarted) LA_THROW(LaFsmException, "Nie rozpoczęta sesja.", "LaEcb::finish");
    // Cleared before the length checks, so a finish that throws ends the session as well, and a
    // later step is refused until a new one is started.
    sessionStarted = 0;
    if (encrypting()) {
        if (!canFinishEncrypt()) {
            LA_THROW(LaEncryptionDecryptionException,
                     "Wybrano brak dopełnienia ale dane wejściowe nie są wielokrotnością długości bloku.",
                     "LaEcb::finishEncrypt");
        }
        return finishEncrypt(output);
    }
    if (!canFinishDecrypt()) {
        LA_THROW(LaEncryptionDecryptionException,
                 "Wybrano brak dopełnienia ale dane wejściowe nie są wielokrotnością długości bloku.",
                 "LaEcb::finishDecrypt");
    }
    return finishDecrypt(output);
}

void LaEcb::encryptBuffered(LaOctet *output) { cipher->encryptBlock(block.getBuffer(), output); }

void LaEcb::decryptBuffered(LaOctet *output) { cipher->decryptBlock(block.getBuffer(), output); }

void LaEcb::encryptRun(const LaOctet *input, LaOctet *output, std::size_t blocks) {
    // The count is in blocks, not octets, and the whole run goes to the cipher in one call.
    cipher->_encryptBlocks(input, output, blocks);
}

void LaEcb::decryptRun(const LaOctet *input, LaOctet *output, std::size_t blocks) {
    cipher->_decryptBlocks(input, output, blocks);
}
