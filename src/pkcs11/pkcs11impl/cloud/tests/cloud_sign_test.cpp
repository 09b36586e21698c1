// Mechanisms and signatures of remote tokens, on the manager and through the
// module (pkcs11-tool).

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "client_run.h"
#include "cloud/tests/cloud_service_stubs.h"
#include "cloud/tests/remote_accounts.h"
#include "libutils/src/tlists.h"

namespace {

using remoteaccounts::accountCrt;
using remoteaccounts::base64Of;
using remoteaccounts::kSilentSignUrl;
using remoteaccounts::zVeraEntry;

// Slot 0 holds an RSA account, slot 1 a P-256 one; the sign-session service
// does not answer.
class RemoteMechanisms : public remoteaccounts::ManagerTest {
protected:
    void SetUp() override
    {
        load(kSilentSignUrl + zVeraEntry("dev-rsa", accounts.rsa) + zVeraEntry("dev-ec", accounts.ec));
    }
};

TEST_F(RemoteMechanisms, ListIsTheKeyTypesOneMechanism)
{
    const struct {
        CK_SLOT_ID slot;
        CK_MECHANISM_TYPE mechanism;
    } rows[] = {{0, CKM_RSA_PKCS}, {1, CKM_ECDSA}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.slot);
        CK_ULONG count = 0;
        EXPECT_EQ(manager->getMechanismList(row.slot, nullptr, &count), CKR_OK);
        EXPECT_EQ(count, 1u);

        CK_MECHANISM_TYPE list[3] = {0xAA, 0xAA, 0xAA};
        count = 0;
        EXPECT_EQ(manager->getMechanismList(row.slot, list, &count), CKR_BUFFER_TOO_SMALL);
        EXPECT_EQ(count, 1u);
        EXPECT_EQ(list[0], 0xAAu);

        count = 3;
        EXPECT_EQ(manager->getMechanismList(row.slot, list, &count), CKR_OK);
        EXPECT_EQ(count, 1u);
        EXPECT_EQ(list[0], row.mechanism);
        EXPECT_EQ(list[1], 0xAAu);
    }
    CK_ULONG count = 5;
    EXPECT_EQ(manager->getMechanismList(7, nullptr, &count), CKR_SESSION_HANDLE_INVALID);
}

TEST_F(RemoteMechanisms, InfoTable)
{
    const struct {
        CK_MECHANISM_TYPE type;
        CK_RV rv;
        CK_MECHANISM_INFO info;
    } rows[] = {
        {CKM_RSA_PKCS_KEY_PAIR_GEN, CKR_OK, {0, 0, 0}},
        {CKM_RSA_PKCS, CKR_OK, {1024, 4096, CKF_HW | CKF_SIGN}},
        {CKM_ECDSA, CKR_OK, {256, 521, CKF_HW | CKF_SIGN | CKF_EC_F_P | CKF_EC_NAMEDCURVE | CKF_EC_UNCOMPRESS}},
        {CKM_SHA256_RSA_PKCS, CKR_GENERAL_ERROR, {7, 7, 7}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.type);
        CK_MECHANISM_INFO info{7, 7, 7};
        EXPECT_EQ(manager->getMechanismInfo(row.type, &info), row.rv);
        EXPECT_EQ(info.ulMinKeySize, row.info.ulMinKeySize);
        EXPECT_EQ(info.ulMaxKeySize, row.info.ulMaxKeySize);
        EXPECT_EQ(info.flags, row.info.flags);
    }
}

TEST_F(RemoteMechanisms, SignInitNeedsALoggedInSessionAndTheKeysMechanism)
{
    EXPECT_EQ(signInit(99, CKM_RSA_PKCS), CKR_SESSION_HANDLE_INVALID);
    EXPECT_EQ(signInit(open(0), CKM_RSA_PKCS), CKR_USER_NOT_LOGGED_IN);

    const CK_SESSION_HANDLE rsa = openLoggedIn(0), ec = openLoggedIn(1);
    const struct {
        CK_SESSION_HANDLE session;
        CK_MECHANISM_TYPE mechanism;
        CK_RV rv;
    } rows[] = {
        {rsa, CKM_RSA_PKCS, CKR_OK},
        {rsa, CKM_SHA256_RSA_PKCS, CKR_MECHANISM_INVALID},
        {rsa, CKM_ECDSA, CKR_MECHANISM_INVALID},
        {ec, CKM_ECDSA, CKR_OK},
        {ec, CKM_RSA_PKCS, CKR_MECHANISM_INVALID},
        {ec, CKM_ECDSA_SHA256, CKR_MECHANISM_INVALID},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.mechanism);
        EXPECT_EQ(signInit(row.session, row.mechanism), row.rv);
    }
    EXPECT_EQ(manager->signInit(rsa, nullptr, 1), CKR_MECHANISM_INVALID);
}

