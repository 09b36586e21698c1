// The dialog models over the provider's device on softhsm2 and the shim:
// the reader and card tree, its refresh on hot-plug and pulled cards, the
// waiting form's timers, the OK rules, and the PIN dialog's layout.

#include <gtest/gtest.h>

#include <string>

#include "csp/dialogs/selectcardmodel.h"
#include "csp/dialogs/signpinmodel.h"
#include "csp_token.h"
#include "src/engine/tests/p11shim/p11shim_controls.h"

namespace {

using csp::SelectCardModel;
using csp::SignPinModel;
using csptest::CspDeviceTest;
using orvalis::test::Shim;

// The selection of the card item of `slot`.
SelectCardModel::Selection cardOf(const SelectCardModel &m, int slot) {
    for (std::size_t r = 0; r < m.roots.size(); ++r)
        for (std::size_t c = 0; c < m.roots[r].children.size(); ++c)
            if (m.roots[r].children[c].data == slot) return {static_cast<int>(r), static_cast<int>(c)};
    return {};
}

class SelectCardTest : public CspDeviceTest {
protected:
    SelectCardModel model;
};

TEST_F(SelectCardTest, NoReaderThenHotPlugInTheWaitingForm) {
    Shim shim;
    shim.set("no_slots", 1);
    ASSERT_EQ(device.loadLibrary(csptest::wide(P11SHIM_MODULE)), csp::kP11Ok);
    ASSERT_EQ(device.initSlots(), csp::kP11Ok);
    model.setDevice(&device);
    model.setHotplug(true);
    model.setWaitForCard(true);
    model.open();
    EXPECT_EQ(model.title, "KALVEX CSP - Włóż kartę");
    EXPECT_EQ(model.promptText, "Proszę włożyć kartę do czytnika");
    EXPECT_FALSE(model.okVisible);
    EXPECT_TRUE(model.checkBoxVisible);
    ASSERT_EQ(model.roots.size(), 1u);
    EXPECT_EQ(model.roots[0].text, " -- Brak czytników w systemie -- ");
    EXPECT_EQ(model.roots[0].data, SelectCardModel::kPlaceholderData);
    EXPECT_EQ(model.properties.caption, "Brak czytników w systemie");
    EXPECT_EQ(model.properties.text, "Brak czytników w systemie\r\n\r\nPodłącz czytnik z kartą.");
    EXPECT_EQ(model.properties.icon, SelectCardModel::kWarningIcon);
    // Nothing yet: the tree is refreshed every second.
    SelectCardModel::TimerAction action = model.onTimer(SelectCardModel::kRefreshTimer);
    EXPECT_EQ(action.startTimer, SelectCardModel::kRefreshTimer);
    EXPECT_EQ(model.roots.size(), 1u);
    EXPECT_EQ(model.ok().warning, "Nie znaleziono żadnej karty!");

    // A reader with cards plugged in: the placeholder goes, the first card is
    // selected, the check box disabled and the dialog closes a second later.
    shim.set("no_slots", 0);
    action = model.onTimer(SelectCardModel::kRefreshTimer);
    EXPECT_TRUE(action.disableCheckBox);
    EXPECT_EQ(action.startTimer, SelectCardModel::kCloseTimer);
    EXPECT_FALSE(model.checkBoxEnabled);
    for (const auto &root : model.roots) EXPECT_NE(root.data, SelectCardModel::kPlaceholderData);
    EXPECT_FALSE(model.selection.empty());
    EXPECT_EQ(model.properties.icon, SelectCardModel::kCardIcon);
    EXPECT_EQ(model.properties.caption.rfind("Właściwości: ", 0), 0u);
    EXPECT_TRUE(model.onTimer(SelectCardModel::kCloseTimer).endWithOk);
    EXPECT_TRUE(model.ok().accept);
}

TEST_F(SelectCardTest, CheckBoxOffKeepsWaitingForOk) {
    const int slot = open("csp");
    model.setDevice(&device);
    model.setWaitForCard(true);
    model.open();
    model.checkBoxClicked(false);
    EXPECT_EQ(model.closeOnInsert, 0);
    EXPECT_TRUE(model.okVisible);
    EXPECT_TRUE(model.okDefault);
    EXPECT_EQ(model.onTimer(SelectCardModel::kRefreshTimer).startTimer, SelectCardModel::kRefreshTimer);
    EXPECT_TRUE(model.ok().accept);
    EXPECT_GE(slot, 0);
    // Ignored while the check box is hidden.
    SelectCardModel choosing;
    choosing.checkBoxClicked(true);
    EXPECT_EQ(choosing.closeOnInsert, -1);
    EXPECT_TRUE(choosing.okVisible);
}

TEST_F(SelectCardTest, ChoosingFormOkRules) {
    Shim shim;
    const int slot = open("csp", P11SHIM_MODULE);
    model.setDevice(&device);
    model.prompt = "Wybierz kartę, na której zostanie utworzony nowy kontener";
    model.open();
    EXPECT_EQ(model.promptText, model.prompt);
    EXPECT_FALSE(model.checkBoxVisible);
    EXPECT_EQ(model.ok().warning, "Należy wybrać kartę na której zostanie utworzony kontener!");

    const SelectCardModel::Selection card = cardOf(model, slot);
    ASSERT_FALSE(card.empty());
    EXPECT_EQ(model.roots[card.root].children[card.child].text, "csp");
    // softhsm2 gives each slot its own reader: the reader stands for its card.
    model.select({card.root, -1});
    EXPECT_EQ(model.properties.icon, SelectCardModel::kReaderIcon);
    EXPECT_EQ(model.properties.caption, "Właściwości: " + model.roots[card.root].text);
    EXPECT_EQ(model.properties.text.rfind("Producent: SoftHSM", 0), 0u) << model.properties.text;
    EXPECT_NE(model.properties.text.find("\r\nWersja HW: "), std::string::npos);
    const SelectCardModel::OkAction chosen = model.ok();
    EXPECT_TRUE(chosen.accept);
    EXPECT_EQ(model.getSelectedSlot(), slot);
    model.select(card);
    EXPECT_EQ(model.properties.icon, SelectCardModel::kCardIcon);
    EXPECT_EQ(model.properties.caption, "Właściwości: csp");
    EXPECT_EQ(model.properties.text.rfind("Numer seryjny: ", 0), 0u);
    EXPECT_NE(model.properties.text.find(" \r\nModel: SoftHSM v2"), std::string::npos) << model.properties.text;

    // The card exchanged for one the module cannot serve (its session gone):
    // shown, not chosen.
    shim.set("token_info_rv", CKR_TOKEN_NOT_RECOGNIZED);
    shim.set("session_info_rv", CKR_SESSION_HANDLE_INVALID);
    model.refresh();
    shim.set("session_info_rv", 0);
    const auto &unsupported = model.roots[card.root].children[card.child];
    EXPECT_EQ(unsupported.text, "<nieobsługiwany typ karty>");
    EXPECT_EQ(unsupported.image, SelectCardModel::kUnsupportedImage);
    model.select(card);
    EXPECT_EQ(model.properties.caption, "Nieobsługiwana karta");
    EXPECT_FALSE(model.ok().accept);
    shim.set("token_info_rv", 0);

    // The card pulled: its item goes at the next refresh; the reader stays.
    shim.set("slot_no_token", 1);
    model.refresh();
    EXPECT_TRUE(model.roots[card.root].children.empty());
    model.select({card.root, -1});
    EXPECT_FALSE(model.ok().accept);
}

TEST(SignPinModel, DetailsLayoutAndPin) {
    SignPinModel model;
    SignPinModel::Geometry g{400, 200, 100, 2000};
    SignPinModel::Layout hidden = model.showDetails(false, g);
    EXPECT_EQ(hidden.buttonsY, 200);
    EXPECT_STREQ(hidden.detailsButtonText, "&Więcej >>>");
    EXPECT_EQ(hidden.windowBottom, 230);
    EXPECT_EQ(hidden.windowTop, 100);
    EXPECT_FALSE(model.expanded);
    SignPinModel::Layout shown = model.showDetails(true, g);
    EXPECT_EQ(shown.buttonsY, 416);
    EXPECT_STREQ(shown.detailsButtonText, "&Mniej <<<");
    EXPECT_EQ(shown.windowBottom, 446);
    // Past the bottom of the work area: moved up by the difference.
    g.workAreaBottom = 430;
    shown = model.showDetails(true, g);
    EXPECT_EQ(shown.windowBottom, 430);
    EXPECT_EQ(shown.windowTop, 84);
    EXPECT_EQ(SignPinModel::versionLines("KALVEX CSP\nwersja 1.1"), "KALVEX CSP\r\nwersja 1.1");
    model.setPin("1234");
    EXPECT_STREQ(model.getPin(), "1234");
    model.accept("", 0);
    EXPECT_STREQ(model.getPin(), "");
}

}  // namespace
