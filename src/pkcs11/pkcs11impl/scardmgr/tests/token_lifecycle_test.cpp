// The default token of a blank card and the removal of all tokens, on card
// models in an in-process reader; what was written is read back from the
// card by the independent Python reader.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "app/tokendesk.h"
#include "libpkcs15/scpkcs15card.h"
#include "libsmartcard/sc_card.h"
#include "libsmartcard/tests/card_driver_support.h"
#include "libsmartcard/tests/card_test_reader.h"
#include "libsmartcard/tests/cardmodel/ias_card.h"
#include "libsmartcard/tests/cardmodel/setcos441_card.h"
#include "pkcs15test.h"
#include "src/pkcs11/pkcs11impl/scardmgr/token_lifecycle.h"
#include "src/pkcs11/pkcs11impl/token/readerinfo.h"

namespace {

using orvalis::test::Bytes;

// Stands in for the real backend of the token desk. The refresh calls report success and change
// nothing, so the record a test has put in by hand stays as it is, and no token objects are
// created.
class NoDesk : public STokenDeskBackend {
public:
    ScStatus RefreshReaderList(SCReaderInfoList &) override { return SC_OK; }
    ScStatus RefreshReaderInfo(SCReaderInfo &, int, bool) override { return SC_OK; }
    CPkcs11Token *CreateToken(const char *, int) override { return nullptr; }
    void FillSlotInfo(const char *, int, CK_SLOT_INFO *) override {}
};

// Handed to SetCardObject together with the view, so that the record can free an object whose type
// it does not know.
void destroyCardView(SCPkcs15Card *view) { delete view; }

// A reader record over a card model, with the card's PKCS#15 view.
class BlankCard : public ::testing::Test {
protected:
    // Builds the chain the tests work on: model, reader, card, record and PKCS#15 view. GoogleTest
    // allows ASSERT macros only in functions returning void, so the results are handed over in
    // `card`, `record` and `view`.
    void insert(ScSimCard &model)
    {
        STokenDesk::Instance().SetBackend(&desk);
        auto *reader = new cardtest::ModelReader(&model);
        ASSERT_EQ(reader->Init(0), SC_OK);
        // The card has to be connected before GetCard() is asked for it.
        ASSERT_EQ(reader->Connect(SC_CONNECT_ALLOW_GENERIC), SC_OK);
        card = dynamic_cast<SCCard *>(reader->GetCard());
        ASSERT_NE(card, nullptr);
        record = AddReaderInfo(STokenDesk::Instance().Readers(), "Model Reader 0");
        record->SetReader(reader);
        view = new SCPkcs15Card(card);
        record->SetCardObject(view, destroyCardView);
    }
    void TearDown() override
    {
        STokenDesk::Instance().Readers().Clear();
        // The desk is a singleton that outlives the fixture, while `desk` is a member of it; the
        // pointer must not remain for the next test.
        STokenDesk::Instance().SetBackend(nullptr);
    }
    // The label of each application, read back from its EF(TokenInfo); none
    // on a card without PKCS#15 structure.
    std::vector<std::string> labelsOnCard()
    {
        std::vector<std::string> labels;
        // A new view is read from the card each time, so the labels do not depend on what `view`
        // has kept in memory.
        SCPkcs15Card fresh(card);
        // A failed refresh gives an empty list instead of a test failure; the removal test relies
        // on this once the tokens are gone.
        if (fresh.Refresh() != SC_OK) return labels;
        for (ListPosition pos = fresh.GetHeadPosition(); pos;) {
            SCPkcs15App *application = fresh.GetNext(pos);
            SCPath path;
            EXPECT_EQ(application->GetApplicationPath(path), SC_OK);
            std::vector<std::uint16_t> ids(path.GetIds(), path.GetIds() + path.GetCount());
            // Appending 5032 turns an application path such as 3F00 5015 into 3F00 5015 5032, its
            // EF(TokenInfo).
            ids.push_back(0x5032);
            Bytes content(1024);
            EXPECT_EQ(card->SelectFileByPath(ids.data(), static_cast<int>(ids.size()), nullptr), SC_OK);
            const ScStatus n = card->ReadWholeFile(content.data(), static_cast<std::uint32_t>(content.size()));
            EXPECT_GT(n, 0);
            // Cuts the buffer to the bytes read. A negative status becomes 0, since converting it
            // to size_t would ask for an enormous buffer.
            content.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
            labels.push_back(pkcs15test::pyDecode("TokenInfo", content).value("label", ""));
        }
        return labels;
    }

    NoDesk desk;
    SCCard *card = nullptr;
    SCReaderInfo *record = nullptr;
    SCPkcs15Card *view = nullptr;
};

}  // namespace

