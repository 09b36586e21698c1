// Hash objects of quenzelcsp-x64: known values, states, session keys hashed, handles.

#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "csp/entry/tests/csp_entry_fixture.h"
#include "testsupport/run_command.h"

namespace {

using namespace orvalis::platform;

using CPHashDataFn = BOOL (*)(HCRYPTPROV, HCRYPTHASH, const BYTE *, DWORD, DWORD);
using CPDuplicateHashFn = BOOL (*)(HCRYPTPROV, HCRYPTHASH, DWORD *, DWORD, HCRYPTHASH *);
using CPHashSessionKeyFn = BOOL (*)(HCRYPTPROV, HCRYPTHASH, HCRYPTKEY, DWORD);

// Two lower-case digits per byte, the form that openssl dgst prints, so the strings compare
// directly: 0x0A gives "0a". The buffer holds the two digits and the terminating null.
std::string hex(const std::vector<BYTE> &bytes) {
    std::string s;
    char t[3];
    for (BYTE b : bytes) std::snprintf(t, sizeof t, "%02x", b), s += t;
    return s;
}

// The digest of the bytes by libcrypto.
std::vector<BYTE> evpDigest(const EVP_MD *md, const std::vector<BYTE> &bytes) {
    // The buffer starts at the largest digest size libcrypto can produce and is cut to the n bytes
    // the call reports, so the result compares by length as well as by content.
    std::vector<BYTE> out(EVP_MAX_MD_SIZE);
    unsigned n = 0;
    EXPECT_EQ(EVP_Digest(bytes.data(), bytes.size(), out.data(), &n, md, nullptr), 1);
    out.resize(n);
    return out;
}

// A PLAINTEXTKEYBLOB of the key bytes.
std::vector<BYTE> plainTextBlob(ALG_ID alg, const std::vector<BYTE> &key) {
    // The header is the blob type, version 2 and two zero bytes, then the algorithm and the key
    // length as 32-bit little-endian numbers. A 5-byte CALG_RC4 (0x6801) key gives 08 02 00 00, 01
    // 68 00 00, 05 00 00 00 and the 5 bytes, 17 in all.
    std::vector<BYTE> blob = {PLAINTEXTKEYBLOB, 2, 0, 0};
    for (int i = 0; i < 4; ++i) blob.push_back(static_cast<BYTE>(alg >> (8 * i)));
    for (int i = 0; i < 4; ++i) blob.push_back(static_cast<BYTE>(key.size() >> (8 * i)));
    blob.insert(blob.end(), key.begin(), key.end());
    return blob;
}

// Resolves the provider's entry points by name for each test and opens one verification context,
// prov, which the helpers use implicitly. A test that opens another context must pass that handle
// to the entry points itself, because make, value, dword and imported work on prov.
class HashTest : public csptest::CspEntryTest {
protected:
    void SetUp() override {
        CspEntryTest::SetUp();
        // A skip or fatal failure in the base set-up only returns from that function, so it has to
        // be tested here before the entry points are looked up.
        if (IsSkipped() || HasFatalFailure()) return;
        create = entry<CPCreateHashFn>("CPCreateHash");
        hashData = entry<CPHashDataFn>("CPHashData");
        getParam = entry<CPGetHashParamFn>("CPGetHashParam");
        setParam = entry<CPSetHashParamFn>("CPSetHashParam");
        duplicate = entry<CPDuplicateHashFn>("CPDuplicateHash");
        destroy = entry<CPDestroyHashFn>("CPDestroyHash");
        sessionKey = entry<CPHashSessionKeyFn>("CPHashSessionKey");
        // Read before the provider loads its device: it stays loaded in the process.
        static const std::string first = firstContainer("csp");
        // The static is filled once per process, by the first test that gets here; later tests
        // copy the stored name and do not read the container again.
        cardContainer = first;
        importKey = entry<CPImportKeyFn>("CPImportKey");
        genKey = entry<CPGenKeyFn>("CPGenKey");
        exportKey = entry<CPExportKeyFn>("CPExportKey");
        destroyKey = entry<CPDestroyKeyFn>("CPDestroyKey");
        // This comes last because acquire must be resolved first. On failure the test body does
        // not run, but TearDown still does.
        ASSERT_TRUE(acquire(&prov, nullptr, CRYPT_VERIFYCONTEXT, nullptr));
    }
    // Also runs after a skipped or failed SetUp, when prov may still be 0. Hashes and keys a test
    // leaves open go with the context, so the tests need not destroy each one.
    void TearDown() override {
        if (prov != 0) release(prov, 0);
        CspEntryTest::TearDown();
    }
    // A failure is recorded without ending the test, since a fatal assertion cannot be used in a
    // function that returns a value. The caller then gets whatever the provider left in h, which
    // starts as 0.
    HCRYPTHASH make(ALG_ID alg) {
        HCRYPTHASH h = 0;
        EXPECT_TRUE(create(prov, alg, 0, 0, &h)) << std::hex << alg << " " << GetLastError();
        return h;
    }
    // Asks for the length first, then for the bytes. The length query already finishes the hash,
    // so no data can be added after this call. A failure gives an empty vector, which no expected
    // digest equals, and leaves the error code for the caller.
    std::vector<BYTE> value(HCRYPTHASH h) {
        DWORD n = 0;
        if (!getParam(prov, h, HP_HASHVAL, nullptr, &n, 0)) return {};
        std::vector<BYTE> out(n);
        if (!getParam(prov, h, HP_HASHVAL, out.data(), &n, 0)) return {};
        return out;
    }
    // For parameters that are a single DWORD. n goes in as the capacity of 4 bytes; a smaller one
    // would be refused with ERROR_MORE_DATA.
    DWORD dword(HCRYPTHASH h, DWORD param) {
        DWORD v = 0, n = 4;
        EXPECT_TRUE(getParam(prov, h, param, reinterpret_cast<BYTE *>(&v), &n, 0));
        return v;
    }

