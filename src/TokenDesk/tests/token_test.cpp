// The reader and token nodes over softhsm2: the tree the module item builds,
// the five object lists with their links and counts, login and logout, the
// refresh, deletion, and the CSP data object created, rebuilt and written
// back (its value read by openssl asn1parse).

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "libutils/src/memfile.h"
#include "libx509/subpubkeyinfo.h"
#include "src/TokenDesk/nodeui.h"
#include "src/TokenDesk/p11device.h"
#include "src/TokenDesk/slot.h"
#include "src/TokenDesk/token.h"
#include "testsupport/run_command.h"
#include "testsupport/softhsm.h"
#include "testsupport/tempdir.h"

#include "token_lookup.h"

namespace {

using orvalis::test::runChecked;
using tokendesk::E_P11D_OK;
using tokendesk::MessageIcon;
using tokendesk::P11Device;

// The PIN that fill() and the label test hand to initToken, and that pkcs11-tool and login() then
// use, so all of them must agree on it.
const std::string kPin = "1234";
// Used for one attempt that has to be refused because the user is already logged in, so no token
// is set up with it here.
const std::string kSoPin = "5678";

// Points into the string itself, so the string must outlive the pointer; the length is passed
// separately with size().
const std::uint8_t *bytes(const std::string &text) { return reinterpret_cast<const std::uint8_t *>(text.data()); }

// Records the messages the nodes show.
struct RecordingUi : tokendesk::NodeUi {
    struct Message {
        MessageIcon icon;
        QString title, text;
    };
    std::vector<Message> messages;
    // One up for each wait cursor switched on and one down for each switched off, so an operation
    // that pairs its calls leaves 0.
    int cursorDepth = 0;
    bool dialogOpen = false;
    void ShowMessage(MessageIcon icon, const CString &title, const CString &text) override {
        messages.push_back({icon, title, text});
    }
    void SetWaitCursor(bool wait) override { cursorDepth += wait ? 1 : -1; }
    void OpenWaitDialog() override { dialogOpen = true; }
    // Counts up and is not reset, so a test takes the value before an operation and compares it
    // afterwards.
    int waitTexts = 0;
    void SetWaitText(const CString &) override { ++waitTexts; }
    void CloseWaitDialog() override { dialogOpen = false; }
};

// Keys and certificates made once by openssl; tokens filled with them on demand.
struct Material {
    // Declared first and so destroyed last: hsm, which works inside this directory, is gone before
    // the directory is.
    orvalis::test::TempDir dir;
    // Empty when softhsm2 can be used. Otherwise it holds the reason that SetUp gives for
    // skipping; hsm then stays null and no key is made, so fill() must not be called.
    std::string why;
    std::unique_ptr<orvalis::test::SoftHsm> hsm;
    std::string path(const std::string &name) { return dir.file(name).string(); }
    Material() {
        why = orvalis::test::SoftHsm::unavailable();
        if (!why.empty()) return;
        hsm = std::make_unique<orvalis::test::SoftHsm>(dir.path());
        runChecked({"openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out", path("rsa.pem")});
        runChecked({"openssl", "genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out", path("ec.pem")});
        // Each key is written a second time as unencrypted PKCS#8 for importKey, and gets a
        // self-signed DER certificate whose common name is the key's name.
        for (const std::string key : {"rsa", "ec"}) {
            runChecked({"openssl", "pkcs8", "-topk8", "-nocrypt", "-in", path(key + ".pem"), "-out", path(key + ".p8")});
            runChecked({"openssl", "req", "-x509", "-new", "-key", path(key + ".pem"), "-subj", "/CN=" + key, "-days",
                        "30", "-sha256", "-outform", "DER", "-out", path(key + ".der")});
        }
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // pkcs11-tool reads it.
        std::ofstream(path("data.bin")) << "dane aplikacji";
    }
    // A token with an RSA and an EC key pair, their certificates, a public
    // data object and an AES key.
    void fill(const std::string &label) {
        // The tests count on what follows: 2 certificates, 2 public keys, 2 private keys, 1 data
        // object and 1 AES key make 8 objects.
        hsm->initToken(label, kPin);
        // The id "01" is given to the RSA key pair and to its certificate, "02" to both on the EC
        // side. That shared id relates them on the token, and it comes back as byte 0x01 or 0x02
        // in the CSP record.
        hsm->importKey(label, kPin, path("rsa.p8"), "01", "rsa");
        hsm->importKey(label, kPin, path("ec.p8"), "02", "ec");
        hsm->writeCertificate(label, kPin, path("rsa.der"), "01", "rsa");
        hsm->writeCertificate(label, kPin, path("ec.der"), "02", "ec");
        tool(label, {"--write-object", path("data.bin"), "--type", "data", "--label", "dane", "--application-label",
                     "test"});
        tool(label, {"--keygen", "--key-type", "AES:16", "--label", "aes"});
    }
    // Takes the arguments by value because it puts the module, token and login options in front of
    // them; runChecked then runs the whole line.
    void tool(const std::string &label, std::vector<std::string> args) {
        args.insert(args.begin(), {"pkcs11-tool", "--module", orvalis::test::kSoftHsmModule, "--token-label", label,
                                   "--login", "--pin", kPin});
        runChecked(args);
    }
};

Material &material() {
    // Built at the first call and kept until the program ends, so the slow key generation happens
    // once for all tests of the process.
    static Material made;
    return made;
}

QString RowValue(ObjectProperties &node, const char *caption) {
    ObjectProperties *row = node.FindChild(QString::fromUtf8(caption));
    // The marker for a missing row differs from an empty value and from the "<brak>" that the tree
    // itself shows, so a failed comparison tells which case it was.
    return row != nullptr ? row->GetValue() : QStringLiteral("<no row>");
}

class TokenTree : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip here keeps the test body from running, while TearDown still runs; it copes
        // because it just resets the two global settings.
        if (!material().why.empty()) GTEST_SKIP() << material().why;
        tokendesk::SetNodeUi(&ui);
    }
    void TearDown() override {
        // The global pointer refers to this fixture's ui member, so it has to be cleared before
        // the fixture is destroyed.
        tokendesk::SetNodeUi(nullptr);
        // The CSP name is global as well; without this reset the name set by one test would carry
        // over into the next.
        tokendesk::SetConfiguredCspName(QString());
    }
    // The tree over softhsm2 and the token labelled `label` in it.
    Token *load(const std::string &label) {
        // Held in a named variable so that the pointer from c_str() stays valid through
        // LoadModule.
        const std::u16string path = QString(orvalis::test::kSoftHsmModule).toStdU16String();
        // EXPECT and ADD_FAILURE are used because the ASSERT macros return without a value, which
        // a function returning Token* cannot do. Callers therefore check the result for null.
        EXPECT_EQ(module.LoadModule(device, path.c_str(), nullptr, 0), E_P11D_OK);
        // By the time loading returns, the wait window must be closed and the cursor calls
        // balanced.
        EXPECT_FALSE(ui.dialogOpen);
        EXPECT_EQ(ui.cursorDepth, 0);
        Token *token = FindTokenLabeled(module, QString::fromStdString(label));
        if (token == nullptr) ADD_FAILURE() << "no token " << label;
        return token;
    }
    CK_RV login(Token &token) { return token.Login(bytes(kPin), kPin.size(), CKU_USER); }
    // Asks the device instead of the node lists, so a test can tell an object destroyed on the
    // token from a node merely dropped from the tree. A class other than these three gives an
    // empty list, and so does a search that fails, since the result codes are not looked at.
    std::vector<CK_OBJECT_HANDLE> onCard(Token &token, CK_OBJECT_CLASS objectClass) {
        std::vector<CK_OBJECT_HANDLE> found;
        if (objectClass == CKO_CERTIFICATE) device.FindCertificates(token.GetSlotIndex(), found);
        if (objectClass == CKO_PRIVATE_KEY) device.FindPrivateKeys(token.GetSlotIndex(), found);
        if (objectClass == CKO_DATA) device.FindDataObjects(token.GetSlotIndex(), found);
        return found;
    }
    CertificateObj *certificateLabelled(Token &token, const char *label) {
        // GetNext returns the element at pos and moves pos on, so the loop has no step of its own
        // and ends when pos runs out. The first match wins.
        for (ListPosition pos = token.certificates.GetHeadPosition(); pos;)
            if (CertificateObj *node = token.certificates.GetNext(pos); node->GetLabel() == label) return node;
        return nullptr;
    }

    // Members are destroyed in reverse order: the tree goes first, then the device it was loaded
    // from, and last the recorder of messages.
    RecordingUi ui;
    P11Device device;
    ModuleItem module;
};

