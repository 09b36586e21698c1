/*
 * Describes in constant tables which attributes public and private keys hold and which rules their
 * templates follow, and builds key objects from them. Attribute rows are stacked into layouts
 * level by level: root, storage, common key, public or private, then key type. A template passes
 * through checkAsymmetricKey, which picks the entry for its key type and runs the shared checks
 * before the type's own rules. createKey runs that check first, then makes the class for the type
 * and hands it to FinishObject with the template. Objects and checks share the tables, so a
 * changed row affects both.
 */
#include "p11keys.h"

#include <new>

#include "p11checkrules.h"

namespace {

constexpr std::uint8_t FIXED = P11_ATTR_FIXED;
// Carries both flags, so a secret component counts as a fixed attribute and is also held back by
// IsReadable.
constexpr std::uint8_t SECRET = P11_ATTR_FIXED | P11_ATTR_SECRET;

// The key type has no default of its own: P11_ATTR_CTOR_VALUE makes the object constructor fill it
// with the CKK constant of the concrete class. The version arguments of a row do not stop its
// record from being created; they decide through IsRecordActive whether the record is visible at
// the object's version.
constexpr P11AttrRow keyRows[] = {
    P11Ulong(CKA_KEY_TYPE, P11StoreRule::Number, 0, FIXED | P11_ATTR_CTOR_VALUE),
    P11Bytes(CKA_ID),
    P11Bytes(CKA_START_DATE),
    P11Bytes(CKA_END_DATE),
    P11Bool(CKA_DERIVE, CK_TRUE),
    P11Bool(CKA_LOCAL, CK_FALSE, FIXED),
    P11Ulong(CKA_KEY_GEN_MECHANISM, P11StoreRule::Mechanism, CK_UNAVAILABLE_INFORMATION, FIXED, P11_VERSION_2_11),
    P11Bytes(CKA_ALLOWED_MECHANISMS, FIXED, P11_VERSION_2_20),
};

// With the defaults here, CKA_EXTRACTABLE true and CKA_SENSITIVE false, IsReadable reports the
// secret components as readable; a template that changes either one closes them.
constexpr P11AttrRow privateRows[] = {
    P11Bytes(CKA_SUBJECT),
    P11Bool(CKA_SENSITIVE, CK_FALSE),
    P11Bool(CKA_DECRYPT, CK_TRUE),
    P11Bool(CKA_SIGN, CK_TRUE),
    P11Bool(CKA_SIGN_RECOVER, CK_TRUE),
    P11Bool(CKA_UNWRAP, CK_TRUE),
    P11Bool(CKA_EXTRACTABLE, CK_TRUE),
    P11Bool(CKA_ALWAYS_SENSITIVE, CK_FALSE, FIXED),
    P11Bool(CKA_NEVER_EXTRACTABLE, CK_FALSE, FIXED),
    P11Bool(CKA_SECONDARY_AUTH, CK_FALSE, 0, P11_VERSION_2_10, P11_VERSION_2_20),
    P11Ulong(CKA_AUTH_PIN_FLAGS, P11StoreRule::Exact, 0, 0, P11_VERSION_2_10, P11_VERSION_2_20),
    P11Bool(CKA_ALWAYS_AUTHENTICATE, CK_FALSE, FIXED, P11_VERSION_DEFAULT),
    P11Bool(CKA_WRAP_WITH_TRUSTED, CK_FALSE, FIXED, P11_VERSION_2_20),
    P11Bytes(CKA_UNWRAP_TEMPLATE, FIXED, P11_VERSION_2_20),
};

constexpr P11AttrRow publicRows[] = {
    P11Bytes(CKA_SUBJECT),
    P11Bool(CKA_ENCRYPT, CK_TRUE),
    P11Bool(CKA_VERIFY, CK_TRUE),
    P11Bool(CKA_VERIFY_RECOVER, CK_TRUE),
    P11Bool(CKA_WRAP, CK_TRUE),
    P11Bool(CKA_TRUSTED, CK_FALSE, FIXED, P11_VERSION_2_11),
    P11Bytes(CKA_WRAP_TEMPLATE, FIXED, P11_VERSION_2_20),
};

// CKA_PUBLIC_EXPONENT has no flag here and is also absent from rsaPrivateParts, so the type rules
// do not name it for a private key.
constexpr P11AttrRow rsaPrivateRows[] = {
    P11Bytes(CKA_MODULUS, FIXED),        P11Bytes(CKA_PUBLIC_EXPONENT),  P11Bytes(CKA_PRIVATE_EXPONENT, SECRET),
    P11Bytes(CKA_PRIME_1, SECRET),       P11Bytes(CKA_PRIME_2, SECRET),  P11Bytes(CKA_EXPONENT_1, SECRET),
    P11Bytes(CKA_EXPONENT_2, SECRET),    P11Bytes(CKA_COEFFICIENT, SECRET),
};
constexpr P11AttrRow dsaPrivateRows[] = {
    P11Bytes(CKA_PRIME, FIXED), P11Bytes(CKA_SUBPRIME, FIXED), P11Bytes(CKA_BASE, FIXED), P11Bytes(CKA_VALUE, SECRET)};
constexpr P11AttrRow ecPrivateRows[] = {P11Bytes(CKA_EC_PARAMS, FIXED), P11Bytes(CKA_VALUE, SECRET)};
// CKA_VALUE_BITS uses the Number rule, so a shorter big-endian value is accepted and converted,
// unlike CKA_MODULUS_BITS below, whose Exact rule takes nothing but a value of CK_ULONG size.
constexpr P11AttrRow dhPrivateRows[] = {P11Bytes(CKA_PRIME, FIXED), P11Bytes(CKA_BASE, FIXED),
                                          P11Bytes(CKA_VALUE, SECRET),
                                          P11Ulong(CKA_VALUE_BITS, P11StoreRule::Number, 0, FIXED)};
constexpr P11AttrRow x942PrivateRows[] = {P11Bytes(CKA_PRIME, FIXED), P11Bytes(CKA_BASE, FIXED),
                                            P11Bytes(CKA_SUBPRIME), P11Bytes(CKA_VALUE, SECRET)};

// CKA_MODULUS_BITS starts at 0 and is computed when CPkcs11ObjectRsaPublicKey::StoreValue sees a
// modulus.
constexpr P11AttrRow rsaPublicRows[] = {P11Ulong(CKA_MODULUS_BITS, P11StoreRule::Exact, 0, FIXED),
                                          P11Bytes(CKA_MODULUS, FIXED), P11Bytes(CKA_PUBLIC_EXPONENT, FIXED)};
constexpr P11AttrRow dsaPublicRows[] = {P11Bytes(CKA_PRIME, FIXED), P11Bytes(CKA_SUBPRIME, FIXED),
                                          P11Bytes(CKA_BASE, FIXED), P11Bytes(CKA_VALUE, FIXED)};
constexpr P11AttrRow ecPublicRows[] = {P11Bytes(CKA_EC_PARAMS, FIXED), P11Bytes(CKA_EC_POINT, FIXED)};
constexpr P11AttrRow dhPublicRows[] = {P11Bytes(CKA_PRIME, FIXED), P11Bytes(CKA_BASE, FIXED),
                                         P11Bytes(CKA_VALUE, FIXED)};
constexpr P11AttrRow x942PublicRows[] = {P11Bytes(CKA_PRIME, FIXED), P11Bytes(CKA_BASE, FIXED),
                                           P11Bytes(CKA_SUBPRIME, FIXED), P11Bytes(CKA_VALUE, FIXED)};

// Takes the array by reference so that its length is deduced. The result points at the rows
// without copying them, so the rows need static lifetime.
template <std::size_t N> constexpr P11AttrTable table(const P11AttrRow (&rows)[N]) { return {rows, N}; }

// P11_ROOT_ATTRS has to stay first: the CPkcs11Object constructor and GetClass treat record 0 as
// CKA_CLASS. These two layouts stop at the class level and serve templates whose key type is a
// group, unset or unknown.
const P11AttrTable privateLayout[] = {P11_ROOT_ATTRS, P11_STORAGE_ATTRS, table(keyRows), table(privateRows)};
const P11AttrTable publicLayout[] = {P11_ROOT_ATTRS, P11_STORAGE_ATTRS, table(keyRows), table(publicRows)};

// Builds the layout of one key type, with the type's own rows last. The order also fixes the
// record order that GetAttributeByIndex reports.
#define P11_KEY_LAYOUT(name, level, own)                                                                          \
    const P11AttrTable name##Layout[] = {P11_ROOT_ATTRS, P11_STORAGE_ATTRS, table(keyRows), table(level),        \
                                         table(own)};
