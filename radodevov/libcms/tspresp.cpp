/*
 * Decodes and encodes a time-stamp response, which is a status block and, optionally, the token.
 * Both readers first lower their presence flags, then raise them as members are taken, and
 * encodedMembers relies on those flags to leave absent members out.
 */
#include "libcms/tspresp.h"

#include "libx509/crlread.h"

namespace {

constexpr std::uint8_t kBitStringTag = 0x03;

}  // namespace

// ---------------------------------------------------------------- PKIStatusInfo

PKIStatusInfo::PKIStatusInfo() : ASNsequenceF(0) {}

void PKIStatusInfo::clear() {
    status.clear();
    statusString.clear();
    failInfo.clear();
    statusStringPresent = failInfoPresent = false;
}

int PKIStatusInfo::read_contents(GenericFile &in, int n) {
    statusStringPresent = failInfoPresent = false;
    crlread::Members members(in, n, flags);
    int r = members.read(status);
    // The status alone is a complete object; r is then positive and is the result.
    if (r <= 0 || members.atEnd()) return r;
    ASNany element;
    r = members.readElement(element);
    if (r <= 0) return r;
    // A BIT STRING straight after the status means the texts were left out, so failInfo must be
    // the last member.
    if (element.tag == kBitStringTag) {
        r = seqmembers::takeFlagged(failInfo, failInfoPresent, element);
        return r != 1 ? r : members.finish();
    }
    r = seqmembers::takeFlagged(statusString, statusStringPresent, element);
    if (r != 1 || members.atEnd()) return r;
    // After the texts only failInfo may follow, and finish settles whether the contents end there.
    r = members.read(failInfo);
    if (r <= 0) return r;
    failInfoPresent = true;
    return members.finish();
}

SEQMEMBERS_SLOTS(PKIStatusInfo)

// ---------------------------------------------------------------- TimeStampResponse

TimeStampResponse::TimeStampResponse() : ASNsequenceF(0) {}

void TimeStampResponse::clear() {
    status.clear();
    // A content info's own clear leaves its members as they are.
    timeStampToken.contentType.clear();
    timeStampToken.content.inner.clear();
    timeStampToken.contentPresent = false;
    timeStampTokenPresent = false;
}

int TimeStampResponse::read_contents(GenericFile &in, int n) {
    timeStampTokenPresent = false;
    crlread::Members members(in, n, flags);
    int r = members.read(status);
    if (r <= 0 || members.atEnd()) return r;
    r = members.read(timeStampToken);
    if (r <= 0) return r;
    // Raised only after a successful read, so a failed token is not written out later.
    timeStampTokenPresent = true;
    return members.finish();
}

SEQMEMBERS_SLOTS(TimeStampResponse)
