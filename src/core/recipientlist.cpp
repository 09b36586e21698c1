// Recipient lists: the text form's items and the descriptors.

#include "src/core/recipientlist.h"

#include <cstring>
#include <new>

#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/core/conv_xml.h"
#include "src/core/dnutils.h"

namespace {

// The attribute letters a type 2 descriptor may carry.
constexpr char kAttributeLetters[] = "clsountaewikrdfmzypxqbghj";
constexpr std::uint8_t kMaxAttributeValue = 127;
// The leading 0, the type byte and a 32-bit length.
constexpr std::size_t kLengthHeader = 6;

std::uint32_t littleEndian32(const std::uint8_t *p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The attributes after the two leading bytes.
int readAttributes(const std::uint8_t *data, std::size_t length, RecipientDescriptor &out) {
    std::size_t at = 2;
    for (bool first = true;; first = false) {
        if (at >= length) return kRecipientListUnreadable;
        const std::uint8_t kind = data[at];
        if (kind == 0 && !first) break;
        if (kind == 0 || !std::strchr(kAttributeLetters, kind) || at + 2 > length) return kRecipientListUnreadable;
        const std::uint8_t valueLength = data[at + 1];
        if (valueLength == 0 || valueLength > kMaxAttributeValue || at + 2 + valueLength > length)
            return kRecipientListUnreadable;
        const std::uint8_t *value = data + at + 2;
        const void *zero = std::memchr(value, 0, valueLength);
        const int used = zero ? static_cast<int>(static_cast<const std::uint8_t *>(zero) - value) : valueLength;
        if (used == 0) return kRecipientListUnreadable;
        const int added = addAttributeToDN(out.subject, kind, value, used, true, false);
        if (added == 1) return kRecipientListMemory;
        if (added != 0) return kRecipientListUnreadable;
        at += 2u + valueLength;
    }
    out.size = at;
    return kRecipientListRead;
}

// A name given as text.
int readTextName(const std::uint8_t *text, std::size_t length, DistinguishedName &out) {
    try {
        stringToDistinguishedName(std::string(reinterpret_cast<const char *>(text), length), out);
    } catch (const OrvApiException &e) {
        return e.code == EORV_MEM ? kRecipientListMemory : kRecipientListUnreadable;
    } catch (const std::bad_alloc &) {
        return kRecipientListMemory;
    }
    return out.GetCount() > 0 ? kRecipientListRead : kRecipientListUnreadable;
}

}  // namespace

int readRecipientDescriptor(const std::uint8_t *data, std::size_t length, RecipientDescriptor &out) {
    if (!data || length < 2 || data[0] != 0) return kRecipientListUnreadable;
    out.type = data[1];
    if (out.type == kDescriptorAttributes) return readAttributes(data, length, out);
    if (out.type < kDescriptorName || out.type > kDescriptorSubjectText || length < kLengthHeader)
        return kRecipientListUnreadable;
    const std::uint32_t first = littleEndian32(data + 2);
    if (out.type == kDescriptorIssuerAndSubject) {
        if (length < kLengthHeader + 4) return kRecipientListUnreadable;
        const std::uint32_t second = littleEndian32(data + 6);
        const std::size_t room = length - kLengthHeader - 4;
        if (first > room || second > room - first) return kRecipientListUnreadable;
        const std::uint8_t *issuer = data + kLengthHeader + 4;
        if (const int r = readTextName(issuer, first, out.issuer); r != kRecipientListRead) return r;
        if (const int r = readTextName(issuer + first, second, out.subject); r != kRecipientListRead) return r;
        out.size = kLengthHeader + 4 + first + second;
        return kRecipientListRead;
    }
    if (first > length - kLengthHeader || first == 0) return kRecipientListUnreadable;
    const std::uint8_t *body = data + kLengthHeader;
    const int bodyLength = static_cast<int>(first);
    out.size = kLengthHeader + first;
    switch (out.type) {
        case kDescriptorName:
            return out.subject.readFrom(body, bodyLength, 0) == bodyLength ? kRecipientListRead : kRecipientListUnreadable;
        case kDescriptorCertificate:
            return out.certificate.readFrom(body, bodyLength, 0) == bodyLength ? kRecipientListRead : kRecipientListUnreadable;
        default: return readTextName(body, first, out.subject);
    }
}

std::vector<std::string> splitRecipientAddresses(const std::uint8_t *data, std::size_t length) {
    const void *zero = data ? std::memchr(data, 0, length) : nullptr;
    if (zero) length = static_cast<std::size_t>(static_cast<const std::uint8_t *>(zero) - data);
    std::vector<std::string> items;
    const std::string text(reinterpret_cast<const char *>(data), data ? length : 0);
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        std::size_t first = start, last = end;
        while (first < last && text[first] == ' ') ++first;
        while (last > first && text[last - 1] == ' ') --last;
        if (last > first) items.push_back(text.substr(first, last - first));
        start = end + 1;
    }
    return items;
}

std::size_t recipientListLength(const std::uint8_t *list) {
    if (!list) return 0;
    if (list[0] != 0) return std::strlen(reinterpret_cast<const char *>(list));
    std::size_t at = 0;
    for (;;) {
        const std::uint8_t type = list[at + 1];
        if (type == kDescriptorAttributes) {
            // The 0 that ends the attributes opens the next descriptor.
            std::size_t item = at + 2;
            if (list[item] == 0) return item;
            while (list[item] != 0) item += 2u + list[item + 1];
            at = item;
        } else if (type >= kDescriptorName && type <= kDescriptorSubjectText) {
            std::size_t size = kLengthHeader + littleEndian32(list + at + 2);
            if (type == kDescriptorIssuerAndSubject) size += 4 + littleEndian32(list + at + 6);
            at += size;
        } else {
            return at + 2;
        }
    }
}
