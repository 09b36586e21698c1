/*
 * Encodes, decodes and edits the certificate policy structures: policies with their optional
 * qualifiers, and mappings between pairs of policy identifiers. Each structure hands the same
 * members in the same order to the writing, measuring and hashing helpers, so the three stay
 * consistent. Functions that extend a list append an empty element first and then fill it,
 * removing it again if filling fails. List editing reports success as 1 and failure as 0, whereas
 * copying a policy throws.
 */
#include "libx509/certpolicies.h"

#include <new>

#include "libx509/extmembers.h"

// ---------------------------------------------------------------- PolicyQualifierInfo

PolicyQualifierInfo::PolicyQualifierInfo(std::uint8_t t) : ASNsequenceF(t) {}

void PolicyQualifierInfo::clear() {
    policyQualifierId.clear();
    qualifier.clear();
}

int PolicyQualifierInfo::read_contents(GenericFile &in, int n) {
    return extmembers::readPair(in, n, policyQualifierId, qualifier);
}

int PolicyQualifierInfo::write_contents(GenericFile &out) {
    return extmembers::write(out, {&policyQualifierId, &qualifier});
}

int PolicyQualifierInfo::lenOfBody() { return extmembers::length({&policyQualifierId, &qualifier}); }

void PolicyQualifierInfo::hashContents(LaHash *hash) { extmembers::hash(hash, {&policyQualifierId, &qualifier}); }

// ---------------------------------------------------------------- PolicyQualifiers

PolicyQualifierInfo *PolicyQualifiers::appendQualifier() { return AddNew(); }

// Compares identifiers only; the qualifier contents play no part.
bool PolicyQualifiers::holdsQualifierId(const ASNobjectId &id) {
    for (ListPosition pos = GetHeadPosition(); pos;)
        if (GetNext(pos)->policyQualifierId == id) return true;
    return false;
}

// Appends copies of the qualifiers whose identifier is not yet here, and leaves existing ones as
// they are. Merging A, B, B into a list holding A gives A, B, because the second B meets the copy
// of the first. On failure the result is 0, and elements appended earlier in the call remain.
int PolicyQualifiers::merge(PolicyQualifiers &other) {
    for (ListPosition pos = other.GetHeadPosition(); pos;) {
        PolicyQualifierInfo *source = other.GetNext(pos);
        if (!source) return 0;
        if (holdsQualifierId(source->policyQualifierId)) continue;
        PolicyQualifierInfo *copy = appendQualifier();
        if (!copy) return 0;
        if (copy->assign(*source, 0) != 1) {
            // The element just appended is the tail, so this removes the incomplete copy and
            // nothing else.
            DeleteTail();
            return 0;
        }
    }
    return 1;
}

// ---------------------------------------------------------------- PolicyInformation

PolicyInformation::PolicyInformation(std::uint8_t t) : ASNsequenceF(t) {}

// Replaces the identifier and rebuilds the qualifiers one by one. If a copy fails, the qualifiers
// end up empty and bad_alloc is thrown, but the new identifier stays.
void PolicyInformation::assign(PolicyInformation &other) {
    policyIdentifier = other.policyIdentifier;
    policyQualifiers.clear();
    for (ListPosition pos = other.policyQualifiers.GetHeadPosition(); pos;) {
        PolicyQualifierInfo *source = other.policyQualifiers.GetNext(pos);
        PolicyQualifierInfo *copy = policyQualifiers.appendQualifier();
        if (!copy || copy->assign(*source, 0) != 1) {
            policyQualifiers.clear();
            throw std::bad_alloc();
        }
    }
}

void PolicyInformation::clear() {
    policyIdentifier.clear();
    policyQualifiers.clear();
}

int PolicyInformation::read_contents(GenericFile &in, int n) {
    // The qualifiers are optional, so an earlier read's must go before the short return below.
    policyQualifiers.clear();
    const int a = policyIdentifier.read(in, n, 0);
    if (a <= 0) return a;
    // The identifier alone is a complete policy.
    if (a == n) return 1;
    if (a > n) return EASN_MEM;
    const int b = policyQualifiers.read(in, n - a, 0);
    if (b <= 0) return b;
    // With n = 20 and an identifier of 8 octets, the qualifiers have a limit of 12 and must use
    // all of it. A shortfall is reported as EASN_MEM, not 0.
    return a + b == n ? 1 : EASN_MEM;
}

int PolicyInformation::write_contents(GenericFile &out) {
    return extmembers::write(out, {&policyIdentifier, qualifiersIfAny()});
}

// Takes the same members as write_contents, since this length has to match what is written there.
int PolicyInformation::lenOfBody() { return extmembers::length({&policyIdentifier, qualifiersIfAny()}); }

void PolicyInformation::hashContents(LaHash *hash) { extmembers::hash(hash, {&policyIdentifier, qualifiersIfAny()}); }

// ---------------------------------------------------------------- CertificatePolicies

int CertificatePolicies::addPolicy(const char *policyIdentifier) {
    PolicyInformation *policy = AddNew();
    if (!policy) return 0;
    // A text that cannot be set as an identifier takes its new element away again, so the list is
    // as it was before the call.
    if (policy->policyIdentifier.set(policyIdentifier) != 1) {
        DeleteTail();
        return 0;
    }
    return 1;
}

// ---------------------------------------------------------------- PolicyMapping, PolicyMappings

PolicyMapping::PolicyMapping(std::uint8_t t) : ASNsequenceF(t) {}

void PolicyMapping::assign(const PolicyMapping &other) {
    issuerDomainPolicy = other.issuerDomainPolicy;
    subjectDomainPolicy = other.subjectDomainPolicy;
}

void PolicyMapping::clear() {
    issuerDomainPolicy.clear();
    subjectDomainPolicy.clear();
}

int PolicyMapping::read_contents(GenericFile &in, int n) {
    return extmembers::readPair(in, n, issuerDomainPolicy, subjectDomainPolicy);
}

int PolicyMapping::write_contents(GenericFile &out) {
    return extmembers::write(out, {&issuerDomainPolicy, &subjectDomainPolicy});
}

int PolicyMapping::lenOfBody() { return extmembers::length({&issuerDomainPolicy, &subjectDomainPolicy}); }

void PolicyMapping::hashContents(LaHash *hash) { extmembers::hash(hash, {&issuerDomainPolicy, &subjectDomainPolicy}); }

// Answers 1 when some element has both identifiers equal, and 0 for a null mapping. Direction
// matters: a list holding A to B does not contain B to A, nor A to C.
int PolicyMappings::contains(const PolicyMapping *mapping) {
    if (!mapping) return 0;
    for (ListPosition pos = GetHeadPosition(); pos;) {
        const PolicyMapping *element = GetNext(pos);
        if (element->issuerDomainPolicy == mapping->issuerDomainPolicy &&
            element->subjectDomainPolicy == mapping->subjectDomainPolicy)
            return 1;
    }
    return 0;
}
