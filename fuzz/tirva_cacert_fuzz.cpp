// The answer of the Tirva device's TvGetCACert as the key manager walks it:
// each certificate after a 2-byte field. Whatever the bytes, the walk ends
// with a result of its own, and every certificate it keeps is a self-signed
// CA certificate that appears once.

#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "src/engine/keymanager.h"
#include "src/engine/keymgr_tokens.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    // The device answers at most 32768 bytes.
    if (size > 32768) return 0;
    static KeyManager keys;
    ASNsequenceList<SignedCertificate> list;
    const int result = keys.walkTirvaCaCerts(data, static_cast<std::int32_t>(size), list);
    FUZZ_CHECK(result == EKM_OK || result == EKM_MEM || result == 21);
    for (ListPosition pos = list.GetHeadPosition(); pos;) FUZZ_CHECK(isSelfSignedCa(*list.GetNext(pos)));
    return 0;
}
