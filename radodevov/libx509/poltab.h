#pragma once

// Certificate-policy processing along a certification path: the policy
// table (one row per acceptable policy, one column per certificate) and the
// verifier that fills it from basic constraints, certificate policies,
// policy mappings and policy constraints.

#include <vector>

#include "libutils/src/ptrlist.h"
#include "libx509/certpolicies.h"

class SignedCertificate;

// Rows are arrays of `columns` cells allocated with new[]; the table deletes
// them itself (the base list does not own them), so rows leave the table only
// through removeRow, clear and setColumns.
class PolicyTable : public TypedPointerList<PolicyInformation> {
public:
    PolicyTable();
    ~PolicyTable() override;
    PolicyTable(const PolicyTable &) = delete;
    // Column count, rows and marks of `other`; std::bad_alloc when memory fails.
    PolicyTable &operator=(const PolicyTable &other);

    // Deletes all rows and sets the column count.
    void setColumns(int n);
    int getColumns() const { return columns; }
    // A row of empty cells, unmarked; its index, or -1 (no columns, no memory).
    int addRow();
    // A copy of `row` with its mark; the new index, or -1.
    int copyRow(int row);
    // The row's cells, or null when out of range.
    PolicyInformation *getRow(int row) const;
    // Marks of rows whose next column a policy mapping wrote; rows out of
    // range read as unmarked and are ignored.
    bool isMapped(int row) const;
    void setMapped(int row, bool flag);
    void clearMapped();
    void removeRow(int row);
    // Deletes all rows, keeping the column count.
    void clear();

private:
    // Appends `cells` with `mark`; -1 (cells deleted) when the list refuses it.
    int appendRow(PolicyInformation *cells, bool mark);

    int columns = 0;
    std::vector<bool> marks;
};

using X509CertificateSequence = TypedPointerList<SignedCertificate>;

// Runs policy processing once over a path ordered from the certificate
// nearest the trust anchor (position 0) to the target (last position).
class X509PathVerifier {
public:
    enum Result {
        OK = 0,
        BAD_BASIC_CONSTRAINTS = 1,
        NOT_A_CA = 2,
        PATH_LENGTH_EXCEEDED = 3,
        BAD_CERTIFICATE_POLICIES = 4,
        NO_EXPLICIT_POLICY = 6,
        BAD_POLICY_MAPPINGS = 8,
        BAD_POLICY_CONSTRAINTS = 9,
        NO_ACCEPTABLE_POLICY = 10,
        NO_MEMORY = 13,
    };

    X509PathVerifier() = default;
    X509PathVerifier(const X509PathVerifier &) = delete;
    X509PathVerifier &operator=(const X509PathVerifier &) = delete;

    // Called first for every certificate; a non-zero result ends the processing.
    virtual int certificateCheck(SignedCertificate &cert, int position);
    // Called for every certificate but the last, before its mappings.
    virtual int intermediateCheck(SignedCertificate &cert, int position);
    virtual ~X509PathVerifier() = default;

    // 0 when the path passes, else a Result or a check's non-zero result.
    // std::bad_alloc when the acceptable policies cannot be copied;
    // std::overflow_error for a constraint integer above 64 bits.
    int verify(X509CertificateSequence &path, bool initialExplicitPolicy, bool initialPolicyMappingInhibit,
               CertificatePolicies &acceptable);

    // State of the last verify.
    PolicyTable &getResultTable() { return resultTable; }
    PolicyMappings &getMappings() { return mappings; }
    bool isExplicitPolicy() const { return explicitPolicy; }
    bool isPolicyMappingInhibited() const { return policyMappingInhibit; }

private:
    int processCertificate(int position);
    int checkBasicConstraints(int position);
    int intermediatesBelow(int position);
    int applyPolicyConstraints(bool mappingInhibit);
    void countDown(bool &indicator, int &counter, bool counterSet);
    int finish();
    bool isAcceptable(const ASNobjectId &policy);
    // 0 absent, 1 decoded into `value`, -1 the value does not decode.
    int decodeExtension(const ASNobjectId &oid, ASNobject &value);

    bool rowIsAnyPolicy(int row, int column);
    int processPolicies(int column);
    int expandAnyPolicyRow(int column, CertificatePolicies &policies);
    int keepAssertedRows(int column, CertificatePolicies &policies, int firstRow);
    int processMappings(int column);
    int accumulateMappings(PolicyMappings &found);
    void deleteMappedRows(int column, PolicyMappings &found);
    int mapAnyPolicyRow(int column, PolicyMappings &found);
    // Rows firstRow .. (count when called) - 1.
    int mapRows(int column, PolicyMappings &found, int firstRow);
    void copyUnmappedColumns(int column);

    bool explicitPolicy = false;
    bool policyMappingInhibit = false;
    PolicyTable workingTable;
    PolicyTable resultTable;
    CertificatePolicies acceptablePolicies;
    PolicyMappings mappings;
    X509CertificateSequence *path = nullptr;
    int pathLength = 0;
    SignedCertificate *current = nullptr;
    bool currentSelfIssued = false;
    bool initialExplicitPolicy = false;
    int mappingInhibitCounter = 0;
    bool mappingInhibitCounterSet = false;
    int explicitPolicyCounter = 0;
    bool explicitPolicyCounterSet = false;
};
