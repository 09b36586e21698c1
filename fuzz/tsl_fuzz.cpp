// Trusted lists from outside: the whole document model (every element the
// reader looks at, the base64 certificates, the criteria lists, matched
// against the list's own certificates) and the shape check of the list's
// signature. Either may refuse the input with a
// format error; nothing else may escape, and a parsed list keeps its
// groups inside its own services.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "src/base/orvexception.h"
#include "src/engine/tsldocument.h"
#include "src/engine/tslsignature.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    try {
        TslDocument document;
        document.parse(bytes);
        for (const auto *group : {&document.caQcServices, &document.caPkcServices, &document.qtstServices,
                                  &document.tsaServices, &document.ocspQcServices, &document.ocspServices})
            for (const TslService *service : *group) {
                if (!service->provider || service->identities.empty() || service->statusClass != 1) std::abort();
                for (const auto &identity : service->identities) {
                    std::int32_t qualifiers = 0;
                    service->collectQualifiers(qualifiers, *identity.second);
                    if (qualifiers & ~0x7F) std::abort();
                }
            }
    } catch (const OrvApiException &) {
    }
    try {
        checkListSignatureShape(bytes);
    } catch (const OrvApiException &) {
    }
    return 0;
}
