// The token screens' PKCS#11 devices over the scripted module and softhsm2.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <list>
#include <vector>

#include "scriptedpkcs11.h"
#include "src/qtgui/idprimepkcs11device.h"
#include "src/qtgui/kalvexpkcs11device.h"
#include "testsupport/softhsm.h"
#include "testsupport/tempdir.h"

namespace {

using orvalis::test::ScriptedObject;
using orvalis::test::ScriptedPin;
using orvalis::test::ScriptedPkcs11;
using orvalis::test::ScriptedSlot;

// Runs the two device classes over a scripted PKCS#11 module, and one of them over softhsm2 at the
// end. A scripted test fills `script` with slots, PINs, objects or forced answers, then calls
// load(), initSlots() and, where needed, openSession() before the operation under test. Outcomes
// show in three places: the method's own result, `lastRv` with the PKCS#11 code behind it, and the
// script's log of calls that reached the module. Slots are passed to the devices as indexes into
// their slot list, not as slot ids.
std::string label(const CK_KALVEX_PIN_INFO &info) {
    std::string text(reinterpret_cast<const char *>(info.label), sizeof info.label);
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

class ScriptedDevice : public ::testing::Test {
protected:
    // Runs after a failed ASSERT too. The devices let go of their modules first, then the
    // libraries are unloaded, all before `dir` with the module copies is destroyed.
    void TearDown() override {
        idprime.loadLibrary(nullptr);
        kalvex.loadLibrary(nullptr);
        PKCS11Device::unloadAllLibraries();
    }
    // Writes the script and loads a copy of the module into `device`.
    std::int32_t load(PKCS11ExtDevice &device, bool withExtensions = true) {
        // The script is written at load time, so a test sets its fields before calling load().
        script.write();
        // Each load gets a new file name: libscripted1.so, libscripted2.so and so on. The dynamic
        // loader hands back an already loaded library for the same file, and with it that
        // library's old state.
        const std::string name = "libscripted" + std::to_string(++loads) + ".so";
        return device.loadLibrary(script.moduleAs(name, withExtensions).c_str());
    }
    std::filesystem::path writeFile(const std::string &name, const std::vector<std::uint8_t> &bytes) {
        const auto path = dir.file(name);
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete when the path is returned.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    orvalis::test::TempDir dir;
    // Initialised from `dir`, so it has to be declared after it.
    ScriptedPkcs11 script{dir.path()};
    IdPrimePKCS11Device idprime;
    KalvexPKCS11Device kalvex;
    int loads = 0;
};

TEST_F(ScriptedDevice, InitialiseAnswersDecideTheLoad) {
    // A module that some other code in the process has already initialised counts as loaded;
    // another error fails the load with E_P11D_PKCS.
    const struct {
        unsigned long initializeRv;
        std::int32_t result;
    } rows[] = {{CKR_OK, E_P11D_OK}, {CKR_CRYPTOKI_ALREADY_INITIALIZED, E_P11D_OK}, {CKR_GENERAL_ERROR, E_P11D_PKCS}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.initializeRv);
        script.initializeRv = row.initializeRv;
        EXPECT_EQ(load(idprime), row.result);
        // Unloading between rows makes the next load call the module's initialisation again.
        idprime.loadLibrary(nullptr);
        PKCS11Device::unloadAllLibraries();
    }
}

TEST_F(ScriptedDevice, SlotListsKeepTheirOrderUnlessAnIdRepeats) {
    // {7, 3, 9} has no repeat and stays as it is. In {7, 3, 7, 1} the 7 repeats, so the list comes
    // out sorted with one 7: {1, 3, 7}. An empty list is a success with no slots.
    const struct {
        std::vector<unsigned long> listed;
        std::vector<CK_SLOT_ID> kept;
    } rows[] = {{{7, 3, 9}, {7, 3, 9}}, {{7, 3, 7, 1}, {1, 3, 7}}, {{}, {}}};
    for (const auto &row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.listed));
        // `script` lives through the whole test, so the slots of the previous row have to go.
        script.slotList.clear();
        for (const unsigned long id : row.listed) script.slotList.push_back(ScriptedSlot{.id = id});
        ASSERT_EQ(load(idprime), E_P11D_OK);
        ASSERT_EQ(idprime.initSlots(false), E_P11D_OK);
        EXPECT_EQ(idprime.slotList, row.kept);
        EXPECT_EQ(idprime.slotNum, static_cast<std::int32_t>(row.kept.size()));
        idprime.loadLibrary(nullptr);
        PKCS11Device::unloadAllLibraries();
    }
}