P11_KEY_LAYOUT(rsaPrivate, privateRows, rsaPrivateRows)
P11_KEY_LAYOUT(dsaPrivate, privateRows, dsaPrivateRows)
P11_KEY_LAYOUT(ecPrivate, privateRows, ecPrivateRows)
P11_KEY_LAYOUT(dhPrivate, privateRows, dhPrivateRows)
P11_KEY_LAYOUT(x942Private, privateRows, x942PrivateRows)
P11_KEY_LAYOUT(rsaPublic, publicRows, rsaPublicRows)
P11_KEY_LAYOUT(dsaPublic, publicRows, dsaPublicRows)
P11_KEY_LAYOUT(ecPublic, publicRows, ecPublicRows)
P11_KEY_LAYOUT(dhPublic, publicRows, dhPublicRows)
P11_KEY_LAYOUT(x942Public, publicRows, x942PublicRows)
#undef P11_KEY_LAYOUT

const P11ClassInfo privateInfo{privateLayout, true};
const P11ClassInfo publicInfo{publicLayout};
const P11ClassInfo rsaPrivateInfo{rsaPrivateLayout, true};
const P11ClassInfo dsaPrivateInfo{dsaPrivateLayout, true};
const P11ClassInfo ecPrivateInfo{ecPrivateLayout, true};
const P11ClassInfo dhPrivateInfo{dhPrivateLayout, true};
const P11ClassInfo x942PrivateInfo{x942PrivateLayout, true};
const P11ClassInfo rsaPublicInfo{rsaPublicLayout};
const P11ClassInfo dsaPublicInfo{dsaPublicLayout};
const P11ClassInfo ecPublicInfo{ecPublicLayout};
const P11ClassInfo dhPublicInfo{dhPublicLayout};
const P11ClassInfo x942PublicInfo{x942PublicLayout};

