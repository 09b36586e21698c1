/*
 * Decodes, resets and builds OCSP responses, from the outer status down to the signed response
 * data. The outer message and the basic response turn read flags of 0 into keeping a private copy
 * of the encoding before the base class reads them; the parts inside are then read with the flags
 * of the object that holds them. ResponseData is read by hand because its optional version comes
 * first, ahead of a choice that is told apart only by its tag. wrapBasicOcspResponse goes the
 * other way and puts an encoded basic response into a successful outer message.
 */
#include "libcms/ocspresp.h"

#include <new>

#include "libasn/asnoids.h"
#include "libx509/crlread.h"

namespace {

// The read flags of a response that keeps a private copy of its encoding.
std::uint8_t responseReadFlags(std::uint8_t readFlags) {
    // Only exactly 0 is replaced; a caller that passes ASN_FLAG_CONST alone gets just that,
    // without the private copy.
    return readFlags == 0 ? ASN_FLAG_CONST | ASN_FLAG_COPY : readFlags;
}

}  // namespace

// ---------------------------------------------------------------- ResponderID

ResponderID::ResponderID(std::uint8_t t) : ASNchoice(t), byName(0xA1), byKey(0xA2) { setChosen(&byName); }

// ---------------------------------------------------------------- ResponseData

ResponseData::ResponseData(std::uint8_t t) : ASNsequenceF(t), version(0xA0), responseExtensions(0xA1) {
    // Zero is v1, the value that holds when the response names no version.
    version.inner.setUint64(0);
}

void ResponseData::clear() {
    version.inner.setUint64(0);
    responderID.clear();
    producedAt.clear();
    responses.clear();
    responseExtensions.clear();
    versionPresent = responseExtensionsPresent = false;
}

int ResponseData::readLeadingElements(crlread::Members &members) {
    // At most a version, then the responder identifier.
    for (int count = 0; count < 2; ++count) {
        // An element is read before its kind is known. With a version, the first pass takes [0]
        // and the second the identifier; without one, the first pass already returns with the
        // identifier.
        ASNany element;
        int r = members.readElement(element);
        if (r <= 0) return r;
        // The version and both forms of the identifier carry context tags, so another class here
        // means a malformed response.
        if (!seqmembers::isContextClass(element.tag)) return 0;
        switch (seqmembers::tagNumber(element.tag)) {
            case 0:
                // A second version is refused, so the second pass can only end with the identifier
                // or a failure.
                if (versionPresent) return 0;
                r = version.readFromAny(element);
                if (r != 1) return r;
                versionPresent = true;
                break;
            case 1:
            // Tag [1] is the responder's name at this place, while the same tag after the
            // responses marks the extensions. Position alone separates the two, which is why the
            // leading elements are read on their own.
            case 2: return responderID.readFromAny(element);
            default: return 0;
        }
    }
    return 0;
}

int ResponseData::read_contents(GenericFile &in, int n) {
    // Flags from an earlier reading would otherwise make a repeated version out of the first one
    // and encode extensions that are no longer there.
    versionPresent = responseExtensionsPresent = false;
    crlread::Members members(in, n, flags);
    int r = readLeadingElements(members);
    if (r != 1) return r;
    r = members.read(producedAt);
    // The responses are read only when the time was, and the check below covers both results.
    if (r > 0) r = members.read(responses);
    if (r <= 0) return r;
    // The extensions are optional, so the contents may properly end here.
    if (members.atEnd()) return 1;
    ASNany extensions;
    r = members.readElement(extensions);
    if (r <= 0) return r;
    // Whatever follows the responses must carry the tag of the extensions, 0xA1.
    if (extensions.tag != responseExtensions.tag) return 0;
    r = seqmembers::takeFlagged(responseExtensions, responseExtensionsPresent, extensions);
    // finish() has the last word on the contents once the extensions are taken.
    return r != 1 ? r : members.finish();
}

SEQMEMBERS_SLOTS(ResponseData)

// ---------------------------------------------------------------- BasicOCSPResponse

BasicOCSPResponse::BasicOCSPResponse(std::uint8_t t) : ASNsequenceF(t), signatureAlgorithm(0), certs(0xA0) {}

int BasicOCSPResponse::read(GenericFile &in, int maxLength, std::uint8_t readFlags) {
    return ASNsequenceF::read(in, maxLength, responseReadFlags(readFlags));
}

void BasicOCSPResponse::clear() {
    tbsResponseData.clear();
    signatureAlgorithm.clear();
    signature.clear();
    certs.clear();
    certsPresent = false;
}

int BasicOCSPResponse::read_contents(GenericFile &in, int n) {
    // Three members are required, in this order; the certificates may follow.
    return seqmembers::readTrailingOptional(in, n, flags, {&tbsResponseData, &signatureAlgorithm, &signature}, certs,
                                            certsPresent);
}

SEQMEMBERS_SLOTS(BasicOCSPResponse)

// ---------------------------------------------------------------- ResponseBytes

ResponseBytes::ResponseBytes(std::uint8_t t) : ASNsequenceF(t) {}

void ResponseBytes::clear() {
    responseType.clear();
    response.clear();
}

int ResponseBytes::read_contents(GenericFile &in, int n) { return seqmembers::readInOrder(in, n, flags, encodedMembers()); }

SEQMEMBERS_SLOTS(ResponseBytes)

// ---------------------------------------------------------------- OCSPResponse

OCSPResponse::OCSPResponse(std::uint8_t t) : ASNsequenceF(t), responseBytes(0xA0) {}

int OCSPResponse::read(GenericFile &in, int maxLength, std::uint8_t readFlags) {
    return ASNsequenceF::read(in, maxLength, responseReadFlags(readFlags));
}

void OCSPResponse::clear() {
    responseStatus.clear();
    responseBytes.clear();
    responseBytesPresent = false;
}

int OCSPResponse::read_contents(GenericFile &in, int n) {
    // A response that reports an error can consist of the status alone, so the response bytes are
    // optional.
    return seqmembers::readTrailingOptional(in, n, flags, {&responseStatus}, responseBytes, responseBytesPresent);
}

SEQMEMBERS_SLOTS(OCSPResponse)

bool wrapBasicOcspResponse(BasicOCSPResponse &basic, OCSPResponse &out) {
    // `out` is emptied first, so a false result leaves no earlier response in it.
    out.clear();
    std::vector<std::uint8_t> der;
    if (basic.encode(der) <= 0 || der.empty()) return false;
    out.responseStatus.setUint64(0);
    ResponseBytes &bytes = out.responseBytes.inner;
    bytes.responseType = oids::id_pkix_ocsp_basic;
    // The basic response is carried as the contents of an OCTET STRING, so it has to be encoded
    // completely before it can be stored here.
    if (bytes.response.setValue(der.data(), static_cast<int>(der.size())) != 1) throw std::bad_alloc();
    // Without this flag encodedMembers() would leave the bytes out and only the status would be
    // written.
    out.responseBytesPresent = true;
    return true;
}
