// EF(TokenInfo): its contents are one TokenInfo.
#include "libpkcs15/scpkcs15tokeninfo.h"

SCPkcs15TokenInfo::~SCPkcs15TokenInfo() = default;

ScStatus SCPkcs15TokenInfo::Decode(GenericFile &in, std::int32_t length)
{
    return DecodeAsn(m_tokenInfo, in, length);
}

ScStatus SCPkcs15TokenInfo::Encode(GenericFile &out)
{
    return EncodeAsn(m_tokenInfo, out);
}

ScStatus SCPkcs15TokenInfo::GetTokenInfo(ASNPkcs15TokenInfo **out)
{
    *out = nullptr;
    // Load runs only while the loaded bit is clear. A negative result leaves *out null; a positive
    // one still counts as success. The pointer given out is to a member, so this object keeps
    // ownership.
    if (!(m_state & SC_PKCS15_STATE_LOADED)) {
        const ScStatus rv = Load(false);
        if (rv < 0)
            return rv;
    }
    *out = &m_tokenInfo;
    return SC_OK;
}
