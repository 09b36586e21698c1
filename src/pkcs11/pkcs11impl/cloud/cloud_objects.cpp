// The objects of remote tokens: search, size, attributes, creation.

#include "cloud/cloud_manager.h"
#include "cloud/cloud_object_part.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

#include "libutils/src/armor.h"
#include "libutils/src/base64.h"
#include "libutils/src/digest.h"
#include "libutils/src/hexcodec.h"
#include "libutils/src/numcodec.h"
#include "libutils/src/tlists.h"
#include "libx509/certificate.h"
#include "p11template.h"

namespace quenzelcloud {

namespace {

template <class T> CK_ATTRIBUTE word(CK_ATTRIBUTE_TYPE type, T &value) { return {type, &value, sizeof(value)}; }

CK_ATTRIBUTE bytes(CK_ATTRIBUTE_TYPE type, std::vector<std::uint8_t> &value)
{
    return {type, value.empty() ? nullptr : value.data(), static_cast<CK_ULONG>(value.size())};
}

// A certificate text longer than this is refused unread.
constexpr std::size_t kMaxCertificateText = 1u << 20;

bool encodeInto(ASNobject &object, std::vector<std::uint8_t> &out)
{
    if (object.encode(out) > 0 && !out.empty()) return true;
    out.clear();
    return false;
}

void assignOctets(std::vector<std::uint8_t> &out, ASNoctstr &value)
{
    std::int32_t length = 0;
    const std::uint8_t *start = skipLeadingZeros(value.valueData(), value.length, &length);
    out.assign(start, start + (start ? length : 0));
}

// The class of a template: the value of its last CKA_CLASS entry.
bool templateClass(const CK_ATTRIBUTE *templ, CK_ULONG count, CK_OBJECT_CLASS *out)
{
    bool found = false;
    for (CK_ULONG i = 0; i < count; ++i) {
        if (templ[i].type != CKA_CLASS || !templ[i].pValue) continue;
        if (templ[i].ulValueLen == sizeof(CK_ULONG)) {
            std::memcpy(out, templ[i].pValue, sizeof(CK_ULONG));
            found = true;
        } else if (templ[i].ulValueLen == sizeof(std::uint32_t)) {
            std::uint32_t v = 0;
            std::memcpy(&v, templ[i].pValue, sizeof v);
            *out = v;
            found = true;
        }
    }
    return found;
}

} // namespace

bool decodeCertificateText(const std::string &text, SignedCertificate &certificate)
{
    if (text.empty() || text.size() > kMaxCertificateText) return false;
    const auto length = static_cast<std::int32_t>(text.size());
    std::vector<char> armored(text.begin(), text.end());
    std::vector<std::uint8_t> der;
    const std::int32_t body =
        extractArmoredBody(armored.data(), length, "-----BEGIN CERTIFICATE-----", "-----END CERTIFICATE-----");
    if (body > 0) {
        der.assign(armored.begin(), armored.begin() + body);
    } else {
        der.resize(text.size() / 4 * 3 + 3);
        const std::int32_t n = base64Decode(text.data(), length, der.data());
        if (n <= 0) return false;
        der.resize(static_cast<std::size_t>(n));
    }
    return certificate.readFrom(der, 0) > 0;
}

bool CertificateInfo::fill(SignedCertificate &certificate, bool isCa, const std::string &devId, const char **failure)
{
    auto fail = [failure](const char *text) {
        *failure = text;
        return false;
    };
    TBSCertificate &tbs = certificate.tbsCertificate;
    if (!encodeInto(certificate, value)) return fail("certificate write to vector");
    if (!encodeInto(tbs.serialNumber, serialNumber)) return fail("parse serialNumber");
    if (!encodeInto(tbs.issuer, issuer)) return fail("parse issuer");
    std::uint8_t keyId[20];
    if (!tbs.subjectPublicKeyInfo.getKeyIdentifier(keyId)) return fail("compute key identifier sha1 hash");
    id.assign(keyId, keyId + sizeof keyId);
    if (!encodeInto(tbs.subject, subject)) return fail("parse subject");

    if (isCa) {
        label.assign({'c', 'a'});
    } else {
        std::uint8_t digest[20];
        hashBuffer(1, devId.data(), devId.size(), digest);
        label.resize(static_cast<std::size_t>(binaryToHex(digest, sizeof digest, nullptr, " ")));
        binaryToHex(digest, sizeof digest, reinterpret_cast<char *>(label.data()), " ");
    }

    SubPubKeyInfo &key = tbs.subjectPublicKeyInfo;
    if (key.isEC()) {
        keyType = CKK_EC;
        modulus.clear();
        publicExponent.clear();
    } else if (key.isRSA()) {
        keyType = CKK_RSA;
        assignOctets(modulus, key.rsaKey.modulus);
        assignOctets(publicExponent, key.rsaKey.publicExponent);
    } else {
        return fail("Unsupported key type.");
    }
    return true;
}

bool CloudSessionObjects::kindOf(CK_OBJECT_HANDLE handle, CloudObjectKind *kind) const
{
    if (handle == 0 || handle > objectKinds.size()) return false;
    *kind = objectKinds[handle - 1];
    return true;
}

void CloudSessionObjects::registerFoundObject(CloudObjectKind kind)
{
    const auto at = std::find(objectKinds.begin(), objectKinds.end(), kind);
    if (at == objectKinds.end()) {
        objectKinds.push_back(kind);
        foundObjects.push_back(objectKinds.size());
    } else {
        foundObjects.push_back(static_cast<CK_OBJECT_HANDLE>(at - objectKinds.begin()) + 1);
    }
}

void CloudSessionObjects::findObjects(const CloudSlotObjects &slot, bool userLoggedIn, const CK_ATTRIBUTE *templ,
                                      CK_ULONG count)
{
    foundObjects.clear();
    auto test = [&](CloudObjectKind kind) {
        CK_ULONG n = 0;
        const CK_ATTRIBUTE *object = slot.objectTemplate(kind, &n);
        // An object whose template was never built is not there.
        if (n > 0 && MatchTemplate(templ, count, object, n)) registerFoundObject(kind);
    };
    test(CERTIFICATE);
    test(PUBLIC_KEY);
    if (!slot.caCertificateInfo.value.empty()) test(CA_CERTIFICATE);
    if (!IsPrivateTemplate(slot.privateKeyTemplate, slot.privateKeyCount) || userLoggedIn) test(PRIVATE_KEY);
    if (!slot.dataObject.empty()) {
        std::vector<CK_ATTRIBUTE> data;
        data.reserve(slot.dataObject.size());
        for (const auto &[type, value] : slot.dataObject)
            data.push_back({type, const_cast<std::uint8_t *>(value.data()), static_cast<CK_ULONG>(value.size())});
        if (MatchTemplate(templ, count, data.data(), static_cast<CK_ULONG>(data.size())))
            registerFoundObject(DATA_OBJECT);
    }
}

CK_ULONG CloudSessionObjects::takeFoundObjects(CK_OBJECT_HANDLE *out, CK_ULONG max)
{
    const auto n = static_cast<CK_ULONG>(std::min<std::size_t>(max, foundObjects.size()));
    if (n == 0) return 0;
    std::copy_n(foundObjects.begin(), n, out);
    foundObjects.erase(foundObjects.begin(), foundObjects.begin() + static_cast<std::ptrdiff_t>(n));
    return n;
}

bool CloudSlotObjects::objectSize(CloudObjectKind kind, CK_ULONG *size) const
{
    if (kind == DATA_OBJECT) {
        CK_ULONG total = 0;
        for (const auto &entry : dataObject) total += static_cast<CK_ULONG>(entry.second.size());
        *size = total;
        return true;
    }
    CK_ULONG n = 0;
    const CK_ATTRIBUTE *object = objectTemplate(kind, &n);
    if (!object) return false;
    *size = TemplateSize(object, n);
    return true;
}

CK_RV CloudSlotObjects::copyObjectAttributes(CloudObjectKind kind, CK_ATTRIBUTE *templ, CK_ULONG count) const
{
    CK_ULONG n = 0;
    const CK_ATTRIBUTE *object = objectTemplate(kind, &n);
    for (CK_ULONG i = 0; i < count; ++i) {
        // A zero length asks for the length only, whatever the buffer.
        CK_ATTRIBUTE entry = templ[i];
        if (entry.ulValueLen == 0) entry.pValue = nullptr;
        if (!CopyTemplateValues(&entry, 1, object, n)) return CKR_BUFFER_TOO_SMALL;
        templ[i].ulValueLen = entry.ulValueLen;
    }
    return CKR_OK;
}

CK_RV CloudSlotObjects::copyDataAttributes(CK_ATTRIBUTE *templ, CK_ULONG count, CK_ATTRIBUTE_TYPE *missing) const
{
    for (CK_ULONG i = 0; i < count; ++i) {
        const auto found = dataObject.find(templ[i].type);
        if (found == dataObject.end()) {
            *missing = templ[i].type;
            return CKR_ATTRIBUTE_TYPE_INVALID;
        }
        const auto n = static_cast<CK_ULONG>(found->second.size());
        if (!templ[i].pValue || templ[i].ulValueLen == 0) {
            templ[i].ulValueLen = n;
        } else if (templ[i].ulValueLen >= n) {
            if (n) std::memcpy(templ[i].pValue, found->second.data(), n);
            templ[i].ulValueLen = n;
        }
    }
    return CKR_OK;
}

CloudSlotObjects::CloudSlotObjects(const CloudSlotObjects &other)
    : certificateInfo(other.certificateInfo), caCertificateInfo(other.caCertificateInfo),
      dataObject(other.dataObject), keyLabel(other.keyLabel), certificateCount(other.certificateCount),
      caCertificateCount(other.caCertificateCount), privateKeyCount(other.privateKeyCount),
      publicKeyCount(other.publicKeyCount)
{
    rebuildTemplates();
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
    rebuildTemplates();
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
        rebuildTemplates();
    }
    return *this;
}

