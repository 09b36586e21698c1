/*
 * Checks how objects are created, numbered, found, read and changed through the application
 * object. Session objects, token objects and the PIN object draw their handles from one counter,
 * so the literal handles in these tests depend on the order of the calls before them. Adding a
 * step that creates an object or logs in can shift the numbers that follow.
 */
#include "module_fixture.h"

namespace {

// Not const, because a CK_ATTRIBUTE holds a plain void pointer to its value.
CK_OBJECT_CLASS kData = CKO_DATA;
CK_OBJECT_CLASS kCertificate = CKO_CERTIFICATE;
CK_OBJECT_CLASS kPrivateKey = CKO_PRIVATE_KEY;
CK_BBOOL kTrue = CK_TRUE, kFalse = CK_FALSE;

CK_OBJECT_HANDLE createData(CPkcs11App &app, CK_SESSION_HANDLE h, bool onToken, CK_RV expected = CKR_OK)
{
    char label[] = "note";
    CK_ATTRIBUTE t[] = {{CKA_CLASS, &kData, sizeof kData},
                        {CKA_TOKEN, onToken ? &kTrue : &kFalse, 1},
                        {CKA_LABEL, label, 4}};
    // Started at 77, so that a failed call has to write the 0 checked below itself.
    CK_OBJECT_HANDLE object = 77;
    EXPECT_EQ(app.CreateObject(h, t, 3, &object), expected);
    if (expected != CKR_OK) {
        EXPECT_EQ(object, 0u);
    }
    return object;
}

TEST_F(ModuleTest, CreateObjectRulesAndHandleNumbering)
{
    CK_OBJECT_HANDLE object = 0;
    // Refused in the same way before the module is initialized and with handles that name nothing.
    EXPECT_EQ(app->CopyObject(1, 1, nullptr, 0, &object), CKR_FUNCTION_NOT_SUPPORTED);
    initialize();
    const CK_SESSION_HANDLE ro = open(0, CKF_SERIAL_SESSION);
    const CK_SESSION_HANDLE rw = open();
    // A read-only session may create session objects. A token object needs a read-write session
    // and then a login, and the two refused attempts use up no handle: this object gets 1, the
    // login takes 2 and the next object gets 3.
    EXPECT_EQ(createData(*app, ro, false), 1u);
    createData(*app, ro, true, CKR_SESSION_READ_ONLY);
    createData(*app, rw, true, CKR_USER_NOT_LOGGED_IN);
    ASSERT_EQ(login(rw), CKR_OK);
    // The user PIN object took handle 2 at login.
    EXPECT_EQ(token()->GetPinHandleForUser(CKU_USER), 2u);
    EXPECT_EQ(createData(*app, rw, true), 3u);

    CK_ULONG four = 4;
    // Wrong for a boolean in both size and value: a CK_ULONG holding 4, where one byte of true or
    // false belongs.
    CK_ATTRIBUTE badToken[] = {{CKA_CLASS, &kData, sizeof kData}, {CKA_TOKEN, &four, sizeof four}};
    EXPECT_EQ(app->CreateObject(rw, badToken, 2, &object), CKR_ATTRIBUTE_VALUE_INVALID);
    CK_ATTRIBUTE noClass[] = {{CKA_TOKEN, &kFalse, 1}};
    EXPECT_EQ(app->CreateObject(rw, noClass, 1, &object), CKR_TEMPLATE_INCOMPLETE);
    EXPECT_EQ(app->CreateObject(rw, nullptr, 1, &object), CKR_ARGUMENTS_BAD);
    EXPECT_EQ(app->CreateObject(rw, noClass, 1, nullptr), CKR_ARGUMENTS_BAD);

    CK_ULONG size = 0;
    ASSERT_EQ(app->GetObjectSize(rw, 1, &size), CKR_OK);
    EXPECT_EQ(size, CK_UNAVAILABLE_INFORMATION);
    EXPECT_EQ(app->GetObjectSize(rw, 999, &size), CKR_OBJECT_HANDLE_INVALID);
    // Handle 3 is the token object, which the read-only session may not destroy.
    ASSERT_EQ(app->DestroyObject(ro, 3), CKR_SESSION_READ_ONLY);
    ASSERT_EQ(app->DestroyObject(rw, 3), CKR_OK);
    // Handle 1 was made through the read-only session but can be destroyed through the other one,
    // so a session object is not tied to the session that created it.
    ASSERT_EQ(app->DestroyObject(rw, 1), CKR_OK);
    EXPECT_EQ(app->DestroyObject(rw, 1), CKR_OBJECT_HANDLE_INVALID);
}

TEST_F(ModuleTest, FindBatchesAndScope)
{
    initialize();
    const CK_SESSION_HANDLE a = open();
    const CK_SESSION_HANDLE b = open();
    for (int i = 0; i < 3; ++i) createData(*app, a, false);
    for (int i = 0; i < 2; ++i) createData(*app, b, false);

    CK_ATTRIBUTE sessionOnly[] = {{CKA_TOKEN, &kFalse, 1}};
    ASSERT_EQ(app->FindObjectsInit(a, sessionOnly, 1), CKR_OK);
    EXPECT_EQ(app->FindObjectsInit(a, sessionOnly, 1), CKR_OPERATION_ACTIVE);
    CK_ULONG waiting = 0;
    // A null buffer with a maximum of 0 asks how many matches are waiting. The 5 are three objects
    // from a and two from b, so a search covers both sessions' objects. Asking takes none of them
    // away, as the batches below still add up to 5.
    ASSERT_EQ(app->FindObjects(a, nullptr, 0, &waiting), CKR_OK);
    EXPECT_EQ(waiting, 5u);
    CK_OBJECT_HANDLE found[2];
    std::vector<CK_ULONG> batches;
    CK_ULONG n = 0;
    do {
        ASSERT_EQ(app->FindObjects(a, found, 2, &n), CKR_OK);
        batches.push_back(n);
    } while (n > 0);
    EXPECT_EQ(batches, (std::vector<CK_ULONG>{2, 2, 1, 0}));
    // The empty batch did not end the search, so these calls fail for their arguments and the
    // FindObjectsFinal below still succeeds.
    EXPECT_EQ(app->FindObjects(a, nullptr, 2, &n), CKR_ARGUMENTS_BAD);
    EXPECT_EQ(app->FindObjects(a, found, 2, nullptr), CKR_ARGUMENTS_BAD);
    ASSERT_EQ(app->FindObjectsFinal(a), CKR_OK);
    EXPECT_EQ(app->FindObjectsFinal(a), CKR_OPERATION_NOT_INITIALIZED);
    // A search belongs to one session, and b never began one.
    EXPECT_EQ(app->FindObjects(b, found, 2, &n), CKR_OPERATION_NOT_INITIALIZED);

    // Token objects only: the public ones until the user logs in.
    CK_ATTRIBUTE tokenOnly[] = {{CKA_TOKEN, &kTrue, 1}};
    EXPECT_EQ(find(a, {tokenOnly[0]}).size(), 4u);  // three public keys, the certificate
    // Everything visible without a login: five session objects and four token objects.
    EXPECT_EQ(find(a, {}).size(), 9u);
    ASSERT_EQ(login(a), CKR_OK);
    EXPECT_EQ(find(a, {{CKA_CLASS, &kPrivateKey, sizeof kPrivateKey}}).size(), 3u);
    // Handles stay with their objects between searches.
    EXPECT_EQ(find(a, {tokenOnly[0]}), find(b, {tokenOnly[0]}));
}

TEST_F(ModuleTest, GeneratedCertificateLabels)
{
    initialize();
    const CK_SESSION_HANDLE h = open();
    const std::string id = "01";
    // The certificate is public, so it is found without a login.
    const CK_OBJECT_HANDLE cert = findOne(h, kCertificate, id);
    ASSERT_NE(cert, 0u);
    // Switches the label mode and reads the label back, together with the class, which must stay
    // readable even when there is no label.
    auto labelOf = [&](CK_ULONG mode) {
        EXPECT_TRUE(app->SetGenerateCertLabels(mode));
        char buffer[300] = {};
        CK_OBJECT_CLASS cls = 0;
        CK_ATTRIBUTE t[] = {{CKA_LABEL, buffer, sizeof buffer}, {CKA_CLASS, &cls, sizeof cls}};
        EXPECT_EQ(app->GetAttributeValue(h, cert, t, 2), CKR_OK);
        EXPECT_EQ(cls, CKO_CERTIFICATE);
        // An unavailable length means that the attribute has no value. It is turned into an empty
        // string, since using it as a length would read far past the buffer.
        return std::string(buffer, t[0].ulValueLen == CK_UNAVAILABLE_INFORMATION ? 0 : t[0].ulValueLen);
    };
    EXPECT_EQ(labelOf(1), "Jan Kowalski");
    // Mode 2 gives a longer text that contains the name of mode 1. Mode 0 gives no label, and 3 is
    // refused as a mode.
    const std::string whole = labelOf(2);
    EXPECT_NE(whole.find("Jan Kowalski"), std::string::npos);
    EXPECT_NE(whole.find("Orvalis"), std::string::npos);
    EXPECT_EQ(labelOf(0), "");
    EXPECT_FALSE(app->SetGenerateCertLabels(3));

    ASSERT_TRUE(app->SetGenerateCertLabels(1));
    char small[4];
    CK_ATTRIBUTE shortLabel[] = {{CKA_LABEL, small, sizeof small}};
    // A generated label follows the ordinary length rules: 12 characters do not fit into 4 bytes,
    // so the length comes back as unavailable, while a null buffer gets the 12.
    EXPECT_EQ(app->GetAttributeValue(h, cert, shortLabel, 1), CKR_BUFFER_TOO_SMALL);
    EXPECT_EQ(shortLabel[0].ulValueLen, CK_UNAVAILABLE_INFORMATION);
    CK_ATTRIBUTE lengthOnly[] = {{CKA_LABEL, nullptr, 0}};
    ASSERT_EQ(app->GetAttributeValue(h, cert, lengthOnly, 1), CKR_OK);
    EXPECT_EQ(lengthOnly[0].ulValueLen, 12u);

    // A stored label is read as it is.
    char label[] = "mine";
    CK_ATTRIBUTE setLabel[] = {{CKA_LABEL, label, 4}};
    ASSERT_EQ(login(h), CKR_OK);
    ASSERT_EQ(app->SetAttributeValue(h, cert, setLabel, 1), CKR_OK);
    // Mode 1 is set again here, yet the stored text wins over the generated name.
    EXPECT_EQ(labelOf(1), "mine");
}

TEST_F(ModuleTest, AttributeCallsOnSessionObjects)
{
    initialize();
    const CK_SESSION_HANDLE h = open();
    const CK_OBJECT_HANDLE note = createData(*app, h, false);
    char value[] = "changed";
    // Seven characters without the terminating zero. The old label had four, so the stored length
    // has to change along with the bytes.
    CK_ATTRIBUTE set[] = {{CKA_LABEL, value, 7}};
    ASSERT_EQ(app->SetAttributeValue(h, note, set, 1), CKR_OK);
    char buffer[16] = {};
    CK_ATTRIBUTE get[] = {{CKA_LABEL, buffer, sizeof buffer}};
    ASSERT_EQ(app->GetAttributeValue(h, note, get, 1), CKR_OK);
    EXPECT_EQ(std::string(buffer, get[0].ulValueLen), "changed");
    EXPECT_EQ(app->GetAttributeValue(h, note, nullptr, 1), CKR_ARGUMENTS_BAD);
    // A count of 0 is refused even with a valid array, so a change of nothing is an error.
    EXPECT_EQ(app->SetAttributeValue(h, note, set, 0), CKR_ARGUMENTS_BAD);
    EXPECT_EQ(app->GetAttributeValue(h + 5, note, get, 1), CKR_SESSION_HANDLE_INVALID);
    EXPECT_EQ(app->GetAttributeValue(h, 4242, get, 1), CKR_OBJECT_HANDLE_INVALID);
}

TEST_F(ModuleTest, HandleAllocatorClaimsAndReserves)
{
    initialize();
    EXPECT_EQ(app->AllocHandle(), 1u);
    EXPECT_EQ(app->AllocHandle(), 2u);
    CK_OBJECT_HANDLE first = 0, second = 0;
    app->ReserveHandles(&first, &second);
    EXPECT_EQ(first, 3u);
    EXPECT_EQ(second, 4u);
    const CK_OBJECT_HANDLE pair[2] = {first, second};
    // Reserved numbers can still be claimed, and once claimed they are used up: the allocator goes
    // on with 5, and 3 is refused below.
    ASSERT_TRUE(app->ClaimHandles(pair, 2));
    EXPECT_EQ(app->AllocHandle(), 5u);
    EXPECT_FALSE(app->ClaimHandle(0));
    EXPECT_FALSE(app->ClaimHandle(3));
    // A claim of no handles is refused rather than passing as done.
    EXPECT_FALSE(app->ClaimHandles(pair, 0));
    // Claiming ahead moves the counter past the claimed number: after 10 the allocator gives 11,
    // and 6 to 9 are skipped.
    EXPECT_TRUE(app->ClaimHandle(10));
    EXPECT_EQ(app->AllocHandle(), 11u);
}

}  // namespace
