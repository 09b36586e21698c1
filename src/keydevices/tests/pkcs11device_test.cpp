// The PKCS#11 device over softhsm2, directly and through the fault-injecting
// shim module; signatures and secrets checked by OpenSSL.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "libasn/asnocstr.h"
#include "libutils/src/memfile.h"
#include "libx509/certificate.h"
#include "libx509/ecparams.h"
#include "libx509/ecpubkey.h"
#include "src/core/reportstream.h"
#include "src/engine/tests/p11token.h"
#include "src/keydevices/pkcs11device.h"
#include "src/keydevices/pkcs11device_template.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

using namespace orvalis::test;

namespace {

Bytes bytesOf(const std::vector<std::uint8_t> &v) { return Bytes(v.begin(), v.end()); }

// The DER ECDSA-Sig-Value of a PKCS#11 signature r || s (each below 128 bytes).
Bytes ecdsaDer(const Bytes &raw) {
    // Builds the two INTEGERs first and puts the SEQUENCE header in front last, when the length is
    // known. The input must be non-empty and of even size, since it is cut in the middle and the
    // first byte of each half is read.
    Bytes body;
    for (std::size_t half = 0; half < 2; ++half) {
        auto begin = raw.begin() + static_cast<std::ptrdiff_t>(half * raw.size() / 2);
        auto end = begin + static_cast<std::ptrdiff_t>(raw.size() / 2);
        while (begin + 1 < end && *begin == 0) ++begin;
        // The loop above drops leading zero bytes, as DER wants the shortest form, but stops at
        // the last byte so that a half made up of zeros still yields one.
        Bytes integer(begin, end);
        // DER integers are signed, so a top bit of 1 would read as negative. A 32-byte half
        // starting with 0xA5 gets a zero in front and becomes 33 bytes, written as 02 21 00 A5 and
        // so on.
        if (integer[0] & 0x80) integer.insert(integer.begin(), 0);
        body.push_back(0x02);
        body.push_back(static_cast<std::uint8_t>(integer.size()));
        body.insert(body.end(), integer.begin(), integer.end());
    }
    // The size is taken while the argument is built, before insert grows the body, so it counts
    // just the two integers. For 32-byte halves that is at most 2 * (2 + 33) = 70 bytes, which
    // fits the one-byte length form used here.
    body.insert(body.begin(), {0x30, static_cast<std::uint8_t>(body.size())});
    return body;
}

// Gives each test a new device whose error reports land in a memory sink the test can read, and a
// shim object for injecting faults and counting module calls. The softhsm2 token comes from
// token().
class Pkcs11DeviceTest : public testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so a machine where the token could not
        // be prepared shows skipped tests with the reason, not failures.
        if (!token().ready) GTEST_SKIP() << token().why;
        device.report = &report;
    }
    // The device on the shim's token, in a read-write session, logged in.
    void openLoggedIn() {
        // The order is fixed: the library must be loaded before slots are listed, the list filled
        // before index 0 means anything, and a session opened before login. A failed ASSERT
        // returns from this helper only; the calling test goes on with the failure recorded.
        ASSERT_EQ(device.initLib(P11SHIM_MODULE), E_P11D_OK);
        ASSERT_EQ(device.initSlots(true), E_P11D_OK);
        ASSERT_GE(device.slotNum, 1);
        ASSERT_EQ(device.openSession(0, false), E_P11D_OK);
        ASSERT_EQ(device.login(reinterpret_cast<const std::uint8_t *>(kPin.data()), kPin.size(), false, false),
                  E_P11D_OK);
    }
    // Searches by label alone, with the other criteria passed as null and zero, and expects
    // exactly one match. On an empty result it returns 0, the invalid handle of PKCS#11, because
    // front() on an empty list is undefined.
    CK_OBJECT_HANDLE privateKey(const char *label) {
        std::list<CK_OBJECT_HANDLE> keys;
        EXPECT_EQ(device.getAllPrivateKeyHandles(keys, label, nullptr, 0, nullptr, 0, nullptr, 0), E_P11D_OK);
        EXPECT_EQ(keys.size(), 1u);
        return keys.empty() ? 0 : keys.front();
    }
    // Returns the text reported since the test began; nothing clears the sink in between. Tests
    // that want to show that a step reports nothing therefore compare the text before and after
    // it. The pointer is taken only when there is something to read.
    std::string reportText() {
        const std::int32_t size = sink.GetSize();
        return size > 0 ? std::string(reinterpret_cast<const char *>(sink.GetPointer(0)), size) : std::string();
    }

    // Declaration order matters: report is built on sink, and members are destroyed in reverse, so
    // device goes first, while the report it points to still exists.
    MemFile sink;
    ReportStream report{&sink};
    Shim shim;
    PKCS11Device device;
};

