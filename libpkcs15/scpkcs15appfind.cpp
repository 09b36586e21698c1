// Finding the application's objects by attribute templates: over chosen
// directory-file lists, by object class, the PIN protecting an object, the
// certificate and public key of a private key, and attribute reads
// forwarded to the list that holds a record.
#include <new>

#include "libpkcs15/pkcs15assert.h"
#include "libpkcs15/scpkcs15app.h"
#include "libpkcs15/scpkcs15directorylists.h"
#include "libpkcs15/scpkcs15objectattrs.h"
#include "libpkcs15/scpkcs15status.h"
#include "libx509/rsapukey.h"

namespace {

constexpr const char *kUnit = "scpkcs15appfind.cpp";

constexpr auto kKeyId = static_cast<std::int32_t>(SC_PKCS15_ATTR_KEY_ID);
constexpr auto kCertificateId = static_cast<std::int32_t>(SC_PKCS15_ATTR_CERT_ID);
constexpr auto kCertificateKeyHash = static_cast<std::int32_t>(SC_PKCS15_ATTR_CERT_KEY_HASH);
constexpr auto kCertificateSubjectKeyId = static_cast<std::int32_t>(SC_PKCS15_ATTR_CERT_SUBJECT_KEY_ID);
constexpr auto kCertificatePublicKey = static_cast<std::int32_t>(SC_PKCS15_ATTR_CERT_PUBLIC_KEY);
constexpr auto kPrivateRsaModulus = static_cast<std::int32_t>(SC_PKCS15_ATTR_RSA_MODULUS);
constexpr auto kPrivateRsaExponent = static_cast<std::int32_t>(SC_PKCS15_ATTR_RSA_PUBLIC_EXPONENT);
constexpr auto kPublicRsaModulus = static_cast<std::int32_t>(SC_PKCS15_ATTR_RSA_PUBLIC_MODULUS);
constexpr auto kPublicRsaExponent = static_cast<std::int32_t>(SC_PKCS15_ATTR_RSA_PUBLIC_KEY_EXPONENT);
constexpr auto kPublicKeyHash = static_cast<std::int32_t>(SC_PKCS15_ATTR_PUBLIC_KEY_HASH);
constexpr std::uint32_t kClassMask = 0x00FFFF00;

// The value of a key identifier of `type` when it is an OCTET STRING of one or more octets.
ASNoctstr *keyIdentifierOctets(ASNPkcs15PrivateKeyType &key, int type)
{
    ASNPkcs15CommonPrivateKeyAttributes *sub = key.getCommonPrivateKeyAttributesOrNull();
    if (sub == nullptr || !sub->wasKeyIdentifiers)
        return nullptr;
    ASNPkcs15KeyIdentifier *identifier = sub->keyIdentifiers.find(type);
    if (identifier == nullptr || identifier->idValue == nullptr)
        return nullptr;
    auto *octets = dynamic_cast<ASNoctstr *>(identifier->idValue.get());
    if (octets == nullptr || octets->length == 0)
        return nullptr;
    return octets;
}

}  // namespace

ScStatus SCPkcs15App::FindFirstObject(DirectoryFileList &lists, const SCPkcs15ObjectAttributeList *templ,
                                      ASNobject **out, bool publicOnly)
{
    if (out != nullptr)
        *out = nullptr;
    for (ListPosition at = lists.GetHeadPosition(); at != nullptr;) {
        SCPkcs15PathObjectInfo *pi = lists.GetNext(at);
        PKCS15_ASSERT(pi != nullptr, "pi != NULL", kUnit);
        ListPosition position = nullptr;
        ASNobject *record = nullptr;
        const ScStatus rv = pi->FindObject(&position, templ, &record, publicOnly);
        if (rv != SC_OK)
            return rv;
        if (record != nullptr) {
            if (out != nullptr)
                *out = record;
            return SC_OK;
        }
    }
    return SC_E_PKCS15_ATTR_NOT_FOUND;
}