// A login without sign rights opens no server session: the signature fails
// without a service call (one to the silent address would give 1 or 2).
TEST_F(RemoteMechanisms, SignWithoutServerSessionCallsNoService)
{
    const CK_BYTE data[] = {1, 2, 3};
    CK_ULONG length = 0;
    EXPECT_EQ(manager->sign(99, data, 3, nullptr, &length), CKR_SESSION_HANDLE_INVALID);
    EXPECT_EQ(manager->sign(open(0), data, 3, nullptr, &length), CKR_USER_NOT_LOGGED_IN);
    EXPECT_EQ(manager->getLastError(), 0u);

    const CK_SESSION_HANDLE session = openLoggedIn(0);
    ASSERT_EQ(signInit(session, CKM_RSA_PKCS), CKR_OK);
    EXPECT_EQ(manager->sign(session, data, 3, nullptr, &length), CKR_TOKEN_NOT_PRESENT);
    EXPECT_EQ(manager->getLastError(), 5u);
    EXPECT_EQ(length, 0u);
}

// ---- signatures made by the service stubs ----

// DER of an ECDSA signature given as r || s.
std::string ecdsaDer(const std::vector<std::uint8_t> &rs)
{
    const auto integer = [](const std::uint8_t *bytes, std::size_t n) {
        std::size_t start = 0;
        while (start + 1 < n && bytes[start] == 0) ++start;
        std::string out(reinterpret_cast<const char *>(bytes + start), n - start);
        if (static_cast<std::uint8_t>(out[0]) & 0x80) out.insert(out.begin(), '\0');
        return std::string("\x02", 1) + static_cast<char>(out.size()) + out;
    };
    const std::size_t half = rs.size() / 2;
    const std::string body = integer(rs.data(), half) + integer(rs.data() + half, half);
    return std::string("\x30", 1) + static_cast<char>(body.size()) + body;
}

// openssl's verdict on a signature of `input` by the stub's account key.
bool opensslVerifies(const std::filesystem::path &certificate, const std::string &input, const std::string &signature,
                     const remoteaccounts::TempDir &dir)
{
    writeFile(dir.file("input"), input);
    writeFile(dir.file("signature"), signature);
    return orvalis::test::runCommand({"openssl", "pkeyutl", "-verify", "-certin", "-inkey", certificate.string(),
                                      "-in", dir.file("input").string(), "-sigfile", dir.file("signature").string()})
        .ok();
}

// A SHA-256 DigestInfo as signers hand it to CKM_RSA_PKCS.
const std::string kDigestInfo =
    std::string("\x30\x31\x30\x0d\x06\x09\x60\x86\x48\x01\x65\x03\x04\x02\x01\x05\x00\x04\x20", 19) +
    std::string(32, '\x5A');

std::string text(const std::vector<std::uint8_t> &bytes) { return {bytes.begin(), bytes.end()}; }

// A zVera account at a plain-HTTP sign-session stub, logged in with a PIN
// the stub accepts at once.
class SignSessionSigning : public remoteaccounts::ManagerTest {
protected:
    void start(cloudtest::StubKey key)
    {
        std::string why;
        stub = cloudtest::startStub<cloudtest::SignSessionServiceStub>(why, key, cloudtest::StubTransport::Plain);
        if (!stub) GTEST_SKIP() << why;
        stub->set("pin", "1234");
        load("[zVera]\nURL = \"" + stub->address() + "\"\n\n" + zVeraEntry("dev-stub", stub->accountKey()));
        session = open(0);
        ASSERT_EQ(login(session, "1234"), CKR_OK);
        ASSERT_FALSE(manager->findSlot(0)->sessionId.empty());
    }
    // C_Sign as pkcs11-tool calls it: the length, then the bytes.
    CK_RV signTwice(const std::string &data, std::vector<std::uint8_t> &signature)
    {
        CK_ULONG length = 0;
        const CK_RV rv = manager->sign(session, reinterpret_cast<const CK_BYTE *>(data.data()),
                                       static_cast<CK_ULONG>(data.size()), nullptr, &length);
        if (rv != CKR_OK) return rv;
        signature.assign(length, 0);
        // The data of the second call is not used.
        return manager->sign(session, reinterpret_cast<const CK_BYTE *>("x"), 1, signature.data(), &length);
    }

