#pragma once

// The CRL database's rules over stored CRLs.

#include <cstdint>

class Extensions;

class Crldb {
public:
    // The scope of a CRL from its issuingDistributionPoint extension: 0 all
    // certificates (no extension, or neither flag), 1 only CA certificates,
    // 2 only user certificates. OrvApiException EORV_INV_CRL_FMT when the
    // extension does not decode or sets both flags.
    static std::int32_t checkIssuingDistributionPoint(Extensions &extensions);
};