// The name is what remains after the last slash or backslash, so two paths to a module with the
// same file name give the same name: "E:\dir\mod.dll" and "D:\other\MOD.DLL" both become
// "MOD.DLL". Only ASCII letters change case, which keeps the bytes of "ą" intact.
TEST(Pkcs11DeviceSyncName, FileNameUpperCasedAfterTheLastSeparator) {
    const struct {
        const char *path;
        const char *name;
    } rows[] = {
        {"E:\\dir\\mod.dll", "MOD.DLL"}, {"D:\\other\\MOD.DLL", "MOD.DLL"}, {"/usr/lib/libsofthsm2.so", "LIBSOFTHSM2.SO"},
        {"plain-ą.so", "PLAIN-ą.SO"},   {"C:\\dir\\", ""},                 {"/usr/lib/", ""},
    };
    for (const auto &row : rows) EXPECT_EQ(PKCS11Device::convertPathToSyncName(row.path), row.name) << row.path;
    // Null is accepted and gives the same empty name as a path that ends in a separator.
    EXPECT_EQ(PKCS11Device::convertPathToSyncName(nullptr), "");
}

// Needs neither token nor module, so it is a plain TEST with its own sink and runs even where the
// fixture's tests are skipped.
TEST(Pkcs11AttributeBuffer, ZeroFilledUpToTheLimitReportedPastIt) {
    MemFile sink;
    ReportStream report{&sink};
    PKCS11Device device;
    device.report = &report;
    // Length 0 must still give a non-null pointer, and kMaxAttributeLength itself is still
    // allowed; the first refused length is one more.
    for (const CK_ULONG length : {CK_ULONG{0}, CK_ULONG{1}, CK_ULONG{4097}, kMaxAttributeLength}) {
        P11Buffer buffer = allocateAttributeBuffer(device, "getObjectAttribute", length);
        ASSERT_EQ(buffer.size(), length);
        ASSERT_NE(buffer.data(), nullptr);
        EXPECT_TRUE(std::all_of(buffer.data(), buffer.data() + length, [](std::uint8_t b) { return b == 0; }))
            << length;
    }
    // Checked before the refused call, so the report found further down can only come from that
    // call.
    EXPECT_EQ(sink.GetSize(), 0);
    try {
        allocateAttributeBuffer(device, "getObjectAttribute", kMaxAttributeLength + 1);
        ADD_FAILURE() << "no exception";
    } catch (const P11DeviceException &e) {
        // The failure arrives as an exception, not a return value. Its code -1 is the one
        // p11DeviceCodeText words as "Not enough memory".
        EXPECT_EQ(e.code, -1);
    }
    const std::string text(reinterpret_cast<const char *>(sink.GetPointer(0)), sink.GetSize());
    EXPECT_NE(text.find("getObjectAttribute: std::make_unique<char[]>(tmpObjBuffLen) zwróciła błąd: "),
              std::string::npos)
        << text;
}

// The rows fail at three successive stages: a path that does not exist, a path whose name part is
// empty, and libm, a real library that loads but has no PKCS#11 entry point. Each report names the
// method, the step that failed and the Polish text of the returned code.
TEST_F(Pkcs11DeviceTest, LoadFailuresAreReportedAndLeaveTheDeviceEmpty) {
    const struct {
        const char *path;
        std::int32_t code;
        const char *text;
    } rows[] = {
        {"/nonexistent/libnone.so", E_P11D_LOAD_LIBRARY, "initLib: LoadLibrary zwróciła błąd: Błąd ładowania biblioteki"},
        {"/usr/lib/", E_P11D_LOAD_LIBRARY, "initLib: convertPathToSyncName zwróciła błąd: Błąd ładowania biblioteki"},
        {"libm.so.6", E_P11D_NO_P11_INTERFACE,
         "initLib: GetProcAddress zwróciła błąd: Biblioteka nie zawiera interfejsu PKCS#11"},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(device.initLib(row.path), row.code) << row.path;
        // The same device is used for the next row, so a failed load must leave it ready for
        // another attempt.
        EXPECT_FALSE(device.libLoaded);
    }
    const std::string text = reportText();
    for (const auto &row : rows) EXPECT_NE(text.find(row.text), std::string::npos) << text;
}

