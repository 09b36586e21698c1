#pragma once

// EC key objects. EC keys live only inside the card: their values are never
// read from or written to files. The private key signs with ECDSA and agrees
// keys on the card and deletes itself; the public key holds its point.

#include <cstdint>
#include <memory>

#include "libpkcs15/scpkcs15keyobject.h"
#include "libx509/ecprvkey.h"
#include "libx509/ecpubkey.h"

class ASNany;
class ASNPkcs15PrivateKeyType;
class ASNPkcs15PublicKeyType;
class ECDomainParameters;

class SCPkcs15PublicEcKeyObject;

class SCPkcs15EcKeyObject : public SCPkcs15KeyObject {
public:
    explicit SCPkcs15EcKeyObject(SCCard *card);
    ~SCPkcs15EcKeyObject() override;

    // Null deletes the key information; otherwise a copy of `info`.
    bool SetKeyInfo(ASNobject *info);
    bool GetKeyInfo(ASNobject &out);

    ScStatus Load(bool force) override;
    ScStatus Decode(GenericFile &in, std::int32_t length) override;
    ScStatus Encode(GenericFile &out) override;
    ScStatus ReadKeyFromCard() override;

protected:
    ScStatus LoadSelected(std::uint16_t type) override;

    std::unique_ptr<ASNany> m_pKeyInfo;
};

class SCPkcs15PrivateEcKeyObject : public SCPkcs15EcKeyObject {
public:
    explicit SCPkcs15PrivateEcKeyObject(SCCard *card);

    void Reset(bool full) override;
    void ClearContents() override;
    std::int32_t GetDataSize() override;
    ScStatus DeleteFile() override;

    // ECDSA over a hash on the card; no buffer: the signature size.
    ScStatus SignEc(int mode, const std::uint8_t *hash, std::uint32_t hashLength, std::uint8_t *signature,
                    std::uint32_t *signatureLength);
    // Key agreement with the peer's public value on the card.
    ScStatus DeriveEc(const std::uint8_t *peer, std::uint32_t peerLength, std::uint8_t *out,
                      std::uint32_t *outLength);

    // A key pair generated on an IAS card at the private key's reference
    // with its creation template; `pPublicPart`, when given, receives the
    // point read back from the card. `parameters`: an explicit domain.
    static ScStatus GenerateEcKeyPair(SCPkcs15PrivateEcKeyObject *pPrivatePart,
                                      SCPkcs15PublicEcKeyObject *pPublicPart, ECDomainParameters &parameters);

    // The EC parameters of the key's record, or null.
    ECDomainParameters *GetRecordParameters();
    void SetRecord(ASNPkcs15PrivateKeyType *record) { m_pRecord = record; }
    ASNPkcs15PrivateKeyType *GetRecord() const { return m_pRecord; }
    ECPrivateKey &Value() { return m_value; }

private:
    // Path, family and PIN steps shared by SignEc and DeriveEc: the parent
    // DF selected, the key file id out.
    ScStatus PrepareOperation();

    ECPrivateKey m_value;
    ASNPkcs15PrivateKeyType *m_pRecord = nullptr;
};

class SCPkcs15PublicEcKeyObject : public SCPkcs15EcKeyObject {
public:
    explicit SCPkcs15PublicEcKeyObject(SCCard *card);

    void Reset(bool full) override;
    void ClearContents() override;

    void SetRecord(ASNPkcs15PublicKeyType *record) { m_pRecord = record; }
    ASNPkcs15PublicKeyType *GetRecord() const { return m_pRecord; }
    ECPublicKey &Value() { return m_value; }

private:
    friend class SCPkcs15PrivateEcKeyObject;

    ECPublicKey m_value;
    ASNPkcs15PublicKeyType *m_pRecord = nullptr;
};