ScStatus SCPkcs15App::CollectObjects(DirectoryFileList &lists, const SCPkcs15ObjectAttributeList *templ,
                                     TypedPointerList<ASNobject> &out, bool publicOnly)
{
    ScStatus count = 0;
    for (ListPosition at = lists.GetHeadPosition(); at != nullptr;) {
        SCPkcs15PathObjectInfo *pi = lists.GetNext(at);
        PKCS15_ASSERT(pi != nullptr, "pi != NULL", kUnit);
        ListPosition position = nullptr;
        for (;;) {
            ASNobject *record = nullptr;
            const ScStatus rv = pi->FindObject(&position, templ, &record, publicOnly);
            if (rv != SC_OK)
                return rv;
            if (record == nullptr || position == nullptr)
                break;
            try {
                out.AddTail(record);
            } catch (const std::bad_alloc &) {
                return SC_E_NO_MEMORY;
            }
            ++count;
        }
    }
    return count;
}

ScStatus SCPkcs15App::FindObjects(const SCPkcs15ObjectAttributeList *templ, TypedPointerList<ASNobject> &out,
                                  bool publicOnly)
{
    std::uint32_t objectClass = 0;
    if (templ != nullptr) {
        const SCPkcs15ObjectAttribute *attribute = templ->Find(SC_PKCS15_ATTR_CLASS);
        std::uint32_t value = 0;
        if (attribute != nullptr && attribute->GetInt(value))
            objectClass = value & kClassMask;
    }
    DirectoryFileList *chosen[8] = {};
    switch (objectClass) {
    case 0:
        chosen[0] = &m_privateKeys;
        chosen[1] = &m_publicKeys;
        chosen[2] = &m_trustedPublicKeys;
        chosen[3] = &m_certificates;
        chosen[4] = &m_trustedCertificates;
        chosen[5] = &m_usefulCertificates;
        chosen[6] = &m_dataObjects;
        chosen[7] = &m_secretKeys;
        break;
    case 0x000100:
        chosen[0] = &m_privateKeys;
        chosen[1] = &m_publicKeys;
        chosen[2] = &m_trustedPublicKeys;
        chosen[3] = &m_secretKeys;
        break;
    case 0x000200:
        chosen[0] = &m_certificates;
        chosen[1] = &m_trustedCertificates;
        chosen[2] = &m_usefulCertificates;
        break;
    case 0x000600: chosen[0] = &m_dataObjects; break;
    case 0x000700: chosen[0] = &m_authObjects; break;
    case 0x010100: chosen[0] = &m_privateKeys; break;
    case 0x020100:
        chosen[0] = &m_publicKeys;
        chosen[1] = &m_trustedPublicKeys;
        break;
    case 0x030100: chosen[0] = &m_secretKeys; break;
    default: return SC_E_PKCS15_INVALID_ATTR;
    }
    ScStatus total = 0;
    ScStatus failure = SC_OK;
    for (DirectoryFileList *lists : chosen) {
        if (lists == nullptr)
            break;
        const ScStatus rv = CollectObjects(*lists, templ, out, publicOnly);
        if (rv == SC_E_NO_MEMORY)
            return rv;
        if (rv < 0)
            failure = rv;
        else
            total += rv;
    }
    return failure < 0 ? failure : total;
}

ScStatus SCPkcs15App::FindAuthObjectOf(const ASNobject *record, ASNobject **out, bool unblocking)
{
    SCPkcs15PathObjectInfo *holder = record != nullptr ? FindObjectList(record) : nullptr;
    if (holder == nullptr)
        return SC_E_PKCS15_INVALID_HANDLE;
    SCPkcs15ObjectAttribute authId(SC_PKCS15_ATTR_AUTH_ID);
    const ScStatus read = holder->GetAttribute(record, &authId);
    if (read == SC_E_NO_MEMORY)
        return read;
    std::uint32_t length = 0;
    const std::uint8_t *id = read == SC_OK ? authId.GetValue(length) : nullptr;
    if (id == nullptr || length == 0)
        return SC_OK;
    SCPkcs15ObjectAttributeList templ;
    SCPkcs15ObjectAttribute *byId = templ.NewAttribute(SC_PKCS15_ATTR_AUTH_OBJECT_ID);
    SCPkcs15ObjectAttribute *flags = templ.NewAttribute(SC_PKCS15_ATTR_PIN_FLAGS);
    if (byId == nullptr || flags == nullptr || !byId->SetValue(id, length) ||
        !flags->SetFlagsValue(unblocking ? 0x40 : 0, 0x40))
        return SC_E_NO_MEMORY;
    return FindFirstObject(m_authObjects, &templ, out, false);
}

