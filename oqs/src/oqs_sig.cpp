/*
 * Offers the verifier through a C interface. An object carries a parameter set's name and lengths,
 * and each verification finds the set again by that name. Null pointers are refused before the
 * verifier runs, except for an empty message or context.
 */
#include <new>

#include "mldsa_params.h"
#include "mldsa_verify.h"
#include "oqs/oqs.h"

extern "C" {

OQS_SIG *OQS_SIG_new(const char *method_name) {
    const mldsa::Params *p = mldsa::findParams(method_name);
    if (p == nullptr) return nullptr;
    // A failed allocation gives null, as an unknown name does, so no std::bad_alloc crosses the C
    // boundary.
    return new (std::nothrow) OQS_SIG{p->name, p->publicKeyOctets(), p->signatureOctets()};
}

OQS_STATUS OQS_SIG_verify_with_ctx_str(const OQS_SIG *sig, const uint8_t *message, size_t message_len,
                                       const uint8_t *signature, size_t signature_len, const uint8_t *ctx,
                                       size_t ctx_len, const uint8_t *public_key) {
    if (sig == nullptr || public_key == nullptr || signature == nullptr) return OQS_ERROR;
    if ((message == nullptr && message_len > 0) || (ctx == nullptr && ctx_len > 0)) return OQS_ERROR;
    const mldsa::Params *p = mldsa::findParams(sig->method_name);
    if (p == nullptr) return OQS_ERROR;
    return mldsa::verify(*p, public_key, message, message_len, signature, signature_len, ctx, ctx_len) ? OQS_SUCCESS
                                                                                                     : OQS_ERROR;
}

void OQS_SIG_free(OQS_SIG *sig) { delete sig; }

}  // extern "C"
