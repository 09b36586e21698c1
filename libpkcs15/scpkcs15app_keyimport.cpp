// RSA keys imported from their components: a private key into the card's
// key store or, as a software key, into a file of its own, with its key
// identifiers; a public key as a card key or a DER file. The record is
// taken out again when a step fails.
#include "libpkcs15/scpkcs15app.h"

#include "libpkcs15/scpkcs15directorylists.h"
#include "libpkcs15/scpkcs15objectattrs.h"
#include "libpkcs15/scpkcs15status.h"
#include "libx509/rsapukey.h"

namespace {

constexpr std::uint32_t kCapImport = 0x4;
constexpr std::uint32_t kCapPublicKeyFiles = 0x8;
constexpr std::uint32_t kCapNoKeyIdentifiers = 0x8000;

struct Part {
    const std::uint8_t *bytes = nullptr;
    std::uint32_t length = 0;
};

// An optional big integer of the template.
Part part(const SCPkcs15ObjectAttributeList *templ, std::uint32_t id)
{
    Part out;
    const SCPkcs15ObjectAttribute *attribute = scPkcs15TemplateAttribute(templ, id);
    if (attribute != nullptr)
        out.bytes = attribute->GetBigInt(out.length);
    if (out.bytes == nullptr)
        out.length = 0;
    return out;
}

// Modulus and exponent of a template with the modulus length it may
// state; their bit count out.
ScStatus requiredPair(const SCPkcs15ObjectAttributeList *templ, std::uint32_t lengthId, std::uint32_t modulusId,
                      std::uint32_t exponentId, Part &modulus, Part &exponent, std::uint32_t &bits)
{
    if (scPkcs15TemplateAttribute(templ, modulusId) == nullptr ||
        scPkcs15TemplateAttribute(templ, exponentId) == nullptr)
        return SC_E_PKCS15_TEMPLATE_INCOMPLETE;
    modulus = part(templ, modulusId);
    exponent = part(templ, exponentId);
    if (modulus.length == 0 || exponent.length == 0)
        return SC_E_PKCS15_INVALID_ATTR_VALUE;
    bits = 8 * modulus.length;
    const SCPkcs15ObjectAttribute *stated = scPkcs15TemplateAttribute(templ, lengthId);
    std::uint32_t value = 0;
    if (stated != nullptr && (!stated->GetInt(value) || value != bits))
        return SC_E_PKCS15_TEMPLATE_INCONSISTENT;
    return SC_OK;
}

}  // namespace

ScStatus SCPkcs15App::ImportRsaPrivateKey(const SCPkcs15ObjectAttributeList *templ, ASNobject **out,
                                          std::uint32_t options)
{
    if (m_pCard == nullptr)
        return SC_E_BAD_USAGE;
    SCCardInfo info{};
    m_pCard->GetCardInfo(&info);
    bool software = (options & SC_PKCS15_OPTION_SOFTWARE_KEY) != 0;
    if (!software && (info.algorithms & kCapImport) == 0) {
        if ((options & SC_PKCS15_OPTION_SOFTWARE_KEY_FALLBACK) == 0)
            return SC_E_PKCS15_UNSUPPORTED_TYPE;
        software = true;
    }
    Part modulus;
    Part exponent;
    std::uint32_t bits = 0;
    ScStatus rv = requiredPair(templ, SC_PKCS15_ATTR_RSA_MODULUS_LENGTH, SC_PKCS15_ATTR_RSA_MODULUS,
                               SC_PKCS15_ATTR_RSA_PUBLIC_EXPONENT, modulus, exponent, bits);
    if (rv != SC_OK)
        return rv;

    ASNobject *record = nullptr;
    SCPkcs15PathObjectInfo *dirFile = nullptr;
    rv = NewPrivateKeyRecord(templ, &record, &dirFile,
                             software ? SC_PKCS15_ACCESS_EXTRACTABLE : SC_PKCS15_ACCESS_CARD_KEY, !software, options);
    if (rv != SC_OK)
        return rv;
    auto *key = static_cast<ASNPkcs15PrivateKeyType *>(record);
    key->rsaTypeAttributes().modulusLength.setUint64(bits);
    dirFile->SetStateBits(SC_PKCS15_STATE_MODIFIED);

    if ((info.algorithms & kCapNoKeyIdentifiers) == 0) {
        RSAPublicKey publicKey;
        rv = publicKey.setModulus(modulus.bytes, static_cast<int>(modulus.length)) &&
                     publicKey.setPublicExponent(exponent.bytes, static_cast<int>(exponent.length))
                 ? SetRsaKeyIdentifiers(*dirFile, record, publicKey)
                 : SC_E_NO_MEMORY;
        if (rv != SC_OK)
            return RemoveNewRecord(dirFile, record, SC_E_NO_MEMORY, false);
    }
    const Part d = part(templ, SC_PKCS15_ATTR_RSA_PRIVATE_EXPONENT);
    const Part p = part(templ, SC_PKCS15_ATTR_RSA_PRIVATE_EXPONENT + 1);
    const Part q = part(templ, SC_PKCS15_ATTR_RSA_PRIVATE_EXPONENT + 2);
    const Part dp = part(templ, SC_PKCS15_ATTR_RSA_PRIVATE_EXPONENT + 3);
    const Part dq = part(templ, SC_PKCS15_ATTR_RSA_PRIVATE_EXPONENT + 4);
    const Part qi = part(templ, SC_PKCS15_ATTR_RSA_COEFFICIENT);
    return StoreImportedKey(dirFile, record, options, out, [&](SCPkcs15PathObjectInfo *&value) {
        auto *object = dynamic_cast<SCPkcs15PrivateRsaKeyObject *>(value);
        if (object == nullptr) {
            value = nullptr;
            return SC_E_PKCS15_KEY_UNSUPPORTED;
        }
        if (!software)
            return object->ImportKey(options, modulus.bytes, modulus.length, d.bytes, d.length, exponent.bytes,
                                     exponent.length, p.bytes, p.length, q.bytes, q.length, dp.bytes, dp.length,
                                     dq.bytes, dq.length, qi.bytes, qi.length);
        ASNPkcs15RSAPrivateKeyObject &v = object->Value();
        const auto store = [](ASNinteger &member, bool &present, const Part &c) {
            if (c.length == 0)
                return true;
            present = true;
            return member.setUnsigned(c.bytes, static_cast<int>(c.length)) == 1;
        };
        object->ClearContents();
        const bool stored = store(v.modulus, v.wasModulus, modulus) &&
                            store(v.publicExponent, v.wasPublicExponent, exponent) &&
                            store(v.privateExponent, v.wasPrivateExponent, d) && store(v.prime1, v.wasPrime1, p) &&
                            store(v.prime2, v.wasPrime2, q) && store(v.exponent1, v.wasExponent1, dp) &&
                            store(v.exponent2, v.wasExponent2, dq) && store(v.coefficient, v.wasCoefficient, qi);
        if (!stored) {
            object->ClearContents();
            value = nullptr;
            return SC_E_NO_MEMORY;
        }
        object->SetValueForm(SC_PKCS15_VALUE_OBJECT);
        return object->WriteFile(nullptr, 0, nullptr);
    });
}

