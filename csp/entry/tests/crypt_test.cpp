// CPEncrypt and CPDecrypt of quenzelcsp-x64: session keys against
// `openssl enc`, the call's rows (lengths, refusals, flags), chaining across
// calls, the hash fed with the plaintext of calls that succeed.
// Session keys are made in the test and put on a verify context (keys are not
// generated or imported by the provider yet).

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "csp/entry/cspcontext.h"
#include "csp/entry/cspframe.h"
#include "csp/entry/cspkey.h"
#include "csp/entry/tests/csp_entry_fixture.h"
#include "csp/entry/tests/openssl_rsa_key.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/hex.h"
#include "testsupport/openssl_oracle.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace {

using namespace orvalis::platform;
using csp::CSPkey;
using orvalis::test::readFileBytes;
using orvalis::test::writeFile;
using orvalis::test::Bytes;
using orvalis::test::toHex;

using EncryptFn = BOOL (*)(HCRYPTPROV, HCRYPTKEY, HCRYPTHASH, BOOL, DWORD, BYTE *, DWORD *, DWORD);
using DecryptFn = BOOL (*)(HCRYPTPROV, HCRYPTKEY, HCRYPTHASH, BOOL, DWORD, BYTE *, DWORD *);
using HashDataFn = BOOL (*)(HCRYPTPROV, HCRYPTHASH, const BYTE *, DWORD, DWORD);

constexpr ALG_ID kSha256 = 0x800C;

// Repeatable test bytes: seed + 13 * i + i / 16, cut to 8 bits. With seed 1, index 1 gives 14 and
// index 20 gives 1 + 260 + 1 = 262, so 6. The last term keeps the sequence from repeating after
// 256 bytes. DecryptRows relies on the values: its block must not end like valid padding.
Bytes pattern(std::size_t n, std::uint8_t seed) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + 13 * i + (i >> 4));
    return b;
}

// The upper-case, blank-separated hexadecimal of the trace.
std::string traceHex(const Bytes &b) {
    std::string s;
    // Exactly enough for a blank, two digits and the terminator. The first byte has no blank, so
    // {0x0A, 0xFF} gives "0A FF", the form searched for in the trace.
    char t[4];
    for (std::size_t i = 0; i < b.size(); ++i) {
        std::snprintf(t, sizeof t, i == 0 ? "%02X" : " %02X", b[i]);
        s += t;
    }
    return s;
}

// `openssl enc` of the cipher with the key and IV given in hexadecimal.
Bytes opensslEnc(const std::string &cipher, const Bytes &key, const Bytes &iv, const Bytes &in, bool padding,
                 bool decrypt = false) {
    // -K takes the key itself, so no password derivation and no salt header come into the output.
    // RC4, RC2 and single DES are in OpenSSL's legacy provider; once a provider is named, the
    // default one is no longer loaded by itself, so both are listed.
    std::vector<std::string> argv = {"openssl", "enc",      "-" + cipher,      decrypt ? "-d" : "-e",
                                     "-K",      toHex(key), "-provider",       "legacy",
                                     "-provider", "default", "-nosalt"};
    // ECB and RC4 take no IV, and callers pass an empty one for them.
    if (!iv.empty()) argv.insert(argv.end(), {"-iv", toHex(iv)});
    if (!padding) argv.emplace_back("-nopad");
    const std::string out = orvalis::test::runChecked(
        argv, std::string_view(reinterpret_cast<const char *>(in.data()), in.size()));
    return Bytes(out.begin(), out.end());
}

// Takes a copy and turns it round: CryptoAPI holds RSA cipher text with the lowest byte first,
// openssl with the highest first.
Bytes reversed(Bytes b) {
    std::reverse(b.begin(), b.end());
    return b;
}

// Calls CPEncrypt and CPDecrypt directly on a verify context. Session keys are made by
// sessionKey() as provider objects whose address serves as the handle, which lets a test change
// mode, padding or IV through keyObject() between calls. enc() and dec() wrap a call that has to
// succeed; the row tests call the function pointers themselves because they check refusals. Hashes
// come from sha256() and are read with hashValue(), after which they take no more data.
class CryptTest : public csptest::CspEntryTest {
protected:
    void SetUp() override {
        CspEntryTest::SetUp();
        // The base SetUp() returns here even after a skip or a fatal failure, and the look-ups
        // below need what it prepares.
        if (IsSkipped() || HasFatalFailure()) return;
        encrypt = entry<EncryptFn>("CPEncrypt");
        decrypt = entry<DecryptFn>("CPDecrypt");
        createHash = entry<CPCreateHashFn>("CPCreateHash");
        hashData = entry<HashDataFn>("CPHashData");
        getHashParam = entry<CPGetHashParamFn>("CPGetHashParam");
        destroyHash = entry<CPDestroyHashFn>("CPDestroyHash");
        destroyKey = entry<CPDestroyKeyFn>("CPDestroyKey");
        ASSERT_TRUE(encrypt && decrypt && createHash && hashData && getHashParam && destroyHash && destroyKey);
        // Read before the provider loads the token library into the process.
        static const std::vector<std::string> names = containers("csp");
        all = names;
        // Empty when the token lists no container. Tests on the verify context do not mind; the
        // dispatcher fixture checks for it.
        container = names.empty() ? std::string() : names.front();
        ASSERT_TRUE(acquire(&prov, nullptr, CRYPT_VERIFYCONTEXT, nullptr)) << std::hex << GetLastError();
    }
    void TearDown() override {
        // prov is still 0 when SetUp() stopped before acquiring.
        if (prov != 0) release(prov, 0);
        CspEntryTest::TearDown();
    }

    // A session key with its bytes and IV, on the context (released with it).
    HCRYPTKEY sessionKey(ALG_ID alg, const Bytes &value, const Bytes &iv = {}, HCRYPTPROV on = 0) {
        // The key is created on the fixture's context unless another is given, which is how a key
        // of a foreign context is made.
        auto *context = reinterpret_cast<csp::CSPcontext *>(on != 0 ? on : prov);
        auto *key = new CSPkey(context, alg);
        EXPECT_TRUE(key->setKeyValue(value.data(), value.size())) << std::hex << alg;
        // Without an IV nothing is set: the case of ECB, of the stream cipher and of keys used
        // only for refusals.
        if (!iv.empty()) {
            EXPECT_TRUE(key->setIv(iv.data(), iv.size()));
        }
        return reinterpret_cast<HCRYPTKEY>(key);
    }
    // A plain cast with no check, so it may be given only handles that name a live key object.
    static CSPkey &keyObject(HCRYPTKEY h) { return *reinterpret_cast<CSPkey *>(h); }

