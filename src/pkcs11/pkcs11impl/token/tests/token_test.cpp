#include "src/pkcs11/pkcs11impl/token/token.h"

#include <cstring>

#include <gtest/gtest.h>

namespace {

// Only its address matters to the base class.
CPkcs11Object *fakeObject(int &storage) { return reinterpret_cast<CPkcs11Object *>(&storage); }

// A token with nothing but its objects: handle 5 names one.
class ObjectsOnlyToken : public CPkcs11Token {
public:
    CK_RV CreateObject(CK_ATTRIBUTE *, CK_ULONG, CK_OBJECT_HANDLE) override { return CKR_OK; }
    CK_RV GetAttributeValue(CK_OBJECT_HANDLE, CK_ATTRIBUTE *, CK_ULONG) override { return CKR_OK; }
    CK_RV SetAttributeValue(CK_OBJECT_HANDLE, CK_ATTRIBUTE *, CK_ULONG) override { return CKR_OK; }
    CK_RV DestroyObject(CK_OBJECT_HANDLE) override { return CKR_OK; }
    CK_RV CheckObjectHandle(CK_OBJECT_HANDLE handle) override
    {
        return handle == 5 ? CKR_OK : CKR_OBJECT_HANDLE_INVALID;
    }
};

// A token whose handle 7 names a PIN object of the given user type.
class PinToken : public ObjectsOnlyToken {
public:
    explicit PinToken(CK_USER_TYPE type) : m_type(type) {}
    CPkcs11Object *GetPinObject(CK_USER_TYPE user) override { return user == m_type ? fakeObject(m_pin) : nullptr; }
    CK_OBJECT_HANDLE GetHandleOfObject(CPkcs11Object *object) override { return object == fakeObject(m_pin) ? 7 : 0; }
    CPkcs11Object *GetObjectOfHandle(CK_OBJECT_HANDLE handle) override
    {
        return handle == 7 ? fakeObject(m_pin) : nullptr;
    }
    CK_USER_TYPE GetUserTypeOfPin(CPkcs11Object *pin) override { return pin == fakeObject(m_pin) ? m_type : kNoUser; }

private:
    CK_USER_TYPE m_type;
    int m_pin = 0;
};

TEST(CPkcs11Token, ATokenOfObjectsOnlySupportsNoMechanismPinOrVendorOperation)
{
    ObjectsOnlyToken token;
    EXPECT_EQ(token.GetLoggedInUser(), CPkcs11Token::kNoUser);
    EXPECT_EQ(token.openSessions, 0u);
    EXPECT_EQ(token.openRwSessions, 0u);
    EXPECT_EQ(token.maxSessions, CK_UNAVAILABLE_INFORMATION);
    EXPECT_EQ(token.maxRwSessions, CK_UNAVAILABLE_INFORMATION);
    EXPECT_EQ(token.tokenFlags, 0u);

    CK_ULONG count = 9;
    CK_MECHANISM_TYPE list[2];
    EXPECT_EQ(token.GetMechanismList(list, &count), CKR_OK);
    EXPECT_EQ(count, 0u);
    CK_MECHANISM_INFO info;
    CK_BYTE byte = 0;
    CK_ULONG length = 1;
    CK_KALVEX_PIN_INFO pinInfo;
    PointerList pins(4);
    const CK_UTF8CHAR pin[] = "1234";
    struct Case {
        const char *operation;
        CK_RV rv;
        CK_RV expected;
    } cases[] = {
        {"GetTokenInfo", token.GetTokenInfo(nullptr), CKR_OK},
        {"GetMechanismInfo", token.GetMechanismInfo(CKM_RSA_PKCS, &info), CKR_MECHANISM_INVALID},
        {"CheckMechanism", token.CheckMechanism(CKM_RSA_PKCS, CKF_SIGN), CKR_MECHANISM_INVALID},
        {"CheckWriteAccess", token.CheckWriteAccess(), CKR_OK},
        {"CheckPresence", token.CheckPresence(), CKR_OK},
        {"InitToken", token.InitToken(pin, 4, pin), CKR_FUNCTION_NOT_SUPPORTED},
        {"InitTokenFromConfig", token.InitTokenFromConfig(pin, 4, "profile", pin), CKR_FUNCTION_NOT_SUPPORTED},
        {"LoginContextSpecific", token.LoginContextSpecific(5, pin, 4), CKR_OPERATION_NOT_INITIALIZED},
        {"FillPinRequest", token.FillPinRequest(5, nullptr), CKR_NO_EVENT},
        {"GetPinList", token.GetPinList(pins), CKR_OBJECT_HANDLE_INVALID},
        {"GetPinInfo", token.GetPinInfo(1, &pinInfo), CKR_OBJECT_HANDLE_INVALID},
        {"GetPinStatus", token.GetPinStatus(1, &length), CKR_OBJECT_HANDLE_INVALID},
        {"ChangePin", token.ChangePin(1, pin, 4, pin, 4), CKR_OBJECT_HANDLE_INVALID},
        {"UnblockPin", token.UnblockPin(1, pin, 4, pin, 4), CKR_OBJECT_HANDLE_INVALID},
        {"InitPin", token.InitPin(1, pin, 4, pin, 4, pin, 4), CKR_OBJECT_HANDLE_INVALID},
        {"AssignHandle", token.AssignHandle(nullptr, 3, false), CKR_OBJECT_HANDLE_INVALID},
        {"GetHandle", token.GetHandle(nullptr, &length), CKR_OBJECT_HANDLE_INVALID},
        {"SeedRandom", token.SeedRandom(pin, 4), CKR_RANDOM_NO_RNG},
        {"GenerateRandom", token.GenerateRandom(&byte, 1), CKR_RANDOM_NO_RNG},
        {"GenerateKeyPair", token.GenerateKeyPair(CKM_RSA_PKCS_KEY_PAIR_GEN, nullptr, 0, nullptr, 0, 1, 2, &byte),
         CKR_MECHANISM_INVALID},
        {"Sign", token.Sign(CKM_RSA_PKCS, 5, pin, 4, &byte, &length), CKR_MECHANISM_INVALID},
        {"Decrypt", token.Decrypt(CKM_RSA_PKCS, 5, pin, 4, &byte, &length), CKR_MECHANISM_INVALID},
        {"TerminateTokenUsage", token.TerminateTokenUsage(pin, 4), CKR_FUNCTION_NOT_SUPPORTED},
        {"ActivateTokenQualifiedPart", token.ActivateTokenQualifiedPart(1, 0), CKR_FUNCTION_NOT_SUPPORTED},
        {"GetQualifiedPartCharacteristics", token.GetQualifiedPartCharacteristics(1, &length),
         CKR_FUNCTION_NOT_SUPPORTED},
        {"GetTokenData", token.GetTokenData(CKA_KALVEX_QUENZEL_TOKEN, &byte, &length), CKR_FUNCTION_NOT_SUPPORTED},
        {"SetTokenData", token.SetTokenData(CKA_KALVEX_QUENZEL_TOKEN, &byte, 1), CKR_FUNCTION_NOT_SUPPORTED},
    };
    for (const Case &c : cases) EXPECT_EQ(c.rv, c.expected) << c.operation;
    EXPECT_FALSE(token.HasChanged());
    EXPECT_EQ(token.GetDeviceError(), 0u);
    EXPECT_STREQ(token.GetApplicationLabel(), "");
    EXPECT_EQ(token.GetPinHandleForUser(CKU_USER), 0u);
    EXPECT_EQ(token.GetUserTypeOfPin(nullptr), CPkcs11Token::kNoUser);
}

TEST(CPkcs11Token, ObjectSizeIsUnavailableForAValidHandle)
{
    ObjectsOnlyToken token;
    CK_ULONG size = 0;
    EXPECT_EQ(token.GetObjectSize(5, &size), CKR_OK);
    EXPECT_EQ(size, CK_UNAVAILABLE_INFORMATION);
    EXPECT_EQ(token.GetObjectSize(5, nullptr), CKR_OK);
    size = 3;
    EXPECT_EQ(token.GetObjectSize(6, &size), CKR_OBJECT_HANDLE_INVALID);
    EXPECT_EQ(size, 3u);
}

TEST(CPkcs11Token, FindObjectsFindsNothingAndEmptiesTheListWhenAsked)
{
    ObjectsOnlyToken token;
    int a = 0;
    PointerList objects(4);
    objects.AddTail(&a);
    EXPECT_EQ(token.FindObjects(nullptr, 0, objects, false), CKR_OK);
    EXPECT_EQ(objects.GetCount(), 1);
    EXPECT_EQ(token.FindObjects(nullptr, 0, objects, true), CKR_OK);
    EXPECT_EQ(objects.GetCount(), 0);
}

TEST(CPkcs11Token, BaseLoginTakesTheUserTypeOfThePinHandle)
{
    struct Case {
        const char *name;
        CK_USER_TYPE pinType;
        CK_OBJECT_HANDLE handle;
        CK_RV rv;
        CK_USER_TYPE loggedIn;
    } cases[] = {
        {"user PIN", CKU_USER, 7, CKR_OK, CKU_USER},
        {"personalisation agent", CKU_KALVEX_PERSONALIZATION_AGENT, 7, CKR_OK, CKU_KALVEX_PERSONALIZATION_AGENT},
        // A handle that names no object counts as the SO's.
        {"no such handle", CKU_USER, 99, CKR_OK, CKU_SO},
        {"PIN without a user type", CPkcs11Token::kNoUser, 7, CKR_USER_TYPE_INVALID, CPkcs11Token::kNoUser},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PinToken token(c.pinType);
        EXPECT_EQ(token.Login(c.handle, nullptr, 0), c.rv);
        EXPECT_EQ(token.GetLoggedInUser(), c.loggedIn);
        EXPECT_EQ(token.Logout(), CKR_OK);
        EXPECT_EQ(token.GetLoggedInUser(), CPkcs11Token::kNoUser);
    }
    PinToken token(CKU_USER);
    EXPECT_EQ(token.GetPinHandleForUser(CKU_USER), 7u);
    EXPECT_EQ(token.GetPinHandleForUser(CKU_SO), 0u);
}

}  // namespace
