// The card line's vendor PIN list and token data through the scripted
// module: the list grown to the card's count, the administrator moved last,
// counts past the arrays refused, statuses, and the vendor PIN calls with
// their fall-backs.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scriptedpkcs11.h"
#include "src/TokenDesk/p11device.h"
#include "src/TokenDesk/textconv.h"
#include "testsupport/tempdir.h"

namespace {

using namespace tokendesk;
using orvalis::test::ScriptedPin;
using orvalis::test::ScriptedPkcs11;

// Runs the device against a PKCS#11 module whose answers come from a script written by the test. A
// test fills in PINs, return values or token data, then load() writes the script, loads the
// module, opens a session and reads the PIN lists. The checks look at the resulting list and at
// the calls the module recorded. Changes made to the script after a load need another load, and
// recorded calls are cleared after it so that only those of the step under test remain.
const std::uint8_t *bytes(const char *text) {
    return reinterpret_cast<const std::uint8_t *>(text);
}

// Member order matters: the script is built from the directory's path, so the directory comes
// first. The device is declared last and therefore destroyed first, while the script and its
// directory still exist.
class VendorPins : public ::testing::Test {
protected:
    VendorPins() : script(dir.path()) {
        orvalis::test::ScriptedSlot slot;
        script.slotList.push_back(slot);
    }
    // Appends to the script and never clears it, so a test that loops over cases has to empty the
    // list itself. Each label is built from the handle, which lets a test see whether label and
    // handle stay together.
    void pins(std::initializer_list<std::pair<unsigned long, unsigned long>> handlesAndTypes) {
        for (const auto &[handle, type] : handlesAndTypes) {
            ScriptedPin pin;
            pin.handle = handle;
            pin.type = type;
            pin.label = "PIN " + std::to_string(handle);
            script.pins.push_back(pin);
        }
    }
    // Loads the module with the script and reads the PIN lists.
    void load(const char *module = SCRIPTED_PKCS11_MODULE) {
        script.write();
        const std::u16string path = QString(module).toStdU16String();
        ASSERT_EQ(device.Reload(path.c_str()), E_P11D_OK);
        ASSERT_EQ(device.ReadSlotList(false), E_P11D_OK);
        ASSERT_EQ(device.OpenSession(0, false), E_P11D_OK);
        ASSERT_EQ(device.ReadPinLists(), E_P11D_OK);
        ASSERT_NE(device.GetPinList(0), nullptr);
    }
    // Copies just the entries in use, since the capacity can be larger than the count. The list
    // must have been read before, as the pointer is used unchecked.
    std::vector<CK_ULONG> handles() const {
        const PinList &list = *device.GetPinList(0);
        return {list.handles.begin(), list.handles.begin() + list.count};
    }

