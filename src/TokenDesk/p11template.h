#pragma once

// An attribute template built in order; the values it points at live in the
// template (fixed-size ones) or with the caller (byte strings).

#include <cstring>
#include <deque>
#include <vector>

#include "libutils/src/numcodec.h"
#include "pkcs11.h"
#include "src/TokenDesk/p11device.h"

namespace tokendesk {

class AttributeTemplate {
public:
    AttributeTemplate() = default;
    // Moving keeps the values where the attributes point; a copy would not.
    AttributeTemplate(AttributeTemplate &&) = default;
    AttributeTemplate(const AttributeTemplate &) = delete;
    AttributeTemplate &operator=(const AttributeTemplate &) = delete;

    void Bool(CK_ATTRIBUTE_TYPE type, bool value) {
        bools_.push_back(value ? CK_TRUE : CK_FALSE);
        Add(type, &bools_.back(), sizeof(CK_BBOOL));
    }
    // Left out for -1; TRUE for any other non-zero value.
    void Flag(CK_ATTRIBUTE_TYPE type, int flag) {
        if (flag != -1) Bool(type, flag != 0);
    }
    void Ulong(CK_ATTRIBUTE_TYPE type, CK_ULONG value) {
        ulongs_.push_back(value);
        Add(type, &ulongs_.back(), sizeof(CK_ULONG));
    }
    // Always present, also when empty.
    void Bytes(CK_ATTRIBUTE_TYPE type, ByteView value) {
        Add(type, const_cast<std::uint8_t *>(value.data), value.data != nullptr ? value.length : 0);
    }
    // Left out when null or empty.
    void Optional(CK_ATTRIBUTE_TYPE type, ByteView value) {
        if (!value.empty()) Bytes(type, value);
    }
    // A zero-terminated text without its terminator; left out when null.
    void Text(CK_ATTRIBUTE_TYPE type, const char *text) {
        if (text != nullptr) Add(type, const_cast<char *>(text), std::strlen(text));
    }
    // Left out when null or empty.
    void OptionalText(CK_ATTRIBUTE_TYPE type, const char *text) {
        if (text != nullptr && text[0] != 0) Text(type, text);
    }

    CK_ATTRIBUTE *data() { return attributes_.data(); }
    CK_ULONG size() const { return attributes_.size(); }

private:
    void Add(CK_ATTRIBUTE_TYPE type, void *value, CK_ULONG length) {
        attributes_.push_back(CK_ATTRIBUTE{type, value, length});
    }

    std::vector<CK_ATTRIBUTE> attributes_;
    std::deque<CK_BBOOL> bools_;
    std::deque<CK_ULONG> ulongs_;
};

// Leading zero bytes removed (an all-zero integer becomes empty).
inline ByteView WithoutLeadingZeros(ByteView value) {
    if (value.data == nullptr || value.length > 0x7FFFFFFFUL) return value;
    std::int32_t length = 0;
    const std::uint8_t *start = skipLeadingZeros(value.data, static_cast<std::int32_t>(value.length), &length);
    return {start, static_cast<CK_ULONG>(length)};
}

}  // namespace tokendesk
