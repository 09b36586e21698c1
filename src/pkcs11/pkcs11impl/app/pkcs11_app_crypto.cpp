#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "app/pkcs11_app.h"
#include "app/token_change.h"
#include "labasic/lasecure.h"
#include "labasic/lawiped.h"
#include "p11classcheck.h"
#include "p11template.h"
#include "src/pkcs11/pkcs11impl/token/mechanisms.h"
#include "src/pkcs11/pkcs11impl/token/session.h"
#include "src/pkcs11/pkcs11impl/token/token.h"

namespace {

constexpr CK_ULONG kMaxPublicSessionTemplate = 100;

// A one-byte attribute of a token key; false when it cannot be read.
CK_BBOOL readTokenBool(CPkcs11Token *token, CK_OBJECT_HANDLE key, CK_ATTRIBUTE_TYPE type, CK_RV *result = nullptr)
{
    CK_BBOOL value = CK_FALSE;
    CK_ATTRIBUTE attribute{type, &value, 1};
    const CK_RV rv = token->GetAttributeValue(key, &attribute, 1);
    if (result) *result = rv;
    return rv == CKR_OK && attribute.ulValueLen == 1 ? value : CK_FALSE;
}

}  // namespace

CK_RV CPkcs11App::checkOperationKey(CK_SESSION_HANDLE hSession, CK_OBJECT_HANDLE hKey, CK_ATTRIBUTE_TYPE usage)
{
    CK_OBJECT_CLASS keyClass = CKO_PRIVATE_KEY;
    CK_BBOOL onToken = CK_FALSE;
    CK_BBOOL allowed = CK_FALSE;
    CK_ATTRIBUTE query[3] = {
        {CKA_CLASS, &keyClass, sizeof(keyClass)}, {CKA_TOKEN, &onToken, 1}, {usage, &allowed, 1}};
    const CK_RV rv = GetAttributeValueUnlocked(hSession, hKey, query, 3);
    if (rv != CKR_OK) {
        CK_RV code = rv;
        if (keyClass == CKO_PUBLIC_KEY || keyClass == CKO_SECRET_KEY)
            code = CKR_KEY_TYPE_INCONSISTENT;
        else if (keyClass != CKO_PRIVATE_KEY)
            code = CKR_KEY_HANDLE_INVALID;
        else if (rv == CKR_ATTRIBUTE_TYPE_INVALID)
            code = CKR_KEY_HANDLE_INVALID;
        return MapSessionError(code, hSession);
    }
    if (keyClass == CKO_PUBLIC_KEY || keyClass == CKO_SECRET_KEY) return CKR_KEY_TYPE_INCONSISTENT;
    if (keyClass != CKO_PRIVATE_KEY) return CKR_KEY_HANDLE_INVALID;
    if (!allowed) return CKR_KEY_FUNCTION_NOT_PERMITTED;
    if (!onToken) return CKR_KEY_HANDLE_INVALID;
    return CKR_OK;
}

