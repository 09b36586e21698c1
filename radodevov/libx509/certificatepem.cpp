#include "libx509/certificate.h"
#include "libx509/pemread.h"

namespace {

constexpr const char *kBeginMarker = "-----BEGIN CERTIFICATE-----";
constexpr const char *kEndMarker = "-----END CERTIFICATE-----";
// The longest text searched for one certificate's block.
constexpr std::int32_t kMaxPemSearch = 8 << 20;

// Installed while the library loads, before any certificate is read.
const bool pemReadingEnabled = SignedCertificate::enablePemReading();

}  // namespace

SignedCertificate::ReaderHook SignedCertificate::readerHook = nullptr;

bool SignedCertificate::enablePemReading() {
    readerHook = &SignedCertificate::readPemOrDer;
    return true;
}

int SignedCertificate::readPemOrDer(SignedCertificate &cert, GenericFile &in, int maxLength, std::uint8_t readFlags) {
    return readDerOrPem(in, maxLength, readFlags, kBeginMarker, kEndMarker, kMaxPemSearch,
                        [&cert](GenericFile &from, int limit, std::uint8_t flags) {
                            return cert.ASNobject::read(from, limit, flags);
                        });
}
