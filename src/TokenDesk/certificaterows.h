#pragma once

// Rows of a decoded X.509 certificate and of signatures.

#include <cstddef>

#include "src/TokenDesk/textconv.h"

class AlgorithmIdentifier;
class ASNbitstr;
class ObjectProperties;
class SignedCertificate;

// Version, serial number, public key, key-usage summary, issuer, subject,
// validity, signature and extensions; under a new row of the caption when
// one is given (null when it cannot be made), else under `parent`.
ObjectProperties *DescribeCertificate(ObjectProperties &parent, SignedCertificate &certificate,
                                      const CString &caption = CString());

// The "Podpis" row of a signature BIT STRING with its algorithm and value.
ObjectProperties *DescribeSignature(ObjectProperties &parent, AlgorithmIdentifier &algorithm,
                                    ASNbitstr &signatureValue, const CString &caption = CString());
// The same for the plain signature octets.
ObjectProperties *DescribeRawSignature(ObjectProperties &parent, AlgorithmIdentifier &algorithm, const void *bytes,
                                       std::size_t length, const CString &caption = CString());
// The same for an algorithm id of the signature-algorithm table.
ObjectProperties *DescribeSignatureByCode(ObjectProperties &parent, int algorithmCode, const void *bytes,
                                          std::size_t length, const CString &caption = CString());

// The short name of a signature algorithm ("sha256WithRsaEncryption",
// "sha-256 RSA-PSS", ...).
void GetAlgorithmDisplayName(const AlgorithmIdentifier &algorithm, CString &text);

// The key-usage summary of the named bits 0-6 ("podpisów", "szyfrowania", ...).
CString KeyUsageSummaryText(bool (&bits)[7]);
