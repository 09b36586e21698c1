// The provider's PKCS#11 device on softhsm2, directly and through the
// fault-injecting shim: loading and the C_Initialize attempts, slots and
// hot-plug, sessions and counted logins, the object operations, signatures
// and decryptions checked by openssl, the busy-session retry and the PIN
// cache.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "csp/device/ckrdescription.h"
#include "csp/device/csptrace.h"
#include "csp_token.h"
#include "libutils/src/digest.h"
#include "src/engine/tests/p11shim/p11shim_controls.h"
#include "testsupport/run_command.h"

namespace {

using namespace csptest;
using csp::PKCS11Device;
using orvalis::test::runCommand;
using orvalis::test::Shim;

const std::uint8_t *pinBytes() { return reinterpret_cast<const std::uint8_t *>(kPin.data()); }

std::vector<std::uint8_t> readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::string &path, const std::uint8_t *data, std::size_t n) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(n));
}

CK_OBJECT_HANDLE privateKeyOf(PKCS11Device &device, int slot, const std::string &id) {
    CK_OBJECT_HANDLE h = 0;
    const std::uint8_t idByte = static_cast<std::uint8_t>(std::stoi(id, nullptr, 16));
    EXPECT_EQ(device.findPrivateKey(slot, h, nullptr, &idByte, 1, nullptr, 0), csp::kP11Ok);
    return h;
}

TEST(CkrDescription, TableTexts) {
    struct Case {
        CK_RV rv;
        const char *text;
    } cases[] = {
        {CKR_OK, "OK"},
        {CKR_GENERAL_ERROR, " (CKR_GENERAL_ERROR)"},
        {CKR_PIN_INCORRECT, "Błędny PIN (CKR_PIN_INCORRECT)"},
        {CKR_SESSION_HANDLE_INVALID,
         "Błędny uchwyt do sesji (CKR_SESSION_HANDLE_INVALID)\n\nNależy odświeżyć zawartość kart w czytnikach."},
        {CKR_MUTEX_NOT_LOCKED, "Mutex nie został zajęty (CKR_MUTEX_NOT_LOCKED)"},
        {CKR_VENDOR_DEFINED, "Inny błąd (CKR_VENDOR_DEFINED)"},
        {CKR_VENDOR_DEFINED + 1, "Nierozpoznany błąd PKCS#11"},
        {CKR_FUNCTION_REJECTED, "Nierozpoznany błąd PKCS#11"},
        {0x7777, "Nierozpoznany błąd PKCS#11"},
    };
    for (const Case &c : cases) EXPECT_STREQ(csp::ckrDescription(c.rv), c.text) << std::hex << c.rv;
}

TEST(CkrDescription, EveryListedValueHasItsOwnText) {
    // The values in ascending order; each names its own constant.
    const std::pair<CK_RV, const char *> named[] = {
        {CKR_CANCEL, "CKR_CANCEL"}, {CKR_DEVICE_REMOVED, "CKR_DEVICE_REMOVED"},
        {CKR_OBJECT_HANDLE_INVALID, "CKR_OBJECT_HANDLE_INVALID"}, {CKR_TOKEN_NOT_RECOGNIZED, "CKR_TOKEN_NOT_RECOGNIZED"},
        {CKR_RANDOM_SEED_NOT_SUPPORTED, "CKR_RANDOM_SEED_NOT_SUPPORTED"}, {CKR_BUFFER_TOO_SMALL, "CKR_BUFFER_TOO_SMALL"},
        {CKR_CRYPTOKI_ALREADY_INITIALIZED, "CKR_CRYPTOKI_ALREADY_INITIALIZED"},
    };
    for (const auto &[rv, name] : named)
        EXPECT_NE(std::string(csp::ckrDescription(rv)).find(std::string("(") + name + ")"), std::string::npos) << name;
}

TEST(DeviceResultTexts, Table) {
    PKCS11Device device;
    EXPECT_STREQ(device.getErrorText(0), "Operacja wykonana pomyślnie");
    EXPECT_STREQ(device.getErrorText(1), "OK");
    EXPECT_STREQ(device.getErrorText(-3), "Biblioteka nie zawiera interfejsu PKCS#11");
    EXPECT_STREQ(device.getErrorText(-11), "Brak karty");
    EXPECT_STREQ(device.getErrorText(-5), "Nierozpoznany błąd");
    EXPECT_STREQ(device.getErrorText(224), "Nierozpoznany błąd");
}

TEST_F(CspDeviceTest, LoadKeepsTheFirstLibraryAndUnloads) {
    EXPECT_EQ(device.getLibraryPath(), nullptr);
    EXPECT_EQ(device.loadLibrary(wide(kSoftHsm)), csp::kP11Ok);
    EXPECT_EQ(std::u16string(device.getLibraryPath()), wide(kSoftHsm));
    // Another path while a library is loaded: the first one stays.
    EXPECT_EQ(device.loadLibrary(u"/nonexistent/other.so"), csp::kP11Ok);
    EXPECT_EQ(std::u16string(device.getLibraryPath()), wide(kSoftHsm));
    device.unloadLibrary();
    EXPECT_EQ(device.getLibraryPath(), nullptr);
    EXPECT_EQ(device.getSlotCount(), 0u);
    EXPECT_EQ(device.loadLibrary(u"/nonexistent/other.so"), csp::kP11LoadFailed);
    // A library with neither a function list nor the single exports.
    EXPECT_EQ(device.loadLibrary(u"libz.so.1"), csp::kP11NoInterface);
    EXPECT_FALSE(device.isLibraryLoaded());
}

