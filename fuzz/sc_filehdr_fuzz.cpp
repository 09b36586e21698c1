// File headers as a card returns them. The last input octet holds the
// options (bits 0-4 the depth of a deep search, bit 5 an FCP header, bit 6
// an edit of a top-level tag, bit 7 a short encoding buffer), the octet
// before it the tag searched and edited; the rest is the header.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz_support.h"
#include "libsmartcard/sc_filehdr.h"
#include "libsmartcard/sc_tlv.h"

namespace {

bool within(const std::uint8_t *p, std::size_t n, const SCFileHeader &header) {
    std::uint32_t length = 0;
    const std::uint8_t *content = header.GetContent(&length);
    return p != nullptr && content != nullptr && p >= content && n <= length &&
           static_cast<std::size_t>(p - content) <= length - n;
}

std::vector<std::uint8_t> encodingOf(const SCFileHeader &header) {
    const int needed = header.Encode(nullptr, 0);
    FUZZ_CHECK(needed >= 0 && needed == header.GetEncodedLength());
    std::vector<std::uint8_t> out(static_cast<std::size_t>(needed));
    FUZZ_CHECK(header.Encode(out.data(), static_cast<std::uint32_t>(out.size())) == needed);
    return out;
}

// Whether the content is a chain of complete objects (what the edits need).
bool wellFormed(const SCFileHeader &header) {
    std::uint32_t length = 0;
    const std::uint8_t *content = header.GetContent(&length);
    for (std::size_t pos = 0; pos < length;) {
        const std::size_t n = berMeasureTlv20(content + pos, length - pos, nullptr, nullptr, nullptr, nullptr);
        if (n == 0) return false;
        pos += n;
    }
    return true;
}

void readFields(const SCFileHeader &header, std::uint32_t tag, int depth) {
    std::uint16_t length = 0;
    for (std::uint32_t t : {tag, 0x82u, 0x83u, 0x84u, 0x86u, 0x8Au}) {
        const std::uint8_t *value = header.FindTag(t, &length);
        if (value != nullptr) FUZZ_CHECK(within(value, length, header));
    }
    if (const std::uint8_t *name = header.GetDfName(&length)) FUZZ_CHECK(within(name, length, header));
    std::uint32_t headerLength = 0, valueLength = 0;
    if (const std::uint8_t *tlv = header.FindTlv(tag, &headerLength, &valueLength, depth))
        FUZZ_CHECK(within(tlv, headerLength + valueLength, header));
    header.GetFileId();
    header.GetFileSize();
    header.GetShortFileId();
    header.GetFileStructure();
    header.IsKeyFile();
    const std::uint16_t type = header.GetFileType();
    std::uint16_t size = 0, count = 0;
    if (header.GetRecordInfo(&size, &count)) FUZZ_CHECK(header.IsRecordStructured());
    const int state = header.GetLifeCycle();
    FUZZ_CHECK(state >= -1 && state <= 5 && state != 0);
    FUZZ_CHECK(type <= 7 || type == 900);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *input, std::size_t size) {
    if (size < 2 || size > 0x10000) return 0;
    const std::uint8_t options = input[size - 1];
    const std::uint32_t tag = berMakeTag(input[size - 2] & 0x1F, input[size - 2] & 0xC0, (input[size - 2] & 0x20) != 0);
    // Exactly the header on the heap, so that any read past it is caught.
    const std::vector<std::uint8_t> bytes(input, input + size - 2);

    SCFileHeader header((options & 0x20) != 0);
    FUZZ_CHECK(header.Decode(bytes.data(), static_cast<std::uint32_t>(bytes.size())) == SC_OK);
    readFields(header, tag, options & 0x1F);

    // The encoding reads back as an equal header, and copies are equal.
    const std::vector<std::uint8_t> encoding = encodingOf(header);
    // An empty encoding equals nothing.
    const bool comparable = !encoding.empty();
    SCFileHeader again(false);
    FUZZ_CHECK(again.Decode(encoding.data(), static_cast<std::uint32_t>(encoding.size())) == SC_OK);
    const std::uint32_t templateTag = header.GetTemplateTag();
    if (templateTag != SC_TEMPLATE_NONE && templateTag != SC_TEMPLATE_OPAQUE)
        FUZZ_CHECK(again.GetTemplateTag() == templateTag && again.Equals(&header) == comparable);
    SCFileHeader assigned(false);
    FUZZ_CHECK(assigned.Assign(header) == SC_OK);
    FUZZ_CHECK(assigned.GetTemplateTag() == header.GetTemplateTag());
    FUZZ_CHECK(assigned.Equals(&header) == comparable && header.Equals(&assigned) == comparable);
    if (comparable) FUZZ_CHECK(header.EqualsEncoding(encoding.data(), static_cast<std::uint32_t>(encoding.size())));
    std::unique_ptr<SCFileHeader> clone(header.Clone());
    FUZZ_CHECK((clone != nullptr) == (encoding.size() <= SC_FILEHDR_CLONE_LIMIT));
    if (clone) FUZZ_CHECK(clone->Equals(&header) == comparable && clone->GetTemplateTag() == header.GetTemplateTag());

    if ((options & 0x80) != 0 && !encoding.empty()) {
        std::vector<std::uint8_t> shortBuffer(encoding.size());
        FUZZ_CHECK(header.Encode(shortBuffer.data(), static_cast<std::uint32_t>(shortBuffer.size() - 1)) ==
                   SC_E_INSUFFICIENT_BUFFER);
    }

    // Edits of well-formed content keep it well formed and readable.
    if ((options & 0x40) != 0 && wellFormed(assigned)) {
        const std::uint8_t value[3] = {0xA5, 0x5A, 0x00};
        const std::uint16_t valueLength = static_cast<std::uint16_t>(options & 0x03);
        if (assigned.SetTag(tag, value, valueLength)) {
            FUZZ_CHECK(wellFormed(assigned));
            std::uint16_t length = 0;
            const std::uint8_t *found = assigned.FindTag(tag, &length);
            FUZZ_CHECK(found != nullptr && length == valueLength);
            FUZZ_CHECK(assigned.RemoveTag(tag) && wellFormed(assigned));
        }
        readFields(assigned, tag, options & 0x1F);
    }
    return 0;
}
