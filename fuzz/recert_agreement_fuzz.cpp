// Any bytes as a signed renewal application read by the renewal manager's
// reader (two or three signatures, as the first byte says): the reading
// ends with a verdict, an accepted one carries the renewed certificate and,
// with three signatures, a 20-byte key identifier, and the caller's context
// keeps its path checks on.

#include <QByteArray>

#include <cstddef>
#include <cstdint>

#include "fuzz_engine.h"
#include "fuzz_support.h"
#include "src/base/api/orvapi.h"
#include "src/recert/manager/signedagreement.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static ORVctx *context = fuzz::offlineEngineContext("recert_agreement_fuzz");
    if (size < 1 || size > 256 * 1024) return 0;
    const int expected = (data[0] & 1) ? 3 : 2;
    const QByteArray pdf(reinterpret_cast<const char *>(data + 1), static_cast<int>(size - 1));
    const SignedAgreement read = readSignedAgreement(context, pdf, expected, data[0] % 4);
    FUZZ_CHECK(read.expectedCount == expected);
    if (read.verdict == SignedAgreement::Accepted) {
        FUZZ_CHECK(!read.oldCertificateDer.empty());
        FUZZ_CHECK(expected == 2 || read.newKeyId.size() == 20);
    }
    int option = -1;
    FUZZ_CHECK(orvGetOption(context, 37, &option) == 0 && option == 0);
    return 0;
}
