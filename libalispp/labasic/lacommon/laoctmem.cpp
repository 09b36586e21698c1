/*
 * Manages one owned heap block through three fields: the pointer, the allocated capacity and the
 * length in use. Constructors and assignment fill the block through bounded copies, and setLength
 * replaces it only when the capacity is too small. Blocks given up go through release(), which
 * wipes the full capacity, since octets past the length can still hold earlier contents.
 */
#include "labasic/lacommon/laoctmem.h"

#include <algorithm>
#include <cstring>

#include "labasic/laalloc.h"
#include "labasic/laexception.h"
#include "labasic/lacommon/lalength.h"
#include "labasic/lasecure.h"

namespace {

// Smallest power of two (1, 2, 4 ...) not below `length`; `length` itself
// when doubling would wrap.
unsigned int roundedCapacity(unsigned int length) {
    // Length 5 steps through 1, 2, 4 to 8, and length 0 gives 1. Above 0x80000000 the shift wraps
    // to 0, which ends the loop and selects the exact length.
    unsigned int capacity = 1;
    while (capacity != 0 && capacity < length) capacity <<= 1;
    return capacity == 0 ? length : capacity;
}

// Value of one hex character, unchecked, modulo 256.
LaOctet hexValue(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    // The tests rely on ASCII order, digits before capitals before small letters: 'b' falls
    // through to 98 - 97 + 10 = 11.
    if (u <= '9') return static_cast<LaOctet>(u - '0');
    if (u <= 'Z') return static_cast<LaOctet>(u - 'A' + 10);
    return static_cast<LaOctet>(u - 'a' + 10);
}

// The forward copy tolerates overlap, which self-assignment needs; the reversed one requires
// separate ranges. The early return keeps null pointers of empty buffers away from the library
// calls.
void copyOctets(LaOctet *dst, const LaOctet *src, unsigned int n, bool msbFirst) {
    if (n == 0) return;
    if (msbFirst)
        std::memmove(dst, src, n);
    else
        std::reverse_copy(src, src + n, dst);
}

}  // namespace

LaOctMem::LaOctMem(const LaOctMem &src) {
    if (src.length == 0) return;
    buf = LA_NEW_ARRAY(LaOctet, src.length);
    capacity = length = src.length;
    std::memcpy(buf, src.buf, length);
}

LaOctMem::LaOctMem(unsigned int length) {
    const unsigned int size = roundedCapacity(length);
    buf = LA_NEW_ARRAY(LaOctet, size);
    capacity = size;
    this->length = length;
}

LaOctMem::LaOctMem(const char *hex) {
    if (hex == nullptr) return;
    const std::size_t n = std::strlen(hex);
    if (n == 0) return;
    if (!laFitsLength((n + 1) / 2))
        LA_THROW(LaArgumentRangeException, LA_REASON_LENGTH_OVERFLOW, "LaOctMem::LaOctMem(const char *hex)");
    const unsigned int size = static_cast<unsigned int>((n + 1) / 2);
    buf = LA_NEW_ARRAY(LaOctet, size);
    capacity = size;
    std::size_t pos = 0;
    // "ABC" allocates two octets: 'A' alone gives 0x0A, then "BC" gives 0xBC.
    if (n % 2 == 1) buf[length++] = hexValue(hex[pos++]);
    for (; pos < n; pos += 2)
        buf[length++] = static_cast<LaOctet>((hexValue(hex[pos]) << 4) + hexValue(hex[pos + 1]));
}

LaOctMem::LaOctMem(const LaOctet *src, unsigned int length, bool msbFirst) {
    if (length == 0) return;
    buf = LA_NEW_ARRAY(LaOctet, length);
    capacity = this->length = length;
    copyOctets(buf, src, length, msbFirst);
}

LaOctMem::~LaOctMem() { release(); }

void LaOctMem::release() noexcept {
    laSecureZero(buf, capacity);
    delete[] buf;
    buf = nullptr;
    capacity = length = 0;
}

LaOctMem &LaOctMem::operator=(const LaOctMem &src) {
    // Self-assignment never enters this branch, so the source block is still alive for the copy
    // below.
    if (capacity < src.length) {
        release();
        buf = LA_NEW_ARRAY(LaOctet, src.length);
        capacity = src.length;
    }
    length = src.length;
    copyOctets(buf, src.buf, length, true);
    return *this;
}

bool LaOctMem::operator==(const LaOctMem &other) const {
    return length == other.length && laConstTimeEqual(buf, other.buf, length);
}

LaOctet &LaOctMem::operator[](int i) {
    if (length == 0)
        LA_THROW(LaNotInitException, "Access to uninitialised bufer.", "LaOctet& LaOctMem::operator [](int i)");
    // The length is nonzero here, so length - 1 cannot wrap.
    if (i < 0 || static_cast<unsigned int>(i) > length - 1)
        LA_THROW(LaAccessException, "To large index", "LaOctet& LaOctMem::operator [](int i)");
    return buf[i];
}

LaOctet &LaOctMem::operator[](unsigned int i) {
    if (length == 0)
        LA_THROW(LaNotInitException, "Access to uninitialised bufer.",
                 "LaOctet& LaOctMem::operator [](unsigned int i)");
    if (i > length - 1)
        LA_THROW(LaAccessException, "To large index.", "LaOctet& LaOctMem::operator [](unsigned int i)");
    return buf[i];
}

LaOctet *LaOctMem::operator+(unsigned int offset) {
    if (length == 0)
        LA_THROW(LaNotInitException, "Access to uninitialised buffer.",
                 "LaOctet* LaOctMem::operator +(unsigned int offset)");
    if (offset > length - 1)
        LA_THROW(LaAccessException, "To large index.", "LaOctet* LaOctMem::operator +(unsigned int offset)");
    return buf + offset;
}

unsigned int LaOctMem::get(LaOctet *oct, int len, bool msbFirst) const {
    if (len >= 0 && static_cast<unsigned int>(len) < length) return 0;
    copyOctets(oct, buf, length, msbFirst);
    return length;
}

void LaOctMem::setLength(unsigned int n) {
    if (n > capacity) {
        // Allocating first leaves the object unchanged if this throws. The copy must precede
        // release(), which wipes the old block, and it spans the old capacity, so octets beyond
        // the old length survive too.
        LaOctet *grown = LA_NEW_ARRAY(LaOctet, n);
        std::memset(grown, 0, n);
        if (capacity != 0) std::memcpy(grown, buf, capacity);
        release();
        buf = grown;
        capacity = n;
    }
    // Growth within the capacity exposes whatever the block already holds, without zeroing.
    length = n;
}

void LaOctMem::clear() noexcept { laSecureZero(buf, capacity); }
