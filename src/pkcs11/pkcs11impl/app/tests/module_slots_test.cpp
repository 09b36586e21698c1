/*
 * Exercises slot building and module start-up on two levels. The SlotManagerTest cases run an
 * SCardSlotManager directly against a SoftDesk and edit the desk's reader list to see how the
 * slots follow. The ModuleTest cases go through the application object for initialisation, slot
 * lists, slot and token queries, status texts and proxy settings. Where a manager builds slots,
 * its options are set before InitSlots and ReleaseSlots is called before the case leaves it. The
 * desk backend is shared through a singleton, so each SlotManagerTest case installs its own and
 * takes it out again.
 */
#include <cstring>

#include "app/scard_slot_manager.h"
#include "module_fixture.h"

namespace {

// The card slot manager over the test desk, without an application object.
class SlotManagerTest : public ::testing::Test {
protected:
    void SetUp() override { STokenDesk::Instance().SetBackend(&desk); }
    // The backend is a pointer to a member of this fixture, which is destroyed after TearDown;
    // left in place, it would dangle in the singleton.
    void TearDown() override { STokenDesk::Instance().SetBackend(nullptr); }

    // The bounds go in as four-byte integers and the removal flag as one byte. A failing ASSERT
    // leaves only this helper, so the calling test runs on.
    void setCounts(SCardSlotManager &manager, std::uint32_t min, std::uint32_t max, bool removal)
    {
        const unsigned char flag = removal ? 1 : 0;
        ASSERT_EQ(manager.SetOption(CPkcs11SlotManager::OptionMinPerCard, &min, 4), CKR_OK);
        ASSERT_EQ(manager.SetOption(CPkcs11SlotManager::OptionMaxPerCard, &max, 4), CKR_OK);
        ASSERT_EQ(manager.SetOption(CPkcs11SlotManager::OptionRemoveSlots, &flag, 1), CKR_OK);
    }

