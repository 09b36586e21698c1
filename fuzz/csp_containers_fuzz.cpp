// The provider's container list from a card's CSP data object, looked up by
// a caller's selector: the first two bytes give the selector's length, the
// selector follows, the rest is the data object's value. Records become
// containers and, where they can, records again with the same key ids.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "csp/device/cardcontainers.h"
#include "csp/device/cspcontainerinfo.h"
#include "fuzz_support.h"
#include "src/TokenDesk/cspdataobj.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 2 || size > 1 << 16) return 0;
    const std::size_t selectorLength = std::min<std::size_t>(size - 2, (data[0] << 8) | data[1]);
    const std::string selector(reinterpret_cast<const char *>(data + 2), selectorLength);
    const std::uint8_t *value = data + 2 + selectorLength;
    const std::size_t valueLength = size - 2 - selectorLength;

    std::string reader, container, bytes;
    csp::splitContainerName(selector, reader, container);
    FUZZ_CHECK(reader.size() + container.size() <= selector.size());
    if (csp::decodeHexString(selector.c_str(), -1, " :-", false, bytes)) FUZZ_CHECK(bytes.size() <= selector.size());

    CSPDataObj_v11 record;
    if (record.Decode(value, valueLength) != 1) return 0;
    csp::CspContainerInfoList list;
    for (int i = 0; CSPContainerObj_v11 *r = record.GetContainer(i); ++i) {
        csp::CspContainerInfo *c = list.addNew();
        FUZZ_CHECK(c != nullptr);
        c->setTokenLabel("karta");
        c->setTokenSerial(i % 2 ? "" : "0001");
        c->setSlotIndex(0);
        csp::containerFromRecord(*r, *c);
        (void)c->getName();
        CSPContainerObj_v11 back;
        if (c->containerToRecord(back)) {
            for (auto field : {CSPContainerObj_v11::SignatureKeyId, CSPContainerObj_v11::ExchangeKeyId})
                if (r->HasField(field) && back.HasField(field)) FUZZ_CHECK(r->GetField(field) == back.GetField(field));
        }
    }
    (void)list.findContainer(selector.c_str());
    if (!list.empty()) {
        csp::CspContainerInfo copy;
        copy.assign(**list.begin());
        (void)copy.merge(**list.begin());
    }
    return 0;
}
