#pragma once

// OpenSSL EVP_PKEY as a DSA / EC-DSA peer for the signature tests.
// Signatures travel as DER SEQUENCE { INTEGER r, INTEGER s }. Every function
// throws std::runtime_error when an OpenSSL call fails.

#include <memory>
#include <string>

#include "testsupport/hex.h"

struct evp_pkey_st;

namespace orvalis::test {

class PeerKey {
public:
    explicit PeerKey(evp_pkey_st *key) : key_(key) {}
    PeerKey(PeerKey &&other) noexcept : key_(other.key_) { other.key_ = nullptr; }
    PeerKey(const PeerKey &) = delete;
    PeerKey &operator=(const PeerKey &) = delete;
    ~PeerKey();
    evp_pkey_st *get() const { return key_; }

private:
    evp_pkey_st *key_;
};

// A new EC key on the named curve ("P-256", "sect283k1" ...).
PeerKey ecGenerate(const std::string &curve);
// Private scalar (minimal big-endian) and public point (uncompressed).
Bytes ecPrivateScalar(const PeerKey &key);
Bytes ecPublicPoint(const PeerKey &key);
// A DSA key from its parts (big-endian); `x` empty for a public key.
PeerKey dsaKey(const Bytes &p, const Bytes &q, const Bytes &g, const Bytes &y, const Bytes &x);

// Raw-digest signing and verification through EVP_PKEY_sign / EVP_PKEY_verify.
Bytes peerSignDigest(const PeerKey &key, const Bytes &digest);
bool peerVerifyDigest(const PeerKey &key, const Bytes &digest, const Bytes &derSignature);

}  // namespace orvalis::test
