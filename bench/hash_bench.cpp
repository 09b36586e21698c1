// One-call digests of a 16 KiB message: our hash objects against
// EVP_Digest with a digest fetched once beforehand.

#include <cstdint>
#include <type_traits>
#include <vector>

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include "lahash/lasha1.h"
#include "lahash/lasha2fam.h"
#include "routines.h"

namespace {

constexpr std::size_t kMessageOctets = 16 * 1024;

const std::vector<LaOctet> &message() {
    static const std::vector<LaOctet> m = [] {
        std::vector<LaOctet> v(kMessageOctets);
        for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<LaOctet>(i * 131 + 7);
        return v;
    }();
    return m;
}

template <class Hash>
void ours(benchmark::State &state) {
    state.SetLabel(std::is_same_v<Hash, LaSha512>   ? benchroutines::sha512()
                   : std::is_same_v<Hash, LaSha256> ? benchroutines::sha256()
                                                    : benchroutines::shaExt());
    const std::vector<LaOctet> &m = message();
    Hash h;
    for (auto _ : state) {
        h.hash(m.data(), static_cast<unsigned int>(m.size()));
        benchmark::DoNotOptimize(h.getHashPtr());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kMessageOctets);
}

void openssl(benchmark::State &state, const char *name) {
    EVP_MD *md = EVP_MD_fetch(nullptr, name, nullptr);
    if (md == nullptr) {
        state.SkipWithError("EVP_MD_fetch failed");
        return;
    }
    const std::vector<LaOctet> &m = message();
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int outLength = 0;
    for (auto _ : state) {
        EVP_Digest(m.data(), m.size(), out, &outLength, md, nullptr);
        benchmark::DoNotOptimize(out);
    }
    EVP_MD_free(md);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kMessageOctets);
}

void opensslSha1(benchmark::State &state) { openssl(state, "SHA1"); }
void opensslSha256(benchmark::State &state) { openssl(state, "SHA256"); }
void opensslSha512(benchmark::State &state) { openssl(state, "SHA512"); }

}  // namespace

BENCHMARK(ours<LaSha1>)->Name("Ours/SHA-1/16KiB");
BENCHMARK(opensslSha1)->Name("OpenSSL/SHA-1/16KiB");
BENCHMARK(ours<LaSha256>)->Name("Ours/SHA-256/16KiB");
BENCHMARK(opensslSha256)->Name("OpenSSL/SHA-256/16KiB");
BENCHMARK(ours<LaSha512>)->Name("Ours/SHA-512/16KiB");
BENCHMARK(opensslSha512)->Name("OpenSSL/SHA-512/16KiB");
