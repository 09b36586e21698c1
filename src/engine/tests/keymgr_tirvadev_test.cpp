// The Tirva device's set-up over the simulator library: loading and
// compatibility, the choice of device and QVX card, and the certificates
// read from them.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <cstdlib>
#include <string>

#include "libx509/certificate.h"
#include "src/base/api/orvapi.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/cfgmgr.h"
#include "src/stores/dbconfig.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/issued_cert_oracle.h"
#include "testsupport/tempdir.h"

using namespace orvalis::test;

namespace {

// The simulator's controls, from the copy the key manager bound.
struct Simulator {
    // Opening a library that is already loaded gives the same copy and only raises its reference
    // count. The controls set here therefore act on the very state that the key manager's calls
    // read, as long as both open TRVSIM_LIBRARY.
    Simulator() : handle(dlopen(TRVSIM_LIBRARY, RTLD_NOW | RTLD_LOCAL)) {
        set = reinterpret_cast<void (*)(const char *, std::int32_t)>(dlsym(handle, "trvsimSet"));
        setData = reinterpret_cast<void (*)(const char *, const std::uint8_t *, std::int32_t)>(
            dlsym(handle, "trvsimSetData"));
        reset = reinterpret_cast<void (*)()>(dlsym(handle, "trvsimReset"));
        // The settings live in the library, not in this object, so values left by an earlier user
        // would otherwise carry over into the new test.
        reset();
    }
    ~Simulator() {
        // The reset comes before dlclose because the function pointer leads into the library,
        // which may be unmapped once its last reference is gone.
        reset();
        dlclose(handle);
    }
    void *handle;
    void (*set)(const char *, std::int32_t);
    void (*setData)(const char *, const std::uint8_t *, std::int32_t);
    void (*reset)();
};

// A root and an intermediate CA certificate, an end-entity one, and the device's answer format.
struct Certificates {
    TempDir dir;
    OpensslCert root, intermediate, user;
    Certificates() {
        root = opensslSelfSigned(dir.path(), "root", opensslGenKey(dir.path(), "root", {"EC", "-pkeyopt",
                                                                                          "ec_paramgen_curve:P-256"}),
                                 {});
        // This one is a CA by its extension but is issued by the root, so it is not self-signed.
        // It lets a test tell the two conditions apart; the user certificate fails both.
        intermediate = opensslIssued(dir.path(), "inter",
                                     opensslGenKey(dir.path(), "inter", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"}),
                                     "Inter", "7", root, "basicConstraints = critical,CA:TRUE");
        user = opensslIssued(dir.path(), "user",
                             opensslGenKey(dir.path(), "user", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"}), "User",
                             "8", root, "keyUsage = digitalSignature");
    }
};

// Made on first use and then shared by the tests of the process, since each certificate needs runs
// of openssl. Tests should only read it: the reference is not const, and a change would reach the
// tests that follow.
Certificates &certificates() {
    static Certificates made;
    return made;
}

// Each certificate after a 2-byte field, as TvGetCACert answers.
Bytes caAnswer(const std::vector<const Bytes *> &ders) {
    Bytes out;
    for (const Bytes *der : ders) {
        // The length goes high byte first: a certificate of 300 bytes (0x012C) is preceded by
        // 0x01, 0x2C. A size above 65535 would lose its upper bits in the two casts.
        out.push_back(static_cast<std::uint8_t>(der->size() >> 8));
        out.push_back(static_cast<std::uint8_t>(der->size()));
        out.insert(out.end(), der->begin(), der->end());
    }
    return out;
}

std::string reportOf(ORVctx &context) {
    // The size is tested first, so an empty report gives an empty string without asking the buffer
    // for a pointer.
    const std::int32_t size = context.reportBuffer.GetSize();
    return size > 0 ? std::string(reinterpret_cast<const char *>(context.reportBuffer.GetPointer(0)), size)
                    : std::string();
}

class TirvaDeviceTest : public testing::Test {
protected:
    void SetUp() override {
        ctx.cfgManager.setContext(&ctx);
        auto profile = createProfile(ORVPROFILE_TIRVA23);
        // The library path must be in the profile before initDevice runs, because that call loads
        // the library the profile names. A failed ASSERT in SetUp keeps the test body from running
        // on a half-built context.
        profile->setAttr(ORVPROFILE_ATTR_TRV_LIB_PATH, std::string(TRVSIM_LIBRARY));
        ASSERT_EQ(ctx.cfgManager.setProfile(std::move(profile)), 0);
        ASSERT_EQ(ctx.keyManager.bind(&ctx), EKM_OK);
        ASSERT_EQ(ctx.keyManager.initDevice(), EKM_OK);
    }
    KeyManager &keys() { return ctx.keyManager; }

    // Declared before ctx, so it is built first and destroyed last: the simulator is reset and its
    // handle closed only after the key manager has gone.
    Simulator sim;
    ORVctx ctx;
};

// Does without the fixture, whose SetUp would already have bound the working library. Each row
// builds its own context, so a failed load leaves nothing behind for the next one.
TEST(TirvaDeviceSetUp, MissingLibraryOrFunctionThenBoundWithItsCompatibility) {
    const struct {
        const char *path;
        std::int32_t type;
        int result;
    } rows[] = {{"/nonexistent/trv.so", 1, 29}, {TRVSIM_SHORT_LIBRARY, 1, 30}, {TRVSIM_LIBRARY, 0, EKM_OK}};
    Simulator sim;
    // The control's name carries the version in decimal: 132096 is 0x20400. The answer 7 is an
    // arbitrary mark that can be recognised afterwards in the member and in the report.
    sim.set("compatible.132096", 7);
    for (const auto &row : rows) {
        ORVctx context;
        context.cfgManager.setContext(&context);
        auto profile = createProfile(ORVPROFILE_TIRVA23);
        profile->setAttr(ORVPROFILE_ATTR_TRV_LIB_PATH, std::string(row.path));
        profile->setAttr(ORVPROFILE_ATTR_T23_TYPE, &row.type, sizeof row.type);
        ASSERT_EQ(context.cfgManager.setProfile(std::move(profile)), 0);
        ASSERT_EQ(context.keyManager.bind(&context), EKM_OK);
        EXPECT_EQ(context.keyManager.initDevice(), row.result) << row.path;
        if (row.result != EKM_OK) continue;
        // Type 0 asks for version 0x20400; the answer is kept and reported.
        EXPECT_EQ(context.keyManager.tirvaCompatible, 7);
        EXPECT_NE(reportOf(context).find("KeyManager::tvIsCompatible: TvIsCompatible: 7"), std::string::npos);
    }
}

// A Tirva profile through the API: set-up answers 3, authentication finds the
// card and its certificates, or maps the card answers.
TEST_F(TirvaDeviceTest, InitAndAuthenticationThroughTheApi) {
    TempDir registry;
    ::setenv("ORVALIS_REGISTRY_ROOT", registry.path().c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", registry.path().c_str(), 1);
    Certificates &c = certificates();
    const struct {
        const char *name;
        std::int32_t devices, cardType;
        int result;
    } rows[] = {
        {"one card", 1, 2, ORV_OK},
        {"two cards, any may serve", 2, 3, EORV_TOO_MANY_QVXS},
        {"no card", 1, 1, EORV_QVX_NOT_FOUND},
    };
    for (const auto &row : rows) {
        // Clears the devices, card type and certificates of the row before, which is why all of
        // them are set again below.
        sim.reset();
        sim.set("devices", row.devices);
        sim.set("card_type", row.cardType);
        // Selectors 2 and 1 both answer with the same certificate, so the expected user
        // certificate does not depend on which of them the engine reads.
        sim.setData("cert.2", c.user.der.data(), static_cast<std::int32_t>(c.user.der.size()));
        sim.setData("cert.1", c.user.der.data(), static_cast<std::int32_t>(c.user.der.size()));
        const Bytes authorities = caAnswer({&c.root.der});
        sim.setData("cacert", authorities.data(), static_cast<std::int32_t>(authorities.size()));
        auto profile = createProfile(ORVPROFILE_TIRVA23);
        profile->setAttr(ORVPROFILE_ATTR_TRV_LIB_PATH, std::string(TRVSIM_LIBRARY));
        profile->dbConfig->setParam("dbtype", "w pamieci");
        profile->dbConfig->setParam("dbname", "tirva");
        ORVctx *context = nullptr;
        // release() gives up the test's ownership of the profile, so nothing here deletes it after
        // the call. ORV_OK_NEED_TIRVA is the expected answer at this stage, not an error;
        // authentication is a separate call.
        ASSERT_EQ(orvInitEx(&context, profile.release()), ORV_OK_NEED_TIRVA) << row.name;
        // An EXPECT, not an ASSERT, so that a wrong answer still reaches orvDeinit and the context
        // is released.
        EXPECT_EQ(orvAuthenticateEx(context, 0), row.result) << row.name;
        if (row.result == ORV_OK) {
            std::uint8_t *der = nullptr;
            int length = 0;
            ASSERT_EQ(orvGetUserCrt(context, 0, &der, &length), ORV_OK);
            EXPECT_EQ(Bytes(der, der + length), c.user.der);
            // The buffer was handed out by orvGetUserCrt and goes back through the API with its
            // length, after the comparison has copied its bytes.
            orvDeleteBuffer(der, length);
            EXPECT_EQ(context->keyManager.tirvaCaCerts.GetCount(), 1);
        }
        EXPECT_EQ(orvDeinit(context), ORV_OK);
    }
    ::unsetenv("ORVALIS_REGISTRY_ROOT");
}

// SetUp has already loaded the library. Each row only replaces the profile and the simulator's
// settings, so the card is chosen from the profile that is current when getTirvaQVXStatus is
// called.
TEST_F(TirvaDeviceTest, DeviceAndCardOfTheProfile) {
    const struct {
        std::int32_t devices, cardType;
        const char *cardId;  // null: any card
        int result;
        // The last character of the card's and the device's identifier, as a digit character. Rows
        // that fail hold a plain 0 here, which is not compared.
        char deviceDigit;
    } rows[] = {
        {1, 2, nullptr, EKM_OK, '0'},           {2, 3, nullptr, 43, 0},        {2, 4, "TRVSIM-QVX-CARD1", EKM_OK, '1'},
        {1, 2, "TRVSIM-QVX-CARD9", 23, 0},      {1, 1, nullptr, 23, 0},
    };
    for (const auto &row : rows) {
        sim.reset();
        sim.set("devices", row.devices);
        sim.set("card_type", row.cardType);
        auto profile = createProfile(ORVPROFILE_TIRVA23);
        profile->setAttr(ORVPROFILE_ATTR_TRV_LIB_PATH, std::string(TRVSIM_LIBRARY));
        // The identifier is passed as exactly 16 characters without a terminator:
        // "TRVSIM-QVX-CARD" is 15 and the digit is the last.
        if (row.cardId) profile->setAttr(ORVPROFILE_ATTR_T23_CARD_ID, row.cardId, 16);
        ASSERT_EQ(ctx.cfgManager.setProfile(std::move(profile)), 0);
        std::uint8_t card[97], device[332];
        // Filled with a value other than zero, so that zeros found after the call must have been
        // written by it.
        std::memset(card, 0xee, sizeof card);
        std::memset(device, 0xee, sizeof device);
        EXPECT_EQ(keys().getTirvaQVXStatus(card, device), row.result) << row.devices << row.cardType;
        if (row.result == EKM_OK) {
            // The identifier starts at offset 24 in the device data and at offset 16 in the card
            // data, so its 16th character is at 39 and 31. Equal digits show that the card and the
            // device belong together.
            EXPECT_EQ(device[24 + 15], row.deviceDigit);
            EXPECT_EQ(std::memcmp(card + 16, "TRVSIM-QVX-CARD", 15), 0);
            EXPECT_EQ(card[16 + 15], row.deviceDigit);
        }
        if (row.result == 43) {
            // With result 43 both buffers are cleared over their whole length, 97 and 332 bytes,
            // so no data of a card that was not chosen remains in them.
            EXPECT_EQ(std::count(card, card + sizeof card, 0), 97);
            EXPECT_EQ(std::count(device, device + sizeof device, 0), 332);
        }
    }
    // The rows share ctx and its report, so the text is looked for once, after the loop.
    EXPECT_NE(reportOf(ctx).find("KeyManager::getTirvaQVXStatus: TvGetTirvaInfo. TvGetLastError: 531"),
              std::string::npos);
}

TEST_F(TirvaDeviceTest, CaCertificatesKeepSelfSignedCasOnce) {
    Certificates &c = certificates();
    // Of the four entries only the first root may stay: the intermediate is not self-signed, the
    // second root is a duplicate and the user certificate is not a CA.
    const Bytes answer = caAnswer({&c.root.der, &c.intermediate.der, &c.root.der, &c.user.der});
    sim.setData("cacert", answer.data(), static_cast<std::int32_t>(answer.size()));
    // Set to true beforehand, so that finding it false further down proves that reading the CA
    // certificates clears it.
    keys().keyFile.certificatePresent = true;
    ASNsequenceList<SignedCertificate> list;
    ASSERT_EQ(keys().tirvaReadCaCerts(list), EKM_OK);
    ASSERT_EQ(list.GetCount(), 1);
    std::vector<std::uint8_t> der;
    list.GetHead()->encode(der);
    EXPECT_EQ(Bytes(der.begin(), der.end()), c.root.der);
    EXPECT_EQ(keys().tirvaCaCerts.GetCount(), 1);
    // A root the list holds already is not added again.
    ASSERT_EQ(keys().tirvaReadCaCerts(list), EKM_OK);
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_FALSE(keys().keyFile.certificatePresent);

    // An answer cut inside an entry, or not DER, fails as a whole.
    Bytes cut = caAnswer({&c.root.der});
    // The 2-byte length in front still states the full size, so the entry claims 10 bytes more
    // than the answer holds.
    cut.resize(cut.size() - 10);
    // The length field is consistent here, 3 with three bytes following, so the failure must come
    // from the content and not from the framing.
    const Bytes garbage = {0x00, 0x03, 0x01, 0x02, 0x03};
    // The cast gives both pointers one type; without it the braced list would mix Bytes * and
    // const Bytes * and the loop would not compile.
    for (const Bytes *bad : {static_cast<const Bytes *>(&cut), &garbage}) {
        ASNsequenceList<SignedCertificate> none;
        EXPECT_EQ(keys().walkTirvaCaCerts(bad->data(), static_cast<std::int32_t>(bad->size()), none), 21);
    }
    sim.set("fail.TvGetCACert", 0x1234);
    EXPECT_EQ(keys().tirvaReadCaCerts(list), 21);
    EXPECT_EQ(ctx.trvErrorCode, 0x1234);
    EXPECT_NE(reportOf(ctx).find("KeyManager::tirvaReadCaCerts: TvGetCACert nie powiodlo sie"), std::string::npos);
}

// The number at the end of the simulator's "cert." name is the selector that tirvaReadUserCrt
// passes on.
TEST_F(TirvaDeviceTest, UserCertificateOfASelector) {
    Certificates &c = certificates();
    sim.setData("cert.2", c.user.der.data(), static_cast<std::int32_t>(c.user.der.size()));
    SignedCertificate certificate;
    ASSERT_EQ(keys().tirvaReadUserCrt(certificate, 2), EKM_OK);
    std::vector<std::uint8_t> der;
    certificate.encode(der);
    EXPECT_EQ(Bytes(der.begin(), der.end()), c.user.der);
    EXPECT_EQ(keys().tirvaReadUserCrt(certificate, 1), 21);  // nothing stored under 1
    // The certificate under 2 is still stored, so this 21 comes from the failing call. An absent
    // certificate gives the same result, which is why the error code and the report are checked
    // too.
    sim.set("fail.TvGetCert", 0x77);
    EXPECT_EQ(keys().tirvaReadUserCrt(certificate, 2), 21);
    EXPECT_EQ(ctx.trvErrorCode, 0x77);
    EXPECT_NE(reportOf(ctx).find("KeyManager::tirvaReadUserCrt: TvGetCert nie powiodlo sie"), std::string::npos);
}

}  // namespace
