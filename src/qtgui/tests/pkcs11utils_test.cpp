/*
 * Exercises the PKCS#11 helper against real shared modules: a controllable shim, SoftHSM, and a
 * module with the card line's vendor exports. The helper holds one loaded device and one selected
 * slot, so the order of loading, finding a token and operating on it matters, and the loops unload
 * the device between cases. A module's file name decides whether it is handled as the card line's,
 * which is why copies under other names are made. Results come back as small numeric codes, and
 * the message boxes shown on the way are recorded and compared as well.
 */
#include "src/qtgui/pkcs11utils.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "libx509/certificate.h"
#include "registry/registry.h"
#include "src/engine/tests/p11token.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/idprimepkcs11device.h"
#include "src/qtgui/kalvexpkcs11device.h"
#include "src/qtgui/tests/boxrecorder.h"
#include "src/qtgui/tests/cardlinemodule.h"
#include "src/qtgui/tests/tokentesting.h"
#include "testsupport/qt/qttestapp.h"

namespace {

namespace fs = std::filesystem;
using orvalis::test::Shim;
using orvalis::test::TempDir;

class TokenUtilities : public tokentesting::Pkcs11UtilsTest {
protected:
    // A copy of the shim module under another name, with its own controls.
    QString shimCopy(const std::string &name) {
        // An existing copy is reused, so two calls with one name give the same path and the same
        // controls. The name is more than a label: quenzelp11.so selects the card line's device.
        const fs::path path = modules_.file(name);
        if (!fs::exists(path)) fs::copy_file(P11SHIM_MODULE, path);
        return QString::fromStdString(path.string());
    }
    static std::unique_ptr<SignedCertificate> decoded(const orvalis::test::Bytes &der) {
        auto certificate = std::make_unique<SignedCertificate>();
        // readFrom reports success with a value above 0. The check is an EXPECT because the ASSERT
        // macros cannot be used in a function that returns a value.
        EXPECT_GT(certificate->readFrom(der.data(), static_cast<int>(der.size()), 0), 0);
        return certificate;
    }
};

TEST_F(TokenUtilities, ModulesLoadOnceAndAFailedPathIsTriedAgain) {
    Shim shim;
    const QString shimPath = QStringLiteral(P11SHIM_MODULE);
    ASSERT_EQ(utils().loadDevice(shimPath), 0);
    EXPECT_EQ(utils().libraryPath(), shimPath);
    EXPECT_FALSE(utils().isKalvex());
    EXPECT_EQ(utils().loadDevice(shimPath), 0);
    EXPECT_EQ(shim.count("C_Initialize"), 1u);  // the loaded path is not loaded again

    const QString missing = QString::fromStdString(modules_.file("libmissing.so").string());
    // The failed load drops the shim that was in use, so the library path goes empty. Had the
    // missing path been remembered as loaded, the second attempt would return 0; it has to fail
    // with 14 again.
    EXPECT_EQ(utils().loadDevice(missing), 14);
    EXPECT_TRUE(utils().libraryPath().isEmpty());
    EXPECT_EQ(utils().loadDevice(missing), 14);  // not taken as loaded

    // Without a device every operation answers the device error.
    int count = 0;
    // Code 2 means that there is no device at all, unlike 13 in the next test, where a device is
    // loaded but lacks the vendor call.
    EXPECT_EQ(utils().initSlots(count), 2);
    int a = 0, b = 0, c = 0, d = 0;
    bool e = false, f = false, g = false;
    EXPECT_EQ(utils().getPinInfo(a, b, c, d, e), 2);
    EXPECT_EQ(utils().getCardFlags(e, f, g), 2);
    EXPECT_EQ(utils().setRemoteProxy("proxy", 8080, "user", "password"), 2);
    QString time, reader;
    EXPECT_EQ(utils().tokenValidityTime(time, reader), 2);
    // Starts as true so that the false below proves the output is written on the error path too.
    bool found = true;
    EXPECT_EQ(utils().tokenHasCertificate(nullptr, found), 2);
    EXPECT_FALSE(found);

    // Loading finalises every module of the process before it loads.
    ASSERT_EQ(utils().loadDevice(softHsm_), 0);
    EXPECT_EQ(shim.count("C_Finalize"), 1u);
}

TEST_F(TokenUtilities, SlotsAndVendorOperationsOfAnotherVendorsModule) {
    ASSERT_EQ(utils().loadDevice(softHsm_), 0);
    int count = 0;
    ASSERT_EQ(utils().initSlots(count), 0);
    EXPECT_EQ(count, 2);  // the token "orv" and the free slot
    QString label, serial, reader, model, manufacturer;
    ASSERT_EQ(utils().findTokenInSlot(0, label, serial, reader, model, manufacturer), 0);
    EXPECT_EQ(label, "orv");
    EXPECT_EQ(manufacturer, "SoftHSM project");
    // The label works in both directions. Empty on the first call, it was filled with orv; set to
    // a name the slot's token does not have, it makes the same call answer 10.
    label = "inny";
    EXPECT_EQ(utils().findTokenInSlot(0, label, serial, reader, model, manufacturer), 10);
    EXPECT_EQ(utils().findTokenInSlot(5, label, serial, reader, model, manufacturer), 10);

    int a = 0, b = 0, c = 0, d = 0;
    bool e = false, f = false, g = false;
    EXPECT_EQ(utils().getPinInfo(a, b, c, d, e), 13);
    EXPECT_EQ(utils().getCardFlags(e, f, g), 13);
    EXPECT_EQ(utils().setRemoteProxy("proxy", 8080, "user", "password"), 13);
    QString time, sessionReader;
    EXPECT_EQ(utils().tokenValidityTime(time, sessionReader), 10);  // no token has a session
    EXPECT_TRUE(time.isEmpty());

    // The card line's device over a module without its vendor exports.
    Shim shim(shimCopy("quenzelp11.so").toUtf8().constData());
    ASSERT_EQ(utils().loadDevice(shimCopy("quenzelp11.so")), 0);
    // The file name alone makes this the card line's device. Its vendor functions are still
    // missing from the module, so the calls below answer 13 as before.
    EXPECT_TRUE(utils().isKalvex());
    ASSERT_EQ(utils().initSlots(count), 0);
    utils().slotIndex = 0;
    EXPECT_EQ(utils().getPinInfo(a, b, c, d, e), 13);
    EXPECT_EQ(utils().getCardFlags(e, f, g), 13);
}

TEST_F(TokenUtilities, ARepeatedSlotIdIsListedOnceAndOtherwiseTheModulesOrderKept) {
    Shim shim;
    IdPrimePKCS11Device device;
    ASSERT_EQ(device.loadLibrary(P11SHIM_MODULE), E_P11D_OK);
    ASSERT_EQ(device.initSlots(false), E_P11D_OK);
    const std::vector<CK_SLOT_ID> listed = device.slotList;
    ASSERT_EQ(listed.size(), 2u);

    shim.set("slots_reversed", 1);
    ASSERT_EQ(device.initSlots(false), E_P11D_OK);
    EXPECT_EQ(device.slotList, (std::vector<CK_SLOT_ID>{listed[1], listed[0]}));

    shim.set("slots_reversed", 0);
    shim.set("slots_repeated", 1);
    ASSERT_EQ(device.initSlots(false), E_P11D_OK);
    // With a repeated identifier the list is expected in ascending order and without duplicates:
    // identifiers 3 and 7 give 3, 7 and a count of 2. The module's own order, as in the reversed
    // case above, is kept when nothing repeats.
    EXPECT_EQ(device.slotList, (std::vector<CK_SLOT_ID>{std::min(listed[0], listed[1]), std::max(listed[0], listed[1])}));
    EXPECT_EQ(device.slotNum, 2);
}

TEST_F(TokenUtilities, TheCertificateIsLookedForOnTheSelectedToken) {
    ASSERT_EQ(utils().loadDevice(softHsm_), 0);
    const auto onToken = decoded(orvalis::test::token().rsa.der);
    bool found = false;
    ASSERT_EQ(utils().tokenHasCertificate(onToken.get(), found), 0);
    EXPECT_TRUE(found);

    TempDir dir;
    const auto key = orvalis::test::opensslGenKey(dir.path(), "other", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
    const auto elsewhere = decoded(orvalis::test::opensslSelfSigned(dir.path(), "other", key, {}).der);
    // found is still true from the lookup before, so the false shows that it is reset. An absent
    // certificate is an answer and not an error, hence code 0.
    ASSERT_EQ(utils().tokenHasCertificate(elsewhere.get(), found), 0);
    EXPECT_FALSE(found);

    utils().slotIndex = 1;  // the free slot's token is not initialised: no session
    EXPECT_EQ(utils().tokenHasCertificate(onToken.get(), found), 10);
    EXPECT_FALSE(found);
}

TEST_F(TokenUtilities, ModuleListsAreCheckedInOrderWithOneBoxForNoReaderOrCard) {
    const QString noReader = shimCopy("libnoreader.so");
    const QString noCard = shimCopy("libnocard.so");
    const QString noCardEither = shimCopy("libnocard2.so");
    Shim readerless(noReader.toUtf8().constData());
    readerless.set("no_slots", 1);
    Shim cardless(noCard.toUtf8().constData());
    cardless.set("no_tokens", 1);
    Shim cardlessToo(noCardEither.toUtf8().constData());
    cardlessToo.set("no_tokens", 1);
    const QString missing = QString::fromStdString(modules_.file("libmissing.so").string());

    struct Case {
        const char *what;
        QString list;
        int result;
        QStringList boxes;
    };
    // A missing reader or card is reported only after the whole list has been tried without
    // finding a token: no reader followed by SoftHSM gives 0 and no box, and two modules without a
    // card give 10 and one box. A load failure is reported even when a later module succeeds, so
    // that case expects 0 together with a box. Empty entries between semicolons are skipped.
    const Case cases[] = {
        {"a token", softHsm_, 0, {}},
        {"no reader", noReader, 9, {"Nie znaleziono czytnika."}},
        {"no card", noCard, 10, {"Nie znaleziono karty lub tokenu PKCS#11"}},
        {"the first without a reader, then a token", noReader + ";" + softHsm_, 0, {}},
        {"two without a card", noCard + ";" + noCardEither, 10, {"Nie znaleziono karty lub tokenu PKCS#11"}},
        {"a module that does not load, then a token", missing + ";" + softHsm_, 0,
         {"Dla biblioteki: " + missing + " Błąd podczas inicjowania biblioteki PKCS#11."}},
        {"an empty entry", ";" + noReader, 9, {"Nie znaleziono czytnika."}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A loaded path is not loaded again, so a device left from the previous case could change
        // what this one tests.
        utils().unloadDevice();
        BoxRecorder boxes;
        EXPECT_EQ(utils().checkTokens(c.list), c.result);
        EXPECT_EQ(boxes.texts, c.boxes);
        for (QMessageBox::Icon icon : boxes.icons) EXPECT_EQ(icon, QMessageBox::Critical);
    }
}

// The card line's vendor exports over softhsm2's token, under the card
// line's module name, with the PIN list and states the test sets.
struct CardLineModule : tokentesting::CardLineModule {
    explicit CardLineModule(const fs::path &folder) : tokentesting::CardLineModule(folder, "quenzelp11.so") {}
};

TEST_F(TokenUtilities, TheCardLinesPinStateDecidesTheCheck) {
    CardLineModule module(modules_.path());
    const QString notActivated = "PIN użytkownika nie został aktywowany!\nNie można użyć karty, dopóki nie zostanie "
                                 "przeprowadzona aktywacja za pomocą PINu trasportowego.\nW celu aktywacji karty "
                                 "wybierz przycisk \"Aktywuj kartę\" z zakładki \"Karta\".";
    const QString unknown = "Błąd podczas sprawdzania stanu karty. Nieznany status PIN'u użytkownika.";
    const QString prefix = "Dla biblioteki: " + module.name() + " ";
    struct Case {
        const char *what;
        std::vector<std::pair<const char *, unsigned long>> settings;
        int result;
        QStringList boxes;
    };
    // The status call's return value outranks the count it delivers: two tries left with
    // CKR_PIN_EXPIRED is treated as not activated. Zero tries without a blocked state still passes
    // the check. When the PIN list is refused, the built-in list has no vendor status behind it,
    // so the state is unknown and the result 2.
    const Case cases[] = {
        {"tries left", {}, 0, {}},
        {"no tries counted", {{"user_status", 0}}, 0, {}},
        {"blocked", {{"user_status", CKS_KALVEX_PIN_BLOCKED}}, 2, {prefix + "PIN zablokowany."}},
        {"not initialised", {{"user_status", CKS_KALVEX_PIN_NOT_INITIALIZED}}, 2, {prefix + notActivated}},
        {"expired", {{"user_status", 2}, {"status_rv", CKR_PIN_EXPIRED}}, 2, {prefix + notActivated}},
        {"unavailable", {{"user_status", CKS_KALVEX_PIN_STATUS_UNAVAILABLE}}, 2, {prefix + unknown}},
        {"status unreadable", {{"status_rv", CKR_DEVICE_ERROR}}, 2, {prefix + unknown}},
        {"no PIN list: the built-in one", {{"pin_list_rv", CKR_DEVICE_ERROR}}, 2, {prefix + unknown}},
        {"not activated", {{"not_activated", 1}}, 18, {prefix + "Karta nie została aktywowana."}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        utils().unloadDevice();
        // Settings stay in the module from one case to the next. They go back to three tries and
        // no errors first, and only then are the case's own values applied; the other order would
        // overwrite them.
        for (const char *name : {"user_status", "status_rv", "pin_list_rv", "not_activated"})
            module.set(name, std::string(name) == "user_status" ? 3 : 0);
        for (const auto &[name, value] : c.settings) module.set(name, value);
        BoxRecorder boxes;
        EXPECT_EQ(utils().checkTokens(module.name()), c.result);
        EXPECT_EQ(boxes.texts, c.boxes);
        EXPECT_TRUE(utils().isKalvex());
    }
}

TEST_F(TokenUtilities, UnblockingAPinThatIsNotBlockedTellsItsState) {
    CardLineModule module(modules_.path());
    struct Case {
        const char *what;
        unsigned long userStatus;
        int result;
        QStringList boxes;
        QMessageBox::Icon icon;
    };
    // Only the blocked state reaches the module's own unblock function. With three tries left the
    // helper shows the count and returns 0, and for the states in between it returns 11. Zero
    // tries gives 11 with no box at all.
    const Case cases[] = {
        {"three tries left", 3, 0, {QString::fromUtf8("PIN użytkownika nie jest zablokowany.\nLiczba pozostałych prób : 3")},
         QMessageBox::Information},
        {"not initialised", CKS_KALVEX_PIN_NOT_INITIALIZED, 11,
         {QString::fromUtf8("PIN użytkownika nie jest zainicjalizowany.")}, QMessageBox::Critical},
        {"unavailable", CKS_KALVEX_PIN_STATUS_UNAVAILABLE, 11,
         {QString::fromUtf8("Status PIN'u użytkownika jest nieznany.")}, QMessageBox::Critical},
        {"no tries counted", 0, 11, {}, QMessageBox::NoIcon},
        // Blocked: the module's unblock itself answers (not supported here).
        {"blocked", CKS_KALVEX_PIN_BLOCKED, 13, {}, QMessageBox::NoIcon},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        utils().unloadDevice();
        module.set("user_status", c.userStatus);
        ASSERT_EQ(utils().loadDevice(module.name()), 0);
        QString label, serial, reader, model, manufacturer;
        // The unblock call takes no slot, so the token it works on has to be found first. The
        // recorder starts after this, so only boxes from the unblock call are compared.
        ASSERT_EQ(utils().findToken(label, serial, reader, model, manufacturer), 0);
        BoxRecorder boxes;
        EXPECT_EQ(utils().unblockBlockedPin("87654321", "4321"), c.result);
        EXPECT_EQ(boxes.texts, c.boxes);
        // A case without boxes runs this loop zero times, so its NoIcon value is not compared.
        for (QMessageBox::Icon icon : boxes.icons) EXPECT_EQ(icon, c.icon);
    }
    module.set("user_status", 3);
}

TEST_F(TokenUtilities, TheCardLinesPinListPutsTheOfficerLastOrFallsBackToTwoPins) {
    CardLineModule module(modules_.path());
    KalvexPKCS11Device device;
    ASSERT_EQ(device.loadLibrary(module.path.c_str()), E_P11D_OK);
    EXPECT_TRUE(device.vendorBound);
    ASSERT_EQ(device.initSlots(true), E_P11D_OK);
    ASSERT_EQ(device.slotNum, 1);
    const auto label = [](const CK_KALVEX_PIN_INFO &info) {
        // The label is a field of fixed size that need not end in a NUL, so its length is passed
        // and the padding trimmed.
        return QString::fromUtf8(reinterpret_cast<const char *>(info.label), sizeof info.label).trimmed();
    };

    // The module now lists the officer's PIN before the user's. Index 0 must still be the user
    // PIN, since getPinInfo below asks for it by that index.
    module.set("so_first", 1);
    ASSERT_EQ(device.openSession(0, false), E_P11D_OK);
    ASSERT_EQ(device.loadPinLists(), E_P11D_OK);
    const auto &listed = device.pinLists().at(0);
    ASSERT_EQ(listed.infos.size(), 2u);
    EXPECT_FALSE(listed.defaultList);
    EXPECT_EQ(CK_USER_TYPE{listed.infos[0].pinType}, CKU_USER);  // a copy: the record is packed
    EXPECT_EQ(listed.pinIds, (std::vector<CK_ULONG>{1, 2}));
    EXPECT_EQ(CK_USER_TYPE{listed.infos[1].pinType}, CKU_SO);

    // The start values differ from the expected 6, 12, 0, 3 and false, so an output that is not
    // written shows up.
    int minLength = 0, maxLength = 0, state = -1, tries = -1;
    bool soLoginUnblock = true;
    ASSERT_EQ(device.getPinInfo(minLength, maxLength, state, tries, soLoginUnblock, 0), E_P11D_OK);
    EXPECT_EQ(std::make_tuple(minLength, maxLength, state, tries, soLoginUnblock), std::make_tuple(6, 12, 0, 3, false));

    // A module that refuses its list: the two built-in PINs with the token's lengths.
    module.set("pin_list_rv", CKR_DEVICE_ERROR);
    ASSERT_EQ(device.getPinInfo(minLength, maxLength, state, tries, soLoginUnblock, 0), E_P11D_OK);
    // Taken anew, because getPinInfo has replaced the list and the earlier reference must not be
    // relied on.
    const auto &builtIn = device.pinLists().at(0);
    EXPECT_TRUE(builtIn.defaultList);
    ASSERT_EQ(builtIn.infos.size(), 2u);
    EXPECT_EQ(label(builtIn.infos[0]), QString::fromUtf8("PIN użytkownika"));
    EXPECT_EQ(label(builtIn.infos[1]), "PIN aministratora");
    CK_TOKEN_INFO token{};
    ASSERT_EQ(device.getTokenInfo(0, &token), E_P11D_OK);
    // Lengths above 255 are cut to 255, so a token limit of 1000 would give 255 while 4 stays 4.
    EXPECT_EQ(minLength, static_cast<int>(std::min<CK_ULONG>(token.ulMinPinLen, 255)));
    EXPECT_EQ(maxLength, static_cast<int>(std::min<CK_ULONG>(token.ulMaxPinLen, 255)));
    EXPECT_EQ(std::make_pair(state, tries), std::make_pair(1, 0));  // no vendor call: unavailable
    EXPECT_TRUE(soLoginUnblock);  // the user PIN is protected by the other and cannot be unblocked
}

TEST_F(TokenUtilities, TheETokenCacheIsEmptiedWithoutFollowingLinks) {
    const fs::path cache = modules_.file("eToken.cache");
    const fs::path outside = modules_.file("outside");
    // Links are placed both at the top and in a subfolder, since a recursive delete that followed
    // either would reach keep.txt outside.
    fs::create_directories(cache / "sub" / "deeper");
    fs::create_directories(outside);
    std::ofstream(cache / "cached.bin") << "x";
    std::ofstream(cache / "sub" / "deeper" / "file") << "x";
    std::ofstream(outside / "keep.txt") << "keep";
    fs::create_directory_symlink(outside, cache / "folder-link");
    fs::create_symlink(outside / "keep.txt", cache / "file-link");
    fs::create_directory_symlink(outside, cache / "sub" / "inner-link");
    {
        orvalis::platform::RegistryKey key;
        ASSERT_EQ(orvalis::platform::RegistryKey::create(orvalis::platform::RegistryHive::CurrentUser,
                                                         std::string(GuiConfig::kProgramKey) + "\\Settings", key),
                  0);
        ASSERT_EQ(key.setValue("ETokenCacheFolder", orvalis::platform::registryString(cache.string())), 0);
    }
    EXPECT_EQ(Pkcs11Utils::eTokenCacheFolder(), QString::fromStdString(cache.string()));

    // Loading the IDPrime module empties the cache first, also when it fails.
    const QString idPrime = QString::fromStdString(modules_.file("libIDPrimePKCS11.so").string());
    // No such library file exists, so the load answers 14, yet the cache has been emptied by then.
    // The folder itself stays, while the links in it are removed without touching their targets.
    EXPECT_EQ(utils().loadDevice(idPrime), 14);
    EXPECT_TRUE(fs::is_directory(cache));
    EXPECT_TRUE(fs::is_empty(cache));
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
    EXPECT_EQ(fs::directory_iterator(outside)->path().filename(), "keep.txt");

    // A cache that is itself a link is left alone.
    fs::remove(cache);
    // The plain remove above works only because the folder was already empty. If clearing followed
    // this new link, it would delete keep.txt.
    fs::create_directory_symlink(outside, cache);
    utils().clearETokenCache();
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
}

TEST(TokenUtilityTexts, CodesTextsAndModuleNames) {
    EnsureTestApplication();
    struct Text {
        int code;
        const char *text;
    };
    // Codes 4 and 11 share one general message. The text for 10 is shorter than the one
    // checkTokens puts in its box.
    for (const Text &t : {Text{0, ""}, Text{3, "Wprowadzono niepoprawny PIN"}, Text{5, "PIN zablokowany."},
                          Text{9, "Nie znaleziono czytnika."}, Text{10, "Nie znaleziono karty."},
                          Text{4, "Błąd podczas wykonywania operacji na urządzeniu pkcs11."},
                          Text{11, "Błąd podczas wykonywania operacji na urządzeniu pkcs11."},
                          Text{18, "Karta nie została aktywowana."}})
        EXPECT_EQ(Pkcs11Utils::errorText(t.code), QString::fromUtf8(t.text)) << t.code;

    struct Name {
        const char *path;
        bool kalvex;
    };
    // The match ignores case, copes with both kinds of path separator and needs only part of the
    // file name: quenzelp11-x64.so counts although more follows the name.
    for (const Name &n : {Name{"C:\\Windows\\System32\\QUENZELP11.DLL", true}, Name{"/usr/lib/quenzelp11.so", true},
                          Name{"/opt/orvalis/quenzelp11-x64.so", true}, Name{"/usr/lib/libkalvexp11.so", true},
                          Name{"/usr/lib/libsofthsm2.so", false},
                          Name{"/usr/lib/libIDPrimePKCS11.so", false}})
        EXPECT_EQ(Pkcs11Utils::findKalvexModule(n.path), n.kalvex) << n.path;
}

}  // namespace
