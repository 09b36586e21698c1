// The reader and token nodes on our module over an IAS-ECC card model
// behind a real pcscd and vpcd: the tree, login and logout, the card line's
// CSP assignments, a card removed and inserted between two refreshes, and a
// card pulled while its objects are read.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "card_token.h"

namespace {

using tokendesk::E_P11D_OK;

class CardTree : public CardTokenTest {
protected:
    // Refreshes the reader until `done` holds (pcscd notices a card change
    // a moment later); the refresh results seen.
    int refreshUntil(const std::function<bool()> &done) {
        int changed = 0;
        for (int i = 0; i < 100 && !done(); ++i) {
            changed |= token->slot->RefreshTokens();
            if (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return changed;
    }
};

TEST_F(CardTree, LoginCspAssignmentsACardTakenOutAndBackAndPulledWhileRead) {
    EXPECT_TRUE(device.IsVendorModule());
    EXPECT_TRUE(token->IsInitialized());
    EXPECT_FALSE(token->IsUnrecognized());
    EXPECT_EQ(token->dataObjects.GetCount() >= 1, true);
    // The card line's module: the record (none on this card) is applied.
    EXPECT_EQ(token->ApplyCspDataObject(), 1);
    EXPECT_EQ(token->cspObjectNode, nullptr);

    ASSERT_EQ(token->Login(reinterpret_cast<const std::uint8_t *>("1234"), 4, CKU_USER), CKR_OK);
    EXPECT_TRUE(token->IsLoggedIn(1));
    ObjectProperties *state = token->properties.FindChild(QStringLiteral("Stan"));
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->GetValue(), QStringLiteral("zalogowany"));
    EXPECT_EQ(token->Logout(), CKR_OK);
    EXPECT_FALSE(token->IsLoggedIn());
    EXPECT_EQ(state->GetValue(), QStringLiteral("niezalogowany"));
    EXPECT_EQ(token->slot->RefreshTokens(), 0);

    // Taken out: the node stays in the reader's list, cleared and absent.
    Slot *slot = token->slot;
    const int tokensBefore = slot->tokens.GetCount();
    removeCard(0);
    ASSERT_EQ(reader->WaitForCardAbsent(cardtest::kPcscdWaitMs), SC_OK);
    EXPECT_EQ(refreshUntil([&] { return !token->IsPresent(); }), 1);
    EXPECT_FALSE(token->IsPresent());
    EXPECT_EQ(token->CountObjects(kCountAllObjects), 0u);
    EXPECT_EQ(slot->tokens.GetCount(), tokensBefore);
    EXPECT_EQ(token->slot, slot);
    EXPECT_EQ(slot->RefreshTokens(), 0);

    // Back in: the same node is read again.
    ASSERT_NE(insertCard(card.model), nullptr);
    ASSERT_EQ(reader->WaitForCardPresent(cardtest::kPcscdWaitMs), SC_OK);
    EXPECT_EQ(refreshUntil([&] { return token->IsPresent() && token->dataObjects.GetCount() > 0; }), 1);
    EXPECT_TRUE(token->IsPresent());
    EXPECT_TRUE(token->label.startsWith(QStringLiteral("Karta IAS")));
    EXPECT_GE(token->dataObjects.GetCount(), 1);
    EXPECT_TRUE(slot->tokenPresent);

    // (The module initialises once a process: one test goes on.) A card
    // pulled while its objects are read gives the token its error row.
    removeCard(0);
    ASSERT_EQ(reader->WaitForCardAbsent(cardtest::kPcscdWaitMs), SC_OK);
    EXPECT_EQ(token->ReadObjects(), 1);
    EXPECT_FALSE(token->readError.isEmpty());
    token->BuildProperties();
    const ObjectProperties *last = token->properties.GetChild(token->properties.GetChildCount() - 1);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->GetCaption(), QString::fromUtf8("Wystąpił błąd odczytu informacji z karty"));
    EXPECT_TRUE(last->GetValue().startsWith(QString::fromUtf8("Wystąpił błąd przy odczycie"))) << last->GetValue().toStdString();
}

}  // namespace
