// EC key pairs generated on the card with their two records, EC signing
// and key agreement with a private key record, and the deletion of an
// object through the directory file that holds it.
#include "libpkcs15/scpkcs15app.h"

#include <new>

#include "libpkcs15/scpkcs15directorylists.h"
#include "libpkcs15/scpkcs15objectattrs.h"
#include "libpkcs15/scpkcs15status.h"
#include "libx509/ecparams.h"
#include "libx509/ecpubkey.h"
#include "libx509/stdcurves.h"

namespace {

// Operations of a generated EC key: compute-checksum, compute-signature, decipher.
constexpr unsigned kEcOperations = 0x23;

// The template's domain parameters in their explicit form; 0xE0020004 for
// what cannot be made explicit.
ScStatus explicitDomain(const SCPkcs15ObjectAttribute &attribute, ECDomainParameters &out)
{
    ECDomainParameters given(0x30);
    const int decoded = attribute.GetAsnDer(given);
    if (decoded == -1)
        return SC_E_NO_MEMORY;
    if (decoded < 0)
        return SC_E_PKCS15_INVALID_ATTR;
    switch (given.getParametersType()) {
    case 1:
        out.assign(given);
        return out.getKeyDomain() != nullptr ? SC_OK : SC_E_PKCS15_INVALID_ATTR;
    case 2: {
        const StandardCurve *curve = findStandardCurve(given.namedCurve);
        if (curve == nullptr || !specifiedDomainOfStandardCurve(curve->index, out.specified))
            return SC_E_PKCS15_INVALID_ATTR;
        out.setChosen(&out.specified);
        return out.getKeyDomain() != nullptr ? SC_OK : SC_E_PKCS15_INVALID_ATTR;
    }
    default: return SC_E_PKCS15_INVALID_ATTR;
    }
}

}  // namespace