void CloudSlotObjects::rebuildTemplates()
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

// The manager's object operations.

CK_RV CPkcs11ColudManager::objectSession(const char *name, CK_SESSION_HANDLE hSession, CloudSession *&session,
                                         CloudSlot *&slot, bool logMissingSession)
{
    const auto found = sessions.find(hSession);
    if (found == sessions.end()) {
        if (logMissingSession) log.Call(name, Pkcs11Log::Error, CKR_SESSION_HANDLE_INVALID, "Session not found");
        return CKR_SESSION_HANDLE_INVALID;
    }
    session = &found->second;
    slot = findSlot(session->info.slotID);
    if (!slot || !slot->token) {
        log.Call(name, Pkcs11Log::Error, CKR_SESSION_HANDLE_INVALID, "Session slot not found");
        return CKR_SESSION_HANDLE_INVALID;
    }
    return CKR_OK;
}

CK_RV CPkcs11ColudManager::attributeObject(const char *name, CK_SESSION_HANDLE hSession, CK_OBJECT_HANDLE hObject,
                                           const CK_ATTRIBUTE *pTemplate, CK_ULONG count, CloudSession *&session,
                                           CloudSlot *&slot, CloudObjectKind &kind)
{
    if (const CK_RV rv = objectSession(name, hSession, session, slot); rv != CKR_OK) return rv;
    if (!session->objects.kindOf(hObject, &kind)) {
        log.Call(name, Pkcs11Log::Error, CKR_SESSION_HANDLE_INVALID, "Incorrect index. Index=%lu", hObject - 1);
        return CKR_SESSION_HANDLE_INVALID;
    }
    if (!pTemplate && count > 0) return CKR_ARGUMENTS_BAD;
    return CKR_OK;
}

