#pragma once

// RSASSA-PSS-params (RFC 4055): the parameters of id-RSASSA-PSS.

#include <array>
#include <cstdint>

#include "libasn/asnexpl.h"
#include "libasn/asnint.h"
#include "libasn/asnseql.h"
#include "libx509/algid.h"
#include "libx509/taggedmembers.h"

class RsaPssParams : public ASNsequenceF {
public:
    explicit RsaPssParams(std::uint8_t t = 0);

    // Hash id of hashAlgorithm: 1 (SHA-1) when absent, 0 for an unknown digest.
    int getHashId() const;
    // 1 for MGF1 with a known hash (absent: SHA-1), its hash id stored in
    // `mgfHashId`; without an output only MGF1 with SHA-1 gives 1. Else -1.
    int getMgfHashId(int *mgfHashId) const;
    // 20 / 1 when absent; -1 for a value of more than eight octets (or above
    // the signed 64-bit range).
    std::int64_t getSaltLength() const;
    std::int64_t getTrailerField() const;

    // Leaves out every default (SHA-1, MGF1 with SHA-1, salt 20, trailer 1);
    // a salt length of 0 becomes the hash's output length. False when a
    // hash id has no digest identifier.
    bool set(int hashId, int mgfKind, int mgfHashId, int saltLength, int trailerField);

    // Reads the parameters element of an identifier, which must be a
    // SEQUENCE; 1 on success.
    int readFromParameters(const ASNany &parameters);

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    ASNexpl<AlgorithmIdentifier> hashAlgorithm{0xA0};
    ASNexpl<AlgorithmIdentifier> maskGenAlgorithm{0xA1};
    ASNexpl<ASNinteger> saltLength{0xA2};
    ASNexpl<ASNinteger> trailerField{0xA3};
    bool hashAlgorithmPresent = false;
    bool maskGenAlgorithmPresent = false;
    bool saltLengthPresent = false;
    bool trailerFieldPresent = false;

private:
    // The members in order, with their presence flags.
    std::array<taggedmembers::Member, 4> members();
};