    // One CPEncrypt over a copy of `in`, in a buffer of `in` + 64 bytes.
    Bytes enc(HCRYPTKEY key, const Bytes &in, BOOL final = TRUE, HCRYPTHASH hash = 0) {
        Bytes buffer(in);
        // Encryption works in place and the result can be longer than the input, by up to one
        // block of padding. 64 spare bytes cover the block sizes used here.
        buffer.resize(in.size() + 64);
        // In: the length of the plaintext. Out: the length of the cipher text, to which the buffer
        // is cut.
        DWORD n = static_cast<DWORD>(in.size());
        if (!encrypt(prov, key, hash, final, 0, buffer.data(), &n, static_cast<DWORD>(buffer.size()))) {
            ADD_FAILURE() << "CPEncrypt " << std::hex << GetLastError();
            // The failure is recorded and an empty result returned, so the caller's comparison
            // usually fails too and shows where.
            return {};
        }
        buffer.resize(n);
        return buffer;
    }
    Bytes dec(HCRYPTKEY key, const Bytes &in, BOOL final = TRUE, HCRYPTHASH hash = 0) {
        // No spare room needed: the plaintext is never longer than the cipher text it replaces.
        Bytes buffer(in);
        DWORD n = static_cast<DWORD>(in.size());
        if (!decrypt(prov, key, hash, final, 0, buffer.data(), &n)) {
            ADD_FAILURE() << "CPDecrypt " << std::hex << GetLastError();
            return {};
        }
        buffer.resize(n);
        return buffer;
    }
    HCRYPTHASH sha256() {
        HCRYPTHASH h = 0;
        EXPECT_TRUE(createHash(prov, kSha256, 0, 0, &h)) << std::hex << GetLastError();
        return h;
    }
    // Reading the value also finishes the hash. Later calls that pass it are refused with
    // NTE_BAD_HASH_STATE, which HashFedWithThePlaintext uses on purpose, so this must come after
    // the last data.
    Bytes hashValue(HCRYPTHASH h) {
        Bytes out(32);
        DWORD n = 32;
        EXPECT_TRUE(getHashParam(prov, h, HP_HASHVAL, out.data(), &n, 0)) << std::hex << GetLastError();
        out.resize(n);
        return out;
    }

    HCRYPTPROV prov = 0;
    std::string container;  // a container of the token "csp"
    std::vector<std::string> all;
    EncryptFn encrypt = nullptr;
    DecryptFn decrypt = nullptr;
    CPCreateHashFn createHash = nullptr;
    HashDataFn hashData = nullptr;
    CPGetHashParamFn getHashParam = nullptr;
    CPDestroyHashFn destroyHash = nullptr;
    CPDestroyKeyFn destroyKey = nullptr;
};

// Every session algorithm against `openssl enc`, and back.
TEST_F(CryptTest, SessionKeysMatchOpensslEnc) {
    // The same key as the provider and as openssl see it. Mode 1 is CBC and 2 is ECB, as the
    // cipher names show; 0 marks the stream cipher, which has neither mode nor IV. Only RC2 has an
    // effective length: its 5 key bytes are used as 40 bits, as rc2-40-cbc does.
    struct Case {
        ALG_ID alg;
        std::size_t keyLength;
        const char *cipher;
        std::uint32_t mode;
        std::uint32_t effectiveBits;
    } cases[] = {
        {csp::kCalgAes128, 16, "aes-128-cbc", 1, 0}, {csp::kCalgAes192, 24, "aes-192-cbc", 1, 0},
        {csp::kCalgAes256, 32, "aes-256-cbc", 1, 0}, {csp::kCalgAes, 16, "aes-128-cbc", 1, 0},
        {csp::kCalgAes256, 32, "aes-256-ecb", 2, 0}, {csp::kCalgDes, 8, "des-cbc", 1, 0},
        {csp::kCalg3Des, 24, "des-ede3-cbc", 1, 0},  {csp::kCalg3Des112, 16, "des-ede-cbc", 1, 0},
        {csp::kCalgRc2, 5, "rc2-40-cbc", 1, 40},     {csp::kCalgRc4, 16, "rc4", 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cipher);
        const Bytes value = pattern(c.keyLength, 0x21);
        const std::size_t b = csp::blockBytesOf(c.alg);
        // One block long: 16 bytes for AES, 8 for the DES family and RC2.
        const Bytes iv = c.mode == 1 ? pattern(b, 0x90) : Bytes{};
        const HCRYPTKEY key = sessionKey(c.alg, value, iv);
        if (c.mode != 0) keyObject(key).setCipherMode(c.mode);
        keyObject(key).setEffectiveKeyLength(c.effectiveBits);
        // Less than a block, a whole number of blocks, and several blocks with a rest. With AES
        // these give 16, 32 and 80 bytes: 16 bytes of data still get a full block of padding. One
        // key object serves the three lengths, so the results also depend on the final call
        // returning it to its IV.
        for (std::size_t length : {std::size_t{1}, std::size_t{16}, std::size_t{77}}) {
            const Bytes plain = pattern(length, static_cast<std::uint8_t>(length));
            const Bytes cipher = enc(key, plain);
            EXPECT_EQ(cipher, opensslEnc(c.cipher, value, iv, plain, true)) << length;
            EXPECT_EQ(dec(key, cipher), plain) << length;
        }
        EXPECT_TRUE(destroyKey(prov, key));
    }
}

