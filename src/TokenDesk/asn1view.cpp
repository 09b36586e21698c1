/*
 * Decides how raw bytes can be shown and produces the view: a tree of ASN.1 rows, text, or a hex
 * dump. ChooseDataView() tries the forms in that order. For the tree, WalkDer() first checks the
 * whole structure and AddRows() then walks it again to create the rows; both read elements through
 * ReadElement() and stop descending at the same depth.
 */
#include "src/TokenDesk/asn1view.h"

#include "libasn/asnany.h"
#include "libasn/asnobjid.h"
#include "libutils/src/hexcodec.h"
#include "src/TokenDesk/asnvaluerows.h"

#include <cstdio>
#include <exception>
#include <string>

namespace {

struct Element {
    std::uint8_t tag = 0;
    std::size_t header = 0;
    std::size_t contentLength = 0;
};

// One element at the start of the bytes; false when it is not complete DER.
bool ReadElement(const std::uint8_t *data, std::size_t length, Element &out)
{
    // Five set low bits announce a tag number that continues in further bytes; such tags are
    // refused.
    if (length < 2 || (data[0] & 0x1F) == 0x1F)
        return false;
    std::size_t header = 2;
    std::size_t content = data[1];
    // Long form: the low bits count the length octets that follow. 82 01 00 means two octets, so
    // content is 256 and header becomes 4.
    if (content & 0x80) {
        const std::size_t octets = content & 0x7F;
        // Zero octets would be the indefinite length, which DER does not allow.
        if (octets == 0 || octets > 4 || length < 2 + octets)
            return false;
        content = 0;
        for (std::size_t i = 0; i < octets; ++i)
            content = content << 8 | data[2 + i];
        header += octets;
    }
    // Compared by subtraction, since header + content could wrap where size_t has 32 bits; length
    // is at least header here.
    if (content > length - header)
        return false;
    out = {data[0], header, content};
    return true;
}

bool WalkDer(const std::uint8_t *data, std::size_t length, int depth)
{
    // Empty content is fine inside a constructed element, such as an empty SEQUENCE, but empty
    // input at the top is not DER.
    if (length == 0)
        return depth > 0;
    while (length > 0) {
        Element e;
        if (!ReadElement(data, length, e))
            return false;
        // 0x20 marks a constructed element. At the depth limit its content is accepted unchecked,
        // which bounds the recursion.
        if ((e.tag & 0x20) && depth < kAsn1ViewMaxDepth && !WalkDer(data + e.header, e.contentLength, depth + 1))
            return false;
        data += e.header + e.contentLength;
        length -= e.header + e.contentLength;
    }
    return true;
}

CString TagCaption(std::uint8_t tag)
{
    // Has 31 entries for the numbers 0 to 30; 31 cannot arrive because ReadElement() refuses it.
    static const char *const kUniversal[31] = {
        "EOC", "BOOLEAN", "INTEGER", "BIT STRING", "OCTET STRING", "NULL", "OBJECT IDENTIFIER",
        "ObjectDescriptor", "EXTERNAL", "REAL", "ENUMERATED", "EMBEDDED PDV", "UTF8String", "RELATIVE-OID",
        "TIME", "[UNIVERSAL 15]", "SEQUENCE", "SET", "NumericString", "PrintableString", "T61String",
        "VideotexString", "IA5String", "UTCTime", "GeneralizedTime", "GraphicString", "VisibleString",
        "GeneralString", "UniversalString", "CHARACTER STRING", "BMPString"};
    const unsigned number = tag & 0x1F;
    switch (tag & 0xC0) {
    case 0x00:
        return QString::fromUtf8(kUniversal[number]);
    case 0x40:
        return QStringLiteral("[APPLICATION %1]").arg(number);
    case 0x80:
        return QStringLiteral("[%1]").arg(number);
    default:
        return QStringLiteral("[PRIVATE %1]").arg(number);
    }
}

void AddRows(ObjectProperties &parent, const std::uint8_t *data, std::size_t length, int depth)
{
    while (length > 0) {
        Element e;
        if (!ReadElement(data, length, e))
            return;
        const std::size_t total = e.header + e.contentLength;
        const CString caption = TagCaption(e.tag);
        // A constructed element at the depth limit falls through to the value branches and gets a
        // single row.
        if ((e.tag & 0x20) && depth < kAsn1ViewMaxDepth) {
            if (ObjectProperties *row = parent.AddChild(caption, EmptyCString()))
                AddRows(*row, data + e.header, e.contentLength, depth + 1);
        } else if (e.tag == 0x06) {
            ASNobjectId oid;
            // The reader must use up exactly the whole element; otherwise the content is shown as
            // hex.
            if (oid.readFrom(data, static_cast<int>(total), 0) == static_cast<int>(total))
                AddOidRow(parent, caption, oid);
            else
                parent.AddHexRow(caption, data + e.header, e.contentLength);
        } else {
            ASNany any;
            bool added = false;
            // A value that cannot be decoded, has no row of its own or throws still appears, as a
            // hex row.
            try {
                added = any.readFrom(data, static_cast<int>(total), 0) == static_cast<int>(total) &&
                        AddAsn1ValueRow(parent, caption, any) != nullptr;
            } catch (const std::exception &) {
                added = false;
            }
            if (!added)
                parent.AddHexRow(caption, data + e.header, e.contentLength);
        }
        data += total;
        length -= total;
    }
}

}  // namespace