    std::unique_ptr<cloudtest::SignSessionServiceStub> stub;
    CK_SESSION_HANDLE session = 0;
};

TEST_F(SignSessionSigning, RsaSignatureInOneServiceCall)
{
    start(cloudtest::StubKey::Rsa2048);
    if (IsSkipped()) return;
    ASSERT_EQ(signInit(session, CKM_RSA_PKCS), CKR_OK);
    const std::int64_t before = std::time(nullptr);
    std::vector<std::uint8_t> signature;
    ASSERT_EQ(signTwice(kDigestInfo, signature), CKR_OK);
    const std::int64_t after = std::time(nullptr);
    EXPECT_EQ(signature.size(), 256u);
    EXPECT_TRUE(opensslVerifies(stub->accountKey().certPem, kDigestInfo, text(signature), dir));

    const auto requests = stub->requests("signNoVerify");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].field("request/data"), base64Of(kDigestInfo));
    // The session lives on for the service's inactivity time (300 s) after the signature.
    const quenzelcloud::CloudSlot *slot = manager->findSlot(0);
    EXPECT_GE(slot->inactivityDeadline, before + 300);
    EXPECT_LE(slot->inactivityDeadline, after + 300);
}

TEST_F(SignSessionSigning, EcdsaSignatureOfADigest)
{
    start(cloudtest::StubKey::P256);
    if (IsSkipped()) return;
    CK_MECHANISM_TYPE mechanism = 0;
    CK_ULONG count = 1;
    ASSERT_EQ(manager->getMechanismList(0, &mechanism, &count), CKR_OK);
    EXPECT_EQ(mechanism, CKM_ECDSA);
    ASSERT_EQ(signInit(session, CKM_ECDSA), CKR_OK);
    const std::string digest(32, '\x3C');
    std::vector<std::uint8_t> signature;
    ASSERT_EQ(signTwice(digest, signature), CKR_OK);
    EXPECT_EQ(signature.size(), 64u);
    EXPECT_TRUE(opensslVerifies(stub->accountKey().certPem, digest, ecdsaDer(signature), dir));
}

// A short buffer keeps the signature for the next call; a new C_SignInit drops it.
TEST_F(SignSessionSigning, CachedSignatureSurvivesAShortBufferOnly)
{
    start(cloudtest::StubKey::Rsa2048);
    if (IsSkipped()) return;
    ASSERT_EQ(signInit(session, CKM_RSA_PKCS), CKR_OK);
    const auto *data = reinterpret_cast<const CK_BYTE *>(kDigestInfo.data());
    std::vector<std::uint8_t> buffer(256);
    CK_ULONG length = 255;
    EXPECT_EQ(manager->sign(session, data, 51, buffer.data(), &length), CKR_GENERAL_ERROR);
    length = 256;
    ASSERT_EQ(manager->sign(session, data, 51, buffer.data(), &length), CKR_OK);
    EXPECT_EQ(length, 256u);
    EXPECT_EQ(stub->requestCount("signNoVerify"), 1u);
    EXPECT_TRUE(opensslVerifies(stub->accountKey().certPem, kDigestInfo, text(buffer), dir));

    CK_ULONG query = 0;
    ASSERT_EQ(manager->sign(session, data, 51, nullptr, &query), CKR_OK);
    ASSERT_EQ(signInit(session, CKM_RSA_PKCS), CKR_OK);
    ASSERT_EQ(manager->sign(session, data, 51, nullptr, &query), CKR_OK);
    EXPECT_EQ(stub->requestCount("signNoVerify"), 3u);
}

