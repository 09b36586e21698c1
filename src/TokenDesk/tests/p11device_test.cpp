// The card manager's device on softhsm2, directly and through the
// fault-injecting shim: loading, the C_Initialize attempts, slots,
// sessions, login, searches, attributes, data objects, the built-in PIN
// list and what a module without the card line's extensions answers.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "desk_token.h"
#include "libutils/src/memfile.h"
#include "testsupport/hex.h"

namespace {

using namespace desktest;
using namespace tokendesk;
using orvalis::test::Shim;

// Follows one device through load, library data and unload. Reload with null is the way to unload,
// and repeating it with nothing loaded still succeeds.
TEST_F(DeskTest, LoadsByPathAndUnloads) {
    const std::u16string path = wide(kSoftHsmModule);
    ASSERT_EQ(device.Reload(path.c_str()), E_P11D_OK);
    EXPECT_TRUE(device.IsInitialized());
    EXPECT_EQ(std::u16string(device.GetModulePath()), path);
    int major = 0, minor = 0, libMajor = 0, libMinor = 0;
    // The library's text fields are 32 characters, blank-padded and without a closing zero; the
    // 33rd byte is for the terminator. The exact comparisons below also show that the padding is
    // cut off.
    char maker[33], description[33];
    ASSERT_EQ(device.GetLibraryInfo(major, minor, maker, description, libMajor, libMinor), E_P11D_OK);
    EXPECT_EQ(std::string(maker), "SoftHSM");
    EXPECT_EQ(std::string(description), "Implementation of PKCS11");
    EXPECT_EQ(major, 2);
    EXPECT_FALSE(device.IsVendorModule());

    EXPECT_EQ(device.Reload(nullptr), E_P11D_OK);
    EXPECT_FALSE(device.IsInitialized());
    EXPECT_FALSE(device.HasModule());
    // With nothing loaded the path is an empty string and not null, so its first character can be
    // read.
    EXPECT_EQ(device.GetModulePath()[0], u'\0');
    EXPECT_EQ(device.GetLibraryInfo(major, minor, maker, description, libMajor, libMinor), E_P11D_LOAD_FAILED);
    EXPECT_EQ(device.Reload(nullptr), E_P11D_OK);
}

// A path of 259 characters loads (a link to softhsm2 deep in a folder);
// 260 are refused before anything is loaded.
TEST_F(DeskTest, PathLengthLimit) {
    orvalis::test::TempDir dir;
    std::filesystem::path folder = dir.path();
    const std::size_t wanted = P11Device::kMaxPathLength;
    while (wanted - folder.string().size() > 120) folder /= std::string(100, 'd');
    // The loop adds 101 characters a turn, a separator and 100 letters, until at most 120 are
    // left. From a 20-character temporary folder it goes to 121 and then 222, leaving 37, so no
    // single name gets near the file system's limit for one. The temporary folder itself must be
    // shorter than the limit, as the subtraction is unsigned.
    std::filesystem::create_directories(folder);
    // One character is taken off for the separator before the link's name: with a folder of 222,
    // 259 - 222 - 1 leaves a name of 36.
    const std::size_t rest = wanted - folder.string().size() - 1;
    const std::filesystem::path link = folder / std::string(rest, 'm');
    std::filesystem::create_symlink(kSoftHsmModule, link);
    ASSERT_EQ(link.string().size(), 259u);
    const std::u16string fits = wide(link.string());
    EXPECT_EQ(device.LoadModule(fits.c_str()), E_P11D_OK);
    EXPECT_EQ(std::u16string(device.GetModulePath()), fits);

    const std::u16string longer = fits + u"x";
    // No file has this longer name, so an attempt to load it would answer E_P11D_LOAD_FAILED.
    // E_P11D_BAD_PARAMS shows that the length was checked first.
    EXPECT_EQ(device.LoadModule(longer.c_str()), E_P11D_BAD_PARAMS);
    // The refused call has still unloaded the module that the call before it loaded.
    EXPECT_FALSE(device.HasModule());
    EXPECT_FALSE(device.IsInitialized());
}

TEST_F(DeskTest, LoadFailuresKeepTheLoaderText) {
    const std::u16string missing = u"/nonexistent/libnothing.so";
    EXPECT_EQ(device.LoadModule(missing.c_str()), E_P11D_LOAD_FAILED);
    // The loader's own message names the file, and that text is what GetLoadError has to keep for
    // the user.
    EXPECT_NE(device.GetLoadError().find("/nonexistent/libnothing.so"), std::string::npos) << device.GetLoadError();
    EXPECT_FALSE(device.HasModule());

    // A library without C_GetFunctionList stays loaded until the next unload.
    const std::u16string noInterface = u"libz.so.1";
    EXPECT_EQ(device.LoadModule(noInterface.c_str()), E_P11D_NO_INTERFACE);
    // HasModule and IsInitialized are separate states: the library is held here although no
    // PKCS#11 function can be called in it.
    EXPECT_TRUE(device.HasModule());
    EXPECT_FALSE(device.IsInitialized());
    EXPECT_EQ(device.GetErrorText(E_P11D_NO_INTERFACE), QString("Biblioteka nie zawiera interfejsu PKCS#11"));
    EXPECT_EQ(device.LoadModule(nullptr), E_P11D_OK);
    EXPECT_FALSE(device.HasModule());
}

// softhsm2 refuses a non-null pReserved: with a parameter string the second
// attempt is skipped and the third and fourth carry the same string.
TEST_F(DeskTest, InitializeAttemptsWithAndWithoutParameterString) {
    // The shim counts the calls that pass through it, and its counts run on across reloads. The
    // expected numbers below are therefore totals for the whole test.
    Shim shim;
    const std::u16string path = wide(P11SHIM_MODULE);
    ASSERT_TRUE(device.SetInitParams(u"LOG=1"));
    EXPECT_EQ(std::u16string(device.GetInitParams()), u"LOG=1");
    EXPECT_EQ(device.Reload(path.c_str()), E_P11D_PKCS);
    // Attempts one, three and four were made, and the last return value is the one kept for
    // GetLastRv.
    EXPECT_EQ(shim.count("C_Initialize"), 3u);
    EXPECT_EQ(device.GetLastRv(), CKR_ARGUMENTS_BAD);
    EXPECT_TRUE(device.HasModule());
    EXPECT_FALSE(device.IsInitialized());
    // After a failed initialisation the library stays loaded, yet no module path is reported.
    EXPECT_EQ(device.GetModulePath()[0], u'\0');

    // The parameter string stays with the device across loads, so it has to be cleared with null
    // before the next try.
    ASSERT_TRUE(device.SetInitParams(nullptr));
    EXPECT_EQ(device.GetInitParams(), nullptr);
    EXPECT_EQ(device.Reload(path.c_str()), E_P11D_OK);
    // The total goes from 3 to 4: without the string the first attempt is enough and the others
    // are not made.
    EXPECT_EQ(shim.count("C_Initialize"), 4u);
    EXPECT_TRUE(device.IsInitialized());
}

// The answer "already initialised" is not taken for success. The device goes through its four
// attempts, reports the module's error and stays uninitialised, so reading the slots fails too.
TEST_F(DeskTest, AlreadyInitialisedAnsweredToEveryAttempt) {
    Shim shim;
    shim.set("initialize_rv", CKR_CRYPTOKI_ALREADY_INITIALIZED);
    const std::u16string path = wide(P11SHIM_MODULE);
    EXPECT_EQ(device.Reload(path.c_str()), E_P11D_PKCS);
    EXPECT_EQ(shim.count("C_Initialize"), 4u);
    EXPECT_EQ(device.GetLastRv(), 0x191u);
    EXPECT_FALSE(device.IsInitialized());
    EXPECT_EQ(device.ReadSlotList(false), E_P11D_PKCS);
}

// A module that insists on the application's locking takes the fourth
// attempt; softhsm2 then makes, locks and destroys its mutexes through the
// device's callbacks while it works.
TEST_F(DeskTest, FourthAttemptLendsTheMutexCallbacks) {
    Shim shim;
    shim.set("initialize_needs_mutexes", 1);
    const int slot = open(P11SHIM_MODULE);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(shim.count("C_Initialize"), 4u);
    // A search gives softhsm2 work to do under the mutexes it was lent.
    std::vector<CK_OBJECT_HANDLE> found;
    EXPECT_EQ(device.FindDataObjects(slot, found), E_P11D_OK);
    // Finalising also ends the use of the borrowed mutexes, so the unload is checked while the
    // shim is still set up.
    EXPECT_EQ(device.Reload(nullptr), E_P11D_OK);
}

// Loading another module closes the sessions and finalises the first one.
TEST_F(DeskTest, LoadingAnotherModuleFinalisesTheFirst) {
    Shim shim;
    const int slot = open(P11SHIM_MODULE);
    ASSERT_GE(slot, 0);
    // Makes sure that a session is really open, as the state of 0 at the end would otherwise prove
    // nothing.
    ASSERT_EQ(device.GetSessionState(slot), 1);
    const std::u16string direct = wide(kSoftHsmModule);
    EXPECT_EQ(device.Reload(direct.c_str()), E_P11D_OK);
    EXPECT_EQ(shim.count("C_Finalize"), 1u);
    // Reload does not read slots. The old list is dropped with its module, and ReadSlotList has to
    // be called before slots can be used again.
    EXPECT_EQ(device.GetSlotCount(), 0u);
    // The index is now past the end of an empty list; GetSessionState answers 0 for that instead
    // of an error code.
    EXPECT_EQ(device.GetSessionState(slot), 0);
}

TEST_F(DeskTest, SlotsSessionsAndLogin) {
    // With false the slot gets its session but no login, which the logout and login steps below
    // rely on.
    const int slot = open(kSoftHsmModule, false);
    ASSERT_GE(slot, 0);
    ASSERT_GE(device.GetSlotCount(), 2u);
    CK_SLOT_INFO slotInfo{};
    EXPECT_EQ(device.GetSlotInfo(slot, &slotInfo), E_P11D_OK);
    EXPECT_TRUE(slotInfo.flags & CKF_TOKEN_PRESENT);
    CK_SLOT_ID id = 0;
    EXPECT_EQ(device.GetSlotId(slot, &id), E_P11D_OK);
    EXPECT_EQ(device.GetSlotId(slot, nullptr), E_P11D_BAD_PARAMS);

    // The usual PKCS#11 pair of calls: with a null list the module gives the number of mechanisms,
    // then the same variable tells it how many the buffer holds.
    CK_ULONG mechanisms = 0;
    ASSERT_EQ(device.GetMechanismList(slot, nullptr, &mechanisms), E_P11D_OK);
    std::vector<CK_MECHANISM_TYPE> list(mechanisms);
    ASSERT_EQ(device.GetMechanismList(slot, list.data(), &mechanisms), E_P11D_OK);
    EXPECT_NE(std::find(list.begin(), list.end(), CKM_SHA256_RSA_PKCS), list.end());
    CK_MECHANISM_INFO mechanism{};
    EXPECT_EQ(device.GetMechanismInfo(slot, CKM_RSA_PKCS_KEY_PAIR_GEN, &mechanism), E_P11D_OK);
    EXPECT_GE(mechanism.ulMaxKeySize, 2048u);
    EXPECT_EQ(device.GetMechanismInfo(slot, CKM_RSA_PKCS, nullptr), E_P11D_BAD_PARAMS);

    // Logout before any login is no error.
    EXPECT_EQ(device.Logout(slot), E_P11D_OK);
    const std::string wrong = "9999";
    EXPECT_EQ(device.Login(slot, bytes(wrong), wrong.size(), CKU_USER), E_P11D_PKCS);
    EXPECT_EQ(device.GetLastRv(), CKR_PIN_INCORRECT);
    EXPECT_EQ(device.GetErrorText(E_P11D_PKCS), QString("Błędny PIN (PIN_INCORRECT)"));
    ASSERT_EQ(device.Login(slot, bytes(kPin), kPin.size(), CKU_USER), E_P11D_OK);
    CK_SESSION_INFO session{};
    ASSERT_TRUE(device.GetSessionInfo(slot, &session));
    // The state shows two things at once: the session is read-write and the user is logged in.
    EXPECT_EQ(session.state, CKS_RW_USER_FUNCTIONS);
    EXPECT_EQ(session.slotID, id);
    EXPECT_EQ(device.Logout(slot), E_P11D_OK);

    std::uint8_t random[32] = {};
    EXPECT_EQ(device.GenerateRandom(slot, random, sizeof random), E_P11D_OK);
    // Counts the zero bytes. A buffer that was left untouched would give 32, while random data
    // does so once in 2 to the power of 256.
    EXPECT_NE(std::count(std::begin(random), std::end(random), 0), 32);

    // Forgetting a session calls nothing and leaves the slot without one.
    EXPECT_EQ(device.CloseSession(slot, true), E_P11D_OK);
    EXPECT_EQ(device.GetSessionState(slot), 0);
    // Without a session the answer is false, even with a null pointer for the result.
    EXPECT_FALSE(device.GetSessionInfo(slot, nullptr));
    EXPECT_EQ(device.Login(slot, bytes(kPin), kPin.size(), CKU_USER), E_P11D_NO_SESSION);
    // Closing a slot that has no session succeeds, so callers need not ask for the state first.
    EXPECT_EQ(device.CloseSession(slot, false), E_P11D_OK);
    // The forgotten session was not closed in softhsm2, so this opens another one beside it.
    ASSERT_EQ(device.OpenSession(slot, true), E_P11D_OK);
    EXPECT_EQ(device.CloseSession(slot, false), E_P11D_OK);
}

// The slot index is checked before anything else is done with the call. The second half uses a
// valid slot and shows that the remaining arguments are checked as well.
TEST_F(DeskTest, GuardsAnswerWithoutCallingTheModule) {
    const int slot = open(kSoftHsmModule, false);
    ASSERT_GE(slot, 0);
    // One past the last slot; GetTokenInfo below takes -1, the other side of the range.
    const int bad = static_cast<int>(device.GetSlotCount());
    CK_SLOT_INFO slotInfo{};
    CK_TOKEN_INFO tokenInfo{};
    CK_SLOT_ID id = 0;
    std::vector<CK_OBJECT_HANDLE> found;
    std::vector<std::uint8_t> value;
    std::uint8_t random[4];
    // The calls run while the table is being built, so a failed row does not hold back the others,
    // and the name tells which one it was.
    const struct {
        const char *what;
        std::int32_t result;
    } cases[] = {
        {"GetSlotInfo", device.GetSlotInfo(bad, &slotInfo)},
        {"GetTokenInfo", device.GetTokenInfo(-1, &tokenInfo)},
        {"GetSlotId", device.GetSlotId(bad, &id)},
        {"OpenSession", device.OpenSession(bad, false)},
        {"CloseSession", device.CloseSession(bad, false)},
        {"Login", device.Login(bad, bytes(kPin), 4, CKU_USER)},
        {"Logout", device.Logout(bad)},
        {"InitToken", device.InitToken(bad, bytes(kSoPin), 4, "x")},
        {"GenerateRandom", device.GenerateRandom(bad, random, 4)},
        {"FindDataObjects", device.FindDataObjects(bad, found)},
        {"GetAttribute", device.GetAttribute(bad, 1, CKA_LABEL, value)},
        {"DestroyObject", device.DestroyObject(bad, 1)},
    };
    for (const auto &c : cases) EXPECT_EQ(c.result, E_P11D_BAD_INDEX) << c.what;
    EXPECT_EQ(device.GetSessionState(bad), 0);
    EXPECT_EQ(device.GetAttributes(slot, 1, nullptr, 1), E_P11D_BAD_PARAMS);
    // Handle 0 is the invalid handle of PKCS#11, so it is refused without asking the module.
    EXPECT_EQ(device.DestroyObject(slot, 0), E_P11D_BAD_PARAMS);
    CK_ULONG size = 0;
    EXPECT_EQ(device.GetObjectSize(slot, 0, &size), E_P11D_BAD_PARAMS);
    // A token label has 32 characters; 33 are refused instead of being cut.
    EXPECT_EQ(device.InitToken(slot, bytes(kSoPin), 4, std::string(33, 'L').c_str()), E_P11D_BAD_PARAMS);
}

TEST_F(DeskTest, SlotListsAsModulesReportThem) {
    Shim shim;
    {
        const int slot = open(P11SHIM_MODULE, false);
        ASSERT_GE(slot, 0);
    }
    // The count the module gives without interference, against which the altered answers are
    // measured.
    const std::uint32_t real = device.GetSlotCount();
    ASSERT_GE(real, 2u);

    shim.set("slots_fewer", 1);
    EXPECT_EQ(device.ReadSlotList(false), E_P11D_OK);
    EXPECT_EQ(device.GetSlotCount(), real - 1);
    // One fault is switched off before the next is set, so that a result can be put down to a
    // single cause.
    shim.set("slots_fewer", 0);

    // More slots claimed than the list holds: no list at all.
    shim.set("slots_more", 5);
    EXPECT_EQ(device.ReadSlotList(false), E_P11D_PKCS);
    // The failed read empties the list instead of keeping the slots known from before.
    EXPECT_EQ(device.GetSlotCount(), 0u);
    shim.set("slots_more", 0);

    shim.set("no_slots", 1);
    // A module without slots is a valid state and no error. With an empty list even index 0 gives
    // E_P11D_NO_SESSION, whereas an index past a filled list gives E_P11D_BAD_INDEX.
    EXPECT_EQ(device.ReadSlotList(false), E_P11D_OK);
    EXPECT_EQ(device.GetSlotCount(), 0u);
    EXPECT_EQ(device.OpenSession(0, false), E_P11D_NO_SESSION);
    EXPECT_EQ(device.ReadPinLists(), E_P11D_NO_SESSION);
}

// Searches over 0, 25, 26 and 60 objects fetch 25 handles a call.
TEST_F(DeskTest, SearchesFetchInBatches) {
    Shim shim;
    const int slot = open(P11SHIM_MODULE);
    ASSERT_GE(slot, 0);
    // A batch of fewer than 25 handles ends the search. No objects take one call; 25 fill the
    // first batch, so a second is needed to learn that nothing follows; 26 come as 25 and 1; 60 as
    // 25, 25 and 10.
    const struct {
        int objects;
        unsigned long calls;
    } cases[] = {{0, 1}, {25, 2}, {26, 2}, {60, 3}};
    for (const auto &c : cases) {
        // A label for each count keeps a search to the objects of its own row; "batch-25" is
        // searched for again below.
        const std::string label = "batch-" + std::to_string(c.objects);
        for (int i = 0; i < c.objects; ++i)
            ASSERT_EQ(device.CreateDataObject(slot, nullptr, label.c_str(), true, false, nullptr, {}, {}), E_P11D_OK);
        const unsigned long before = shim.count("C_FindObjects");
        // The stale handle 99 must be gone afterwards: the search replaces what the vector held.
        // The row with no objects shows it most plainly.
        std::vector<CK_OBJECT_HANDLE> found{99};
        ASSERT_EQ(device.FindDataObjects(slot, found, false, label.c_str()), E_P11D_OK);
        EXPECT_EQ(found.size(), static_cast<std::size_t>(c.objects));
        EXPECT_EQ(shim.count("C_FindObjects") - before, c.calls) << c.objects;
        // Sorted first because std::unique compares neighbours only. Nothing to remove means that
        // no handle was delivered in two batches.
        std::sort(found.begin(), found.end());
        EXPECT_EQ(std::unique(found.begin(), found.end()), found.end());
    }

    // A module claiming more handles than asked for ends the search.
    shim.set("find_more", 1);
    std::vector<CK_OBJECT_HANDLE> found;
    EXPECT_EQ(device.FindDataObjects(slot, found, false, "batch-25"), E_P11D_PKCS);
    // The caller gets no partial result from a failed search.
    EXPECT_TRUE(found.empty());
    shim.set("find_more", 0);
    // PKCS#11 allows one active search per session, so this success also shows that the failed
    // search was ended in the module.
    EXPECT_EQ(device.FindDataObjects(slot, found, false, "batch-25"), E_P11D_OK);
    EXPECT_EQ(found.size(), 25u);
}

TEST_F(DeskTest, AttributesByTheirFirstBuffer) {
    Shim shim;
    const int slot = open(P11SHIM_MODULE);
    ASSERT_GE(slot, 0);
    std::vector<std::uint8_t> big(5000);
    // Neighbouring bytes differ and the pattern repeats after 256, so a shifted or cut value is
    // noticed: index 0 gives 3, 1 gives 10, 36 gives 255 and 37 gives 262 - 256 = 6.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7 + 3);
    CK_OBJECT_HANDLE object = 0;
    ASSERT_EQ(device.CreateDataObject(slot, &object, "attributes", true, false, "app", view(big), {}), E_P11D_OK);

    std::vector<std::uint8_t> value;
    unsigned long before = shim.count("C_GetAttributeValue");
    // softhsm2 answers the 4096-byte buffer without the length, which is then
    // asked for without a buffer.
    ASSERT_EQ(device.GetAttribute(slot, object, CKA_VALUE, value), E_P11D_OK);
    EXPECT_EQ(value, big);
    // The third call is the one that fetches the 5000 bytes, into a buffer of the length just
    // learned.
    EXPECT_EQ(shim.count("C_GetAttributeValue") - before, 3u);

    ASSERT_EQ(device.GetAttribute(slot, object, CKA_CLASS, value), E_P11D_OK);
    // CKO_DATA is 0, so the variable starts at another value to show that the conversion really
    // wrote it.
    CK_ULONG objectClass = 99;
    ASSERT_TRUE(UlongFromAttributeValue(value.data(), value.size(), objectClass));
    EXPECT_EQ(objectClass, CKO_DATA);
    ASSERT_EQ(device.GetAttribute(slot, object, CKA_TOKEN, value), E_P11D_OK);
    // The same vector served for longer values before; a size of one shows that GetAttribute sets
    // its length anew.
    EXPECT_EQ(value, std::vector<std::uint8_t>{CK_TRUE});
    ASSERT_EQ(device.GetAttribute(slot, object, CKA_APPLICATION, value), E_P11D_OK);
    EXPECT_EQ(std::string(value.begin(), value.end()), "app");

    // Written, read back; an empty label is no attribute.
    const std::string renamed = "renamed";
    ASSERT_EQ(device.SetAttribute(slot, object, CKA_LABEL, renamed.data(), renamed.size()), E_P11D_OK);
    ASSERT_EQ(device.GetAttribute(slot, object, CKA_LABEL, value), E_P11D_OK);
    EXPECT_EQ(std::string(value.begin(), value.end()), renamed);
    ASSERT_EQ(device.SetAttribute(slot, object, CKA_LABEL, "", 0), E_P11D_OK);
    EXPECT_EQ(device.GetAttribute(slot, object, CKA_LABEL, value), E_P11D_NO_ATTRIBUTE);
    EXPECT_TRUE(value.empty());
    // Two kinds of absence are kept apart: an attribute that is empty gives E_P11D_NO_ATTRIBUTE,
    // one that the object's class does not have is the module's own error.
    EXPECT_EQ(device.GetAttribute(slot, object, CKA_MODULUS, value), E_P11D_PKCS);
    EXPECT_EQ(device.GetLastRv(), CKR_ATTRIBUTE_TYPE_INVALID);

    CK_ULONG size = 0;
    EXPECT_EQ(device.GetObjectSize(slot, object, &size), E_P11D_OK);
    CK_BBOOL modifiable = CK_FALSE;
    // The count passed below decides how much of the template is used: first the valid entry
    // alone, then also the modulus, which a data object does not have. The flag starts as false so
    // that the true read back must come from the module.
    CK_ATTRIBUTE tmpl[] = {{CKA_MODIFIABLE, &modifiable, 1}, {CKA_MODULUS, nullptr, 0}};
    EXPECT_EQ(device.GetAttributes(slot, object, tmpl, 1), E_P11D_OK);
    EXPECT_EQ(modifiable, CK_TRUE);
    EXPECT_EQ(device.GetAttributes(slot, object, tmpl, 2), E_P11D_PKCS);
    // Although the call as a whole fails, the caller's template is filled in, so the entry that
    // could not be read can be told from the others.
    EXPECT_EQ(tmpl[1].ulValueLen, CK_UNAVAILABLE_INFORMATION);

    ASSERT_EQ(device.DestroyObject(slot, object), E_P11D_OK);
    // The handle is dead once the object is destroyed, and the error is the module's, since the
    // device does not keep track of handles that were destroyed.
    EXPECT_EQ(device.GetAttribute(slot, object, CKA_VALUE, value), E_P11D_PKCS);
    EXPECT_EQ(device.GetLastRv(), CKR_OBJECT_HANDLE_INVALID);
}

// Lengths past the buffer given: the value is read again at its length, a
// length that grows again is refused, one past any device is never
// allocated.
TEST_F(DeskTest, AttributeLengthsPastTheBuffer) {
    Shim shim;
    const int slot = open(P11SHIM_MODULE);
    ASSERT_GE(slot, 0);
    std::vector<std::uint8_t> big(5000, 0x5A);
    // The last byte differs from the rest, so a value that lost its end or was padded to length
    // does not compare equal.
    big[4999] = 0xA5;
    CK_OBJECT_HANDLE object = 0;
    ASSERT_EQ(device.CreateDataObject(slot, &object, "lengths", true, false, nullptr, view(big), {}), E_P11D_OK);
    std::vector<std::uint8_t> value;

    // The shim takes the attribute type plus one. CKA_CLASS is 0, and 0 is the value that switches
    // a fault off, so the bare type could not name it.
    shim.set("attr_ok_long", CKA_VALUE + 1);
    EXPECT_EQ(device.GetAttribute(slot, object, CKA_VALUE, value), E_P11D_OK);
    EXPECT_EQ(value, big);
    shim.set("attr_ok_long", 0);

    shim.set("attr_growing", CKA_LABEL + 1);
    // The growing length is tried on a text and on a number, so the refusal does not depend on the
    // attribute's kind.
    EXPECT_EQ(device.GetAttribute(slot, object, CKA_LABEL, value), E_P11D_NO_ATTRIBUTE);
    EXPECT_TRUE(value.empty());
    shim.set("attr_growing", CKA_CLASS + 1);
    EXPECT_EQ(device.GetAttribute(slot, object, CKA_CLASS, value), E_P11D_NO_ATTRIBUTE);
    shim.set("attr_growing", 0);

    shim.set("attr_huge", CKA_VALUE + 1);
    // A length too large to allocate has its own answer, while a length marked as unavailable
    // counts as no attribute.
    EXPECT_EQ(device.GetAttribute(slot, object, CKA_VALUE, value), E_P11D_NO_MEMORY);
    shim.set("attr_huge", 0);
    shim.set("attr_unavailable", CKA_VALUE + 1);
    EXPECT_EQ(device.GetAttribute(slot, object, CKA_VALUE, value), E_P11D_NO_ATTRIBUTE);
}

TEST_F(DeskTest, DataObjectsAndCertificates) {
    Shim shim;
    const int slot = open(P11SHIM_MODULE);
    ASSERT_GE(slot, 0);
    const std::vector<std::uint8_t> oid{0x06, 0x03, 0x2A, 0x03, 0x04};
    const std::vector<std::uint8_t> content{1, 2, 3};
    CK_OBJECT_HANDLE object = 0;
    // The flags are those for a token object and a private one. A private object can be created
    // only while the user is logged in.
    ASSERT_EQ(device.CreateDataObject(slot, &object, "with-oid", false, true, "desk", view(content), view(oid)),
              E_P11D_OK);
    std::vector<std::uint8_t> value;
    ASSERT_EQ(device.GetAttribute(slot, object, CKA_OBJECT_ID, value), E_P11D_OK);
    EXPECT_EQ(value, oid);
    ASSERT_EQ(device.GetAttribute(slot, object, CKA_PRIVATE, value), E_P11D_OK);
    EXPECT_EQ(value, std::vector<std::uint8_t>{CK_TRUE});

    // A module that does not know CKA_OBJECT_ID: created once more without it.
    shim.set("create_unknown_attribute", CKA_OBJECT_ID + 1);
    unsigned long before = shim.count("C_CreateObject");
    ASSERT_EQ(device.CreateDataObject(slot, &object, "no-oid", true, false, nullptr, view(content), view(oid)),
              E_P11D_OK);
    // The first attempt is refused because of the attribute, the second goes without it. The
    // caller sees plain success and learns of the loss only by reading the attribute.
    EXPECT_EQ(shim.count("C_CreateObject") - before, 2u);
    EXPECT_EQ(device.GetAttribute(slot, object, CKA_OBJECT_ID, value), E_P11D_NO_ATTRIBUTE);
    shim.set("create_unknown_attribute", 0);

    // The CSP data object: its label, application and object identifier.
    MemFile encoded;
    const std::uint8_t csp[] = {0x30, 0x00};
    encoded.Write(sizeof csp, csp);
    // The label, application and identifier come from the device itself; the caller supplies the
    // content, which is stored byte for byte as the last comparison shows.
    ASSERT_EQ(device.WriteCspDataObject(slot, &object, encoded, false), E_P11D_OK);
    ASSERT_EQ(device.GetAttribute(slot, object, CKA_OBJECT_ID, value), E_P11D_OK);
    EXPECT_EQ(orvalis::test::toHex(value), "060b2b0601040181fd59020601");
    ASSERT_EQ(device.GetAttribute(slot, object, CKA_LABEL, value), E_P11D_OK);
    EXPECT_EQ(std::string(value.begin(), value.end()), "KALVEX CSP 1.1 data");
    ASSERT_EQ(device.GetAttribute(slot, object, CKA_APPLICATION, value), E_P11D_OK);
    EXPECT_EQ(std::string(value.begin(), value.end()), "KALVEX CSP 1.1");
    ASSERT_EQ(device.GetAttribute(slot, object, CKA_VALUE, value), E_P11D_OK);
    EXPECT_EQ(value, std::vector<std::uint8_t>(std::begin(csp), std::end(csp)));

    // The count is taken afresh because the CSP object above was created in the meantime.
    before = shim.count("C_CreateObject");
    const std::vector<std::uint8_t> der{0x30, 0x03, 0x02, 0x01, 0x01};
    // The two views are required together: whichever is empty, the call is refused before an
    // object is created.
    EXPECT_EQ(device.CreateCertificate(slot, &object, view(der), {}, "cert", {}, {}, {}, -1, -1), E_P11D_BAD_PARAMS);
    EXPECT_EQ(device.CreateCertificate(slot, &object, {}, view(der), "cert", {}, {}, {}, -1, -1), E_P11D_BAD_PARAMS);
    EXPECT_EQ(shim.count("C_CreateObject"), before);
}

// softhsm2 has no card-line extensions: the vendor operations answer -13
// before looking at the slot, the qualified mark is an unknown attribute.
TEST_F(DeskTest, ModuleWithoutTheCardLineExtensions) {
    const int slot = open();
    ASSERT_GE(slot, 0);
    std::uint8_t item[4];
    CK_ULONG length = sizeof item, flags = 0;
    // Slot 99 does not exist, yet the answer is not E_P11D_BAD_INDEX: support for the extension is
    // checked first.
    EXPECT_EQ(device.GetTokenData(99, CKA_KALVEX_QUENZEL_TOKEN, item, &length), E_P11D_NOT_SUPPORTED);
    EXPECT_EQ(device.SetTokenData(slot, CKA_KALVEX_QUENZEL_TOKEN, item, 1), E_P11D_NOT_SUPPORTED);
    EXPECT_EQ(device.GetQualifiedPartCharacteristics(slot, &flags), E_P11D_NOT_SUPPORTED);
    EXPECT_EQ(device.IsMakerToken(slot), E_P11D_NOT_SUPPORTED);
    EXPECT_EQ(device.GetErrorText(E_P11D_NOT_SUPPORTED), QString("Nierozpoznany błąd"));
    EXPECT_EQ(device.BindTokenFunctions(), 0);
    EXPECT_EQ(device.BindPinFunctions(), 0);

    CK_OBJECT_HANDLE object = 0;
    ASSERT_EQ(device.CreateDataObject(slot, &object, "plain", true, false, nullptr, {}, {}), E_P11D_OK);
    std::int32_t qualified = 7;
    // The mark is read as an attribute through the standard interface, so the refusal comes from
    // the module and arrives as E_P11D_PKCS.
    EXPECT_EQ(device.GetQualifiedFlag(slot, object, &qualified), E_P11D_PKCS);
    EXPECT_EQ(device.GetLastRv(), CKR_ATTRIBUTE_TYPE_INVALID);
}

// Without the vendor PIN functions every slot gets the two built-in entries,
// which change, initialise and refuse to unblock through the standard calls.
TEST_F(DeskTest, BuiltInPinList) {
    const int slot = open(kSoftHsmModule, false);
    ASSERT_GE(slot, 0);
    ASSERT_EQ(device.ReadPinLists(), E_P11D_OK);
    for (int i = 0; i < static_cast<int>(device.GetSlotCount()); ++i) {
        const PinList *list = device.GetPinList(i);
        ASSERT_NE(list, nullptr);
        EXPECT_TRUE(list->builtIn);
        EXPECT_EQ(list->count, 2u);
    }
    EXPECT_EQ(device.GetPinList(static_cast<int>(device.GetSlotCount())), nullptr);
    // The reference stays in use below: GetPinStatus updates this list in place, so the checks
    // after it see the new values.
    const PinList &list = *device.GetPinList(slot);
    CK_TOKEN_INFO token{};
    ASSERT_EQ(device.GetTokenInfo(slot, &token), E_P11D_OK);
    // The user column holds the PKCS#11 user types, 1 for the user and 0 for the security officer.
    // The user's entry names 2 as its unblocking PIN, which is the identifier of the
    // administrator's entry.
    const struct {
        const char *label;
        std::uint32_t kind, user, unblocking, flags;
    } entries[] = {{"PIN użytkownika", 1, 1, 2, 0x90}, {"PIN administratora", 2, 0, 0xFFFFFFFF, 0xA0}};
    for (int i = 0; i < 2; ++i) {
        const CK_KALVEX_PIN_INFO &info = list.infos[i];
        std::string label(reinterpret_cast<const char *>(info.label), sizeof info.label);
        // Labels are padded with blanks to 64 bytes, not characters. In UTF-8 "PIN użytkownika"
        // has 15 characters but 16 bytes, so 48 blanks follow.
        EXPECT_EQ(label, entries[i].label + std::string(64 - std::strlen(entries[i].label), ' '));
        // The unary plus passes gtest a promoted copy of the field instead of a reference to it,
        // and a byte-sized number is then printed as a number.
        EXPECT_EQ(+info.structSize, 86u);
        EXPECT_EQ(+info.pinId, entries[i].kind);
        EXPECT_EQ(+info.pinType, entries[i].user);
        EXPECT_EQ(+info.protectedBy, entries[i].unblocking);
        EXPECT_EQ(+info.flags, entries[i].flags);
        // The entry keeps the low byte of the token's length.
        EXPECT_EQ(+info.minLen, token.ulMinPinLen & 0xFF);
        EXPECT_EQ(+info.maxLen, token.ulMaxPinLen & 0xFF);
        EXPECT_EQ(list.handles[i], 0u);
        EXPECT_EQ(list.statuses[i], -1);
    }
    // These are positions in the list, 0 and 1, not the identifiers 1 and 2.
    EXPECT_EQ(list.FindUserPin(), 0);
    EXPECT_EQ(list.FindAdminPin(), 1);

    // Having no way to ask for the status is not a failure of the call. The status stays at -1 and
    // the reason is left in statusRvs.
    EXPECT_EQ(device.GetPinStatus(slot, 0), E_P11D_OK);
    EXPECT_EQ(list.statuses[0], -1);
    EXPECT_EQ(list.statusRvs[0], CKR_FUNCTION_NOT_SUPPORTED);
    const std::string puk = "0000", other = "4321", otherSo = "8765";
    EXPECT_EQ(device.UnblockPin(slot, 0, bytes(puk), 4, bytes(other), 4), E_P11D_PKCS);
    EXPECT_EQ(device.GetErrorText(E_P11D_PKCS), QString("Funkcja nieobsługiwana (FUNCTION_NOT_SUPPORTED)"));
    // Index 2 is one past the two entries. A wrong PIN index gives E_P11D_BAD_PARAMS, a wrong slot
    // E_P11D_BAD_INDEX.
    EXPECT_EQ(device.GetPinStatus(slot, 2), E_P11D_BAD_PARAMS);
    EXPECT_EQ(device.ChangePin(static_cast<int>(device.GetSlotCount()), 0, nullptr, 0, nullptr, 0), E_P11D_BAD_INDEX);

    // The administrator's PIN through a session of its own; the slot's stays.
    ASSERT_EQ(device.ChangePin(slot, 1, bytes(kSoPin), 4, bytes(otherSo), 4), E_P11D_OK);
    EXPECT_EQ(device.GetSessionState(slot), 1);
    // Repeating the same change must fail, because the old PIN given is no longer valid; this
    // proves that the first change took effect.
    EXPECT_EQ(device.ChangePin(slot, 1, bytes(kSoPin), 4, bytes(otherSo), 4), E_P11D_PKCS);
    EXPECT_EQ(device.GetLastRv(), CKR_PIN_INCORRECT);
    // The administrator's PIN is put back, as the initialisations below log in with it.
    ASSERT_EQ(device.ChangePin(slot, 1, bytes(otherSo), 4, bytes(kSoPin), 4), E_P11D_OK);

    // The user's PIN on the slot's session, then set anew by the officer.
    ASSERT_EQ(device.ChangePin(slot, 0, bytes(kPin), 4, bytes(other), 4), E_P11D_OK);
    EXPECT_EQ(device.Login(slot, bytes(other), 4, CKU_USER), E_P11D_OK);
    // PKCS#11 does not let the user and the security officer be logged in to a token together, so
    // the user has to leave before the officer sets the PIN.
    EXPECT_EQ(device.Logout(slot), E_P11D_OK);
    // The user's current PIN is not needed here. The login that follows shows that the officer has
    // replaced "4321" with the usual one.
    ASSERT_EQ(device.InitPin(slot, 0, bytes(kSoPin), 4, bytes(kPin), 4, bytes(puk), 4), E_P11D_OK);
    EXPECT_EQ(device.Login(slot, bytes(kPin), 4, CKU_USER), E_P11D_OK);
    EXPECT_EQ(device.Logout(slot), E_P11D_OK);
    // The same two PINs in UTF-16: the officer's has to be accepted, and the final login with kPin
    // works only if the wide text reaches the token as the same bytes.
    const std::u16string so16 = u"5678", pin16 = u"1234";
    EXPECT_EQ(device.InitUserPinWide(slot, so16.c_str(), 4, pin16.c_str(), 4), E_P11D_OK);
    EXPECT_EQ(device.Login(slot, bytes(kPin), 4, CKU_USER), E_P11D_OK);
}

// The built-in lengths follow the token's, a negative one giving 0; an
// IDPrime MD token of Gemalto gives its administrator 24 and 24 unless its
// label names the signature PIN.
TEST_F(DeskTest, BuiltInPinLengths) {
    Shim shim;
    // A maximum of 0xFFFFFFFF counts as negative and gives 0, not its low byte of 255. 300 does
    // not fit a byte and becomes 300 - 256 = 44. The third row meets the conditions for 24 and 24;
    // the fourth fails on its label and the fifth on its maker, so both fall back to the token's 4
    // and 44.
    const struct {
        unsigned long maxPinLen;
        const char *model, *maker, *label;
        unsigned userMax, adminMin, adminMax;
    } cases[] = {
        {0xFFFFFFFF, "", "", "", 0, 4, 0},
        {300, "", "", "", 44, 4, 44},
        {300, "ID Prime MD", "Gemalto", "Karta", 44, 24, 24},
        {300, "ID Prime MD", "Gemalto", "Karta (Digital Signature PIN)", 44, 4, 44},
        {300, "ID Prime MD", "Other", "Karta", 44, 4, 44},
    };
    for (const auto &c : cases) {
        // Clears what the previous row set, before the new token data is put in place.
        shim.reset();
        shim.set("max_pin_len", c.maxPinLen);
        shim.text("model", c.model);
        shim.text("manufacturer", c.maker);
        shim.text("label", c.label);
        const std::u16string path = wide(P11SHIM_MODULE);
        // The module is loaded anew for the row, which leaves no slots, so the slot list, the
        // sessions and the PIN lists are built again in that order.
        ASSERT_EQ(device.Reload(path.c_str()), E_P11D_OK);
        ASSERT_EQ(device.ReadSlotList(false), E_P11D_OK);
        for (int i = 0; i < static_cast<int>(device.GetSlotCount()); ++i) device.OpenSession(i, true);
        ASSERT_EQ(device.ReadPinLists(), E_P11D_OK);
        const PinList &list = *device.GetPinList(0);
        ASSERT_TRUE(list.builtIn);
        // The minimum comes from the token in all five rows; the special case touches the
        // administrator's entry alone.
        EXPECT_EQ(+list.infos[0].minLen, 4u) << c.label;
        EXPECT_EQ(+list.infos[0].maxLen, c.userMax) << c.label;
        EXPECT_EQ(+list.infos[1].minLen, c.adminMin) << c.label;
        EXPECT_EQ(+list.infos[1].maxLen, c.adminMax) << c.label;
    }
}

}  // namespace
