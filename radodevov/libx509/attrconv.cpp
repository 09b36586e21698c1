#include "libx509/attrconv.h"

#include <new>

#include "libasn/asnocstr.h"
#include "libutils/src/ansicodec.h"
#include "libutils/src/memfile.h"
#include "libutils/src/utfcodec.h"
#include "libx509/attrvalue.h"

bool attrJoinedOctets(ASNany &element, std::vector<std::uint8_t> &out) {
    const std::uint8_t *content = element.contentData();
    if (!(element.tag & 0x20)) {
        out.assign(content, content + element.contentLen);
        return true;
    }
    ASNoctstr joined(static_cast<std::uint8_t>(element.tag & 0x1F));
    joined.flags |= ASN_FLAG_CONSTRUCTED;
    if (joined.readFromAny(element) != 1) return false;
    const std::uint8_t *value = joined.valueData();
    if (joined.length > 0)
        out.assign(value, value + joined.length);
    else
        out.clear();
    return true;
}

namespace {

void appendUtf8(std::uint32_t c, std::string &out) {
    // Sequences of up to six octets, as the original UTF-8 allowed.
    if (c < 0x80) {
        out += static_cast<char>(c);
        return;
    }
    int extra = c < 0x800 ? 1 : c < 0x10000 ? 2 : c < 0x200000 ? 3 : c < 0x4000000 ? 4 : 5;
    static const std::uint8_t lead[] = {0, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};
    out += static_cast<char>(lead[extra] | (c >> (6 * extra)));
    for (int i = extra - 1; i >= 0; --i) out += static_cast<char>(0x80 | ((c >> (6 * i)) & 0x3F));
}

}  // namespace

bool attrStringToUtf8(std::uint8_t tagNumber, const std::vector<std::uint8_t> &octets, std::string &out) {
    out.clear();
    const auto *text = reinterpret_cast<const char *>(octets.data());
    const int count = static_cast<int>(octets.size());
    switch (tagNumber) {
        case TAG_T61_STRING:
            if (count == 0) return true;
            // Many issuers write UTF-8 into a T61String: valid UTF-8 with
            // multi-byte characters is taken as it is, else the code page.
            if (utf8Check(text, count) == 2) {
                out.assign(text, count);
                return true;
            }
            ansiToUtf8String(text, count, out);
            return true;
        case TAG_BMP_STRING: {
            if (count % 2 != 0) return false;
            if (count == 0) return true;
            const std::int32_t needed = utf16beToUtf8(octets.data(), count, nullptr, 0);
            if (needed <= 0) return true;
            out.resize(needed);
            utf16beToUtf8(octets.data(), count, out.data(), needed);
            return true;
        }
        case TAG_UNIVERSAL_STRING:
            if (count % 4 != 0) return false;
            for (int i = 0; i < count; i += 4) {
                const std::uint32_t c = (std::uint32_t(octets[i]) << 24) | (std::uint32_t(octets[i + 1]) << 16) |
                                        (std::uint32_t(octets[i + 2]) << 8) | octets[i + 3];
                appendUtf8(c & 0x7FFFFFFF, out);
            }
            return true;
        default:
            out.assign(text, count);
            return true;
    }
}

bool attrSplitElements(ASNany &element, std::vector<std::unique_ptr<ASNany>> &items) {
    items.clear();
    if (!(element.tag & 0x20)) return false;
    MemFile in(element.contentData(), element.contentLen, false);
    int consumed = 0;
    while (consumed < element.contentLen) {
        auto item = std::make_unique<ASNany>(TAG_ANY);
        const int r = item->read(in, element.contentLen - consumed, 0);
        if (r <= 0) return false;
        consumed += r;
        items.push_back(std::move(item));
    }
    return true;
}

bool attrElementOctets(ASNany &element, std::vector<std::uint8_t> &out) {
    ASNany copy(TAG_ANY);
    copy.copyFrom(element);
    return copy.encode(out) > 0;
}
