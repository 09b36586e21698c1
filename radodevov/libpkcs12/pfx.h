#pragma once

// The PKCS#12 file (RFC 7292) in password-integrity mode: its structures,
// building from keys, certificates and secret bags under a password, and
// opening back into lists.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "libasn/asnany.h"
#include "libasn/asnexpl.h"
#include "libasn/asnint.h"
#include "libasn/asnobjid.h"
#include "libasn/asnocstr.h"
#include "libasn/asnseql.h"
#include "libasn/asnsetl.h"
#include "libcms/continfo.h"
#include "libpkcs12/encpkinf.h"
#include "libpkcs12/pfxmacdata.h"
#include "libpkcs12/pfxpbeconfig.h"
#include "libx509/attribut.h"
#include "libx509/certificate.h"

// SafeBag ::= SEQUENCE { bagId OBJECT IDENTIFIER, bagValue [0] EXPLICIT ANY,
//     bagAttributes SET OF Attribute OPTIONAL }
class SafeBag : public ASNsequenceF {
public:
    // `explicitTag` with the constructed bit is the tag of bagValue.
    explicit SafeBag(std::uint8_t explicitTag = 0x80);

    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    using ASNobject::assign;
    // A copy through DER; std::bad_alloc when it cannot be made.
    void assign(SafeBag &source);
    // An attribute of `type` with `value` appended (the set is then written
    // in DER order); 1, or 0 when it cannot be created.
    int addAttribute(const ASNobjectId &type, ASNany &value);

    ASNobjectId bagId;
    ASNexpl<ASNany> bagValue;
    ASNsetList<Attribute> bagAttributes;
    bool bagAttributesPresent = false;
};

// CertBag ::= SEQUENCE { certId OBJECT IDENTIFIER, certValue [0] EXPLICIT OCTET STRING }
class CertBag : public ASNsequenceF {
public:
    CertBag() = default;

    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    ASNobjectId certId;
    ASNexpl<ASNoctstr> certValue{0xA0};
};

// The text's UTF-16 units, big-endian when `bigEndian`, then two zero octets
// when `terminator`.
std::vector<std::uint8_t> encodeBmp(const std::u16string &text, bool bigEndian, bool terminator);

class PfxEncryption;
class PfxMac;

using AttributeLists = TypedPointerList<TypedPointerList<Attribute>>;

// PFX ::= SEQUENCE { version INTEGER, authSafe ContentInfo, macData MacData }
class Pfx : public ASNsequenceF {
public:
    Pfx();
    ~Pfx() override;

    int read_contents(GenericFile &in, int length) override;
    int readIndefiniteContents(GenericFile &in, int maxLength) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;

    // Building: reset, any number of adds, one build.
    int reset();
    int addRSAKey(RSAPrivateKey &key, const std::uint8_t *localKeyId, int idLength);
    int addRSAKey(RSAPrivateKey &key, std::uint8_t bigEndian, const std::u16string *friendlyName,
                  const std::uint8_t *localKeyId, int idLength);
    int addDSAKey(DSAPrivateKey &key, const std::uint8_t *localKeyId, int idLength);
    int addDSAKey(DSAPrivateKey &key, std::uint8_t bigEndian, const std::u16string *friendlyName,
                  const std::uint8_t *localKeyId, int idLength);
    int addECKey(ECPrivateKey &key, const std::uint8_t *localKeyId, int idLength);
    int addECKey(ECPrivateKey &key, std::uint8_t bigEndian, const std::u16string *friendlyName,
                 const std::uint8_t *localKeyId, int idLength);
    int addKeyInfo(PrivateKeyInfo &keyInfo, std::uint8_t bigEndian, const std::u16string *friendlyName,
                   const std::uint8_t *localKeyId, int idLength);
    int addCertificate(SignedCertificate &certificate, const std::uint8_t *localKeyId, int idLength);
    int addCertificate(SignedCertificate &certificate, std::uint8_t bigEndian, const std::u16string *friendlyName,
                       const std::uint8_t *localKeyId, int idLength);
    bool addBag(ASNobject *value, const ASNobjectId *bagId);
    // Cipher 4 (three-key triple DES) or 7 (40-bit RC2); 0 for another one.
    int build(int cipher, const std::u16string &password, const std::uint8_t *salt, int saltLength);
    int buildWithConfig(const PbeConfig &keyConfig, const PbeConfig &certConfig, const PfxMacConfig &macConfig,
                        const std::u16string &password, const std::uint8_t *salt, int saltLength);

    // Opening a decoded file: 1; 0 wrong password; -1 unsupported or
    // malformed part; -2 unsupported algorithm; -3 out of memory or an
    // exception. The attribute lists may be null.
    int open(ASNsequenceList<PrivateKeyInfo> &keys, ASNsequenceList<SignedCertificate> &certificates,
             ASNsequenceList<SafeBag> &bags, const std::u16string &password);
    int open(ASNsequenceList<PrivateKeyInfo> &keys, ASNsequenceList<SignedCertificate> &certificates,
             ASNsequenceList<SafeBag> &bags, AttributeLists *keyAttributes, AttributeLists *certAttributes,
             const std::u16string &password);

    ASNinteger version;
    ContentInfo<ASNoctstr> authSafe;
    MacData macData;

    ASNsequenceList<ContentInfo<ASNany>> authenticatedSafe;
    std::unique_ptr<ASNsequenceList<SafeBag>> certBags;
    std::unique_ptr<ASNsequenceList<SafeBag>> keyBags;
    std::unique_ptr<ASNsequenceList<SafeBag>> secretBags;
    std::unique_ptr<ASNsequenceList<PrivateKeyInfo>> keys;

private:
    int decodeAuthenticatedSafe();
    int assemble(PfxEncryption &keyEncryption, PfxEncryption &certEncryption, PfxMac &mac);
};
