#pragma once

// The key objects of the DH, DSA and KEA private key records (and EC
// domain parameters for kind 1): domain parameters and the key value as
// ASN.1 objects, the value read from a transparent file, the key deleted
// on the card. No card operation uses these keys.

#include <cstdint>
#include <memory>

#include "libpkcs15/scpkcs15keyobject.h"

class ASNobject;

// Kinds of the DSA-family key objects.
constexpr std::int32_t SC_PKCS15_DSA_KIND_NONE = -1;
constexpr std::int32_t SC_PKCS15_DSA_KIND_EC = 1;
constexpr std::int32_t SC_PKCS15_DSA_KIND_DSA = 2;
constexpr std::int32_t SC_PKCS15_DSA_KIND_DH = 3;
constexpr std::int32_t SC_PKCS15_DSA_KIND_KEA = 4;

class SCPkcs15DsaKeyObject : public SCPkcs15KeyObject {
public:
    explicit SCPkcs15DsaKeyObject(SCCard *card);
    ~SCPkcs15DsaKeyObject() override;

    virtual bool SetKind(std::int32_t kind);
    bool SetDomainParameters(ASNobject *parameters);
    bool SetKeyValue(ASNobject *value);
    bool GetKeyValue(ASNobject &out);
    ASNobject *GetDomainParameters() const { return m_pDomainParams.get(); }
    ASNobject *GetKeyValueObject() const { return m_pKeyValue.get(); }

    ScStatus Load(bool force) override;
    ScStatus Decode(GenericFile &in, std::int32_t length) override;
    ScStatus Encode(GenericFile &out) override;
    void ClearContents() override;
    ScStatus ReadKeyFromCard() override;
    void Reset(bool full) override;
    ScStatus DeleteFile() override;

protected:
    ScStatus LoadSelected(std::uint16_t type) override;
    // A new, empty value holder of the class.
    virtual std::unique_ptr<ASNobject> NewKeyValue();

    std::unique_ptr<ASNobject> m_pDomainParams;
    std::unique_ptr<ASNobject> m_pKeyValue;
};

class SCPkcs15PrivateDsaKeyObject : public SCPkcs15DsaKeyObject {
public:
    // Null parameters: none.
    SCPkcs15PrivateDsaKeyObject(SCCard *card, std::int32_t kind, ASNobject *parameters);

    bool SetKind(std::int32_t kind) override;

protected:
    std::unique_ptr<ASNobject> NewKeyValue() override;
};
