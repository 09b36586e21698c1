// Key generation and derivation of quenzelcsp-x64 in a verify context:
// session keys that encrypt as `openssl enc` does, software key pairs,
// derived keys against data/derive_vectors.py, and the refusals.

#include <cstring>
#include <string>
#include <vector>

#include "csp/entry/cspkey.h"
#include "csp/entry/tests/csp_entry_fixture.h"
#include "lasym/lades.h"
#include "testsupport/run_command.h"

namespace {

using namespace orvalis::platform;
using orvalis::test::runChecked;

constexpr DWORD kCreateSalt = 0x4, kNoSalt = 0x10, kUserProtected = 0x2, kArchivable = 0x4000, kCertificate = 26,
                kPermissions = 6;
const std::string kScript = std::string(CSPENTRY_TEST_DATA) + "/derive_vectors.py";

// Writes two lowercase digits per byte, high half first, so 0x1F becomes "1f". Comparisons in this
// file are made on such text, which keeps a mismatch readable.
std::string hex(const std::uint8_t *p, std::size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        out += digits[p[i] >> 4];
        out += digits[p[i] & 15];
    }
    return out;
}

// Reads pairs of digits; an odd last digit is dropped, so "0a1" gives the single byte 0x0a.
std::vector<std::uint8_t> unhex(const std::string &text) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    return out;
}

// Takes off the line end that a script prints after its result, which would otherwise break the
// comparison with valueOf().
std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

// Holds one verify context per test, on which the keys and hashes are made. Tests look into the
// key objects directly through keyOf() and compare their bytes with what openssl or the script
// computes.
class GenKeyTest : public csptest::CspEntryTest {
protected:
    void SetUp() override {
        CspEntryTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns only from that function. Without
        // this check the lookups below would run on a null module.
        if (IsSkipped() || HasFatalFailure()) return;
        genKey = entry<CPGenKeyFn>("CPGenKey");
        deriveKey = entry<CPDeriveKeyFn>("CPDeriveKey");
        createHash = entry<CPCreateHashFn>("CPCreateHash");
        hashData = entry<CPHashDataFn>("CPHashData");
        encrypt = entry<CPEncryptFn>("CPEncrypt");
        getKeyParam = entry<CPGetKeyParamFn>("CPGetKeyParam");
        setKeyParam = entry<CPSetKeyParamFn>("CPSetKeyParam");
        ASSERT_TRUE(genKey && deriveKey && createHash && hashData && encrypt && getKeyParam && setKeyParam);
        ASSERT_TRUE(acquire(&prov, nullptr, CRYPT_VERIFYCONTEXT, nullptr)) << std::hex << GetLastError();
    }
    void TearDown() override {
        // Must come before the base TearDown, which closes the module that release points into.
        // prov is still 0 when SetUp stopped early.
        if (prov != 0) release(prov, 0);
        CspEntryTest::TearDown();
    }
    // A key handle is the address of its CSPkey object. Only handles of live keys may be passed: a
    // made-up one such as 0x1234 would be dereferenced.
    static csp::CSPkey &keyOf(HCRYPTKEY h) { return *reinterpret_cast<csp::CSPkey *>(h); }
    std::string valueOf(HCRYPTKEY h) { return hex(keyOf(h).getKeyValue(), keyOf(h).getKeyValueLength()); }
    // The hash is returned unfinished, so a derivation from it has to finish it first.
    HCRYPTHASH hashOf(ALG_ID alg, const std::string &message) {
        HCRYPTHASH h = 0;
        EXPECT_TRUE(createHash(prov, alg, 0, 0, &h)) << std::hex << GetLastError();
        EXPECT_TRUE(hashData(prov, h, reinterpret_cast<const BYTE *>(message.data()),
                             static_cast<DWORD>(message.size()), 0));
        return h;
    }
    // Asks the script for the first `bytes` bytes of the derived key. The message travels as hex,
    // so its non-ASCII characters reach the script unchanged. The option "des" asks for odd
    // parity, and "xor=" with a hex key gives the value to be updated.
    std::string expected(const std::string &hashName, const std::string &message, std::size_t bytes,
                         const std::vector<std::string> &options = {}) {
        std::vector<std::string> argv = {"python3", kScript, hashName,
                                         hex(reinterpret_cast<const std::uint8_t *>(message.data()), message.size()),
                                         std::to_string(bytes)};
        argv.insert(argv.end(), options.begin(), options.end());
        return trimmed(runChecked(argv));
    }

