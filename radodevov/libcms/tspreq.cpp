/*
 * Reads, writes and hashes a time-stamp request: two mandatory members in fixed order, then
 * optional ones told apart by tag alone. Each optional member has a presence flag that reading
 * sets and encodedMembers turns into a null entry, so output follows the declared order whatever
 * order was read.
 */
#include "libcms/tspreq.h"

#include "libx509/crlread.h"

namespace {

constexpr std::uint8_t kBooleanTag = 0x01;
constexpr std::uint8_t kIntegerTag = 0x02;
constexpr std::uint8_t kObjectIdTag = 0x06;
// reqPolicy, nonce, certReq, extensions.
constexpr int kRequestOptionals = 4;

}  // namespace

TimeStampRequest::TimeStampRequest() : ASNsequenceF(0), extensions(0xA0) { certReq.set(false); }

void TimeStampRequest::clear() {
    version.clear();
    messageImprint.clear();
    reqPolicy.clear();
    nonce.clear();
    // FALSE is the member's DEFAULT, so a cleared object answers the same as one whose certReq was
    // absent.
    certReq.set(false);
    extensions.clear();
    reqPolicyPresent = noncePresent = certReqPresent = extensionsPresent = false;
}

int TimeStampRequest::takeOptionalElement(ASNany &element) {
    switch (element.tag) {
        case kObjectIdTag: return seqmembers::takeFlagged(reqPolicy, reqPolicyPresent, element);
        case kIntegerTag: return seqmembers::takeFlagged(nonce, noncePresent, element);
        case kBooleanTag: return seqmembers::takeFlagged(certReq, certReqPresent, element);
        default: break;
    }
    if (seqmembers::isContextClass(element.tag) && seqmembers::tagNumber(element.tag) == 0)
        return seqmembers::takeFlagged(extensions, extensionsPresent, element);
    // An unknown tag is refused, not skipped.
    return 0;
}

int TimeStampRequest::read_contents(GenericFile &in, int n) {
    // An object may be read into again; flags of an earlier read must not vouch for members
    // missing now.
    reqPolicyPresent = noncePresent = certReqPresent = extensionsPresent = false;
    crlread::Members members(in, n, flags);
    int r = members.read(version);
    if (r > 0) r = members.read(messageImprint);
    if (r <= 0) return r;
    for (int count = 0; !members.atEnd(); ++count) {
        // Ends the loop once all four optionals are used: a fifth element fails before it is read.
        if (count == kRequestOptionals) return 0;
        ASNany element;
        r = members.readElement(element);
        if (r <= 0) return r;
        r = takeOptionalElement(element);
        if (r != 1) return r;
    }
    return members.finish();
}

seqmembers::List TimeStampRequest::encodedMembers() {
    return {&version,
            &messageImprint,
            reqPolicyPresent ? &reqPolicy : nullptr,
            noncePresent ? &nonce : nullptr,
            certReqPresent ? &certReq : nullptr,
            extensionsPresent ? &extensions : nullptr};
}

SEQMEMBERS_SLOTS(TimeStampRequest)
