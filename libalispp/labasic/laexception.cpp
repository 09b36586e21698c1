#include "labasic/laexception.h"

#include <cstdio>
#include <cstring>

#define LA_DEFAULT_TEXT(cls) \
    "LIBRARY: libalispp\nEXCEPTION: " #cls "\nREASON: ???\nFUNCTION: ???\nFILE: ???\nLINE: ???\n"

LaException::LaException() noexcept : text(LA_DEFAULT_TEXT(LaException)) {}

LaException::~LaException() = default;

const char *LaException::what() const noexcept { return text; }

const char *LaException::getDetails() const noexcept { return details; }

void LaException::setText(const char *t) noexcept { text = t; }

void LaException::setDetails(const char *d) noexcept { details = d; }

#define LA_DEFINE_EXCEPTION(cls) \
    cls::cls() noexcept { setText(LA_DEFAULT_TEXT(cls)); }

LA_DEFINE_EXCEPTION(LaLibException)
LA_DEFINE_EXCEPTION(LaCriticalException)
LA_DEFINE_EXCEPTION(LaAccessException)
LA_DEFINE_EXCEPTION(LaArgumentRangeException)
LA_DEFINE_EXCEPTION(LaConversionException)
LA_DEFINE_EXCEPTION(LaWrongSyntaxException)
LA_DEFINE_EXCEPTION(LaFsmException)
LA_DEFINE_EXCEPTION(LaInternalErrorException)
LA_DEFINE_EXCEPTION(LaInvException)
LA_DEFINE_EXCEPTION(LaDivByZeroException)
LA_DEFINE_EXCEPTION(LaLibNotImplementedException)
LA_DEFINE_EXCEPTION(LaNotInitException)
LA_DEFINE_EXCEPTION(LaRevException)
LA_DEFINE_EXCEPTION(LaEncryptionDecryptionException)
LA_DEFINE_EXCEPTION(LaInvalidKeyException)
LA_DEFINE_EXCEPTION(LaMessageToLongException)
LA_DEFINE_EXCEPTION(LaWeakKeyException)
LA_DEFINE_EXCEPTION(LaBufferOverlapException)
LA_DEFINE_EXCEPTION(LaRbgCycleException)
LA_DEFINE_EXCEPTION(LaRbgNotInitialisedException)

LaBadKeyLengthException::LaBadKeyLengthException(unsigned int octets, unsigned int minOctets,
                                                 unsigned int maxOctets, unsigned int stepOctets) noexcept {
    setText(LA_DEFAULT_TEXT(LaBadKeyLengthException));
    std::snprintf(detailsBuffer, sizeof detailsBuffer,
                  "OCTETS: 0x%08x\nMIN_OCTETS: 0x%08x\nMAX_OCTETS: 0x%08x\nSTEP_OCTETS: 0x%08x\n", octets,
                  minOctets, maxOctets, stepOctets);
    setDetails(detailsBuffer);
}

LaBadKeyLengthException::LaBadKeyLengthException(const LaBadKeyLengthException &other) noexcept
    : LaEncryptionDecryptionException(other) {
    std::memcpy(detailsBuffer, other.detailsBuffer, sizeof detailsBuffer);
    if (other.getDetails() == other.detailsBuffer) setDetails(detailsBuffer);
}

LaBadKeyLengthException &LaBadKeyLengthException::operator=(const LaBadKeyLengthException &other) noexcept {
    if (this != &other) {
        LaEncryptionDecryptionException::operator=(other);
        std::memcpy(detailsBuffer, other.detailsBuffer, sizeof detailsBuffer);
        if (other.getDetails() == other.detailsBuffer) setDetails(detailsBuffer);
    }
    return *this;
}

LaInterruptException::LaInterruptException(int code) noexcept : code(code) {
    setText(LA_DEFAULT_TEXT(LaInterruptException));
}

int LaInterruptException::getCode() const noexcept { return code; }

namespace {

// The last `limit` characters of `s`.
const char *tail(const char *s, std::size_t limit) {
    const std::size_t n = std::strlen(s);
    return n > limit ? s + (n - limit) : s;
}

}  // namespace

LaMemException::LaMemException(unsigned int size, const char *file, const char *line) noexcept
    : requestedSize(size) {
    std::snprintf(textBuffer, sizeof textBuffer,
                  "LIBRARY: libalispp\nEXCEPTION: LaMemException\nREASON: out of memory during allocation 0x%08x"
                  " octets\nFILE: %s\nLINE: %s\n",
                  size, tail(file ? file : "", 1016), tail(line ? line : "", 24));
    setText(textBuffer);
}

LaMemException::LaMemException(const LaMemException &other) noexcept
    : LaException(other), requestedSize(other.requestedSize) {
    std::memcpy(textBuffer, other.textBuffer, sizeof textBuffer);
    if (other.what() == other.textBuffer) setText(textBuffer);
}

LaMemException &LaMemException::operator=(const LaMemException &other) noexcept {
    if (this != &other) {
        LaException::operator=(other);
        std::memcpy(textBuffer, other.textBuffer, sizeof textBuffer);
        requestedSize = other.requestedSize;
        if (other.what() == other.textBuffer) setText(textBuffer);
    }
    return *this;
}

unsigned int LaMemException::getSize() const noexcept { return requestedSize; }