bool IsDerData(const std::uint8_t *data, std::size_t length)
{
    // The upper limit keeps the casts of element sizes to int in AddRows() within range.
    return data && length > 0 && length <= 0x7FFFFFFF && WalkDer(data, length, 0);
}

bool BuildAsn1ViewRows(ObjectProperties &root, const std::uint8_t *data, std::size_t length)
{
    // Checked before a row is added, so root is unchanged when this returns false.
    if (!IsDerData(data, length))
        return false;
    AddRows(root, data, length, 0);
    return true;
}

// A null result means that the bytes are not text: invalid UTF-8, or a control character below
// 0x20 other than tab, line feed and carriage return.
CString DataAsText(const std::uint8_t *data, std::size_t length)
{
    if (!data && length > 0)
        return CString();
    if (length > 0x7FFFFFFF)
        return CString();
    const QString text = CStringFromUtf8(reinterpret_cast<const char *>(data), static_cast<int>(length));
    // The decoder answers the empty text for invalid UTF-8.
    if (length > 0 && text.isEmpty())
        return CString();
    for (const QChar c : text) {
        if (c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r')
            return CString();
    }
    return text;
}

CString DataAsHexDump(const std::uint8_t *data, std::size_t length)
{
    QString out;
    for (std::size_t line = 0; line < length; line += 16) {
        char offset[24];
        std::snprintf(offset, sizeof offset, "%08zX  ", line);
        out += QString::fromLatin1(offset);
        const std::size_t count = length - line < 16 ? length - line : 16;
        std::string pairs;
        binaryToHexString(data + line, static_cast<std::int32_t>(count), " ", pairs);
        out += QString::fromLatin1(pairs.data(), static_cast<int>(pairs.size())) + u' ';
        // Fills three columns for each missing byte, so the character column lines up: a last line
        // of 5 bytes gets 3 * 11 = 33 spaces.
        out += QString(static_cast<int>(3 * (16 - count)), u' ');
        QString chars;
        for (std::size_t i = line; i < line + count; ++i)
            chars += data[i] >= 0x20 && data[i] < 0x7F ? QChar(data[i]) : QChar(u'.');
        out += u' ' + chars + u'\n';
    }
    // Without bytes the loop does not run and out is still null.
    return out.isNull() ? EmptyCString() : out;
}

// Returns 3 for DER, 1 for text and 2 for the hex dump. DER comes first, so bytes that pass as
// both are shown as a tree; empty data gives 2.
int ChooseDataView(const std::uint8_t *data, std::size_t length)
{
    if (IsDerData(data, length))
        return 3;
    if (length > 0 && !DataAsText(data, length).isNull())
        return 1;
    return 2;
}
