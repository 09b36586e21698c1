#pragma once

// The public engine functions. Each is a traced front over the
// implementation of the same name ending in API.

#include <cstdint>

struct ORVctx;

const char *orvErrorText(ORVctx *context, int code);
const char *orvReasonText(int reason);
int orvGetLastServerError(ORVctx *context);
const char *orvReportText(ORVctx *context);
void orvAddTextToReport(ORVctx *context, const char *text, int length);
