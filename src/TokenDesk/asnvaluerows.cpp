/*
 * Turns one ASN.1 value or object identifier into a child row of a property node, as text where
 * the content reads as text and as hex otherwise. The tag octet picks the branch, and a branch
 * that cannot read its value breaks out of the switch to the shared DER row at the end. Identifier
 * rows take a separate path with its own fallbacks.
 */
#include "src/TokenDesk/asnvaluerows.h"

#include <exception>

#include "libasn/asnany.h"
#include "libasn/asnobjid.h"
#include "libasn/asnu8str.h"
#include "libutils/src/utfcodec.h"
#include "libx509/x509time.h"
#include "src/TokenDesk/daterows.h"
#include "src/TokenDesk/generalnames.h"
#include "src/TokenDesk/objectproperties.h"
#include "src/TokenDesk/oidnames.h"
#include "src/TokenDesk/rowtext.h"
#include "src/TokenDesk/signaturealgorithms.h"

namespace {

constexpr std::uint8_t kTagUtf8String = 12;
constexpr std::uint8_t kTagUtcTime = 23;
constexpr std::uint8_t kTagGeneralizedTime = 24;
constexpr std::uint8_t kTagBmpString = 30;

bool Printable(const std::uint8_t *bytes, int length) {
    for (int i = 0; i < length; ++i)
        if (bytes[i] < 0x20 || bytes[i] > 0x7E) return false;
    return true;
}

// The text of a UTF8String value; false when it does not read or is not UTF-8.
bool Utf8StringText(ASNobject &value, CString &out) {
    ASNany any;
    if (!RereadAsAny(value, any)) return false;
    const std::uint8_t *bytes = any.contentData();
    const int length = any.contentLen;
    // Empty content skips the check and gives an empty text, so an empty UTF8String still gets a
    // text row.
    if (length > 0 && utf8Check(reinterpret_cast<const char *>(bytes), length) == 0) return false;
    out = Utf8ToText(bytes, static_cast<std::size_t>(length));
    return true;
}

}  // namespace

ObjectProperties *AddAsn1ValueRow(ObjectProperties &node, const CString &caption, ASNobject &value) {
    const std::uint8_t id = value.tag;
    // 0x20 is the constructed bit and 0xC0 the class bits: 0x30 (SEQUENCE) and 0x80
    // (context-specific) both leave here, so the switch sees primitive universal tags only.
    if ((id & 0x20) || (id & 0xC0)) return node.AddContentHexRow(caption, value);
    switch (id & 0x1F) {
    case kTagUtf8String: {
        CString text;
        if (Utf8StringText(value, text)) return node.AddChild(caption, text);
        break;
    }
    case kTagUtcTime:
    case kTagGeneralizedTime: {
        std::string der;
        X509time time(TAG_ANY);
        try {
            if (EncodeDer(value, der) &&
                time.readFrom(reinterpret_cast<const std::uint8_t *>(der.data()), static_cast<int>(der.size()), 0) > 0)
                return AddTimeRow(node, caption, time, false);
        } catch (const std::exception &) {
        }
        break;
    }
    // Kept out of the default branch, where the two bytes 41 42 of a single character would pass
    // as printable and show as "AB".
    case kTagBmpString:
        break;
    default: {
        ASNany any;
        if (RereadAsAny(value, any) && Printable(any.contentData(), any.contentLen))
            return node.AddChild(caption, Utf8ToText(any.contentData(), static_cast<std::size_t>(any.contentLen)));
        break;
    }
    }
    return node.AddDerRow(caption, value);
}

ObjectProperties *AddOidRow(ObjectProperties &node, const CString &caption, const ASNobjectId &oid) {
    const CString dotted = GetOidDottedText(oid);
    if (const char *name = GetOidName(oid)) return node.AddChild(caption, Tx(name));
    const CString description = GetOidDescription(oid, true);
    if (description.isEmpty()) return node.AddChild(caption, dotted);
    return node.AddChild(caption, description + " (" + dotted + ")");
}
