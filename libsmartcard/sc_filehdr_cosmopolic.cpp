// The fields of the CosmopolIC file header: descriptor, sizes, record
// layout, directory capacity and key length.
#include "libsmartcard/sc_filehdr_cosmopolic.h"

#include <new>

namespace {

constexpr std::uint32_t TAG_FILE_SIZE = 0x80;
constexpr std::uint32_t TAG_DESCRIPTOR = 0x82;
constexpr std::uint32_t TAG_SIZES = 0x85;
constexpr int kMaxDirectoryCapacity = 127;
constexpr int kDefaultFcpCapacity = 31;

// The two bytes of a tag, or false when it has another length.
bool twoBytes(const SCFileHeader &header, std::uint32_t tag, std::uint8_t &first, std::uint8_t &second)
{
    std::uint16_t length = 0;
    const std::uint8_t *value = header.FindTag(tag, &length);
    if (value == nullptr || length != 2)
        return false;
    first = value[0];
    second = value[1];
    return true;
}

bool setTwoBytes(SCFileHeader &header, std::uint32_t tag, std::uint8_t first, std::uint8_t second)
{
    const std::uint8_t value[2] = {first, second};
    return header.SetTag(tag, value, 2);
}

// The size of a file whose header gives only tag 85 (r0, r1).
std::uint16_t sizeFromTag85(std::uint16_t type, std::uint8_t r0, std::uint8_t r1)
{
    const unsigned both = static_cast<unsigned>(r0 << 8 | r1);
    const unsigned key113 = 64u * r0 + 2u * (((r1 + 7u) >> 3) & 0x3F);
    switch (type) {
    case SC_FILE_TYPE_DIRECTORY:
        return r1;
    case SC_FILE_TYPE_RSA_PRIVATE:
        return static_cast<std::uint16_t>(80u * r0 + 5u * (((r1 + 15u) >> 4) & 0x1F));
    case SC_FILE_TYPE_RSA_PUBLIC:
        return static_cast<std::uint16_t>(((both + 7) >> 3) + 8);
    case SC_FILE_TYPE_RSA_OTHER:
        return static_cast<std::uint16_t>(key113);
    case SC_FILE_TYPE_COSMOPOLIC_KEY121:
        return static_cast<std::uint16_t>(key113 + 40);
    case SC_FILE_TYPE_COSMOPOLIC_KEY122:
        return static_cast<std::uint16_t>(3 * ((both + 7) >> 3) + 20);
    case SC_FILE_TYPE_SYMMETRIC:
    case SC_FILE_TYPE_SYMMETRIC2:
        return static_cast<std::uint16_t>((r0 << 5) | (r1 >> 3));
    default:
        return 0;
    }
}

} // namespace

SCFileHeader *SCFileHeader_CosmopolIC::Create(bool fcp)
{
    return new (std::nothrow) SCFileHeader_CosmopolIC(fcp);
}

SCFileHeader *SCFileHeader_CosmopolIC::NewHeader(bool fcp) const
{
    return Create(fcp);
}

std::uint16_t SCFileHeader_CosmopolIC::GetFileType() const
{
    std::uint16_t length = 0;
    const std::uint8_t *descriptor = FindTag(TAG_DESCRIPTOR, &length);
    if (descriptor == nullptr || length < 2)
        return SC_FILE_TYPE_UNKNOWN;
    switch (descriptor[0] & 0x3F) {
    case 0x01:
        return SC_FILE_TYPE_TRANSPARENT;
    case 0x04:
        return SC_FILE_TYPE_LINEAR_VARIABLE;
    case 0x11:
        return SC_FILE_TYPE_SYMMETRIC;
    case 0x12:
        return SC_FILE_TYPE_RSA_PUBLIC;
    case 0x13:
        return SC_FILE_TYPE_RSA_OTHER;
    case 0x14:
        return SC_FILE_TYPE_RSA_PRIVATE;
    case 0x15:
        return SC_FILE_TYPE_COSMOPOLIC_KEY122;
    case 0x16:
        return SC_FILE_TYPE_COSMOPOLIC_KEY121;
    case 0x17:
        return SC_FILE_TYPE_SYMMETRIC2;
    case 0x38:
        return SC_FILE_TYPE_DIRECTORY;
    default:
        return SC_FILE_TYPE_UNKNOWN;
    }
}

