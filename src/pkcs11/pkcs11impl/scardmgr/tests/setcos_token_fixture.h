/*
 * Builds a complete card for token tests: insert() drives the card model through the driver to
 * create directories, keys and PKCS#15 files, then loads the result as a card view and binds the
 * token to it. Commands travel from the driver through ModelReader to HookedCard, which either
 * answers them by its hook or passes them to the model. The reader record lives in the
 * process-wide STokenDesk, so TearDown has to undo that registration. insert() must come before
 * the search and create helpers, which need the bound token.
 */
#pragma once

// A SetCOS 4.4.1 card model with one token: the PKCS#15 records written by
// the independent Python encoder, the card files by the SetCOS driver, the
// token bound to the reader record of the card. The token's application is
// in 3F00 5015; the signature directory 3F00 DF01 holds the key file EFD5,
// the certificate file C000 (its access template a parameter) and B000.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include "app/tokendesk.h"
#include "libpkcs15/asnpkcs15dirrecord.h"
#include "libpkcs15/scpkcs15app.h"
#include "libpkcs15/scpkcs15card.h"
#include "libsmartcard/sc_card.h"
#include "libsmartcard/sc_filehdr.h"
#include "libsmartcard/tests/card_test_reader.h"
#include "libsmartcard/tests/cardmodel/setcos441_card.h"
#include "pkcs15_list_card.h"
#include "pkcs15test.h"
#include "src/pkcs11/pkcs11impl/pkcs15token/pkcs15token.h"
#include "src/pkcs11/pkcs11impl/token/readerinfo.h"

namespace setcostoken {

using orvalis::test::Bytes;
using pkcs15test::cat;
using pkcs15test::odfRecord;
using pkcs15test::pyEncode;
using Path = orvalis::test::SetCos441Card::Path;

const Path kDf01{0x3F00, 0xDF01};
const Path kC000{0x3F00, 0xDF01, 0xC000};
constexpr const char *kSoPin = "87654321";
constexpr const char *kUserPin = "1234";

// Forwards to the model unless the hook answers the command itself.
class HookedCard : public ScSimCard {
public:
    // Keeps a reference, so the inner card must outlive this object.
    explicit HookedCard(ScSimCard &inner) : m_inner(inner) {}
    Bytes Atr() const override { return m_inner.Atr(); }
    unsigned long Protocols() const override { return m_inner.Protocols(); }
    void Reset() override { m_inner.Reset(); }
    Bytes Transmit(const std::uint8_t *apdu, std::size_t length) override
    {
        if (hook) {
            // An empty optional means the hook declines and the command goes on to the model. A
            // command the hook answers never reaches the model, so the model's state does not
            // change with it.
            if (std::optional<Bytes> answer = hook(Bytes(apdu, apdu + length))) return *answer;
        }
        return m_inner.Transmit(apdu, length);
    }
    std::function<std::optional<Bytes>(const Bytes &)> hook;

private:
    ScSimCard &m_inner;
};

// Handed to SetCardObject together with the view, so that the reader record can delete it.
void destroyCardView(SCPkcs15Card *view) { delete view; }

class AppDesk : public STokenDeskBackend {
public:
    ScStatus RefreshReaderList(SCReaderInfoList &) override { return SC_OK; }
    ScStatus RefreshReaderInfo(SCReaderInfo &record, int, bool) override
    {
        // Adding only to an empty record keeps repeated refreshes from listing the same
        // application twice.
        if (record.ApplicationCount() == 0) record.AddApplication(application);
        return SC_OK;
    }
    CPkcs11Token *CreateToken(const char *, int) override { return nullptr; }
    void FillSlotInfo(const char *, int, CK_SLOT_INFO *) override {}
    SCPkcs15App *application = nullptr;
};

class LoggedToken : public CPkcs15Token {
public:
    // Sets the login state directly: no PIN is sent to the card, so the card's own access state
    // stays as it was.
    void setUser(CK_USER_TYPE user) { m_loggedInUser = user; }
};

// Returns the DER bytes of a fresh P-256 certificate with serial number 7, valid for one hour from
// now. The key pair is new on each call, so two certificates with the same name still differ.
Bytes selfSignedCertificate(const char *name)
{
    EVP_PKEY *key = EVP_EC_gen("P-256");
    X509 *cert = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 7);
    X509_gmtime_adj(X509_getm_notBefore(cert), 0);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(cert), "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char *>(name), -1, -1, 0);
    // The issuer is copied from the subject, so this has to follow the CN entry. Signing comes
    // last because the signature covers the fields set above.
    X509_set_issuer_name(cert, X509_get_subject_name(cert));
    X509_set_pubkey(cert, key);
    X509_sign(cert, key, EVP_sha256());
    unsigned char *out = nullptr;
    // With a null output pointer i2d_X509 allocates the buffer itself, hence the OPENSSL_free
    // below. A negative length means failure and gives an empty result.
    const int length = i2d_X509(cert, &out);
    Bytes der(out, out + (length > 0 ? length : 0));
    OPENSSL_free(out);
    X509_free(cert);
    EVP_PKEY_free(key);
    return der;
}

