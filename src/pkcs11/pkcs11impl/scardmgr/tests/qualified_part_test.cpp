// The qualified part of a token on a SetCOS 4.4.1 card model: the PKCS#15
// records are written by the independent Python encoder, the card files by
// the SetCOS driver; the token is the PKCS#11 side that consults it.

#include "libsmartcard/tests/cardmodel/cosmopolic_card.h"
#include "libsmartcard/tests/cosmopolic_card_support.h"
#include "setcos_token_fixture.h"
#include "src/pkcs11/pkcs11impl/scardmgr/qualified_part.h"
#include "src/pkcs11/pkcs11impl/scardmgr/template_token.h"
#include "template_card_fixture.h"

namespace {

using namespace setcostoken;
using QualifiedSetCos = SetCosToken;

// C000: read always, update by the user PIN (and, for the second row, always).
constexpr std::uint32_t kUpdateByUser = 0x0021;
constexpr std::uint32_t kUpdateByUserOrAnyone = 0x0023;
constexpr std::uint32_t kReadOnly = 0x0011;

}  // namespace

TEST_F(QualifiedSetCos, RecognisesTheQualifiedPinKeyAndAccess)
{
    insert(kUpdateByUserOrAnyone);
    ASNobject *qualifiedPin = nullptr;
    ASSERT_EQ(FindQualifiedPin(*application, &qualifiedPin), SC_OK);
    EXPECT_TRUE(IsQualifiedPin(*application, qualifiedPin));

    const CK_OBJECT_HANDLE qualifiedKey = keyWithId("Q");
    const CK_OBJECT_HANDLE ordinaryKey = keyWithId("R");
    ASSERT_NE(qualifiedKey, 0u);
    ASSERT_NE(ordinaryKey, 0u);
    EXPECT_TRUE(qualifiedAttribute(qualifiedKey));
    EXPECT_FALSE(qualifiedAttribute(ordinaryKey));

    // The rules of C000 name the user PIN (U) and those of DF01 nothing of ours.
    const ScStatus flags = GetQualifiedAccessFlags(*application);
    ASSERT_GE(flags, 0);
    EXPECT_EQ(flags & (QUALIFIED_UPDATE_BY_PIN | QUALIFIED_NO_CERTIFICATE_FILE), QUALIFIED_UPDATE_BY_PIN);
    EXPECT_EQ(HasQualifiedCertificateData(*card), 0);
}

// The certificate of the qualified key goes into C000 once; a second one
// with the same identifier is an ordinary certificate.
TEST_F(QualifiedSetCos, CertificateOfTheQualifiedKeyIsWrittenIntoC000)
{
    insert(kUpdateByUserOrAnyone);
    const Bytes first = selfSignedCertificate("Kwalifikowany");
    ASSERT_EQ(createCertificate("Q", first, 500), CKR_OK);
    EXPECT_EQ(c000Start(first.size()), first);
    EXPECT_EQ(HasQualifiedCertificateData(*card), 1);
    EXPECT_TRUE(qualifiedAttribute(500));
    Bytes value(4096);
    CK_ATTRIBUTE read[] = {{CKA_VALUE, value.data(), value.size()}};
    ASSERT_EQ(token.GetAttributeValue(500, read, 1), CKR_OK);
    EXPECT_EQ(Bytes(value.begin(), value.begin() + static_cast<std::ptrdiff_t>(read[0].ulValueLen)), first);

    const Bytes second = selfSignedCertificate("Zwykły");
    ASSERT_EQ(createCertificate("Q", second, 501), CKR_OK);
    EXPECT_EQ(c000Start(first.size()), first);
    EXPECT_FALSE(qualifiedAttribute(501));

    // A search for qualified objects keeps the key and the certificate in C000.
    CK_BBOOL yes = CK_TRUE;
    CK_ATTRIBUTE onlyQualified[] = {{CKA_KALVEX_QUALIFIED_OBJECT, &yes, 1}};
    const auto handles = find(onlyQualified, 1);
    ASSERT_EQ(handles.size(), 2u);
    EXPECT_EQ(handles[0], keyWithId("Q"));
    EXPECT_EQ(handles[1], 500u);
    CK_ULONG word = 0;
    ASSERT_EQ(GetQualifiedPartCharacteristics(*application, &word, QualifiedReport::WithPinOnly), CKR_OK);
    EXPECT_EQ(word & (CKF_KALVEX_QUAL_USERCERT_INITIATED | CKF_KALVEX_QUAL_USERCERT_VISIBLE |
                      CKF_KALVEX_QUAL_USERPRVKEY_VISIBLE | CKF_KALVEX_QUAL_SIGGDIR_VISIBLE),
              CKF_KALVEX_QUAL_USERCERT_INITIATED | CKF_KALVEX_QUAL_USERCERT_VISIBLE |
                  CKF_KALVEX_QUAL_USERPRVKEY_VISIBLE | CKF_KALVEX_QUAL_SIGGDIR_VISIBLE);
}

