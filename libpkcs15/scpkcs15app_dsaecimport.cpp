// DSA and EC private keys imported from their private value and domain
// parameters: the record with its parameters and its type-4 identifier
// (the hash of y, or of the X coordinate of d·G), the value written as a
// DER INTEGER into a file of its own. An EC key the card would hold
// natively cannot be imported into its key store.
#include "libpkcs15/scpkcs15app.h"

#include <new>
#include <vector>

#include "libpkcs15/pkcs15assert.h"
#include "libpkcs15/scpkcs15directorylists.h"
#include "libpkcs15/scpkcs15objectattrs.h"
#include "libpkcs15/scpkcs15status.h"
#include "libutils/src/vidid.h"
#include "libx509/dhparams.h"
#include "libx509/dsapukey.h"
#include "libx509/ecparams.h"
#include "libx509/ecprvkey.h"
#include "libx509/ecpubkey.h"

namespace {

// EC keys are held in the card's key store.
constexpr std::uint32_t kCapEcNative = 0x4;

// An INTEGER whose octets are wiped when it goes.
struct SecretInteger {
    ASNinteger value;
    ~SecretInteger()
    {
        if (value.data != nullptr && value.length > 0)
            wipeMemory(value.data, value.length);
    }
};

// The private value: the bytes of an unsigned integer, or a DER INTEGER.
ScStatus privateValue(const SCPkcs15ObjectAttribute &attribute, ASNinteger &out)
{
    std::uint32_t length = 0;
    const std::uint8_t *bytes = attribute.GetData(length);
    switch (attribute.GetStoreType()) {
    case SCPkcs15ObjectAttribute::binary:
    case SCPkcs15ObjectAttribute::integer:
    case SCPkcs15ObjectAttribute::bigint:
        if (bytes == nullptr || length == 0 || length > 0x7FFFFFFF)
            return SC_E_PKCS15_INVALID_ATTR_VALUE;
        return out.setUnsigned(bytes, static_cast<int>(length)) == 1 ? SC_OK : SC_E_NO_MEMORY;
    case SCPkcs15ObjectAttribute::asnder: {
        const int decoded = attribute.GetAsnDer(out);
        if (decoded == -1)
            return SC_E_NO_MEMORY;
        return decoded == 0 && out.length > 0 ? SC_OK : SC_E_PKCS15_INVALID_ATTR_VALUE;
    }
    default: return SC_E_PKCS15_INVALID_ATTR_VALUE;
    }
}

// A DER value of the template decoded into `out`.
ScStatus decodeParameters(const SCPkcs15ObjectAttribute &attribute, ASNobject &out)
{
    std::uint32_t length = 0;
    if (attribute.GetData(length) == nullptr || length == 0)
        return SC_E_PKCS15_INVALID_ATTR_VALUE;
    const int decoded = attribute.GetAsnDer(out);
    if (decoded == -1)
        return SC_E_NO_MEMORY;
    return decoded == 0 ? SC_OK : SC_E_PKCS15_INVALID_ATTR_VALUE;
}

// One of p, q, g: required and not empty.
ScStatus domainPart(const SCPkcs15ObjectAttributeList *templ, std::uint32_t id, ASNinteger &out)
{
    const auto *attribute = scPkcs15TemplateAttribute(templ, id);
    if (attribute == nullptr)
        return SC_E_PKCS15_TEMPLATE_INCOMPLETE;
    std::uint32_t length = 0;
    const std::uint8_t *bytes = attribute->GetData(length);
    if (bytes == nullptr || length == 0 || length > 0x7FFFFFFF)
        return SC_E_PKCS15_INVALID_ATTR_VALUE;
    return out.setUnsigned(bytes, static_cast<int>(length)) == 1 ? SC_OK : SC_E_NO_MEMORY;
}

// The DSA domain of the template: attribute 0x00010106, else p, q and g.
ScStatus dsaDomain(const SCPkcs15ObjectAttributeList *templ, X942DomainParameters &out)
{
    if (const auto *given = scPkcs15TemplateAttribute(templ, SC_PKCS15_ATTR_PRKEY_PARAMETERS))
        return decodeParameters(*given, out);
    ScStatus rv = domainPart(templ, SC_PKCS15_ATTR_DSA_P, out.p);
    if (rv == SC_OK)
        rv = domainPart(templ, SC_PKCS15_ATTR_DSA_Q, out.q);
    if (rv == SC_OK)
        rv = domainPart(templ, SC_PKCS15_ATTR_DSA_G, out.g);
    return rv;
}

// The octets of a DER INTEGER, to be wiped by the caller.
ScStatus encodedValue(ASNinteger &value, std::vector<std::uint8_t> &out)
{
    try {
        return value.encode(out) > 0 ? SC_OK : SC_E_NO_MEMORY;
    } catch (const std::bad_alloc &) {
        return SC_E_NO_MEMORY;
    }
}

// The private value written into the key's own file.
ScStatus writeValue(SCPkcs15PathObjectInfo &file, ASNinteger &value)
{
    std::vector<std::uint8_t> der;
    ScStatus rv = encodedValue(value, der);
    if (rv == SC_OK)
        rv = file.WriteFile(der.data(), static_cast<std::uint32_t>(der.size()), nullptr);
    if (!der.empty())
        wipeMemory(der.data(), static_cast<std::int64_t>(der.size()));
    return rv;
}

// The key's domain parameters in its key information, without supported operations.
template <class Attributes, class Domain>
bool setKeyDomain(Attributes &attributes, Domain &domain)
{
    try {
        attributes.keyInfo.setChosen(&attributes.keyInfo.paramsAndOps);
        attributes.keyInfo.paramsAndOps.parameters.assign(domain);
        attributes.keyInfo.paramsAndOps.wasSupportedOperations = false;
        attributes.wasKeyInfo = true;
        return true;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

}  // namespace

ScStatus SCPkcs15App::ImportDsaPrivateKey(const SCPkcs15ObjectAttributeList *templ, ASNobject **out,
                                          std::uint32_t options)
{
    if (m_pCard == nullptr)
        return SC_E_BAD_USAGE;
    const auto *valueAttribute = scPkcs15TemplateAttribute(templ, SC_PKCS15_ATTR_PRKEY_VALUE);
    if (valueAttribute == nullptr)
        return SC_E_PKCS15_TEMPLATE_INCOMPLETE;
    SecretInteger x;
    X942DomainParameters domain;
    ASNinteger y;
    ScStatus rv = privateValue(*valueAttribute, x.value);
    if (rv == SC_OK)
        rv = dsaDomain(templ, domain);
    if (rv != SC_OK)
        return rv;
    try {
        DSAParameters dsa;
        dsa.p.copyFrom(domain.p);
        dsa.q.copyFrom(domain.q);
        dsa.g.copyFrom(domain.g);
        if (!dsa.computePublicKey(x.value, y))
            return SC_E_PKCS15_INVALID_ATTR_VALUE;
    } catch (const std::bad_alloc &) {
        return SC_E_NO_MEMORY;
    }

    ASNobject *record = nullptr;
    SCPkcs15PathObjectInfo *dirFile = nullptr;
    rv = NewPrivateKeyRecord(templ, &record, &dirFile, SC_PKCS15_ACCESS_EXTRACTABLE, false, options);
    if (rv != SC_OK)
        return rv;
    if (!setKeyDomain(static_cast<ASNPkcs15PrivateKeyType *>(record)->dsaTypeAttributes(), domain))
        return RemoveNewRecord(dirFile, record, SC_E_NO_MEMORY, false);
    dirFile->SetStateBits(SC_PKCS15_STATE_MODIFIED);
    const std::uint8_t *yBytes = y.valueData();
    int yLength = y.length;
    while (yLength > 1 && yBytes != nullptr && *yBytes == 0) {
        ++yBytes;
        --yLength;
    }
    PKCS15_ASSERT(yBytes != nullptr && yLength > 0, "yBytes > 0", "scpkcs15app_dsaecimport.cpp");
    rv = SetKeyHash(*dirFile, record, yBytes, static_cast<std::uint32_t>(yLength));
    if (rv != SC_OK)
        return RemoveNewRecord(dirFile, record, rv, false);
    return StoreImportedKey(dirFile, record, options, out, [&](SCPkcs15PathObjectInfo *&value) {
        return writeValue(*value, x.value);
    });
}

ScStatus SCPkcs15App::ImportEcPrivateKey(const SCPkcs15ObjectAttributeList *templ, ASNobject **out,
                                         std::uint32_t options)
{
    if (m_pCard == nullptr)
        return SC_E_BAD_USAGE;
    SCCardInfo info{};
    m_pCard->GetCardInfo(&info);
    const auto *valueAttribute = scPkcs15TemplateAttribute(templ, SC_PKCS15_ATTR_PRKEY_VALUE);
    const auto *parametersAttribute = scPkcs15TemplateAttribute(templ, SC_PKCS15_ATTR_PRKEY_PARAMETERS);
    if (valueAttribute == nullptr || parametersAttribute == nullptr)
        return SC_E_PKCS15_TEMPLATE_INCOMPLETE;
    SecretInteger d;
    ECDomainParameters domain(0x30);
    ScStatus rv = privateValue(*valueAttribute, d.value);
    if (rv == SC_OK)
        rv = decodeParameters(*parametersAttribute, domain);
    if (rv != SC_OK)
        return rv;
    ECPublicKey point;
    {
        ECPrivateKey key;
        if (!key.setPrivateKey(d.value))
            return SC_E_NO_MEMORY;
        const bool derived = key.getPublicKey(point, &domain);
        if (key.privateKey.data != nullptr && key.privateKey.length > 0)
            wipeMemory(key.privateKey.data, key.privateKey.length);
        if (!derived)
            return SC_E_PKCS15_INVALID_ATTR_VALUE;
    }

    const bool native = (info.curveAlgorithms & kCapEcNative) != 0;
    ASNobject *record = nullptr;
    SCPkcs15PathObjectInfo *dirFile = nullptr;
    rv = NewPrivateKeyRecord(templ, &record, &dirFile,
                             native ? SC_PKCS15_ACCESS_CARD_KEY : SC_PKCS15_ACCESS_EXTRACTABLE, native, options);
    if (rv != SC_OK)
        return rv;
    if (!setKeyDomain(static_cast<ASNPkcs15PrivateKeyType *>(record)->ecTypeAttributes(), domain))
        return RemoveNewRecord(dirFile, record, SC_E_NO_MEMORY, false);
    dirFile->SetStateBits(SC_PKCS15_STATE_MODIFIED);
    // The point's octets: unused bits, 04, X, Y.
    const std::uint8_t *octets = point.octets();
    const int yBytes = octets != nullptr ? point.length : 0;
    PKCS15_ASSERT(yBytes > 1 && (yBytes & 1) == 0, "yBytes > 1 && (yBytes & 1) == 0", "scpkcs15app_dsaecimport.cpp");
    rv = SetKeyHash(*dirFile, record, octets + 2, static_cast<std::uint32_t>(yBytes - 2) / 2);
    if (rv != SC_OK)
        return RemoveNewRecord(dirFile, record, rv, false);
    return StoreImportedKey(dirFile, record, options, out, [&](SCPkcs15PathObjectInfo *&value) {
        if (native) {
            // Nothing reaches the card.
            value = nullptr;
            return SC_E_PKCS15_UNSUPPORTED_TYPE;
        }
        return writeValue(*value, d.value);
    });
}
