/*
 * Drives createCardWithDrivers with a table of three scripted drivers in place of real ones, to
 * fix which answer ends the search, when the generic card steps in and what the caller gets on
 * failure. A test fills g_scripts, calls create() and reads g_asked to see who was asked and in
 * what order. Both are globals because the detect functions have no other way to reach the test,
 * so SetUp resets them before each run.
 */
#include "libsmartcard/sc_cardfactory.h"

#include "libsmartcard/sc_card.h"
#include "libsmartcard/tests/card_test_reader.h"

#include "libutils/src/vidid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using cardtest::FunctionCard;
using cardtest::ModelReader;
using orvalis::test::Bytes;

namespace {

class DriverCard : public SCCard {
public:
    explicit DriverCard(const char *name) : m_name(name) {}
    const char *GetCardName() override { return m_name; }

private:
    const char *m_name;
};

// What each test driver answers, and the order they were asked in.
struct DriverScript {
    // By default a driver declines and makes no card, so a test scripts just the drivers it cares
    // about.
    ScStatus answer = SC_E_CARD_UNSUPPORTED;
    bool createsCard = false;
};
DriverScript g_scripts[3];
std::vector<int> g_asked;

template <int N>
ScStatus detect(SCReader &, SCCard **card)
{
    static const char *const names[] = {"SetCOS 4.4.1", "IAS-ECC", "GlobalPlatform"};
    // Logged before answering, so a driver that fails still counts as asked. The card is made
    // whatever the answer is, which lets a script pair an error with a leftover card.
    g_asked.push_back(N);
    if (g_scripts[N].createsCard)
        *card = new DriverCard(names[N]);
    return g_scripts[N].answer;
}

constexpr SCCardDriver kTestDrivers[] = {
    {"SetCOS 4.4.1", detect<0>},
    {"IAS-ECC", detect<1>},
    {"GlobalPlatform", detect<2>},
};

class CardFactory : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (DriverScript &script : g_scripts)
            script = DriverScript{};
        g_asked.clear();
        ASSERT_EQ(reader.Init(0), SC_OK);
        ASSERT_EQ(reader.Connect(SC_CONNECT_ONLY), SC_OK);
    }
    void TearDown() override
    {
        // A card the reader no longer refers to is left alone.
        if (card != nullptr && reader.GetCard() == card)
            delete card;
    }

    ScStatus create(bool allowGeneric)
    {
        return createCardWithDrivers(&reader, &card, allowGeneric, kTestDrivers, std::size(kTestDrivers));
    }

    // Declared before the reader, which is given its address: members are destroyed in reverse, so
    // the model outlives the reader.
    FunctionCard model{SCSIM_PROTOCOL_T1, [](const Bytes &) { return Bytes{0x90, 0x00}; }};
    ModelReader reader{&model};
    SCCard *card = nullptr;
};

TEST_F(CardFactory, DeclinedByAllFallsBackToTheGenericCard)
{
    g_scripts[0].answer = scStatusFromSw(0x6A82);
    g_scripts[1].answer = SC_E_CARD_UNSUPPORTED;
    g_scripts[2].answer = scStatusFromSw(0x6D00);
    ASSERT_EQ(create(true), SC_OK);
    ASSERT_NE(card, nullptr);
    EXPECT_STREQ(card->GetCardName(), "Generic Card");
    EXPECT_EQ(reader.GetCard(), card);
    EXPECT_EQ(card->GetConnectedReader(), &reader);
    EXPECT_EQ(reader.GetConnectFlags() & SC_CONNECT_CARD_NOT_OWNED, 0u);
    EXPECT_EQ(g_asked, (std::vector<int>{0, 1, 2}));
}

TEST_F(CardFactory, DeclinedByAllWithoutFallbackIsUnsupported)
{
    g_scripts[0].answer = scStatusFromSw(0x6A82);
    EXPECT_EQ(create(false), SC_E_CARD_UNSUPPORTED);
    EXPECT_EQ(card, nullptr);
    EXPECT_EQ(reader.GetCard(), nullptr);
}

TEST_F(CardFactory, FirstClaimEndsTheSearch)
{
    g_scripts[0] = {SC_OK, true};
    g_scripts[2] = {SC_OK, true};
    ASSERT_EQ(create(true), SC_OK);
    ASSERT_NE(card, nullptr);
    EXPECT_STREQ(card->GetCardName(), "SetCOS 4.4.1");
    EXPECT_EQ(reader.GetCard(), card);
    EXPECT_EQ(g_asked, std::vector<int>{0});
}

TEST_F(CardFactory, OtherErrorsStopTheSearch)
{
    g_scripts[1].answer = SC_E_NO_MEMORY;
    g_scripts[2] = {SC_OK, true};
    EXPECT_EQ(create(true), SC_E_NO_MEMORY);
    EXPECT_EQ(card, nullptr);
    EXPECT_EQ(g_asked, (std::vector<int>{0, 1}));

    // A transport failure while probing, and a failing driver's half-made card.
    g_asked.clear();
    g_scripts[0] = {SC_E_TRANSMISSION_FAILED, true};
    EXPECT_EQ(create(true), SC_E_TRANSMISSION_FAILED);
    EXPECT_EQ(card, nullptr);
    EXPECT_EQ(g_asked, std::vector<int>{0});
}

TEST_F(CardFactory, ClaimWithoutCardIsBadUsage)
{
    g_scripts[1].answer = SC_OK;
    EXPECT_EQ(create(true), SC_E_BAD_USAGE);
    EXPECT_EQ(card, nullptr);
}

TEST_F(CardFactory, CardLeftByADecliningDriverIsTaken)
{
    // The card outweighs the status: driver 1 declines, yet its card is returned with SC_OK, and
    // driver 2, which would claim, is not asked. The fallback is off, so the result cannot be a
    // generic card.
    g_scripts[1] = {scStatusFromSw(0x6A82), true};
    g_scripts[2] = {SC_OK, true};
    ASSERT_EQ(create(false), SC_OK);
    ASSERT_NE(card, nullptr);
    EXPECT_STREQ(card->GetCardName(), "IAS-ECC");
    EXPECT_EQ(g_asked, (std::vector<int>{0, 1}));
}

TEST_F(CardFactory, MissingArgumentsAssert)
{
    try {
        createCardForReader(&reader, nullptr, true);
        FAIL() << "no exception";
    } catch (const VididException &e) {
        // rfind from position 0 is a prefix test; the text after "in " is left open.
        EXPECT_EQ(std::string(e.what()).rfind("Assertion reader && pNewCard failed in ", 0), 0u) << e.what();
    }
}

}  // namespace
