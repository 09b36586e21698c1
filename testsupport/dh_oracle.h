#pragma once

// OpenSSL EVP_PKEY as a Diffie-Hellman / EC-DH peer and its X9.42 KDF.
// Every function throws std::runtime_error when an OpenSSL call fails.

#include <optional>
#include <string>

#include "testsupport/dsa_oracle.h"
#include "testsupport/hex.h"

namespace orvalis::test {

// A new DH key in a named group ("ffdhe2048" ...).
PeerKey dhGenerate(const std::string &group);
// A big-number parameter of a key ("p", "q", "g", "pub", "priv"), minimal big-endian.
Bytes keyParam(const PeerKey &key, const char *name);
// A DH public key with the value y in a named group.
PeerKey dhPublicKey(const std::string &group, const Bytes &y);
// An EC public key with the encoded point on a named curve ("P-256" ...).
PeerKey ecPublicKey(const std::string &curve, const Bytes &point);
// EVP_PKEY_derive of own private key with the peer's public key.
Bytes peerDerive(const PeerKey &own, const PeerKey &peer);
// EVP_KDF "X942KDF-ASN1" with SHA-1 over secret for the key-wrap algorithm
// `cekAlg` ("AES-128-WRAP" ...) and `length` output octets; nullopt when
// this OpenSSL has no such KDF.
std::optional<Bytes> x942KdfAsn1(const Bytes &secret, const char *cekAlg, std::size_t length);

}  // namespace orvalis::test