TEST_F(TokenTree, TreeAndTokenRowsAfterLoading) {
    // The static initialiser fills the token once per process, so repeating the test in the same
    // run does not initialise a second token with this label. The comma expression supplies the
    // true.
    static bool filled = (material().fill("tree"), true);
    ASSERT_TRUE(filled);
    Token *token = load("tree");
    ASSERT_NE(token, nullptr);
    Slot *slot = token->slot;
    ASSERT_NE(slot, nullptr);
    EXPECT_TRUE(slot->tokenPresent);
    EXPECT_EQ(slot->GetKind(), kKindSlot);
    EXPECT_TRUE(slot->properties.GetCaption().startsWith(QString::fromUtf8("Czytnik: ")));
    EXPECT_EQ(token->GetKind(), kKindToken);
    EXPECT_TRUE(token->IsInitialized());
    EXPECT_FALSE(token->IsUnrecognized());
    EXPECT_EQ(token->GetImageIndex(), 1);
    EXPECT_FALSE(token->IsLoggedIn());

    // Rows of a token that nobody logged in to: only the public objects.
    EXPECT_EQ(token->properties.GetCaption(), QStringLiteral("Token: tree").leftJustified(7 + 32));
    EXPECT_EQ(RowValue(token->properties, "Stan"), QStringLiteral("niezalogowany"));
    // The manufacturer is a fixed field padded with blanks, hence the trim before comparing.
    EXPECT_EQ(RowValue(token->properties, "Producent").trimmed(), QStringLiteral("SoftHSM project"));
    // The serial number has 16 characters and is shown as four groups of four.
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{4} [0-9a-f]{4} [0-9a-f]{4} [0-9a-f]{4}$")
                    .match(RowValue(token->properties, "Numer seryjny"))
                    .hasMatch())
        << RowValue(token->properties, "Numer seryjny").toStdString();
    EXPECT_EQ(token->certificates.GetCount(), 2);
    EXPECT_EQ(token->publicKeys.GetCount(), 2);
    // Private keys are hidden until a login; the same token shows two of them in the login test.
    EXPECT_EQ(token->privateKeys.GetCount(), 0);
    EXPECT_EQ(token->dataObjects.GetCount(), 1);
    // softhsm2 tells no object sizes: counts only.
    EXPECT_EQ(RowValue(token->properties, "Obiekty"),
              QString::fromUtf8("6 obiektów (zaloguj się, by uzyskać pełną liczbę obiektów)"));

    // Lookups over the tree.
    EXPECT_EQ(module.FindTokenBySlotId(token->GetSlotIndex()), token);
    // A slot id that no reader has gives null.
    EXPECT_EQ(module.FindTokenBySlotId(9999), nullptr);
    EXPECT_EQ(module.HasSlots(1), 1);
    // The label is compared without regard to case but as a whole: "TREE" finds "tree", while the
    // beginning "tre" does not.
    EXPECT_EQ(slot->HasTokenLabeled(QStringLiteral("TREE")), 1);
    EXPECT_EQ(slot->HasTokenLabeled(QStringLiteral("tre")), 0);
    EXPECT_EQ(slot->HasRecognizedToken(), 1);
    CertificateObj *rsa = certificateLabelled(*token, "rsa");
    ASSERT_NE(rsa, nullptr);
    EXPECT_EQ(module.FindTokenByObjectHandle(rsa->handle), token);
    EXPECT_EQ(token->FindObject(rsa->handle), rsa);
    // 0 is the invalid handle of PKCS#11; like any handle without a node, it gives null.
    EXPECT_EQ(token->FindObject(0), nullptr);
    EXPECT_EQ(token->FindObject(0x7FFFFFF0), nullptr);
    // The public key of each certificate is linked both ways.
    ASSERT_NE(rsa->publicKey, nullptr);
    EXPECT_EQ(rsa->publicKey->certificates, std::vector<CertificateObj *>{rsa});

    // Nothing changed: the refresh reads nothing.
    EXPECT_EQ(slot->RefreshTokens(), 0);
    EXPECT_TRUE(slot->tokenPresent);
    EXPECT_TRUE(ui.messages.empty());
}

