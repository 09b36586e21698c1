// The objects of remote tokens: search, size, attributes, creation.

#include "cloud/cloud_manager.h"
#include "cloud/cloud_object_part.h"

#include <utility>

#include "libutils/src/tlists.h"

namespace quenzelcloud {

CK_RV CPkcs11ColudManager::CreateObject(CK_SESSION_HANDLE, CK_ATTRIBUTE *, CK_ULONG, CK_OBJECT_HANDLE *)
{
    return CKR_SESSION_HANDLE_INVALID;
}

CK_RV CPkcs11ColudManager::isValidObjectHandle(CK_SESSION_HANDLE, CK_OBJECT_HANDLE) { return CKR_OBJECT_HANDLE_INVALID; }

CK_RV CPkcs11ColudManager::getObjectSize(CK_SESSION_HANDLE, CK_OBJECT_HANDLE, CK_ULONG *)
{
    return CKR_OBJECT_HANDLE_INVALID;
}

CK_RV CPkcs11ColudManager::getAttributeValue_unlocked(CK_SESSION_HANDLE, CK_OBJECT_HANDLE, CK_ATTRIBUTE *, CK_ULONG)
{
    return CKR_OBJECT_HANDLE_INVALID;
}

CK_RV CPkcs11ColudManager::SetAttributeValue(CK_SESSION_HANDLE, CK_OBJECT_HANDLE, CK_ATTRIBUTE *, CK_ULONG)
{
    return CKR_OBJECT_HANDLE_INVALID;
}

CK_RV CPkcs11ColudManager::findObjectsInit(CK_SESSION_HANDLE, CK_ATTRIBUTE *, CK_ULONG, IntegerNumberList &)
{
    return CKR_SESSION_HANDLE_INVALID;
}

CK_RV CPkcs11ColudManager::findObjects(CK_SESSION_HANDLE, CK_OBJECT_HANDLE *, CK_ULONG, CK_ULONG *)
{
    return CKR_SESSION_HANDLE_INVALID;
}

CK_RV CPkcs11ColudManager::findObjectsFinal(CK_SESSION_HANDLE) { return CKR_SESSION_HANDLE_INVALID; }

// Stand-in until the objects are built: no account gets its objects.
bool CPkcs11ColudManager::setCertInfo(CloudSlot &, bool, SignedCertificate *) { return false; }

}  // namespace quenzelcloud

