// The dynamic remote-signature account and the proxy set at run time, on the
// manager and through the module's exports.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client_run.h"
#include "cloud/tests/remote_accounts.h"
#include "cloud/zvera_service_manager.h"
#include "libutils/src/tlists.h"

namespace {

using remoteaccounts::kSilentSignUrl;
using remoteaccounts::zVeraEntry;

// The tests give the manager an account through SetZveraParams and read back which one slot 0
// carries, by its mechanism (RSA or EC certificate) and by its key label (device id). listSlots()
// runs the reload and rebuild that a slot listing needs, while some checks skip it on purpose to
// show that a change acts at once. The proxy test compares the manager's own settings with those
// its signing service holds, and the last test runs the built module in a separate python3
// process. This helper only casts: the string must outlive the call that gets the pointer.
const CK_BYTE *bytes(const std::string &text) { return reinterpret_cast<const CK_BYTE *>(text.data()); }

class DynamicAccount : public remoteaccounts::ManagerTest {
protected:
    // Dynamic-only mode; the file's own account is never offered.
    void SetUp() override
    {
        // The file's account has the RSA certificate, so an EC account that takes its place shows
        // in the slot's mechanism.
        load("[KalvexCloud]\nONLY_DYNAMIC_DEV_ID = 1\n\n" + kSilentSignUrl + zVeraEntry("dev-file", accounts.rsa));
    }
    CK_RV setAccount(const std::string &devId, const std::vector<std::uint8_t> &der)
    {
        return manager->SetZveraParams(bytes(devId), static_cast<CK_ULONG>(devId.size()), der.data(),
                                       static_cast<CK_ULONG>(der.size()));
    }
    // The remote slots as C_GetSlotList builds them.
    CK_ULONG listSlots()
    {
        // The file is read again on each listing, so a dynamic account that still has its slot
        // afterwards has also survived a reload. The count is taken last because getSlotList
        // rebuilds what it counts.
        manager->reload(configPath().string());
        manager->getSlotList(0);
        return manager->getSlotCount();
    }
    CK_MECHANISM_TYPE mechanismOfSlot0()
    {
        CK_MECHANISM_TYPE mechanism = 0;
        // There is room for one entry. PKCS#11 answers a longer list with CKR_BUFFER_TOO_SMALL, so
        // CKR_OK also means that the slot has a single mechanism.
        CK_ULONG count = 1;
        EXPECT_EQ(manager->getMechanismList(0, &mechanism, &count), CKR_OK);
        return mechanism;
    }
    // CKA_LABEL of the public key of slot 0 (the key objects are labelled
    // with the device id).
    std::string keyLabel()
    {
        // A new session is opened on each call, so the helper also works right after an account
        // change has closed the earlier ones.
        const CK_SESSION_HANDLE session = open(0);
        CK_OBJECT_CLASS keyClass = CKO_PUBLIC_KEY;
        CK_ATTRIBUTE search{CKA_CLASS, &keyClass, sizeof keyClass};
        IntegerNumberList handles;
        EXPECT_EQ(manager->findObjectsInit(session, &search, 1, handles), CKR_OK);
        // With room for four handles, a second key would raise the count instead of staying
        // hidden; the text returned then, such as "(2 keys)", matches no device id and fails the
        // comparison.
        CK_OBJECT_HANDLE found[4] = {};
        CK_ULONG count = 0;
        EXPECT_EQ(manager->findObjects(session, found, 4, &count), CKR_OK);
        if (count != 1) return "(" + std::to_string(count) + " keys)";
        char label[128] = {};
        CK_ATTRIBUTE read{CKA_LABEL, label, sizeof label};
        EXPECT_EQ(manager->getAttributeValue_unlocked(session, found[0], &read, 1), CKR_OK);
        // PKCS#11 strings have no terminating zero, so the length comes from ulValueLen, which the
        // call sets to the size it delivered.
        return std::string(label, read.ulValueLen);
    }
};

TEST_F(DynamicAccount, ReplacesTheSlotsAccountAndClosesItsSessions)
{
    // The configuration is loaded and names an account, yet no slot appears until one is set at
    // run time.
    EXPECT_EQ(listSlots(), 0u);
    ASSERT_EQ(setAccount("dev-one", accounts.rsa.certDer), CKR_OK);
    ASSERT_EQ(listSlots(), 1u);
    CK_TOKEN_INFO info{};
    ASSERT_EQ(manager->getTokenInfo(0, &info), CKR_OK);
    // The token label is a fixed field padded with blanks and not zero-terminated, so only its
    // first six characters are compared.
    EXPECT_EQ(std::string(reinterpret_cast<char *>(info.label), 6), "KALVEX");
    EXPECT_EQ(keyLabel(), "dev-one");
    EXPECT_EQ(mechanismOfSlot0(), CKM_RSA_PKCS);

    const CK_SESSION_HANDLE session = open(0);
    ASSERT_EQ(setAccount("dev-two", accounts.ec.certDer), CKR_OK);
    CK_SESSION_INFO sessionInfo{};
    // The handle opened for the first account is dead as soon as the second is set, so no
    // operation begun for one device can go on with another's key.
    EXPECT_EQ(manager->getSession(session, &sessionInfo), CKR_SESSION_HANDLE_INVALID);
    // The slot shows the new account without a new slot list.
    EXPECT_EQ(mechanismOfSlot0(), CKM_ECDSA);
    EXPECT_EQ(keyLabel(), "dev-two");
}

TEST_F(DynamicAccount, RefusedCertificateChangesNothing)
{
    ASSERT_EQ(setAccount("dev-one", accounts.rsa.certDer), CKR_OK);
    ASSERT_EQ(listSlots(), 1u);
    const CK_SESSION_HANDLE session = open(0);
    // The start of the certificate is intact and only its last ten bytes are missing, so a test of
    // the opening bytes alone would let it through.
    std::vector<std::uint8_t> cut(accounts.ec.certDer.begin(), accounts.ec.certDer.end() - 10);
    const std::vector<std::vector<std::uint8_t>> refused = {{0x30, 0x03, 0x02, 0x01, 0x01}, cut,
                                                            {0xFF, 0x00, 0x13}};
    for (const auto &der : refused) EXPECT_EQ(setAccount("dev-two", der), CKR_ARGUMENTS_BAD);
    CK_SESSION_INFO info{};
    // The session opened before the refused calls still works: the certificate is judged before
    // the old account is touched, or its sessions would be gone by now.
    EXPECT_EQ(manager->getSession(session, &info), CKR_OK);
    EXPECT_EQ(mechanismOfSlot0(), CKM_RSA_PKCS);
    EXPECT_EQ(listSlots(), 1u);
    EXPECT_EQ(keyLabel(), "dev-one");
}

TEST_F(DynamicAccount, MissingDeviceOrCertificateClearsIt)
{
    const std::string devId = "dev-one";
    const std::vector<std::uint8_t> &der = accounts.rsa.certDer;
    // Each row lacks one thing, as a zero length or as a null pointer; either alone is enough,
    // whatever the other of the two says.
    const struct {
        const CK_BYTE *device;
        CK_ULONG deviceLength;
        const CK_BYTE *certificate;
        CK_ULONG certificateLength;
    } rows[] = {
        {bytes(devId), 7, der.data(), 0},
        {bytes(devId), 7, nullptr, static_cast<CK_ULONG>(der.size())},
        {bytes(devId), 0, der.data(), static_cast<CK_ULONG>(der.size())},
        {nullptr, 7, der.data(), static_cast<CK_ULONG>(der.size())},
    };
    for (const auto &row : rows) {
        // The account is set again for each row because the row before has cleared it.
        ASSERT_EQ(setAccount(devId, der), CKR_OK);
        ASSERT_EQ(listSlots(), 1u);
        // Clearing is a valid request and gives CKR_OK, whereas a certificate that is present but
        // cannot be read gives CKR_ARGUMENTS_BAD and keeps the account.
        EXPECT_EQ(manager->SetZveraParams(row.device, row.deviceLength, row.certificate, row.certificateLength),
                  CKR_OK);
        CK_SLOT_INFO info{};
        // The slot is invalid at once, before any new listing; the next check shows that the
        // listing does not bring it back.
        EXPECT_EQ(manager->getSlotInfo(0, &info), CKR_SLOT_ID_INVALID);
        EXPECT_EQ(listSlots(), 0u);
    }
}

// Outside dynamic-only mode the call changes nothing.
TEST_F(DynamicAccount, SwitchedOffKeepsTheFilesAccounts)
{
    load(kSilentSignUrl + zVeraEntry("dev-file", accounts.rsa));
    ASSERT_EQ(manager->getSlotCount(), 1u);
    // CKR_OK does not mean that the account was taken: without ONLY_DYNAMIC_DEV_ID the call
    // succeeds and has no effect. The EC certificate would change the mechanism if it were used.
    EXPECT_EQ(setAccount("dev-one", accounts.ec.certDer), CKR_OK);
    EXPECT_EQ(mechanismOfSlot0(), CKM_RSA_PKCS);
    EXPECT_EQ(keyLabel(), "dev-file");
    EXPECT_EQ(listSlots(), 1u);
    EXPECT_EQ(keyLabel(), "dev-file");
}

// A server session belongs to its account: a certificate of the same device
// keeps it, another device's account starts without one.
TEST_F(DynamicAccount, ServerSessionStaysWithItsDevice)
{
    std::string why;
    auto stub = cloudtest::startStub<cloudtest::SignSessionServiceStub>(why, cloudtest::StubKey::Rsa2048,
                                                                        cloudtest::StubTransport::Plain);
    if (!stub) GTEST_SKIP() << why;
    load("[KalvexCloud]\nONLY_DYNAMIC_DEV_ID = 1\n\n[zVera]\nURL = \"" + stub->address() + "\"\n\n" +
         zVeraEntry("dev-file", accounts.rsa));
    ASSERT_EQ(setAccount("dev-one", accounts.rsa.certDer), CKR_OK);
    ASSERT_EQ(listSlots(), 1u);
    ASSERT_EQ(login(open(0), "1234"), CKR_OK);
    // The id is copied before the account is set again, so that it can be compared with what the
    // slot holds afterwards.
    const std::string sessionId = manager->findSlot(0)->sessionId;
    ASSERT_FALSE(sessionId.empty());

    ASSERT_EQ(setAccount("dev-one", accounts.rsa.certDer), CKR_OK);
    EXPECT_EQ(manager->findSlot(0)->sessionId, sessionId);
    // The certificate is the same and only the device id differs, so it is the id that decides
    // whether the server session is kept.
    ASSERT_EQ(setAccount("dev-two", accounts.rsa.certDer), CKR_OK);
    EXPECT_TRUE(manager->findSlot(0)->sessionId.empty());
    EXPECT_EQ(manager->findSlot(0)->validTo, 0);
}

TEST_F(DynamicAccount, ProxyTable)
{
    const std::string host = "proxy.local", user = "jan", password = "tajne";
    // Lengths count, not terminators: "proxy.local" with length 5 gives "proxy". User and password
    // are taken only together; if one is missing, both end up empty. The port 65536 + 3128 = 68664
    // would become 3128 if cut to 16 bits, so its range has to be checked before it is narrowed.
    const struct {
        const char *what;
        const CK_BYTE *host;
        CK_ULONG hostLength, port;
        const CK_BYTE *user;
        CK_ULONG userLength;
        const CK_BYTE *password;
        CK_ULONG passwordLength;
        CK_RV rv;
        const char *wantHost;
        int wantPort;
        const char *wantUser, *wantPassword;
    } rows[] = {
        {"full", bytes(host), 11, 3128, bytes(user), 3, bytes(password), 5, CKR_OK, "proxy.local", 3128, "jan",
         "tajne"},
        {"user without password", bytes(host), 11, 8080, bytes(user), 3, bytes(password), 0, CKR_OK, "proxy.local",
         8080, "", ""},
        {"password without user", bytes(host), 5, 8080, nullptr, 3, bytes(password), 5, CKR_OK, "proxy", 8080, "",
         ""},
        {"port 0", bytes(host), 11, 0, bytes(user), 3, bytes(password), 5, CKR_ATTRIBUTE_VALUE_INVALID, "", 0, "",
         ""},
        {"port beyond 16 bits", bytes(host), 11, 65536 + 3128, bytes(user), 3, bytes(password), 5,
         CKR_ATTRIBUTE_VALUE_INVALID, "", 0, "", ""},
        {"no host", nullptr, 11, 3128, bytes(user), 3, bytes(password), 5, CKR_ATTRIBUTE_VALUE_INVALID, "", 0, "",
         ""},
        {"empty host", bytes(host), 0, 3128, bytes(user), 3, bytes(password), 5, CKR_ATTRIBUTE_VALUE_INVALID, "", 0,
         "", ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        // Each row starts from a full proxy.
        ASSERT_EQ(manager->SetRemoteProxy(bytes("old"), 3, 1, bytes("u"), 1, bytes("p"), 1), CKR_OK);
        EXPECT_EQ(manager->SetRemoteProxy(row.host, row.hostLength, row.port, row.user, row.userLength, row.password,
                                          row.passwordLength),
                  row.rv);
        // After a refused call the manager's own settings are empty, not the "old" proxy set just
        // before.
        const quenzelcloud::ProxySettings &proxy = manager->proxy;
        EXPECT_EQ(proxy.host, row.wantHost);
        EXPECT_EQ(proxy.port, row.wantPort);
        EXPECT_EQ(proxy.user, row.wantUser);
        EXPECT_EQ(proxy.password, row.wantPassword);
        // The service keeps the proxy it was last given.
        ASSERT_TRUE(manager->signService);
        const quenzelcloud::ProxySettings &used = manager->signService->proxy();
        // A refused call does not reach the service: it still has "old" and "p" while the
        // manager's copy is already cleared, so the two differ until the next accepted call.
        EXPECT_EQ(used.host, row.rv == CKR_OK ? row.wantHost : "old");
        EXPECT_EQ(used.password, row.rv == CKR_OK ? row.wantPassword : "p");
    }
}

// The module loaded by python3's ctypes with a remote-token file (in the user's folder) that
// offers only the dynamic account: SetZveraParams, SetRemoteProxy and
// GetLastError by name, and the member setter by its decorated name.
TEST(DynamicAccountModule, VendorExportsByName)
{
    const remoteaccounts::StubAccounts accounts;
    remoteaccounts::TempDir dir;
    writeFile(dir.file("quenzelCloud.ini"),
              "[KalvexCloud]\nONLY_DYNAMIC_DEV_ID = 1\n\n" + kSilentSignUrl + zVeraEntry("dev-file", accounts.rsa));
    // The certificate goes through a file because the module runs in another process, which gets
    // only the path.
    writeFile(dir.file("account.der"), std::string(accounts.rsa.certDer.begin(), accounts.rsa.certDer.end()));
    ClientRun run;
    run.useRemoteTokenFolder(dir.path());
    const orvalis::test::CommandResult r =
        run({"env", "-C", dir.path().string(), "PYTHONPATH=" MODULE_TESTS_DIR, "python3", DYNAMIC_CTYPES, CARD_MODULE,
             "dev-dynamic", dir.file("account.der").string()});
    EXPECT_TRUE(r.ok()) << r.out << r.err;
    EXPECT_EQ(r.out.find("FAIL"), std::string::npos) << r.out << r.err;
    // The exit status and the absence of "FAIL" would also hold for a check that did not run, so
    // each one must have printed its own PASS line.
    for (const char *name : {"before_initialize", "member_setter_exported_by_its_decorated_name",
                             "dynamic_account_is_the_one_remote_slot", "proxy_needs_host_and_port",
                             "failed_remote_signature_sets_the_last_error"})
        EXPECT_NE(r.out.find(std::string("PASS ") + name), std::string::npos) << name << "\n" << r.out << r.err;
}

} // namespace