// softhsm2 sets its clock (utcTime) in every token information it answers;
// its free slot's uninitialised token holds no session, so each refresh
// compares that information: a clock that moved alone reads nothing again.
TEST_F(TokenTree, ClockOfTheTokenAloneIsNoChange) {
    static bool filled = (material().fill("clock"), true);
    ASSERT_TRUE(filled);
    ASSERT_NE(load("clock"), nullptr);
    Token *free = nullptr;
    // The outer loop stops once a token is found, while the inner one runs through its slot to the
    // end. The token wanted is present but not initialised.
    for (ListPosition pos = module.readers.GetHeadPosition(); pos && free == nullptr;) {
        Slot *slot = module.readers.GetNext(pos);
        for (ListPosition at = slot->tokens.GetHeadPosition(); at;)
            if (Token *token = slot->tokens.GetNext(at); token->IsPresent() && !token->IsInitialized()) free = token;
    }
    ASSERT_NE(free, nullptr);
    // Without a session the refresh has just the token information to go by, and that is the
    // comparison under test.
    ASSERT_EQ(device.GetSessionState(free->GetSlotIndex()), 0);
    // utcTime is a fixed field without a terminating zero, so its length is given explicitly.
    const std::string before(reinterpret_cast<const char *>(free->tokenInfo.utcTime), sizeof free->tokenInfo.utcTime);
    // The token's clock counts whole seconds, so 1.1 seconds are sure to change its digits.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    CK_TOKEN_INFO now{};
    ASSERT_EQ(device.GetTokenInfo(free->GetSlotIndex(), &now), E_P11D_OK);
    // Makes sure the clock really moved; with equal times the refresh below would prove nothing.
    ASSERT_NE(std::string(reinterpret_cast<const char *>(now.utcTime), sizeof now.utcTime), before);
    // Loading may already have set wait texts, so the refresh is measured against the count at
    // this point.
    const int waitTexts = ui.waitTexts;
    EXPECT_EQ(free->slot->RefreshTokens(), 0);
    EXPECT_EQ(ui.waitTexts, waitTexts) << "no wait window";
}