CK_RV CPkcs11App::startOperation(CK_SESSION_HANDLE hSession, CK_MECHANISM *pMechanism, CK_OBJECT_HANDLE hKey,
                                 CK_FLAGS kind)
{
    if (!pMechanism) return CKR_ARGUMENTS_BAD;
    LockGuard guard(&m_lock);
    if (guard.Result() != CKR_OK) return guard.Result();
    CPkcs11Session *session = FindSession(hSession);
    if (!session) return CKR_SESSION_HANDLE_INVALID;
    if (session->GetOperation()) return CKR_OPERATION_ACTIVE;
    const bool signing = kind == CKF_SIGN;
    CK_RV rv = checkOperationKey(hSession, hKey, signing ? CKA_SIGN : CKA_DECRYPT);
    if (rv != CKR_OK) return rv;
    // The key check may have closed the session.
    session = FindSession(hSession);
    if (!session) return CKR_SESSION_HANDLE_INVALID;

    const CK_SLOT_ID slotId = session->GetSlotId();
    CK_BBOOL alwaysAuthenticate = CK_FALSE;
    if (!IsCardSlot(slotId)) {
        if (!signing) return CKR_GENERAL_ERROR;
        rv = m_cloudManager.signInit(hSession, pMechanism, hKey);
    } else {
        CPkcs11Token *token = GetToken(slotId);
        if (!token) return CKR_GENERAL_ERROR;
        const CK_RV state = token->CheckPresence();
        if (!IsUsableState(state)) return MapTokenError(state, slotId);
        if (TakeTokenChange(token)) return MapTokenError(CKR_SESSION_CLOSED, slotId);
        if (state != CKR_OK) return CKR_KEY_FUNCTION_NOT_PERMITTED;
        rv = token->CheckMechanism(pMechanism->mechanism, kind);
        if (rv != CKR_OK) return MapTokenError(rv, slotId);
        if (!signing && readTokenBool(token, hKey, CKA_KALVEX_QUALIFIED_OBJECT))
            return CKR_KEY_FUNCTION_NOT_PERMITTED;
        CK_RV readRv = CKR_OK;
        alwaysAuthenticate = readTokenBool(token, hKey, CKA_ALWAYS_AUTHENTICATE, &readRv);
        switch (readRv) {
        case CKR_OK: rv = CKR_OK; break;
        case CKR_ATTRIBUTE_TYPE_INVALID: alwaysAuthenticate = CK_FALSE; rv = CKR_OK; break;
        case CKR_HOST_MEMORY:
        case CKR_DEVICE_ERROR:
        case CKR_DEVICE_REMOVED:
        case CKR_TOKEN_NOT_PRESENT: rv = readRv; break;
        default: rv = CKR_DEVICE_ERROR; break;
        }
    }
    if (rv != CKR_OK) return rv;

    std::unique_ptr<CPkcs11OperationState> operation(new (std::nothrow) CPkcs11OperationState(kind));
    if (!operation) return CKR_HOST_MEMORY;
    operation->mechanism = pMechanism->mechanism;
    (signing ? operation->signingKey : operation->decryptionKey) = hKey;
    operation->sessionState = session->GetState();
    operation->authState = alwaysAuthenticate ? 1 : 0;
    return session->SetOperation(std::move(operation));
}

CK_RV CPkcs11App::SignInit(CK_SESSION_HANDLE hSession, CK_MECHANISM *pMechanism, CK_OBJECT_HANDLE hKey)
{
    return startOperation(hSession, pMechanism, hKey, CKF_SIGN);
}

CK_RV CPkcs11App::DecryptInit(CK_SESSION_HANDLE hSession, CK_MECHANISM *pMechanism, CK_OBJECT_HANDLE hKey)
{
    return startOperation(hSession, pMechanism, hKey, CKF_DECRYPT);
}

CK_RV CPkcs11App::EndUnsupportedPart(CK_SESSION_HANDLE hSession, CK_FLAGS kind)
{
    if (!IsInitialized()) return CKR_FUNCTION_NOT_SUPPORTED;
    LockGuard guard(&m_lock);
    CPkcs11Session *session = FindSession(hSession);
    if (session && session->GetOperation() && session->GetOperation()->kind == kind) session->ReleaseOperation();
    return CKR_FUNCTION_NOT_SUPPORTED;
}

CK_RV CPkcs11App::promptContextPin(CPkcs11Session *session, CPkcs11Token *token, CK_OBJECT_HANDLE hKey, CK_FLAGS kind)
{
    const bool signing = kind == CKF_SIGN;
    PinPromptInfo info;
    std::memset(&info, 0, sizeof(info));
    info.session = session->GetHandle();
    info.key = hKey;
    token->FillPinRequest(hKey, &info);
    info.operation = kind;
    if (signing) {
        info.explanation = "Użycie wskazanego klucza wymaga podania pinu przed wykonaniem podpisu.";
        info.prompt = readTokenBool(token, hKey, CKA_KALVEX_QUALIFIED_OBJECT)
                          ? "Podaj PIN do chroniący wykonanie \"podpisu kwalifikowanego\""
                          : "Podaj PIN chroniący wykonanie podpisu";
    } else {
        info.explanation = "Użycie wskazanego klucza wymaga podania pinu przed wykonaniem operacji deszyfrowania.";
        info.prompt = "Podaj PIN do deszyfrowania:";
    }
    info.error = nullptr;
    info.signing = signing ? 1 : 0;
    info.context = m_pinCallbackContext;

    // Wiped on every way out and after every try.
    LaWipedArray<kPinPromptBufferSize> pin;
    for (;;) {
        CK_ULONG length = kPinPromptBufferSize;
        const CK_RV answer = m_pinCallback(&info, pin.bytes, &length);
        if (answer == kPinPromptNotNeeded) {
            session->GetOperation()->authState = 3;
            return CKR_OK;
        }
        if (answer != kPinPromptEntered) return answer;
        if (length > kPinPromptBufferSize) length = kPinPromptBufferSize;
        const CK_RV rv = token->LoginContextSpecific(hKey, pin.bytes, length);
        laSecureZero(pin.bytes, sizeof(pin.bytes));
        switch (rv) {
        case CKR_PIN_INCORRECT: info.error = "Niepoprawny PIN!!"; continue;
        case CKR_OK:
        case CKR_HOST_MEMORY:
        case CKR_DEVICE_ERROR:
        case CKR_DEVICE_REMOVED:
        case CKR_PIN_LOCKED:
        case CKR_TOKEN_NOT_PRESENT: return rv;
        default: return CKR_USER_NOT_LOGGED_IN;
        }
    }
}

