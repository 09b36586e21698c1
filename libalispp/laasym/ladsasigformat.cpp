/*
 * Converts (r, s) to and from two adjacent DER INTEGERs, and prepares the nonce and digest numbers
 * for signing. Sizing and writing share integerContentOctets, so laDsaSigWrite fills exactly what
 * laDsaSigOctets reports.
 */
#include "laasym/ladsasigformat.h"

#include "labasic/lacommon/laoctmem.h"
#include "laasym/laderlength.h"

namespace {

constexpr LaOctet kIntegerTag = 0x02;

// Content octets of n's DER INTEGER (a 00 octet before a set top bit).
unsigned int integerContentOctets(const LaN &n) {
    const unsigned int bits = n.getBitLen();
    // The extra octet leaves room for a clear sign bit: 127 has 7 bits and takes one octet, 255
    // has 8 and takes two, 00 FF.
    return bits / 8 + 1;
}

unsigned int integerOctets(const LaN &n) {
    const unsigned int c = integerContentOctets(n);
    return 1 + laDerLengthOctets(c) + c;
}

unsigned int writeInteger(const LaN &n, LaOctet *out) {
    const unsigned int c = integerContentOctets(n);
    unsigned int pos = 0;
    out[pos++] = kIntegerTag;
    pos += laDerWriteLength(c, out + pos);
    n.getOctets(out + pos, c, true);
    return pos + c;
}

// One strict DER INTEGER at `tlv` within `avail` octets; its total length or 0.
unsigned int readInteger(const LaOctet *tlv, unsigned int avail, const LaOctet *&content, unsigned int &contentLen) {
    const unsigned int total = laDerTlvOctets(tlv, avail);
    if (total == 0 || tlv[0] != kIntegerTag) return 0;
    contentLen = laDerContentOctets(tlv, avail);
    content = laDerContent(tlv, avail);
    // Rebuilding the total with the shortest length field exposes a longer one: five content
    // octets behind 81 05 total 8, not 7, and are refused.
    if (contentLen == 0 || total != 1 + laDerLengthOctets(contentLen) + contentLen) return 0;
    if ((content[0] & 0x80) != 0) return 0;
    // A leading 00 is allowed only before a set top bit: 00 80 passes, 00 7F does not. A single 00
    // passes too, so zero is not refused here.
    if (content[0] == 0 && contentLen > 1 && (content[1] & 0x80) == 0) return 0;
    return total;
}

}  // namespace

unsigned int laDsaSigOctets(const LaN &r, const LaN &s) { return integerOctets(r) + integerOctets(s); }

unsigned int laDsaSigWrite(const LaN &r, const LaN &s, LaOctet *out) {
    const unsigned int n = writeInteger(r, out);
    return n + writeInteger(s, out + n);
}

bool laDsaSigParse(const LaOctet *sig, unsigned int len, const LaOctet *&r, unsigned int &rLen, const LaOctet *&s,
                   unsigned int &sLen) {
    if (sig == nullptr) return false;
    const unsigned int first = readInteger(sig, len, r, rLen);
    if (first == 0) return false;
    // first never exceeds len, so the remaining length cannot wrap.
    const unsigned int second = readInteger(sig + first, len - first, s, sLen);
    return second != 0 && first + second == len;
}

LaN laDsaDrawNonce(LaRbg &rbg, const LaModulus &order, unsigned int keyOctets) {
    // Drawing twice the key's width makes the bias of the reduction negligible.
    LaOctMem t(2 * keyOctets);
    LaN k;
    do {
        rbg.fillOctets(t.getBuffer(), t.getLength());
        k = LaN(t.getBuffer(), t.getLength(), 0) % order;
    } while (k == 0u);
    return k;
}

LaN laDsaDigestValue(const LaOctet *digest, unsigned int digestLen, unsigned int bits) {
    LaN e(digest, digestLen, 0);
    // Only a longer digest is shifted: 32 octets cut to 160 bits move right by 256 - 160 = 96.
    if (bits < 8ull * digestLen) e >>= 8 * digestLen - bits;
    return e;
}
