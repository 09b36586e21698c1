// ML-DSA-65 verification through LaML_DSAPublicKey. OpenSSL 3.0 has no
// ML-DSA, so there is no OpenSSL row to pair with.
//
// Without a signer, the signature is built to pass every check before the
// final comparison of the commitment hash (z = 0, no hints, an arbitrary
// c~): each call does the whole work of a valid verification and then
// reports false.

#include <cstdint>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "laasym/lamldsa.h"
#include "routines.h"

namespace {

void BM_Ours_MlDsa65_Verify(benchmark::State &state) {
    state.SetLabel("portable");
    constexpr int level = 3;
    std::mt19937 rng(65);
    auto randomOctets = [&rng](std::size_t n) {
        std::vector<LaOctet> out(n);
        for (LaOctet &o : out) o = static_cast<LaOctet>(rng());
        return out;
    };
    const std::vector<LaOctet> publicKey = randomOctets(static_cast<std::size_t>(LaML_DSAPrivateKey::getPublicKeyBytes(level)));
    const std::vector<LaOctet> message = randomOctets(32);

    // c~ (48 octets), five polynomials of z with every 20-bit coefficient
    // gamma1 - 0, then 55 + 6 zero hint octets.
    std::vector<LaOctet> signature = randomOctets(48);
    const LaOctet zeroPair[5] = {0x00, 0x00, 0x08, 0x00, 0x80};
    for (int i = 0; i < 5 * 256 / 2; ++i) signature.insert(signature.end(), zeroPair, zeroPair + 5);
    signature.resize(static_cast<std::size_t>(LaML_DSAPrivateKey::getSignatureBytes(level)), 0);

    LaML_DSAPublicKey key;
    key.setKey(publicKey.data(), publicKey.size());
    for (auto _ : state) benchmark::DoNotOptimize(key.verify(message, signature, {}));
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_Ours_MlDsa65_Verify)->Name("Ours/ML-DSA-65/verify");

}  // namespace
