// A PAdES signature of a 256 MiB PDF (one page whose content stream holds
// the bulk) through the engine's file path (orvProtectPdfFile over a
// PKCS#12 key file, SHA-256, no timestamp), beside the floor it is held to:
// our copy of the file with our SHA-256 of it, read in 1 MiB blocks. The
// signature's time is also given as a multiple of that copy's
// ("of_copy_sha256", goal at most 1.5) and each run's peak resident memory
// as "peak_rss_MiB" (goal below 64 MiB above the process's own; the peak is
// reset before the run where /proc/self/clear_refs allows it).

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "lahash/lasha2fam.h"
#include "signing_bench.h"
#include "src/api/orvmsgflags.h"

namespace {

using namespace signbench;

constexpr std::int64_t kContentOctets = 256 * kBlock;

std::string objectAt(std::vector<std::size_t> &offsets, std::size_t at, int number, const std::string &body) {
    offsets.push_back(at);
    return std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
}

// The run's folder and the PDF: catalog, page tree, page, and the content
// stream of 256 MiB, with a classic table.
struct Workspace {
    Workspace() {
        std::vector<std::size_t> offsets;
        std::string head = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
        head += objectAt(offsets, head.size(), 1, "<</Type/Catalog/Pages 2 0 R>>");
        head += objectAt(offsets, head.size(), 2, "<</Type/Pages/Kids[3 0 R]/Count 1>>");
        head += objectAt(offsets, head.size(), 3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 595 842]/Contents 4 0 R>>");
        offsets.push_back(head.size());
        head += "4 0 obj\n<</Length " + std::to_string(kContentOctets) + ">>\nstream\n";
        const std::size_t tableAt = head.size() + static_cast<std::size_t>(kContentOctets) + 18;
        std::string tail = "\nendstream\nendobj\nxref\n0 5\n0000000000 65535 f \n";
        for (std::size_t offset : offsets) {
            char row[24];
            std::snprintf(row, sizeof row, "%010zu 00000 n \n", offset);
            tail += row;
        }
        tail += "trailer\n<</Size 5/Root 1 0 R>>\nstartxref\n" + std::to_string(tableAt) + "\n%%EOF\n";
        writeLargeFile(input, kContentOctets, head, tail);
        octets = static_cast<std::int64_t>(fs::file_size(input));
    }
    BenchFolder folder{"pades"};
    fs::path input = folder.dir / "input.pdf";
    fs::path output = folder.dir / "signed.pdf";
    std::int64_t octets = 0;
};

Workspace &workspace() {
    static Workspace made;
    return made;
}

double copySeconds = 0;  // per iteration, of the last copy run

void finishRun(benchmark::State &state, bool peakReset) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * workspace().octets);
    state.counters["peak_rss_MiB"] = benchmark::Counter(peakRssMiB());
    state.SetLabel(peakReset ? "" : "peak of the process");
}

// Copies the input to the output in 1 MiB blocks, digesting what it copies.
bool copyWithSha256(LaSha256 &hash) {
    const int in = ::open(workspace().input.c_str(), O_RDONLY);
    const int out = ::open(workspace().output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    bool ok = in >= 0 && out >= 0;
    std::vector<unsigned char> block(kBlock);
    hash.init();
    ssize_t n = 0;
    while (ok && (n = ::read(in, block.data(), block.size())) > 0) {
        hash.step(block.data(), static_cast<unsigned int>(n));
        ok = ::write(out, block.data(), static_cast<std::size_t>(n)) == n;
    }
    hash.finish();
    if (in >= 0) ::close(in);
    if (out >= 0) ok = ::close(out) == 0 && ok;
    return ok && n == 0;
}

void copyAndSha256(benchmark::State &state) {
    workspace();
    const bool reset = resetPeakRss();
    LaSha256 hash;
    const auto started = Clock::now();
    for (auto _ : state) {
        if (!copyWithSha256(hash)) {
            state.SkipWithError("copy");
            return;
        }
        benchmark::DoNotOptimize(hash.getHashPtr());
    }
    copySeconds = secondsSince(started) / static_cast<double>(state.iterations());
    finishRun(state, reset);
}

void padesSign(benchmark::State &state) {
    Workspace &w = workspace();
    Signer signer(w.folder.keyFile, "padesbench");
    const bool reset = resetPeakRss();
    const auto started = Clock::now();
    for (auto _ : state) {
        const int result = orvProtectPdfFile(signer.ctx, nullptr, w.input.c_str(), w.output.c_str(), MSG_SIGN, nullptr);
        if (result != ORV_OK) {
            state.SkipWithError(("orvProtectPdfFile: " + std::to_string(result)).c_str());
            return;
        }
    }
    const double seconds = secondsSince(started) / static_cast<double>(state.iterations());
    finishRun(state, reset);
    if (copySeconds > 0) state.counters["of_copy_sha256"] = benchmark::Counter(seconds / copySeconds);
}

}  // namespace

BENCHMARK(copyAndSha256)->Name("Ours/PDF-copy+SHA-256-256MiB")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(padesSign)->Name("Ours/PAdES-256MiB/sign")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