// Creation and generation rules per key type.
constexpr CK_ATTRIBUTE_TYPE rsaPrivateParts[] = {CKA_MODULUS,    CKA_PRIVATE_EXPONENT, CKA_PRIME_1,
                                                 CKA_PRIME_2,    CKA_EXPONENT_1,       CKA_EXPONENT_2,
                                                 CKA_COEFFICIENT};
constexpr CK_ATTRIBUTE_TYPE dsaParts[] = {CKA_PRIME, CKA_SUBPRIME, CKA_BASE, CKA_VALUE};
constexpr CK_ATTRIBUTE_TYPE dsaDomain[] = {CKA_PRIME, CKA_SUBPRIME, CKA_BASE};
constexpr CK_ATTRIBUTE_TYPE ecParts[] = {CKA_EC_PARAMS, CKA_VALUE};
constexpr CK_ATTRIBUTE_TYPE ecPublicParts[] = {CKA_EC_PARAMS, CKA_EC_POINT};
constexpr CK_ATTRIBUTE_TYPE dhParts[] = {CKA_PRIME, CKA_BASE, CKA_VALUE};
constexpr CK_ATTRIBUTE_TYPE dhDomain[] = {CKA_PRIME, CKA_BASE};
constexpr CK_ATTRIBUTE_TYPE x942Domain[] = {CKA_PRIME, CKA_BASE, CKA_SUBPRIME};
constexpr CK_ATTRIBUTE_TYPE x942PublicParts[] = {CKA_PRIME, CKA_SUBPRIME, CKA_BASE, CKA_VALUE};
constexpr CK_ATTRIBUTE_TYPE valueOnly[] = {CKA_VALUE};
constexpr CK_ATTRIBUTE_TYPE valueBits[] = {CKA_VALUE_BITS};
constexpr CK_ATTRIBUTE_TYPE rsaPublicParts[] = {CKA_MODULUS, CKA_PUBLIC_EXPONENT};
constexpr CK_ATTRIBUTE_TYPE modulusBits[] = {CKA_MODULUS_BITS};
constexpr CK_ATTRIBUTE_TYPE modulusOnly[] = {CKA_MODULUS};
constexpr CK_ATTRIBUTE_TYPE ecParams[] = {CKA_EC_PARAMS};
constexpr CK_ATTRIBUTE_TYPE ecPoint[] = {CKA_EC_POINT};