bool CPkcs11ColudManager::getSignedCertificate(SignedCertificate &certificate, bool isCa, CloudSlot &slot)
{
    static const char kName[] = "getSignedCertificate";
    const remoteToken *token = slot.token.get();
    if (isCa && !token) {
        log.Call(kName, Pkcs11Log::Info, CKR_OK, "Unsupported certificate type");
        return false;
    }
    static const std::string none;
    const std::string &text =
        !token ? none : !isCa ? token->certificate : token->usesSignService() ? config.signCaCrt : config.sealCaCrt;
    if (text.empty()) {
        log.Call(kName, Pkcs11Log::Info, CKR_OK, "Reading certificate failed");
        return false;
    }
    if (!decodeCertificateText(text, certificate)) {
        log.Call(kName, Pkcs11Log::Info, CKR_OK, "Decoding certificate failed");
        return false;
    }
    return true;
}

bool CPkcs11ColudManager::setCertInfo(CloudSlot &slot, bool isCa, SignedCertificate *certificate)
{
    static const char kName[] = "setCertInfo";
    if (!config.validate()) return false;
    SignedCertificate decoded;
    if (!certificate) {
        if (!getSignedCertificate(decoded, isCa, slot)) {
            log.Call(kName, Pkcs11Log::Error, CKR_GENERAL_ERROR, "parse certificate");
            return false;
        }
        certificate = &decoded;
    }
    CloudSlotObjects &objects = slot.objects;
    const std::string devId = slot.token ? slot.token->devId : std::string();
    CertificateInfo &info = isCa ? objects.caCertificateInfo : objects.certificateInfo;
    const char *failure = nullptr;
    if (!info.fill(*certificate, isCa, devId, &failure)) {
        // The fields written so far stay; the templates built earlier point at them again.
        objects.rebuildTemplates();
        log.Call(kName, Pkcs11Log::Error, CKR_GENERAL_ERROR, "%s", failure);
        return false;
    }
    if (isCa) {
        CloudSlotObjects::fillCertificateTemplate(objects.caCertificateTemplate, info);
        objects.caCertificateCount = CloudSlotObjects::kCertificateAttributes;
        return true;
    }
    CloudSlotObjects::fillCertificateTemplate(objects.certificateTemplate, info);
    objects.certificateCount = CloudSlotObjects::kCertificateAttributes;
    objects.keyLabel.assign(devId.begin(), devId.end());
    setprvKeyAtr(slot);
    setpublKeyAtr(slot);
    return true;
}

