/*
 * Tests signing, decryption, PIN prompts, key pair generation, random data and locking through the
 * application object, with OpenSSL as the independent check on signatures and ciphertext.
 * CryptoTest logs a session in before each test, and its helpers signInit and sign share that
 * session and the data member, so a test that changes data changes what later sign calls work on.
 * The prompt tests feed a scripted callback and then read what it recorded. The thread test builds
 * on ModuleTest directly, as it initializes and finalizes the module itself, once for each locking
 * mode.
 */
#include <openssl/ecdsa.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "module_fixture.h"
#include "p11_test_template.h"

namespace {

CK_OBJECT_CLASS kPrivate = CKO_PRIVATE_KEY;
CK_OBJECT_CLASS kPublic = CKO_PUBLIC_KEY;
CK_OBJECT_CLASS kCertificate = CKO_CERTIFICATE;

// Takes the plain message, not a digest, since EVP_DigestVerify hashes it itself. No padding is
// set, so OpenSSL uses its RSA default, PKCS#1 v1.5, which is what CKM_SHA256_RSA_PKCS produces.
// The key still belongs to the caller; only the context is freed here.
bool verifySha256Rsa(EVP_PKEY *key, const std::string &data, const CK_BYTE *signature, CK_ULONG length)
{
    EVP_MD_CTX *md = EVP_MD_CTX_new();
    const bool ok = EVP_DigestVerifyInit(md, nullptr, EVP_sha256(), nullptr, key) == 1 &&
                    EVP_DigestVerify(md, signature, length, reinterpret_cast<const unsigned char *>(data.data()),
                                     data.size()) == 1;
    EVP_MD_CTX_free(md);
    return ok;
}

class CryptoTest : public ModuleTest {
protected:
    void SetUp() override
    {
        // The base must install the desk and create the app before initialize can use them. The
        // login comes last because private keys are found only once the user is logged in.
        ModuleTest::SetUp();
        initialize();
        session = open();
        ASSERT_EQ(login(session), CKR_OK);
    }

    CK_RV signInit(CK_OBJECT_HANDLE key, CK_MECHANISM_TYPE type = CKM_SHA256_RSA_PKCS)
    {
        CK_MECHANISM mechanism{type, nullptr, 0};
        return app->SignInit(session, &mechanism, key);
    }

    // The vector's size on entry is the buffer size offered to Sign. On success it is cut to the
    // signature's length, on failure to 0, so a test has to resize it before the next call or it
    // would offer a buffer of no bytes.
    CK_RV sign(std::vector<CK_BYTE> &signature)
    {
        CK_ULONG length = signature.size();
        const CK_RV rv = app->Sign(session, reinterpret_cast<CK_BYTE *>(data.data()), data.size(), signature.data(),
                                   &length);
        signature.resize(rv == CKR_OK ? length : 0);
        return rv;
    }

