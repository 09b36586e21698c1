#pragma once

// What a signature record keeps of the signature it describes: the digest
// algorithm and the archive timestamps. The CMS and XML engines derive
// their properties from it.

#include <cstdint>
#include <list>
#include <memory>

#include "src/src/timestamptoken.h"

class SignatureProperties {
public:
    SignatureProperties() = default;
    virtual ~SignatureProperties() = default;
    SignatureProperties(const SignatureProperties &) = delete;
    SignatureProperties &operator=(const SignatureProperties &) = delete;

    // The engine's digest id of the signature, 0 when unknown.
    virtual std::int32_t digestAlgorithm() const { return digest; }
    virtual std::list<std::shared_ptr<TimeStampToken>> &archiveTimeStamps() { return archive; }

    std::int32_t digest = 0;
    std::list<std::shared_ptr<TimeStampToken>> archive;
};
