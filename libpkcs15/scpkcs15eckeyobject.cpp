// EC key objects: key information, ECDSA signatures and key agreement on
// the card, deletion of the key.
#include "libpkcs15/scpkcs15eckeyobject.h"

#include <new>
#include <vector>

#include "libasn/asnany.h"
#include "libasn/asnint.h"
#include "libasn/asnobjid.h"
#include "libpkcs15/asnpkcs15privatekeytype.h"
#include "libpkcs15/pkcs15assert.h"
#include "libpkcs15/scpkcs15appinterface.h"
#include "libpkcs15/scpkcs15status.h"
#include "libsmartcard/sc_card_ias.h"
#include "libsmartcard/sc_card_ias_support.h"
#include "libsmartcard/sc_filehdr_ias.h"
#include "libx509/stdcurves.h"
#include "libutils/src/memfile.h"

namespace {

// The curve size of a key whose record gives none.
constexpr std::uint32_t kDefaultCurveBits = 571;
constexpr const char *kUnit = "scpkcs15eckeyobject";
// The key usage byte of a generated key's header.
constexpr std::uint8_t kGeneratedKeyUsage = 0x01;
constexpr std::uint32_t kPublicKeyTemplate = 0x7F49;
constexpr std::uint32_t kPublicPoint = 0x86;
// Combined with the key reference to form the last path id of a generated public key: reference 5
// gives 0x8105.
constexpr std::uint16_t kPublicKeyIdBase = 0x8100;

bool hasTemplate(const SCPkcs15PathObjectInfo &object)
{
    return object.GetAccessFlags() != SC_PKCS15_ACCESS_NOT_SET && object.GetCreationTemplate() != nullptr;
}

// A path that reaches a key: an application name or at least two ids.
bool longEnough(const SCPath &path)
{
    return path.HasName() || path.GetCount() >= 2;
}

}  // namespace

SCPkcs15EcKeyObject::SCPkcs15EcKeyObject(SCCard *card) : SCPkcs15KeyObject(card, 1)
{
    // An allocation failure is swallowed here and leaves the key information null. SetKeyInfo
    // creates the holder on demand, and GetKeyInfo returns false until then.
    try {
        m_pKeyInfo = std::make_unique<ASNany>();
    } catch (const std::bad_alloc &) {
        m_pKeyInfo.reset();
    }
}

SCPkcs15EcKeyObject::~SCPkcs15EcKeyObject() = default;

// Copies by encoding `info` and parsing the bytes into an ASNany, so the caller's object can be of
// another ASN.1 type and is not kept.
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
        // Cleared only after the encoding succeeded, so a failed write leaves the former key
        // information in place.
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
        // From here on `out` has lost its former content, even if the stored bytes then fail to
        // parse as its type. The earlier failures leave it untouched.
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
    // The record is a plain pointer given through SetRecord and is only forgotten here, not
    // deleted.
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

// Returns a pointer into the record, not a copy, so it must not be used after the record is gone.
ECDomainParameters *SCPkcs15PrivateEcKeyObject::GetRecordParameters()
{
    if (m_pRecord == nullptr)
        return nullptr;
    ASNPkcs15PrivateECKeyAttributes *attributes = m_pRecord->getPrivateECKeyAttributes();
    // keyInfo is a choice: its parameters count only when the chosen member is paramsAndOps.
    // Without this test a record that uses another alternative would yield parameters it never
    // contained.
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
    // ReverifyPin and SelectPath run before the ids are finished with, so they are copied and no
    // longer depend on the storage behind `found`.
    std::vector<std::uint16_t> ids;
    try {
        ids.assign(found, found + count);
    } catch (const std::bad_alloc &) {
        return SC_E_NO_MEMORY;
    }
    // The dynamic_cast is what makes the unchecked static_cast to SCCard_IAS in SignEc and
    // DeriveEc valid; both call this function first.
    if (CardFamily() != static_cast<int>(SC_CARD_TYPE_IAS_ECC) || dynamic_cast<SCCard_IAS *>(m_pCard) == nullptr)
        return SC_E_CARD_UNSUPPORTED;
    SCPath current;
    if (m_pPkcs15App != nullptr) {
        const ScStatus relogin = m_pPkcs15App->ReverifyPin(m_pAuthObject, &current);
        // An unknown PIN or a missing login does not stop the operation; the card command that
        // follows then gives the result. Other errors end it here.
        if (relogin != SC_OK && relogin != SC_E_PKCS15_PIN_UNKNOWN && relogin != SC_E_PKCS15_NOT_LOGGED_IN)
            return relogin;
    }
    // The last id is the key's own and is left out of the selection: with three ids the first two
    // are selected. A single id would leave no parent. The key itself is addressed later through
    // m_keyRef.
    if (count < 2)
        return SC_E_BAD_USAGE;
    SCFileHeader *parent = nullptr;
    // The parent's header is requested only while none is stored, so repeated operations keep the
    // first one.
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
    // A size query is answered without touching the card. The signature is two numbers of the
    // field size, each rounded up to whole bytes: 256 bits give 2 * 32 = 64, 521 bits give 2 * 66
    // = 132. Without usable record parameters the default of 571 bits gives 2 * 72 = 144.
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
    // Works on a local length capped at 65535, so a larger buffer is accepted but not fully
    // offered to the card. The caller's length changes only on success.
    std::uint32_t length = *signatureLength > 0xFFFF ? 0xFFFF : *signatureLength;
    const ScStatus signedRv = static_cast<SCCard_IAS *>(m_pCard)->ComputeEcdsaSignature(
        nullptr, 0, m_keyRef, hash, hashLength, signature, &length);
    if (signedRv == SC_OK)
        *signatureLength = length;
    return signedRv;
}

