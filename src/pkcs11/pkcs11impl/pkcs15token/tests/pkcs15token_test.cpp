/*
 * Checks how a PKCS#15 token and its slot describe themselves through PKCS#11, using simulated
 * cards in in-process readers. Each test sets the status and application list that a fake backend
 * reports; the singleton token desk asks that backend, so a later call sees whatever the test
 * stored last. One fixture binds a token object to a single reader, and the other queries slot
 * information by reader name, with no token. Both fixtures register their readers in the shared
 * desk, so each must empty it and detach the backend before the next test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "app/tokendesk.h"
#include "libpkcs15/asnpkcs15dirrecord.h"
#include "libpkcs15/scpkcs15app.h"
#include "libsmartcard/tests/card_test_reader.h"
#include "libsmartcard/tests/classic_card_support.h"
#include "libsmartcard/tests/cardmodel/classic_card.h"
#include "libsmartcard/tests/cardmodel/ias_card.h"
#include "libsmartcard/tests/cardmodel/iso_card.h"
#include "libsmartcard/tests/cardmodel/setcos441_card.h"
#include "pkcs15_iso_app.h"
#include "registry/registry.h"
#include "scardmgr/card_result.h"
#include "src/pkcs11/pkcs11impl/pkcs15token/pkcs15slotinfo.h"
#include "src/pkcs11/pkcs11impl/pkcs15token/pkcs15token.h"
#include "src/pkcs11/pkcs11impl/token/readerinfo.h"
#include "testsupport/tempdir.h"

namespace {

using orvalis::test::Bytes;

// The reader manager's card side for one reader: its refresh answers a set
// status and lists a set number of copies of one application.
class OneReaderDesk : public STokenDeskBackend {
public:
    ScStatus RefreshReaderList(SCReaderInfoList &) override { return SC_OK; }
    // Clearing first keeps repeated refreshes from piling up entries, so the list has exactly
    // `applications` entries after each call. The status is both stored in the record and
    // returned.
    ScStatus RefreshReaderInfo(SCReaderInfo &record, int, bool) override
    {
        record.ClearApplications();
        // The same pointer is added each time, and it may be null when a test needs only the
        // number of entries.
        for (int i = 0; i < applications; ++i) record.AddApplication(application);
        record.SetStatus(status, -1);
        return status;
    }
    // Answers null because the fixture makes its token itself and binds it directly.
    CPkcs11Token *CreateToken(const char *, int) override { return nullptr; }
    void FillSlotInfo(const char *, int, CK_SLOT_INFO *) override {}

    ScStatus status = SC_OK;
    int applications = 0;
    // Borrowed: a test that points this at a local application must set it back to null before
    // that local ends.
    SCPkcs15App *application = nullptr;
};

// Cuts the blanks that pad a fixed-size PKCS#11 text, which has no terminating zero. For a text of
// blanks alone the search gives npos, and npos + 1 wraps to 0, so the result is empty.
std::string field(const CK_UTF8CHAR *bytes, std::size_t size)
{
    std::string text(reinterpret_cast<const char *>(bytes), size);
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

// One card model in a reader the desk knows as "Model Reader 0".
class TokenOverModel : public ::testing::Test {
protected:
    // The token goes first, while the reader and backend it was bound to are still registered. A
    // second call must do no harm, because one test also calls this by hand.
    void TearDown() override
    {
        token.reset();
        STokenDesk::Instance().Readers().Clear();
        STokenDesk::Instance().SetBackend(nullptr);
    }

    // Connects the card and registers its reader before the token is bound by name. The assertions
    // here leave only this function, not the calling test. With `genericCard` the connection also
    // asks for the generic card class, which the ISO model tests use.
    void insert(ScSimCard &model, bool genericCard = false)
    {
        STokenDesk::Instance().SetBackend(&desk);
        auto *reader = new cardtest::ModelReader(&model);
        ASSERT_EQ(reader->Init(0), SC_OK);
        std::uint32_t flags = SC_CONNECT_ALLOW_GENERIC;
        if (genericCard) flags |= SC_CONNECT_GENERIC_CARD;
        ASSERT_EQ(reader->Connect(flags), SC_OK);
        record = AddReaderInfo(STokenDesk::Instance().Readers(), "Model Reader 0");
        ASSERT_NE(record, nullptr);
        record->SetReader(reader);
        card = dynamic_cast<SCCard *>(reader->GetCard());
        ASSERT_NE(card, nullptr);
        token = std::make_unique<CPkcs15Token>();
        token->Bind("Model Reader 0", 0);
    }

    CK_RV tokenInfo(CK_TOKEN_INFO &info)
    {
        // Filling with a non-zero pattern makes a field that the token leaves unset show up as
        // garbage instead of a plausible zero.
        std::memset(&info, 0xA5, sizeof info);
        return token->GetTokenInfo(&info);
    }

    OneReaderDesk desk;
    SCReaderInfo *record = nullptr;
    SCCard *card = nullptr;
    std::unique_ptr<CPkcs15Token> token;
};

// The call answers an error code, yet the structure must still be filled, so a caller can show
// what card is in the reader.
TEST_F(TokenOverModel, BlankSetCosCard)
{
    orvalis::test::SetCos441Card model;
    insert(model);
    desk.status = SC_E_CARD_UNSUPPORTED;
    CK_TOKEN_INFO info;
    EXPECT_EQ(tokenInfo(info), CKR_TOKEN_NOT_RECOGNIZED);
    EXPECT_EQ(field(info.label, 32), "KALVEX empty");
    EXPECT_EQ(field(info.manufacturerID, 32), "Quenzel Sp. z o.o.");
    // The random generator bit is masked out, so the comparison holds whether or not the card
    // offers one.
    EXPECT_EQ(info.flags & ~CKF_RNG, CKF_WRITE_PROTECTED);
    EXPECT_EQ(info.ulSessionCount, CK_UNAVAILABLE_INFORMATION);
    EXPECT_NE(field(info.model, 16), "");
}

TEST_F(TokenOverModel, CardStatesOfTheReaderManager)
{
    orvalis::test::SetCos441Card model;
    insert(model);
    // `state` is the answer of CheckPresence and `info` that of GetTokenInfo. They differ for a
    // card without a usable application: its presence check fails, but its token information can
    // still be read.
    struct Row {
        ScStatus status;
        int index;
        CK_RV state;
        CK_RV info;
        CK_FLAGS flags;  // without CKF_RNG
    } rows[] = {
        {SC_E_PKCS15_CARD_NOT_INITIALIZED, 0, CKR_P15_CARD_NOT_INITIALIZED, CKR_OK, CKF_WRITE_PROTECTED},
        {SC_E_PKCS15_CARD_NOT_ACTIVATED, 0, CKR_P15_CARD_NOT_ACTIVATED, CKR_OK, 0x406},
        {SC_E_PKCS15_CARD_NOT_INITIALIZED, 1, CKR_TOKEN_NOT_PRESENT, CKR_TOKEN_NOT_PRESENT, 0},
        {SC_E_NO_SMARTCARD, 0, CKR_TOKEN_NOT_PRESENT, CKR_TOKEN_NOT_PRESENT, 0},
        {SC_E_NO_MEMORY, 0, CKR_HOST_MEMORY, CKR_HOST_MEMORY, 0},
        {SC_OK, 1, CKR_TOKEN_NOT_PRESENT, CKR_TOKEN_NOT_PRESENT, 0},  // no second application
    };
    for (const Row &row : rows) {
        desk.status = row.status;
        // Binding again moves the same token object to another application index; no new token is
        // needed for a row.
        token->Bind("Model Reader 0", row.index);
        EXPECT_EQ(token->CheckPresence(), row.state) << std::hex << row.status;
        CK_TOKEN_INFO info;
        EXPECT_EQ(tokenInfo(info), row.info) << std::hex << row.status;
        // The texts and flags are defined only for a successful answer, so the error rows stop
        // here.
        if (row.info != CKR_OK) continue;
        EXPECT_EQ(field(info.label, 32), "KALVEX");
        EXPECT_EQ(field(info.manufacturerID, 32), "Quenzel Sp. z o.o.");
        EXPECT_EQ(info.flags & ~CKF_RNG, row.flags);
        EXPECT_EQ(info.ulSessionCount, 0u);
    }
    // An unbound token is a different case from an absent card: it answers a general error, not
    // CKR_TOKEN_NOT_PRESENT, and reports no change.
    token->Unbind();
    EXPECT_EQ(token->CheckPresence(), CKR_GENERAL_ERROR);
    EXPECT_FALSE(token->HasChanged());
}

TEST_F(TokenOverModel, MechanismsPerCardType)
{
    struct Row {
        const char *name;
        std::unique_ptr<ScSimCard> model;
        std::vector<CK_MECHANISM_TYPE> expected;
    };
    // Filled with push_back because a row owns its model through a unique_ptr and cannot be copied
    // out of an initializer list.
    std::vector<Row> rows;
    rows.push_back({"ClassIC", std::make_unique<orvalis::test::ClassicCard>(classictest::classicAtr(true, 0x07), SCSIM_PROTOCOL_T1),
                    {CKM_RSA_PKCS, CKM_RSA_X_509, CKM_RSA_PKCS_KEY_PAIR_GEN}});
    rows.push_back({"IAS-ECC", std::make_unique<orvalis::test::IasCard>(),
                    {CKM_RSA_PKCS, CKM_RSA_PKCS_KEY_PAIR_GEN, CKM_EC_KEY_PAIR_GEN, CKM_ECDSA}});
    for (Row &row : rows) {
        SCOPED_TRACE(row.name);
        insert(*row.model);
        desk.status = SC_E_PKCS15_CARD_NOT_INITIALIZED;  // the list needs no application
        SCCardInfo cardInfo;
        card->GetCardInfo(&cardInfo);
        CK_ULONG count = 0;
        // The usual two calls: a null list asks for the count alone, then a buffer of that size
        // takes the entries.
        ASSERT_EQ(token->GetMechanismList(nullptr, &count), CKR_OK);
        std::vector<CK_MECHANISM_TYPE> list(count);
        ASSERT_EQ(token->GetMechanismList(list.data(), &count), CKR_OK);
        // Comparing the vectors checks the order of the mechanisms too, not only which ones are
        // present.
        EXPECT_EQ(list, row.expected);
        // Room for one entry is too little for either card. The call must fail and still write
        // back the needed count, 3 for the first row and 4 for the second.
        CK_ULONG small = 1;
        EXPECT_EQ(token->GetMechanismList(list.data(), &small), CKR_BUFFER_TOO_SMALL);
        EXPECT_EQ(small, row.expected.size());

        CK_MECHANISM_INFO info;
        EXPECT_EQ(token->GetMechanismInfo(CKM_SHA256_RSA_PKCS, &info), CKR_MECHANISM_INVALID);
        EXPECT_EQ(token->CheckMechanism(CKM_SHA256_RSA_PKCS, CKF_SIGN), CKR_MECHANISM_INVALID);
        ASSERT_EQ(token->GetMechanismInfo(CKM_RSA_PKCS, &info), CKR_OK);
        // Verification and encryption are not done by the module, so they are not offered.
        EXPECT_EQ(info.flags, CKF_HW | CKF_SIGN | CKF_DECRYPT);
        // The key size limits must be those the card itself reports, so the expected values come
        // from its card information and not from constants.
        EXPECT_EQ(info.ulMinKeySize, cardInfo.minRsaBits);
        EXPECT_EQ(info.ulMaxKeySize, cardInfo.maxRsaBits);
        EXPECT_EQ(token->CheckMechanism(CKM_RSA_PKCS, CKF_SIGN), CKR_OK);
        EXPECT_EQ(token->CheckMechanism(CKM_RSA_PKCS, CKF_ENCRYPT), CKR_MECHANISM_INVALID);
        // A minimum curve size of zero means no elliptic curve support, and then ECDSA must be
        // refused as an invalid mechanism.
        const bool ec = cardInfo.minCurveBits != 0;
        EXPECT_EQ(token->GetMechanismInfo(CKM_ECDSA, &info), ec ? CKR_OK : CKR_MECHANISM_INVALID);
        if (ec) {
            EXPECT_EQ(info.flags, CKF_HW | CKF_SIGN);
            EXPECT_EQ(info.ulMinKeySize, cardInfo.minCurveBits);
            EXPECT_EQ(info.ulMaxKeySize, cardInfo.maxCurveBits);
        }
        // Each row needs an empty desk, since insert registers the reader under the same name
        // again. The test framework calls this once more after the last row.
        TearDown();
    }
}

// A card of another maker: named by the smart-card database, else by its ATR.
TEST_F(TokenOverModel, UnrecognisedCardNamedByDatabaseOrAtr)
{
    orvalis::test::TempDir root;
    ::setenv("ORVALIS_REGISTRY_ROOT", root.path().c_str(), 1);
    orvalis::test::IsoCard model{SCSIM_PROTOCOL_T1};
    insert(model, true);
    desk.status = SC_E_CARD_UNSUPPORTED;
    std::uint8_t atr[40];
    std::uint32_t atrLength = sizeof atr;
    // The length goes in as the buffer size and comes back as the number of ATR bytes.
    ASSERT_EQ(record->Reader()->GetAtr(atr, &atrLength), SC_OK);
    ASSERT_LT(atrLength, 16u);

    CK_TOKEN_INFO info;
    EXPECT_EQ(tokenInfo(info), CKR_TOKEN_NOT_RECOGNIZED);
    // The expected label is the prefix and two upper-case hex digits per byte. An ATR of 10 bytes
    // takes 4 + 20 = 24 of the 32 characters, and blanks fill the rest.
    std::string hex = "ATR:";
    for (std::uint32_t i = 0; i < atrLength; ++i) {
        char two[3];
        std::snprintf(two, sizeof two, "%02X", atr[i]);
        hex += two;
    }
    EXPECT_EQ(field(info.label, 32), hex);
    EXPECT_EQ(field(info.manufacturerID, 32), "");
    EXPECT_EQ(info.flags & ~CKF_RNG, CKF_WRITE_PROTECTED);

    using namespace orvalis::platform;
    const std::string base = "SOFTWARE\\Microsoft\\Cryptography\\Calais\\SmartCards";
    RegistryKey longer, named;
    // One byte more than the card's ATR never matches, whatever the mask.
    ASSERT_EQ(RegistryKey::create(RegistryHive::LocalMachine, base + "\\Longer", longer), 0);
    Bytes longAtr(atr, atr + atrLength);
    longAtr.push_back(0x00);
    longer.setValue("ATR", registryBinary(longAtr.data(), longAtr.size()));
    // An all-zero mask would accept any byte values, so only the difference in length can keep
    // this key from matching.
    longer.setValue("ATRmask", registryBinary(Bytes(atrLength).data(), atrLength));
    // The key name starts with two blanks that the expected label lacks, so leading blanks must be
    // dropped while the Polish letters stay intact.
    ASSERT_EQ(RegistryKey::create(RegistryHive::LocalMachine, base + "\\  Karta Testowa ąę", named), 0);
    Bytes masked(atr, atr + atrLength);
    // Inverting the last byte makes a plain comparison fail, for example 0x3C against 0xC3. The
    // key matches only if the zero in the last mask byte takes that position out of the
    // comparison.
    masked[atrLength - 1] ^= 0xFF;  // hidden by the mask
    Bytes mask(atrLength, 0xFF);
    mask[atrLength - 1] = 0x00;
    named.setValue("ATR", registryBinary(masked.data(), masked.size()));
    named.setValue("ATRmask", registryBinary(mask.data(), mask.size()));
    named.setValue("Crypto Provider", registryString("Dostawca CSP"));
    // The same token is asked again without a new binding, so the keys added since the first call
    // must be found. The database changes only the texts; the card stays unrecognised.
    EXPECT_EQ(tokenInfo(info), CKR_TOKEN_NOT_RECOGNIZED);
    EXPECT_EQ(field(info.label, 32), "Karta Testowa ąę");
    EXPECT_EQ(field(info.manufacturerID, 32), "Dostawca CSP");
    ::unsetenv("ORVALIS_REGISTRY_ROOT");
}

// A usable application on the ISO card model: its TokenInfo and PIN flags.
TEST_F(TokenOverModel, UsableApplication)
{
    orvalis::test::IsoCard model{SCSIM_PROTOCOL_T1};
    const Bytes pin = pkcs15test::pinRecord("PIN", "01", {{"pinReference", 1}});
    model.addTransparentFile(0x5015, {});
    // The object directory in 5031 points to 3F00 5015 4401, and 4401 is where the PIN record is
    // stored below. The two must agree, or the application finds no PIN.
    model.addTransparentFile(0x5031, pkcs15test::odfRecord("authObjects", "3f0050154401"));
    model.addTransparentFile(0x5032, pkcs15test::tokenInfo({{"serialNumber", "0102030405060708090a"},
                                                             {"manufacturerID", "Wytwórca"}}));
    model.addTransparentFile(0x4401, pin);
    insert(model, true);
    ASNPkcs15DIRRecord dir;
    const std::vector<unsigned short> path{0x3F00, 0x5015};
    dir.setPkcs15(path.data(), 2, "Aplikacja");
    SCPkcs15App application(card, &dir);
    // The application reads its structure from the card here, before the desk lists it for the
    // token.
    ASSERT_EQ(application.Refresh(true), SC_OK);
    desk.application = &application;
    desk.applications = 1;

    CK_TOKEN_INFO info;
    ASSERT_EQ(tokenInfo(info), CKR_OK);
    // The label comes from the card's TokenInfo, not from the name "Aplikacja" in the directory
    // record.
    EXPECT_EQ(field(info.label, 32), "Karta");
    EXPECT_EQ(field(info.manufacturerID, 32), "Wytwórca");
    // Ten serial bytes give 20 hex digits, but the field holds 16. The last 16 are kept, so the
    // leading "0102" is lost, and letters are in upper case.
    EXPECT_EQ(std::string(reinterpret_cast<char *>(info.serialNumber), 16), "030405060708090A");
    EXPECT_EQ(info.flags & (CKF_TOKEN_INITIALIZED | CKF_LOGIN_REQUIRED | CKF_USER_PIN_INITIALIZED),
              CKF_TOKEN_INITIALIZED | CKF_LOGIN_REQUIRED | CKF_USER_PIN_INITIALIZED);
    EXPECT_EQ(info.ulSessionCount, 0u);

    // A change the application reports is seen once and acknowledged.
    application.SetStateBits(SC_PKCS15_APP_TOKEN_FLAG);
    EXPECT_TRUE(token->HasChanged());
    token->AcknowledgeChange();
    EXPECT_FALSE(token->HasChanged());
    EXPECT_EQ(token->GetDeviceError(), 0u);

    // The PIN object is an object of the application for the handle map.
    ASNobject *pinRecord = nullptr;
    ASSERT_GE(application.GetAuthObjectInfo(SC_PKCS15_USER_PIN, &pinRecord), 0);
    // The pointer serves here only as a key of the handle map; nothing is called through it.
    auto *reference = reinterpret_cast<CPkcs11Object *>(pinRecord);
    EXPECT_EQ(token->AssignHandle(reference, 7, false), CKR_OK);
    // The last argument decides what happens to an object that already has a handle: with false
    // the old handle 7 stays and the call answers 8, with true handle 9 replaces it.
    EXPECT_EQ(token->AssignHandle(reference, 9, false), 8u);
    EXPECT_EQ(token->GetHandleOfObject(reference), 7u);
    EXPECT_EQ(token->AssignHandle(reference, 9, true), CKR_OK);
    EXPECT_EQ(token->GetObjectOfHandle(9), reference);
    token->AcknowledgeChange();
    // Acknowledging a change also empties the handle map, so handles given out earlier no longer
    // lead to an object.
    EXPECT_EQ(token->GetObjectOfHandle(9), nullptr);
    // The application is a local of this test, while the desk and the token live on until the
    // fixture ends, so the desk must let go of it here.
    desk.application = nullptr;
    desk.applications = 0;
}

}  // namespace

namespace {

// A model reader whose connection word, vendor name and version a test sets.
class VendorReader : public cardtest::ModelReader {
public:
    // The vendor pointer is stored, not copied, so the text must outlive the reader; the tests
    // pass literals or null.
    VendorReader(ScSimCard *card, const char *vendor, std::uint32_t version)
        : cardtest::ModelReader(card), m_vendor(vendor), m_version(version)
    {
    }
    const char *GetVendorName() override { return m_vendor; }
    std::uint32_t GetVendorVersion() override { return m_version; }
    // Overwrites the word of a live connection, so one reader can stand for many connection kinds
    // without connecting again.
    void setConnection(std::uint32_t word) { connectFlags() = word; }

private:
    const char *m_vendor;
    std::uint32_t m_version;
};

class SlotInfo : public ::testing::Test {
protected:
    void TearDown() override
    {
        STokenDesk::Instance().Readers().Clear();
        STokenDesk::Instance().SetBackend(nullptr);
    }
    // Several readers may share the one card model. Without `connect` the reader is registered
    // with no card connected. The checks are EXPECT because a fatal assertion cannot be used in a
    // function that returns a value.
    VendorReader *addReader(const std::string &name, const char *vendor, bool connect)
    {
        STokenDesk::Instance().SetBackend(&desk);
        auto *reader = new VendorReader(&model, vendor, 0x01020304);
        EXPECT_EQ(reader->Init(0), SC_OK);
        if (connect) {
            EXPECT_EQ(reader->Connect(SC_CONNECT_ALLOW_GENERIC | SC_CONNECT_GENERIC_CARD), SC_OK);
        }
        SCReaderInfo *record = AddReaderInfo(STokenDesk::Instance().Readers(), name.c_str());
        record->SetReader(reader);
        return reader;
    }
    // Returns all 64 bytes untrimmed, so that the blank padding is part of the comparison.
    std::string description(const CK_SLOT_INFO &info) const
    {
        return std::string(reinterpret_cast<const char *>(info.slotDescription), 64);
    }
    std::string maker(const CK_SLOT_INFO &info) const
    {
        return std::string(reinterpret_cast<const char *>(info.manufacturerID), 32);
    }

    orvalis::test::IsoCard model{SCSIM_PROTOCOL_T1};
    OneReaderDesk desk;
};

TEST_F(SlotInfo, TextsCutWithoutSplittingCharacters)
{
    const std::string exact(64, 'R');
    const std::string split = std::string(63, 'S') + "\xC5\x82" + "abcde";  // 70 bytes, ł at byte 64
    const std::string named = "Alpha Beta Reader 0";
    addReader(exact, "Vendor", true);
    addReader(split, nullptr, true);
    addReader(named, "", true);
    CK_SLOT_INFO info;
    ASSERT_EQ(GetPkcs15SlotInfo(exact.c_str(), 0, &info), CKR_OK);
    EXPECT_EQ(description(info), exact);
    EXPECT_EQ(maker(info), "Vendor" + std::string(26, ' '));
    // The firmware version is taken from the two top bytes of the vendor version: 0x01020304 gives
    // 1.2.
    EXPECT_EQ(info.firmwareVersion.major, 1);
    EXPECT_EQ(info.firmwareVersion.minor, 2);
    ASSERT_EQ(GetPkcs15SlotInfo(split.c_str(), 0, &info), CKR_OK);
    // A cut at 64 bytes would keep 0xC5, the first half of the two-byte letter. That byte must go
    // as well, leaving 63 letters and one blank.
    EXPECT_EQ(description(info), std::string(63, 'S') + " ");
    EXPECT_EQ(maker(info), std::string(32, 'S'));  // no vendor: the name up to its first blank, cut
    ASSERT_EQ(GetPkcs15SlotInfo(named.c_str(), 0, &info), CKR_OK);
    // An empty vendor name counts as none, just like null, so the first word of the reader name is
    // used.
    EXPECT_EQ(maker(info), "Alpha" + std::string(27, ' '));
    EXPECT_EQ(GetPkcs15SlotInfo("Nowhere", 0, &info), CKR_FUNCTION_FAILED);
    EXPECT_EQ(GetPkcs15SlotInfo(exact.c_str(), 0, nullptr), CKR_ARGUMENTS_BAD);
}

TEST_F(SlotInfo, PresenceAndVersions)
{
    VendorReader *withCard = addReader("With Card", "V", true);
    addReader("Empty Reader", "V", false);
    CK_SLOT_INFO info;
    ASSERT_EQ(GetPkcs15SlotInfo("With Card", 0, &info), CKR_OK);
    EXPECT_EQ(info.flags, CKF_REMOVABLE_DEVICE | CKF_HW_SLOT | CKF_TOKEN_PRESENT);  // a card, no structure read
    ASSERT_EQ(GetPkcs15SlotInfo("With Card", 1, &info), CKR_OK);
    EXPECT_EQ(info.flags, CKF_REMOVABLE_DEVICE | CKF_HW_SLOT);
    // The desk's application pointer stays null, so this lists two null entries. The number of
    // entries is enough to make index 1 present.
    desk.applications = 2;
    ASSERT_EQ(GetPkcs15SlotInfo("With Card", 1, &info), CKR_OK);
    EXPECT_NE(info.flags & CKF_TOKEN_PRESENT, 0u);
    desk.applications = 0;
    ASSERT_EQ(GetPkcs15SlotInfo("Empty Reader", 0, &info), CKR_OK);
    EXPECT_EQ(info.flags & CKF_TOKEN_PRESENT, 0u);
    // A reader marked with a card error counts as holding a token, although no card is connected.
    FindReaderInfoByName(STokenDesk::Instance().Readers(), "Empty Reader")->SetFlag(true, RI_CARD_ERROR);
    ASSERT_EQ(GetPkcs15SlotInfo("Empty Reader", 0, &info), CKR_OK);
    EXPECT_NE(info.flags & CKF_TOKEN_PRESENT, 0u);
    desk.status = SC_E_NO_MEMORY;
    EXPECT_EQ(GetPkcs15SlotInfo("Empty Reader", 0, &info), CKR_HOST_MEMORY);
    // The loop below expects successful answers, which the memory error would prevent.
    desk.status = SC_OK;

    struct Row {
        std::uint32_t word;
        CK_BYTE major, minor;
    } rows[] = {
        {0x20 | 0x10000, 1, 0}, {0x10 | 0x20000, 2, 1}, {0x200 | 0x80000, 15, 15},
        {0x40000, 16, 14},      {0x30 | 0x30000, 19, 19},
    };
    // Major and minor hardware version depend on the connection word alone here, since the reader,
    // its card and its vendor version stay the same for each row.
    for (const Row &row : rows) {
        withCard->setConnection(row.word);
        ASSERT_EQ(GetPkcs15SlotInfo("With Card", 0, &info), CKR_OK);
        EXPECT_EQ(info.hardwareVersion.major, row.major) << std::hex << row.word;
        EXPECT_EQ(info.hardwareVersion.minor, row.minor) << std::hex << row.word;
    }
}

}  // namespace