bool CPkcs11ColudManager::setprvKeyAtr(CloudSlot &slot)
{
    CloudSlotObjects &objects = slot.objects;
    objects.privateKeyCount = objects.fillKeyTemplate(objects.privateKeyTemplate, true);
    if (objects.certificateInfo.keyType == CKK_RSA) return true;
    log.Call("setprvKeyAtr", Pkcs11Log::Error, CKR_GENERAL_ERROR, "Unsupported key Type");
    return false;
}

bool CPkcs11ColudManager::setpublKeyAtr(CloudSlot &slot)
{
    CloudSlotObjects &objects = slot.objects;
    objects.publicKeyCount = objects.fillKeyTemplate(objects.publicKeyTemplate, false);
    if (objects.certificateInfo.keyType == CKK_RSA) return true;
    log.Call("setpublKeyAtr", Pkcs11Log::Error, CKR_GENERAL_ERROR, "Unsupported key Type");
    return false;
}

CK_RV CPkcs11ColudManager::findObjectsInit(CK_SESSION_HANDLE hSession, CK_ATTRIBUTE *pTemplate, CK_ULONG count,
                                           IntegerNumberList &handles)
{
    static const char kName[] = "findObjectsInit";
    const auto found = sessions.find(hSession);
    if (found == sessions.end()) {
        log.Call(kName, Pkcs11Log::Error, CKR_SESSION_HANDLE_INVALID, "Session not found");
        return CKR_SESSION_HANDLE_INVALID;
    }
    CloudSession &session = found->second;
    session.objects.foundObjects.clear();
    CloudSlot *slot = findSlot(session.info.slotID);
    if (!slot || !slot->token) {
        log.Call(kName, Pkcs11Log::Error, CKR_SESSION_HANDLE_INVALID, "Session slot not found");
        return CKR_SESSION_HANDLE_INVALID;
    }
    session.objects.findObjects(slot->objects, session.userType == static_cast<std::int32_t>(CKU_USER), pTemplate,
                                count);
    for (const CK_OBJECT_HANDLE h : session.objects.foundObjects)
        if (!handles.AddTail(static_cast<std::uint32_t>(h))) return CKR_HOST_MEMORY;
    return CKR_OK;
}

