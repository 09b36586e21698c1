// The certificate file of a certificate record.
#include <new>

#include "labasic/lasecure.h"
#include "libpkcs15/scpkcs15certlist.h"
#include "libutils/src/memfile.h"

SCPkcs15X509CertificateObject::SCPkcs15X509CertificateObject(SCCard *card) : SCPkcs15PathObjectInfo(card) {}

SCPkcs15X509CertificateObject::~SCPkcs15X509CertificateObject()
{
    ReleaseRaw();
}

void SCPkcs15X509CertificateObject::ReleaseRaw()
{
    laSecureWipe(m_raw);
}

ScStatus SCPkcs15X509CertificateObject::Decode(GenericFile &in, std::int32_t length)
{
    m_parsed = false;
    ReleaseRaw();
    if (length < 0)
        return SC_E_INVALID_DATA_FORMAT;
    const std::int32_t start = in.Tell();
    const int rv = m_certificate.read(in, length);
    if (rv > 0) {
        m_parsed = true;
        return rv;
    }
    if (rv == EASN_FILE || rv == EASN_MEM)
        return SC_E_NO_MEMORY;
    // Not one DER element (or a truncated one): the bytes are kept as they are.
    m_certificate.clear();
    if (in.Seek(start) != 0)
        return SC_E_NO_MEMORY;
    try {
        m_raw.resize(static_cast<std::size_t>(length));
    } catch (const std::bad_alloc &) {
        return SC_E_NO_MEMORY;
    }
    std::int32_t got = 0;
    if (length > 0 && (in.Read(length, m_raw.data(), &got) != 0 || got != length)) {
        ReleaseRaw();
        return SC_E_NO_MEMORY;
    }
    return length;
}

ScStatus SCPkcs15X509CertificateObject::Encode(GenericFile &out)
{
    if (m_parsed) {
        const int n = m_certificate.write(out);
        return n <= 0 ? SC_E_NO_MEMORY : n;
    }
    if (m_raw.empty())
        return 0;
    if (out.Write(static_cast<std::int32_t>(m_raw.size()), m_raw.data()) != 0)
        return SC_E_NO_MEMORY;
    return static_cast<ScStatus>(m_raw.size());
}

void SCPkcs15X509CertificateObject::ClearContents()
{
    m_certificate.clear();
    m_parsed = false;
    ReleaseRaw();
}

void SCPkcs15X509CertificateObject::Reset(bool full)
{
    m_pRecord = nullptr;
    SCPkcs15PathObjectInfo::Reset(full);
}

ScStatus SCPkcs15X509CertificateObject::GetBytes(std::vector<std::uint8_t> &out)
{
    try {
        if (!m_parsed) {
            out = m_raw;
            return SC_OK;
        }
        return m_certificate.encode(out) > 0 ? SC_OK : SC_E_NO_MEMORY;
    } catch (const std::bad_alloc &) {
        return SC_E_NO_MEMORY;
    }
}

bool SCPkcs15X509CertificateObject::SetCertificate(ASNany &element)
{
    try {
        m_certificate.copyFrom(element);
    } catch (const std::bad_alloc &) {
        return false;
    }
    ReleaseRaw();
    m_parsed = true;
    return true;
}
