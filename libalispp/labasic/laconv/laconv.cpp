#include "labasic/laconv/laconv.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "labasic/lacommon/lalength.h"
#include "labasic/laexception.h"
#include "labasic/lasecure.h"

LaConv::LaConv(unsigned int capacity) : data(capacity) {}

LaConv::LaConv(const LaOctet *data, unsigned int length) : data(data, length), length(length) {}

LaConv::~LaConv() { length = 0; }

LaConv &LaConv::operator=(const LaConv &other) {
    data = other.data;
    length = other.length;
    return *this;
}

LaOctet *LaConv::reserve(unsigned int offset, unsigned int n) {
    const std::uint64_t needed = std::uint64_t{offset} + n;
    if (!laFitsLength(needed))
        LA_THROW(LaArgumentRangeException, LA_REASON_LENGTH_OVERFLOW,
                 "LaOctet* LaConv::reserve(unsigned int offset, unsigned int n)");
    const std::uint64_t storage = data.getLength();
    if (needed > storage) {
        const std::uint64_t grown = std::min<std::uint64_t>(std::max(needed, 2 * storage), LA_MAX_LENGTH);
        data.setLength(static_cast<unsigned int>(grown));
    }
    return data.getBuffer() + offset;
}

LaConv &LaConv::operator+=(const LaConv &other) {
    const unsigned int n = other.length;
    if (n == 0) return *this;
    LaOctet *tail = reserve(length, n);
    // Read the source after growing: it may be this very value.
    std::memcpy(tail, other.getData(), n);
    length += n;
    return *this;
}

bool LaConv::operator==(const LaConv &other) const {
    return length == other.length && laConstTimeEqual(getData(), other.getData(), length);
}

bool LaConv::operator!=(const LaConv &other) const { return !(*this == other); }

unsigned int LaConv::getLength() const { return length; }

unsigned int LaConv::getSize() const { return length; }