TEST_F(TokenTree, LoginLinksCountsAndLogout) {
    static bool filled = (material().fill("login"), true);
    ASSERT_TRUE(filled);
    Token *token = load("login");
    ASSERT_NE(token, nullptr);
    ASSERT_EQ(login(*token), CKR_OK);
    // 1 is CKU_USER. After the logout below, GetLoggedInUserType gives -1, because 0 is already
    // taken by CKU_SO.
    EXPECT_TRUE(token->IsLoggedIn(1));
    EXPECT_EQ(token->GetLoggedInUserType(), 1);
    // Logging in again as the same user counts as success, while a different user type is refused
    // as long as the first is logged in.
    EXPECT_EQ(login(*token), CKR_OK);
    EXPECT_EQ(token->Login(bytes(kSoPin), kSoPin.size(), CKU_SO), CKR_USER_ANOTHER_ALREADY_LOGGED_IN);

    EXPECT_EQ(token->privateKeys.GetCount(), 2);
    EXPECT_EQ(token->secretKeys.GetCount(), 1);
    // 2 certificates, 2 private keys, 2 public keys, 1 secret key and 1 data object. The 6 shown
    // before a login were these without the private keys.
    EXPECT_EQ(token->CountObjects(kCountAllObjects), 8u);
    EXPECT_EQ(token->CountObjects(kKindCertificate), 2u);
    EXPECT_EQ(token->CountObjects(0x1234), 0u);
    // The argument is a PKCS#11 key type: 0 is RSA, 3 is EC and 1 is DSA, which this token does
    // not have.
    EXPECT_EQ(token->CountCertificates(0), 1u);
    EXPECT_EQ(token->CountCertificates(3), 1u);
    EXPECT_EQ(token->CountCertificates(1), 0u);
    EXPECT_EQ(token->CountPrivateKeys(CKK_EC), 1u);
    // -1 stands for every key type, so the RSA and the EC pair both count.
    EXPECT_EQ(token->CountCertificatesWithPrivateKey(-1), 2u);
    EXPECT_EQ(token->CountPrivateKeysWithCertificates(-1), 2u);

    // Each certificate must form a closed triangle with its two keys. All links are checked in
    // both directions, because deletion follows them to find what belongs together.
    for (ListPosition pos = token->certificates.GetHeadPosition(); pos;) {
        CertificateObj *certificate = token->certificates.GetNext(pos);
        SCOPED_TRACE(certificate->GetLabel().toStdString());
        ASSERT_NE(certificate->privateKey, nullptr);
        ASSERT_NE(certificate->publicKey, nullptr);
        EXPECT_EQ(certificate->privateKey->pairedPublicKey, certificate->publicKey);
        EXPECT_EQ(certificate->publicKey->pairedPrivateKey, certificate->privateKey);
        EXPECT_EQ(certificate->privateKey->certificates, std::vector<CertificateObj *>{certificate});
        EXPECT_EQ(token->FindPrivateKeyForCertificate(*certificate), certificate->privateKey);
        CK_ULONG idLength = 0;
        const std::uint8_t *id = certificate->privateKey->GetId(&idLength);
        EXPECT_EQ(token->FindPrivateKeyById(id, idLength), certificate->privateKey);
        std::uint8_t hash[20];
        ASSERT_TRUE(certificate->ComputeHash(hash));
        EXPECT_EQ(token->FindCertificateByHash(hash, 20, nullptr), certificate);
        // Three bytes are too short to identify a certificate, even though they are the beginning
        // of the right hash.
        EXPECT_EQ(token->FindCertificateByHash(hash, 3, nullptr), nullptr);
        std::vector<std::uint8_t> longer(hash, hash + 20);
        // Bytes past the twentieth are ignored: with five bytes of 0xEE appended, the same
        // certificate is still found.
        longer.resize(25, 0xEE);
        EXPECT_EQ(token->FindCertificateByHash(longer.data(), longer.size(), nullptr), certificate);
        // With the certificate itself as third argument nothing is found, since no other
        // certificate here has this hash.
        EXPECT_EQ(token->FindCertificateByHash(hash, 20, certificate), nullptr);
    }

    EXPECT_EQ(RowValue(token->properties, "Stan"), QStringLiteral("zalogowany"));
    ObjectProperties *objects = token->properties.FindChild(QStringLiteral("Obiekty"));
    ASSERT_NE(objects, nullptr);
    EXPECT_EQ(objects->GetValue(), QString::fromUtf8("8 obiektów"));
    EXPECT_EQ(RowValue(*objects, "Certyfikaty"), QStringLiteral("2 (2 z kluczami)"));
    EXPECT_EQ(RowValue(*objects, "Klucze prywatne"), QStringLiteral("2 (2 z certyfikatami)"));
    EXPECT_EQ(RowValue(*objects, "Klucze publiczne"), QStringLiteral("2"));
    ObjectProperties *certificates = objects->FindChild(QStringLiteral("Certyfikaty"));
    ASSERT_NE(certificates, nullptr);
    EXPECT_EQ(RowValue(*certificates, "Kluczy RSA"), QStringLiteral("1"));
    EXPECT_EQ(RowValue(*certificates, "Kluczy EC"), QStringLiteral("1"));
    // A key type with no certificates gets no row at all, not a row showing 0.
    EXPECT_EQ(certificates->FindChild(QStringLiteral("Kluczy DSA")), nullptr);
    EXPECT_NE(objects->FindChild(QStringLiteral("Klucze symetryczne")), nullptr);

    // A logout behind the node's back: the refresh notices and reads again.
    ASSERT_EQ(device.Logout(token->GetSlotIndex()), E_P11D_OK);
    // 1 tells that something changed, where an unchanged token gives 0. The logout went straight
    // to the device, so the node could learn of it just by asking.
    EXPECT_EQ(token->slot->RefreshTokens(), 1);
    EXPECT_FALSE(token->IsLoggedIn());
    EXPECT_EQ(token->privateKeys.GetCount(), 0);

    ASSERT_EQ(login(*token), CKR_OK);
    EXPECT_EQ(token->Logout(), CKR_OK);
    EXPECT_EQ(token->GetLoggedInUserType(), -1);
    EXPECT_EQ(token->privateKeys.GetCount(), 0);
    // A logout with nobody logged in is a success, not an error.
    EXPECT_EQ(token->Logout(), CKR_OK);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(TokenTree, DeletesObjectsWithTheirKeys) {
    static bool filled = (material().fill("del"), true);
    ASSERT_TRUE(filled);
    Token *token = load("del");
    ASSERT_NE(token, nullptr);
    ASSERT_EQ(login(*token), CKR_OK);
    CertificateObj *rsa = certificateLabelled(*token, "rsa");
    CertificateObj *ec = certificateLabelled(*token, "ec");
    ASSERT_TRUE(rsa != nullptr && ec != nullptr);
    // Kept to show below that deleting the RSA objects leaves this very node in place and does not
    // build it anew.
    PrvKey *ecKey = ec->privateKey;

    // A destroy the module refuses changes nothing and is reported.
    const CK_OBJECT_HANDLE handle = ec->handle;
    // A handle the token does not know makes the destroy call fail while the node itself is
    // intact.
    ec->handle = 0x7FFFFFF0;
    EXPECT_EQ(token->DeleteCertificate(ec, true), 0);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].title, QStringLiteral("Usuwanie certyfikatu"));
    EXPECT_EQ(ui.messages[0].icon, MessageIcon::Error);
    EXPECT_EQ(token->certificates.GetCount(), 2);
    // The real handle must be back before the deletions below, which need it to reach the object
    // on the token.
    ec->handle = handle;

    // With true the keys go along with the certificate: one certificate, one private key and one
    // public key remain, all of them EC.
    EXPECT_EQ(token->DeleteCertificate(rsa, true), 1);
    EXPECT_EQ(ui.cursorDepth, 0);
    EXPECT_EQ(token->certificates.GetCount(), 1);
    EXPECT_EQ(token->privateKeys.GetCount(), 1);
    EXPECT_EQ(token->publicKeys.GetCount(), 1);
    EXPECT_EQ(onCard(*token, CKO_CERTIFICATE).size(), 1u);
    EXPECT_EQ(onCard(*token, CKO_PRIVATE_KEY).size(), 1u);
    EXPECT_EQ(ec->privateKey, ecKey);
    EXPECT_EQ(ecKey->certificates, std::vector<CertificateObj *>{ec});

    // The private key with everything related to it.
    EXPECT_EQ(token->DeletePrivateKey(ecKey, true), 1);
    // Of the 8 objects, 3 went with the RSA certificate and 3 with the EC key, which leaves the
    // data object and the AES key.
    EXPECT_EQ(token->CountObjects(kCountAllObjects), 2u);
    EXPECT_EQ(onCard(*token, CKO_CERTIFICATE).size(), 0u);

    EXPECT_EQ(token->DeleteAllObjects(), 1);
    EXPECT_EQ(token->CountObjects(kCountAllObjects), 0u);
    EXPECT_EQ(onCard(*token, CKO_DATA).size(), 0u);
    EXPECT_EQ(RowValue(token->properties, "Obiekty"), QStringLiteral("<brak>"));
    // Still the single message of the refused destroy: none of the successful deletions reported
    // anything.
    EXPECT_EQ(ui.messages.size(), 1u);
}

