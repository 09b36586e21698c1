#pragma once

// Key algorithms of key records and the public part of a key file.

#include <cstdint>
#include <vector>

class PrivateKeyInfo;
class PublKey;
class SubPubKeyInfo;
class ASNobjectId;

// The key type (CKK_RSA, CKK_DSA, CKK_DH, CKK_EC, CKK_X9_42_DH) of a key
// algorithm identifier; CK_UNAVAILABLE_INFORMATION for any other.
unsigned long KeyTypeOfKeyAlgorithm(const ASNobjectId &algorithm);

// The SubjectPublicKeyInfo of a key read from a file (RSA, DSA, EC); false
// when it cannot be derived.
bool PublicKeyInfoOfKeyFile(PrivateKeyInfo &keyFile, SubPubKeyInfo &info);

// The point of a public key's CKA_EC_POINT: the contents of a DER OCTET
// STRING spanning the whole attribute, else the attribute bytes.
std::vector<std::uint8_t> EcPointOfPublicKey(PublKey &key);
