// The table steps of X509PathVerifier: certificate policies and policy
// mappings of one certificate, written into its column.

#include "libasn/asnoids.h"
#include "libx509/poltab.h"

namespace {

PolicyInformation *findPolicy(CertificatePolicies &policies, const ASNobjectId &id) {
    for (ListPosition pos = policies.GetHeadPosition(); pos;) {
        PolicyInformation *policy = policies.GetNext(pos);
        if (policy->policyIdentifier == id) return policy;
    }
    return nullptr;
}

// A cell that a mapping writes: the identifier without qualifiers.
void setMappedCell(PolicyInformation &cell, const ASNobjectId &id) {
    cell.policyIdentifier = id;
    cell.policyQualifiers.clear();
}

}  // namespace

bool X509PathVerifier::rowIsAnyPolicy(int row, int column) {
    const PolicyInformation *cells = workingTable.getRow(row);
    return cells && cells[column].policyIdentifier == oids::anyPolicy;
}

int X509PathVerifier::processPolicies(int column) {
    if (workingTable.IsEmpty()) return OK;
    CertificatePolicies policies;
    const int found = decodeExtension(oids::certificatePolicies, policies);
    if (found < 0) return BAD_CERTIFICATE_POLICIES;
    // An empty list asserts no policy, like an absent one (also under anyPolicy).
    if (found == 0 || policies.IsEmpty()) {
        workingTable.clear();
        return OK;
    }
    if (!rowIsAnyPolicy(0, column)) return keepAssertedRows(column, policies, 0);
    // Rows that an anyPolicy row 0 stands beside keep their own identifiers.
    if (keepAssertedRows(column, policies, 1) != OK) return NO_MEMORY;
    return expandAnyPolicyRow(column, policies);
}

int X509PathVerifier::expandAnyPolicyRow(int column, CertificatePolicies &policies) {
    int row = 0;
    for (ListPosition pos = policies.GetHeadPosition(); pos;) {
        PolicyInformation *policy = policies.GetNext(pos);
        if (row < 0) return NO_MEMORY;
        workingTable.getRow(row)[column].assign(*policy);
        if (pos) row = workingTable.copyRow(0);
    }
    return OK;
}

int X509PathVerifier::keepAssertedRows(int column, CertificatePolicies &policies, int firstRow) {
    PolicyInformation *any = findPolicy(policies, oids::anyPolicy);
    for (int row = firstRow; row < workingTable.GetCount();) {
        PolicyInformation &cell = workingTable.getRow(row)[column];
        PolicyInformation *asserted = any ? any : findPolicy(policies, cell.policyIdentifier);
        if (!asserted) {
            workingTable.removeRow(row);
            continue;
        }
        if (!cell.policyQualifiers.merge(asserted->policyQualifiers)) return NO_MEMORY;
        ++row;
    }
    return OK;
}

int X509PathVerifier::processMappings(int column) {
    PolicyMappings found;
    const int present = decodeExtension(oids::policyMappings, found);
    if (present == 0) return OK;
    if (present < 0 || found.IsEmpty()) return BAD_POLICY_MAPPINGS;
    if (accumulateMappings(found) != OK) return NO_MEMORY;
    if (policyMappingInhibit) {
        deleteMappedRows(column, found);
        return OK;
    }
    if (!rowIsAnyPolicy(0, column)) return mapRows(column, found, 0);
    if (mapRows(column, found, 1) != OK) return NO_MEMORY;
    return mapAnyPolicyRow(column, found);
}

int X509PathVerifier::accumulateMappings(PolicyMappings &found) {
    for (ListPosition pos = found.GetHeadPosition(); pos;) {
        PolicyMapping *mapping = found.GetNext(pos);
        if (mappings.contains(mapping)) continue;
        PolicyMapping *copy = mappings.AddNew();
        if (!copy) return NO_MEMORY;
        copy->assign(*mapping);
    }
    return OK;
}

void X509PathVerifier::deleteMappedRows(int column, PolicyMappings &found) {
    for (int row = 0; row < workingTable.GetCount();) {
        const ASNobjectId &id = workingTable.getRow(row)[column].policyIdentifier;
        bool mapped = false;
        for (ListPosition pos = found.GetHeadPosition(); pos && !mapped;)
            mapped = found.GetNext(pos)->issuerDomainPolicy == id;
        if (mapped)
            workingTable.removeRow(row);
        else
            ++row;
    }
}

int X509PathVerifier::mapAnyPolicyRow(int column, PolicyMappings &found) {
    int row = 0;
    for (ListPosition pos = found.GetHeadPosition(); pos;) {
        PolicyMapping *mapping = found.GetNext(pos);
        if (row < 0) return NO_MEMORY;
        PolicyInformation *cells = workingTable.getRow(row);
        // Each row names the issuer policy of its own mapping.
        setMappedCell(cells[column], mapping->issuerDomainPolicy);
        setMappedCell(cells[column + 1], mapping->subjectDomainPolicy);
        workingTable.setMapped(row, true);
        if (pos) row = workingTable.copyRow(0);
    }
    return OK;
}

int X509PathVerifier::mapRows(int column, PolicyMappings &found, int firstRow) {
    const int present = workingTable.GetCount();
    for (int row = firstRow; row < present; ++row) {
        const ASNobjectId &id = workingTable.getRow(row)[column].policyIdentifier;
        bool first = true;
        for (ListPosition pos = found.GetHeadPosition(); pos;) {
            PolicyMapping *mapping = found.GetNext(pos);
            if (!(mapping->issuerDomainPolicy == id)) continue;
            const int target = first ? row : workingTable.copyRow(row);
            if (target < 0) return NO_MEMORY;
            setMappedCell(workingTable.getRow(target)[column + 1], mapping->subjectDomainPolicy);
            workingTable.setMapped(target, true);
            first = false;
        }
    }
    return OK;
}

void X509PathVerifier::copyUnmappedColumns(int column) {
    for (int row = 0; row < workingTable.GetCount(); ++row) {
        if (workingTable.isMapped(row)) continue;
        PolicyInformation *cells = workingTable.getRow(row);
        cells[column + 1].assign(cells[column]);
    }
}