TEST_F(TokenTree, CspDataObjectCreatedRebuiltAndWrittenBack) {
    static bool filled = (material().fill("csp"), true);
    ASSERT_TRUE(filled);
    tokendesk::SetConfiguredCspName(QStringLiteral("Kalvex CSP 2"));
    Token *token = load("csp");
    ASSERT_NE(token, nullptr);
    ASSERT_EQ(login(*token), CKR_OK);
    // softhsm2 is not the card line's module: no assignment from a record.
    EXPECT_EQ(token->ApplyCspDataObject(), 0);
    EXPECT_EQ(token->cspObjectNode, nullptr);

    CertificateObj *rsa = certificateLabelled(*token, "rsa");
    CertificateObj *ec = certificateLabelled(*token, "ec");
    ASSERT_TRUE(rsa != nullptr && ec != nullptr && rsa->privateKey != nullptr && ec->privateKey != nullptr);
    CString rsaName;
    SubPubKeyInfo info;
    ASSERT_TRUE(rsa->GetPublicKeyInfo(info));
    ASSERT_EQ(token->MakeContainerName(info, rsaName), 1);
    // The first part is the token label at its full 32 characters, "csp" and 29 blanks. After the
    // colon comes an identifier of 8-4-4-4-12 uppercase hex digits.
    EXPECT_TRUE(QRegularExpression("^csp {29}:[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")
                    .match(rsaName)
                    .hasMatch())
        << rsaName.toStdString();
    // The certificate and its private key get the same name and key spec, so that both end up in
    // one container of the record.
    rsa->cspContainerName = rsa->privateKey->cspContainerName = rsaName;
    rsa->cspKeySpec = rsa->privateKey->cspKeySpec = kCspKeyExchange;
    ec->privateKey->cspContainerName = QStringLiteral("ec");
    ec->privateKey->cspKeySpec = 0;
    // The container with this name is the one that gets the default flag in the record.
    token->defaultContainerName = rsaName;

    ASSERT_EQ(token->RebuildCspDataObject(true), 1);
    ASSERT_NE(token->cspObjectNode, nullptr);
    EXPECT_EQ(token->cspObjectNode->cspObjectState, 1);
    // Remembered to show further down that a refused update leaves the same object on the token.
    const CK_OBJECT_HANDLE created = token->cspObjectNode->handle;
    ASSERT_EQ(token->cspRecord.GetContainerCount(), 2);
    CSPContainerObj_v11 *first = token->cspRecord.GetContainer(0);
    EXPECT_EQ(first->GetName(), rsaName);
    EXPECT_TRUE(first->IsDefault());
    std::uint8_t hash[20];
    ASSERT_TRUE(rsa->ComputeHash(hash));
    // The id under which the RSA pair was imported, "01", as a single byte.
    EXPECT_EQ(first->GetField(CSPContainerObj_v11::ExchangeKeyId), std::vector<std::uint8_t>{0x01});
    EXPECT_EQ(first->GetField(CSPContainerObj_v11::ExchangeCertHash), std::vector<std::uint8_t>(hash, hash + 20));
    // A key exchange assignment leaves the signature half of the container unset.
    EXPECT_FALSE(first->HasField(CSPContainerObj_v11::SignatureKeyId));
    // Key type 0 fills both halves; a key alone gives no hashes.
    CSPContainerObj_v11 *second = token->cspRecord.GetContainer(1);
    EXPECT_EQ(second->GetName(), QStringLiteral("ec"));
    EXPECT_FALSE(second->IsDefault());
    EXPECT_EQ(second->GetField(CSPContainerObj_v11::SignatureKeyId), std::vector<std::uint8_t>{0x02});
    EXPECT_EQ(second->GetField(CSPContainerObj_v11::ExchangeKeyId), std::vector<std::uint8_t>{0x02});
    EXPECT_FALSE(second->HasField(CSPContainerObj_v11::SignatureCertHash));

    // What the card holds is the record's DER, as openssl reads it.
    const auto value = [&] {
        // Read from the token at each call, so calls before and after a rebuild can be compared.
        std::vector<std::uint8_t> stored;
        EXPECT_EQ(device.GetAttribute(token->GetSlotIndex(), token->cspObjectNode->handle, CKA_VALUE, stored), E_P11D_OK);
        return stored;
    };
    std::vector<std::uint8_t> der;
    ASSERT_TRUE(token->cspRecord.Encode(der));
    EXPECT_EQ(value(), der);
    const auto parsed =
        orvalis::test::runCommand({"openssl", "asn1parse", "-inform", "DER"}, std::string(der.begin(), der.end()));
    ASSERT_TRUE(parsed.ok()) << parsed.err;
    // openssl prints a DER TRUE, the byte 0xFF, as 255.
    for (const char *part : {"cont [ 0 ]", "cont [ 1 ]", "cont [ 2 ]", "cont [ 4 ]", "BOOLEAN           :255"})
        EXPECT_NE(parsed.out.find(part), std::string::npos) << part << "\n" << parsed.out;
    // No container here sets the field with tag 3, and an unset field is left out of the DER
    // instead of being written empty.
    EXPECT_EQ(parsed.out.find("cont [ 3 ]"), std::string::npos) << parsed.out;

    // Taking the new object applied the record again, which on a module
    // other than the card line's clears every assignment.
    EXPECT_TRUE(rsa->cspContainerName.isEmpty());
    EXPECT_TRUE(ec->privateKey->cspContainerName.isEmpty());

    // A rebuilt record drops a container that no node matches any more.
    rsa->cspContainerName = rsa->privateKey->cspContainerName = rsaName;
    // Moves the RSA pair from key exchange to signature, so its hash has to turn up in the
    // signature half after the rebuild.
    rsa->privateKey->cspKeySpec = rsa->cspKeySpec = kCspSignature;
    ec->privateKey->cspContainerName = QStringLiteral("ec");
    // Added just to the record in memory; the token still holds the two containers written before.
    CSPContainerObj_v11 *stale = token->cspRecord.AddContainer();
    stale->SetName(QStringLiteral("nobody"));
    const std::uint8_t nobody = 0x77;
    stale->SetField(CSPContainerObj_v11::ExchangeKeyId, &nobody, 1);
    // With false the record is rebuilt without being written: two containers again in memory,
    // while the value read from the token below is still the old DER.
    ASSERT_EQ(token->RebuildCspDataObject(false), 1);
    ASSERT_EQ(token->cspRecord.GetContainerCount(), 2);
    EXPECT_EQ(token->cspRecord.GetContainer(0)->GetField(CSPContainerObj_v11::SignatureCertHash),
              std::vector<std::uint8_t>(hash, hash + 20));
    EXPECT_EQ(token->cspRecord.GetContainer(1)->GetName(), QStringLiteral("ec"));
    EXPECT_EQ(value(), der);
    EXPECT_TRUE(ui.messages.empty());

    // softhsm2 keeps a data object's value read-only: the update is refused
    // and reported, nothing else changes.
    EXPECT_EQ(token->WriteCspDataObject(), 0);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].title, QStringLiteral("Uaktualnianie obiektu"));
    EXPECT_TRUE(ui.messages[0].text.startsWith(
        QString::fromUtf8("Wystąpił błąd przy uaktualnianiu obiektu danych KALVEX CSP:\n\n")));
    EXPECT_EQ(token->cspObjectNode->handle, created);
    // Emptied so that the next check counts just the message about the surplus object.
    ui.messages.clear();

    // A second CSP data object is surplus and reported once.
    MemFile copy;
    ASSERT_TRUE(token->cspRecord.Encode(copy));
    CK_OBJECT_HANDLE extra = 0;
    // Written through the device past the token node, which learns of the object when ReadObjects
    // runs.
    ASSERT_EQ(device.WriteCspDataObject(token->GetSlotIndex(), &extra, copy, false), E_P11D_OK);
    ASSERT_EQ(token->ReadObjects(), 1);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].title, QStringLiteral("Kontener CSP"));
    EXPECT_TRUE(ui.messages[0].text.contains(QStringLiteral("\"csp ")));
    // The object "dane" from fill() and the two CSP objects.
    EXPECT_EQ(token->dataObjects.GetCount(), 3);
    ASSERT_NE(token->cspObjectNode, nullptr);
    int surplus = 0;
    // Adds 1 for each node in state -1, the mark of a surplus CSP object; the one in use has state
    // 1.
    for (ListPosition pos = token->dataObjects.GetHeadPosition(); pos;)
        surplus += token->dataObjects.GetNext(pos)->cspObjectState == -1;
    EXPECT_EQ(surplus, 1);

    std::vector<std::string> names;
    token->GetContainerNameChoices(names);
    ASSERT_FALSE(names.empty());
    // The first name offered is the bare token label at its full width of 32 characters.
    EXPECT_EQ(names.front(), "csp" + std::string(29, ' '));

    // Without a login the record is not written.
    EXPECT_EQ(token->Logout(), CKR_OK);
    EXPECT_EQ(token->RebuildCspDataObject(true), 0);
}

