/*
 * Implements an in-memory PKCS#11 token for tests, with OpenSSL keys behind it, and a desk of
 * simulated readers that hands out such tokens. Objects live in m_objects; m_handles maps handles
 * to them, and m_keys maps a private key object to the OpenSSL key that does the work. Login sets
 * the user that decides whether private objects can be seen, while LoginContextSpecific unlocks a
 * single signature with one key. Keys enter through AddKey or GenerateKeyPair, and both pass them
 * to addObject, which takes over the reference. Handles are separate from objects: an object added
 * with handle 0 has none until AssignHandle gives it one.
 */
#include "soft_token.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "labasic/lasecure.h"
#include "p11_test_template.h"
#include "p11template.h"
#include "src/pkcs11/pkcs11impl/token/tokenfields.h"

namespace {

// GenerateKeyPair compares the caller's curve parameters with these bytes one for one, so no other
// encoding of a curve is accepted.
const std::string kP256Params("\x06\x08\x2A\x86\x48\xCE\x3D\x03\x01\x07", 10);

// Returns the number as big-endian bytes without leading zeros, so the length follows the value. A
// component the key lacks gives an empty string. OpenSSL allocates the number because bn starts as
// null, and it is wiped when freed.
std::string bnParam(EVP_PKEY *key, const char *name)
{
    BIGNUM *bn = nullptr;
    if (!EVP_PKEY_get_bn_param(key, name, &bn)) return {};
    std::string out(BN_num_bytes(bn), '\0');
    BN_bn2bin(bn, reinterpret_cast<unsigned char *>(out.data()));
    BN_clear_free(bn);
    return out;
}

const CK_MECHANISM_TYPE kMechanisms[] = {CKM_RSA_PKCS, CKM_SHA256_RSA_PKCS, CKM_ECDSA, CKM_RSA_PKCS_KEY_PAIR_GEN,
                                         CKM_EC_KEY_PAIR_GEN};

// The key's components as object attributes: the public part, or with
// `secret` the private part (RSA-2048 or P-256; the curve unless the caller
// gave it).
void addComponents(TestTemplate &t, EVP_PKEY *key, bool secret, bool curve = true)
{
    if (EVP_PKEY_get_base_id(key) == EVP_PKEY_RSA) {
        t.bytes(CKA_MODULUS, bnParam(key, OSSL_PKEY_PARAM_RSA_N))
            .bytes(CKA_PUBLIC_EXPONENT, bnParam(key, OSSL_PKEY_PARAM_RSA_E));
        if (secret)
            t.bytes(CKA_PRIVATE_EXPONENT, bnParam(key, OSSL_PKEY_PARAM_RSA_D))
                .bytes(CKA_PRIME_1, bnParam(key, OSSL_PKEY_PARAM_RSA_FACTOR1))
                .bytes(CKA_PRIME_2, bnParam(key, OSSL_PKEY_PARAM_RSA_FACTOR2))
                .bytes(CKA_COEFFICIENT, bnParam(key, OSSL_PKEY_PARAM_RSA_COEFFICIENT1));
        return;
    }
    // The caller passes curve as false when its template already brings CKA_EC_PARAMS, which would
    // otherwise be added twice.
    if (curve) t.bytes(CKA_EC_PARAMS, kP256Params);
    if (secret) {
        t.bytes(CKA_VALUE, bnParam(key, OSSL_PKEY_PARAM_PRIV_KEY));
        return;
    }
    // The point as a DER OCTET STRING.
    unsigned char point[65];
    size_t length = 0;
    if (!EVP_PKEY_get_octet_string_param(key, OSSL_PKEY_PARAM_PUB_KEY, point, sizeof point, &length)) length = 0;
    t.bytes(CKA_EC_POINT, std::string("\x04", 1) + static_cast<char>(length) +
                              std::string(reinterpret_cast<const char *>(point), length));
}

// The caller's template with the class and key type it leaves out.
void copyTemplate(TestTemplate &t, const CK_ATTRIBUTE *templ, CK_ULONG count, CK_OBJECT_CLASS cls, CK_KEY_TYPE type)
{
    // CKA_MODULUS_BITS is a request to the generator; the finished object gets the modulus itself
    // from addComponents.
    for (CK_ULONG i = 0; i < count; ++i)
        if (templ[i].type != CKA_MODULUS_BITS) t.raw(templ[i].type, templ[i].pValue, templ[i].ulValueLen);
    // Added only where missing, so a class or key type the caller gave is kept and not doubled.
    if (!HasTemplateAttribute(templ, count, CKA_CLASS)) t.ulong(CKA_CLASS, cls);
    if (!HasTemplateAttribute(templ, count, CKA_KEY_TYPE)) t.ulong(CKA_KEY_TYPE, type);
}

}  // namespace

