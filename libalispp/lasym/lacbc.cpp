/*
 * Chains cipher blocks in CBC mode on top of the shared block buffering. init loads the IV into
 * `chain`, step hands its input to stepBlocks, and finish deals with the last block and closes the
 * session. Buffered blocks and direct runs both pass `chain` to the cipher's CBC kernels, which
 * leave the last ciphertext block in it, so the chaining carries over from one call to the next.
 */
#include "lasym/lacbc.h"

#include <cstring>

#include "labasic/laalloc.h"
#include "labasic/laexception.h"

namespace {

const std::uint32_t CBC_OID_ARCS[] = {5, 1, 0, 10116, 0, 2};
const LaOctet CBC_OID_DER[] = {0x06, 0x05, 0x28, 0xCF, 0x04, 0x00, 0x02};

}  // namespace

LaCbc::LaCbc() : LaCbc(LA_BC_AES, LA_SYM_PAD_PKCS7) {}

LaCbc::LaCbc(const LaBc &cipher, int padding)
    : LaBcBlockMode(cipher.clone(), padding), chain(blockOctets) {}

LaCbc::LaCbc(int cipherId, int padding)
    : LaBcBlockMode(laBcCreateObject(static_cast<unsigned int>(cipherId)), padding),
      chain(blockOctets) {}

LaCbc *LaCbc::clone() const { return LA_NEW_OBJECT(LaCbc, *this); }

const std::uint32_t *LaCbc::getOidArcs() const { return CBC_OID_ARCS; }
const LaOctet *LaCbc::getOidDer() const { return CBC_OID_DER; }

void LaCbc::init(int direction, const LaOctet *iv, unsigned int ivOctets) {
    if (!keySet) LA_THROW(LaNotInitException, "Nie wprowadzony klucz.", "LaCbc::init");
    // A longer IV is accepted but only its first block is used: with 16-octet blocks, 20 octets
    // pass and the last 4 are ignored. Both checks come before any change, so a failed init leaves
    // a running session as it was.
    if (ivOctets < blockOctets) {
        LaBadKeyLengthException e(ivOctets, blockOctets, blockOctets, 0);
        e.setText(LA_SITE_TEXT(LaBadKeyLengthException, "Zła długość wektora początkowego.",
                               "LaCbc::init"));
        throw e;
    }
    std::memcpy(chain.getBuffer(), iv, blockOctets);
    startSession(direction);
}

unsigned int LaCbc::step(const LaOctet *input, unsigned int inputOctets, LaOctet *output) {
    if (!sessionStarted) LA_THROW(LaFsmException, "Nie rozpoczęta sesja.", "LaCbc::step");
    if (overlaps(input, inputOctets, output)) {
        LA_THROW(LaBufferOverlapException, "Nachodzące na siebie bufory.", "LaCbc::step");
    }
    // Returning here keeps a null `input` with zero octets away from the memcpy calls in
    // stepBlocks.
    if (inputOctets == 0) return 0;
    return stepBlocks(input, inputOctets, output);
}

unsigned int LaCbc::finish(LaOctet *output) {
    if (!sessionStarted) LA_THROW(LaFsmException, "Nie rozpoczęta sesja.", "LaCbc::finish");
    // The session is closed before the length checks, so a finish that throws also needs a new
    // init. For example, encrypting 20 octets without padding in 16-octet blocks leaves 4 pending
    // and fails below.
    sessionStarted = 0;
    if (encrypting()) {
        if (!canFinishEncrypt()) {
            LA_THROW(LaEncryptionDecryptionException,
                     "Niewłaściwa długość danych przy braku dopełnienia.", "LaCbc::finishEncrypt");
        }
        return finishEncrypt(output);
    }
    if (!canFinishDecrypt()) {
        LA_THROW(LaEncryptionDecryptionException,
                 "Niewłaściwa długość danych przy braku dopełnienia.", "LaCbc::finishDecrypt");
    }
    return finishDecrypt(output);
}

// A block through the buffer goes through the cipher's own CBC routine, once
// its schedule is there; the chain becomes the ciphertext block (output may
// be the buffer itself). Without a key the cipher's block operation throws
// its own error.
void LaCbc::encryptBuffered(LaOctet *output) {
    if (!cipher->isKeySet()) cipher->encryptBlock(block.getBuffer(), nullptr);
    // The kernel does not check for a schedule, so it is expanded here if still absent. encryptRun
    // relies on this too, because stepBlocks sends the first block of a call through the buffer
    // before it starts a run.
    cipher->expandKey(LA_EXPAND_ENCRYPT);
    cipher->_cbcEncryptBlocks(chain.getBuffer(), block.getBuffer(), output, 1);
}

void LaCbc::decryptBuffered(LaOctet *output) {
    if (!cipher->isKeySet()) cipher->decryptBlock(block.getBuffer(), nullptr);
    cipher->expandKey(LA_EXPAND_DECRYPT);
    cipher->_cbcDecryptBlocks(chain.getBuffer(), block.getBuffer(), output, 1);
}

void LaCbc::encryptRun(const LaOctet *input, LaOctet *output, std::size_t blocks) {
    cipher->_cbcEncryptBlocks(chain.getBuffer(), input, output, blocks);
}

void LaCbc::decryptRun(const LaOctet *input, LaOctet *output, std::size_t blocks) {
    cipher->_cbcDecryptBlocks(chain.getBuffer(), input, output, blocks);
}

// The chain has to match the new block length as well, since init copies a whole block into it.
void LaCbc::resizeBuffers(unsigned int newBlockOctets) {
    LaBcBlockMode::resizeBuffers(newBlockOctets);
    chain.setLength(newBlockOctets);
}