ScStatus SCPkcs15App::GenerateEcKeyPair(const SCPkcs15ObjectAttributeList *privateTemplate,
                                        const SCPkcs15ObjectAttributeList *publicTemplate, ASNobject **outPrivate,
                                        ASNobject **outPublic, std::uint32_t options)
{
    SCCardInfo info{};
    ScStatus rv = BeginKeyPairGeneration(outPrivate, outPublic, info);
    if (rv != SC_OK)
        return rv;
    if ((info.curveAlgorithms & SC_PKCS15_CAP_EC_GENERATION) == 0)
        return SC_E_UNSUPPORTED_FEATURE;
    const auto *parameters = scPkcs15TemplateAttribute(privateTemplate, SC_PKCS15_ATTR_PRKEY_PARAMETERS);
    if (parameters == nullptr)
        parameters = scPkcs15TemplateAttribute(publicTemplate, SC_PKCS15_ATTR_PUBLIC_PARAMETERS);
    if (parameters == nullptr)
        return SC_E_PKCS15_TEMPLATE_INCOMPLETE;
    ECDomainParameters domain(0x30);
    rv = explicitDomain(*parameters, domain);
    if (rv != SC_OK)
        return rv;
    const int fieldBits = domain.getFieldBits();
    if (fieldBits <= 0 || static_cast<std::uint32_t>(fieldBits) < info.minCurveBits ||
        static_cast<std::uint32_t>(fieldBits) > info.maxCurveBits)
        return SC_E_PKCS15_INVALID_ATTR_VALUE;

    std::uint32_t type = GetDefaultKeyType(SC_PKCS15_CLASS_BASE_PRIVATE_KEY);
    if (const auto *given = scPkcs15TemplateAttribute(privateTemplate, SC_PKCS15_ATTR_CLASS)) {
        if (!given->GetInt(type))
            return SC_E_PKCS15_INVALID_ATTR_VALUE;
    }
    if (type != SC_PKCS15_CLASS_EC_PRIVATE_KEY)
        return SC_E_PKCS15_TEMPLATE_INCONSISTENT;
    // The generated point goes into the public record: without a public template there is none.
    if (publicTemplate == nullptr)
        return SC_E_PKCS15_TEMPLATE_INCOMPLETE;
    if (const auto *given = scPkcs15TemplateAttribute(publicTemplate, SC_PKCS15_ATTR_CLASS)) {
        std::uint32_t publicType = 0;
        if (!given->GetInt(publicType))
            return SC_E_PKCS15_INVALID_ATTR_VALUE;
        if (publicType != SC_PKCS15_CLASS_EC_PUBLIC_KEY)
            return SC_E_PKCS15_TEMPLATE_INCONSISTENT;
    }
    if (scPkcs15TemplateAttribute(publicTemplate, SC_PKCS15_ATTR_KEY_NATIVE) != nullptr)
        return SC_E_PKCS15_UNSUPPORTED_ATTR;

    NewKeyPair pair;
    rv = NewGeneratedPrivateKey(privateTemplate, options, pair);
    if (rv != SC_OK)
        return rv;
    const auto rollback = [&](ScStatus code) { return RemoveNewKeyPair(pair, code); };
    try {
        auto &ec = static_cast<ASNPkcs15PrivateKeyType *>(pair.privateRecord)->ecTypeAttributes();
        ec.keyInfo.setChosen(&ec.keyInfo.paramsAndOps);
        ec.keyInfo.paramsAndOps.parameters.assign(domain);
        ec.keyInfo.paramsAndOps.supportedOperations = kEcOperations;
        ec.keyInfo.paramsAndOps.wasSupportedOperations = true;
        ec.wasKeyInfo = true;
    } catch (const std::bad_alloc &) {
        return rollback(SC_E_NO_MEMORY);
    }
    pair.privateList->SetStateBits(SC_PKCS15_STATE_MODIFIED);

    // The public record's type is always EC here, whatever the template's default.
    SCPkcs15ObjectAttributeList publicEc(0);
    SCPkcs15ObjectAttribute ecClass;
    if (!ecClass.SetInt(static_cast<std::int32_t>(SC_PKCS15_ATTR_CLASS), SC_PKCS15_CLASS_EC_PUBLIC_KEY))
        return rollback(SC_E_NO_MEMORY);
    try {
        publicEc.AddTail(&ecClass);
        for (ListPosition position = publicTemplate->GetHeadPosition(); position != nullptr;) {
            SCPkcs15ObjectAttribute *attribute = publicTemplate->GetNext(position);
            if (static_cast<std::uint32_t>(attribute->GetType()) != SC_PKCS15_ATTR_CLASS)
                publicEc.AddTail(attribute);
        }
    } catch (const std::bad_alloc &) {
        return rollback(SC_E_NO_MEMORY);
    }
    SCPkcs15PathObjectInfo *publicDir = nullptr;
    rv = NewPublicKeyRecord(&publicEc, &pair.publicRecord, &publicDir, SC_PKCS15_ACCESS_EXTRACTABLE | 0x10, false,
                            options);
    if (rv != SC_OK)
        return rollback(rv);
    pair.publicList = static_cast<SCPkcs15PublicKeyList *>(publicDir);
    const auto done = [&]() { return DeliverKeyPair(pair, outPrivate, outPublic); };
    if (options & SC_PKCS15_OPTION_MEMORY_ONLY)
        return done();

    SCPkcs15PathObjectInfo *value = nullptr;
    if (pair.privateList->GetValueObject(pair.privateRecord, &value, false) != SC_OK)
        value = nullptr;
    auto *privateObject = dynamic_cast<SCPkcs15PrivateEcKeyObject *>(value);
    if (privateObject == nullptr)
        return done();
    value = nullptr;
    if (pair.publicList->GetValueObject(pair.publicRecord, &value, false) != SC_OK)
        value = nullptr;
    auto *publicObject = dynamic_cast<SCPkcs15PublicEcKeyObject *>(value);

    rv = SCPkcs15PrivateEcKeyObject::GenerateEcKeyPair(privateObject, publicObject, domain);
    if (rv != SC_OK)
        return rollback(rv);
    if (publicObject != nullptr) {
        // The point as an OCTET STRING: the BIT STRING's octets after its unused-bits octet.
        ECPublicKey &generated = publicObject->Value();
        const std::uint8_t *octets = generated.octets();
        ASNoctstr data;
        SCPkcs15ObjectAttribute point;
        if (octets == nullptr || generated.length < 2)
            rv = SC_E_INVALID_DATA_FORMAT;
        else if (data.setValue(octets + 1, generated.length - 1) != 1 ||
                 !point.SetAsnDer(static_cast<std::int32_t>(SC_PKCS15_ATTR_PUBLIC_KEY_DATA), data))
            rv = SC_E_NO_MEMORY;
        else
            rv = pair.publicList->SetAttribute(&point, pair.publicRecord);
        if (rv != SC_OK) {
            privateObject->DeleteFile();
            return rollback(rv);
        }
    }
    rv = WriteNewKeyRecords(pair.privateRecord, pair.privateList, pair.publicRecord, pair.publicList);
    if (rv != SC_OK)
        return rv;
    return done();
}

ScStatus SCPkcs15App::SignEc(ASNobject *record, int mode, const std::uint8_t *data, std::uint32_t dataLength,
                             std::uint8_t *signature, std::uint32_t *signatureLength)
{
    SCPkcs15PathObjectInfo *list = nullptr;
    const ScStatus found = ListOfKey(record, SC_PKCS15_CLASS_EC_PRIVATE_KEY, list);
    if (found != SC_OK)
        return found;
    return list->SignEc(record, mode, data, dataLength, signature, signatureLength);
}

ScStatus SCPkcs15App::DeriveEc(ASNobject *record, const std::uint8_t *peer, std::uint32_t peerLength,
                               std::uint8_t *out, std::uint32_t *outLength)
{
    SCPkcs15PathObjectInfo *list = nullptr;
    const ScStatus found = ListOfKey(record, SC_PKCS15_CLASS_EC_PRIVATE_KEY, list);
    if (found != SC_OK)
        return found;
    return list->DeriveEc(record, peer, peerLength, out, outLength);
}

ScStatus SCPkcs15App::DeleteObject(ASNobject *record, bool deleteValueFile)
{
    SCPkcs15PathObjectInfo *list = FindObjectList(record);
    if (list == nullptr)
        return SC_E_PKCS15_INVALID_HANDLE;
    if ((m_state & SC_PKCS15_APP_MODIFIABLE) == 0)
        return SC_E_WRITE_PROTECTED;
    return list->DeleteObject(record, deleteValueFile);
}
