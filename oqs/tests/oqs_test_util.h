#pragma once

#include <memory>

#include "oqs/oqs.h"
#include "testsupport/hex.h"

namespace oqstest {

using SigPtr = std::unique_ptr<OQS_SIG, decltype(&OQS_SIG_free)>;

inline SigPtr makeSig(const char *name) { return SigPtr(OQS_SIG_new(name), &OQS_SIG_free); }

// The verification call on whole buffers; the key must have the
// algorithm's length.
inline bool verifies(const OQS_SIG *sig, const orvalis::test::Bytes &msg, const orvalis::test::Bytes &signature,
                     const orvalis::test::Bytes &ctx, const orvalis::test::Bytes &pk) {
    return OQS_SIG_verify_with_ctx_str(sig, msg.data(), msg.size(), signature.data(), signature.size(), ctx.data(),
                                       ctx.size(), pk.data()) == OQS_SUCCESS;
}

}  // namespace oqstest
