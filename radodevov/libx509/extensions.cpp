/*
 * Decodes, encodes, measures and hashes the bodies of X.509 extension values, with a SEQUENCE
 * class for each ASN.1 structure. A read_contents() must account for exactly the n octets it is
 * given: 1 means a full match, 0 a mismatch, and results <= 0 of nested reads are passed on. Where
 * the next member depends on the tag found, the element is first read into an ASNany and then
 * handed to the typed member. Reading sets the presence flags, and these decide whether the
 * writing, measuring and hashing methods pass a member or null. Those three methods must therefore
 * keep the same members in the same order, or the length would not fit the octets written.
 */
#include "libx509/extensions.h"

#include <initializer_list>

#include "libasn/asnoids.h"
#include "libx509/extmembers.h"

using extmembers::readElement;
using extmembers::takeElement;

namespace {

constexpr std::uint8_t TAG_BOOLEAN = 0x01;
constexpr std::uint8_t TAG_INTEGER = 0x02;

// The top two bits of the identifier octet hold the class: 0xA1 & 0xC0 is 0x80, so it matches,
// while 0x30 & 0xC0 is 0 and does not.
bool isContextClass(const ASNany &element) { return (element.tag & 0xC0) == 0x80; }
// The constructed bit 0x20 is dropped with the class, so 0x81 and 0xA1 both give 1.
int tagNumber(const ASNany &element) { return element.tag & 0x1F; }

// An identifier, then one element of any tag as the optional value when
// octets remain.
int readIdAndOptionalValue(GenericFile &in, int n, ASNobjectId &id, ASNany &value, bool &valuePresent) {
    // The flag is lowered before any return and raised only once a value has been read, so a
    // failed read never reports the value of an earlier one.
    valuePresent = false;
    value.clear();
    if (n <= 0) return 0;
    const int a = id.read(in, n, 0);
    if (a <= 0) return a;
    // Keeps n - a from going negative below.
    if (a > n) return 0;
    // The identifier alone fills the body, so the value is absent. With n = 12 and a = 10 the
    // value must instead take exactly the 2 octets left, as a NULL (05 00) does.
    if (a == n) return 1;
    const int b = readElement(in, n - a, value);
    if (b <= 0) return b;
    valuePresent = true;
    return a + b == n ? 1 : 0;
}

// A context-tagged OPTIONAL member taken from `element` once only.
int takeOptionalOnce(ASNobject &member, bool &present, ASNany &element) {
    // A repeated tag is refused before decoding, so the value taken first is not overwritten.
    if (present) return 0;
    const int r = takeElement(member, element);
    if (r == 1) present = true;
    return r;
}

// Holds references, so decoding through the list fills the caller's own fields. The flags must be
// false when the read starts.
struct OptionalMember {
    ASNobject &object;
    bool &present;
};

// The OPTIONAL members [0], [1], ... of a SEQUENCE, in any order, each at
// most once; `members` is indexed by tag number.
int readContextMembers(GenericFile &in, int n, std::initializer_list<OptionalMember> members) {
    // An empty body skips the loop and returns 1 with no member present.
    int consumed = 0;
    for (std::size_t count = 0; consumed < n; ++count) {
        // As many elements as there are members have been taken and octets still remain, so at
        // least one is surplus.
        if (count == members.size()) return 0;
        ASNany element;
        const int r = readElement(in, n - consumed, element);
        if (r <= 0) return r;
        consumed += r;
        if (!isContextClass(element)) return 0;
        const std::size_t number = static_cast<std::size_t>(tagNumber(element));
        // The tag number is the index into the list: with two members 0x81 selects the second,
        // while 0x82 gives 2 and is refused here before the lookup.
        if (number >= members.size()) return 0;
        const OptionalMember &member = members.begin()[number];
        const int taken = takeOptionalOnce(member.object, member.present, element);
        if (taken != 1) return taken;
    }
    return 1;
}

}  // namespace