// The rows of CPEncrypt for session keys: lengths answered, refusals.
TEST_F(CryptTest, EncryptRows) {
    const HCRYPTKEY aes = sessionKey(csp::kCalgAes128, pattern(16, 1), pattern(16, 2));
    const HCRYPTKEY des = sessionKey(csp::kCalgDes, pattern(8, 3), pattern(8, 4));
    const HCRYPTKEY rc4 = sessionKey(csp::kCalgRc4, pattern(16, 5));
    // Bears an algorithm that is not a cipher, so the handle is valid but the key cannot encrypt.
    const HCRYPTKEY notCipher =
        reinterpret_cast<HCRYPTKEY>(new CSPkey(reinterpret_cast<csp::CSPcontext *>(prov), 0x8004));
    HCRYPTPROV other = 0;
    ASSERT_TRUE(acquire(&other, nullptr, CRYPT_VERIFYCONTEXT, nullptr));
    // A live key, but made on the other context; the provider has to refuse it although the object
    // exists.
    const HCRYPTKEY foreign = sessionKey(csp::kCalgAes128, pattern(16, 1), {}, other);
    HCRYPTHASH dead = sha256();
    // Destroyed here so that the handle names a hash that is gone.
    ASSERT_TRUE(destroyHash(prov, dead));
    // One call and its outcome. The length comes back unchanged from a refusal, except with
    // ERROR_MORE_DATA, where it is the size needed. Padding fills to the next block and adds a
    // whole one when the data already fits: 16 bytes become 32 under AES, 10 become 16 and 0
    // become 8 under DES. 0xFFFFFFF5 would become 0x100000000, which no longer fits a DWORD, hence
    // the refusal instead of a small wrapped length.
    struct Row {
        const char *what;
        HCRYPTPROV prov;  // 0: the test's context
        HCRYPTKEY key;
        HCRYPTHASH hash;
        BOOL final;
        DWORD flags;
        DWORD length;
        bool nullData;
        DWORD capacity;
        BOOL result;
        DWORD error;      // when FALSE
        DWORD outLength;  // *pcbDataLen afterwards
    } rows[] = {
        {"length query with padding", 0, aes, 0, TRUE, 0, 16, true, 0, TRUE, 0, 32},
        {"one byte short", 0, aes, 0, TRUE, 0, 16, false, 31, FALSE, ERROR_MORE_DATA, 32},
        {"not final, whole blocks", 0, aes, 0, FALSE, 0, 32, false, 32, TRUE, 0, 32},
        {"not final, partial block", 0, des, 0, FALSE, 0, 10, false, 64, FALSE, NTE_BAD_DATA, 10},
        {"final, partial block", 0, des, 0, TRUE, 0, 10, false, 64, TRUE, 0, 16},
        {"empty message, final", 0, des, 0, TRUE, 0, 0, false, 8, TRUE, 0, 8},
        {"stream key keeps the length", 0, rc4, 0, TRUE, 0, 13, false, 13, TRUE, 0, 13},
        {"stream key, not final, any length", 0, rc4, 0, FALSE, 0, 7, false, 7, TRUE, 0, 7},
        {"flags on a stream key", 0, rc4, 0, TRUE, 1, 13, false, 64, FALSE, NTE_BAD_FLAGS, 13},
        {"OAEP flag on a block key", 0, aes, 0, TRUE, 0x40, 16, false, 64, FALSE, NTE_BAD_FLAGS, 16},
        {"padded length beyond 32 bits", 0, aes, 0, TRUE, 0, 0xFFFFFFF5u, true, 0, FALSE, NTE_BAD_LEN, 0xFFFFFFF5u},
        {"dead hash", 0, aes, dead, TRUE, 0, 16, false, 64, FALSE, NTE_BAD_HASH, 16},
        {"no such key", 0, 0x1234, 0, TRUE, 0, 16, false, 64, FALSE, NTE_BAD_KEY, 16},
        {"key of another context", 0, foreign, 0, TRUE, 0, 16, false, 64, FALSE, NTE_BAD_KEY, 16},
        {"not a cipher key", 0, notCipher, 0, TRUE, 0, 16, false, 64, FALSE, NTE_BAD_KEY, 16},
        {"no such context", 0x1234, aes, 0, TRUE, 0, 16, false, 64, FALSE, NTE_BAD_UID, 16},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        // The buffer has 64 bytes in every row; the capacity column is only what the call is told,
        // so a provider that ignored it would still write inside the vector.
        Bytes buffer(64, 0x5A);
        DWORD n = r.length;
        // Cleared so that an error code left by the previous row cannot pass for this one's.
        SetLastError(0);
        EXPECT_EQ(encrypt(r.prov != 0 ? r.prov : prov, r.key, r.hash, r.final, r.flags,
                          r.nullData ? nullptr : buffer.data(), &n, r.capacity),
                  r.result);
        if (!r.result) {
            EXPECT_EQ(GetLastError(), r.error) << std::hex << GetLastError();
        }
        EXPECT_EQ(n, r.outLength);
    }
    // A null length fails before the hash is looked at.
    BYTE one[16] = {};
    // Two faults in one call, a null length and a dead hash: the code that comes back shows which
    // is examined first.
    EXPECT_FALSE(encrypt(prov, aes, dead, TRUE, 0, one, nullptr, 16));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // The texts are looked for once, after the rows, since the trace collects the lines of the
    // whole run.
    const std::string log = traceText();
    EXPECT_NE(log.find("ERROR_MORE_DATA: cbBufLen: 31 < needed 32"), std::string::npos);
    EXPECT_NE(log.find("NTE_BAD_DATA: data to encrypt does not contain whole blocks (blocklen is 8)"),
              std::string::npos);
    EXPECT_NE(log.find("NTE_BAD_FLAGS: no flags are allowed for symmetric key"), std::string::npos);
    EXPECT_NE(log.find("OK, pbData = <null>, needed 32 bytes"), std::string::npos);
    EXPECT_NE(log.find("NTE_BAD_KEY: encryption is unsupported for key #"), std::string::npos);
    EXPECT_NE(log.find("hHash: <invalid>"), std::string::npos);
    EXPECT_NE(log.find("fFinal: FALSE"), std::string::npos);
    release(other, 0);
}