TEST_F(ScriptedDevice, IdPrimePinStatusFollowsTheTokenFlags) {
    // The slot with id 1 is index 0 and carries the flags; id 2 is index 1 and sets none.
    script.slotList = {ScriptedSlot{.id = 1, .flags = 0x400 | CKF_USER_PIN_TO_BE_CHANGED}, ScriptedSlot{.id = 2}};
    ASSERT_EQ(load(idprime), E_P11D_OK);
    ASSERT_EQ(idprime.initSlots(true), E_P11D_OK);
    int status = -1;
    EXPECT_EQ(idprime.getPinStatus(status, 0), E_P11D_OK);
    EXPECT_EQ(status, 2);
    // `status` still holds 2 from the call above, so the 0 expected next must have been written by
    // this one.
    EXPECT_EQ(idprime.getPinStatus(status, 1), E_P11D_OK);
    EXPECT_EQ(status, 0);
    // Index 2 is one past the end. That a slot with id 2 exists does not matter, as the argument
    // is an index.
    EXPECT_EQ(idprime.getPinStatus(status, 2), E_P11D_BAD_SLOT_INDEX);
}

TEST_F(ScriptedDevice, IdPrimeChangesPinsThroughItsExtendedList) {
    script.slotList = {ScriptedSlot{.id = 4, .pin = "1111"}};
    ASSERT_EQ(load(idprime), E_P11D_OK);
    ASSERT_NE(idprime.extendedFunctions, nullptr);
    // The extended list is fetched during the load, before the slots are set up.
    EXPECT_EQ(script.calls("ETC_GetFunctionListEx").size(), 1u);
    ASSERT_EQ(idprime.initSlots(true), E_P11D_OK);
    const std::string oldPin = "1111", newPin = "222222";
    // PINs go as pointer and length, without relying on a terminator. The new PIN is fixed; the
    // current one varies.
    auto change = [&](const std::string &from) {
        return idprime.changePinForUserType(reinterpret_cast<const std::uint8_t *>(from.data()), from.size(),
                                            reinterpret_cast<const std::uint8_t *>(newPin.data()), newPin.size(),
                                            CKU_USER);
    };
    // Refused by the device itself: this attempt is absent from the call log checked below.
    EXPECT_EQ(change(oldPin), E_P11D_NO_SESSION);
    ASSERT_EQ(idprime.openSession(0, false), E_P11D_OK);
    // The module's refusal comes back as the general E_P11D_PKCS, with the exact reason in lastRv.
    EXPECT_EQ(change("9999"), E_P11D_PKCS);
    EXPECT_EQ(idprime.lastRv, CKR_PIN_INCORRECT);
    EXPECT_EQ(change(oldPin), E_P11D_OK);
    // The engine's name of the operation reaches the same call.
    EXPECT_EQ(idprime.changePINOfKind(reinterpret_cast<const std::uint8_t *>(newPin.data()), newPin.size(),
                                      reinterpret_cast<const std::uint8_t *>(oldPin.data()), oldPin.size(), CKU_USER),
              E_P11D_OK);
    // Three calls: the wrong 9999, then 1111 to 222222, then 222222 back to 1111. The last one
    // must present the PIN set by the second.
    const auto calls = script.calls("ETC_ChangePin");
    ASSERT_EQ(calls.size(), 3u);
    // The handle is chosen by the module, so the expected text takes it from the device.
    const std::string session = std::to_string(idprime.hSession);
    EXPECT_EQ(calls[1], "ETC_ChangePin session=" + session +
                            " user=1 a=(null) aLength=0 b=(null) bLength=0 old=1111 new=222222");
    EXPECT_EQ(calls[2], "ETC_ChangePin session=" + session +
                            " user=1 a=(null) aLength=0 b=(null) bLength=0 old=222222 new=1111");
}

TEST_F(ScriptedDevice, IdPrimeWithoutAnExtendedListAnswersNotSupported) {
    script.slotList = {ScriptedSlot{.id = 4}};
    // The first pass loads a module without the extension exports, the second one that has them
    // but supplies no list. Both must end in the same answer.
    for (const bool exported : {false, true}) {
        SCOPED_TRACE(exported);
        script.extended = false;  // the export, where present, leaves the list empty
        ASSERT_EQ(load(idprime, exported), E_P11D_OK);
        EXPECT_EQ(idprime.extendedFunctions, nullptr);
        ASSERT_EQ(idprime.initSlots(true), E_P11D_OK);
        // With a session open, the failure below can't be the missing-session one.
        ASSERT_EQ(idprime.openSession(0, false), E_P11D_OK);
        const std::uint8_t pin[] = {'1', '2', '3', '4'};
        EXPECT_EQ(idprime.changePinForUserType(pin, 4, pin, 4, CKU_USER), E_P11D_PKCS);
        // The device sets this code on its own, as no ETC_ChangePin call is logged.
        EXPECT_EQ(idprime.lastRv, CKR_FUNCTION_NOT_SUPPORTED);
        idprime.loadLibrary(nullptr);
        PKCS11Device::unloadAllLibraries();
    }
    EXPECT_TRUE(script.calls("ETC_ChangePin").empty());
}

