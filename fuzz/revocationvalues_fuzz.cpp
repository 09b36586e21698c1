// Revocation values of CAdES signatures from outside: what reads writes DER
// that reads back to the same octets, with the same components present.

#include "fuzz_support.h"
#include "src/engine/revocationvalues.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    RevocationValues values;
    if (values.readFrom(data, static_cast<int>(size), 0) <= 0) return 0;
    const fuzz::Bytes der = fuzz::encodeChecked(values);
    RevocationValues again;
    FUZZ_CHECK(again.readFrom(der, 0) > 0);
    FUZZ_CHECK(again.crlValsPresent == values.crlValsPresent);
    FUZZ_CHECK(again.ocspValsPresent == values.ocspValsPresent);
    FUZZ_CHECK(fuzz::encodeChecked(again) == der);
    return 0;
}
