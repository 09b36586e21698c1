#pragma once

// The certificate manager's searches in the local certificate database and
// its insertion of certificates: search values become the database's keys,
// and of the certificates filed under a key only those that really match
// are handed out.
//
// Search results: 0 database error or a stored certificate that does not
// decode (what was appended stays); 1 `results` holds a certificate after
// the call (from earlier stores too); 3 `results` is empty. For each
// certificate appended, its record number goes to `recordIds` when given.

#include <cstdint>
#include <vector>

#include "libasn/asnseql.h"
#include "libx509/certificate.h"

class ASNinteger;
class ASNobjectId;
class ASNoctstr;
class DbManager;
class DistinguishedName;

class LocalCertificateDb {
public:
    using RecordIds = std::vector<std::uint32_t>;

    // The database manager of the engine context; searches fail until then.
    void attach(DbManager &db) { db_ = &db; }

    int findByIssuerAndKeyId(ASNsequenceList<SignedCertificate> &results, RecordIds *recordIds,
                             DistinguishedName &issuer, ASNoctstr &keyId, bool forEncryption);
    int findBySubject(ASNsequenceList<SignedCertificate> &results, RecordIds *recordIds,
                      DistinguishedName &subject, bool forEncryption);
    int findByEmail(ASNsequenceList<SignedCertificate> &results, RecordIds *recordIds, const char *email,
                    bool forEncryption);
    // 0 also for a type without a letter in the DN attribute table.
    int findByDnField(ASNsequenceList<SignedCertificate> &results, RecordIds *recordIds,
                      const ASNobjectId &attributeType, const char *value, bool forEncryption);
    int findBySerial(ASNsequenceList<SignedCertificate> &results, RecordIds *recordIds, ASNinteger &serial);
    // The first certificate of the serial with this issuer into `out`.
    int findByIssuerAndSerial(SignedCertificate &out, std::uint32_t *recordId, DistinguishedName &issuer,
                              ASNinteger &serial);

    // 1 inserted, 5 already stored, 0 failure.
    int insertCertificate(SignedCertificate &certificate);

    // SHA-1 of the subjectPublicKey bits without their unused-bits octet as
    // the value of `out`; false when the hash library fails.
    static bool computeKeyId(SignedCertificate &certificate, ASNoctstr &out);

private:
    DbManager *db_ = nullptr;
};