TEST_F(CspDeviceTest, SingleExportsWithoutFunctionList) {
    EXPECT_EQ(device.loadLibrary(wide(P11EXPORTS_MODULE)), csp::kP11Ok);
    EXPECT_TRUE(device.isLibraryLoaded());
    // It reports no slots: nothing is built and every slot operation fails.
    EXPECT_EQ(device.initSlots(), csp::kP11Ok);
    EXPECT_FALSE(device.areSlotsReady());
    CK_SLOT_INFO info{};
    EXPECT_EQ(device.getSlotInfo(0, &info, false), csp::kP11BadIndex);
    EXPECT_EQ(device.login(0, pinBytes(), kPin.size(), false), csp::kP11BadIndex);
    device.unloadLibrary();

    // One required export missing: refused, the module freed.
    PKCS11Device other;
    EXPECT_EQ(other.loadLibrary(wide(P11EXPORTS_NOSIGN_MODULE)), csp::kP11NoInterface);
    EXPECT_FALSE(other.isLibraryLoaded());
}

TEST_F(CspDeviceTest, InitializeFallsBackToTheMutexCallbacks) {
    Shim shim;
    shim.set("initialize_needs_mutexes", 1);
    EXPECT_EQ(device.loadLibrary(wide(P11SHIM_MODULE)), csp::kP11Ok);
    EXPECT_EQ(shim.count("C_Initialize"), 2u);
    device.unloadLibrary();

    // Refused to every attempt: not loaded, the reason kept.
    shim.set("initialize_needs_mutexes", 0);
    shim.set("initialize_rv", CKR_CANT_LOCK);
    PKCS11Device refused;
    EXPECT_EQ(refused.loadLibrary(wide(P11SHIM_MODULE)), csp::kP11Failed);
    EXPECT_EQ(refused.getLastRv(), CKR_CANT_LOCK);
    EXPECT_FALSE(refused.isLibraryLoaded());
    EXPECT_EQ(shim.count("C_Initialize"), 5u);
    // Another attempt once the module answers again.
    shim.set("initialize_rv", 0);
    EXPECT_EQ(refused.loadLibrary(wide(P11SHIM_MODULE)), csp::kP11Ok);
}

TEST_F(CspDeviceTest, NoSlotsThenLateSlotsKeepTheirIndexes) {
    Shim shim;
    shim.set("no_slots", 1);
    ASSERT_EQ(device.loadLibrary(wide(P11SHIM_MODULE)), csp::kP11Ok);
    EXPECT_EQ(device.initSlots(), csp::kP11Ok);
    EXPECT_FALSE(device.areSlotsReady());
    EXPECT_EQ(device.getTokenInfo(0, nullptr, false), csp::kP11BadIndex);

    shim.set("no_slots", 0);
    shim.set("slots_hidden", 2);
    ASSERT_EQ(device.refreshSlots(), csp::kP11Ok);
    ASSERT_TRUE(device.areSlotsReady());
    const std::uint32_t first = device.getSlotCount();
    ASSERT_GE(first, 2u);
    std::vector<CK_SLOT_ID> before;
    for (std::uint32_t i = 0; i < first; ++i) before.push_back(device.getSlotId(i));
    EXPECT_EQ(device.refreshSlots(), csp::kP11Ok);
    EXPECT_EQ(device.getSlotCount(), first);

    shim.set("slots_hidden", 0);
    ASSERT_EQ(device.refreshSlots(), csp::kP11Ok);
    EXPECT_EQ(device.getSlotCount(), first + 2);
    for (std::uint32_t i = 0; i < first; ++i) EXPECT_EQ(device.getSlotId(i), before[i]);
    EXPECT_GE(slotOf("spare"), 0);
}

TEST_F(CspDeviceTest, SlotAndTokenQueries) {
    const int slot = open("csp");
    ASSERT_GE(slot, 0);
    std::string description;
    ASSERT_EQ(device.getSlotDescription(slot, description), csp::kP11Ok);
    EXPECT_FALSE(description.empty());
    EXPECT_NE(description.back(), ' ');
    EXPECT_FALSE(device.isZveraSlot(slot));
    // Every token's slot description is the same with softhsm2.
    int index = -5;
    // softhsm2 names each slot by its id.
    EXPECT_EQ(device.findTokenSlot(description, index), 1);
    EXPECT_EQ(index, slot);
    EXPECT_EQ(device.findTokenSlot("no such reader", index), -2);
    int unrecognised = -1, first = -1;
    EXPECT_EQ(device.countTokenSlots("", unrecognised, first), 6);  // five tokens and the free slot
    EXPECT_EQ(unrecognised, 0);
    EXPECT_EQ(device.countTokenSlots("no such reader", unrecognised, first), -2);
    csp::RsaMechanismInfo rsa;
    ASSERT_EQ(device.getRsaMechanismInfo(slot, rsa), csp::kP11Ok);
    EXPECT_EQ(rsa.keyPairGen, 1u);
    EXPECT_GE(rsa.maxKeyBits, 2048u);
    EXPECT_EQ(device.getRsaMechanismInfo(device.getSlotCount(), rsa), csp::kP11BadIndex);
}

