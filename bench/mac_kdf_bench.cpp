// HMAC-SHA-256 of a 1 KiB message under a key set once, and PBKDF2-HMAC-SHA-256
// with 10,000 iterations and a 32-octet output: our objects against
// EVP_MAC (re-initialised with the key it holds) and PKCS5_PBKDF2_HMAC.

#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include "lasym/lahmac.h"
#include "lasym/lapbkdf2.h"
#include "routines.h"

namespace {

// Times a short-message MAC and a deliberately slow key derivation, both over SHA-256. The two
// HMAC functions set the key before the loop, so a pass covers restarting, absorbing the message
// and reading the MAC. The PBKDF2 functions start from the password on each pass, so its key
// set-up is part of their time. Key, password, salt and message are shared constants, which gives
// both libraries the same input.
constexpr std::size_t kMessageOctets = 1024;
constexpr unsigned int kIterations = 10000;
// Equals one SHA-256 output, so PBKDF2 computes a single block of 10,000 iterations; 33 octets
// would need a second block and double the work.
constexpr int kDerivedOctets = 32;

// Shorter than SHA-256's 64-octet block, so HMAC pads this key with zeros and does not hash it
// first.
const std::vector<LaOctet> kKey(32, 0x0b);
const std::vector<LaOctet> kPassword = {'p', 'a', 's', 's', 'w', 'o', 'r', 'd'};
const std::vector<LaOctet> kSalt = {'s', 'a', 'l', 't', 'S', 'A', 'L', 'T', 's', 'a', 'l', 't', 'S', 'A', 'L', 'T'};

// Returns a reference to one buffer built on first use, so callers must not expect a copy of their
// own.
const std::vector<LaOctet> &message() {
    static const std::vector<LaOctet> m = [] {
        std::vector<LaOctet> v(kMessageOctets);
        for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<LaOctet>(i * 131 + 7);
        return v;
    }();
    return m;
}

void oursHmac(benchmark::State &state) {
    state.SetLabel(benchroutines::sha256());
    const std::vector<LaOctet> &m = message();
    LaHmac hmac(LA_HASH_SHA256);
    hmac.setKey(kKey.data(), static_cast<unsigned int>(kKey.size()));
    // Exactly one SHA-256 output.
    LaOctet mac[32];
    for (auto _ : state) {
        hmac.compute(m.data(), static_cast<unsigned int>(m.size()));
        hmac.getMac(0, mac);
        benchmark::DoNotOptimize(mac);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kMessageOctets);
}

void opensslHmac(benchmark::State &state) {
    EVP_MAC *mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    // Stays null if the fetch failed, so the single test of ctx below covers both failures.
    EVP_MAC_CTX *ctx = mac != nullptr ? EVP_MAC_CTX_new(mac) : nullptr;
    // A writable array because the parameter constructor takes a non-const pointer; the length 0
    // passed with it means the string's own length is used.
    char digest[] = "SHA256";
    const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                                 OSSL_PARAM_construct_end()};
    if (ctx == nullptr || EVP_MAC_init(ctx, kKey.data(), kKey.size(), params) != 1) {
        state.SkipWithError("EVP_MAC set-up failed");
    } else {
        const std::vector<LaOctet> &m = message();
        unsigned char out[EVP_MAX_MD_SIZE];
        std::size_t outLength = 0;
        for (auto _ : state) {
            EVP_MAC_init(ctx, nullptr, 0, nullptr);  // the same key again
            EVP_MAC_update(ctx, m.data(), m.size());
            // The capacity goes in as the last argument and the MAC's length comes back in
            // outLength.
            EVP_MAC_final(ctx, out, &outLength, sizeof out);
            benchmark::DoNotOptimize(out);
        }
        state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kMessageOctets);
    }
    // Both accept null, so this also serves a failed set-up.
    EVP_MAC_CTX_free(ctx);
    EVP_MAC_free(mac);
}

void oursPbkdf2(benchmark::State &state) {
    state.SetLabel(benchroutines::sha256());
    // Kept across passes, so its storage can be reused.
    std::vector<LaOctet> out;
    for (auto _ : state) {
        laPbKdf2Derive(LA_HASH_SHA256, kPassword, kSalt, kIterations, kDerivedOctets, out);
        benchmark::DoNotOptimize(out.data());
    }
    // An item is one whole derivation, not one of its 10,000 iterations.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void opensslPbkdf2(benchmark::State &state) {
    unsigned char out[kDerivedOctets];
    for (auto _ : state) {
        // The password is passed as char and the lengths as int, hence the casts.
        PKCS5_PBKDF2_HMAC(reinterpret_cast<const char *>(kPassword.data()), static_cast<int>(kPassword.size()),
                          kSalt.data(), static_cast<int>(kSalt.size()), static_cast<int>(kIterations), EVP_sha256(),
                          kDerivedOctets, out);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

}  // namespace

BENCHMARK(oursHmac)->Name("Ours/HMAC-SHA256/1KiB");
BENCHMARK(opensslHmac)->Name("OpenSSL/HMAC-SHA256/1KiB");
BENCHMARK(oursPbkdf2)->Name("Ours/PBKDF2-HMAC-SHA256/10000it");
BENCHMARK(opensslPbkdf2)->Name("OpenSSL/PBKDF2-HMAC-SHA256/10000it");
