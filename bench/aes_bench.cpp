// Single-block AES encryption: LaAes::encryptBlock against one 16-octet
// EVP_EncryptUpdate on an ECB context without padding. Each iteration
// encrypts the same input, so the calls are independent of each other.

#include <cstdint>
#include <stdexcept>

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include "lasym/larijndael.h"
#include "routines.h"

namespace {

// Both key sizes come from this one array: a 16-octet key is its first 16 octets and a 32-octet
// key is all of it, so the two libraries get the same key in each pair of rows.
constexpr LaOctet KEY[32] = {0x60, 0x3d, 0xeb, 0x10, 0x15, 0xca, 0x71, 0xbe, 0x2b, 0x73, 0xae,
                             0xf0, 0x85, 0x7d, 0x77, 0x81, 0x1f, 0x35, 0x2c, 0x07, 0x3b, 0x61,
                             0x08, 0xd7, 0x2d, 0x98, 0x10, 0xa3, 0x09, 0x14, 0xdf, 0xf4};

// The key is expanded once, before the timed loop, so an iteration costs one block and no key
// setup. keyOctets may not exceed the 32 octets of KEY.
void oursBlock(benchmark::State &state, unsigned int keyOctets) {
    state.SetLabel(benchroutines::aes());
    LaAes aes;
    aes.setKey(KEY, keyOctets, LA_EXPAND_ENCRYPT);
    const LaOctet in[16] = {};
    LaOctet out[16];
    for (auto _ : state) {
        aes.encryptBlock(in, out);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 16);
}

void opensslBlock(benchmark::State &state, const EVP_CIPHER *cipher) {
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    // The tests run left to right and stop at the first failure, so a null context is not used.
    // EVP_CIPHER_CTX_free accepts null, which lets one branch serve all three failures.
    if (ctx == nullptr || EVP_EncryptInit_ex(ctx, cipher, nullptr, KEY, nullptr) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx, 0) != 1) {
        EVP_CIPHER_CTX_free(ctx);
        state.SkipWithError("EVP_EncryptInit_ex failed");
        return;
    }
    const unsigned char in[16] = {};
    unsigned char out[16];
    int outLength = 0;
    for (auto _ : state) {
        // With padding off, a whole block is written at once, so no final call is needed and 16
        // octets of output suffice.
        EVP_EncryptUpdate(ctx, out, &outLength, in, 16);
        benchmark::DoNotOptimize(out);
    }
    EVP_CIPHER_CTX_free(ctx);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 16);
}

void oursAes128(benchmark::State &state) { oursBlock(state, 16); }
void oursAes256(benchmark::State &state) { oursBlock(state, 32); }
void opensslAes128(benchmark::State &state) { opensslBlock(state, EVP_aes_128_ecb()); }
void opensslAes256(benchmark::State &state) { opensslBlock(state, EVP_aes_256_ecb()); }

}  // namespace

BENCHMARK(oursAes128)->Name("Ours/AES-128/block");
BENCHMARK(opensslAes128)->Name("OpenSSL/AES-128/block");
BENCHMARK(oursAes256)->Name("Ours/AES-256/block");
BENCHMARK(opensslAes256)->Name("OpenSSL/AES-256/block");