TEST_F(ScriptedDevice, IdPrimeSetsTheUserPinAfterAnOfficerLogin) {
    // The officer PIN belongs to the slot with id 2, which the calls below address as index 1.
    script.slotList = {ScriptedSlot{.id = 1}, ScriptedSlot{.id = 2, .soPin = "87654321"}};
    ASSERT_EQ(load(idprime), E_P11D_OK);
    ASSERT_EQ(idprime.initSlots(true), E_P11D_OK);
    EXPECT_EQ(idprime.setUserPinWithSoLogin("00000000", "5555", 1), E_P11D_PKCS);
    EXPECT_EQ(idprime.lastRv, CKR_PIN_INCORRECT);
    // isSession holds the index of the slot whose session is open, or -1 for none. A failed
    // officer login leaves the session open, and the next attempt goes on with it.
    EXPECT_EQ(idprime.isSession, 1);
    EXPECT_EQ(idprime.setUserPinWithSoLogin("87654321", "5555", 1), E_P11D_OK);
    EXPECT_EQ(idprime.loggedIn, 1u);  // no logout follows
    // One entry: the attempt with the wrong officer PIN stopped before C_InitPIN.
    EXPECT_EQ(script.calls("C_InitPIN"), std::vector<std::string>{"C_InitPIN session=" +
                                                                  std::to_string(idprime.hSession) + " pin=5555"});
    // With the session on another slot nothing is opened.
    EXPECT_EQ(idprime.setUserPinWithSoLogin("87654321", "5555", 0), E_P11D_SESSION_EXISTS);
}

TEST_F(ScriptedDevice, SessionsAndLogins) {
    script.slotList = {ScriptedSlot{.id = 1}};
    ASSERT_EQ(load(idprime), E_P11D_OK);
    // The slot names no PIN, so these bytes have to match the script's default user PIN.
    const std::uint8_t pin[] = {'1', '2', '3', '4'};
    EXPECT_EQ(idprime.login(pin, 4, CKU_USER), E_P11D_NO_SESSION);
    EXPECT_EQ(idprime.logout(), E_P11D_NO_SESSION);
    ASSERT_EQ(idprime.initSlots(true), E_P11D_OK);
    // There is one slot, so index 1 is out of range.
    EXPECT_EQ(idprime.openSession(1, true), E_P11D_BAD_SLOT_INDEX);
    // True asks for a read-only session, which the log shows as rw=0; index 0 turns into slot id 1
    // there.
    ASSERT_EQ(idprime.openSession(0, true), E_P11D_OK);
    EXPECT_EQ(script.calls("C_OpenSession").back(), "C_OpenSession slot=1 rw=0");
    // A second session is refused even in the other mode, so closeSession() has to come first.
    EXPECT_EQ(idprime.openSession(0, false), E_P11D_SESSION_EXISTS);
    // Unlike the call without a session, this one yields a PKCS#11 code in lastRv.
    EXPECT_EQ(idprime.logout(), E_P11D_PKCS);  // not logged in
    EXPECT_EQ(idprime.lastRv, CKR_USER_NOT_LOGGED_IN);
    // Length 3 presents 123 from the same buffer, a wrong PIN that must leave loggedIn at 0.
    EXPECT_EQ(idprime.login(pin, 3, CKU_USER), E_P11D_PKCS);
    EXPECT_EQ(idprime.loggedIn, 0u);
    EXPECT_EQ(idprime.login(pin, 4, CKU_USER), E_P11D_OK);
    EXPECT_EQ(idprime.login(pin, 4, CKU_USER), E_P11D_OK);  // already logged in
    // A flag, not a count: two successful logins leave it at 1 and a single logout clears it.
    EXPECT_EQ(idprime.loggedIn, 1u);
    EXPECT_EQ(idprime.logout(), E_P11D_OK);
    EXPECT_EQ(idprime.loggedIn, 0u);
    EXPECT_EQ(idprime.closeSession(), E_P11D_OK);
    EXPECT_EQ(idprime.isSession, -1);
}

