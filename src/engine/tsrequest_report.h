#pragma once

// The report texts of a timestamp server's refusal.

#include "libasn/asnint.h"
#include "libcms/tspresp.h"

struct ORVctx;

// The PKIStatus value; -1 for an empty or negative one, or one beyond 32 bits.
long long pkiStatusValue(ASNinteger &status);

// The report texts of a response whose status is neither granted nor
// granted with modifications; nothing for those two.
void reportTimeStampFailure(ORVctx *ctx, TimeStampResponse *response);
