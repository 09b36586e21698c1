// A renewed remote-signature certificate put in place: its token entry in
// the remote-token file replaced (read back by python3's tomllib), and its
// registration through the test provider under the card line's provider
// name "KALVEX CSP 1.1", with the module's useDummyPin switch back to 0 on
// every way out; the PIN#1 session of an IDPrime card's write closed on
// every way out (the scripted module under the IDPrime library's name).

#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "certstore/certstore.h"
#include "certstore/usercertstore.h"
#include "libx509/certificate.h"
#include "platform/registry/registry.h"
#include "src/cloudconfig/tests/cloudfile_fixture.h"
#include "src/qtgui/cspcontainers.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/pkcs11utils.h"
#include "src/qtgui/tests/modalanswerer.h"
#include "src/recert/manager/recertificationmanager.h"
#include "scriptedpkcs11.h"
#include "testcsp_setup.h"
#include "testsupport/qt/qttestapp.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/tempdir.h"

namespace {

namespace fs = std::filesystem;
using namespace orvalis::platform;
using orvalis::test::Bytes;

// Lives under the current user's hive. `SetUp` creates it with the switch at 0, and one test
// removes it to see how the registration reacts.
const char kDummyPinKey[] = "SOFTWARE\\Quenzel\\KALVEX\\PKCS11";
// The provider's name is appended to this prefix when `TearDown` removes the registration.
const char kProviderKey[] = "SOFTWARE\\Microsoft\\Cryptography\\Defaults\\Provider\\";

// `readFrom` returns a positive value on success. The check is an EXPECT because an ASSERT cannot
// be used in a function that returns a value, so a failed parse is reported and the test goes on.
SignedCertificate certificateOf(const Bytes &der) {
    SignedCertificate certificate;
    EXPECT_GT(certificate.readFrom(der.data(), static_cast<int>(der.size()), 0), 0);
    return certificate;
}

// Produces one line without breaks, the form in which the tests write a CRT value and expect to
// read it back.
std::string base64(const Bytes &der) {
    return QByteArray(reinterpret_cast<const char *>(der.data()), static_cast<int>(der.size())).toBase64().toStdString();
}

// The renewal of a remote-signature account: its token entry's certificate
// replaced in the file the signing program's settings name.
class RemoteAccountRenewal : public cloudfiletest::RemoteTokenFileTest {
protected:
    // The base fixture runs first because the configured path is taken from its `file`. The
    // configuration is global, so `TearDown` drops it again before the base fixture cleans up.
    void SetUp() override {
        cloudfiletest::RemoteTokenFileTest::SetUp();
        guiCtx().guiConfig = std::make_unique<GuiConfig>();
        guiCtx().guiConfig->GuiZVeraConfigurationPath = QString::fromStdString(file.string());
        manager.m_isZVera = true;
        // Kind 1 is the renewal that replaces an existing entry; kinds 2 and 3 leave the file
        // alone, as a later test shows.
        manager.m_recertType = 1;
    }
    void TearDown() override {
        guiCtx().guiConfig.reset();
        cloudfiletest::RemoteTokenFileTest::TearDown();
    }
    RecertificationManager manager;
};

TEST_F(RemoteAccountRenewal, TheAccountsEntryTakesTheNewCertificate) {
    // Both the old and the renewed certificate are made from this one key, which is what ties the
    // renewed certificate to the existing entry.
    const fs::path key = orvalis::test::opensslGenKey(dir.path(), "k", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
    const auto old = orvalis::test::opensslSelfSigned(dir.path(), "old", key, {});
    const auto renewed = orvalis::test::opensslSelfSigned(dir.path(), "renewed", key, {});
    // A second entry in another table, with a key of its own, shows that the replacement touches
    // only the matching one.
    const auto seal = orvalis::test::opensslIssueEc(dir.path(), "Seal", "", 9, nullptr);
    cloudfiletest::writeFile(file, "[[zVeraToken]]\nDEV_ID = \"dev-1\"\nCRT = \"" + base64(old.der) +
                                       "\"\n[[kLomaToken]]\nDEV_ID = \"seal-1\"\nCRT = \"" + base64(seal.der) + "\"\n");
    SignedCertificate oldCertificate = certificateOf(old.der), newCertificate = certificateOf(renewed.der);
    manager.replaceCertificate(oldCertificate, newCertificate);
    // Values are read by position, so "zVeraToken[0].CRT" is the CRT of the first zVeraToken
    // table. Parsing the file again also proves that the rewritten text is still valid TOML.
    const auto values = cloudfiletest::tomllibValues(file);
    EXPECT_EQ(values.at("zVeraToken[0].DEV_ID"), cloudfiletest::json("dev-1"));
    EXPECT_EQ(values.at("zVeraToken[0].CRT"), cloudfiletest::json(base64(renewed.der)));
    EXPECT_EQ(values.at("kLomaToken[0].CRT"), cloudfiletest::json(base64(seal.der)));

    // A certificate of a key no entry holds: the file stays as it was.
    const auto stranger = orvalis::test::opensslIssueEc(dir.path(), "Stranger", "", 11, nullptr);
    SignedCertificate strangerCertificate = certificateOf(stranger.der);
    // The whole text is kept, so the later comparison would notice even a rewrite that changed
    // only the layout.
    const std::string kept = cloudfiletest::readFile(file);
    try {
        // The first argument is the certificate the file now holds, so the refusal can come only
        // from the key of the second.
        manager.replaceCertificate(newCertificate, strangerCertificate);
        // Reached only when no exception was thrown, which would otherwise let the test pass
        // unnoticed.
        ADD_FAILURE() << "no entry holds that key";
    } catch (const RecertificationException &e) {
        EXPECT_STREQ(e.what(), "Nie udało się zapisać nowego certyfikatu.");
    }
    EXPECT_EQ(cloudfiletest::readFile(file), kept);
}

// A new carrier's certificate in place of nothing: the file is not touched.
TEST_F(RemoteAccountRenewal, ANewCarrierLeavesTheFile) {
    const auto issued = orvalis::test::opensslIssueEc(dir.path(), "Nowy", "", 12, nullptr);
    cloudfiletest::writeFile(file, "[[zVeraToken]]\nDEV_ID = \"dev-1\"\nCRT = \"QQ==\"\n");
    SignedCertificate none, newCertificate = certificateOf(issued.der);
    // Both kinds run against the same file, and the text is compared after each, so a change made
    // by either one is caught.
    for (int kind : {2, 3}) {
        manager.m_recertType = kind;
        manager.replaceCertificate(none, newCertificate);
        EXPECT_EQ(cloudfiletest::readFile(file), "[[zVeraToken]]\nDEV_ID = \"dev-1\"\nCRT = \"QQ==\"\n");
    }
}

// The test provider under "KALVEX CSP 1.1": the renewed certificate of its
// container's key goes to the user's store "MY", linked to the container.
class RemoteCertificateRegistration : public testing::Test {
protected:
    // The provider setup is shared by the tests of this suite, so a test that adds containers to
    // its folder must remove them. The runtime folder is created and put in the environment before
    // the setup, which may already need it.
    static void SetUpTestSuite() {
        // The registry's lock folder, which an earlier fixture may have removed.
        runtime = new orvalis::test::TempDir;
        ::setenv("XDG_RUNTIME_DIR", runtime->path().c_str(), 1);
        setup = new TestCspSetup;
    }
    // Released in reverse order, so the runtime folder outlives the setup. The pointers are reset
    // because they are static.
    static void TearDownTestSuite() {
        delete setup;
        setup = nullptr;
        delete runtime;
        runtime = nullptr;
    }
    void SetUp() override {
        ::setenv("ORVALIS_CERTSTORE_MY", (setup->folder() + "/my").c_str(), 1);
        RegistryKey key;
        ASSERT_EQ(RegistryKey::create(RegistryHive::CurrentUser, kDummyPinKey, key), 0);
        ASSERT_EQ(key.setValue("useDummyPin", registryDword(0)), 0);
        // The certificate belongs to the setup's key, for which a test can add a container. An
        // empty file would make the store comparisons meaningless, hence the assertion.
        der = readBytes(setup->certificateFile());
        ASSERT_FALSE(der.empty());
        testCspClearAcquired();
        // The list is static and survives from test to test, so it is emptied before the hook
        // begins to fill it.
        dummyPinAtAcquire().clear();
        // The lambda captures nothing and records through static members. It notes the switch at
        // the moment a container is opened, which a check after the registration could not show.
        testCspOnAcquire([](const char *) { dummyPinAtAcquire().push_back(dummyPin()); });
    }
    void TearDown() override {
        // The hook is taken out first, so nothing is recorded while the store and the provider are
        // removed.
        testCspOnAcquire(nullptr);
        // With an error code, a store folder that was never created does not raise an exception
        // here.
        std::error_code ec;
        fs::remove_all(setup->folder() + "/my", ec);
        RegistryKey::remove(RegistryHive::LocalMachine, std::string(kProviderKey) + CspContainers::kKalvexCspName);
    }
    // Returns -1 when the key or the value is missing or the value is shorter than four bytes.
    // Otherwise the first byte is returned, which is enough to tell 0 from 1.
    static int dummyPin() {
        RegistryKey key;
        RegistryValue value;
        if (RegistryKey::open(RegistryHive::CurrentUser, kDummyPinKey, key) != 0 ||
            key.queryValue("useDummyPin", value) != 0 || value.data.size() < 4)
            return -1;
        return value.data[0];
    }
    // What the module's switch read while the provider opened containers.
    static std::vector<int> &dummyPinAtAcquire() {
        static std::vector<int> seen;
        return seen;
    }
    // The list starts empty and the result of the read is not checked, so a store that does not
    // exist yet counts as one without certificates.
    std::vector<std::vector<std::uint8_t>> store() {
        std::vector<std::vector<std::uint8_t>> files;
        readCertStoreFiles("MY", files);
        return files;
    }

    static orvalis::test::TempDir *runtime;
    static TestCspSetup *setup;
    std::vector<std::uint8_t> der;
    RecertificationManager manager;
};
orvalis::test::TempDir *RemoteCertificateRegistration::runtime = nullptr;
TestCspSetup *RemoteCertificateRegistration::setup = nullptr;

TEST_F(RemoteCertificateRegistration, RegisteredUnderTheCardLinesProvider) {
    // The provider is registered before the manager looks for it, and `TearDown` removes it, so
    // the next test starts without one.
    setup->registerProvider(CspContainers::kKalvexCspName, testCspModule(), PROV_RSA_FULL);
    setup->addContainer("konto", "", false);
    SignedCertificate certificate = certificateOf(Bytes(der.begin(), der.end()));
    manager.registerCert(certificate);
    // Compares the whole store: exactly one certificate, byte for byte the one that was passed in.
    EXPECT_EQ(store(), (std::vector<std::vector<std::uint8_t>>{der}));
    WritableCertStore my;
    CertKeyLink link;
    ASSERT_EQ(WritableCertStore::open("MY", my), 0);
    // The link is looked up by the certificate's DER, the same bytes the store was just found to
    // contain.
    ASSERT_EQ(my.keyLink(der, link), 0);
    // The link carries the full container name, with the reader prefix in front of "konto", and
    // not the bare name given to `addContainer`.
    EXPECT_EQ(link.containerName, "\\\\.\\zVera\\konto");
    EXPECT_EQ(link.providerName, CspContainers::kKalvexCspName);
    // The module answered with its dummy PIN while the provider worked.
    ASSERT_FALSE(dummyPinAtAcquire().empty());
    // Without the emptiness check before it, this loop would also pass if no container had ever
    // been opened.
    for (int seen : dummyPinAtAcquire()) EXPECT_EQ(seen, 1);
    EXPECT_EQ(dummyPin(), 0);
    // The folder is shared with the next test, which expects no container to match the
    // certificate. A leftover "konto" would let that registration succeed.
    std::filesystem::remove(setup->folder() + "/konto.pem");
    std::filesystem::remove(setup->folder() + "/konto.conf");
}

TEST_F(RemoteCertificateRegistration, FailuresEndTheRunAndTheSwitchGoesBack) {
    SignedCertificate certificate = certificateOf(Bytes(der.begin(), der.end()));
    // No card line provider; then one whose containers hold no matching key.
    for (bool provider : {false, true}) {
        SCOPED_TRACE(provider ? "no matching key" : "no provider");
        if (provider) {
            setup->registerProvider(CspContainers::kKalvexCspName, testCspModule(), PROV_RSA_FULL);
            // A freshly generated key cannot match the certificate, so the provider has a
            // container to offer but never the right one.
            ASSERT_EQ(runCommand("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 -out " +
                                 setup->folder() + "/inny.pem 2>/dev/null"),
                      0);
            // The container consists of a key file and a .conf file of the same name, so an empty
            // one is written beside the key.
            std::ofstream(setup->folder() + "/inny.conf") << "";
        }
        try {
            manager.registerCert(certificate);
            ADD_FAILURE() << "registered";
        } catch (const RecertificationException &e) {
            EXPECT_STREQ(e.what(), "Nie można zarejestrować certyfikatu w magazynie systemowym.");
        }
        // The switch must be back at 0 after each failure, whether the search ended at the
        // provider or at its containers.
        EXPECT_EQ(dummyPin(), 0);
        EXPECT_TRUE(store().empty());
    }
    // Shows that the second pass really opened containers and did not fail for the same reason as
    // the first.
    EXPECT_FALSE(dummyPinAtAcquire().empty()) << "the second provider was asked";
    std::filesystem::remove(setup->folder() + "/inny.pem");
    std::filesystem::remove(setup->folder() + "/inny.conf");
    // The module's key missing: nothing is switched.
    ASSERT_EQ(RegistryKey::remove(RegistryHive::CurrentUser, kDummyPinKey), 0);
    try {
        manager.registerCert(certificate);
        ADD_FAILURE() << "registered";
    } catch (const RecertificationException &e) {
        // The text differs from the one above because the run already ends at the switch, before
        // any registration is tried.
        EXPECT_STREQ(e.what(), "Nie udało się zainstalować certyfikatu na karcie.");
    }
    // The missing key stays missing: the failed call must not create it while trying to restore
    // the value.
    EXPECT_EQ(dummyPin(), -1);
}

// An IDPrime card: the user token (PIN#1 "1111") and its signature token
// (PIN "2222") in one reader.
class IdPrimeCardWrite : public testing::Test {
protected:
    // The signature slot starts as a copy of the user slot, so both share the reader description
    // and the model. Only the id, the label and the PIN differ, which makes them two tokens of one
    // card.
    void SetUp() override {
        EnsureTestApplication();
        orvalis::test::ScriptedSlot user;
        user.label = "Jan";
        user.description = "Czytnik A";
        user.model = "ID Prime 940";
        user.pin = "1111";
        orvalis::test::ScriptedSlot signature = user;
        signature.id = 1;
        signature.label = "Jan (Digital Signature)";
        signature.pin = "2222";
        script.slotList = {user, signature};
        const auto key = orvalis::test::opensslGenKey(dir.path(), "k", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
        issued = orvalis::test::opensslSelfSigned(dir.path(), "nowy", key, {});
    }
    // The utilities are a single shared instance, so the scripted module is unloaded before its
    // folder disappears.
    void TearDown() override { Pkcs11Utils::instance().unloadDevice(); }
    // The signature token of the module as the new card.
    void load() {
        script.clearCalls();
        script.write();
        Pkcs11Utils &utils = Pkcs11Utils::instance();
        utils.unloadDevice();
        // The manager treats the module as an IDPrime card because of the library name it is
        // loaded under.
        ASSERT_EQ(utils.loadDevice(QString::fromStdString(script.moduleAs("libIDPrimePKCS11.so"))), 0);
        QList<TokenDescription> tokens;
        utils.listTokens(tokens, false, false);
        // The user token is listed as well; the word "Digital" in the label picks out the
        // signature token, and the assertion below confirms that it was found.
        for (const TokenDescription &token : tokens)
            if (token.label.contains(QLatin1String("Digital"))) manager.m_newToken = token;
        ASSERT_TRUE(manager.m_newToken.label.contains(QLatin1String("Digital")));
        ASSERT_EQ(utils.selectTokenSlot(manager.m_newToken), 0);
        manager.m_newCardPin = QStringLiteral("2222");
        // One manager serves both passes, so the second must not start with the PIN#1 login
        // remembered from the first.
        manager.m_newCardPin1LoggedIn = false;
    }
    orvalis::test::TempDir dir;
    orvalis::test::ScriptedPkcs11 script{dir.path()};
    orvalis::test::OpensslCert issued;
    RecertificationManager manager;
};

TEST_F(IdPrimeCardWrite, ThePin1SessionClosesOnEveryWayOut) {
    // The successful write comes first; the second pass makes the object's creation fail, and the
    // session has to be closed all the same.
    for (bool writeFails : {false, true}) {
        SCOPED_TRACE(writeFails ? "the write fails" : "written");
        if (writeFails)
            script.failures["C_CreateObject"] = 0x5;
        else
            script.failures.erase("C_CreateObject");
        load();
        // Types PIN#1 where a dialog has a password field and accepts whatever is shown, so the
        // write never waits for a user.
        ModalAnswerer answerer([](QDialog &dialog) {
            if (auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("passwordLineEdit")))
                edit->setText(QStringLiteral("1111"));
            dialog.accept();
        });
        SignedCertificate certificate = certificateOf(issued.der);
        std::string thrown;
        try {
            manager.saveCertToCard(certificate, 1);
        } catch (const RecertificationException &e) {
            thrown = e.what();
        }
        EXPECT_EQ(thrown, writeFails ? "Nie udało się zainstalować certyfikatu na karcie." : "");
        // Exactly one dialog: PIN#1 is asked for once, while the signature PIN was already given
        // in `load()`.
        EXPECT_EQ(answerer.dialogs, 1) << answerer.texts();
        // The session PIN#1 logged in on is closed after the write.
        std::string session;
        // Takes the text between "session=", which is 8 characters long, and the next space. A
        // line such as "C_Login session=7 pin=1111" gives "7". If several logins used this PIN,
        // the last one counts.
        for (const std::string &call : script.calls("C_Login"))
            if (call.find("pin=1111") != std::string::npos)
                session = call.substr(call.find("session=") + 8, call.find(' ', call.find("session=")) - call.find("session=") - 8);
        ASSERT_FALSE(session.empty()) << "no PIN#1 login";
        const std::vector<std::string> all = script.calls();
        // Positions are counted from 1, so 0 means that the call never happened. A missing
        // creation or closing thus fails the comparisons below.
        std::size_t login = 0, create = 0, close = 0;
        for (std::size_t i = 0; i < all.size(); ++i) {
            // The space after the number keeps session 1 from matching session 12.
            if (all[i].rfind("C_Login session=" + session + " ", 0) == 0 && all[i].find("pin=1111") != std::string::npos)
                login = i + 1;
            if (all[i].rfind("C_CreateObject", 0) == 0) create = i + 1;
            if (all[i] == "C_CloseSession session=" + session) close = i + 1;
        }
        // Holds in the failing pass too, since the module records the attempt to create the
        // object.
        EXPECT_GT(create, login);
        EXPECT_GT(close, create) << "the PIN#1 session is still open";
    }
}

}  // namespace