TEST_F(CryptTest, DecryptRows) {
    const Bytes aesValue = pattern(16, 1), aesIv = pattern(16, 2);
    const HCRYPTKEY aes = sessionKey(csp::kCalgAes128, aesValue, aesIv);
    const HCRYPTKEY rc4 = sessionKey(csp::kCalgRc4, pattern(16, 5));
    // A last block that is not PKCS#5 padding.
    const Bytes unpadded = orvalis::test::cipher("AES-128-CBC", aesValue, aesIv, pattern(32, 9), true, false);
    // One CPDecrypt call with final set. As with encryption, a refused call leaves the length as
    // it was given.
    struct Row {
        const char *what;
        HCRYPTKEY key;
        DWORD flags;
        Bytes data;
        bool nullData;
        BOOL result;
        DWORD error;
        DWORD outLength;
    } rows[] = {
        {"zero length", aes, 0, {}, false, FALSE, NTE_BAD_LEN, 0},
        {"partial block", aes, 0, pattern(15, 1), false, FALSE, NTE_BAD_DATA, 15},
        {"bad padding", aes, 0, unpadded, false, FALSE, NTE_BAD_DATA, 32},
        {"no data", aes, 0, pattern(16, 1), true, FALSE, ERROR_INVALID_PARAMETER, 16},
        {"unknown flag", aes, 1, pattern(16, 1), false, FALSE, NTE_BAD_FLAGS, 16},
        {"RSA flag on a session key", aes, 0x40, pattern(16, 1), false, FALSE, NTE_BAD_FLAGS, 16},
        {"stream key, any length", rc4, 0, pattern(5, 1), false, TRUE, 0, 5},
        {"no such key", 0x4321, 0, pattern(16, 1), false, FALSE, NTE_BAD_KEY, 16},
    };
    for (Row &r : rows) {
        SCOPED_TRACE(r.what);
        DWORD n = static_cast<DWORD>(r.data.size());
        Bytes buffer(r.data);
        // One byte more than the data, so the row with zero length still passes a real pointer.
        // data() of an empty vector may be null, and the call could then fail for the pointer
        // instead of the length.
        buffer.resize(buffer.size() + 1);
        SetLastError(0);
        EXPECT_EQ(decrypt(prov, r.key, 0, TRUE, r.flags, r.nullData ? nullptr : buffer.data(), &n), r.result);
        if (!r.result) {
            EXPECT_EQ(GetLastError(), r.error) << std::hex << GetLastError();
        }
        EXPECT_EQ(n, r.outLength);
    }
    // Both pointers are null; it is the error code alone that is checked.
    EXPECT_FALSE(decrypt(prov, aes, 0, TRUE, 0, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    const std::string log = traceText();
    EXPECT_NE(log.find("NTE_BAD_LEN: attempt to decrypt zero-length data"), std::string::npos);
    EXPECT_NE(log.find("NTE_BAD_DATA: symmetric key decrypt failed"), std::string::npos);
    EXPECT_NE(log.find("NTE_BAD_FLAGS: no flags are supported for symmetric keys"), std::string::npos);
    EXPECT_NE(log.find("ERROR_INVALID_PARAMETER: pbData = <null>"), std::string::npos);
    // The key is usable after the refused padding: the next message starts from the IV.
    const Bytes plain = pattern(20, 3);
    // 20 bytes, so two blocks: a chaining value left over from the refused call would spoil the
    // first one.
    EXPECT_EQ(dec(aes, opensslEnc("aes-128-cbc", aesValue, aesIv, plain, true)), plain);
}

// A message in pieces: the chaining value (CBC) and the key stream (RC4)
// carry over calls without final; final ends the message.
TEST_F(CryptTest, ChainingAcrossCalls) {
    // 75 bytes: nine DES blocks and a rest of 3, which padding brings to 80.
    const Bytes value = pattern(24, 0x33), iv = pattern(8, 0x44), plain = pattern(8 * 9 + 3, 7);
    const Bytes expected = opensslEnc("des-ede3-cbc", value, iv, plain, true);
    const HCRYPTKEY key = sessionKey(csp::kCalg3Des, value, iv);
    // The second round uses the same key object. It can match only if the final call of the first
    // put the chaining value back to the IV, for encryption and for decryption.
    for (int round = 0; round < 2; ++round) {
        Bytes pieces;
        // 16, 48 and 11 bytes. The calls without final must bring whole blocks of 8 and return as
        // many bytes as they got; the last one pads 11 to 16, which gives 80 in total.
        const struct {
            std::size_t from, to;
            BOOL final;
        } parts[] = {{0, 16, FALSE}, {16, 64, FALSE}, {64, 75, TRUE}};
        for (const auto &p : parts) {
            const Bytes c = enc(key, Bytes(plain.begin() + p.from, plain.begin() + p.to), p.final);
            pieces.insert(pieces.end(), c.begin(), c.end());
        }
        EXPECT_EQ(pieces, expected) << round;
        // Cut at byte 40, a block boundary that is none of the boundaries used for encrypting, so
        // the pieces of the two directions need not agree.
        Bytes back = dec(key, Bytes(expected.begin(), expected.begin() + 40), FALSE);
        const Bytes tail = dec(key, Bytes(expected.begin() + 40, expected.end()), TRUE);
        back.insert(back.end(), tail.begin(), tail.end());
        EXPECT_EQ(back, plain) << round;
    }

    const Bytes rc4Value = pattern(16, 0x55);
    const Bytes stream = opensslEnc("rc4", rc4Value, {}, plain, false);
    const HCRYPTKEY rc4 = sessionKey(csp::kCalgRc4, rc4Value);
    // 30 and 45 bytes. A stream cipher has no blocks, so the first call may stop at any byte, and
    // the second has to continue the key stream at byte 30.
    Bytes joined = enc(rc4, Bytes(plain.begin(), plain.begin() + 30), FALSE);
    const Bytes rest = enc(rc4, Bytes(plain.begin() + 30, plain.end()), TRUE);
    joined.insert(joined.end(), rest.begin(), rest.end());
    EXPECT_EQ(joined, stream);
    // In one go after the final call: the key stream has started again from its first byte.
    EXPECT_EQ(enc(rc4, plain), stream);
}

// Without padding a final decryption also ends the message: decrypting the
// same cipher text twice gives the same plaintext twice.
TEST_F(CryptTest, FinalWithoutPaddingRestartsFromTheIv) {
    const Bytes value = pattern(16, 0x66), iv = pattern(16, 0x77), plain = pattern(48, 1);
    const HCRYPTKEY key = sessionKey(csp::kCalgAes128, value, iv);
    // With no padding to take off, the end of the message is marked by the final flag alone. 48
    // bytes are three full blocks, so the cipher text has the same length.
    keyObject(key).setPadding(0);
    const Bytes cipher = enc(key, plain);
    EXPECT_EQ(cipher, opensslEnc("aes-128-cbc", value, iv, plain, false));
    EXPECT_EQ(dec(key, cipher), plain);
    EXPECT_EQ(dec(key, cipher), plain);
    // After two decryptions encryption starts from the IV again as well.
    EXPECT_EQ(enc(key, plain), cipher);
}

// The hash gets the plaintext of the calls that succeed, and only that; a
// finished hash is refused before anything is encrypted.
TEST_F(CryptTest, HashFedWithThePlaintext) {
    const Bytes value = pattern(16, 0x12), iv = pattern(16, 0x13);
    const HCRYPTKEY key = sessionKey(csp::kCalgAes128, value, iv);
    const Bytes first = pattern(32, 1), last = pattern(9, 2);
    // The 41 bytes the hash should have seen once the pieces of 32 and 9 have gone through.
    Bytes all(first);
    all.insert(all.end(), last.begin(), last.end());

    HCRYPTHASH h = sha256();
    // Not final, so the key keeps a chaining value and the hash stays open. Both have to survive
    // the refusals that follow.
    enc(key, first, FALSE, h);
    // Refused calls leave the hash as it was.
    Bytes buffer(last);
    buffer.resize(64);
    DWORD n = static_cast<DWORD>(last.size());
    EXPECT_FALSE(encrypt(prov, key, h, FALSE, 0, buffer.data(), &n, 64));  // not whole blocks
    // Set again before each call, since the length is an in and out parameter: the next refusal,
    // for example, leaves the needed 16 in it.
    n = static_cast<DWORD>(last.size());
    // 9 bytes need 16 with padding and the call is told 15. The plaintext would have been hashed
    // by now if hashing came before the size check.
    EXPECT_FALSE(encrypt(prov, key, h, TRUE, 0, buffer.data(), &n, 15));  // too short
    EXPECT_EQ(GetLastError(), ERROR_MORE_DATA);
    enc(key, last, TRUE, h);
    // Each piece counted once. If a refused call had fed the hash, the 9 bytes would be in it more
    // than once. Reading the value finishes the hash for the part below.
    EXPECT_EQ(hashValue(h), orvalis::test::digest("SHA256", all));

    // Now finished: refused, the buffer untouched.
    buffer.assign(first.begin(), first.end());
    buffer.resize(64);
    n = 32;
    EXPECT_FALSE(encrypt(prov, key, h, TRUE, 0, buffer.data(), &n, 64));
    EXPECT_EQ(GetLastError(), NTE_BAD_HASH_STATE);
    // Encryption is done in place, so an unchanged buffer shows that the hash is checked before
    // any data is transformed.
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 32), first);
    EXPECT_FALSE(decrypt(prov, key, h, TRUE, 0, buffer.data(), &n));
    EXPECT_EQ(GetLastError(), NTE_BAD_HASH_STATE);

    // Decryption hashes the plaintext without its padding; a refused padding adds nothing.
    const Bytes cipher = opensslEnc("aes-128-cbc", value, iv, all, true);
    HCRYPTHASH d = sha256();
    // Made without padding; the last byte is 4 + 13 * 15 = 199, which is too large to be a padding
    // byte, so decryption with padding refuses it.
    const Bytes badPadding = orvalis::test::cipher("AES-128-CBC", value, iv, pattern(16, 4), true, false);
    buffer = badPadding;
    n = 16;
    EXPECT_FALSE(decrypt(prov, key, d, TRUE, 0, buffer.data(), &n));
    EXPECT_EQ(GetLastError(), NTE_BAD_DATA);
    // The 41 bytes make 48 of cipher text, taken as 16 and 32. A piece without final comes back
    // whole, and only the last one loses its padding of 7 bytes.
    EXPECT_EQ(dec(key, Bytes(cipher.begin(), cipher.begin() + 16), FALSE, d), Bytes(all.begin(), all.begin() + 16));
    EXPECT_EQ(dec(key, Bytes(cipher.begin() + 16, cipher.end()), TRUE, d), Bytes(all.begin() + 16, all.end()));
    // Also shows that the refused padding before it left nothing in this hash, and that the
    // padding bytes are not hashed.
    EXPECT_EQ(hashValue(d), orvalis::test::digest("SHA256", all));

    // A key that the library cannot key fails after the hash was checked: the hash keeps nothing.
    const HCRYPTKEY weak = sessionKey(csp::kCalgDes, orvalis::test::fromHex("FEFEFEFEFEFEFEFE"));
    HCRYPTHASH w = sha256();
    buffer.assign(16, 1);
    n = 8;
    EXPECT_FALSE(encrypt(prov, weak, w, TRUE, 0, buffer.data(), &n, 64));
    EXPECT_EQ(GetLastError(), NTE_FAIL);
    // Equal to the digest of no input at all: the hash was accepted for the call but got no data.
    EXPECT_EQ(hashValue(w), orvalis::test::digest("SHA256", {}));
    const std::string log = traceText();
    // The 9 is the length of the last piece, so the trace reports how much was hashed and not
    // what.
    EXPECT_NE(log.find("hashing 9 data using algo CALG_SHA_256"), std::string::npos);
    EXPECT_NE(log.find("hHash algo: CALG_SHA_256 (0x0000800c)"), std::string::npos);
    EXPECT_NE(log.find("NTE_FAIL: symmetric key encrypt failed !!"), std::string::npos);
}