TEST_F(ScriptedDevice, SearchesAndAttributeValues) {
    script.slotList = {ScriptedSlot{.id = 1}, ScriptedSlot{.id = 2}};
    std::vector<std::uint8_t> large(5000);
    // The pattern changes from byte to byte, so a shifted or badly joined read would not compare
    // equal.
    for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<std::uint8_t>(i * 7);
    const auto largeFile = writeFile("large.der", large);
    const auto smallFile = writeFile("small.der", {0x30, 0x03, 0x02, 0x01, 0x05});
    // 30 certificates on slot 1 (more than one search batch), one on slot 2.
    for (int i = 0; i < 30; ++i)
        script.objects.push_back(ScriptedObject{.slot = 1, .der = smallFile, .label = "Digital Signature",
                                                .idHex = i == 0 ? "0a0b" : "01"});
    // The one private object, with an empty label and a value of 5000 bytes; the checks after the
    // login use all three traits.
    script.objects.push_back(ScriptedObject{.slot = 1, .der = largeFile, .label = "", .idHex = "0c", .isPrivate = true});
    // Not a certificate, though it shares label and id with the first one, so the searches must
    // also tell objects apart by class.
    script.objects.push_back(ScriptedObject{.slot = 1, .certificate = false, .label = "Digital Signature", .idHex = "0a0b"});
    // Sits on the other slot and must stay out of the results of a session on index 0.
    script.objects.push_back(ScriptedObject{.slot = 2, .der = smallFile, .label = "other"});
    ASSERT_EQ(load(idprime), E_P11D_OK);
    ASSERT_EQ(idprime.initSlots(true), E_P11D_OK);

    std::vector<CK_OBJECT_HANDLE> certificates;
    EXPECT_EQ(idprime.findCertificates(certificates, nullptr, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, false),
              E_P11D_NO_SESSION);
    ASSERT_EQ(idprime.openSession(0, true), E_P11D_OK);
    ASSERT_EQ(idprime.findCertificates(certificates, nullptr, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, false),
              E_P11D_OK);
    EXPECT_EQ(certificates.size(), 30u);  // the private one needs a login
    // The same two bytes as idHex "0a0b"; the id is passed with its length.
    const std::uint8_t id[] = {0x0a, 0x0b};
    // The label alone fits 30 certificates and the id narrows them to one. The vector still holds
    // the 30 handles from before, so the search must replace its content, not append to it.
    ASSERT_EQ(idprime.findCertificates(certificates, "Digital Signature", id, 2, nullptr, 0, nullptr, 0, nullptr, 0,
                                       false),
              E_P11D_OK);
    ASSERT_EQ(certificates.size(), 1u);
    std::list<CK_OBJECT_HANDLE> keys;
    // A null label is no filter, so the id alone picks the key.
    ASSERT_EQ(idprime.findPublicKeys(keys, nullptr, id, 2, nullptr, 0), E_P11D_OK);
    EXPECT_EQ(keys.size(), 1u);

    const std::uint8_t pin[] = {'1', '2', '3', '4'};
    ASSERT_EQ(idprime.login(pin, 4, CKU_USER), E_P11D_OK);
    std::vector<CK_OBJECT_HANDLE> privateOnes;
    // With the last argument true the 30 public certificates are left out, and the private one,
    // visible after the login, remains.
    ASSERT_EQ(idprime.findCertificates(privateOnes, nullptr, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, true),
              E_P11D_OK);
    ASSERT_EQ(privateOnes.size(), 1u);

    std::vector<std::uint8_t> value;
    CK_ULONG length = 0;
    // A value past the first buffer is read again at its length.
    ASSERT_EQ(idprime.getAttributeValue(privateOnes[0], CKA_VALUE, value, length), E_P11D_OK);
    EXPECT_EQ(value, large);
    EXPECT_EQ(length, large.size());
    // An attribute that exists but is empty counts as not found, and the 5000 bytes left in
    // `value` are cleared.
    EXPECT_EQ(idprime.getAttributeValue(privateOnes[0], CKA_LABEL, value, length), E_P11D_ATTRIBUTE_NOT_FOUND);
    EXPECT_TRUE(value.empty());
    // A CK_ULONG attribute, so its length is that of the type on this platform.
    ASSERT_EQ(idprime.getAttributeValue(certificates[0], CKA_CLASS, value, length), E_P11D_OK);
    EXPECT_EQ(length, sizeof(CK_ULONG));
    // An attribute the object does not have is the module's error, with its code in lastRv, unlike
    // the empty label above.
    EXPECT_EQ(idprime.getAttributeValue(certificates[0], CKA_MODULUS, value, length), E_P11D_PKCS);
    EXPECT_EQ(idprime.lastRv, CKR_ATTRIBUTE_TYPE_INVALID);
    ASSERT_EQ(idprime.getAttributeValue(certificates[0], CKA_LABEL, value, length), E_P11D_OK);
    EXPECT_EQ(std::string(value.begin(), value.end()), "Digital Signature");
}