CK_RV CPkcs11App::runOperation(CK_SESSION_HANDLE hSession, CK_FLAGS kind, CK_BYTE *input, CK_ULONG inputLength,
                               CK_BYTE *output, CK_ULONG *outputLength)
{
    const bool signing = kind == CKF_SIGN;
    if ((!input && inputLength != 0) || !outputLength) return CKR_ARGUMENTS_BAD;
    LockGuard guard(&m_lock);
    if (guard.Result() != CKR_OK) return guard.Result();
    CPkcs11Session *session = FindSession(hSession);
    if (!session) return CKR_SESSION_HANDLE_INVALID;
    CPkcs11OperationState *operation = session->GetOperation();
    if (!operation || operation->kind != kind) return CKR_OPERATION_NOT_INITIALIZED;
    const CK_OBJECT_HANDLE key = signing ? operation->signingKey : operation->decryptionKey;

    CPkcs11Session *owner = nullptr;
    CK_RV rv = FindSessionObject(hSession, key, &owner);
    if (rv != CKR_OK) return MapSessionError(rv, hSession);
    if (owner) {
        if (signing)
            m_log.Call("CPkcs11App::Sign", Pkcs11Log::Error, CKR_FUNCTION_FAILED,
                       "hObject: %08lx: Can't sign using SESSION OBJECT", static_cast<unsigned long>(key));
        return CKR_FUNCTION_FAILED;
    }
    const CK_SLOT_ID slotId = session->GetSlotId();
    if (!IsCardSlot(slotId)) {
        if (!signing) return CKR_GENERAL_ERROR;
        rv = m_cloudManager.sign(hSession, input, inputLength, output, outputLength);
        if (rv != CKR_OK || output) session->ReleaseOperation();
        return rv;
    }
    CPkcs11Token *token = GetToken(slotId);
    if (!token) return CKR_GENERAL_ERROR;
    const CK_RV state = token->CheckPresence();
    if (!IsUsableState(state)) return MapTokenError(state, slotId);
    if (TakeTokenChange(token)) return MapTokenError(CKR_SESSION_CLOSED, slotId);
    if (state != CKR_OK) return CKR_FUNCTION_FAILED;

    switch (operation->authState) {
    case 0:
    case 3: rv = CKR_OK; break;
    case 1: rv = m_pinCallback ? promptContextPin(session, token, key, kind) : CKR_USER_NOT_LOGGED_IN; break;
    default: rv = CKR_USER_NOT_LOGGED_IN; break;
    }
    if (rv == CKR_OK) {
        rv = signing ? token->Sign(operation->mechanism, key, input, inputLength, output, outputLength)
                     : token->Decrypt(operation->mechanism, key, input, inputLength, output, outputLength);
        if (rv == CKR_BUFFER_TOO_SMALL || (rv == CKR_OK && !output)) return rv;
    }
    // The prompt or the token may have closed the session.
    if (CPkcs11Session *still = FindSession(hSession)) still->ReleaseOperation();
    return MapTokenError(rv, slotId);
}

CK_RV CPkcs11App::Sign(CK_SESSION_HANDLE hSession, CK_BYTE *data, CK_ULONG dataLength, CK_BYTE *signature,
                       CK_ULONG *signatureLength)
{
    return runOperation(hSession, CKF_SIGN, data, dataLength, signature, signatureLength);
}

CK_RV CPkcs11App::Decrypt(CK_SESSION_HANDLE hSession, CK_BYTE *encrypted, CK_ULONG encryptedLength, CK_BYTE *data,
                          CK_ULONG *dataLength)
{
    return runOperation(hSession, CKF_DECRYPT, encrypted, encryptedLength, data, dataLength);
}

