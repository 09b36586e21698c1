/*
 * Frames a call that reads one file and writes another. The context is prepared first, a
 * FileOperation then opens the report root and the files, and after the core finish() closes them,
 * stores the fetched data and commits the output. successResult() then reduces the core's result
 * to the one the API returns.
 */
#include "src/engine/fileoperation.h"

#include <cstring>
#include <string>

#include "src/base/orvresultcodes.h"
#include "src/core/reportentrytag.h"
#include "src/core/reportstream.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/net_threads.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"

void writeUsedProfile(ORVctx *context) {
    const OrvProfile *profile = context->cfgManager.currentProfile();
    context->report.entry(ReportEntryTag("UżytyProfil")) << (profile ? profile->name : std::string());
}

void beginFileOperation(ORVctx *context) {
    importDownloadedCache(context->dbManager);
    context->resetCallState();
}

int successResult(const ORVctx *context, int result, bool keepLow) {
    // A core result of 4 stays 4 with `keepLow`, even when warnings were recorded; without it, 4
    // becomes 10 or 0.
    if (keepLow && result != ORV_OK) return result;
    return context->warnings ? WORV_GENERIC_WARNING : ORV_OK;
}

InputBaseName::InputBaseName(ORVctx *context, const char *path) : context_(context) {
    const char *slash = std::strrchr(path, '/');
    context_->currentFileName = slash ? slash + 1 : nullptr;
}

// Sets null, not the earlier name, so a nested object would leave the outer one without its name.
InputBaseName::~InputBaseName() { context_->currentFileName = nullptr; }

FileOperation::FileOperation(ORVctx *context, const char *caption, bool usedProfile)
    : context_(context), root_(&context->report, caption) {
    if (usedProfile) writeUsedProfile(context);
}

int openInputFile(ORVctx *context, File &file, const char *path) {
    if (file.Open(path, "rb") == 0) return ORV_OK;
    context->report.entry(ReportEntryTag::error()) << std::string("Nie można otworzyć pliku do odczytu: ") + path;
    return EORV_OP_INFILE;
}

int FileOperation::open(const char *input, const char *output, std::int32_t removal, const char *outputMode) {
    // The input comes first: when it cannot be opened, the output path is not touched.
    if (const int opened = openInputFile(context_, input_, input)) return opened;
    if (!output) return ORV_OK;
    return openOutput(output, removal, outputMode);
}

int FileOperation::openOutput(const char *output, std::int32_t removal, const char *outputMode) {
    output_.removalMode = removal;
    outputOpened_ = output_.open(output, outputMode);
    if (!outputOpened_) {
        context_->report.entry(ReportEntryTag::error()) << std::string("Nie można otworzyć pliku do zapisu; ") + output;
        return EORV_OP_OUTFILE;
    }
    return ORV_OK;
}

int FileOperation::finish(int result) {
    input_.Close();
    const bool closed = !outputOpened_ || output_.close();
    // The caller already holds the core's error; returning before the commit leaves the output to
    // be removed.
    if (result > WORV_GENERIC_WARNING) return ORV_OK;
    if (!closed) return EORV_WR_OUTFILE;
    // Storing precedes the commit, so a failure here keeps the old file in place; codes up to 10
    // do not stop the commit.
    if (const int stored = context_->storeFetchedCertsAndCrls(); stored > WORV_GENERIC_WARNING) return stored;
    if (outputOpened_ && !output_.commit()) return EORV_WR_OUTFILE;
    return ORV_OK;
}
