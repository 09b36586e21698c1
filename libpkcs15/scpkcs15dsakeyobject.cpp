// DSA-family key objects: kind, domain parameters and key value, the load
// of a transparent key file and the deletion of the key on the card.
#include "libpkcs15/scpkcs15dsakeyobject.h"

#include <new>

#include "libasn/asnany.h"
#include "libasn/asnint.h"
#include "libsmartcard/sc_filehdr.h"
#include "libx509/dhparams.h"
#include "libx509/ecparams.h"

namespace {

// The key deletion by reference covers every asymmetric key of the reference.
constexpr int kAsymmetricKeys = 100;

// The first card key file type of a kind (three types each), 0 for none.
std::uint16_t firstKeyFileType(std::int32_t kind)
{
    switch (kind) {
    case SC_PKCS15_DSA_KIND_EC:
        return 130;
    case SC_PKCS15_DSA_KIND_DSA:
        return 120;
    case SC_PKCS15_DSA_KIND_DH:
        return 140;
    case SC_PKCS15_DSA_KIND_KEA:
        return 150;
    default:
        return 0;
    }
}

// Has no failure case: a kind other than EC gets the X942DomainParameters holder, even an unknown
// one. SetKind and SetDomainParameters therefore test firstKeyFileType(kind) for 0 first, and both
// catch the std::bad_alloc that can come from here.
std::unique_ptr<ASNobject> newParameters(std::int32_t kind)
{
    if (kind == SC_PKCS15_DSA_KIND_EC)
        return std::make_unique<ECDomainParameters>(0x30);
    return std::make_unique<X942DomainParameters>(0x30);
}

}  // namespace

SCPkcs15DsaKeyObject::SCPkcs15DsaKeyObject(SCCard *card) : SCPkcs15KeyObject(card, SC_PKCS15_DSA_KIND_NONE) {}

SCPkcs15DsaKeyObject::~SCPkcs15DsaKeyObject() = default;

std::unique_ptr<ASNobject> SCPkcs15DsaKeyObject::NewKeyValue()
{
    return std::make_unique<ASNany>();
}

