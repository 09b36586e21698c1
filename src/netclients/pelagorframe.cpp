/*
 * Reads, writes, measures and hashes the DER request frame and the two bodies it can carry. A body
 * object is filled first, then build() stores its encoding in the frame; on the way back
 * frameType() tells which type the body should be decoded as. The write, length and hash methods
 * of a type have to cover the same octets in the same order, because the DER length precedes the
 * contents. Readers return 1 on success, 0 for malformed contents, and pass on the error codes of
 * their members.
 */
#include "src/netclients/pelagorframe.h"

#include <new>
#include <vector>

#include "libx509/extmembers.h"

namespace {

constexpr std::uint8_t kNoBody[2] = {0xFF, 0x00};
constexpr std::uint8_t kContextClass = 0x80;
constexpr std::uint8_t kConstructedBit = 0x20;

}  // namespace

ASNPelagorRequestFrame::ASNPelagorRequestFrame(std::uint8_t t) : ASNsequenceF(t) {
    body.flags |= ASN_FLAG_CONTEXT;
}

void ASNPelagorRequestFrame::build(int frameType, ASNobject &payload) {
    clear();
    type.setUint64(static_cast<std::uint64_t>(frameType));
    time.setNow(true);
    body.setFromObject(payload);
    // Set last: if storing the payload throws, the frame still counts as one without a body.
    hasBody = true;
}

int ASNPelagorRequestFrame::frameType() {
    // The width is checked before the conversion, so a longer integer cannot be cut down to a
    // plausible type. 0x80000000 fits four octets and is refused by the next test instead.
    if (type.length <= 0 || type.significantLength() > 4) return -1;
    const std::uint64_t value = type.toUint64();
    return value > 0x7FFFFFFF ? -1 : static_cast<int>(value);
}

void ASNPelagorRequestFrame::clear() {
    type.clear();
    time.clear();
    body.clear();
    hasBody = false;
}

int ASNPelagorRequestFrame::read_contents(GenericFile &in, int length) {
    clear();
    if (length <= 0) return 0;
    const int a = type.read(in, length, 0);
    if (a <= 0 || a >= length) return a <= 0 ? a : 0;
    const int b = time.read(in, length - a, 0);
    if (b <= 0 || a + b >= length) return b <= 0 ? b : 0;
    const int left = length - a - b;
    // Two octets may be the marker or a real element such as 05 00, so they are read raw and
    // compared first. With a 3-octet type and a 15-octet time, contents of 20 octets end up here.
    if (left == 2) {
        std::uint8_t octets[2];
        std::int32_t got = 0;
        if (in.Read(2, octets, &got) != 0 || got != 2) return EASN_FILE;
        if (octets[0] == kNoBody[0] && octets[1] == kNoBody[1]) return 1;
        const int r = body.readFrom(octets, 2, 0);
        if (r <= 0) return r;
        hasBody = r == 2;
        return hasBody ? 1 : 0;
    }
    const int c = body.read(in, left, 0);
    if (c <= 0) return c;
    // The body must fill the rest exactly; trailing octets make the frame malformed.
    hasBody = c == left;
    return hasBody ? 1 : 0;
}

int ASNPelagorRequestFrame::write_contents(GenericFile &out) {
    const int r = extmembers::write(out, {&type, &time, hasBody ? &body : nullptr});
    if (r <= 0 || hasBody) return r;
    return out.Write(2, kNoBody) == 0 ? 1 : EASN_FILE;
}

int ASNPelagorRequestFrame::lenOfBody() {
    // The 2 counts the marker that write_contents puts in place of a missing body.
    return extmembers::length({&type, &time}) + (hasBody ? body.encodedLength() : 2);
}

void ASNPelagorRequestFrame::hashContents(LaHash *hash) {
    extmembers::hash(hash, {&type, &time, hasBody ? &body : nullptr});
    if (!hasBody) hashBytes(kNoBody, 2, hash);
}

void ASNCrlRequest::clear() {
    issuer.clear();
    time.clear();
    hasTime = false;
}

int ASNCrlRequest::read_contents(GenericFile &in, int length) {
    clear();
    if (length <= 0) return 0;
    const int a = issuer.read(in, length, 0);
    // An issuer that fills the contents is a complete request without a time.
    if (a <= 0 || a == length) return a <= 0 ? a : 1;
    const int b = time.read(in, length - a, 0);
    if (b <= 0) return b;
    hasTime = a + b == length;
    return hasTime ? 1 : 0;
}

int ASNCrlRequest::write_contents(GenericFile &out) {
    return extmembers::write(out, {&issuer, hasTime ? &time : nullptr});
}

int ASNCrlRequest::lenOfBody() { return extmembers::length({&issuer, hasTime ? &time : nullptr}); }

void ASNCrlRequest::hashContents(LaHash *hash) { extmembers::hash(hash, {&issuer, hasTime ? &time : nullptr}); }

ASNCertificateRequest::ASNCertificateRequest(std::uint8_t t) : ASNsequenceF(t) { key.flags |= ASN_FLAG_CONTEXT; }

int ASNCertificateRequest::setKey(int kind, ASNobject &value) {
    if (kind < kBySubject || kind > kByIssuerAndSerial) return 0;
    std::vector<std::uint8_t> encoding;
    try {
        // The old key survives a failure up to this point, since it is cleared only after the new
        // encoding is ready.
        if (value.encode(encoding) <= 0 || encoding.empty()) return 0;
    } catch (const std::bad_alloc &) {
        return EASN_MEM;
    }
    // Only single-octet identifiers (tag numbers below 31) are taken.
    if ((encoding[0] & 0x1F) == 0x1F) return 0;
    // Class and number are replaced and the constructed bit stays: a Name (30) of kind 0 becomes
    // A0, an OCTET STRING (04) of kind 1 becomes 81.
    encoding[0] = static_cast<std::uint8_t>(kContextClass | (encoding[0] & kConstructedBit) | kind);
    key.clear();
    const int r = key.readFrom(encoding, 0);
    if (r == EASN_MEM) return EASN_MEM;
    return r == static_cast<int>(encoding.size()) ? 1 : 0;
}

int ASNCertificateRequest::keyKind() {
    // A2 gives 2; 30 is not context-specific and 83 is above the last kind, so both give -1.
    if ((key.tag & 0xC0) != kContextClass) return -1;
    const int number = key.tag & 0x1F;
    return number <= kByIssuerAndSerial ? number : -1;
}

void ASNCertificateRequest::clear() {
    requester.clear();
    key.clear();
}

int ASNCertificateRequest::read_contents(GenericFile &in, int length) {
    clear();
    return extmembers::readPair(in, length, requester, key);
}

int ASNCertificateRequest::write_contents(GenericFile &out) { return extmembers::write(out, {&requester, &key}); }

int ASNCertificateRequest::lenOfBody() { return extmembers::length({&requester, &key}); }

void ASNCertificateRequest::hashContents(LaHash *hash) { extmembers::hash(hash, {&requester, &key}); }
