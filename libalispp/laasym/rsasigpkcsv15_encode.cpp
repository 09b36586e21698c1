/*
 * Builds the PKCS #1 v1.5 signature block, a DER DigestInfo behind 0xFF padding, in k - 1 octets
 * without the leading zero. Both public methods share one builder and differ in whether the
 * AlgorithmIdentifier carries NULL parameters. The builder works out all lengths first and writes
 * only when they fit, and the callers turn its status into exceptions.
 */
#include <cstring>

#include "labasic/laexception.h"
#include "laasym/laderlength.h"
#include "laasym/larsasigpkcsv15.h"

namespace {

// Lets the shared builder report a failure without throwing, so that each public method can name
// itself in the exception.
enum class EncodeStatus { ok, noHash, noKey, tooLong };

// Size of a whole DER element: 1 tag octet, the length field and the content. For 200 content
// octets the length field takes 2, so the total is 203.
unsigned long long tlvOctets(unsigned long long contentOctets) {
    return 1 + laDerLengthOctets(static_cast<unsigned int>(contentOctets)) + contentOctets;
}

// Writes tag and length field; returns their size.
unsigned int putHeader(LaOctet *out, LaOctet tag, unsigned int contentOctets) {
    out[0] = tag;
    return 1 + laDerWriteLength(contentOctets, out + 1);
}

// 0x01, FF .. FF, 0x00, DigestInfo (k - 1 octets) into `encoding`;
// `withNull` adds the NULL parameters to the AlgorithmIdentifier.
EncodeStatus buildEncoding(LaOctMem &encoding, unsigned int k, const LaHash *hash, const LaOctet *digest,
                           unsigned int digestLen, bool withNull) {
    const LaOctet *oid = hash != nullptr ? hash->getOidDer() : nullptr;
    // The bound of 2 + 127 covers a tag, a one-octet length and the longest content such a length
    // can express. A missing hash, a missing OID and a size of 0 all end as noHash, even when the
    // key is missing too.
    const unsigned int oidOctets = oid != nullptr ? laDerTlvOctets(oid, 2 + 127) : 0;
    if (oidOctets == 0) return EncodeStatus::noHash;
    if (k == 0) return EncodeStatus::noKey;
    const unsigned int algContent = oidOctets + (withNull ? 2 : 0);
    const unsigned long long infoContent = tlvOctets(algContent) + tlvOctets(digestLen);
    // Tested before the outer size is computed, since tlvOctets narrows its argument to unsigned
    // int and a larger value would be cut.
    if (infoContent > k) return EncodeStatus::tooLong;
    const unsigned long long tLen = tlvOctets(infoContent);
    // The 11 octets are the leading zero, 0x01, the zero separator and at least 8 octets of 0xFF.
    if (k < tLen + 11) return EncodeStatus::tooLong;

    LaOctMem em(k - 1);
    LaOctet *p = em.getBuffer();
    // With k = 256, an 11-octet OID element, NULL and a 32-octet digest, algContent is 13,
    // infoContent 49 and tLen 51. That leaves 202 padding octets, and the DigestInfo fills 204 to
    // 254.
    const unsigned int padOctets = k - static_cast<unsigned int>(tLen) - 3;
    p[0] = 0x01;
    std::memset(p + 1, 0xFF, padOctets);
    p[1 + padOctets] = 0x00;
    LaOctet *t = p + 2 + padOctets;
    // Each header returns its size, so t moves on to the content; the outer SEQUENCE is written
    // first and then the AlgorithmIdentifier inside it.
    t += putHeader(t, 0x30, static_cast<unsigned int>(infoContent));
    t += putHeader(t, 0x30, algContent);
    std::memcpy(t, oid, oidOctets);
    t += oidOctets;
    if (withNull) {
        *t++ = 0x05;
        *t++ = 0x00;
    }
    t += putHeader(t, 0x04, digestLen);
    if (digestLen != 0) std::memcpy(t, digest, digestLen);
    // Assigned last, so a failure status leaves the caller's buffer as it was.
    encoding = em;
    return EncodeStatus::ok;
}

}  // namespace

unsigned int LaRsaSigPkcsV15::encode(LaOctMem &encoding, const LaOctet *digest, unsigned int digestLen) {
    const unsigned int k = getKeyOctets(0);
    switch (buildEncoding(encoding, k, hash, digest, digestLen, true)) {
    case EncodeStatus::noHash:
        LA_THROW(LaNotInitException, "Hash function is not initialised.",
                 "unsigned int LaRsaSigPkcsV15::encode(LaOctMem &encoding, const LaOctet *digest, unsigned int "
                 "digestLen)");
    case EncodeStatus::noKey:
        LA_THROW(LaArgumentRangeException, "There is no key or key is too short to encode message.",
                 "unsigned int LaRsaSigPkcsV15::encode(LaOctMem &encoding, const LaOctet *digest, unsigned int "
                 "digestLen)");
    case EncodeStatus::tooLong:
        LA_THROW(LaMessageToLongException, "Digest you are trying encode is too long.",
                 "unsigned int LaRsaSigPkcsV15::encode(LaOctMem &encoding, const LaOctet *digest, unsigned int "
                 "digestLen)");
    case EncodeStatus::ok:
        break;
    }
    // The block is one octet shorter than the key, because its leading zero is left out.
    return k - 1;
}

unsigned int LaRsaSigPkcsV15::encodeDigestInfoWithoutHashParameters(LaOctMem &encoding, const LaOctet *digest,
                                                                    unsigned int digestLen) {
    const unsigned int k = getKeyOctets(0);
    // Leaving out NULL makes the DigestInfo 2 octets shorter and the padding 2 octets longer, so
    // the block length is the same as from encode while its content differs.
    switch (buildEncoding(encoding, k, hash, digest, digestLen, false)) {
    case EncodeStatus::noHash:
        LA_THROW(LaNotInitException, "Hash function is not initialised.",
                 "unsigned int LaRsaSigPkcsV15::encodeDigestInfoWithoutHashParameters(LaOctMem &encoding, const "
                 "LaOctet *digest, unsigned int digestLen)");
    case EncodeStatus::noKey:
        LA_THROW(LaArgumentRangeException, "There is no key or key is too short to encode message.",
                 "unsigned int LaRsaSigPkcsV15::encodeDigestInfoWithoutHashParameters(LaOctMem &encoding, const "
                 "LaOctet *digest, unsigned int digestLen)");
    case EncodeStatus::tooLong:
        LA_THROW(LaMessageToLongException, "Digest you are trying encode is too long.",
                 "unsigned int LaRsaSigPkcsV15::encodeDigestInfoWithoutHashParameters(LaOctMem &encoding, const "
                 "LaOctet *digest, unsigned int digestLen)");
    case EncodeStatus::ok:
        break;
    }
    return k - 1;
}