    CK_SESSION_HANDLE session = 0;
    std::string data = "dane do podpisu";
};

TEST_F(CryptoTest, SignLengthConventionAndOpenSslVerification)
{
    const CK_OBJECT_HANDLE key = findOne(session, kPrivate, "01");
    ASSERT_EQ(signInit(key), CKR_OK);
    // The refused second init leaves the first operation usable by the calls below.
    EXPECT_EQ(signInit(key), CKR_OPERATION_ACTIVE);
    CK_ULONG length = 0;
    // A null buffer asks for the length alone and keeps the operation open. 256 bytes is the size
    // of a 2048-bit modulus.
    ASSERT_EQ(app->Sign(session, reinterpret_cast<CK_BYTE *>(data.data()), data.size(), nullptr, &length), CKR_OK);
    EXPECT_EQ(length, 256u);
    // One byte short. The refusal also keeps the operation open, so the next sign succeeds without
    // a new signInit.
    std::vector<CK_BYTE> signature(255);
    EXPECT_EQ(sign(signature), CKR_BUFFER_TOO_SMALL);
    signature.resize(256);
    ASSERT_EQ(sign(signature), CKR_OK);
    EXPECT_TRUE(verifySha256Rsa(token()->KeyOf("01"), data, signature.data(), signature.size()));
    signature.resize(256);
    // The finished signature ended the operation, so another one needs its own signInit.
    EXPECT_EQ(sign(signature), CKR_OPERATION_NOT_INITIALIZED);
    // No operation is open here either, yet the null data with length 4 decides the result:
    // arguments are checked before state.
    EXPECT_EQ(app->Sign(session, nullptr, 4, nullptr, &length), CKR_ARGUMENTS_BAD);

    // ECDSA over a hash: r and s, 32 bytes each.
    const CK_OBJECT_HANDLE ec = findOne(session, kPrivate, "03");
    ASSERT_EQ(signInit(ec, CKM_ECDSA), CKR_OK);
    // CKM_ECDSA takes its input as a ready hash, so the data becomes 32 bytes, the length of a
    // SHA-256 digest. EVP_PKEY_verify below gets the same bytes and does not hash them either.
    data.assign(32, '\x5A');
    signature.assign(64, 0);
    ASSERT_EQ(sign(signature), CKR_OK);
    // PKCS#11 returns r and s as two raw numbers side by side, while EVP_PKEY_verify expects them
    // in a DER structure, so the signature is converted first.
    ECDSA_SIG *sig = ECDSA_SIG_new();
    // ECDSA_SIG_set0 takes over both numbers, so ECDSA_SIG_free releases them too and they must
    // not be freed separately.
    ECDSA_SIG_set0(sig, BN_bin2bn(signature.data(), 32, nullptr), BN_bin2bn(signature.data() + 32, 32, nullptr));
    unsigned char *der = nullptr;
    // With der null, i2d_ECDSA_SIG allocates the output itself, hence the OPENSSL_free below.
    const int derLength = i2d_ECDSA_SIG(sig, &der);
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new(token()->KeyOf("03"), nullptr);
    EXPECT_EQ(EVP_PKEY_verify_init(ctx), 1);
    EXPECT_EQ(EVP_PKEY_verify(ctx, der, derLength, reinterpret_cast<unsigned char *>(data.data()), data.size()), 1);
    EVP_PKEY_CTX_free(ctx);
    OPENSSL_free(der);
    ECDSA_SIG_free(sig);
}

TEST_F(CryptoTest, SignInitKeyChecks)
{
    CK_MECHANISM mechanism{CKM_SHA256_RSA_PKCS, nullptr, 0};
    EXPECT_EQ(app->SignInit(session, nullptr, 1), CKR_ARGUMENTS_BAD);
    EXPECT_EQ(app->SignInit(999, &mechanism, 1), CKR_SESSION_HANDLE_INVALID);
    // Three wrong handles give three codes: a public key is a key of the wrong kind, a certificate
    // is no key at all, and 4242 names no object.
    EXPECT_EQ(signInit(findOne(session, kPublic, "01")), CKR_KEY_TYPE_INCONSISTENT);
    EXPECT_EQ(signInit(findOne(session, kCertificate, "01")), CKR_KEY_HANDLE_INVALID);
    EXPECT_EQ(signInit(4242), CKR_OBJECT_HANDLE_INVALID);
    // The key is a good signing key here, so the digest mechanism alone causes the refusal.
    EXPECT_EQ(signInit(findOne(session, kPrivate, "01"), CKM_SHA_1), CKR_MECHANISM_INVALID);

    // A private key of the session is no token key.
    TestTemplate t;
    t.ulong(CKA_CLASS, CKO_PRIVATE_KEY).ulong(CKA_KEY_TYPE, CKK_RSA).boolean(CKA_TOKEN, false).boolean(CKA_SIGN, true);
    t.bytes(CKA_MODULUS, "modulus").bytes(CKA_PUBLIC_EXPONENT, "\x01\x00\x01").bytes(CKA_PRIVATE_EXPONENT, "d");
    t.bytes(CKA_PRIME_1, "p").bytes(CKA_PRIME_2, "q").bytes(CKA_COEFFICIENT, "u");
    CK_OBJECT_HANDLE sessionKey = 0;
    // The object has to exist, so that the refusal below comes from SignInit's check of the key
    // and not from an unknown handle.
    ASSERT_EQ(app->CreateObject(session, t.data(), t.count(), &sessionKey), CKR_OK);
    EXPECT_EQ(signInit(sessionKey), CKR_KEY_HANDLE_INVALID);

    // A missing length pointer is reported before the missing operation. With the pointer given,
    // Sign finds nothing active, which also shows that none of the refused signInit calls above
    // left an operation open.
    EXPECT_EQ(app->Sign(session, nullptr, 0, nullptr, nullptr), CKR_ARGUMENTS_BAD);
    CK_ULONG length = 0;
    EXPECT_EQ(app->Sign(session, nullptr, 0, nullptr, &length), CKR_OPERATION_NOT_INITIALIZED);
    EXPECT_EQ(app->Decrypt(session, nullptr, 0, nullptr, &length), CKR_OPERATION_NOT_INITIALIZED);
}

TEST_F(CryptoTest, ContextSpecificLoginWithoutPrompt)
{
    // Key "02" needs its PIN before each use. No prompt is installed in this test, so the ordinary
    // login from SetUp does not suffice and the PIN has to come through a context-specific login.
    const CK_OBJECT_HANDLE key = findOne(session, kPrivate, "02");
    // Such a login belongs to an operation already begun, and none is open yet.
    EXPECT_EQ(login(session, "1234", CKU_CONTEXT_SPECIFIC), CKR_OPERATION_NOT_INITIALIZED);
    ASSERT_EQ(signInit(key), CKR_OK);
    std::vector<CK_BYTE> signature(256);
    EXPECT_EQ(sign(signature), CKR_USER_NOT_LOGGED_IN);
    ASSERT_EQ(signInit(key), CKR_OK);  // the failure ended the operation
    EXPECT_EQ(login(session, "0000", CKU_CONTEXT_SPECIFIC), CKR_PIN_INCORRECT);
    signature.resize(256);
    EXPECT_EQ(sign(signature), CKR_USER_NOT_LOGGED_IN);  // a failed login is final
    ASSERT_EQ(signInit(key), CKR_OK);
    // The right PIN must come after signInit and before sign; ahead of the init it would be
    // refused as at the top of this test.
    ASSERT_EQ(login(session, "1234", CKU_CONTEXT_SPECIFIC), CKR_OK);
    signature.resize(256);
    ASSERT_EQ(sign(signature), CKR_OK);
    EXPECT_TRUE(verifySha256Rsa(token()->KeyOf("02"), data, signature.data(), signature.size()));
}

// The prompt of the test: answers from a script, checking what it is shown.
struct PromptScript {
    // One entry for each expected call, used in order: the code the prompt returns and the PIN
    // text it writes. A call beyond the last entry makes at() throw.
    std::vector<std::pair<CK_RV, std::string>> answers;
    // The errors and prompts of each round in call order, with a null text kept as an empty
    // string.
    std::vector<std::string> errors;
    std::vector<std::string> prompts;
    // Turns false for good once a call finds a non-zero byte in the PIN buffer on entry, such as a
    // PIN left from the round before.
    bool bufferWipedEachRound = true;
    // Counts the rounds and is at the same time the index of the next answer.
    std::size_t calls = 0;
};

// Installed together with a PromptScript, which comes back as info->context. The script must
// therefore live as long as the callback is installed.
CK_RV scriptedPrompt(PinPromptInfo *info, CK_UTF8CHAR *pin, CK_ULONG *length)
{
    PromptScript &script = *static_cast<PromptScript *>(info->context);
    // The full buffer is scanned, and before this round writes to it, since its own PIN would
    // otherwise count as a leftover.
    for (CK_ULONG i = 0; i < kPinPromptBufferSize; ++i)
        if (pin[i] != 0) script.bufferWipedEachRound = false;
    // The length is the buffer's capacity on entry and the PIN's length on return.
    EXPECT_EQ(*length, kPinPromptBufferSize);
    script.errors.push_back(info->error ? info->error : "");
    script.prompts.push_back(info->prompt ? info->prompt : "");
    const auto &[answer, text] = script.answers.at(script.calls++);
    std::memcpy(pin, text.data(), text.size());
    *length = text.size();
    return answer;
}

TEST_F(CryptoTest, PromptRepeatsAfterAWrongPinAndCancels)
{
    PromptScript script;
    // Both rounds happen within one Sign call: "0000" is refused, the prompt comes again with an
    // error text, and "1234" lets the signature finish.
    script.answers = {{8, "0000"}, {8, "1234"}};
    app->SetPinPromptCallback(scriptedPrompt, &script);
    const CK_OBJECT_HANDLE key = findOne(session, kPrivate, "02");
    ASSERT_EQ(signInit(key), CKR_OK);
    std::vector<CK_BYTE> signature(256);
    ASSERT_EQ(sign(signature), CKR_OK);
    EXPECT_EQ(script.errors, (std::vector<std::string>{"", "Niepoprawny PIN!!"}));
    EXPECT_EQ(script.prompts[0], "Podaj PIN chroniący wykonanie podpisu");
    EXPECT_TRUE(script.bufferWipedEachRound);

    PromptScript cancel;
    // The prompt's own code becomes the result of Sign. Cancelling also ends the operation, so the
    // second sign below finds none.
    cancel.answers = {{CKR_FUNCTION_CANCELED, ""}};
    app->SetPinPromptCallback(scriptedPrompt, &cancel);
    ASSERT_EQ(signInit(key), CKR_OK);
    signature.resize(256);
    EXPECT_EQ(sign(signature), CKR_FUNCTION_CANCELED);
    signature.resize(256);
    EXPECT_EQ(sign(signature), CKR_OPERATION_NOT_INITIALIZED);

    // No PIN needed any more: the key is used at once (and the token refuses).
    PromptScript none;
    // This answer hands over no PIN and is not followed by another round, so the prompt is called
    // exactly once although the signature fails.
    none.answers = {{0, ""}};
    app->SetPinPromptCallback(scriptedPrompt, &none);
    ASSERT_EQ(signInit(key), CKR_OK);
    signature.resize(256);
    EXPECT_EQ(sign(signature), CKR_USER_NOT_LOGGED_IN);
    EXPECT_EQ(none.calls, 1u);
    // A key without the flag never prompts.
    ASSERT_EQ(signInit(findOne(session, kPrivate, "01")), CKR_OK);
    signature.resize(256);
    EXPECT_EQ(sign(signature), CKR_OK);
    EXPECT_EQ(none.calls, 1u);
    // The scripts are locals of this test, so the callback is withdrawn before the pointer to them
    // goes stale.
    app->SetPinPromptCallback(nullptr, nullptr);
}

TEST_F(CryptoTest, DecryptAgainstOpenSslEncryption)
{
    const std::string secret = "tajne";
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new(token()->KeyOf("01"), nullptr);
    ASSERT_EQ(EVP_PKEY_encrypt_init(ctx), 1);
    // This padding has to match CKM_RSA_PKCS below, or the token could not recover the text.
    EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING);
    std::vector<CK_BYTE> encrypted(256);
    size_t encryptedLength = encrypted.size();
    ASSERT_EQ(EVP_PKEY_encrypt(ctx, encrypted.data(), &encryptedLength,
                               reinterpret_cast<const unsigned char *>(secret.data()), secret.size()),
              1);
    EVP_PKEY_CTX_free(ctx);

