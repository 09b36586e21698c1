/*
 * Sets up an application object over software tokens and gives tests short helpers for the usual
 * PKCS#11 calls. SetUp installs the desk in the STokenDesk singleton before creating the app, and
 * TearDown undoes this in reverse. A test calls initialize first; open, login, find and findOne
 * then work on the running module.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/pkcs11_app.h"
#include "app/tokendesk.h"
#include "soft_token.h"

// An application object over readers of software tokens: "Reader A" with one
// card application holding an RSA signing key (id "01"), an RSA key that
// needs its PIN before each use ("02"), a P-256 key pair ("03") and an unlabelled
// certificate of the first key.
class ModuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        desk.readers.push_back({"Reader A", 1, 0});
        desk.factory = [](const std::string &reader, int application) {
            auto *token = new SoftToken(reader + " #" + std::to_string(application));
            // The first argument is true for the RSA keys and false for the EC key; the last one
            // marks the key that needs its PIN before each use.
            token->AddKeyPair(true, "01", "sign", false);
            token->AddKeyPair(true, "02", "always", true);
            token->AddKeyPair(false, "03", "ec", false);
            token->AddCertificate("Jan Kowalski");
            EXPECT_TRUE(token->setupErrors.empty());
            return token;
        };
        STokenDesk::Instance().SetBackend(&desk);
        app = std::make_unique<CPkcs11App>();
    }

    void TearDown() override
    {
        // The app goes while the desk is still installed. Then the singleton is cleared, since it
        // was given the address of a member that dies with this fixture.
        if (app->IsInitialized()) app->Finalize(nullptr);
        app.reset();
        STokenDesk::Instance().SetBackend(nullptr);
    }

    void initialize(CK_C_INITIALIZE_ARGS *args = nullptr)
    {
        ASSERT_EQ(app->Initialize(args), CKR_OK);
        CK_ULONG count = 0;
        // In PKCS#11 a call without a list is the one that refreshes the set of slots, so it comes
        // before a test opens slot 0.
        ASSERT_EQ(app->GetSlotList(CK_FALSE, nullptr, &count), CKR_OK);
    }

    SoftToken *token(std::size_t index = 0) { return index < desk.made.size() ? desk.made[index] : nullptr; }

    CK_SESSION_HANDLE open(CK_SLOT_ID slot = 0, CK_FLAGS flags = CKF_SERIAL_SESSION | CKF_RW_SESSION)
    {
        CK_SESSION_HANDLE h = 0;
        EXPECT_EQ(app->OpenSession(slot, flags, nullptr, nullptr, &h), CKR_OK);
        return h;
    }

    CK_RV login(CK_SESSION_HANDLE h, const char *pin = "1234", CK_USER_TYPE user = CKU_USER)
    {
        return app->Login(h, user, reinterpret_cast<CK_UTF8CHAR *>(const_cast<char *>(pin)),
                          static_cast<CK_ULONG>(std::strlen(pin)));
    }

    // Every handle a search with the template finds.
    std::vector<CK_OBJECT_HANDLE> find(CK_SESSION_HANDLE h, std::vector<CK_ATTRIBUTE> templ)
    {
        std::vector<CK_OBJECT_HANDLE> found;
        // An empty template goes in as null with count 0 and matches every visible object.
        EXPECT_EQ(app->FindObjectsInit(h, templ.empty() ? nullptr : templ.data(), templ.size()), CKR_OK);
        CK_OBJECT_HANDLE batch[8];
        CK_ULONG n = 0;
        // Runs until a batch is empty: 9 matches arrive as 8, 1 and 0.
        do {
            EXPECT_EQ(app->FindObjects(h, batch, 8, &n), CKR_OK);
            found.insert(found.end(), batch, batch + n);
        } while (n > 0);
        EXPECT_EQ(app->FindObjectsFinal(h), CKR_OK);
        return found;
    }

    CK_OBJECT_HANDLE findOne(CK_SESSION_HANDLE h, CK_OBJECT_CLASS cls, const std::string &id)
    {
        std::vector<CK_ATTRIBUTE> t = {{CKA_CLASS, &cls, sizeof cls},
                                       {CKA_ID, const_cast<char *>(id.data()), id.size()}};
        const auto found = find(h, t);
        // Returns 0, which is no valid handle, for several matches as well as for none.
        return found.size() == 1 ? found[0] : 0;
    }

    SoftDesk desk;
    std::unique_ptr<CPkcs11App> app;
};
