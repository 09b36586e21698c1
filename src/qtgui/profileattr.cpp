/*
 * Copies engine attributes and texts into Qt types, passing engine codes through and leaving the
 * output untouched on failure.
 */
#include "src/qtgui/profileattr.h"

#include <cstring>
#include <vector>

#include "src/base/orvresultcodes.h"

int readProfileText(OrvProfile *profile, int attribute, QString &out, TextEncoding encoding, unsigned maxBytes)
{
    unsigned length = 0;
    int code = orvGetProfileAttr(profile, attribute, nullptr, &length);
    if (code != 0)
        return code;
    if (length > maxBytes)
        return EORV_BUFF_TO_SHORT;
    // The extra zero byte ends a value that comes without a terminator and keeps the buffer
    // non-empty for length 0. The limit check above comes first, bounding this allocation.
    std::vector<char> bytes(length + 1, '\0');
    code = orvGetProfileAttr(profile, attribute, bytes.data(), &length);
    if (code != 0)
        return code;
    const char *text = bytes.data();
    const int size = static_cast<int>(strnlen(text, bytes.size()));
    out = encoding == TextEncoding::Utf8 ? QString::fromUtf8(text, size) : QString::fromLocal8Bit(text, size);
    return 0;
}

int readProfileInt(OrvProfile *profile, int attribute, int &out)
{
    std::int32_t value = 0;
    unsigned length = sizeof value;
    const int code = orvGetProfileAttr(profile, attribute, &value, &length);
    if (code == 0)
        out = value;
    return code;
}

EngineText::~EngineText()
{
    // The size passed includes the terminator, so the text must still be zero-terminated here.
    if (text)
        orvDeleteBuffer(text, static_cast<int>(std::strlen(text)) + 1);
}

QString EngineText::local8Bit() const
{
    return text ? QString::fromLocal8Bit(text) : QString();
}
