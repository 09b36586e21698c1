/*
 * Turns PKCS#11 attribute templates into the attribute lists used for PKCS#15 objects. A class
 * code is settled first, since it decides how each attribute type is mapped; the mapped values
 * then go through one shared routine that stores new attributes, merges flags and refuses
 * contradictions. Three entry points build on it: a list for a known class, a list for a search,
 * whose class is derived from the template, and the two lists of a key-pair generation. The output
 * lists belong to the caller and are cleared before they are filled.
 */
#include <cstring>

#include "libsmartcard/sc_status.h"
#include "objects/p11template.h"
#include "src/pkcs11/pkcs11impl/pkcs15token/attributemap.h"
#include "src/pkcs11/pkcs11impl/token/mechanisms.h"

namespace {

using Attr = SCPkcs15ObjectAttribute;

constexpr std::int32_t kClassType = 1;

// The value of one CK_ULONG attribute of a search template: every entry of
// the type must be well formed and all must agree.
CK_RV searchUlong(const CK_ATTRIBUTE *templ, CK_ULONG count, CK_ATTRIBUTE_TYPE type, bool &present, CK_ULONG &value)
{
    present = false;
    for (CK_ULONG i = 0; i < count; ++i) {
        if (templ[i].type != type) continue;
        if (!templ[i].pValue || templ[i].ulValueLen != sizeof(CK_ULONG)) return CKR_ATTRIBUTE_VALUE_INVALID;
        CK_ULONG v;
        // Copied bytewise because the caller's pointer need not be aligned for a CK_ULONG.
        std::memcpy(&v, templ[i].pValue, sizeof(v));
        // Repeating the same value is fine; CKA_CLASS given as both CKO_DATA and CKO_SECRET_KEY is
        // a contradiction.
        if (present && v != value) return CKR_TEMPLATE_INCONSISTENT;
        present = true;
        value = v;
    }
    return CKR_OK;
}

// The algorithm byte of a public or private key type; 0 for other types.
std::uint32_t algorithmOfKeyType(CK_KEY_TYPE type)
{
    switch (type) {
    case CKK_RSA: return P15_ALG_RSA;
    case CKK_DSA: return P15_ALG_DSA;
    case CKK_DH:
    case CKK_X9_42_DH: return P15_ALG_DH;
    case CKK_EC: return P15_ALG_EC;
    case CKK_KEA: return P15_ALG_KEA;
    default: return 0;
    }
}

// The kind byte of a secret key type; -1 for other types.
int secretKindOfKeyType(CK_KEY_TYPE type)
{
    if (type == CKK_GENERIC_SECRET) return 0;
    // The kind is the distance from CKK_GENERIC_SECRET (0x10): CKK_DES3 is 0x15 and gives 5.
    // CKK_AES, 0x1F, follows the same rule but lies outside the range, so it has its own line.
    if (type >= CKK_RC2 && type <= CKK_JUNIPER) return static_cast<int>(type - CKK_GENERIC_SECRET);
    if (type == CKK_AES) return 0x0F;
    return -1;
}

// The class pattern of a search; false when no object can match.
bool searchClass(bool hasClass, CK_ULONG objectClass, bool hasKey, CK_ULONG keyType, bool hasCert, CK_ULONG certType,
                 std::uint32_t &code)
{
    if (!hasClass) {
        // Tested before the key type; the caller has already refused templates that carry both.
        if (hasCert) {
            code = P15_CLASS_X509;
            return certType == CKC_X_509;
        }
        if (!hasKey) {
            code = P15_CLASS_ANY;
            return true;
        }
        // A key type alone does not tell the public half from the private one, so the code is
        // built with 0x0100 and neither of the two key categories.
        if (const std::uint32_t algorithm = algorithmOfKeyType(keyType)) {
            code = P15KeyClass(algorithm, 0x0100);
            return true;
        }
        // A type without a kind gives -1, which is folded into 0 so that a negative number never
        // reaches the class code.
        const int kind = secretKindOfKeyType(keyType);
        code = P15KeyClass(kind > 0 ? static_cast<std::uint32_t>(kind) : 0, P15_CLASS_SECRET_KEY);
        return true;
    }
    switch (objectClass) {
    case CKO_DATA:
        code = P15_CLASS_DATA;
        // Data objects have neither a key type nor a certificate type, so asking for either rules
        // out a match.
        return !hasKey && !hasCert;
    case CKO_CERTIFICATE:
        if (hasKey) return false;
        if (!hasCert) {
            code = P15_CLASS_CERTIFICATE;
            return true;
        }
        code = P15_CLASS_X509;
        return certType == CKC_X_509;
    case CKO_PUBLIC_KEY:
    case CKO_PRIVATE_KEY: {
        const std::uint32_t category = objectClass == CKO_PUBLIC_KEY ? P15_CLASS_PUBLIC_KEY : P15_CLASS_PRIVATE_KEY;
        if (hasCert) return false;
        if (!hasKey) {
            code = category;
            return true;
        }
        const std::uint32_t algorithm = algorithmOfKeyType(keyType);
        code = P15KeyClass(algorithm, category);
        // Algorithm 0 means a type that has no key pair, such as CKK_AES; together with a public
        // or private class nothing can match.
        return algorithm != 0;
    }
    case CKO_SECRET_KEY: {
        if (hasCert) return false;
        // Without a key type the kind is 0, the same as for CKK_GENERIC_SECRET. Unlike the search
        // without a class, an unknown type here ends as no match.
        const int kind = hasKey ? secretKindOfKeyType(keyType) : 0;
        code = P15KeyClass(kind > 0 ? static_cast<std::uint32_t>(kind) : 0, P15_CLASS_SECRET_KEY);
        return kind >= 0;
    }
    default: return false;
    }
}

// The class codes of the private and public key of a key type; false for a
// type that makes no key pair.
bool keyPairClasses(CK_KEY_TYPE keyType, std::uint32_t &privateClass, std::uint32_t &publicClass)
{
    const std::uint32_t algorithm = algorithmOfKeyType(keyType);
    if (!algorithm) return false;
    privateClass = P15KeyClass(algorithm, P15_CLASS_PRIVATE_KEY);
    publicClass = P15KeyClass(algorithm, P15_CLASS_PUBLIC_KEY);
    return true;
}

// Checks that a key-pair template names the right half. CKA_CLASS is optional, so a missing entry
// passes, while a malformed one returns the getter's error.
CK_RV templateClass(const CK_ATTRIBUTE *templ, CK_ULONG count, CK_OBJECT_CLASS wanted)
{
    CK_OBJECT_CLASS objectClass;
    const CK_RV rv = GetTemplateUlong(templ, count, CKA_CLASS, &objectClass);
    if (rv == CKR_ATTRIBUTE_NOT_FOUND) return CKR_OK;
    if (rv != CKR_OK) return rv;
    return objectClass == wanted ? CKR_OK : CKR_TEMPLATE_INCONSISTENT;
}

// The private template's share of a key-pair generation.
CK_RV splitPrivate(std::uint32_t algorithm, std::uint32_t privateClass, const CK_ATTRIBUTE *templ, CK_ULONG count,
                   SCPkcs15ObjectAttributeList &privateList)
{
    for (CK_ULONG i = 0; i < count; ++i) {
        // Types outside the switch below, including the unmapped results 0 and -1, are skipped
        // without an error.
        const std::int32_t type = MapAttributeType(privateClass, templ[i].type);
        bool take = false;
        switch (type) {
        case 0x2: case 0x3: case 0x5: case 0x101: case 0x102: case 0x104: case 0x106: case 0x107: case 0x10101:
            take = true;
            break;
        case 0x10106:
            // Values tied to one algorithm contradict a pair of another kind: this type in an RSA
            // generation fails the whole split.
            if (algorithm != P15_ALG_EC) return CKR_TEMPLATE_INCONSISTENT;
            take = true;
            break;
        case 0x01010101: case 0x01010104:
            if (algorithm != P15_ALG_RSA) return CKR_TEMPLATE_INCONSISTENT;
            take = true;
            break;
        case 0x02010101: case 0x02010102: case 0x02010103:
            if (algorithm != P15_ALG_DSA) return CKR_TEMPLATE_INCONSISTENT;
            take = true;
            break;
        default: break;
        }
        if (!take) continue;
        const CK_RV rv = AddTemplateAttribute(templ[i], privateClass, type, privateList, true);
        if (rv != CKR_OK) return rv;
    }
    return CKR_OK;
}

// The public template's share; domain values go into both lists.
CK_RV splitPublic(std::uint32_t algorithm, std::uint32_t privateClass, std::uint32_t publicClass,
                  const CK_ATTRIBUTE *templ, CK_ULONG count, SCPkcs15ObjectAttributeList &privateList,
                  SCPkcs15ObjectAttributeList &publicList)
{
    for (CK_ULONG i = 0; i < count; ++i) {
        const std::int32_t type = MapAttributeType(publicClass, templ[i].type);
        // `needs` is the algorithm a type is tied to, 0 for none; `privateType` is its counterpart
        // in the private list, 0 when the value stays on the public side.
        std::uint32_t needs = 0;
        std::int32_t privateType = 0;
        switch (type) {
        case 0x2: case 0x3: case 0x101: case 0x102: case 0x104: case 0x106: case 0x107: case 0x20101: case 0x20103:
            break;
        case 0x20107: needs = P15_ALG_EC; privateType = 0x10106; break;
        case 0x01020101: needs = P15_ALG_RSA; privateType = 0x01010101; break;
        case 0x01020104: needs = P15_ALG_RSA; privateType = 0x01010104; break;
        case 0x02020101: case 0x02020102: case 0x02020103:
            needs = P15_ALG_DSA;
            // The three types are consecutive in both classes, so the offset carries over:
            // 0x02020102 becomes 0x02010102.
            privateType = type - 0x02020101 + 0x02010101;
            break;
        // Continues the loop, not just the switch, so an unlisted type is skipped before anything
        // is added.
        default: continue;
        }
        if (needs && needs != algorithm) return CKR_TEMPLATE_INCONSISTENT;
        CK_RV rv = AddTemplateAttribute(templ[i], publicClass, type, publicList, true);
        // The private list may already hold this value from the private template. The add then
        // compares instead of storing, so templates that disagree on a domain value are refused.
        if (rv == CKR_OK && privateType) rv = AddTemplateAttribute(templ[i], privateClass, privateType, privateList, true);
        if (rv != CKR_OK) return rv;
    }
    return CKR_OK;
}

}  // namespace

