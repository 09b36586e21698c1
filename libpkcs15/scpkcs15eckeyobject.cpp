// EC key objects: key information, ECDSA signatures and key agreement on
// the card, deletion of the key.
#include "libpkcs15/scpkcs15eckeyobject.h"

#include <new>
#include <vector>

#include "libasn/asnany.h"
#include "libasn/asnint.h"
#include "libpkcs15/asnpkcs15privatekeytype.h"
#include "libpkcs15/scpkcs15appinterface.h"
#include "libpkcs15/scpkcs15status.h"
#include "libsmartcard/sc_card_ias.h"
#include "libutils/src/memfile.h"

namespace {

// The curve size of a key whose record gives none.
constexpr std::uint32_t kDefaultCurveBits = 571;

}  // namespace

SCPkcs15EcKeyObject::SCPkcs15EcKeyObject(SCCard *card) : SCPkcs15KeyObject(card, 1)
{
    try {
        m_pKeyInfo = std::make_unique<ASNany>();
    } catch (const std::bad_alloc &) {
        m_pKeyInfo.reset();
    }
}

SCPkcs15EcKeyObject::~SCPkcs15EcKeyObject() = default;

bool SCPkcs15EcKeyObject::SetKeyInfo(ASNobject *info)
{
    if (info == nullptr) {
        m_pKeyInfo.reset();
        return true;
    }
    try {
        if (m_pKeyInfo == nullptr)
            m_pKeyInfo = std::make_unique<ASNany>();
        MemFile encoded;
        if (info->write(encoded) <= 0)
            return false;
        m_pKeyInfo->clear();
        return m_pKeyInfo->readFrom(encoded.GetPointer(0), encoded.GetSize(), 0) > 0;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

bool SCPkcs15EcKeyObject::GetKeyInfo(ASNobject &out)
{
    if (m_pKeyInfo == nullptr)
        return false;
    try {
        MemFile encoded;
        if (m_pKeyInfo->write(encoded) <= 0)
            return false;
        out.clear();
        return out.readFrom(encoded.GetPointer(0), encoded.GetSize(), 0) > 0;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

ScStatus SCPkcs15EcKeyObject::Load(bool)
{
    return SC_E_UNSUPPORTED_FEATURE;
}

ScStatus SCPkcs15EcKeyObject::LoadSelected(std::uint16_t)
{
    return SC_E_UNSUPPORTED_FEATURE;
}

ScStatus SCPkcs15EcKeyObject::Decode(GenericFile &, std::int32_t)
{
    return SC_E_UNSUPPORTED_FEATURE;
}

ScStatus SCPkcs15EcKeyObject::Encode(GenericFile &)
{
    return SC_E_UNSUPPORTED_FEATURE;
}

ScStatus SCPkcs15EcKeyObject::ReadKeyFromCard()
{
    return SC_E_UNSUPPORTED_FEATURE;
}

SCPkcs15PrivateEcKeyObject::SCPkcs15PrivateEcKeyObject(SCCard *card) : SCPkcs15EcKeyObject(card) {}

void SCPkcs15PrivateEcKeyObject::Reset(bool full)
{
    m_pRecord = nullptr;
    SCPkcs15PathObjectInfo::Reset(full);
}

void SCPkcs15PrivateEcKeyObject::ClearContents()
{
    m_value.clear();
}

std::int32_t SCPkcs15PrivateEcKeyObject::GetDataSize()
{
    return SC_E_UNSUPPORTED_FEATURE;
}

ECDomainParameters *SCPkcs15PrivateEcKeyObject::GetRecordParameters()
{
    if (m_pRecord == nullptr)
        return nullptr;
    ASNPkcs15PrivateECKeyAttributes *attributes = m_pRecord->getPrivateECKeyAttributes();
    if (attributes == nullptr || !attributes->wasKeyInfo || 
        attributes->keyInfo.m_chosenObject != &attributes->keyInfo.paramsAndOps)
        return nullptr;
    return &attributes->keyInfo.paramsAndOps.parameters;
}

ScStatus SCPkcs15PrivateEcKeyObject::PrepareOperation()
{
    const std::uint16_t *found = nullptr;
    std::uint16_t count = 0;
    const ScStatus rv = AbsolutePathStatus(found, count);
    if (rv != SC_OK)
        return rv;
    std::vector<std::uint16_t> ids;
    try {
        ids.assign(found, found + count);
    } catch (const std::bad_alloc &) {
        return SC_E_NO_MEMORY;
    }
    if (CardFamily() != static_cast<int>(SC_CARD_TYPE_IAS_ECC) || dynamic_cast<SCCard_IAS *>(m_pCard) == nullptr)
        return SC_E_CARD_UNSUPPORTED;
    SCPath current;
    if (m_pPkcs15App != nullptr) {
        const ScStatus relogin = m_pPkcs15App->ReverifyPin(m_pAuthObject, &current);
        if (relogin != SC_OK && relogin != SC_E_PKCS15_PIN_UNKNOWN && relogin != SC_E_PKCS15_NOT_LOGGED_IN)
            return relogin;
    }
    if (count < 2)
        return SC_E_BAD_USAGE;
    SCFileHeader *parent = nullptr;
    const ScStatus selected = SelectPath(ids.data(), static_cast<std::uint16_t>(count - 1), &current,
                                         m_pParentHeader == nullptr ? &parent : nullptr);
    if (parent != nullptr)
        ReplaceHeader(m_pParentHeader, parent);
    return selected;
}

ScStatus SCPkcs15PrivateEcKeyObject::SignEc(int, const std::uint8_t *hash, std::uint32_t hashLength,
                                            std::uint8_t *signature, std::uint32_t *signatureLength)
{
    if (m_pCard == nullptr)
        return SC_E_BAD_USAGE;
    if (signatureLength == nullptr)
        return SC_E_BAD_PARAMS;
    if (signature == nullptr) {
        ECDomainParameters *parameters = GetRecordParameters();
        int bits = parameters != nullptr ? parameters->getFieldBits() : 0;
        if (bits <= 0)
            bits = kDefaultCurveBits;
        *signatureLength = 2 * ((static_cast<std::uint32_t>(bits) + 7) / 8);
        return SC_OK;
    }
    const ScStatus rv = PrepareOperation();
    if (rv != SC_OK)
        return rv;
    std::uint32_t length = *signatureLength > 0xFFFF ? 0xFFFF : *signatureLength;
    const ScStatus signedRv = static_cast<SCCard_IAS *>(m_pCard)->ComputeEcdsaSignature(
        nullptr, 0, m_keyRef, hash, hashLength, signature, &length);
    if (signedRv == SC_OK)
        *signatureLength = length;
    return signedRv;
}

ScStatus SCPkcs15PrivateEcKeyObject::DeriveEc(const std::uint8_t *peer, std::uint32_t peerLength, std::uint8_t *out,
                                              std::uint32_t *outLength)
{
    if (m_pCard == nullptr)
        return SC_E_BAD_USAGE;
    if (outLength == nullptr)
        return SC_E_BAD_PARAMS;
    const ScStatus rv = PrepareOperation();
    if (rv != SC_OK)
        return rv;
    std::uint32_t length = *outLength > 0xFFFF ? 0xFFFF : *outLength;
    const ScStatus derived = static_cast<SCCard_IAS *>(m_pCard)->DecipherWithKeyReference(
        nullptr, 0, m_keyRef, peer, peerLength, out, &length);
    if (derived == SC_OK)
        *outLength = length;
    return derived;
}

ScStatus SCPkcs15PrivateEcKeyObject::DeleteFile()
{
    if (m_pCard == nullptr)
        return SC_E_BAD_USAGE;
    return DeleteKey((CardInfo().curveAlgorithms & SC_PKCS15_CAP_KEY_AS_FILE) != 0, SC_FILE_TYPE_EC_PRIVATE, false);
}

SCPkcs15PublicEcKeyObject::SCPkcs15PublicEcKeyObject(SCCard *card) : SCPkcs15EcKeyObject(card) {}

void SCPkcs15PublicEcKeyObject::Reset(bool full)
{
    m_pRecord = nullptr;
    SCPkcs15PathObjectInfo::Reset(full);
}

void SCPkcs15PublicEcKeyObject::ClearContents()
{
    m_value.clear();
}