    orvalis::test::TempDir dir;
    ScriptedPkcs11 script;
    P11Device device;
};

// Twelve PINs: the first read answers too small with 12, the list grows to
// 12; the administrator (first) swaps with the last entry.
TEST_F(VendorPins, ListGrowsToTheCardsCount) {
    pins({{1, CKU_SO}, {2, CKU_USER}, {3, CKU_USER}, {4, CKU_USER}, {5, CKU_USER}, {6, CKU_USER}, {7, CKU_USER},
          {8, CKU_USER}, {9, CKU_USER}, {10, CKU_USER}, {11, CKU_USER}, {12, CKU_USER}});
    load();
    const PinList &list = *device.GetPinList(0);
    EXPECT_FALSE(list.builtIn);
    // Three PINs leave the capacity at 10, as the next test shows; twelve do not fit, and the list
    // grows to exactly the count reported.
    EXPECT_EQ(list.capacity, 12u);
    // Handles 1 and 12 trade places and the rest stay where they were.
    EXPECT_EQ(handles(), (std::vector<CK_ULONG>{12, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 1}));
    // The searches return positions, not handles: the administrator with handle 1 is now at index
    // 11.
    EXPECT_EQ(list.FindAdminPin(), 11);
    EXPECT_EQ(list.FindUserPin(), 0);
    // The label has moved along with its handle. The length is given because a PKCS#11 label field
    // need not end with a zero.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(list.infos[0].label), 6), "PIN 12");
    // -1 marks a status that has not been read yet.
    EXPECT_EQ(list.statuses[0], -1);
}

TEST_F(VendorPins, AdministratorMovesLast) {
    pins({{1, CKU_SO}, {2, CKU_USER}, {3, CKU_USER}});
    load();
    // A swap turns 1, 2, 3 into 3, 2, 1; moving the administrator by shifting the others would
    // give 2, 3, 1.
    EXPECT_EQ(handles(), (std::vector<CK_ULONG>{3, 2, 1}));
    EXPECT_EQ(device.GetPinList(0)->capacity, 10u);
}

// Counts past the arrays given, and failures of the list, give the two
// built-in entries.
TEST_F(VendorPins, UntrustedListsGiveTheBuiltInEntries) {
    // The extra value overstates the count: 3 PINs and 20 more claim 23 entries where the first
    // arrays hold 10. The last case has an honest count and a failing return value instead.
    const struct {
        const char *what;
        int pinCount;
        unsigned long extra, rv;
    } cases[] = {
        {"count past the first arrays", 3, 20, 0},
        {"count past the grown arrays", 12, 1, 0},
        {"session closed", 3, 0, CKR_SESSION_CLOSED},
    };
    for (const auto &c : cases) {
        // Without this the PINs of the previous case would stay in the script and change the
        // count.
        script.pins.clear();
        for (int i = 1; i <= c.pinCount; ++i) pins({{static_cast<unsigned long>(i), CKU_USER}});
        script.pinListExtra = c.extra;
        script.pinListRv = c.rv;
        load();
        const PinList &list = *device.GetPinList(0);
        EXPECT_TRUE(list.builtIn) << c.what;
        EXPECT_EQ(list.count, 2u) << c.what;
        // The scripted handles start at 1, so two zeros show that the doubtful list was replaced
        // as a whole and not cut short.
        EXPECT_EQ(handles(), (std::vector<CK_ULONG>{0, 0})) << c.what;
    }
}

TEST_F(VendorPins, Statuses) {
    // An expired PIN still has a usable status, so 2 is stored and the call succeeds. When the
    // function is not supported the call succeeds too, but the 5 is dropped and -1 kept. Other
    // failures give E_P11D_PKCS.
    const struct {
        long status;
        unsigned long rv;
        std::int32_t result, stored;
    } cases[] = {
        {3, CKR_OK, E_P11D_OK, 3},
        {0, CKR_OK, E_P11D_OK, 0},
        {2, CKR_PIN_EXPIRED, E_P11D_OK, 2},
        {5, CKR_FUNCTION_NOT_SUPPORTED, E_P11D_OK, -1},
        {-1, CKR_PIN_LOCKED, E_P11D_PKCS, -1},
        {-1, CKR_USER_PIN_NOT_INITIALIZED, E_P11D_PKCS, -1},
    };
    for (const auto &c : cases) {
        script.pins.clear();
        ScriptedPin pin;
        pin.status = c.status;
        pin.statusRv = c.rv;
        script.pins.push_back(pin);
        load();
        EXPECT_EQ(device.GetPinStatus(0, 0), c.result) << c.rv;
        const PinList &list = *device.GetPinList(0);
        EXPECT_EQ(list.statuses[0], c.stored) << c.rv;
        // The module's return value is kept in every case, also where the call as a whole counts
        // as a success.
        EXPECT_EQ(list.statusRvs[0], c.rv);
    }
    // A PIN index outside the list and a slot index outside the slot list give different codes.
    EXPECT_EQ(device.GetPinStatus(0, 1), E_P11D_BAD_PARAMS);
    EXPECT_EQ(device.GetPinStatus(1, 0), E_P11D_BAD_INDEX);
}

// The vendor calls name the PIN by its handle; CKR_FUNCTION_NOT_SUPPORTED
// sends a change and an initialisation to the standard calls and fails an
// unblock.
TEST_F(VendorPins, ChangeInitAndUnblock) {
    // The administrator is already last, so nothing is swapped and index 0 is the PIN with handle
    // 5.
    pins({{5, CKU_USER}, {6, CKU_SO}});
    load();
    script.clearCalls();
    EXPECT_EQ(device.ChangePin(0, 0, bytes("1234"), 4, bytes("4321"), 4), E_P11D_OK);
    EXPECT_EQ(device.InitPin(0, 0, bytes("12345678"), 8, bytes("1111"), 4, bytes("0000"), 4), E_P11D_OK);
    EXPECT_EQ(device.UnblockPin(0, 0, bytes("0000"), 4, bytes("2222"), 4), E_P11D_OK);
    const auto session = std::to_string(1);
    const std::vector<std::string> calls = script.calls("KALVEX_PKCS11_");
    // Exactly three, so each operation made one vendor call and no repeats.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_NE(calls[0].find("ChangePin session="), std::string::npos);
    EXPECT_NE(calls[0].find(" pin=5 old=1234 new=4321"), std::string::npos) << calls[0];
    EXPECT_NE(calls[1].find(" pin=5 protecting=12345678 new=1111 puk=0000"), std::string::npos) << calls[1];
    EXPECT_NE(calls[2].find(" pin=5 puk=0000 new=2222"), std::string::npos) << calls[2];

    script.failures["KALVEX_PKCS11_ChangePin"] = CKR_FUNCTION_NOT_SUPPORTED;
    script.failures["KALVEX_PKCS11_InitPin"] = CKR_FUNCTION_NOT_SUPPORTED;
    script.failures["KALVEX_PKCS11_UnblockPin"] = CKR_FUNCTION_NOT_SUPPORTED;
    // The failures take effect only once the script is written again, which load() does; it also
    // reads the PIN list anew.
    load();
    script.clearCalls();
    EXPECT_EQ(device.ChangePin(0, 0, bytes("1234"), 4, bytes("4321"), 4), E_P11D_OK);
    ASSERT_EQ(script.calls("C_SetPIN").size(), 1u);
    EXPECT_NE(script.calls("C_SetPIN")[0].find("old=1234 new=4321"), std::string::npos);
    EXPECT_EQ(device.InitPin(0, 0, bytes("12345678"), 8, bytes("1111"), 4, bytes("0000"), 4), E_P11D_OK);
    const std::vector<std::string> so = script.calls("C_Login");
    ASSERT_FALSE(so.empty());
    // The standard C_InitPIN works only while the security officer is logged in, so the protecting
    // PIN is used for a login as user 0, which is CKU_SO. The last login is checked because
    // earlier ones may be on record.
    EXPECT_NE(so.back().find("user=0 pin=12345678"), std::string::npos) << so.back();
    ASSERT_EQ(script.calls("C_InitPIN").size(), 1u);
    EXPECT_NE(script.calls("C_InitPIN")[0].find("pin=1111"), std::string::npos);
    // PKCS#11 has no standard unblock call to turn to, so the module's refusal reaches the caller.
    EXPECT_EQ(device.UnblockPin(0, 0, bytes("0000"), 4, bytes("2222"), 4), E_P11D_PKCS);
    EXPECT_EQ(device.GetLastRv(), CKR_FUNCTION_NOT_SUPPORTED);

    // A wide PIN with an unpaired surrogate is refused before any call.
    const char16_t broken[] = {u'1', 0xD800, u'2', 0};
    // 0xD800 opens a surrogate pair but a plain digit follows it, so the text has no valid
    // conversion. The array ends in zero to go with the length of -1.
    EXPECT_THROW(device.InitUserPinWide(0, u"12345678", -1, broken, -1), std::runtime_error);
}

TEST_F(VendorPins, TokenData) {
    script.tokenData[{0, CKA_KALVEX_QUENZEL_TOKEN}] = 1;
    pins({{1, CKU_USER}});
    load();
    // The two questions are separate: the module is not the vendor's own, yet the token data marks
    // the token as the maker's.
    EXPECT_FALSE(device.IsVendorModule());
    EXPECT_EQ(device.IsMakerToken(0), E_P11D_OK);
    std::uint8_t item[4] = {};
    // The length is the buffer size on the way in and the item size on the way out: 4 becomes 1.
    CK_ULONG length = sizeof item;
    EXPECT_EQ(device.GetTokenData(0, CKA_KALVEX_QUENZEL_TOKEN, item, &length), E_P11D_OK);
    EXPECT_EQ(length, 1u);
    EXPECT_EQ(item[0], 1);
    EXPECT_EQ(device.GetTokenData(0, 0xABEC1007, item, &length), E_P11D_PKCS);
    EXPECT_EQ(device.GetLastRv(), CKR_ATTRIBUTE_TYPE_INVALID);
    // Written and read back, so the 0 found below comes from the token and not from the script's
    // starting value of 1.
    const std::uint8_t zero = 0;
    EXPECT_EQ(device.SetTokenData(0, CKA_KALVEX_QUENZEL_TOKEN, &zero, 1), E_P11D_OK);
    length = sizeof item;
    EXPECT_EQ(device.GetTokenData(0, CKA_KALVEX_QUENZEL_TOKEN, item, &length), E_P11D_OK);
    EXPECT_EQ(item[0], 0);
    EXPECT_EQ(device.GetTokenData(0, CKA_KALVEX_QUENZEL_TOKEN, item, nullptr), E_P11D_BAD_PARAMS);
    // Token data needs an open session; with the session closed the same read ends in the device's
    // own code, not in one from the module.
    ASSERT_EQ(device.CloseSession(0, false), E_P11D_OK);
    EXPECT_EQ(device.GetTokenData(0, CKA_KALVEX_QUENZEL_TOKEN, item, &length), E_P11D_NO_SESSION);
    // No qualified-part function in this module.
    CK_ULONG flags = 0;
    EXPECT_EQ(device.GetQualifiedPartCharacteristics(0, &flags), E_P11D_NOT_SUPPORTED);
}

// A module without the vendor exports: the built-in entries.
TEST_F(VendorPins, PlainModuleHasTheBuiltInEntries) {
    pins({{1, CKU_USER}, {2, CKU_SO}, {3, CKU_USER}});
    load(SCRIPTED_PKCS11_PLAIN_MODULE);
    // The script still lists three PINs, but without the vendor functions the device has no way to
    // ask for them.
    EXPECT_TRUE(device.GetPinList(0)->builtIn);
    EXPECT_EQ(device.BindPinFunctions(), 0);
}

}  // namespace
