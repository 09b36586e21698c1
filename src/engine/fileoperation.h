#pragma once

// The frame of an API call that reads one file and writes another: the
// report root (with the profile in use where the call names it), the input
// and the output that removes itself unless the call commits it, and the
// result rules after the core.

#include <cstdint>

#include "libutils/src/file.h"
#include "src/base/safefile.h"
#include "src/core/reportdocument.h"

struct ORVctx;

// The report entry "UżytyProfil" with the name of the context's profile.
void writeUsedProfile(ORVctx *context);

// Starts a file operation on a checked context: brings in what the
// background downloads fetched, clears the warnings and empties the report.
void beginFileOperation(ORVctx *context);

// The API result of a core `result` up to 10: 10 when warnings were
// recorded, else 0; with `keepLow`, a result from 1 to 10 is returned as it is.
int successResult(const ORVctx *context, int result, bool keepLow);

// The context's input base name, the part of `path` after its last '/'
// (none when the path has no '/'), for the life of the object.
class InputBaseName {
public:
    InputBaseName(ORVctx *context, const char *path);
    ~InputBaseName();
    InputBaseName(const InputBaseName &) = delete;
    InputBaseName &operator=(const InputBaseName &) = delete;

private:
    ORVctx *context_;
};

class FileOperation {
public:
    // Opens the report root `caption` on the context's report and, with
    // `usedProfile`, writes the entry "UżytyProfil"; the root closes with the object.
    FileOperation(ORVctx *context, const char *caption, bool usedProfile = true);
    FileOperation(const FileOperation &) = delete;
    FileOperation &operator=(const FileOperation &) = delete;

    // The input for reading, the output (none when `output` is null) opened
    // with `outputMode` and removed by `removal` (a SafeFile mode) until
    // committed: 0, or EORV_OP_INFILE, EORV_OP_OUTFILE with an error entry
    // naming the path.
    int open(const char *input, const char *output, std::int32_t removal, const char *outputMode = "wb+");
    // The output alone, as open() opens it, for a call that opens a second
    // input in between.
    int openOutput(const char *output, std::int32_t removal, const char *outputMode);
    // Moves the output into place: false when that fails (the output is
    // then removed).
    bool commit() { return output_.commit(); }

    // After the core: closes both files and, when the core's `result` is at
    // most 10, stores the certificates and revocation data the call fetched
    // and moves the output into place. 0, or the failure of closing or
    // moving the output (EORV_WR_OUTFILE) or of storing; the output is then
    // removed and whatever stood at its path is left as it was.
    int finish(int result);

    File &input() { return input_; }
    SafeFile &output() { return output_; }

private:
    ORVctx *context_;
    ReportDocument root_;
    File input_;
    SafeFile output_;
    bool outputOpened_ = false;
};

// Opens `path` into `file` for reading: 0, or EORV_OP_INFILE with the error
// entry naming the path.
int openInputFile(ORVctx *context, File &file, const char *path);
