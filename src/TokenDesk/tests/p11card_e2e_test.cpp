// The device on our module over an IAS-ECC card model served by vpcd
// through a real pcscd: the card line's vendor PIN list, PIN status,
// change, unblock and initialisation, the qualified part and the token data.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <string>

#include "card_models.h"
#include "libsmartcard/tests/pcscd_fixture.h"
#include "src/TokenDesk/p11device.h"

namespace {

using namespace tokendesk;

// The PC/SC client library stays loaded, as in a program linked with it.
void *const kPcscLibrary = dlopen("libpcsclite.so.1", RTLD_NOW | RTLD_NODELETE);

// The PIN length travels separately (the 4 in the calls below), so the closing zero of the literal
// is not sent as part of the PIN.
const std::uint8_t *bytes(const char *text) {
    return reinterpret_cast<const std::uint8_t *>(text);
}

// The device is shared by the whole suite, while the card model and the slot index belong to one
// test. gtest builds a new fixture object per test, so slot starts at -1 again and the tries used
// up by one test do not reach the next.
class CardDevice : public cardtest::PcscdTest {
protected:
    void SetUp() override {
        cardtest::PcscdTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it has
        // to be asked for here before the card is touched.
        if (IsSkipped() || HasFatalFailure()) return;
        ::setenv("KALVEX_PKCS11_PKCS15_FLAGS", "0x1600", 1);
        ASSERT_NE(insertCard(card.model), nullptr);
        // Waiting until pcscd reports the card keeps the slot list from being read before the card
        // is there.
        std::unique_ptr<SCReader> reader = openReader(0);
        ASSERT_NE(reader, nullptr);
        ASSERT_EQ(reader->WaitForCardPresent(cardtest::kPcscdWaitMs), SC_OK);
        // The module is loaded once for the program (it does not initialise
        // again in a process that finalised it); each test reads the slots anew.
        if (!device.IsInitialized()) {
            const std::u16string path = QString(CARD_MODULE).toStdU16String();
            ASSERT_EQ(device.Reload(path.c_str()), E_P11D_OK) << device.GetLastRv();
        }
        // The shared device may still hold sessions of the previous test. They are closed while
        // the old slot list is in place, because ReadSlotList then replaces it.
        for (int i = 0; i < static_cast<int>(device.GetSlotCount()); ++i) device.CloseSession(i, false);
        ASSERT_EQ(device.ReadSlotList(false), E_P11D_OK);
        for (int i = 0; i < static_cast<int>(device.GetSlotCount()); ++i) {
            CK_TOKEN_INFO info{};
            if (device.GetTokenInfo(i, &info) != E_P11D_OK) continue;
            // A token label is a blank-padded field with no closing zero, so exactly the 9
            // characters of "Karta IAS" are compared.
            if (std::string(reinterpret_cast<char *>(info.label), 9) == "Karta IAS") slot = i;
            device.OpenSession(i, false);
        }
        ASSERT_GE(slot, 0) << "no token of the card";
        // This comes last because the lists are read for the slots found above, and userPin()
        // depends on them.
        ASSERT_EQ(device.ReadPinLists(), E_P11D_OK);
    }
    static void TearDownTestSuite() {
        // The static device outlives the tests, so the module is unloaded here, ahead of the base
        // class's own suite teardown.
        device.Reload(nullptr);
        cardtest::PcscdTest::TearDownTestSuite();
    }
    void TearDown() override {
        ::unsetenv("KALVEX_PKCS11_PKCS15_FLAGS");
        cardtest::PcscdTest::TearDown();
    }
    // Gives an index into the slot's PIN list, not a PIN identifier. The list pointer is used
    // unchecked, so this may be called only after SetUp has read the lists.
    int userPin() const { return device.GetPinList(slot)->FindUserPin(); }