TEST_F(CspDeviceTest, RemoteSlotNamesAndTheLoginWaitWindow) {
    Shim shim;
    shim.text("slot_description", "KALVEX zVera remote");
    const int slot = open("csp", P11SHIM_MODULE);
    ASSERT_GE(slot, 0);
    EXPECT_TRUE(device.isZveraSlot(slot));
    EXPECT_FALSE(device.isKlomaSlot(slot));
    struct Notice : csp::LoginWaitWindow {
        explicit Notice(std::vector<std::string> &log) : log(log) { log.push_back("open"); }
        ~Notice() override { log.push_back("close"); }
        std::vector<std::string> &log;
    };
    std::vector<std::string> log;
    device.setLoginWaitWindowFactory([&](const char *text) {
        log.push_back(text);
        return std::make_unique<Notice>(log);
    });
    session(slot, true);
    EXPECT_EQ(log, (std::vector<std::string>{"Oczekiwanie na akceptacje zlecenia ...", "open", "close"}));
    // A second login is counted only; no window.
    EXPECT_EQ(device.login(slot, pinBytes(), kPin.size(), false), csp::kP11Ok);
    EXPECT_EQ(log.size(), 3u);

    // Case matters: "ZVERA" is no remote slot.
    shim.text("slot_description", "ZVERA kLoma");
    EXPECT_EQ(device.getSlotInfo(slot, nullptr, true), csp::kP11Ok);
    EXPECT_FALSE(device.isZveraSlot(slot));
    EXPECT_TRUE(device.isKlomaSlot(slot));
}

TEST_F(CspDeviceTest, CountedLoginsShareOneTokenLogin) {
    Shim shim;
    const int slot = open("csp", P11SHIM_MODULE);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(device.login(slot, pinBytes(), kPin.size(), false), csp::kP11NoSession);
    EXPECT_EQ(device.logout(slot), csp::kP11NoSession);
    EXPECT_EQ(device.login(device.getSlotCount(), pinBytes(), kPin.size(), false), csp::kP11BadIndex);
    EXPECT_EQ(device.ensureSession(slot, false), 0);
    CK_STATE state = 99;
    EXPECT_EQ(device.ensureSession(slot, true, &state), 2);
    EXPECT_EQ(state, CKS_RW_PUBLIC_SESSION);
    EXPECT_EQ(device.ensureSession(slot, true), 1);
    EXPECT_FALSE(device.isLoggedIn(slot));

    const std::string wrong = "0000";
    EXPECT_EQ(device.login(slot, reinterpret_cast<const std::uint8_t *>(wrong.data()), wrong.size(), false),
              csp::kP11Failed);
    EXPECT_EQ(device.getLastRv(), CKR_PIN_INCORRECT);
    EXPECT_EQ(device.getLoginCount(slot), 0u);
    ASSERT_EQ(device.login(slot, pinBytes(), kPin.size(), false), csp::kP11Ok);
    ASSERT_EQ(device.login(slot, pinBytes(), kPin.size(), false), csp::kP11Ok);
    EXPECT_EQ(shim.count("C_Login"), 2u);  // the wrong PIN and the first good one
    EXPECT_EQ(device.getLoginCount(slot), 2u);
    EXPECT_TRUE(device.isLoggedIn(slot));
    EXPECT_EQ(device.logout(slot), csp::kP11Ok);
    EXPECT_TRUE(device.isLoggedIn(slot));
    EXPECT_EQ(shim.count("C_Logout"), 0u);
    EXPECT_EQ(device.logout(slot), csp::kP11Ok);
    EXPECT_EQ(shim.count("C_Logout"), 1u);
    EXPECT_FALSE(device.isLoggedIn(slot));
    EXPECT_EQ(device.logout(slot), csp::kP11Ok);
    EXPECT_EQ(shim.count("C_Logout"), 1u);
}

TEST_F(CspDeviceTest, PulledCardDropsTheSlotCaches) {
    Shim shim;
    const int slot = open("csp", P11SHIM_MODULE);
    session(slot, true);
    csp::SlotRecord *record = device.getSlotRecord(slot);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->tokenInfoValid, 1u);
    shim.set("session_info_rv", CKR_SESSION_HANDLE_INVALID);
    shim.set("open_session_rv", CKR_TOKEN_NOT_PRESENT);
    EXPECT_EQ(device.ensureSession(slot, true), 0);
    EXPECT_EQ(record->tokenInfoValid, 0u);
    EXPECT_EQ(device.getLoginCount(slot), 0u);
    EXPECT_EQ(device.login(slot, pinBytes(), kPin.size(), false), csp::kP11NoSession);
    // The card back: a new session.
    shim.set("session_info_rv", 0);
    shim.set("open_session_rv", 0);
    EXPECT_EQ(device.ensureSession(slot, true), 2);
}

