#include "libutils/src/digest.h"

#include <cstring>
#include <new>

#include "labasic/laexception.h"
#include "lahash/lahash.h"
#include "libutils/src/mdlegacy.h"
#include "libutils/src/memfile.h"

namespace {

constexpr int kMd2Id = 9;
constexpr int kMd4Id = 10;

struct DigestRow {
    int length;
    std::uint8_t prefixLength;
    std::uint8_t prefix[19];
};

// DigestInfo SEQUENCE header, AlgorithmIdentifier with NULL parameters and
// OCTET STRING header, indexed by id - 1.
constexpr DigestRow kDigests[] = {
    {20, 15, {0x30, 0x21, 0x30, 0x09, 0x06, 0x05, 0x2B, 0x0E, 0x03, 0x02, 0x1A, 0x05, 0x00, 0x04, 0x14}},
    {28, 19, {0x30, 0x2D, 0x30, 0x0D, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x04, 0x05, 0x00, 0x04, 0x1C}},
    {32, 19, {0x30, 0x31, 0x30, 0x0D, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x01, 0x05, 0x00, 0x04, 0x20}},
    {48, 19, {0x30, 0x41, 0x30, 0x0D, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x02, 0x05, 0x00, 0x04, 0x30}},
    {64, 19, {0x30, 0x51, 0x30, 0x0D, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x03, 0x05, 0x00, 0x04, 0x40}},
    {16, 16, {0x30, 0x1E, 0x30, 0x0A, 0x06, 0x06, 0x28, 0xCF, 0x06, 0x03, 0x00, 0x32, 0x05, 0x00, 0x04, 0x10}},
    {20, 16, {0x30, 0x22, 0x30, 0x0A, 0x06, 0x06, 0x28, 0xCF, 0x06, 0x03, 0x00, 0x31, 0x05, 0x00, 0x04, 0x14}},
    {16, 18, {0x30, 0x20, 0x30, 0x0C, 0x06, 0x08, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x02, 0x05, 0x05, 0x00, 0x04, 0x10}},
    {16, 18, {0x30, 0x20, 0x30, 0x0C, 0x06, 0x08, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x02, 0x02, 0x05, 0x00, 0x04, 0x10}},
    {16, 18, {0x30, 0x20, 0x30, 0x0C, 0x06, 0x08, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x02, 0x04, 0x05, 0x00, 0x04, 0x10}},
};

const DigestRow *rowOf(int id) {
    if (id < 1 || id > static_cast<int>(sizeof kDigests / sizeof kDigests[0])) return nullptr;
    return &kDigests[id - 1];
}

}  // namespace

struct HashContext {
    int id = 0;
    LaHash *hash = nullptr;  // ids 1-8
    Md2State md2{};          // id 9
    Md4State md4{};          // id 10
};

HashContext *hashCreate(int id) {
    if (!rowOf(id)) return nullptr;
    auto ctx = new (std::nothrow) HashContext;
    if (!ctx) return nullptr;
    ctx->id = id;
    if (id == kMd2Id) {
        md2Init(&ctx->md2);
    } else if (id == kMd4Id) {
        md4Init(&ctx->md4);
    } else {
        try {
            ctx->hash = laHashCreateObject(static_cast<LaHashAlgo>(id));
            if (ctx->hash) ctx->hash->init();
        } catch (const LaException &) {
            hashFree(ctx);
            return nullptr;
        } catch (const std::bad_alloc &) {
            hashFree(ctx);
            return nullptr;
        }
        if (!ctx->hash) {
            hashFree(ctx);
            return nullptr;
        }
    }
    return ctx;
}

void hashUpdate(HashContext *ctx, const void *data, std::size_t len) {
    if (!ctx || len == 0) return;
    if (ctx->id == kMd2Id) {
        md2Update(&ctx->md2, data, len);
    } else if (ctx->id == kMd4Id) {
        md4Update(&ctx->md4, data, len);
    } else {
        auto in = static_cast<const LaOctet *>(data);
        constexpr std::size_t kChunk = 1u << 30;
        try {
            while (len > 0) {
                std::size_t take = len < kChunk ? len : kChunk;
                ctx->hash->step(in, static_cast<unsigned int>(take));
                in += take;
                len -= take;
            }
        } catch (const LaException &) {
            // A hash out of step fails at hashFinal.
        }
    }
}

int hashFinal(HashContext *ctx, std::uint8_t *out, bool freeCtx) {
    if (!ctx) return 0;
    int length = 0;
    if (ctx->id == kMd2Id) {
        if (md2Final(&ctx->md2, out) == 0) length = kMdLegacyDigestLength;
    } else if (ctx->id == kMd4Id) {
        if (md4Final(&ctx->md4, out) == 0) length = kMdLegacyDigestLength;
    } else {
        try {
            ctx->hash->finish();
            length = static_cast<int>(ctx->hash->getHashOctets());
            ctx->hash->getHash(0, out);
        } catch (const LaException &) {
            length = 0;
        }
    }
    if (freeCtx) hashFree(ctx);
    return length;
}

void hashFree(HashContext *ctx) {
    if (!ctx) return;
    delete ctx->hash;  // the library's hashes wipe their own state
    wipeMemory(ctx, sizeof *ctx);
    delete ctx;
}

HashContext *hashClone(const HashContext *ctx) {
    if (!ctx) return nullptr;
    auto copy = new (std::nothrow) HashContext;
    if (!copy) return nullptr;
    copy->id = ctx->id;
    copy->md2 = ctx->md2;
    copy->md4 = ctx->md4;
    if (ctx->hash) {
        try {
            copy->hash = ctx->hash->clone();
        } catch (const LaException &) {
            copy->hash = nullptr;
        } catch (const std::bad_alloc &) {
            copy->hash = nullptr;
        }
        if (!copy->hash) {
            hashFree(copy);
            return nullptr;
        }
    }
    return copy;
}

int hashAlgoOf(const HashContext *ctx) { return ctx ? ctx->id : 0; }

int hashDigestLength(const HashContext *ctx) { return ctx ? hashAlgoDigestLength(ctx->id) : 0; }

int hashAlgoDigestLength(int id) {
    const DigestRow *row = rowOf(id);
    return row ? row->length : 0;
}

int hashBuffer(int id, const void *data, std::size_t len, std::uint8_t *out) {
    HashContext *ctx = hashCreate(id);
    if (!ctx) return 0;
    hashUpdate(ctx, data, len);
    return hashFinal(ctx, out, true);
}

void sha1Digest(const void *data, std::size_t len, std::uint8_t *out, std::size_t outLen) {
    std::uint8_t digest[20];
    if (hashBuffer(1, data, len, digest) != 20) return;
    std::memcpy(out, digest, outLen < sizeof digest ? outLen : sizeof digest);
}

int encodeDigestInfo(int id, const std::uint8_t *digest, int digestLen, std::uint8_t *out, int outLen) {
    const DigestRow *row = rowOf(id);
    if (!row || digestLen != row->length) return 0;
    int total = row->prefixLength + digestLen;
    if (out && outLen >= total) {
        std::memcpy(out, row->prefix, row->prefixLength);
        std::memcpy(out + row->prefixLength, digest, static_cast<std::size_t>(digestLen));
    }
    return total;
}
