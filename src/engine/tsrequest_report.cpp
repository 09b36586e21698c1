#include "src/engine/tsrequest_report.h"

#include <algorithm>
#include <string>

#include "src/config/miscutils.h"
#include "src/core/reportdocument.h"
#include "src/core/reportentrytag.h"
#include "src/core/reportstream.h"
#include "src/engine/orvctx.h"

namespace {

// A status text is written up to this many bytes.
constexpr int kStatusTextMax = 1024;

// The highest bit set in the failure information, -1 for none.
int highestFailureBit(PKIStatusInfo &status) {
    if (!status.failInfoPresent) return -1;
    for (int bit = status.failInfo.bitCount() - 1; bit >= 0; --bit)
        if (status.failInfo.getBit(bit)) return bit;
    return -1;
}

void errorEntry(ORVctx *ctx, const char *text) { ctx->report.entry(ReportEntryTag::error()) << std::string(text); }

void plainEntry(ORVctx *ctx, const std::string &text) { ctx->report << text; }

// The entry of a PKIFailureInfo bit; nothing for a bit without one.
void reportFailureBit(ORVctx *ctx, int bit) {
    switch (bit) {
    case 0: errorEntry(ctx, "Błędny algorytm"); break;
    case 2: errorEntry(ctx, "Błędne żądanie"); break;
    case 5:
        ctx->report.openElement(ReportEntryTag::error()).entry(ReportEntryTag::error())
            << std::string("Błędny format danych w żądaniu");
        break;
    case 14: plainEntry(ctx, "Niedostępne źródło wiarygodnego czasu"); break;
    case 15: plainEntry(ctx, "Nieakceptowana polityka"); break;
    case 16: plainEntry(ctx, "Nieakceptowane rozszerzenie"); break;
    case 17: plainEntry(ctx, "Brak szczegółowych informacji o błędzie"); break;
    case 25: errorEntry(ctx, "Błąd wewnętrzny serwera znacznika czasu"); break;
    default: break;
    }
}

}  // namespace

long long pkiStatusValue(ASNinteger &status) {
    const std::uint8_t *octets = status.valueData();
    if (status.length <= 0 || !octets || (octets[0] & 0x80)) return -1;
    if (status.significantLength() > 4) return -1;
    return static_cast<long long>(status.toUint64());
}

void reportTimeStampFailure(ORVctx *ctx, TimeStampResponse *response) {
    PKIStatusInfo &info = response->status;
    const long long status = pkiStatusValue(info.status);
    if (status == 0 || status == 1) return;
    if (status < 0 || status > 4) {
        errorEntry(ctx, "Nieznany powód odrzucenia żądania przez serwer znacznika czasu");
        return;
    }
    errorEntry(ctx, "Żądanie wystawienia znacznika czasu zostało przez serwer odrzucone");
    ReportDocument group(&ctx->report, "Powód odrzucenia");
    bool textWritten = false;
    if (info.statusStringPresent) {
        ListPosition position = info.statusString.GetHeadPosition();
        while (position) {
            ASNany *text = info.statusString.GetNext(position);
            const int length = std::min(text->contentLen, kStatusTextMax);
            if (length <= 0) continue;
            // The server's text must not make elements of the report.
            plainEntry(ctx, xmlEscaped(std::string(reinterpret_cast<const char *>(text->contentData()), length)));
            textWritten = true;
        }
    }
    const int bit = highestFailureBit(info);
    if (bit >= 0) reportFailureBit(ctx, bit);
    if (bit < 0 && !textWritten) plainEntry(ctx, "serwer znacznika czasu nie podał przyczyny błędu");
}