CK_RV CPkcs11ColudManager::findObjects(CK_SESSION_HANDLE hSession, CK_OBJECT_HANDLE *phObject, CK_ULONG max,
                                       CK_ULONG *pulCount)
{
    const auto found = sessions.find(hSession);
    if (found == sessions.end()) {
        log.Call("findObjects", Pkcs11Log::Error, CKR_SESSION_HANDLE_INVALID, "Session not found");
        return CKR_SESSION_HANDLE_INVALID;
    }
    if (!pulCount || (!phObject && max > 0)) return CKR_ARGUMENTS_BAD;
    *pulCount = found->second.objects.takeFoundObjects(phObject, max);
    return CKR_OK;
}

CK_RV CPkcs11ColudManager::findObjectsFinal(CK_SESSION_HANDLE hSession)
{
    const auto found = sessions.find(hSession);
    if (found == sessions.end()) {
        log.Call("findObjectsFinal", Pkcs11Log::Error, CKR_SESSION_HANDLE_INVALID, "Session not found");
        return CKR_SESSION_HANDLE_INVALID;
    }
    found->second.objects.foundObjects.clear();
    return CKR_OK;
}

CK_RV CPkcs11ColudManager::isValidObjectHandle(CK_SESSION_HANDLE hSession, CK_OBJECT_HANDLE hObject)
{
    static const char kName[] = "isValidObjectHandle";
    const auto found = sessions.find(hSession);
    if (found == sessions.end()) {
        log.Call(kName, Pkcs11Log::Error, CKR_SESSION_HANDLE_INVALID, "Session not found");
        return CKR_SESSION_HANDLE_INVALID;
    }
    CloudObjectKind kind{};
    if (!found->second.objects.kindOf(hObject, &kind)) {
        log.Call(kName, Pkcs11Log::Error, CKR_KEY_HANDLE_INVALID, "Object not Found");
        return CKR_KEY_HANDLE_INVALID;
    }
    return CKR_OK;
}

CK_RV CPkcs11ColudManager::getObjectSize(CK_SESSION_HANDLE hSession, CK_OBJECT_HANDLE hObject, CK_ULONG *size)
{
    static const char kName[] = "getObjectSize";
    CloudSession *session = nullptr;
    CloudSlot *slot = nullptr;
    if (const CK_RV rv = objectSession(kName, hSession, session, slot); rv != CKR_OK) return rv;
    CloudObjectKind kind{};
    CK_ULONG total = 0;
    if (!session->objects.kindOf(hObject, &kind) || !slot->objects.objectSize(kind, &total)) {
        log.Call(kName, Pkcs11Log::Error, CKR_KEY_HANDLE_INVALID, "Object not Found");
        return CKR_KEY_HANDLE_INVALID;
    }
    if (!size) return CKR_ARGUMENTS_BAD;
    *size = total;
    return CKR_OK;
}

CK_RV CPkcs11ColudManager::getAttributeValue_unlocked(CK_SESSION_HANDLE hSession, CK_OBJECT_HANDLE hObject,
                                                      CK_ATTRIBUTE *pTemplate, CK_ULONG count)
{
    CloudSession *session = nullptr;
    CloudSlot *slot = nullptr;
    CloudObjectKind kind{};
    if (const CK_RV rv = attributeObject("getAttributeValue_unlocked", hSession, hObject, pTemplate, count, session,
                                         slot, kind);
        rv != CKR_OK)
        return rv;
    if (kind == DATA_OBJECT) return copyAddData(pTemplate, count, *slot);
    return slot->objects.copyObjectAttributes(kind, pTemplate, count);
}

CK_RV CPkcs11ColudManager::copyAddData(CK_ATTRIBUTE *pTemplate, CK_ULONG count, CloudSlot &slot)
{
    CK_ATTRIBUTE_TYPE missing = 0;
    const CK_RV rv = slot.objects.copyDataAttributes(pTemplate, count, &missing);
    if (rv != CKR_OK) log.Call("copyAddData", Pkcs11Log::Error, rv, "missing type  = %ld", static_cast<long>(missing));
    return rv;
}

