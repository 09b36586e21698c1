#pragma once

/* Signature verification behind the liboqs calling interface: ML-DSA-44,
 * ML-DSA-65 and ML-DSA-87 (FIPS 204), verification only. */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
    OQS_ERROR = -1,
    OQS_SUCCESS = 0
} OQS_STATUS;

/* One signature algorithm; made by OQS_SIG_new, released by OQS_SIG_free. */
typedef struct OQS_SIG {
    const char *method_name;  /* "ML-DSA-44", "ML-DSA-65" or "ML-DSA-87" */
    size_t length_public_key; /* octets of an encoded public key */
    size_t length_signature;  /* octets of an encoded signature */
} OQS_SIG;

/* The algorithm of that name, or NULL when the name is unknown or
 * unsupported (or memory runs out). */
OQS_SIG *OQS_SIG_new(const char *method_name);

/* OQS_SUCCESS when `signature` is a valid signature of `message` under the
 * context string `ctx` (at most 255 octets; empty is the default) and the
 * public key of sig->length_public_key octets at `public_key`; OQS_ERROR
 * for every other input, including lengths that do not fit the algorithm. */
OQS_STATUS OQS_SIG_verify_with_ctx_str(const OQS_SIG *sig, const uint8_t *message, size_t message_len,
                                       const uint8_t *signature, size_t signature_len, const uint8_t *ctx,
                                       size_t ctx_len, const uint8_t *public_key);

/* Releases an object of OQS_SIG_new; NULL is allowed. */
void OQS_SIG_free(OQS_SIG *sig);

#ifdef __cplusplus
}
#endif
