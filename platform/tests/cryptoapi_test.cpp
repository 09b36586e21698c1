/*
 * Exercises the CryptoAPI calls end to end against a test provider, with OpenSSL as an independent
 * judge of signatures, ciphertexts, hashes and key encodings. A test acquires a context, opens
 * keys and hashes under it and releases it, in many tests through the scoped Prov. The provider's
 * call counters show whether a call was forwarded or refused beforehand. The provider setup and
 * its registry are shared by the whole suite, so a test that sets a default provider takes it away
 * again. Error codes are read right after the failing call, before another call can change them.
 */
#include "cryptoapi/cryptoapi.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "registry/registry.h"
#include "testcsp_setup.h"
#include "testsupport/not_regular_file.h"

using namespace orvalis::platform;

namespace {

// The setup is made once for the suite and held in a static pointer, so containers and providers
// added by one test are still there for the next. Tests that add their own use names no other test
// relies on, such as "doomed".
class CryptoApiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setup = new TestCspSetup;
        setup->addContainer("plain", "", true);
        setup->addContainer("needs-ui", "ui=1\n", false);
        setup->addContainer("other", "", false);
    }
    static void TearDownTestSuite() {
        delete setup;
        setup = nullptr;
    }
    static TestCspSetup *setup;
};
TestCspSetup *CryptoApiTest::setup = nullptr;