CK_RV CPkcs11ColudManager::SetAttributeValue(CK_SESSION_HANDLE hSession, CK_OBJECT_HANDLE hObject,
                                             CK_ATTRIBUTE *pTemplate, CK_ULONG count)
{
    static const char kName[] = "SetAttributeValue";
    CloudSession *session = nullptr;
    CloudSlot *slot = nullptr;
    CloudObjectKind kind{};
    if (const CK_RV rv = attributeObject(kName, hSession, hObject, pTemplate, count, session, slot, kind); rv != CKR_OK)
        return rv;
    for (CK_ULONG i = 0; i < count; ++i) {
        const CK_ATTRIBUTE &entry = pTemplate[i];
        const auto *value = static_cast<const CK_BYTE *>(entry.pValue);
        const CK_ULONG length = value ? entry.ulValueLen : 0;
        if (entry.type == CKA_KALVEX_OBJECT_DESCRIPTION) {
            session->objects.description.assign(reinterpret_cast<const char *>(value), length);
        } else if (kind != DATA_OBJECT) {
            log.Call(kName, Pkcs11Log::Error, CKR_FUNCTION_NOT_SUPPORTED,
                     "only CKA_KALVEX_OBJECT_DESCRIPTION can be set");
            return CKR_FUNCTION_NOT_SUPPORTED;
        } else {
            std::string error;
            if (!config.setObjectAttribute(slot->token->devId, value, length, entry.type, error)) {
                log.Call(kName, Pkcs11Log::Error, CKR_GENERAL_ERROR, "saveObject error = %s", error.c_str());
                return CKR_GENERAL_ERROR;
            }
        }
    }
    return CKR_OK;
}

CK_RV CPkcs11ColudManager::CreateObject(CK_SESSION_HANDLE hSession, CK_ATTRIBUTE *pTemplate, CK_ULONG count,
                                        CK_OBJECT_HANDLE *phObject)
{
    static const char kName[] = "CreateObject";
    CloudSession *record = nullptr;
    CloudSlot *slot = nullptr;
    if (const CK_RV rv = objectSession(kName, hSession, record, slot, false); rv != CKR_OK) return rv;
    CloudSession &session = *record;
    if (!pTemplate && count > 0) return CKR_ARGUMENTS_BAD;
    const std::string &devId = slot->token->devId;
    std::string error;
    CK_OBJECT_CLASS objectClass = CK_UNAVAILABLE_INFORMATION;
    const bool hasClass = templateClass(pTemplate, count, &objectClass);
    if (hasClass && (objectClass == CKO_PRIVATE_KEY || objectClass == CKO_SECRET_KEY)) {
        // The file holds objects in the clear: key material is not written there.
        log.Call(kName, Pkcs11Log::Error, CKR_ATTRIBUTE_VALUE_INVALID, "key objects cannot be stored");
        return CKR_ATTRIBUTE_VALUE_INVALID;
    }
    if (hasClass && objectClass == CKO_CERTIFICATE) {
        // Every CKA_VALUE must be a certificate before the file is written.
        std::vector<std::unique_ptr<SignedCertificate>> certificates;
        for (CK_ULONG i = 0; i < count; ++i) {
            if (pTemplate[i].type != CKA_VALUE) continue;
            auto certificate = std::make_unique<SignedCertificate>();
            const auto *der = static_cast<const std::uint8_t *>(pTemplate[i].pValue);
            if (!der || pTemplate[i].ulValueLen > INT_MAX ||
                certificate->readFrom(der, static_cast<int>(pTemplate[i].ulValueLen), 0) <= 0)
                return CKR_ATTRIBUTE_TYPE_INVALID;
            certificates.push_back(std::move(certificate));
        }
        const int kind = slot->token->usesSignService() ? SIGN : SEAL;
        if (!config.saveCaCert(devId, kind, pTemplate, count, error)) {
            log.Call(kName, Pkcs11Log::Error, CKR_GENERAL_ERROR, "saveObject error = %s", error.c_str());
            return CKR_GENERAL_ERROR;
        }
        for (auto &certificate : certificates) setCertInfo(*slot, true, certificate.get());
        session.objects.registerFoundObject(CA_CERTIFICATE);
    } else {
        if (!config.saveObject(devId, pTemplate, count, error)) {
            log.Call(kName, Pkcs11Log::Error, CKR_GENERAL_ERROR, "saveObject error = %s", error.c_str());
            return CKR_GENERAL_ERROR;
        }
        session.objects.registerFoundObject(DATA_OBJECT);
    }
    if (phObject) *phObject = session.objects.foundObjects.back();
    return CKR_OK;
}

} // namespace quenzelcloud