TEST_F(Pkcs11DeviceTest, OneLoadAndOneInitializePerPathShared) {
    ASSERT_EQ(device.initLib(P11SHIM_MODULE), E_P11D_OK);
    // Read after the first load and compared by difference, so the test does not depend on how
    // many calls were counted before it.
    const unsigned long initialized = shim.count("C_Initialize");
    PKCS11Device second;
    ASSERT_EQ(second.initLib(P11SHIM_MODULE), E_P11D_OK);
    // The two devices hold the same library record, not equal copies; that is why the second load
    // adds no C_Initialize.
    EXPECT_EQ(second.libInfo.get(), device.libInfo.get());
    EXPECT_EQ(shim.count("C_Initialize"), initialized);
    EXPECT_EQ(second.syncName, "LIBP11SHIM.SO");

    // softhsm2 itself, already initialised through the shim, counts as loaded.
    PKCS11Device direct;
    EXPECT_EQ(direct.initLib(kSoftHsmModule), E_P11D_OK);
    // Sharing goes by module: softhsm2 loaded directly gets a record of its own, although the shim
    // works on top of the same library.
    EXPECT_NE(direct.libInfo.get(), device.libInfo.get());
    EXPECT_EQ(direct.getVendorLastError(), 0u);
    // The vendor code passes unchanged through the device that loaded the shim, while the direct
    // device answered 0.
    shim.set("vendor_error", 0x1234);
    EXPECT_EQ(device.getVendorLastError(), 0x1234u);
}

// Walks initSlots and the two info calls through injected faults on one device. The shim is reset
// between steps because a fault that is set stays in force for later calls.
TEST_F(Pkcs11DeviceTest, SlotListAndTokenInfo) {
    ASSERT_EQ(device.initLib(P11SHIM_MODULE), E_P11D_OK);
    // A slot count that the module itself then calls too small ends as a memory error, and the
    // device can still list its slots afterwards.
    shim.set("slot_count_too_small", 1);
    EXPECT_EQ(device.initSlots(true), E_P11D_NO_MEMORY);
    shim.reset();
    shim.set("no_slots", 1);
    // No slots is a valid answer, not an error: the call succeeds and slotNum is 0, so callers
    // must check the number before they use index 0.
    EXPECT_EQ(device.initSlots(true), E_P11D_OK);
    EXPECT_EQ(device.slotNum, 0);
    shim.reset();
    ASSERT_EQ(device.initSlots(true), E_P11D_OK);
    // softhsm2 lists a free slot beside the token.
    ASSERT_GE(device.slotNum, 1);
    CK_TOKEN_INFO info{};
    EXPECT_EQ(device.getTokenInfo(0, &info), E_P11D_OK);
    // The label in CK_TOKEN_INFO is a fixed field padded with blanks and without a terminating
    // null, so only its first three characters are compared.
    EXPECT_EQ(std::string(reinterpret_cast<char *>(info.label), 3), "orv");
    // Valid indexes run from 0 to slotNum - 1, which makes slotNum the first one refused; -1 is
    // tried further down with getSlotInfo.
    EXPECT_EQ(device.getTokenInfo(device.slotNum, &info), E_P11D_BAD_SLOT_INDEX);
    EXPECT_NE(reportText().find("getTokenInfo: slotIdx < 0 || slotIdx >= slotNum zwróciła błąd: "
                                "Niewłaściwy indeks urządzenia"),
              std::string::npos);
    shim.set("token_info_rv", CKR_TOKEN_NOT_PRESENT);
    // A missing token has a device code of its own instead of the general E_P11D_PKCS, and lastRv
    // keeps the module's return value beside it.
    EXPECT_EQ(device.getTokenInfo(0, &info), E_P11D_TOKEN_NOT_PRESENT);
    EXPECT_EQ(device.lastRv, CKR_TOKEN_NOT_PRESENT);
    CK_SLOT_INFO slot{};
    shim.reset();
    EXPECT_EQ(device.getSlotInfo(0, &slot), E_P11D_OK);
    EXPECT_EQ(device.getSlotInfo(-1, &slot), E_P11D_BAD_SLOT_INDEX);
}

TEST_F(Pkcs11DeviceTest, OnlyAModelStartingWithLunaMarksTheDevice) {
    ASSERT_EQ(device.initLib(P11SHIM_MODULE), E_P11D_OK);
    ASSERT_EQ(device.initSlots(true), E_P11D_OK);
    // The rows separate the conditions: "luna K7" has the wrong case, "HSM Luna" has the word in
    // the wrong place, and the third row has it in the label, which does not count. Only "Luna K7"
    // as the model sets the flag.
    const struct {
        const char *model;
        const char *label;
        bool luna;
    } rows[] = {{"luna K7", "", false}, {"HSM Luna", "", false}, {"SoftHSM v2", "Luna", false}, {"Luna K7", "", true}};
    for (const auto &row : rows) {
        // A new device per row, so a flag set by one row cannot carry over to the next.
        PKCS11Device probe;
        ASSERT_EQ(probe.initLib(P11SHIM_MODULE), E_P11D_OK);
        ASSERT_EQ(probe.initSlots(true), E_P11D_OK);
        // Clears the model and label of the row before; without it a label once set would stay for
        // rows that give none.
        shim.reset();
        shim.text("model", row.model);
        if (*row.label) shim.text("label", row.label);
        CK_TOKEN_INFO info{};
        ASSERT_EQ(probe.getTokenInfo(0, &info), E_P11D_OK);
        EXPECT_EQ(probe.isLuna, row.luna) << row.model << "/" << row.label;
    }
}

