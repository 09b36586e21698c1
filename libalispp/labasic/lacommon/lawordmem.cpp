#include "labasic/lacommon/lawordmem.h"

#include <cstddef>
#include <cstring>

#include "labasic/laalloc.h"
#include "labasic/laexception.h"
#include "labasic/lasecure.h"

LaWordMem::LaWordMem(const LaWordMem &src) {
    if (src.length == 0) return;
    buf = LA_NEW_ARRAY(LaWord, src.length);
    length = src.length;
    std::memcpy(buf, src.buf, std::size_t{length} * LA_WORD_OCTETS);
}

LaWordMem::LaWordMem(unsigned int n) {
    if (n == 0) return;
    buf = LA_NEW_ARRAY(LaWord, n);
    length = n;
}

LaWordMem::LaWordMem(const LaOctet *src, unsigned int length, bool msbFirst) {
    const unsigned int words = static_cast<unsigned int>((std::size_t{length} + LA_WORD_OCTETS - 1) / LA_WORD_OCTETS);
    if (words == 0) return;
    buf = LA_NEW_ARRAY(LaWord, words);
    this->length = words;
    std::memset(buf, 0, std::size_t{words} * LA_WORD_OCTETS);
    // Octet k counts from the least significant end of the number.
    for (std::size_t k = 0; k < length; ++k) {
        const LaOctet o = msbFirst ? src[length - 1 - k] : src[k];
        buf[k / LA_WORD_OCTETS] |= static_cast<LaWord>(o) << (8 * (k % LA_WORD_OCTETS));
    }
}

LaWordMem::~LaWordMem() { release(); }

void LaWordMem::release() noexcept {
    laSecureZero(buf, std::size_t{length} * LA_WORD_OCTETS);
    delete[] buf;
    buf = nullptr;
    length = 0;
}

LaWordMem &LaWordMem::operator=(const LaWordMem &src) {
    if (length != src.length) {
        release();
        if (src.length != 0) buf = LA_NEW_ARRAY(LaWord, src.length);
        length = src.length;
    }
    if (length != 0) std::memmove(buf, src.buf, std::size_t{length} * LA_WORD_OCTETS);
    return *this;
}

LaWord *LaWordMem::operator+(unsigned int offset) {
    if (length == 0)
        LA_THROW(LaNotInitException, "Access to uninitialised buffer.",
                 "LaWord* LaWordMem::operator +(unsigned int offset)");
    if (offset > length - 1)
        LA_THROW(LaAccessException, "To large index.", "LaWord* LaWordMem::operator +(unsigned int offset)");
    return buf + offset;
}

const LaWord *LaWordMem::operator+(unsigned int offset) const {
    if (length == 0)
        LA_THROW(LaNotInitException, "Access to uninitialised buffer.",
                 "const LaWord* LaWordMem::operator +(unsigned int offset) const");
    if (offset > length - 1)
        LA_THROW(LaAccessException, "To large index.",
                 "const LaWord* LaWordMem::operator +(unsigned int offset) const");
    return buf + offset;
}

unsigned int LaWordMem::get(LaOctet *oct, unsigned int len, bool msbFirst) const {
    const std::size_t available = std::size_t{length} * LA_WORD_OCTETS;
    const unsigned int count = len < available ? len : static_cast<unsigned int>(available);
    for (unsigned int k = 0; k < count; ++k) {
        const LaOctet o = static_cast<LaOctet>(buf[k / LA_WORD_OCTETS] >> (8 * (k % LA_WORD_OCTETS)));
        if (msbFirst)
            oct[len - 1 - k] = o;
        else
            oct[k] = o;
    }
    return count;
}

void LaWordMem::resize(unsigned int n) {
    if (n <= length) return;
    LaWord *grown = LA_NEW_ARRAY(LaWord, n);
    std::memset(grown, 0, std::size_t{n} * LA_WORD_OCTETS);
    if (length != 0) std::memcpy(grown, buf, std::size_t{length} * LA_WORD_OCTETS);
    release();
    buf = grown;
    length = n;
}

void copy(LaWordMem &dst, const LaWordMem &src, unsigned int n) {
    if (src.length < n)
        LA_THROW(LaArgumentRangeException, "Source argument is to large.",
                 "void copy(LaWordMem &dst, const LaWordMem &src, unsigned int n)");
    dst.resize(n);
    if (n != 0) std::memmove(dst.buf, src.buf, std::size_t{n} * LA_WORD_OCTETS);
}
