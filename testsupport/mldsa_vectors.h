#pragma once

#include <string>
#include <vector>

#include "testsupport/hex.h"

namespace orvalis::test {

// One ML-DSA signature made by an independent implementation.
struct MlDsaVector {
    std::string alg;  // "ML-DSA-44", "ML-DSA-65" or "ML-DSA-87"
    Bytes publicKey;
    Bytes message;
    Bytes context;
    Bytes signature;
};

// Reads a file written by oqs/tests/data/make_mldsa_vectors.py; throws
// std::runtime_error naming the path when it cannot be read or parsed.
std::vector<MlDsaVector> loadMlDsaVectors(const std::string &path);

}  // namespace orvalis::test