TEST_F(Pkcs11DeviceTest, SessionAndLoginStates) {
    CK_OBJECT_HANDLE handle = 0;
    // No library is loaded yet, and the answer is still the missing session: that check comes
    // before the module is used.
    EXPECT_EQ(device.getDataObjectHandle(handle, "x"), E_P11D_NO_SESSION);
    EXPECT_NE(reportText().find("getDataObjectHandle: isSession == -1 zwróciła błąd: Sesja nie była otwarta"),
              std::string::npos);
    EXPECT_EQ(device.closeSession(), E_P11D_NO_SESSION);

    ASSERT_EQ(device.initLib(P11SHIM_MODULE), E_P11D_OK);
    ASSERT_EQ(device.initSlots(true), E_P11D_OK);
    ASSERT_EQ(device.openSession(0, true), E_P11D_OK);
    // isSession is not a boolean: -1 means no session, and 0 is the value after opening index 0. A
    // test for zero would take this open session for none.
    EXPECT_EQ(device.isSession, 0);
    EXPECT_TRUE(device.readOnly);
    // One device holds one session at a time, and asking for a read-write one does not replace the
    // read-only one.
    EXPECT_EQ(device.openSession(0, false), E_P11D_SESSION_EXISTS);
    // A null PIN of length 0 is refused as a bad parameter.
    EXPECT_EQ(device.login(nullptr, 0, false, false), E_P11D_BAD_PARAMETERS);
    const std::string wrong = "0000";
    EXPECT_EQ(device.login(reinterpret_cast<const std::uint8_t *>(wrong.data()), wrong.size(), false, false),
              E_P11D_PKCS);
    // The device code only says that the PKCS#11 call failed; lastRv tells a wrong PIN from other
    // causes, so callers need both.
    EXPECT_EQ(device.lastRv, CKR_PIN_INCORRECT);
    EXPECT_NE(reportText().find("login: C_Login PIN zwróciła błąd: Błąd biblioteki PKCS#11: "), std::string::npos);
    // A failed login leaves the state logged out and the session open, so the right PIN works next
    // without reopening.
    EXPECT_EQ(device.loggedIn, 0u);
    EXPECT_EQ(device.login(reinterpret_cast<const std::uint8_t *>(kPin.data()), kPin.size(), false, false), E_P11D_OK);
    EXPECT_EQ(device.loggedIn, 1u);
    // A second login answered CKR_USER_ALREADY_LOGGED_IN still succeeds.
    EXPECT_EQ(device.login(reinterpret_cast<const std::uint8_t *>(kPin.data()), kPin.size(), false, false), E_P11D_OK);
    EXPECT_EQ(device.logout(), E_P11D_OK);
    EXPECT_EQ(device.loggedIn, 0u);
    EXPECT_EQ(device.closeSession(), E_P11D_OK);
    EXPECT_EQ(device.isSession, -1);

    int major = 0, minor = 0, libMajor = 0, libMinor = 0;
    std::string manufacturer, description;
    // Works after the session is closed, as it describes the library and not a token.
    device.getLibraryInfo(major, minor, manufacturer, description, libMajor, libMinor);
    EXPECT_EQ(major, 2);
    EXPECT_EQ(manufacturer, "SoftHSM");
    EXPECT_FALSE(description.empty());
    // PKCS#11 pads these strings with blanks to a fixed width. The exact match on "SoftHSM" and
    // this check show that the padding is removed.
    EXPECT_NE(description.back(), ' ');
}

