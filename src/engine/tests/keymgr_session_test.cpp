// The key manager's PKCS#11 device set-up, token sessions, login and token
// key operations over softhsm2 through the fault-injecting shim module;
// signatures checked by OpenSSL.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <list>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "libutils/src/vidid.h"
#include "libx509/certificate.h"
#include "src/base/api/orvapi.h"
#include "src/base/api/orvmsgflags.h"
#include "src/base/api/orvpin.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"
#include "src/engine/tests/p11token.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"
#include "version/fileversion.h"

using namespace orvalis::test;

namespace {

// A PKCS#11 profile naming `library` and the alternatives `list`.
std::unique_ptr<OrvProfile> pkcs11Profile(const std::string &library, const std::string &list, bool keepSession) {
    auto profile = createProfile(ORVPROFILE_PKCS11);
    profile->setAttr(ORVPROFILE_ATTR_PKCS11_LIB, library);
    profile->setAttr(ORVPROFILE_ATTR_PKCS11_LIB_LIST, list);
    const std::int32_t keep = keepSession ? 1 : 0;
    // The flag goes in through the pointer-and-size form as a four-byte integer, unlike the two
    // string attributes above.
    profile->setAttr(ORVPROFILE_ATTR_KEEP_SESSION_OPEN, &keep, sizeof keep);
    return profile;
}

// Copies of the shim under other names, made once for the process.
const std::filesystem::path &shimCopy(const std::string &name) {
    // The directory and the map live until the process ends, so a library loaded from a copy keeps
    // its file between tests. Map nodes do not move on insertion, so a returned reference stays
    // valid when further copies are made.
    static TempDir dir;
    static std::map<std::string, std::filesystem::path> made;
    // A new name inserts an empty path, and that emptiness marks a copy still to be made. A later
    // call with the same name returns the existing file, including any bytes shimWithVersion has
    // patched into it.
    auto &path = made[name];
    if (path.empty()) {
        path = dir.file(name);
        std::filesystem::copy_file(P11SHIM_MODULE, path, std::filesystem::copy_options::overwrite_existing);
    }
    return path;
}

// Parses one DER certificate; readFrom reports success with a positive number. A parse failure is
// recorded as a test failure, but the certificate object is still returned, so the caller runs on.
SignedCertificate certificateOf(const Bytes &der) {
    SignedCertificate certificate;
    EXPECT_GT(certificate.readFrom(der.data(), static_cast<int>(der.size()), 0), 0);
    return certificate;
}

// Each test gets its own shim controls, work directory and context. Tests call open() themselves
// because the library and the keep-session setting differ between them.
class KeyManagerPkcs11Test : public testing::Test {
protected:
    // Skipping in SetUp also skips the test body, so the tests may use token() without asking
    // again whether the software token could be prepared.
    void SetUp() override {
        if (!token().ready) GTEST_SKIP() << token().why;
    }
    // A context on `library` with the token "orv" as signing and decryption
    // token, its RSA key (id 01) for both.
    void open(const std::string &library = P11SHIM_MODULE, bool keepSession = false) {
        // The order matters: the configuration needs its context and profile before the key
        // manager is bound, and the slot list can be read only once initDevice has loaded the
        // module. A repeated call builds the new context before the assignment destroys the old
        // one. A failed ASSERT leaves open() but not the calling test.
        ctx = std::make_unique<ORVctx>();
        ctx->cfgManager.setContext(ctx.get());
        ASSERT_EQ(ctx->cfgManager.setProfile(pkcs11Profile(library, "", keepSession)), 0);
        ASSERT_EQ(ctx->keyManager.bind(ctx.get()), EKM_OK);
        ASSERT_EQ(keys().initDevice(), EKM_OK);
        ASSERT_EQ(keys().device.initSlots(true), E_P11D_OK);
        for (int token : {KeyManager::TOKEN_SIGNING, KeyManager::TOKEN_DECRYPTION})
            std::memcpy(keys().tokenIdentities[token], "orv", 3);
        // openSession answers EKM_KEY_NOT_FOUND while these flags are clear. The key ids are byte
        // strings: 0x01 is the token's RSA key, and tests that want the EC key replace it with
        // 0x02.
        keys().flags = KeyManager::FLAG_SIGN_KEY | KeyManager::FLAG_DECRYPT_KEY;
        keys().signingKeyIds = {{0x01}};
        keys().decryptionKeyIds = {{0x01}};
    }
    KeyManager &keys() { return ctx->keyManager; }
    // Any non-zero result of opening is returned as it is and no login is tried. The slot -1 means
    // a search by identity, and the last argument of the opening call asks for a read-only
    // session.
    int openAndLogin() {
        if (const int opened = keys().openPKCS11TokenSession(keys().tokenIdentities[1], -1, false)) return opened;
        return keys().loginPKCS11Token(kPin, false);
    }
    // Whether OpenSSL accepts `signature` over `digest` with the certificate's key.
    bool verifies(const OpensslCert &cert, const Bytes &digest, const std::uint8_t *signature, std::uint32_t length) {
        // OpenSSL gets the digest itself, not the message: with digest:sha256 it takes the 32
        // input bytes as already hashed. An RSA signature must therefore carry the SHA-256
        // DigestInfo, and an EC signature must be DER, not bare r || s.
        writeFile(work.file("digest"), digest);
        writeFile(work.file("sig"), Bytes(signature, signature + length));
        return runCommand({"openssl", "pkeyutl", "-verify", "-certin", "-inkey", cert.certPem.string(), "-pkeyopt",
                           "digest:sha256", "-in", work.file("digest").string(), "-sigfile",
                           work.file("sig").string()})
            .ok();
    }

