#pragma once

#include <cstdint>

class Extensions;

// The scope of a CRL from its issuingDistributionPoint extension: 0 all
// certificates (no extension, or neither flag), 1 only CA certificates,
// 2 only user certificates. OrvApiException EORV_INV_CRL_FMT when the
// extension does not decode or sets both flags.
std::int32_t crlIssuingScope(Extensions &extensions);
