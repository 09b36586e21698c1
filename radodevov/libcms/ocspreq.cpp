/*
 * Decodes, resets and copies the parts of an OCSP request. Most of the sequences have fixed
 * leading members with at most one optional member at the end, and leave their reading to the
 * seqmembers helpers. TBSRequest has optional members on both sides of its list, so it reads each
 * element generically and lets takeElement place it by tag. Presence flags record which optional
 * members were read, and encodedMembers() uses them to choose what is written.
 */
#include "libcms/ocspreq.h"

#include "libx509/crlread.h"

namespace {

// The universal tag number of SEQUENCE: the identifier octet 0x30 has 16 in its low five bits.
constexpr int kSequenceTagNumber = 16;
// version, requestorName, requestList, requestExtensions.
constexpr int kTbsRequestElements = 4;

}  // namespace

// ---------------------------------------------------------------- CertID

CertID::CertID(std::uint8_t t) : ASNsequenceF(t), hashAlgorithm(0) {}

void CertID::clear() {
    hashAlgorithm.clear();
    issuerNameHash.clear();
    issuerKeyHash.clear();
    serialNumber.clear();
}

int CertID::read_contents(GenericFile &in, int n) {
    // The list that gives the encoding order also drives the reading, so the two cannot drift
    // apart.
    return seqmembers::readInOrder(in, n, flags, encodedMembers());
}

void CertID::assign(CertID &source) {
    hashAlgorithm = source.hashAlgorithm;
    issuerNameHash.copyFrom(source.issuerNameHash);
    issuerKeyHash.copyFrom(source.issuerKeyHash);
    serialNumber.copyFrom(source.serialNumber);
}

SEQMEMBERS_SLOTS(CertID)

// ---------------------------------------------------------------- Request

Request::Request(std::uint8_t t) : ASNsequenceF(t), singleRequestExtensions(0xA0) {}

void Request::clear() {
    reqCert.clear();
    singleRequestExtensions.clear();
    singleRequestExtensionsPresent = false;
}

int Request::read_contents(GenericFile &in, int n) {
    // The extensions may be missing; singleRequestExtensionsPresent then tells an absent member
    // from an empty one.
    return seqmembers::readTrailingOptional(in, n, flags, {&reqCert}, singleRequestExtensions,
                                            singleRequestExtensionsPresent);
}

SEQMEMBERS_SLOTS(Request)

// ---------------------------------------------------------------- TBSRequest

TBSRequest::TBSRequest(std::uint8_t t) : ASNsequenceF(t), version(0xA0), requestorName(0xA1), requestExtensions(0xA2) {
    // Zero is v1, the default that holds when the version is left out.
    version.inner.setUint64(0);
}

void TBSRequest::clearPresence() { versionPresent = requestorNamePresent = requestExtensionsPresent = false; }

void TBSRequest::clear() {
    // The version goes back to its default value rather than to an empty integer.
    version.inner.setUint64(0);
    requestorName.clear();
    requestList.clear();
    requestExtensions.clear();
    clearPresence();
}

int TBSRequest::takeElement(ASNany &element, bool &listSeen) {
    // The tag selects a member and the flag that goes with it; the checks after the branches then
    // treat all four alike. For example, 0xA2 is context class with number 2 and selects the
    // request extensions.
    bool *present = nullptr;
    ASNobject *member = nullptr;
    if (seqmembers::isContextClass(element.tag)) {
        switch (seqmembers::tagNumber(element.tag)) {
            case 0:
                member = &version;
                present = &versionPresent;
                break;
            case 1:
                member = &requestorName;
                present = &requestorNamePresent;
                break;
            case 2:
                // Extensions follow the request list.
                if (!listSeen) return 0;
                member = &requestExtensions;
                present = &requestExtensionsPresent;
                break;
            default: return 0;
        }
    } else if (seqmembers::tagNumber(element.tag) == kSequenceTagNumber) {
        // The list is mandatory and has no presence member, so a local flag of the caller records
        // it.
        member = &requestList;
        present = &listSeen;
    } else {
        return 0;
    }
    // A flag already set means a second element with the same tag, which makes the request
    // malformed.
    if (*present) return 0;
    // The flag is set only after a successful decoding, so a failed element never counts as
    // present.
    const int r = member->readFromAny(element);
    if (r != 1) return r;
    *present = true;
    return 1;
}

int TBSRequest::read_contents(GenericFile &in, int n) {
    // The object may be read into repeatedly; flags or requests left from an earlier reading would
    // mix with the new ones.
    clearPresence();
    requestList.clear();
    bool listSeen = false;
    crlread::Members members(in, n, flags);
    for (int count = 0; !members.atEnd(); ++count) {
        // A fifth element is refused before it is read: count is 4 only after four have been
        // taken.
        if (count == kTbsRequestElements) return 0;
        ASNany element;
        int r = members.readElement(element);
        if (r <= 0) return r;
        r = takeElement(element, listSeen);
        if (r != 1) return r;
    }
    // Everything but the request list may be absent.
    if (!listSeen) return 0;
    // An earlier reading may have left another version here, so an absent one is set to the
    // default again.
    if (!versionPresent) version.inner.setUint64(0);
    return members.finish();
}

seqmembers::List TBSRequest::encodedMembers() {
    // A null entry stands for an absent member. The order here is the order of encoding, with the
    // list between the requestor's name and the extensions.
    return {versionPresent ? &version : nullptr, requestorNamePresent ? &requestorName : nullptr, &requestList,
            requestExtensionsPresent ? &requestExtensions : nullptr};
}

SEQMEMBERS_SLOTS(TBSRequest)

// ---------------------------------------------------------------- Signature

Signature::Signature(std::uint8_t t) : ASNsequenceF(t), signatureAlgorithm(0), certs(0xA0) {}

void Signature::clear() {
    signatureAlgorithm.clear();
    signature.clear();
    certs.clear();
    certsPresent = false;
}

int Signature::read_contents(GenericFile &in, int n) {
    // The algorithm and the signature are required; only the certificates may be missing.
    return seqmembers::readTrailingOptional(in, n, flags, {&signatureAlgorithm, &signature}, certs, certsPresent);
}

SEQMEMBERS_SLOTS(Signature)

// ---------------------------------------------------------------- OCSPRequest

OCSPRequest::OCSPRequest(std::uint8_t t) : ASNsequenceF(t), optionalSignature(0xA0) {}

void OCSPRequest::clear() {
    tbsRequest.clear();
    optionalSignature.clear();
    optionalSignaturePresent = false;
}

int OCSPRequest::read_contents(GenericFile &in, int n) {
    // An unsigned request ends after tbsRequest and leaves optionalSignaturePresent false.
    return seqmembers::readTrailingOptional(in, n, flags, {&tbsRequest}, optionalSignature,
                                            optionalSignaturePresent);
}

SEQMEMBERS_SLOTS(OCSPRequest)
