// An RSA key pair generated on the card with its private key record and,
// when asked for, its public key record: the templates checked against the
// card, the records made, the pair generated, the public key copied into
// the private record's key identifiers, both directory files written;
// every failure after the first record rolls back.
#include "libpkcs15/scpkcs15app.h"

#include "libpkcs15/pkcs15assert.h"
#include "libpkcs15/scpkcs15directorylists.h"
#include "libpkcs15/scpkcs15objectattrs.h"
#include "libpkcs15/scpkcs15status.h"
#include "libx509/rsapukey.h"

namespace {

constexpr std::uint32_t kCapGeneration = 0x1;
constexpr std::uint32_t kCapNeedPublic = 0x2;
constexpr std::uint32_t kCapPublicKeyFiles = 0x8;
constexpr std::uint32_t kCapNoKeyIdentifiers = 0x8000;
// Generation flags: no decryption, no signing, a verification before each use.
constexpr std::uint32_t kGenerateNoDecrypt = 0x1;
constexpr std::uint32_t kGenerateNoSign = 0x2;
constexpr std::uint32_t kGenerateUserConsent = 0x200;

// The class of a template: its attribute 1 or `defaultClass` (for 0 and
// `keyClass`); SC_E_PKCS15_INVALID_ATTR_VALUE when unreadable.
ScStatus templateClass(const SCPkcs15ObjectAttributeList *templ, std::uint32_t keyClass, std::uint32_t defaultClass,
                       std::uint32_t &out)
{
    out = defaultClass;
    const auto *type = scPkcs15TemplateAttribute(templ, SC_PKCS15_ATTR_CLASS);
    if (type == nullptr)
        return SC_OK;
    std::uint32_t value = 0;
    if (!type->GetInt(value))
        return SC_E_PKCS15_INVALID_ATTR_VALUE;
    if (value != 0 && value != keyClass)
        out = value;
    return SC_OK;
}

}  // namespace

