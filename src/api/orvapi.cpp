// The traced fronts of the public engine functions.

#include "src/api/orvapi.h"

#include <string>

#include "src/api/apiint.h"
#include "src/api/apitrace.h"

const char *orvErrorText(ORVctx *context, int code) {
    if (traceEnabled()) traceEntryDescribed("orvErrorText", ("BEGIN. kod: " + std::to_string(code)).c_str());
    return tracePointer("orvErrorText", orvErrorTextAPI(context, code));
}

const char *orvReasonText(int reason) {
    traceEntry("orvReasonText");
    return tracePointer("orvReasonText", orvReasonTextAPI(reason));
}

int orvGetLastServerError(ORVctx *context) {
    traceEntry("orvGetLastServerError");
    return traceResult("orvGetLastServerError", orvGetLastServerErrorAPI(context));
}

const char *orvReportText(ORVctx *context) {
    traceEntry("orvReportText");
    return tracePointer("orvReportText", orvReportTextAPI(context));
}

void orvAddTextToReport(ORVctx *context, const char *text, int length) {
    traceEntry("orvAddTextToReport");
    orvAddTextToReportAPI(context, text, length);
}
