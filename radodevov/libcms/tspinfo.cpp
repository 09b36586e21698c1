/*
 * Reads and writes the token information of a time stamp together with its message imprint and
 * accuracy. Required members are read by position, whereas optional ones are recognised by tag and
 * noted in presence flags. encodedMembers() later uses those flags to choose what is written, in
 * one fixed order. The read functions return a positive value on success, and pass a zero or
 * negative result on to the caller.
 */
#include "libcms/tspinfo.h"

#include "libx509/crlread.h"

namespace {

constexpr std::uint8_t kBooleanTag = 0x01;
constexpr std::uint8_t kIntegerTag = 0x02;
constexpr std::uint8_t kSequenceTag = 0x30;
// accuracy, ordering, nonce, tsa, extensions.
constexpr int kTokenInfoOptionals = 5;
// seconds, millis, micros.
constexpr int kAccuracyElements = 3;

}  // namespace

// ---------------------------------------------------------------- MessageImprint

MessageImprint::MessageImprint() : ASNsequenceF(0), hashAlgorithm(0) {}

void MessageImprint::clear() {
    hashAlgorithm.clear();
    hashedMessage.clear();
}

int MessageImprint::read_contents(GenericFile &in, int n) {
    // The list used for writing also gives the reading order. This works here because no member
    // depends on a presence flag.
    return seqmembers::readInOrder(in, n, flags, encodedMembers());
}

SEQMEMBERS_SLOTS(MessageImprint)

// ---------------------------------------------------------------- Accuracy

Accuracy::Accuracy() : ASNsequenceF(0), millis(0x80), micros(0x81) {}

void Accuracy::clear() {
    seconds.clear();
    millis.clear();
    micros.clear();
    secondsPresent = millisPresent = microsPresent = false;
}

int Accuracy::takeElement(ASNany &element) {
    // The universal INTEGER is seconds; the other two members differ from it by context tags. Only
    // the tag number is compared below, so 0x80 and 0xA0 both lead to millis, whose own decoding
    // then settles the form.
    if (element.tag == kIntegerTag) return seqmembers::takeFlagged(seconds, secondsPresent, element);
    if (!seqmembers::isContextClass(element.tag)) return 0;
    switch (seqmembers::tagNumber(element.tag)) {
        case 0: return seqmembers::takeFlagged(millis, millisPresent, element);
        case 1: return seqmembers::takeFlagged(micros, microsPresent, element);
        default: return 0;
    }
}

int Accuracy::read_contents(GenericFile &in, int n) {
    // An object can be read into more than once, so flags from an earlier read must go first.
    // Empty contents skip the loop and leave all three false.
    secondsPresent = millisPresent = microsPresent = false;
    crlread::Members members(in, n, flags);
    for (int count = 0; !members.atEnd(); ++count) {
        // The check comes before reading: after three elements with contents left, count is 3 and
        // the result is 0.
        if (count == kAccuracyElements) return 0;
        ASNany element;
        int r = members.readElement(element);
        if (r <= 0) return r;
        r = takeElement(element);
        if (r != 1) return r;
    }
    return members.finish();
}

SEQMEMBERS_SLOTS(Accuracy)

// ---------------------------------------------------------------- TimeStampTokenInfo

TimeStampTokenInfo::TimeStampTokenInfo() : ASNsequenceF(0), tsa(0xA0), extensions(0xA1) { ordering.set(false); }

void TimeStampTokenInfo::clearPresence() {
    accuracyPresent = orderingPresent = noncePresent = tsaPresent = extensionsPresent = false;
}

// During a read this tells whether a known optional member has already been taken, which decides
// how an unknown element is treated.
bool TimeStampTokenInfo::anyOptionalPresent() const {
    return accuracyPresent || orderingPresent || noncePresent || tsaPresent || extensionsPresent;
}

void TimeStampTokenInfo::clear() {
    version.clear();
    policy.clear();
    messageImprint.clear();
    serialNumber.clear();
    genTime.clear();
    accuracy.clear();
    ordering.set(false);
    nonce.clear();
    tsa.clear();
    extensions.clear();
    clearPresence();
}

// After the required members each of these universal tags stands for one optional member, so the
// tag alone identifies it and order does not matter. The result 1 means that reading may go on.
int TimeStampTokenInfo::takeOptionalElement(ASNany &element) {
    switch (element.tag) {
        case kSequenceTag: return seqmembers::takeFlagged(accuracy, accuracyPresent, element);
        case kBooleanTag: return seqmembers::takeFlagged(ordering, orderingPresent, element);
        case kIntegerTag: return seqmembers::takeFlagged(nonce, noncePresent, element);
        default: break;
    }
    if (seqmembers::isContextClass(element.tag)) {
        switch (seqmembers::tagNumber(element.tag)) {
            case 0: return seqmembers::takeFlagged(tsa, tsaPresent, element);
            case 1: return seqmembers::takeFlagged(extensions, extensionsPresent, element);
            default: return 0;
        }
    }
    // Other elements are tolerated only after a known optional member.
    return anyOptionalPresent() ? 1 : 0;
}

int TimeStampTokenInfo::read_contents(GenericFile &in, int n) {
    // Needed for more than tidiness: a flag left from an earlier read would make
    // anyOptionalPresent() true and let an unknown first element pass.
    clearPresence();
    crlread::Members members(in, n, flags);
    // These must be read by position, because serialNumber and nonce are both INTEGERs and only
    // their place tells them apart.
    for (ASNobject *member : seqmembers::List{&version, &policy, &messageImprint, &serialNumber, &genTime}) {
        const int r = members.read(*member);
        if (r <= 0) return r;
    }
    for (int count = 0; !members.atEnd(); ++count) {
        // Skipped unknown elements count towards the limit too, so a nonce followed by five NULLs
        // is refused.
        if (count == kTokenInfoOptionals) return 0;
        ASNany element;
        int r = members.readElement(element);
        if (r <= 0) return r;
        r = takeOptionalElement(element);
        if (r != 1) return r;
    }
    return members.finish();
}

// A null entry stands for a member that is left out. The pointers refer to this object, so the
// list must not outlive it. Since the order is fixed and unknown elements were not kept, encoding
// can give other octets than were read: nonce before accuracy comes out as accuracy before nonce.
seqmembers::List TimeStampTokenInfo::encodedMembers() {
    return {&version,
            &policy,
            &messageImprint,
            &serialNumber,
            &genTime,
            accuracyPresent ? &accuracy : nullptr,
            orderingPresent ? &ordering : nullptr,
            noncePresent ? &nonce : nullptr,
            tsaPresent ? &tsa : nullptr,
            extensionsPresent ? &extensions : nullptr};
}

SEQMEMBERS_SLOTS(TimeStampTokenInfo)