    CK_MECHANISM mechanism{CKM_RSA_PKCS, nullptr, 0};
    // The refused init opens no operation; otherwise the next DecryptInit would find one active.
    EXPECT_EQ(app->DecryptInit(session, &mechanism, findOne(session, kPrivate, "03")), CKR_KEY_FUNCTION_NOT_PERMITTED);
    ASSERT_EQ(app->DecryptInit(session, &mechanism, findOne(session, kPrivate, "01")), CKR_OK);
    CK_ULONG length = 0;
    // The first length only serves to size the buffer, and asking for it keeps the operation open.
    // The second call sets length to the real size of the text, 5 bytes for "tajne", and the
    // comparison uses that rather than the vector's size.
    ASSERT_EQ(app->Decrypt(session, encrypted.data(), encryptedLength, nullptr, &length), CKR_OK);
    std::vector<CK_BYTE> plain(length);
    ASSERT_EQ(app->Decrypt(session, encrypted.data(), encryptedLength, plain.data(), &length), CKR_OK);
    EXPECT_EQ(std::string(plain.begin(), plain.begin() + length), secret);
}

TEST_F(CryptoTest, KeyPairGeneration)
{
    CK_MECHANISM mechanism{CKM_RSA_PKCS_KEY_PAIR_GEN, nullptr, 0};
    CK_ULONG bits = 2048;
    CK_BBOOL yes = CK_TRUE, no = CK_FALSE;
    CK_KEY_TYPE ec = CKK_EC;
    CK_ATTRIBUTE pub[] = {{CKA_MODULUS_BITS, &bits, sizeof bits}, {CKA_TOKEN, &no, 1}, {CKA_VERIFY, &yes, 1}};
    CK_ATTRIBUTE priv[] = {{CKA_TOKEN, &yes, 1}, {CKA_SIGN, &yes, 1}, {CKA_PRIVATE, &yes, 1}};
    CK_ATTRIBUTE sessionPriv[] = {{CKA_TOKEN, &no, 1}};
    CK_ATTRIBUTE ecPub[] = {{CKA_KEY_TYPE, &ec, sizeof ec}, {CKA_MODULUS_BITS, &bits, sizeof bits}};
    // Started at 9, so that the 0 expected after the first failure must have been written by the
    // call.
    CK_OBJECT_HANDLE hPub = 9, hPriv = 9;
    // A private key requested as a session object is refused; the accepted template below has
    // CKA_TOKEN true.
    EXPECT_EQ(app->GenerateKeyPair(session, &mechanism, pub, 3, sessionPriv, 1, &hPub, &hPriv),
              CKR_TEMPLATE_INCONSISTENT);
    EXPECT_EQ(hPub, 0u);
    // The private template is acceptable here, but the EC key type contradicts the RSA mechanism.
    EXPECT_EQ(app->GenerateKeyPair(session, &mechanism, ecPub, 2, priv, 3, &hPub, &hPriv), CKR_TEMPLATE_INCONSISTENT);
    // A count of 0 is an argument error even though the array pointer is valid.
    EXPECT_EQ(app->GenerateKeyPair(session, &mechanism, pub, 0, priv, 3, &hPub, &hPriv), CKR_ARGUMENTS_BAD);

    ASSERT_EQ(app->GenerateKeyPair(session, &mechanism, pub, 3, priv, 3, &hPub, &hPriv), CKR_OK);
    // The private key is numbered first and the public key directly after it, so the next free
    // handle is hPub + 1, as the last check expects.
    EXPECT_EQ(hPub, hPriv + 1);
    // The public key is a session object with the private key's modulus.
    CK_BYTE modulus[256], fromPrivate[256];
    // Starts as true, so the false checked below must come from the call.
    CK_BBOOL onToken = CK_TRUE;
    CK_ATTRIBUTE readPub[] = {{CKA_MODULUS, modulus, sizeof modulus}, {CKA_TOKEN, &onToken, 1}};
    CK_ATTRIBUTE readPriv[] = {{CKA_MODULUS, fromPrivate, sizeof fromPrivate}};
    ASSERT_EQ(app->GetAttributeValue(session, hPub, readPub, 2), CKR_OK);
    ASSERT_EQ(app->GetAttributeValue(session, hPriv, readPriv, 1), CKR_OK);
    EXPECT_EQ(onToken, CK_FALSE);
    EXPECT_EQ(std::memcmp(modulus, fromPrivate, 256), 0);
    CK_ULONG size = 0;
    ASSERT_EQ(app->GetObjectSize(session, hPub, &size), CKR_OK);
    // The call succeeds but gives no number: the size is reported as unknown.
    EXPECT_EQ(size, CK_UNAVAILABLE_INFORMATION);
    // New handles go on from the pair.
    EXPECT_EQ(app->AllocHandle(), hPub + 1);
}

