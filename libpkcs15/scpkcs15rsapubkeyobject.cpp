// The RSA public key object: its value in a file as a PKCS#1 RSAPublicKey
// or as a SubjectPublicKeyInfo tagged [1] (implicitly or explicitly), or
// read out of a card key.
#include <new>

#include "libasn/asnexpl.h"
#include "libpkcs15/asnpkcs15publickeytype.h"
#include "libpkcs15/scpkcs15rsakeyobject.h"
#include "libx509/subpubkeyinfo.h"

namespace {

// Converts an RSA public key between its encoded forms and m_value. Decode tries three encodings
// in turn and notes in m_valueForm which one matched; Encode reads that field to write the key
// back in the same form. ReadKeyFromCard and StoreValues replace m_value but leave m_valueForm as
// it was.
constexpr std::uint8_t kTagOne = 0xA1;

}  // namespace

SCPkcs15PublicRsaKeyObject::SCPkcs15PublicRsaKeyObject(SCCard *card) : SCPkcs15RsaKeyObject(card) {}

void SCPkcs15PublicRsaKeyObject::Reset(bool full)
{
    m_pRecord = nullptr;
    SCPkcs15PathObjectInfo::Reset(full);
}

void SCPkcs15PublicRsaKeyObject::ClearContents()
{
    // m_valueForm survives, so a value filled in afterwards is still encoded in the form last
    // decoded.
    m_value.clear();
}

ScStatus SCPkcs15PublicRsaKeyObject::Decode(GenericFile &in, std::int32_t length)
{
    m_valueForm = SC_PKCS15_VALUE_UNKNOWN;
    const std::int32_t start = in.Tell();
    ScStatus rv = DecodeForm(m_value, in, length);
    // Only a format error leads on to the SubjectPublicKeyInfo forms; success, an empty result or
    // another failure is final here.
    if (rv != SC_E_INVALID_DATA_FORMAT) {
        if (rv > 0)
            m_valueForm = SC_PKCS15_VALUE_OBJECT;
        return rv;
    }
    m_value.clear();
    // Both forms start A1, length, 30. In the implicit one that 30 opens the AlgorithmIdentifier,
    // in the explicit one the whole SEQUENCE, so the mismatch shows only deeper in.
    SubPubKeyInfo implicitForm(kTagOne);
    ASNexpl<SubPubKeyInfo> explicitForm(kTagOne);
    SubPubKeyInfo *info = &implicitForm;
    std::int32_t form = SC_PKCS15_VALUE_SPKI_IMPLICIT;
    in.Seek(start);
    rv = DecodeForm(implicitForm, in, length);
    if (rv == SC_E_INVALID_DATA_FORMAT) {
        // The failed attempt has moved the file position, so each new one must start from the
        // saved offset.
        in.Seek(start);
        rv = DecodeForm(explicitForm, in, length);
        info = &explicitForm.inner;
        form = SC_PKCS15_VALUE_SPKI_EXPLICIT;
    }
    if (rv <= 0)
        return rv;
    if (!info->isRSA())
        return SC_E_INVALID_DATA_FORMAT;
    try {
        // The parsed forms are locals, so the key is copied out before they go.
        m_value.assign(info->rsaKey);
    } catch (const std::bad_alloc &) {
        m_value.clear();
        return SC_E_NO_MEMORY;
    }
    m_valueForm = form;
    return rv;
}

ScStatus SCPkcs15PublicRsaKeyObject::Encode(GenericFile &out)
{
    if (m_valueForm != SC_PKCS15_VALUE_SPKI_IMPLICIT && m_valueForm != SC_PKCS15_VALUE_SPKI_EXPLICIT)
        return EncodeAsn(m_value, out);
    ASNexpl<SubPubKeyInfo> explicitForm(kTagOne);
    SubPubKeyInfo implicitForm(kTagOne);
    SubPubKeyInfo &info = m_valueForm == SC_PKCS15_VALUE_SPKI_IMPLICIT ? implicitForm : explicitForm.inner;
    try {
        if (!info.setRSAKey(m_value))
            return SC_E_NO_MEMORY;
    } catch (const std::bad_alloc &) {
        return SC_E_NO_MEMORY;
    }
    if (m_valueForm == SC_PKCS15_VALUE_SPKI_IMPLICIT)
        return EncodeAsn(implicitForm, out);
    return EncodeAsn(explicitForm, out);
}

ScStatus SCPkcs15PublicRsaKeyObject::ReadKeyFromCard()
{
    // Cleared first, so a failed read leaves no earlier key behind.
    m_value.clear();
    ASNinteger modulus;
    ASNinteger exponent;
    const ScStatus rv = ReadPublicKeyFromCard(modulus, exponent);
    if (rv != SC_OK)
        return rv;
    try {
        if (!m_value.set(modulus, exponent))
            return SC_E_NO_MEMORY;
    } catch (const std::bad_alloc &) {
        return SC_E_NO_MEMORY;
    }
    return SC_OK;
}

bool SCPkcs15PublicRsaKeyObject::StoreValues(const std::uint8_t *modulus, std::uint32_t modulusLength,
                                             const std::uint8_t *exponent, std::uint32_t exponentLength)
{
    ASNinteger n;
    ASNinteger e;
    if (!n.setUnsigned(modulus, static_cast<int>(modulusLength)) ||
        !e.setUnsigned(exponent, static_cast<int>(exponentLength)))
        return false;
    try {
        return m_value.set(n, e);
    } catch (const std::bad_alloc &) {
        return false;
    }
}
