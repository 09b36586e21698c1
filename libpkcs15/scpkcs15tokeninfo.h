#pragma once

// EF(TokenInfo) as a path object.

#include "libpkcs15/asnpkcs15tokeninfo.h"
#include "libpkcs15/scpkcs15pathobjectinfo.h"

class SCPkcs15TokenInfo : public SCPkcs15PathObjectInfo {
public:
    explicit SCPkcs15TokenInfo(SCCard *card) : SCPkcs15PathObjectInfo(card) {}
    ~SCPkcs15TokenInfo() override;

    ScStatus Decode(GenericFile &in, std::int32_t length) override;
    ScStatus Encode(GenericFile &out) override;

    // The TokenInfo, loaded first when it is not; null on failure.
    ScStatus GetTokenInfo(ASNPkcs15TokenInfo **out);
    // The record as it is in memory, not loaded.
    ASNPkcs15TokenInfo &Record() { return m_tokenInfo; }

private:
    ASNPkcs15TokenInfo m_tokenInfo;
};