// The trace has the cipher text and lengths, never the plaintext or the key.
TEST_F(CryptTest, TraceHoldsNoPlaintext) {
    const Bytes value = pattern(32, 0xC1), iv = pattern(16, 0xC2);
    // 19 bytes of readable text, so that the trace can be searched for it both as hexadecimal and
    // as it stands. With padding it takes 32 bytes, the length in the trace line below.
    const Bytes plain = {'t', 'a', 'j', 'n', 'y', ' ', 't', 'e', 'k', 's', 't', ' ', 'z', 'a', 'p', 'i', 's', 'k', 'u'};
    const HCRYPTKEY key = sessionKey(csp::kCalgAes256, value, iv);
    const Bytes cipher = enc(key, plain);
    EXPECT_EQ(dec(key, cipher), plain);
    const std::string log = traceText();
    // The trace does dump data in this format. That makes the negative checks below meaningful:
    // they look for the same format.
    EXPECT_NE(log.find(traceHex(cipher)), std::string::npos);
    EXPECT_NE(log.find("Encryption OK, encrypted len: 32"), std::string::npos);
    EXPECT_NE(log.find("Decryption OK, decrypted len: 19"), std::string::npos);
    EXPECT_EQ(log.find(traceHex(plain)), std::string::npos);
    // The first 8 bytes are searched for on their own too, in case a dump was shortened or broken
    // into lines.
    EXPECT_EQ(log.find(traceHex(Bytes(plain.begin(), plain.begin() + 8))), std::string::npos);
    EXPECT_EQ(log.find(traceHex(Bytes(value.begin(), value.begin() + 8))), std::string::npos);
    EXPECT_EQ(log.find("tajny"), std::string::npos);
}

