#pragma once

// The implementations behind the traced public functions, and the engine's
// internal helpers of the API.

#include <cstdint>

struct ORVctx;

const char *orvErrorTextAPI(ORVctx *context, int code);
const char *orvReasonTextAPI(int reason);
int orvGetLastServerErrorAPI(ORVctx *context);
const char *orvReportTextAPI(ORVctx *context);
void orvAddTextToReportAPI(ORVctx *context, const char *text, int length);

// Writes the entry "E" holding the text of `code` into the context's report.
void reportErrorText(ORVctx *context, int code);
