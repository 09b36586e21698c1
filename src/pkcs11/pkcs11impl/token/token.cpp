#include "src/pkcs11/pkcs11impl/token/token.h"

CPkcs11Token::~CPkcs11Token() = default;

CK_RV CPkcs11Token::GetTokenInfo(CK_TOKEN_INFO *) { return CKR_OK; }

CK_RV CPkcs11Token::GetMechanismList(CK_MECHANISM_TYPE *, CK_ULONG *count)
{
    if (count) *count = 0;
    return CKR_OK;
}

CK_RV CPkcs11Token::GetMechanismInfo(CK_MECHANISM_TYPE, CK_MECHANISM_INFO *) { return CKR_MECHANISM_INVALID; }

CK_RV CPkcs11Token::CheckWriteAccess() { return CKR_OK; }

CK_RV CPkcs11Token::CheckMechanism(CK_MECHANISM_TYPE, CK_FLAGS) { return CKR_MECHANISM_INVALID; }

bool CPkcs11Token::HasChanged() { return false; }

void CPkcs11Token::AcknowledgeChange() {}

CK_ULONG CPkcs11Token::GetDeviceError() { return 0; }

const char *CPkcs11Token::GetApplicationLabel() { return ""; }

CK_RV CPkcs11Token::CheckPresence() { return CKR_OK; }

CK_RV CPkcs11Token::InitToken(const CK_UTF8CHAR *, CK_ULONG, const CK_UTF8CHAR *)
{
    return CKR_FUNCTION_NOT_SUPPORTED;
}

CK_RV CPkcs11Token::InitTokenFromConfig(const CK_UTF8CHAR *, CK_ULONG, const char *, const CK_UTF8CHAR *)
{
    return CKR_FUNCTION_NOT_SUPPORTED;
}

CK_OBJECT_HANDLE CPkcs11Token::GetPinHandleForUser(CK_USER_TYPE userType)
{
    CPkcs11Object *pin = GetPinObject(userType);
    return pin ? GetHandleOfObject(pin) : 0;
}

CPkcs11Object *CPkcs11Token::GetPinObject(CK_USER_TYPE) { return nullptr; }

CK_OBJECT_HANDLE CPkcs11Token::GetHandleOfObject(CPkcs11Object *) { return 0; }

CPkcs11Object *CPkcs11Token::GetObjectOfHandle(CK_OBJECT_HANDLE) { return nullptr; }

CK_USER_TYPE CPkcs11Token::GetUserTypeOfHandle(CK_OBJECT_HANDLE handle)
{
    CPkcs11Object *pin = GetObjectOfHandle(handle);
    return pin ? GetUserTypeOfPin(pin) : CKU_SO;
}

CK_USER_TYPE CPkcs11Token::GetUserTypeOfPin(CPkcs11Object *) { return kNoUser; }

CK_RV CPkcs11Token::Login(CK_OBJECT_HANDLE pinHandle, const CK_UTF8CHAR *, CK_ULONG)
{
    m_loggedInUser = GetUserTypeOfHandle(pinHandle);
    return m_loggedInUser == kNoUser ? CKR_USER_TYPE_INVALID : CKR_OK;
}

CK_RV CPkcs11Token::Logout()
{
    m_loggedInUser = kNoUser;
    return CKR_OK;
}

CK_USER_TYPE CPkcs11Token::GetLoggedInUser() { return m_loggedInUser; }

CK_RV CPkcs11Token::LoginContextSpecific(CK_OBJECT_HANDLE, const CK_UTF8CHAR *, CK_ULONG)
{
    return CKR_OPERATION_NOT_INITIALIZED;
}

CK_RV CPkcs11Token::FillPinRequest(CK_OBJECT_HANDLE, PinPromptInfo *) { return CKR_NO_EVENT; }

CK_RV CPkcs11Token::GetPinList(PointerList &) { return CKR_OBJECT_HANDLE_INVALID; }

CK_RV CPkcs11Token::GetPinInfo(CK_OBJECT_HANDLE, CK_KALVEX_PIN_INFO *) { return CKR_OBJECT_HANDLE_INVALID; }

CK_RV CPkcs11Token::GetPinStatus(CK_OBJECT_HANDLE, CK_ULONG *) { return CKR_OBJECT_HANDLE_INVALID; }

