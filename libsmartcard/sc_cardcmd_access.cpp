// Access conditions and card data of SCCard.
#include "libsmartcard/sc_card.h"

#include "libsmartcard/sc_filehdr.h"
#include "libsmartcard/sc_tlv.h"

#include <cstring>

namespace {

constexpr std::uint16_t kMasterFile = 0x3F00;
constexpr std::uint32_t kCardDataSize = 512;
constexpr unsigned kSerialNumberTag = 6;
constexpr unsigned kCardIdentifierTag = 5;

}  // namespace

ScStatus SCCard::GetAccessConditions(const std::uint16_t *path, int count, SCAccessCondition *requests,
                                     int requestCount, SCFileHeader **headers, int headerCount, bool keepHeader,
                                     const SCCardProfile *profile)
{
    if (count < 0 || (count > 0 && path == nullptr) || requestCount < 0 || (requestCount > 0 && requests == nullptr))
        return SC_E_BAD_PARAMS;
    if (count > 0 && path[0] != kMasterFile)
        return SC_E_BAD_USAGE;
    if (headers == nullptr)
        headerCount = 0;
    // headers[i] belongs to path[count - 1 - i].
    for (int i = 0; i < headerCount && i < count; ++i)
        if (headers[i] != nullptr && headers[i]->GetFileId() != path[count - 1 - i])
            return SC_E_MISMATCHED_HEADER;

    SCFileHeader *header = headerCount > 0 ? headers[0] : nullptr;
    SCFileHeader *selected = nullptr;
    if (header == nullptr) {
        const ScStatus rv = SelectFileByPath(path, count, &selected);
        if (rv != SC_OK) {
            ReleaseHeader(selected);
            return rv;
        }
        if (selected == nullptr)
            return SC_E_UNSUPPORTED_FEATURE;
        header = selected;
    }
    ScStatus rv = SC_OK;
    for (int i = 0; i < requestCount; ++i)
        requests[i].Clear();
    for (int i = 0; i < requestCount && rv == SC_OK; ++i)
        rv = header->GetAccessCondition(&requests[i], profile);
    if (selected != nullptr) {
        if (keepHeader && headerCount > 0)
            headers[0] = selected;
        else
            ReleaseHeader(selected);
    }
    return rv;
}

ScStatus SCCard::GetCardData(std::uint8_t *, std::uint32_t)
{
    return SC_E_UNSUPPORTED_FEATURE;
}

ScStatus SCCard::GetSerialNumber(std::uint8_t *buffer, std::uint32_t length)
{
    std::uint8_t data[kCardDataSize];
    const ScStatus rv = GetCardData(data, sizeof data);
    if (rv < 0)
        return rv;
    const std::size_t dataLength = static_cast<std::size_t>(rv) < sizeof data ? static_cast<std::size_t>(rv) : sizeof data;
    std::size_t valueLength = 0;
    const std::uint8_t *value = compactTlvFind(data, dataLength, kSerialNumberTag, &valueLength);
    if (value == nullptr)
        value = compactTlvFind(data, dataLength, kCardIdentifierTag, &valueLength);
    if (value == nullptr)
        return dataLength > length ? SC_E_INSUFFICIENT_BUFFER : static_cast<ScStatus>(dataLength);
    if (valueLength > length || buffer == nullptr)
        return buffer == nullptr ? static_cast<ScStatus>(valueLength) : SC_E_INSUFFICIENT_BUFFER;
    std::memcpy(buffer, value, valueLength);
    return static_cast<ScStatus>(valueLength);
}
