#include "src/pkcs11/pkcs11impl/token/tokenfields.h"

#include <cstring>

#include "libutils/src/hexcodec.h"
#include "libutils/src/utfcodec.h"

namespace {

constexpr CK_ULONG kSerialSize = 16;

bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

void PadBlankField(CK_UTF8CHAR *field, CK_ULONG size, const char *text, std::int32_t length)
{
    std::memset(field, ' ', size);
    if (!text) return;
    const std::size_t n = length < 0 ? std::strlen(text) : static_cast<std::size_t>(length);
    std::size_t keep = n;
    if (n > size) {
        keep = size;
        if (n <= INT32_MAX && utf8Check(text, static_cast<std::int32_t>(n)) != 0)
            while (keep > 0 && isContinuationByte(text[keep])) --keep;
    }
    std::memcpy(field, text, keep);
}

void FormatSerialField(CK_CHAR *serialField, const std::uint8_t *data, CK_ULONG length)
{
    std::memset(serialField, ' ', kSerialSize);
    if (!data) return;
    if (2 * length > kSerialSize) {
        data += length - kSerialSize / 2;
        length = kSerialSize / 2;
    }
    binaryToHex(data, static_cast<std::int32_t>(length), reinterpret_cast<char *>(serialField), nullptr);
}

bool CopyOutValue(CK_BYTE *buffer, CK_ULONG *length, const void *value, CK_ULONG valueLength)
{
    if (!length) return false;
    if (valueLength == CK_UNAVAILABLE_INFORMATION) {
        *length = CK_UNAVAILABLE_INFORMATION;
        return true;
    }
    if (!buffer) {
        *length = valueLength;
        return true;
    }
    if (*length < valueLength) {
        *length = valueLength;
        return false;
    }
    if (value && valueLength) std::memcpy(buffer, value, valueLength);
    *length = valueLength;
    return true;
}

bool CopyToAttribute(CK_ATTRIBUTE *attribute, const void *value, CK_ULONG valueLength)
{
    if (valueLength != CK_UNAVAILABLE_INFORMATION && attribute->pValue) {
        if (attribute->ulValueLen < valueLength) {
            attribute->ulValueLen = CK_UNAVAILABLE_INFORMATION;
            return false;
        }
        if (value && valueLength) std::memcpy(attribute->pValue, value, valueLength);
    }
    attribute->ulValueLen = valueLength;
    return true;
}
