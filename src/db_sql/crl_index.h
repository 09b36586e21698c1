#pragma once

// The CRL index of a database directory (crl_idx.asn): the next file number
// and, per stored CRL, its file number and header fields.

#include <cstdint>

#include "libasn/asnexpl.h"
#include "libasn/asnint.h"
#include "libasn/asnseql.h"
#include "libx509/certificate.h"
#include "libx509/dn.h"
#include "libx509/x509time.h"

// SEQUENCE { fileNumber INTEGER, version INTEGER OPTIONAL, issuer Name,
// thisUpdate Time, nextUpdate Time OPTIONAL, crlExtensions [0] EXPLICIT
// Extensions OPTIONAL }.
class CrlItem : public ASNsequenceF {
public:
    CrlItem();

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    ASNinteger fileNumber;
    // Written only when not 0.
    ASNinteger version;
    bool versionPresent = false;
    DistinguishedName issuer;
    X509time thisUpdate;
    X509time nextUpdate;
    bool nextUpdatePresent = false;
    // Written only when not empty.
    ASNexpl<Extensions> crlExtensions;

private:
    bool hasVersion();
    bool hasExtensions();
};

// SEQUENCE { nextFileNumber INTEGER, items SEQUENCE OF CrlItem }.
class CrlIndex : public ASNsequenceF {
public:
    CrlIndex();

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    ASNinteger nextFileNumber;
    ASNsequenceList<CrlItem> items;
};