    // Zero means that no context is open; TearDown relies on it.
    HCRYPTPROV prov = 0;
    CPCreateHashFn create = nullptr;
    CPHashDataFn hashData = nullptr;
    CPGetHashParamFn getParam = nullptr;
    CPSetHashParamFn setParam = nullptr;
    CPDuplicateHashFn duplicate = nullptr;
    CPDestroyHashFn destroy = nullptr;
    CPHashSessionKeyFn sessionKey = nullptr;
    CPImportKeyFn importKey = nullptr;
    CPGenKeyFn genKey = nullptr;
    CPExportKeyFn exportKey = nullptr;
    CPDestroyKeyFn destroyKey = nullptr;
    // May be empty if no container was found; the one test that needs the card asserts that it is
    // not.
    std::string cardContainer;

    // Brings known key bytes into prov as a session key. The blob is in the clear, so no
    // decrypting key is passed, and no flags are set. The result is 0 if the import fails without
    // writing a handle.
    HCRYPTKEY imported(ALG_ID alg, const std::vector<BYTE> &bytes) {
        const std::vector<BYTE> blob = plainTextBlob(alg, bytes);
        HCRYPTKEY key = 0;
        EXPECT_TRUE(importKey(prov, blob.data(), static_cast<DWORD>(blob.size()), 0, 0, &key))
            << std::hex << alg << " " << GetLastError();
        return key;
    }
};

TEST_F(HashTest, KnownValuesAgainstOpenssl) {
    const std::string data = "The quick brown fox jumps over the lazy dog, twice over: abcdefghijklmnopqrstuvwxyz0123456789";
    const std::string file = setup.folder() + "/data.bin";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before openssl reads it.
    std::ofstream(file) << data;
    auto openssl = [&](const char *alg) {
        const std::string out = orvalis::test::runChecked({"openssl", "dgst", alg, "-r", file});
        // With -r the output is the digest, a space and the file name, so the text before the
        // first space is the digest alone.
        return out.substr(0, out.find(' '));
    };
    const struct {
        ALG_ID alg;
        const char *dgst;
        DWORD size;
    } cases[] = {{CALG_MD5, "-md5", 16},         {CALG_SHA1, "-sha1", 20},       {CALG_SHA_256, "-sha256", 32},
                 {CALG_SHA_384, "-sha384", 48}, {CALG_SHA_512, "-sha512", 64}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.dgst);
        const HCRYPTHASH h = make(c.alg);
        // Fed in pieces, the last one empty.
        ASSERT_TRUE(hashData(prov, h, reinterpret_cast<const BYTE *>(data.data()), 10, 0));
        // The 93 bytes are split 10 and 83. For the hashes with 64-byte blocks the second piece
        // has to complete the block the first one began and leave 29 bytes pending.
        ASSERT_TRUE(hashData(prov, h, reinterpret_cast<const BYTE *>(data.data()) + 10,
                             static_cast<DWORD>(data.size() - 10), 0));
        ASSERT_TRUE(hashData(prov, h, nullptr, 0, 0));
        EXPECT_EQ(dword(h, HP_HASHSIZE), c.size);
        EXPECT_EQ(dword(h, HP_ALGID), c.alg);
        EXPECT_EQ(hex(value(h)), openssl(c.dgst));
        // The size is asked both before and after the value is read: it follows from the algorithm
        // and must not change when the hash is finished.
        EXPECT_EQ(dword(h, HP_HASHSIZE), c.size);
        EXPECT_TRUE(destroy(prov, h));
    }
    // SHA-1 and MD5 side by side, SHA-1 first.
    const HCRYPTHASH both = make(0x8008);
    ASSERT_TRUE(hashData(prov, both, reinterpret_cast<const BYTE *>(data.data()), static_cast<DWORD>(data.size()), 0));
    // 20 bytes of SHA-1 followed by 16 of MD5.
    EXPECT_EQ(dword(both, HP_HASHSIZE), 36u);
    EXPECT_EQ(hex(value(both)), openssl("-sha1") + openssl("-md5"));
    // MD2 and MD4 of "abc" (RFC 1319, RFC 1320).
    for (const auto &[alg, expected] : {std::pair<ALG_ID, const char *>{0x8001, "da853b0d3f88d99b30283a69e6ded6bb"},
                                         std::pair<ALG_ID, const char *>{0x8002, "a448017aaf21d8525fc10ae87aa6729d"}}) {
        const HCRYPTHASH h = make(alg);
        ASSERT_TRUE(hashData(prov, h, reinterpret_cast<const BYTE *>("abc"), 3, 0));
        EXPECT_EQ(hex(value(h)), expected);
    }
}