    SoftDesk desk;
};

TEST_F(SlotManagerTest, SlotsPerCardFollowTheHotplugBounds)
{
    // The expected count is the number of applications raised to min and cut at max, where a max
    // of 0 sets no upper bound. With 3 and 3, one application gives 3 slots and five also give 3;
    // with 3 and 0, five give 5. A reader with no application and bounds 0 and 1 still gets one
    // slot.
    struct Case {
        const char *name;
        std::uint32_t min, max;
        int apps, expected;
    } cases[] = {
        {"compat, one app", 3, 3, 1, 3},
        {"compat, five apps", 3, 3, 5, 3},
        {"expanding, five apps", 3, 0, 5, 5},
        {"no minimum, no card", 0, 1, 0, 1},
        {"one per card", 1, 1, 4, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        desk.readers = {{"R", c.apps, 0}};
        // A fresh manager for each row keeps slots of the row before from counting, since existing
        // slots are not removed by default here.
        SCardSlotManager manager(false);
        setCounts(manager, c.min, c.max, false);
        ASSERT_EQ(manager.InitSlots(nullptr), CKR_OK);
        ASSERT_EQ(manager.GetSlotCount(), static_cast<CK_ULONG>(c.expected));
        for (int i = 0; i < c.expected; ++i) {
            auto *slot = static_cast<CPkcs15Slot *>(manager.GetSlotByIndex(i));
            // The index runs on past the applications present: with one application and three
            // slots, the slots still carry 0, 1 and 2.
            EXPECT_EQ(slot->ApplicationIndex(), i);
            EXPECT_EQ(slot->ReaderName(), "R");
            // InitSlots on its own leaves the slots without an id.
            EXPECT_EQ(slot->GetId(), CPkcs11Slot::kNoId);
        }
        EXPECT_EQ(manager.ReleaseSlots(), CKR_OK);
    }
}

TEST_F(SlotManagerTest, ExtraSlotsStayUnlessRemovalIsAllowed)
{
    desk.readers = {{"R", 5, 0}};
    SCardSlotManager kept(false);
    setCounts(kept, 3, 0, false);
    ASSERT_EQ(kept.InitSlots(nullptr), CKR_OK);
    desk.readers[0].applications = 2;
    // Two applications with a minimum of 3 would give three slots on a fresh start, but with
    // removal off the five existing ones stay. Disabling the reader does not take them away
    // either.
    ASSERT_EQ(kept.RefreshSlots(), CKR_OK);
    EXPECT_EQ(kept.GetSlotCount(), 5u);
    desk.readers[0].flags = RI_DISABLED;
    ASSERT_EQ(kept.RefreshSlots(), CKR_OK);
    EXPECT_EQ(kept.GetSlotCount(), 5u);
    kept.ReleaseSlots();

    desk.readers = {{"R", 2, 0}, {"S", 1, 0}};
    SCardSlotManager full(false);
    // R brings two slots and S one. With removal allowed, disabling R drops both of its slots in
    // spite of the minimum of 1, and S moves up to index 0.
    setCounts(full, 1, 0, true);
    ASSERT_EQ(full.InitSlots(nullptr), CKR_OK);
    ASSERT_EQ(full.GetSlotCount(), 3u);
    desk.readers[0].flags = RI_DISABLED;
    ASSERT_EQ(full.RefreshSlots(), CKR_OK);
    ASSERT_EQ(full.GetSlotCount(), 1u);
    EXPECT_EQ(static_cast<CPkcs15Slot *>(full.GetSlotByIndex(0))->ReaderName(), "S");
    full.ReleaseSlots();
}

TEST_F(SlotManagerTest, OptionsCopyOutAndSetRules)
{
    SCardSlotManager manager(false);
    CPkcs11SlotManager base;
    std::uint32_t value = 0;
    CK_ULONG length = 2;
    // Two bytes are too few for a four-byte option; the needed size is written back through
    // length, which is why it reads 4 afterwards.
    EXPECT_EQ(manager.GetOption(CPkcs11SlotManager::OptionMaxPerCard, &value, &length), CKR_BUFFER_TOO_SMALL);
    EXPECT_EQ(length, 4u);
    // With both pointers null the call only confirms that the option exists, while a buffer
    // without a length is refused.
    EXPECT_EQ(manager.GetOption(CPkcs11SlotManager::OptionMaxPerCard, nullptr, nullptr), CKR_OK);
    EXPECT_EQ(manager.GetOption(CPkcs11SlotManager::OptionMaxPerCard, &value, nullptr), CKR_ARGUMENTS_BAD);
    EXPECT_EQ(manager.GetOption(7, &value, &length), CKR_ATTRIBUTE_TYPE_INVALID);
    length = 4;
    ASSERT_EQ(base.GetOption(CPkcs11SlotManager::OptionMinPerCard, &value, &length), CKR_OK);
    EXPECT_EQ(value, 1u);
    EXPECT_EQ(base.SetOption(CPkcs11SlotManager::OptionLogging, "\x01", 1), CKR_ATTRIBUTE_READ_ONLY);
    EXPECT_EQ(base.SetOption(9, "\x01", 1), CKR_ATTRIBUTE_TYPE_INVALID);

    // A flag may be set from more than one byte. A setter that looked at the first byte alone
    // would store 0 here, not the 1 read back below.
    const unsigned char lastByte[3] = {0, 0, 1};
    ASSERT_EQ(manager.SetOption(CPkcs11SlotManager::OptionRemoveSlots, lastByte, 3), CKR_OK);
    unsigned char flag = 0;
    length = 1;
    ASSERT_EQ(manager.GetOption(CPkcs11SlotManager::OptionRemoveSlots, &flag, &length), CKR_OK);
    EXPECT_EQ(flag, 1);
    // Unlike the flag, the numeric option does not accept another size: two bytes are refused, and
    // so is a null value with the right length.
    EXPECT_EQ(manager.SetOption(CPkcs11SlotManager::OptionMinPerCard, "\x01\x00", 2), CKR_ATTRIBUTE_VALUE_INVALID);
    EXPECT_EQ(manager.SetOption(CPkcs11SlotManager::OptionMinPerCard, nullptr, 4), CKR_ATTRIBUTE_VALUE_INVALID);
}

TEST_F(SlotManagerTest, SlotListText)
{
    SCardSlotManager manager(false);
    EXPECT_EQ(manager.SlotListText(), "<empty>");
    desk.readers = {{"R", 2, 0}};
    const std::uint32_t two = 2;
    manager.SetOption(CPkcs11SlotManager::OptionMinPerCard, &two, 4);
    manager.SetOption(CPkcs11SlotManager::OptionMaxPerCard, &two, 4);
    ASSERT_EQ(manager.InitSlots(nullptr), CKR_OK);
    // Only the second slot gets an id, so the text shows both forms: the placeholder, and the id
    // padded to eight digits. The number after # is the application index.
    manager.GetSlotByIndex(1)->Assign(7, false);
    EXPECT_EQ(manager.SlotListText(), "<unassigned id>@R[#0], 00000007@R[#1]");
    manager.ReleaseSlots();
}

TEST_F(ModuleTest, InfoAndInitialisationRules)
{
    CK_INFO info;
    // GetInfo answers before initialisation, whereas GetSlotList and Finalize below do not.
    ASSERT_EQ(app->GetInfo(&info), CKR_OK);
    EXPECT_EQ(info.cryptokiVersion.major, 2);
    EXPECT_EQ(info.cryptokiVersion.minor, 13);
    // These fields are 32 bytes, padded with blanks and not null-terminated, so the length must be
    // given when building the string.
    EXPECT_EQ(std::string(reinterpret_cast<char *>(info.manufacturerID), 32), "Quenzel Sp. z o.o.              ");
    EXPECT_EQ(std::string(reinterpret_cast<char *>(info.libraryDescription), 32), "KALVEX PKCS#11/cloud (x64)      ");
    EXPECT_EQ(info.libraryVersion.major, 4);
    EXPECT_EQ(info.libraryVersion.minor, 99);
    EXPECT_EQ(app->GetInfo(nullptr), CKR_ARGUMENTS_BAD);

    CK_ULONG count = 0;
    EXPECT_EQ(app->GetSlotList(CK_FALSE, nullptr, &count), CKR_CRYPTOKI_NOT_INITIALIZED);
    EXPECT_EQ(app->Finalize(nullptr), CKR_CRYPTOKI_NOT_INITIALIZED);
    initialize();
    EXPECT_EQ(app->Initialize(nullptr), CKR_CRYPTOKI_ALREADY_INITIALIZED);
    int reserved = 0;
    // A non-null reserved pointer is refused before anything is torn down, so the module is still
    // running afterwards.
    EXPECT_EQ(app->Finalize(&reserved), CKR_ARGUMENTS_BAD);
    EXPECT_TRUE(app->IsInitialized());
    EXPECT_EQ(app->GetSlotList(CK_FALSE, nullptr, nullptr), CKR_ARGUMENTS_BAD);
    // The null pointer gets a different code here than in the two calls that follow.
    EXPECT_EQ(app->GetSlotInfo(0, nullptr), CKR_SLOT_ID_INVALID);
    EXPECT_EQ(app->GetTokenInfo(0, nullptr), CKR_ARGUMENTS_BAD);
    EXPECT_EQ(app->GetMechanismInfo(0, CKM_RSA_PKCS, nullptr), CKR_ARGUMENTS_BAD);
}

CK_RV refuseMutex(void **) { return CKR_HOST_MEMORY; }
CK_RV anyMutex(void *) { return CKR_OK; }

TEST_F(ModuleTest, FailedStartLeavesTheModuleStartable)
{
    CK_C_INITIALIZE_ARGS failing{};
    // PKCS#11 wants all four callbacks or none, so the harmless ones are filled in too and the
    // failure comes from creating a mutex, not from an incomplete set.
    failing.CreateMutex = refuseMutex;
    failing.DestroyMutex = anyMutex;
    failing.LockMutex = anyMutex;
    failing.UnlockMutex = anyMutex;
    // The callback's own code comes back to the caller, and no slot manager is left behind, so the
    // later initialize() can start from nothing.
    EXPECT_EQ(app->Initialize(&failing), CKR_HOST_MEMORY);
    EXPECT_FALSE(app->IsInitialized());
    EXPECT_EQ(app->SlotManager(), nullptr);
    initialize();
    EXPECT_EQ(app->SlotCount(), 1u);
}

TEST_F(ModuleTest, SlotListLengthConventionAndNumbering)
{
    desk.readers.push_back({"Reader B", 1, 0});
    app->SetMaxTokenCount(2);  // compat mode: two slots per card
    initialize();
    CK_ULONG count = 0;
    ASSERT_EQ(app->GetSlotList(CK_FALSE, nullptr, &count), CKR_OK);
    ASSERT_EQ(count, 4u);
    CK_SLOT_ID ids[5] = {9, 9, 9, 9, 9};
    // Room for three of four slots: the call reports the needed 4, and the 9 in the last entry
    // shows that nothing was written past the stated length.
    count = 3;
    EXPECT_EQ(app->GetSlotList(CK_FALSE, ids, &count), CKR_BUFFER_TOO_SMALL);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(ids[3], 9u);
    // With room to spare, count is lowered to the number of ids written. It is both input and
    // output, so it has to be set again before each call.
    count = 5;
    ASSERT_EQ(app->GetSlotList(CK_FALSE, ids, &count), CKR_OK);
    ASSERT_EQ(count, 4u);
    for (CK_ULONG i = 0; i < 4; ++i) EXPECT_EQ(ids[i], i);

    // A token that is not recognised is listed only while such slots are shown.
    token(1)->presence = CKR_TOKEN_NOT_RECOGNIZED;
    // Of slots 0 to 3, number 1 is not recognised and number 2 is empty. Slots with a token are
    // then 0, 1 and 3; hiding unsupported ones leaves 0 and 3; the full list without the hidden
    // one is 0, 2 and 3.
    token(2)->presence = CKR_TOKEN_NOT_PRESENT;
    count = 5;
    ASSERT_EQ(app->GetSlotList(CK_TRUE, ids, &count), CKR_OK);
    EXPECT_EQ(count, 3u);
    app->SetHideUnsupportedSlots(true);
    count = 5;
    ASSERT_EQ(app->GetSlotList(CK_TRUE, ids, &count), CKR_OK);
    EXPECT_EQ(count, 2u);
    count = 5;
    ASSERT_EQ(app->GetSlotList(CK_FALSE, ids, &count), CKR_OK);
    EXPECT_EQ(count, 3u);
}

TEST_F(ModuleTest, HotplugRefreshOnlyWithoutBuffer)
{
    ASSERT_TRUE(app->SetHotplugType(2));
    // A refused type leaves the earlier setting in place.
    EXPECT_FALSE(app->SetHotplugType(4));
    EXPECT_EQ(app->GetHotplugType(), 2u);
    initialize();
    desk.readers.push_back({"Reader B", 1, 0});
    CK_SLOT_ID ids[4];
    CK_ULONG count = 4;
    // A call with a buffer answers from the known list, so a count fetched just before with a null
    // buffer still fits. Only the null-buffer call picks up Reader B.
    ASSERT_EQ(app->GetSlotList(CK_FALSE, ids, &count), CKR_OK);
    EXPECT_EQ(count, 1u);
    ASSERT_EQ(app->GetSlotList(CK_FALSE, nullptr, &count), CKR_OK);
    EXPECT_EQ(count, 2u);

    // With type 0 even the null-buffer call does not look for new readers, so Reader C stays
    // unseen.
    ASSERT_TRUE(app->SetHotplugType(0));
    desk.readers.push_back({"Reader C", 1, 0});
    ASSERT_EQ(app->GetSlotList(CK_FALSE, nullptr, &count), CKR_OK);
    EXPECT_EQ(count, 2u);
}

TEST_F(ModuleTest, SlotTokenAndMechanismQueries)
{
    initialize();
    CK_SLOT_INFO slotInfo;
    ASSERT_EQ(app->GetSlotInfo(0, &slotInfo), CKR_OK);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(slotInfo.slotDescription), 8), "Reader A");
    EXPECT_TRUE(slotInfo.flags & CKF_TOKEN_PRESENT);
    EXPECT_EQ(app->GetSlotInfo(5, &slotInfo), CKR_SLOT_ID_INVALID);
    CK_TOKEN_INFO tokenInfo;
    ASSERT_EQ(app->GetTokenInfo(0, &tokenInfo), CKR_OK);
    // The label itself has 11 characters; the twelfth compared is the first padding blank.
    EXPECT_EQ(std::string(reinterpret_cast<char *>(tokenInfo.label), 12), "Reader A #0 ");
    CK_ULONG n = 0;
    ASSERT_EQ(app->GetMechanismList(0, nullptr, &n), CKR_OK);
    EXPECT_EQ(n, 5u);
    CK_MECHANISM_INFO mechanism;
    EXPECT_EQ(app->GetMechanismInfo(0, CKM_ECDSA, &mechanism), CKR_OK);
    EXPECT_EQ(app->GetMechanismInfo(0, CKM_SHA_1, &mechanism), CKR_MECHANISM_INVALID);
    EXPECT_EQ(app->GetMechanismList(3, nullptr, &n), CKR_SLOT_ID_INVALID);