ScStatus SCPkcs15App::FindCertificateForKey(const ASNobject *privateKey, ASNobject **out, std::uint32_t methods)
{
    return FindForKey(privateKey, out, methods, true);
}

ScStatus SCPkcs15App::FindPublicKeyForKey(const ASNobject *privateKey, ASNobject **out, std::uint32_t methods)
{
    return FindForKey(privateKey, out, methods, false);
}

ScStatus SCPkcs15App::FindForKey(const ASNobject *privateKey, ASNobject **out, std::uint32_t methods,
                                 bool certificate)
{
    if (out != nullptr)
        *out = nullptr;
    SCPkcs15PathObjectInfo *holder = privateKey != nullptr ? FindObjectList(privateKey) : nullptr;
    if (holder == nullptr || m_privateKeys.Find(holder) == nullptr)
        return SC_E_PKCS15_INVALID_HANDLE;
    const ScStatus type = holder->GetObjectType(privateKey);
    if (type < 0 || (static_cast<std::uint32_t>(type) & kClassMask) != SC_PKCS15_CLASS_BASE_PRIVATE_KEY)
        return SC_E_PKCS15_INVALID_HANDLE;
    ASNPkcs15PrivateKeyType *key = static_cast<SCPkcs15PrivateKeyList *>(holder)->OwnRecord(privateKey);

    // The target lists searched in order; a failing list ends only its own search.
    DirectoryFileList *targets[3] = {};
    if (certificate) {
        targets[0] = &m_certificates;
        targets[1] = &m_trustedCertificates;
        targets[2] = &m_usefulCertificates;
    } else {
        targets[0] = &m_publicKeys;
        targets[1] = &m_trustedPublicKeys;
    }
    auto search = [&](const SCPkcs15ObjectAttributeList &templ) -> bool {
        for (DirectoryFileList *lists : targets) {
            if (lists == nullptr)
                break;
            for (ListPosition at = lists->GetHeadPosition(); at != nullptr;) {
                SCPkcs15PathObjectInfo *pi = lists->GetNext(at);
                ListPosition position = nullptr;
                ASNobject *record = nullptr;
                if (pi->FindObject(&position, &templ, &record, false) != SC_OK)
                    continue;
                if (record != nullptr) {
                    if (out != nullptr)
                        *out = record;
                    return true;
                }
            }
        }
        return false;
    };

    if (methods & SC_PKCS15_MATCH_PUBLIC_KEY) {
        SCPkcs15ObjectAttribute modulus(kPrivateRsaModulus);
        SCPkcs15ObjectAttribute exponent(kPrivateRsaExponent);
        std::uint32_t nLength = 0;
        std::uint32_t eLength = 0;
        const std::uint8_t *n = holder->GetAttribute(privateKey, &modulus) == SC_OK ? modulus.GetValue(nLength)
                                                                                  : nullptr;
        const std::uint8_t *e = holder->GetAttribute(privateKey, &exponent) == SC_OK ? exponent.GetValue(eLength)
                                                                                   : nullptr;
        if (n != nullptr && e != nullptr && nLength > 0 && eLength > 0) {
            SCPkcs15ObjectAttributeList templ;
            if (certificate) {
                RSAPublicKey value;
                SCPkcs15ObjectAttribute *der = templ.NewAttribute(kCertificatePublicKey);
                if (der == nullptr || !value.setModulus(n, static_cast<int>(nLength)) ||
                    !value.setPublicExponent(e, static_cast<int>(eLength)) || !der->SetAsn(value))
                    return SC_E_NO_MEMORY;
            } else {
                SCPkcs15ObjectAttribute *m = templ.NewAttribute(kPublicRsaModulus);
                SCPkcs15ObjectAttribute *x = templ.NewAttribute(kPublicRsaExponent);
                if (m == nullptr || x == nullptr || !m->SetBigIntValue(n, nLength) ||
                    !x->SetBigIntValue(e, eLength))
                    return SC_E_NO_MEMORY;
            }
            if (search(templ))
                return SC_OK;
        }
    }
    struct ById {
        std::uint32_t bit;
        int keyIdType;
        std::int32_t certificateAttribute;
        std::int32_t publicKeyAttribute;
    };
    static const ById kByIdentifier[] = {
        // Key identifier types: 4 the hash of the public key, 2 the subject key identifier.
        {SC_PKCS15_MATCH_KEY_HASH, 4, kCertificateKeyHash, kPublicKeyHash},
        {SC_PKCS15_MATCH_SUBJECT_KEY_ID, 2, kCertificateSubjectKeyId, 0},
    };
    for (const ById &method : kByIdentifier) {
        const std::int32_t attribute = certificate ? method.certificateAttribute : method.publicKeyAttribute;
        if ((methods & method.bit) == 0 || attribute == 0)
            continue;
        ASNoctstr *value = keyIdentifierOctets(*key, method.keyIdType);
        if (value == nullptr)
            continue;
        SCPkcs15ObjectAttributeList templ;
        SCPkcs15ObjectAttribute *match = templ.NewAttribute(attribute);
        if (match == nullptr || !match->SetValue(value->valueData(), value->length))
            return SC_E_NO_MEMORY;
        if (search(templ))
            return SC_OK;
    }
    if (methods & SC_PKCS15_MATCH_ID) {
        ASNPkcs15CommonKeyAttributes *common = key->getCommonKeyAttributesOrNull();
        if (common != nullptr && common->iD.length > 0) {
            SCPkcs15ObjectAttributeList templ;
            SCPkcs15ObjectAttribute *match = templ.NewAttribute(certificate ? kCertificateId : kKeyId);
            if (match == nullptr || !match->SetValue(common->iD.valueData(), common->iD.length))
                return SC_E_NO_MEMORY;
            if (search(templ))
                return SC_OK;
        }
    }
    return SC_E_PKCS15_ATTR_NOT_FOUND;
}

