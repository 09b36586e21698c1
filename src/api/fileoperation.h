#pragma once

// The frame of an API call that reads one file and writes another: the
// report root with the profile in use, the input and the output that removes
// itself unless the call commits it.

#include <cstdint>

#include "libutils/src/file.h"
#include "src/src/reportdocument.h"
#include "src/src/safefile.h"

struct ORVctx;

// The report entry "UżytyProfil" with the name of the context's profile.
void writeUsedProfile(ORVctx *context);

class FileOperation {
public:
    // Opens the report root `caption` on the context's report and writes the
    // entry "UżytyProfil" with the profile's name; the root closes with the object.
    FileOperation(ORVctx *context, const char *caption);
    FileOperation(const FileOperation &) = delete;
    FileOperation &operator=(const FileOperation &) = delete;

    // The input for reading, the output for writing with `removal` (a
    // SafeFile mode) until committed: 0, EORV_OP_INFILE, EORV_OP_OUTFILE.
    int open(const char *input, const char *output, std::int32_t removal);
    // Keeps the output.
    void commit() { output_.removalMode = SafeFile::kKeep; }

    File &input() { return input_; }
    SafeFile &output() { return output_; }

private:
    ReportDocument root_;
    File input_;
    SafeFile output_;
};