// ---------------------------------------------------------------- BasicConstraints

BasicConstraints::BasicConstraints(std::uint8_t t) : ASNsequenceF(t) { cA.set(false); }

// The tags are put back along with the values, so the members are written as plain BOOLEAN and
// INTEGER whatever tag they held before.
void BasicConstraints::clear() {
    cA.set(false);
    cA.tag = TAG_BOOLEAN;
    pathLenConstraint.clear();
    pathLenConstraint.tag = TAG_INTEGER;
    pathLenConstraintPresent = false;
}

int BasicConstraints::read_contents(GenericFile &in, int n) {
    clear();
    // An empty SEQUENCE is valid: cA keeps its default of false and there is no path length.
    if (n == 0) return 1;
    // Either member may be missing, so the first element is read with any tag and its number
    // decides which member it is. A body 01 01 FF 02 01 00 has n = 6: the BOOLEAN takes 3 octets,
    // the INTEGER the other 3, and the final comparison is 6 == 6.
    ASNany first;
    int consumed = readElement(in, n, first);
    if (consumed <= 0) return consumed;
    int r;
    switch (tagNumber(first)) {
        case 1:
            r = takeElement(cA, first);
            if (r != 1) return r;
            if (consumed < n) {
                // After cA only the INTEGER can follow, so it is read straight into its member
                // without the detour through ASNany.
                r = pathLenConstraint.read(in, n - consumed, 0);
                if (r <= 0) return r;
                consumed += r;
                pathLenConstraintPresent = true;
            }
            break;
        case 2:
            r = takeElement(pathLenConstraint, first);
            if (r != 1) return r;
            pathLenConstraintPresent = true;
            break;
        default:
            return 0;
    }
    // Refuses octets left over after the last member, for instance anything that follows an
    // INTEGER standing first.
    return consumed == n ? 1 : 0;
}

// DER leaves out a member equal to its default, so cA is written only when true. The path length
// depends on its own flag alone and is written even when cA is false.
int BasicConstraints::write_contents(GenericFile &out) {
    return extmembers::write(out, {isCA() ? &cA : nullptr, pathLenConstraintPresent ? &pathLenConstraint : nullptr});
}

// Must pass the same list as write_contents(), including the rule that a false cA counts for
// nothing.
int BasicConstraints::lenOfBody() {
    return extmembers::length({isCA() ? &cA : nullptr, pathLenConstraintPresent ? &pathLenConstraint : nullptr});
}

void BasicConstraints::hashContents(LaHash *hash) {
    extmembers::hash(hash, {isCA() ? &cA : nullptr, pathLenConstraintPresent ? &pathLenConstraint : nullptr});
}

// ---------------------------------------------------------------- AuthorityKeyIdentifier

AuthorityKeyIdentifier::AuthorityKeyIdentifier(std::uint8_t t)
    : ASNsequenceF(t), keyIdentifier(0x80), authorityCertIssuer(0xA1), authorityCertSerialNumber(0x82) {}

// 0xA1 carries the constructed bit because the issuer is a list of names; the other two are
// primitive values under implicit tags.
void AuthorityKeyIdentifier::clear() {
    keyIdentifier.clear();
    keyIdentifier.tag = 0x80;
    keyIdentifierPresent = false;
    authorityCertIssuer.clear();
    authorityCertIssuer.tag = 0xA1;
    authorityCertSerialNumber.clear();
    authorityCertSerialNumber.tag = 0x82;
    issuerAndSerialPresent = false;
}

