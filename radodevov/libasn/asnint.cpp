#include "libasn/asnint.h"

#include <cstring>
#include <new>
#include <stdexcept>

#include "libasn/asnio.h"
#include "libutils/src/hexcodec.h"
#include "libutils/src/vidid.h"

namespace {

constexpr std::uint8_t kIntegerTag = 2;
constexpr std::uint8_t kEnumeratedTag = 10;

// Skips leading zero octets, keeping at least one.
void significant(const std::uint8_t *&p, int &n) {
    while (n > 1 && *p == 0) {
        ++p;
        --n;
    }
}

std::string hexText(const std::uint8_t *p, int n, bool strip) {
    if (n == 0) return "empty";
    if (strip) {
        while (n > 0 && *p == 0) {
            ++p;
            --n;
        }
        if (n == 0) return "0";
    }
    std::string text;
    binaryToHexString(p, n, nullptr, text);
    return text;
}

}  // namespace

ASNinteger::ASNinteger(std::uint8_t t) : ASNinteger(t, kIntegerTag) {}

ASNinteger::ASNinteger(std::uint8_t t, std::uint8_t universal) : ASNoctstr(t, universal) {
    flags &= ~ASN_FLAG_CONSTRUCTED;
}

std::uint8_t ASNinteger::defaultTag() { return kIntegerTag; }

int ASNinteger::read_contents(GenericFile &in, int n) {
    if (isConstructed()) return 0;
    return ASNoctstr::read_contents(in, n);
}

int ASNinteger::readIndefiniteContents(GenericFile &, int) { return 0; }

void ASNinteger::copyFrom(ASNoctstr &other) {
    VIDID_ASSERT(!( flags & ASN_FLAG_CONST ));
    if (&other == this) return;
    if (!setValue(other.valueData(), other.length)) throw std::bad_alloc();
}

int ASNinteger::setUnsigned(const std::uint8_t *magnitude, int n) {
    VIDID_ASSERT(!( flags & ASN_FLAG_CONST ));
    static const std::uint8_t zero = 0;
    if (n <= 0) {
        magnitude = &zero;
        n = 1;
    }
    significant(magnitude, n);
    if (!(magnitude[0] & 0x80)) return setValue(magnitude, n);
    // A 00 octet keeps the INTEGER positive (the magnitude may lie in the own value).
    std::uint8_t *value = new (std::nothrow) std::uint8_t[static_cast<std::size_t>(n) + 1];
    if (!value) return 0;
    value[0] = 0;
    std::memcpy(value + 1, magnitude, n);
    const int r = setValue(value, n + 1);
    asnio::freeBuffer(value, n + 1);
    return r;
}

void ASNinteger::setUint64(std::uint64_t v) {
    VIDID_ASSERT(!( flags & ASN_FLAG_CONST ));
    std::uint8_t octets[8];
    for (int i = 7; i >= 0; --i) {
        octets[i] = static_cast<std::uint8_t>(v);
        v >>= 8;
    }
    if (!setUnsigned(octets, 8)) throw std::bad_alloc();
}

int ASNinteger::significantLength() {
    const std::uint8_t *p = valueData();
    int n = length;
    if (n == 0) return 1;
    significant(p, n);
    return n;
}

bool ASNinteger::equalsUint64(std::uint64_t v) {
    if (significantLength() > 8) return false;
    return toUint64() == v;
}

std::uint64_t ASNinteger::toUint64() {
    const std::uint8_t *p = valueData();
    int n = length;
    if (n == 0) return 0;
    significant(p, n);
    if (n > 8) throw std::overflow_error("ASNinteger overflow");
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
    return v;
}

void ASNinteger::getHex(std::string &out, bool stripLeadingZeros) {
    out = hexText(valueData(), length, stripLeadingZeros);
}

int ASNinteger::getHex(char *buffer, int size, bool stripLeadingZeros) {
    const std::string text = hexText(valueData(), length, stripLeadingZeros);
    if (!buffer || size < static_cast<int>(text.size()) + 1) return 0;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<int>(text.size());
}

void ASNinteger::updateText() { getHex(text, true); }

ASNenum::ASNenum(std::uint8_t t) : ASNinteger(t, kEnumeratedTag) {}

std::uint8_t ASNenum::defaultTag() { return kEnumeratedTag; }
