// The ISO/IEC 7816-4 fields of a file header: identifiers, descriptor,
// size, record layout, life cycle, names and security attributes.

#include "libsmartcard/sc_filehdr.h"

#include <cstddef>

namespace {

constexpr std::uint32_t TAG_SIZE_DATA = 0x80;
constexpr std::uint32_t TAG_SIZE_TOTAL = 0x81;
constexpr std::uint32_t TAG_DESCRIPTOR = 0x82;
constexpr std::uint32_t TAG_FILE_ID = 0x83;
constexpr std::uint32_t TAG_DF_NAME = 0x84;
constexpr std::uint32_t TAG_SECURITY = 0x86;
constexpr std::uint32_t TAG_SHORT_ID = 0x88;
constexpr std::uint32_t TAG_LIFE_CYCLE = 0x8A;

std::uint16_t bigEndian16(const std::uint8_t *bytes)
{
    return static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]);
}

void putBigEndian16(std::uint8_t *out, std::uint16_t value)
{
    out[0] = static_cast<std::uint8_t>(value >> 8);
    out[1] = static_cast<std::uint8_t>(value);
}

bool isRecordType(std::uint16_t type)
{
    return type >= SC_FILE_TYPE_LINEAR_FIXED && type <= SC_FILE_TYPE_CYCLIC;
}

} // namespace

std::uint16_t SCFileHeader::GetFileId() const
{
    std::uint16_t length = 0;
    const std::uint8_t *id = FindTag(TAG_FILE_ID, &length);
    return id != nullptr && length == 2 ? bigEndian16(id) : 0;
}

bool SCFileHeader::SetFileId(std::uint16_t id)
{
    std::uint8_t bytes[2];
    putBigEndian16(bytes, id);
    return SetTag(TAG_FILE_ID, bytes, 2);
}

std::uint16_t SCFileHeader::GetFileType() const
{
    std::uint16_t length = 0;
    const std::uint8_t *descriptor = FindTag(TAG_DESCRIPTOR, &length);
    if (descriptor == nullptr || length == 0)
        return SC_FILE_TYPE_UNKNOWN;
    const std::uint8_t b = descriptor[0];
    switch (b & 0x3F) {
    case 0x38:
        return SC_FILE_TYPE_DIRECTORY;
    case 0x01:
        return SC_FILE_TYPE_TRANSPARENT;
    case 0x39:
        return SC_FILE_TYPE_BER_TLV;
    case 0x3A:
        return SC_FILE_TYPE_SIMPLE_TLV;
    default:
        break;
    }
    switch (b & 0x3E) {
    case 0x02:
        return SC_FILE_TYPE_LINEAR_FIXED;
    case 0x04:
        return SC_FILE_TYPE_LINEAR_VARIABLE;
    case 0x06:
        return SC_FILE_TYPE_CYCLIC;
    default:
        break;
    }
    return (b & 0x38) == 0x08 ? SC_FILE_TYPE_INTERNAL : SC_FILE_TYPE_UNKNOWN;
}

std::uint16_t SCFileHeader::GetFileStructure() const
{
    std::uint16_t length = 0;
    const std::uint8_t *descriptor = FindTag(TAG_DESCRIPTOR, &length);
    if (descriptor == nullptr || length == 0)
        return SC_FILE_TYPE_UNKNOWN;
    const std::uint8_t b = descriptor[0];
    switch (b & 0x3F) {
    case 0x38:
        return SC_FILE_TYPE_DIRECTORY;
    case 0x39:
        return SC_FILE_TYPE_BER_TLV;
    case 0x3A:
        return SC_FILE_TYPE_SIMPLE_TLV;
    default:
        break;
    }
    if ((b & 0x38) != 0x00 && (b & 0x38) != 0x08)
        return SC_FILE_TYPE_UNKNOWN;
    static constexpr std::uint16_t kStructures[4] = {SC_FILE_TYPE_TRANSPARENT, SC_FILE_TYPE_LINEAR_FIXED,
                                                     SC_FILE_TYPE_LINEAR_VARIABLE, SC_FILE_TYPE_CYCLIC};
    return kStructures[(b & 0x06) >> 1];
}

