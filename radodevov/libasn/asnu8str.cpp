#include "libasn/asnu8str.h"

#include <cstring>
#include <new>

#include "libutils/src/vidid.h"

namespace {

constexpr std::uint8_t kUtf8StringTag = 12;
constexpr std::uint8_t kPrintableStringTag = 19;

bool isPrintableCharacter(std::uint8_t c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    return c != 0 && std::strchr(" '()+,-./:=?", c) != nullptr;
}

}  // namespace

// ---------------------------------------------------------------- UTF8String

ASNUtf8String::ASNUtf8String(std::uint8_t t) : ASNoctstr(t, kUtf8StringTag) {}

void ASNUtf8String::copyFrom(ASNoctstr &other) {
    VIDID_ASSERT(!( flags & ASN_FLAG_CONST ));
    if (&other == this) return;
    if (!setValue(other.valueData(), other.length)) throw std::bad_alloc();
}

bool ASNUtf8String::setString(const char *text) { return setString(text, -1); }

bool ASNUtf8String::setString(const char *text, int n) {
    VIDID_ASSERT(!( flags & ASN_FLAG_CONST ));
    if (!setValue(reinterpret_cast<const std::uint8_t *>(text), n)) throw std::bad_alloc();
    return true;
}

// ---------------------------------------------------------------- IA5String

IA5String::IA5String(std::uint8_t t) : ASNoctstr(t) {}

bool IA5String::isValid(const std::uint8_t *value, int n) {
    if (!value) return n <= 0;
    n = valueLength(value, n);
    for (int i = 0; i < n; ++i)
        if (value[i] >= 0x80) return false;
    return true;
}

int IA5String::setValue(const std::uint8_t *value, int n) {
    if (!isValid(value, n)) return -1;
    return ASNoctstr::setValue(value, n);
}

int IA5String::write_contents(GenericFile &out) {
    if (!isValid(valueData(), length))
        throw ASNexception("Przekazany ciąg znaków nie spełnia wymagań IA5String");
    return ASNoctstr::write_contents(out);
}

// ---------------------------------------------------------------- PrintableString

ASNprintableString::ASNprintableString(std::uint8_t t) : ASNoctstr(t, kPrintableStringTag) {}

bool ASNprintableString::isValid(const std::uint8_t *value, int n) {
    if (!value) return n == 0 || n == -1;
    n = valueLength(value, n);
    for (int i = 0; i < n; ++i)
        if (!isPrintableCharacter(value[i])) return false;
    return true;
}

int ASNprintableString::setValue(const std::uint8_t *value, int n) {
    if (!isValid(value, n)) return 0;
    return ASNoctstr::setValue(value, n);
}

int ASNprintableString::read_contents(GenericFile &in, int n) {
    const int r = ASNoctstr::read_contents(in, n);
    if (r != 1) return r;
    return isValid(valueData(), length) ? 1 : 0;
}

int ASNprintableString::readIndefiniteContents(GenericFile &in, int maxLength) {
    const int r = ASNoctstr::readIndefiniteContents(in, maxLength);
    if (r != 1) return r;
    return isValid(valueData(), length) ? 1 : 0;
}
