// Recipient lists from the message layer: the descriptor sequence
// walked as the correspondents' search walks it, every descriptor read
// within the bytes left, and the items of the text form.

#include <cstring>

#include "fuzz_support.h"
#include "src/core/recipientlist.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0) return 0;
    if (data[0] != 0) {
        for (const std::string &item : splitRecipientAddresses(data, size)) {
            FUZZ_CHECK(!item.empty() && item.size() <= size);
            FUZZ_CHECK(item.front() != ' ' && item.back() != ' ' && item.find(',') == std::string::npos);
        }
        return 0;
    }
    for (std::size_t at = 0; at + 1 < size && data[at + 1] != 0;) {
        RecipientDescriptor descriptor;
        const int r = readRecipientDescriptor(data + at, size - at, descriptor);
        FUZZ_CHECK(r == kRecipientListRead || r == kRecipientListUnreadable || r == kRecipientListMemory);
        if (r != kRecipientListRead) break;
        FUZZ_CHECK(descriptor.size >= 2 && descriptor.size <= size - at);
        if (descriptor.type == kDescriptorCertificate) fuzz::encodeChecked(descriptor.certificate);
        else fuzz::encodeChecked(descriptor.subject);
        at += descriptor.size;
    }
    return 0;
}
