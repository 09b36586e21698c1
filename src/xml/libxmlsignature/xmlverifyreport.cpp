/*
 * Writes a failed verification step to the engine's processing report and can raise the matching
 * exception.
 */
#include "src/xml/libxmlsignature/xmlverifyreport.h"

#include "src/base/orvexception.h"
#include "src/core/reportentrytag.h"
#include "src/core/reportstream.h"
#include "src/engine/orvctx.h"

namespace {
constexpr char kVerificationError[] = "Błąd podczas weryfikacji podpisu: ";
}  // namespace

void reportVerificationError(ORVctx *engine, const std::string &text) {
    if (engine) engine->report.entry(ReportEntryTag::error()) << std::string(kVerificationError) + text;
}

void failVerification(ORVctx *engine, const std::string &text, int code) {
    // The entry must precede the throw; with a null engine only the exception remains.
    reportVerificationError(engine, text);
    throw OrvApiException(code);
}