TEST_F(CspDeviceTest, SignaturesAndDecryptionsCheckedByOpenssl) {
    Shim shim;
    const int slot = open("csp", P11SHIM_MODULE);
    session(slot, true);
    const CK_OBJECT_HANDLE key = privateKeyOf(device, slot, "01");
    ASSERT_NE(key, 0u);
    const std::string message = "podpisywany dokument";
    std::uint8_t digest[32];
    hashBuffer(3, message.data(), message.size(), digest);
    std::uint8_t info[64];
    const int infoLength = encodeDigestInfo(3, digest, 32, info, sizeof info);
    ASSERT_GT(infoLength, 0);

    // The length first: the operation stays open for the same key.
    CK_ULONG length = 0;
    ASSERT_EQ(device.sign(slot, key, info, infoLength, nullptr, length, nullptr, 0), csp::kP11Ok);
    EXPECT_EQ(length, 256u);
    EXPECT_EQ(device.getActiveSignKey(), key);
    std::vector<std::uint8_t> signature(length);
    // A key that needs no context-specific login answers it with
    // CKR_OPERATION_NOT_INITIALIZED and signs.
    shim.set("context_login_rv", CKR_OPERATION_NOT_INITIALIZED);
    ASSERT_EQ(device.sign(slot, key, info, infoLength, signature.data(), length, pinBytes(), kPin.size()),
              csp::kP11Ok);
    EXPECT_EQ(shim.count("C_SignInit"), 1u);
    EXPECT_EQ(device.getActiveSignKey(), 0u);
    writeFile(tokens().file("msg.txt"), reinterpret_cast<const std::uint8_t *>(message.data()), message.size());
    writeFile(tokens().file("msg.sig"), signature.data(), length);
    const auto verified = runCommand({"openssl", "dgst", "-sha256", "-verify", tokens().file("S.pub"), "-signature",
                                      tokens().file("msg.sig"), tokens().file("msg.txt")});
    EXPECT_TRUE(verified.ok()) << verified.out << verified.err;

    // A refused context login ends the operation.
    shim.set("context_login_rv", CKR_PIN_INCORRECT);
    length = static_cast<CK_ULONG>(signature.size());
    EXPECT_EQ(device.sign(slot, key, info, infoLength, signature.data(), length, pinBytes(), kPin.size()),
              csp::kP11Failed);
    EXPECT_EQ(device.getLastRv(), CKR_PIN_INCORRECT);
    EXPECT_EQ(device.getActiveSignKey(), 0u);
    shim.set("context_login_rv", 0);

    // Decryption of what openssl encrypted for key X.
    const CK_OBJECT_HANDLE exchange = privateKeyOf(device, slot, "02");
    const std::string secret = "klucz sesyjny 0123456789";
    writeFile(tokens().file("secret.bin"), reinterpret_cast<const std::uint8_t *>(secret.data()), secret.size());
    orvalis::test::runChecked({"openssl", "pkeyutl", "-encrypt", "-pubin", "-inkey", tokens().file("X.pub"), "-in",
                               tokens().file("secret.bin"), "-out", tokens().file("secret.enc")});
    const std::vector<std::uint8_t> encrypted = readFile(tokens().file("secret.enc"));
    std::vector<std::uint8_t> plain(256);
    CK_ULONG plainLength = static_cast<CK_ULONG>(plain.size());
    ASSERT_EQ(device.decrypt(slot, exchange, encrypted.data(), encrypted.size(), plain.data(), plainLength, nullptr, 0),
              csp::kP11Ok);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(plain.data()), plainLength), secret);

    // A remote token whose service session ended.
    shim.set("sign_rv", CKR_TOKEN_NOT_PRESENT);
    length = static_cast<CK_ULONG>(signature.size());
    EXPECT_EQ(device.sign(slot, key, info, infoLength, signature.data(), length, nullptr, 0),
              csp::kP11TokenNotPresent);
    EXPECT_EQ(device.getActiveSignKey(), 0u);
    shim.set("sign_rv", 0);
}