    // A card not initialised is reported as a token not recognised.
    token()->presence = CKR_KALVEX_CARD_NOT_INITIALIZED;
    EXPECT_EQ(app->MapTokenError(CKR_KALVEX_CARD_NOT_ACTIVATED, 0), CKR_TOKEN_NOT_RECOGNIZED);
}

TEST_F(ModuleTest, StatusTextsAndLastError)
{
    // The texts are compared byte for byte and hold Polish letters, so this source must keep its
    // encoding.
    EXPECT_STREQ(CPkcs11App::StatusText(CKR_OK), "Operacja zakonczona pomyślnie");
    EXPECT_STREQ(CPkcs11App::StatusText(CKR_PIN_LOCKED), "Pin jest zablokowany");
    EXPECT_STREQ(CPkcs11App::StatusText(0xABEC1001), "Uwierzytelnienie do karty-matki się nie powiodło");
    EXPECT_STREQ(CPkcs11App::StatusText(0xFFFFFFF2), "Atrybutu nie znaleziono");
    // An unknown code yields a general text, not a null pointer.
    EXPECT_STREQ(CPkcs11App::StatusText(0x4321), "Nieznany kod błędu");
    EXPECT_STREQ(app->GetLastErrorText(), "");
    ASSERT_TRUE(app->SetLastErrorText("x"));
    EXPECT_STREQ(app->GetLastErrorText(), "x");
    ASSERT_TRUE(app->SetLastErrorText(""));
    EXPECT_STREQ(app->GetLastErrorText(), "");
}

