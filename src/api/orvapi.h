#pragma once

// The public engine functions. Each is a traced front over the
// implementation of the same name ending in API.

#include <cstdint>

struct ORVctx;
class OrvProfile;

const char *orvErrorText(ORVctx *context, int code);
const char *orvReasonText(int reason);
int orvGetLastServerError(ORVctx *context);
const char *orvReportText(ORVctx *context);
void orvAddTextToReport(ORVctx *context, const char *text, int length);
int orvGetOption(ORVctx *context, int type, int *value);
int orvSetOption(ORVctx *context, int type, int value);
int orvGetPINInfo(ORVctx *context, int operation, int *missingPins, int *extra);
int orvStorePINUtf8(ORVctx *context, int pinType, const char *pin);
int orvCleanPIN(ORVctx *context, int pinTypes);
int orvRbgInit(ORVctx *context, const void *seed, int length);
int orvRbgFill(ORVctx *context, void *buffer, int length);
int orvLibraryInfo(char *buffer, int size);
int orvInitEx(ORVctx **context, OrvProfile *profile);
int orvAuthenticateEx(ORVctx *context, int reserved);
int orvCloneCtx(ORVctx *context, ORVctx **clone);
int orvDeinit(ORVctx *context);