TEST_F(CspDeviceTest, BusySessionRetries) {
    Shim shim;
    const int slot = open("csp", P11SHIM_MODULE);
    session(slot, true);
    const CK_OBJECT_HANDLE key = privateKeyOf(device, slot, "01");
    std::vector<unsigned> sleeps;
    device.setSleeper([&](unsigned ms) { sleeps.push_back(ms); });
    const std::uint8_t data[35] = {};
    CK_ULONG length = 0;
    shim.set("sign_init_active", 59);
    EXPECT_EQ(device.sign(slot, key, data, sizeof data, nullptr, length, nullptr, 0), csp::kP11Failed);
    EXPECT_EQ(device.getLastRv(), CKR_OPERATION_ACTIVE);
    ASSERT_EQ(sleeps.size(), 58u);
    unsigned total = 0;
    for (std::size_t k = 0; k < sleeps.size(); ++k) {
        EXPECT_EQ(sleeps[k], 10 * (k + 1));
        total += sleeps[k];
    }
    EXPECT_EQ(total, 17110u);
    EXPECT_EQ(device.getActiveSignKey(), 0u);

    // Busy twice, then free.
    sleeps.clear();
    shim.set("sign_init_active", 2);
    EXPECT_EQ(device.sign(slot, key, data, sizeof data, nullptr, length, nullptr, 0), csp::kP11Ok);
    EXPECT_EQ(sleeps, (std::vector<unsigned>{10, 20}));
}

TEST_F(CspDeviceTest, ObjectsTemplatesAndSearches) {
    Shim shim;
    const int slot = open("spare", P11SHIM_MODULE);
    session(slot, true);
    EXPECT_EQ(device.destroyObject(slot, 0), csp::kP11BadParams);
    std::uint8_t *none0 = nullptr;
    CK_ULONG none0Length = 0;
    EXPECT_EQ(device.getAttributeValue(device.getSlotCount(), 1, CKA_LABEL, none0, none0Length), csp::kP11BadIndex);

    // A generated pair with a start date (short form) and no CKA_SENSITIVE.
    const std::uint8_t exponent[] = {1, 0, 1};
    const std::uint8_t id[] = {0xAB, 0xCD};
    const std::int64_t start = 1767225600;  // 2026-01-01 00:00:00 UTC
    CK_OBJECT_HANDLE privateKey = 0, publicKey = 0;
    ASSERT_EQ(device.generateKeyPair(slot, privateKey, publicKey, 1024, exponent, 3, 1, 1, "", id, 2, nullptr, 0, 1,
                                     -1, -1, 1, &start, nullptr, false),
              csp::kP11Ok);
    std::uint8_t *value = nullptr;
    CK_ULONG length = 0;
    // softhsm2 answers any read of the date with CKR_GENERAL_ERROR; the
    // text sent is checked through makeKeyDate.
    EXPECT_EQ(csp::makeKeyDate(start, false), "20260101");
    value = static_cast<std::uint8_t *>(std::malloc(4));
    CK_ATTRIBUTE owned{CKA_START_DATE, value, 4};
    csp::freeAttributeValue(owned);
    EXPECT_EQ(owned.pValue, nullptr);
    EXPECT_EQ(owned.ulValueLen, 0u);
    EXPECT_EQ(device.getAttributeValue(slot, privateKey, CKA_LABEL, value, length), csp::kP11NoAttribute);
    EXPECT_EQ(value, nullptr);
    ASSERT_EQ(device.getAttributeValue(slot, privateKey, CKA_EXTRACTABLE, value, length), csp::kP11Ok);
    EXPECT_EQ(value[0], CK_FALSE);
    std::free(value);
    EXPECT_EQ(csp::makeKeyDate(start + 3723, true), "20260101010203");

    // readAttributes: a sensitive value left out, the rest read.
    CK_ATTRIBUTE t[3] = {{CKA_MODULUS, nullptr, 0}, {CKA_PRIVATE_EXPONENT, nullptr, 0}, {CKA_ID, nullptr, 0}};
    ASSERT_EQ(device.readAttributes(slot, privateKey, t, 3), csp::kP11Ok);
    EXPECT_EQ(device.getLastRv(), CKR_ATTRIBUTE_SENSITIVE);
    EXPECT_EQ(t[0].ulValueLen, 128u);
    EXPECT_EQ(t[1].pValue, nullptr);
    EXPECT_EQ(std::string(static_cast<char *>(t[2].pValue), t[2].ulValueLen), "\xAB\xCD");
    csp::freeAttributeValues(t, 3);
    // 60 entries: the bookkeeping is allocated; a dead handle fails.
    std::vector<CK_ATTRIBUTE> many(60, CK_ATTRIBUTE{CKA_LABEL, nullptr, 0});
    EXPECT_EQ(device.readAttributes(slot, 0x7FFFFF, many.data(), 60), csp::kP11Failed);
    EXPECT_EQ(device.getLastRv(), CKR_OBJECT_HANDLE_INVALID);
    csp::freeAttributeValues(many.data(), many.size());
    EXPECT_EQ(device.readAttributes(slot, privateKey, nullptr, 0), csp::kP11BadParams);

    // Two keys with the same id: the first handle and -8.
    CK_OBJECT_HANDLE second = 0, secondPublic = 0;
    ASSERT_EQ(device.generateKeyPair(slot, second, secondPublic, 1024, exponent, 3, 1, 1, "twin", id, 2, nullptr, 0,
                                     1, 0, 1, 1, nullptr, nullptr, false),
              csp::kP11Ok);
    CK_OBJECT_HANDLE found = 0;
    EXPECT_EQ(device.findPrivateKey(slot, found, nullptr, id, 2, nullptr, 0), csp::kP11TooMany);
    EXPECT_TRUE(found == privateKey || found == second);
    EXPECT_EQ(device.findPublicKey(slot, found, "twin", nullptr, 0, nullptr, 0), csp::kP11Ok);
    EXPECT_EQ(found, secondPublic);
    EXPECT_EQ(device.findDataObject(slot, found, "x", nullptr, "not.an.oid!"), csp::kP11BadParams);

    // Exactly 25 matches: a second C_FindObjects that returns none.
    std::vector<CK_OBJECT_HANDLE> made;
    for (int k = 0; k < 23; ++k) {
        const std::string label = "d" + std::to_string(k);
        CK_OBJECT_HANDLE h = 0;
        ASSERT_EQ(device.createDataObject(slot, h, label.c_str(), true, false, "batch", nullptr, 0, nullptr, 0),
                  csp::kP11Ok);
        made.push_back(h);
    }
    CK_OBJECT_HANDLE *handles = nullptr;
    CK_ULONG count = 0;
    const CK_OBJECT_CLASS dataClass = CKO_DATA;
    CK_ATTRIBUTE none[1] = {{CKA_APPLICATION, const_cast<char *>("nothing"), 7}};
    EXPECT_EQ(device.findObjects(slot, handles, count, none, 1), csp::kP11Ok);
    EXPECT_EQ(handles, nullptr);
    EXPECT_EQ(count, 0u);
    // With the two private keys there are 25 objects of the classes below.
    const unsigned long before = shim.count("C_FindObjects");
    CK_ATTRIBUTE priv[1] = {{CKA_CLASS, const_cast<CK_OBJECT_CLASS *>(&dataClass), sizeof dataClass}};
    ASSERT_EQ(device.findObjects(slot, handles, count, priv, 1), csp::kP11Ok);
    EXPECT_EQ(count, 23u);
    std::free(handles);
    handles = nullptr;
    CK_OBJECT_HANDLE h1 = 0, h2 = 0;
    ASSERT_EQ(device.createDataObject(slot, h1, "d23", true, false, "batch", nullptr, 0, nullptr, 0), csp::kP11Ok);
    ASSERT_EQ(device.createDataObject(slot, h2, "d24", true, false, "batch", nullptr, 0, nullptr, 0), csp::kP11Ok);
    const unsigned long mid = shim.count("C_FindObjects");
    EXPECT_EQ(mid - before, 1u);
    ASSERT_EQ(device.findObjects(slot, handles, count, priv, 1), csp::kP11Ok);
    EXPECT_EQ(count, 25u);
    EXPECT_EQ(shim.count("C_FindObjects") - mid, 2u);
    std::free(handles);

    // A module that does not know CKA_OBJECT_ID: created without it.
    shim.set("create_unknown_attribute", CKA_OBJECT_ID + 1);
    const std::uint8_t oid[] = {0x06, 0x03, 0x2A, 0x03, 0x04};
    CK_OBJECT_HANDLE withoutOid = 0;
    EXPECT_EQ(device.createDataObject(slot, withoutOid, "nooid", true, false, "app", oid, 5, oid, 5), csp::kP11Ok);
    EXPECT_EQ(shim.count("C_CreateObject"), 27u);
    EXPECT_EQ(device.destroyObject(slot, withoutOid), csp::kP11Ok);

    // Random bytes from the token.
    std::uint8_t random[64] = {};
    ASSERT_EQ(device.generateRandom(slot, random, sizeof random), csp::kP11Ok);
    EXPECT_TRUE(csp::isNonZero(random, sizeof random));
    for (CK_OBJECT_HANDLE h : made) EXPECT_EQ(device.destroyObject(slot, h), csp::kP11Ok);
}