// A software key pair: CryptoAPI's little-endian cipher text against
// openssl, PKCS#1 v1.5, OAEP and raw, and the RSA rows of both calls.
TEST_F(CryptTest, SoftwareRsaKeyPair) {
    const csptest::OpensslRsaKey material;
    auto *object = new CSPkey(reinterpret_cast<csp::CSPcontext *>(prov), csp::kCalgRsaKeyx);
    // The import returns a positive number on success, so 0 and negative codes both fail here.
    ASSERT_GT(object->importPrivateKeyBlob(material.privateBlob.data(), material.privateBlob.size()), 0);
    object->setSoftwareKey(true);
    const auto key = reinterpret_cast<HCRYPTKEY>(object);

    // A length query. The answer is the size of the modulus, 256 bytes, whatever the length of the
    // plaintext.
    DWORD n = 10;
    EXPECT_TRUE(encrypt(prov, key, 0, TRUE, 0, nullptr, &n, 0));
    EXPECT_EQ(n, 256u);
    Bytes buffer(256);
    // Refusals with a modulus of k = 256 bytes. PKCS#1 v1.5 takes at most 256 - 11 = 245 bytes and
    // OAEP at most 256 - 42 = 214, so 246 and 215 are one too many. Only the short buffer changes
    // the length, to the 256 needed.
    struct Row {
        const char *what;
        DWORD flags;
        BOOL final;
        DWORD length, capacity;
        BOOL result;
        DWORD error, outLength;
    } rows[] = {
        {"PKCS#1 at most k - 11 bytes", 0, TRUE, 246, 256, FALSE, NTE_FAIL, 246},
        {"a buffer below the modulus", 0, TRUE, 16, 255, FALSE, ERROR_MORE_DATA, 256},
        {"not final", 0, FALSE, 16, 256, FALSE, ERROR_INVALID_PARAMETER, 16},
        {"unknown flag", 1, TRUE, 16, 256, FALSE, NTE_BAD_FLAGS, 16},
        {"OAEP longer than k - 42", 0x40, TRUE, 215, 256, FALSE, NTE_FAIL, 215},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        n = r.length;
        SetLastError(0);
        EXPECT_EQ(encrypt(prov, key, 0, r.final, r.flags, buffer.data(), &n, r.capacity), r.result);
        EXPECT_EQ(GetLastError(), r.error) << std::hex << GetLastError();
        EXPECT_EQ(n, r.outLength);
    }
    const std::string log = traceText();
    const std::size_t at = log.find("fFinal is required for key #");
    ASSERT_NE(at, std::string::npos);
    // Cuts out the whole trace line around the hit: from after the newline before it up to the
    // next one. When there is no newline before it, rfind() gives npos and npos + 1 wraps to 0,
    // the start of the text.
    const std::string line = log.substr(log.rfind('\n', at) + 1, log.find('\n', at) - log.rfind('\n', at) - 1);
    EXPECT_NE(line.find(csp::logLevelName(csp::kCspEnd)), std::string::npos) << line;

    // The longest plaintext of each kind: 245 and 214 from the limits above, and the full 256
    // bytes without padding.
    const struct {
        DWORD flags;
        const char *padding;
        std::size_t length;
    } kinds[] = {{0, "pkcs1", 245}, {0x40, "oaep", 214}, {0x20, "none", 256}};
    for (const auto &kind : kinds) {
        SCOPED_TRACE(kind.padding);
        Bytes plain = pattern(kind.length, 0x3C);
        // Raw RSA needs a number smaller than the modulus. The modulus has its top bit set, so a
        // leading byte of 0x01 is enough to stay below it.
        if (kind.flags == 0x20) plain[0] = 0x01;  // below the modulus
        // Ours to openssl.
        buffer = plain;
        buffer.resize(256);
        n = static_cast<DWORD>(plain.size());
        const HCRYPTHASH e = sha256();
        ASSERT_TRUE(encrypt(prov, key, e, TRUE, kind.flags, buffer.data(), &n, 256)) << std::hex << GetLastError();
        ASSERT_EQ(n, 256u);
        // Only the cipher text is turned round. The plaintext is in the same order on both sides,
        // for the raw kind as well.
        EXPECT_EQ(material.pkeyutl("-decrypt", reversed(buffer), csptest::OpensslRsaKey::padding(kind.padding)), plain);
        // The hash is fed with the plaintext as the caller passed it, before any padding.
        EXPECT_EQ(hashValue(e), orvalis::test::digest("SHA256", plain));
        // openssl's to ours, the hash getting the plaintext.
        buffer = reversed(material.pkeyutl("-encrypt", plain, csptest::OpensslRsaKey::padding(kind.padding)));
        ASSERT_EQ(buffer.size(), 256u);
        const HCRYPTHASH h = sha256();
        n = 256;
        ASSERT_TRUE(decrypt(prov, key, h, TRUE, kind.flags, buffer.data(), &n)) << std::hex << GetLastError();
        EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + n), plain);
        EXPECT_EQ(hashValue(h), orvalis::test::digest("SHA256", plain));
    }

    // Refusals of decryption.
    buffer = reversed(material.pkeyutl("-encrypt", pattern(20, 1), csptest::OpensslRsaKey::padding("pkcs1")));
    n = 255;
    EXPECT_FALSE(decrypt(prov, key, 0, TRUE, 0, buffer.data(), &n));
    EXPECT_EQ(GetLastError(), NTE_BAD_LEN);
    n = 256;
    EXPECT_FALSE(decrypt(prov, key, 0, FALSE, 0, buffer.data(), &n));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    n = 256;
    // 0x41 is the accepted OAEP bit together with an unknown one: a known flag does not cover for
    // the other.
    EXPECT_FALSE(decrypt(prov, key, 0, TRUE, 0x41, buffer.data(), &n));
    EXPECT_EQ(GetLastError(), NTE_BAD_FLAGS);
    // PKCS#1 cipher text taken as OAEP: bad data, the hash unchanged.
    const HCRYPTHASH h = sha256();
    n = 256;
    EXPECT_FALSE(decrypt(prov, key, h, TRUE, 0x40, buffer.data(), &n));
    EXPECT_EQ(GetLastError(), NTE_BAD_DATA);
    EXPECT_EQ(hashValue(h), orvalis::test::digest("SHA256", {}));

    // The key object's own rows (big-endian, the padding kind in the permissions).
    {
        // At this level the byte order is openssl's, so nothing is reversed, in contrast to the
        // calls above: the turn to little-endian belongs to the entry points. The result is a
        // length or an error code.
        Bytes out(256);
        const Bytes plain = pattern(40, 0x19);
        EXPECT_EQ(object->encrypt(plain.data(), 40, out.data(), 256, false), csp::kKeyUnsupported);
        // The padding is not an argument of the object's encrypt() but a state of the key, so it
        // stays in force until the next change. That is why it is set again before the PKCS#1
        // part.
        object->updatePermissions(csp::kRsaOaep, 3);
        ASSERT_EQ(object->encrypt(plain.data(), 40, out.data(), 256, true), 256);
        EXPECT_EQ(material.pkeyutl("-decrypt", out, csptest::OpensslRsaKey::padding("oaep")), plain);
        object->updatePermissions(csp::kRsaPkcs1, 3);
        const Bytes cipher = material.pkeyutl("-encrypt", plain, csptest::OpensslRsaKey::padding("pkcs1"));
        EXPECT_EQ(object->decrypt(cipher.data(), 256, out.data(), 256, true), 40);
        EXPECT_EQ(Bytes(out.begin(), out.begin() + 40), plain);
        EXPECT_EQ(object->decrypt(cipher.data(), 256, out.data(), 256, false), csp::kKeyUnsupported);
    }

    // A public key alone encrypts; it cannot decrypt.
    auto *publicOnly = new CSPkey(reinterpret_cast<csp::CSPcontext *>(prov), csp::kCalgRsaKeyx);
    ASSERT_GT(publicOnly->importPublicKeyBlob(material.publicBlob.data(), material.publicBlob.size()), 0);
    const auto pub = reinterpret_cast<HCRYPTKEY>(publicOnly);
    const Bytes plain = pattern(32, 0x77);
    buffer = plain;
    buffer.resize(256);
    n = 32;
    ASSERT_TRUE(encrypt(prov, pub, 0, TRUE, 0, buffer.data(), &n, 256)) << std::hex << GetLastError();
    EXPECT_EQ(material.pkeyutl("-decrypt", reversed(buffer), csptest::OpensslRsaKey::padding("pkcs1")), plain);
    n = 256;
    EXPECT_FALSE(decrypt(prov, pub, 0, TRUE, 0, buffer.data(), &n));
    // The handle is a valid key, so the refusal comes from the operation itself and is NTE_FAIL,
    // not NTE_BAD_KEY.
    EXPECT_EQ(GetLastError(), NTE_FAIL);
    EXPECT_NE(traceText().find("NTE_FAIL: RSA key decrypt failed (-6)!!"), std::string::npos);
    EXPECT_NE(traceText().find("NTE_BAD_LEN: encrypted data len is invalid: should be length of key #"),
              std::string::npos);
}

