#include "libasn/asnbitst.h"

#include <cstring>
#include <new>

#include "libasn/asnio.h"
#include "libutils/src/vidid.h"

namespace {

constexpr std::uint8_t kBitStringTag = 3;

std::uint8_t reverseBits(std::uint8_t b) {
    b = static_cast<std::uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = static_cast<std::uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
    return static_cast<std::uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

// Number of trailing zero bits of a non-zero octet.
int trailingZeros(std::uint8_t b) {
    int n = 0;
    while (!(b & 1)) {
        b >>= 1;
        ++n;
    }
    return n;
}

}  // namespace

ASNbitstr::ASNbitstr(std::uint8_t t) : ASNobject(t < 0x40 ? kBitStringTag : t) {}

ASNbitstr::~ASNbitstr() { clear(); }

std::uint8_t ASNbitstr::defaultTag() { return kBitStringTag; }

void ASNbitstr::clear() {
    asnio::freeBuffer(memory, length);
    length = 0;
}

std::uint8_t *ASNbitstr::octets() {
    if (memory) return memory;
    return (flags & ASN_FLAG_CONST) && length > 0 ? keptContents() : nullptr;
}

int ASNbitstr::read_contents(GenericFile &in, int n) {
    clear();
    // At least the unused-bits octet, and that one at most 7.
    if (n == 0) return 0;
    if (flags & ASN_FLAG_CONST) {
        const int start = in.Tell();
        std::uint8_t unused = 0;
        if (!asnio::fits(in, n) || asnio::readOctet(in, unused) != 1 || in.Seek(start + n) != 0) return 0;
        length = n;
        return unused <= 7 ? 1 : 0;
    }
    const int r = asnio::readNewBuffer(in, n, 0, memory);
    if (r != 1) return r;
    length = n;
    return memory[0] <= 7 ? 1 : 0;
}

int ASNbitstr::lenOfBody() { return length > 0 ? length : 1; }

int ASNbitstr::write_contents(GenericFile &out) {
    static const std::uint8_t empty = 0;
    const std::uint8_t *bits = length > 0 ? octets() : &empty;
    return out.Write(lenOfBody(), bits) == 0 ? 1 : EASN_FILE;
}

void ASNbitstr::hashContents(LaHash *hash) {
    static const std::uint8_t empty = 0;
    hashBytes(length > 0 ? octets() : &empty, lenOfBody(), hash);
}

int ASNbitstr::setBits(const std::uint8_t *bits, int octetCount, int unusedBits) {
    VIDID_ASSERT(!( flags & ASN_FLAG_CONST ));
    if (octetCount <= 0) {
        clear();
        return 1;
    }
    if (unusedBits < 0 || unusedBits > 7) return 0;
    auto *copy = new (std::nothrow) std::uint8_t[static_cast<std::size_t>(octetCount) + 1];
    if (!copy) return 0;
    copy[0] = static_cast<std::uint8_t>(unusedBits);
    std::memcpy(copy + 1, bits, octetCount);
    copy[octetCount] &= static_cast<std::uint8_t>(0xFF << unusedBits);
    clear();
    memory = copy;
    length = octetCount + 1;
    return 1;
}

int ASNbitstr::setBitCount(int bits) {
    VIDID_ASSERT(!( flags & ASN_FLAG_CONST ));
    clear();
    if (bits <= 0) return 1;
    const int octetCount = (bits + 7) / 8;
    memory = new (std::nothrow) std::uint8_t[static_cast<std::size_t>(octetCount) + 1]();
    if (!memory) return 0;
    memory[0] = static_cast<std::uint8_t>((8 - bits % 8) % 8);
    length = octetCount + 1;
    return 1;
}

void ASNbitstr::setFromUint(std::uint32_t v) {
    VIDID_ASSERT(!( flags & ASN_FLAG_CONST ));
    std::uint8_t bits[4];
    int n = 0;
    for (std::uint32_t rest = v; rest; rest >>= 8) bits[n++] = reverseBits(static_cast<std::uint8_t>(rest));
    const int unused = n > 0 ? trailingZeros(bits[n - 1]) : 0;
    if (!setBits(bits, n, unused)) throw std::bad_alloc();
}

std::uint32_t ASNbitstr::toUint() {
    const std::uint8_t *bits = octets();
    std::uint32_t v = 0;
    for (int i = 0; i < 4 && i + 1 < length; ++i) v |= std::uint32_t(reverseBits(bits[i + 1])) << (8 * i);
    const int count = bitCount();
    if (count < 32) v &= (std::uint32_t(1) << count) - 1;
    return v;
}

int ASNbitstr::bitCount() {
    if (length <= 0) return 0;
    const int count = 8 * (length - 1) - octets()[0];
    return count > 0 ? count : 0;
}

int ASNbitstr::getBit(int pos) {
    VIDID_ASSERT(pos >= 0);
    if (pos >= bitCount()) return 0;
    return (octets()[1 + pos / 8] >> (7 - pos % 8)) & 1;
}

void ASNbitstr::setBit(int pos, bool value) {
    VIDID_ASSERT(!( flags & ASN_FLAG_CONST ));
    VIDID_ASSERT(pos >= 0);
    VIDID_ASSERT(pos < ( length - 1 ) * 8);
    const auto mask = static_cast<std::uint8_t>(0x80 >> (pos % 8));
    if (value)
        memory[1 + pos / 8] |= mask;
    else
        memory[1 + pos / 8] &= static_cast<std::uint8_t>(~mask);
}

void ASNbitstr::trimTrailingZeros() {
    VIDID_ASSERT(!( flags & ASN_FLAG_CONST ));
    VIDID_ASSERT(memory != NULL);
    VIDID_ASSERT(length > 0);
    while (length > 1 && memory[length - 1] == 0) --length;
    memory[0] = length > 1 ? static_cast<std::uint8_t>(trailingZeros(memory[length - 1])) : 0;
}

int ASNbitstr::setFromObject(ASNobject &object) {
    VIDID_ASSERT(!( flags & ASN_FLAG_CONST ));
    MemFile encoding;
    const int written = object.write(encoding);
    if (written <= 0) return 0;
    return setBits(encoding.GetPointer(0), written, 0);
}

void ASNbitstr::copyFrom(ASNbitstr &other) {
    VIDID_ASSERT(!( flags & ASN_FLAG_CONST ));
    if (&other == this) return;
    if (other.length <= 0) {
        clear();
        return;
    }
    std::uint8_t *copy = asnio::copyBuffer(other.octets(), other.length, 0);
    if (!copy) throw std::bad_alloc();
    clear();
    memory = copy;
    length = other.length;
}

bool ASNbitstr::equals(ASNbitstr &other) {
    const int count = bitCount();
    if (count != other.bitCount()) return false;
    if (count == 0) return true;
    const std::uint8_t *a = octets() + 1;
    const std::uint8_t *b = other.octets() + 1;
    const int whole = count / 8;
    if (std::memcmp(a, b, whole) != 0) return false;
    const int rest = count % 8;
    if (rest == 0) return true;
    const auto mask = static_cast<std::uint8_t>(0xFF << (8 - rest));
    return ((a[whole] ^ b[whole]) & mask) == 0;
}