TEST_F(CspDeviceTest, OperationsCheckSlotAndSession) {
    const int slot = open("csp");
    ASSERT_GE(slot, 0);
    CK_OBJECT_HANDLE h = 0;
    CK_ULONG length = 0;
    EXPECT_EQ(device.findPrivateKey(device.getSlotCount(), h, nullptr, nullptr, 0, nullptr, 0), csp::kP11BadIndex);
    EXPECT_EQ(device.findPrivateKey(slot, h, nullptr, nullptr, 0, nullptr, 0), csp::kP11NoSession);
    EXPECT_EQ(device.sign(slot, 1, nullptr, 0, nullptr, length, nullptr, 0), csp::kP11NoSession);
    std::uint8_t buffer[8];
    EXPECT_EQ(device.generateRandom(device.getSlotCount(), buffer, 8), csp::kP11BadIndex);
}

// The PIN cache: stored with a session of its own, handed out while that
// session lives, refused once the card was pulled; never traced in clear.
TEST_F(CspDeviceTest, PinCache) {
    Shim shim;
    orvalis::test::TempDir traceDir;
    const std::string trace = traceDir.file("csp.log").string();
    csp::setTraceTarget(trace, csp::kLogDebug);
    const int slot = open("csp", P11SHIM_MODULE);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(device.getCachedPin(-1, false, nullptr, nullptr), nullptr);
    EXPECT_EQ(device.getCachedPin(static_cast<int>(device.getSlotCount()), false, nullptr, nullptr), nullptr);
    EXPECT_EQ(device.getCachedPin(slot, false, nullptr, nullptr), nullptr);
    EXPECT_TRUE(device.cachePin(slot, nullptr, nullptr));

    const std::string pin = "7294";
    ASSERT_TRUE(device.cachePin(slot, pin.c_str(), nullptr));
    std::uint8_t flag = 9;
    ASSERT_NE(device.getCachedPin(slot, true, &flag, nullptr), nullptr);
    EXPECT_STREQ(device.getCachedPin(slot, true, &flag, nullptr), "7294");
    EXPECT_EQ(flag, 1);  // the caching session is public
    session(slot, true);
    // The caching session follows the token's login.
    EXPECT_TRUE(device.hasValidCachedPin(slot, &flag, nullptr));
    EXPECT_EQ(flag, 0);

    // A token that cannot be read keeps the old entry.
    shim.set("token_info_rv", CKR_DEVICE_ERROR);
    device.getTokenInfo(slot, nullptr, true);
    EXPECT_FALSE(device.cachePin(slot, "other", nullptr));
    shim.set("token_info_rv", 0);
    EXPECT_STREQ(device.getCachedPin(slot, false, nullptr, nullptr), "7294");

    // The card pulled: refused with validation, kept without.
    shim.set("session_info_rv", CKR_SESSION_HANDLE_INVALID);
    EXPECT_EQ(device.getCachedPin(slot, true, &flag, nullptr), nullptr);
    EXPECT_STREQ(device.getCachedPin(slot, false, nullptr, nullptr), "7294");
    shim.set("session_info_rv", 0);
    device.forgetCachedPin(slot);
    EXPECT_EQ(device.getCachedPin(slot, false, nullptr, nullptr), nullptr);

    csp::setTraceTarget("", 0);
    std::ifstream in(trace);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("PIN cached for slot"), std::string::npos) << text;
    EXPECT_NE(text.find("token: csp ["), std::string::npos) << text;
    EXPECT_NE(text.find("Session #"), std::string::npos);
    EXPECT_EQ(text.find("7294"), std::string::npos);
}