    cardmodels::IasWithApplication card;
    static inline P11Device device;
    int slot = -1;
};

TEST_F(CardDevice, VendorPinListAndStatus) {
    EXPECT_TRUE(device.IsVendorModule());
    const PinList &list = *device.GetPinList(slot);
    EXPECT_FALSE(list.builtIn);
    ASSERT_GE(list.count, 1u);
    const int user = userPin();
    ASSERT_GE(user, 0);
    EXPECT_EQ(list.infos[user].structSize, 86u);
    // GetPinStatus writes into the list the device keeps, so the reference taken above shows the
    // new status and return value without being fetched again.
    ASSERT_EQ(device.GetPinStatus(slot, user), E_P11D_OK) << device.GetLastRv();
    EXPECT_EQ(list.statuses[user], 3);
    EXPECT_EQ(list.statusRvs[user], CKR_OK);
}

TEST_F(CardDevice, PinChangedAndLocked) {
    const int user = userPin();
    ASSERT_GE(user, 0);
    ASSERT_EQ(device.ChangePin(slot, user, bytes("1234"), 4, bytes("5678"), 4), E_P11D_OK) << device.GetLastRv();
    EXPECT_EQ(device.Login(slot, bytes("5678"), 4, CKU_USER), E_P11D_OK);
    EXPECT_EQ(device.Logout(slot), E_P11D_OK);
    // A change with a wrong old PIN costs a try just as a wrong login does: the status goes from 3
    // to 2.
    EXPECT_EQ(device.ChangePin(slot, user, bytes("0000"), 4, bytes("1111"), 4), E_P11D_PKCS);
    EXPECT_EQ(device.GetLastRv(), CKR_PIN_INCORRECT);
    ASSERT_EQ(device.GetPinStatus(slot, user), E_P11D_OK);
    EXPECT_EQ(device.GetPinList(slot)->statuses[user], 2);

    // No tries left: the module reports 0 or its blocked state (-3) with CKR_OK.
    for (int i = 0; i < 2; ++i) device.Login(slot, bytes("0000"), 4, CKU_USER);
    // The status was 2, so the two wrong logins, whose results are ignored, use up what was left.
    ASSERT_EQ(device.GetPinStatus(slot, user), E_P11D_OK);
    EXPECT_TRUE(device.GetPinList(slot)->statuses[user] == 0 || device.GetPinList(slot)->statuses[user] == -3)
        << device.GetPinList(slot)->statuses[user];
    // "5678" is the right PIN since the change above; it is refused because the PIN is now
    // blocked.
    EXPECT_EQ(device.Login(slot, bytes("5678"), 4, CKU_USER), E_P11D_PKCS);
}

TEST_F(CardDevice, QualifiedPartAndTokenData) {
    CK_ULONG flags = 0xFFFF;
    const std::int32_t qualified = device.GetQualifiedPartCharacteristics(slot, &flags);
    EXPECT_TRUE(qualified == E_P11D_OK || qualified == E_P11D_NOT_SUPPORTED) << qualified << " " << device.GetLastRv();
    EXPECT_EQ(device.GetQualifiedPartCharacteristics(slot, nullptr), E_P11D_BAD_PARAMS);
    // The slot count is the first index past the end, the smallest one that must be refused.
    EXPECT_EQ(device.GetQualifiedPartCharacteristics(static_cast<int>(device.GetSlotCount()), &flags),
              E_P11D_BAD_INDEX);
    const std::int32_t maker = device.IsMakerToken(slot);
    EXPECT_TRUE(maker == E_P11D_OK || maker == E_P11D_NOT_SUPPORTED || maker == E_P11D_PKCS)
        << maker << " " << device.GetLastRv();
    std::vector<CK_OBJECT_HANDLE> found;
    ASSERT_EQ(device.FindDataObjects(slot, found), E_P11D_OK);
    ASSERT_FALSE(found.empty());
    std::vector<std::uint8_t> value;
    ASSERT_EQ(device.GetAttribute(slot, found[0], CKA_VALUE, value), E_P11D_OK);
    EXPECT_EQ(std::string(value.begin(), value.end()), "zawartosc");
}

}  // namespace
