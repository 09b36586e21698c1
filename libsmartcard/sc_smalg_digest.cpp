/*
 * Builds and recognises the DigestInfo headers that precede a hash value in RSA signatures, and
 * derives key material by repeated hashing. One static table serves lookup, encoding and
 * recognition, while the digest lengths come from scHashLength. The derivation runs a library hash
 * object once per output block and turns library exceptions into false.
 */
#include <cstring>
#include <memory>

#include "labasic/laexception.h"
#include "labasic/lasecure.h"
#include "lahash/lahash.h"
#include "libsmartcard/sc_smalg.h"

namespace {

struct DigestInfoPrefix {
    int hash;
    std::uint8_t length;
    // Shorter prefixes are zero-filled at the end, so length and not the array size must bound a
    // copy or compare.
    std::uint8_t bytes[19];
};

// In the order in which a DigestInfo is recognised.
constexpr DigestInfoPrefix PREFIXES[] = {
    {SC_HASH_ALGO_SHA1, 15, {0x30, 0x21, 0x30, 0x09, 0x06, 0x05, 0x2B, 0x0E, 0x03, 0x02, 0x1A, 0x05, 0x00, 0x04, 0x14}},
    {SC_HASH_ALGO_SHA224, 19, {0x30, 0x2D, 0x30, 0x0D, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x04, 0x05, 0x00, 0x04, 0x1C}},
    {SC_HASH_ALGO_SHA256, 19, {0x30, 0x31, 0x30, 0x0D, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x01, 0x05, 0x00, 0x04, 0x20}},
    {SC_HASH_ALGO_SHA384, 19, {0x30, 0x41, 0x30, 0x0D, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x02, 0x05, 0x00, 0x04, 0x30}},
    {SC_HASH_ALGO_SHA512, 19, {0x30, 0x51, 0x30, 0x0D, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x03, 0x05, 0x00, 0x04, 0x40}},
    {SC_HASH_ALGO_MD5, 18, {0x30, 0x20, 0x30, 0x0C, 0x06, 0x08, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x02, 0x05, 0x05, 0x00, 0x04, 0x10}},
    {SC_HASH_ALGO_MD2, 18, {0x30, 0x20, 0x30, 0x0C, 0x06, 0x08, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x02, 0x02, 0x05, 0x00, 0x04, 0x10}},
    {SC_HASH_ALGO_RIPEMD128, 15, {0x30, 0x1E, 0x30, 0x0A, 0x06, 0x06, 0x28, 0xCF, 0x06, 0x03, 0x00, 0x32, 0x05, 0x00, 0x04, 0x10}},
    {SC_HASH_ALGO_RIPEMD160, 15, {0x30, 0x22, 0x30, 0x0A, 0x06, 0x06, 0x28, 0xCF, 0x06, 0x03, 0x00, 0x31, 0x05, 0x00, 0x04, 0x14}},
};

const DigestInfoPrefix *prefixOf(int hash) {
    for (const DigestInfoPrefix &p : PREFIXES)
        if (p.hash == hash) return &p;
    return nullptr;
}

// The crypto library's hash for a card-library hash; MD-2 has none.
std::unique_ptr<LaHash> createHash(int hash) {
    static constexpr int LIBRARY_IDS[] = {0, LA_HASH_SHA1, LA_HASH_SHA224, LA_HASH_SHA256, LA_HASH_SHA384,
                                          LA_HASH_SHA512, LA_HASH_MD5, 0, LA_HASH_RIPEMD128, LA_HASH_RIPEMD160};
    // The table is indexed by the hash number itself, so the range test has to come before the
    // lookup.
    if (hash <= 0 || hash > SC_HASH_ALGO_RIPEMD160 || LIBRARY_IDS[hash] == 0) return nullptr;
    return std::unique_ptr<LaHash>(laHashCreateObject(static_cast<LaHashAlgo>(LIBRARY_IDS[hash])));
}

}  // namespace

