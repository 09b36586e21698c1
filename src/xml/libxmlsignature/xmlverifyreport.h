#pragma once

// The processing-report entry of a step of XML signature verification that
// fails: "Błąd podczas weryfikacji podpisu: " followed by the step's text.

#include <string>

#include "src/base/orvresultcodes.h"

struct ORVctx;

// Texts that more than one step of the verification reports.
namespace xverr {
inline constexpr char OutsideSchema[] = "błędny format podpisu XML (element spoza schematu XML Signature)";
inline constexpr char ReferenceUri[] = "błędny format podpisu XML (element ds:Reference atrybut URI)";
inline constexpr char ReferencedTransformFailed[] =
    "błąd wykonania transformacji dla elementu wskazanego w ds:Reference";
}  // namespace xverr

void reportVerificationError(ORVctx *engine, const std::string &text);
// The entry, then OrvApiException `code`.
[[noreturn]] void failVerification(ORVctx *engine, const std::string &text, int code = EORV_INV_ORV_MSG);