// A refused signature ends the server session: the token counts as gone,
// the service's result is the last error and the next signature needs a new
// login (it reaches no service).
TEST_F(SignSessionSigning, RefusedSignatureEndsTheServerSession)
{
    start(cloudtest::StubKey::Rsa2048);
    if (IsSkipped()) return;
    stub->set("fault.signNoVerify", "KEY_BLOCKED");
    ASSERT_EQ(signInit(session, CKM_RSA_PKCS), CKR_OK);
    std::vector<std::uint8_t> signature;
    EXPECT_EQ(signTwice(kDigestInfo, signature), CKR_TOKEN_NOT_PRESENT);
    EXPECT_EQ(manager->getLastError(), 54u);
    const quenzelcloud::CloudSlot *slot = manager->findSlot(0);
    EXPECT_TRUE(slot->sessionId.empty());
    EXPECT_EQ(slot->maxInactivity, 0);
    EXPECT_EQ(slot->inactivityDeadline, 0);

    stub->clear("fault.signNoVerify");
    ASSERT_EQ(signInit(session, CKM_RSA_PKCS), CKR_OK);
    EXPECT_EQ(signTwice(kDigestInfo, signature), CKR_TOKEN_NOT_PRESENT);
    EXPECT_EQ(manager->getLastError(), 5u);
    EXPECT_EQ(stub->requestCount("signNoVerify"), 1u);
}

// An answer without signature bytes is a failed signature, not an empty one.
TEST_F(SignSessionSigning, AnswerWithoutSignatureFails)
{
    start(cloudtest::StubKey::Rsa2048);
    if (IsSkipped()) return;
    stub->set("noSignData", "1");
    ASSERT_EQ(signInit(session, CKM_RSA_PKCS), CKR_OK);
    CK_ULONG length = 99;
    EXPECT_EQ(manager->sign(session, reinterpret_cast<const CK_BYTE *>("abc"), 3, nullptr, &length),
              CKR_TOKEN_NOT_PRESENT);
    EXPECT_EQ(length, 99u);
    EXPECT_EQ(manager->getLastError(), 1u);
}

// Data beyond the service's request buffer is refused before any call and
// leaves the server session as it was.
TEST_F(SignSessionSigning, OverlongDataKeepsTheServerSession)
{
    start(cloudtest::StubKey::Rsa2048);
    if (IsSkipped()) return;
    ASSERT_EQ(signInit(session, CKM_RSA_PKCS), CKR_OK);
    const std::string sessionId = manager->findSlot(0)->sessionId;
    std::vector<std::uint8_t> signature;
    EXPECT_EQ(signTwice(std::string(5001, 'a'), signature), CKR_DATA_LEN_RANGE);
    EXPECT_EQ(manager->findSlot(0)->sessionId, sessionId);
    EXPECT_EQ(stub->requestCount("signNoVerify"), 0u);
    EXPECT_EQ(signTwice(kDigestInfo, signature), CKR_OK);
}

// A jPelt account at a plain-HTTP seal stub, logged in with a PIN that
// decrypts its seal password.
class SealSigning : public remoteaccounts::ManagerTest {
protected:
    void SetUp() override
    {
        std::string why;
        stub = cloudtest::startStub<cloudtest::SealServiceStub>(why, cloudtest::StubKey::Rsa2048,
                                                                cloudtest::StubTransport::Plain);
        if (!stub) GTEST_SKIP() << why;
        const std::string plain = "0123456789ABCDEF";
        // The service sees the password as lower-case hex of the decrypted bytes.
        stub->set("password", orvalis::test::toHex(orvalis::test::Bytes(plain.begin(), plain.end())));
        std::ofstream(dir.file("QuenzelCloudShered")) << "dG9rZW4tcGllY3plY2k=";
        load("[jPelt]\nURL = \"" + stub->address() + "\"\n\n[[jPeltToken]]\nDEV_ID = \"seal-dev\"\nPWD = \"" +
             remoteaccounts::sealStoredHex("1234", plain) + "\"\nAUTH_TOKEN_FOLDER = \"" + dir.path().string() +
             "\"\nCRT = \"" + accountCrt(stub->accountKey()) + "\"\n");
        session = open(0);
        ASSERT_EQ(login(session, "1234"), CKR_OK);
        ASSERT_FALSE(manager->findSlot(0)->sessionId.empty());
        ASSERT_EQ(signInit(session, CKM_RSA_PKCS), CKR_OK);
    }
    CK_RV sign(const std::string &data, std::vector<std::uint8_t> &signature)
    {
        CK_ULONG length = 512;
        signature.assign(length, 0);
        const CK_RV rv = manager->sign(session, reinterpret_cast<const CK_BYTE *>(data.data()),
                                       static_cast<CK_ULONG>(data.size()), signature.data(), &length);
        signature.resize(rv == CKR_OK ? length : 0);
        return rv;
    }