    // Members are destroyed in reverse order, so the context goes first, while the shim controls
    // and the work directory still exist.
    Shim shim;
    TempDir work;
    std::unique_ptr<ORVctx> ctx;
    // Stands for a finished SHA-256 value; its 32 bytes matter, their content does not.
    const Bytes digest = Bytes(32, 0x5a);
};

TEST_F(KeyManagerPkcs11Test, TheConfiguredLibraryOrTheFirstAlternativeThatLoads) {
    const std::string card = shimCopy("QUENZELP11.SO").string();
    const std::string other = shimCopy("libvendor.so").string();
    const struct {
        std::string library, list;
        int result;
        std::string used;
        bool remoteFlagsKept;
    } rows[] = {
        // The card line's module, named in capitals, keeps the remote-token flags.
        {card, "", EKM_OK, card, true},
        {P11SHIM_MODULE, "", EKM_OK, P11SHIM_MODULE, false},
        // Empty entries are skipped, the first named library is tried first.
        {"/nonexistent/libnone.so", ";;" + other + ";" + std::string(P11SHIM_MODULE), EKM_OK, other, true},
        {"/nonexistent/libnone.so", ";/nonexistent/libtwo.so;", 31, "/nonexistent/libnone.so", true},
    };
    for (const auto &row : rows) {
        ORVctx context;
        context.cfgManager.setContext(&context);
        ASSERT_EQ(context.cfgManager.setProfile(pkcs11Profile(row.library, row.list, false)), 0);
        ASSERT_EQ(context.keyManager.bind(&context), EKM_OK);
        // Both flags start as true, so a false afterwards comes from initDevice. The directly
        // configured plain shim clears them; the QUENZELP11.SO copy, the library found through the
        // list and the failed set-up leave them alone.
        context.keyManager.signTokenIsZVera = context.keyManager.signTokenIsKLoma = true;
        EXPECT_EQ(context.keyManager.initDevice(), row.result) << row.library;
        EXPECT_EQ(context.keyManager.moduleInitialised, row.result == EKM_OK);
        EXPECT_EQ(context.cfgManager.pkcs11Library(), row.used);
        EXPECT_EQ(context.keyManager.signTokenIsZVera, row.remoteFlagsKept) << row.library;
        EXPECT_EQ(context.keyManager.signTokenIsKLoma, row.remoteFlagsKept) << row.library;
        // Release succeeds after a failed set-up too, as the last row shows, so callers need not
        // remember whether initDevice worked.
        EXPECT_EQ(context.keyManager.releaseDevice(), EKM_OK);
        EXPECT_FALSE(context.keyManager.device.libLoaded);
    }
    // A key manager that was not bound to a context has nothing to release and answers 1 instead
    // of EKM_OK.
    KeyManager unbound;
    EXPECT_EQ(unbound.releaseDevice(), 1);
}

TEST_F(KeyManagerPkcs11Test, ForgettingWipesThePinsWhileAllowedAndClosesTheSession) {
    open();
    // The second round can open and log in again because the first one closed the session. With
    // wipe 0 the session still closes, but both PINs keep their values.
    for (const std::uint8_t wipe : {1, 0}) {
        ASSERT_EQ(openAndLogin(), EKM_OK);
        keys().sgnPIN = "sign";
        keys().encPIN = "decrypt";
        keys().wipePinsOnForget = wipe;
        EXPECT_EQ(keys().forgetPinsAndCloseSession(), EKM_OK);
        EXPECT_EQ(keys().device.isSession, -1);
        EXPECT_EQ(keys().sgnPIN, wipe ? "" : "sign");
        EXPECT_EQ(keys().encPIN, wipe ? "" : "decrypt");
    }
    // A key-file profile has no session to close.
    ORVctx file;
    // wipePinsOnForget is left at its initial value here, so this part also shows that wiping is
    // the default.
    file.cfgManager.setContext(&file);
    ASSERT_EQ(file.cfgManager.setProfile(createProfile(ORVPROFILE_PKCS12)), 0);
    file.keyManager.bind(&file);
    file.keyManager.sgnPIN = "sign";
    EXPECT_EQ(file.keyManager.forgetPinsAndCloseSession(), EKM_OK);
    EXPECT_TRUE(file.keyManager.sgnPIN.empty());
}

TEST_F(KeyManagerPkcs11Test, ExternalPinOnlyWhenEveryTokenHasAProtectedPath) {
    open();
    // The protected path alone gives permission in the second row. The model "Luna K7" takes it
    // away again while the call still succeeds. Without slots, or with a failing token query, the
    // call returns an error and the answer is 0.
    const struct {
        unsigned long protectedPath, noSlots, tokenInfoRv;
        const char *model;
        int result;
        std::uint8_t allowed;
    } rows[] = {
        {0, 0, 0, "", EKM_OK, 0},         {1, 0, 0, "", EKM_OK, 1},
        {1, 0, 0, "Luna K7", EKM_OK, 0},  {1, 1, 0, "", EKM_CRD_NOTF, 0},
        {1, 0, CKR_DEVICE_ERROR, "", EKM_CRD_COM, 0},
    };
    for (const auto &row : rows) {
        // The model text is set only for the row that has one, so the rows after it rely on this
        // reset. The slots are not read again by the test: checkIfLibAllowsExternPin notices
        // no_slots by itself.
        shim.reset();
        shim.set("protected_path", row.protectedPath);
        shim.set("no_slots", row.noSlots);
        shim.set("token_info_rv", row.tokenInfoRv);
        if (*row.model) shim.text("model", row.model);
        // Starting from 7, a value no row expects, shows that the answer is written in every row,
        // including the two that fail.
        std::uint8_t allowed = 7;
        EXPECT_EQ(keys().checkIfLibAllowsExternPin(allowed), row.result) << row.model << row.protectedPath;
        EXPECT_EQ(allowed, row.allowed) << row.model << row.protectedPath;
    }
}

// Kinds 2 and 16 ask for a PIN only when the key wants one per operation, giving the masks 16 and
// 64. Kinds 4 and 8 give 0 even then.
TEST_F(KeyManagerPkcs11Test, RequiredPinsOfTheDevice) {
    open();
    const struct {
        std::uint8_t perOperation;
        std::int32_t kind, result, mask;
    } rows[] = {{1, 2, EKM_OK, 16}, {0, 2, EKM_OK, 0},  {1, 16, EKM_OK, 64},
                {1, 4, EKM_OK, 0},  {1, 8, EKM_OK, 0},  {1, 3, EKM_BAD_PARAM, -1}};
    for (const auto &row : rows) {
        keys().perOperationPin = row.perOperation;
        // The start value -1 tells "no PIN needed", which writes 0, from a rejected kind: for kind
        // 3 the call returns EKM_BAD_PARAM and leaves the output untouched.
        std::int32_t mask = -1;
        EXPECT_EQ(keys().getRequiredPins(row.kind, &mask), row.result) << row.kind;
        EXPECT_EQ(mask, row.mask) << row.kind;
    }
}

TEST_F(KeyManagerPkcs11Test, TokenSessionsByIdentityAndSlot) {
    open();
    char other[KeyManager::kTokenIdentityLength] = "someone else";
    EXPECT_EQ(keys().openPKCS11TokenSession(other, -1, false), EKM_CRD_NOTF);
    EXPECT_EQ(keys().openPKCS11TokenSession(keys().tokenIdentities[1], 0, false), EKM_OK);
    // isSession is not a truth value: it is 0 for this open session on slot 0 and -1 when there is
    // none. Compare it with -1.
    EXPECT_EQ(keys().device.isSession, 0);
    EXPECT_TRUE(keys().device.readOnly);
    // A read-only session stays when read-write is wanted: the device opens no second one.
    EXPECT_EQ(keys().openPKCS11TokenSession(keys().tokenIdentities[1], -1, true), EKM_CRD_COM);
    EXPECT_TRUE(keys().device.readOnly);
    // Closing here lets the next part start without a session; otherwise the read-only one would
    // again block the read-write request.
    keys().forgetPinsAndCloseSession();
    // Without the keep-session setting an open session is closed and opened anew.
    ASSERT_EQ(keys().openPKCS11TokenSession(keys().tokenIdentities[1], -1, true), EKM_OK);
    EXPECT_EQ(keys().openPKCS11TokenSession(keys().tokenIdentities[1], -1, false), EKM_OK);
    EXPECT_TRUE(keys().device.readOnly);
    keys().forgetPinsAndCloseSession();

    // An unrecognised token counts as no matching token, while a device error is a communication
    // failure. Both hold for a search through the slots (-1) and for a named slot (0).
    const struct {
        CK_RV tokenInfo;
        std::int32_t slot;
        int result;
    } rows[] = {{CKR_TOKEN_NOT_RECOGNIZED, -1, EKM_CRD_NOTF},
                {CKR_TOKEN_NOT_RECOGNIZED, 0, EKM_CRD_NOTF},
                {CKR_DEVICE_ERROR, -1, EKM_CRD_COM},
                {CKR_DEVICE_ERROR, 0, EKM_CRD_COM}};
    for (const auto &row : rows) {
        shim.set("token_info_rv", row.tokenInfo);
        EXPECT_EQ(keys().openPKCS11TokenSession(keys().tokenIdentities[1], row.slot, false), row.result)
            << row.tokenInfo << " " << row.slot;
    }
    shim.reset();
    shim.set("no_slots", 1);
    // The device works from its stored slot list, so the list is read again after no_slots is set.
    // An empty list is a success for initSlots; the missing token shows only when a session is
    // wanted.
    ASSERT_EQ(keys().device.initSlots(true), E_P11D_OK);
    EXPECT_EQ(keys().openPKCS11TokenSession(keys().tokenIdentities[1], -1, false), EKM_CRD_NOTF);
}

// The same module answer can mean different results depending on the kind of token.
// CKR_FUNCTION_CANCELED gives 75 with signTokenIsZVera and 60 with neither flag; CKR_DEVICE_ERROR
// gives 80 and 13 in the same two cases.
TEST_F(KeyManagerPkcs11Test, LoginAnswersMapToResults) {
    open();
    const struct {
        CK_RV rv;
        bool zVera, kLoma;
        int result;
    } rows[] = {
        {CKR_FUNCTION_CANCELED, true, false, 75}, {CKR_CANCEL, false, true, 100},
        {CKR_FUNCTION_CANCELED, false, false, 60}, {CKR_DEVICE_ERROR, false, false, 13},
        {CKR_DEVICE_ERROR, true, false, 80},      {CKR_PIN_INCORRECT, false, false, 13},
        {CKR_PIN_LEN_RANGE, false, false, 13},    {CKR_PIN_LOCKED, false, false, 27},
        {CKR_GENERAL_ERROR, false, false, 25},
    };
    for (const auto &row : rows) {
        // The session is opened anew for each row, because the failed login of the row before has
        // closed it.
        ASSERT_EQ(keys().openPKCS11TokenSession(keys().tokenIdentities[1], -1, false), EKM_OK);
        shim.set("login_rv", row.rv);
        keys().signTokenIsZVera = row.zVera;
        keys().signTokenIsKLoma = row.kLoma;
        EXPECT_EQ(keys().loginPKCS11Token(kPin, false), row.result) << row.rv;
        EXPECT_EQ(keys().device.isSession, -1) << "an error closes the session";
    }
    shim.reset();
    keys().signTokenIsZVera = keys().signTokenIsKLoma = false;
    EXPECT_EQ(keys().loginPKCS11Token(kPin, false), EKM_CRD_COM);  // no session
    ASSERT_EQ(keys().openPKCS11TokenSession(keys().tokenIdentities[1], -1, false), EKM_OK);
    // Here the token itself refuses the PIN, with no injected answer, and the result matches the
    // CKR_PIN_INCORRECT row.
    EXPECT_EQ(keys().loginPKCS11Token("0000", false), 13);
    ASSERT_EQ(openAndLogin(), EKM_OK);
    // Logged in: no PIN reuses the session, a PIN logs in again.
    const unsigned long logins = shim.count("C_Login");
    // The unchanged C_Login count proves that nothing was sent to the token; the result alone
    // could not tell reuse from a second login.
    EXPECT_EQ(keys().loginPKCS11Token("", false), EKM_OK);
    EXPECT_EQ(shim.count("C_Login"), logins);
    EXPECT_EQ(keys().loginPKCS11Token(kPin, false), EKM_OK);
    EXPECT_EQ(shim.count("C_Login"), logins + 1);
    keys().forgetPinsAndCloseSession();

    // The PIN pad: the module takes the PIN on its own path.
    shim.text("pinpad_pin", kPin.c_str());
    ASSERT_EQ(keys().openPKCS11TokenSession(keys().tokenIdentities[1], -1, false), EKM_OK);
    // The second argument chooses the PIN pad. The session is freshly opened and not logged in, so
    // the empty PIN cannot succeed here by reusing an earlier login.
    EXPECT_EQ(keys().loginPKCS11Token("", true), EKM_OK);
    EXPECT_EQ(keys().device.loggedIn, 1u);
}

TEST_F(KeyManagerPkcs11Test, SessionForAnOperationAsksItsPin) {
    open();
    // A PIN is handed out once.
    ctx->cfgManager.setOption(ORVOPT_REMEMBER_PIN_TIME, 0, true);
    // With no key flags the missing key is reported before any PIN is asked for.
    keys().flags = 0;
    EXPECT_EQ(keys().openSession(MSG_SIGN), EKM_KEY_NOT_FOUND);
    EXPECT_EQ(keys().openSession(MSG_DECRYPT), EKM_KEY_NOT_FOUND);
    keys().flags = KeyManager::FLAG_SIGN_KEY | KeyManager::FLAG_DECRYPT_KEY;
    // No PIN is stored yet, so the result names the one that is wanted: 48 for signing and 49 for
    // decryption.
    EXPECT_EQ(keys().openSession(MSG_SIGN_RAW), 48);
    EXPECT_EQ(keys().openSession(MSG_DECRYPT), 49);
    // Verification alone needs no PIN.
    EXPECT_EQ(keys().openSession(MSG_VER_SIGN), EKM_OK);
    keys().forgetPinsAndCloseSession();
    // openSession takes the PIN from the context's store, logs in with it and keeps a copy in
    // sgnPIN, which is why the copy can be compared below.
    ctx->storePin(ORV_PIN_SIGN, kPin.data(), kPin.size());
    EXPECT_EQ(keys().openSession(MSG_SIGN), EKM_OK);
    EXPECT_EQ(keys().sgnPIN, kPin);
    EXPECT_NE(keys().device.isSession, -1);
    keys().forgetPinsAndCloseSession();

    EXPECT_EQ(keys().openSessionAndLogin(1), 48);  // the PIN was handed out once
    ctx->storePin(ORV_PIN_SIGN, kPin.data(), kPin.size());
    EXPECT_EQ(keys().openSessionAndLogin(1), EKM_OK);
    EXPECT_EQ(keys().device.loggedIn, 1u);
    // Both operations use the same token and the same PIN text, yet the signing PIN stored above
    // does not serve decryption, and the result asks for the decryption PIN.
    EXPECT_EQ(keys().openSessionAndLogin(2), 49);
}

TEST_F(KeyManagerPkcs11Test, SignaturesOfTheTokenKeysVerifyWithOpenssl) {
    open();
    std::uint8_t out[512];
    std::uint32_t length = sizeof out;
    EXPECT_EQ(keys().signDigestRsaPKCS11(digest.data(), 3, out, &length), 31);  // not logged in
    ASSERT_EQ(openAndLogin(), EKM_OK);
    // The length is the buffer's capacity on entry and the signature's size on return, so it is
    // set again before the next call.
    length = sizeof out;
    ASSERT_EQ(keys().signDigestRsaPKCS11(digest.data(), 3, out, &length), EKM_OK);
    // 256 bytes is the modulus size of a 2048-bit RSA key.
    EXPECT_EQ(length, 256u);
    EXPECT_TRUE(verifies(token().rsa, digest, out, length));

    // The DigestInfo signed raw, and with the mechanism named.
    const Bytes info = [&] {
        Bytes prefix = {0x30, 0x31, 0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01,
                        0x65, 0x03, 0x04, 0x02, 0x01, 0x05, 0x00, 0x04, 0x20};
        // The raw calls do not add the DigestInfo, so the caller supplies it: 19 prefix bytes and
        // the 32 digest bytes make 51. The padding is still the token's work, and the result
        // passes the same OpenSSL check as signDigestRsaPKCS11.
        prefix.insert(prefix.end(), digest.begin(), digest.end());
        return prefix;
    }();
    length = sizeof out;
    ASSERT_EQ(keys().rawSignRsaPKCS11(info.data(), info.size(), out, &length), EKM_OK);
    EXPECT_TRUE(verifies(token().rsa, digest, out, length));
    length = sizeof out;
    ASSERT_EQ(keys().rawSignWithMechanismPKCS11(info.data(), info.size(), out, &length, CKM_RSA_PKCS), EKM_OK);
    EXPECT_TRUE(verifies(token().rsa, digest, out, length));

    keys().signingKeyIds = {{0x02}};
    // The cache belongs to the former id list. It is cleared together with each change of
    // signingKeyIds, so that the search starts from the EC key's id.
    keys().signingKeyIdCache.clear();
    length = sizeof out;
    ASSERT_EQ(keys().signDigestEcdsaPKCS11(digest.data(), 3, out, &length), EKM_OK);
    // The token delivers r || s; the key manager turns it into a DER SEQUENCE, whose first byte is
    // 0x30.
    EXPECT_EQ(out[0], 0x30);
    EXPECT_TRUE(verifies(token().ec, digest, out, length));

    // A DER value longer than the caller's buffer is not written past it.
    std::memset(out, 0xcc, sizeof out);
    // Only eight bytes are offered, so out[8] is the first byte past the allowed range and must
    // keep its 0xcc fill.
    length = 8;
    EXPECT_EQ(keys().signDigestEcdsaPKCS11(digest.data(), 3, out, &length), EKM_BAD_PARAM);
    EXPECT_EQ(out[8], 0xcc);
    length = sizeof out;
    // An unknown hash number is refused like a bad buffer. These parameter errors do not end the
    // session, as the call after them still reaches the token without a new login.
    EXPECT_EQ(keys().signDigestEcdsaPKCS11(digest.data(), 99, out, &length), EKM_BAD_PARAM);
    length = 0;
    EXPECT_EQ(keys().signDigestEcdsaPKCS11(digest.data(), 3, out, &length), EKM_BAD_PARAM);
    // An odd r || s from the token closes the session.
    shim.set("sign_short", 1);
    length = sizeof out;
    EXPECT_EQ(keys().signDigestEcdsaPKCS11(digest.data(), 3, out, &length), EKM_CRD_COM);
    EXPECT_EQ(keys().device.isSession, -1);
}

TEST_F(KeyManagerPkcs11Test, TokenRefusalsOfASignature) {
    open();
    // The key type and the per-operation setting change the result. CKR_KEY_SIZE_RANGE is 77 for
    // ECDSA without a per-operation PIN and 25 otherwise; CKR_TOKEN_NOT_PRESENT is 73 for RSA and
    // 25 for ECDSA. In the last row signing itself is not refused, but the PIN given just before
    // it is, with the same 53 as a refused signature PIN.
    const struct {
        CK_RV signRv, contextLoginRv;
        bool ecdsa, perOperation;
        int result;
    } rows[] = {
        {CKR_PIN_EXPIRED, 0, false, false, 78},      {CKR_PIN_LOCKED, 0, true, false, 27},
        {CKR_PIN_INCORRECT, 0, false, false, 53},    {CKR_KEY_SIZE_RANGE, 0, true, false, 77},
        {CKR_KEY_SIZE_RANGE, 0, true, true, 25},     {CKR_KEY_SIZE_RANGE, 0, false, false, 25},
        {CKR_TOKEN_NOT_PRESENT, 0, false, false, 73}, {CKR_TOKEN_NOT_PRESENT, 0, true, false, 25},
        {CKR_GENERAL_ERROR, 0, false, false, 25},    {0, CKR_PIN_INCORRECT, false, true, 53},
    };
    // Two rows need the per-operation PIN, so it must outlast its first use; with a remember time
    // of 0 it would be handed out once.
    ctx->cfgManager.setOption(ORVOPT_REMEMBER_PIN_TIME, 5, true);
    ctx->storePin(ORV_PIN_SIGN_KEY, kPin.data(), kPin.size());
    for (const auto &row : rows) {
        shim.reset();
        ASSERT_EQ(openAndLogin(), EKM_OK);
        shim.set("sign_rv", row.signRv);
        shim.set("context_login_rv", row.contextLoginRv);
        keys().perOperationPin = row.perOperation;
        keys().signingKeyIds = {{static_cast<std::uint8_t>(row.ecdsa ? 0x02 : 0x01)}};
        keys().signingKeyIdCache.clear();
        std::uint8_t out[512];
        std::uint32_t length = sizeof out;
        const int result = row.ecdsa ? keys().signDigestEcdsaPKCS11(digest.data(), 3, out, &length)
                                     : keys().signDigestRsaPKCS11(digest.data(), 3, out, &length);
        EXPECT_EQ(result, row.result) << row.signRv << " " << row.contextLoginRv;
        EXPECT_EQ(keys().device.isSession, -1) << "a refusal closes the session";
    }
    // The per-operation PIN is missing.
    shim.reset();
    // perOperationPin and the RSA key id still stand from the last row, so with the store emptied
    // the signature stops for the missing PIN and gives 51.
    ctx->clearPinCache();
    ASSERT_EQ(openAndLogin(), EKM_OK);
    std::uint8_t out[512];
    std::uint32_t length = sizeof out;
    EXPECT_EQ(keys().signDigestRsaPKCS11(digest.data(), 3, out, &length), 51);
}

TEST_F(KeyManagerPkcs11Test, KeepSessionCachesTheKeyHandleExceptWithIDPrime) {
    for (const bool idPrime : {false, true}) {
        // The module's file name makes the difference: the IDPrime copy has the same code as the
        // shim but is loaded under another name.
        open(idPrime ? shimCopy("libIDPrimePKCS11.so").string() : std::string(P11SHIM_MODULE), true);
        ASSERT_TRUE(ctx->cfgManager.keepSessionOpen());
        // The fixture's shim controls P11SHIM_MODULE, so a copy loaded under another name needs
        // controls of its own.
        Shim controls(idPrime ? shimCopy("libIDPrimePKCS11.so").c_str() : P11SHIM_MODULE);
        ctx->storePin(ORV_PIN_SIGN, kPin.data(), kPin.size());
        ASSERT_EQ(keys().openSessionAndLogin(1), EKM_OK);
        const CK_SESSION_HANDLE session = keys().device.hSession;
        std::uint8_t out[512];
        std::uint32_t length = sizeof out;
        ASSERT_EQ(keys().signDigestRsaPKCS11(digest.data(), 3, out, &length), EKM_OK);
        const CK_OBJECT_HANDLE cached = keys().cachedKeyHandle;
        EXPECT_EQ(cached != CK_INVALID_HANDLE, !idPrime);
        // The next operation goes on in the same session, except with IDPrime's module.
        EXPECT_EQ(keys().openSession(MSG_SIGN), EKM_OK);
        if (!idPrime) {
            EXPECT_EQ(keys().device.hSession, session);
            EXPECT_EQ(keys().device.loggedIn, 1u);
            // A search by identity alone goes on in the kept session too.
            EXPECT_EQ(keys().openPKCS11TokenSession(keys().tokenIdentities[1], -1, false), EKM_OK);
            EXPECT_EQ(keys().device.hSession, session);
        }
        if (idPrime) {
            // openSession succeeded for this module as well, but left a session that is not logged
            // in. The checks below need a kept login, so this round ends here.
            EXPECT_EQ(keys().device.loggedIn, 0u);
            continue;
        }
        length = sizeof out;
        ASSERT_EQ(keys().signDigestRsaPKCS11(digest.data(), 3, out, &length), EKM_OK);
        EXPECT_EQ(keys().cachedKeyHandle, cached);
        controls.set("sign_rv", CKR_GENERAL_ERROR);
        length = sizeof out;
        EXPECT_EQ(keys().signDigestRsaPKCS11(digest.data(), 3, out, &length), EKM_CRD_COM);
        // A failed signature drops the cached handle even in keep-session mode, so a later one has
        // to look the key up again.
        EXPECT_EQ(keys().cachedKeyHandle, CK_INVALID_HANDLE);
    }
}

// In keep-session mode the cached key handle serves only the session it was
// found in: once that session ends (closed after an operation whatever the
// setting, or with the device loaded again) the next signature in a new
// session looks the key up again instead of failing on a stale handle.
TEST_F(KeyManagerPkcs11Test, CachedKeyHandleEndsWithItsSession) {
    // Two ways for a session to end without an error. Loading the device again needs initSlots as
    // well, since the slot list belongs to the device set-up.
    const struct {
        const char *name;
        void (*end)(KeyManager &);
    } rows[] = {
        {"forgotten", [](KeyManager &keys) { EXPECT_EQ(keys.forgetPinsAndCloseSession(), EKM_OK); }},
        {"device loaded again",
         [](KeyManager &keys) {
             ASSERT_EQ(keys.initDevice(), EKM_OK);
             ASSERT_EQ(keys.device.initSlots(true), E_P11D_OK);
         }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        open(P11SHIM_MODULE, true);
        ctx->storePin(ORV_PIN_SIGN, kPin.data(), kPin.size());
        ASSERT_EQ(keys().openSessionAndLogin(1), EKM_OK);
        std::uint8_t out[512];
        std::uint32_t length = sizeof out;
        ASSERT_EQ(keys().signDigestRsaPKCS11(digest.data(), 3, out, &length), EKM_OK);
        ASSERT_NE(keys().cachedKeyHandle, CK_INVALID_HANDLE);
        row.end(keys());
        // Without this check a session that had survived would be reused by openSessionAndLogin,
        // and the renewed lookup would not be tested at all.
        ASSERT_EQ(keys().device.isSession, -1);
        // The PIN was stored once and is used here a second time, which relies on the default
        // remember time; a setting of 0 would give 48.
        ASSERT_EQ(keys().openSessionAndLogin(1), EKM_OK);
        length = sizeof out;
        ASSERT_EQ(keys().signDigestRsaPKCS11(digest.data(), 3, out, &length), EKM_OK);
        EXPECT_TRUE(verifies(token().rsa, digest, out, length));
        // The handle found anew is cached for the new session.
        const CK_OBJECT_HANDLE renewed = keys().cachedKeyHandle;
        length = sizeof out;
        ASSERT_EQ(keys().signDigestRsaPKCS11(digest.data(), 3, out, &length), EKM_OK);
        EXPECT_EQ(keys().cachedKeyHandle, renewed);
    }
}

TEST_F(KeyManagerPkcs11Test, DecryptionWithTheTokenKey) {
    open();
    writeFile(work.file("plain"), Bytes{'s', 'e', 's', 's', 'i', 'o', 'n'});
    // Encrypting outside the token with the certificate's public key means that a correct
    // plaintext can only come from the token's private key. pkeyutl pads with PKCS#1 v1.5 by
    // default.
    runChecked({"openssl", "pkeyutl", "-encrypt", "-certin", "-inkey", token().rsa.certPem.string(), "-in",
                work.file("plain").string(), "-out", work.file("cipher").string()});
    std::ifstream in(work.file("cipher"), std::ios::binary);
    const Bytes cipher((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::uint8_t out[512];
    std::uint32_t length = sizeof out;
    EXPECT_EQ(keys().decryptPKCS11(cipher.data(), cipher.size(), out, &length), 31);
    // Missing input is refused as a bad parameter even without a login, whereas valid input gives
    // 31 in the same state.
    EXPECT_EQ(keys().decryptPKCS11(nullptr, 0, out, &length), EKM_BAD_PARAM);
    ASSERT_EQ(openAndLogin(), EKM_OK);
    ASSERT_EQ(keys().decryptPKCS11(cipher.data(), cipher.size(), out, &length), EKM_OK);
    // The plaintext has no terminator, so the string is built from the returned length, here 7.
    EXPECT_EQ(std::string(reinterpret_cast<char *>(out), length), "session");
    // One login serves all three rows, because a failed decryption, unlike a refused signature,
    // does not close the session. Bad ciphertext is a cryptographic error and anything general a
    // communication error.
    for (const auto &[rv, result] : {std::pair{CKR_ENCRYPTED_DATA_INVALID, EKM_CRYPTO},
                                     {CKR_ENCRYPTED_DATA_LEN_RANGE, EKM_CRYPTO}, {CKR_GENERAL_ERROR, EKM_CRD_COM}}) {
        shim.set("decrypt_rv", rv);
        length = sizeof out;
        EXPECT_EQ(keys().decryptPKCS11(cipher.data(), cipher.size(), out, &length), result) << rv;
        EXPECT_NE(keys().device.isSession, -1) << "the session stays open";
    }
}

TEST_F(KeyManagerPkcs11Test, LogoutForgetsThePinsAndMapsRefusals) {
    open();
    const struct {
        CK_RV rv;
        int result;
    } rows[] = {{0, EKM_OK}, {CKR_FUNCTION_CANCELED, 60}, {CKR_PIN_LOCKED, 27}, {CKR_GENERAL_ERROR, 25}};
    // The clean-up does not depend on the token's answer: in all four rows the PIN, the cached
    // handle and the session are gone, even when C_Logout is refused.
    for (const auto &row : rows) {
        shim.reset();
        ASSERT_EQ(openAndLogin(), EKM_OK);
        keys().sgnPIN = kPin;
        // An arbitrary handle; no key is used, it only has to differ from CK_INVALID_HANDLE.
        keys().cachedKeyHandle = 5;
        shim.set("logout_rv", row.rv);
        EXPECT_EQ(keys().logoutPKCS11Token(), row.result) << row.rv;
        EXPECT_TRUE(keys().sgnPIN.empty());
        EXPECT_EQ(keys().cachedKeyHandle, CK_INVALID_HANDLE);
        EXPECT_EQ(keys().device.isSession, -1);
    }
}

TEST_F(KeyManagerPkcs11Test, ExternalPinOfTheKeyInUseDecidesTheSession) {
    open();
    const auto rsa = std::make_shared<SignedCertificate>(certificateOf(token().rsa.der));
    const auto ec = std::make_shared<SignedCertificate>(certificateOf(token().ec.der));
    // A separate object with the same DER, so that the row pairing it with rsa shows keys being
    // matched by content and not by pointer.
    const auto rsaCopy = std::make_shared<SignedCertificate>(certificateOf(token().rsa.der));
    // With one certificate, its own flag decides. With rsa for signing without an external PIN and
    // ec for decryption with one, the answer is no. Without certificates the flags count for
    // nothing, even when both are set.
    const struct {
        std::shared_ptr<SignedCertificate> sign, decrypt;
        bool externalSign, externalDecrypt, uses;
    } rows[] = {
        {rsa, nullptr, true, false, true},  {nullptr, rsa, false, true, true}, {rsa, ec, false, true, false},
        {rsa, rsaCopy, true, true, true},   {nullptr, nullptr, true, true, false},
    };
    for (const auto &row : rows) {
        keys().sgnCert = row.sign;
        keys().encCert = row.decrypt;
        keys().externalSgnPin = row.externalSign;
        keys().externalEncPin = row.externalDecrypt;
        EXPECT_EQ(keys().usesExternalPin(), row.uses);
        ASSERT_EQ(keys().openPKCS11TokenSession(keys().tokenIdentities[1], -1, false), EKM_OK);
        // Keeps the session only where usesExternalPin says yes. The explicit close below then
        // gives the next row a clean start.
        keys().closeSessionAfterProfile();
        EXPECT_EQ(keys().device.isSession != -1, row.uses);
        keys().device.closeSession();
    }
    keys().sgnCert = keys().encCert = rsa;
    keys().externalSgnPin = true;
    keys().externalEncPin = false;
    // One certificate in both roles cannot both have and lack an external PIN, so contradictory
    // flags throw instead of favouring either.
    EXPECT_THROW(keys().usesExternalPin(), VididException);
}

// A copy of the shim whose version note reads a.b.c.d (no note when the
// signature is broken).
std::string shimWithVersion(const std::string &name, std::uint32_t ms, std::uint32_t ls, bool note = true) {
    const std::filesystem::path &path = shimCopy(name);
    // Opening for reading and writing without truncation lets the version be patched in place, so
    // the library keeps its size and layout.
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The lengths are given because the text contains a zero byte, at which a plain conversion
    // would stop. A copy patched with note false no longer contains this marker, so its name
    // cannot be passed here a second time.
    const std::string marker = std::string("Orvalis\0", 8) + std::string("\xBD\x04\xEF\xFE", 4);
    const std::size_t at = bytes.find(marker);
    EXPECT_NE(at, std::string::npos);
    const std::uint32_t fields[3] = {note ? orvalis::platform::kFixedFileInfoSignature : 0u, ms, ls};
    // Reading to the end has set the stream's end-of-file state; without clearing it the seeks and
    // writes would fail.
    file.clear();
    file.seekp(static_cast<std::streamoff>(at + 8));
    file.write(reinterpret_cast<const char *>(&fields[0]), 4);
    // The signature fills offsets 8 to 11 after the marker's start, the four bytes at 12 stay as
    // they are, and the two version words go to 16 to 23.
    file.seekp(static_cast<std::streamoff>(at + 16));
    file.write(reinterpret_cast<const char *>(&fields[1]), 8);
    return path.string();
}

TEST_F(KeyManagerPkcs11Test, RemoteTokensNeedTheCardLineModuleFrom4_3_3_127) {
    const struct {
        const char *name;
        std::uint32_t ms, ls;
        bool note;
        const char *description;
        bool supported;
    } rows[] = {
        {"v127.so", 0x00040003, 0x0003007f, true, "KALVEX PKCS#11 module", true},
        {"v126.so", 0x00040003, 0x0003007e, true, "KALVEX PKCS#11 module", false},
        {"v410.so", 0x0004000a, 0x00000000, true, "KALVEX PKCS#11 module", false},
        {"v5.so", 0x00050000, 0x00000000, true, "KALVEX PKCS#11 module", true},
        {"nonote.so", 0x00050000, 0x00000000, false, "KALVEX PKCS#11 module", false},
        {"other.so", 0x00050000, 0x00000000, true, "SoftHSM", false},
    };
    for (const auto &row : rows) {
        // The file is patched before open() loads it, and each row has its own name, so no library
        // already loaded is changed.
        const std::string path = shimWithVersion(row.name, row.ms, row.ls, row.note);
        open(path);
        Shim controls(path.c_str());
        controls.text("library_description", row.description);
        EXPECT_EQ(keys().moduleSupportsZVeraTokens(), row.supported) << row.name;
    }
    orvalis::platform::FixedFileInfo info;
    EXPECT_TRUE(orvalis::platform::readFileVersionInfo(P11SHIM_MODULE, info));
    EXPECT_EQ(info.fileVersionMS, 0x00040003u);
    EXPECT_EQ(info.fileVersionLS, 0x0003007fu);
    // A file that carries no version note gives false, not an empty version.
    EXPECT_FALSE(orvalis::platform::readFileVersionInfo(token().dir.file("softhsm2.conf").string(), info));
}

// orvInitEx with ORVPROFILE_ATTR_PKCS11_TRY_ALL: the first library of the
// list that supports remote-signature tokens becomes the profile's library.
TEST_F(KeyManagerPkcs11Test, InitTriesTheAlternativesForRemoteTokens) {
    const std::string old = shimWithVersion("try126.so", 0x00040003, 0x0003007e);
    const std::string good = shimWithVersion("try127.so", 0x00040003, 0x0003007f);
    const std::string foreign = shimWithVersion("tryother.so", 0x00050000, 0x00000000);
    // Both controls must exist before orvInitEx runs, since it reads the descriptions while trying
    // the list. The third copy gets no such description and so cannot qualify.
    Shim oldControls(old.c_str()), goodControls(good.c_str());
    oldControls.text("library_description", "KALVEX PKCS#11 module");
    goodControls.text("library_description", "KALVEX PKCS#11 module");
    const struct {
        const char *name;
        std::int32_t tryAll;
        std::string list;
        int result;
        std::string library;
    } rows[] = {
        {"not asked", 0, old + ";" + good, ORV_OK_NEED_CRYPTO_CARD, foreign},
        // A name that does not load falls back to the list's first that
        // does (too old); then the old one again, then the good one.
        {"first qualifying", 1, "/nonexistent/libnone.so;" + old + ";;" + good + ";" + foreign,
         ORV_OK_NEED_CRYPTO_CARD, good},
        {"none qualifies", 1, old + ";" + foreign, EORV_ZVERA_IS_UNSUPPORTED, foreign},
        {"empty list", 1, "", EORV_ZVERA_IS_UNSUPPORTED, foreign},
    };
    for (const auto &row : rows) {
        auto profile = pkcs11Profile(foreign, row.list, false);
        // The profile starts with the copy that does not qualify, so a changed library name shows
        // that an alternative was chosen. Where none qualifies, the configured name is restored.
        profile->setAttr(ORVPROFILE_ATTR_PKCS11_TRY_ALL, &row.tryAll, sizeof row.tryAll);
        ORVctx *context = nullptr;
        // release() hands the profile over to orvInitEx, so the test must not use or free it
        // afterwards.
        EXPECT_EQ(orvInitEx(&context, profile.release()), row.result) << row.name;
        // A usable context in every case.
        ASSERT_NE(context, nullptr) << row.name;
        std::string library;
        ASSERT_EQ(context->cfgManager.currentProfile()->getAttrString(ORVPROFILE_ATTR_PKCS11_LIB, library), 0);
        EXPECT_EQ(library, row.library) << row.name;
        // The context needs orvDeinit in the unsupported rows too, because the error result still
        // comes with one.
        EXPECT_EQ(orvDeinit(context), ORV_OK);
    }
}

// Signs with the shim's RSA key a few times; run as a child of the test below.
TEST(KeyManagerPkcs11Child, DISABLED_SignsThroughTheShim) {
    // Works on the device class directly, without a key manager or a profile. It does not check
    // that the token is ready; the fixture of the parent test has done so before starting it.
    PKCS11Device device;
    ASSERT_EQ(device.initLib(P11SHIM_MODULE), E_P11D_OK);
    Shim shim;
    // The delay stretches each signature to at least 40 ms, so that two processes running at once
    // would overlap if nothing kept them apart.
    shim.set("sign_delay_ms", 40);
    ASSERT_EQ(device.initSlots(true), E_P11D_OK);
    ASSERT_EQ(device.openSession(0, true), E_P11D_OK);
    ASSERT_EQ(device.login(reinterpret_cast<const std::uint8_t *>(kPin.data()), kPin.size(), false, false),
              E_P11D_OK);
    std::list<CK_OBJECT_HANDLE> keys;
    ASSERT_EQ(device.getAllPrivateKeyHandles(keys, "rsa", nullptr, 0, nullptr, 0, nullptr, 0), E_P11D_OK);
    ASSERT_EQ(keys.size(), 1u);
    const std::uint8_t data[32] = {};
    for (int i = 0; i < 5; ++i) {
        std::uint8_t signature[256];
        CK_ULONG length = sizeof signature;
        ASSERT_EQ(device.signRSA(keys.front(), data, sizeof data, signature, length, nullptr, 0), E_P11D_OK);
    }
}

TEST_F(KeyManagerPkcs11Test, TwoProcessesSigningThroughTheModuleNeverOverlap) {
    const std::string log = work.file("calls.log").string();
    ::setenv("P11SHIM_LOG", log.c_str(), 1);
    // The test binary starts itself again through its own executable link, with the filter naming
    // the disabled test. The children inherit P11SHIM_LOG and write to the same log.
    const std::string child = std::filesystem::read_symlink("/proc/self/exe").string() +
                              " --gtest_also_run_disabled_tests"
                              " --gtest_filter=KeyManagerPkcs11Child.DISABLED_SignsThroughTheShim >/dev/null";
    // Both children run in the background at once. Waiting for each by its process id makes the
    // command succeed only when both have passed.
    const CommandResult run =
        runCommand({"sh", "-c", child + " & a=$!; " + child + " & b=$!; wait $a && wait $b"}, {},
                   std::chrono::seconds(120));
    ::unsetenv("P11SHIM_LOG");
    ASSERT_TRUE(run.ok()) << run.err;
    std::ifstream in(log);
    std::string what, pid, endWhat, endPid;
    std::set<std::string> pids;
    int pairs = 0;
    // Entries are read two at a time: a begin must be followed directly by the end of the same
    // process. For overlapping signatures the log would show begin, begin, and the second word
    // would not be "end".
    while (in >> what >> pid) {
        ASSERT_EQ(what, "begin");
        ASSERT_TRUE(in >> endWhat >> endPid);
        EXPECT_EQ(endWhat, "end") << "a signature began inside another one";
        EXPECT_EQ(endPid, pid);
        pids.insert(pid);
        ++pairs;
    }
    // Two children with five signatures each give ten pairs; the two process ids show that both of
    // them signed.
    EXPECT_EQ(pairs, 10);
    EXPECT_EQ(pids.size(), 2u);
}

}  // namespace