SoftToken::SoftToken(const std::string &tokenLabel) : label(tokenLabel)
{
    userPin.value = "1234";
    soPin.value = "87654321";
    // The PIN objects stay outside m_objects, so FindObjects never returns them. Their addresses
    // later tell which user a handle stands for.
    for (SoftPin *pin : {&userPin, &soPin}) {
        TestTemplate t;
        t.ulong(CKA_CLASS, CKO_DATA).boolean(CKA_TOKEN, true).bytes(CKA_LABEL, pin == &userPin ? "User PIN" : "SO PIN");
        CPkcs11Object *object = nullptr;
        CPkcs11Object::Create(t.data(), t.count(), &object);
        pin->object.reset(object);
    }
}

SoftToken::~SoftToken()
{
    // The two lists hold separate references: m_keys has the one given to addObject, generated the
    // extra one taken in GenerateKeyPair. A generated key is therefore released once from each.
    for (auto &entry : m_keys) EVP_PKEY_free(entry.second);
    for (auto &entry : generated) EVP_PKEY_free(entry.key);
}

CK_RV SoftToken::GetTokenInfo(CK_TOKEN_INFO *info)
{
    // Zeroes the members not set below, such as the versions and memory sizes.
    std::memset(info, 0, sizeof(*info));
    PadBlankField(info->label, sizeof(info->label), label.c_str(), -1);
    PadBlankField(info->manufacturerID, sizeof(info->manufacturerID), "Orvalis test", -1);
    PadBlankField(info->model, sizeof(info->model), "soft", -1);
    PadBlankField(reinterpret_cast<CK_UTF8CHAR *>(info->serialNumber), sizeof(info->serialNumber), "0001", -1);
    info->flags = CKF_RNG | CKF_LOGIN_REQUIRED | CKF_USER_PIN_INITIALIZED | CKF_TOKEN_INITIALIZED;
    info->ulMaxSessionCount = maxSessions;
    info->ulSessionCount = openSessions;
    info->ulMaxRwSessionCount = maxRwSessions;
    info->ulRwSessionCount = openRwSessions;
    info->ulMaxPinLen = 8;
    info->ulMinPinLen = 4;
    return CKR_OK;
}

CK_RV SoftToken::GetMechanismList(CK_MECHANISM_TYPE *list, CK_ULONG *count)
{
    const CK_ULONG n = sizeof(kMechanisms) / sizeof(kMechanisms[0]);
    if (!count) return CKR_ARGUMENTS_BAD;
    // With a null list only the count is returned. A list that is too short gets the needed count
    // and no entries: room for 3 comes back as 5 with CKR_BUFFER_TOO_SMALL.
    if (list && *count < n) {
        *count = n;
        return CKR_BUFFER_TOO_SMALL;
    }
    if (list) std::memcpy(list, kMechanisms, sizeof(kMechanisms));
    *count = n;
    return CKR_OK;
}

CK_RV SoftToken::GetMechanismInfo(CK_MECHANISM_TYPE type, CK_MECHANISM_INFO *info)
{
    std::memset(info, 0, sizeof(*info));
    switch (type) {
    case CKM_RSA_PKCS: info->flags = CKF_SIGN | CKF_DECRYPT | CKF_HW; break;
    case CKM_SHA256_RSA_PKCS: info->flags = CKF_SIGN | CKF_HW; break;
    case CKM_ECDSA: info->flags = CKF_SIGN | CKF_HW; break;
    case CKM_RSA_PKCS_KEY_PAIR_GEN:
    case CKM_EC_KEY_PAIR_GEN: info->flags = CKF_GENERATE_KEY_PAIR | CKF_HW; break;
    default: return CKR_MECHANISM_INVALID;
    }
    // Minimum and maximum are equal because the token makes just one size of each kind: P-256 and
    // RSA with 2048 bits.
    const bool ec = type == CKM_ECDSA || type == CKM_EC_KEY_PAIR_GEN;
    info->ulMinKeySize = ec ? 256 : 2048;
    info->ulMaxKeySize = ec ? 256 : 2048;
    return CKR_OK;
}

CK_RV SoftToken::CheckMechanism(CK_MECHANISM_TYPE type, CK_FLAGS usage)
{
    CK_MECHANISM_INFO info;
    if (GetMechanismInfo(type, &info) != CKR_OK) return CKR_MECHANISM_INVALID;
    // One shared bit is enough: asking for CKF_SIGN | CKF_DECRYPT on CKM_ECDSA succeeds through
    // CKF_SIGN. A usage of 0 is refused.
    return (info.flags & usage) ? CKR_OK : CKR_MECHANISM_INVALID;
}

CPkcs11Object *SoftToken::GetPinObject(CK_USER_TYPE userType)
{
    if (userType == CKU_USER) return userPin.object.get();
    if (userType == CKU_SO) return soPin.object.get();
    return nullptr;
}

CPkcs11Object *SoftToken::GetObjectOfHandle(CK_OBJECT_HANDLE handle)
{
    // Resolves the handle without regard to login, which lets the PIN objects be found. Object
    // operations use objectOf, which also checks visibility.
    return static_cast<CPkcs11Object *>(m_handles.ObjectOf(handle));
}

