// The verification of a PAdES signature on a 256 MiB PDF: ours through the
// engine's file path (orvUnprotectMessageFile, one API call in this process:
// the suite has no verifying program yet, so the label says "API call")
// beside poppler's pdfsig timed as the whole process it is. The document is
// signed once per run by orvProtectPdfFile over the bench key file.

#include <spawn.h>
#include <sys/wait.h>

#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

#include "pdf_workspace.h"
#include "signing_bench.h"
#include "src/base/api/orvmsgflags.h"
#include "src/engine/siginfo.h"
#include "src/validation/verdictstatus.h"

extern char **environ;

namespace {

using namespace signbench;

constexpr std::int64_t kContentOctets = 256 * kBlock;

// The signed document and a context that verifies it.
struct Signed {
    Signed() : signer(workspace.folder.keyFile, "padesverifybench") {
        check(orvProtectPdfFile(signer.ctx, nullptr, workspace.input.c_str(), workspace.output.c_str(), MSG_SIGN,
                                nullptr) == ORV_OK,
              "orvProtectPdfFile");
    }
    PdfWorkspace workspace{kContentOctets};
    Signer signer;
};

Signed &signedDocument() {
    static Signed made;
    return made;
}

void finishRun(benchmark::State &state, const std::string &label) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * signedDocument().workspace.octets);
    state.SetLabel(label);
}

void oursVerify(benchmark::State &state) {
    Signed &document = signedDocument();
    for (auto _ : state) {
        MsgInfo *list = nullptr;
        const int result = orvUnprotectMessageFile(document.signer.ctx, document.workspace.output.c_str(), nullptr,
                                                   &list);
        // One signature whose value and digest held (3: its path not fully checked, 4: valid).
        const bool oneSignature = list && list->GetCount() == 1 && list->GetHead()->status >= SGN_PART_OK;
        if (list) orvDeleteObject(list);
        if (result > WORV_GENERIC_WARNING || !oneSignature) {
            state.SkipWithError(("orvUnprotectMessageFile: " + std::to_string(result)).c_str());
            return;
        }
    }
    finishRun(state, "API call");
}

// pdfsig on the document, its output discarded: its exit status.
int runPdfsig(const std::string &path) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string program = "pdfsig";
    std::string file = path;
    char *argv[] = {program.data(), file.data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "pdfsig", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

void pdfsigVerify(benchmark::State &state) {
    const std::string path = signedDocument().workspace.output.string();
    for (auto _ : state) {
        if (runPdfsig(path) != 0) {
            state.SkipWithError("pdfsig");
            return;
        }
    }
    finishRun(state, "pdfsig process");
}

}  // namespace

BENCHMARK(oursVerify)->Name("Ours/PAdES-256MiB/verify")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(pdfsigVerify)->Name("Poppler/PAdES-256MiB/verify")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
