// A detached CAdES signature of a 1 GiB file through the engine's file path
// (orvDetachedSignMessageFile over a PKCS#12 key file, SHA-256), beside our
// SHA-256 and OpenSSL's SHA-256 of the same file read in 1 MiB blocks, and
// of a 2 GiB file to show that the memory does not grow with the file. The
// signature's rate is also given as a share of ours ("of_our_sha256"), and
// each run's resident-memory peak as "peak_rss_MiB" with what the run added
// to the process's own as "peak_growth_MiB" (getrusage, the peak reset
// before the run where /proc/self/clear_refs allows it).

#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include "lahash/lasha2fam.h"
#include "routines.h"
#include "signing_bench.h"

namespace {

using namespace signbench;

constexpr std::int64_t kFileOctets = 1024 * kBlock;
constexpr std::int64_t kLargeFileOctets = 2 * kFileOctets;

// The run's folder and an input of repeated random 1 MiB blocks.
struct Workspace {
    explicit Workspace(std::int64_t size) : octets(size) { writeLargeFile(input, octets); }
    BenchFolder folder{"cades"};
    fs::path input = folder.dir / "input.bin";
    fs::path signature = folder.dir / "input.p7s";
    std::int64_t octets;
};

// The 1 GiB input of the hash rows and the first signature row.
Workspace &workspace() {
    static Workspace made(kFileOctets);
    return made;
}

// Digests the input in 1 MiB reads with `update`; false on a read error.
template <class Update>
bool digestInput(Update update) {
    const int fd = ::open(workspace().input.c_str(), O_RDONLY);
    if (fd < 0) return false;
    std::vector<unsigned char> block(kBlock);
    ssize_t n;
    while ((n = ::read(fd, block.data(), block.size())) > 0) update(block.data(), static_cast<std::size_t>(n));
    ::close(fd);
    return n == 0;
}

double ourSha256Rate = 0;  // octets/s of the last Ours/SHA-256 run

// The octets per second of `octets` per iteration since `started`, by the wall clock.
double octetsPerSecond(const benchmark::State &state, std::int64_t octets, Clock::time_point started) {
    const double seconds = secondsSince(started);
    return seconds > 0 ? static_cast<double>(octets) * static_cast<double>(state.iterations()) / seconds : 0;
}

void finishRun(benchmark::State &state, std::int64_t octets, const MemoryPeak &peak, const std::string &label = "") {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * octets);
    peak.report(state, label);
}

void ourSha256(benchmark::State &state) {
    workspace();
    const MemoryPeak peak;
    LaSha256 hash;
    const auto started = Clock::now();
    for (auto _ : state) {
        hash.init();
        if (!digestInput([&](const unsigned char *data, std::size_t octets) {
                hash.step(data, static_cast<unsigned int>(octets));
            })) {
            state.SkipWithError("read");
            return;
        }
        hash.finish();
        benchmark::DoNotOptimize(hash.getHashPtr());
    }
    ourSha256Rate = octetsPerSecond(state, kFileOctets, started);
    finishRun(state, kFileOctets, peak, benchroutines::sha256());
}

void opensslSha256(benchmark::State &state) {
    workspace();
    const MemoryPeak peak;
    EVP_MD *md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int outLength = 0;
    for (auto _ : state) {
        EVP_DigestInit_ex(ctx, md, nullptr);
        if (!digestInput([&](const unsigned char *data, std::size_t octets) { EVP_DigestUpdate(ctx, data, octets); })) {
            state.SkipWithError("read");
            break;
        }
        EVP_DigestFinal_ex(ctx, out, &outLength);
        benchmark::DoNotOptimize(out);
    }
    EVP_MD_CTX_free(ctx);
    EVP_MD_free(md);
    finishRun(state, kFileOctets, peak);
}

void cadesDetached(benchmark::State &state, Workspace &w) {
    Signer signer(w.folder.keyFile, "cadesbench");
    const MemoryPeak peak;
    const auto started = Clock::now();
    for (auto _ : state) {
        const int result = orvDetachedSignMessageFile(signer.ctx, w.input.c_str(), w.signature.c_str(), 0);
        if (result != ORV_OK) {
            state.SkipWithError(("orvDetachedSignMessageFile: " + std::to_string(result)).c_str());
            return;
        }
    }
    const double rate = octetsPerSecond(state, w.octets, started);
    finishRun(state, w.octets, peak);
    if (ourSha256Rate > 0) state.counters["of_our_sha256"] = benchmark::Counter(rate / ourSha256Rate);
}

void cadesDetached1GiB(benchmark::State &state) { cadesDetached(state, workspace()); }

void cadesDetached2GiB(benchmark::State &state) {
    static Workspace large(kLargeFileOctets);
    cadesDetached(state, large);
}

}  // namespace

BENCHMARK(ourSha256)->Name("Ours/SHA-256-file-1GiB")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(opensslSha256)->Name("OpenSSL/SHA-256-file-1GiB")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(cadesDetached1GiB)->Name("Ours/CAdES-detached-1GiB/sign")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(cadesDetached2GiB)->Name("Ours/CAdES-detached-2GiB/sign")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