TEST_F(Pkcs11DeviceTest, FindsCertificatesKeysAndDataObjects) {
    openLoggedIn();
    std::list<CK_OBJECT_HANDLE> certs;
    // With no criteria given, the list search matches both certificates of the token. The single
    // lookup getKeyCertHandle treats the same empty criteria as not found, as shown below.
    EXPECT_EQ(device.getAllKeyCertHandles(certs, nullptr, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0), E_P11D_OK);
    EXPECT_EQ(certs.size(), 2u);
    SignedCertificate cert;
    EXPECT_EQ(device.getCertificate({0x02}, cert), E_P11D_OK);
    std::vector<std::uint8_t> der;
    cert.encode(der);
    // The certificate is parsed and encoded again, and must come out byte for byte as it was
    // generated.
    EXPECT_EQ(bytesOf(der), token().ec.der);
    EXPECT_EQ(device.getCertificate({0x09}, cert), E_P11D_OBJECT_NOT_FOUND);

    CK_OBJECT_HANDLE handle = 0;
    EXPECT_EQ(device.getKeyCertHandle(handle, nullptr, nullptr, 0, nullptr, 0, nullptr, 0), E_P11D_OBJECT_NOT_FOUND);
    EXPECT_NE(reportText().find("getKeyCertHandle: label == NULL && ( id == NULL || idLen == 0 ) && ( issuer == "
                                "NULL || issuerLen == 0 ) && ( serialNumber == NULL || serNumLen == 0 ) zwróciła "
                                "błąd: Obiekt nie znaleziony"),
              std::string::npos);
    EXPECT_EQ(device.getKeyCertHandle(handle, "rsa", nullptr, 0, nullptr, 0, nullptr, 0), E_P11D_OK);

    std::list<CK_OBJECT_HANDLE> keys;
    EXPECT_EQ(device.getAllPrivateKeyHandles(keys, nullptr, nullptr, 0, nullptr, 0, nullptr, 0), E_P11D_OK);
    EXPECT_EQ(keys.size(), 3u);
    const std::uint8_t ecId = 0x02, rsaId = 0x01;
    EXPECT_EQ(device.getECPrivateKeyHandle(handle, nullptr, &ecId, 1, nullptr, 0, nullptr, 0), E_P11D_OK);
    // A private key with id 0x01 exists, but it is RSA, so the search must filter by key type as
    // well as by id.
    EXPECT_EQ(device.getECPrivateKeyHandle(handle, nullptr, &rsaId, 1, nullptr, 0, nullptr, 0),
              E_P11D_OBJECT_NOT_FOUND);

    // Data objects: none, one, two of a label; a value above the first read size.
    const std::string label = "OVSftCfg-test";
    EXPECT_EQ(device.getDataObjectHandle(handle, label.c_str()), E_P11D_OBJECT_NOT_FOUND);
    // The later comparison starts from this text, so a report written while the objects are
    // created, found or read would show up there.
    const std::string before = reportText();
    Bytes big(10000);
    // The product is cut to a byte, so 37 * 7 = 259 is stored as 3. The values change from byte to
    // byte, so a blank or shifted stretch in the value read back is likely to show.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7);
    CK_OBJECT_HANDLE first = 0, second = 0;
    ASSERT_EQ(device.createDataObject(first, label.c_str(), true, true, "orvalis", big.data(), big.size()), E_P11D_OK);
    EXPECT_EQ(device.getDataObjectHandle(handle, label.c_str()), E_P11D_OK);
    EXPECT_EQ(handle, first);
    EXPECT_EQ(bytesOf(device.getObjectAttribute(first, CKA_VALUE)), big);
    ASSERT_EQ(device.createDataObject(second, label.c_str(), true, false, nullptr, nullptr, 0), E_P11D_OK);
    // A lookup by label has to be unique; with two matches it fails instead of picking one.
    EXPECT_EQ(device.getDataObjectHandle(handle, label.c_str()), E_P11D_TOO_MANY_OBJECTS);
    EXPECT_EQ(reportText(), before);  // neither outcome is reported
    EXPECT_EQ(device.deleteObject(first), E_P11D_OK);
    EXPECT_EQ(device.deleteObject(second), E_P11D_OK);
    // The handle is dead after the first delete, so the module refuses it and the general PKCS#11
    // code comes back.
    EXPECT_EQ(device.deleteObject(second), E_P11D_PKCS);
}

