// The RSA private key object: its value in a file (the PKCS#15 object or a
// PKCS#1 RSAPrivateKey), the public part of a card key, and the deletion
// of the key on the card.
#include <new>

#include "libpkcs15/asnpkcs15privatekeytype.h"
#include "libpkcs15/scpkcs15rsakeyobject.h"
#include "libsmartcard/sc_filehdr.h"
#include "libx509/rsaprvkey.h"

SCPkcs15PrivateRsaKeyObject::SCPkcs15PrivateRsaKeyObject(SCCard *card) : SCPkcs15RsaKeyObject(card) {}

// The record is only pointed at, so it is forgotten here and not freed.
void SCPkcs15PrivateRsaKeyObject::Reset(bool full)
{
    m_pRecord = nullptr;
    SCPkcs15PathObjectInfo::Reset(full);
}

void SCPkcs15PrivateRsaKeyObject::ClearContents()
{
    m_value.clear();
}

std::int32_t SCPkcs15PrivateRsaKeyObject::GetDataSize()
{
    if (m_pFileHeader == nullptr || m_pFileHeader->GetFileType() != SC_FILE_TYPE_DIRECTORY)
        return SCPkcs15PathObjectInfo::GetDataSize();
    // The size is estimated from the modulus length in the record: 1024 bits give b = 128 and 256
    // + 64 + 40 = 360. Accepting at most four octets of length keeps the sum within 32 signed
    // bits.
    if (m_pRecord != nullptr && CardFamily() == static_cast<int>(SC_CARD_TYPE_CLASSIC)) {
        ASNPkcs15PrivateRSAKeyAttributes *attributes = m_pRecord->getPrivateRSAKeyAttributes();
        std::uint64_t bits = 0;
        if (attributes != nullptr && attributes->modulusLength.significantLength() <= 4)
            bits = attributes->modulusLength.toUint64();
        const std::uint64_t b = (bits + 7) / 8;
        return static_cast<std::int32_t>(2 * b + b / 2 + 40);
    }
    return m_dataLength != 0 ? static_cast<std::int32_t>(m_dataLength) : -1;
}

// Tries the PKCS#15 object first and falls back to a PKCS#1 key only on SC_E_INVALID_DATA_FORMAT;
// other errors are returned as they are. The form that matched is kept in m_valueForm, and Encode
// writes the same form again.
ScStatus SCPkcs15PrivateRsaKeyObject::Decode(GenericFile &in, std::int32_t length)
{
    const std::int32_t start = in.Tell();
    const ScStatus rv = DecodeForm(m_value, in, length);
    if (rv != SC_E_INVALID_DATA_FORMAT) {
        if (rv >= 0)
            m_valueForm = SC_PKCS15_VALUE_OBJECT;
        return rv;
    }
    // The failed attempt may have filled some fields and moved the read position, so both are put
    // back before the second one.
    m_value.clear();
    in.Seek(start);
    RSAPrivateKey key;
    const ScStatus count = DecodeForm(key, in, length);
    if (count < 0)
        return count;
    if (!key.version.equalsUint64(0))
        return count;
    // The order has to match the arguments of m_value.set below, since the values are passed on by
    // index.
    ASNinteger *fields[] = {&key.modulus, &key.publicExponent, &key.privateExponent, &key.prime1,
                            &key.prime2,  &key.exponent1,      &key.exponent2,       &key.coefficient};
    const std::uint8_t *values[8];
    int lengths[8];
    for (int i = 0; i < 8; ++i) {
        values[i] = fields[i]->data;
        lengths[i] = fields[i]->data != nullptr ? fields[i]->length : 0;
    }
    try {
        m_value.set(values[0], lengths[0], values[1], lengths[1], values[2], lengths[2], values[3], lengths[3],
                    values[4], lengths[4], values[5], lengths[5], values[6], lengths[6], values[7], lengths[7]);
    } catch (const std::bad_alloc &) {
        m_value.clear();
        return SC_E_NO_MEMORY;
    }
    m_valueForm = SC_PKCS15_VALUE_PKCS1_PRIVATE;
    return count;
}

ScStatus SCPkcs15PrivateRsaKeyObject::Encode(GenericFile &out)
{
    if (m_valueForm == SC_PKCS15_VALUE_OBJECT)
        return EncodeAsn(m_value, out);
    if (m_valueForm != SC_PKCS15_VALUE_PKCS1_PRIVATE)
        return SC_E_BAD_USAGE;
    RSAPrivateKey key;
    try {
        // The conversion fails for two reasons: with all eight components present it can only be
        // memory, otherwise a component is missing.
        if (!m_value.toRSAPrivateKey(key))
            return m_value.wasModulus && m_value.wasPublicExponent && m_value.wasPrivateExponent &&
                           m_value.wasPrime1 && m_value.wasPrime2 && m_value.wasExponent1 &&
                           m_value.wasExponent2 && m_value.wasCoefficient
                       ? SC_E_NO_MEMORY
                       : SC_E_INSUFFICIENT_DATA;
        // Decode takes over a PKCS#1 key only with version 0.
        key.version.setUint64(0);
    } catch (const std::bad_alloc &) {
        return SC_E_NO_MEMORY;
    }
    return EncodeAsn(key, out);
}

// Clearing first drops private components from an earlier load, so after success just the modulus
// and the public exponent are marked present.
ScStatus SCPkcs15PrivateRsaKeyObject::ReadKeyFromCard()
{
    m_value.clear();
    const ScStatus rv = ReadPublicKeyFromCard(m_value.modulus, m_value.publicExponent);
    if (rv == SC_OK) {
        m_value.wasModulus = true;
        m_value.wasPublicExponent = true;
    }
    return rv;
}

// The private components are left alone, and the two marks are set only when both integers were
// stored.
bool SCPkcs15PrivateRsaKeyObject::StoreValues(const std::uint8_t *modulus, std::uint32_t modulusLength,
                                              const std::uint8_t *exponent, std::uint32_t exponentLength)
{
    if (!m_value.modulus.setUnsigned(modulus, static_cast<int>(modulusLength)) ||
        !m_value.publicExponent.setUnsigned(exponent, static_cast<int>(exponentLength)))
        return false;
    m_value.wasModulus = true;
    m_value.wasPublicExponent = true;
    return true;
}

ScStatus SCPkcs15PrivateRsaKeyObject::DeleteFile()
{
    if (m_pCard == nullptr)
        return SC_E_BAD_USAGE;
    // LocateCardKey uses the same capability to decide whether the key has a path of its own.
    return DeleteKey((CardInfo().algorithms & SC_PKCS15_CAP_KEY_AS_FILE) != 0, SC_FILE_TYPE_RSA_PRIVATE, true);
}
