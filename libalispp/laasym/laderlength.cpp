/*
 * Writes DER length fields and measures encoded elements. The three reading functions share
 * readHeader, which checks every step against the octets available, and they turn its failure into
 * 0 or null.
 */
#include "laasym/laderlength.h"

namespace {

// Octets of `len` without leading zero octets (at least 1).
unsigned int significantOctets(unsigned int len) {
    // 255 needs 1 octet and 256 needs 2. The size test in the loop also stops a shift by the full
    // width of len, which would be undefined.
    unsigned int m = 1;
    while (m < sizeof(len) && (len >> (8 * m)) != 0) ++m;
    return m;
}

struct DerHeader {
    unsigned int headerOctets;   // tag and length field
    unsigned int contentOctets;
};

// Reads tag and length of the element at tlv within avail octets; false when malformed.
bool readHeader(const LaOctet *tlv, unsigned int avail, DerHeader &h) {
    unsigned int pos = 1;
    if (avail < 2) return false;
    // Five set low bits announce a tag number in the following octets; each of them but the last
    // has its top bit set.
    if ((tlv[0] & 0x1F) == 0x1F) {
        while (pos < avail && (tlv[pos] & 0x80) != 0) ++pos;
        if (pos >= avail) return false;
        ++pos;
    }
    if (pos >= avail) return false;
    const LaOctet first = tlv[pos++];
    unsigned int len = first;
    if (first & 0x80) {
        const unsigned int m = first & 0x7F;
        // The low seven bits count the length octets, so 82 01 00 means 256. A count of 0 is the
        // indefinite form, which DER does not have, and a count above the size of len would
        // overflow it.
        if (m == 0 || m > sizeof(unsigned int) || m > avail - pos) return false;
        len = 0;
        for (unsigned int i = 0; i < m; ++i) len = (len << 8) | tlv[pos++];
    }
    // Comparing with the remainder avoids the overflow that pos + len could have, and it keeps
    // header plus content within avail.
    if (len > avail - pos) return false;
    h.headerOctets = pos;
    h.contentOctets = len;
    return true;
}

}  // namespace

unsigned int laDerLengthOctets(unsigned int len) { return len < 128 ? 1 : 1 + significantOctets(len); }

unsigned int laDerWriteLength(unsigned int len, LaOctet *out) {
    if (len < 128) {
        out[0] = static_cast<LaOctet>(len);
        return 1;
    }
    // Long form: the count with the top bit set, then the length with its most significant octet
    // first. 300 is written as 82 01 2C, and out must have room for laDerLengthOctets(len) octets.
    const unsigned int m = significantOctets(len);
    out[0] = static_cast<LaOctet>(0x80 + m);
    for (unsigned int i = 0; i < m; ++i) out[1 + i] = static_cast<LaOctet>(len >> (8 * (m - 1 - i)));
    return 1 + m;
}

unsigned int laDerTlvOctets(const LaOctet *tlv, unsigned int avail) {
    DerHeader h;
    return readHeader(tlv, avail, h) ? h.headerOctets + h.contentOctets : 0;
}

// Returns 0 for an empty element as well as a malformed one; laDerContent tells them apart, being
// null only for the malformed one.
unsigned int laDerContentOctets(const LaOctet *tlv, unsigned int avail) {
    DerHeader h;
    return readHeader(tlv, avail, h) ? h.contentOctets : 0;
}

const LaOctet *laDerContent(const LaOctet *tlv, unsigned int avail) {
    DerHeader h;
    return readHeader(tlv, avail, h) ? tlv + h.headerOctets : nullptr;
}
