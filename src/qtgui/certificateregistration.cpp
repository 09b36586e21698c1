/*
 * Encodes the certificate to DER and looks those bytes up in the user's store, turning each
 * outcome, including a standard exception, into an enum value.
 */
#include "src/qtgui/certificateregistration.h"

#include <cerrno>
#include <cstdint>
#include <exception>
#include <vector>

#include "libx509/certificate.h"
#include "platform/certstore/usercertstore.h"

CertificateRegistration certificateRegistration(SignedCertificate *certificate)
{
    if (!certificate)
        return CertificateRegistration::EncodeFailed;
    std::vector<std::uint8_t> der;
    try {
        if (certificate->encode(der) <= 0 || der.empty())
            return CertificateRegistration::EncodeFailed;
        const int found = orvalis::platform::WritableCertStore::lookUp("MY", der);
        if (found == 0)
            return CertificateRegistration::Registered;
        // ENOENT is the one error that means the store was searched without a match; other codes
        // say nothing about registration.
        return found == ENOENT ? CertificateRegistration::NotRegistered : CertificateRegistration::CheckFailed;
    } catch (const std::exception &) {
        return CertificateRegistration::CheckFailed;
    }
}
