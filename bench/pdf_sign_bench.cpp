// A PAdES signature of a 256 MiB PDF (one page whose content stream holds
// the bulk) through the engine's file path (orvProtectPdfFile over a
// PKCS#12 key file, SHA-256, no timestamp), beside the floor it is held to:
// our copy of the file with our SHA-256 of it, read in 1 MiB blocks, also
// with the output synced as the engine syncs what it writes. The
// signature's time is also given as a multiple of the copy's
// ("of_copy_sha256", goal at most 1.3; "of_copy_sha256_fsync" against the
// synced copy), each run's resident-memory peak as "peak_rss_MiB" and what
// the run added to the process's own as "peak_growth_MiB" (goal below
// 64 MiB; the peak is reset before the run where /proc/self/clear_refs
// allows it). The same rows at 2047 MiB, the largest the PDF model's
// 32-bit offsets admit with room for the update, show that the memory does
// not grow with the file. Every row runs three times (the median is
// reported), as the kernel's page-cache work on such files varies from run
// to run; the floor of a ratio is the fastest copy of its row.

#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

#include <benchmark/benchmark.h>

#include "lahash/lasha2fam.h"
#include "pdf_workspace.h"
#include "signing_bench.h"
#include "src/base/api/orvmsgflags.h"

namespace {

using namespace signbench;

constexpr std::int64_t kContentOctets = 256 * kBlock;
constexpr std::int64_t kLargeContentOctets = 2047 * kBlock;

using Workspace = PdfWorkspace;

Workspace &workspace() {
    static Workspace made(kContentOctets);
    return made;
}

Workspace &largeWorkspace() {
    static Workspace made(kLargeContentOctets);
    return made;
}

void finishRun(benchmark::State &state, const Workspace &w, const MemoryPeak &peak) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * w.octets);
    peak.report(state);
}

// Copies the input to the output in 1 MiB blocks, digesting what it copies;
// with `synced` the output reaches the disk before it is closed.
bool copyWithSha256(const Workspace &w, LaSha256 &hash, bool synced) {
    const int in = ::open(w.input.c_str(), O_RDONLY);
    const int out = ::open(w.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    bool ok = in >= 0 && out >= 0;
    std::vector<unsigned char> block(kBlock);
    hash.init();
    ssize_t n = 0;
    while (ok && (n = ::read(in, block.data(), block.size())) > 0) {
        hash.step(block.data(), static_cast<unsigned int>(n));
        ok = ::write(out, block.data(), static_cast<std::size_t>(n)) == n;
    }
    hash.finish();
    if (synced && out >= 0) ok = ::fsync(out) == 0 && ok;
    if (in >= 0) ::close(in);
    if (out >= 0) ok = ::close(out) == 0 && ok;
    return ok && n == 0;
}

// The workspaces are made on a row's first run, not when the rows are listed.
using MadeWorkspace = Workspace &(*)();

// Each iteration writes a new output: the last one is removed untimed, so
// that no iteration pays for the kernel dropping its pages.
void removeOutput(benchmark::State &state, const Workspace &w) {
    state.PauseTiming();
    std::error_code ignored;
    fs::remove(w.output, ignored);
    state.ResumeTiming();
}

void copyAndSha256(benchmark::State &state, MadeWorkspace made, bool synced) {
    Workspace &w = made();
    const MemoryPeak peak;
    LaSha256 hash;
    double timed = 0;
    for (auto _ : state) {
        removeOutput(state, w);
        const auto started = Clock::now();
        if (!copyWithSha256(w, hash, synced)) {
            state.SkipWithError("copy");
            return;
        }
        timed += secondsSince(started);
        benchmark::DoNotOptimize(hash.getHashPtr());
    }
    // The floor is the fastest run of the row.
    double &floor = synced ? w.syncedCopySeconds : w.copySeconds;
    const double seconds = timed / static_cast<double>(state.iterations());
    if (floor == 0 || seconds < floor) floor = seconds;
    finishRun(state, w, peak);
}

void padesSign(benchmark::State &state, MadeWorkspace made) {
    Workspace &w = made();
    Signer signer(w.folder.keyFile, "padesbench");
    const MemoryPeak peak;
    double timed = 0;
    for (auto _ : state) {
        removeOutput(state, w);
        const auto started = Clock::now();
        const int result = orvProtectPdfFile(signer.ctx, nullptr, w.input.c_str(), w.output.c_str(), MSG_SIGN, nullptr);
        if (result != ORV_OK) {
            state.SkipWithError(("orvProtectPdfFile: " + std::to_string(result)).c_str());
            return;
        }
        timed += secondsSince(started);
    }
    const double seconds = timed / static_cast<double>(state.iterations());
    finishRun(state, w, peak);
    if (w.copySeconds > 0) state.counters["of_copy_sha256"] = benchmark::Counter(seconds / w.copySeconds);
    if (w.syncedCopySeconds > 0)
        state.counters["of_copy_sha256_fsync"] = benchmark::Counter(seconds / w.syncedCopySeconds);
}

}  // namespace

BENCHMARK_CAPTURE(copyAndSha256, plain, &workspace, false)
    ->Name("Ours/PDF-copy+SHA-256-256MiB")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)
    ->Repetitions(3);
BENCHMARK_CAPTURE(copyAndSha256, synced, &workspace, true)
    ->Name("Ours/PDF-copy+SHA-256+fsync-256MiB")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)
    ->Repetitions(3);
BENCHMARK_CAPTURE(padesSign, regular, &workspace)
    ->Name("Ours/PAdES-256MiB/sign")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)
    ->Repetitions(3);
BENCHMARK_CAPTURE(copyAndSha256, largePlain, &largeWorkspace, false)
    ->Name("Ours/PDF-copy+SHA-256-2047MiB")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)
    ->Repetitions(3);
BENCHMARK_CAPTURE(copyAndSha256, largeSynced, &largeWorkspace, true)
    ->Name("Ours/PDF-copy+SHA-256+fsync-2047MiB")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)
    ->Repetitions(3);
BENCHMARK_CAPTURE(padesSign, large, &largeWorkspace)
    ->Name("Ours/PAdES-2047MiB/sign")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)
    ->Repetitions(3);
