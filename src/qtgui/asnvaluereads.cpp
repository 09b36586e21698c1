#include "src/qtgui/asnvaluereads.h"

#include <string>

#include "libasn/asnany.h"
#include "libasn/asnint.h"
#include "libasn/asnobjid.h"

namespace asnvaluereads {

bool signedValue(ASNinteger &integer, std::int64_t &value)
{
    const std::uint8_t *octets = integer.valueData();
    const int length = integer.length;
    if (!octets || length <= 0 || length > 8)
        return false;
    std::uint64_t bits = (octets[0] & 0x80) ? ~std::uint64_t{0} : 0;
    for (int i = 0; i < length; ++i)
        bits = (bits << 8) | octets[i];
    value = static_cast<std::int64_t>(bits);
    return true;
}

bool decimalText(ASNinteger &integer, QString &out)
{
    std::int64_t value = 0;
    if (!signedValue(integer, value))
        return false;
    out = QString::number(static_cast<qlonglong>(value));
    return true;
}

QString oidText(const ASNobjectId &oid)
{
    std::string text;
    oid.toText(text);
    return QString::fromStdString(text);
}

QString latin1Text(ASNany &value)
{
    return QString::fromLatin1(reinterpret_cast<const char *>(value.contentData()), value.contentLen);
}

QString bmpText(ASNany &value)
{
    const std::uint8_t *octets = value.contentData();
    QString text;
    for (int i = 0; i + 1 < value.contentLen; i += 2)
        text += QChar(static_cast<char16_t>((octets[i] << 8) | octets[i + 1]));
    return text;
}

}  // namespace asnvaluereads
