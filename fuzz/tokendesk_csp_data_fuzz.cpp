// The CSP data object's value as a card holds it: a record that decodes
// must encode to the same DER, copy whole and give its fields without fault.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_support.h"
#include "src/TokenDesk/cspdataobj.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size > 1 << 16) return 0;
    CSPDataObj_v11 record;
    if (record.Decode(data, size) != 1) {
        FUZZ_CHECK(record.GetContainerCount() == 0);
        return 0;
    }
    std::vector<std::uint8_t> der;
    FUZZ_CHECK(record.Encode(der));
    CSPDataObj_v11 copy(record);
    std::vector<std::uint8_t> again;
    FUZZ_CHECK(copy.Encode(again) && again == der);
    CSPDataObj_v11 decoded;
    FUZZ_CHECK(decoded.Decode(der.data(), der.size()) == 1 && decoded.GetContainerCount() == record.GetContainerCount());
    for (int i = 0; CSPContainerObj_v11 *container = record.GetContainer(i); ++i) {
        (void)container->GetName();
        for (auto field : {CSPContainerObj_v11::SignatureKeyId, CSPContainerObj_v11::ExchangeKeyId,
                           CSPContainerObj_v11::SignatureCertHash, CSPContainerObj_v11::ExchangeCertHash})
            FUZZ_CHECK(container->HasField(field) || container->GetField(field).empty());
    }
    (void)record.getDefaultContainer();
    return 0;
}
