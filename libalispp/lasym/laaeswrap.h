#pragma once

#include "labasic/lacommon/laoctmem.h"
#include "labasic/latypes.h"

// AES key wrap (RFC 3394) with the default initial value A6A6A6A6A6A6A6A6.
// Results are status codes: LA_AES_WRAP_OK, LA_AES_WRAP_BAD_LENGTH,
// LA_AES_WRAP_INTEGRITY. The KEK is not copied: the caller keeps it alive
// and unchanged while it uses the object.
constexpr int LA_AES_WRAP_OK = 0;
constexpr int LA_AES_WRAP_INTEGRITY = 15;
constexpr int LA_AES_WRAP_BAD_LENGTH = 16;

class LaAesKeyWrap {
public:
    // `kekOctets` is 16, 24 or 32; another length throws
    // LaBadKeyLengthException from wrap and unwrap.
    LaAesKeyWrap(const LaOctet *kek, unsigned int kekOctets);

    // Writes keyDataOctets + 8 octets. LA_AES_WRAP_BAD_LENGTH (nothing
    // written) when keyDataOctets is not a multiple of 8, below 16 or above 2^31.
    int wrap(const LaOctet *keyData, unsigned int keyDataOctets, LaOctet *output);

    // Writes wrappedOctets - 8 octets of key data; LA_AES_WRAP_INTEGRITY when
    // the integrity check fails (the output then holds octets to discard).
    // LA_AES_WRAP_BAD_LENGTH (nothing written) when wrappedOctets is not a
    // multiple of 8 or below 24, or when outputOctets is below wrappedOctets - 8.
    int unwrap(LaOctet *output, unsigned int outputOctets, const LaOctet *wrapped, unsigned int wrappedOctets);

private:
    LaOctMem IV;
    const LaOctet *kek;
    unsigned int kekOctets;
};
