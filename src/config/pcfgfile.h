#pragma once

// The DER container of a context's default options: SEQUENCE OF Attribute,
// each typed by an identifier under 1.3.6.1.4.1.32473.2.5. It travels as a
// bag of PKCS#12 key files and trusted-roots files.

#include <cstdint>
#include <map>

#include "libasn/asnobjid.h"
#include "libasn/asnseql.h"
#include "libx509/algid.h"
#include "libx509/attribut.h"
#include "libx509/certificate.h"
#include "libx509/certpolicies.h"

using CertificateSequence = ASNsequenceList<SignedCertificate>;

class ORVCfgFile : public ASNsequenceList<Attribute> {
public:
    struct IntOptDesc {
        ASNobjectId oid;
        std::int32_t defaultValue = 0;
    };

    ORVCfgFile();

    // Whether the type is an integer option of the table; logs its query.
    bool isSuchIntOpt(std::int32_t type);
    // The stored value or the table's default; an unknown type or a value
    // that is no INTEGER is an assertion failure.
    std::int32_t getIntOption(std::int32_t type);
    // 1, or -2 when the attribute cannot be stored.
    int setIntOption(std::int32_t type, std::int32_t value);

    // The hash number (.22, or .56 when `alternative`); absent or unreadable:
    // 3 with `useDefault`, else 0.
    std::int32_t getHashNumber(bool useDefault, bool alternative);
    int setHashNumber(std::int32_t number, bool alternative);

    // The message cipher; absent or unknown: DES-EDE3-CBC with `flag`, else AES-256-CBC.
    const ASNobjectId &getEnumOption(bool flag);
    // An identifier outside the cipher table is an assertion failure.
    int setEnumOption(const ASNobjectId &cipher);

    bool getHashAlgorithmId(AlgorithmIdentifier &out);
    int setHashAlgorithmId(AlgorithmIdentifier &algorithm);

    // 1 when absent (output untouched) or decoded, -2 when the value is of
    // another type, 0 when it does not decode.
    int getPolicies(CertificatePolicies &out);
    int getRootCertificates(CertificateSequence &out);
    int getExtraCertificates(CertificateSequence &out);
    int setRootCertificates(CertificateSequence &certificates);
    int setExtraCertificates(CertificateSequence &certificates);
    int setDefaultsFlag(std::int32_t value);

    const std::map<std::int32_t, IntOptDesc> &intOptMap() const { return m_intOptMap; }

private:
    void initIntOptMap();
    void addIntOpt(std::int32_t type, unsigned arc, std::int32_t defaultValue);
    // The first value of the first attribute of `oid`, or null.
    ASNany *firstValue(const ASNobjectId &oid);
    int setAttribute(const ASNobjectId &oid, ASNobject &value);
    int setInteger(const ASNobjectId &oid, std::int32_t value);
    int getSequence(unsigned arc, ASNobject &out);

    std::map<std::int32_t, IntOptDesc> m_intOptMap;
};