TEST_F(ScriptedDevice, SearchFailuresAreReported) {
    script.slotList = {ScriptedSlot{.id = 1}};
    // Makes C_FindObjects fail after C_FindObjectsInit has succeeded, which leaves a started
    // search to be ended.
    script.failures = {{"C_FindObjects", CKR_DEVICE_ERROR}};
    ASSERT_EQ(load(idprime), E_P11D_OK);
    ASSERT_EQ(idprime.initSlots(true), E_P11D_OK);
    ASSERT_EQ(idprime.openSession(0, true), E_P11D_OK);
    // Starts with a stale handle, so that the failed search has to empty the list.
    std::list<CK_OBJECT_HANDLE> keys{99};
    EXPECT_EQ(idprime.findPublicKeys(keys, nullptr, nullptr, 0, nullptr, 0), E_P11D_PKCS);
    EXPECT_EQ(idprime.lastRv, CKR_DEVICE_ERROR);
    EXPECT_TRUE(keys.empty());
    // The search was ended: a new one can start.
    EXPECT_EQ(script.calls("C_FindObjectsInit").size(), 1u);
    // Had the first search stayed open, starting another would give CKR_OPERATION_ACTIVE.
    // CKR_DEVICE_ERROR shows that this one got as far as C_FindObjects.
    EXPECT_EQ(idprime.findPublicKeys(keys, nullptr, nullptr, 0, nullptr, 0), E_P11D_PKCS);
    EXPECT_EQ(idprime.lastRv, CKR_DEVICE_ERROR);
}

// ---- the card line's vendor PIN list

TEST_F(ScriptedDevice, KalvexPinListPutsTheOfficerLast) {
    // The script names the officer PIN first, so its last place in the device's list is the
    // device's doing.
    script.slotList = {ScriptedSlot{.id = 1}};
    script.pins = {ScriptedPin{.slot = 1, .handle = 5, .type = CKU_SO, .label = "PUK", .status = 3},
                   ScriptedPin{.slot = 1, .handle = 6, .type = CKU_USER, .label = "PIN podpisu", .protectedBy = 5,
                               .status = 2},
                   ScriptedPin{.slot = 1, .handle = 7, .type = CKU_CONTEXT_SPECIFIC, .label = "PIN kwalifikowany"}};
    ASSERT_EQ(load(kalvex), E_P11D_OK);
    ASSERT_TRUE(kalvex.vendorBound);
    ASSERT_EQ(kalvex.initSlots(true), E_P11D_OK);
    int min = 0, max = 0, state = -1, tries = -1;
    bool soLoginUnblock = false;
    ASSERT_EQ(kalvex.getPinInfo(min, max, state, tries, soLoginUnblock, 0), E_P11D_OK);
    const auto &list = kalvex.pinLists().at(0);
    EXPECT_FALSE(list.defaultList);
    // Handles 5, 6, 7 in the script become 7, 6, 5 here. Positions in `infos` follow this order,
    // so index 0 is the context-specific PIN and index 2 the PUK.
    EXPECT_EQ(list.pinIds, (std::vector<CK_ULONG>{7, 6, 5}));
    ASSERT_EQ(list.count(), 3u);
    EXPECT_EQ(label(list.infos[0]), "PIN kwalifikowany");
    EXPECT_EQ(label(list.infos[2]), "PUK");
    // The user PIN is found by its type and is not simply the first entry: handle 6 stands at
    // index 1.
    EXPECT_EQ(kalvex.userPinIndex(0), 1u);
    EXPECT_EQ(kalvex.soPinIndex(0), 2u);
    // The 2 tries are the status of the user PIN, not of the PUK, whose status is 3.
    EXPECT_EQ(std::make_tuple(min, max, state, tries, soLoginUnblock), std::make_tuple(4, 8, 0, 2, true));
    // Tries left: no unblock, the tries are the status.
    int status = 0;
    EXPECT_EQ(kalvex.unblockPin("87654321", "1234", 0, status), E_P11D_PIN_LIST_REFUSES);
    EXPECT_EQ(status, 2);
    // The refusal comes from the device, before the vendor function is reached.
    EXPECT_TRUE(script.calls("KALVEX_PKCS11_UnblockPin").empty());
}

