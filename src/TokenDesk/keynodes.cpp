/*
 * Creates, reads, measures and displays the key nodes. A private or public key starts with an
 * attribute set for the type known so far; after the base class has read it and the card has
 * revealed another type, the set is replaced by a typed one that takes over the cached values, and
 * only the additional attributes are read. Key sizes and property rows are then chosen by that
 * type, so they depend on the read having come first. A secret key keeps one fixed set. Links to
 * certificates and to the paired key are unowned pointers in both directions, which the
 * destructors clear on the far side.
 */
#include "src/TokenDesk/keynodes.h"

#include <algorithm>
#include <new>

#include "libx509/ecparams.h"
#include "src/TokenDesk/certificateobj.h"
#include "src/TokenDesk/curverows.h"
#include "src/TokenDesk/daterows.h"
#include "src/TokenDesk/keyrows.h"
#include "src/TokenDesk/rowtext.h"

using tokendesk::CardAttributes;

namespace {

constexpr CK_ULONG kUnavailable = CK_UNAVAILABLE_INFORMATION;

// A new attribute set of `keyType` holding what `old` cached; null when it
// cannot be made.
std::unique_ptr<CardAttributes> Retyped(CK_OBJECT_CLASS objectClass, CK_ULONG keyType, const CardAttributes *old) {
    // Both failures, no memory and a failed CopyFrom, end as null, and a partly filled set is
    // freed on the way. The constructors turn null into std::bad_alloc, while SetKeyType keeps the
    // old set.
    std::unique_ptr<CardAttributes> made(new (std::nothrow) CardAttributes(objectClass, keyType));
    if (made != nullptr && old != nullptr && made->CopyFrom(*old) != CKR_OK) return nullptr;
    return made;
}

// After the first read revealed the key type: the typed set, and the
// attributes it has beyond the generic set read too.
template <class Key>
int ReadTypedKey(Key &key, CK_OBJECT_CLASS objectClass, CK_ULONG before, int baseRead) {
    if (baseRead != 1) return 0;
    const CK_ULONG now = key.GetKeyType();
    if (now == before) return 1;
    // Cleared until the typed attributes are in too, so a failure further down leaves the node
    // marked as not read although the first read succeeded.
    key.isRead = 0;
    if (!key.SetKeyType(now)) return 0;
    const CK_ULONG generic = CardAttributes::GenericAttributeCount(objectClass);
    if (key.keyObject->GetAttributeCount() > generic) {
        CK_ATTRIBUTE *tmpl = nullptr;
        CK_ULONG count = 0;
        if (key.keyObject->GetTemplate(&tmpl, &count, true) != CKR_OK) {
            key.errorText = Tx("Wystąpił błąd podczas tworzenia listy atrybutów obiektu");
            return 0;
        }
        // Relies on the typed template listing the generic attributes first; those were read
        // before and copied over. With 10 generic attributes and 14 in all, 4 are read, starting
        // at tmpl + 10. A new attribute placed among the generic ones would shift this boundary.
        if (key.ReadAttributeValues(tmpl + generic, count - generic) == 0) return 0;
    }
    key.isRead = 1;
    return 1;
}

bool Present(const std::uint8_t *value) { return value != nullptr; }

// The "Prime", "Subprime", "Base" group of a DSA-style key, or "<nieznane>"
// when none of them is there (unless `always`).
void AddDomainGroup(CardObjectInfo &key, const char *caption, bool withDer, bool always) {
    CK_ULONG pl = 0, ql = 0, gl = 0;
    const std::uint8_t *p = key.GetPrime(&pl);
    const std::uint8_t *q = key.GetSubprime(&ql);
    const std::uint8_t *g = key.GetBase(&gl);
    // One value present is enough for the full group. The DSA public key passes `always` and gets
    // the group even when all three are missing; the private keys show the placeholder then.
    if (!always && !Present(p) && !Present(q) && !Present(g)) {
        key.properties.AddChild(Tx(caption), Tx("<nieznane>"));
        return;
    }
    ObjectProperties *group = AddDsaDomainRows(key.properties, p, pl, q, ql, g, gl, Tx(caption));
    if (group != nullptr && withDer) {
        CString der;
        DsaParametersDerHex(der, p, pl, q, ql, g, gl);
        group->SetSummary(der);
    }
}

void AddDhGroup(CardObjectInfo &key) {
    CK_ULONG pl = 0, gl = 0;
    const std::uint8_t *p = key.GetPrime(&pl);
    const std::uint8_t *g = key.GetBase(&gl);
    ObjectProperties *group = key.properties.AddChild(Tx("Parametry domeny klucza DH"));
    if (group == nullptr) return;
    group->AddIntegerBytesRow(Tx("Prime"), p, pl);
    group->AddIntegerBytesRow(Tx("Base"), g, gl);
}

void AddCurveRows(CardObjectInfo &key) {
    CK_ULONG length = 0;
    const std::uint8_t *params = key.GetEcParams(&length);
    // The unavailable marker is a huge number, so it must be stopped here and not reach the DER
    // reader as a length.
    if (params == nullptr || length == 0 || length == kUnavailable) return;
    AddEcParametersRowsFromDer(key.properties, params, length, Tx("Parametry krzywej eliptycznej"));
}

void AddSubjectRows(CardObjectInfo &key) {
    CK_ULONG length = 0;
    const std::uint8_t *subject = key.GetSubject(&length);
    if (subject == nullptr || length == 0 || length == kUnavailable) return;
    AddNameRowsFromDer(key.properties, subject, length, Tx("Klucz wygenerowany dla"));
}

void AddRsaRows(CardObjectInfo &key) {
    CK_ULONG ml = 0, el = 0;
    const std::uint8_t *modulus = key.GetModulus(&ml);
    const std::uint8_t *exponent = key.GetPublicExponent(&el);
    AddRsaKeyRows(key.properties, modulus, ml, exponent, el);
}

// The size is that of the curve's field. Parameters that cannot be decoded, an exception or a
// negative count all give 0, which the key matching takes as unknown.
int EcKeyBits(CardObjectInfo &key) {
    ECDomainParameters parameters(0x30);
    if (!key.DecodeEcParams(parameters)) return 0;
    try {
        return std::max(0, parameters.getFieldBits());
    } catch (const std::exception &) {
        return 0;
    }
}

// Counts whole bytes, so 256 bytes give 2048. The limit keeps the product inside an int (8 *
// 0x0FFFFFFF = 2147483640) and also turns the unavailable marker into 0.
int TrimmedBits(const std::uint8_t *value, CK_ULONG length) {
    return value != nullptr && length <= 0x0FFFFFFFUL ? static_cast<int>(8 * length) : 0;
}

}  // namespace