TEST(SlotPinCache, RulesWithoutSession) {
    csp::SlotPinCache cache;
    EXPECT_FALSE(cache.store(0, "1", 0, nullptr));
    ASSERT_TRUE(cache.resize(2));
    CK_TOKEN_INFO info{};
    std::memset(info.label, ' ', sizeof info.label);
    std::memcpy(info.label, "karta", 5);
    ASSERT_TRUE(cache.store(1, "1234", 0, &info));
    EXPECT_STREQ(cache.pin(1), "1234");
    EXPECT_NE(cache.tokenInfo(1), nullptr);
    EXPECT_EQ(cache.pin(0), nullptr);
    EXPECT_EQ(cache.pin(2), nullptr);
    ASSERT_TRUE(cache.resize(4));
    EXPECT_STREQ(cache.pin(1), "1234");
    EXPECT_TRUE(cache.store(1, nullptr, 0, nullptr));
    EXPECT_EQ(cache.pin(1), nullptr);
    EXPECT_EQ(cache.tokenInfo(1), nullptr);
}

// Without a recorded session the token information decides.
TEST(PinCacheValidation, TokenInfoDecides) {
    PKCS11Device device;
    // No slots: the cache is empty and every slot is out of range.
    EXPECT_FALSE(device.cachePin(0, "1", nullptr));
    EXPECT_EQ(device.getCachedPin(0, true, nullptr, nullptr), nullptr);
}

}  // namespace