bool SCFileHeader_CosmopolIC::SetFileType(std::uint16_t type)
{
    if (GetFileType() == type)
        return true;
    std::uint8_t descriptor;
    switch (type) {
    case SC_FILE_TYPE_DIRECTORY:
        return setTwoBytes(*this, TAG_DESCRIPTOR, 0x38, 0x00);
    case SC_FILE_TYPE_TRANSPARENT:
        return setTwoBytes(*this, TAG_DESCRIPTOR, 0x01, 0x01);
    case SC_FILE_TYPE_LINEAR_VARIABLE: {
        if (IsFcp())
            return setTwoBytes(*this, TAG_DESCRIPTOR, 0x04, 0x01);
        static constexpr std::uint8_t kRecords[5] = {0x04, 0x01, 0x00, 0x00, 0x00};
        return SetTag(TAG_DESCRIPTOR, kRecords, sizeof kRecords);
    }
    case SC_FILE_TYPE_RSA_PRIVATE:
        descriptor = 0x14;
        break;
    case SC_FILE_TYPE_RSA_PUBLIC:
        descriptor = 0x12;
        break;
    case SC_FILE_TYPE_RSA_OTHER:
        descriptor = 0x13;
        break;
    case SC_FILE_TYPE_COSMOPOLIC_KEY121:
        descriptor = 0x16;
        break;
    case SC_FILE_TYPE_COSMOPOLIC_KEY122:
        descriptor = 0x15;
        break;
    case SC_FILE_TYPE_SYMMETRIC:
        descriptor = 0x11;
        break;
    case SC_FILE_TYPE_SYMMETRIC2:
        descriptor = 0x17;
        break;
    default:
        return false;
    }
    return setTwoBytes(*this, TAG_DESCRIPTOR, descriptor, 0x00);
}

std::uint16_t SCFileHeader_CosmopolIC::GetFileSize() const
{
    std::uint8_t r0 = 0, r1 = 0;
    if (twoBytes(*this, IsFcp() ? TAG_SIZES : TAG_FILE_SIZE, r0, r1))
        return static_cast<std::uint16_t>(r0 << 8 | r1);
    if (!twoBytes(*this, TAG_SIZES, r0, r1))
        return 0;
    return sizeFromTag85(GetFileType(), r0, r1);
}

bool SCFileHeader_CosmopolIC::SetFileSize(std::uint16_t size)
{
    return setTwoBytes(*this, IsFcp() ? TAG_SIZES : TAG_FILE_SIZE, static_cast<std::uint8_t>(size >> 8),
                       static_cast<std::uint8_t>(size));
}

bool SCFileHeader_CosmopolIC::GetRecordInfo(std::uint16_t *recordSize, std::uint16_t *recordCount) const
{
    if (!IsRecordStructured())
        return false;
    std::uint16_t size = 0, count = 0;
    if (IsFcp()) {
        std::uint8_t r0 = 0, r1 = 0;
        if (!twoBytes(*this, TAG_SIZES, r0, r1))
            return false;
        size = 255;
        count = r1;
    } else {
        std::uint16_t length = 0;
        const std::uint8_t *descriptor = FindTag(TAG_DESCRIPTOR, &length);
        if (descriptor == nullptr || length != 5)
            return false;
        size = static_cast<std::uint16_t>(descriptor[2] << 8 | descriptor[3]);
        count = descriptor[4];
    }
    if (recordSize != nullptr)
        *recordSize = size;
    if (recordCount != nullptr)
        *recordCount = count;
    return true;
}

bool SCFileHeader_CosmopolIC::SetRecordInfo(std::uint16_t, std::uint16_t)
{
    return false;
}

bool SCFileHeader_CosmopolIC::SetDfName(const std::uint8_t *, std::uint16_t)
{
    return true;
}

int SCFileHeader_CosmopolIC::GetDirectoryCapacity(std::int16_t *used) const
{
    if (used != nullptr)
        *used = -1;
    std::uint8_t r0 = 0, r1 = 0;
    if (!IsDirectory() || !twoBytes(*this, TAG_SIZES, r0, r1))
        return 0;
    if (IsFcp())
        return r1 != 0 ? r1 : kDefaultFcpCapacity;
    if (used != nullptr)
        *used = r0;
    return r1;
}

bool SCFileHeader_CosmopolIC::SetDirectoryCapacity(std::uint16_t count)
{
    if (!IsDirectory() || count > kMaxDirectoryCapacity)
        return false;
    std::uint8_t kept = 0, old = 0;
    if (IsFcp() || !twoBytes(*this, TAG_SIZES, kept, old))
        kept = 0;
    return setTwoBytes(*this, TAG_SIZES, kept, static_cast<std::uint8_t>(count));
}

int SCFileHeader_CosmopolIC::GetKeyBits() const
{
    std::uint8_t r0 = 0, r1 = 0;
    if (!IsKeyFile() || !twoBytes(*this, TAG_SIZES, r0, r1))
        return 0;
    return r0 << 8 | r1;
}

bool SCFileHeader_CosmopolIC::SetKeyLength(std::uint16_t bits)
{
    return setTwoBytes(*this, TAG_SIZES, static_cast<std::uint8_t>(bits >> 8), static_cast<std::uint8_t>(bits));
}

bool SCFileHeader_CosmopolIC::IsKeyType(std::uint16_t type)
{
    switch (type) {
    case SC_FILE_TYPE_RSA_PRIVATE:
    case SC_FILE_TYPE_RSA_PUBLIC:
    case SC_FILE_TYPE_RSA_OTHER:
    case SC_FILE_TYPE_COSMOPOLIC_KEY121:
    case SC_FILE_TYPE_COSMOPOLIC_KEY122:
    case SC_FILE_TYPE_SYMMETRIC:
    case SC_FILE_TYPE_SYMMETRIC2:
        return true;
    default:
        return false;
    }
}

bool SCFileHeader_CosmopolIC::IsKeyFile() const
{
    return IsKeyType(GetFileType());
}