bool SCPkcs15DsaKeyObject::SetKind(std::int32_t kind)
{
    // Setting the current kind again changes nothing, so parameters and value already held
    // survive. A different kind drops both, because the holder type depends on the kind.
    if (kind == m_keyKind)
        return true;
    ClearContents();
    m_pDomainParams.reset();
    m_pKeyValue.reset();
    m_keyKind = kind;
    if (kind == SC_PKCS15_DSA_KIND_NONE)
        return true;
    if (firstKeyFileType(kind) == 0)
        return false;
    try {
        m_pDomainParams = newParameters(kind);
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

bool SCPkcs15DsaKeyObject::SetDomainParameters(ASNobject *parameters)
{
    if (parameters == nullptr) {
        m_pDomainParams.reset();
        return true;
    }
    // Without a kind there is no holder type to create, so the parameters are ignored and the call
    // still reports success. The kind has to be set first.
    if (m_keyKind == SC_PKCS15_DSA_KIND_NONE)
        return true;
    if (firstKeyFileType(m_keyKind) == 0)
        return false;
    try {
        std::unique_ptr<ASNobject> copy = newParameters(m_keyKind);
        // The new, empty holder replaces the old one before the copy, so when assign fails the
        // earlier parameters are already gone.
        m_pDomainParams = std::move(copy);
        return m_pDomainParams->assign(*parameters, 0) == 1;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

bool SCPkcs15DsaKeyObject::SetKeyValue(ASNobject *value)
{
    if (value == nullptr) {
        m_pKeyValue.reset();
        return true;
    }
    try {
        // The virtual NewKeyValue picks the holder type, ASNany here and ASNinteger in the private
        // key class. An existing holder is reused.
        if (m_pKeyValue == nullptr)
            m_pKeyValue = NewKeyValue();
        return m_pKeyValue->assign(*value, 0) == 1;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

bool SCPkcs15DsaKeyObject::GetKeyValue(ASNobject &out)
{
    if (m_pKeyValue == nullptr)
        return false;
    try {
        return out.assign(*m_pKeyValue, 0) == 1;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

ScStatus SCPkcs15DsaKeyObject::Decode(GenericFile &in, std::int32_t length)
{
    // Decoding needs a holder that already exists. In this class only SetKeyValue creates one; the
    // private key class also does so in SetKind.
    if (m_pKeyValue == nullptr)
        return SC_E_BAD_USAGE;
    return DecodeAsn(*m_pKeyValue, in, length);
}

ScStatus SCPkcs15DsaKeyObject::Encode(GenericFile &out)
{
    if (m_pKeyValue == nullptr)
        return SC_E_BAD_USAGE;
    return EncodeAsn(*m_pKeyValue, out);
}

void SCPkcs15DsaKeyObject::ClearContents()
{
    // Empties the holders but keeps them, so Decode still works afterwards. Reset(true) and a
    // change of kind remove them.
    if (m_pDomainParams != nullptr)
        m_pDomainParams->clear();
    if (m_pKeyValue != nullptr)
        m_pKeyValue->clear();
}

ScStatus SCPkcs15DsaKeyObject::ReadKeyFromCard()
{
    return SC_E_INVALID_FILE_TYPE;
}

void SCPkcs15DsaKeyObject::Reset(bool full)
{
    SCPkcs15KeyObject::Reset(full);
    // A partial reset leaves kind, parameters and value to the base class. A full one returns to
    // the state after construction, so the next SetKind builds its holders anew.
    if (full) {
        m_pDomainParams.reset();
        m_pKeyValue.reset();
        m_keyKind = SC_PKCS15_DSA_KIND_NONE;
        m_valueForm = SC_PKCS15_VALUE_UNKNOWN;
    }
}

ScStatus SCPkcs15DsaKeyObject::Load(bool force)
{
    return LoadKeyFile(force);
}

ScStatus SCPkcs15DsaKeyObject::LoadSelected(std::uint16_t type)
{
    if (type == SC_FILE_TYPE_UNKNOWN || type == SC_FILE_TYPE_TRANSPARENT)
        return DecodeSelected(type);
    if (type == SC_FILE_TYPE_DIRECTORY)
        return SC_E_NOT_FILE;
    const std::uint16_t first = firstKeyFileType(m_keyKind);
    // Each kind owns three consecutive types: DSA starts at 120, so 120 to 122 match and 123 is
    // refused. The test for 0 keeps an object without a kind from matching types 0 to 2.
    if (first != 0 && type >= first && type <= first + 2)
        return ReadKeyFromCard();
    return SC_E_INVALID_FILE_TYPE;
}

ScStatus SCPkcs15DsaKeyObject::DeleteFile()
{
    if (m_pCard == nullptr)
        return SC_E_BAD_USAGE;
    return DeleteKey((CardInfo().curveAlgorithms & SC_PKCS15_CAP_KEY_AS_FILE) != 0, kAsymmetricKeys, true);
}

SCPkcs15PrivateDsaKeyObject::SCPkcs15PrivateDsaKeyObject(SCCard *card, std::int32_t kind, ASNobject *parameters)
    : SCPkcs15DsaKeyObject(card)
{
    // During construction the virtual call resolves to this class's SetKind, which also creates
    // the ASNinteger. It must run before SetDomainParameters, which ignores parameters while the
    // kind is NONE.
    SetKind(kind);
    // Without given parameters the kind's empty ones stay.
    if (parameters != nullptr)
        SetDomainParameters(parameters);
}

std::unique_ptr<ASNobject> SCPkcs15PrivateDsaKeyObject::NewKeyValue()
{
    return std::make_unique<ASNinteger>();
}

bool SCPkcs15PrivateDsaKeyObject::SetKind(std::int32_t kind)
{
    if (!SCPkcs15DsaKeyObject::SetKind(kind))
        return false;
    // The base call has dropped the value if the kind changed, so a holder found here belongs to
    // an unchanged kind and is kept.
    if (m_pKeyValue != nullptr)
        return true;
    try {
        m_pKeyValue = NewKeyValue();
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}