    std::unique_ptr<cloudtest::SealServiceStub> stub;
    CK_SESSION_HANDLE session = 0;
};

// The data goes out as the digest, unhashed, with the session's description,
// which the signature uses up.
TEST_F(SealSigning, SignsTheDataAsGivenWithTheDescriptionOnce)
{
    const std::string description = "Faktura 7/2026";
    CK_ATTRIBUTE attribute{0xABEC100B, const_cast<char *>(description.data()),
                           static_cast<CK_ULONG>(description.size())};
    IntegerNumberList handles;
    ASSERT_EQ(manager->findObjectsInit(session, nullptr, 0, handles), CKR_OK);
    ASSERT_EQ(manager->SetAttributeValue(session, 1, &attribute, 1), CKR_OK);
    std::vector<std::uint8_t> signature;
    ASSERT_EQ(sign(kDigestInfo, signature), CKR_OK);
    EXPECT_TRUE(opensslVerifies(stub->accountKey().certPem, kDigestInfo, text(signature), dir));
    ASSERT_EQ(signInit(session, CKM_RSA_PKCS), CKR_OK);
    ASSERT_EQ(sign(kDigestInfo, signature), CKR_OK);

    const auto requests = stub->requests("CSSignDigest");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].field("hash"), base64Of(kDigestInfo));
    EXPECT_EQ(requests[0].field("description"), description);
    EXPECT_FALSE(requests[1].has("description"));
}

// Results 2 and 9 keep the seal session for the next try, any other ends it;
// each is the last error.
TEST_F(SealSigning, FailedSignatureTable)
{
    const struct {
        const char *fault;
        CK_ULONG result;
        bool keepsSession;
    } rows[] = {{"-", 9, true}, {"nodetail", 2, true}, {"SignError", 4, false}};
    const std::string sessionId = manager->findSlot(0)->sessionId;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.fault);
        stub->set("fault.CSSignDigest", row.fault);
        std::vector<std::uint8_t> signature;
        EXPECT_EQ(sign(kDigestInfo, signature), CKR_GENERAL_ERROR);
        EXPECT_EQ(manager->getLastError(), row.result);
        EXPECT_EQ(manager->findSlot(0)->sessionId, row.keepsSession ? sessionId : "");
    }
}

// The module whose remote-token file (in the user's folder) names a zVera account at
// the stub; each client logs in with a PIN the stub accepts at once and signs
// a DigestInfo with RSA-PKCS; openssl verifies with the account certificate.
class RemoteSigningModule : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string why;
        stub = cloudtest::startStub<cloudtest::SignSessionServiceStub>(why, cloudtest::StubKey::Rsa2048,
                                                                       cloudtest::StubTransport::Plain);
        if (!stub) GTEST_SKIP() << why;
        stub->set("pin", "1234");
        writeFile(dir.file("quenzelCloud.ini"),
                  "[zVera]\nURL = \"" + stub->address() + "\"\n\n" + zVeraEntry("dev-tool", stub->accountKey()));
        writeFile(dir.file("digestinfo"), kDigestInfo);
        // No card slot of a PC/SC service that runs beside the tests comes first.
        run.environment = {"KALVEX_PKCS11_ENABLE_LOGGING=1",
                           "KALVEX_PKCS11_LOG_FILE_NAME=" + dir.file("module.log").string(),
                           "PCSCLITE_CSOCK_NAME=/nonexistent/pcscd.comm"};
        run.useRemoteTokenFolder(dir.path());
    }
    // `argv` run in the folder; true when it ended well and wrote a signature
    // that openssl verifies.
    void expectVerifiedSignature(std::vector<std::string> argv)
    {
        argv.insert(argv.begin(), {"env", "-C", dir.path().string()});
        const orvalis::test::CommandResult r = run(argv);
        ASSERT_TRUE(r.ok()) << r.out << r.err << "\nmodule log:\n" << readFile(dir.file("module.log"));
        EXPECT_TRUE(opensslVerifies(stub->accountKey().certPem, kDigestInfo, readFile(dir.file("signature")), dir)) << r.out << r.err << "\nmodule log:\n" << readFile(dir.file("module.log"));
    }

    std::unique_ptr<cloudtest::SignSessionServiceStub> stub;
    remoteaccounts::TempDir dir;
    ClientRun run;
};