// Keeps two views of one key type: info spans the levels from root to type and decides which
// attributes are valid, while own holds just the type's rows. The rows of the upper levels are
// checked separately, so ApplyTypeRules needs only own.
struct KeyTypeEntry {
    const P11ClassInfo &info;
    P11AttrTable own;
    P11TypeRules rules;
};

// findKeyType selects by position, so the order RSA, DSA, DH, EC, X9.42 DH must be the same here
// and in publicTypes. Swapping two entries would compile and apply one type's rules to another.
const KeyTypeEntry privateTypes[] = {
    {rsaPrivateInfo, table(rsaPrivateRows), {CKK_RSA, 0, {}, {}, {}, rsaPrivateParts}},
    {dsaPrivateInfo, table(dsaPrivateRows), {CKK_DSA, 0, dsaParts, {}, {}, dsaParts}},
    {dhPrivateInfo, table(dhPrivateRows), {CKK_DH, 0, dhParts, valueBits, {}, dhParts}},
    {ecPrivateInfo, table(ecPrivateRows), {CKK_EC, 0, ecParts, {}, {}, ecParts}},
    {x942PrivateInfo, table(x942PrivateRows), {CKK_X9_42_DH, P11_VERSION_2_11, dhParts, valueBits, {}, dhParts}},
};
const KeyTypeEntry publicTypes[] = {
    {rsaPublicInfo, table(rsaPublicRows), {CKK_RSA, 0, rsaPublicParts, modulusBits, modulusBits, modulusOnly}},
    {dsaPublicInfo, table(dsaPublicRows), {CKK_DSA, 0, dsaParts, {}, dsaDomain, valueOnly}},
    {dhPublicInfo, table(dhPublicRows), {CKK_DH, 0, dhParts, {}, dhDomain, valueOnly}},
    {ecPublicInfo,
     table(ecPublicRows),
     {CKK_EC, 0, ecPublicParts, {}, ecParams, ecPoint, CKR_TEMPLATE_INCOMPLETE}},
    {x942PublicInfo, table(x942PublicRows), {CKK_X9_42_DH, P11_VERSION_2_11, x942PublicParts, {}, x942Domain, valueOnly}},
};

// Key types 0 RSA, 1 and 5 DSA, 2 DH, 3 EC, 4 X9.42 DH; the KEA type reaches
// the DSA rules, which accept only DSA.
const KeyTypeEntry *findKeyType(const KeyTypeEntry (&entries)[5], CK_KEY_TYPE keyType) {
    // The returned pointer refers to a static table and is not owned by the caller; null means
    // that the key type has no entry.
    switch (keyType) {
    case CKK_RSA:
        return &entries[0];
    case CKK_DSA:
    case CKK_KEA:
        return &entries[1];
    case CKK_DH:
        return &entries[2];
    case CKK_EC:
        return &entries[3];
    case CKK_X9_42_DH:
        return &entries[4];
    default:
        return nullptr;
    }
}

// What differs between checking a public and a private key. The references point at the static
// tables above, so both instances can share checkAsymmetricKey.
struct KeyClass {
    CK_OBJECT_CLASS objectClass;
    const P11ClassInfo &info;
    P11AttrTable own;
    P11TypeList createOrGenerateRefuses;
    // The bound is part of the type: a table with a sixth entry does not compile until this field,
    // findKeyType and the other table are changed too.
    const KeyTypeEntry (&types)[5];
};