// Does not use readContextMembers() because issuer and serial depend on each other. The serial
// must come after the issuer, while the key identifier may stand before, between or after them.
int AuthorityKeyIdentifier::read_contents(GenericFile &in, int n) {
    clear();
    bool issuerRead = false;
    bool serialRead = false;
    int consumed = 0;
    for (int count = 0; consumed < n; ++count) {
        // Three members exist, so a fourth element cannot belong here.
        if (count == 3) return 0;
        ASNany element;
        const int r = readElement(in, n - consumed, element);
        if (r <= 0) return r;
        consumed += r;
        if (!isContextClass(element)) return 0;
        int taken;
        switch (tagNumber(element)) {
            case 0:
                taken = takeOptionalOnce(keyIdentifier, keyIdentifierPresent, element);
                break;
            case 1:
                // An issuer that ends the body has no serial after it, so it is refused before its
                // names are decoded.
                if (consumed == n) return 0;
                taken = takeOptionalOnce(authorityCertIssuer, issuerRead, element);
                break;
            case 2:
                if (!issuerRead) return 0;
                taken = takeOptionalOnce(authorityCertSerialNumber, serialRead, element);
                break;
            default:
                return 0;
        }
        if (taken != 1) return taken;
    }
    // Catches an issuer followed only by a key identifier: [1] is not last and passes the check
    // above, but the body ends with serialRead still false.
    if (issuerRead != serialRead) return 0;
    // The shared flag is raised only after the whole body has matched, so a failed read leaves the
    // pair marked absent even if the issuer was decoded.
    issuerAndSerialPresent = issuerRead;
    return 1;
}

int AuthorityKeyIdentifier::write_contents(GenericFile &out) {
    return extmembers::write(out, {keyIdentifierPresent ? &keyIdentifier : nullptr,
                                   issuerAndSerialPresent ? &authorityCertIssuer : nullptr,
                                   issuerAndSerialPresent ? &authorityCertSerialNumber : nullptr});
}

int AuthorityKeyIdentifier::lenOfBody() {
    return extmembers::length({keyIdentifierPresent ? &keyIdentifier : nullptr,
                               issuerAndSerialPresent ? &authorityCertIssuer : nullptr,
                               issuerAndSerialPresent ? &authorityCertSerialNumber : nullptr});
}

void AuthorityKeyIdentifier::hashContents(LaHash *hash) {
    extmembers::hash(hash, {keyIdentifierPresent ? &keyIdentifier : nullptr,
                            issuerAndSerialPresent ? &authorityCertIssuer : nullptr,
                            issuerAndSerialPresent ? &authorityCertSerialNumber : nullptr});
}

// Key identifiers are compared only when both sides have one. The serial numbers are compared even
// if both sides lack the pair, so the result then rests on what those members hold, which clear()
// resets.
bool AuthorityKeyIdentifier::differs(AuthorityKeyIdentifier &other) {
    if (keyIdentifierPresent != other.keyIdentifierPresent) return true;
    if (keyIdentifierPresent && !keyIdentifier.equals(other.keyIdentifier)) return true;
    if (issuerAndSerialPresent != other.issuerAndSerialPresent) return true;
    if (issuerNamesDiffer(other)) return true;
    return !authorityCertSerialNumber.equals(other.authorityCertSerialNumber);
}

// An empty list on either side counts as no difference. Otherwise names are compared pairwise in
// list order, so the same two names in swapped order are reported as different.
bool AuthorityKeyIdentifier::issuerNamesDiffer(AuthorityKeyIdentifier &other) {
    if (authorityCertIssuer.IsEmpty() || other.authorityCertIssuer.IsEmpty()) return false;
    if (authorityCertIssuer.GetCount() != other.authorityCertIssuer.GetCount()) return true;
    ListPosition mine = authorityCertIssuer.GetHeadPosition();
    ListPosition theirs = other.authorityCertIssuer.GetHeadPosition();
    // GetNext() returns the current entry and moves the position on. The counts are equal, so both
    // positions run out together.
    while (mine && theirs)
        if (!(*authorityCertIssuer.GetNext(mine) == *other.authorityCertIssuer.GetNext(theirs))) return true;
    return false;
}

// ---------------------------------------------------------------- PolicyConstraints

