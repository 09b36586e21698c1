#include "app/pkcs11_format.h"

#include "app/pkcs11_format_parts.h"
#include "libutils/src/hexcodec.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr CK_ULONG kVendorBit = 0x80000000UL;
constexpr CK_ULONG kUnknownValue = 0xFFFFFFFFUL;

// "CKA_" from "CKA_CLASS"; "CK_OTP" from "CK_OTP_FORMAT_DECIMAL"; else empty.
std::string tablePrefix(const CkNameTable &table)
{
    if (table.size() == 0)
        return {};
    const char *name = table[0].name;
    if (std::tolower(static_cast<unsigned char>(name[0])) != 'c' ||
        std::tolower(static_cast<unsigned char>(name[1])) != 'k' || name[2] == '\0')
        return {};
    if (name[3] == '_' && name[2] != '_')
        return std::string("CK") + static_cast<char>(std::toupper(static_cast<unsigned char>(name[2]))) + "_";
    if (name[2] == '_') {
        const char *next = std::strchr(name + 3, '_');
        if (next != nullptr && next - name < 20)
            return std::string(name, static_cast<std::size_t>(next - name));
    }
    return {};
}

const char *lastNameWithValue(const CkNameTable &table, CK_ULONG value)
{
    const char *name = nullptr;
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i].value == value)
            name = table[i].name;
    return name;
}

const char *copyOut(const std::string &text, char *buffer)
{
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return buffer;
}

}  // namespace

const char *FormatCkValue(CK_ULONG value, const CkNameTable &table, char *buffer,
                          std::size_t size)
{
    const std::size_t found = table.find(value);
    const bool listed = found < table.size();
    const bool vendor = (value & kVendorBit) != 0;
    if (listed && (!vendor || value == kUnknownValue))
        return table[found].name;

    if (buffer != nullptr && size > 0) {
        char number[32];
        std::snprintf(number, sizeof number, "%08lX", value);
        const std::string prefix = tablePrefix(table);
        if (vendor) {
            const std::string bare = prefix + "VENDOR_" + number;
            std::string full = bare;
            if (listed) {
                full += " (";
                full += table[found].name;
                for (std::size_t i = table.find(value, found + 1); i < table.size();
                     i = table.find(value, i + 1)) {
                    full += ", ";
                    full += table[i].name;
                }
                full += ")";
            }
            if (full.size() < size)
                return copyOut(full, buffer);
            if (bare.size() < size)
                return copyOut(bare, buffer);
        } else {
            const std::string unknown = prefix + "UNKNOWN_" + number;
            if (unknown.size() < size)
                return copyOut(unknown, buffer);
        }
        if (size > 8 && std::strlen(number) < size)
            return copyOut(number, buffer);
    }

    if (vendor) {
        if (listed)
            return table[found].name;
        const char *name = lastNameWithValue(table, kVendorBit);
        return name != nullptr ? name : "UNKNOWN_VENDOR";
    }
    const char *name = lastNameWithValue(table, kUnknownValue);
    return name != nullptr ? name : "UNKNOWN";
}

const char *CkRvName(CK_RV rv)
{
    return FormatCkValue(rv, kReturnValueNames, nullptr, 0);
}

const char *MechanismName(CK_MECHANISM_TYPE type, char *buffer, std::size_t size)
{
    return FormatCkValue(type, kMechanismNames, buffer, size);
}

const char *AttributeTypeName(CK_ATTRIBUTE_TYPE type, char *buffer, std::size_t size)
{
    return FormatCkValue(type, kAttributeNames, buffer, size);
}

const char *UserTypeName(CK_USER_TYPE type, char *buffer, std::size_t size)
{
    return FormatCkValue(type, kUserTypeNames, buffer, size);
}

const char *SessionStateName(CK_STATE state, char *buffer, std::size_t size)
{
    return FormatCkValue(state, kSessionStateNames, buffer, size);
}

void writeFlags(TextSink &out, CK_FLAGS value, const CkNameTable &table)
{
    if (value == 0) {
        out.put('0');
        return;
    }
    CK_FLAGS unknown = 0;
    bool first = true;
    for (unsigned bit = 0; bit < sizeof(CK_FLAGS) * 8; ++bit) {
        const CK_FLAGS mask = CK_FLAGS{1} << bit;
        if ((value & mask) == 0)
            continue;
        const std::size_t i = table.find(mask);
        if (i == table.size()) {
            unknown |= mask;
            continue;
        }
        if (!first)
            out.add(", ");
        out.add(table[i].name);
        first = false;
    }
    if (unknown != 0) {
        if (!first)
            out.add(", ");
        out.addf("%s_%08lx", "CKF_UNKNOWN", unknown);
    }
}

long FormatFlags(CK_FLAGS value, const CkNameTable &table, char *buffer, std::size_t size)
{
    const std::size_t needed =
        renderText(buffer, size, [&](TextSink &out) { writeFlags(out, value, table); });
    if (buffer == nullptr || size < needed)
        return -static_cast<long>(needed);
    return static_cast<long>(needed - 1);
}

void writeHex(TextSink &out, const void *bytes, CK_ULONG length)
{
    if (length == CK_UNAVAILABLE_INFORMATION) {
        out.add(kInformationUnavailable);
        return;
    }
    if (bytes == nullptr)
        return;
    constexpr CK_ULONG kChunk = 256;
    char text[kChunk * 3];
    const auto *p = static_cast<const unsigned char *>(bytes);
    for (CK_ULONG offset = 0; offset < length; offset += kChunk) {
        const CK_ULONG n = length - offset < kChunk ? length - offset : kChunk;
        if (offset > 0)
            out.put(' ');
        const std::int32_t written = binaryToHex(p + offset, static_cast<std::int32_t>(n), text, " ");
        out.add(text, static_cast<std::size_t>(written));
    }
}

std::size_t FormatHex(const void *bytes, CK_ULONG length, char *buffer, std::size_t size)
{
    return renderText(buffer, size, [&](TextSink &out) { writeHex(out, bytes, length); });
}

void writeFixedField(TextSink &out, const CK_UTF8CHAR *field, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i)
        out.put(field[i] < 0x20 ? '?' : static_cast<char>(field[i]));
}
