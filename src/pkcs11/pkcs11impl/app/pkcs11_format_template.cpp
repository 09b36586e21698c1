#include "app/pkcs11_format.h"

#include "app/pkcs11_format_parts.h"

#include <cstring>

namespace {

constexpr int kMaxTemplateDepth = 5;
constexpr std::size_t kNameBuffer = 100;

bool readUlong(const CK_ATTRIBUTE &attribute, CK_ULONG &value)
{
    if (attribute.pValue == nullptr || attribute.ulValueLen != sizeof(CK_ULONG))
        return false;
    std::memcpy(&value, attribute.pValue, sizeof value);
    return true;
}

// Key components whose values are never shown.
bool isKeyComponent(CK_ATTRIBUTE_TYPE type)
{
    switch (type) {
    case CKA_PRIVATE_EXPONENT:
    case CKA_PRIME_1:
    case CKA_PRIME_2:
    case CKA_EXPONENT_1:
    case CKA_EXPONENT_2:
    case CKA_COEFFICIENT:
    case CKA_KALVEX_SYSAUTH_KEY:
        return true;
    default:
        return false;
    }
}

// CKA_VALUE is shown only for the classes whose value is no secret; a
// template without a readable class may describe a key and shows none.
bool valueIsPublic(const CK_ATTRIBUTE *attributes, CK_ULONG count)
{
    for (CK_ULONG i = 0; i < count; ++i) {
        if (attributes[i].type != CKA_CLASS)
            continue;
        CK_ULONG cls = 0;
        if (!readUlong(attributes[i], cls))
            return false;
        switch (cls) {
        case CKO_DATA:
        case CKO_CERTIFICATE:
        case CKO_PUBLIC_KEY:
        case CKO_DOMAIN_PARAMETERS:
        case CKO_HW_FEATURE:
        case CKO_MECHANISM:
            return true;
        default:
            return false;
        }
    }
    return false;
}

bool allDigits(const unsigned char *bytes, CK_ULONG length)
{
    for (CK_ULONG i = 0; i < length; ++i)
        if (bytes[i] < '0' || bytes[i] > '9')
            return false;
    return true;
}

void writeText(TextSink &out, const unsigned char *bytes, CK_ULONG length)
{
    const void *zero = std::memchr(bytes, 0, length);
    if (zero == nullptr) {
        out.add(reinterpret_cast<const char *>(bytes), length);
        return;
    }
    out.add(reinterpret_cast<const char *>(bytes),
            static_cast<std::size_t>(static_cast<const unsigned char *>(zero) - bytes));
    out.add(" (HEX: ");
    writeHex(out, bytes, length);
    out.put(')');
}

bool writeDate(TextSink &out, const unsigned char *b, CK_ULONG length)
{
    const auto *c = reinterpret_cast<const char *>(b);
    if (length == 8) {
        // Any eight bytes, control bytes shown as '?' so that the line holds.
        writeFixedField(out, b, 4);
        out.put('-');
        writeFixedField(out, b + 4, 2);
        out.put('-');
        writeFixedField(out, b + 6, 2);
        return true;
    }
    if ((length != 14 && length != 16) || !allDigits(b, length))
        return false;
    out.add(c, 4);
    out.put('-');
    out.add(c + 4, 2);
    out.put('-');
    out.add(c + 6, 2);
    out.put(' ');
    out.add(c + 8, 2);
    out.put(':');
    out.add(c + 10, 2);
    out.put(':');
    out.add(c + 12, 2);
    if (length == 16) {
        out.put('.');
        out.add(c + 14, 2);
    }
    return true;
}

bool writeName(TextSink &out, const CK_ATTRIBUTE &attribute, const CkNameTable &table)
{
    CK_ULONG value = 0;
    if (!readUlong(attribute, value))
        return false;
    char buffer[kNameBuffer];
    out.add(FormatCkValue(value, table, buffer, sizeof buffer));
    return true;
}

bool writeTrust(TextSink &out, const CK_ATTRIBUTE &attribute)
{
    CK_ULONG value = 0;
    if (!readUlong(attribute, value))
        return false;
    const std::size_t i = kNssTrustNames.find(value);
    if (i < kNssTrustNames.size())
        out.add(kNssTrustNames[i].name);
    else
        out.addf("CKT_NSS_UNKNOWN_%08lX", value);
    return true;
}

bool writeMechanismList(TextSink &out, const CK_ATTRIBUTE &attribute)
{
    if (attribute.ulValueLen % sizeof(CK_MECHANISM_TYPE) != 0)
        return false;
    const auto *bytes = static_cast<const unsigned char *>(attribute.pValue);
    char buffer[kNameBuffer];
    for (CK_ULONG at = 0; at < attribute.ulValueLen; at += sizeof(CK_MECHANISM_TYPE)) {
        CK_MECHANISM_TYPE type = 0;
        std::memcpy(&type, bytes + at, sizeof type);
        out.add(MechanismName(type, buffer, sizeof buffer));
    }
    return true;
}

bool writeNested(TextSink &out, const CK_ATTRIBUTE &attribute, int depth)
{
    if (attribute.ulValueLen % sizeof(CK_ATTRIBUTE) != 0 || depth > kMaxTemplateDepth)
        return false;
    const auto *nested = static_cast<const CK_ATTRIBUTE *>(attribute.pValue);
    const CK_ULONG count = attribute.ulValueLen / sizeof(CK_ATTRIBUTE);
    if (depth > 0)
        out.add(" (");
    writeTemplate(out, nested, count, true, "\n  ", depth + 1);
    if (depth > 0)
        out.put(')');
    return true;
}

// The kind's rendering; false when the value does not meet the kind's form.
bool writeByKind(TextSink &out, const CK_ATTRIBUTE &attribute, int depth)
{
    const auto *bytes = static_cast<const unsigned char *>(attribute.pValue);
    const CK_ULONG length = attribute.ulValueLen;
    switch (AttributeKindOf(attribute.type)) {
    case AttributeKindBoolean:
        if (length != 1)
            return false;
        out.add(bytes[0] != 0 ? "TRUE" : "FALSE");
        return true;
    case AttributeKindNumber: {
        CK_ULONG value = 0;
        if (!readUlong(attribute, value))
            return false;
        out.addf("0x%08lx", value);
        return true;
    }
    case AttributeKindPinFlags: {
        CK_ULONG value = 0;
        if (!readUlong(attribute, value))
            return false;
        writeFlags(out, value, kAuthPinFlagNames);
        return true;
    }
    case AttributeKindText:
        if (length == CK_UNAVAILABLE_INFORMATION)
            return false;
        writeText(out, bytes, length);
        return true;
    case AttributeKindDate:
        return writeDate(out, bytes, length);
    case AttributeKindClass:
        return writeName(out, attribute, kObjectClassNames);
    case AttributeKindFeature:
        return writeName(out, attribute, kHardwareFeatureNames);
    case AttributeKindKeyType:
        return writeName(out, attribute, kKeyTypeNames);
    case AttributeKindCertificateType:
        return writeName(out, attribute, kCertificateTypeNames);
    case AttributeKindMechanism:
        return writeName(out, attribute, kMechanismNames);
    case AttributeKindOtpFormat:
        return writeName(out, attribute, kOtpFormatNames);
    case AttributeKindOtpRequirement:
        return writeName(out, attribute, kOtpRequirementNames);
    case AttributeKindTrust:
        return writeTrust(out, attribute);
    case AttributeKindMechanismList:
        return writeMechanismList(out, attribute);
    case AttributeKindTemplate:
        return writeNested(out, attribute, depth);
    default:
        return false;
    }
}

}  // namespace

