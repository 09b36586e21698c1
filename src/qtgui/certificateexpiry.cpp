/*
 * Decodes the certificate, reads notAfter and counts the UTC midnights between now and then, not
 * full spans of 24 hours.
 */
#include "src/qtgui/certificateexpiry.h"

#include <ctime>

#include "libx509/certificate.h"
#include "src/base/api/orvapi.h"
#include "src/qtgui/engineholders.h"

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

// The day number of a moment, rounding towards the past.
std::int64_t dayNumber(std::int64_t seconds)
{
    // Plain integer division would round negative moments towards zero: -1 has to give day -1, not
    // day 0.
    return seconds >= 0 ? seconds / kSecondsPerDay : -((-seconds + kSecondsPerDay - 1) / kSecondsPerDay);
}

}  // namespace

int daysUntilExpiry(const std::string &certificateDer, std::int64_t now)
{
    if (certificateDer.empty())
        return -1;
    SignedCertificate *certificate = nullptr;
    releaseEngineObject<SignedCertificate> release(certificate);
    if (orvAllocateCertFromMem(certificateDer.data(), static_cast<int>(certificateDer.size()), &certificate) != 0 ||
        !certificate)
        return -1;
    const std::int64_t notAfter = certificate->tbsCertificate.validity.notAfter.toTimeT(true);
    if (notAfter == X509time::INVALID_TIME_T || notAfter <= now)
        return -1;
    // From 23:00 to 01:00 the next day counts as 1, while an expiry later on the same day gives 0.
    // The cap below keeps the value within int.
    const std::int64_t days = dayNumber(notAfter) - dayNumber(now);
    return days > 1000000 ? 1000000 : static_cast<int>(days);
}

int daysUntilExpiry(const std::string &certificateDer)
{
    return daysUntilExpiry(certificateDer, static_cast<std::int64_t>(std::time(nullptr)));
}