TEST_F(CryptoTest, PairWithoutItsSessionPublicKeyLeavesNoPrivateKey)
{
    CK_MECHANISM mechanism{CKM_EC_KEY_PAIR_GEN, nullptr, 0};
    CK_BBOOL yes = CK_TRUE, no = CK_FALSE;
    CK_BYTE p256[] = {0x06, 0x08, 0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x03, 0x01, 0x07};
    CK_ATTRIBUTE pub[] = {{CKA_EC_PARAMS, p256, sizeof p256}, {CKA_TOKEN, &no, 1}};
    CK_ATTRIBUTE priv[] = {{CKA_TOKEN, &yes, 1}, {CKA_SIGN, &yes, 1}, {CKA_PRIVATE, &yes, 1}};
    CK_OBJECT_CLASS privateKey = CKO_PRIVATE_KEY;
    const std::vector<CK_ATTRIBUTE> privateKeys = {{CKA_CLASS, &privateKey, sizeof privateKey}};
    // The token already holds private keys of its own, so the test compares counts instead of
    // expecting none.
    const std::size_t before = find(session, privateKeys).size();
    CK_OBJECT_HANDLE hPub = 9, hPriv = 9;
    // The public key is requested as a session object and the whole call fails. The private handle
    // is cleared and the count stays the same, so no half of a pair is left on the token.
    EXPECT_NE(app->GenerateKeyPair(session, &mechanism, pub, 2, priv, 3, &hPub, &hPriv), CKR_OK);
    EXPECT_EQ(hPriv, 0u);
    EXPECT_EQ(find(session, privateKeys).size(), before);
    // With the public key on the token the pair is made.
    pub[1].pValue = &yes;
    ASSERT_EQ(app->GenerateKeyPair(session, &mechanism, pub, 2, priv, 3, &hPub, &hPriv), CKR_OK);
    // The count from before the failed attempt is still the base. A rise of exactly one shows that
    // only the second attempt added a private key.
    EXPECT_EQ(find(session, privateKeys).size(), before + 1);
}

