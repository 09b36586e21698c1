#pragma once

// The value object of a secret key record: the key as an OCTET STRING,
// whether it may be handed out, and the key length the list works with.

#include <cstdint>

#include "libasn/asnocstr.h"
#include "libpkcs15/scpkcs15pathobjectinfo.h"

class SCPkcs15SecretKeyObject : public SCPkcs15PathObjectInfo {
public:
    explicit SCPkcs15SecretKeyObject(SCCard *card);
    ~SCPkcs15SecretKeyObject() override;

    ScStatus Decode(GenericFile &in, std::int32_t length) override;
    ScStatus Encode(GenericFile &out) override;
    void ClearContents() override;
    void Reset(bool full) override;

    ASNoctstr &Value() { return m_value; }
    bool IsValuePresent() const { return m_valuePresent != 0; }
    void SetValuePresent(bool present) { m_valuePresent = present ? 1 : 0; }
    std::uint32_t GetValueLength() const { return m_valueLength; }
    void SetValueLength(std::uint32_t length) { m_valueLength = length; }
    const ASNobject *GetRecord() const { return m_pRecord; }
    void SetRecord(const ASNobject *record) { m_pRecord = record; }

private:
    ASNoctstr m_value;
    std::uint8_t m_valuePresent = 0;
    std::uint32_t m_valueLength = 0;
    const ASNobject *m_pRecord = nullptr;
};