// The agreement runs through the card's decipher operation, with the peer's public value as its
// input. Unlike SignEc, a null output buffer gets no size answer here and is passed on as it is.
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

ScStatus SCPkcs15PrivateEcKeyObject::GenerateEcKeyPair(SCPkcs15PrivateEcKeyObject *pPrivatePart,
                                                       SCPkcs15PublicEcKeyObject *pPublicPart,
                                                       ECDomainParameters &parameters)
{
    // A private part with card and application is required. The public part is optional, but must
    // share both, since one card session creates the pair and reads the point.
    PKCS15_ASSERT(pPrivatePart, "pPrivatePart", kUnit);
    PKCS15_ASSERT(pPrivatePart->m_pCard, "pPrivatePart->m_pCard", kUnit);
    PKCS15_ASSERT(pPrivatePart->m_pPkcs15App, "pPrivatePart->m_pPkcs15App", kUnit);
    PKCS15_ASSERT(!pPublicPart || (pPublicPart->m_pCard == pPrivatePart->m_pCard),
                  "!pPublicPart || (pPublicPart->m_pCard == pPrivatePart->m_pCard)", kUnit);
    PKCS15_ASSERT(!pPublicPart || (pPublicPart->m_pPkcs15App == pPrivatePart->m_pPkcs15App),
                  "!pPublicPart || (pPublicPart->m_pPkcs15App == pPrivatePart->m_pPkcs15App)", kUnit);
    SCPkcs15PrivateEcKeyObject &key = *pPrivatePart;

    // Tested ahead of the card type and templates, so a card without EC generation reports an
    // unsupported feature and not bad usage.
    if ((key.CardInfo().curveAlgorithms & SC_PKCS15_CAP_EC_GENERATION) == 0)
        return SC_E_UNSUPPORTED_FEATURE;
    auto *card = dynamic_cast<SCCard_IAS *>(key.m_pCard);
    if (key.CardFamily() != static_cast<int>(SC_CARD_TYPE_IAS_ECC) || card == nullptr || !hasTemplate(key) ||
        (pPublicPart != nullptr && !hasTemplate(*pPublicPart)))
        return SC_E_BAD_USAGE;

    // The card call takes a non-const pointer to the rules, so it works on a copy and the key's
    // own attributes stay as they are.
    SCCardProfile rules = key.m_secAttrs;
    const std::uint64_t accessFlags = key.m_accessFlags;
    // References 0 and 255 are refused; 1 to 254 pass.
    if (key.m_keyRef < 1 || key.m_keyRef > 254)
        return SC_E_BAD_USAGE;
    const std::uint8_t reference = key.m_keyRef;
    SCPath keyPath;
    SCPath publicPath;
    if (!key.GetAbsolutePath(keyPath))
        return SC_E_NO_MEMORY;
    if (pPublicPart != nullptr && !pPublicPart->GetAbsolutePath(publicPath))
        return SC_E_NO_MEMORY;
    // The references, templates and paths are all checked before the first selection, so bad input
    // is turned down before a key exists on the card.
    if (!longEnough(keyPath) || (pPublicPart != nullptr && !longEnough(publicPath)))
        return SC_E_BAD_USAGE;

    ScStatus rv = key.SelectLocation(keyPath, nullptr, nullptr);
    if (rv != SC_OK)
        return rv;

    LaGeneralDsaKeyDomain *domain = parameters.getKeyDomain();
    // The card is told the curve by its object identifier, so the explicit domain must match a
    // known standard curve. A domain without a match trips the assertion below.
    const StandardCurve *ecDesc = domain != nullptr ? findStandardCurveByDomain(*domain, -1) : nullptr;
    PKCS15_ASSERT(ecDesc != nullptr && ecDesc->oid != nullptr, "ecDesc != nullptr && ecDesc->ecOID != nullptr",
                  kUnit);
    std::vector<std::uint8_t> oid;
    try {
        MemFile encoded;
        if (const_cast<ASNobjectId *>(ecDesc->oid)->write(encoded) <= 2 || encoded.GetSize() <= 2)
            return SC_E_NO_MEMORY;
        // Drops the tag and the length byte, leaving the bare identifier: 06 08 2A 86 48 CE 3D 03
        // 01 07 becomes the eight bytes from 2A on. This relies on a one-byte length, which holds
        // for contents below 128 bytes.
        const std::uint8_t *der = encoded.GetPointer(0);
        oid.assign(der + 2, der + encoded.GetSize());
    } catch (const std::bad_alloc &) {
        return SC_E_NO_MEMORY;
    }
    const int bits = parameters.getFieldBits();
    // The card gets only the low seven bits, while the public key's file id uses the full
    // reference: 0x81 becomes 0x01 here, but gives the id 0x8181.
    const auto cardReference = static_cast<std::uint8_t>(reference & 0x7F);
    rv = card->GenerateEcKeyPair(cardReference, bits > 0 ? static_cast<std::uint32_t>(bits) : 0, accessFlags, &rules,
                                 kGeneratedKeyUsage, oid.data(), static_cast<std::uint32_t>(oid.size()));
    if (rv != SC_OK)
        return rv;

    // The pair now exists on the card and the private part is marked as loaded. An error returned
    // after this point concerns only the public part and does not mean that no key was made.
    key.SetLocal(true);
    key.m_valueForm = SC_PKCS15_VALUE_CARD_KEY;
    key.m_state = (key.m_state & ~SC_PKCS15_STATE_MODIFIED) | SC_PKCS15_STATE_LOADED;
    if (pPublicPart == nullptr)
        return SC_OK;

    SCPkcs15PublicEcKeyObject &publicKey = *pPublicPart;
    // The old point is removed at once, so a failed read-back cannot leave a point that belongs to
    // a previous key.
    publicKey.m_value.clear();
    publicKey.SetLocal(true);
    publicKey.m_valueForm = SC_PKCS15_VALUE_SPKI_IMPLICIT;
    const std::uint16_t publicId = kPublicKeyIdBase | reference;
    try {
        // The public key's path is replaced by the private key's path plus the new id. The
        // constructor takes only the ids, so an application name has to be copied separately.
        SCPath path(keyPath.GetIds(), keyPath.GetCount());
        std::uint16_t nameLength = 0;
        const std::uint8_t *name = keyPath.GetName(&nameLength);
        if ((nameLength != 0 && !path.SetName(name, nameLength)) || !path.Append(&publicId, 1) ||
            !publicKey.SetPath(path, 0, 0))
            return SC_E_NO_MEMORY;
    } catch (const std::bad_alloc &) {
        return SC_E_NO_MEMORY;
    }
    // MODIFIED stays set until the point has been read back and stored. An early return below
    // therefore leaves the public part marked as modified.
    publicKey.m_state |= SC_PKCS15_STATE_LOADED | SC_PKCS15_STATE_MODIFIED;

    SCFileHeader_IAS sdo;
    // Built from the seven-bit reference, the same one the pair was generated under; the full
    // reference could name a different object.
    if (!sdo.SetTemplateTag(scIasSdoTag(SC_IAS_SDO_EC_PUBLIC, cardReference)))
        return SC_E_NO_MEMORY;
    rv = card->ReadSdo(&sdo, kPublicKeyTemplate, false);
    if (rv != SC_OK)
        return rv;
    std::uint32_t pointLength = 0;
    const std::uint8_t *point = sdo.FindInSdoData(kPublicPoint, &pointLength);
    // A missing and an empty point are treated alike, so setBits below always gets at least one
    // byte.
    if (point == nullptr || pointLength == 0)
        return SC_E_KEY_CONTAINS_NO_DATA;
    try {
        // The point has no meaning without its curve, so the caller's domain is stored with it and
        // both steps must succeed.
        if (publicKey.m_value.setBits(point, static_cast<int>(pointLength), 0) != 1 ||
            !publicKey.m_value.setDomain(parameters))
            return SC_E_INVALID_DATA_FORMAT;
    } catch (const std::bad_alloc &) {
        return SC_E_NO_MEMORY;
    }
    publicKey.m_state &= ~SC_PKCS15_STATE_MODIFIED;
    return SC_OK;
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