TEST_F(CryptoTest, RandomAndUnsupportedCalls)
{
    CK_BYTE buffer[16] = {};
    // A null buffer and a length of 0 are both argument errors, so an empty request does not pass
    // as a success.
    EXPECT_EQ(app->GenerateRandom(session, nullptr, 16), CKR_ARGUMENTS_BAD);
    EXPECT_EQ(app->GenerateRandom(session, buffer, 0), CKR_ARGUMENTS_BAD);
    ASSERT_EQ(app->GenerateRandom(session, buffer, 16), CKR_OK);
    EXPECT_EQ(app->SeedRandom(session, nullptr, 4), CKR_ARGUMENTS_BAD);
    // Seeding is refused even with good arguments, although the same session can generate random
    // bytes.
    EXPECT_EQ(app->SeedRandom(session, buffer, 4), CKR_RANDOM_NO_RNG);
    EXPECT_EQ(app->GenerateRandom(session + 9, buffer, 16), CKR_SESSION_HANDLE_INVALID);
    EXPECT_EQ(CPkcs11App::NotSupported(), CKR_FUNCTION_NOT_SUPPORTED);
    app->Finalize(nullptr);
    // Arguments come before state after Finalize as well: the null buffer is reported first, and
    // only a well-formed call learns that the module is not initialized.
    EXPECT_EQ(app->GenerateRandom(session, nullptr, 16), CKR_ARGUMENTS_BAD);
    EXPECT_EQ(app->GenerateRandom(session, buffer, 16), CKR_CRYPTOKI_NOT_INITIALIZED);
}