bool SCFileHeader::SetFileType(std::uint16_t type)
{
    if (GetFileType() == type)
        return true;
    static constexpr std::uint8_t kDescriptors[7] = {0x38, 0x01, 0x02, 0x04, 0x06, 0x39, 0x3A};
    if (type < SC_FILE_TYPE_DIRECTORY || type > SC_FILE_TYPE_SIMPLE_TLV)
        return false;
    const std::uint8_t descriptor = kDescriptors[type - 1];
    std::uint16_t length = 0;
    const std::uint8_t *current = FindTag(TAG_DESCRIPTOR, &length);
    if (current != nullptr && length != 0 && current >= m_content && current < m_content + m_contentLength) {
        m_content[current - m_content] = descriptor;
        return true;
    }
    return SetTag(TAG_DESCRIPTOR, &descriptor, 1);
}

std::uint16_t SCFileHeader::GetFileSize() const
{
    std::uint16_t length = 0;
    const std::uint8_t *size = FindTag(TAG_SIZE_DATA, &length);
    if (size == nullptr)
        size = FindTag(TAG_SIZE_TOTAL, &length);
    if (size == nullptr)
        return 0;
    return length == 1 ? size[0] : length == 2 ? bigEndian16(size) : 0;
}

bool SCFileHeader::SetFileSize(std::uint16_t size)
{
    std::uint8_t bytes[2];
    putBigEndian16(bytes, size);
    return SetTag(TAG_SIZE_TOTAL, bytes, 2);
}

std::uint8_t SCFileHeader::GetShortFileId() const
{
    std::uint16_t length = 0;
    const std::uint8_t *sfi = FindTag(TAG_SHORT_ID, &length);
    if (sfi == nullptr)
        return static_cast<std::uint8_t>(GetFileId() & 0x1F);
    return length == 1 ? static_cast<std::uint8_t>(sfi[0] >> 3) : 0;
}

bool SCFileHeader::SetShortFileId(std::uint8_t sfi)
{
    if (GetShortFileId() == sfi)
        return true;
    if (sfi > 0x1F)
        return false;
    if (sfi == 0)
        return SetTag(TAG_SHORT_ID, nullptr, 0);
    const std::uint8_t value = static_cast<std::uint8_t>(sfi << 3);
    return SetTag(TAG_SHORT_ID, &value, 1);
}

bool SCFileHeader::IsRecordStructured() const
{
    return isRecordType(GetFileType()) || isRecordType(GetFileStructure());
}

bool SCFileHeader::GetRecordInfo(std::uint16_t *recordSize, std::uint16_t *recordCount) const
{
    if (!IsRecordStructured())
        return false;
    std::uint16_t length = 0;
    const std::uint8_t *d = FindTag(TAG_DESCRIPTOR, &length);
    if (d == nullptr || length < 3 || length > 6)
        return false;
    const std::uint16_t size = length == 3 ? d[2] : bigEndian16(d + 2);
    const std::uint16_t count = length == 5 ? d[4] : length == 6 ? bigEndian16(d + 4) : 0;
    if (recordSize != nullptr)
        *recordSize = size;
    if (recordCount != nullptr)
        *recordCount = count;
    return true;
}

bool SCFileHeader::SetRecordInfo(std::uint16_t recordSize, std::uint16_t recordCount)
{
    if (!IsRecordStructured())
        return false;
    std::uint16_t oldLength = 0;
    const std::uint8_t *old = FindTag(TAG_DESCRIPTOR, &oldLength);
    std::uint8_t value[6] = {0x04, 0x00, 0, 0, 0, 0};
    if (old != nullptr && oldLength >= 1)
        value[0] = old[0];
    if (old != nullptr && oldLength >= 2)
        value[1] = old[1];

    std::uint16_t length;
    if (oldLength == 4 && recordCount == 0)
        length = 4;
    else if (oldLength == 5 && recordCount < 256)
        length = 5;
    else if (oldLength == 6)
        length = 6;
    else if (recordCount == 0)
        length = recordSize < 256 ? 3 : 4;
    else
        length = recordCount < 256 ? 5 : 6;

    if (length == 3) {
        value[2] = static_cast<std::uint8_t>(recordSize);
    } else {
        putBigEndian16(value + 2, recordSize);
        if (length == 5)
            value[4] = static_cast<std::uint8_t>(recordCount);
        else if (length == 6)
            putBigEndian16(value + 4, recordCount);
    }
    return SetTag(TAG_DESCRIPTOR, value, length);
}