TEST_F(BlankCard, DefaultTokensGetNumberedLabels)
{
    orvalis::test::SetCos441Card model(1, SCSIM_PROTOCOL_T0);
    insert(model);
    // A token needs an initialised card. The SO PIN set here, 87654321, is the one handed to
    // CreateDefaultToken below.
    SCCardProfile profile(0x81, 0x02, SC_PD_UNUSED);
    profile.SetRef(SC_PD_SYS_KEY, 0x01);
    const Bytes systemKey(16, 0x3A);
    ASSERT_EQ(card->InitializeCard(0x80000011, &profile, SC_LIFE_CYCLE_ACTIVATED, nullptr, 0, systemKey.data(), 16,
                                   cardtest::text("87654321"), nullptr, nullptr, nullptr),
              SC_OK);
    ASSERT_EQ(CreateDefaultToken(*record, "Card", "87654321", -1), CKR_OK);
    EXPECT_EQ(view->GetApplicationCount(), 1);
    // The same label is asked for again while "Card" is on the card, so the second token becomes
    // "Card 2" instead of being refused.
    ASSERT_EQ(CreateDefaultToken(*record, "Card", "87654321", -1), CKR_OK);
    EXPECT_EQ(labelsOnCard(), (std::vector<std::string>{"Card", "Card 2"}));
}

TEST_F(BlankCard, IasCardIsNotGivenADefaultToken)
{
    orvalis::test::IasCard model;
    insert(model);
    EXPECT_EQ(CreateDefaultToken(*record, "Card", "87654321", -1), CKR_TOKEN_WRITE_PROTECTED);
    // The count comes from the view held in memory, which must not have gained an application from
    // the refused call.
    EXPECT_EQ(view->GetApplicationCount(), 0);
    // Nor are its tokens removed.
    EXPECT_EQ(DeleteCardTokens(record, nullptr, 0), CKR_TOKEN_WRITE_PROTECTED);
}

TEST_F(BlankCard, RemovalNeedsTheCardsSoPin)
{
    orvalis::test::SetCos441Card model(1, SCSIM_PROTOCOL_T0);
    insert(model);
    SCCardProfile profile(0x81, 0x02, SC_PD_UNUSED);
    profile.SetRef(SC_PD_SYS_KEY, 0x01);
    const Bytes systemKey(16, 0x3A);
    ASSERT_EQ(card->InitializeCard(0x80000011, &profile, SC_LIFE_CYCLE_ACTIVATED, nullptr, 0, systemKey.data(), 16,
                                   cardtest::text("87654321"), nullptr, nullptr, nullptr),
              SC_OK);
    ASSERT_EQ(CreateDefaultToken(*record, "Card", "87654321", -1), CKR_OK);
    // The PIN is the right one, so only the null record can be the reason for this failure.
    EXPECT_EQ(DeleteCardTokens(nullptr, "87654321", -1), CKR_FUNCTION_FAILED);
    // A wrong SO PIN leaves the card as it was.
    EXPECT_EQ(DeleteCardTokens(record, "00000000", -1), CKR_PIN_INCORRECT);
    EXPECT_EQ(labelsOnCard().size(), 1u);
    // The successful removal comes last, because the checks above need a token that is still on
    // the card.
    EXPECT_EQ(DeleteCardTokens(record, "87654321", -1), CKR_OK);
    EXPECT_TRUE(labelsOnCard().empty());
}

// A default token re-initialised in place: its application is erased and
// laid out again under the new label.
TEST_F(BlankCard, DefaultTokenReinitialisedInPlace)
{
    orvalis::test::SetCos441Card model(1, SCSIM_PROTOCOL_T0);
    insert(model);
    SCCardProfile profile(0x81, 0x02, SC_PD_UNUSED);
    profile.SetRef(SC_PD_SYS_KEY, 0x01);
    const Bytes systemKey(16, 0x3A);
    ASSERT_EQ(card->InitializeCard(0x80000011, &profile, SC_LIFE_CYCLE_ACTIVATED, nullptr, 0, systemKey.data(), 16,
                                   cardtest::text("87654321"), nullptr, nullptr, nullptr),
              SC_OK);
    ASSERT_EQ(CreateDefaultToken(*record, "Card", "87654321", -1), CKR_OK);
    ASSERT_EQ(view->GetApplicationCount(), 1);
    // ReinitToken picks the token by its index among the record's applications. The fixture gives
    // the record only the view, so the application is added by hand to become number 0.
    record->AddApplication(view->GetHead());
    EXPECT_EQ(STokenDesk::Instance().ReinitToken(record, 0, "Nowa", "87654321", -1), CKR_OK);
    // A single label shows that the token was replaced; a token added beside the old one would
    // give both "Card" and "Nowa".
    EXPECT_EQ(labelsOnCard(), (std::vector<std::string>{"Nowa"}));
}
