// The fields of the ClassIC file header: descriptor, object description,
// sizes and record layout.
#include "libsmartcard/sc_filehdr_classic.h"

#include <new>

namespace {

constexpr std::uint32_t TAG_FILE_SIZE = 0x80;
constexpr std::uint32_t TAG_DIRECTORY_SIZE = 0x81;
constexpr std::uint32_t TAG_DESCRIPTOR = 0x82;
constexpr std::uint32_t TAG_OBJECT = 0x85;
constexpr std::uint16_t kObjectLength = 8;
constexpr std::uint16_t kDescriptorLength = 3;

bool isRecordDescriptor(std::uint8_t descriptor)
{
    return descriptor == 0x02 || descriptor == 0x05 || descriptor == 0x06;
}

// The object kind in byte 5 of the object description.
std::uint16_t objectType(const std::uint8_t *object)
{
    switch (object[4]) {
    case 0x03:
    case 0x82:
        return SC_FILE_TYPE_SYMMETRIC;
    case 0x0C:
    case 0x88:
        return object[0] == 0x35 || object[0] == 0x36 ? SC_FILE_TYPE_RSA_PUBLIC : SC_FILE_TYPE_RSA_OTHER;
    case 0x0D:
    case 0x89:
        return SC_FILE_TYPE_RSA_PRIVATE;
    case 0x87:
        return SC_FILE_TYPE_PIN;
    default:
        return SC_FILE_TYPE_INTERNAL;
    }
}

} // namespace

SCFileHeader *SCFileHeader_ClassIC::Create(bool fcp)
{
    return new (std::nothrow) SCFileHeader_ClassIC(fcp);
}

SCFileHeader *SCFileHeader_ClassIC::NewHeader(bool fcp) const
{
    return Create(fcp);
}

std::uint16_t SCFileHeader_ClassIC::GetFileType() const
{
    std::uint16_t length = 0;
    const std::uint8_t *descriptor = FindTag(TAG_DESCRIPTOR, &length);
    if (descriptor != nullptr && length > 1) {
        switch (descriptor[0] & 0x3F) {
        case 0x01:
            return SC_FILE_TYPE_TRANSPARENT;
        case 0x02:
            return SC_FILE_TYPE_LINEAR_FIXED;
        case 0x05:
            return SC_FILE_TYPE_LINEAR_VARIABLE;
        case 0x06:
            return SC_FILE_TYPE_CYCLIC;
        case 0x38:
            return SC_FILE_TYPE_DIRECTORY;
        default:
            return SC_FILE_TYPE_UNKNOWN;
        }
    }
    const std::uint8_t *object = FindTag(TAG_OBJECT, &length);
    if (object != nullptr && length == kObjectLength)
        return objectType(object);
    return SC_FILE_TYPE_UNKNOWN;
}

bool SCFileHeader_ClassIC::SetFileType(std::uint16_t type)
{
    if (GetFileType() == type)
        return true;
    static constexpr std::uint8_t kDescriptors[5] = {0x38, 0x01, 0x02, 0x05, 0x06};
    if (type < SC_FILE_TYPE_DIRECTORY || type > SC_FILE_TYPE_CYCLIC)
        return false;
    const std::uint8_t value[kDescriptorLength] = {kDescriptors[type - 1], 0x00, 0x00};
    return SetTag(TAG_DESCRIPTOR, value, kDescriptorLength);
}

std::uint16_t SCFileHeader_ClassIC::GetFileSize() const
{
    const bool directory = IsDirectory();
    std::uint16_t length = 0;
    const std::uint8_t *size = FindTag(directory ? TAG_DIRECTORY_SIZE : TAG_FILE_SIZE, &length);
    if (size == nullptr)
        size = FindTag(directory ? TAG_FILE_SIZE : TAG_DIRECTORY_SIZE, &length);
    if (size == nullptr || length != 2)
        return 0;
    return static_cast<std::uint16_t>((size[0] << 8) | size[1]);
}

bool SCFileHeader_ClassIC::SetFileSize(std::uint16_t size)
{
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(size >> 8), static_cast<std::uint8_t>(size)};
    return SetTag(IsDirectory() ? TAG_DIRECTORY_SIZE : TAG_FILE_SIZE, bytes, 2);
}

bool SCFileHeader_ClassIC::GetRecordInfo(std::uint16_t *recordSize, std::uint16_t *recordCount) const
{
    std::uint16_t length = 0;
    const std::uint8_t *descriptor = FindTag(TAG_DESCRIPTOR, &length);
    if (descriptor == nullptr || length != kDescriptorLength || !isRecordDescriptor(descriptor[0]))
        return false;
    const std::uint16_t size = descriptor[2];
    if (recordSize != nullptr)
        *recordSize = size;
    if (recordCount != nullptr)
        *recordCount = size == 0 ? 0 : static_cast<std::uint16_t>(GetFileSize() / size);
    return true;
}

bool SCFileHeader_ClassIC::SetRecordInfo(std::uint16_t recordSize, std::uint16_t)
{
    std::uint16_t length = 0;
    const std::uint8_t *descriptor = FindTag(TAG_DESCRIPTOR, &length);
    if (descriptor == nullptr || length != kDescriptorLength || !isRecordDescriptor(descriptor[0]) ||
        recordSize > 0xFF)
        return false;
    const std::uint8_t value[kDescriptorLength] = {descriptor[0], descriptor[1],
                                                   static_cast<std::uint8_t>(recordSize)};
    return SetTag(TAG_DESCRIPTOR, value, kDescriptorLength);
}

int SCFileHeader_ClassIC::GetDirectoryCapacity(std::int16_t *used) const
{
    if (used != nullptr)
        *used = -1;
    return IsDirectory() ? GetFileSize() : 0;
}

bool SCFileHeader_ClassIC::SetDirectoryCapacity(std::uint16_t count)
{
    return IsDirectory() && SetFileSize(count);
}

bool SCFileHeader_ClassIC::IsKeyFile() const
{
    const std::uint16_t type = GetFileType();
    return type == SC_FILE_TYPE_RSA_PRIVATE || type == SC_FILE_TYPE_RSA_OTHER || type == SC_FILE_TYPE_SYMMETRIC;
}
