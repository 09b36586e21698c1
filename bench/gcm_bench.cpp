// AES-GCM encryption of a 16 KiB message with its tag, a new 12-octet IV
// per message under a key set once: our mode against OpenSSL's EVP.

#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include "lasym/lagcm128.h"
#include "routines.h"

namespace {

// Measures bulk AES-GCM throughput for 16- and 32-octet keys. ours and openssl take key, IV and
// plaintext from pattern() with the same seeds, so they encrypt identical data. The key is set
// before the loop; a pass loads the IV, encrypts the message and produces the tag. The rate counts
// message octets, not the tag.
constexpr std::size_t kMessageOctets = 16 * 1024;

// Octet i is (131*i + seed) mod 256: seed 1 gives 1, 132, 7. The distinct seeds keep key, IV and
// plaintext from being prefixes of one another.
std::vector<LaOctet> pattern(std::size_t n, unsigned int seed) {
    std::vector<LaOctet> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<LaOctet>(i * 131 + seed);
    return v;
}

void ours(benchmark::State &state, unsigned int keyOctets) {
    state.SetLabel(std::string(benchroutines::aes()) + "+" + benchroutines::ghash());
    const std::vector<LaOctet> key = pattern(keyOctets, 1), iv = pattern(12, 2), pt = pattern(kMessageOctets, 3);
    // The 16 octets beyond the message leave room for whatever finish writes after step's output.
    std::vector<LaOctet> ct(kMessageOctets + 16);
    LaGcm128 gcm;
    gcm.setKey(key.data(), keyOctets);
    for (auto _ : state) {
        gcm.init(0, iv.data(), 12);
        const unsigned int n = gcm.step(pt.data(), kMessageOctets, ct.data());
        // Continues where step stopped, so n must be the count step returned.
        gcm.finish(ct.data() + n);
        benchmark::DoNotOptimize(gcm.getTag());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kMessageOctets);
}

void openssl(benchmark::State &state, unsigned int keyOctets) {
    const std::vector<LaOctet> key = pattern(keyOctets, 1), iv = pattern(12, 2), pt = pattern(kMessageOctets, 3);
    std::vector<LaOctet> ct(kMessageOctets + 16);
    unsigned char tag[16];
    // A length other than 16 selects AES-256, which reads 32 key octets.
    EVP_CIPHER *cipher = EVP_CIPHER_fetch(nullptr, keyOctets == 16 ? "AES-128-GCM" : "AES-256-GCM", nullptr);
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    // Binds cipher and key without an IV, which the loop supplies.
    if (cipher == nullptr || ctx == nullptr || EVP_EncryptInit_ex(ctx, cipher, nullptr, key.data(), nullptr) != 1) {
        state.SkipWithError("EVP set-up failed");
    } else {
        for (auto _ : state) {
            int n = 0, last = 0;
            // Null cipher and key keep those already set, so just the IV is loaded and the key
            // schedule is not repeated.
            EVP_EncryptInit_ex(ctx, nullptr, nullptr, nullptr, iv.data());
            EVP_EncryptUpdate(ctx, ct.data(), &n, pt.data(), static_cast<int>(kMessageOctets));
            EVP_EncryptFinal_ex(ctx, ct.data() + n, &last);
            // The tag can be read only once EncryptFinal has completed it.
            EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, tag);
            benchmark::DoNotOptimize(tag);
        }
        state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kMessageOctets);
    }
    // Both calls accept null, so the failure branch shares this clean-up.
    EVP_CIPHER_CTX_free(ctx);
    EVP_CIPHER_free(cipher);
}

void oursAes128(benchmark::State &state) { ours(state, 16); }
void oursAes256(benchmark::State &state) { ours(state, 32); }
void opensslAes128(benchmark::State &state) { openssl(state, 16); }
void opensslAes256(benchmark::State &state) { openssl(state, 32); }

}  // namespace

BENCHMARK(oursAes128)->Name("Ours/AES-128-GCM/16KiB");
BENCHMARK(opensslAes128)->Name("OpenSSL/AES-128-GCM/16KiB");
BENCHMARK(oursAes256)->Name("Ours/AES-256-GCM/16KiB");
BENCHMARK(opensslAes256)->Name("OpenSSL/AES-256-GCM/16KiB");