TEST_F(HashTest, CreationErrors) {
    // A non-zero start value makes the later check for 0 meaningful: it shows that a failed
    // creation clears the handle.
    HCRYPTHASH h = 99;
    EXPECT_FALSE(create(prov, 0x8009, 0, 0, &h));  // HMAC without a key
    EXPECT_EQ(GetLastError(), NTE_BAD_KEY);
    EXPECT_FALSE(create(prov, 0x8009, 1234, 0, &h));  // and with one
    EXPECT_EQ(GetLastError(), NTE_BAD_ALGID);
    EXPECT_EQ(h, 0u);
    // None of these names a plain hash the provider offers; 0x6601, for one, is the DES cipher.
    // The trace check at the end of the test looks for that very value, so it must stay in the
    // list.
    for (ALG_ID alg : {0u, 0x6601u, 0x8005u, 0x800Au, 0x2400u}) {
        EXPECT_FALSE(create(prov, alg, 0, 0, &h)) << alg;
        EXPECT_EQ(GetLastError(), NTE_BAD_ALGID);
    }
    // From here on the algorithm is a valid one, so each error can come only from the one argument
    // that is wrong.
    EXPECT_FALSE(create(prov, CALG_SHA1, 0, 1, &h));
    EXPECT_EQ(GetLastError(), NTE_BAD_FLAGS);
    EXPECT_FALSE(create(prov, CALG_SHA1, 0, 0, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(create(prov + 1, CALG_SHA1, 0, 0, &h));
    EXPECT_EQ(GetLastError(), NTE_BAD_UID);
    EXPECT_NE(traceText().find("NTE_BAD_ALGID: unsupported ALG_ID: 0x00006601"), std::string::npos);
}

TEST_F(HashTest, StatesValuesAndParameters) {
    const HCRYPTHASH h = make(CALG_SHA1);
    ASSERT_TRUE(hashData(prov, h, reinterpret_cast<const BYTE *>("abc"), 3, 0));
    // A length query of the value finishes the hash.
    DWORD n = 0;
    ASSERT_TRUE(getParam(prov, h, HP_HASHVAL, nullptr, &n, 0));
    EXPECT_EQ(n, 20u);
    EXPECT_FALSE(hashData(prov, h, reinterpret_cast<const BYTE *>("d"), 1, 0));
    EXPECT_EQ(GetLastError(), NTE_BAD_HASH_STATE);
    // The digest of "abc": the refused "d" left no mark, and a finished value can be read again.
    EXPECT_EQ(hex(value(h)), "a9993e364706816aba3e25717850c26c9cd0d89d");
    // One byte less than a SHA-1 value needs.
    BYTE small[19];
    n = sizeof small;
    EXPECT_FALSE(getParam(prov, h, HP_HASHVAL, small, &n, 0));
    EXPECT_EQ(GetLastError(), ERROR_MORE_DATA);
    // On ERROR_MORE_DATA the length is replaced by the size needed, so a caller can allocate and
    // repeat. The 3-byte query below shows the same for a DWORD parameter.
    EXPECT_EQ(n, 20u);
    n = 3;
    EXPECT_FALSE(getParam(prov, h, HP_ALGID, small, &n, 0));
    EXPECT_EQ(GetLastError(), ERROR_MORE_DATA);
    EXPECT_EQ(n, 4u);
    EXPECT_FALSE(getParam(prov, h, HP_HASHVAL, small, nullptr, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // The failed queries changed n, so it is set again; the flag is then the thing under test.
    n = sizeof small;
    EXPECT_FALSE(getParam(prov, h, HP_HASHVAL, small, &n, 1));
    EXPECT_EQ(GetLastError(), NTE_BAD_FLAGS);
    EXPECT_FALSE(getParam(prov, h, 5, small, &n, 0));  // HP_HMAC_INFO
    EXPECT_EQ(GetLastError(), NTE_BAD_TYPE);

    // A set value takes exactly the hash size and finishes the object.
    std::vector<BYTE> given(20);
    // Gives 1, 8, 15 up to 134, a pattern that cannot be mistaken for the digest of "abc" this
    // object held until now.
    for (std::size_t i = 0; i < given.size(); ++i) given[i] = static_cast<BYTE>(i * 7 + 1);
    // The call carries no length: the provider takes as many bytes as the algorithm's hash size,
    // so the buffer must hold at least 20 here. Setting is allowed although the hash is already
    // finished.
    ASSERT_TRUE(setParam(prov, h, HP_HASHVAL, given.data(), 0));
    EXPECT_EQ(value(h), given);
    EXPECT_FALSE(hashData(prov, h, reinterpret_cast<const BYTE *>("x"), 1, 0));
    EXPECT_EQ(GetLastError(), NTE_BAD_HASH_STATE);
    EXPECT_FALSE(setParam(prov, h, HP_HASHVAL, nullptr, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // This refusal and the next come between the null set and the restart below, so they also show
    // that a refused set stores nothing: a stored value would make the hashData call fail with
    // NTE_BAD_HASH_STATE.
    EXPECT_FALSE(setParam(prov, h, HP_ALGID, given.data(), 0));
    EXPECT_EQ(GetLastError(), NTE_BAD_TYPE);
    EXPECT_FALSE(setParam(prov, h, HP_HASHVAL, given.data(), 1));
    EXPECT_EQ(GetLastError(), NTE_BAD_FLAGS);
    // After the failed set with a null value the object is empty: data restarts it.
    ASSERT_TRUE(hashData(prov, h, reinterpret_cast<const BYTE *>("abc"), 3, 0));
    EXPECT_EQ(hex(value(h)), "a9993e364706816aba3e25717850c26c9cd0d89d");

    const HCRYPTHASH u = make(CALG_SHA_256);
    EXPECT_FALSE(hashData(prov, u, reinterpret_cast<const BYTE *>("abc"), 3, 1));  // CRYPT_USERDATA with data
    EXPECT_EQ(GetLastError(), NTE_BAD_LEN);
    // The same flag is accepted when there is no data with it.
    EXPECT_TRUE(hashData(prov, u, nullptr, 0, 1));
    EXPECT_FALSE(hashData(prov, u, nullptr, 3, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(hashData(prov, u, nullptr, 0, 2));
    EXPECT_EQ(GetLastError(), NTE_BAD_FLAGS);
    // The digest of an empty message, so none of the refused calls above added a byte.
    EXPECT_EQ(hex(value(u)), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // A 36-byte value of the SSL3 hash is kept as given.
    const HCRYPTHASH s = make(0x8008);
    std::vector<BYTE> mixed(36, 0xA5);
    ASSERT_TRUE(setParam(prov, s, HP_HASHVAL, mixed.data(), 0));
    EXPECT_EQ(value(s), mixed);
}

// A session key's bytes enter the hash as data would, in stored order or,
// with CRYPT_LITTLE_ENDIAN, last byte first; libcrypto hashes the same bytes.
TEST_F(HashTest, SessionKeyBytesHashedAsLibcryptoHashesThem) {
    // The patterns are C0 to CF for AES, 07 38 69 9A and on for 3DES, and F0 down to EC for RC4.
    // The 3DES byte 0x69 has an even number of set bits, so the digests match only if the key is
    // hashed as given, without parity adjustment.
    std::vector<BYTE> aes(16), des3(24), rc4(5);
    for (std::size_t i = 0; i < aes.size(); ++i) aes[i] = static_cast<BYTE>(0xC0 + i);
    for (std::size_t i = 0; i < des3.size(); ++i) des3[i] = static_cast<BYTE>(0x31 * i + 7);
    for (std::size_t i = 0; i < rc4.size(); ++i) rc4[i] = static_cast<BYTE>(0xF0 - i);
    const std::vector<BYTE> before = {'k', 'e', 'y', ':'}, after = {'!'};
    const struct {
        ALG_ID keyAlg;
        const std::vector<BYTE> &bytes;
        ALG_ID hashAlg;
        DWORD flags;
    } rows[] = {
        {CALG_AES_128, aes, CALG_SHA_256, 0}, {CALG_AES_128, aes, CALG_SHA_256, 1},
        {CALG_3DES, des3, CALG_SHA1, 0},      {CALG_3DES, des3, CALG_SHA_512, 1},
        {CALG_RC4, rc4, CALG_MD5, 0},         {CALG_RC4, rc4, 0x8008, 1},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(::testing::Message() << std::hex << r.keyAlg << " " << r.hashAlg << " flags " << r.flags);
        const HCRYPTKEY key = imported(r.keyAlg, r.bytes);
        ASSERT_NE(key, 0u);
        std::vector<BYTE> fed = r.bytes;
        // The expected bytes follow the flag: the RC4 key F0 EF EE ED EC is fed as EC ED EE EF F0.
        if (r.flags == 1) std::reverse(fed.begin(), fed.end());
        // Computes the reference digest for the row's algorithm. The default branch stands for
        // 0x8008, the one remaining algorithm in the table; a new row with another hash needs its
        // own case.
        auto expected = [&](const std::vector<BYTE> &message) {
            switch (r.hashAlg) {
            case CALG_SHA1: return evpDigest(EVP_sha1(), message);
            case CALG_SHA_256: return evpDigest(EVP_sha256(), message);
            case CALG_SHA_512: return evpDigest(EVP_sha512(), message);
            case CALG_MD5: return evpDigest(EVP_md5(), message);
            default: {  // SHA-1 and MD5 side by side
                std::vector<BYTE> both = evpDigest(EVP_sha1(), message), md5 = evpDigest(EVP_md5(), message);
                both.insert(both.end(), md5.begin(), md5.end());
                return both;
            }
            }
        };
        // The key alone.
        const HCRYPTHASH h = make(r.hashAlg);
        ASSERT_TRUE(sessionKey(prov, h, key, r.flags)) << std::hex << GetLastError();
        EXPECT_EQ(hex(value(h)), hex(expected(fed)));
        // Between data: the running state goes on.
        const HCRYPTHASH mixed = make(r.hashAlg);
        ASSERT_TRUE(hashData(prov, mixed, before.data(), static_cast<DWORD>(before.size()), 0));
        ASSERT_TRUE(sessionKey(prov, mixed, key, r.flags));
        ASSERT_TRUE(hashData(prov, mixed, after.data(), static_cast<DWORD>(after.size()), 0));
        // For the AES rows this is "key:", 16 key bytes and "!", 21 bytes hashed as one message.
        std::vector<BYTE> message = before;
        message.insert(message.end(), fed.begin(), fed.end());
        message.insert(message.end(), after.begin(), after.end());
        EXPECT_EQ(hex(value(mixed)), hex(expected(message)));
        EXPECT_TRUE(destroy(prov, h) && destroy(prov, mixed));
        EXPECT_TRUE(destroyKey(prov, key));
    }
    // The bytes 01 .. 05 little-endian are the hash of 05 .. 01.
    const HCRYPTKEY small = imported(CALG_RC4, {1, 2, 3, 4, 5});
    const HCRYPTHASH h = make(CALG_SHA_256);
    ASSERT_TRUE(sessionKey(prov, h, small, 1));
    EXPECT_EQ(hex(value(h)), hex(evpDigest(EVP_sha256(), {5, 4, 3, 2, 1})));
    // An empty hash (its value set and then refused) is started again by the key.
    const HCRYPTHASH restarted = make(CALG_SHA1);
    EXPECT_FALSE(setParam(prov, restarted, HP_HASHVAL, nullptr, 0));
    ASSERT_TRUE(sessionKey(prov, restarted, small, 0));
    EXPECT_EQ(hex(value(restarted)), hex(evpDigest(EVP_sha1(), {1, 2, 3, 4, 5})));
    // A generated key: the bytes its PLAINTEXTKEYBLOB gives.
    HCRYPTKEY generated = 0;
    // The key's bytes are not known beforehand, so it must be exportable for the test to learn
    // them from the blob.
    ASSERT_TRUE(genKey(prov, CALG_AES_256, CRYPT_EXPORTABLE, &generated)) << std::hex << GetLastError();
    std::vector<BYTE> blob(64);
    DWORD n = static_cast<DWORD>(blob.size());
    ASSERT_TRUE(exportKey(prov, generated, 0, PLAINTEXTKEYBLOB, 0, blob.data(), &n)) << std::hex << GetLastError();
    // 12 bytes of header (type, version, reserved, algorithm, length) and the 32 bytes of an
    // AES-256 key. The slice below, 12 to 44, depends on this layout.
    ASSERT_EQ(n, 12u + 32u);
    const std::vector<BYTE> bytes(blob.begin() + 12, blob.begin() + 44);
    const HCRYPTHASH g = make(CALG_SHA_384);
    ASSERT_TRUE(sessionKey(prov, g, generated, 0));
    EXPECT_EQ(hex(value(g)), hex(evpDigest(EVP_sha384(), bytes)));
    const std::string trace = traceText();
    EXPECT_NE(trace.find("[CSP END  ] CPHashSessionKey(): hash session key OK"), std::string::npos);
    // Key bytes never reach the trace (the dumps are upper-case hexadecimal).
    EXPECT_EQ(trace.find("C0 C1 C2 C3 C4 C5"), std::string::npos);
    // These are the first four bytes of the 3DES key, 0x31 * i + 7 for i from 0 to 3. If the key
    // patterns at the top of the test change, both searches must change with them, or they pass
    // without checking anything.
    EXPECT_EQ(trace.find("07 38 69 9A"), std::string::npos);
}

TEST_F(HashTest, SessionKeyRefusals) {
    const HCRYPTKEY key = imported(CALG_AES_128, std::vector<BYTE>(16, 0x42));
    ASSERT_NE(key, 0u);
    HCRYPTHASH h = make(CALG_SHA_256);
    struct {
        HCRYPTHASH hash;
        HCRYPTKEY key;
        DWORD flags;
        DWORD error;
    } rows[] = {
        {h, 0, 0, NTE_BAD_KEY},
        {h, 1234, 0, NTE_BAD_KEY},
        {h, key, 2, NTE_BAD_FLAGS},
        {h, key, 0x80000001, NTE_BAD_FLAGS},
        {h + 1, key, 0, NTE_BAD_HASH},
    };
    // The rows that name a real hash share h, so a byte let in by any of them would show in the
    // digest checked afterwards.
    for (const auto &r : rows) {
        EXPECT_FALSE(sessionKey(prov, r.hash, r.key, r.flags)) << r.key << " " << r.flags;
        EXPECT_EQ(GetLastError(), r.error) << r.key << " " << r.flags;
    }
    EXPECT_FALSE(sessionKey(0, h, key, 0));
    EXPECT_EQ(GetLastError(), NTE_BAD_UID);
    // None of the refusals fed the hash.
    EXPECT_EQ(hex(value(h)), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // A finished hash takes no key; bad flags are found first.
    EXPECT_FALSE(sessionKey(prov, h, key, 0));
    EXPECT_EQ(GetLastError(), NTE_BAD_HASH_STATE);
    // Two things are wrong in this call, the flags and the finished state; the error returned
    // shows which is tested first.
    EXPECT_FALSE(sessionKey(prov, h, key, 2));
    EXPECT_EQ(GetLastError(), NTE_BAD_FLAGS);
    // A destroyed key is no key.
    HCRYPTKEY gone = imported(CALG_RC4, {1, 2, 3, 4, 5});
    ASSERT_TRUE(destroyKey(prov, gone));
    h = make(CALG_SHA1);
    EXPECT_FALSE(sessionKey(prov, h, gone, 0));
    EXPECT_EQ(GetLastError(), NTE_BAD_KEY);
    // A software key pair holds no session-key bytes.
    HCRYPTKEY pair = 0;
    // The upper 16 bits of the flags carry the key length in bits, here 1024; the lower half, with
    // the real flags, stays 0.
    ASSERT_TRUE(genKey(prov, CALG_RSA_KEYX, 1024u << 16, &pair)) << std::hex << GetLastError();
    // The handle is a valid key of this context, hence a different error from the one for an
    // unknown or destroyed key.
    EXPECT_FALSE(sessionKey(prov, h, pair, 0));
    EXPECT_EQ(GetLastError(), NTE_BAD_KEY_STATE);
    // The hash is still open for data.
    ASSERT_TRUE(hashData(prov, h, reinterpret_cast<const BYTE *>("abc"), 3, 0));
    // The digest of "abc" alone: neither the destroyed key nor the key pair finished this hash or
    // added to it.
    EXPECT_EQ(hex(value(h)), "a9993e364706816aba3e25717850c26c9cd0d89d");
    const std::string trace = traceText();
    EXPECT_NE(trace.find("NTE_BAD_KEY_STATE: empty session key"), std::string::npos);
    EXPECT_NE(trace.find("NTE_BAD_HASH_STATE: hash is already finished, can't add data to it."), std::string::npos);
}

// A key of the card: its material is not the provider's to hash.
TEST_F(HashTest, CardKeyIsNotASessionKey) {
    ASSERT_FALSE(cardContainer.empty());
    HCRYPTPROV card = 0;
    // Silent: no PIN is asked, the container's key is there all the same.
    ASSERT_TRUE(acquire(&card, cardContainer.c_str(), CRYPT_SILENT, nullptr)) << std::hex << GetLastError();
    auto getUserKey = entry<CPGetUserKeyFn>("CPGetUserKey");
    HCRYPTKEY key = 0;
    HCRYPTHASH h = 0;
    // Key specification 2 is the signature key, 1 the exchange key; the second is asked for only
    // if the container lacks the first. The checks from here on are not fatal, so the release at
    // the end is always reached.
    EXPECT_TRUE(getUserKey(card, 2, &key) || getUserKey(card, 1, &key)) << std::hex << GetLastError();
    EXPECT_TRUE(create(card, CALG_SHA1, 0, 0, &h));
    EXPECT_FALSE(sessionKey(card, h, key, 0));
    EXPECT_EQ(GetLastError(), NTE_BAD_KEY);
    // An unknown handle gives NTE_BAD_KEY too; the trace text tells that the key was found but is
    // of the wrong kind.
    EXPECT_NE(traceText().find("NTE_BAD_KEY: not session key"), std::string::npos);
    EXPECT_TRUE(release(card, 0));
}

TEST_F(HashTest, DuplicatesGoTheirOwnWay) {
    const HCRYPTHASH h = make(CALG_SHA_256);
    ASSERT_TRUE(hashData(prov, h, reinterpret_cast<const BYTE *>("ab"), 2, 0));
    HCRYPTHASH copy = 0;
    ASSERT_TRUE(duplicate(prov, h, nullptr, 0, &copy));
    ASSERT_TRUE(hashData(prov, copy, reinterpret_cast<const BYTE *>("c"), 1, 0));
    EXPECT_EQ(hex(value(copy)), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // The digest of "ab": neither the "c" fed to the copy nor reading the copy's value touched the
    // original. This read also finishes h, which the next step needs.
    EXPECT_EQ(hex(value(h)), "fb8e20fc2e4c3f248c60c39bd652f3c1347298bb977b8b4d5903b85055620603");
    // The duplicate of a finished hash carries its value and is finished.
    HCRYPTHASH finished = 0;
    ASSERT_TRUE(duplicate(prov, h, nullptr, 0, &finished));
    EXPECT_EQ(value(finished), value(h));
    EXPECT_FALSE(hashData(prov, finished, reinterpret_cast<const BYTE *>("c"), 1, 0));
    EXPECT_EQ(GetLastError(), NTE_BAD_HASH_STATE);
    EXPECT_FALSE(duplicate(prov, h, nullptr, 0, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(HashTest, HandlesBelongToTheirContext) {
    HCRYPTPROV other = 0;
    ASSERT_TRUE(acquire(&other, nullptr, CRYPT_VERIFYCONTEXT, nullptr));
    HCRYPTHASH mine = make(CALG_SHA1);
    HCRYPTHASH theirs = 0;
    // Same algorithm and same kind of context as mine, so the refusals below are due to the owner
    // of the handle alone.
    ASSERT_TRUE(create(other, CALG_SHA1, 0, 0, &theirs));
    DWORD n = 0;
    BYTE b[4] = {};
    HCRYPTHASH copy = 0;
    EXPECT_FALSE(hashData(prov, theirs, b, 1, 0));
    EXPECT_EQ(GetLastError(), NTE_BAD_HASH);
    EXPECT_FALSE(getParam(prov, theirs, HP_HASHVAL, nullptr, &n, 0));
    EXPECT_EQ(GetLastError(), NTE_BAD_HASH);
    EXPECT_FALSE(setParam(prov, theirs, HP_HASHVAL, b, 0));
    EXPECT_EQ(GetLastError(), NTE_BAD_HASH);
    EXPECT_FALSE(duplicate(prov, theirs, nullptr, 0, &copy));
    EXPECT_EQ(GetLastError(), NTE_BAD_HASH);
    EXPECT_FALSE(destroy(prov, theirs));
    EXPECT_EQ(GetLastError(), NTE_BAD_HASH);
    // The key handle is 0 as well, yet the hash error is reported: the hash is looked up before
    // the key. With a valid hash, as in the next call, the key error appears.
    EXPECT_FALSE(sessionKey(prov, theirs, 0, 0));
    EXPECT_EQ(GetLastError(), NTE_BAD_HASH);
    EXPECT_FALSE(sessionKey(prov, mine, 1234, 0));  // no such key
    EXPECT_EQ(GetLastError(), NTE_BAD_KEY);
    // Releasing a context ends its hashes.
    ASSERT_TRUE(release(other, 0));
    EXPECT_FALSE(hashData(prov, theirs, b, 1, 0));
    EXPECT_EQ(GetLastError(), NTE_BAD_HASH);
    EXPECT_TRUE(destroy(prov, mine));
    EXPECT_FALSE(destroy(prov, mine));
    EXPECT_EQ(GetLastError(), NTE_BAD_HASH);
    // The hash is already destroyed here, but the context is checked first, so the error is about
    // the context.
    EXPECT_FALSE(hashData(0, mine, b, 1, 0));
    EXPECT_EQ(GetLastError(), NTE_BAD_UID);
}

// The other tests call the provider's entry points directly; this one goes through the Crypt
// functions, which are given the hash handle without its context. The handles here are the
// dispatcher's and are not to be mixed with prov.
TEST_F(HashTest, ThroughTheDispatcher) {
    HCRYPTPROV p = 0;
    ASSERT_TRUE(CryptAcquireContextA(&p, nullptr, csptest::kProvider, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT));
    HCRYPTHASH h = 0;
    ASSERT_TRUE(CryptCreateHash(p, CALG_SHA_256, 0, 0, &h));
    const std::vector<BYTE> block(4096, 0x5A);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 1024; ++i) ASSERT_TRUE(CryptHashData(h, block.data(), 4096, 0));
    // The time is taken before the value is read and the file written, so it covers the 1024 data
    // calls alone.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::vector<BYTE> v(32);
    DWORD n = 32;
    ASSERT_TRUE(CryptGetHashParam(h, HP_HASHVAL, v.data(), &n, 0));
    const std::string file = setup.folder() + "/block.bin";
    {
        // The inner scope closes the stream, so the whole file is on disk before openssl opens it.
        std::ofstream out(file, std::ios::binary);
        for (int i = 0; i < 1024; ++i) out.write(reinterpret_cast<const char *>(block.data()), 4096);
    }
    const std::string expected = orvalis::test::runChecked({"openssl", "dgst", "-sha256", "-r", file});
    // A SHA-256 digest is 32 bytes, so the first 64 characters of the output.
    EXPECT_EQ(hex(v), expected.substr(0, 64));
    // 4 MiB in 4 KiB calls: the per-call settings refresh must not dominate.
    EXPECT_LT(seconds, 5.0);
    EXPECT_TRUE(CryptDestroyHash(h));
    EXPECT_TRUE(CryptReleaseContext(p, 0));
}

}  // namespace
