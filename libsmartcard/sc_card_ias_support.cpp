#include "libsmartcard/sc_card_ias_support.h"

#include "libsmartcard/sc_filehdr_ias.h"

#include <cstring>

ScStatus scIasDeliver(const std::uint8_t *value, std::uint32_t length, std::uint8_t *out, std::uint32_t *outLength)
{
    const std::uint32_t capacity = *outLength;
    *outLength = length;
    if (out == nullptr)
        return SC_OK;
    if (capacity < length)
        return SC_E_INSUFFICIENT_BUFFER;
    if (length != 0)
        std::memcpy(out, value, length);
    return SC_OK;
}

ScStatus scIasDeliverStripped(const std::uint8_t *value, std::uint32_t length, std::uint8_t *out,
                              std::uint32_t *outLength)
{
    while (length > 0 && *value == 0) {
        ++value;
        --length;
    }
    return scIasDeliver(value, length, out, outLength);
}

ScStatus scIasKeyHeader(std::uint32_t classTag, std::uint8_t reference, bool with9E, std::uint8_t value9E,
                        std::uint16_t size, std::uint64_t accessTemplate, const SCCardProfile *rules,
                        SCFileHeader_IAS &header)
{
    std::uint8_t part[2 + 3 + 4] = {static_cast<std::uint8_t>(SC_IAS_TAG_SDO_HEADER), 0};
    std::size_t at = 2;
    if (with9E) {
        const std::uint8_t nineE[3] = {0x9E, 0x01, value9E};
        std::memcpy(part + at, nineE, sizeof nineE);
        at += sizeof nineE;
    }
    const std::uint8_t sizeTag[4] = {0x80, 0x02, static_cast<std::uint8_t>(size >> 8), static_cast<std::uint8_t>(size)};
    std::memcpy(part + at, sizeTag, sizeof sizeTag);
    at += sizeof sizeTag;
    part[1] = static_cast<std::uint8_t>(at - 2);
    if (!header.SetTemplateTag(scIasSdoTag(classTag, reference)) ||
        !header.SetContent(part, static_cast<std::uint32_t>(at)))
        return SC_E_NO_MEMORY;
    return header.ApplySdoAccessTemplate(accessTemplate, rules);
}