CK_USER_TYPE SoftToken::GetUserTypeOfPin(CPkcs11Object *pinObject)
{
    if (pinObject == userPin.object.get()) return CKU_USER;
    if (pinObject == soPin.object.get()) return CKU_SO;
    return kNoUser;
}

// Shared by login, PIN change and unblocking, so they all draw on the same try counters. A locked
// PIN is refused before the comparison, even if the value is right. With one try left, a wrong
// value returns CKR_PIN_LOCKED at once, not CKR_PIN_INCORRECT; a right value restores all tries.
CK_RV SoftToken::checkPin(SoftPin &pin, const CK_UTF8CHAR *value, CK_ULONG length)
{
    if (pin.triesLeft == 0) return CKR_PIN_LOCKED;
    // The length is compared first, so the constant-time comparison never reads past the stored
    // PIN.
    const bool same = value && length == pin.value.size() && laConstTimeEqual(value, pin.value.data(), length);
    if (!same) {
        --pin.triesLeft;
        return pin.triesLeft == 0 ? CKR_PIN_LOCKED : CKR_PIN_INCORRECT;
    }
    pin.triesLeft = pin.maxTries;
    return CKR_OK;
}

CK_RV SoftToken::Login(CK_OBJECT_HANDLE pinHandle, const CK_UTF8CHAR *pin, CK_ULONG pinLength)
{
    const CK_USER_TYPE user = GetUserTypeOfHandle(pinHandle);
    SoftPin *target = user == CKU_USER ? &userPin : user == CKU_SO ? &soPin : nullptr;
    if (!target) return CKR_USER_TYPE_INVALID;
    const CK_RV rv = checkPin(*target, pin, pinLength);
    // A failed login leaves the user who was logged in before in place.
    if (rv == CKR_OK) m_loggedInUser = user;
    return rv;
}

CK_RV SoftToken::Logout()
{
    // Drops a pending context login too, so it can't carry over into the next session of the user.
    m_contextKey = 0;
    return CPkcs11Token::Logout();
}

CK_RV SoftToken::LoginContextSpecific(CK_OBJECT_HANDLE keyHandle, const CK_UTF8CHAR *pin, CK_ULONG pinLength)
{
    // Checks the user PIN, so wrong values here also use up the tries of a normal login. Success
    // is remembered for this one handle until Sign uses it up or Logout clears it.
    const CK_RV rv = checkPin(userPin, pin, pinLength);
    if (rv == CKR_OK) m_contextKey = keyHandle;
    return rv;
}

CK_RV SoftToken::ChangePin(CK_OBJECT_HANDLE pinHandle, const CK_UTF8CHAR *oldPin, CK_ULONG oldLength,
                           const CK_UTF8CHAR *newPin, CK_ULONG newLength)
{
    SoftPin &pin = GetUserTypeOfHandle(pinHandle) == CKU_SO ? soPin : userPin;
    // The old PIN is checked before the length of the new one: a right old PIN with a 3-character
    // new one restores the tries, yet changes nothing and returns CKR_PIN_LEN_RANGE.
    const CK_RV rv = checkPin(pin, oldPin, oldLength);
    if (rv != CKR_OK) return rv;
    if (!newPin || newLength < 4 || newLength > 8) return CKR_PIN_LEN_RANGE;
    pin.value.assign(reinterpret_cast<const char *>(newPin), newLength);
    // Called after the new value is stored, so the callback sees the changed token.
    if (stateChanged) stateChanged(*this);
    return CKR_OK;
}

CK_RV SoftToken::InitPin(CK_OBJECT_HANDLE, const CK_UTF8CHAR *, CK_ULONG, const CK_UTF8CHAR *newPin,
                         CK_ULONG newLength, const CK_UTF8CHAR *, CK_ULONG)
{
    if (!newPin || newLength < 4 || newLength > 8) return CKR_PIN_LEN_RANGE;
    userPin.value.assign(reinterpret_cast<const char *>(newPin), newLength);
    // Setting the PIN anew also lifts a lock. The handle and the other unnamed arguments play no
    // part.
    userPin.triesLeft = userPin.maxTries;
    return CKR_OK;
}

// The user type of a PIN object's handle; none for any other handle.
CK_USER_TYPE SoftToken::pinUser(CK_OBJECT_HANDLE handle)
{
    CPkcs11Object *object = GetObjectOfHandle(handle);
    return object ? GetUserTypeOfPin(object) : kNoUser;
}

CK_RV SoftToken::GetPinList(PointerList &pins)
{
    pins.AddTail(soPin.object.get());
    pins.AddTail(userPin.object.get());
    return CKR_OK;
}