CK_RV CPkcs11Token::ChangePin(CK_OBJECT_HANDLE, const CK_UTF8CHAR *, CK_ULONG, const CK_UTF8CHAR *, CK_ULONG)
{
    return CKR_OBJECT_HANDLE_INVALID;
}

CK_RV CPkcs11Token::UnblockPin(CK_OBJECT_HANDLE, const CK_UTF8CHAR *, CK_ULONG, const CK_UTF8CHAR *, CK_ULONG)
{
    return CKR_OBJECT_HANDLE_INVALID;
}

CK_RV CPkcs11Token::InitPin(CK_OBJECT_HANDLE, const CK_UTF8CHAR *, CK_ULONG, const CK_UTF8CHAR *, CK_ULONG,
                            const CK_UTF8CHAR *, CK_ULONG)
{
    return CKR_OBJECT_HANDLE_INVALID;
}

CK_RV CPkcs11Token::GetObjectSize(CK_OBJECT_HANDLE handle, CK_ULONG *size)
{
    const CK_RV rv = CheckObjectHandle(handle);
    if (rv != CKR_OK) return rv;
    if (size) *size = CK_UNAVAILABLE_INFORMATION;
    return CKR_OK;
}

CK_RV CPkcs11Token::FindObjects(CK_ATTRIBUTE *, CK_ULONG, PointerList &objects, bool clearFirst)
{
    if (clearFirst) objects.RemoveAll();
    return CKR_OK;
}

CK_RV CPkcs11Token::AssignHandle(CPkcs11Object *, CK_OBJECT_HANDLE, bool) { return CKR_OBJECT_HANDLE_INVALID; }

void CPkcs11Token::AddHandle(CPkcs11Object *, CK_OBJECT_HANDLE) {}

CK_RV CPkcs11Token::GetHandle(CPkcs11Object *, CK_OBJECT_HANDLE *) { return CKR_OBJECT_HANDLE_INVALID; }

void CPkcs11Token::RemoveHandle(CK_OBJECT_HANDLE) {}

void CPkcs11Token::PurgeHandles(bool) {}

CK_RV CPkcs11Token::SeedRandom(const CK_BYTE *, CK_ULONG) { return CKR_RANDOM_NO_RNG; }

CK_RV CPkcs11Token::GenerateRandom(CK_BYTE *, CK_ULONG) { return CKR_RANDOM_NO_RNG; }

CK_RV CPkcs11Token::GenerateKeyPair(CK_MECHANISM_TYPE, CK_ATTRIBUTE *, CK_ULONG, CK_ATTRIBUTE *, CK_ULONG,
                                    CK_OBJECT_HANDLE, CK_OBJECT_HANDLE, CK_BYTE *)
{
    return CKR_MECHANISM_INVALID;
}

CK_RV CPkcs11Token::Sign(CK_MECHANISM_TYPE, CK_OBJECT_HANDLE, const CK_BYTE *, CK_ULONG, CK_BYTE *, CK_ULONG *)
{
    return CKR_MECHANISM_INVALID;
}

CK_RV CPkcs11Token::Decrypt(CK_MECHANISM_TYPE, CK_OBJECT_HANDLE, const CK_BYTE *, CK_ULONG, CK_BYTE *, CK_ULONG *)
{
    return CKR_MECHANISM_INVALID;
}

CK_RV CPkcs11Token::TerminateTokenUsage(const CK_UTF8CHAR *, CK_ULONG) { return CKR_FUNCTION_NOT_SUPPORTED; }

CK_RV CPkcs11Token::ActivateTokenQualifiedPart(CK_ULONG, CK_FLAGS) { return CKR_FUNCTION_NOT_SUPPORTED; }

CK_RV CPkcs11Token::GetQualifiedPartCharacteristics(CK_ULONG, CK_FLAGS *) { return CKR_FUNCTION_NOT_SUPPORTED; }

CK_RV CPkcs11Token::GetTokenData(CK_ULONG, CK_BYTE *, CK_ULONG *) { return CKR_FUNCTION_NOT_SUPPORTED; }

CK_RV CPkcs11Token::SetTokenData(CK_ULONG, const CK_BYTE *, CK_ULONG) { return CKR_FUNCTION_NOT_SUPPORTED; }