TEST_F(Pkcs11DeviceTest, AttributeReads) {
    openLoggedIn();
    const CK_OBJECT_HANDLE key = privateKey("rsa");
    const auto keyType = device.getObjectAttribute(key, CKA_KEY_TYPE);
    EXPECT_EQ(keyType.size(), sizeof(CK_KEY_TYPE));
    // The value comes back as raw bytes in the module's own layout: one byte for a CK_BBOOL, and
    // the native size of CK_KEY_TYPE for the key type above.
    EXPECT_EQ(device.getObjectAttribute(key, CKA_SIGN), std::vector<std::uint8_t>{CK_TRUE});

    // Each row names a shim fault, the attribute it strikes and the code the exception must carry.
    // An empty value counts as not found, an unavailable one as a PKCS#11 failure, and a huge
    // length is stopped by the limit of allocateAttributeBuffer.
    const struct {
        const char *fault;
        CK_ATTRIBUTE_TYPE type;
        std::int32_t code;
    } rows[] = {{"attr_empty", CKA_LABEL, E_P11D_ATTRIBUTE_NOT_FOUND},
                {"attr_unavailable", CKA_LABEL, E_P11D_PKCS},
                {"attr_unavailable", CKA_SIGN, E_P11D_PKCS},
                {"attr_huge", CKA_LABEL, E_P11D_NO_MEMORY}};
    for (const auto &row : rows) {
        shim.reset();
        // The shim takes the attribute type plus one, so the fault for CKA_LABEL, which is 3, is
        // set with 4.
        shim.set(row.fault, row.type + 1);
        try {
            device.getObjectAttribute(key, row.type);
            ADD_FAILURE() << row.fault;
        } catch (const P11DeviceException &e) {
            EXPECT_EQ(e.code, row.code) << row.fault;
        }
    }
    shim.reset();
    EXPECT_NE(reportText().find("getObjectAttribute: std::make_unique<char[]>(tmpObjBuffLen) zwróciła błąd: "),
              std::string::npos);
    // An attribute the module does not know comes back unavailable.
    std::uint8_t id[8] = {};
    // One entry with room for 8 bytes and one the module cannot fill. The call still succeeds: the
    // id comes back with its real length of 1, and the other entry with length 0, so callers must
    // look at each length.
    CK_ATTRIBUTE tab[2] = {{CKA_ID, id, sizeof id}, {CKA_KALVEX, nullptr, 0}};
    EXPECT_EQ(device.getObjectAttributeTab(key, tab, 2), E_P11D_OK);
    EXPECT_EQ(tab[0].ulValueLen, 1u);
    EXPECT_EQ(tab[1].ulValueLen, 0u);
    EXPECT_EQ(device.getObjectAttributeTab(key, nullptr, 0), E_P11D_BAD_PARAMETERS);

    std::list<CK_OBJECT_HANDLE> publicKeys;
    EXPECT_EQ(device.getAllPublicKeyHandles(publicKeys, "rsa", nullptr, 0, nullptr, 0), E_P11D_OK);
    ASSERT_EQ(publicKeys.size(), 1u);
    std::uint8_t modulus[512], exponent[8];
    // The lengths go in as buffer sizes and come back as the bytes written: 512 becomes 256 for a
    // 2048-bit modulus, and 8 becomes 3 for the exponent 65537, stored with the high byte first.
    CK_ULONG modulusLength = sizeof modulus, exponentLength = sizeof exponent;
    EXPECT_EQ(device.getRSAPublicKey(publicKeys.front(), modulus, modulusLength, exponent, exponentLength), E_P11D_OK);
    EXPECT_EQ(modulusLength, 256u);
    EXPECT_EQ(Bytes(exponent, exponent + exponentLength), (Bytes{0x01, 0x00, 0x01}));
}

