#pragma once

// AlgorithmInfo of the TokenInfo.

#include <cstdint>

#include "libasn/asnany.h"
#include "libasn/asnint.h"
#include "libasn/asnobjid.h"
#include "libasn/asnseql.h"
#include "libpkcs15/asnpkcs15operations.h"

class ASNPkcs15AlgorithmInfo : public ASNsequenceF {
public:
    explicit ASNPkcs15AlgorithmInfo(std::uint8_t t = TAG_SEQUENCE);
    ~ASNPkcs15AlgorithmInfo() override;

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    // -1 without content octets, 0 for zero, -2 above 4 significant octets
    // or for 0xFFFFFFFF; the value otherwise.
    int getAlgorithm();
    // 0 for zero or no octets, -1 above 4 significant octets.
    int getAlgRef();
    // `out` takes the raw parameters; true when it decodes.
    bool getParameters(ASNobject &out);

    ASNinteger reference;
    ASNinteger algorithm;
    ASNany parameters{TAG_ANY};
    ASNPkcs15Operations supportedOperations;
    ASNobjectId algId;
    ASNinteger algRef;

    bool wasAlgId = false;
    bool wasAlgRef = false;

private:
    void presentMembers(ASNobject **out);
};