Bytes pin(const std::string &label, const std::string &authId, int reference, nlohmann::json flags,
          const std::string &path = "")
{
    nlohmann::json type = {{"pinFlags", flags}, {"pinType", 0}, {"minLength", 4}, {"storedLength", 8},
                           {"pinReference", reference}};
    // The path names the directory a local PIN belongs to; the global PINs leave it out.
    if (!path.empty()) type["path"] = {{"path", path}};
    return pyEncode("AuthenticationObject", {{"commonObjectAttributes", {{"label", label}}},
                                             {"classAttributes", {{"authId", authId}}},
                                             {"typeAttributes", type}});
}

Bytes rsaKey(const std::string &label, const std::string &id, const std::string &path)
{
    // The authId "01" ties the key to the user PIN, which insert() writes with the same authId.
    nlohmann::json key = {{"commonObjectAttributes", {{"label", label}, {"authId", "01"}, {"flags", {"private", "modifiable"}}}},
                          {"classAttributes", {{"iD", id}, {"usage", {"sign"}}}},
                          {"typeAttributes", {{"value", {{"indirect", {{"path", path}}}}}, {"modulusLength", 1024}}}};
    return pyEncode("PrivateKeyType", {{"privateRSAKey", key}});
}

// A SetCOS 4.4.1 card: the token's application in 3F00 5015 and the
// signature directory 3F00 DF01 with the qualified key file EFD5, the
// certificate file C000 (its access template a parameter) and B000.
class SetCosToken : public ::testing::Test {
protected:
    static std::unique_ptr<orvalis::test::SetCos441Card> newModel()
    {
        return std::make_unique<orvalis::test::SetCos441Card>(1, SCSIM_PROTOCOL_T0);
    }
    // Builds the card in a fixed order: master file, DF01 with its files, 5015 with its files,
    // then the directory record and the token binding. The assertions only leave this function, so
    // a caller has to check HasFatalFailure() before going on.
    void insert(std::uint32_t certificateAccess, const Bytes &certificateContent = {}, bool withQualifiedPin = true)
    {
        // The hook sits between reader and model from the start, so it can be set at any time
        // after this line, also once the card is complete.
        hooked = std::make_unique<HookedCard>(*model);
        auto *reader = new cardtest::ModelReader(hooked.get());
        ASSERT_EQ(reader->Init(0), SC_OK);
        ASSERT_EQ(reader->Connect(SC_CONNECT_ALLOW_GENERIC), SC_OK);
        card = dynamic_cast<SCCard *>(reader->GetCard());
        ASSERT_NE(card, nullptr);
        ASSERT_EQ(card->GetCardType(nullptr), static_cast<ScStatus>(SC_CARD_TYPE_SETCOS441));

        // The user PIN: the local PIN of DF01, or a global PIN 03 of value kUserPin.
        const std::uint8_t userReference = withQualifiedPin ? 0x81 : 0x03;
        // The same reference must appear in the profile, in the PIN record further down and in the
        // application's security references, or the token would present a PIN the card files do
        // not use.
        SCCardProfile profile(userReference, 0x02, SC_PD_UNUSED);
        profile.SetRef(SC_PD_SYS_KEY, 0x01);
        const Bytes systemKey(16, 0x3A);
        // The user PIN value is passed only for the global PIN. In the local case it is null here.
        ASSERT_EQ(card->InitializeCard(0x80000011, &profile, SC_LIFE_CYCLE_ACTIVATED, nullptr, 0, systemKey.data(), 16,
                                       cardtest::text(kSoPin), nullptr,
                                       withQualifiedPin ? nullptr : cardtest::text(kUserPin), nullptr),
                  SC_OK);
        ASSERT_EQ(card->SelectMasterFile(nullptr), SC_OK);
        // No select follows: the new directory is the current one, so EFD5, C000 and B000 land
        // inside DF01.
        ASSERT_EQ(card->CreateDirectory(0, 0xDF01, nullptr, 0, SC_LIFE_CYCLE_ACTIVATED, 0x80000010, &profile, nullptr),
                  SC_OK);
        ASSERT_EQ(card->CreateKeyFile(SC_FILE_TYPE_RSA_PRIVATE, 1024, 0xEFD5, 0x41, &profile, 0xFF, nullptr), SC_OK);
        Bytes certificate = certificateContent;
        // The file has a fixed size of 2048 bytes: shorter content is padded with zeros, longer
        // content would be cut. A 400-byte certificate is followed by 1648 zero bytes.
        certificate.resize(2048, 0x00);
        ASSERT_EQ(card->CreateBinaryFileWithData(certificate.data(), static_cast<std::uint32_t>(certificate.size()),
                                                 0xC000, SC_LIFE_CYCLE_ACTIVATED, certificateAccess, &profile, nullptr),
                  SC_OK);
        const Bytes root(256, 0x5A);
        ASSERT_EQ(card->CreateBinaryFileWithData(root.data(), 256, 0xB000, SC_LIFE_CYCLE_ACTIVATED, 0x0001, &profile,
                                                 nullptr),
                  SC_OK);

        // Back to the master file first, otherwise 5015 would be created inside DF01.
        ASSERT_EQ(card->SelectMasterFile(nullptr), SC_OK);
        ASSERT_EQ(card->CreateDirectory(0, 0x5015, nullptr, 0, SC_LIFE_CYCLE_ACTIVATED, 0x80000010, &profile, nullptr),
                  SC_OK);
        ASSERT_EQ(card->CreateKeyFile(SC_FILE_TYPE_RSA_PRIVATE, 1024, 0x4B01, 0x41, &profile, 0xFF, nullptr), SC_OK);
        // Both variants give the user PIN authId "01", so the key records below hold for either.
        // Only the local PIN carries the path of DF01.
        const Bytes aodf = cat({withQualifiedPin ? pin("PIN podpisu", "01", 0x81, {"initialized", "local"}, "3f00df01")
                                                 : pin("PIN", "01", 0x03, {"initialized"}),
                                pin("PIN SO", "02", 0x02, {"initialized", "soPin"})});
        // One key in each directory: EFD5 in DF01 and 4B01 in 5015, told apart by their ids 51 and
        // 52.
        const Bytes prkdf = cat({rsaKey("Klucz kwalifikowany", "51", "3f00df01efd5"),
                                 rsaKey("Klucz zwykły", "52", "3f0050154b01")});
        // The paths in 5031 must match the file ids below it: 4401 holds the PINs, 4402 the keys,
        // 4403 the certificates. 4403 starts as 64 zero bytes, so it has room but no record yet.
        const struct {
            std::uint16_t fid;
            Bytes content;
        } files[] = {
            {0x5031, cat({odfRecord("authObjects", "3f0050154401"), odfRecord("privateKeys", "3f0050154402"),
                          odfRecord("certificates", "3f0050154403")})},
            {0x5032, pyEncode("TokenInfo", {{"version", 0}, {"serialNumber", "0102030405"}, {"label", "Karta"}, {"tokenflags", nlohmann::json::array()}})},
            {0x4401, aodf},
            {0x4402, prkdf},
            {0x4403, Bytes(64, 0x00)},
        };
        for (const auto &f : files)
            ASSERT_EQ(card->CreateBinaryFileWithData(f.content.data(), static_cast<std::uint32_t>(f.content.size()),
                                                     f.fid, SC_LIFE_CYCLE_ACTIVATED, 0x0003, &profile, nullptr),
                      SC_OK);

        STokenDesk::Instance().SetBackend(&desk);
        // The name has to equal the one given to token.Bind() below, which is how the token is
        // tied to this record.
        record = AddReaderInfo(STokenDesk::Instance().Readers(), "Model Reader 0");
        record->SetReader(reader);
        // The directory file 2F00 belongs in the master file, while 5015 is still current after
        // the loop. It must exist before view->Refresh(), which finds the application through it.
        ASSERT_EQ(card->SelectMasterFile(nullptr), SC_OK);
        const Bytes dirFile = pyEncode("DIRRecord", {{"aid", "a000000063504b43532d3135"}, {"label", "Aplikacja"},
                                                     {"path", "3f005015"}});
        ASSERT_EQ(card->CreateBinaryFileWithData(dirFile.data(), static_cast<std::uint32_t>(dirFile.size()), 0x2F00,
                                                 SC_LIFE_CYCLE_ACTIVATED, 0x0003, &profile, nullptr),
                  SC_OK);
        view = new SCPkcs15Card(card);
        record->SetCardObject(view, destroyCardView);
        ASSERT_EQ(view->Refresh(), SC_OK);
        ASSERT_EQ(view->GetApplicationCount(), 1);
        application = view->GetHead();
        ASSERT_EQ(application->Refresh(true), SC_OK);
        application->SetStateBits(SC_PKCS15_APP_MODIFIABLE);
        // The token layout of a SetCOS 4.4.1 card: the local user PIN and the system key.
        application->GetSecurityReferences()->SetRef(SC_PD_USER_PIN, userReference);
        application->GetSecurityReferences()->SetRef(SC_PD_SYS_KEY, 0x01);
        application->SetStateBits(SC_PKCS15_APP_OWN_PROFILE);
        // The desk keeps the pointer as well, so that AppDesk can put the application back when
        // the record has none.
        desk.application = application;
        record->AddApplication(application);
        token.Bind("Model Reader 0", 0);
        token.setUser(CKU_USER);
    }
    void TearDown() override
    {
        // The token lets go of its handles and its reader before the records are cleared, since
        // both lead to objects below the record. The backend goes last: it is a member of this
        // fixture and the desk outlives it.
        token.PurgeHandles(false);
        token.Unbind();
        STokenDesk::Instance().Readers().Clear();
        application = nullptr;
        STokenDesk::Instance().SetBackend(nullptr);
    }

