// Secure-channel set-ups through pcscd and vpcd: the card models on the
// other side of the real PC/SC stack.
#include "libsmartcard/sc_card.h"
#include "libsmartcard/sc_dh.h"
#include "libsmartcard/sc_smctx.h"
#include "libsmartcard/tests/cardmodel/dh_sm_card.h"
#include "libsmartcard/tests/dh_test_card.h"
#include "libsmartcard/tests/pcscd_fixture.h"

#include "testsupport/hex.h"

#include <gtest/gtest.h>

using orvalis::test::Bytes;
using orvalis::test::DhSmCard;
using orvalis::test::fromHex;

namespace {

class CardAuthE2E : public cardtest::PcscdTest {
protected:
    // Our own driver object on the slot's reader, for the card in it.
    template <class Card>
    bool attach(ScSimCard &model, Card &card)
    {
        if (insertCard(model) == nullptr)
            return false;
        m_reader = openReader();
        if (!m_reader || m_reader->WaitForCardPresent(cardtest::kPcscdWaitMs) != SC_OK ||
            m_reader->Connect(SC_CONNECT_ONLY) != SC_OK)
            return false;
        return card.AttachReader(m_reader.get(), false) == SC_OK;
    }

    std::unique_ptr<SCReader> m_reader;
};

// The Diffie-Hellman set-up, then data to the card and back under the keys
// both sides derived, and the set-up again after the card dropped it.
TEST_F(CardAuthE2E, DiffieHellmanSessionBothWays)
{
    DhSmCard model("dh_1024_160");
    cardtest::DhTestCard card;
    ASSERT_TRUE(attach(model, card));
    SCDhParams params;
    params.P.Assign(model.p().data(), static_cast<std::uint32_t>(model.p().size()));
    params.Q.Assign(model.q().data(), static_cast<std::uint32_t>(model.q().size()));
    params.G.Assign(model.g().data(), static_cast<std::uint32_t>(model.g().size()));
    ASSERT_EQ(card.SetupDhSecureMessagingWithNewKey(params, 0x81, -1, nullptr, -1, 0, -1, -1, -1, -1, -1, -1, -1,
                                                    nullptr, 0),
              SC_OK);
    const Bytes data = fromHex("00112233445566778899aabbccddeeff0102030405");
    ASSERT_EQ(card.UpdateBinary(0, data.data(), static_cast<std::uint32_t>(data.size())), SC_OK);
    EXPECT_EQ(model.file, data);

    card.GetSmCtx()->SetAutoReestablish(true);
    model.dropSession();
    Bytes back(data.size());
    ASSERT_EQ(card.ReadBinary(0, back.data(), static_cast<std::uint32_t>(back.size())),
              static_cast<ScStatus>(data.size()));
    EXPECT_EQ(back, data);
    EXPECT_EQ(model.exchanges(), 2);
    card.DetachReader();
}

}  // namespace
