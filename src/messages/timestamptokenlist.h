#pragma once

// The timestamp client: one RFC 3161 request for a digest, sent to the
// profile's timestamp servers in turn until one answers with a token that
// passes the checks; the report texts of a server's refusal; the decoding of
// a token's TSTInfo and the check of a token against the digests it may
// cover.

#include <cstdint>
#include <vector>

#include "libcms/continfo.h"
#include "libcms/sgndata.h"
#include "libcms/tspinfo.h"
#include "libcms/tspresp.h"
#include "src/engine/timestamptoken.h"
#include "src/engine/tsrequest_report.h"

class ASNgenTime;
class SigInfo;
class SignatureProperties;
struct ItemsToArchive;
struct ORVctx;

// Options of the serving context: sign the request with the user's key;
// accept a token whose verification ended neither valid nor invalid.
inline constexpr std::int32_t ORVOPT_SIGN_TS_REQUEST = 3;
inline constexpr std::int32_t ORVOPT_ACCEPT_UNVERIFIED_TS = 4;

// Obtains a token for `digest` (`digestLength` bytes of the digest number
// `digestAlgorithm`) from the timestamp servers of `servingCtx` (null:
// `ctx`), writing every failure to `ctx`'s report and warnings. 0 with the
// accepted response appended to `responses`; EORV_MEM; EORV_TS_ALL_SERVERS_FAIL.
// An unknown algorithm or a length other than its digest length is an
// assertion failure (VididException).
int requestTimeStampToken(ORVctx *ctx, ORVctx *servingCtx, const std::uint8_t *digest, int digestLength,
                          int digestAlgorithm, TimeStampResponses *responses);

// A check of a token's CMS signature and of its authority's certification
// path at `tokenTime` in place of the verification by a nested
// SignatureVerifier (verifyTimeStampSignature), for tests: it gives
// `result` its status (1 cannot be verified, 2 invalid, 3 partially
// verified, 4 verified) and reason. `outerProperties` (the timestamped
// signature), the times and `collector` may be null.
class TimeStampSignatureCheck {
public:
    virtual ~TimeStampSignatureCheck() = default;
    virtual void check(ORVctx *ctx, ContentInfo<SignedData> &token, SignatureProperties *outerProperties,
                       const ASNgenTime *tokenTime, const ASNgenTime *verificationTime, bool pathBuildSwitch,
                       bool collect, ItemsToArchive *collector, SigInfo &result) = 0;
};

// The process's check (not owned); null restores the nested verifier.
void setTimeStampSignatureCheck(TimeStampSignatureCheck *check);

// Sets `result`'s status and reason for `token` and its decoded `tokenInfo`
// in the report section "Weryfikacja znacznika czasu": status 1, reason 21
// when the imprint algorithm is unknown or not `expectedAlgorithm`; status
// 2, reason 5 when the imprint equals none of `candidates`; otherwise the
// verdict of the token's signature at `tokenTime`, verified at
// `verificationTime` (verifyTimeStampSignature). With `collect`, a positive
// token's validation data go to `collector` and the token is completed in
// place. A candidate whose length differs from an imprint of the right
// length is an assertion failure. `outerProperties`, the times and
// `collector` may be null.
void verifyTimeStampToken(ORVctx *ctx, ContentInfo<SignedData> &token, TimeStampTokenInfo &tokenInfo,
                          SigInfo *result, SignatureProperties *outerProperties,
                          const std::vector<std::vector<std::uint8_t>> &candidates, int expectedAlgorithm,
                          const ASNgenTime *tokenTime, const ASNgenTime *verificationTime, bool pathBuildSwitch,
                          bool collect, ItemsToArchive *collector);