CK_RV CPkcs11App::publicKeySessionObject(CPkcs11Session *session, CPkcs11Token *token, CK_OBJECT_HANDLE hPrivate,
                                         CK_OBJECT_HANDLE hPublic, CK_KEY_TYPE keyType,
                                         const CK_ATTRIBUTE *publicTemplate, CK_ULONG publicCount)
{
    CK_ATTRIBUTE parts[2] = {{CKA_MODULUS, nullptr, 0}, {CKA_PUBLIC_EXPONENT, nullptr, 0}};
    CK_RV rv = token->GetAttributeValue(hPrivate, parts, 2);
    if (rv != CKR_OK) return rv;
    std::vector<CK_BYTE> modulus, exponent;
    std::vector<CK_ATTRIBUTE> templ;
    CK_BBOOL sessionOnly = CK_FALSE;
    CK_OBJECT_CLASS publicClass = CKO_PUBLIC_KEY;
    try {
        modulus.resize(parts[0].ulValueLen);
        exponent.resize(parts[1].ulValueLen);
        parts[0].pValue = modulus.data();
        parts[1].pValue = exponent.data();
        rv = token->GetAttributeValue(hPrivate, parts, 2);
        if (rv != CKR_OK) return rv;
        templ.push_back(parts[0]);
        templ.push_back(parts[1]);
        // A generation template may leave class and key type to the
        // mechanism; the session object needs both.
        if (!HasTemplateAttribute(publicTemplate, publicCount, CKA_CLASS))
            templ.push_back({CKA_CLASS, &publicClass, sizeof(publicClass)});
        if (!HasTemplateAttribute(publicTemplate, publicCount, CKA_KEY_TYPE))
            templ.push_back({CKA_KEY_TYPE, &keyType, sizeof(keyType)});
        for (CK_ULONG i = 0; i < publicCount && templ.size() < kMaxPublicSessionTemplate; ++i) {
            CK_ATTRIBUTE entry = publicTemplate[i];
            if (entry.type == CKA_MODULUS_BITS) continue;
            if (entry.type == CKA_TOKEN) {
                entry.pValue = &sessionOnly;
                entry.ulValueLen = 1;
            }
            templ.push_back(entry);
        }
    } catch (const std::bad_alloc &) {
        return CKR_HOST_MEMORY;
    }
    return session->CreateSessionObject(templ.data(), static_cast<CK_ULONG>(templ.size()), hPublic);
}

