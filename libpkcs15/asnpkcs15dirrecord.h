#pragma once

// One EF(DIR) record of a PKCS#15 or ISO/IEC 7816-15 application.

#include <cstdint>

#include "libasn/asnocstr.h"
#include "libasn/asnseql.h"
#include "libasn/asnu8str.h"
#include "libpkcs15/asnpkcs15ddo.h"

// A0 00 00 00 63 "PKCS-15"
extern const std::uint8_t PKCS15_AID[12];
// RID of ISO/IEC 7816-15 applications (their AIDs begin with it).
extern const std::uint8_t PKCS15_ISO_RID[5];

// 1 for the PKCS#15 AID, 2 for an ISO/IEC 7816-15 AID, 0 for another one.
int pkcs15AidKind(const std::uint8_t *aid, int length);

class ASNPkcs15DIRRecord : public ASNsequenceF {
public:
    // Users take 0x61 ([APPLICATION 1]).
    explicit ASNPkcs15DIRRecord(std::uint8_t t = 0x61);
    ~ASNPkcs15DIRRecord() override;
    ASNPkcs15DIRRecord &operator=(const ASNPkcs15DIRRecord &other);

    void clear() override;
    // -4 for a record of another application.
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    bool setPkcs15(const unsigned short *ids, int count, const char *labelText);
    bool set(const unsigned short *ids, int count, const char *labelText, const std::uint8_t *aidBytes,
             unsigned aidLength);
    bool setPathFileIds(const unsigned short *ids, int count);
    // 0 without a path; otherwise as ASNPkcs15Path::getFileIds.
    int getPathFileIds(unsigned short *ids, int maxIds);

    ASNoctstr aid;
    ASNUtf8String label;
    ASNoctstr path;
    ASNPkcs15DDO ddo{0x73};

    bool wasLabel = false;
    bool wasPath = false;
    bool wasDdo = false;

protected:
    void presentMembers(ASNobject **out);
};
