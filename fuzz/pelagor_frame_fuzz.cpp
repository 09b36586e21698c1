// Bodies of the binary request protocol from outside: the request frame
// and the two request bodies. What reads must write back to the same octets
// when it was DER; a frame's body reads again as it came.

#include <fuzzer/FuzzedDataProvider.h>

#include <memory>

#include "fuzz_support.h"
#include "src/netclients/pelagorframe.h"

namespace {

template <class T>
void probe(const fuzz::Bytes &body) {
    T object;
    MemFile view = fuzz::viewOf(body.data(), body.size());
    const int r = object.read(view, static_cast<int>(body.size()), 0);
    if (r <= 0) return;
    const fuzz::Bytes written = fuzz::encodeChecked(object);
    T again;
    FUZZ_CHECK(again.readFrom(written, 0) == static_cast<int>(written.size()));
    FUZZ_CHECK(fuzz::encodeChecked(again) == written);
}

void frame(const fuzz::Bytes &body) {
    ASNPelagorRequestFrame f;
    MemFile view = fuzz::viewOf(body.data(), body.size());
    if (f.read(view, static_cast<int>(body.size()), 0) <= 0) return;
    f.frameType();
    if (f.hasBody) {
        ASNCrlRequest crl;
        crl.readFromAny(f.body);
        ASNCertificateRequest request;
        if (request.readFromAny(f.body) == 1) request.keyKind();
    }
    const fuzz::Bytes written = fuzz::encodeChecked(f);
    ASNPelagorRequestFrame again;
    FUZZ_CHECK(again.readFrom(written, 0) == static_cast<int>(written.size()));
    FUZZ_CHECK(again.hasBody == f.hasBody);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const int kind = input.ConsumeIntegralInRange<int>(0, 2);
    const fuzz::Bytes body = input.ConsumeRemainingBytes<std::uint8_t>();
    try {
        switch (kind) {
        case 0: frame(body); break;
        case 1: probe<ASNCrlRequest>(body); break;
        default: probe<ASNCertificateRequest>(body); break;
        }
    } catch (const ASNexception &) {
        // A value whose text form the string type does not allow is not written.
    }
    return 0;
}
