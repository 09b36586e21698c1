// Hash objects of quenzelcsp-x64: known values, states, handles.

#include <chrono>
#include <cstring>

#include "csp/entry/tests/csp_entry_fixture.h"
#include "testsupport/run_command.h"

namespace {

using namespace orvalis::platform;

using CPHashDataFn = BOOL (*)(HCRYPTPROV, HCRYPTHASH, const BYTE *, DWORD, DWORD);
using CPDuplicateHashFn = BOOL (*)(HCRYPTPROV, HCRYPTHASH, DWORD *, DWORD, HCRYPTHASH *);
using CPHashSessionKeyFn = BOOL (*)(HCRYPTPROV, HCRYPTHASH, HCRYPTKEY, DWORD);

std::string hex(const std::vector<BYTE> &bytes) {
    std::string s;
    char t[3];
    for (BYTE b : bytes) std::snprintf(t, sizeof t, "%02x", b), s += t;
    return s;
}

class HashTest : public csptest::CspEntryTest {
protected:
    void SetUp() override {
        CspEntryTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        create = entry<CPCreateHashFn>("CPCreateHash");
        hashData = entry<CPHashDataFn>("CPHashData");
        getParam = entry<CPGetHashParamFn>("CPGetHashParam");
        setParam = entry<CPSetHashParamFn>("CPSetHashParam");
        duplicate = entry<CPDuplicateHashFn>("CPDuplicateHash");
        destroy = entry<CPDestroyHashFn>("CPDestroyHash");
        sessionKey = entry<CPHashSessionKeyFn>("CPHashSessionKey");
        ASSERT_TRUE(acquire(&prov, nullptr, CRYPT_VERIFYCONTEXT, nullptr));
    }
    void TearDown() override {
        if (prov != 0) release(prov, 0);
        CspEntryTest::TearDown();
    }
    HCRYPTHASH make(ALG_ID alg) {
        HCRYPTHASH h = 0;
        EXPECT_TRUE(create(prov, alg, 0, 0, &h)) << std::hex << alg << " " << GetLastError();
        return h;
    }
    std::vector<BYTE> value(HCRYPTHASH h) {
        DWORD n = 0;
        if (!getParam(prov, h, HP_HASHVAL, nullptr, &n, 0)) return {};
        std::vector<BYTE> out(n);
        if (!getParam(prov, h, HP_HASHVAL, out.data(), &n, 0)) return {};
        return out;
    }
    DWORD dword(HCRYPTHASH h, DWORD param) {
        DWORD v = 0, n = 4;
        EXPECT_TRUE(getParam(prov, h, param, reinterpret_cast<BYTE *>(&v), &n, 0));
        return v;
    }

