// Revocation lists and certificates from outside written into a processing
// report: a CRL section ends with its closing tag unless the scope check
// refuses its issuingDistributionPoint (OrvApiException 88); a certificate
// section always closes.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "fuzz_support.h"
#include "libx509/certificate.h"
#include "libx509/crl.h"
#include "src/base/orvexception.h"
#include "src/core/reportstream.h"

namespace {

std::string text(MemFile &sink) {
    const std::int32_t size = sink.GetSize();
    return size > 0 ? std::string(reinterpret_cast<const char *>(sink.GetPointer(0)), size) : std::string();
}

bool endsWith(const std::string &s, const std::string &end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const int length = static_cast<int>(size);
    SignedCertRevList crl;
    if (crl.readFrom(data, length, 0) > 0) {
        MemFile sink;
        ReportStream report(&sink);
        try {
            report << crl;
            FUZZ_CHECK(endsWith(text(sink), "</ListaCRL>"));
        } catch (const OrvApiException &e) {
            FUZZ_CHECK(e.code == 88);
        }
    }
    SignedCertificate certificate;
    if (certificate.readFrom(data, length, 0) > 0) {
        MemFile sink;
        ReportStream report(&sink);
        try {
            report << certificate;
            FUZZ_CHECK(endsWith(text(sink), "</Certyfikat>"));
        } catch (const std::overflow_error &) {
            // A version above 64 bits has no decimal form.
        }
    }
    return 0;
}
