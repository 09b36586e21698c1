// SHA1_Transform is the one OpenSSL call that exposes the bare compression;
// it is deprecated in OpenSSL 3, hence the suppression.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "testsupport/sha1_compress_oracle.h"

#include <stdexcept>

#include <openssl/sha.h>

namespace orvalis::test {

Bytes sha1Compress(const std::uint32_t state[5], const Bytes &block) {
    if (block.size() != SHA_CBLOCK) throw std::invalid_argument("sha1Compress: the block must have 64 octets");
    SHA_CTX ctx;
    if (SHA1_Init(&ctx) != 1) throw std::runtime_error("OpenSSL: SHA1_Init failed");
    ctx.h0 = state[0];
    ctx.h1 = state[1];
    ctx.h2 = state[2];
    ctx.h3 = state[3];
    ctx.h4 = state[4];
    SHA1_Transform(&ctx, block.data());
    const std::uint32_t words[5] = {ctx.h0, ctx.h1, ctx.h2, ctx.h3, ctx.h4};
    Bytes out;
    for (std::uint32_t word : words) {
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(word >> shift));
    }
    return out;
}

}  // namespace orvalis::test
