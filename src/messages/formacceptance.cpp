/*
 * Decides from a signer's verdict whether the signature may be extended, and reports why when it
 * may not. verdictAllowsForms is the test and reportFormRefusal writes the entries for a verdict
 * that did not pass, so it expects a status other than SGN_OK.
 */
#include "src/messages/formacceptance.h"

#include <string>

#include "libutils/src/vidid.h"
#include "src/base/orvresultcodes.h"
#include "src/core/reportentrytag.h"
#include "src/core/reportstream.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/orvapi_engine.h"
#include "src/engine/orvctx.h"
#include "src/engine/siginfo.h"
#include "src/messages/signatureverifier.h"

namespace {
constexpr const char *kVididUnit = "src/api/smimectx";
}  // namespace

bool verdictAllowsForms(ORVctx *ctx, const SigInfo &info) {
    if (info.status == SGN_OK) return true;
    // For SGN_PART_OK, reason 11 passes with the option at 0 and is refused with any other value;
    // other reasons are refused either way.
    return info.status == SGN_PART_OK && info.reason == kReasonRevocationBeforeSigning &&
           ctx->cfgManager.getIntOption(ORVOPT_STRICT_FOR_FORMS) == 0;
}

int reportFormRefusal(ORVctx *ctx, const SigInfo &info, const ReportEntryTag &reasonTag) {
    ReportStream &report = ctx->report;
    report.entry(ReportEntryTag::error()) << "Błąd podczas tworzenia postaci archiwalnej: ";
    switch (info.status) {
    case SGN_NOT_VER:
        report.entry(ReportEntryTag::error()) << "Brak możliwości przystąpienia do weryfikacji podpisu";
        break;
    case SGN_INV: report.entry(ReportEntryTag::error()) << "Podpis negatywnie zweryfikowany"; break;
    case SGN_PART_OK: report.entry(ReportEntryTag::warning()) << "Podpis niekompletnie zweryfikowany"; break;
    // SGN_OK ends here too, as it is no refusal.
    default: VIDID_UNIT_ASSERT_TEXT(false, "false");
    }
    const char *reason = orvReasonTextAPI(info.reason);
    // A null text is replaced because appending a null pointer to a string is undefined.
    report.entry(reasonTag) << std::string("Powód: ") + (reason ? reason : "");
    return EORV_ADD_ARCHIVE_ERROR;
}