// Adds one template entry to the list, or reconciles it with an attribute of the same type already
// there. Ordinary values must be equal, while flags are merged bit by bit. With `apply` false a
// type already present is accepted without looking at its value.
CK_RV AddTemplateAttribute(const CK_ATTRIBUTE &a, std::uint32_t classCode, std::int32_t type,
                           SCPkcs15ObjectAttributeList &list, bool apply)
{
    Attr *found = list.Find(type);
    if (found && found->GetStoreType() != Attr::flags) {
        if (!apply) return CKR_OK;
        // The new value is converted into a temporary so that both sides are compared in stored
        // form and the list stays unchanged.
        Attr probe(type);
        const CK_RV rv = SetAttributeFromTemplate(classCode, true, a, probe);
        if (rv != CKR_OK) return rv;
        return probe.Compare(*found, true) == 0 ? CKR_OK : CKR_TEMPLATE_INCONSISTENT;
    }
    if (found) {
        if (!apply) return CKR_OK;
        if (!a.pValue || a.ulValueLen != 1) return CKR_ATTRIBUTE_VALUE_INVALID;
        // Several PKCS#11 booleans share one flags attribute, each with its own bit. The mask
        // tells which bits have been given so far, so an unset bit can be told from one set to
        // false.
        const std::uint32_t bit = FlagBitOfAttribute(a.type);
        std::uint32_t value = 0;
        std::uint32_t mask = 0;
        found->GetFlags(&value, &mask);
        const bool on = *static_cast<const CK_BYTE *>(a.pValue) != 0;
        // Example with bit 4: a first entry set it to true, so mask and value both contain 4; a
        // second entry with false conflicts. Were 4 not in the mask, the new value would be
        // merged.
        if ((mask & bit) != 0 && ((value & bit) != 0) != on) return CKR_TEMPLATE_INCONSISTENT;
        return SetAttributeFromTemplate(classCode, true, a, *found);
    }
    Attr *attribute = list.NewAttribute(type);
    if (!attribute) return CKR_HOST_MEMORY;
    const CK_RV rv = SetAttributeFromTemplate(classCode, apply, a, *attribute);
    // A value that could not be stored leaves no empty attribute behind.
    if (rv != CKR_OK) delete list.RemoveTail();
    return rv;
}