TEST_F(QualifiedSetCos, CreationRefusedOrOrdinaryByTheStateOfC000)
{
    const Bytes der = selfSignedCertificate("Nowy");
    const struct {
        const char *name;
        std::uint32_t access;
        Bytes content;
        CK_RV expected;
        bool intoC000;
    } rows[] = {
        // Data in C000 that no certificate record names: written once only.
        {"C000 holds data", kUpdateByUserOrAnyone, Bytes(40, 0x30), CKR_TOKEN_WRITE_PROTECTED, false},
        // Bytes of FF are an empty file.
        {"C000 of FF bytes", kUpdateByUserOrAnyone, Bytes(2048, 0xFF), CKR_OK, true},
        // Without the user PIN in the update rule the certificate is an ordinary one.
        {"C000 read-only", kReadOnly, {}, CKR_OK, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        TearDown();
        model = newModel();
        insert(row.access, row.content);
        const Bytes before = model->content(kC000);
        EXPECT_EQ(createCertificate("Q", der, 600), row.expected);
        if (row.intoC000)
            EXPECT_EQ(c000Start(der.size()), der);
        else
            EXPECT_EQ(model->content(kC000), before);
        EXPECT_EQ(certificates().size(), row.expected == CKR_OK ? 1u : 0u);
    }
}

TEST_F(QualifiedSetCos, DeletionAndChangesGuarded)
{
    const Bytes der = selfSignedCertificate("Kwalifikowany");
    insert(kUpdateByUserOrAnyone);
    ASSERT_EQ(createCertificate("Q", der, 700), CKR_OK);
    const CK_OBJECT_HANDLE key = keyWithId("Q");
    char label[] = "Nowa";
    CK_ATTRIBUTE relabel[] = {{CKA_LABEL, label, 4}};
    EXPECT_EQ(token.DestroyObject(key), CKR_TOKEN_WRITE_PROTECTED);
    EXPECT_EQ(token.SetAttributeValue(key, relabel, 1), CKR_TOKEN_WRITE_PROTECTED);
    // The certificate may change and go: C000 is erased, the record removed.
    EXPECT_EQ(token.SetAttributeValue(700, relabel, 1), CKR_OK);
    EXPECT_EQ(token.DestroyObject(700), CKR_OK);
    EXPECT_EQ(c000Start(der.size()), Bytes(der.size(), 0x00));
    EXPECT_TRUE(model->hasFile(kC000));
    EXPECT_TRUE(certificates().empty());
    // The ordinary key is deleted the ordinary way.
    EXPECT_EQ(token.DestroyObject(keyWithId("R")), CKR_OK);
}

TEST_F(QualifiedSetCos, CertificateWithoutAccessCannotBeDeleted)
{
    // The record of a qualified certificate over a C000 whose rules name no PIN of ours.
    const Bytes der = selfSignedCertificate("Kwalifikowany");
    insert(kReadOnly, der);
    SCPkcs15ObjectAttributeList templ;
    ASSERT_NE(templ.AddInt(SC_PKCS15_ATTR_CLASS, SC_PKCS15_CLASS_X509_CERTIFICATE), nullptr);
    static const std::uint16_t path[] = {0x3F00, 0xDF01, 0xC000};
    ASNobject *record = nullptr;
    ASSERT_EQ(application->CreateCertificateObjectAt(&templ, path, 3, &record), SC_OK);
    EXPECT_EQ(ClassifyQualifiedObject(*application, record), QUALIFIED_CERTIFICATE);
    const auto handles = certificates();
    ASSERT_EQ(handles.size(), 1u);
    EXPECT_EQ(token.DestroyObject(handles[0]), CKR_TOKEN_WRITE_PROTECTED);
    EXPECT_EQ(c000Start(der.size()), der);
}

TEST_F(QualifiedSetCos, CharacteristicsWordByMode)
{
    insert(kUpdateByUser, {}, false);
    CK_ULONG word = 0xFFFF;
    // No qualified PIN: nothing reported unless asked for always.
    ASSERT_EQ(GetQualifiedPartCharacteristics(*application, &word, QualifiedReport::WithPinOnly), CKR_OK);
    EXPECT_EQ(word, CKF_KALVEX_QUAL_PART_ABSENT);
    ASSERT_EQ(GetQualifiedPartCharacteristics(*application, &word, QualifiedReport::Always), CKR_OK);
    EXPECT_EQ(word, CKF_KALVEX_QUAL_SIGGDIR_PRESENT | CKF_KALVEX_QUAL_SIGGDIR_ACTIVATED |
                        CKF_KALVEX_QUAL_USERPRVKEY_PRESENT | CKF_KALVEX_QUAL_USERPRVKEY_ACTIVATED |
                        CKF_KALVEX_QUAL_USERPRVKEY_VISIBLE | CKF_KALVEX_QUAL_USERCERT_PRESENT |
                        CKF_KALVEX_QUAL_USERCERT_ACTIVATED | CKF_KALVEX_QUAL_ROOTPUBKEY_PRESENT |
                        CKF_KALVEX_QUAL_ROOTPUBKEY_INITIATED | CKF_KALVEX_QUAL_ROOTPUBKEY_ACTIVATED);
}

namespace {

// A CosmopolIC token made from a template section, its PINs labelled.
class QualifiedCosmopolic : public inittest::TemplateFixture {
protected:
    QualifiedCosmopolic() : model(cosmotest::kAtrRow0, SCSIM_PROTOCOL_T0) {}
    void SetUp() override
    {
        model.setInterceptor([this](const orvalis::test::CardApdu &apdu) -> std::optional<orvalis::test::CardReply> {
            if (apdu.ins != 0x84) return std::nullopt;
            orvalis::test::CardReply reply;
            for (std::size_t i = 0; i < (apdu.le ? apdu.le : 256); ++i) reply.data.push_back(next += 37);
            return reply;
        });
        insert(model);
    }
    SCPkcs15App *token(const std::string &userLabel, const std::string &soLabel)
    {
        CfgSectionList &profile = load("SoPin = 87654321\nUserPin = 123456\n[Podpis]\nUserPinLabel = " + userLabel +
                                       "\nSoPinLabel = " + soLabel + "\n");
        EXPECT_EQ(AddTokenFromProfile(record, 0, profile, nullptr, 0), CKR_OK);
        view = std::make_unique<SCPkcs15Card>(card);
        EXPECT_EQ(view->Refresh(), SC_OK);
        SCPkcs15App *application = view->GetHead();
        if (application) {
            EXPECT_EQ(application->Refresh(true), SC_OK);
        }
        return application;
    }

    orvalis::test::CosmopolicCard model;
    std::uint8_t next = 0;
    std::unique_ptr<SCPkcs15Card> view;
};

}  // namespace

// The user PIN labelled as the qualified one is the qualified PIN, whatever
// the letter case; the SO PIN of that label is not. With the PIN alone the
// qualified part is the empty one.
TEST_F(QualifiedCosmopolic, QualifiedPinByLabel)
{
    SCPkcs15App *application = token("PIN KWALIFIKOWANY", "pin kwalifikowany");
    ASSERT_NE(application, nullptr);
    ASNobject *user = nullptr, *so = nullptr;
    ASSERT_EQ(application->GetAuthObjectInfo(SC_PKCS15_USER_PIN, &user), SC_OK);
    ASSERT_EQ(application->GetAuthObjectInfo(SC_PKCS15_SO_PIN, &so), SC_OK);
    EXPECT_TRUE(IsQualifiedPin(*application, user));
    EXPECT_FALSE(IsQualifiedPin(*application, so));
    ASNobject *found = nullptr;
    ASSERT_EQ(FindQualifiedPin(*application, &found), SC_OK);
    EXPECT_EQ(found, user);
    CK_FLAGS word = 0;
    ASSERT_EQ(GetQualifiedPartCharacteristics(*application, &word, QualifiedReport::WithPinOnly), CKR_OK);
    EXPECT_EQ(word, CKF_KALVEX_QUAL_PART_EMPTY);
    // A deletion check on a CosmopolIC card is the ordinary one.
    EXPECT_EQ(CheckQualifiedDelete(*application, user), CKR_QUALIFIED_NOT_CONCERNED);
}

TEST_F(QualifiedCosmopolic, OrdinaryLabelsNoQualifiedPart)
{
    SCPkcs15App *application = token("PIN", "PIN administratora");
    ASSERT_NE(application, nullptr);
    ASNobject *found = nullptr;
    EXPECT_EQ(FindQualifiedPin(*application, &found), SC_E_PKCS15_PIN_NOT_FOUND);
    CK_FLAGS word = 0xFFFF;
    ASSERT_EQ(GetQualifiedPartCharacteristics(*application, &word, QualifiedReport::Always), CKR_OK);
    EXPECT_EQ(word, CKF_KALVEX_QUAL_PART_ABSENT);
}