    CPGenKeyFn genKey = nullptr;
    CPDeriveKeyFn deriveKey = nullptr;
    CPCreateHashFn createHash = nullptr;
    CPHashDataFn hashData = nullptr;
    CPEncryptFn encrypt = nullptr;
    CPGetKeyParamFn getKeyParam = nullptr;
    CPSetKeyParamFn setKeyParam = nullptr;
    HCRYPTPROV prov = 0;
};

// A generated key of each algorithm encrypts (CBC, PKCS#5, zero IV) as
// openssl does with the same key bytes.
TEST_F(GenKeyTest, SessionKeysEncryptAsOpenssl) {
    const std::string plain = "Zażółć gęślą jaźń, 37 bytes or so...";
    // `bytes` is the key length expected when the flags give none. A `block` of 0 marks the stream
    // cipher, which has neither IV nor padding.
    struct Row {
        ALG_ID alg;
        const char *cipher;
        std::size_t bytes, block;
    } rows[] = {
        {csp::kCalgAes128, "aes-128-cbc", 16, 16}, {csp::kCalgAes192, "aes-192-cbc", 24, 16},
        {csp::kCalgAes256, "aes-256-cbc", 32, 16}, {csp::kCalgAes, "aes-128-cbc", 16, 16},
        {csp::kCalgDes, "des-cbc", 8, 8},          {csp::kCalg3Des, "des-ede3-cbc", 24, 8},
        {csp::kCalg3Des112, "des-ede-cbc", 16, 8}, {csp::kCalgRc2, "rc2-cbc", 16, 8},
        {csp::kCalgRc4, "rc4", 16, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.cipher);
        HCRYPTKEY key = 0;
        ASSERT_TRUE(genKey(prov, r.alg, 0, &key)) << std::hex << GetLastError();
        csp::CSPkey &k = keyOf(key);
        ASSERT_EQ(k.getKeyValueLength(), r.bytes);
        // A DES key is made of 8-byte parts, so the checks get a count of 1, 2 or 3. Every byte
        // must have odd parity and the key must not be a known weak one.
        if (r.alg == csp::kCalgDes || r.alg == csp::kCalg3Des || r.alg == csp::kCalg3Des112) {
            EXPECT_TRUE(laDesHasOddParity(k.getKeyValue(), static_cast<unsigned>(r.bytes / 8)));
            EXPECT_FALSE(laDesIsWeakKey(k.getKeyValue(), static_cast<unsigned>(r.bytes / 8)));
        }
        std::vector<BYTE> buffer(plain.begin(), plain.end());
        // Leaves room for padding, at most one block of 16 bytes. The plain text is 45 bytes in
        // UTF-8, so the block ciphers return 48 and RC4 returns 45.
        buffer.resize(plain.size() + 16);
        // Goes in as the length of the plain text and comes back as that of the cipher text; the
        // buffer's capacity is a separate argument.
        DWORD n = static_cast<DWORD>(plain.size());
        ASSERT_TRUE(encrypt(prov, key, 0, TRUE, 0, buffer.data(), &n, static_cast<DWORD>(buffer.size())))
            << std::hex << GetLastError();
        // In OpenSSL 3 single DES, RC2 and RC4 live in the legacy provider. Naming one provider
        // stops the default from being loaded by itself, so both are listed.
        std::vector<std::string> argv = {"openssl", "enc", "-" + std::string(r.cipher), "-provider", "legacy",
                                         "-provider", "default", "-K", valueOf(key)};
        if (r.block != 0) {
            argv.push_back("-iv");
            // The IV is given in hex, two digits for each byte: 32 zeros for AES and 16 for the
            // 8-byte blocks.
            argv.push_back(std::string(2 * r.block, '0'));
        }
        const std::string theirs = runChecked(argv, plain);
        EXPECT_EQ(hex(buffer.data(), n), hex(reinterpret_cast<const std::uint8_t *>(theirs.data()), theirs.size()));
    }
}

