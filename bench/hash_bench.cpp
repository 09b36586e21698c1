// One-call digests of a 16 KiB message (and of 1 MiB for SHA-256 and
// SHA-512): our hash objects against EVP_Digest with a digest fetched once
// beforehand.

#include <cstdint>
#include <type_traits>
#include <vector>

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include "lahash/lasha1.h"
#include "lahash/lasha2fam.h"
#include "routines.h"

namespace {

// Measures digest throughput at two message lengths, with ours templated on hash class and length
// and openssl taking them as arguments. Both read the same pattern through message(), copied
// before timing starts. One hash object or one fetched digest serves the whole loop, so a pass is
// a complete digest and nothing else.
constexpr std::size_t kMessageOctets = 16 * 1024, kLongOctets = 1024 * 1024;

// The first `octets` (at most kLongOctets) of one pattern.
std::vector<LaOctet> message(std::size_t octets) {
    // Built on the first call and kept, so later calls just copy a prefix of it.
    static const std::vector<LaOctet> m = [] {
        std::vector<LaOctet> v(kLongOctets);
        // The value wraps modulo 256: 7, 138, 13 and so on.
        for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<LaOctet>(i * 131 + 7);
        return v;
    }();
    return {m.begin(), m.begin() + static_cast<std::ptrdiff_t>(octets)};
}

// The label falls through to shaExt() for a class that is neither LaSha512 nor LaSha256, which
// here means LaSha1. A further hash class would inherit that label.
template <class Hash, std::size_t Octets = kMessageOctets>
void ours(benchmark::State &state) {
    state.SetLabel(std::is_same_v<Hash, LaSha512>   ? benchroutines::sha512()
                   : std::is_same_v<Hash, LaSha256> ? benchroutines::sha256()
                                                    : benchroutines::shaExt());
    const std::vector<LaOctet> m = message(Octets);
    Hash h;
    for (auto _ : state) {
        h.hash(m.data(), static_cast<unsigned int>(m.size()));
        benchmark::DoNotOptimize(h.getHashPtr());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Octets));
}

void openssl(benchmark::State &state, const char *name, std::size_t octets = kMessageOctets) {
    // Fetching up front keeps the algorithm lookup out of the loop; md must then be freed by this
    // function.
    EVP_MD *md = EVP_MD_fetch(nullptr, name, nullptr);
    if (md == nullptr) {
        state.SkipWithError("EVP_MD_fetch failed");
        return;
    }
    const std::vector<LaOctet> m = message(octets);
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int outLength = 0;
    for (auto _ : state) {
        EVP_Digest(m.data(), m.size(), out, &outLength, md, nullptr);
        benchmark::DoNotOptimize(out);
    }
    EVP_MD_free(md);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * octets));
}

// These wrappers bind name and length, since BENCHMARK registers a function that takes just the
// state.
void opensslSha1(benchmark::State &state) { openssl(state, "SHA1"); }
void opensslSha256(benchmark::State &state) { openssl(state, "SHA256"); }
void opensslSha512(benchmark::State &state) { openssl(state, "SHA512"); }
void opensslSha256Long(benchmark::State &state) { openssl(state, "SHA256", kLongOctets); }
void opensslSha512Long(benchmark::State &state) { openssl(state, "SHA512", kLongOctets); }

}  // namespace

BENCHMARK(ours<LaSha1>)->Name("Ours/SHA-1/16KiB");
BENCHMARK(opensslSha1)->Name("OpenSSL/SHA-1/16KiB");
BENCHMARK(ours<LaSha256>)->Name("Ours/SHA-256/16KiB");
BENCHMARK(opensslSha256)->Name("OpenSSL/SHA-256/16KiB");
BENCHMARK(ours<LaSha512>)->Name("Ours/SHA-512/16KiB");
BENCHMARK(opensslSha512)->Name("OpenSSL/SHA-512/16KiB");
// The longer message shrinks the share of fixed costs: SHA-256 pads 256 data blocks with one more
// at 16 KiB, but 16384 with one more at 1 MiB.
BENCHMARK(ours<LaSha256, kLongOctets>)->Name("Ours/SHA-256/1MiB");
BENCHMARK(opensslSha256Long)->Name("OpenSSL/SHA-256/1MiB");
BENCHMARK(ours<LaSha512, kLongOctets>)->Name("Ours/SHA-512/1MiB");
BENCHMARK(opensslSha512Long)->Name("OpenSSL/SHA-512/1MiB");