CK_RV CPkcs11App::GenerateKeyPair(CK_SESSION_HANDLE hSession, CK_MECHANISM *pMechanism, CK_ATTRIBUTE *publicTemplate,
                                  CK_ULONG publicCount, CK_ATTRIBUTE *privateTemplate, CK_ULONG privateCount,
                                  CK_OBJECT_HANDLE *phPublicKey, CK_OBJECT_HANDLE *phPrivateKey)
{
    if (!IsInitialized()) return CKR_CRYPTOKI_NOT_INITIALIZED;
    if (privateCount == 0 || publicCount == 0 || !publicTemplate || !privateTemplate || !phPublicKey ||
        !phPrivateKey || !pMechanism)
        return CKR_ARGUMENTS_BAD;
    *phPublicKey = 0;
    *phPrivateKey = 0;
    LockGuard guard(&m_lock);
    if (guard.Result() != CKR_OK) return guard.Result();
    CPkcs11Session *session = FindSession(hSession);
    if (!session) return CKR_SESSION_HANDLE_INVALID;

    CK_BBOOL privateOnToken = CK_FALSE;
    CK_RV rv = GetTemplateBool(privateTemplate, privateCount, CKA_TOKEN, &privateOnToken);
    if (rv != CKR_OK && rv != CKR_ATTRIBUTE_NOT_FOUND) return CKR_ATTRIBUTE_VALUE_INVALID;
    if (!privateOnToken) return CKR_TEMPLATE_INCONSISTENT;

    const CK_KEY_TYPE implied = KeyTypeOfMechanism(pMechanism->mechanism);
    auto keyTypeOf = [&](const CK_ATTRIBUTE *templ, CK_ULONG count, CK_KEY_TYPE *type) {
        const CK_RV got = GetTemplateKeyType(templ, count, type);
        if (got == CKR_ATTRIBUTE_NOT_FOUND) {
            *type = implied;
            return CKR_OK;
        }
        return got;
    };
    CK_KEY_TYPE privateType, publicType;
    rv = keyTypeOf(privateTemplate, privateCount, &privateType);
    if (rv != CKR_OK) return rv;
    rv = keyTypeOf(publicTemplate, publicCount, &publicType);
    if (rv != CKR_OK) return rv;
    if (implied != CK_UNAVAILABLE_INFORMATION ? (privateType != implied || publicType != implied)
                                              : privateType != publicType)
        return CKR_TEMPLATE_INCONSISTENT;
    rv = CheckClassTemplate(privateTemplate, privateCount, P11_OP_GENERATE, CKO_PRIVATE_KEY, privateType, 0);
    if (rv != CKR_OK) return rv;
    rv = CheckClassTemplate(publicTemplate, publicCount, P11_OP_GENERATE, CKO_PUBLIC_KEY, publicType, 0);
    if (rv != CKR_OK) return rv;
    CK_BBOOL publicOnToken = CK_FALSE;
    GetTemplateBool(publicTemplate, publicCount, CKA_TOKEN, &publicOnToken);

    if (!session->IsReadWrite()) return CKR_SESSION_READ_ONLY;
    const CK_SLOT_ID slotId = session->GetSlotId();
    CPkcs11Token *token = IsCardSlot(slotId) ? GetToken(slotId) : nullptr;
    if (!token) return CKR_GENERAL_ERROR;
    const CK_RV state = token->CheckPresence();
    if (!IsUsableState(state)) return MapTokenError(state, slotId);
    if (TakeTokenChange(token)) return MapTokenError(CKR_SESSION_CLOSED, slotId);
    if (state != CKR_OK) return CKR_TOKEN_WRITE_PROTECTED;
    if (!session->IsLoggedIn()) return CKR_USER_NOT_LOGGED_IN;

    CK_OBJECT_HANDLE hPrivate = 0, hPublic = 0;
    ReserveHandles(&hPrivate, &hPublic);
    CK_BYTE flag = publicOnToken ? CK_TRUE : CK_FALSE;
    rv = token->GenerateKeyPair(pMechanism->mechanism, publicTemplate, publicCount, privateTemplate, privateCount,
                                hPublic, hPrivate, &flag);
    if (rv != CKR_OK) return MapTokenError(rv, slotId);
    if (!flag) rv = publicKeySessionObject(session, token, hPrivate, hPublic, publicType, publicTemplate, publicCount);
    // A pair whose public half could not be made leaves no private key behind
    // (the session object is built from RSA components only).
    if (rv != CKR_OK) token->DestroyObject(hPrivate);
    const CK_OBJECT_HANDLE claimed[2] = {hPrivate, hPublic};
    if (!ClaimHandles(claimed, 2)) return CKR_FUNCTION_FAILED;
    if (rv == CKR_OK) {
        *phPrivateKey = hPrivate;
        *phPublicKey = hPublic;
    }
    return MapTokenError(rv, slotId);
}

CK_RV CPkcs11App::randomCall(CK_SESSION_HANDLE hSession, CK_BYTE *buffer, CK_ULONG length, bool seed)
{
    LockGuard guard(&m_lock);
    if (guard.Result() != CKR_OK) return guard.Result();
    CPkcs11Session *session = FindSession(hSession);
    if (!session) return CKR_SESSION_HANDLE_INVALID;
    const CK_SLOT_ID slotId = session->GetSlotId();
    CPkcs11Token *token = IsCardSlot(slotId) ? GetToken(slotId) : nullptr;
    if (!token) return CKR_GENERAL_ERROR;
    const CK_RV state = token->CheckPresence();
    if (!IsUsableState(state)) return MapTokenError(state, slotId);
    if (TakeTokenChange(token)) return MapTokenError(CKR_SESSION_CLOSED, slotId);
    const CK_RV rv = seed ? token->SeedRandom(buffer, length) : token->GenerateRandom(buffer, length);
    return MapTokenError(rv, slotId);
}

CK_RV CPkcs11App::SeedRandom(CK_SESSION_HANDLE hSession, CK_BYTE *seed, CK_ULONG seedLength)
{
    if (!IsInitialized()) return CKR_CRYPTOKI_NOT_INITIALIZED;
    if (!seed) return CKR_ARGUMENTS_BAD;
    return randomCall(hSession, seed, seedLength, true);
}

CK_RV CPkcs11App::GenerateRandom(CK_SESSION_HANDLE hSession, CK_BYTE *buffer, CK_ULONG length)
{
    if (!buffer || length == 0) return CKR_ARGUMENTS_BAD;
    if (!IsInitialized()) return CKR_CRYPTOKI_NOT_INITIALIZED;
    return randomCall(hSession, buffer, length, false);
}