ScStatus SCPkcs15App::GenerateRsaKeyPair(const SCPkcs15ObjectAttributeList *privateTemplate,
                                         const SCPkcs15ObjectAttributeList *publicTemplate, ASNobject **outPrivate,
                                         ASNobject **outPublic, std::uint32_t flags)
{
    SCCardInfo info{};
    ScStatus rv = BeginKeyPairGeneration(outPrivate, outPublic, info);
    if (rv != SC_OK)
        return rv;
    const std::uint32_t caps = info.algorithms;
    if ((caps & kCapGeneration) == 0)
        return SC_E_UNSUPPORTED_FEATURE;

    const auto *lengthAttribute = scPkcs15TemplateAttribute(privateTemplate, SC_PKCS15_ATTR_RSA_MODULUS_LENGTH);
    if (lengthAttribute == nullptr)
        lengthAttribute = scPkcs15TemplateAttribute(publicTemplate, SC_PKCS15_ATTR_RSA_PUBLIC_MODULUS_LENGTH);
    if (lengthAttribute == nullptr)
        return SC_E_PKCS15_TEMPLATE_INCOMPLETE;
    std::uint32_t bits = 0;
    if (!lengthAttribute->GetInt(bits) || bits < info.minRsaBits || bits > info.maxRsaBits)
        return SC_E_PKCS15_INVALID_ATTR_VALUE;
    if ((flags & SC_PKCS15_OPTION_SESSION_PUBLIC_KEY) != 0 && (caps & kCapNeedPublic) == 0)
        publicTemplate = nullptr;

    std::uint32_t type = 0;
    rv = templateClass(privateTemplate, SC_PKCS15_CLASS_BASE_PRIVATE_KEY,
                                GetDefaultKeyType(SC_PKCS15_CLASS_BASE_PRIVATE_KEY), type);
    if (rv != SC_OK)
        return rv;
    if (type != SC_PKCS15_CLASS_RSA_PRIVATE_KEY)
        return SC_E_PKCS15_TEMPLATE_INCONSISTENT;
    bool native = false;
    if (publicTemplate != nullptr) {
        rv = templateClass(publicTemplate, SC_PKCS15_CLASS_BASE_PUBLIC_KEY,
                           GetDefaultKeyType(SC_PKCS15_CLASS_BASE_PUBLIC_KEY), type);
        if (rv != SC_OK)
            return rv;
        if (type != SC_PKCS15_CLASS_RSA_PUBLIC_KEY)
            return SC_E_PKCS15_TEMPLATE_INCONSISTENT;
        const auto *nativeAttribute = scPkcs15TemplateAttribute(publicTemplate, SC_PKCS15_ATTR_KEY_NATIVE);
        if (nativeAttribute != nullptr && !nativeAttribute->GetBool(native))
            return SC_E_PKCS15_INVALID_ATTR_VALUE;
        if (native && (caps & (kCapNeedPublic | kCapPublicKeyFiles)) != (kCapNeedPublic | kCapPublicKeyFiles))
            return SC_E_PKCS15_TEMPLATE_INCONSISTENT;
    }

    NewKeyPair pair;
    rv = NewGeneratedPrivateKey(privateTemplate, flags, pair);
    if (rv != SC_OK)
        return rv;
    const auto rollback = [&](ScStatus code) { return RemoveNewKeyPair(pair, code); };
    auto *privateKey = static_cast<ASNPkcs15PrivateKeyType *>(pair.privateRecord);
    privateKey->rsaTypeAttributes().modulusLength.setUint64(bits);
    pair.privateList->SetStateBits(SC_PKCS15_STATE_MODIFIED);

    if (publicTemplate != nullptr) {
        SCPkcs15PathObjectInfo *publicDir = nullptr;
        rv = NewPublicKeyRecord(publicTemplate, &pair.publicRecord, &publicDir, SC_PKCS15_ACCESS_EXTRACTABLE | 0x10,
                                native, flags);
        if (rv != SC_OK)
            return rollback(rv);
        pair.publicList = static_cast<SCPkcs15PublicKeyList *>(publicDir);
        SCPkcs15ObjectAttribute length;
        if (!length.SetInt(static_cast<std::int32_t>(SC_PKCS15_ATTR_RSA_PUBLIC_MODULUS_LENGTH), bits))
            return rollback(SC_E_NO_MEMORY);
        rv = pair.publicList->SetAttribute(&length, pair.publicRecord);
        if (rv != SC_OK)
            return rollback(rv);
    }
    const auto done = [&]() { return DeliverKeyPair(pair, outPrivate, outPublic); };
    if (flags & SC_PKCS15_OPTION_MEMORY_ONLY)
        return done();

    SCPkcs15PathObjectInfo *value = nullptr;
    rv = pair.privateList->GetValueObject(pair.privateRecord, &value, false);
    auto *privateObject = dynamic_cast<SCPkcs15PrivateRsaKeyObject *>(value);
    SCPkcs15PublicRsaKeyObject *publicObject = nullptr;
    if (rv == SC_OK && pair.publicList != nullptr) {
        value = nullptr;
        rv = pair.publicList->GetValueObject(pair.publicRecord, &value, false);
        publicObject = dynamic_cast<SCPkcs15PublicRsaKeyObject *>(value);
    }
    if (rv != SC_OK)
        return rollback(rv);
    if (privateObject == nullptr)
        return rollback(SC_E_BAD_USAGE);

    const auto *exponentAttribute = scPkcs15TemplateAttribute(privateTemplate, SC_PKCS15_ATTR_RSA_PUBLIC_EXPONENT);
    if (exponentAttribute == nullptr)
        exponentAttribute = scPkcs15TemplateAttribute(publicTemplate, SC_PKCS15_ATTR_RSA_PUBLIC_KEY_EXPONENT);
    std::uint32_t exponentLength = 0;
    const std::uint8_t *exponent =
        exponentAttribute != nullptr ? exponentAttribute->GetBigInt(exponentLength) : nullptr;

    ASNPkcs15CommonKeyAttributes *common = privateKey->getCommonKeyAttributesOrNull();
    std::uint32_t usage = common != nullptr ? common->usage.toUint() : 0;
    if (usage == 0)
        usage = PKCS15_USAGE_DECRYPT | PKCS15_USAGE_SIGN;
    std::uint32_t generation = 0;
    if (m_pCard->GetCardType(nullptr) != static_cast<ScStatus>(SC_CARD_TYPE_SETCOS441) || bits >= 768) {
        if ((usage & PKCS15_USAGE_DECRYPT) == 0)
            generation |= kGenerateNoDecrypt;
        if ((usage & PKCS15_USAGE_SIGN) == 0)
            generation |= kGenerateNoSign;
    }
    std::uint32_t consent = 0;
    const auto *consentAttribute = scPkcs15TemplateAttribute(privateTemplate, SC_PKCS15_ATTR_USER_CONSENT);
    if (consentAttribute != nullptr && consentAttribute->GetInt(consent) && consent != 0)
        generation |= kGenerateUserConsent;

    rv = SCPkcs15RsaKeyObject::GenerateKeyPair(privateObject, publicObject, bits, exponent, exponentLength,
                                               generation);
    if (rv != SC_OK)
        return rollback(rv);

    if ((caps & kCapNoKeyIdentifiers) == 0) {
        value = nullptr;
        pair.privateList->GetValueObject(pair.privateRecord, &value, false);
        auto *generated = dynamic_cast<SCPkcs15PrivateRsaKeyObject *>(value);
        PKCS15_ASSERT(generated != nullptr, "prvko2", "scpkcs15app_rsakeygen.cpp");
        RSAPublicKey publicKey;
        if (publicObject != nullptr) {
            publicKey.setModulus(publicObject->Value().modulus);
            publicKey.setPublicExponent(publicObject->Value().publicExponent);
        } else {
            publicKey.setModulus(generated->Value().modulus);
            publicKey.setPublicExponent(generated->Value().publicExponent);
        }
        if (SetRsaKeyIdentifiers(*pair.privateList, pair.privateRecord, publicKey) != SC_OK) {
            privateObject->DeleteFile();
            if (publicObject != nullptr)
                publicObject->DeleteFile();
            return rollback(SC_E_NO_MEMORY);
        }
    }

    rv = WriteNewKeyRecords(pair.privateRecord, pair.privateList, pair.publicRecord, pair.publicList);
    if (rv != SC_OK)
        return rv;
    return done();
}