// Results are not compared with stored values but handed to OpenSSL, which verifies the signatures
// and makes the ciphertext and the expected shared secret. The device and its check thus share no
// code.
TEST_F(Pkcs11DeviceTest, SignaturesDecryptionAndSecretsAgreeWithOpenssl) {
    openLoggedIn();
    Bytes digestInfo = fromHex("3031300d060960864801650304020105000420");
    // The 19-byte prefix plus 32 filler bytes makes 51 bytes. signRSA is given this whole
    // structure, and pkeyutl, run without a digest option, compares it with what the signature
    // contains.
    digestInfo.resize(digestInfo.size() + 32, 0x5A);
    std::uint8_t signature[512];
    CK_ULONG length = sizeof signature;
    ASSERT_EQ(device.signRSA(privateKey("rsa"), digestInfo.data(), digestInfo.size(), signature, length, nullptr, 0),
              E_P11D_OK);
    TempDir work;
    writeFile(work.file("sig"), Bytes(signature, signature + length));
    writeFile(work.file("in"), digestInfo);
    EXPECT_TRUE(runCommand({"openssl", "pkeyutl", "-verify", "-inkey", token().rsa.certPem.string(), "-certin", "-in",
                            work.file("in").string(), "-sigfile", work.file("sig").string()})
                    .ok());

    const Bytes digest(32, 0xA5);
    // The RSA call replaced length with the size of its signature, so the full buffer size has to
    // be set again.
    length = sizeof signature;
    ASSERT_EQ(device.signECDSA(privateKey("ec"), digest.data(), digest.size(), signature, length, nullptr, 0), E_P11D_OK);
    // PKCS#11 returns r and s side by side, 32 bytes each for P-256. OpenSSL expects the DER form,
    // hence ecdsaDer before the file is written.
    ASSERT_EQ(length, 64u);
    writeFile(work.file("ecsig"), ecdsaDer(Bytes(signature, signature + length)));
    writeFile(work.file("digest"), digest);
    EXPECT_TRUE(runCommand({"openssl", "pkeyutl", "-verify", "-inkey", token().ec.certPem.string(), "-certin", "-in",
                            work.file("digest").string(), "-sigfile", work.file("ecsig").string()})
                    .ok());

    // RSA decryption of OpenSSL's PKCS#1 v1.5 encryption.
    const Bytes secret = fromHex("00112233445566778899aabbccddeeff");
    writeFile(work.file("plain"), secret);
    runChecked({"openssl", "pkeyutl", "-encrypt", "-certin", "-inkey", token().rsa.certPem.string(), "-in",
                work.file("plain").string(), "-out", work.file("enc").string()});
    const Bytes encrypted = readFileBytes(work.file("enc"));
    std::uint8_t plain[512];
    CK_ULONG plainLength = sizeof plain;
    ASSERT_EQ(device.decryptRSA(privateKey("rsa"), encrypted.data(), encrypted.size(), plain, plainLength), E_P11D_OK);
    // The 16 secret bytes come back alone: the PKCS#1 padding is gone and plainLength holds the
    // length of the message.
    EXPECT_EQ(Bytes(plain, plain + plainLength), secret);

    // ECDH with a peer key: the x coordinate OpenSSL derives.
    const auto peerKey = opensslGenKey(work.path(), "peer", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
    // OpenSSL combines the peer's private key with the token's public key, and the device does the
    // reverse below. Both sides must arrive at the same secret.
    runChecked({"openssl", "pkeyutl", "-derive", "-inkey", peerKey.string(), "-peerkey",
                token().dir.file("ecdh.pub.der").string(), "-peerform", "DER", "-out", work.file("shared").string()});
    const Bytes expected = readFileBytes(work.file("shared"));
    const Bytes spki = opensslPublicKeyInfo(peerKey);
    // The key info ends with the uncompressed point: one format byte and two 32-byte coordinates,
    // 65 bytes in all.
    const Bytes point(spki.end() - 65, spki.end());
    std::uint8_t derived[32];
    const std::uint8_t ecId = 0x03;
    // deriveKey finds the private key by its id 0x03, while generateDHSecret below takes a handle.
    // Both must give the secret OpenSSL derived.
    ASSERT_EQ(device.deriveKey(derived, 32, point.data(), point.size(), &ecId, 1), E_P11D_OK) << reportText();
    EXPECT_EQ(Bytes(derived, derived + 32), expected);
    std::uint8_t dh[32];
    CK_ULONG dhLength = 0;
    ASSERT_EQ(device.generateDHSecret(point.data(), point.size(), privateKey("ecdh"), dh, dhLength), E_P11D_OK);
    // dhLength went in as 0 and comes back as 32, so unlike the length of the sign calls it does
    // not tell the method how large the buffer is; the caller must provide the room.
    EXPECT_EQ(dhLength, 32u);
    EXPECT_EQ(Bytes(dh, dh + 32), expected);
    const std::string before = reportText();
    // A secret shorter than asked: 1, not reported.
    shim.set("attr_short", CKA_VALUE + 1);
    EXPECT_EQ(device.deriveKey(derived, 32, point.data(), point.size(), &ecId, 1), E_P11D_PKCS);
    EXPECT_EQ(device.generateDHSecret(point.data(), point.size(), privateKey("ecdh"), dh, dhLength), E_P11D_PKCS);
    EXPECT_EQ(reportText(), before);
    shim.reset();

    std::uint8_t random[64] = {};
    EXPECT_EQ(device.generateRandom(random, sizeof random), E_P11D_OK);
    // A buffer left untouched would still be zero. For 64 random bytes to be zero by chance has
    // odds of 1 in 2^512.
    EXPECT_NE(Bytes(random, random + 64), Bytes(64, 0));

    // The EC public key of the certificate's curve, from the public-key object.
    std::list<CK_OBJECT_HANDLE> publicKeys;
    ASSERT_EQ(device.getAllPublicKeyHandles(publicKeys, "ec", nullptr, 0, nullptr, 0), E_P11D_OK);
    ASSERT_EQ(publicKeys.size(), 1u);
    // getECPublicKey gets the curve from its caller. The object identifier set here is that of
    // P-256, whose field elements take the 32 bytes checked below.
    ECDomainParameters curve(0x30);
    curve.namedCurve.set("1.2.840.10045.3.1.7");
    curve.setChosen(&curve.namedCurve);
    ECPublicKey key;
    EXPECT_EQ(device.getECPublicKey(publicKeys.front(), &curve, key), E_P11D_OK);
    EXPECT_EQ(key.getFieldBytes(), 32);
}

TEST_F(Pkcs11DeviceTest, FailedContextLoginEndsTheOperationAndTheCloseReportsIt) {
    openLoggedIn();
    const Bytes digest(32, 1);
    std::uint8_t signature[128];
    CK_ULONG length = sizeof signature;
    shim.set("context_login_rv", CKR_PIN_INCORRECT);
    const unsigned long signs = shim.count("C_Sign");
    // A PIN passed to signECDSA asks for a login of type CKU_CONTEXT_SPECIFIC for this one
    // signature; the calls that pass null and 0 do without it.
    const std::uint8_t pin[] = {'9', '9'};
    EXPECT_EQ(device.signECDSA(privateKey("ec"), digest.data(), digest.size(), signature, length, pin, 2), E_P11D_PKCS);
    // C_Sign is still called once after the failed login, because a signing operation that was
    // started stays active until it is ended and would block the next one. Its own result must not
    // replace the login failure, which lastRv keeps.
    EXPECT_EQ(shim.count("C_Sign"), signs + 1);
    EXPECT_EQ(device.lastRv, CKR_PIN_INCORRECT);
    EXPECT_NE(reportText().find("signECDSA: C_Login for CKU_CONTEXT_SPECIFIC zwróciła błąd: "), std::string::npos);
    // The session is closed, but the earlier failure is the answer.
    EXPECT_EQ(device.closeSession(), E_P11D_PKCS);
    EXPECT_EQ(device.lastRv, CKR_PIN_INCORRECT);
    // The state is cleared even though closeSession returned an error, so callers must not take
    // that error to mean the session is still open.
    EXPECT_EQ(device.isSession, -1);
    EXPECT_EQ(device.loggedIn, 0u);
}

// A clone takes over the loaded library and the slot list but neither the session nor the login of
// its source, which stays open here.
TEST_F(Pkcs11DeviceTest, CloneSharesTheModuleWithoutASession) {
    openLoggedIn();
    PKCS11Device copy;
    EXPECT_EQ(copy.cloneFrom(device), E_P11D_OK);
    EXPECT_TRUE(copy.isCopy);
    EXPECT_EQ(copy.libInfo.get(), device.libInfo.get());
    EXPECT_EQ(copy.slotList, device.slotList);
    EXPECT_EQ(copy.isSession, -1);
    // The target must be unused: a device that is already a clone, or has loaded a library itself,
    // refuses and keeps what it has.
    EXPECT_EQ(copy.cloneFrom(device), E_P11D_ALREADY_INITIALISED);
    PKCS11Device loaded;
    ASSERT_EQ(loaded.initLib(P11SHIM_MODULE), E_P11D_OK);
    EXPECT_EQ(loaded.cloneFrom(device), E_P11D_ALREADY_INITIALISED);
    // The clone opens a session without initLib or initSlots, as both results came with the copy.
    ASSERT_EQ(copy.openSession(0, true), E_P11D_OK);
    EXPECT_EQ(copy.closeSession(), E_P11D_OK);
}

TEST_F(Pkcs11DeviceTest, UnloadFinalizesOnceAndTheNextLoadInitializesAgain) {
    ASSERT_EQ(device.initLib(P11SHIM_MODULE), E_P11D_OK);
    device.initLibMap(nullptr, false);
    // Both counters serve as starting points: the unload must add exactly one C_Finalize, and the
    // load after it exactly one C_Initialize.
    const unsigned long finalized = shim.count("C_Finalize"), initialized = shim.count("C_Initialize");
    PKCS11Device::unloadAllLibraries();
    EXPECT_EQ(shim.count("C_Finalize"), finalized + 1);
    ASSERT_EQ(device.initLibMap(P11SHIM_MODULE, true), E_P11D_OK);
    EXPECT_EQ(shim.count("C_Initialize"), initialized + 1);
    // The flag follows the second argument of initLibMap, passed as true here.
    EXPECT_TRUE(device.syncByLib);
    // Set before the unload, but it takes effect at the next load, which is the next time the
    // module is initialized.
    shim.set("initialize_rv", CKR_GENERAL_ERROR);
    PKCS11Device::unloadAllLibraries();
    // Drops the device's own hold on the library record, so that the initLib below starts from a
    // device without one.
    device.libInfo.reset();
    EXPECT_EQ(device.initLib(P11SHIM_MODULE), E_P11D_PKCS);
    EXPECT_EQ(device.lastRv, CKR_GENERAL_ERROR);
    EXPECT_NE(reportText().find("initLib: C_Initialize zwróciła błąd: Błąd biblioteki PKCS#11"), std::string::npos);
    shim.reset();
    // A failed C_Initialize must leave nothing behind that counts as loaded: once the fault is
    // cleared, the same path loads on the same device.
    EXPECT_EQ(device.initLib(P11SHIM_MODULE), E_P11D_OK);
}

}  // namespace