// ---- PrvKey

PrvKey::PrvKey(CK_ULONG keyType) {
    properties.SetCaption(Tx("Klucz prywatny"));
    isPrivate = 1;
    keyObject = Retyped(CKO_PRIVATE_KEY, keyType, nullptr);
    if (keyObject == nullptr) throw std::bad_alloc();
}

// Certificates and the paired public key point back to this node and would be left with dangling
// pointers. Each link is cleared only if it still leads here, so a partner that has since been
// tied to another key keeps that tie.
PrvKey::~PrvKey() {
    for (CertificateObj *certificate : certificates)
        if (certificate != nullptr && certificate->privateKey == this) certificate->privateKey = nullptr;
    if (pairedPublicKey != nullptr && pairedPublicKey->pairedPrivateKey == this)
        pairedPublicKey->pairedPrivateKey = nullptr;
    std::fill(testSignature.begin(), testSignature.end(), 0);
}

// The new set is complete before the old one is released, so a failure changes nothing. On success
// the old set is destroyed, and pointers obtained earlier from GetPkcs11Object() or
// GetPrivateKeyObject() are no longer valid.
bool PrvKey::SetKeyType(CK_ULONG keyType) {
    std::unique_ptr<CardAttributes> made = Retyped(CKO_PRIVATE_KEY, keyType, keyObject.get());
    if (made == nullptr) return false;
    keyObject = std::move(made);
    return true;
}

