#include "libcms/cadesrefs.h"

#include "libx509/crlread.h"
#include "libx509/extmembers.h"

namespace {

constexpr int kMaxRefMembers = 3;
constexpr int kCrlIdsNumber = 0;
constexpr int kOcspIdsNumber = 1;

// 1 and EASN_MEM pass; any other result of a member is no match.
int matchOrMemory(int r) { return r == 1 || r == EASN_MEM ? r : 0; }

// `member` then, when octets remain, `optional` (`present` set when it
// read), filling `n` exactly.
int readWithOptional(GenericFile &in, int n, std::uint32_t flags, ASNobject &member, ASNobject &optional,
                     bool &present) {
    present = false;
    crlread::Members members(in, n, flags);
    int r = members.read(member);
    if (r == 1 && !members.atEnd()) {
        r = members.read(optional);
        present = r == 1;
    }
    return r == 1 ? members.finish() : matchOrMemory(r);
}

}  // namespace

// ---------------------------------------------------------------- CrlIdentifier

CrlIdentifier::CrlIdentifier(std::uint8_t t) : ASNsequenceF(t) {}

void CrlIdentifier::clear() {
    crlissuer.clear();
    crlIssuedTime.clear();
    crlNumber.clear();
    crlNumberPresent = false;
}

int CrlIdentifier::read_contents(GenericFile &in, int n) {
    clear();
    return matchOrMemory(seqmembers::readTrailingOptional(in, n, flags, {&crlissuer, &crlIssuedTime}, crlNumber,
                                                          crlNumberPresent));
}

SEQMEMBERS_SLOTS(CrlIdentifier)

// ---------------------------------------------------------------- CrlValidatedID

CrlValidatedID::CrlValidatedID(std::uint8_t t) : ASNsequenceF(t) {}

void CrlValidatedID::clear() {
    crlHash.clear();
    crlIdentifier.clear();
    crlIdentifierPresent = false;
}

int CrlValidatedID::read_contents(GenericFile &in, int n) {
    clear();
    return readWithOptional(in, n, flags, crlHash, crlIdentifier, crlIdentifierPresent);
}

SEQMEMBERS_SLOTS(CrlValidatedID)

// ---------------------------------------------------------------- CrlListID

CrlListID::CrlListID(std::uint8_t t) : ASNsequenceF(t) {}

void CrlListID::clear() { crls.clear(); }

int CrlListID::read_contents(GenericFile &in, int n) {
    clear();
    return matchOrMemory(seqmembers::readInOrder(in, n, flags, encodedMembers()));
}

SEQMEMBERS_SLOTS(CrlListID)

// ---------------------------------------------------------------- OcspIdentifier

OcspIdentifier::OcspIdentifier(std::uint8_t t) : ASNsequenceF(t) {}

void OcspIdentifier::clear() {
    ocspResponderID.clear();
    producedAt.clear();
}

int OcspIdentifier::read_contents(GenericFile &in, int n) {
    clear();
    // The responder by its own tags only ([1] or [2]).
    crlread::Members members(in, n, flags);
    ASNany responder;
    responder.flags |= ASN_FLAG_CONTEXT;
    int r = members.readElement(responder);
    if (r == 1) r = extmembers::takeElement(ocspResponderID, responder);
    if (r == 1) r = members.read(producedAt);
    return r == 1 ? members.finish() : matchOrMemory(r);
}

SEQMEMBERS_SLOTS(OcspIdentifier)

// ---------------------------------------------------------------- OcspResponsesID

OcspResponsesID::OcspResponsesID(std::uint8_t t) : ASNsequenceF(t) {}

void OcspResponsesID::clear() {
    ocspIdentifier.clear();
    ocspRepHash.clear();
    ocspRepHashPresent = false;
}

int OcspResponsesID::read_contents(GenericFile &in, int n) {
    clear();
    return readWithOptional(in, n, flags, ocspIdentifier, ocspRepHash, ocspRepHashPresent);
}

SEQMEMBERS_SLOTS(OcspResponsesID)

// ---------------------------------------------------------------- OcspListID

OcspListID::OcspListID(std::uint8_t t) : ASNsequenceF(t) {}

void OcspListID::clear() { ocspResponses.clear(); }

int OcspListID::read_contents(GenericFile &in, int n) {
    clear();
    return matchOrMemory(seqmembers::readInOrder(in, n, flags, encodedMembers()));
}

SEQMEMBERS_SLOTS(OcspListID)

// ---------------------------------------------------------------- CrlOcspRef

CrlOcspRef::CrlOcspRef(std::uint8_t t) : ASNsequenceF(t), crlids(0xA0), ocspids(0xA1) {}

void CrlOcspRef::clear() {
    crlids.clear();
    ocspids.clear();
    crlidsPresent = false;
    ocspidsPresent = false;
    otherRevPresent = false;
}

int CrlOcspRef::read_contents(GenericFile &in, int n) {
    clear();
    crlread::Members members(in, n, flags);
    for (int count = 0; count < kMaxRefMembers && !members.atEnd(); ++count) {
        ASNany element;
        element.flags |= ASN_FLAG_CONTEXT;
        const int r = members.readElement(element);
        if (r != 1) return r;
        // Explicit tags: context class, constructed.
        if ((element.tag & 0xC0) != 0x80 || !crlread::isConstructed(element)) return 0;
        const int number = crlread::tagNumber(element);
        if (number == kCrlIdsNumber) {
            crlids.clear();
            crlidsPresent = false;
            const int taken = extmembers::takeElement(crlids, element);
            if (taken != 1) return taken;
            crlidsPresent = true;
        } else if (number == kOcspIdsNumber) {
            ocspids.clear();
            ocspidsPresent = false;
            const int taken = extmembers::takeElement(ocspids, element);
            if (taken != 1) return taken;
            ocspidsPresent = true;
        } else {
            return 0;
        }
    }
    return members.finish();
}

SEQMEMBERS_SLOTS(CrlOcspRef)