// Refused with CKR_TEMPLATE_INCONSISTENT under creation and generation; public keys pass an empty
// list in the same place.
constexpr CK_ATTRIBUTE_TYPE privateNotGiven[] = {CKA_ALWAYS_SENSITIVE, CKA_NEVER_EXTRACTABLE};
const KeyClass privateKeyClass{CKO_PRIVATE_KEY, privateInfo, table(privateRows), privateNotGiven, privateTypes};
const KeyClass publicKeyClass{CKO_PUBLIC_KEY, publicInfo, table(publicRows), {}, publicTypes};

// Runs the checks from general to specific and stops at the first failure, so their order decides
// which code the caller gets for a template with several errors.
CK_RV checkAsymmetricKey(const KeyClass &keyClass, const CK_ATTRIBUTE *templ, CK_ULONG count, CK_ULONG operation,
                         CK_ULONG subtype, CK_ULONG version) {
    CK_KEY_TYPE keyType = EffectiveSubtype(templ, count, CKA_KEY_TYPE, subtype, IsKeyTypeGroup);
    // A group or unset type names no single key type, so there is no entry to look up and the type
    // rules at the end are skipped.
    bool group = IsKeyTypeGroup(keyType) || IsTypeUnset(keyType);
    const KeyTypeEntry *entry = group ? nullptr : findKeyType(keyClass.types, keyType);
    // Without an entry the class-level layout is used, which has no type rows such as CKA_MODULUS.
    CK_RV rv = RefuseInvalidAttributes(templ, count, entry ? entry->info : keyClass.info, version);
    if (rv == CKR_OK)
        rv = CheckClassAttribute(templ, count, operation, keyClass.objectClass);
    if (rv == CKR_OK)
        rv = CheckKeyTypeAttribute(templ, count, operation, subtype);
    if (rv == CKR_OK)
        rv = CheckCommonRules(templ, count, operation, true);
    if (rv == CKR_OK)
        rv = CheckKeyCommonRules(templ, count, operation);
    if (rv == CKR_OK)
        rv = RefuseFixedAttributes(templ, count, operation, keyClass.own);
    // These attributes are refused for these two operations only; for other operations the earlier
    // checks have the last word on them.
    if (rv == CKR_OK && (operation == P11_OP_CREATE || operation == P11_OP_GENERATE))
        rv = RefuseAttributes(templ, count, keyClass.createOrGenerateRefuses, CKR_TEMPLATE_INCONSISTENT);
    // A group or unset type that got this far is accepted on the class-level checks alone.
    if (rv != CKR_OK || group)
        return rv;
    // An unknown key type is refused only here, so an error found by the shared checks is reported
    // in preference to this one.
    if (!entry)
        return CKR_TEMPLATE_INCONSISTENT;
    return ApplyTypeRules(templ, count, operation, keyType, version, entry->rules, entry->own);
}

} // namespace

const P11AttrTable P11_KEY_ATTRS{keyRows};

bool CPkcs11ObjectKey::IsReadable(CK_ATTRIBUTE_TYPE type) const {
    // Looks up the record without the version filter. An attribute without a record counts as
    // readable, so GetAttributeValue goes on to report CKR_ATTRIBUTE_TYPE_INVALID instead of
    // CKR_ATTRIBUTE_SENSITIVE.
    const CPkcs11Attribute *record = RecordOf(type);
    if (!record || !(record->row->flags & P11_ATTR_SECRET))
        return true;
    // FieldBool gives false for a missing record, so a key without CKA_EXTRACTABLE keeps its
    // secret components closed.
    return FieldBool(CKA_EXTRACTABLE) && !FieldBool(CKA_SENSITIVE);
}

