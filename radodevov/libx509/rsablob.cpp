#include "libx509/rsablob.h"

#include <algorithm>
#include <new>
#include <vector>

#include "libutils/src/memfile.h"
#include "libx509/intrun.h"

namespace {

constexpr std::size_t kHeader = 8;
constexpr std::size_t kRsaPubKey = 12;

std::uint32_t readLe32(const std::uint8_t *p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

void writeLe32(std::uint8_t *p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// `length` little-endian bytes as an INTEGER; false when memory fails.
bool setFromLittleEndian(ASNinteger &to, const std::uint8_t *bytes, std::size_t length) {
    std::vector<std::uint8_t> be(length);
    copyReversed(bytes, be.data(), length);
    const bool ok = to.setUnsigned(be.data(), static_cast<int>(length)) == 1;
    wipeMemory(be.data(), static_cast<std::int64_t>(be.size()));
    return ok;
}

// The modulus length k of an RSAPUBKEY's bit length, and its magic.
struct RsaPubKey {
    std::uint32_t magic, bits, exponent;
    std::uint64_t k;
};

RsaPubKey rsaPubKeyAt(const std::uint8_t *p) {
    RsaPubKey r{readLe32(p), readLe32(p + 4), readLe32(p + 8), 0};
    r.k = (std::uint64_t(r.bits) + 7) / 8;
    return r;
}

bool present(ASNinteger &value) { return value.length > 0; }

}  // namespace

void reverseBytes(std::uint8_t *buffer, std::size_t length) {
    if (buffer == nullptr) return;
    for (std::size_t i = 0, j = length; i + 1 < j; ++i, --j) {
        const std::uint8_t t = buffer[i];
        buffer[i] = buffer[j - 1];
        buffer[j - 1] = t;
    }
}

void copyReversed(const std::uint8_t *source, std::uint8_t *destination, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) destination[i] = source[length - 1 - i];
}

std::size_t writeLittleEndianInteger(ASNinteger &value, std::uint8_t *out, std::size_t width, bool zeroFill) {
    const IntegerMagnitude m = integerMagnitude(value);
    if (m.length > width) return m.length;
    copyReversed(m.data, out, m.length);
    if (zeroFill && width > m.length) std::fill(out + m.length, out + width, std::uint8_t(0));
    return m.length;
}

std::uint32_t integerBitLength(ASNinteger &value) {
    const IntegerMagnitude m = integerMagnitude(value);
    if (m.length == 0) return 0;
    std::uint32_t top = 0;
    for (std::uint8_t b = m.data[0]; b != 0; b >>= 1) ++top;
    return static_cast<std::uint32_t>((m.length - 1) * 8 + top);
}

std::size_t readRsaPublicKeyBody(const std::uint8_t *data, std::size_t length, RSAPublicKey &key) {
    if (data == nullptr || length < kRsaPubKey) return 0;
    const RsaPubKey h = rsaPubKeyAt(data);
    if (h.magic != kRsa1Magic && h.magic != kRsa2Magic) return 0;
    if (h.k == 0 || length - kRsaPubKey < h.k) return 0;
    try {
        ASNinteger modulus, exponent;
        exponent.setUint64(h.exponent);
        if (!setFromLittleEndian(modulus, data + kRsaPubKey, static_cast<std::size_t>(h.k))) return 0;
        key.setModulus(modulus);
        key.setPublicExponent(exponent);
    } catch (const std::bad_alloc &) {
        return 0;
    }
    return static_cast<std::size_t>(h.k) + kRsaPubKey;
}

std::size_t readRsaPublicKeyBlob(const std::uint8_t *blob, std::size_t length, RSAPublicKey &key) {
    if (blob == nullptr || length < kHeader) return 0;
    if (blob[0] != kPublicKeyBlob && blob[0] != kPrivateKeyBlob) return 0;
    const std::size_t body = readRsaPublicKeyBody(blob + kHeader, length - kHeader, key);
    return body == 0 ? 0 : body + kHeader;
}

std::size_t readRsaPrivateKeyBody(const std::uint8_t *data, std::size_t length, RSAPrivateKey &key) {
    if (data == nullptr || length < kRsaPubKey) return 0;
    const RsaPubKey h = rsaPubKeyAt(data);
    if (h.magic != kRsa2Magic || h.k == 0 || h.k % 2 != 0) return 0;
    const std::uint64_t half = h.k / 2;
    const std::uint64_t size = 9 * h.k / 2 + kRsaPubKey;
    if (length < size) return 0;
    try {
        key.clear();
        key.version.setUint64(0);
        key.publicExponent.setUint64(h.exponent);
        const std::uint8_t *p = data + kRsaPubKey;
        struct Field {
            ASNinteger *to;
            std::uint64_t length;
        } fields[] = {{&key.modulus, h.k},      {&key.prime1, half},      {&key.prime2, half},
                      {&key.exponent1, half},   {&key.exponent2, half},   {&key.coefficient, half},
                      {&key.privateExponent, h.k}};
        for (const Field &f : fields) {
            if (!setFromLittleEndian(*f.to, p, static_cast<std::size_t>(f.length))) {
                key.clear();
                return 0;
            }
            p += f.length;
        }
    } catch (const std::bad_alloc &) {
        key.clear();
        return 0;
    }
    return static_cast<std::size_t>(size);
}

std::size_t readRsaPrivateKeyBlob(const std::uint8_t *blob, std::size_t length, RSAPrivateKey &key) {
    if (blob == nullptr || length <= 7 || blob[0] != kPrivateKeyBlob) return 0;
    const std::size_t body = readRsaPrivateKeyBody(blob + kHeader, length - kHeader, key);
    return body == 0 ? 0 : body + kHeader;
}

int writeRsaPrivateKeyBody(RSAPrivateKey &key, std::uint8_t *out, std::uint32_t &length) {
    ASNinteger *numbers[] = {&key.modulus,   &key.publicExponent, &key.prime1,      &key.prime2,
                             &key.exponent1, &key.exponent2,      &key.coefficient, &key.privateExponent};
    for (ASNinteger *n : numbers)
        if (!present(*n)) return -1;
    const std::uint32_t bits = integerBitLength(key.modulus);
    if (bits == 0 || bits % 16 != 0) return -1;
    const std::size_t n = bits / 8, half = n / 2;
    const std::size_t size = 9 * n / 2 + kRsaPubKey;
    if (size > 0x7FFFFFFF) return -1;
    struct Field {
        ASNinteger *from;
        std::size_t width;
    } fields[] = {{&key.publicExponent, 4}, {&key.modulus, n},     {&key.prime1, half},      {&key.prime2, half},
                  {&key.exponent1, half},   {&key.exponent2, half}, {&key.coefficient, half}, {&key.privateExponent, n}};
    // A key that cannot be written is refused when it is sized too.
    for (const Field &f : fields)
        if (integerMagnitude(*f.from).length > f.width) return -1;
    if (out == nullptr) {
        length = static_cast<std::uint32_t>(size);
        return 1;
    }
    if (length < size) {
        length = static_cast<std::uint32_t>(size);
        return 0;
    }
    writeLe32(out, kRsa2Magic);
    writeLe32(out + 4, bits);
    std::uint8_t *p = out + 8;
    for (const Field &f : fields) {
        writeLittleEndianInteger(*f.from, p, f.width, true);
        p += f.width;
    }
    length = static_cast<std::uint32_t>(size);
    return static_cast<int>(size);
}

int writeRsaPrivateKeyBlob(RSAPrivateKey &key, std::uint8_t *out, std::uint32_t &length, std::uint32_t algId) {
    std::uint32_t body = 0;
    const int sized = writeRsaPrivateKeyBody(key, nullptr, body);
    if (sized < 0) return sized;
    const std::uint32_t size = body + kHeader;
    if (out == nullptr) {
        length = size;
        return 1;
    }
    if (length < size) {
        length = size;
        return 0;
    }
    out[0] = kPrivateKeyBlob;
    out[1] = 2;
    out[2] = out[3] = 0;
    writeLe32(out + 4, algId);
    std::uint32_t room = length - kHeader;
    const int r = writeRsaPrivateKeyBody(key, out + kHeader, room);
    if (r < 0) return r;
    length = size;
    return static_cast<int>(size);
}
