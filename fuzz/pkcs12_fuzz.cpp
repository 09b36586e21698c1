// PKCS#12 files from outside: the Pfx read whole in every read mode, then
// opened with a fixed password (the seeds use it, with few iterations).
// A file that reads writes DER that reads again; opening never crashes
// whatever the file holds, returns one of its result codes and leaves lists
// that can be written.

#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz_support.h"
#include "libpkcs12/pfx.h"

namespace {

using fuzz::Bytes;

// Iteration counts above this are not derived here (each costs the fuzzer
// time, and no code path depends on the count).
constexpr std::uint64_t kMaxIterations = 4096;

bool cheap(ASNinteger &iterations) {
    return iterations.significantLength() <= 4 && iterations.toUint64() <= kMaxIterations;
}

void open(Pfx &pfx) {
    if (!cheap(pfx.macData.iterations)) return;
    ASNsequenceList<PrivateKeyInfo> keys;
    ASNsequenceList<SignedCertificate> certificates;
    ASNsequenceList<SafeBag> bags;
    AttributeLists keyAttributes;
    AttributeLists certAttributes;
    const int r = pfx.open(keys, certificates, bags, &keyAttributes, &certAttributes, u"fuzz");
    FUZZ_CHECK(r >= -3 && r <= 1);
    for (ListPosition pos = keys.GetHeadPosition(); pos;) fuzz::encodeChecked(*keys.GetNext(pos));
    for (ListPosition pos = bags.GetHeadPosition(); pos;) fuzz::encodeChecked(*bags.GetNext(pos));
    if (r == 1) FUZZ_CHECK(keyAttributes.GetCount() == keys.GetCount());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 2) return 0;
    FuzzedDataProvider provider(data, size);
    const fuzz::ReadMode mode = fuzz::readModeOf(provider.ConsumeIntegral<std::uint8_t>());
    const Bytes input = provider.ConsumeRemainingBytes<std::uint8_t>();

    Pfx pfx;
    const int r = pfx.readFrom(input, mode.readFlags & ASN_FLAG_COPY ? ASN_FLAG_CONST | ASN_FLAG_COPY : 0);
    if (r <= 0) return 0;
    FUZZ_CHECK(static_cast<std::size_t>(r) <= input.size());
    Bytes der;
    if (pfx.encode(der) > 0) {
        Pfx again;
        FUZZ_CHECK(again.readFrom(der, 0) == static_cast<int>(der.size()));
    }
    open(pfx);
    return 0;
}