CK_RV CheckKeyCommonRules(const CK_ATTRIBUTE *templ, CK_ULONG count, CK_ULONG operation) {
    CK_RV rv = RefuseFixedAttributes(templ, count, operation, P11_KEY_ATTRS);
    if (rv != CKR_OK)
        return rv;
    if (operation == P11_OP_CREATE) {
        CK_BBOOL local;
        rv = GetTemplateBool(templ, count, CKA_LOCAL, &local);
        // A missing CKA_LOCAL is fine, but any other lookup error is passed on.
        if (rv != CKR_OK && rv != CKR_ATTRIBUTE_NOT_FOUND)
            return rv;
        // The result code is tested first because local is uninitialized when the attribute was
        // not found. An explicit false is accepted.
        if (rv == CKR_OK && local)
            return CKR_ATTRIBUTE_READ_ONLY;
    }
    if (operation == P11_OP_CREATE || operation == P11_OP_GENERATE) {
        static constexpr CK_ATTRIBUTE_TYPE generated[] = {CKA_KEY_GEN_MECHANISM};
        return RefuseAttributes(templ, count, generated, CKR_TEMPLATE_INCONSISTENT);
    }
    return CKR_OK;
}

CK_RV CheckPublicKeyTemplate(const CK_ATTRIBUTE *templ, CK_ULONG count, CK_ULONG operation, CK_ULONG subtype,
                             CK_ULONG version) {
    return checkAsymmetricKey(publicKeyClass, templ, count, operation, subtype, version);
}

CK_RV CheckPrivateKeyTemplate(const CK_ATTRIBUTE *templ, CK_ULONG count, CK_ULONG operation, CK_ULONG subtype,
                              CK_ULONG version) {
    return checkAsymmetricKey(privateKeyClass, templ, count, operation, subtype, version);
}

// The info and the CKK constant must describe the same type: the first decides which records
// exist, the second becomes the value of the CKA_KEY_TYPE record.
CPkcs11ObjectRsaPublicKey::CPkcs11ObjectRsaPublicKey() : CPkcs11ObjectPublicKey(rsaPublicInfo, CKK_RSA) {}
// Runs the base rule first and derives the bit length only after it succeeds. SetAttributes calls
// this for each template entry, so a later modulus replaces the earlier count.
CK_RV CPkcs11ObjectRsaPublicKey::StoreValue(CK_ATTRIBUTE_TYPE type, const void *value, CK_ULONG length) {
    CK_RV rv = CPkcs11ObjectPublicKey::StoreValue(type, value, length);
    CPkcs11Attribute *bits = RecordOf(CKA_MODULUS_BITS);
    // The count is written only while CKA_MODULUS_BITS still uses its built-in field. Once the
    // record points at a buffer of its own, changing the field would not change the value that is
    // read out.
    if (rv != CKR_OK || type != CKA_MODULUS || !bits || bits->pValue != &bits->field)
        return rv;
    const auto *bytes = static_cast<const unsigned char *>(value);
    CK_ULONG i = 0;
    // Leading zero bytes do not count towards the length, so a modulus padded with a zero byte
    // gives the same result as one without it.
    while (bytes && i < length && bytes[i] == 0)
        ++i;
    CK_ULONG count = 0;
    if (bytes && i < length) {
        // Full bytes after the first nonzero one count 8 bits each, and the loop adds the bits of
        // that top byte. For 129 bytes starting 00 80, i is 1, so (129 - 1 - 1) * 8 = 1016, plus 8
        // for 0x80, gives 1024. For 01 00 01 it is 16 + 1 = 17. A modulus of zeros gives 0.
        count = (length - i - 1) * 8;
        for (unsigned char top = bytes[i]; top; top >>= 1)
            ++count;
    }
    bits->field.ul = count;
    return CKR_OK;
}