// Builds the list for a known class and keeps going past bad entries: the first such error is
// returned at the end, with the usable attributes still in the list. Running out of memory or a
// contradiction stops at once.
CK_RV BuildAttributeList(std::uint32_t classCode, bool apply, const CK_ATTRIBUTE *templ, CK_ULONG count,
                         SCPkcs15ObjectAttributeList &list)
{
    list.Clear();
    CK_RV remembered = CKR_OK;
    for (CK_ULONG i = 0; i < count; ++i) {
        const std::int32_t type = MapAttributeType(classCode, templ[i].type);
        // Type 0 is dropped silently, while -1 is reported as an invalid type.
        if (type == 0) continue;
        if (type == -1) {
            if (remembered == CKR_OK) remembered = CKR_ATTRIBUTE_TYPE_INVALID;
            continue;
        }
        const CK_RV rv = AddTemplateAttribute(templ[i], classCode, type, list, apply);
        if (rv == CKR_HOST_MEMORY || rv == CKR_TEMPLATE_INCONSISTENT) return rv;
        if (rv != CKR_OK && remembered == CKR_OK) remembered = rv;
    }
    return remembered;
}

CK_RV BuildSearchList(const CK_ATTRIBUTE *templ, CK_ULONG count, SCPkcs15ObjectAttributeList &list)
{
    list.Clear();
    if (!templ) count = 0;
    // Set by searchUlong, which is skipped once an earlier call fails. The error return below
    // therefore has to come before any of them is read.
    bool hasClass, hasKey, hasCert;
    CK_ULONG objectClass = 0, keyType = 0, certType = 0;
    CK_RV rv = searchUlong(templ, count, CKA_CLASS, hasClass, objectClass);
    if (rv == CKR_OK) rv = searchUlong(templ, count, CKA_CERTIFICATE_TYPE, hasCert, certType);
    if (rv == CKR_OK) rv = searchUlong(templ, count, CKA_KEY_TYPE, hasKey, keyType);
    if (rv != CKR_OK) return rv;
    if (hasCert && hasKey) return CKR_TEMPLATE_INCONSISTENT;
    std::uint32_t code = 0;
    if (!searchClass(hasClass, objectClass, hasKey, keyType, hasCert, certType, code))
        return P15_SEARCH_MATCHES_NOTHING;
    for (CK_ULONG i = 0; i < count; ++i) {
        const std::int32_t type = MapAttributeType(code, templ[i].type);
        // Unlike BuildAttributeList, an attribute that does not map is ignored here and does not
        // narrow the search.
        if (type == 0 || type == -1) continue;
        rv = AddTemplateAttribute(templ[i], code, type, list, true);
        if (rv != CKR_OK) return rv;
    }
    return CKR_OK;
}

