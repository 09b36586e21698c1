// The path walk of X509PathVerifier: basic constraints, policy constraints
// with their skip counters, and the final acceptability test.

#include <algorithm>
#include <climits>
#include <new>

#include "libasn/asnoids.h"
#include "libx509/certificate.h"
#include "libx509/extensions.h"
#include "libx509/poltab.h"

namespace {

// Skip counts beyond any real path length saturate.
int counterValue(ASNinteger &value) {
    const std::uint64_t v = value.toUint64();
    return v > static_cast<std::uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(v);
}

// The indicator is set at once for 0; otherwise the counter takes `v`, or
// the smaller of the two when it is already set.
void applySkipCount(int v, bool &indicator, int &counter, bool &counterSet) {
    if (v == 0) {
        indicator = true;
        return;
    }
    counter = counterSet ? std::min(v, counter) : v;
    counterSet = true;
}

}  // namespace

int X509PathVerifier::certificateCheck(SignedCertificate &, int) { return 0; }

int X509PathVerifier::intermediateCheck(SignedCertificate &, int) { return 0; }

int X509PathVerifier::verify(X509CertificateSequence &certificates, bool initialExplicit, bool initialMappingInhibit,
                             CertificatePolicies &acceptable) {
    path = &certificates;
    pathLength = certificates.GetCount();
    mappings.clear();
    // A path whose table empties must not show the rows of an earlier call.
    resultTable.setColumns(pathLength);

    workingTable.setColumns(pathLength);
    if (workingTable.addRow() < 0) return NO_MEMORY;
    try {
        workingTable.getRow(0)[0].policyIdentifier = oids::anyPolicy;
    } catch (const std::bad_alloc &) {
        return NO_MEMORY;
    }

    initialExplicitPolicy = explicitPolicy = initialExplicit;
    policyMappingInhibit = initialMappingInhibit;
    acceptablePolicies.clear();
    for (ListPosition pos = acceptable.GetHeadPosition(); pos;) {
        PolicyInformation *copy = acceptablePolicies.AddNew();
        if (!copy) throw std::bad_alloc();
        copy->assign(*acceptable.GetNext(pos));
    }
    mappingInhibitCounter = explicitPolicyCounter = 0;
    mappingInhibitCounterSet = explicitPolicyCounterSet = false;

    int position = 0;
    for (ListPosition pos = certificates.GetHeadPosition(); pos; ++position) {
        current = certificates.GetNext(pos);
        VIDID_ASSERT(current != nullptr);
        int r;
        try {
            r = processCertificate(position);
        } catch (const std::bad_alloc &) {
            r = NO_MEMORY;
        }
        if (r != OK) return r;
    }
    try {
        return finish();
    } catch (const std::bad_alloc &) {
        return NO_MEMORY;
    }
}

int X509PathVerifier::processCertificate(int position) {
    currentSelfIssued = current->tbsCertificate.issuer == current->tbsCertificate.subject;
    const bool intermediate = position < pathLength - 1;
    workingTable.clearMapped();
    int r = certificateCheck(*current, position);
    if (r != OK) return r;
    if (intermediate && (r = checkBasicConstraints(position)) != OK) return r;
    if ((r = processPolicies(position)) != OK) return r;
    if (intermediate) {
        if ((r = intermediateCheck(*current, position)) != OK) return r;
        if ((r = processMappings(position)) != OK) return r;
        countDown(policyMappingInhibit, mappingInhibitCounter, mappingInhibitCounterSet);
        if ((r = applyPolicyConstraints(true)) != OK) return r;
        copyUnmappedColumns(position);
    }
    countDown(explicitPolicy, explicitPolicyCounter, explicitPolicyCounterSet);
    return applyPolicyConstraints(false);
}

int X509PathVerifier::checkBasicConstraints(int position) {
    BasicConstraints constraints;
    const int found = decodeExtension(oids::basicConstraints, constraints);
    if (found == 0) return OK;
    if (found < 0) return BAD_BASIC_CONSTRAINTS;
    if (!constraints.cA.notEquals(0)) return NOT_A_CA;
    if (constraints.pathLenConstraintPresent && !currentSelfIssued &&
        constraints.pathLenConstraint.toUint64() < static_cast<std::uint64_t>(intermediatesBelow(position)))
        return PATH_LENGTH_EXCEEDED;
    return OK;
}

// The intermediates after `position` that count against a path length
// constraint: the self-issued ones do not (RFC 5280 4.2.1.9, 6.1.4 (l)).
int X509PathVerifier::intermediatesBelow(int position) {
    int count = 0;
    int at = 0;
    for (ListPosition pos = path->GetHeadPosition(); pos && at < pathLength - 1; ++at) {
        TBSCertificate &tbs = path->GetNext(pos)->tbsCertificate;
        if (at > position && !(tbs.issuer == tbs.subject)) ++count;
    }
    return count;
}

int X509PathVerifier::applyPolicyConstraints(bool mappingInhibit) {
    PolicyConstraints constraints;
    const int found = decodeExtension(oids::policyConstraints, constraints);
    if (found == 0) return OK;
    if (found < 0) return BAD_POLICY_CONSTRAINTS;
    if (mappingInhibit) {
        if (constraints.inhibitPolicyMappingPresent)
            applySkipCount(counterValue(constraints.inhibitPolicyMapping), policyMappingInhibit,
                           mappingInhibitCounter, mappingInhibitCounterSet);
    } else if (constraints.requireExplicitPolicyPresent) {
        applySkipCount(counterValue(constraints.requireExplicitPolicy), explicitPolicy, explicitPolicyCounter,
                       explicitPolicyCounterSet);
    }
    return OK;
}

void X509PathVerifier::countDown(bool &indicator, int &counter, bool counterSet) {
    if (indicator || !counterSet || currentSelfIssued) return;
    if (counter == 1) indicator = true;
    --counter;
}

int X509PathVerifier::finish() {
    if (workingTable.IsEmpty()) return explicitPolicy ? NO_EXPLICIT_POLICY : OK;
    resultTable = workingTable;
    const PolicyInformation *first = resultTable.getRow(0);
    for (int column = 0; column < resultTable.getColumns(); ++column) {
        if (first[column].policyIdentifier == oids::anyPolicy) continue;
        for (int row = 0; row < resultTable.GetCount();) {
            if (isAcceptable(resultTable.getRow(row)[column].policyIdentifier))
                ++row;
            else
                resultTable.removeRow(row);
        }
        break;
    }
    return resultTable.IsEmpty() && initialExplicitPolicy ? NO_ACCEPTABLE_POLICY : OK;
}

bool X509PathVerifier::isAcceptable(const ASNobjectId &policy) {
    for (ListPosition pos = acceptablePolicies.GetHeadPosition(); pos;)
        if (acceptablePolicies.GetNext(pos)->policyIdentifier == policy) return true;
    return false;
}

int X509PathVerifier::decodeExtension(const ASNobjectId &oid, ASNobject &value) {
    Extension *extension = findExtensionByOid(current->tbsCertificate.extensions.inner, oid);
    if (!extension) return 0;
    return value.readFrom(extension->extnValue, 0) > 0 ? 1 : -1;
}