TEST_F(ScriptedDevice, KalvexUnblocksABlockedPinAndClosesTheSession) {
    script.slotList = {ScriptedSlot{.id = 1}};
    // The negative status marks the PIN as blocked, and the flag lets the PUK unblock it.
    script.pins = {ScriptedPin{.slot = 1, .handle = 1, .type = CKU_USER, .label = "PIN",
                               .flags = CKF_KALVEX_PIN_CAN_BE_UNBLOCKED, .status = -3},
                   ScriptedPin{.slot = 1, .handle = 2, .type = CKU_SO, .label = "PUK"}};
    ASSERT_EQ(load(kalvex), E_P11D_OK);
    ASSERT_EQ(kalvex.initSlots(true), E_P11D_OK);
    int min = 0, max = 0, state = -1, tries = -1;
    // Starts true, so the false expected below has to be written by the call.
    bool soLoginUnblock = true;
    ASSERT_EQ(kalvex.getPinInfo(min, max, state, tries, soLoginUnblock, 0), E_P11D_OK);
    // Status -3 is reported as state 3, while a PIN with tries left gives state 0.
    EXPECT_EQ(state, 3);
    EXPECT_FALSE(soLoginUnblock);
    int status = 0;
    EXPECT_EQ(kalvex.unblockPin("87654321", "4321", 0, status), E_P11D_OK);
    // This is the status from before the unblocking, so the method's result, not `status`, tells
    // whether it worked.
    EXPECT_EQ(status, -3);
    EXPECT_EQ(kalvex.isSession, -1);
    EXPECT_EQ(script.calls("KALVEX_PKCS11_UnblockPin").size(), 1u);
    // The PIN is named by its handle, 1; the PUK is the first argument of unblockPin() and the new
    // PIN the second.
    EXPECT_NE(script.calls("KALVEX_PKCS11_UnblockPin")[0].find(" pin=1 puk=87654321 new=4321"), std::string::npos);
}

TEST_F(ScriptedDevice, KalvexWithoutAPinListUsesTheBuiltInPins) {
    // The limits differ from the 4 and 8 seen elsewhere, which shows that the built-in entries
    // take theirs from the token.
    script.slotList = {ScriptedSlot{.id = 1, .minPin = 5, .maxPin = 12}};
    // Reading the vendor list fails, yet getPinInfo() succeeds, because the device falls back to
    // two entries of its own.
    script.pinListRv = CKR_DEVICE_ERROR;
    ASSERT_EQ(load(kalvex), E_P11D_OK);
    ASSERT_EQ(kalvex.initSlots(true), E_P11D_OK);
    int min = 0, max = 0, state = -1, tries = -1;
    bool soLoginUnblock = false;
    ASSERT_EQ(kalvex.getPinInfo(min, max, state, tries, soLoginUnblock, 0), E_P11D_OK);
    const auto &list = kalvex.pinLists().at(0);
    ASSERT_TRUE(list.defaultList);
    ASSERT_EQ(list.count(), 2u);
    // The user entry names id 2, the officer entry, as its protector; the officer's 0xFFFFFFFF
    // matches neither entry.
    const struct {
        const char *label;
        CK_USER_TYPE type;
        std::uint32_t pinId, protectedBy, flags;
    } rows[] = {{"PIN użytkownika", CKU_USER, 1, 2, 0x90}, {"PIN aministratora", CKU_SO, 2, 0xFFFFFFFF, 0xA0}};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(rows[i].label);
        EXPECT_EQ(label(list.infos[i]), rows[i].label);
        // Packed fields are read by value.
        EXPECT_EQ(CK_USER_TYPE{list.infos[i].pinType}, rows[i].type);
        EXPECT_EQ(std::uint32_t{list.infos[i].pinId}, rows[i].pinId);
        EXPECT_EQ(std::uint32_t{list.infos[i].protectedBy}, rows[i].protectedBy);
        EXPECT_EQ(std::uint32_t{list.infos[i].flags}, rows[i].flags);
        EXPECT_EQ(int{list.infos[i].minLen}, 5);
        EXPECT_EQ(int{list.infos[i].maxLen}, 12);
        EXPECT_EQ(list.statuses[i], CKS_KALVEX_PIN_STATUS_UNAVAILABLE);
    }
    // An unavailable status gives state 1, distinct from 0 for a PIN with tries left and 3 for a
    // blocked one.
    EXPECT_EQ(state, 1);
    // No vendor PIN call on the built-in list.
    int status = 0;
    EXPECT_EQ(kalvex.unblockPin("87654321", "1234", 0, status), E_P11D_PIN_LIST_REFUSES);
    // With no known tries the refusal reports -1, where the vendor list above reported the 2 tries
    // left.
    EXPECT_EQ(status, -1);
    const std::uint8_t pin[] = {'1', '2', '3', '4'};
    // Here too the device answers for itself: it sets lastRv, and the log shows no vendor call.
    EXPECT_EQ(kalvex.initPin(0, 0, nullptr, 0, pin, 4, nullptr, 0), E_P11D_PKCS);
    EXPECT_EQ(kalvex.lastRv, CKR_FUNCTION_NOT_SUPPORTED);
    EXPECT_TRUE(script.calls("KALVEX_PKCS11_InitPin").empty());
}