CK_RV SoftToken::GetPinInfo(CK_OBJECT_HANDLE pinHandle, CK_KALVEX_PIN_INFO *info)
{
    const CK_USER_TYPE user = pinUser(pinHandle);
    if (user != CKU_USER && user != CKU_SO) return CKR_OBJECT_HANDLE_INVALID;
    std::memset(info, 0, sizeof(*info));
    info->structSize = sizeof(*info);
    info->pinId = user == CKU_USER ? 1 : 2;
    info->pinType = static_cast<std::uint32_t>(user);
    PadBlankField(info->label, sizeof(info->label), user == CKU_USER ? "User PIN" : "SO PIN", -1);
    info->minLen = 4;
    info->maxLen = 8;
    // The 2 is the pinId given to the SO PIN above: the SO PIN is what unblocks the user PIN, as
    // UnblockPin does.
    info->protectedBy = user == CKU_USER ? 2 : CK_KALVEX_PIN_ID_NOT_PROTECTED;
    info->flags = CKF_KALVEX_PIN_USED_FOR_LOG_IN |
                  (user == CKU_USER ? CKF_KALVEX_PIN_IS_USER_PIN | CKF_KALVEX_PIN_CAN_BE_UNBLOCKED
                                    : CKF_KALVEX_PIN_IS_SO_PIN);
    return CKR_OK;
}

CK_RV SoftToken::GetPinStatus(CK_OBJECT_HANDLE pinHandle, CK_ULONG *status)
{
    const CK_USER_TYPE user = pinUser(pinHandle);
    if (user != CKU_USER && user != CKU_SO) return CKR_OBJECT_HANDLE_INVALID;
    const SoftPin &pin = user == CKU_USER ? userPin : soPin;
    // A PIN that isn't initialized is reported as such even if it has no tries left. On an error,
    // status is not written.
    if (!pin.initialized) return CKR_USER_PIN_NOT_INITIALIZED;
    if (pin.triesLeft == 0) return CKR_PIN_LOCKED;
    *status = pin.triesLeft;
    return CKR_OK;
}

CK_RV SoftToken::UnblockPin(CK_OBJECT_HANDLE pinHandle, const CK_UTF8CHAR *puk, CK_ULONG pukLength,
                            const CK_UTF8CHAR *newPin, CK_ULONG newLength)
{
    if (pinUser(pinHandle) != CKU_USER) return CKR_OBJECT_HANDLE_INVALID;
    // The SO PIN serves as the PUK, so a wrong PUK costs a try of the SO PIN and can lock it.
    const CK_RV rv = checkPin(soPin, puk, pukLength);
    if (rv != CKR_OK) return rv;
    if (!newPin || newLength < 4 || newLength > 8) return CKR_PIN_LEN_RANGE;
    userPin.value.assign(reinterpret_cast<const char *>(newPin), newLength);
    userPin.triesLeft = userPin.maxTries;
    return CKR_OK;
}

CK_RV SoftToken::ActivateTokenQualifiedPart(CK_ULONG kind, CK_FLAGS flags)
{
    // The arguments are recorded before the refusal, so they can be read back although the call
    // reports that it isn't supported.
    activatedKind = kind;
    activatedFlags = flags;
    return CKR_FUNCTION_NOT_SUPPORTED;
}

CK_RV SoftToken::GetQualifiedPartCharacteristics(CK_ULONG kind, CK_FLAGS *flags)
{
    *flags = CKF_KALVEX_QUAL_SIGGDIR_PRESENT | (kind == 2 ? CKF_KALVEX_QUAL_SIGGDIR_VISIBLE : 0);
    return CKR_OK;
}

CK_RV SoftToken::GetTokenData(CK_ULONG dataType, CK_BYTE *buffer, CK_ULONG *length)
{
    const auto found = tokenData.find(dataType);
    if (found == tokenData.end()) return CKR_ATTRIBUTE_TYPE_INVALID;
    const CK_ULONG needed = found->second.size();
    // Same size protocol as GetMechanismList: a null buffer asks for the length, and a short one
    // gets the needed length and no data.
    if (buffer && *length < needed) {
        *length = needed;
        return CKR_BUFFER_TOO_SMALL;
    }
    if (buffer) std::memcpy(buffer, found->second.data(), needed);
    *length = needed;
    return CKR_OK;
}

CK_RV SoftToken::SetTokenData(CK_ULONG dataType, const CK_BYTE *data, CK_ULONG length)
{
    if (!data && length) return CKR_ARGUMENTS_BAD;
    // Creates the entry if it is new. A length of 0 leaves an empty entry, which GetTokenData
    // reports as length 0 and not as an unknown type.
    tokenData[dataType].assign(reinterpret_cast<const char *>(data), length);
    return CKR_OK;
}

// Takes over the caller's reference to key: m_keys holds it on success, and on failure it is freed
// here. A handle of 0 leaves the object without a handle.
CK_RV SoftToken::addObject(CK_ATTRIBUTE *pTemplate, CK_ULONG count, CK_OBJECT_HANDLE handle, EVP_PKEY *key)
{
    CPkcs11Object *object = nullptr;
    const CK_RV rv = CPkcs11Object::Create(pTemplate, count, &object);
    if (rv != CKR_OK) {
        // AddKey and AddCertificate pass handle 0 and don't look at the result, so their failures
        // are collected here.
        if (handle == 0) setupErrors.push_back(rv);
        if (key) {
            // m_keysById doesn't own its keys, so entries for this key must go before it is freed,
            // or KeyOf would return a dangling pointer.
            for (auto it = m_keysById.begin(); it != m_keysById.end();)
                it = it->second == key ? m_keysById.erase(it) : std::next(it);
            EVP_PKEY_free(key);
        }
        return rv;
    }
    m_objects.emplace_back(object);
    if (key) m_keys[object] = key;
    if (handle) m_handles.Add(object, handle);
    return CKR_OK;
}

CK_RV SoftToken::CreateObject(CK_ATTRIBUTE *pTemplate, CK_ULONG count, CK_OBJECT_HANDLE handle)
{
    return addObject(pTemplate, count, handle, nullptr);
}

CPkcs11Object *SoftToken::objectOf(CK_OBJECT_HANDLE handle) const
{
    auto *object = static_cast<CPkcs11Object *>(m_handles.ObjectOf(handle));
    // A hidden object looks the same to the caller as an unknown handle.
    return object && visible(object) ? object : nullptr;
}

bool SoftToken::visible(CPkcs11Object *object) const
{
    // A login as SO doesn't reveal private objects; only the user's does.
    return !object->IsPrivate() || m_loggedInUser == CKU_USER;
}

CK_RV SoftToken::GetAttributeValue(CK_OBJECT_HANDLE handle, CK_ATTRIBUTE *pTemplate, CK_ULONG count)
{
    CPkcs11Object *object = objectOf(handle);
    return object ? object->GetAttributeValue(pTemplate, count) : CKR_OBJECT_HANDLE_INVALID;
}

CK_RV SoftToken::SetAttributeValue(CK_OBJECT_HANDLE handle, CK_ATTRIBUTE *pTemplate, CK_ULONG count)
{
    CPkcs11Object *object = objectOf(handle);
    return object ? object->SetAttributes(pTemplate, count) : CKR_OBJECT_HANDLE_INVALID;
}

CK_RV SoftToken::DestroyObject(CK_OBJECT_HANDLE handle)
{
    CPkcs11Object *object = objectOf(handle);
    if (!object) return CKR_OBJECT_HANDLE_INVALID;
    // Handles and key entries go first, because both are tied to the object's address, which is no
    // longer valid once m_objects lets go of it. A generated key itself lives on through the
    // reference in generated.
    m_handles.RemoveAllByObject(object);
    if (auto key = m_keys.find(object); key != m_keys.end()) {
        for (auto it = m_keysById.begin(); it != m_keysById.end();)
            it = it->second == key->second ? m_keysById.erase(it) : std::next(it);
        EVP_PKEY_free(key->second);
        m_keys.erase(key);
    }
    for (auto it = m_objects.begin(); it != m_objects.end(); ++it)
        if (it->get() == object) {
            m_objects.erase(it);
            // The erase invalidates the iterator, so the loop must stop here.
            break;
        }
    return CKR_OK;
}

CK_RV SoftToken::CheckObjectHandle(CK_OBJECT_HANDLE handle)
{
    if (handle == 0) return CKR_OBJECT_HANDLE_INVALID;
    auto *object = static_cast<CPkcs11Object *>(m_handles.ObjectOf(handle));
    // PIN objects are accepted by address, whoever is logged in; other objects must pass the
    // visibility check.
    if (object == userPin.object.get() || object == soPin.object.get()) return CKR_OK;
    return objectOf(handle) ? CKR_OK : CKR_OBJECT_HANDLE_INVALID;
}

CK_RV SoftToken::FindObjects(CK_ATTRIBUTE *pTemplate, CK_ULONG count, PointerList &objects, bool clearFirst)
{
    if (clearFirst) objects.RemoveAll();
    for (auto &object : m_objects) {
        if (!visible(object.get())) continue;
        const CK_RV rv = object->Match(pTemplate, count);
        // Any result other than CKR_OK counts as no match and doesn't end the search. Matches are
        // appended, so without clearFirst earlier results stay in the list.
        if (rv == CKR_OK) objects.AddTail(object.get());
    }
    return CKR_OK;
}

CK_RV SoftToken::AssignHandle(CPkcs11Object *object, CK_OBJECT_HANDLE handle, bool force)
{
    if (!object) return CKR_OBJECT_HANDLE_INVALID;
    // An object keeps the handle it has unless force is set: with handle 5, a request for 9 leaves
    // 5 and still returns CKR_OK, while force changes it to 9.
    if (m_handles.HandleOf(object) != 0) {
        if (!force) return CKR_OK;
        m_handles.SetHandle(object, handle);
        return CKR_OK;
    }
    return m_handles.Add(object, handle) ? CKR_OK : CKR_HOST_MEMORY;
}

CK_RV SoftToken::GetHandle(CPkcs11Object *object, CK_OBJECT_HANDLE *handle)
{
    *handle = m_handles.HandleOf(object);
    return CKR_OK;
}

// Forgets the handles only: the objects and keys stay, and FindObjects can still return them for
// new handles.
void SoftToken::PurgeHandles(bool) { m_handles.Clear(); }

CK_RV SoftToken::GenerateRandom(CK_BYTE *buffer, CK_ULONG length)
{
    return RAND_bytes(buffer, static_cast<int>(length)) == 1 ? CKR_OK : CKR_DEVICE_ERROR;
}

CK_RV SoftToken::GenerateKeyPair(CK_MECHANISM_TYPE mechanismType, CK_ATTRIBUTE *publicTemplate, CK_ULONG publicCount,
                                 CK_ATTRIBUTE *privateTemplate, CK_ULONG privateCount, CK_OBJECT_HANDLE publicHandle,
                                 CK_OBJECT_HANDLE privateHandle, CK_BYTE *flag)
{
    const bool rsa = mechanismType == CKM_RSA_PKCS_KEY_PAIR_GEN;
    if (!rsa && mechanismType != CKM_EC_KEY_PAIR_GEN) return CKR_MECHANISM_INVALID;
    // The curve must be named in the public template; if it is missing or differs from P-256,
    // nothing is generated.
    if (!rsa) {
        const CK_ATTRIBUTE *params = nullptr;
        for (CK_ULONG i = 0; i < publicCount; ++i)
            if (publicTemplate[i].type == CKA_EC_PARAMS) params = &publicTemplate[i];
        if (!params || !params->pValue || params->ulValueLen != kP256Params.size() ||
            std::memcmp(params->pValue, kP256Params.data(), kP256Params.size()) != 0)
            return CKR_DOMAIN_PARAMS_INVALID;
    }
    EVP_PKEY *key = rsa ? EVP_RSA_gen(2048) : EVP_EC_gen("P-256");
    if (!key) return CKR_DEVICE_ERROR;
    const CK_KEY_TYPE keyType = rsa ? CKK_RSA : CKK_EC;
    TestTemplate priv, pub;
    copyTemplate(priv, privateTemplate, privateCount, CKO_PRIVATE_KEY, keyType);
    addComponents(priv, key, true);
    copyTemplate(pub, publicTemplate, publicCount, CKO_PUBLIC_KEY, keyType);
    // For EC the public template was just required to hold the curve, so it isn't added again. For
    // RSA the flag has no effect.
    addComponents(pub, key, false, rsa);
    const auto text = [&](CK_ATTRIBUTE_TYPE type) {
        for (CK_ULONG i = 0; i < privateCount; ++i)
            if (privateTemplate[i].type == type && privateTemplate[i].pValue)
                return std::string(static_cast<const char *>(privateTemplate[i].pValue), privateTemplate[i].ulValueLen);
        return std::string();
    };
    // Takes a second reference before addObject can free the first one. It is kept in generated on
    // success and released below on failure.
    EVP_PKEY_up_ref(key);
    GeneratedKey made{text(CKA_ID), text(CKA_LABEL), key};
    CK_RV rv = addObject(priv.data(), priv.count(), privateHandle, key);
    // The public object is stored only if the caller's flag is not zero.
    if (rv == CKR_OK && *flag) rv = addObject(pub.data(), pub.count(), publicHandle, nullptr);
    if (rv != CKR_OK) {
        EVP_PKEY_free(made.key);
        return rv;
    }
    // Generated keys are listed here and not in m_keysById, so KeyOf doesn't find them.
    generated.push_back(made);
    if (stateChanged) stateChanged(*this);
    return CKR_OK;
}