// The upper 16 bits of the flags carry the key length in bits, the lower ones the options. DES
// takes 56 or 64 and makes 8 bytes either way, while RC2 rounds 44 bits down to 5 bytes. A length
// that doesn't fit the algorithm is refused, not adjusted. The AT_ key specs give NTE_PERM in this
// verify context.
TEST_F(GenKeyTest, SizesAndFlags) {
    struct Row {
        ALG_ID alg;
        DWORD flags;
        DWORD error;        // 0: made
        std::size_t bytes;  // key bytes of a made key
    } rows[] = {
        {csp::kCalgDes, 56u << 16, 0, 8},
        {csp::kCalgDes, 64u << 16, 0, 8},
        {csp::kCalgDes, 60u << 16, ERROR_INVALID_PARAMETER, 0},
        {csp::kCalg3Des, 168u << 16, 0, 24},
        {csp::kCalg3Des112, 112u << 16, 0, 16},
        {csp::kCalg3Des112, 168u << 16, ERROR_INVALID_PARAMETER, 0},
        {csp::kCalgAes256, 128u << 16, ERROR_INVALID_PARAMETER, 0},
        {csp::kCalgRc2, 44u << 16, 0, 5},
        {csp::kCalgRc2, 39u << 16, ERROR_INVALID_PARAMETER, 0},
        {csp::kCalgRc4, 2048u << 16, 0, 256},
        {csp::kCalgRc4, 2056u << 16, ERROR_INVALID_PARAMETER, 0},
        {csp::kCalgAes, kCreateSalt | kNoSalt, NTE_BAD_FLAGS, 0},
        {csp::kCalgAes, 0x20, NTE_BAD_FLAGS, 0},
        {csp::kCalgAes, kUserProtected, NTE_PERM, 0},
        {0x8004, 0, NTE_BAD_ALGID, 0},
        {AT_KEYEXCHANGE, 0, NTE_PERM, 0},
        {AT_SIGNATURE, 0, NTE_PERM, 0},
        {csp::kCalgRsaKeyx, 1000u << 16, ERROR_INVALID_PARAMETER, 0},
        {csp::kCalgRsaKeyx, 16400u << 16, ERROR_INVALID_PARAMETER, 0},
        {csp::kCalgRsaSign, 384u << 16, NTE_BAD_LEN, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << r.alg << " flags " << r.flags);
        // Starts at a value that is not 0, so the check after a refusal proves that the call
        // cleared the handle.
        HCRYPTKEY key = 0x77;
        const BOOL ok = genKey(prov, r.alg, r.flags, &key);
        EXPECT_EQ(ok != FALSE, r.error == 0);
        if (r.error != 0) {
            EXPECT_EQ(GetLastError(), r.error);
            EXPECT_EQ(key, 0u);
        } else {
            EXPECT_EQ(keyOf(key).getKeyValueLength(), r.bytes);
        }
    }
    // The flags set the key's permissions.
    HCRYPTKEY key = 0;
    ASSERT_TRUE(genKey(prov, csp::kCalgAes, CRYPT_EXPORTABLE | kArchivable, &key));
    EXPECT_TRUE(keyOf(key).isExportable());
    EXPECT_TRUE(keyOf(key).isArchivable());
    // The remaining calls have a single fault each: no place for the handle, then a context that
    // doesn't exist.
    EXPECT_FALSE(genKey(prov, csp::kCalgAes, 0, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(genKey(0x1234, csp::kCalgAes, 0, &key));
    EXPECT_EQ(GetLastError(), NTE_BAD_UID);
}

// CALG_RSA_* gives a software pair without any card object.
TEST_F(GenKeyTest, SoftwareKeyPairs) {
    HCRYPTKEY key = 0;
    ASSERT_TRUE(genKey(prov, csp::kCalgRsaKeyx, CRYPT_EXPORTABLE | kArchivable, &key)) << std::hex << GetLastError();
    csp::CSPkey &k = keyOf(key);
    EXPECT_TRUE(k.isSoftwareKey());
    EXPECT_TRUE(k.hasPrivateKey());
    // Handle 0 on the card, together with a private key present, shows that the pair lives in
    // memory only.
    EXPECT_EQ(k.cardKeyHandle, 0u);
    // The flags gave no length in their upper half, so this is the default size. The second pair
    // below asks for 1536 bits explicitly.
    EXPECT_EQ(k.getKeyBits(), 1024u);
    DWORD permissions = 0, n = 4;
    ASSERT_TRUE(getKeyParam(prov, key, kPermissions, reinterpret_cast<BYTE *>(&permissions), &n, 0));
    // All nine low permission bits are set, for a pair made both exportable and archivable.
    EXPECT_EQ(permissions, 0x1FFu);
    // A session pair has no certificate on the card.
    n = 0;
    // A null buffer would only ask for the size, yet even that is refused for a pair without a
    // certificate.
    EXPECT_FALSE(getKeyParam(prov, key, kCertificate, nullptr, &n, 0));
    EXPECT_EQ(GetLastError(), NTE_PERM);
    HCRYPTKEY sized = 0;
    ASSERT_TRUE(genKey(prov, csp::kCalgRsaSign, 1536u << 16, &sized)) << std::hex << GetLastError();
    EXPECT_EQ(keyOf(sized).getKeyBits(), 1536u);
    EXPECT_NE(traceText().find("key successfully generated in memory"), std::string::npos);
}

// Derived keys are the script's counter-chained blocks.
TEST_F(GenKeyTest, DerivedKeysMatchTheScript) {
    const std::string message = "Orvalis: klucz sesyjny z wartości skrótu";
    // `bits` is passed as the flags, so a length in it is already shifted to the upper half; 0
    // takes the algorithm's own size. `des` tells the script to set odd parity.
    struct Row {
        ALG_ID hash;
        const char *hashName;
        ALG_ID alg;
        DWORD bits;
        std::size_t bytes;
        bool des;
    } rows[] = {
        {0x8004, "sha1", csp::kCalgAes256, 0, 32, false},     // two blocks: 20 + 12
        {0x8004, "sha1", csp::kCalgAes128, 0, 16, false},     // part of one block
        {0x800C, "sha256", csp::kCalgAes256, 0, 32, false},   // one whole block
        {0x8003, "md5", csp::kCalg3Des, 0, 24, true},         // 16 + 8, odd parity
        {0x800E, "sha512", csp::kCalgRc4, 40u << 16, 5, false},
        {0x8004, "sha1", csp::kCalgDes, 56u << 16, 8, true},
        {0x800D, "sha384", csp::kCalgRc2, 1024u << 16, 128, false},  // three blocks
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.hashName << " -> " << std::hex << r.alg);
        const HCRYPTHASH h = hashOf(r.hash, message);
        HCRYPTKEY key = 0;
        ASSERT_TRUE(deriveKey(prov, r.alg, h, r.bits, &key)) << std::hex << GetLastError();
        // Where a key is longer than the digest, blocks are joined and the last one is cut. The
        // 128 bytes from SHA-384 are 48 + 48 + 32.
        EXPECT_EQ(valueOf(key), expected(r.hashName, message, r.bytes, r.des ? std::vector<std::string>{"des"}
                                                                                 : std::vector<std::string>{}));
    }
}

// With the update flag the derived bytes are XORed into an existing key instead of making a new
// one. The test also checks the refusals, and that a hash is closed once a key was derived from
// it.
TEST_F(GenKeyTest, UpdatedKeys) {
    const std::string message = "update";
    const HCRYPTHASH h = hashOf(0x800C, message);
    HCRYPTKEY key = 0;
    ASSERT_TRUE(genKey(prov, csp::kCalgAes128, 0, &key));
    const std::string start = valueOf(key);
    // In an update the handle is input as well as output, so a copy is passed and then compared
    // with the original.
    HCRYPTKEY same = key;
    ASSERT_TRUE(deriveKey(prov, csp::kCalgAes128, h, 8 /* CRYPT_UPDATE_KEY */, &same)) << std::hex << GetLastError();
    EXPECT_EQ(same, key);
    EXPECT_EQ(valueOf(key), expected("sha256", message, 16, {"xor=" + start}));
    // The same hash value again gives back the key it started from.
    ASSERT_TRUE(deriveKey(prov, csp::kCalgAes128, h, 8, &same));
    // XOR with the same derived bytes twice cancels out: start ^ d ^ d is start.
    EXPECT_EQ(valueOf(key), start);
    // Each row breaks one rule: another algorithm than the key's, a length that isn't the key's, a
    // handle that is no key, flags not accepted, or an RSA algorithm, which can't be derived.
    struct Refusal {
        ALG_ID alg;
        DWORD flags;
        HCRYPTKEY key;
        DWORD error;
    } refusals[] = {
        {csp::kCalgAes256, 8, key, NTE_BAD_ALGID},
        {csp::kCalgAes128, (192u << 16) | 8, key, ERROR_INVALID_PARAMETER},
        {csp::kCalgAes128, 8, 0x1234, NTE_BAD_KEY},
        {csp::kCalgAes128, 0x20, 0, NTE_BAD_FLAGS},
        {csp::kCalgAes128, kCreateSalt | kNoSalt, 0, NTE_BAD_FLAGS},
        {csp::kCalgRsaKeyx, 0, 0, NTE_BAD_ALGID},
    };
    for (const Refusal &r : refusals) {
        // A copy for each row, because the call may write to the handle it is given.
        HCRYPTKEY k = r.key;
        EXPECT_FALSE(deriveKey(prov, r.alg, h, r.flags, &k)) << std::hex << r.alg << " " << r.flags;
        EXPECT_EQ(GetLastError(), r.error) << std::hex << r.alg << " " << r.flags;
    }
    // None of the refused updates may have changed the key, including those that named it.
    EXPECT_EQ(valueOf(key), start);
    HCRYPTKEY k = 0;
    EXPECT_FALSE(deriveKey(prov, csp::kCalgAes128, 0x1234, 0, &k));
    EXPECT_EQ(GetLastError(), NTE_BAD_HASH);
    // A hash still in progress is finished by the derivation.
    const HCRYPTHASH open = hashOf(0x8004, "in progress");
    ASSERT_TRUE(deriveKey(prov, csp::kCalgAes128, open, 0, &k));
    EXPECT_EQ(valueOf(k), expected("sha1", "in progress", 16));
    // The derivation finished this hash, so more data must be refused.
    EXPECT_FALSE(hashData(prov, open, reinterpret_cast<const BYTE *>("x"), 1, 0));
}

// A DES key whose update comes out weak: NTE_FAIL, the key unchanged (the
// derivation would give the same weak bytes every time).
TEST_F(GenKeyTest, WeakDerivedDesKey) {
    const std::string message = "weak";
    const std::vector<std::uint8_t> derived = unhex(expected("sha1", message, 8));
    std::vector<std::uint8_t> value(8);
    // Picks the old value so that the XOR gives 01 in each byte: a derived a7 makes a6 here, and
    // a7 ^ a6 is 01. Eight bytes of 01 are one of the known weak DES keys.
    for (std::size_t i = 0; i < 8; ++i) value[i] = derived[i] ^ 0x01;  // gives 01 01 .. 01
    HCRYPTKEY key = 0;
    ASSERT_TRUE(genKey(prov, csp::kCalgDes, 0, &key));
    // The generated key only supplies a live DES object; its random value is replaced so that the
    // outcome of the update is fixed.
    ASSERT_TRUE(keyOf(key).setKeyValue(value.data(), value.size()));
    const HCRYPTHASH h = hashOf(0x8004, message);
    HCRYPTKEY same = key;
    EXPECT_FALSE(deriveKey(prov, csp::kCalgDes, h, 8, &same));
    EXPECT_EQ(GetLastError(), NTE_FAIL);
    // The result has to be tested before it is stored, since the key must still hold the old value
    // after the failure.
    EXPECT_EQ(valueOf(key), hex(value.data(), value.size()));
    // A usable result goes in: the updated key of another hash.
    const HCRYPTHASH other = hashOf(0x8004, "strong");
    ASSERT_TRUE(deriveKey(prov, csp::kCalgDes, other, 8, &same)) << std::hex << GetLastError();
    // XOR of two arbitrary values needn't have odd parity, so the script is asked for both the
    // update and the parity.
    EXPECT_EQ(valueOf(key), expected("sha1", "strong", 8, {"xor=" + hex(value.data(), value.size()), "des"}));
}

}  // namespace