TEST_F(CryptoApiTest, VerificationContextWithoutProviderGivesSystemRandomBytes) {
    HCRYPTPROV prov = 0;
    // Neither a container nor a provider is named and no default is registered for the type, so
    // the context is served without the test provider.
    ASSERT_TRUE(CryptAcquireContextA(&prov, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT));
    BYTE first[32] = {};
    BYTE second[32] = {};
    ASSERT_TRUE(CryptGenRandom(prov, sizeof first, first));
    ASSERT_TRUE(CryptGenRandom(prov, sizeof second, second));
    // Two equal runs of 32 random bytes would be a chance of 1 in 2^256, so equality means that
    // the buffer was not filled or the output repeats.
    EXPECT_FALSE(std::equal(first, first + 32, second));
    HCRYPTKEY key = 0;
    EXPECT_FALSE(CryptGetUserKey(prov, AT_SIGNATURE, &key));
    EXPECT_EQ(GetLastError(), NTE_NO_KEY);
    // An absolute zero, unlike the before-and-after counts further down: it holds as long as no
    // earlier test in the process acquired a context from the test provider.
    EXPECT_EQ(testCspCalls("CPAcquireContext"), 0u);
    EXPECT_TRUE(CryptReleaseContext(prov, 0));
    // A second release must fail cleanly with an error code, which shows that the handle is looked
    // up and not used as a pointer.
    EXPECT_FALSE(CryptReleaseContext(prov, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(CryptoApiTest, AcquisitionFailuresGiveTheirCodes) {
    // Registering does not open the image, so the missing file shows only when a context is
    // acquired.
    setup->registerProvider("Wrong Image", setup->folder() + "/missing.so", PROV_RSA_FULL);
    // Each row stops the acquisition for a different reason: an unknown provider name, a named
    // provider of another type, an image that cannot be loaded, a type without a default, an
    // absent container, and a container that needs a window while CRYPT_SILENT forbids one.
    struct Case {
        const char *container;
        const char *provider;
        DWORD type;
        DWORD flags;
        DWORD code;
    } cases[] = {
        {"plain", "No Such Provider", PROV_RSA_FULL, 0, NTE_KEYSET_NOT_DEF},
        {"plain", kTestCspName, PROV_RSA_AES, 0, NTE_PROV_TYPE_NO_MATCH},
        {"plain", "Wrong Image", PROV_RSA_FULL, 0, NTE_PROVIDER_DLL_FAIL},
        {"plain", nullptr, PROV_RSA_AES, 0, NTE_PROV_TYPE_NOT_DEF},
        {"absent", kTestCspName, PROV_RSA_FULL, 0, NTE_BAD_KEYSET},
        {"needs-ui", kTestCspName, PROV_RSA_FULL, CRYPT_SILENT, NTE_SILENT_CONTEXT},
    };
    for (const Case &c : cases) {
        // Starts at 7 so that the 0 expected below proves the failing call wrote to it. The last
        // error is cleared for a like reason: a code left by the previous row cannot pass for this
        // one.
        HCRYPTPROV prov = 7;
        SetLastError(0);
        EXPECT_FALSE(CryptAcquireContextA(&prov, c.container, c.provider, c.type, c.flags)) << c.container;
        EXPECT_EQ(GetLastError(), c.code) << c.container << " " << (c.provider ? c.provider : "<default>");
        EXPECT_EQ(prov, 0u);
    }
    HCRYPTPROV prov = 0;
    // The same container opens without CRYPT_SILENT, so it was the flag that made the last row
    // fail.
    ASSERT_TRUE(CryptAcquireContextA(&prov, "needs-ui", kTestCspName, PROV_RSA_FULL, 0));
    EXPECT_TRUE(CryptReleaseContext(prov, 0));
}

// With no provider named, the type picks one: PROV_RSA_FULL is type 1, looked up in the user's
// hive under "Provider Type 001", whose Name value gives the provider.
TEST_F(CryptoApiTest, DefaultProviderOfTheUsersType) {
    RegistryKey key;
    ASSERT_EQ(RegistryKey::create(RegistryHive::CurrentUser, "Software\\Microsoft\\Cryptography\\Provider Type 001",
                                  key),
              0);
    ASSERT_EQ(key.setValue("Name", registryString(kTestCspName)), 0);
    HCRYPTPROV prov = 0;
    ASSERT_TRUE(CryptAcquireContextA(&prov, "plain", nullptr, PROV_RSA_FULL, 0));
    EXPECT_TRUE(CryptReleaseContext(prov, 0));
    // The registry outlives this test, and a default left here would go on serving acquisitions of
    // type 1 that name no provider.
    ASSERT_EQ(key.deleteValue("Name"), 0);
}

// The provider's signature, reversed, verifies with OpenSSL; the exported
// public key info is the key's SubjectPublicKeyInfo.
TEST_F(CryptoApiTest, SignatureAndPublicKeyInfoMatchOpenSsl) {
    HCRYPTPROV prov = 0;
    ASSERT_TRUE(CryptAcquireContextA(&prov, "plain", kTestCspName, PROV_RSA_FULL, 0));
    BYTE digest[32];
    // Any 32 distinct bytes would do; the largest is 31 * 7 = 217, so none wraps.
    for (int i = 0; i < 32; ++i) digest[i] = static_cast<BYTE>(i * 7);
    HCRYPTHASH hash = 0;
    ASSERT_TRUE(CryptCreateHash(prov, CALG_SHA_256, 0, 0, &hash));
    // The digest is set directly instead of hashing data, so OpenSSL can be given the very same 32
    // bytes below.
    ASSERT_TRUE(CryptSetHashParam(hash, HP_HASHVAL, digest, 0));
    DWORD length = 0;
    // Without a buffer the call only reports the size: 256 bytes, the length of a 2048-bit RSA
    // modulus.
    ASSERT_TRUE(CryptSignHashA(hash, AT_SIGNATURE, nullptr, 0, nullptr, &length));
    ASSERT_EQ(length, 256u);
    std::vector<BYTE> signature(length);
    // One byte too few, 255, must be refused. A separate variable is used because the call may
    // write to it, and length has to stay 256 for the real signature.
    DWORD small = length - 1;
    EXPECT_FALSE(CryptSignHashA(hash, AT_SIGNATURE, nullptr, 0, signature.data(), &small));
    EXPECT_EQ(GetLastError(), ERROR_MORE_DATA);
    ASSERT_TRUE(CryptSignHashA(hash, AT_SIGNATURE, nullptr, 0, signature.data(), &length));
    EXPECT_TRUE(CryptDestroyHash(hash));
    // CryptoAPI gives RSA signatures with the least significant byte first, while OpenSSL expects
    // the most significant first; without the reversal the verification fails.
    std::reverse(signature.begin(), signature.end());

    DWORD infoLength = 0;
    ASSERT_TRUE(CryptExportPublicKeyInfo(prov, AT_SIGNATURE, X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, nullptr,
                                         &infoLength));
    std::vector<BYTE> info(infoLength);
    ASSERT_TRUE(CryptExportPublicKeyInfo(prov, AT_SIGNATURE, X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, info.data(),
                                         &infoLength));
    // The openssl tool derives the public key from the container's key file, so the comparison
    // below does not depend on the code under test.
    ASSERT_EQ(runCommand("openssl pkey -in " + setup->keyFile() + " -pubout -outform DER -out " + setup->folder() +
                         "/pub.der"),
              0);
    EXPECT_EQ(info, readBytes(setup->folder() + "/pub.der"));

    // d2i_PUBKEY moves the pointer it is given past what it has read, so it gets a copy and not
    // the vector's own.
    const BYTE *p = info.data();
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pub(d2i_PUBKEY(nullptr, &p, static_cast<long>(info.size())),
                                                            EVP_PKEY_free);
    ASSERT_TRUE(pub);
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new(pub.get(), nullptr),
                                                                    EVP_PKEY_CTX_free);
    ASSERT_EQ(EVP_PKEY_verify_init(ctx.get()), 1);
    // Naming SHA-256 makes OpenSSL check the algorithm identifier inside the signature's padding
    // as well as the digest. EVP_PKEY_verify takes the digest itself and does not hash it again.
    ASSERT_EQ(EVP_PKEY_CTX_set_signature_md(ctx.get(), EVP_sha256()), 1);
    EXPECT_EQ(EVP_PKEY_verify(ctx.get(), signature.data(), signature.size(), digest, sizeof digest), 1);
    EXPECT_TRUE(CryptReleaseContext(prov, 0));
}

// Neither the hash nor the key is destroyed by the test: releasing the context has to end both,
// and later calls on their old numbers must give ERROR_INVALID_HANDLE.
TEST_F(CryptoApiTest, HandlesDieWithTheirContext) {
    HCRYPTPROV prov = 0;
    ASSERT_TRUE(CryptAcquireContextA(&prov, "plain", kTestCspName, PROV_RSA_FULL, 0));
    HCRYPTHASH hash = 0;
    HCRYPTKEY key = 0;
    ASSERT_TRUE(CryptCreateHash(prov, CALG_SHA1, 0, 0, &hash));
    ASSERT_TRUE(CryptGetUserKey(prov, AT_SIGNATURE, &key));
    ASSERT_TRUE(CryptReleaseContext(prov, 0));
    const BYTE value[20] = {};
    EXPECT_FALSE(CryptSetHashParam(hash, HP_HASHVAL, value, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(CryptDestroyKey(key));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(CryptDestroyHash(0));
}

// A context of the test provider released at the end of the scope.
struct Prov {
    HCRYPTPROV handle = 0;
    // A constructor cannot use the ASSERT macros, which return from the function, so a failure is
    // only recorded. The handle then stays 0 and the destructor skips the release. Do not copy a
    // Prov, as both copies would release the same handle.
    explicit Prov(const char *container, const char *provider = kTestCspName) {
        EXPECT_TRUE(CryptAcquireContextA(&handle, container, provider, PROV_RSA_FULL, 0)) << container;
    }
    ~Prov() {
        if (handle) CryptReleaseContext(handle, 0);
    }
    operator HCRYPTPROV() const { return handle; }
};

// CryptSetProvParam(0, PP_CLIENT_HWND) sets the window that every
// provider's FuncReturnhWnd gives, asked when the provider needs it; with a
// context the parameter is the provider's own.
TEST_F(CryptoApiTest, ProvidersGetTheProcessWindowThroughFuncReturnhWnd) {
    Prov first("plain");
    // Starts at a value that is no null pointer, so the null expected below must have come from
    // the callback.
    void *window = reinterpret_cast<void *>(1);
    ASSERT_TRUE(testCspOwnerWindow(&window)) << "no FuncReturnhWnd in the table";
    EXPECT_EQ(window, nullptr);

    const unsigned long setCalls = testCspCalls("CPSetProvParam");
    // The parameter's data is the address of a variable holding the window, not the window itself,
    // hence the extra pointer level in the cast.
    void *owner = reinterpret_cast<void *>(std::uintptr_t{0x2a00007});
    ASSERT_TRUE(CryptSetProvParam(0, PP_CLIENT_HWND, reinterpret_cast<const BYTE *>(&owner), 0));
    ASSERT_TRUE(testCspOwnerWindow(&window));
    EXPECT_EQ(window, owner);
    {
        // A context acquired after the window was set gets it too. The variable is cleared first
        // so that the earlier answer cannot stand in for this one.
        Prov second("other");
        window = nullptr;
        ASSERT_TRUE(testCspOwnerWindow(&window));
        EXPECT_EQ(window, owner);
    }

    SetLastError(0);
    EXPECT_FALSE(CryptSetProvParam(0, PP_CLIENT_HWND, nullptr, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // With context 0 only the window parameter has a meaning. Another parameter needs a real
    // context, so the complaint is about the handle and not about the value.
    EXPECT_FALSE(CryptSetProvParam(0, PP_UI_PROMPT, reinterpret_cast<const BYTE *>(u""), 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // None of the calls with context 0, whether accepted or refused, may have reached the
    // provider.
    EXPECT_EQ(testCspCalls("CPSetProvParam"), setCalls);

    void *other = reinterpret_cast<void *>(std::uintptr_t{0x2a00009});
    // With a real context the call is forwarded, which the counter shows by rising by one. The
    // test provider refuses the parameter with NTE_BAD_TYPE, and the window of the process stays
    // as it was.
    EXPECT_FALSE(CryptSetProvParam(first, PP_CLIENT_HWND, reinterpret_cast<const BYTE *>(&other), 0));
    EXPECT_EQ(GetLastError(), NTE_BAD_TYPE);
    EXPECT_EQ(testCspCalls("CPSetProvParam"), setCalls + 1);
    ASSERT_TRUE(testCspOwnerWindow(&window));
    EXPECT_EQ(window, owner);

    // A null window is a valid value, unlike the null data pointer above. Setting it also clears
    // the process-wide window for the tests that follow.
    void *none = nullptr;
    ASSERT_TRUE(CryptSetProvParam(0, PP_CLIENT_HWND, reinterpret_cast<const BYTE *>(&none), 0));
    ASSERT_TRUE(testCspOwnerWindow(&window));
    EXPECT_EQ(window, nullptr);
}

// Asks for the size first and then for the value. Reading the value completes a hash, so callers
// do this only after the last data has gone in.
std::vector<BYTE> hashValue(HCRYPTHASH hash) {
    DWORD length = 0;
    EXPECT_TRUE(CryptGetHashParam(hash, HP_HASHVAL, nullptr, &length, 0));
    std::vector<BYTE> value(length);
    EXPECT_TRUE(CryptGetHashParam(hash, HP_HASHVAL, value.data(), &length, 0));
    return value;
}

// The key bytes of a PLAINTEXTKEYBLOB export.
std::vector<BYTE> plainKey(HCRYPTKEY key) {
    DWORD length = 0;
    EXPECT_TRUE(CryptExportKey(key, 0, PLAINTEXTKEYBLOB, 0, nullptr, &length));
    std::vector<BYTE> blob(length);
    EXPECT_TRUE(CryptExportKey(key, 0, PLAINTEXTKEYBLOB, 0, blob.data(), &length));
    // The blob is a BLOBHEADER, a DWORD with the key's length, then the key: 8 + 4 + 16 = 28 bytes
    // for AES-128. A blob no longer than its header gives an empty key instead of a reversed
    // range.
    const std::size_t header = sizeof(BLOBHEADER) + sizeof(DWORD);
    return length > header ? std::vector<BYTE>(blob.begin() + header, blob.begin() + length) : std::vector<BYTE>{};
}

// Builds the layout that plainKey takes apart, so bytes exported from one key can be imported as
// another. The fields are copied with memcpy because the vector is only raw bytes.
std::vector<BYTE> plainBlob(ALG_ID alg, const std::vector<BYTE> &secret) {
    std::vector<BYTE> blob(sizeof(BLOBHEADER) + sizeof(DWORD));
    const BLOBHEADER header{PLAINTEXTKEYBLOB, CUR_BLOB_VERSION, 0, alg};
    const DWORD length = static_cast<DWORD>(secret.size());
    std::memcpy(blob.data(), &header, sizeof header);
    std::memcpy(blob.data() + sizeof header, &length, sizeof length);
    blob.insert(blob.end(), secret.begin(), secret.end());
    return blob;
}

std::vector<BYTE> opensslAesCbc(const std::vector<BYTE> &key, const std::vector<BYTE> &iv,
                                const std::vector<BYTE> &plain) {
    // The key's length picks the cipher: 16 bytes AES-128, 24 bytes AES-192, and anything else is
    // taken as AES-256, so callers must pass 32 bytes there.
    const EVP_CIPHER *cipher = key.size() == 16 ? EVP_aes_128_cbc() : key.size() == 24 ? EVP_aes_192_cbc()
                                                                                       : EVP_aes_256_cbc();
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    // Padding adds 1 to 16 bytes, so one more block is always enough: 26 bytes become 32, while 32
    // become 48.
    std::vector<BYTE> out(plain.size() + 16);
    int written = 0;
    int last = 0;
    EXPECT_EQ(EVP_EncryptInit_ex(ctx.get(), cipher, nullptr, key.data(), iv.data()), 1);
    EXPECT_EQ(EVP_EncryptUpdate(ctx.get(), out.data(), &written, plain.data(), static_cast<int>(plain.size())), 1);
    EXPECT_EQ(EVP_EncryptFinal_ex(ctx.get(), out.data() + written, &last), 1);
    out.resize(static_cast<std::size_t>(written + last));
    return out;
}

std::vector<BYTE> sha256(const std::vector<BYTE> &data) {
    std::vector<BYTE> digest(32);
    EVP_Digest(data.data(), data.size(), digest.data(), nullptr, EVP_sha256(), nullptr);
    return digest;
}

// CryptEncrypt of a whole message in place; the ciphertext.
std::vector<BYTE> encryptAll(HCRYPTKEY key, HCRYPTHASH hash, std::vector<BYTE> data) {
    DWORD length = static_cast<DWORD>(data.size());
    // Only a size query, for example 32 for 26 bytes of text. The hash is passed here too, yet the
    // text must enter it once, which the caller checks by comparing the hash with sha256 of the
    // message.
    EXPECT_TRUE(CryptEncrypt(key, hash, TRUE, 0, nullptr, &length, 0));
    const DWORD plainLength = static_cast<DWORD>(data.size());
    data.resize(length);
    // On input length is the size of the text, while the last argument is the size of the buffer.
    // Left at the query's answer, length would have the padding room encrypted as if it were text.
    length = plainLength;
    EXPECT_TRUE(CryptEncrypt(key, hash, TRUE, 0, data.data(), &length, static_cast<DWORD>(data.size())));
    data.resize(length);
    return data;
}

// Session keys through the new calls, each result checked against OpenSSL
// or the key's exported bytes.
TEST_F(CryptoApiTest, SessionKeysGeneratedImportedDerivedAndUsed) {
    Prov prov("plain");
    // UTF-8 text of 26 bytes. It is no multiple of the 16-byte block, so both a full block and a
    // padded one are covered.
    const std::vector<BYTE> message = {'z', 'a', 0xC5, 0xBC, 0xC3, 0xB3, 0xC5, 0x82, 'c', 0xC4, 0x87, ' ', 'g',
                                       0xC4, 0x99, 's', 'l', 0xC4, 0x85, ' ', 'j', 'a', 0xC5, 0xBA, 0xC5, 0x84};
    // A new key has no IV set, and the comparison with OpenSSL under sixteen zero bytes fixes what
    // it starts from.
    const std::vector<BYTE> zeroIv(16);
    for (const ALG_ID alg : {CALG_AES_128, CALG_AES_192, CALG_AES_256}) {
        HCRYPTKEY key = 0;
        ASSERT_TRUE(CryptGenKey(prov, alg, CRYPT_EXPORTABLE, &key));
        const std::vector<BYTE> secret = plainKey(key);
        ASSERT_EQ(secret.size(), alg == CALG_AES_128 ? 16u : alg == CALG_AES_192 ? 24u : 32u);
        HCRYPTHASH hash = 0;
        ASSERT_TRUE(CryptCreateHash(prov, CALG_SHA_256, 0, 0, &hash));
        // With a hash beside the key, CryptEncrypt hashes the text as it encrypts it. The hash
        // must therefore equal that of the message and not that of the ciphertext.
        const std::vector<BYTE> cipherText = encryptAll(key, hash, message);
        EXPECT_EQ(cipherText, opensslAesCbc(secret, zeroIv, message)) << std::hex << alg;
        EXPECT_EQ(hashValue(hash), sha256(message));

        // The same key imported, with an IV of its own, decrypts what OpenSSL encrypted.
        HCRYPTKEY imported = 0;
        const std::vector<BYTE> blob = plainBlob(alg, secret);
        ASSERT_TRUE(CryptImportKey(prov, blob.data(), static_cast<DWORD>(blob.size()), 0, 0, &imported));
        // An IV other than the starting one, so decryption succeeds only if KP_IV really took
        // effect.
        const std::vector<BYTE> iv(16, 0x5A);
        ASSERT_TRUE(CryptSetKeyParam(imported, KP_IV, iv.data(), 0));
        std::vector<BYTE> data = opensslAesCbc(secret, iv, message);
        DWORD length = static_cast<DWORD>(data.size());
        // length goes in as the size of the ciphertext, 32, and comes back as that of the text
        // without padding, 26.
        ASSERT_TRUE(CryptDecrypt(imported, 0, TRUE, 0, data.data(), &length));
        data.resize(length);
        EXPECT_EQ(data, message);

        // A duplicate encrypts as its original.
        HCRYPTKEY copy = 0;
        // The original has already encrypted a whole message by now. Equal output from the copy
        // shows that the final block put the chaining back to the IV, as otherwise the copy would
        // continue from the last ciphertext block.
        ASSERT_TRUE(CryptDuplicateKey(key, nullptr, 0, &copy));
        EXPECT_EQ(encryptAll(copy, 0, message), cipherText);
        for (HCRYPTKEY k : {key, imported, copy}) EXPECT_TRUE(CryptDestroyKey(k));
        EXPECT_TRUE(CryptDestroyHash(hash));
    }

    // Derived from a hash value; CRYPT_UPDATE_KEY changes the key behind the same handle.
    HCRYPTHASH base = 0;
    ASSERT_TRUE(CryptCreateHash(prov, CALG_SHA_256, 0, 0, &base));
    std::vector<BYTE> value(32);
    for (std::size_t i = 0; i < value.size(); ++i) value[i] = static_cast<BYTE>(i + 1);
    ASSERT_TRUE(CryptSetHashParam(base, HP_HASHVAL, value.data(), 0));
    HCRYPTKEY derived = 0;
    ASSERT_TRUE(CryptDeriveKey(prov, CALG_AES_128, base, 0, &derived));
    // AES-128 takes the first 16 of the 32 hash bytes, here 1 to 16.
    EXPECT_EQ(plainKey(derived), std::vector<BYTE>(value.begin(), value.begin() + 16));
    // With CRYPT_UPDATE_KEY the last argument is read as well as written: it names the key to
    // change and must come back with the same handle.
    HCRYPTKEY updated = derived;
    ASSERT_TRUE(CryptDeriveKey(prov, CALG_AES_128, base, CRYPT_UPDATE_KEY, &updated));
    EXPECT_EQ(updated, derived);
    EXPECT_EQ(plainKey(derived), std::vector<BYTE>(16));

    // The session key hashed; a duplicate hash carries the value.
    HCRYPTKEY key = 0;
    ASSERT_TRUE(CryptGenKey(prov, CALG_AES_256, 0, &key));
    HCRYPTHASH keyHash = 0;
    ASSERT_TRUE(CryptCreateHash(prov, CALG_SHA_256, 0, 0, &keyHash));
    ASSERT_TRUE(CryptHashSessionKey(keyHash, key, 0));
    HCRYPTHASH copy = 0;
    ASSERT_TRUE(CryptDuplicateHash(keyHash, nullptr, 0, &copy));
    // What enters the hash is the bare key bytes, without the header of an exported blob.
    EXPECT_EQ(hashValue(keyHash), sha256(plainKey(key)));
    EXPECT_EQ(hashValue(copy), hashValue(keyHash));
    EXPECT_NE(copy, keyHash);
    // The reserved argument has to be null: a pointer is refused even though it points at a zero.
    DWORD reserved = 0;
    HCRYPTHASH refused = 0;
    EXPECT_FALSE(CryptDuplicateHash(keyHash, &reserved, 0, &refused));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// A signature of one context verified by the public key imported into another.
TEST_F(CryptoApiTest, SignatureVerifiedByAnImportedPublicKey) {
    Prov signer("plain");
    Prov verifier("other");
    BYTE digest[32];
    // i stays below 32 and touches only the low five bits, so the bytes run through 0xA0 to 0xBF
    // without repeating.
    for (int i = 0; i < 32; ++i) digest[i] = static_cast<BYTE>(0xA0 ^ i);
    HCRYPTHASH hash = 0;
    ASSERT_TRUE(CryptCreateHash(signer, CALG_SHA_256, 0, 0, &hash));
    ASSERT_TRUE(CryptSetHashParam(hash, HP_HASHVAL, digest, 0));
    // Room to spare, so no size query is needed. The call sets length to the real size and the
    // vector is cut to it.
    DWORD length = 512;
    std::vector<BYTE> signature(length);
    ASSERT_TRUE(CryptSignHashW(hash, AT_SIGNATURE, u"podpis", 0, signature.data(), &length));
    signature.resize(length);
    HCRYPTKEY signatureKey = 0;
    ASSERT_TRUE(CryptGetUserKey(signer, AT_SIGNATURE, &signatureKey));
    DWORD blobLength = 0;
    // Only the public half leaves the signer's context, and the blob is imported below just as it
    // was exported.
    ASSERT_TRUE(CryptExportKey(signatureKey, 0, PUBLICKEYBLOB, 0, nullptr, &blobLength));
    std::vector<BYTE> blob(blobLength);
    ASSERT_TRUE(CryptExportKey(signatureKey, 0, PUBLICKEYBLOB, 0, blob.data(), &blobLength));

    HCRYPTKEY publicKey = 0;
    ASSERT_TRUE(CryptImportKey(verifier, blob.data(), blobLength, 0, 0, &publicKey));
    HCRYPTHASH check = 0;
    ASSERT_TRUE(CryptCreateHash(verifier, CALG_SHA_256, 0, 0, &check));
    ASSERT_TRUE(CryptSetHashParam(check, HP_HASHVAL, digest, 0));
    // The signature was made with the description "podpis", yet it verifies with none and with the
    // same one, so the description has no part in what is signed.
    EXPECT_TRUE(CryptVerifySignatureA(check, signature.data(), length, publicKey, nullptr, 0));
    EXPECT_TRUE(CryptVerifySignatureW(check, signature.data(), length, publicKey, u"podpis", 0));
    // The signer's own key handle verifies as well, and its hash can still be used after having
    // been signed.
    EXPECT_TRUE(CryptVerifySignatureA(hash, signature.data(), length, signatureKey, "podpis", 0));
    // One flipped bit in the middle of the signature has to be enough to refuse it.
    signature[length / 2] ^= 1;
    EXPECT_FALSE(CryptVerifySignatureA(check, signature.data(), length, publicKey, nullptr, 0));
    EXPECT_EQ(GetLastError(), NTE_BAD_SIGNATURE);
    // The signature is still the altered one, so NTE_BAD_KEY instead of NTE_BAD_SIGNATURE shows
    // that the key is checked first.
    EXPECT_FALSE(CryptVerifySignatureA(check, signature.data(), length, 0, nullptr, 0));
    EXPECT_EQ(GetLastError(), NTE_BAD_KEY);
}

// A key or hash of one context handed in beside a handle of another is
// refused before the provider sees it.
TEST_F(CryptoApiTest, HandlesOfAnotherContextRefused) {
    Prov mine("plain");
    Prov theirs("other");
    HCRYPTKEY myKey = 0;
    HCRYPTKEY theirKey = 0;
    HCRYPTHASH myHash = 0;
    HCRYPTHASH theirHash = 0;
    ASSERT_TRUE(CryptGenKey(mine, CALG_AES_128, 0, &myKey));
    ASSERT_TRUE(CryptGenKey(theirs, CALG_AES_128, 0, &theirKey));
    ASSERT_TRUE(CryptCreateHash(mine, CALG_SHA_256, 0, 0, &myHash));
    ASSERT_TRUE(CryptCreateHash(theirs, CALG_SHA_256, 0, 0, &theirHash));
    const std::vector<BYTE> blob = plainBlob(CALG_AES_128, std::vector<BYTE>(16, 7));
    BYTE data[32] = {};
    // entryPoint names the provider function whose counter must not move. The calls are kept as
    // lambdas so that each runs only inside the loop, between the two readings of the counter.
    struct Case {
        const char *name;
        const char *entryPoint;
        DWORD code;
        std::function<BOOL()> call;
    } cases[] = {
        {"CryptCreateHash", "CPCreateHash", NTE_BAD_KEY,
         [&] {
             HCRYPTHASH h = 0;
             // The third argument is a key for keyed hashes and is 0 in the other tests; a key of
             // the other context is refused even though SHA-256 has no use for one.
             return CryptCreateHash(mine, CALG_SHA_256, theirKey, 0, &h);
         }},
        {"CryptDeriveKey", "CPDeriveKey", NTE_BAD_HASH,
         [&] {
             HCRYPTKEY k = 0;
             return CryptDeriveKey(mine, CALG_AES_128, theirHash, 0, &k);
         }},
        {"CryptDeriveKey update", "CPDeriveKey", NTE_BAD_KEY,
         [&] {
             // Only the update form reads the key handle passed in, so only here can it belong to
             // the wrong context.
             HCRYPTKEY k = theirKey;
             return CryptDeriveKey(mine, CALG_AES_128, myHash, CRYPT_UPDATE_KEY, &k);
         }},
        {"CryptImportKey", "CPImportKey", NTE_BAD_KEY,
         [&] {
             HCRYPTKEY k = 0;
             return CryptImportKey(mine, blob.data(), static_cast<DWORD>(blob.size()), theirKey, 0, &k);
         }},
        {"CryptExportKey", "CPExportKey", NTE_BAD_KEY,
         [&] {
             DWORD length = 0;
             return CryptExportKey(myKey, theirKey, PLAINTEXTKEYBLOB, 0, nullptr, &length);
         }},
        {"CryptEncrypt", "CPEncrypt", NTE_BAD_HASH,
         [&] {
             // 16 bytes of text and 32 of buffer, enough for the padding block, so a short buffer
             // cannot be the reason for the refusal.
             DWORD length = 16;
             return CryptEncrypt(myKey, theirHash, TRUE, 0, data, &length, sizeof data);
         }},
        {"CryptDecrypt", "CPDecrypt", NTE_BAD_HASH,
         [&] {
             DWORD length = 16;
             return CryptDecrypt(myKey, theirHash, TRUE, 0, data, &length);
         }},
        {"CryptHashSessionKey", "CPHashSessionKey", NTE_BAD_KEY,
         [&] { return CryptHashSessionKey(myHash, theirKey, 0); }},
        {"CryptVerifySignatureA", "CPVerifySignature", NTE_BAD_KEY,
         [&] { return CryptVerifySignatureA(myHash, data, sizeof data, theirKey, nullptr, 0); }},
        {"CryptEncrypt, unknown hash", "CPEncrypt", NTE_BAD_HASH,
         [&] {
             DWORD length = 16;
             // A number no context gave out counts the same as a foreign hash: in the second place
             // it yields NTE_BAD_HASH, not ERROR_INVALID_HANDLE.
             return CryptEncrypt(myKey, myHash + 1000, TRUE, 0, data, &length, sizeof data);
         }},
    };
    for (const Case &c : cases) {
        const unsigned long before = testCspCalls(c.entryPoint);
        SetLastError(0);
        EXPECT_FALSE(c.call()) << c.name;
        EXPECT_EQ(GetLastError(), c.code) << c.name;
        EXPECT_EQ(testCspCalls(c.entryPoint), before) << c.name;
    }
}

// Released keys and hashes of every kind are refused, as are the new calls'
// missing output pointers.
TEST_F(CryptoApiTest, NewCallsRefuseDeadHandlesAndMissingPointers) {
    // Declared outside the block below so that they are still at hand after Prov has released
    // their context.
    HCRYPTKEY key = 0;
    HCRYPTHASH hash = 0;
    {
        Prov prov("plain");
        ASSERT_TRUE(CryptGenKey(prov, CALG_AES_128, 0, &key));
        ASSERT_TRUE(CryptCreateHash(prov, CALG_SHA_256, 0, 0, &hash));
        EXPECT_FALSE(CryptGenKey(prov, CALG_AES_128, 0, nullptr));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
        EXPECT_FALSE(CryptImportKey(prov, nullptr, 12, 0, 0, &key));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
        EXPECT_FALSE(CryptGenKey(prov, CALG_RC4, 0, &key));
        EXPECT_EQ(GetLastError(), NTE_BAD_ALGID);
    }
    BYTE data[16] = {};
    DWORD length = 16;
    HCRYPTKEY newKey = 0;
    HCRYPTHASH newHash = 0;
    // In each call the handle that comes first is dead, and that gives ERROR_INVALID_HANDLE. Where
    // a second handle is dead too, as in CryptHashSessionKey, the first one decides; a bad second
    // handle alone would give NTE_BAD_KEY.
    const std::pair<const char *, std::function<BOOL()>> calls[] = {
        {"CryptSetKeyParam", [&] { return CryptSetKeyParam(key, KP_IV, data, 0); }},
        {"CryptEncrypt", [&] { return CryptEncrypt(key, 0, TRUE, 0, data, &length, sizeof data); }},
        {"CryptDecrypt", [&] { return CryptDecrypt(key, 0, TRUE, 0, data, &length); }},
        {"CryptHashSessionKey", [&] { return CryptHashSessionKey(hash, key, 0); }},
        {"CryptVerifySignatureA", [&] { return CryptVerifySignatureA(hash, data, 16, key, nullptr, 0); }},
        {"CryptDuplicateHash", [&] { return CryptDuplicateHash(hash, nullptr, 0, &newHash); }},
        {"CryptDuplicateKey", [&] { return CryptDuplicateKey(key, nullptr, 0, &newKey); }},
    };
    for (const auto &[name, call] : calls) {
        SetLastError(0);
        EXPECT_FALSE(call()) << name;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE) << name;
    }
}

// A provider without CPDuplicateHash binds; the call alone is refused.
TEST_F(CryptoApiTest, ProviderWithoutDuplicateHash) {
    setup->registerProvider("Orvalis Test Provider Without Duplicates", testCspModuleWithoutDuplicateHash(),
                            PROV_RSA_FULL);
    Prov prov("plain", "Orvalis Test Provider Without Duplicates");
    HCRYPTHASH hash = 0;
    ASSERT_TRUE(CryptCreateHash(prov, CALG_SHA_256, 0, 0, &hash));
    // Starts at 7 so that the 0 below shows the refused call cleared its output.
    HCRYPTHASH copy = 7;
    EXPECT_FALSE(CryptDuplicateHash(hash, nullptr, 0, &copy));
    EXPECT_EQ(GetLastError(), ERROR_CALL_NOT_IMPLEMENTED);
    EXPECT_EQ(copy, 0u);
    HCRYPTKEY key = 0;
    HCRYPTKEY keyCopy = 0;
    ASSERT_TRUE(CryptGenKey(prov, CALG_AES_128, 0, &key));
    // Key duplication goes through another provider function and must keep working.
    EXPECT_TRUE(CryptDuplicateKey(key, nullptr, 0, &keyCopy));
}

// CRYPT_DELETEKEYSET: the provider deletes, the dispatcher keeps no context.
TEST_F(CryptoApiTest, DeletedKeySetLeavesNoContext) {
    setup->addContainer("doomed", "", false);
    // Taken before the acquisition, so the unchanged count further down covers both the deletion
    // and the refused release.
    const unsigned long releases = testCspCalls("CPReleaseContext");
    HCRYPTPROV prov = 7;
    ASSERT_TRUE(CryptAcquireContextA(&prov, "doomed", kTestCspName, PROV_RSA_FULL, CRYPT_DELETEKEYSET));
    EXPECT_EQ(prov, 0u);
    EXPECT_FALSE(CryptReleaseContext(prov, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(testCspCalls("CPReleaseContext"), releases);
    // The container is gone for good: neither opening nor deleting it again finds a key set.
    EXPECT_FALSE(CryptAcquireContextA(&prov, "doomed", kTestCspName, PROV_RSA_FULL, 0));
    EXPECT_EQ(GetLastError(), NTE_BAD_KEYSET);
    EXPECT_FALSE(CryptAcquireContextA(&prov, "doomed", kTestCspName, PROV_RSA_FULL, CRYPT_DELETEKEYSET));
    EXPECT_EQ(GetLastError(), NTE_BAD_KEYSET);
}

// Wide names: UTF-16 in, UTF-8 to the registry and the provider.
TEST_F(CryptoApiTest, WideNamesAcquireAndEnumerate) {
    setup->addContainer("zażółć", "", false);
    // Empties the provider's record of container names, so the list below holds just this
    // acquisition.
    testCspClearAcquired();
    HCRYPTPROV prov = 0;
    ASSERT_TRUE(CryptAcquireContextW(&prov, u"zażółć", u"Orvalis Test Provider", PROV_RSA_FULL, 0));
    EXPECT_EQ(testCspAcquired(), std::vector<std::string>{"zażółć"});
    EXPECT_TRUE(CryptReleaseContext(prov, 0));
    // Half of a surrogate pair has no UTF-8 form, so such a name cannot match a container and
    // fails like an unknown one.
    const char16_t loneSurrogate[] = {u'a', 0xD800, u'b', 0};
    EXPECT_FALSE(CryptAcquireContextW(&prov, loneSurrogate, u"Orvalis Test Provider", PROV_RSA_FULL, 0));
    EXPECT_EQ(GetLastError(), NTE_BAD_KEYSET);
    EXPECT_FALSE(CryptAcquireContextW(&prov, u"plain", u"Orvalis Test Provider", PROV_RSA_AES, 0));
    EXPECT_EQ(GetLastError(), NTE_PROV_TYPE_NO_MATCH);

    // A name outside ASCII, so the two enumerations really differ in their encoding and not just
    // in the width of the characters.
    setup->registerProvider("Dostawca żółwi", testCspModule(), PROV_RSA_FULL);
    std::vector<std::string> narrow;
    // Runs until the first index that is refused. The number of names gathered is then the first
    // index past the end, which the last call of the test uses.
    for (DWORD index = 0;; ++index) {
        DWORD type = 0;
        DWORD length = 0;
        if (!CryptEnumProvidersA(index, nullptr, 0, &type, nullptr, &length)) break;
        std::string name(length, '\0');
        ASSERT_TRUE(CryptEnumProvidersA(index, nullptr, 0, &type, name.data(), &length));
        // The narrow length counts the terminator: 22 for the 21 characters of "Orvalis Test
        // Provider".
        name.resize(length - 1);
        narrow.push_back(name);

        DWORD wideType = 0;
        DWORD bytes = 0;
        // The wide length is in bytes, again with the terminator: 44 for the same name, so it must
        // be even and is halved to size the string.
        ASSERT_TRUE(CryptEnumProvidersW(index, nullptr, 0, &wideType, nullptr, &bytes));
        EXPECT_EQ(wideType, type);
        ASSERT_EQ(bytes % 2, 0u);
        std::u16string wide(bytes / 2, u'\0');
        // One UTF-16 unit too few, 42 bytes for that name. The refusal has to write the full size
        // back, so a caller can retry with it.
        DWORD small = bytes - 2;
        EXPECT_FALSE(CryptEnumProvidersW(index, nullptr, 0, &wideType, wide.data(), &small));
        EXPECT_EQ(GetLastError(), ERROR_MORE_DATA);
        EXPECT_EQ(small, bytes);
        ASSERT_TRUE(CryptEnumProvidersW(index, nullptr, 0, &wideType, wide.data(), &bytes));
        EXPECT_EQ(wide.back(), u'\0');
        wide.pop_back();
        if (name == "Dostawca żółwi") {
            EXPECT_EQ(wide, u"Dostawca żółwi");
        }
        if (name == kTestCspName) {
            EXPECT_EQ(wide, u"Orvalis Test Provider");
        }
    }
    EXPECT_NE(std::find(narrow.begin(), narrow.end(), "Dostawca żółwi"), narrow.end());
    DWORD type = 0;
    DWORD bytes = 0;
    EXPECT_FALSE(CryptEnumProvidersW(static_cast<DWORD>(narrow.size()), nullptr, 0, &type, nullptr, &bytes));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
}

// The default of a type serves it whatever its own type, also for a
// verification context without a provider name.
TEST_F(CryptoApiTest, DefaultOfATypeServesIt) {
    RegistryKey key;
    ASSERT_EQ(RegistryKey::create(RegistryHive::LocalMachine,
                                  "SOFTWARE\\Microsoft\\Cryptography\\Defaults\\Provider Types\\Type 024", key),
              0);
    // The test provider registers itself as PROV_RSA_FULL, yet here it becomes the default of
    // PROV_RSA_AES, which is type 24.
    ASSERT_EQ(key.setValue("Name", registryString(kTestCspName)), 0);
    const unsigned long acquired = testCspCalls("CPAcquireContext");
    HCRYPTPROV prov = 0;
    ASSERT_TRUE(CryptAcquireContextA(&prov, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT));
    // The provider is asked this time, unlike in the first test, where no default existed and the
    // context was served without it.
    EXPECT_EQ(testCspCalls("CPAcquireContext"), acquired + 1);
    BYTE random[8];
    EXPECT_TRUE(CryptGenRandom(prov, sizeof random, random));
    EXPECT_TRUE(CryptReleaseContext(prov, 0));
    ASSERT_TRUE(CryptAcquireContextA(&prov, "plain", nullptr, PROV_RSA_AES, 0));
    EXPECT_TRUE(CryptReleaseContext(prov, 0));
    // Named, the provider keeps to its own type.
    EXPECT_FALSE(CryptAcquireContextA(&prov, "plain", kTestCspName, PROV_RSA_AES, 0));
    EXPECT_EQ(GetLastError(), NTE_PROV_TYPE_NO_MATCH);
    // Besides cleaning up, this shows that the default is looked up at each acquisition: once it
    // is gone, the same call fails.
    ASSERT_EQ(key.deleteValue("Name"), 0);
    EXPECT_FALSE(CryptAcquireContextA(&prov, "plain", nullptr, PROV_RSA_AES, 0));
    EXPECT_EQ(GetLastError(), NTE_PROV_TYPE_NOT_DEF);
}

// A user hive that is a FIFO nobody writes, or a link to /dev/zero, stalls
// no acquisition: the machine's default of the type serves.
TEST_F(CryptoApiTest, AUsersHiveThatIsNotARegularFileLeavesTheMachinesDefault) {
    using orvalis::test::NotRegularFile;
    RegistryKey key;
    ASSERT_EQ(RegistryKey::create(RegistryHive::LocalMachine,
                                  "SOFTWARE\\Microsoft\\Cryptography\\Defaults\\Provider Types\\Type 001", key),
              0);
    ASSERT_EQ(key.setValue("Name", registryString(kTestCspName)), 0);
    const std::filesystem::path user = registryHiveFile(RegistryHive::CurrentUser);
    const std::filesystem::path kept = user.string() + ".kept";
    // The real hive is moved aside so that the odd file can take its path, and moved back after
    // the loop. It may not exist yet, hence the check on both sides.
    if (std::filesystem::exists(user)) std::filesystem::rename(user, kept);
    for (const NotRegularFile::Kind kind : {NotRegularFile::Fifo, NotRegularFile::Device}) {
        SCOPED_TRACE(NotRegularFile::name(kind));
        NotRegularFile bad(user, kind);
        const auto start = std::chrono::steady_clock::now();
        HCRYPTPROV prov = 0;
        EXPECT_TRUE(CryptAcquireContextA(&prov, "plain", nullptr, PROV_RSA_FULL, 0)) << std::hex << GetLastError();
        EXPECT_TRUE(CryptReleaseContext(prov, 0));
        // Opening a FIFO without a writer can block for good, and /dev/zero never reaches an end,
        // so ten seconds only has to tell a stall from a slow machine.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        EXPECT_FALSE(bad.fired());
    }
    if (std::filesystem::exists(kept)) std::filesystem::rename(kept, user);
    ASSERT_EQ(key.deleteValue("Name"), 0);
}

}  // namespace