namespace {

// Attribute reads on the paths a module's answers lead to: a caller buffer
// too small for the value, values the module cannot tell or claims huge,
// searches claiming more handles than asked for.
TEST_F(CspDeviceTest, AttributeAnswersOfTheModule) {
    Shim shim;
    const int slot = open("csp", P11SHIM_MODULE);
    session(slot, true);
    const CK_OBJECT_HANDLE key = privateKeyOf(device, slot, "01");
    ASSERT_NE(key, 0u);

    // The caller's 10 bytes are too few for the modulus: a buffer of the
    // value's length takes their place (the caller frees it).
    std::uint8_t small[10] = {};
    CK_ATTRIBUTE t[2] = {{CKA_MODULUS, small, sizeof small}, {CKA_LABEL, nullptr, 0}};
    ASSERT_EQ(device.readAttributes(slot, key, t, 2), csp::kP11Ok);
    ASSERT_NE(t[0].pValue, static_cast<void *>(small));
    EXPECT_EQ(t[0].ulValueLen, 256u);
    EXPECT_EQ(std::string(static_cast<char *>(t[1].pValue), t[1].ulValueLen), "keyS");
    const std::string pem = orvalis::test::runChecked(
        {"openssl", "rsa", "-pubin", "-in", tokens().file("S.pub"), "-noout", "-modulus"});
    std::string hex;
    for (CK_ULONG k = 0; k < t[0].ulValueLen; ++k) {
        char two[3];
        std::snprintf(two, sizeof two, "%02X", static_cast<std::uint8_t *>(t[0].pValue)[k]);
        hex += two;
    }
    EXPECT_NE(pem.find(hex), std::string::npos);
    csp::freeAttributeValues(t, 2);

    // A type the module does not know: noted, the others read.
    CK_ATTRIBUTE mixed[2] = {{CKA_LABEL, nullptr, 0}, {CKA_VENDOR_DEFINED + 0x777, nullptr, 0}};
    ASSERT_EQ(device.readAttributes(slot, key, mixed, 2), csp::kP11Ok);
    EXPECT_EQ(device.getLastRv(), CKR_ATTRIBUTE_TYPE_INVALID);
    EXPECT_EQ(std::string(static_cast<char *>(mixed[0].pValue), mixed[0].ulValueLen), "keyS");
    EXPECT_EQ(mixed[1].pValue, nullptr);
    csp::freeAttributeValues(mixed, 2);

    struct Case {
        const char *setting;
        int expected;
    } cases[] = {{"attr_unavailable", csp::kP11NoAttribute}, {"attr_empty", csp::kP11NoAttribute},
                 {"attr_huge", csp::kP11NoMemory}, {"attr_growing", csp::kP11Failed}};
    for (const Case &c : cases) {
        shim.reset();
        shim.set(c.setting, CKA_LABEL + 1);
        std::uint8_t *value = reinterpret_cast<std::uint8_t *>(1);
        CK_ULONG length = 99;
        EXPECT_EQ(device.getAttributeValue(slot, key, CKA_LABEL, value, length), c.expected) << c.setting;
        EXPECT_EQ(value, nullptr) << c.setting;
        EXPECT_EQ(length, 0u) << c.setting;
    }
    shim.reset();

    shim.set("find_more", 3);
    CK_OBJECT_HANDLE *handles = nullptr;
    CK_ULONG count = 7;
    EXPECT_EQ(device.findPrivateKeys(slot, handles, count), csp::kP11Failed);
    EXPECT_EQ(handles, nullptr);
    EXPECT_EQ(count, 0u);
    CK_OBJECT_HANDLE one = 0;
    EXPECT_EQ(device.findPublicKey(slot, one, "keyS", nullptr, 0, nullptr, 0), csp::kP11Failed);
    shim.reset();
    ASSERT_EQ(device.findPrivateKeys(slot, handles, count), csp::kP11Ok);
    EXPECT_EQ(count, 4u);
    std::free(handles);
}

TEST(CspTrace, LinesLevelsAndData) {
    orvalis::test::TempDir dir;
    const std::string path = dir.file("trace.log").string();
    csp::setTraceTarget(path, csp::kLogInfo);
    EXPECT_EQ(csp::logMessage(csp::kLogDebug, "f", "not written %d", 1), csp::kLogDebug);
    csp::logMessage(csp::kLogInfo | csp::kLogStart | csp::kLogReset, "CPAcquireContext", "start");
    csp::logMessage(csp::kLogInfo, "inner", "indented %s", "text");
    csp::logMessage(csp::kLogInfo | csp::kLogEnd, nullptr, "end");
    const std::uint8_t data[] = {0x0A, 0xFF, 0x10};
    int three = 3, zero = 0, minus = -1;
    csp::logMessageData(csp::kLogInfo, "d", "value: %s (%d bytes)", data, &three);
    csp::logMessageData(csp::kLogInfo, "d", nullptr, data, &zero);
    csp::logMessageData(csp::kLogInfo, "d", "no place", data, &minus);
    csp::logMessageData(csp::kLogInfo, "d", nullptr, nullptr, nullptr);
    csp::setTraceTarget("", 0);
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line.substr(line.find("]: ") + 3));
    ASSERT_EQ(lines.size(), 7u);
    const std::string user = lines[0].substr(0, lines[0].find(": "));
    EXPECT_FALSE(user.empty());
    EXPECT_EQ(lines[0], user + ": [CSP START] CPAcquireContext(): start");
    EXPECT_EQ(lines[1], user + ":   [INFO ] inner(): indented text");
    EXPECT_EQ(lines[2], user + ": [FUNC END  ] end");
    EXPECT_EQ(lines[3], user + ": [INFO ] d(): value: 0A FF 10 (3 bytes)");
    EXPECT_EQ(lines[4], user + ": [INFO ] d(): [len=0]: ''");
    EXPECT_EQ(lines[5], user + ": [INFO ] d(): no place: *pdatalen == -1");
    EXPECT_EQ(lines[6], user + ": [INFO ] d(): [len=0]: pdataLen = <null>");
    EXPECT_STREQ(csp::logLevelName(0x1204), "CSP END  ");
    EXPECT_STREQ(csp::logLevelName(0x300), "LEVEL_768");
    EXPECT_STREQ(csp::logLevelName(0x205), "DEBUG END  ");
    // The file is the user's alone.
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace
