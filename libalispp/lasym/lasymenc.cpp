#include "lasym/lasymenc.h"

#include <cstring>

#include "labasic/laexception.h"

void laSymEncPad(int method, LaOctet *block, unsigned int blockOctets, unsigned int dataOctets) {
    switch (method) {
    case LA_SYM_PAD_PKCS7:
        if (dataOctets < blockOctets) {
            std::memset(block + dataOctets, static_cast<int>(blockOctets - dataOctets),
                        blockOctets - dataOctets);
        }
        return;
    case LA_SYM_PAD_ISO7816:
    case LA_SYM_PAD_ONE_ZEROS:
        // A full block has no room for the marker.
        if (dataOctets < blockOctets) {
            block[dataOctets] = method == LA_SYM_PAD_ISO7816 ? 0x80 : 0x01;
            std::memset(block + dataOctets + 1, 0, blockOctets - dataOctets - 1);
        }
        return;
    case LA_SYM_PAD_ISO10126:
        LA_THROW(LaLibNotImplementedException,
                 "Wycofany algorytm ISO10126 jest wspierany tylko dla operacji deszyfrowania.",
                 "laSymEncPad");
    case LA_SYM_PAD_NONE:
        return;
    default:
        LA_THROW(LaLibNotImplementedException, "Nieznany algorytm.", "laSymEncPad");
    }
}

namespace {

// The count in the last octet of a PKCS#7 or ISO 10126 block; an empty
// block has no count and fails like a count that exceeds the block.
unsigned int paddingCount(const LaOctet *block, unsigned int blockOctets) {
    const unsigned int n = blockOctets == 0 ? 1 : block[blockOctets - 1];
    if (n > blockOctets) {
        LA_THROW(LaEncryptionDecryptionException, "Niewłaściwe dopełnienie.", "laSymEncUnpad");
    }
    return n;
}

// Index of the marker that ends the data: the last non-zero octet, which
// must be `marker`.
unsigned int markerIndex(const LaOctet *block, unsigned int blockOctets, LaOctet marker) {
    unsigned int i = blockOctets;
    while (i > 0 && block[i - 1] == 0) --i;
    if (i == 0) {
        LA_THROW(LaEncryptionDecryptionException, "Niewłaściwe dopełnienie.", "laSymEncUnpad");
    }
    if (block[i - 1] != marker) {
        LA_THROW(LaEncryptionDecryptionException, "Niewłaściwe dopełnienie.", "laSymEncUnpad");
    }
    return i - 1;
}

}  // namespace

unsigned int laSymEncUnpad(int method, const LaOctet *block, unsigned int blockOctets) {
    switch (method) {
    case LA_SYM_PAD_PKCS7: {
        // A last octet 0 counts no padding: the whole block is data.
        const unsigned int n = paddingCount(block, blockOctets);
        for (unsigned int i = blockOctets - n; i + 1 < blockOctets; ++i) {
            if (block[i] != n) {
                LA_THROW(LaEncryptionDecryptionException, "Niewłaściwe dopełnienie.", "laSymEncUnpad");
            }
        }
        return blockOctets - n;
    }
    case LA_SYM_PAD_ISO7816:
        return markerIndex(block, blockOctets, 0x80);
    case LA_SYM_PAD_ONE_ZEROS:
        return markerIndex(block, blockOctets, 0x01);
    case LA_SYM_PAD_ISO10126:
        // Only the count is checked; the other padding octets are random.
        return blockOctets - paddingCount(block, blockOctets);
    case LA_SYM_PAD_NONE:
        return blockOctets;
    default:
        LA_THROW(LaLibNotImplementedException, "Nieznany algorytm.", "laSymEncUnpad");
    }
}

LaSymEnc::~LaSymEnc() {
    keySet = 0;
    sessionStarted = 0;
}

unsigned int LaSymEnc::process(int direction, const LaOctet *iv, unsigned int ivOctets,
                               const LaOctet *input, unsigned int inputOctets, LaOctet *output) {
    init(direction, iv, ivOctets);
    const unsigned int n = step(input, inputOctets, output);
    return n + finish(output + n);
}