int PrvKey::ReadFromCard() {
    // The type must be noted before the base class reads, because that read may change it and
    // ReadTypedKey compares the two. The base read runs while the arguments are evaluated, so it
    // is finished when ReadTypedKey starts.
    const CK_ULONG before = GetKeyType();
    return ReadTypedKey(*this, CKO_PRIVATE_KEY, before, CardObjectInfo::ReadFromCard());
}

int PrvKey::GetKeySizeBits() {
    const CK_ULONG type = GetKeyType();
    CK_ULONG length = 0;
    switch (type) {
    case CKK_RSA: {
        const std::uint8_t *modulus = GetModulus(&length);
        return TrimmedBits(modulus, length);
    }
    case CKK_EC: return EcKeyBits(*this);
    // These types are measured by their prime, not by the key's own value: a 256-byte prime gives
    // 2048.
    case CKK_DSA:
    case CKK_DH:
    case CKK_X9_42_DH:
    case CKK_KEA: {
        const std::uint8_t *prime = GetPrime(&length);
        return TrimmedBits(prime, length);
    }
    default: return 0;
    }
}

void PrvKey::BuildProperties() {
    // Old rows go first, so a repeated call replaces them and does not append a second set.
    ClearRows();
    AddTypeRow(KeyTypeText("Klucz prywatny"));
    AddErrorRow();
    AddLabelRows("Klucz prywatny");
    if (isQualified != 0)
        properties.AddChild(Tx("Klucz kwalifikowany"), Tx("służy wyłącznie do składania podpisów kwalifikowanych"));
    bool alwaysAuthenticate = false;
    // The row needs the attribute to be both found and true; a card that does not report it gets
    // no row.
    if (keyObject->GetBool(CKA_ALWAYS_AUTHENTICATE, alwaysAuthenticate) && alwaysAuthenticate)
        properties.AddChild(Tx("Dodatkowy PIN"), Tx("Klucz wymaga podania PIN-u przed KAŻDĄ operacją kryptograficzną"));
    properties.AddChild(Tx("Dostęp do obiektu"), EmptyCString());
    AddSizeRow();
    AddIdRow();
    AddKeyLengthRow(GetKeySizeBits(), true);
    switch (GetKeyType()) {
    case CKK_RSA: AddRsaRows(*this); break;
    case CKK_DSA: AddDomainGroup(*this, "Parametry domeny klucza DSA", true, false); break;
    case CKK_DH: AddDhGroup(*this); break;
    case CKK_EC: AddCurveRows(*this); break;
    case CKK_X9_42_DH: AddDomainGroup(*this, "Parametry domeny klucza X-942 DH", false, false); break;
    case CKK_KEA: AddDomainGroup(*this, "Parametry domeny klucza KEA", false, false); break;
    default: break;
    }
    AddSubjectRows(*this);
    if (!cspContainerName.isEmpty()) {
        CString value = cspContainerName;
        // The default mark needs the token for the comparison; a key without one still shows its
        // container name, only unmarked.
        if (token != nullptr && cspContainerName == token->GetDefaultContainerName()) value += Tx(" (domyślny)");
        if (ObjectProperties *row = properties.AddChild(Tx("Kontener CSP"), value))
            row->AddChild(Tx("Typ klucza"), CspKeySpecText(cspKeySpec));
    }
}

// ---- PublKey

PublKey::PublKey(CK_ULONG keyType) {
    properties.SetCaption(Tx("Klucz publiczny"));
    keyObject = Retyped(CKO_PUBLIC_KEY, keyType, nullptr);
    if (keyObject == nullptr) throw std::bad_alloc();
}

// The same rule as in ~PrvKey: only links that still lead to this node are cleared.
PublKey::~PublKey() {
    for (CertificateObj *certificate : certificates)
        if (certificate != nullptr && certificate->publicKey == this) certificate->publicKey = nullptr;
    if (pairedPrivateKey != nullptr && pairedPrivateKey->pairedPublicKey == this)
        pairedPrivateKey->pairedPublicKey = nullptr;
}

bool PublKey::SetKeyType(CK_ULONG keyType) {
    std::unique_ptr<CardAttributes> made = Retyped(CKO_PUBLIC_KEY, keyType, keyObject.get());
    if (made == nullptr) return false;
    keyObject = std::move(made);
    return true;
}

