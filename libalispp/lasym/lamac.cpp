/*
 * Holds what the MAC classes share: reading and checking the finished value, the one-call
 * computation, and the padding of a last block. The `processing` and `ready` flags, which the
 * derived class sets, decide when the value may be used.
 */
#include "lasym/lamac.h"

#include <cstring>

#include "labasic/laexception.h"
#include "labasic/lasecure.h"

LaMac::~LaMac() = default;

LaOctMem &LaMac::macValue() noexcept {
    // The buffer inherited from LaSym holds the MAC here, not the key; LaHmac therefore keeps its
    // key in a member of its own.
    return key;
}

void LaMac::getMac(unsigned int octets, LaOctet *mac) {
    if (!ready) LA_THROW(LaFsmException, "MAC nie jest gotowy.", "LaMac::getMac");
    const unsigned int full = getMacOctets();
    if (octets > full) LA_THROW(LaArgumentRangeException, "Żądany jest zbyt długi MAC.", "LaMac::getMac");
    if (octets == 0) octets = full;
    std::memcpy(mac, macValue().getBuffer(), octets);
}

bool LaMac::verify(const LaOctet *mac, unsigned int octets) {
    if (processing) LA_THROW(LaFsmException, "Sesja nie jest zakończona.", "LaMac::verify");
    if (!ready) LA_THROW(LaFsmException, "MAC nie jest gotowy.", "LaMac::verify");
    const unsigned int full = getMacOctets();
    if (octets == 0) octets = full;
    // Only the whole stored MAC can match; a shorter prefix never verifies.
    if (octets > full || octets != macValue().getLength()) return false;
    // The length checks above keep this comparison within the stored value.
    return laConstTimeEqual(mac, macValue().getBuffer(), octets);
}

void LaMac::compute(const LaOctet *data, unsigned int octets) {
    init();
    step(data, octets);
    finish();
}

namespace {

// Zeroes the octets of `block` from `pending` on; the whole block is processed.
unsigned int zeroFill(LaOctet *block, unsigned int blockOctets, unsigned int pending) {
    std::memset(block + pending, 0, blockOctets - pending);
    return blockOctets;
}

}  // namespace

unsigned int laMacPad(int padding, LaOctet *block, unsigned int blockOctets, unsigned int pending,
                      bool emptyMessage) {
    if (pending > blockOctets) LA_THROW(LaInternalErrorException, "Przepełniony bufor.", "laMacPad");
    // An empty remainder after a non-empty message means that the message ended on a block
    // boundary.
    const bool nothingToPad = pending == 0 && !emptyMessage;
    switch (padding) {
    case LA_MAC_PAD_ZERO:
    case LA_MAC_PAD_LENGTH_MSG_ZERO:
        // `pending` may equal blockOctets here: no zeros are added and the full block is still
        // reported for processing.
        return nothingToPad ? 0 : zeroFill(block, blockOctets, pending);
    case LA_MAC_PAD_ONE_ZERO_IF_NEEDED:
        if (nothingToPad) return 0;
        [[fallthrough]];
    case LA_MAC_PAD_ONE_ZERO:
        // The 0x80 octet needs room inside the block.
        if (pending == blockOctets) LA_THROW(LaInternalErrorException, "Przepełniony bufor.", "laMacPad");
        // With a 16-octet block and 5 pending octets, 80 goes to index 5, zeros to 6 to 15, and
        // the result is 16. With none pending, method 2 makes a whole extra block.
        block[pending] = 0x80;
        return zeroFill(block, blockOctets, pending + 1);
    case LA_MAC_PAD_NONE:
        // The count is not checked here, so the caller must deal with a partial block.
        return pending;
    default:
        LA_THROW(LaLibNotImplementedException, "Nieznany algorytm.", "laMacPad");
    }
}
