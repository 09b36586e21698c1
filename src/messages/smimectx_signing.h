#pragma once

// What the SignerInfo, signature and timestamp code of the message context
// share: error entries in the engine context's report.

struct ORVctx;

// Writes `text` as an "E" entry of the context's report and returns `code`.
int reportSigningFailure(ORVctx *ctx, const char *text, int code);
