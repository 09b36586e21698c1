// BER-TLV and compact-TLV readers of the smart-card layer. The last input
// octet holds the options (bits 0-4 the nesting depth allowed, bits 5-7 the
// class and form of the searched tag), the octet before it the searched tag
// number; the rest is the TLV data.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_support.h"
#include "libsmartcard/sc_tlv.h"

namespace {

// A pointer and a length that lie inside [begin, end).
bool within(const std::uint8_t *p, std::size_t n, const std::uint8_t *begin, const std::uint8_t *end) {
    return p >= begin && p <= end && n <= static_cast<std::size_t>(end - p);
}

// The first object: its parts add up, and a definite header written again reads back the same.
void checkMeasure(const std::uint8_t *data, std::size_t size, int depth) {
    std::uint32_t tag = 0, length = 0;
    const std::size_t header = berParseHeader(data, size, &tag, &length);
    FUZZ_CHECK(header <= size);
    std::uint32_t measuredTag = 0;
    std::size_t headerLength = 0, valueLength = 0;
    int form = -1;
    const std::size_t total = berMeasureTlv(data, size, &measuredTag, &headerLength, &valueLength, &form, depth);
    FUZZ_CHECK(total <= size);
    if (total == 0) return;
    FUZZ_CHECK(header != 0 && headerLength == header && measuredTag == tag);
    if (form == SC_BER_FORM_DEFINITE) {
        FUZZ_CHECK(length == valueLength && header + valueLength == total);
        std::uint8_t again[16];
        const std::size_t written = berEncodeHeader(tag, length, again, sizeof again);
        if (written != 0) {
            std::uint32_t tag2 = 0, length2 = 0;
            FUZZ_CHECK(berParseHeader(again, written, &tag2, &length2) == written);
            FUZZ_CHECK(tag2 == tag && length2 == length);
        }
    } else {
        FUZZ_CHECK(form == SC_BER_FORM_INDEFINITE && length == SC_BER_INDEFINITE);
        FUZZ_CHECK(header + valueLength + 2 == total);
        FUZZ_CHECK(data[total - 2] == 0 && data[total - 1] == 0);
    }
    const std::uint8_t *value = nullptr;
    std::size_t valueLength2 = 0;
    if (berGetValue(data, size, nullptr, &value, &valueLength2) != 0)
        FUZZ_CHECK(within(value, valueLength2, data, data + size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *input, std::size_t size) {
    if (size < 2 || size > 0x10000) return 0;
    const std::uint8_t options = input[size - 1];
    const std::uint8_t tagNumber = input[size - 2];
    // Exactly the data on the heap, so that any read past it is caught.
    const std::vector<std::uint8_t> bytes(input, input + size - 2);
    const std::uint8_t *data = bytes.data();
    const std::uint8_t *end = data + bytes.size();
    const int depth = options & 0x1F;

    checkMeasure(data, bytes.size(), depth);

    const std::uint32_t tag = berMakeTag(tagNumber & 0x7F, options & 0xC0, (options & 0x20) != 0);
    std::size_t header = 0, value = 0;
    int form = -1;
    const std::uint8_t *found = berFindTlv(data, bytes.size(), tag, &header, &value, &form, depth);
    if (found != nullptr) {
        FUZZ_CHECK(within(found, header + value + (form == SC_BER_FORM_INDEFINITE ? 2 : 0), data, end));
        std::uint32_t foundTag = 0;
        FUZZ_CHECK(berParseHeader(found, static_cast<std::size_t>(end - found), &foundTag, nullptr) == header);
        FUZZ_CHECK(berTagClass(foundTag) == berTagClass(tag) && berTagNumber(foundTag) == berTagNumber(tag));
    }

    std::uint32_t integerTag = 0;
    const std::uint8_t *integer = nullptr;
    std::size_t integerLength = 0;
    const std::size_t integerTotal = berReadInteger(data, bytes.size(), &integerTag, &integer, &integerLength);
    FUZZ_CHECK(integerTotal <= bytes.size());
    if (integerTotal > 1) FUZZ_CHECK(within(integer, integerLength, data, end));

    std::size_t compactLength = 0;
    const std::uint8_t *compact = compactTlvFind(data, bytes.size(), tagNumber & 0x0F, &compactLength);
    if (compact != nullptr) {
        FUZZ_CHECK(within(compact, compactLength, data, end));
        FUZZ_CHECK(compact > data && (compact[-1] >> 4) == (tagNumber & 0x0F) && (compact[-1] & 0x0F) == compactLength);
    }
    unsigned compactTag = 0;
    std::size_t compactHeaderLength = 0;
    FUZZ_CHECK(compactTlvHeader(data, bytes.size(), &compactTag, &compactHeaderLength) == !bytes.empty());
    return 0;
}
