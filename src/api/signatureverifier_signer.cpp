// The signer's certificate, its certification path and the verdict of a
// lone certificate.

#include "src/api/orvresultcodes.h"
#include "src/api/signatureverifier.h"
#include "src/src/orvexception.h"

// Not built yet: every operation answers EORV_NOT_IMPL.

bool SignatureVerifier::prepareSigner(SigInfo *, SignatureProperties *) { throw OrvApiException(EORV_NOT_IMPL); }

bool SignatureVerifier::findSignerCertificate(SigInfo *, SignatureProperties *) {
    throw OrvApiException(EORV_NOT_IMPL);
}

// The throw comes before any output is written: the path, the int and the bool passed by reference
// keep the caller's values, so a caller that catches must not read them as a search result.
bool SignatureVerifier::searchSignerAndPath(DistinguishedName &, ASNinteger &, bool, CertificatePath *, int &,
                                            bool &) {
    throw OrvApiException(EORV_NOT_IMPL);
}

bool SignatureVerifier::buildCertificatePath(SignedCertificate *, bool, CertificatePath *, int &) {
    throw OrvApiException(EORV_NOT_IMPL);
}

void SignatureVerifier::verifyPathAtTime(CertificatePath *, int &, int &, int, const ASNgenTime *, const ASNgenTime *,
                                         bool, SignatureCrlOrOcspRefs *) {
    throw OrvApiException(EORV_NOT_IMPL);
}

// Although the return type is int, EORV_NOT_IMPL arrives as an exception and no value is returned;
// code that only compares the result would miss it.
int SignatureVerifier::verifyCertificate(CertInfo *, SignedCertificate *, const ASNgenTime *, const ASNgenTime *) {
    throw OrvApiException(EORV_NOT_IMPL);
}
