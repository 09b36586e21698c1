#pragma once

// Whether a verified signature may be completed to its long or archive form,
// and the report entries of a refusal.

class ReportEntryTag;
class SigInfo;
struct ORVctx;

// The reason of a verdict whose revocation data predate the signing time.
inline constexpr int kReasonRevocationBeforeSigning = 11;

// Status 4, or status 3 with reason 11 while option 35 is 0.
bool verdictAllowsForms(ORVctx *ctx, const SigInfo &info);

// The entries of a refused completion, the reason under `reasonTag`:
// EORV_ADD_ARCHIVE_ERROR. A status outside 1 to 3 is an assertion failure.
int reportFormRefusal(ORVctx *ctx, const SigInfo &info, const ReportEntryTag &reasonTag);
