#include "src/pkcs11/pkcs11impl/token/session.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "p11object.h"

namespace {

// A data object template: class, private flag, label.
struct DataTemplate {
    CK_OBJECT_CLASS cls = CKO_DATA;
    CK_BBOOL isPrivate;
    std::string label;
    CK_ATTRIBUTE attrs[3];

    DataTemplate(bool priv, std::string text) : isPrivate(priv ? CK_TRUE : CK_FALSE), label(std::move(text))
    {
        attrs[0] = {CKA_CLASS, &cls, sizeof cls};
        attrs[1] = {CKA_PRIVATE, &isPrivate, sizeof isPrivate};
        attrs[2] = {CKA_LABEL, label.data(), label.size()};
    }
    DataTemplate(const DataTemplate &) = delete;
};

std::string labelOf(CPkcs11Object *object)
{
    char buffer[64];
    const CK_ULONG n = object->GetLabel(buffer, sizeof buffer);
    return std::string(buffer, n);
}

std::vector<std::string> labelsOf(const PointerList &objects)
{
    std::vector<std::string> out;
    for (ListPosition pos = objects.GetHeadPosition(); pos;)
        out.push_back(labelOf(static_cast<CPkcs11Object *>(objects.GetNext(pos))));
    return out;
}

// A session holding public "pub" (handle 1), private "priv" (2) and public
// "other" (3).
struct Filled {
    CPkcs11Session session;
    Filled()
    {
        DataTemplate pub(false, "pub"), priv(true, "priv"), other(false, "other");
        EXPECT_EQ(session.CreateSessionObject(pub.attrs, 3, 1), CKR_OK);
        EXPECT_EQ(session.CreateSessionObject(priv.attrs, 3, 2), CKR_OK);
        EXPECT_EQ(session.CreateSessionObject(other.attrs, 3, 3), CKR_OK);
    }
};

TEST(CPkcs11Session, StartsEmpty)
{
    CPkcs11Session session;
    EXPECT_EQ(session.GetHandle(), 0u);
    EXPECT_EQ(session.GetSlotId(), 0u);
    EXPECT_EQ(session.GetState(), CKS_RO_PUBLIC_SESSION);
    EXPECT_EQ(session.GetFlags(), 0u);
    EXPECT_EQ(session.GetDeviceError(), 0u);
    EXPECT_EQ(session.GetOperation(), nullptr);
    EXPECT_FALSE(session.IsFindActive());
    EXPECT_EQ(session.FoundHandleCount(), 0u);
    EXPECT_EQ(session.SessionObjects().GetCount(), 0);
}

TEST(CPkcs11Session, StateRules)
{
    struct Case {
        CK_STATE state;
        bool readWrite;
        bool loggedIn;
    } cases[] = {
        {CKS_RO_PUBLIC_SESSION, false, false},
        {CKS_RO_USER_FUNCTIONS, false, true},
        {CKS_RW_PUBLIC_SESSION, true, false},
        {CKS_RW_USER_FUNCTIONS, true, true},
        {CKS_RW_SO_FUNCTIONS, true, true},
        {CKS_KALVEX_PERSONALIZATION_AGENT, true, true},
        {CKS_KALVEX_USER_PUK, true, true},
        {CKS_KALVEX_SO_PUK, true, true},
        {CKS_KALVEX, false, false},
        {0xABEC1004UL, false, false},
        {5, false, false},
    };
    for (const Case &c : cases) {
        CPkcs11Session session;
        session.SetState(c.state);
        EXPECT_EQ(session.IsReadWrite(), c.readWrite) << std::hex << c.state;
        EXPECT_EQ(session.IsLoggedIn(), c.loggedIn) << std::hex << c.state;
    }
}

TEST(CPkcs11Session, FoundHandlesAreHandedOutFromTheFront)
{
    CPkcs11Session session;
    for (CK_OBJECT_HANDLE h : {11, 12, 13, 14, 15}) EXPECT_TRUE(session.AddFoundHandle(h));
    EXPECT_FALSE(session.AddFoundHandle(0x100000000UL));
    session.SetFindActive(true);
    CK_OBJECT_HANDLE buffer[4] = {};
    EXPECT_EQ(session.TakeFoundHandles(buffer, 2), 2u);
    EXPECT_EQ(buffer[0], 11u);
    EXPECT_EQ(buffer[1], 12u);
    EXPECT_EQ(session.TakeFoundHandles(nullptr, 0), 3u);
    EXPECT_EQ(session.FoundHandleCount(), 3u);
    EXPECT_EQ(session.TakeFoundHandles(buffer, 0), 0u);
    EXPECT_EQ(session.TakeFoundHandles(buffer, 4), 3u);
    EXPECT_EQ(buffer[2], 15u);
    EXPECT_EQ(session.TakeFoundHandles(buffer, 4), 0u);
    EXPECT_TRUE(session.IsFindActive());
    session.AddFoundHandle(0xFFFFFFFFUL);
    session.ClearFoundHandles();
    EXPECT_EQ(session.FoundHandleCount(), 0u);
    EXPECT_FALSE(session.IsFindActive());
}

TEST(CPkcs11Session, CreateSessionObject)
{
    CPkcs11Session session;
    DataTemplate pub(false, "pub");
    EXPECT_EQ(session.CreateSessionObject(nullptr, 3, 1), CKR_ARGUMENTS_BAD);
    EXPECT_EQ(session.CreateSessionObject(pub.attrs, 0, 1), CKR_ARGUMENTS_BAD);
    EXPECT_EQ(session.CreateSessionObject(pub.attrs, 3, 7), CKR_OK);
    ASSERT_NE(session.FindSessionObject(7), nullptr);
    EXPECT_EQ(labelOf(session.FindSessionObject(7)), "pub");
    EXPECT_TRUE(session.HasSessionObject(7));
    // The same handle again creates nothing.
    DataTemplate again(false, "again");
    EXPECT_EQ(session.CreateSessionObject(again.attrs, 3, 7), CKR_OBJECT_HANDLE_INVALID);
    EXPECT_EQ(session.SessionObjects().GetCount(), 1);
    // The factory's answer to a template without a class.
    EXPECT_EQ(session.CreateSessionObject(pub.attrs + 1, 2, 8), CKR_TEMPLATE_INCOMPLETE);
    EXPECT_EQ(session.SessionObjects().GetCount(), 1);
    EXPECT_EQ(session.FindSessionObject(0), nullptr);
    EXPECT_FALSE(session.HasSessionObject(0));
}

TEST(CPkcs11Session, ObjectAttributesByHandle)
{
    Filled f;
    char buffer[16];
    CK_ATTRIBUTE read{CKA_LABEL, buffer, sizeof buffer};
    EXPECT_EQ(f.session.GetObjectAttributes(3, &read, 1), CKR_OK);
    EXPECT_EQ(std::string(buffer, read.ulValueLen), "other");
    char text[] = "renamed";
    CK_ATTRIBUTE write{CKA_LABEL, text, 7};
    EXPECT_EQ(f.session.SetObjectAttributes(3, &write, 1), CKR_OK);
    EXPECT_EQ(labelOf(f.session.FindSessionObject(3)), "renamed");
    EXPECT_EQ(f.session.SetObjectAttributes(9, &write, 1), CKR_OBJECT_HANDLE_INVALID);
    EXPECT_EQ(f.session.GetObjectAttributes(9, &read, 1), CKR_OBJECT_HANDLE_INVALID);
    // The object's own answer comes back.
    CK_ATTRIBUTE unknown{CKA_MODULUS, buffer, sizeof buffer};
    EXPECT_EQ(f.session.GetObjectAttributes(3, &unknown, 1), CKR_ATTRIBUTE_TYPE_INVALID);
}

TEST(CPkcs11Session, DestroySessionObject)
{
    Filled f;
    EXPECT_EQ(f.session.DestroySessionObject(9), CKR_OBJECT_HANDLE_INVALID);
    EXPECT_EQ(f.session.DestroySessionObject(2), CKR_SESSION_READ_ONLY);
    EXPECT_TRUE(f.session.HasSessionObject(2));
    EXPECT_EQ(f.session.DestroySessionObject(1), CKR_OK);
    EXPECT_FALSE(f.session.HasSessionObject(1));
    f.session.SetState(CKS_RW_PUBLIC_SESSION);
    EXPECT_EQ(f.session.DestroySessionObject(2), CKR_OK);
    EXPECT_EQ(f.session.SessionObjects().GetCount(), 1);
}

TEST(CPkcs11Session, DestroyPrivateSessionObjectsKeepsThePublicOnes)
{
    Filled f;
    DataTemplate priv2(true, "priv2");
    EXPECT_EQ(f.session.CreateSessionObject(priv2.attrs, 3, 4), CKR_OK);
    EXPECT_EQ(f.session.DestroyPrivateSessionObjects(), CKR_OK);
    PointerList all(4);
    f.session.SetState(CKS_RW_USER_FUNCTIONS);
    EXPECT_EQ(f.session.MatchSessionObjects(nullptr, 0, all, true), CKR_OK);
    EXPECT_EQ(labelsOf(all), (std::vector<std::string>{"pub", "other"}));
}

TEST(CPkcs11Session, PrivateObjectsAreSeenOnlyByTheLoggedInUser)
{
    struct Case {
        CK_STATE state;
        std::vector<std::string> seen;
    } cases[] = {
        {CKS_RO_PUBLIC_SESSION, {"pub", "other"}},
        {CKS_RO_USER_FUNCTIONS, {"pub", "priv", "other"}},
        {CKS_RW_PUBLIC_SESSION, {"pub", "other"}},
        {CKS_RW_USER_FUNCTIONS, {"pub", "priv", "other"}},
        {CKS_RW_SO_FUNCTIONS, {"pub", "other"}},
        {CKS_KALVEX_PERSONALIZATION_AGENT, {"pub", "other"}},
        {CKS_KALVEX_SO_PUK, {"pub", "other"}},
    };
    Filled f;
    for (const Case &c : cases) {
        f.session.SetState(c.state);
        PointerList found(4);
        EXPECT_EQ(f.session.MatchSessionObjects(nullptr, 0, found, true), CKR_OK);
        EXPECT_EQ(labelsOf(found), c.seen) << std::hex << c.state;
    }
}

TEST(CPkcs11Session, MatchSessionObjectsByTemplate)
{
    Filled f;
    f.session.SetState(CKS_RW_USER_FUNCTIONS);
    PointerList found(4);
    char label[] = "other";
    CK_ATTRIBUTE byLabel{CKA_LABEL, label, 5};
    EXPECT_EQ(f.session.MatchSessionObjects(&byLabel, 1, found, true), CKR_OK);
    EXPECT_EQ(labelsOf(found), (std::vector<std::string>{"other"}));
    // Without clearing the list grows; an attribute data objects lack
    // matches nothing.
    CK_BBOOL yes = CK_TRUE;
    CK_ATTRIBUTE isPrivate{CKA_PRIVATE, &yes, 1};
    EXPECT_EQ(f.session.MatchSessionObjects(&isPrivate, 1, found, false), CKR_OK);
    EXPECT_EQ(labelsOf(found), (std::vector<std::string>{"other", "priv"}));
    CK_ATTRIBUTE modulus{CKA_MODULUS, label, 5};
    EXPECT_EQ(f.session.MatchSessionObjects(&modulus, 1, found, true), CKR_OK);
    EXPECT_EQ(found.GetCount(), 0);
    EXPECT_EQ(f.session.MatchSessionObjects(nullptr, 1, found, true), CKR_ARGUMENTS_BAD);
}

TEST(CPkcs11Session, AssignAndReadObjectHandles)
{
    Filled f;
    CPkcs11Object *pub = f.session.FindSessionObject(1);
    EXPECT_EQ(f.session.AssignObjectHandle(pub, 5, false), CKR_NO_EVENT);
    EXPECT_EQ(pub->GetObjectHandle(), 1u);
    EXPECT_EQ(f.session.AssignObjectHandle(pub, 5, true), CKR_OK);
    EXPECT_EQ(f.session.FindSessionObject(5), pub);
    EXPECT_EQ(f.session.AssignObjectHandle(pub, 0, true), CKR_OK);
    EXPECT_EQ(f.session.AssignObjectHandle(pub, 6, false), CKR_OK);
    CK_OBJECT_HANDLE handle = 99;
    EXPECT_EQ(f.session.GetObjectHandle(pub, &handle), CKR_OK);
    EXPECT_EQ(handle, 6u);

    // Objects of no session or of another one.
    Filled other;
    CPkcs11Object *stranger = other.session.FindSessionObject(1);
    handle = 99;
    EXPECT_EQ(f.session.GetObjectHandle(stranger, &handle), CKR_OBJECT_HANDLE_INVALID);
    EXPECT_EQ(handle, 0u);
    EXPECT_EQ(f.session.AssignObjectHandle(stranger, 8, true), CKR_OBJECT_HANDLE_INVALID);
    EXPECT_EQ(f.session.AssignObjectHandle(nullptr, 8, true), CKR_OBJECT_HANDLE_INVALID);
    EXPECT_EQ(stranger->GetObjectHandle(), 1u);
}

TEST(CPkcs11Session, OneOperationAtATime)
{
    CPkcs11Session session;
    auto sign = std::make_unique<CPkcs11OperationState>(CKF_SIGN);
    CPkcs11OperationState *first = sign.get();
    EXPECT_EQ(session.SetOperation(std::move(sign)), CKR_OK);
    EXPECT_EQ(session.SetOperation(std::make_unique<CPkcs11OperationState>(CKF_DECRYPT)), CKR_OPERATION_ACTIVE);
    EXPECT_EQ(session.GetOperation(), first);
    EXPECT_EQ(session.GetOperation()->kind, CKF_SIGN);
    session.ReleaseOperation();
    EXPECT_EQ(session.GetOperation(), nullptr);
    // One left under way goes with the session.
    EXPECT_EQ(session.SetOperation(std::make_unique<CPkcs11OperationState>(CKF_DECRYPT)), CKR_OK);
}

TEST(CPkcs11OperationState, NeverSavedNorRestored)
{
    CPkcs11OperationState sign(CKF_SIGN);
    EXPECT_EQ(sign.mechanism, CK_UNAVAILABLE_INFORMATION);
    EXPECT_EQ(sign.SaveState(), CKR_STATE_UNSAVEABLE);
    EXPECT_EQ(sign.RestoreState(), CKR_SAVED_STATE_INVALID);
}

}  // namespace