// The exchange key of a card container: decryption by the card, PKCS#1 only.
TEST_F(CryptTest, CardExchangeKey) {
    // Counts the containers that were really tested; the check at the end fails the test if they
    // were all passed over.
    int done = 0;
    for (const std::string &name : all) {
        SCOPED_TRACE(name);
        HCRYPTPROV card = 0;
        ASSERT_TRUE(acquire(&card, name.c_str(), 0, nullptr)) << std::hex << GetLastError();
        // The key's look-up logs in with the PIN handed to the context.
        ASSERT_TRUE(entry<CPSetProvParamFn>("CPSetProvParam")(
            card, PP_SIGNATURE_PIN, reinterpret_cast<const BYTE *>(csptest::kPin.c_str()), 0))
            << std::hex << GetLastError();
        HCRYPTKEY key = 0;
        // A container without an exchange key, or with one that has no handle on the card, is left
        // out. Its context is released on this path too.
        if (!entry<CPGetUserKeyFn>("CPGetUserKey")(card, AT_KEYEXCHANGE, &key) ||
            keyObject(key).cardKeyHandle == 0) {
            release(card, 0);
            continue;
        }
        const Bytes plain = pattern(48, 0x5E);
        Bytes buffer(plain);
        buffer.resize(256);
        DWORD n = 48;
        ASSERT_TRUE(encrypt(card, key, 0, TRUE, 0, buffer.data(), &n, 256)) << std::hex << GetLastError();
        ASSERT_EQ(n, 256u);
        // Kept because decryption overwrites the buffer; the refusals below start from this copy.
        const Bytes cipher = buffer;
        HCRYPTHASH h = 0;
        ASSERT_TRUE(createHash(card, kSha256, 0, 0, &h));
        // n still holds the 256 that encryption returned, which is the length the decryption
        // needs.
        ASSERT_TRUE(decrypt(card, key, h, TRUE, 0, buffer.data(), &n)) << std::hex << GetLastError();
        EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + n), plain);
        Bytes value(32);
        DWORD valueLength = 32;
        ASSERT_TRUE(getHashParam(card, h, HP_HASHVAL, value.data(), &valueLength, 0));
        EXPECT_EQ(value, orvalis::test::digest("SHA256", plain));
        // The card offers no OAEP and no raw decryption.
        for (DWORD flags : {0x40u, 0x20u}) {
            buffer = cipher;
            n = 256;
            EXPECT_FALSE(decrypt(card, key, 0, TRUE, flags, buffer.data(), &n));
            EXPECT_EQ(GetLastError(), NTE_FAIL);
        }
        // A damaged cipher text: the token's refusal (softhsm2's code maps
        // to NTE_FAIL, a bad-data code to NTE_BAD_DATA), no length given.
        buffer = cipher;
        // One bit in the middle of the cipher text. The length stays right, so the refusal has to
        // come from the token's own decryption.
        buffer[100] ^= 0x40;
        n = 256;
        EXPECT_FALSE(decrypt(card, key, 0, TRUE, 0, buffer.data(), &n));
        EXPECT_TRUE(GetLastError() == NTE_BAD_DATA || GetLastError() == NTE_FAIL) << std::hex << GetLastError();
        // No plaintext length is reported for a failed decryption: the value is the one passed in.
        EXPECT_EQ(n, 256u);
        release(card, 0);
        ++done;
    }
    EXPECT_GT(done, 0) << "no container with an exchange key on the card";
}

// The main rows through the dispatcher. Its key handles come only from the
// provider's calls, so a card key of a container is taken with
// CryptGetUserKey and turned into a session key in the test: the provider's
// handle is the address its trace names.
class CryptDispatcherTest : public CryptTest {
protected:
    // Adds one condition to the base set-up: without a container there is no card key to take a
    // handle from.
    void SetUp() override {
        CryptTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_FALSE(container.empty());
    }
    // A dispatcher key handle whose provider key is now a session key.
    HCRYPTKEY dispatcherSessionKey(HCRYPTPROV dispatcherProv, ALG_ID alg, const Bytes &value, const Bytes &iv) {
        HCRYPTKEY key = 0;
        // The PIN comes first, because looking up the card key makes the provider log in.
        if (!handPin(dispatcherProv)) return 0;
        // Either key type will do, as the key's algorithm and value are replaced below. The
        // exchange key is tried only when there is no signature key.
        if (!CryptGetUserKey(dispatcherProv, AT_SIGNATURE, &key) &&
            !CryptGetUserKey(dispatcherProv, AT_KEYEXCHANGE, &key)) {
            ADD_FAILURE() << "no card key " << std::hex << GetLastError();
            return 0;
        }
        const std::string log = traceText();
        // The last such line, since the trace may hold earlier look-ups. The address follows the
        // next opening bracket; if the text is not found, both searches give npos and the check
        // below catches it.
        const std::size_t at = log.rfind("Key found: #");
        const std::size_t open = log.find('(', at);
        if (at == std::string::npos || open == std::string::npos) {
            ADD_FAILURE() << "no key address in the trace";
            return 0;
        }
        // Read as hexadecimal; stoull stops at the first character that is not a digit, so the
        // rest of the line does no harm.
        const auto address = static_cast<HCRYPTKEY>(std::stoull(log.substr(open + 1), nullptr, 16));
        // The address comes from text. It is compared with the live keys before it is used as a
        // pointer, because a misread number would otherwise be dereferenced.
        if (!CSPkey::isValidKeyHandle(address)) {
            ADD_FAILURE() << "the traced address is not a live key";
            return 0;
        }
        CSPkey &object = keyObject(address);
        // Algorithm first, then value and IV, the same order in which sessionKey() gives them to a
        // new object.
        object.setAlgId(alg);
        EXPECT_TRUE(object.setKeyValue(value.data(), value.size()));
        if (!iv.empty()) {
            EXPECT_TRUE(object.setIv(iv.data(), iv.size()));
        }
        // The dispatcher's handle, not the address: the Crypt functions accept only their own
        // handles, and this one leads to the object just changed.
        return key;
    }
    // The PIN for the provider's login when a card key is looked up.
    static bool handPin(HCRYPTPROV dispatcherProv) {
        // Returns a bool instead of asserting, so that it can be used both in a helper that
        // returns a handle and inside ASSERT_TRUE.
        if (CryptSetProvParam(dispatcherProv, PP_SIGNATURE_PIN, reinterpret_cast<const BYTE *>(csptest::kPin.c_str()),
                              0))
            return true;
        ADD_FAILURE() << "PP_SIGNATURE_PIN " << std::hex << GetLastError();
        return false;
    }
};

