#pragma once

// DDO of an EF(DIR) record: where the application's EF(ODF) and
// EF(TokenInfo) are.

#include <cstdint>

#include "libasn/asnobjid.h"
#include "libasn/asnocstr.h"
#include "libasn/asnseql.h"
#include "libpkcs15/asnpkcs15path.h"

class ASNPkcs15DDO : public ASNsequenceF {
public:
    explicit ASNPkcs15DDO(std::uint8_t t = TAG_SEQUENCE);
    ~ASNPkcs15DDO() override;
    ASNPkcs15DDO &operator=(const ASNPkcs15DDO &other);

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    bool hasNoUnusedPath() const { return !wasUnusedPath; }
    bool hasOidWithoutAid() const { return wasOid && !wasAid; }

    ASNobjectId oid;
    ASNPkcs15Path odfPath{TAG_SEQUENCE};
    ASNPkcs15Path tokenInfoPath{0xA0};
    ASNPkcs15Path unusedPath{0xA1};
    ASNoctstr aid;

    bool wasOid = false;
    bool wasOdfPath = false;
    bool wasTokenInfoPath = false;
    bool wasUnusedPath = false;
    bool wasAid = false;

private:
    int presentMembers(ASNobject **out);
};
