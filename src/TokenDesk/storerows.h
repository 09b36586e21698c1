#pragma once

// Rows beside a card object's own attributes: the system certificate stores
// that hold a certificate, and what a key generation is about to create.

#include "src/TokenDesk/objectproperties.h"
#include "src/TokenDesk/textconv.h"

#include <cstddef>
#include <cstdint>

class SignedCertificate;

// Fills `node` with the stores of `storeNames` (";,/|"-separated, empty:
// every system store) that hold the certificate, each with its friendly
// name, description and linked private key. With a null or empty caption a
// certificate no store holds leaves `node` as it was.
void DescribeCertificateStores(ObjectProperties *node, const std::uint8_t *certificateDer, std::size_t length,
                               const CString &caption, const CString &storeNames);
// The same for a decoded certificate, encoded to DER first.
void DescribeEncodableCertificateStores(ObjectProperties *node, SignedCertificate &certificate,
                                        const CString &caption, const CString &storeNames);

// Key-identifier modes of a key generation.
enum KeyGenerationIdMode {
    kKeyIdNone = 0,
    kKeyIdRandom = 1,
    kKeyIdPublicKeyHash = 2,
    kKeyIdHidden = 3,
    kKeyIdModulusHash = 4,
    kKeyIdGivenValue = 5,
    kKeyIdGivenText = 6,
    kKeyIdLabel = 7,
};

// The rows of a key generation under `node` (under a new child when given a
// caption); the node that got them, null when the child cannot be added.
ObjectProperties *DescribeKeyGeneration(ObjectProperties *node, const CString &labels, bool keyPair,
                                        unsigned long keyType, std::uint32_t keyLengthBits, int keyIdMode,
                                        const CString &keyIdText, const CString &caption);
