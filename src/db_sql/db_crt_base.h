#pragma once

// The certificate store interface of the local database, and the list into
// which its searches deliver their hits.

#include <cstdint>
#include <list>
#include <string>
#include <utility>
#include <vector>

// One hit of a certificate search: the certificate's number in its store and
// its DER encoding.
struct FoundCert {
    std::int32_t recRef = 0;
    std::vector<std::uint8_t> der;
};
using FoundCertList = std::list<FoundCert>;

// Subject-name fields of a certificate: (attribute type code, upper-cased value).
using DnFieldList = std::list<std::pair<char, std::string>>;

class DbCrtBase {
public:
    virtual ~DbCrtBase() = default;

    virtual void findCertsBySerNumHash(FoundCertList &found, const std::vector<std::uint8_t> &serialHash) = 0;
    virtual void findCertsBySbjDnHash(FoundCertList &found, const std::vector<std::uint8_t> &subjectHash) = 0;
    virtual void findCertsBySbjDnFld(FoundCertList &found, char typeCode, const std::string &value) = 0;
    virtual void findCertsByKeyIdHash(FoundCertList &found, const std::vector<std::uint8_t> &keyId) = 0;
    virtual void findCertsByCertHash(FoundCertList &found, const std::vector<std::uint8_t> &certHash) = 0;
    virtual void findCaCerts(FoundCertList &found) = 0;
    virtual void insertCert(const std::vector<std::uint8_t> &serialHash, const std::vector<std::uint8_t> &subjectHash,
                            const std::vector<std::uint8_t> &certHash, const std::vector<std::uint8_t> &keyId,
                            const std::string &email, const std::vector<std::uint8_t> &der,
                            const DnFieldList &dnFields, bool isCa) = 0;
    // Browsing; each returns true when it moved.
    virtual bool first() = 0;
    virtual bool next() = 0;
    virtual bool prev() = 0;
    virtual std::int32_t getCurrent() = 0;
    virtual void setCurrent(std::int32_t recRef) = 0;
    // The DER encoding of the current certificate.
    virtual void get(std::vector<std::uint8_t> &der) = 0;
    virtual void deleteCert() = 0;
    // Time of the last network download of certificates for a name, seconds
    // since 1970-01-01 UTC; 0 when none was stored.
    virtual void setNetCertTime(const std::string &name) = 0;
    virtual std::int64_t getNetCertTime(const std::string &name) = 0;
};
