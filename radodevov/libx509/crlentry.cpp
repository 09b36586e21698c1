#include "libx509/crl.h"
#include "libx509/crlread.h"
#include "libx509/extmembers.h"

CRLentry::CRLentry() : ASNsequenceF(0), revocationDate(TAG_UTCT_TIME) {}

CRLentry::CRLentry(const CRLentry &other) : CRLentry() { *this = other; }

CRLentry &CRLentry::operator=(const CRLentry &other) {
    if (this == &other) return *this;
    // The copy only reads the source; the value accessors of libasn are not const.
    auto &source = const_cast<CRLentry &>(other);
    userCertificate.copyFrom(source.userCertificate);
    revocationDate = other.revocationDate;
    crlread::copyElements(crlEntryExtensions, other.crlEntryExtensions);
    return *this;
}

void CRLentry::clear() {
    userCertificate.clear();
    revocationDate = X509time(TAG_UTCT_TIME);
    crlEntryExtensions.clear();
}

int CRLentry::read_contents(GenericFile &in, int n) {
    crlEntryExtensions.clear();
    crlread::Members members(in, n, flags);
    int r = members.read(userCertificate);
    if (r <= 0) return r;
    ASNany date;
    r = members.readElement(date);
    if (r <= 0) return r;
    if (!crlread::isTimeTagNumber(date)) return 0;
    r = crlread::takeTime(revocationDate, date);
    if (r != 1) return r;
    if (!members.atEnd()) {
        r = members.read(crlEntryExtensions);
        if (r <= 0) return r;
    }
    return members.finish();
}

int CRLentry::write_contents(GenericFile &out) {
    return extmembers::write(out, {&userCertificate, &revocationDate,
                                   crlEntryExtensions.IsEmpty() ? nullptr : &crlEntryExtensions});
}

int CRLentry::lenOfBody() {
    return extmembers::length({&userCertificate, &revocationDate,
                               crlEntryExtensions.IsEmpty() ? nullptr : &crlEntryExtensions});
}

void CRLentry::hashContents(LaHash *hash) {
    extmembers::hash(hash, {&userCertificate, &revocationDate,
                            crlEntryExtensions.IsEmpty() ? nullptr : &crlEntryExtensions});
}
