#pragma once

// The CRL database's rules over stored CRLs: which CRL is kept for an issuer
// and scope, which one is handed out for a certificate, and the scope itself.

#include <cstdint>
#include <list>
#include <memory>

class CrlIndex;
class DbManager;
class DistinguishedName;
class Extensions;
class File;
class SignedCertificate;
class SignedCertRevList;
class X509time;

class Crldb {
public:
    // Works on the stores of `db`; keeps no state of its own.
    explicit Crldb(DbManager &db) : db_(db) {}

    // The scope of a CRL by its extensions, as crlIssuingScope gives it.
    static std::int32_t checkIssuingDistributionPoint(Extensions &extensions);

    // Whether `certificate` falls within the issuer and scope of `crl`.
    static bool crlCovers(SignedCertificate &certificate, SignedCertRevList &crl);

    // The stored CRL of `issuer` with the latest thisUpdate (not later than
    // `notAfter` when given) whose scope admits the certificate kind; none
    // when there is no such CRL or it is not later than `newerThan`.
    // 0, with `crlOut` set or untouched; 2 on failure.
    int findCrl(std::unique_ptr<SignedCertRevList> &crlOut, DistinguishedName &issuer, bool forCaCertificate,
                const X509time *newerThan, const X509time *notAfter);
    // Appends every stored CRL of `issuer` in index order; 0, or 2 when the
    // index or one of these CRLs cannot be read (what was appended stays).
    int loadCrlsOfIssuer(DistinguishedName &issuer, std::list<std::unique_ptr<SignedCertRevList>> &crls);
    // 0 stored, or a CRL of the same series and thisUpdate is stored already;
    // 6 the stored CRL of the series is newer; 2 failure.
    int insertCrl(SignedCertRevList &crl);
    // insertCrl of the CRL read from the whole of `file`; 4 when it does not
    // decode, 1 out of memory.
    int insertCrlFile(File &file);
    // Appends `crl` under the next file number and stores it, dropping file
    // `replaced` (or -1); 0 / 2.
    int addCrl(CrlIndex &index, SignedCertRevList &crl, std::int32_t replaced);

private:
    // Reads the index under `lock` into `index`; false when it cannot be read or decoded.
    bool readIndex(CrlIndex &index, class CrlIndexLock &lock);

    DbManager &db_;
};
