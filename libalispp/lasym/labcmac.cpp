/*
 * Holds the cipher and padding choice common to the block-cipher MACs and runs init, step and
 * finish in one call through compute.
 */
#include "lasym/labcmac.h"

#include "labasic/laexception.h"
#include "lasym/labc.h"

LaBcMac::LaBcMac(int cipherId, int padding)
    : padding(padding), cipher(laBcCreateObject(cipherId)), blockOctets(cipher->getBlockOctets()) {}

LaBcMac::LaBcMac(const LaBcMac &other)
    : LaMac(), padding(other.padding), cipher(other.cipher->clone()), blockOctets(other.blockOctets),
      emptyMessage(other.emptyMessage) {}

LaBcMac::~LaBcMac() = default;

void LaBcMac::setCipher(int cipherId) {
    installCipher(cipherId);
    processing = false;
    ready = false;
}

void LaBcMac::setPadding(int padding) {
    this->padding = padding;
    processing = false;
}

void LaBcMac::compute(const LaOctet *data, unsigned int octets) {
    // This padding puts the message length in the first block, so it must be known before step.
    if (padding == LA_MAC_PAD_LENGTH_MSG_ZERO) {
        init(octets);
    } else {
        init();
    }
    step(data, octets);
    finish();
}