    // Returns a handle for each object that matches, giving a new one to objects without. Repeated
    // searches thus return the same handle for the same object.
    std::vector<CK_OBJECT_HANDLE> find(CK_ATTRIBUTE *templ, CK_ULONG count)
    {
        PointerList found(8);
        EXPECT_EQ(token.FindObjects(templ, count, found, true), CKR_OK);
        std::vector<CK_OBJECT_HANDLE> handles;
        for (ListPosition pos = found.GetHeadPosition(); pos;) {
            auto *object = static_cast<CPkcs11Object *>(found.GetNext(pos));
            CK_OBJECT_HANDLE h = 0;
            EXPECT_EQ(token.GetHandle(object, &h), CKR_OK);
            // Zero is the invalid handle in PKCS#11 and means here that the object has none so
            // far.
            if (h == 0) {
                h = nextHandle++;
                EXPECT_EQ(token.AssignHandle(object, h, false), CKR_OK);
            }
            handles.push_back(h);
        }
        return handles;
    }
    // Compares one byte of id. Returns 0 both when nothing matches and when several keys do, so a
    // test cannot pick one of two by accident.
    CK_OBJECT_HANDLE keyWithId(const char *id)
    {
        CK_OBJECT_CLASS keyClass = CKO_PRIVATE_KEY;
        CK_ATTRIBUTE templ[] = {{CKA_CLASS, &keyClass, sizeof keyClass}, {CKA_ID, const_cast<char *>(id), 1}};
        const auto handles = find(templ, 2);
        return handles.size() == 1 ? handles[0] : 0;
    }
    std::vector<CK_OBJECT_HANDLE> certificates()
    {
        CK_OBJECT_CLASS certClass = CKO_CERTIFICATE;
        CK_ATTRIBUTE templ[] = {{CKA_CLASS, &certClass, sizeof certClass}};
        return find(templ, 1);
    }
    // The caller chooses the handle, which should not be one that find() has given out. The casts
    // are needed because CK_ATTRIBUTE takes non-const pointers even for input values.
    CK_RV createCertificate(const char *id, const Bytes &der, CK_OBJECT_HANDLE handle)
    {
        CK_OBJECT_CLASS certClass = CKO_CERTIFICATE;
        CK_CERTIFICATE_TYPE x509 = CKC_X_509;
        CK_BBOOL yes = CK_TRUE;
        char label[] = "Certyfikat";
        CK_ATTRIBUTE templ[] = {{CKA_CLASS, &certClass, sizeof certClass},
                                {CKA_CERTIFICATE_TYPE, &x509, sizeof x509},
                                {CKA_TOKEN, &yes, 1},
                                {CKA_LABEL, label, sizeof label - 1},
                                {CKA_ID, const_cast<char *>(id), 1},
                                {CKA_VALUE, const_cast<std::uint8_t *>(der.data()), der.size()}};
        return token.CreateObject(templ, 6, handle);
    }
    bool qualifiedAttribute(CK_OBJECT_HANDLE handle)
    {
        // Starts as false, so a failed read gives false besides the test failure.
        CK_BBOOL value = CK_FALSE;
        CK_ATTRIBUTE templ[] = {{CKA_KALVEX_QUALIFIED_OBJECT, &value, 1}};
        EXPECT_EQ(token.GetAttributeValue(handle, templ, 1), CKR_OK);
        return value == CK_TRUE;
    }
    // Reads the model's file directly and not through card commands, so the hook and access
    // conditions play no part. Asking for more than the file holds returns the whole file.
    Bytes c000Start(std::size_t n) const
    {
        const Bytes content = model->content(kC000);
        return Bytes(content.begin(), content.begin() + static_cast<std::ptrdiff_t>(std::min(n, content.size())));
    }

    // Declared before hooked, which refers to it: members are destroyed in reverse order, so the
    // model goes after the wrapper. It exists before insert(), so a test can prepare it.
    std::unique_ptr<orvalis::test::SetCos441Card> model = newModel();
    SCCard *card = nullptr;
    std::unique_ptr<HookedCard> hooked;
    SCPkcs15Card *view = nullptr;
    SCReaderInfo *record = nullptr;
    SCPkcs15App *application = nullptr;
    AppDesk desk;
    LoggedToken token;
    // The next handle find() gives out: 100, then 101 and so on.
    CK_OBJECT_HANDLE nextHandle = 100;
};

}  // namespace setcostoken