TEST_F(ModuleTest, RemoteManagerWithoutConfiguration)
{
    // Taken without initialize(): the remote manager can be reached and set up before the module
    // starts.
    CPkcs11ColudManager &cloud = app->CloudManager();
    EXPECT_FALSE(cloud.isConfigured());
    EXPECT_EQ(cloud.firstSlotId, CK_UNAVAILABLE_INFORMATION);
    EXPECT_EQ(cloud.SetZveraParams(nullptr, 0, nullptr, 0), CKR_OK);
    EXPECT_EQ(cloud.getLastError(), 0u);
    // A port alone is not enough; without an address the proxy is refused.
    EXPECT_EQ(cloud.SetRemoteProxy(nullptr, 0, 8080, nullptr, 0, nullptr, 0), CKR_ATTRIBUTE_VALUE_INVALID);
    const CK_BYTE url[] = "proxy.local";
    const CK_BYTE user[] = "jan";
    // The lengths leave out the terminator: 11 for the address and 3 for the user.
    ASSERT_EQ(cloud.SetRemoteProxy(url, 11, 8080, user, 3, nullptr, 0), CKR_OK);
    EXPECT_EQ(cloud.ProxyUrl(), "proxy.local");
    EXPECT_EQ(cloud.ProxyUser(), "");  // user and password only together
    // Starting from 9, the flag can only equal CK_TRUE if the call wrote it.
    CK_BYTE flag = 9;
    CK_ULONG length = 0;
    ASSERT_EQ(cloud.getTokenData(CKA_KALVEX_QUENZEL_TOKEN, &flag, &length), CKR_OK);
    EXPECT_EQ(flag, CK_TRUE);
    EXPECT_EQ(length, 1u);
}

}  // namespace