// Checks both templates against the mechanism and each other, then fills one list per key half.
// The lists are cleared once these checks have passed, so an earlier failure leaves them as they
// were; a later one can leave them partly filled.
CK_RV SplitKeyPairTemplates(CK_MECHANISM_TYPE mechanism, const CK_ATTRIBUTE *privateTemplate,
                            CK_ULONG privateCount, const CK_ATTRIBUTE *publicTemplate, CK_ULONG publicCount,
                            SCPkcs15ObjectAttributeList &privateList, SCPkcs15ObjectAttributeList &publicList)
{
    switch (mechanism) {
    case CKM_RSA_PKCS_KEY_PAIR_GEN:
    case CKM_RSA_X9_31_KEY_PAIR_GEN:
    case CKM_DSA_KEY_PAIR_GEN:
    case CKM_DH_PKCS_KEY_PAIR_GEN:
    case CKM_X9_42_DH_KEY_PAIR_GEN:
    case CKM_KEA_KEY_PAIR_GEN:
    case CKM_EC_KEY_PAIR_GEN: break;
    default: return CKR_MECHANISM_INVALID;
    }
    const CK_KEY_TYPE mechanismKeyType = KeyTypeOfMechanism(mechanism);
    if (mechanismKeyType == CK_UNAVAILABLE_INFORMATION) return CKR_MECHANISM_INVALID;
    // A null template counts as empty whatever its count says, so the loops below never read
    // through it.
    if (!privateTemplate) privateCount = 0;
    if (!publicTemplate) publicCount = 0;

    CK_RV rv = templateClass(privateTemplate, privateCount, CKO_PRIVATE_KEY);
    if (rv == CKR_OK) rv = templateClass(publicTemplate, publicCount, CKO_PUBLIC_KEY);
    if (rv != CKR_OK) return rv;

    CK_KEY_TYPE privateType, publicType;
    CK_RV privateRv = GetTemplateUlong(privateTemplate, privateCount, CKA_KEY_TYPE, &privateType);
    CK_RV publicRv = GetTemplateUlong(publicTemplate, publicCount, CKA_KEY_TYPE, &publicType);
    // A missing key type is allowed; a malformed one is an error even if the other template has a
    // good one.
    if (privateRv != CKR_OK && privateRv != CKR_ATTRIBUTE_NOT_FOUND) return privateRv;
    if (publicRv != CKR_OK && publicRv != CKR_ATTRIBUTE_NOT_FOUND) return publicRv;
    CK_KEY_TYPE keyType = mechanismKeyType;
    if (privateRv == CKR_OK && publicRv == CKR_OK && privateType != publicType) return CKR_TEMPLATE_INCONSISTENT;
    if (privateRv == CKR_OK) keyType = privateType;
    else if (publicRv == CKR_OK) keyType = publicType;
    // With an RSA mechanism, a private template that says CKK_EC and a public one that says
    // nothing yields CKK_EC and is refused.
    if (keyType != mechanismKeyType) return CKR_TEMPLATE_INCONSISTENT;
    std::uint32_t privateClass = 0, publicClass = 0;
    if (!keyPairClasses(keyType, privateClass, publicClass)) return CKR_TEMPLATE_INCONSISTENT;
    // The top byte of a class code holds the algorithm, in the form the split functions compare
    // against.
    const std::uint32_t algorithm = privateClass >> 24;

    privateList.Clear();
    publicList.Clear();
    // The private template goes first so that domain values from the public one are checked
    // against what it supplied.
    rv = splitPrivate(algorithm, privateClass, privateTemplate, privateCount, privateList);
    if (rv == CKR_OK)
        rv = splitPublic(algorithm, privateClass, publicClass, publicTemplate, publicCount, privateList, publicList);
    if (rv != CKR_OK) return rv;
    if (!privateList.AddInt(kClassType, privateClass) || !publicList.AddInt(kClassType, publicClass))
        return static_cast<CK_RV>(static_cast<std::uint32_t>(SC_E_NO_MEMORY));
    return CKR_OK;
}
