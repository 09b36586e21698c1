#include "libsmartcard/sc_filehdr_globalplatform.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "libsmartcard/sc_tlv.h"

namespace {

constexpr std::uint32_t TAG_AID = 0x4F;
constexpr std::uint32_t TAG_OID = 0x06;
constexpr std::uint32_t TAG_RECOGNITION = 0x73;
constexpr std::uint32_t TAG_CARD_DATA = 0x66;
constexpr std::uint32_t TAG_PROPRIETARY = 0xA5;
constexpr std::uint32_t TAG_MANAGEMENT = 0x60;
constexpr std::uint32_t TAG_PROTOCOL = 0x64;
constexpr int kRecognitionDepth = 10;
constexpr std::size_t kMaxSorted = 33;

// 1.2.840.114283 and its arcs 1 (card identifier), 2 (card management), 4 (secure channel).
constexpr std::uint8_t kGpArc[] = {0x2A, 0x86, 0x48, 0x86, 0xFC, 0x6B};
constexpr std::size_t kGpArcLength = sizeof kGpArc;

bool startsWithArc(const std::uint8_t *oid, std::uint16_t length, std::uint8_t arc, std::uint16_t minimum)
{
    return oid != nullptr && length >= minimum && std::memcmp(oid, kGpArc, kGpArcLength) == 0 &&
           oid[kGpArcLength] == arc;
}

// The value of the first top-level object with the tag; null when absent.
const std::uint8_t *valueOf(const std::uint8_t *bytes, std::size_t length, std::uint32_t tag,
                            std::uint16_t *valueLength)
{
    std::size_t header = 0, value = 0;
    int form = 0;
    const std::uint8_t *object = berFindTlv(bytes, length, tag, &header, &value, &form, 0);
    if (object == nullptr || value > 0xFFFF)
        return nullptr;
    *valueLength = static_cast<std::uint16_t>(value);
    return object + header;
}

struct TopObject {
    std::uint32_t tag;
    std::size_t offset;
    std::size_t total;
};

} // namespace

SCFileHeader *SCFileHeader_GlobalPlatform::NewHeader(bool) const
{
    return new (std::nothrow) SCFileHeader_GlobalPlatform();
}

std::uint16_t SCFileHeader_GlobalPlatform::GetFileType() const
{
    return SC_FILE_TYPE_UNKNOWN;
}

bool SCFileHeader_GlobalPlatform::SetFileType(std::uint16_t type)
{
    return type == GetFileType();
}

int SCFileHeader_GlobalPlatform::GetLifeCycle() const
{
    return SC_LIFE_CYCLE_ACTIVATED;
}

bool SCFileHeader_GlobalPlatform::SetLifeCycle(int state)
{
    return state == 0 || state == SC_LIFE_CYCLE_ACTIVATED;
}

const std::uint8_t *SCFileHeader_GlobalPlatform::GetDfName(std::uint16_t *length) const
{
    if (m_templateTag == SC_TEMPLATE_GP_STATUS_ENTRY)
        return FindTag(TAG_AID, length);
    if (m_templateTag == SC_TEMPLATE_OPAQUE) {
        if (length != nullptr)
            *length = 0;
        if (m_contentLength == 0)
            return nullptr;
        const std::uint8_t aidLength = m_content[0];
        if (aidLength < 5 || aidLength > 16 || m_contentLength < aidLength + 3u)
            return nullptr;
        if (length != nullptr)
            *length = aidLength;
        return m_content + 1;
    }
    return SCFileHeader::GetDfName(length);
}

int SCFileHeader_GlobalPlatform::Encode(std::uint8_t *buffer, std::uint32_t length) const
{
    return sortedEncoding ? EncodeSorted(buffer, length) : SCFileHeader::Encode(buffer, length);
}

int SCFileHeader_GlobalPlatform::EncodeSorted(std::uint8_t *buffer, std::uint32_t length) const
{
    const int needed = GetEncodedLength();
    if (buffer == nullptr)
        return needed;
    if (needed < 0 || length < static_cast<std::uint32_t>(needed))
        return SC_E_INSUFFICIENT_BUFFER;
    if (m_templateTag == SC_TEMPLATE_OPAQUE) {
        if (m_contentLength != 0)
            std::memcpy(buffer, m_content, m_contentLength);
        return static_cast<int>(m_contentLength);
    }
    TopObject objects[kMaxSorted];
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < m_contentLength;) {
        std::uint32_t tag = 0;
        const std::size_t total =
            berMeasureTlv20(m_content + pos, m_contentLength - pos, &tag, nullptr, nullptr, nullptr);
        if (total == 0 || count == kMaxSorted)
            return SCFileHeader::Encode(buffer, length);
        objects[count++] = {tag, pos, total};
        pos += total;
    }
    std::stable_sort(objects, objects + count,
                     [](const TopObject &a, const TopObject &b) { return a.tag < b.tag; });
    std::size_t out = 0;
    if (m_templateTag != SC_TEMPLATE_NONE)
        out = berEncodeHeader(m_templateTag, m_contentLength, buffer, length);
    for (std::size_t i = 0; i < count; ++i) {
        std::memcpy(buffer + out, m_content + objects[i].offset, objects[i].total);
        out += objects[i].total;
    }
    return static_cast<int>(out);
}