// pkcs11-tool hands C_Sign a buffer at once.
TEST_F(RemoteSigningModule, Pkcs11ToolSignatureVerifiedByOpenssl)
{
    if (IsSkipped()) return;
    if (!onPath("pkcs11-tool")) GTEST_SKIP() << "pkcs11-tool is not installed";
    expectVerifiedSignature({"pkcs11-tool", "--module", CARD_MODULE, "--token-label", "KALVEX", "--login", "--pin",
                             "1234", "--sign", "-m", "RSA-PKCS", "--label", "dev-tool", "-i",
                             dir.file("digestinfo").string(), "-o", dir.file("signature").string()});
    EXPECT_EQ(stub->requestCount("signNoVerify"), 1u);
}

// python3-pykcs11 asks for the length first, then for the bytes: the module
// keeps the operation and the signature between the two calls, one service
// call.
TEST_F(RemoteSigningModule, PyKcs11LengthQueryThenSignature)
{
    if (IsSkipped()) return;
    if (!orvalis::test::runCommand({"/usr/bin/python3", "-c", "import PyKCS11"}).ok())
        GTEST_SKIP() << "python3-pykcs11 is not installed";
    const char *script = R"PY(
import sys
import PyKCS11
lib = PyKCS11.PyKCS11Lib()
lib.load(sys.argv[1])
slot = [s for s in lib.getSlotList(tokenPresent=True) if lib.getTokenInfo(s).label.strip() == "KALVEX"][0]
session = lib.openSession(slot, PyKCS11.CKF_SERIAL_SESSION)
session.login("1234")
key = session.findObjects([(PyKCS11.CKA_CLASS, PyKCS11.CKO_PRIVATE_KEY)])[0]
data = open(sys.argv[2], "rb").read()
signature = bytes(session.sign(key, data, PyKCS11.Mechanism(PyKCS11.CKM_RSA_PKCS)))
open(sys.argv[3], "wb").write(signature)
)PY";
    expectVerifiedSignature({"/usr/bin/python3", "-c", script, CARD_MODULE, dir.file("digestinfo").string(),
                             dir.file("signature").string()});
    EXPECT_EQ(stub->requestCount("signNoVerify"), 1u);
}

// An account whose certificate does not decode is not listed: python3-pykcs11
// reads the slot and token information of every slot listed.
TEST_F(RemoteSigningModule, EveryListedSlotAnswers)
{
    if (IsSkipped()) return;
    if (!orvalis::test::runCommand({"/usr/bin/python3", "-c", "import PyKCS11"}).ok())
        GTEST_SKIP() << "python3-pykcs11 is not installed";
    writeFile(dir.file("quenzelCloud.ini"),
              "[zVera]\nURL = \"" + stub->address() + "\"\n\n" + zVeraEntry("dev-a", stub->accountKey()) +
                  "[[zVeraToken]]\nDEV_ID = \"dev-bad\"\nCRT = \"bm90IGEgY2VydGlmaWNhdGU=\"\n\n" +
                  zVeraEntry("dev-b", stub->accountKey()));
    const char *script = R"PY(
import sys
import PyKCS11
lib = PyKCS11.PyKCS11Lib()
lib.load(sys.argv[1])
for slot in lib.getSlotList(tokenPresent=True):
    lib.getSlotInfo(slot)
    print("slot", slot, lib.getTokenInfo(slot).model.strip())
)PY";
    const orvalis::test::CommandResult r = run({"/usr/bin/python3", "-c", script, CARD_MODULE});
    ASSERT_TRUE(r.ok()) << r.out << r.err << "\nmodule log:\n" << readFile(dir.file("module.log"));
    std::size_t remote = 0;
    for (std::size_t at = r.out.find(" zVera\n"); at != std::string::npos; at = r.out.find(" zVera\n", at + 1)) ++remote;
    EXPECT_EQ(remote, 2u) << r.out;
}

} // namespace