TEST_F(ScriptedDevice, KalvexExpiredUserPinTakesTwoCalls) {
    // The PINs are on the slot with id 2, so the calls below use index 1.
    script.slotList = {ScriptedSlot{.id = 1}, ScriptedSlot{.id = 2}};
    script.pins = {ScriptedPin{.slot = 2, .handle = 1, .type = CKU_USER, .status = 2, .statusRv = CKR_PIN_EXPIRED},
                   ScriptedPin{.slot = 2, .handle = 2, .type = CKU_SO}};
    ASSERT_EQ(load(kalvex), E_P11D_OK);
    ASSERT_EQ(kalvex.initSlots(true), E_P11D_OK);
    int status = 0;
    bool expired = false;
    // The first call only opens a read-write session on the slot.
    ASSERT_EQ(kalvex.setExpiredUserPin("1234", "5678", "", 1, status, expired), E_P11D_OK);
    // Success here does not mean that the PIN was changed: the caller has to call again with the
    // same arguments once the session is open.
    EXPECT_EQ(kalvex.isSession, 1);
    EXPECT_FALSE(kalvex.readOnly);
    EXPECT_TRUE(script.calls("KALVEX_PKCS11_InitPin").empty());
    // The second call finds the session on its slot, reads the PIN's state and sets the new PIN.
    ASSERT_EQ(kalvex.setExpiredUserPin("1234", "5678", "", 1, status, expired), E_P11D_OK);
    EXPECT_TRUE(expired);
    EXPECT_EQ(status, 2);
    // The old PIN goes in as the protecting value, and the empty PUK reaches the module as a null
    // pointer.
    EXPECT_NE(script.calls("KALVEX_PKCS11_InitPin").at(0).find(" pin=1 protecting=1234 new=5678 puk=(null)"),
              std::string::npos);
    // A session on another slot.
    EXPECT_EQ(kalvex.setExpiredUserPin("1234", "5678", "", 0, status, expired), E_P11D_SESSION_EXISTS);
}

TEST_F(ScriptedDevice, KalvexCardFlagsAndActivation) {
    script.slotList = {ScriptedSlot{.id = 1}};
    script.pins = {ScriptedPin{.slot = 1, .handle = 1, .type = CKU_USER},
                   ScriptedPin{.slot = 1, .handle = 2, .type = CKU_SO}};
    // Items are keyed by slot id and attribute; 1 reads as true and 0 as false.
    script.tokenData = {{{1, CKA_KALVEX_QUENZEL_TOKEN}, 1}, {{1, CKA_KALVEX_NOT_ACTIVATED}, 1},
                        {{1, CKA_KALVEX_AGENT_AUTHENTICATED}, 0}};
    ASSERT_EQ(load(kalvex), E_P11D_OK);
    ASSERT_EQ(kalvex.initSlots(true), E_P11D_OK);
    bool notActivated = false, agent = false, quenzel = false;
    // The flags are read through a session, which the caller has to open first.
    EXPECT_EQ(kalvex.getCardFlags(notActivated, agent, quenzel), E_P11D_NO_SESSION);
    ASSERT_EQ(kalvex.openSession(0, false), E_P11D_OK);
    ASSERT_EQ(kalvex.getCardFlags(notActivated, agent, quenzel), E_P11D_OK);
    EXPECT_EQ(std::make_tuple(notActivated, agent, quenzel), std::make_tuple(true, false, true));
    ASSERT_EQ(kalvex.activateCard("87654321", 0), E_P11D_OK);
    // Activation sets a first value on the officer PIN, handle 2, so there is no protecting PIN to
    // pass.
    EXPECT_NE(script.calls("KALVEX_PKCS11_InitPin").at(0).find(" pin=2 protecting=(null) new=87654321"),
              std::string::npos);
    notActivated = false;
    ASSERT_EQ(kalvex.getCardFlags(notActivated, agent, quenzel), E_P11D_OK);
    EXPECT_FALSE(notActivated);
    // An item the token lacks.
    CK_BYTE byte = 0;
    CK_ULONG length = 1;
    // A missing item is an error of its own, while one that is present with value 0, like the
    // agent flag, reads as false.
    EXPECT_EQ(kalvex.getTokenData(CKA_KALVEX_SECURE_MESSAGING_ENABLED, &byte, length), E_P11D_ATTRIBUTE_NOT_FOUND);
}