ScStatus SCPkcs15App::ImportPublicKey(const SCPkcs15ObjectAttributeList *templ, ASNobject **out,
                                      std::uint32_t options)
{
    if (m_pCard == nullptr)
        return SC_E_BAD_USAGE;
    SCCardInfo info{};
    m_pCard->GetCardInfo(&info);
    Part modulus;
    Part exponent;
    std::uint32_t bits = 0;
    ScStatus rv = requiredPair(templ, SC_PKCS15_ATTR_RSA_PUBLIC_MODULUS_LENGTH, SC_PKCS15_ATTR_RSA_PUBLIC_MODULUS,
                               SC_PKCS15_ATTR_RSA_PUBLIC_KEY_EXPONENT, modulus, exponent, bits);
    if (rv != SC_OK)
        return rv;
    bool native = false;
    const SCPkcs15ObjectAttribute *nativeAttribute = scPkcs15TemplateAttribute(templ, SC_PKCS15_ATTR_KEY_NATIVE);
    if (nativeAttribute != nullptr && !nativeAttribute->GetBool(native))
        native = false;
    if (native && (info.algorithms & kCapPublicKeyFiles) == 0)
        return SC_E_PKCS15_UNSUPPORTED_TYPE;

    ASNobject *record = nullptr;
    SCPkcs15PathObjectInfo *dirFile = nullptr;
    rv = NewPublicKeyRecord(templ, &record, &dirFile, SC_PKCS15_ACCESS_EXTRACTABLE, native, options);
    if (rv != SC_OK)
        return rv;
    SCPkcs15ObjectAttribute length;
    rv = length.SetInt(static_cast<std::int32_t>(SC_PKCS15_ATTR_RSA_PUBLIC_MODULUS_LENGTH), bits)
             ? dirFile->SetAttribute(&length, record)
             : SC_E_NO_MEMORY;
    if (rv != SC_OK)
        return RemoveNewRecord(dirFile, record, rv, false);
    dirFile->SetStateBits(SC_PKCS15_STATE_MODIFIED);
    return StoreImportedKey(dirFile, record, options, out, [&](SCPkcs15PathObjectInfo *&value) {
        auto *object = dynamic_cast<SCPkcs15PublicRsaKeyObject *>(value);
        if (object == nullptr) {
            value = nullptr;
            return SC_E_PKCS15_KEY_UNSUPPORTED;
        }
        object->SetValueForm(native ? SC_PKCS15_VALUE_CARD_KEY : SC_PKCS15_VALUE_OBJECT);
        ScStatus written = object->WritePublicKey(modulus.bytes, modulus.length, exponent.bytes, exponent.length);
        if (written == SC_E_UNSUPPORTED_EXPONENT && native) {
            // A card that refuses the exponent: the key is kept in a file.
            object->SetValueForm(SC_PKCS15_VALUE_OBJECT);
            written = object->WritePublicKey(modulus.bytes, modulus.length, exponent.bytes, exponent.length);
        }
        return written;
    });
}