CK_RV SoftToken::Sign(CK_MECHANISM_TYPE mechanismType, CK_OBJECT_HANDLE keyHandle, const CK_BYTE *data,
                      CK_ULONG dataLength, CK_BYTE *signature, CK_ULONG *signatureLength)
{
    // Detects calls that run at the same time: if a second thread enters while the first is still
    // inside, the counter reaches 2 and overlaps goes up by one. Leave lowers the counter on each
    // way out, early returns included.
    if (++inside > 1) ++overlaps;
    ++signCalls;
    struct Leave {
        std::atomic<int> &counter;
        ~Leave() { --counter; }
    } leave{inside};
    // Keeps each call inside long enough for calls without a common lock to overlap.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));

    CPkcs11Object *object = objectOf(keyHandle);
    auto key = object ? m_keys.find(object) : m_keys.end();
    if (key == m_keys.end()) return CKR_KEY_HANDLE_INVALID;
    // A private key object is already hidden without the user's login and fails above as an
    // invalid handle. This check therefore matters for keys that are not marked private.
    if (m_loggedInUser != CKU_USER) return CKR_USER_NOT_LOGGED_IN;
    CK_BBOOL always = CK_FALSE;
    CK_ATTRIBUTE query{CKA_ALWAYS_AUTHENTICATE, &always, 1};
    object->GetAttributeValue(&query, 1);
    // The context login must have been made for this same handle; one for another key doesn't
    // count.
    if (always && m_contextKey != keyHandle) return CKR_USER_NOT_LOGGED_IN;

    const bool ec = EVP_PKEY_get_base_id(key->second) == EVP_PKEY_EC;
    // ECDSA returns r and s as 32 bytes each, RSA a block as long as the modulus, 256 bytes for
    // 2048 bits. A size query stops below and leaves the context login unused.
    const CK_ULONG needed = ec ? 64 : static_cast<CK_ULONG>(EVP_PKEY_get_size(key->second));
    if (!signature) {
        *signatureLength = needed;
        return CKR_OK;
    }
    if (*signatureLength < needed) {
        *signatureLength = needed;
        return CKR_BUFFER_TOO_SMALL;
    }
    // Sized for OpenSSL's own output: its ECDSA signature is DER and longer than the 64 bytes
    // returned.
    std::vector<unsigned char> out(EVP_PKEY_get_size(key->second) + 16);
    size_t length = out.size();
    bool ok = false;
    if (mechanismType == CKM_SHA256_RSA_PKCS && !ec) {
        EVP_MD_CTX *md = EVP_MD_CTX_new();
        ok = EVP_DigestSignInit(md, nullptr, EVP_sha256(), nullptr, key->second) == 1 &&
             EVP_DigestSign(md, out.data(), &length, data, dataLength) == 1;
        EVP_MD_CTX_free(md);
    } else if ((mechanismType == CKM_RSA_PKCS && !ec) || (mechanismType == CKM_ECDSA && ec)) {
        EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new(key->second, nullptr);
        ok = EVP_PKEY_sign_init(ctx) == 1 && (ec || EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) == 1) &&
             EVP_PKEY_sign(ctx, out.data(), &length, data, dataLength) == 1;
        EVP_PKEY_CTX_free(ctx);
    } else {
        return CKR_MECHANISM_INVALID;
    }
    if (!ok) return CKR_DATA_INVALID;
    if (ec) {
        const unsigned char *p = out.data();
        ECDSA_SIG *sig = d2i_ECDSA_SIG(nullptr, &p, static_cast<long>(length));
        if (!sig) return CKR_DEVICE_ERROR;
        // Pads on the left to a fixed width: an r of 31 bytes gets one leading zero, so s still
        // starts at byte 32.
        BN_bn2binpad(ECDSA_SIG_get0_r(sig), signature, 32);
        BN_bn2binpad(ECDSA_SIG_get0_s(sig), signature + 32, 32);
        ECDSA_SIG_free(sig);
        length = 64;
    } else {
        std::memcpy(signature, out.data(), length);
    }
    *signatureLength = length;
    // Uses up the context login, so a key with CKA_ALWAYS_AUTHENTICATE needs a new one for the
    // next signature. Failed calls return earlier and keep it.
    m_contextKey = 0;
    return CKR_OK;
}

CK_RV SoftToken::Decrypt(CK_MECHANISM_TYPE mechanismType, CK_OBJECT_HANDLE keyHandle, const CK_BYTE *data,
                         CK_ULONG dataLength, CK_BYTE *output, CK_ULONG *outputLength)
{
    CPkcs11Object *object = objectOf(keyHandle);
    auto key = object ? m_keys.find(object) : m_keys.end();
    if (key == m_keys.end()) return CKR_KEY_HANDLE_INVALID;
    if (mechanismType != CKM_RSA_PKCS || EVP_PKEY_get_base_id(key->second) != EVP_PKEY_RSA)
        return CKR_MECHANISM_INVALID;
    if (m_loggedInUser != CKU_USER) return CKR_USER_NOT_LOGGED_IN;
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new(key->second, nullptr);
    std::vector<unsigned char> out(EVP_PKEY_get_size(key->second));
    size_t length = out.size();
    // The plaintext length is known only once the padding is removed, so even a size query
    // decrypts.
    const bool ok = EVP_PKEY_decrypt_init(ctx) == 1 && EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) == 1 &&
                    EVP_PKEY_decrypt(ctx, out.data(), &length, data, dataLength) == 1;
    EVP_PKEY_CTX_free(ctx);
    CK_RV rv = CKR_ENCRYPTED_DATA_INVALID;
    if (ok) rv = CopyOutValue(output, outputLength, out.data(), length) ? CKR_OK : CKR_BUFFER_TOO_SMALL;
    // A null output is a size query and succeeds whatever the copy returned.
    if (ok && !output) rv = CKR_OK;
    // Wipes the whole buffer, not just the plaintext length, and does so on failure too.
    laSecureZero(out.data(), out.size());
    return rv;
}

void SoftToken::AddKeyPair(bool rsa, const std::string &id, const std::string &keyLabel, bool alwaysAuthenticate)
{
    AddKey(rsa ? EVP_RSA_gen(2048) : EVP_EC_gen("P-256"), id, keyLabel, alwaysAuthenticate);
}

