#pragma once

// A private key list on the RSA driver stand-in with one RSA key record
// whose value is the card key file 3F00 5015 4B01, and the pieces the
// record may carry: its modulus length, userConsent, the public key as a
// type-9999 key identifier.

#include <cstdint>
#include <map>
#include <vector>

#include "libpkcs15/scpkcs15directorylists.h"
#include "libpkcs15/scpkcs15prvkeylist.h"
#include "libx509/rsapukey.h"
#include "pkcs15_rsa_card_fake.h"
#include "testsupport/rsa_oracle.h"

namespace pkcs15test {

inline SCPath pathOfIds(std::vector<std::uint16_t> ids)
{
    return SCPath(ids.data(), static_cast<std::uint16_t>(ids.size()));
}

// One key of each size for the whole test program.
inline const orvalis::test::RsaKeyParts &sharedRsaKey(unsigned bits)
{
    static std::map<unsigned, orvalis::test::RsaKeyParts> keys;
    if (keys.count(bits) == 0)
        keys[bits] = orvalis::test::RsaPeer::generate(bits).parts();
    return keys[bits];
}

inline void addPublicKeyIdentifier(ASNPkcs15PrivateKeyType &record, const orvalis::test::Bytes &n,
                                   const orvalis::test::Bytes &e)
{
    RSAPublicKey key;
    key.setModulus(n.data(), static_cast<int>(n.size()));
    key.setPublicExponent(e.data(), static_cast<int>(e.size()));
    ASNPkcs15CommonPrivateKeyAttributes &sub = record.getCommonPrivateKeyAttributes();
    sub.keyIdentifiers.add(PKCS15_KEYID_PUBLIC_KEY, key);
    sub.wasKeyIdentifiers = true;
    record.setSubClassAttributesPresent(true);
}

struct PrivateKeyFixture {
    // recordBits 0: no modulus length in the record.
    explicit PrivateKeyFixture(unsigned bits, std::uint64_t recordBits = 0)
    {
        card.card().key = sharedRsaKey(bits);
        list.SetPath(pathOfIds({0x3F00, 0x5015, 0x4402}), 0, 0);
        ASNobject *created = nullptr;
        if (list.NewRecord(&created, SC_PKCS15_CLASS_RSA_PRIVATE_KEY) == SC_OK)
            record = static_cast<ASNPkcs15PrivateKeyType *>(created);
        record->rsaTypeAttributes().modulusLength.setUint64(recordBits != 0 ? recordBits : bits);
        record->setValueChoice(0);
        const std::uint16_t keyFile[] = {0x3F00, 0x5015, 0x4B01};
        record->setValuePath(keyFile, 3);
        card.card().log.clear();
    }
    void setConsent(int consent)
    {
        ASNPkcs15CommonObjectAttributes &common = record->getCommonObjectAttributes();
        common.userConsent.setUint64(static_cast<std::uint64_t>(consent));
        common.wasUserConsent = true;
    }
    void addPublicKey() { addPublicKeyIdentifier(*record, card.card().key.n, card.card().key.e); }

    RsaCard card;
    SCPkcs15PrivateKeyList list{&card.card(), SC_PKCS15_CLASS_BASE_PRIVATE_KEY};
    ASNPkcs15PrivateKeyType *record = nullptr;
};

}  // namespace pkcs15test
