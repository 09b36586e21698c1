// Answers of the key-archive service from outside: whatever the octets, the
// parser answers 0, 27 or 28, and on 0 the key (and the certificate when
// asked for) has read.

#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz_support.h"
#include "libasn/asnany.h"
#include "src/engine/netmgr_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const bool wantCertificate = input.ConsumeBool();
    const fuzz::Bytes answer = input.ConsumeRemainingBytes<std::uint8_t>();
    ASNany key;
    ASNany certificate;
    const int r = parseArchivedKeyResponse(answer.data(), answer.size(), wantCertificate, key, &certificate);
    FUZZ_CHECK(r == 0 || r == 27 || r == 28);
    if (r == 0) {
        fuzz::encodeChecked(key);
        if (wantCertificate) fuzz::encodeChecked(certificate);
    }
    return 0;
}
