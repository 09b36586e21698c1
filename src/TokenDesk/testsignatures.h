#pragma once

// Signatures of the key matching on the host: with a key read from a file
// and the verification with a SubjectPublicKeyInfo. Results are PKCS#11
// return values.

#include <cstdint>

#include "pkcs11.h"

class PrivateKeyInfo;
class SubPubKeyInfo;

// Signs `data` (the digest where the algorithm hashes) into `signature`
// (null: only the length); `signatureLength` is required and reports the
// length in every case.
CK_RV SignWithKeyFile(PrivateKeyInfo &keyFile, int algorithm, const std::uint8_t *data, CK_ULONG length,
                      std::uint8_t *signature, CK_ULONG *signatureLength);
// 0 valid, CKR_SIGNATURE_INVALID, or another error.
CK_RV VerifyWithPublicKeyInfo(SubPubKeyInfo &info, int algorithm, const std::uint8_t *data, CK_ULONG length,
                              const std::uint8_t *signature, CK_ULONG signatureLength);
