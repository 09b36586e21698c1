#pragma once

// RSAES-OAEP-params (RFC 8017 A.2.1): hash, mask generation and the label
// source (id-pSpecified with an OCTET STRING), each omitted when default.

#include <array>
#include <cstdint>

#include "libasn/asnexpl.h"
#include "libasn/asnseql.h"
#include "libx509/algid.h"
#include "libx509/taggedmembers.h"

class RsaOaepParams : public ASNsequenceF {
public:
    explicit RsaOaepParams(std::uint8_t t = 0);

    // Hash id of hashAlgorithm: 1 (SHA-1) when absent, 0 for an unknown digest.
    int getHashId() const;
    // The MGF1 hash id (absent: SHA-1); 0 for another mask function or an
    // unknown hash.
    int getMgfHashId() const;
    // The label: true with an empty one when the source is absent, true with
    // the octets of id-pSpecified's OCTET STRING, false for another source.
    bool getLabel(const std::uint8_t *&label, int &length) const;

    // Hash and MGF1 hash, defaults left out; false when a hash id has no
    // digest identifier (nothing changed then).
    bool setHashes(int hashId, int mgfHashId);
    // id-pSpecified with the label; a null or empty label removes the source.
    bool setLabel(const std::uint8_t *label, int length);

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    ASNexpl<AlgorithmIdentifier> hashAlgorithm{0xA0};
    ASNexpl<AlgorithmIdentifier> maskGenAlgorithm{0xA1};
    ASNexpl<AlgorithmIdentifier> pSourceAlgorithm{0xA2};
    bool hashAlgorithmPresent = false;
    bool maskGenAlgorithmPresent = false;
    bool pSourceAlgorithmPresent = false;

private:
    // The members in order, with their presence flags.
    std::array<taggedmembers::Member, 3> members();
};