ScStatus SCPkcs15App::GetAttribute(const ASNobject *record, SCPkcs15ObjectAttribute *attribute)
{
    SCPkcs15PathObjectInfo *holder = FindObjectList(record);
    if (holder == nullptr)
        return SC_E_PKCS15_INVALID_HANDLE;
    const ScStatus rv = holder->GetAttribute(record, attribute);
    attribute->m_result = rv;
    return rv;
}

ScStatus SCPkcs15App::GetAttributes(const ASNobject *record, SCPkcs15ObjectAttributeList &attributes)
{
    SCPkcs15PathObjectInfo *holder = FindObjectList(record);
    if (holder == nullptr)
        return SC_E_PKCS15_INVALID_HANDLE;
    ScStatus first = SC_OK;
    for (ListPosition at = attributes.GetHeadPosition(); at != nullptr;) {
        SCPkcs15ObjectAttribute *attribute = attributes.GetNext(at);
        const ScStatus rv = holder->GetAttribute(record, attribute);
        attribute->m_result = rv;
        if (rv == SC_E_NO_MEMORY)
            return rv;
        if (first == SC_OK && rv != SC_OK)
            first = rv;
    }
    return first;
}

ScStatus SCPkcs15App::GetObjectType(const ASNobject *record)
{
    SCPkcs15PathObjectInfo *holder = FindObjectList(record);
    return holder == nullptr ? SC_E_PKCS15_INVALID_HANDLE : holder->GetObjectType(record);
}

ScStatus SCPkcs15App::GetObjectSize(const ASNobject *record)
{
    SCPkcs15PathObjectInfo *holder = FindObjectList(record);
    return holder == nullptr ? SC_E_PKCS15_INVALID_HANDLE : holder->GetObjectSize(record);
}
