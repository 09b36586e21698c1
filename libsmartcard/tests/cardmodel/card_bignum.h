#pragma once

// OpenSSL big numbers as the card models compute with them: owned, made
// from and written to big-endian bytes; failures throw std::runtime_error.

#include "testsupport/hex.h"

#include <memory>
#include <stdexcept>
#include <string>

#include <openssl/bn.h>

namespace orvalis::test::cardbn {

struct BnFree {
    void operator()(BIGNUM *bn) const { BN_clear_free(bn); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

struct BnCtxFree {
    void operator()(BN_CTX *ctx) const { BN_CTX_free(ctx); }
};
using BnCtx = std::unique_ptr<BN_CTX, BnCtxFree>;

inline void require(bool ok, const char *what)
{
    if (!ok)
        throw std::runtime_error(std::string("card model big number: ") + what);
}

inline Bn number(const Bytes &bytes)
{
    Bn bn(BN_bin2bn(bytes.data(), static_cast<int>(bytes.size()), nullptr));
    require(bn != nullptr, "BN_bin2bn");
    return bn;
}

inline Bn fresh()
{
    Bn bn(BN_new());
    require(bn != nullptr, "BN_new");
    return bn;
}

// At least `width` bytes, zeros in front.
inline Bytes bytesOf(const BIGNUM *bn, std::size_t width = 0)
{
    const std::size_t n = static_cast<std::size_t>(BN_num_bytes(bn));
    Bytes out(width > n ? width : n);
    require(BN_bn2binpad(bn, out.data(), static_cast<int>(out.size())) >= 0, "BN_bn2binpad");
    return out;
}

}  // namespace orvalis::test::cardbn
