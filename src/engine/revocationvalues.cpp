/*
 * Reads, writes, measures and hashes a SEQUENCE of two optional elements: revocation lists under
 * [0] and OCSP responses under [1]. Reading sets a presence flag for each element it accepts.
 * Writing, length and hashing go by these flags alone, so code that fills a member directly must
 * set its flag too.
 */
#include "src/engine/revocationvalues.h"

#include <new>

#include "libasn/asnany.h"
#include "libutils/src/vidid.h"

namespace {

constexpr const char *kSource = "src/src/revocationvalues";
constexpr int kElements = 3;

// 0 or less passed on: -2 (memory) stays, anything else is no match.
int failure(int r) { return r == EASN_MEM ? EASN_MEM : 0; }

}  // namespace

RevocationValues::RevocationValues(std::uint8_t t) : ASNsequenceF(t), crlVals(0xA0), ocspVals(0xA1) {}

void RevocationValues::clear() {
    crlVals.clear();
    ocspVals.clear();
    crlValsPresent = false;
    ocspValsPresent = false;
}

// The element is already held in memory, so it can be parsed twice: as whole responses into a
// temporary, then, if that does not fit, directly into ocspVals. Once the first form fits, a
// response without responseBytes ends the read with 0.
int RevocationValues::readOcspVals(ASNany &element) {
    ASNexpl<ASNsequenceList<OCSPResponse>> whole(0xA1);
    if (whole.readFromAny(element) == 1) {
        ocspVals.inner.clear();
        for (ListPosition pos = whole.inner.GetHeadPosition(); pos;) {
            OCSPResponse *response = whole.inner.GetNext(pos);
            if (!response->responseBytesPresent) return 0;
            BasicOCSPResponse *basic = ocspVals.inner.AddNew();
            if (!basic) return EASN_MEM;
            // Read as the elements of a standard ocspVals are, so both forms give the same values.
            const int r = basic->readFrom(response->responseBytes.inner.response,
                                          static_cast<std::uint8_t>(ocspVals.inner.flags));
            if (r <= 0) return failure(r);
        }
        return 1;
    }
    const int r = ocspVals.readFromAny(element);
    return r == 1 ? 1 : failure(r);
}

int RevocationValues::read_contents(GenericFile &in, int length) {
    clear();
    int consumed = 0;
    for (int i = 0; i < kElements && consumed < length; ++i) {
        ASNany element;
        const int n = element.read(in, length - consumed, static_cast<std::uint8_t>(flags));
        if (n <= 0) return n;
        consumed += n;
        // The top two bits must mark a context-specific tag and the low five give its number: 0xA1
        // has 0x80 and 1.
        if ((element.tag & 0xC0) != 0x80) return 0;
        switch (element.tag & 0x1F) {
        case 0: {
            if (crlVals.flags & ASN_FLAG_CONST) vididAssertFailed("!(crlVals.flags & ASN_FLAG_CONST)", kSource, __LINE__);
            const int r = crlVals.readFromAny(element);
            if (r != 1) return failure(r);
            // Set only after a successful read, so a failed element stays marked absent.
            crlValsPresent = true;
            break;
        }
        case 1: {
            if (ocspVals.flags & ASN_FLAG_CONST)
                vididAssertFailed("!(ocspVals.flags & ASN_FLAG_CONST)", kSource, __LINE__);
            const int r = readOcspVals(element);
            if (r != 1) return r;
            ocspValsPresent = true;
            break;
        }
        default: return 0;
        }
    }
    // Bytes left over after the loop make the read fail. A length of 0 gives 1 with both elements
    // absent.
    return consumed == length ? 1 : 0;
}

int RevocationValues::write_contents(GenericFile &out) {
    if (crlValsPresent) {
        const int r = crlVals.write(out);
        if (r <= 0) return r;
    }
    if (ocspValsPresent) {
        const int r = ocspVals.write(out);
        if (r <= 0) return r;
    }
    return 1;
}

// Must count the same elements that write_contents writes, or the encoded length would not match
// the body.
int RevocationValues::lenOfBody() {
    return (crlValsPresent ? crlVals.encodedLength() : 0) + (ocspValsPresent ? ocspVals.encodedLength() : 0);
}

void RevocationValues::hashContents(LaHash *hash) {
    if (crlValsPresent) crlVals.hashEncoding(hash);
    if (ocspValsPresent) ocspVals.hashEncoding(hash);
}