// Either output pointer may be null. The prefix points into the static table, so the caller must
// not free it; an unknown hash gives null, length 0 and a return of 0.
int scDigestInfoPrefix(int hash, const std::uint8_t **prefix, int *prefixLen) {
    const DigestInfoPrefix *p = prefixOf(hash);
    if (prefix) *prefix = p ? p->bytes : nullptr;
    if (prefixLen) *prefixLen = p ? p->length : 0;
    return p ? scHashLength(hash) : 0;
}

int scDigestInfoEncode(int hash, const std::uint8_t *digest, int digestLen, std::uint8_t *out,
                       std::uint16_t outCapacity) {
    const DigestInfoPrefix *p = prefixOf(hash);
    if (p == nullptr || digest == nullptr || digestLen != scHashLength(hash)) return 0;
    const int total = p->length + digestLen;
    // A missing or short buffer yields the needed size negated, so a caller can ask first: SHA-256
    // needs 19 + 32 = 51 bytes and gives -51. Zero is kept for bad input.
    if (out == nullptr || outCapacity < total) return -total;
    std::memcpy(out, p->bytes, p->length);
    std::memcpy(out + p->length, digest, static_cast<std::size_t>(digestLen));
    return total;
}

int scDigestInfoHashAlgo(const std::uint8_t *data, int len) {
    if (data == nullptr) return 0;
    for (const DigestInfoPrefix &p : PREFIXES) {
        // The length test comes first, so memcmp never reads past the data. A bare prefix and a
        // full DigestInfo both count: for SHA-1 that is 15 or 15 + 20 = 35 bytes.
        if ((len == p.length || len == p.length + scHashLength(p.hash)) && std::memcmp(data, p.bytes, p.length) == 0)
            return p.hash;
    }
    return 0;
}

bool scKdf(std::uint8_t *out, std::size_t outLen, int hash, const std::uint8_t *z, std::size_t zLen,
           std::uint32_t counter, const std::uint8_t *otherInfo, std::size_t otherInfoLen) {
    const std::size_t digestLen = static_cast<std::size_t>(scHashLength(hash));
    if (out == nullptr || outLen == 0 || digestLen == 0) return false;
    std::uint8_t digest[64] = {};
    bool done = false;
    try {
        std::unique_ptr<LaHash> h = createHash(hash);
        if (!h) return false;
        // Each round hashes z, the counter as four big-endian bytes and otherInfo. With SHA-256
        // and 40 bytes wanted, the first round gives 32 and the second 8. An exception midway
        // returns false with the earlier blocks already in out.
        for (std::size_t written = 0; written < outLen; ++counter) {
            const std::uint8_t c[4] = {std::uint8_t(counter >> 24), std::uint8_t(counter >> 16),
                                       std::uint8_t(counter >> 8), std::uint8_t(counter)};
            h->init();
            if (zLen > 0) h->step(z, static_cast<unsigned int>(zLen));
            h->step(c, sizeof c);
            if (otherInfo != nullptr && otherInfoLen > 0) h->step(otherInfo, static_cast<unsigned int>(otherInfoLen));
            h->finish();
            h->getHash(0, digest);
            const std::size_t n = outLen - written < digestLen ? outLen - written : digestLen;
            std::memcpy(out + written, digest, n);
            written += n;
        }
        done = true;
    } catch (const LaException &) {
    }
    laSecureZero(digest, sizeof digest);
    return done;
}

// Treats the buffer as one big-endian number: a byte that wraps to 0 carries into the one before
// it, so 00 FF becomes 01 00 and FF FF becomes 00 00.
void scCounterIncrement(std::uint8_t *buf, std::size_t n) {
    if (buf == nullptr) return;
    for (std::size_t i = n; i > 0; --i)
        if (++buf[i - 1] != 0) return;
}

void scXor(const std::uint8_t *a, const std::uint8_t *b, std::uint8_t *out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) out[i] = std::uint8_t(a[i] ^ b[i]);
}