PolicyConstraints::PolicyConstraints(std::uint8_t t)
    : ASNsequenceF(t), requireExplicitPolicy(0x80), inhibitPolicyMapping(0x81) {}

void PolicyConstraints::clear() {
    requireExplicitPolicy.clear();
    requireExplicitPolicy.tag = 0x80;
    requireExplicitPolicyPresent = false;
    inhibitPolicyMapping.clear();
    inhibitPolicyMapping.tag = 0x81;
    inhibitPolicyMappingPresent = false;
}

// clear() has to come first: takeOptionalOnce() refuses a member whose flag is still set, so a
// second read into the same object would fail without it. The list order is the tag numbering;
// swapping the entries would decode [0] into inhibitPolicyMapping.
int PolicyConstraints::read_contents(GenericFile &in, int n) {
    clear();
    return readContextMembers(in, n, {{requireExplicitPolicy, requireExplicitPolicyPresent},
                                      {inhibitPolicyMapping, inhibitPolicyMappingPresent}});
}

// Members go out in tag order, even if they were read in another order.
int PolicyConstraints::write_contents(GenericFile &out) {
    return extmembers::write(out, {requireExplicitPolicyPresent ? &requireExplicitPolicy : nullptr,
                                   inhibitPolicyMappingPresent ? &inhibitPolicyMapping : nullptr});
}

int PolicyConstraints::lenOfBody() {
    return extmembers::length({requireExplicitPolicyPresent ? &requireExplicitPolicy : nullptr,
                               inhibitPolicyMappingPresent ? &inhibitPolicyMapping : nullptr});
}

void PolicyConstraints::hashContents(LaHash *hash) {
    extmembers::hash(hash, {requireExplicitPolicyPresent ? &requireExplicitPolicy : nullptr,
                            inhibitPolicyMappingPresent ? &inhibitPolicyMapping : nullptr});
}

// ---------------------------------------------------------------- DistributionPoint

DistributionPointName::DistributionPointName(std::uint8_t t)
    : ASNchoice(t), fullName(0xA0), nameRelativeToCRLIssuer(0xA1) {}

// 0xA0 is constructed because it wraps a CHOICE, which has no tag of its own to replace. 0x81
// replaces the tag of a primitive BIT STRING, and 0xA2 that of a list.
DistributionPoint::DistributionPoint(std::uint8_t t)
    : ASNsequenceF(t), distributionPoint(0xA0), reasons(0x81), cRLIssuer(0xA2) {}

void DistributionPoint::clear() {
    distributionPoint.clear();
    distributionPointPresent = false;
    reasons.clear();
    reasons.tag = 0x81;
    reasonsPresent = false;
    cRLIssuer.clear();
    cRLIssuer.tag = 0xA2;
    cRLIssuerPresent = false;
}

// The position in this list must equal the context tag number, 0 to 2, since readContextMembers()
// looks members up by it.
int DistributionPoint::read_contents(GenericFile &in, int n) {
    clear();
    return readContextMembers(in, n, {{distributionPoint, distributionPointPresent},
                                      {reasons, reasonsPresent},
                                      {cRLIssuer, cRLIssuerPresent}});
}

int DistributionPoint::write_contents(GenericFile &out) {
    try {
        return extmembers::write(out, {distributionPointPresent ? &distributionPoint : nullptr,
                                       reasonsPresent ? &reasons : nullptr, cRLIssuerPresent ? &cRLIssuer : nullptr});
    } catch (const ASNexception &) {
        // Turns the exception into the ordinary failure result. Members ahead of the failing one
        // may already have been written to `out`.
        return 0;
    }
}

int DistributionPoint::lenOfBody() {
    return extmembers::length({distributionPointPresent ? &distributionPoint : nullptr,
                               reasonsPresent ? &reasons : nullptr, cRLIssuerPresent ? &cRLIssuer : nullptr});
}

