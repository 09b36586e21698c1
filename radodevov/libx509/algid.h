#pragma once

// AlgorithmIdentifier: SEQUENCE { algorithm OBJECT IDENTIFIER,
// parameters ANY DEFINED BY algorithm OPTIONAL }. Absent and NULL parameters
// are different values.

#include <cstdint>

#include "libasn/asnany.h"
#include "libasn/asnobjid.h"
#include "libasn/asnseql.h"

class AlgorithmIdentifier : public ASNsequenceF {
public:
    explicit AlgorithmIdentifier(std::uint8_t t);
    // Tag 0x30 whatever the source's; std::logic_error when the parameters
    // cannot be copied.
    AlgorithmIdentifier(const AlgorithmIdentifier &other);
    // hmacWithSHA1 without parameters: the default pseudo-random function of PBKDF2.
    AlgorithmIdentifier();

    // std::bad_alloc when memory fails.
    AlgorithmIdentifier &operator=(const AlgorithmIdentifier &other);
    // Same algorithm, same presence of parameters and the same parameter octets.
    bool operator==(const AlgorithmIdentifier &other) const;
    bool operator!=(const AlgorithmIdentifier &other) const { return !(*this == other); }

    // The algorithm with the encoding of `params` (null: absent parameters);
    // false when that encoding cannot be taken.
    bool set(const ASNobjectId &newAlgorithm, ASNobject *params);
    // Digest and signature identifiers of a hash id, with NULL parameters;
    // false (nothing changed) for a hash without one.
    bool setDigestAlgorithm(int hashId);
    bool setRsaSignatureAlgorithm(int hashId);
    bool setEcdsaSignatureAlgorithm(int hashId);
    bool setDsaSignatureAlgorithm(int hashId);
    // Key algorithms; null parameters give NULL. Always true.
    bool setRsaKeyAlgorithm();
    bool setEcKeyAlgorithm(ASNobject *params);
    bool setDsaKeyAlgorithm(ASNobject *params);

    // The RSASSA-PSS parameters of an id-RSASSA-PSS identifier (defaults
    // when absent); every output may be null, and a null output accepts only
    // the default value. False when they do not read or are not usable.
    bool getRsaPssParameters(int *hashId, int *saltLength, int *mgfStatus, int *mgfHashId, int *trailerField,
                             bool *hasParameters) const;

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    ASNobjectId algorithm;
    ASNany parameters;
    bool parametersPresent = false;

private:
    // The algorithm with NULL parameters.
    void setWithNull(const ASNobjectId &newAlgorithm);
    // The algorithm with the encoding of `params`, or NULL when it is null.
    void setWithParamsOrNull(const ASNobjectId &newAlgorithm, ASNobject *params);
};