int SCFileHeader::GetLifeCycle() const
{
    std::uint16_t length = 0;
    const std::uint8_t *state = FindTag(TAG_LIFE_CYCLE, &length);
    if (state == nullptr || length != 1)
        return SC_LIFE_CYCLE_UNKNOWN;
    const std::uint8_t b = state[0];
    if (b == 0x01)
        return SC_LIFE_CYCLE_CREATION;
    if (b == 0x03)
        return SC_LIFE_CYCLE_INITIALISATION;
    if ((b & 0x05) == 0x05)
        return SC_LIFE_CYCLE_ACTIVATED;
    if ((b & 0x05) == 0x04)
        return SC_LIFE_CYCLE_DEACTIVATED;
    if (b >= 0xC0)
        return SC_LIFE_CYCLE_TERMINATION;
    return SC_LIFE_CYCLE_UNKNOWN;
}

bool SCFileHeader::SetLifeCycle(int state)
{
    if (state == 0)
        state = SC_LIFE_CYCLE_ACTIVATED;
    if (GetLifeCycle() == state)
        return true;
    static constexpr std::uint8_t kStates[5] = {0x01, 0x03, 0x07, 0x06, 0x0F};
    if (state < SC_LIFE_CYCLE_CREATION || state > SC_LIFE_CYCLE_TERMINATION)
        return false;
    return SetTag(TAG_LIFE_CYCLE, &kStates[state - 1], 1);
}

const std::uint8_t *SCFileHeader::GetDfName(std::uint16_t *length) const
{
    return FindTag(TAG_DF_NAME, length);
}

bool SCFileHeader::SetDfName(const std::uint8_t *name, std::uint16_t length)
{
    return SetTag(TAG_DF_NAME, name, length);
}

const std::uint8_t *SCFileHeader::GetSecurityAttributes(std::uint16_t *length) const
{
    return FindTag(TAG_SECURITY, length);
}

bool SCFileHeader::SetSecurityAttributes(const std::uint8_t *attributes, std::uint16_t length)
{
    return SetTag(TAG_SECURITY, attributes, length);
}

bool SCFileHeader::IsKeyFile() const
{
    const std::uint16_t type = GetFileType();
    return (type >= 110 && type <= 113) || (type >= 120 && type <= 122) || (type >= 200 && type <= 202);
}

bool SCFileHeader::IsDirectory() const
{
    return GetFileType() == SC_FILE_TYPE_DIRECTORY;
}

bool SCFileHeader::IsTransparent() const
{
    return GetFileType() == SC_FILE_TYPE_TRANSPARENT;
}

// Operations whose behaviour belongs to the card kinds.

ScStatus SCFileHeader::OptionalCheck()
{
    return SC_E_UNSUPPORTED_FEATURE;
}

ScStatus SCFileHeader::ApplyAccessTemplate(std::uint64_t, const SCCardProfile *)
{
    return SC_E_UNSUPPORTED_FEATURE;
}

ScStatus SCFileHeader::GetAccessCondition(SCAccessCondition *, const SCCardProfile *) const
{
    return SC_E_UNSUPPORTED_FEATURE;
}

int SCFileHeader::GetDirectoryCapacity(std::int16_t *used) const
{
    if (used != nullptr)
        *used = 0;
    return 0;
}

bool SCFileHeader::SetDirectoryCapacity(std::uint16_t)
{
    return false;
}

int SCFileHeader::GetKeyBits() const
{
    return 0;
}

bool SCFileHeader::SetKeyLength(std::uint16_t)
{
    return false;
}

bool SCFileHeader::HasPinReference(std::uint16_t) const
{
    return false;
}

bool SCFileHeader::HasKeyReference(std::uint16_t) const
{
    return false;
}
