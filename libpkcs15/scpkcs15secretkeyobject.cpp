// The secret key value object.
#include "libpkcs15/scpkcs15secretkeyobject.h"

#include "labasic/lasecure.h"

SCPkcs15SecretKeyObject::SCPkcs15SecretKeyObject(SCCard *card) : SCPkcs15PathObjectInfo(card) {}

SCPkcs15SecretKeyObject::~SCPkcs15SecretKeyObject()
{
    // Inside a destructor the call resolves to this class's own override, and m_value still exists
    // here; by the time the base destructor runs, the key would be out of reach.
    ClearContents();
}

ScStatus SCPkcs15SecretKeyObject::Decode(GenericFile &in, std::int32_t length)
{
    return DecodeAsn(m_value, in, length);
}

ScStatus SCPkcs15SecretKeyObject::Encode(GenericFile &out)
{
    return EncodeAsn(m_value, out);
}

void SCPkcs15SecretKeyObject::ClearContents()
{
    // The key octets are wiped before the value lets them go.
    if (m_value.data != nullptr && m_value.length > 0)
        laSecureZero(m_value.data, static_cast<std::size_t>(m_value.length));
    m_value.clear();
}

void SCPkcs15SecretKeyObject::Reset(bool full)
{
    // Clears the fields this class adds, then lets the base do its part. The record is forgotten,
    // not deleted: this object does not own it.
    m_valuePresent = 0;
    m_valueLength = 0;
    m_pRecord = nullptr;
    SCPkcs15PathObjectInfo::Reset(full);
}
