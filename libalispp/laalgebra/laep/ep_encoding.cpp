/*
 * Classifies an encoded point by its first octet and writes affine coordinates in the longest form
 * that fits.
 */
#include "laalgebra/laep/ep_encoding.h"

LaEpEncoding laEpEncodingOf(const LaOctet *oct, unsigned int len) {
    if (oct[0] & 0x04) return LaEpEncoding::UNCOMPRESSED;
    if (oct[0] & 0x02) return LaEpEncoding::COMPRESSED;
    if (oct[0] == 0x00 && len == 1) return LaEpEncoding::INFINITY_POINT;
    return LaEpEncoding::INVALID;
}

// For n = 20, a len of 41 or more gives the uncompressed form, 21 to 40 the compressed one, and
// less returns 0 with nothing written.
unsigned int laEpWriteAffine(const LaN &x, const LaN &y, unsigned int n, LaOctet *oct, unsigned int len) {
    if (len >= 2 * n + 1) {
        oct[0] = 0x04;
        x.getOctets(oct + 1, n, true);
        y.getOctets(oct + 1 + n, n, true);
        return 2 * n + 1;
    }
    if (len >= n + 1) {
        oct[0] = static_cast<LaOctet>(0x02 + (y.isEven() ? 0 : 1));
        x.getOctets(oct + 1, n, true);
        return n + 1;
    }
    return 0;
}
