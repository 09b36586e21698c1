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

int orvGetOptionAPI(ORVctx *context, int type, int *value);
int orvSetOptionAPI(ORVctx *context, int type, int value);
// The body of orvGetOption for a checked context, also called by the engine.
int orvGetOptionInt(ORVctx *context, int type, int *value);
int orvGetPINInfoAPI(ORVctx *context, int operation, int *missingPins, int *extra);
int orvStorePINUtf8API(ORVctx *context, int pinType, const char *pin);
int orvCleanPINAPI(ORVctx *context, int pinTypes);
int orvRbgInitAPI(ORVctx *context, const void *seed, int length);
int orvRbgFillAPI(ORVctx *context, void *buffer, int length);
int orvLibraryInfoAPI(char *buffer, int size);

class OrvProfile;
int orvInitExAPI(ORVctx **context, OrvProfile *profile);
int orvAuthenticateExAPI(ORVctx *context, int reserved);
int orvCloneCtxAPI(ORVctx *context, ORVctx **clone);
int orvDeinitAPI(ORVctx *context);
