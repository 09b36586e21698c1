// The CRL index of a database directory (crl_idx.asn) and one of its items
// from outside: what reads writes back (as kept, or as DER that reads again
// to the same octets).

#include <fuzzer/FuzzedDataProvider.h>

#include <memory>

#include "fuzz_support.h"
#include "src/db_sql/crl_index.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const bool item = input.ConsumeBool();
    const fuzz::ReadMode mode = fuzz::readModeOf(input.ConsumeIntegral<std::uint8_t>());
    const fuzz::Bytes body = input.ConsumeRemainingBytes<std::uint8_t>();
    if (item)
        fuzz::checkWholeRead([] { return std::make_unique<CrlItem>(); }, body, mode);
    else
        fuzz::checkWholeRead([] { return std::make_unique<CrlIndex>(); }, body, mode);
    return 0;
}
