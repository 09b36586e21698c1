#pragma once

// What a signature record keeps of the signature it describes: the digest
// algorithm, the archive timestamps, the countersignatures, the signed
// attributes and the document digests. The CMS and XML engines derive their
// properties from it; the base knows none of the last three.

#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "src/src/timestamptoken.h"

class SigInfo;

class SignatureProperties {
public:
    SignatureProperties() = default;
    virtual ~SignatureProperties() = default;
    SignatureProperties(const SignatureProperties &) = delete;
    SignatureProperties &operator=(const SignatureProperties &) = delete;

    // The engine's digest id of the signature, 0 when unknown.
    virtual std::int32_t digestAlgorithm() const { return digest; }
    virtual std::list<std::shared_ptr<TimeStampToken>> &archiveTimeStamps() { return archive; }

    virtual int counterSignatureCount() const { return 0; }
    // The countersignature at `index` (owned by the properties), null when none.
    virtual SigInfo *counterSignature(int /*index*/) { return nullptr; }
    virtual int signedAttributeCount() const { return 0; }
    // Signed attribute `index`: its type number and its value as a new text
    // (released with orvDeleteBuffer) in language `language` (0 Polish,
    // 1 English, 2 Ukrainian, 3 Russian), with the length counting its zero.
    // An engine result code; 20 when there is no attribute at `index`.
    virtual int signedAttribute(int /*index*/, int /*language*/, int &/*type*/, char *&/*value*/,
                                int &/*length*/) {
        return 20;
    }
    // The names of the document digest algorithms joined by ",", "nieznana"
    // when there are none.
    virtual std::string documentDigestNames() const { return "nieznana"; }

    std::int32_t digest = 0;
    std::list<std::shared_ptr<TimeStampToken>> archive;
};