const std::uint8_t *SCFileHeader_GlobalPlatform::GetCardRecognitionData(std::uint16_t *length) const
{
    std::uint16_t scratch = 0;
    std::uint16_t &valueLength = length != nullptr ? *length : scratch;
    valueLength = 0;
    if (!HasSearchableContent())
        return nullptr;
    if (m_templateTag == TAG_RECOGNITION) {
        if (m_contentLength > 0xFFFF)
            return nullptr;
        valueLength = static_cast<std::uint16_t>(m_contentLength);
        return m_content;
    }
    if (m_templateTag == TAG_CARD_DATA)
        return valueOf(m_content, m_contentLength, TAG_RECOGNITION, &valueLength);
    if (m_templateTag == SC_TEMPLATE_FCI) {
        std::uint16_t proprietaryLength = 0;
        const std::uint8_t *proprietary = valueOf(m_content, m_contentLength, TAG_PROPRIETARY, &proprietaryLength);
        return proprietary != nullptr ? valueOf(proprietary, proprietaryLength, TAG_RECOGNITION, &valueLength)
                                      : nullptr;
    }
    std::uint32_t header = 0, value = 0;
    const std::uint8_t *object = FindTlv(TAG_RECOGNITION, &header, &value, kRecognitionDepth);
    if (object == nullptr || value > 0xFFFF)
        return nullptr;
    valueLength = static_cast<std::uint16_t>(value);
    return object + header;
}

const std::uint8_t *SCFileHeader_GlobalPlatform::FindCardRecognitionOid(std::uint32_t tag,
                                                                        std::uint16_t *length) const
{
    std::uint16_t scratch = 0;
    std::uint16_t &oidLength = length != nullptr ? *length : scratch;
    oidLength = 0;
    std::uint16_t dataLength = 0;
    const std::uint8_t *data = GetCardRecognitionData(&dataLength);
    if (data == nullptr)
        return nullptr;
    std::size_t header = 0, value = 0;
    int form = 0;
    const std::uint8_t *object = berFindTlv(data, dataLength, tag, &header, &value, &form, 0);
    if (object == nullptr)
        return nullptr;
    if (tag == TAG_OID) {
        oidLength = static_cast<std::uint16_t>(value);
        return object + header;
    }
    std::uint32_t found = 0;
    berParseHeader(object, header, &found, nullptr);
    if (!berTagIsConstructed(tag) || berTagClass(tag) == SC_BER_CLASS_UNIVERSAL || !berTagIsConstructed(found))
        return nullptr;
    std::uint32_t inner = 0;
    const std::uint8_t *oid = nullptr;
    std::size_t innerLength = 0;
    if (berGetValue(object + header, value, &inner, &oid, &innerLength) == 0 || inner != TAG_OID)
        return nullptr;
    oidLength = static_cast<std::uint16_t>(innerLength);
    return oid;
}

bool SCFileHeader_GlobalPlatform::IsGlobalPlatformRecognitionData() const
{
    std::uint16_t length = 0;
    const std::uint8_t *oid = FindCardRecognitionOid(TAG_OID, &length);
    return length == kGpArcLength + 1 && startsWithArc(oid, length, 0x01, kGpArcLength + 1);
}

std::uint32_t SCFileHeader_GlobalPlatform::GetCardManagementVersion() const
{
    std::uint16_t length = 0;
    const std::uint8_t *oid = FindCardRecognitionOid(TAG_MANAGEMENT, &length);
    if (!startsWithArc(oid, length, 0x02, kGpArcLength + 2))
        return 0;
    std::uint32_t version = 0;
    const std::size_t parts = std::min<std::size_t>(length - (kGpArcLength + 1), 3);
    for (std::size_t i = 0; i < parts; ++i)
        version |= static_cast<std::uint32_t>(oid[kGpArcLength + 1 + i]) << (24 - 8 * i);
    return version;
}

bool SCFileHeader_GlobalPlatform::GetSecureChannelProtocol(int *scp, int *option) const
{
    std::uint16_t length = 0;
    const std::uint8_t *oid = FindCardRecognitionOid(TAG_PROTOCOL, &length);
    if (!startsWithArc(oid, length, 0x04, kGpArcLength + 3))
        return false;
    if (scp != nullptr)
        *scp = oid[kGpArcLength + 1];
    if (option != nullptr)
        *option = oid[kGpArcLength + 2];
    return true;
}