// Takes over the caller's reference to key. Both objects carry the same CKA_ID, which links them,
// but only the private one is tied to the key.
void SoftToken::AddKey(EVP_PKEY *key, const std::string &id, const std::string &keyLabel, bool alwaysAuthenticate)
{
    const bool rsa = EVP_PKEY_get_base_id(key) == EVP_PKEY_RSA;
    TestTemplate priv, pub;
    priv.ulong(CKA_CLASS, CKO_PRIVATE_KEY).ulong(CKA_KEY_TYPE, rsa ? CKK_RSA : CKK_EC).boolean(CKA_TOKEN, true);
    priv.boolean(CKA_PRIVATE, true).boolean(CKA_SIGN, true).boolean(CKA_DECRYPT, rsa).boolean(CKA_SENSITIVE, true);
    priv.bytes(CKA_ID, id).bytes(CKA_LABEL, keyLabel).boolean(CKA_ALWAYS_AUTHENTICATE, alwaysAuthenticate);
    pub.ulong(CKA_CLASS, CKO_PUBLIC_KEY).ulong(CKA_KEY_TYPE, rsa ? CKK_RSA : CKK_EC).boolean(CKA_TOKEN, true);
    pub.boolean(CKA_VERIFY, true).bytes(CKA_ID, id).bytes(CKA_LABEL, keyLabel);
    addComponents(priv, key, true);
    addComponents(pub, key, false);
    // Must come before addObject, which removes this entry again if it has to free the key.
    m_keysById[id] = key;
    addObject(priv.data(), priv.count(), 0, key);
    addObject(pub.data(), pub.count(), 0, nullptr);
}

void SoftToken::AddCertificate(const std::string &commonName)
{
    // At least one key must have been added before. The first entry both signs the certificate and
    // lends it its CKA_ID.
    EVP_PKEY *key = m_keysById.begin()->second;
    X509 *cert = X509_new();
    // The encoded value counts from 0, so 2 means X.509 version 3.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), 0);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_NAME *name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8, reinterpret_cast<const unsigned char *>("Orvalis"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char *>(commonName.c_str()), -1, -1, 0);
    // Issuer and subject are the same name, which makes the certificate self-signed.
    X509_set_issuer_name(cert, name);
    X509_set_pubkey(cert, key);
    X509_sign(cert, key, EVP_sha256());
    unsigned char *der = nullptr;
    // With a null pointer OpenSSL allocates the output, which is released only after addObject has
    // used the template.
    const int derLength = i2d_X509(cert, &der);
    unsigned char *subject = nullptr;
    const int subjectLength = i2d_X509_NAME(name, &subject);
    TestTemplate t;
    t.ulong(CKA_CLASS, CKO_CERTIFICATE).ulong(CKA_CERTIFICATE_TYPE, CKC_X_509).boolean(CKA_TOKEN, true);
    t.raw(CKA_SUBJECT, subject, subjectLength).raw(CKA_VALUE, der, derLength).bytes(CKA_ID, m_keysById.begin()->first);
    addObject(t.data(), t.count(), 0, nullptr);
    OPENSSL_free(der);
    OPENSSL_free(subject);
    X509_free(cert);
}

EVP_PKEY *SoftToken::KeyOf(const std::string &id) const
{
    auto it = m_keysById.find(id);
    // The pointer is borrowed: the token keeps the reference, and destroying the private object
    // ends it.
    return it == m_keysById.end() ? nullptr : it->second;
}

ScStatus SoftDesk::RefreshReaderList(SCReaderInfoList &list)
{
    for (const Reader &reader : readers) {
        // Reuses a known record, so repeated refreshes don't list a reader twice.
        SCReaderInfo *record = FindReaderInfoByName(list, reader.name.c_str());
        if (!record) record = AddReaderInfo(list, reader.name.c_str());
        record->SetFlags(reader.flags, RI_DISABLED | RI_IGNORED);
    }
    return SC_OK;
}

ScStatus SoftDesk::RefreshReaderInfo(SCReaderInfo &record, int, bool)
{
    // Cleared first so that the count doesn't grow with each refresh. A reader that isn't in
    // readers ends up with no applications and still SC_OK.
    record.ClearApplications();
    for (const Reader &reader : readers)
        if (reader.name == record.Name())
            for (int i = 0; i < reader.applications; ++i) record.AddApplication(nullptr);
    return SC_OK;
}

CPkcs11Token *SoftDesk::CreateToken(const char *readerName, int applicationIndex)
{
    // Without a factory no token is made and the caller gets null; only real tokens are recorded
    // in made.
    SoftToken *token = factory ? factory(readerName, applicationIndex) : nullptr;
    if (token) made.push_back(token);
    return token;
}

// Adds just this bit and keeps flags already set, so every reader reports a token.
void SoftDesk::FillSlotInfo(const char *, int, CK_SLOT_INFO *info) { info->flags |= CKF_TOKEN_PRESENT; }