TEST_F(TokenTree, RandomDigitsMechanismsAndAFailedLoad) {
    static bool filled = (material().fill("misc"), true);
    ASSERT_TRUE(filled);
    Token *token = load("misc");
    ASSERT_NE(token, nullptr);
    // About one number in ten starts with a zero, so twenty draws make it likely that a dropped
    // leading zero would show as a string shorter than eight digits.
    for (int i = 0; i < 20; ++i) {
        CString digits;
        ASSERT_EQ(token->MakeRandomDigits(digits), 1);
        EXPECT_TRUE(QRegularExpression("^[0-9]{8}$").match(digits).hasMatch()) << digits.toStdString();
    }
    CK_ULONG count = 0;
    EXPECT_NE(token->GetMechanisms(count), nullptr);
    EXPECT_GT(count, 0u);
    EXPECT_TRUE(token->SupportsMechanism(CKM_RSA_PKCS));
    EXPECT_FALSE(token->SupportsMechanism(0x7FFFFFF0));
    // softhsm2 has no qualified part and no token data.
    EXPECT_EQ(token->qualifiedPartState, 0u);
    EXPECT_FALSE(token->IsInactive());

    const std::u16string missing = u"/nonexistent/libnothing.so";
    // Loads over a module that is already loaded. On failure the root node no longer shows the
    // readers' module but describes the error, with the path that was tried.
    EXPECT_EQ(module.LoadModule(device, missing.c_str(), nullptr, 0), tokendesk::E_P11D_LOAD_FAILED);
    EXPECT_EQ(module.root.GetCaption(), QString::fromUtf8("Błąd ładowania biblioteki PKCS#11"));
    EXPECT_EQ(RowValue(module.root, "Biblioteka"), QStringLiteral("/nonexistent/libnothing.so"));
    // This row has a child row of its own with the description, so it is fetched as a node first.
    ObjectProperties *code = module.root.FindChild(QString::fromUtf8("Kod błędu"));
    ASSERT_NE(code, nullptr);
    EXPECT_FALSE(RowValue(*code, "Opis").isEmpty());
    // The failing path has to close the wait window and restore the cursor just as the successful
    // one does.
    EXPECT_FALSE(ui.dialogOpen);
    EXPECT_EQ(ui.cursorDepth, 0);
}

// Without the card line's extension the two qualified token labels get the
// substitute state; the label field's padding blanks do not count, any
// other text does.
TEST_F(TokenTree, QualifiedPartStateByLabelWithoutTheExtension) {
    // The last two cases are near misses: one has text after the known label, the other differs in
    // case, and both must give 0.
    const struct {
        const char *label;
        std::uint32_t state;
    } cases[] = {{"KALVEX Token kwalifikowany", 0x1119}, {"VevEZO", 0x1119}, {"VevEZO 2", 0}, {"vevezo", 0}};
    // All four tokens exist before the first load, so each load has to pick its token by label
    // from among the others.
    for (const auto &c : cases) material().hsm->initToken(c.label, kPin);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        Token *token = load(c.label);
        ASSERT_NE(token, nullptr);
        // The decoded label keeps its padding blanks, so it is 32 characters long however short
        // the text is.
        EXPECT_EQ(token->DecodedLabel().size(), 32);
        EXPECT_EQ(token->qualifiedPartState, c.state);
    }
}

}  // namespace
