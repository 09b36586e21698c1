// One-call SHA3-256 of a 16 KiB message: our sponge against EVP_Digest with
// the digest fetched once beforehand.

#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include "lahash/lasha3.h"
#include "routines.h"

namespace {

constexpr std::size_t kMessageOctets = 16 * 1024;

std::vector<LaOctet> message() {
    std::vector<LaOctet> v(kMessageOctets);
    // Since 131 is odd, the octets run through all 256 values before the pattern repeats: 7, 138,
    // then 269 - 256 = 13. Both rows therefore hash the same varied input.
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<LaOctet>(i * 131 + 7);
    return v;
}

void oursSha3_256(benchmark::State &state) {
    state.SetLabel(benchroutines::keccak());
    const std::vector<LaOctet> m = message();
    // Built once outside the loop, so the timing covers hashing and not construction.
    LaSha3 h(256);
    for (auto _ : state) {
        h.hash(m.data(), static_cast<unsigned int>(m.size()));
        benchmark::DoNotOptimize(h.getHashPtr());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kMessageOctets);
}

void opensslSha3_256(benchmark::State &state) {
    // The fetched digest is a counted reference, so it stays valid through the loop and is given
    // back by EVP_MD_free below.
    EVP_MD *md = EVP_MD_fetch(nullptr, "SHA3-256", nullptr);
    if (md == nullptr) {
        state.SkipWithError("EVP_MD_fetch failed");
        return;
    }
    const std::vector<LaOctet> m = message();
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int outLength = 0;
    for (auto _ : state) {
        // EVP_Digest sets up and drops its own digest context in each call, and that cost is part
        // of the measured time.
        EVP_Digest(m.data(), m.size(), out, &outLength, md, nullptr);
        benchmark::DoNotOptimize(out);
    }
    EVP_MD_free(md);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kMessageOctets);
}

}  // namespace

BENCHMARK(oursSha3_256)->Name("Ours/SHA3-256/16KiB");
BENCHMARK(opensslSha3_256)->Name("OpenSSL/SHA3-256/16KiB");
