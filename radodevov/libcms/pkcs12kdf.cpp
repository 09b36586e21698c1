/*
 * Derives key, IV or MAC octets from a password and salt by repeated hashing, and turns UTF-16
 * passwords into the octets that this derivation and PBES2 take. The public derivation functions
 * lead to derive: pkcs12DeriveSha1 creates the hash object and calls pkcs12Derive, which reports
 * an LaException as a VididException. The password must already be encoded when it gets there,
 * since derive treats it as plain octets.
 */
#include "libcms/pkcs12kdf.h"

#include <cstring>
#include <memory>

#include "labasic/laexception.h"
#include "lahash/lahash.h"
#include "labasic/lawiped.h"
#include "libutils/src/vidid.h"

namespace {

int blockOctetsFor(unsigned int hashOctets) {
    switch (hashOctets) {
    case 16:
    case 20:
    case 28:
    case 32:
        return 64;
    case 48:
    case 64:
        return 128;
    default:
        throw VididException("Nieprawidłowa wartość bajtów funkcji hashującej!");
    }
}

// `input` repeated to `octets` octets, appended to `out`.
void appendRepeated(std::vector<std::uint8_t> &out, const std::vector<std::uint8_t> &input, std::size_t octets) {
    // An empty input would divide by zero here; filledLength gives 0 octets for it, so the loop
    // does not run.
    for (std::size_t i = 0; i < octets; ++i) out.push_back(input[i % input.size()]);
}

std::size_t filledLength(std::size_t inputOctets, std::size_t v, Pkcs12KdfForm form) {
    if (inputOctets == 0) return 0;
    if (form == Pkcs12KdfForm::FirstBlockOnly) return v;
    // Rounds up to whole blocks: with v = 64, 8 octets fill 64 and 70 fill 128, while
    // FirstBlockOnly gives 64 for both.
    return (inputOctets + v - 1) / v * v;
}

// block := (block + b + 1) mod 2^(8v), both big-endian of v octets.
void addPlusOne(std::uint8_t *block, const std::uint8_t *b, std::size_t v) {
    // The starting carry supplies the + 1. A last octet 0xFF plus 0x00 makes 0x100: 0x00 is stored
    // and 1 moves to the octet before it; the carry out of the first octet is dropped.
    unsigned int carry = 1;
    for (std::size_t i = v; i-- > 0;) {
        carry += static_cast<unsigned int>(block[i]) + b[i];
        block[i] = static_cast<std::uint8_t>(carry);
        carry >>= 8;
    }
}

void derive(std::uint8_t *out, int n, int id, const std::vector<std::uint8_t> &password,
            const std::vector<std::uint8_t> &salt, int iterations, LaHash &hash, Pkcs12KdfForm form) {
    if (salt.empty()) throw VididException("PKCS#12 key derivation: empty salt");
    if (n <= 0 || iterations <= 0) throw VididException("PKCS#12 key derivation: invalid length or iteration count");
    const unsigned int u = hash.getHashOctets();
    const std::size_t v = static_cast<std::size_t>(blockOctetsFor(u));

    std::vector<std::uint8_t> block;  // D || S || P
    LaWipeGuard blockGuard(block);
    const std::size_t sLen = filledLength(salt.size(), v, form);
    const std::size_t pLen = filledLength(password.size(), v, form);
    // With the full size reserved, the appends do not reallocate, which would leave password
    // octets behind in freed memory.
    block.reserve(v + sLen + pLen);
    block.assign(v, static_cast<std::uint8_t>(id));
    appendRepeated(block, salt, sLen);
    appendRepeated(block, password, pLen);

    std::vector<std::uint8_t> a(u);
    std::vector<std::uint8_t> b(v);
    LaWipeGuard aGuard(a);
    LaWipeGuard bGuard(b);
    for (int done = 0;;) {
        hash.hash(block.data(), static_cast<unsigned int>(block.size()));
        hash.getHash(0, a.data());
        // Starts at 1 because the hash over the block was the first iteration.
        for (int i = 1; i < iterations; ++i) {
            hash.hash(a.data(), u);
            hash.getHash(0, a.data());
        }
        // A round yields u octets: for n = 24 and SHA-1 the first gives 20 and the second the last
        // 4.
        const int take = n - done < static_cast<int>(u) ? n - done : static_cast<int>(u);
        std::memcpy(out + done, a.data(), static_cast<std::size_t>(take));
        done += take;
        if (done >= n) break;
        for (std::size_t i = 0; i < v; ++i) b[i] = a[i % u];
        // Starts at v, so the leading id block stays the same while the salt and password blocks
        // change before the next round.
        for (std::size_t off = v; off < block.size(); off += v) addPlusOne(block.data() + off, b.data(), v);
    }
}

}  // namespace

void pkcs12Derive(std::uint8_t *out, int n, int id, const std::vector<std::uint8_t> &password,
                  const std::vector<std::uint8_t> &salt, int iterations, LaHash &hash, Pkcs12KdfForm form) {
    try {
        derive(out, n, id, password, salt, iterations, hash, form);
    } catch (const LaException &e) {
        throw VididException(e.what());
    }
}

void pkcs12DeriveSha1(std::uint8_t *out, int n, int id, const std::vector<std::uint8_t> &password,
                      const std::vector<std::uint8_t> &salt, int iterations, Pkcs12KdfForm form) {
    std::unique_ptr<LaHash> sha1(laHashCreateObject(LA_HASH_SHA1));
    if (!sha1) throw std::bad_alloc();
    pkcs12Derive(out, n, id, password, salt, iterations, *sha1, form);
}

// Even an empty password gives two zero octets, so the derivation still gets a password block.
std::vector<std::uint8_t> pkcs12PasswordBytes(const std::u16string &password) {
    std::vector<std::uint8_t> out;
    out.reserve(password.size() * 2 + 2);
    for (char16_t unit : password) {
        out.push_back(static_cast<std::uint8_t>(unit >> 8));
        out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    }
    out.push_back(0);
    out.push_back(0);
    return out;
}

namespace {

// Surrogates are not refused: 0xD83D comes out as ED A0 BD, which the UnitByUnit form relies on.
void appendUtf8(std::vector<std::uint8_t> &out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<std::uint8_t>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<std::uint8_t>(0xC0 | (c >> 6)));
        out.push_back(static_cast<std::uint8_t>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<std::uint8_t>(0xE0 | (c >> 12)));
        out.push_back(static_cast<std::uint8_t>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<std::uint8_t>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<std::uint8_t>(0xF0 | (c >> 18)));
        out.push_back(static_cast<std::uint8_t>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<std::uint8_t>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<std::uint8_t>(0x80 | (c & 0x3F)));
    }
}

bool isHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

std::vector<std::uint8_t> pbes2PasswordBytes(const std::u16string &password, Pbes2PasswordForm form) {
    std::vector<std::uint8_t> out;
    // No unit gives more than three octets and a pair gives four for two units, so the buffer does
    // not grow while it is filled.
    out.reserve(password.size() * 3);
    for (std::size_t i = 0; i < password.size(); ++i) {
        const char16_t unit = password[i];
        if (form == Pbes2PasswordForm::Standard && isHighSurrogate(unit) && i + 1 < password.size() &&
            isLowSurrogate(password[i + 1])) {
            // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, encoded as F0 9F 98 80.
            const char32_t c = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                               (static_cast<char32_t>(password[i + 1]) - 0xDC00);
            appendUtf8(out, c);
            ++i;
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}