TEST_F(ScriptedDevice, VendorOperationsOfAModuleWithoutThem) {
    script.slotList = {ScriptedSlot{.id = 1}};
    // Missing vendor functions do not fail the load; they leave vendorBound false, and the
    // standard slot calls still work.
    ASSERT_EQ(load(kalvex, false), E_P11D_OK);
    EXPECT_FALSE(kalvex.vendorBound);
    ASSERT_EQ(kalvex.initSlots(true), E_P11D_OK);
    int a = 0, b = 0, c = 0, d = 0, status = 0;
    bool flag = false, other = false, third = false;
    EXPECT_EQ(kalvex.getPinInfo(a, b, c, d, flag, 0), E_P11D_NOT_SUPPORTED);
    EXPECT_EQ(kalvex.unblockPin("1", "2", 0, status), E_P11D_NOT_SUPPORTED);
    // No session is open, yet the answer is not E_P11D_NO_SESSION: vendor support is checked
    // before the session.
    EXPECT_EQ(kalvex.getCardFlags(flag, other, third), E_P11D_NOT_SUPPORTED);
    EXPECT_EQ(kalvex.setRemoteProxy("http://proxy", 8080, "", ""), E_P11D_NOT_SUPPORTED);
    EXPECT_EQ(kalvex.getPinStatus(status, 0), E_P11D_NOT_SUPPORTED);
    EXPECT_EQ(kalvex.vendorLastError(), 0u);
    // Calls go through the base type, as a caller holding some token device would make them. This
    // device has no module loaded in this test and still answers.
    for (PKCS11ExtDevice *device : {static_cast<PKCS11ExtDevice *>(&idprime)}) {
        EXPECT_EQ(device->unblockPin("1", "2", 0, status), E_P11D_NOT_SUPPORTED);
        EXPECT_EQ(device->getPinInfo(a, b, c, d, flag, 0), E_P11D_NOT_SUPPORTED);
        EXPECT_EQ(device->activateCard("1", 0), E_P11D_NOT_SUPPORTED);
        EXPECT_EQ(device->getVendorLastError(), 0u);
    }
}

// ---- softhsm2

TEST(SoftHsmDevice, ChangePinSetsTheTokensUserPin) {
    // Without a usable softhsm2 the test is skipped with the reason, not failed.
    if (const std::string why = orvalis::test::SoftHsm::unavailable(); !why.empty()) GTEST_SKIP() << why;
    orvalis::test::TempDir dir;
    orvalis::test::SoftHsm hsm(dir.path());
    hsm.initToken("Digital Signature", "1234");
    IdPrimePKCS11Device device;
    ASSERT_EQ(device.loadLibrary(orvalis::test::kSoftHsmModule), E_P11D_OK);
    ASSERT_EQ(device.initSlots(true), E_P11D_OK);
    // A lower bound, because softhsm2 also lists a slot for a token not yet initialised.
    ASSERT_GE(device.slotNum, 1);
    const std::string oldPin = "1234", newPin = "98765";
    // The pointer leads into the string itself, so it is valid just as long as that string.
    auto bytes = [](const std::string &text) { return reinterpret_cast<const std::uint8_t *>(text.data()); };
    EXPECT_EQ(device.changePIN(bytes(oldPin), oldPin.size(), bytes(newPin), newPin.size()), E_P11D_NO_SESSION);
    ASSERT_EQ(device.openSession(0, false), E_P11D_OK);
    // The PINs are swapped, so 98765 is offered as the current one while the token still has 1234.
    EXPECT_EQ(device.changePIN(bytes(newPin), newPin.size(), bytes(oldPin), oldPin.size()), E_P11D_PKCS);
    EXPECT_EQ(device.lastRv, CKR_PIN_INCORRECT);
    ASSERT_EQ(device.changePIN(bytes(oldPin), oldPin.size(), bytes(newPin), newPin.size()), E_P11D_OK);
    // The old PIN has to be tried first. After a successful login a further one is answered as
    // success too, as the scripted test shows, and could hide that the old PIN is refused.
    EXPECT_EQ(device.login(bytes(oldPin), oldPin.size(), CKU_USER), E_P11D_PKCS);
    EXPECT_EQ(device.login(bytes(newPin), newPin.size(), CKU_USER), E_P11D_OK);
    // There is no fixture here, so session and module are released by hand before `hsm` and `dir`
    // are destroyed.
    device.closeSession();
    device.loadLibrary(nullptr);
    PKCS11Device::unloadAllLibraries();
}

}  // namespace
