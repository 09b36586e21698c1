// Key objects of quenzelcsp-x64: the object's tables and parameters, card
// keys of a container, duplicates and handles.

#include <cstring>
#include <set>

#include "csp/entry/cspkey.h"
#include "csp/entry/cspnames.h"
#include "csp/entry/tests/csp_entry_fixture.h"
#include "testsupport/run_command.h"

namespace {

using namespace orvalis::platform;
using csp::CSPkey;

using CPDuplicateKeyFn = BOOL (*)(HCRYPTPROV, HCRYPTKEY, DWORD *, DWORD, HCRYPTKEY *);

// Parameter ids for the param argument of CPGetKeyParam. A card key answers KP_ALGID, KP_KEYLEN,
// KP_BLOCKLEN and KP_PERMISSIONS; the others here are refused for it with NTE_BAD_TYPE.
constexpr DWORD KP_IV = 1, KP_SALT = 2, KP_PADDING = 3, KP_MODE = 4, KP_MODE_BITS = 5, KP_PERMISSIONS = 6,
                KP_ALGID = 7, KP_BLOCKLEN = 8, KP_KEYLEN = 9, KP_EFFECTIVE_KEYLEN = 19;

// A key built without a context is complete enough to test the object's own tables: no card,
// module or provider call is involved.
TEST(KeyObject, NewKeyDefaultsAndRefusedSettings) {
    CSPkey key(nullptr, csp::kCalgAes256);
    EXPECT_EQ(key.getPermissions(), 0xFBu);
    EXPECT_EQ(key.getCipherMode(), 1u);
    EXPECT_EQ(key.getPadding(), 1u);
    EXPECT_EQ(key.getModeBits(), 0u);
    // A refused setter must leave the former value in place, hence the second look at both
    // getters. Padding 4 is just past the highest value these tests set, 3.
    EXPECT_FALSE(key.setCipherMode(3));
    EXPECT_FALSE(key.setPadding(4));
    EXPECT_EQ(key.getCipherMode(), 1u);
    EXPECT_EQ(key.getPadding(), 1u);
    // The handle is the object's address. It is valid as soon as the object is constructed, even
    // on the stack and with no context, and the serial can be looked up from it.
    EXPECT_TRUE(CSPkey::isValidKeyHandle(reinterpret_cast<HCRYPTKEY>(&key)));
    EXPECT_EQ(CSPkey::keySerialOf(reinterpret_cast<HCRYPTKEY>(&key)), key.serial);
    EXPECT_FALSE(CSPkey::isValidKeyHandle(0));
}

// setKeyValue takes a value only if its length suits the algorithm: two-key triple DES wants 16
// bytes and refuses 24, RC2 takes 5 but neither 4 nor 129, RC4 stops at 256. An algorithm that is
// no session cipher refuses its row too.
TEST(KeyObject, KeyValueLengthsFollowTheTable) {
    // Longer than the longest length tried, 257, so a length accepted by mistake would still read
    // inside the array.
    const std::uint8_t bytes[300] = {1};
    struct Case {
        ALG_ID alg;
        std::size_t length;
        bool accepted;
    } cases[] = {
        {csp::kCalg3Des112, 24, false}, {csp::kCalg3Des112, 16, true}, {csp::kCalg3Des, 24, true},
        {csp::kCalgDes, 8, true},       {csp::kCalgDes, 7, false},     {csp::kCalgRc2, 5, true},
        {csp::kCalgRc2, 4, false},      {csp::kCalgRc2, 129, false},   {csp::kCalgRc4, 256, true},
        {csp::kCalgRc4, 257, false},    {csp::kCalgAes, 16, true},     {csp::kCalgAes192, 16, false},
        {0x8004, 20, false},            {csp::kCalgRsaKeyx, 0, false},
    };
    for (const Case &c : cases) {
        CSPkey key(nullptr, c.alg);
        EXPECT_EQ(key.setKeyValue(bytes, c.length), c.accepted) << std::hex << c.alg << " " << std::dec << c.length;
        // A refused value must leave the key empty, not partly filled.
        EXPECT_EQ(key.getKeyValueLength(), c.accepted ? c.length : 0u);
    }
    // The IV is checked against the cipher's block length, and no key value needs to be set first.
    // DES takes 8 bytes and not 16; RC4 has no block and refuses the IV.
    CSPkey des(nullptr, csp::kCalgDes);
    EXPECT_FALSE(des.setIv(bytes, 16));
    EXPECT_TRUE(des.setIv(bytes, 8));
    CSPkey rc4(nullptr, csp::kCalgRc4);
    EXPECT_FALSE(rc4.setIv(bytes, 8));
}

TEST(KeyObject, LengthsAndKinds) {
    struct Case {
        ALG_ID alg;
        std::uint32_t padding, input, cipherText, blockBits;
    } cases[] = {
        {csp::kCalgAes128, 1, 16, 32, 128}, {csp::kCalgAes128, 0, 16, 16, 128}, {csp::kCalgAes128, 0, 17, 32, 128},
        {csp::kCalgDes, 1, 0, 8, 64},       {csp::kCalgRc4, 1, 13, 13, 0},       {0x8004, 1, 10, 0, 0},
    };
    // With padding 1 a whole-block input grows by a block (AES: 16 gives 32; DES: 0 gives 8). With
    // padding 0 the length is rounded up to whole blocks, so 17 gives 32, although encrypt itself
    // refuses an unpadded 17 bytes. A stream cipher keeps the length, 13 for 13, and an algorithm
    // that is no cipher gives 0.
    for (const Case &c : cases) {
        CSPkey key(nullptr, c.alg);
        key.setPadding(c.padding);
        EXPECT_EQ(key.getCipherTextLength(c.input), c.cipherText) << std::hex << c.alg;
        EXPECT_EQ(key.getBlockBits(), c.blockBits) << std::hex << c.alg;
    }
    EXPECT_TRUE(csp::isRsaAlgId(csp::kCalgRsaSign) && csp::isRsaAlgId(csp::kCalgRsaKeyx));
    EXPECT_TRUE(csp::isBlockAlgId(csp::kCalgRc2) && !csp::isBlockAlgId(csp::kCalgRc4));
    EXPECT_TRUE(csp::isStreamAlgId(csp::kCalgRc4) && csp::isSessionAlgId(csp::kCalgAes));
    EXPECT_FALSE(csp::isSessionAlgId(0x8004));
    // The second argument decides whether DES's parity bits count: 8 bytes are 64 bits with them
    // and 56 without.
    EXPECT_EQ(csp::defaultKeyBits(csp::kCalgDes, false), 56u);
    EXPECT_EQ(csp::defaultKeyBits(csp::kCalgDes, true), 64u);
}

// The name lookups answer "unknown" for a value without a name, so the result can go straight into
// a log line. Key parameters are tried on both sides of the table, at 0 and at 43, one past the
// last name.
TEST(KeyObject, Names) {
    EXPECT_STREQ(csp::algIdName(0x6611), "CALG_AES");
    // keySpecName takes either a key specification, here both bits together, or an algorithm id.
    EXPECT_STREQ(csp::keySpecName(3), "AT_SIGNATURE|AT_KEYEXCHANGE");
    EXPECT_STREQ(csp::keySpecName(0xA400), "CALG_RSA_KEYX");
    EXPECT_STREQ(csp::blobTypeName(2), "unknown");
    EXPECT_STREQ(csp::blobTypeName(11), "SYMMETRICWRAPKEYBLOB");
    EXPECT_STREQ(csp::keyParamName(1), "KP_IV");
    EXPECT_STREQ(csp::keyParamName(26), "KP_CERTIFICATE");
    EXPECT_STREQ(csp::keyParamName(42), "KP_GET_USE_COUNT");
    EXPECT_STREQ(csp::keyParamName(43), "unknown");
    EXPECT_STREQ(csp::keyParamName(0), "unknown");
    EXPECT_STREQ(csp::paddingName(3), "ZERO_PADDING");
    EXPECT_STREQ(csp::cipherModeName(5), "CRYPT_MODE_CTS");
    EXPECT_STREQ(csp::cipherModeName(6), "unknown");
}

TEST(KeyObject, DuplicateKeepsParametersAndKey) {
    const std::uint8_t value[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // On the heap so that it can be deleted before the copy is read: the copy must own its key
    // bytes and IV, not point into the source.
    auto *key = new CSPkey(nullptr, csp::kCalgAes128);
    ASSERT_TRUE(key->setKeyValue(value, sizeof value));
    ASSERT_TRUE(key->setIv(value, 16));
    ASSERT_TRUE(key->setChainValue(value, 16));
    // Mode, padding, mode bits and permissions all get values other than a new key's (1, 1, 0 and
    // 0xFB), so a copy that fell back to the defaults would fail below.
    key->setCipherMode(2);
    key->setPadding(3);
    key->setModeBits(16);
    key->setEffectiveKeyLength(40);
    key->updatePermissions(0x4, 0xFF);
    CSPkey copy(*key);
    // Read now, because the source is gone when the serials are compared. A copy takes a new,
    // higher serial instead of sharing the source's.
    const unsigned serial = key->serial;
    delete key;
    EXPECT_GT(copy.serial, serial);
    // The old address serves as a mere number here. The check has to find that it is no longer a
    // live key without reading the freed memory.
    EXPECT_FALSE(CSPkey::isValidKeyHandle(reinterpret_cast<HCRYPTKEY>(key)));
    EXPECT_EQ(copy.getCipherMode(), 2u);
    EXPECT_EQ(copy.getPadding(), 3u);
    EXPECT_EQ(copy.getModeBits(), 16u);
    EXPECT_EQ(copy.getEffectiveKeyLength(), 40u);
    EXPECT_EQ(copy.getPermissions(), 0x4u);
    ASSERT_EQ(copy.getKeyValueLength(), 16u);
    EXPECT_EQ(std::memcmp(copy.getKeyValue(), value, 16), 0);
    ASSERT_EQ(copy.getIvLength(), 16u);
    // The IV is carried over, but a chaining value set by hand on a key whose cipher was never
    // keyed is not. A key copied in the middle of a message is another case: there the copy goes
    // on as the source does.
    EXPECT_EQ(copy.getChainValueLength(), 0u);
}

// Calls the module's entry points directly, so tests can pass made-up handles and read the
// provider's own error codes. Contexts got through open() are released at the end of the test; key
// handles left over end with their context.
class KeyTest : public csptest::CspEntryTest {
protected:
    void SetUp() override {
        CspEntryTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns from that function alone, so without
        // this line the lookups below would still run.
        if (IsSkipped() || HasFatalFailure()) return;
        getUserKey = entry<CPGetUserKeyFn>("CPGetUserKey");
        getKeyParam = entry<CPGetKeyParamFn>("CPGetKeyParam");
        destroyKey = entry<CPDestroyKeyFn>("CPDestroyKey");
        duplicateKey = entry<CPDuplicateKeyFn>("CPDuplicateKey");
        ASSERT_TRUE(getUserKey && getKeyParam && destroyKey && duplicateKey);
        // Read once: the provider's device stays loaded in the process afterwards.
        static const std::vector<std::string> names = containers("csp");
        all = names;
        container = names.empty() ? std::string() : names.front();
        ASSERT_FALSE(container.empty());
    }
    // A test that releases a context itself must take it out of opened, or it is released a second
    // time here.
    void TearDown() override {
        for (HCRYPTPROV p : opened) release(p, 0);
        CspEntryTest::TearDown();
    }
    // Gives 0 after a failed acquire, which is recorded as a test failure but does not stop the
    // test. A null name goes with CRYPT_VERIFYCONTEXT.
    HCRYPTPROV open(const char *name, DWORD flags) {
        HCRYPTPROV prov = 0;
        EXPECT_TRUE(acquire(&prov, name, flags, nullptr)) << std::hex << GetLastError();
        if (prov != 0) opened.push_back(prov);
        return prov;
    }
    // A card key of the container: the key type the container holds.
    HCRYPTKEY userKey(HCRYPTPROV prov) {
        HCRYPTKEY key = 0;
        // Specification 2 is the signature key and 1 the exchange key. A container with both
        // yields the signature key.
        if (getUserKey(prov, 2, &key) || getUserKey(prov, 1, &key)) return key;
        ADD_FAILURE() << std::hex << GetLastError();
        return 0;
    }
    // Reads a four-byte parameter. The value stays 0 if the call fails without writing it, so a
    // caller's comparison fails as well.
    DWORD dword(HCRYPTPROV prov, HCRYPTKEY key, DWORD param) {
        DWORD v = 0, n = 4;
        EXPECT_TRUE(getKeyParam(prov, key, param, reinterpret_cast<BYTE *>(&v), &n, 0))
            << param << " " << std::hex << GetLastError();
        EXPECT_EQ(n, 4u);
        return v;
    }
    // Expects a refusal and returns its error code. The 64-byte buffer keeps a lack of room from
    // being the cause. Should the call succeed, the failure is recorded and the returned code is a
    // stale one.
    DWORD failure(HCRYPTPROV prov, HCRYPTKEY key, DWORD param, DWORD flags = 0) {
        BYTE buffer[64];
        DWORD n = sizeof buffer;
        EXPECT_FALSE(getKeyParam(prov, key, param, buffer, &n, flags)) << param;
        return GetLastError();
    }

    CPGetUserKeyFn getUserKey = nullptr;
    CPGetKeyParamFn getKeyParam = nullptr;
    CPDestroyKeyFn destroyKey = nullptr;
    CPDuplicateKeyFn duplicateKey = nullptr;
    std::string container;
    std::vector<std::string> all;
    // Kept in the order of opening, which HandlesDuplicatesAndDestruction relies on when it
    // removes the first.
    std::vector<HCRYPTPROV> opened;
};

TEST_F(KeyTest, CardKeyParameters) {
    const HCRYPTPROV prov = open(container.c_str(), CRYPT_SILENT);
    const HCRYPTKEY key = userKey(prov);
    ASSERT_NE(key, 0u);
    const DWORD alg = dword(prov, key, KP_ALGID);
    EXPECT_TRUE(alg == csp::kCalgRsaSign || alg == csp::kCalgRsaKeyx) << std::hex << alg;
    EXPECT_EQ(dword(prov, key, KP_KEYLEN), 2048u);
    EXPECT_EQ(dword(prov, key, KP_BLOCKLEN), 2048u);
    EXPECT_EQ(dword(prov, key, KP_PERMISSIONS), 0xFBu);
    // Size query, then a buffer too small.
    DWORD n = 0;
    // A null buffer asks for the size alone: the call succeeds even though n comes in as 0, and n
    // leaves as 4.
    EXPECT_TRUE(getKeyParam(prov, key, KP_ALGID, nullptr, &n, 0));
    EXPECT_EQ(n, 4u);
    BYTE small[2];
    // Two bytes offered for a four-byte value: the call fails, yet n still reports the 4 bytes
    // needed, so a caller can retry with the right size.
    n = sizeof small;
    EXPECT_FALSE(getKeyParam(prov, key, KP_ALGID, small, &n, 0));
    EXPECT_EQ(GetLastError(), ERROR_MORE_DATA);
    EXPECT_EQ(n, 4u);
    // Session-key settings such as IV, padding and mode do not apply to a card key and are refused
    // by type. The last row asks for a valid parameter, so its flags alone cause the refusal.
    struct Refusal {
        DWORD param, flags, code;
    } refusals[] = {
        {KP_IV, 0, NTE_BAD_TYPE},          {KP_SALT, 0, NTE_BAD_TYPE},      {KP_PADDING, 0, NTE_BAD_TYPE},
        {KP_MODE, 0, NTE_BAD_TYPE},        {KP_MODE_BITS, 0, NTE_BAD_TYPE}, {KP_EFFECTIVE_KEYLEN, 0, NTE_BAD_TYPE},
        {30, 0, NTE_BAD_TYPE},             {KP_ALGID, 1, NTE_BAD_FLAGS},
    };
    for (const Refusal &r : refusals) EXPECT_EQ(failure(prov, key, r.param, r.flags), r.code) << r.param;
    // Room enough again after the 2-byte attempt, so in the second call below the bad data pointer
    // is the one thing wrong. It must come back as an error, not as a crash while writing.
    n = 4;
    EXPECT_FALSE(getKeyParam(prov, key, KP_ALGID, nullptr, nullptr, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(getKeyParam(prov, key, KP_ALGID, reinterpret_cast<BYTE *>(~std::uintptr_t{0}), &n, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // One bad handle at a time, since the codes differ: an unknown key is NTE_BAD_KEY and an
    // unknown context is NTE_BAD_UID.
    EXPECT_EQ(failure(prov, 0x1234, KP_ALGID), NTE_BAD_KEY);
    EXPECT_EQ(failure(0x1234, key, KP_ALGID), NTE_BAD_UID);
    const std::string log = traceText();
    // A silent context without a PIN goes on unlogged: the private key is not
    // visible, the public key is.
    EXPECT_NE(log.find("Key found WITHOUT pkcs#11 handle"), std::string::npos);
    EXPECT_NE(log.find("KP_KEYLEN: 2048 bits"), std::string::npos);
    EXPECT_NE(log.find("ERROR_MORE_DATA: required len: 4, buffer size: 2"), std::string::npos);
}

TEST_F(KeyTest, UserKeyRefusals) {
    // Starts nonzero so that the check for 0 shows the failed call cleared the output handle.
    HCRYPTKEY key = 0x77;
    const HCRYPTPROV verify = open(nullptr, CRYPT_VERIFYCONTEXT);
    EXPECT_FALSE(getUserKey(verify, 2, &key));
    EXPECT_EQ(GetLastError(), NTE_PERM);
    EXPECT_EQ(key, 0u);
    const HCRYPTPROV prov = open(container.c_str(), CRYPT_SILENT);
    // Both specifications combined are no valid request, although keySpecName has a name for the
    // value 3.
    EXPECT_FALSE(getUserKey(prov, 3, &key));
    EXPECT_EQ(GetLastError(), NTE_BAD_KEY);
    EXPECT_FALSE(getUserKey(prov, 2, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(getUserKey(0x1234, 2, &key));
    EXPECT_EQ(GetLastError(), NTE_BAD_UID);
    // A container of one key has no key of the other key type.
    HCRYPTKEY sign = 0, exchange = 0;
    const bool hasSign = getUserKey(prov, 2, &sign);
    const bool hasExchange = getUserKey(prov, 1, &exchange);
    EXPECT_TRUE(hasSign || hasExchange);
    // If the signature key is the missing one, the exchange call has succeeded since, so this
    // check also needs a successful call to leave the last error alone.
    if (!hasSign || !hasExchange) {
        EXPECT_EQ(GetLastError(), NTE_NO_KEY);
    }
}

// Signature, exchange and dual keys of the token each answer their key types.
TEST_F(KeyTest, SpecsOfTheTokensKeys) {
    std::set<std::pair<DWORD, DWORD>> seen;  // (signature algorithm or 0, exchange algorithm or 0)
    for (const std::string &name : all) {
        const HCRYPTPROV prov = open(name.c_str(), CRYPT_SILENT);
        // Slot 0 is for the signature key and slot 1 for the exchange key; 0 stays where the
        // container has no such key. A signature-only container thus adds {kCalgRsaSign, 0} to
        // seen.
        DWORD algs[2] = {0, 0};
        for (DWORD keySpec : {2u, 1u}) {
            HCRYPTKEY key = 0;
            if (!getUserKey(prov, keySpec, &key)) {
                EXPECT_EQ(GetLastError(), NTE_NO_KEY) << name;
                continue;
            }
            algs[keySpec == 2 ? 0 : 1] = dword(prov, key, KP_ALGID);
            EXPECT_EQ(dword(prov, key, KP_KEYLEN), 2048u) << name;
        }
        seen.insert({algs[0], algs[1]});
    }
    // The test token has to hold at least one container of each of these three kinds, or the test
    // fails.
    EXPECT_TRUE(seen.count({csp::kCalgRsaSign, 0})) << "no signature-only container";
    EXPECT_TRUE(seen.count({0, csp::kCalgRsaKeyx})) << "no exchange-only container";
    EXPECT_TRUE(seen.count({csp::kCalgRsaSign, csp::kCalgRsaKeyx})) << "no dual-use container";
    EXPECT_FALSE(seen.count({0, 0})) << "a container without keys";
}

TEST_F(KeyTest, HandlesDuplicatesAndDestruction) {
    const HCRYPTPROV prov = open(container.c_str(), CRYPT_SILENT);
    // A second context on the same container: the refusals below show that a key belongs to one
    // context, not to whichever has its container open.
    const HCRYPTPROV other = open(container.c_str(), CRYPT_SILENT);
    const HCRYPTKEY key = userKey(prov);
    ASSERT_NE(key, 0u);
    // Two calls give two handles to the same card key.
    const HCRYPTKEY again = userKey(prov);
    EXPECT_NE(again, key);
    EXPECT_EQ(dword(prov, again, KP_ALGID), dword(prov, key, KP_ALGID));

    HCRYPTKEY copy = 0;
    DWORD reserved = 0;
    // One wrong argument per call: nonzero flags, then a non-null reserved pointer, then a null
    // key, each with its own code.
    EXPECT_FALSE(duplicateKey(prov, key, nullptr, 1, &copy));
    EXPECT_EQ(GetLastError(), NTE_BAD_FLAGS);
    EXPECT_FALSE(duplicateKey(prov, key, &reserved, 0, &copy));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(duplicateKey(prov, 0, nullptr, 0, &copy));
    EXPECT_EQ(GetLastError(), NTE_BAD_KEY);
    // The copy belongs to the source key's context, whichever context asks.
    ASSERT_TRUE(duplicateKey(other, key, nullptr, 0, &copy)) << std::hex << GetLastError();
    EXPECT_EQ(dword(prov, copy, KP_KEYLEN), 2048u);
    // The copy was made through the other context, yet that context may not destroy it, and the
    // refused call must leave it usable.
    EXPECT_FALSE(destroyKey(other, copy));
    EXPECT_EQ(GetLastError(), NTE_BAD_KEY);
    EXPECT_EQ(dword(prov, copy, KP_ALGID), dword(prov, key, KP_ALGID));

    // Another context's destroy keeps the key; its own destroys it.
    EXPECT_FALSE(destroyKey(other, key));
    EXPECT_EQ(GetLastError(), NTE_BAD_KEY);
    EXPECT_TRUE(destroyKey(prov, key));
    EXPECT_EQ(failure(prov, key, KP_ALGID), NTE_BAD_KEY);
    EXPECT_FALSE(destroyKey(prov, key));
    // The copy outlives its source: destroying one handle does not end the other.
    EXPECT_EQ(dword(prov, copy, KP_KEYLEN), 2048u);
    EXPECT_NE(traceText().find("was destroyed."), std::string::npos);

    // Releasing the context ends its remaining keys.
    ASSERT_TRUE(release(prov, 0));
    // prov was opened first, so it is the front element. Left in the list, it would be released
    // again in TearDown.
    opened.erase(opened.begin());
    // Asked through the context that is still open, since the released one would itself be a bad
    // handle. Neither key was destroyed by a call of its own.
    EXPECT_EQ(failure(other, copy, KP_ALGID), NTE_BAD_KEY);
    EXPECT_EQ(failure(other, again, KP_ALGID), NTE_BAD_KEY);
}

// The same path through the system's Crypt functions, which take the key handle without its
// context. This context is not in opened, so the test releases it itself.
TEST_F(KeyTest, ThroughTheDispatcher) {
    HCRYPTPROV prov = 0;
    ASSERT_TRUE(CryptAcquireContextA(&prov, container.c_str(), csptest::kProvider, PROV_RSA_FULL, CRYPT_SILENT))
        << std::hex << GetLastError();
    HCRYPTKEY key = 0;
    ASSERT_TRUE(CryptGetUserKey(prov, AT_SIGNATURE, &key) || CryptGetUserKey(prov, AT_KEYEXCHANGE, &key));
    DWORD bits = 0, n = sizeof bits;
    EXPECT_TRUE(CryptGetKeyParam(key, KP_KEYLEN, reinterpret_cast<BYTE *>(&bits), &n, 0)) << std::hex << GetLastError();
    EXPECT_EQ(bits, 2048u);
    EXPECT_TRUE(CryptDestroyKey(key));
    // A destroyed handle must be refused the second time, as it is at the provider's own entry
    // point.
    EXPECT_FALSE(CryptDestroyKey(key));
    EXPECT_TRUE(CryptReleaseContext(prov, 0));
}

}  // namespace