namespace quenzelcloud {

namespace {

template <class T> CK_ATTRIBUTE word(CK_ATTRIBUTE_TYPE type, T &value) { return {type, &value, sizeof(value)}; }

CK_ATTRIBUTE bytes(CK_ATTRIBUTE_TYPE type, std::vector<std::uint8_t> &value)
{
    return {type, value.empty() ? nullptr : value.data(), static_cast<CK_ULONG>(value.size())};
}

} // namespace

CloudSlotObjects::CloudSlotObjects(const CloudSlotObjects &other)
    : certificateInfo(other.certificateInfo), caCertificateInfo(other.caCertificateInfo),
      dataObject(other.dataObject), keyLabel(other.keyLabel), certificateCount(other.certificateCount),
      caCertificateCount(other.caCertificateCount), privateKeyCount(other.privateKeyCount),
      publicKeyCount(other.publicKeyCount)
{
    relink();
}

CloudSlotObjects &CloudSlotObjects::operator=(const CloudSlotObjects &other)
{
    if (this != &other) {
        CloudSlotObjects copy(other);
        *this = std::move(copy);
    }
    return *this;
}

CloudSlotObjects::CloudSlotObjects(CloudSlotObjects &&other) noexcept
    : certificateInfo(std::move(other.certificateInfo)), caCertificateInfo(std::move(other.caCertificateInfo)),
      dataObject(std::move(other.dataObject)), keyLabel(std::move(other.keyLabel)),
      certificateCount(other.certificateCount), caCertificateCount(other.caCertificateCount),
      privateKeyCount(other.privateKeyCount), publicKeyCount(other.publicKeyCount)
{
    relink();
    other.certificateCount = other.caCertificateCount = other.privateKeyCount = other.publicKeyCount = 0;
}

CloudSlotObjects &CloudSlotObjects::operator=(CloudSlotObjects &&other) noexcept
{
    if (this != &other) {
        certificateInfo = std::move(other.certificateInfo);
        caCertificateInfo = std::move(other.caCertificateInfo);
        dataObject = std::move(other.dataObject);
        keyLabel = std::move(other.keyLabel);
        certificateCount = other.certificateCount;
        caCertificateCount = other.caCertificateCount;
        privateKeyCount = other.privateKeyCount;
        publicKeyCount = other.publicKeyCount;
        other.certificateCount = other.caCertificateCount = other.privateKeyCount = other.publicKeyCount = 0;
        relink();
    }
    return *this;
}

void CloudSlotObjects::relink()
{
    if (certificateCount) fillCertificateTemplate(certificateTemplate, certificateInfo);
    if (caCertificateCount) fillCertificateTemplate(caCertificateTemplate, caCertificateInfo);
    if (privateKeyCount) privateKeyCount = fillKeyTemplate(privateKeyTemplate, true);
    if (publicKeyCount) publicKeyCount = fillKeyTemplate(publicKeyTemplate, false);
}

void CloudSlotObjects::fillCertificateTemplate(CK_ATTRIBUTE *t, CertificateInfo &info)
{
    t[0] = word(CKA_CLASS, info.certificateClass);
    t[1] = word(CKA_TOKEN, info.trueValue);
    t[2] = word(CKA_PRIVATE, info.falseValue);
    t[3] = word(CKA_MODIFIABLE, info.falseValue);
    t[4] = bytes(CKA_LABEL, info.label);
    t[5] = word(CKA_CERTIFICATE_TYPE, info.certificateType);
    t[6] = word(CKA_TRUSTED, info.falseValue);
    t[7] = bytes(CKA_SUBJECT, info.subject);
    t[8] = bytes(CKA_ID, info.id);
    t[9] = bytes(CKA_ISSUER, info.issuer);
    t[10] = bytes(CKA_SERIAL_NUMBER, info.serialNumber);
    t[11] = bytes(CKA_VALUE, info.value);
    t[12] = word(CKA_KALVEX_QUALIFIED_OBJECT, info.falseValue);
    t[13] = word(CKA_KALVEX_CLOUD_OBJECT, info.trueValue);
}

CK_ULONG CloudSlotObjects::fillKeyTemplate(CK_ATTRIBUTE *t, bool privateKey)
{
    CertificateInfo &info = certificateInfo;
    t[0] = word(CKA_CLASS, privateKey ? info.privateKeyClass : info.publicKeyClass);
    t[1] = word(CKA_TOKEN, info.trueValue);
    t[2] = word(CKA_PRIVATE, privateKey ? info.trueValue : info.falseValue);
    t[3] = word(CKA_MODIFIABLE, info.falseValue);
    t[4] = bytes(CKA_LABEL, keyLabel);
    t[5] = word(CKA_KEY_TYPE, info.keyType);
    if (info.keyType != CKK_RSA) return kEcKeyAttributes;
    t[6] = bytes(CKA_MODULUS, info.modulus);
    t[7] = bytes(CKA_PUBLIC_EXPONENT, info.publicExponent);
    t[8] = bytes(CKA_ID, info.id);
    t[9] = word(CKA_DERIVE, info.falseValue);
    t[10] = word(CKA_LOCAL, info.falseValue);
    t[11] = bytes(CKA_SUBJECT, info.subject);
    t[12] = word(CKA_SENSITIVE, info.trueValue);
    t[13] = word(CKA_DECRYPT, info.falseValue);
    t[14] = word(CKA_SIGN, info.trueValue);
    t[15] = word(CKA_SIGN_RECOVER, info.falseValue);
    t[16] = word(CKA_UNWRAP, info.falseValue);
    t[17] = word(CKA_EXTRACTABLE, info.falseValue);
    t[18] = word(CKA_ALWAYS_SENSITIVE, info.trueValue);
    t[19] = word(CKA_NEVER_EXTRACTABLE, info.trueValue);
    t[20] = word(CKA_SECONDARY_AUTH, info.falseValue);
    t[21] = word(CKA_ALWAYS_AUTHENTICATE, info.falseValue);
    t[22] = word(CKA_KALVEX_QUALIFIED_OBJECT, info.falseValue);
    t[23] = word(CKA_KALVEX_CLOUD_OBJECT, info.trueValue);
    return kRsaKeyAttributes;
}

const CK_ATTRIBUTE *CloudSlotObjects::objectTemplate(CloudObjectKind kind, CK_ULONG *count) const
{
    switch (kind) {
    case CERTIFICATE: *count = certificateCount; return certificateTemplate;
    case CA_CERTIFICATE: *count = caCertificateCount; return caCertificateTemplate;
    case PRIVATE_KEY: *count = privateKeyCount; return privateKeyTemplate;
    case PUBLIC_KEY: *count = publicKeyCount; return publicKeyTemplate;
    default: *count = 0; return nullptr;
    }
}

} // namespace quenzelcloud
