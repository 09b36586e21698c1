// Time-stamp messages from outside: requests, responses (with the token's
// TSTInfo read out of its signed data), TSTInfo, Accuracy, PKIStatusInfo
// and MessageImprint. What reads must write back (as kept, or as DER that
// reads again to the same octets).

#include <memory>

#include "fuzz_support.h"
#include "libcms/tspinfo.h"
#include "libcms/tspreq.h"
#include "libcms/tspresp.h"

namespace {

using fuzz::Bytes;

using fuzz::make;
using fuzz::Maker;

const Maker kKinds[] = {
    make<TimeStampRequest>, make<TimeStampResponse>, make<TimeStampTokenInfo>,
    make<Accuracy>,         make<PKIStatusInfo>,     make<MessageImprint>,
};

// The TSTInfo inside a response's token reads and writes back as well.
void inspect(ASNobject &object) {
    auto *response = dynamic_cast<TimeStampResponse *>(&object);
    if (!response || !response->timeStampTokenPresent) return;
    ContentInfo<ASNoctstr> &encapsulated = response->timeStampToken.content.inner.encapContentInfo;
    if (!encapsulated.contentPresent) return;
    ASNoctstr &octets = encapsulated.content.inner;
    const Bytes info(octets.valueData(), octets.valueData() + octets.length);
    fuzz::checkWholeRead(make<TimeStampTokenInfo>, info, fuzz::ReadMode{});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::checkOneKind(kKinds, data, size, inspect);
    return 0;
}