TEST_F(CryptDispatcherTest, SessionKeyRows) {
    HCRYPTPROV dprov = 0;
    ASSERT_TRUE(CryptAcquireContextA(&dprov, container.c_str(), csptest::kProvider, PROV_RSA_FULL, 0))
        << std::hex << GetLastError();
    const Bytes value = pattern(16, 0xE1), iv = pattern(16, 0xE2), plain = pattern(16, 0xE3);
    const HCRYPTKEY key = dispatcherSessionKey(dprov, csp::kCalgAes128, value, iv);
    ASSERT_NE(key, 0u);
    HCRYPTHASH hash = 0;
    ASSERT_TRUE(CryptCreateHash(dprov, kSha256, 0, 0, &hash)) << std::hex << GetLastError();

    // The length, a short buffer, then the cipher text of openssl.
    DWORD n = 16;
    // A query with no buffer. 16 bytes of data need a full block of padding, hence 32, as in
    // EncryptRows.
    EXPECT_TRUE(CryptEncrypt(key, 0, TRUE, 0, nullptr, &n, 0));
    EXPECT_EQ(n, 32u);
    Bytes buffer(plain);
    buffer.resize(32);
    n = 16;
    // The hash is passed to this refused call as well. The digest checked below is that of one
    // copy of the plaintext, so the short buffer added nothing to it.
    EXPECT_FALSE(CryptEncrypt(key, hash, TRUE, 0, buffer.data(), &n, 31));
    EXPECT_EQ(GetLastError(), ERROR_MORE_DATA);
    EXPECT_EQ(n, 32u);
    // The refusal left 32 in n; without this the next call would take 32 bytes as plaintext.
    n = 16;
    ASSERT_TRUE(CryptEncrypt(key, hash, TRUE, 0, buffer.data(), &n, 32)) << std::hex << GetLastError();
    ASSERT_EQ(n, 32u);
    EXPECT_EQ(buffer, opensslEnc("aes-128-cbc", value, iv, plain, true));
    DWORD hashLength = 32;
    Bytes digest(32);
    // Reading the value finishes the hash, which the NTE_BAD_HASH_STATE check further down depends
    // on.
    ASSERT_TRUE(CryptGetHashParam(hash, HP_HASHVAL, digest.data(), &hashLength, 0));
    EXPECT_EQ(digest, orvalis::test::digest("SHA256", plain));

    // Back, then the refusals of decryption.
    ASSERT_TRUE(CryptDecrypt(key, 0, TRUE, 0, buffer.data(), &n)) << std::hex << GetLastError();
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + n), plain);
    n = 15;
    EXPECT_FALSE(CryptDecrypt(key, 0, TRUE, 0, buffer.data(), &n));
    EXPECT_EQ(GetLastError(), NTE_BAD_DATA);
    n = 0;
    EXPECT_FALSE(CryptDecrypt(key, 0, TRUE, 0, buffer.data(), &n));
    EXPECT_EQ(GetLastError(), NTE_BAD_LEN);
    n = 16;
    // 16 bytes are a whole block, so the length is in order and the finished hash is the reason
    // for the refusal.
    EXPECT_FALSE(CryptDecrypt(key, hash, TRUE, 0, buffer.data(), &n));
    EXPECT_EQ(GetLastError(), NTE_BAD_HASH_STATE);
    n = 16;
    EXPECT_FALSE(CryptEncrypt(key, 0, TRUE, 0x40, buffer.data(), &n, 32));
    EXPECT_EQ(GetLastError(), NTE_BAD_FLAGS);
    // Hash and key are given back before the context they belong to.
    EXPECT_TRUE(CryptDestroyHash(hash));
    EXPECT_TRUE(CryptDestroyKey(key));
    EXPECT_TRUE(CryptReleaseContext(dprov, 0));
}

// The card's exchange key through the dispatcher: public encryption in
// software, decryption by the card.
TEST_F(CryptDispatcherTest, CardExchangeKey) {
    int done = 0;
    for (const std::string &name : all) {
        SCOPED_TRACE(name);
        HCRYPTPROV dprov = 0;
        ASSERT_TRUE(CryptAcquireContextA(&dprov, name.c_str(), csptest::kProvider, PROV_RSA_FULL, 0))
            << std::hex << GetLastError();
        ASSERT_TRUE(handPin(dprov));
        HCRYPTKEY key = 0;
        // Containers without an exchange key are passed over after releasing their context; done
        // makes sure that at least one was tested.
        if (!CryptGetUserKey(dprov, AT_KEYEXCHANGE, &key)) {
            EXPECT_TRUE(CryptReleaseContext(dprov, 0));
            continue;
        }
        const Bytes plain = pattern(24, 0x2D);
        Bytes buffer(plain);
        buffer.resize(256);
        DWORD n = 24;
        // The query answers with the size of the key's modulus and not with the 24 bytes passed
        // in.
        EXPECT_TRUE(CryptEncrypt(key, 0, TRUE, 0, nullptr, &n, 0));
        EXPECT_EQ(n, 256u);
        n = 24;
        ASSERT_TRUE(CryptEncrypt(key, 0, TRUE, 0, buffer.data(), &n, 256)) << std::hex << GetLastError();
        n = 255;
        // One byte short of the modulus. The call is refused before the buffer is changed, so the
        // same cipher text serves for the decryption that follows.
        EXPECT_FALSE(CryptDecrypt(key, 0, TRUE, 0, buffer.data(), &n));
        EXPECT_EQ(GetLastError(), NTE_BAD_LEN);
        n = 256;
        ASSERT_TRUE(CryptDecrypt(key, 0, TRUE, 0, buffer.data(), &n)) << std::hex << GetLastError();
        EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + n), plain);
        EXPECT_TRUE(CryptDestroyKey(key));
        EXPECT_TRUE(CryptReleaseContext(dprov, 0));
        ++done;
    }
    EXPECT_GT(done, 0);
}

}  // namespace
