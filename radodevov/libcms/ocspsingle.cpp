/*
 * Reads the status of one certificate from an OCSP answer and supplies its clearing, writing,
 * measuring and hashing. SingleResponse reads three required members in order, then tells two
 * optional ones apart by identifier; its status is a CertStatus, whose revoked alternative is a
 * RevokedInfo. The presence flags left by reading decide which optional members the slots from
 * SEQMEMBERS_SLOTS include.
 */
#include "libcms/ocspsingle.h"

#include "libx509/crlread.h"
#include "libx509/extmembers.h"

// ---------------------------------------------------------------- RevokedInfo

RevokedInfo::RevokedInfo(std::uint8_t t) : ASNsequenceF(t), revocationReason(0xA0) {}

void RevokedInfo::clear() {
    revocationTime.clear();
    revocationReason.clear();
    revocationReasonPresent = false;
}

int RevokedInfo::read_contents(GenericFile &in, int n) {
    return seqmembers::readTrailingOptional(in, n, flags, {&revocationTime}, revocationReason,
                                            revocationReasonPresent);
}

SEQMEMBERS_SLOTS(RevokedInfo)

// ---------------------------------------------------------------- CertStatus

namespace {

// The identifiers of good, revoked and unknown.
constexpr std::uint8_t kStatusTags[] = {0x80, 0xA1, 0x82};

}  // namespace

CertStatus::CertStatus(std::uint8_t t)
    : ASNchoice(t), good(kStatusTags[0]), revoked(kStatusTags[1]), unknown(kStatusTags[2]) {
    setChosen(&good);
}

int CertStatus::read(GenericFile &in, int maxLength, std::uint8_t readFlags) {
    const int r = ASNchoice::read(in, maxLength, readFlags);
    if (r <= 0) return r;
    // An alternative tried in turn takes over any context identifier.
    const int index = chosenIndex();
    if (index < 0) return 0;
    // The identifier is put back before 0 is returned, so the alternative still has its own tag
    // for the next use. If good has taken over 0x85, say, it is set to 0x80 again.
    if (m_chosenObject->tag != kStatusTags[index]) {
        m_chosenObject->tag = kStatusTags[index];
        return 0;
    }
    return r;
}

// ---------------------------------------------------------------- SingleResponse

SingleResponse::SingleResponse(std::uint8_t t) : ASNsequenceF(t), nextUpdate(0xA0), singleExtensions(0xA1) {}

void SingleResponse::clear() {
    certID.clear();
    certStatus.clear();
    thisUpdate.clear();
    nextUpdate.clear();
    singleExtensions.clear();
    nextUpdatePresent = singleExtensionsPresent = false;
}

int SingleResponse::read_contents(GenericFile &in, int n) {
    // Reset here because the early returns below would otherwise leave flags from a previous read.
    nextUpdatePresent = singleExtensionsPresent = false;
    crlread::Members members(in, n, flags);
    for (ASNobject *member : seqmembers::List{&certID, &certStatus, &thisUpdate}) {
        const int r = members.read(*member);
        if (r <= 0) return r;
    }
    if (members.atEnd()) return 1;
    ASNany element;
    int r = members.readElement(element);
    if (r <= 0) return r;
    if (seqmembers::isContextClass(element.tag) && seqmembers::tagNumber(element.tag) == 0) {
        r = seqmembers::takeFlagged(nextUpdate, nextUpdatePresent, element);
        // One return serves two cases: a failed decode passes its code on, and a sequence ending
        // after nextUpdate passes on the 1.
        if (r != 1 || members.atEnd()) return r;
        ASNany extensions;
        r = members.readElement(extensions);
        if (r <= 0) return r;
        // After nextUpdate the identifier has to be exactly that of singleExtensions, unlike in
        // the branch below.
        if (extensions.tag != singleExtensions.tag) return 0;
        r = seqmembers::takeFlagged(singleExtensions, singleExtensionsPresent, extensions);
    } else {
        // Any other element holds the extensions, whatever its tag.
        r = seqmembers::takeFlagged(singleExtensions, singleExtensionsPresent, element);
    }
    return r != 1 ? r : members.finish();
}

SEQMEMBERS_SLOTS(SingleResponse)