    HCRYPTPROV prov = 0;
    CPCreateHashFn create = nullptr;
    CPHashDataFn hashData = nullptr;
    CPGetHashParamFn getParam = nullptr;
    CPSetHashParamFn setParam = nullptr;
    CPDuplicateHashFn duplicate = nullptr;
    CPDestroyHashFn destroy = nullptr;
    CPHashSessionKeyFn sessionKey = nullptr;
};

TEST_F(HashTest, KnownValuesAgainstOpenssl) {
    const std::string data = "The quick brown fox jumps over the lazy dog, twice over: abcdefghijklmnopqrstuvwxyz0123456789";
    const std::string file = setup.folder() + "/data.bin";
    std::ofstream(file) << data;
    auto openssl = [&](const char *alg) {
        const std::string out = orvalis::test::runChecked({"openssl", "dgst", alg, "-r", file});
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
        ASSERT_TRUE(hashData(prov, h, reinterpret_cast<const BYTE *>(data.data()) + 10,
                             static_cast<DWORD>(data.size() - 10), 0));
        ASSERT_TRUE(hashData(prov, h, nullptr, 0, 0));
        EXPECT_EQ(dword(h, HP_HASHSIZE), c.size);
        EXPECT_EQ(dword(h, HP_ALGID), c.alg);
        EXPECT_EQ(hex(value(h)), openssl(c.dgst));
        EXPECT_EQ(dword(h, HP_HASHSIZE), c.size);
        EXPECT_TRUE(destroy(prov, h));
    }
    // SHA-1 and MD5 side by side, SHA-1 first.
    const HCRYPTHASH both = make(0x8008);
    ASSERT_TRUE(hashData(prov, both, reinterpret_cast<const BYTE *>(data.data()), static_cast<DWORD>(data.size()), 0));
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
    HCRYPTHASH h = 99;
    EXPECT_FALSE(create(prov, 0x8009, 0, 0, &h));  // HMAC without a key
    EXPECT_EQ(GetLastError(), NTE_BAD_KEY);
    EXPECT_FALSE(create(prov, 0x8009, 1234, 0, &h));  // and with one
    EXPECT_EQ(GetLastError(), NTE_BAD_ALGID);
    EXPECT_EQ(h, 0u);
    for (ALG_ID alg : {0u, 0x6601u, 0x8005u, 0x800Au, 0x2400u}) {
        EXPECT_FALSE(create(prov, alg, 0, 0, &h)) << alg;
        EXPECT_EQ(GetLastError(), NTE_BAD_ALGID);
    }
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
    EXPECT_EQ(hex(value(h)), "a9993e364706816aba3e25717850c26c9cd0d89d");
    BYTE small[19];
    n = sizeof small;
    EXPECT_FALSE(getParam(prov, h, HP_HASHVAL, small, &n, 0));
    EXPECT_EQ(GetLastError(), ERROR_MORE_DATA);
    EXPECT_EQ(n, 20u);
    n = 3;
    EXPECT_FALSE(getParam(prov, h, HP_ALGID, small, &n, 0));
    EXPECT_EQ(GetLastError(), ERROR_MORE_DATA);
    EXPECT_EQ(n, 4u);
    EXPECT_FALSE(getParam(prov, h, HP_HASHVAL, small, nullptr, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    n = sizeof small;
    EXPECT_FALSE(getParam(prov, h, HP_HASHVAL, small, &n, 1));
    EXPECT_EQ(GetLastError(), NTE_BAD_FLAGS);
    EXPECT_FALSE(getParam(prov, h, 5, small, &n, 0));  // HP_HMAC_INFO
    EXPECT_EQ(GetLastError(), NTE_BAD_TYPE);

    // A set value takes exactly the hash size and finishes the object.
    std::vector<BYTE> given(20);
    for (std::size_t i = 0; i < given.size(); ++i) given[i] = static_cast<BYTE>(i * 7 + 1);
    ASSERT_TRUE(setParam(prov, h, HP_HASHVAL, given.data(), 0));
    EXPECT_EQ(value(h), given);
    EXPECT_FALSE(hashData(prov, h, reinterpret_cast<const BYTE *>("x"), 1, 0));
    EXPECT_EQ(GetLastError(), NTE_BAD_HASH_STATE);
    EXPECT_FALSE(setParam(prov, h, HP_HASHVAL, nullptr, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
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
    EXPECT_TRUE(hashData(prov, u, nullptr, 0, 1));
    EXPECT_FALSE(hashData(prov, u, nullptr, 3, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(hashData(prov, u, nullptr, 0, 2));
    EXPECT_EQ(GetLastError(), NTE_BAD_FLAGS);
    EXPECT_EQ(hex(value(u)), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // A 36-byte value of the SSL3 hash is kept as given.
    const HCRYPTHASH s = make(0x8008);
    std::vector<BYTE> mixed(36, 0xA5);
    ASSERT_TRUE(setParam(prov, s, HP_HASHVAL, mixed.data(), 0));
    EXPECT_EQ(value(s), mixed);
}

TEST_F(HashTest, DuplicatesGoTheirOwnWay) {
    const HCRYPTHASH h = make(CALG_SHA_256);
    ASSERT_TRUE(hashData(prov, h, reinterpret_cast<const BYTE *>("ab"), 2, 0));
    HCRYPTHASH copy = 0;
    ASSERT_TRUE(duplicate(prov, h, nullptr, 0, &copy));
    ASSERT_TRUE(hashData(prov, copy, reinterpret_cast<const BYTE *>("c"), 1, 0));
    EXPECT_EQ(hex(value(copy)), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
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
    EXPECT_FALSE(hashData(0, mine, b, 1, 0));
    EXPECT_EQ(GetLastError(), NTE_BAD_UID);
}

TEST_F(HashTest, ThroughTheDispatcher) {
    HCRYPTPROV p = 0;
    ASSERT_TRUE(CryptAcquireContextA(&p, nullptr, csptest::kProvider, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT));
    HCRYPTHASH h = 0;
    ASSERT_TRUE(CryptCreateHash(p, CALG_SHA_256, 0, 0, &h));
    const std::vector<BYTE> block(4096, 0x5A);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 1024; ++i) ASSERT_TRUE(CryptHashData(h, block.data(), 4096, 0));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::vector<BYTE> v(32);
    DWORD n = 32;
    ASSERT_TRUE(CryptGetHashParam(h, HP_HASHVAL, v.data(), &n, 0));
    const std::string file = setup.folder() + "/block.bin";
    {
        std::ofstream out(file, std::ios::binary);
        for (int i = 0; i < 1024; ++i) out.write(reinterpret_cast<const char *>(block.data()), 4096);
    }
    const std::string expected = orvalis::test::runChecked({"openssl", "dgst", "-sha256", "-r", file});
    EXPECT_EQ(hex(v), expected.substr(0, 64));
    // 4 MiB in 4 KiB calls: the per-call settings refresh must not dominate.
    EXPECT_LT(seconds, 5.0);
    EXPECT_TRUE(CryptDestroyHash(h));
    EXPECT_TRUE(CryptReleaseContext(p, 0));
}

}  // namespace
