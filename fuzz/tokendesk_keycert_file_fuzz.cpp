// The card manager's key and certificate file reader over arbitrary bytes
// with a fixed password: a known result code, the attribute lists parallel
// to the keys and certificates, every certificate encodable again.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_support.h"
#include "src/TokenDesk/keyfiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size > 1 << 16) return 0;
    ASNsequenceList<PrivateKeyInfo> keys;
    ASNsequenceList<SignedCertificate> certificates;
    KeyFileExtras extras;
    const int r = ParseKeyCertData(data, size, "hasło", keys, certificates, &extras);
    FUZZ_CHECK(r <= kKeyFileOk && r >= kKeyFileWriteError);
    FUZZ_CHECK(extras.keyAttributes.GetCount() == keys.GetCount());
    FUZZ_CHECK(extras.certAttributes.GetCount() == certificates.GetCount());
    FUZZ_CHECK(keys.GetCount() <= kMaxKeyFileObjects && certificates.GetCount() <= kMaxKeyFileObjects);
    if (r == kKeyFileOk)
        FUZZ_CHECK(keys.GetCount() + certificates.GetCount() + extras.publicKeys.GetCount() > 0);
    for (ListPosition pos = certificates.GetHeadPosition(); pos;) {
        std::vector<std::uint8_t> der;
        FUZZ_CHECK(certificates.GetNext(pos)->encode(der) > 0);
    }
    return 0;
}
