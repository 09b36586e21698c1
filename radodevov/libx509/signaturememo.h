#pragma once

// Results of signature checks kept for the length of one operation, so that
// a signature tried on several paths (path building, the path's check, an
// OCSP responder's path) is checked once. An entry is found only by all the
// check depends on: the digest of the signed octets, the algorithm
// identifier, the signature value and the key's encoding.

#include <cstdint>
#include <string>
#include <unordered_map>

class SignatureCheckMemo {
public:
    // The result stored under `key`, or null.
    const int *find(const std::string &key) const;
    void store(const std::string &key, int result);
    void clear() { results_.clear(); }

private:
    // Past this many entries the memo starts over (memory stays bounded).
    static constexpr std::size_t kMaxEntries = 4096;
    std::unordered_map<std::string, int> results_;
};
