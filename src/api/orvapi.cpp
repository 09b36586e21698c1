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

const char *orvReportText(ORVctx *context) {
    traceEntry("orvReportText");
    return tracePointer("orvReportText", orvReportTextAPI(context));
}

void orvAddTextToReport(ORVctx *context, const char *text, int length) {
    traceEntry("orvAddTextToReport");
    orvAddTextToReportAPI(context, text, length);
}

// The common front of a function with an integer result and no parameter text.
#define ORV_TRACED_FRONT(name, params, args)     \
    int name params {                            \
        traceEntry(#name);                       \
        return traceResult(#name, name##API args); \
    }

ORV_TRACED_FRONT(orvGetLastServerError, (ORVctx * context), (context))
ORV_TRACED_FRONT(orvGetOption, (ORVctx * context, int type, int *value), (context, type, value))
ORV_TRACED_FRONT(orvSetOption, (ORVctx * context, int type, int value), (context, type, value))
ORV_TRACED_FRONT(orvGetPINInfo, (ORVctx * context, int operation, int *missingPins, int *extra),
                 (context, operation, missingPins, extra))
ORV_TRACED_FRONT(orvStorePINUtf8, (ORVctx * context, int pinType, const char *pin), (context, pinType, pin))
ORV_TRACED_FRONT(orvCleanPIN, (ORVctx * context, int pinTypes), (context, pinTypes))
ORV_TRACED_FRONT(orvRbgInit, (ORVctx * context, const void *seed, int length), (context, seed, length))
ORV_TRACED_FRONT(orvRbgFill, (ORVctx * context, void *buffer, int length), (context, buffer, length))
ORV_TRACED_FRONT(orvLibraryInfo, (char *buffer, int size), (buffer, size))
ORV_TRACED_FRONT(orvInitEx, (ORVctx * *context, OrvProfile *profile), (context, profile))
ORV_TRACED_FRONT(orvAuthenticateEx, (ORVctx * context, int reserved), (context, reserved))
ORV_TRACED_FRONT(orvCloneCtx, (ORVctx * context, ORVctx **clone), (context, clone))
ORV_TRACED_FRONT(orvDeinit, (ORVctx * context), (context))