void DistributionPoint::hashContents(LaHash *hash) {
    extmembers::hash(hash, {distributionPointPresent ? &distributionPoint : nullptr,
                            reasonsPresent ? &reasons : nullptr, cRLIssuerPresent ? &cRLIssuer : nullptr});
}

// ---------------------------------------------------------------- AccessDescription

AccessDescription::AccessDescription(std::uint8_t t) : ASNsequenceF(t) {}

void AccessDescription::clear() {
    accessMethod.clear();
    accessLocation.clear();
}

// Both members are mandatory, so there are no presence flags, and a body that ends after
// accessMethod gives 0.
int AccessDescription::read_contents(GenericFile &in, int n) {
    return extmembers::readPair(in, n, accessMethod, accessLocation);
}

int AccessDescription::write_contents(GenericFile &out) { return extmembers::write(out, {&accessMethod, &accessLocation}); }

int AccessDescription::lenOfBody() { return extmembers::length({&accessMethod, &accessLocation}); }

void AccessDescription::hashContents(LaHash *hash) { extmembers::hash(hash, {&accessMethod, &accessLocation}); }

// ---------------------------------------------------------------- QcStatement, QcStatements

QcStatement::QcStatement(std::uint8_t t) : ASNsequenceF(t) {}

void QcStatement::clear() {
    statementId.clear();
    statementInfo.clear();
    statementInfoPresent = false;
}

// No clear() is needed here, as the helper resets the optional value and its flag itself.
int QcStatement::read_contents(GenericFile &in, int n) {
    return readIdAndOptionalValue(in, n, statementId, statementInfo, statementInfoPresent);
}

// The flag alone decides whether statementInfo is written, so code that fills the value must also
// set statementInfoPresent.
int QcStatement::write_contents(GenericFile &out) {
    return extmembers::write(out, {&statementId, statementInfoPresent ? &statementInfo : nullptr});
}

int QcStatement::lenOfBody() {
    return extmembers::length({&statementId, statementInfoPresent ? &statementInfo : nullptr});
}

void QcStatement::hashContents(LaHash *hash) {
    extmembers::hash(hash, {&statementId, statementInfoPresent ? &statementInfo : nullptr});
}

// Only the presence of the identifier counts; any statementInfo that comes with it is not looked
// at.
bool QcStatements::hasQcCompliance() { return hasStatement(oids::id_etsi_qcs_QcCompliance); }

bool QcStatements::hasQcSSCD() { return hasStatement(oids::id_etsi_qcs_QcSSCD); }

// GetNext() advances `pos`, which is why the loop header has no step. An empty list gives false.
bool QcStatements::hasStatement(const ASNobjectId &statementId) {
    for (ListPosition pos = GetHeadPosition(); pos;)
        if (GetNext(pos)->statementId == statementId) return true;
    return false;
}

// ---------------------------------------------------------------- InfoTypeAndValue

InfoTypeAndValue::InfoTypeAndValue(std::uint8_t t) : ASNsequenceF(t) {}

void InfoTypeAndValue::clear() {
    infoType.clear();
    infoValue.clear();
    infoValuePresent = false;
}

// Shares the layout of QcStatement: an identifier alone is a full match with infoValuePresent
// false, and a value must fill all remaining octets.
int InfoTypeAndValue::read_contents(GenericFile &in, int n) {
    return readIdAndOptionalValue(in, n, infoType, infoValue, infoValuePresent);
}

int InfoTypeAndValue::write_contents(GenericFile &out) {
    return extmembers::write(out, {&infoType, infoValuePresent ? &infoValue : nullptr});
}

int InfoTypeAndValue::lenOfBody() { return extmembers::length({&infoType, infoValuePresent ? &infoValue : nullptr}); }

void InfoTypeAndValue::hashContents(LaHash *hash) {
    extmembers::hash(hash, {&infoType, infoValuePresent ? &infoValue : nullptr});
}
