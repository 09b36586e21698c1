#include "src/tls/adrlistmem.h"

#include <vector>

#include "libx509/certificate.h"
#include "src/base/api/apiguard.h"
#include "src/base/orvresultcodes.h"

namespace {

constexpr std::uint8_t kSeparator = 0x00;
constexpr std::uint8_t kCertificateItem = 0x04;
constexpr std::uint8_t kEndItem = 0x00;
// Tag, four length bytes, then after the DER the new separator and end item.
constexpr std::int64_t kItemOverhead = 7;
constexpr std::int32_t kMinListSize = 6;

std::uint32_t readLength(const std::uint8_t *at) {
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

// The position of the end item's tag, -1 when the list is malformed.
std::int64_t findEndTag(const std::uint8_t *list, std::int64_t size) {
    std::int64_t pos = 0;
    while (pos + 1 < size) {
        if (list[pos] != kSeparator) return -1;
        const std::int64_t tag = pos + 1;
        if (list[tag] == kEndItem) return tag;
        if (list[tag] != kCertificateItem || tag + 5 > size) return -1;
        const std::int64_t end = tag + 5 + readLength(list + tag + 1);
        if (end > size) return -1;
        pos = end;
    }
    return -1;
}

int appendCertificate(std::uint8_t *list, std::int32_t listSize, const std::uint8_t *der, std::int32_t length) {
    if (!list || listSize < kMinListSize) return EORV_API_INV_PAR;
    SignedCertificate certificate;
    const int read = certificate.readFrom(der, length, 0);
    if (read == -2) return EORV_MEM;
    if (read <= 0) return EORV_API_INV_PAR;
    const std::int64_t tag = findEndTag(list, listSize);
    if (tag < 0) return EORV_API_INV_PAR;
    std::vector<std::uint8_t> encoded;
    if (certificate.encode(encoded) <= 0) return EORV_API_INV_PAR;
    const auto size = static_cast<std::int64_t>(encoded.size());
    if (listSize - tag < size + kItemOverhead) return EORV_API_INV_PAR;
    std::uint8_t *out = list + tag;
    *out++ = kCertificateItem;
    for (int shift = 0; shift < 32; shift += 8) *out++ = static_cast<std::uint8_t>(encoded.size() >> shift);
    for (std::uint8_t byte : encoded) *out++ = byte;
    *out++ = kSeparator;
    *out = kEndItem;
    return ORV_OK;
}

}  // namespace

int orvInitAdrListAPI(std::uint8_t *buffer, std::int32_t size) {
    if (!buffer || size < 2) return EORV_API_INV_PAR;
    buffer[0] = kSeparator;
    buffer[1] = kEndItem;
    return ORV_OK;
}

int orvAddCertToAdrListMemAPI(std::uint8_t *list, std::int32_t listSize, const std::uint8_t *der,
                              std::int32_t length) {
    if (!der || length < 0) return EORV_API_INV_PAR;
    return orvApiGuard(0, [&] { return appendCertificate(list, listSize, der, length); });
}