CPkcs11ObjectDsaPublicKey::CPkcs11ObjectDsaPublicKey() : CPkcs11ObjectPublicKey(dsaPublicInfo, CKK_DSA) {}
CPkcs11ObjectEcPublicKey::CPkcs11ObjectEcPublicKey() : CPkcs11ObjectPublicKey(ecPublicInfo, CKK_EC) {}
CPkcs11ObjectDhPublicKey::CPkcs11ObjectDhPublicKey() : CPkcs11ObjectPublicKey(dhPublicInfo, CKK_DH) {}
CPkcs11ObjectX942DhPublicKey::CPkcs11ObjectX942DhPublicKey() : CPkcs11ObjectPublicKey(x942PublicInfo, CKK_X9_42_DH) {}
CPkcs11ObjectRsaPrivateKey::CPkcs11ObjectRsaPrivateKey() : CPkcs11ObjectPrivateKey(rsaPrivateInfo, CKK_RSA) {}
CPkcs11ObjectDsaPrivateKey::CPkcs11ObjectDsaPrivateKey() : CPkcs11ObjectPrivateKey(dsaPrivateInfo, CKK_DSA) {}
CPkcs11ObjectEcPrivateKey::CPkcs11ObjectEcPrivateKey() : CPkcs11ObjectPrivateKey(ecPrivateInfo, CKK_EC) {}
CPkcs11ObjectDhPrivateKey::CPkcs11ObjectDhPrivateKey() : CPkcs11ObjectPrivateKey(dhPrivateInfo, CKK_DH) {}
CPkcs11ObjectX942DhPrivateKey::CPkcs11ObjectX942DhPrivateKey()
    : CPkcs11ObjectPrivateKey(x942PrivateInfo, CKK_X9_42_DH) {}

namespace {

// Shared by both factories. The template is checked before the output pointer, so a bad template
// is reported even when newObject is null.
CK_RV createKey(bool isPrivate, const CK_ATTRIBUTE *templ, CK_ULONG count, CPkcs11Object **newObject,
                CK_ULONG version) {
    CK_RV rv = isPrivate ? CheckPrivateKeyTemplate(templ, count, P11_OP_CREATE, P11_NO_SUBTYPE, version)
                         : CheckPublicKeyTemplate(templ, count, P11_OP_CREATE, P11_NO_SUBTYPE, version);
    if (rv != CKR_OK)
        return rv;
    if (!newObject)
        return CKR_FUNCTION_FAILED;
    CK_KEY_TYPE keyType;
    GetTemplateKeyType(templ, count, &keyType);
    CPkcs11Object *object = nullptr;
    switch (keyType) {
    case CKK_RSA:
        // The two branches make unrelated classes, so one is cast to the common base to give the
        // conditional expression a type. If the object's memory cannot be allocated, object stays
        // null and goes to FinishObject that way.
        object = isPrivate ? static_cast<CPkcs11Object *>(new (std::nothrow) CPkcs11ObjectRsaPrivateKey)
                           : new (std::nothrow) CPkcs11ObjectRsaPublicKey;
        break;
    case CKK_DSA:
    case CKK_KEA:
        object = isPrivate ? static_cast<CPkcs11Object *>(new (std::nothrow) CPkcs11ObjectDsaPrivateKey)
                           : new (std::nothrow) CPkcs11ObjectDsaPublicKey;
        break;
    case CKK_DH:
        object = isPrivate ? static_cast<CPkcs11Object *>(new (std::nothrow) CPkcs11ObjectDhPrivateKey)
                           : new (std::nothrow) CPkcs11ObjectDhPublicKey;
        break;
    case CKK_EC:
        object = isPrivate ? static_cast<CPkcs11Object *>(new (std::nothrow) CPkcs11ObjectEcPrivateKey)
                           : new (std::nothrow) CPkcs11ObjectEcPublicKey;
        break;
    case CKK_X9_42_DH:
        object = isPrivate ? static_cast<CPkcs11Object *>(new (std::nothrow) CPkcs11ObjectX942DhPrivateKey)
                           : new (std::nothrow) CPkcs11ObjectX942DhPublicKey;
        break;
    // The check can accept a group type without applying type rules, so a type that has no class
    // of its own still has to be refused here.
    default:
        return CKR_TEMPLATE_INCONSISTENT;
    }
    return FinishObject(object, templ, count, version, newObject);
}

} // namespace

CK_RV CreatePublicKeyObject(const CK_ATTRIBUTE *templ, CK_ULONG count, CPkcs11Object **newObject, CK_ULONG version) {
    return createKey(false, templ, count, newObject, version);
}

CK_RV CreatePrivateKeyObject(const CK_ATTRIBUTE *templ, CK_ULONG count, CPkcs11Object **newObject, CK_ULONG version) {
    return createKey(true, templ, count, newObject, version);
}