void writeAttributeValue(TextSink &out, const CK_ATTRIBUTE &attribute, int depth)
{
    if (attribute.pValue == nullptr || attribute.ulValueLen == CK_UNAVAILABLE_INFORMATION ||
        !writeByKind(out, attribute, depth))
        writeHex(out, attribute.pValue, attribute.ulValueLen);
}

void writeTemplate(TextSink &out, const CK_ATTRIBUTE *attributes, CK_ULONG count,
                   bool withValues, const char *separator, int depth)
{
    if (attributes == nullptr) {
        out.add("<null template>");
        return;
    }
    separator = separatorOrNewline(separator);
    const std::size_t indent = 2 * static_cast<std::size_t>(depth);
    if (depth > 0) {
        out.add("Template:\n");
        out.repeat(' ', indent);
    }
    const bool showValue = withValues && valueIsPublic(attributes, count);
    char name[kNameBuffer];
    for (CK_ULONG i = 0; i < count; ++i) {
        const CK_ATTRIBUTE &attribute = attributes[i];
        if (i > 0) {
            out.add(separator);
            out.repeat(' ', indent);
        }
        out.add(AttributeTypeName(attribute.type, name, sizeof name));
        if (attribute.ulValueLen == CK_UNAVAILABLE_INFORMATION) {
            out.add(": ");
            out.add(attribute.pValue != nullptr ? kInformationUnavailable
                                                : "<null, informaion unavailable>");
            continue;
        }
        out.addf("[len=%ld]: ", static_cast<long>(attribute.ulValueLen));
        if (attribute.pValue == nullptr) {
            out.add("<null>");
            continue;
        }
        const bool hidden =
            isKeyComponent(attribute.type) || (attribute.type == CKA_VALUE && !showValue);
        if (withValues && !hidden)
            writeAttributeValue(out, attribute, depth);
    }
}

std::size_t FormatTemplate(const CK_ATTRIBUTE *attributes, CK_ULONG count, bool withValues,
                           const char *separator, char *buffer, std::size_t size, int depth)
{
    return renderText(buffer, size, [&](TextSink &out) {
        writeTemplate(out, attributes, count, withValues, separator, depth);
    });
}

std::size_t FormatAttributeValue(const CK_ATTRIBUTE &attribute, char *buffer, std::size_t size,
                                 int depth)
{
    return renderText(buffer, size,
                      [&](TextSink &out) { writeAttributeValue(out, attribute, depth); });
}
