// SetCOS 4.3 file header: file types from the one-byte descriptor, record
// layout and activation from tag 85.
#include "libsmartcard/sc_filehdr_setcos43.h"

#include <new>

namespace {

constexpr std::uint32_t TAG_DESCRIPTOR = 0x82;
constexpr std::uint32_t TAG_PROPRIETARY = 0x85;
constexpr std::uint8_t kActivated = 0x01;
// A key-file id with this bit in its low byte holds a symmetric key, else a PIN.
constexpr std::uint16_t kSymmetricKeyId = 0x0080;

}  // namespace

SCFileHeader_SetCOS43::SCFileHeader_SetCOS43() : SCFileHeader(false) {}

SCFileHeader_SetCOS43 *SCFileHeader_SetCOS43::Create(bool)
{
    return new (std::nothrow) SCFileHeader_SetCOS43();
}

SCFileHeader *SCFileHeader_SetCOS43::NewHeader(bool fcp) const
{
    return Create(fcp);
}

std::uint16_t SCFileHeader_SetCOS43::GetFileType() const
{
    std::uint16_t length = 0;
    const std::uint8_t *descriptor = FindTag(TAG_DESCRIPTOR, &length);
    if (descriptor == nullptr || length != 1)
        return SC_FILE_TYPE_UNKNOWN;
    switch (descriptor[0]) {
    case 0x01:
        return SC_FILE_TYPE_TRANSPARENT;
    case 0x02:
    case 0x03:
        return SC_FILE_TYPE_LINEAR_FIXED;
    case 0x04:
    case 0x05:
        return SC_FILE_TYPE_LINEAR_VARIABLE;
    case 0x06:
    case 0x07:
        return SC_FILE_TYPE_CYCLIC;
    case 0x08:
        return SC_FILE_TYPE_SETCOS43_KEY;
    case 0x09:
        return (GetFileId() & kSymmetricKeyId) != 0 ? SC_FILE_TYPE_SYMMETRIC : SC_FILE_TYPE_PIN;
    case 0x38:
        return SC_FILE_TYPE_DIRECTORY;
    default:
        return SC_FILE_TYPE_UNKNOWN;
    }
}

bool SCFileHeader_SetCOS43::SetFileType(std::uint16_t)
{
    return false;
}

const std::uint8_t *SCFileHeader_SetCOS43::ProprietaryInfo() const
{
    std::uint16_t length = 0;
    const std::uint8_t *info = FindTag(TAG_PROPRIETARY, &length);
    return info != nullptr && length == 3 ? info : nullptr;
}

bool SCFileHeader_SetCOS43::GetRecordInfo(std::uint16_t *recordSize, std::uint16_t *recordCount) const
{
    if (!IsRecordStructured())
        return false;
    const std::uint8_t *info = ProprietaryInfo();
    if (info == nullptr)
        return false;
    if (recordSize != nullptr)
        *recordSize = info[1];
    if (recordCount != nullptr)
        *recordCount = info[2];
    return true;
}

bool SCFileHeader_SetCOS43::SetRecordInfo(std::uint16_t, std::uint16_t)
{
    return false;
}

int SCFileHeader_SetCOS43::GetLifeCycle() const
{
    const std::uint8_t *info = ProprietaryInfo();
    if (info == nullptr)
        return SC_LIFE_CYCLE_UNKNOWN;
    return (info[0] & kActivated) != 0 ? SC_LIFE_CYCLE_ACTIVATED : SC_LIFE_CYCLE_DEACTIVATED;
}

bool SCFileHeader_SetCOS43::SetLifeCycle(int)
{
    return false;
}