int PublKey::ReadFromCard() {
    const CK_ULONG before = GetKeyType();
    return ReadTypedKey(*this, CKO_PUBLIC_KEY, before, CardObjectInfo::ReadFromCard());
}

int PublKey::GetKeySizeBits() {
    CK_ULONG length = 0;
    switch (GetKeyType()) {
    case CKK_RSA: {
        std::uint32_t bits = 0;
        // The bit count stated by the card is preferred, as it is exact where the modulus length
        // only gives multiples of 8. Zero or a value that would not fit a positive int falls back
        // to the modulus.
        if (GetModulusBits(bits) && bits != 0 && bits <= 0x7FFFFFFFU) return static_cast<int>(bits);
        const std::uint8_t *modulus = GetModulus(&length);
        return TrimmedBits(modulus, length);
    }
    case CKK_DSA:
    case CKK_DH: {
        const std::uint8_t *prime = GetPrime(&length);
        return TrimmedBits(prime, length);
    }
    case CKK_EC: return EcKeyBits(*this);
    default: return 0;
    }
}

void PublKey::BuildProperties() {
    ClearRows();
    AddTypeRow(KeyTypeText("Klucz publiczny"));
    AddErrorRow();
    AddLabelRows("Klucz publiczny");
    AddAccessRow();
    AddSizeRow();
    AddIdRow();
    AddKeyLengthRow(GetKeySizeBits(), true);
    CK_ULONG length = 0;
    switch (GetKeyType()) {
    case CKK_RSA: AddRsaRows(*this); break;
    case CKK_DSA: {
        AddDomainGroup(*this, "Parametry domeny klucza DSA", true, true);
        const std::uint8_t *y = GetKeyValue(&length);
        properties.AddIntegerBytesRow(Tx("Klucz publiczny"), y, length);
        break;
    }
    case CKK_DH: {
        AddDhGroup(*this);
        const std::uint8_t *y = GetKeyValue(&length);
        properties.AddIntegerBytesRow(Tx("Klucz publiczny"), y, length);
        break;
    }
    case CKK_EC: {
        AddCurveRows(*this);
        const std::uint8_t *point = GetEcPoint(&length);
        // The row is added in any case, so the marker is cut to 0 and does not pass as the length
        // of the point.
        if (length == kUnavailable) length = 0;
        properties.AddHexRow(Tx("Klucz publiczny"), point, point != nullptr ? length : 0);
        break;
    }
    default: break;
    }
    AddSubjectRows(*this);
}

// ---- SecretKeyObj

SecretKeyObj::SecretKeyObj() { properties.SetCaption(Tx("Klucz sekretny")); }

int SecretKeyObj::GetKeySizeBits() {
    CK_ULONG value = 0;
    std::uint32_t n = secretKey.GetUlong(CKA_VALUE_LEN, value) ? static_cast<std::uint32_t>(value) : 0;
    // A length above 0xFFFF with an empty low half is read as one stored in the opposite byte
    // order and is reversed: 0x10000000 becomes 0x10, that is 16 bytes or 128 bits. Lengths up to
    // 0xFFFF are left alone.
    if (n > 0xFFFF && (n & 0xFFFF) == 0)
        n = (n >> 24) | ((n >> 8) & 0xFF00U) | ((n << 8) & 0xFF0000U) | (n << 24);
    const CK_ULONG type = secretKey.GetKeyType();
    // One bit in each DES key byte is parity and does not count: 8 bytes become 7 and give 56
    // bits, 24 become 21 and give 168. This has to follow the byte order step, which needs the
    // length as stored.
    if (type == CKK_DES || type == CKK_DES2 || type == CKK_DES3) n = n * 7 / 8;
    // Beyond this limit 8 * n would not fit an int, so the size is reported as unknown.
    return n > 0x0FFFFFFFU ? 0 : static_cast<int>(8 * n);
}

void SecretKeyObj::BuildProperties() {
    ClearRows();
    AddTypeRow(KeyTypeText("Klucz sekretny"));
    AddErrorRow();
    AddLabelRows("Klucz sekretny");
    AddAccessRow();
    AddSizeRow();
    AddKeyLengthRow(GetKeySizeBits(), false);
    AddIdRow();
}
