// The card line's device over its own module, with a card model in vpcd's
// first reader of a real pcscd: the card's PIN list, states and unblocking.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include "card_models.h"
#include "libsmartcard/tests/pcscd_fixture.h"
#include "src/qtgui/kalvexpkcs11device.h"

namespace {

// The PC/SC client library stays loaded, as in a program linked with it.
void *const kPcscLibrary = dlopen("libpcsclite.so.1", RTLD_NOW | RTLD_NODELETE);

std::string label(const CK_KALVEX_PIN_INFO &info) {
    std::string text(reinterpret_cast<const char *>(info.label), sizeof info.label);
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

class CardDevice : public cardtest::PcscdTest {
protected:
    void TearDown() override {
        device.loadLibrary(nullptr);
        PKCS11Device::unloadAllLibraries();
        cardtest::PcscdTest::TearDown();
    }
    void insertAndLoad() {
        ASSERT_NE(insertCard(card.model), nullptr);
        std::unique_ptr<SCReader> reader = openReader(0);
        ASSERT_NE(reader, nullptr);
        ASSERT_EQ(reader->WaitForCardPresent(cardtest::kPcscdWaitMs), SC_OK);
        ASSERT_EQ(device.loadLibrary(CARD_MODULE), E_P11D_OK);
        ASSERT_TRUE(device.vendorBound);
        ASSERT_EQ(device.initSlots(true), E_P11D_OK);
        ASSERT_GE(device.slotNum, 1);
    }
    int pinState() {
        int min = 0, max = 0, state = -1, tries = -1;
        bool soLoginUnblock = false;
        EXPECT_EQ(device.getPinInfo(min, max, state, tries, soLoginUnblock, 0), E_P11D_OK);
        return state;
    }

    cardmodels::IasWithApplication card{"Karta IAS", {}, {{"manufacturerID", "Quenzel Sp. z o.o."}}};
    KalvexPKCS11Device device;
};

TEST_F(CardDevice, TheCardsPinListStatesAndTokenData) {
    ASSERT_NO_FATAL_FAILURE(insertAndLoad());
    int min = 0, max = 0, state = -1, tries = -1;
    bool soLoginUnblock = true;
    ASSERT_EQ(device.getPinInfo(min, max, state, tries, soLoginUnblock, 0), E_P11D_OK);
    EXPECT_EQ(std::make_tuple(min, max, state, tries, soLoginUnblock), std::make_tuple(4, 8, 0, 3, false));
    const auto &list = device.pinLists().at(0);
    ASSERT_FALSE(list.defaultList);
    ASSERT_EQ(list.count(), 1u);  // the PUK only unblocks: not a PIN of the list
    const CK_KALVEX_PIN_INFO info = list.infos[0];
    EXPECT_EQ(std::uint32_t{info.structSize}, 86u);
    EXPECT_EQ(std::uint32_t{info.pinType}, CKU_USER);
    EXPECT_EQ(label(info), "PIN");
    EXPECT_EQ(std::uint32_t{info.flags}, CKF_KALVEX_PIN_CAN_BE_UNBLOCKED | CKF_KALVEX_PIN_IS_USER_PIN |
                                             CKF_KALVEX_PIN_USED_FOR_LOG_IN);
    EXPECT_EQ(list.statuses[0], 3u);
    bool notActivated = false, agent = false, quenzel = false;
    ASSERT_EQ(device.getCardFlags(notActivated, agent, quenzel), E_P11D_OK);
    EXPECT_EQ(std::make_tuple(notActivated, agent, quenzel), std::make_tuple(false, false, true));
}

TEST_F(CardDevice, ABlockedPinReadsBlockedAndReachesTheVendorUnblock) {
    card.model.setPin(0x01, cardmodels::Bytes{'1', '2', '3', '4'}, 0, 0x02);
    ASSERT_NO_FATAL_FAILURE(insertAndLoad());
    EXPECT_EQ(pinState(), 3);
    device.closeSession();
    int status = 0;
    // The attempt is made on the blocked PIN; the session ends with it.
    EXPECT_EQ(device.unblockPin("11111111", "5678", 0, status), E_P11D_PKCS);
    EXPECT_EQ(status, -3);
    EXPECT_EQ(device.isSession, -1);
}

}  // namespace