// Callbacks of a caller's own mutexes, counted.
std::atomic<int> g_created{0}, g_destroyed{0}, g_locks{0}, g_unlocks{0};
// The module sees the mutex as an opaque pointer and hands it back to the other callbacks;
// destroyMutex deletes it. The mutex is recursive, so a thread may lock it again while holding it,
// which is undefined for a plain std::mutex.
CK_RV createMutex(void **mutex)
{
    *mutex = new std::recursive_mutex;
    ++g_created;
    return CKR_OK;
}
CK_RV destroyMutex(void *mutex)
{
    delete static_cast<std::recursive_mutex *>(mutex);
    ++g_destroyed;
    return CKR_OK;
}
CK_RV lockMutex(void *mutex)
{
    static_cast<std::recursive_mutex *>(mutex)->lock();
    // Counted once the lock is held, so a waiting thread does not count yet. The counter is atomic
    // because the mutex held may differ from thread to thread.
    ++g_locks;
    return CKR_OK;
}
CK_RV unlockMutex(void *mutex)
{
    static_cast<std::recursive_mutex *>(mutex)->unlock();
    ++g_unlocks;
    return CKR_OK;
}

TEST_F(ModuleTest, FourThreadsSignOneAtATime)
{
    struct Mode {
        const char *name;
        bool callbacks;
    } modes[] = {{"system mutex", false}, {"caller's callbacks", true}};
    for (const Mode &mode : modes) {
        SCOPED_TRACE(mode.name);
        CK_C_INITIALIZE_ARGS args{};
        // PKCS#11 lets a caller either allow the system's locking by this flag or supply all four
        // callbacks. Each mode offers just one of them, with the callback pointers left null by
        // the zeroed args in the first.
        args.flags = mode.callbacks ? 0 : CKF_OS_LOCKING_OK;
        if (mode.callbacks) {
            args.CreateMutex = createMutex;
            args.DestroyMutex = destroyMutex;
            args.LockMutex = lockMutex;
            args.UnlockMutex = unlockMutex;
        }
        initialize(&args);
        // The token made last belongs to this mode. Its signCalls must come to 40 in both modes,
        // so the count cannot include the mode before.
        SoftToken *card = token(desk.made.size() - 1);
        std::vector<CK_SESSION_HANDLE> sessions;
        for (int i = 0; i < 4; ++i) sessions.push_back(open());
        // One login serves all four sessions, as PKCS#11 shares the login state among an
        // application's sessions on a token.
        ASSERT_EQ(login(sessions[0]), CKR_OK);
        const CK_OBJECT_HANDLE key = findOne(sessions[0], CKO_PRIVATE_KEY, "03");
        std::atomic<int> failures{0};
        std::vector<std::thread> threads;
        // The handle is captured by value because h changes with the loop. The rest is captured by
        // reference, which holds because the threads are joined before those locals end.
        for (CK_SESSION_HANDLE h : sessions)
            threads.emplace_back([&, h] {
                CK_BYTE hash[32] = {1, 2, 3};
                for (int round = 0; round < 10; ++round) {
                    CK_MECHANISM mechanism{CKM_ECDSA, nullptr, 0};
                    CK_BYTE signature[64];
                    CK_ULONG length = sizeof signature;
                    if (app->SignInit(h, &mechanism, key) != CKR_OK ||
                        app->Sign(h, hash, sizeof hash, signature, &length) != CKR_OK)
                        ++failures;
                }
            });
        for (auto &thread : threads) thread.join();
        EXPECT_EQ(failures.load(), 0);
        // Four threads with 10 rounds each make 40 signatures, and overlaps has to stay 0 if they
        // ran one at a time.
        EXPECT_EQ(card->signCalls.load(), 40);
        EXPECT_EQ(card->overlaps.load(), 0);
        // Finalizing inside the loop lets the next mode initialize afresh and lets the callback
        // mutexes be destroyed before the totals are compared.
        ASSERT_EQ(app->Finalize(nullptr), CKR_OK);
    }
    // Only the callback mode adds to these counters. Its 40 SignInit and 40 Sign calls make 80,
    // and opening sessions, logging in and searching are expected to push the count above that.
    EXPECT_GT(g_locks.load(), 80);
    EXPECT_EQ(g_locks.load(), g_unlocks.load());
    EXPECT_EQ(g_created.load(), g_destroyed.load());
}

}  // namespace
