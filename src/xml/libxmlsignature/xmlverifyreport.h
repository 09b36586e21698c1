#pragma once

// The processing-report entry of a step of XML signature verification that
// fails: "Błąd podczas weryfikacji podpisu: " followed by the step's text.

#include <string>

#include "src/api/orvresultcodes.h"

struct ORVctx;

void reportVerificationError(ORVctx *engine, const std::string &text);
// The entry, then OrvApiException `code`.
[[noreturn]] void failVerification(ORVctx *engine, const std::string &text, int code = EORV_INV_ORV_MSG);
