#pragma once

// The key manager's key-file record: the key usage, the identities of the
// signing and decryption certificates, an optional certificate and a 20-byte
// octet string, as one DER SEQUENCE.

#include <array>

#include "libasn/asnbitst.h"
#include "libasn/asnint.h"
#include "libasn/asnocstr.h"
#include "libx509/certificate.h"
#include "libx509/dn.h"

class KMKeyFile : public ASNsequenceF {
public:
    // Bits of keyUsage.
    static constexpr int USAGE_SIGNING = 0;
    static constexpr int USAGE_DECRYPTION = 1;
    static constexpr int USAGE_ONE_KEY = 2;

    KMKeyFile();

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;
    // std::bad_alloc when memory fails.
    void copyFrom(KMKeyFile &other);

    ASNbitstr keyUsage;
    ASNinteger tagged{0x80};
    bool taggedPresent = false;
    ASNinteger number;
    std::array<ASNinteger, 7> values;
    DistinguishedName signingSubject;
    DistinguishedName decryptionSubject;
    ASNinteger signingSerial;
    ASNinteger decryptionSerial;
    SignedCertificate certificate;
    bool certificatePresent = false;
    ASNoctstr seed;
    bool seedPresent = true;

private:
    // The members in encoding order, null for the absent ones.
    std::vector<ASNobject *> members();
};
