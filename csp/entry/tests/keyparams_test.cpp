// Key parameters of quenzelcsp-x64: CPSetKeyParam and CPGetKeyParam over
// session keys of CPGenKey and card keys of the softhsm2 token "csp".

#include <cstring>
#include <vector>

#include <algorithm>
#include <fstream>

#include "csp/entry/cspapp.h"
#include "csp/entry/cspkey.h"
#include "testsupport/run_command.h"
#include "csp/entry/tests/csp_entry_fixture.h"

namespace {

using namespace orvalis::platform;

// Exercises the provider's key parameter calls through its exported entry points, mostly as tables
// of a call, the expected error and the value read back. The fixture resolves the entry points,
// opens a verify context in which the session keys are made, and opens further contexts on the
// token's first container for card keys. Values travel as raw bytes: small helpers pack a DWORD
// for the setter and ask the getter for a length before the data. A refusal is judged by
// GetLastError, which has to be read before the next provider call. The settings test at the start
// needs neither token nor provider.
constexpr DWORD kIv = 1, kSalt = 2, kPadding = 3, kMode = 4, kModeBits = 5, kPermissions = 6, kAlgid = 7,
                kBlockLen = 8, kKeyLen = 9, kSaltEx = 10, kEffectiveKeyLen = 19, kCertificate = 26, kOaepParams = 36;

// Passed to the setter by casting its address to a byte pointer, so the provider reads the memory
// of this struct: the length first, then the pointer. The bytes pointed to must stay alive during
// the call.
struct DataBlob {
    DWORD cbData;
    const BYTE *pbData;
};

// The getters reduce stored bit masks to one policy, while the argument true asks for the stored
// bits. A createKey of 0x70 gives 0x10 and 0x60 gives 0x20, so the lowest set policy bit wins; 0
// falls back to 0x10.
TEST(KeySettings, PolicyAccessors) {
    struct Row {
        std::uint32_t createKey, importCert, exportable;
        std::uint32_t createPolicy, certPolicy, defaultRule, exportRule;
    } rows[] = {
        {16, 16, 0, 0x10, 0x10, 0, 0},
        {0x70, 0x61, 1, 0x10, 0x20, 1, 1},
        {0x60, 0x43, 2, 0x20, 0x40, 3, 2},
        {0x40, 0x05, 3, 0x40, 0x10, 0, 0},
        {0, 0x02, 7, 0x10, 0x10, 2, 0},
        {0x160, 0x63, 0, 0x160, 0x60, 3, 0},  // bit 0x100: the bits as stored
    };
    for (const Row &r : rows) {
        csp::CspSettings s;
        s.createKeyBehaviour = r.createKey;
        s.importCertBehaviour = r.importCert;
        s.exportableFlagBehaviour = r.exportable;
        EXPECT_EQ(s.getCreateKeyBehaviour(), r.createPolicy) << std::hex << r.createKey;
        EXPECT_EQ(s.getCreateKeyBehaviour(true), r.createKey);
        // The import value holds two settings: 0x43 splits into policy 0x40 and default rule 3. In
        // the last row 0x63 comes back as 0x60 and is not cut to 0x20 as 0x61 is in the second
        // row; there createKey carries the bit 0x100.
        EXPECT_EQ(s.getImportCertBehaviour(), r.certPolicy) << std::hex << r.importCert;
        EXPECT_EQ(s.getImportCertBehaviour(true), r.importCert & ~0xFu);
        // The rule comes from the low four bits, and a value outside 0 to 3 counts as 0, as with
        // 0x05.
        EXPECT_EQ(s.getImportCertDefaultRule(), r.defaultRule) << std::hex << r.importCert;
        // Values above 2 read as 0, shown by the rows with 3 and 7.
        EXPECT_EQ(s.getExportableFlagBehaviour(), r.exportRule);
    }
}

// Owns the verify context and each context listed in opened; TearDown releases them all, so tests
// don't release what they get from session or cardKey.
class KeyParamsTest : public csptest::CspEntryTest {
protected:
    void SetUp() override {
        CspEntryTest::SetUp();
        // A skip or a fatal failure in the base set-up only returns here, so it must be checked
        // before the entry points are looked up.
        if (IsSkipped() || HasFatalFailure()) return;
        genKey = entry<CPGenKeyFn>("CPGenKey");
        setParam = entry<CPSetKeyParamFn>("CPSetKeyParam");
        getParam = entry<CPGetKeyParamFn>("CPGetKeyParam");
        getUserKey = entry<CPGetUserKeyFn>("CPGetUserKey");
        encrypt = entry<CPEncryptFn>("CPEncrypt");
        duplicate = entry<CPDuplicateKeyFn>("CPDuplicateKey");
        setProvParam = entry<CPSetProvParamFn>("CPSetProvParam");
        ASSERT_TRUE(genKey && setParam && getParam && getUserKey && encrypt && duplicate);
        // Read before the provider loads the module into the process.
        static const std::string first = firstContainer("csp");
        // The static runs the look-up once per process. Later tests reuse the name, since by then
        // the provider may have loaded the module.
        container = first;
        ASSERT_FALSE(container.empty());
        ASSERT_TRUE(acquire(&verify, nullptr, CRYPT_VERIFYCONTEXT, nullptr)) << std::hex << GetLastError();
    }
    // Also runs after a skipped set-up, when opened is empty and verify is still 0. The contexts
    // go before the base tears down what release depends on.
    void TearDown() override {
        for (HCRYPTPROV p : opened) release(p, 0);
        if (verify != 0) release(verify, 0);
        CspEntryTest::TearDown();
    }
    // The upper 16 bits of flags carry the key length in bits, as in 56u << 16; the low bits are
    // the CryptoAPI key flags. A failure is reported and gives 0, and the test goes on.
    HCRYPTKEY session(ALG_ID alg, DWORD flags = 0) {
        HCRYPTKEY key = 0;
        EXPECT_TRUE(genKey(verify, alg, flags, &key)) << std::hex << alg << " " << GetLastError();
        return key;
    }
    // A card key of the token's first container, in a context of `flags`.
    HCRYPTKEY cardKey(HCRYPTPROV &prov, DWORD flags) {
        EXPECT_TRUE(acquire(&prov, container.c_str(), flags, nullptr)) << std::hex << GetLastError();
        // Recorded before the key look-up, so that the context is released even when no key is
        // found.
        opened.push_back(prov);
        // The login of the key look-up takes the PIN from the cache.
        EXPECT_TRUE(setProvParam(prov, 33, reinterpret_cast<const BYTE *>(csptest::kPin.c_str()), 0));
        HCRYPTKEY key = 0;
        // The signature key (2) is tried first, then the exchange key (1), because the container
        // may hold just one of them.
        if (getUserKey(prov, 2, &key) || getUserKey(prov, 1, &key)) return key;
        ADD_FAILURE() << std::hex << GetLastError();
        return 0;
    }
    // The setter takes no length, so the parameter alone tells the provider how many bytes to
    // read; four are supplied here.
    BOOL setDword(HCRYPTPROV prov, HCRYPTKEY key, DWORD param, DWORD value) {
        BYTE bytes[4];
        std::memcpy(bytes, &value, 4);
        return setParam(prov, key, param, bytes, 0);
    }
    std::vector<BYTE> get(HCRYPTPROV prov, HCRYPTKEY key, DWORD param) {
        DWORD n = 0;
        // A refused read returns the single byte 0xEE, which keeps it apart from a parameter that
        // is present but empty, such as the RC2 salt.
        if (!getParam(prov, key, param, nullptr, &n, 0)) return {0xEE};
        std::vector<BYTE> out(n);
        EXPECT_TRUE(getParam(prov, key, param, out.data(), &n, 0));
        out.resize(n);
        return out;
    }
    DWORD getDword(HCRYPTPROV prov, HCRYPTKEY key, DWORD param) {
        const std::vector<BYTE> v = get(prov, key, param);
        DWORD d = 0xFFFFFFFF;
        // A value that isn't four bytes long, the refusal marker included, leaves 0xFFFFFFFF as
        // the result.
        if (v.size() == 4) std::memcpy(&d, v.data(), 4);
        return d;
    }
    // The ciphertext of `plain` under the key, with fFinal as given.
    std::vector<BYTE> crypt(HCRYPTKEY key, const std::vector<BYTE> &plain, bool final) {
        std::vector<BYTE> buffer(plain);
        // Encryption works in place and the padding may add up to a block: 40 bytes under AES
        // become 48. n goes in as the plaintext length and comes out as the ciphertext length.
        buffer.resize(plain.size() + 32);
        DWORD n = static_cast<DWORD>(plain.size());
        EXPECT_TRUE(encrypt(verify, key, 0, final, 0, buffer.data(), &n, static_cast<DWORD>(buffer.size())))
            << std::hex << GetLastError();
        buffer.resize(n);
        return buffer;
    }

    CPGenKeyFn genKey = nullptr;
    CPSetKeyParamFn setParam = nullptr;
    CPGetKeyParamFn getParam = nullptr;
    CPGetUserKeyFn getUserKey = nullptr;
    CPEncryptFn encrypt = nullptr;
    CPDuplicateKeyFn duplicate = nullptr;
    CPSetProvParamFn setProvParam = nullptr;
    HCRYPTPROV verify = 0;
    std::string container;
    std::vector<HCRYPTPROV> opened;
};

// Each row sets one parameter on a fresh session key and, when it is taken,
// reads it back.
TEST_F(KeyParamsTest, SetRowsOnSessionKeys) {
    struct Row {
        ALG_ID alg;
        DWORD param, value;
        DWORD error;     // 0: accepted
        DWORD readBack;  // the DWORD read back after an accepted value (0xFFFFFFFF: not read)
    } rows[] = {
        {csp::kCalgAes128, kMode, 2, 0, 2},
        {csp::kCalgAes128, kMode, 3, ERROR_INVALID_PARAMETER, 1},
        {csp::kCalgDes, kMode, 1, 0, 1},
        {csp::kCalgRc4, kMode, 1, NTE_BAD_TYPE, 0xFFFFFFFF},
        {csp::kCalgAes256, kPadding, 3, 0, 3},
        {csp::kCalgAes256, kPadding, 0, 0, 0},
        {csp::kCalgAes256, kPadding, 4, ERROR_INVALID_PARAMETER, 1},
        {csp::kCalgRc4, kPadding, 1, NTE_BAD_TYPE, 0xFFFFFFFF},
        {csp::kCalg3Des, kModeBits, 8, 0, 8},
        {csp::kCalg3Des, kModeBits, 12345, 0, 12345},
        {csp::kCalgRc4, kModeBits, 8, NTE_BAD_TYPE, 0xFFFFFFFF},
        {csp::kCalgAes, kPermissions, 0x3, 0, 0x3},
        {csp::kCalgAes, kPermissions, 0xFF, 0, 0xFF},
        {csp::kCalgAes, kPermissions, 0x1FF, NTE_BAD_DATA, 0xFB},
        {csp::kCalgAes, kPermissions, 0x100, NTE_BAD_DATA, 0xFB},
        {csp::kCalgRc2, kEffectiveKeyLen, 40, 0, 40},
        {csp::kCalgRc2, kEffectiveKeyLen, 7, 0, 7},
        {csp::kCalgAes128, kEffectiveKeyLen, 40, NTE_BAD_TYPE, 128},
        {csp::kCalgRc4, kEffectiveKeyLen, 40, NTE_BAD_TYPE, 128},
        {csp::kCalgAes128, kSalt, 5, 0, 0xFFFFFFFF},
        {csp::kCalgRc2, kSaltEx, 5, 0, 0xFFFFFFFF},
        {csp::kCalgAes128, kAlgid, csp::kCalgDes, NTE_BAD_TYPE, csp::kCalgAes128},
        {csp::kCalgAes128, kKeyLen, 64, NTE_BAD_TYPE, 128},
        {csp::kCalgAes128, 30, 0, NTE_BAD_TYPE, 0xFFFFFFFF},
        {csp::kCalgAes128, kOaepParams, 0, NTE_BAD_TYPE, 0xFFFFFFFF},
        {csp::kCalgAes128, kCertificate, 0, NTE_BAD_TYPE, 0xFFFFFFFF},
    };
    for (const Row &r : rows) {
        // A new key for each row keeps an accepted value from reaching the next row.
        const HCRYPTKEY key = session(r.alg);
        SCOPED_TRACE(testing::Message() << std::hex << r.alg << " param " << std::dec << r.param << " value " << r.value);
        const BOOL ok = setDword(verify, key, r.param, r.value);
        EXPECT_EQ(ok != FALSE, r.error == 0);
        if (r.error != 0) {
            EXPECT_EQ(GetLastError(), r.error);
        }
        // Refused rows are read back too, to show that the old value stays: mode 3 on AES-128
        // fails and the mode is still 1, permissions 0x1FF fail and 0xFB remains.
        if (r.readBack != 0xFFFFFFFF) {
            EXPECT_EQ(getDword(verify, key, r.param), r.readBack);
        }
    }
    // KP_SALT changes nothing: an RC2 key keeps its empty salt.
    const HCRYPTKEY rc2 = session(csp::kCalgRc2);
    EXPECT_TRUE(setDword(verify, rc2, kSalt, 0x01020304));
    EXPECT_TRUE(get(verify, rc2, kSalt).empty());
}

TEST_F(KeyParamsTest, IvIsOneBlock) {
    const HCRYPTKEY aes = session(csp::kCalgAes128);
    EXPECT_EQ(get(verify, aes, kIv), std::vector<BYTE>(16, 0));
    const HCRYPTKEY des = session(csp::kCalgDes);
    EXPECT_EQ(get(verify, des, kIv), std::vector<BYTE>(8, 0));
    // Only the first block of the data is taken.
    std::vector<BYTE> iv(32);
    // The bytes run from 1 to 32, all different and none zero, so a wrong length or an IV left at
    // its initial zeros would show.
    for (std::size_t i = 0; i < iv.size(); ++i) iv[i] = static_cast<BYTE>(i + 1);
    ASSERT_TRUE(setParam(verify, aes, kIv, iv.data(), 0));
    EXPECT_EQ(get(verify, aes, kIv), std::vector<BYTE>(iv.begin(), iv.begin() + 16));
    ASSERT_TRUE(setParam(verify, des, kIv, iv.data(), 0));
    EXPECT_EQ(get(verify, des, kIv), std::vector<BYTE>(iv.begin(), iv.begin() + 8));
    // RC4 is a stream cipher without blocks, so it has no IV to set.
    const HCRYPTKEY rc4 = session(csp::kCalgRc4);
    EXPECT_FALSE(setParam(verify, rc4, kIv, iv.data(), 0));
    EXPECT_EQ(GetLastError(), NTE_BAD_TYPE);
}

TEST_F(KeyParamsTest, CallRefusals) {
    const HCRYPTKEY key = session(csp::kCalgAes128);
    // The DWORD 2 in little-endian order. Each row below spoils one argument of a call that is
    // otherwise valid.
    const BYTE value[4] = {2, 0, 0, 0};
    struct Row {
        HCRYPTPROV prov;
        HCRYPTKEY key;
        const BYTE *data;
        DWORD flags, error;
    } rows[] = {
        {0x1234, key, value, 0, NTE_BAD_UID},
        {verify, 0x1234, value, 0, NTE_BAD_KEY},
        {verify, 0, value, 0, NTE_BAD_KEY},
        {verify, key, value, 1, NTE_BAD_FLAGS},
        {verify, key, nullptr, 0, ERROR_INVALID_PARAMETER},
    };
    for (const Row &r : rows) {
        EXPECT_FALSE(setParam(r.prov, r.key, kMode, r.data, r.flags));
        EXPECT_EQ(GetLastError(), r.error);
    }
    // None of the refused calls may have touched the mode. The same bytes are then accepted, which
    // shows that the spoiled argument caused each refusal.
    EXPECT_EQ(getDword(verify, key, kMode), 1u);
    EXPECT_TRUE(setParam(verify, key, kMode, value, 0));
    const std::string log = traceText();
    EXPECT_NE(log.find("ERROR_INVALID_PARAMETER: pbData = NULL"), std::string::npos);
    EXPECT_NE(log.find("[CSP END  ] CPSetKeyParam(): KP_MODE 2 was set"), std::string::npos);
}

TEST_F(KeyParamsTest, ReadRows) {
    EXPECT_EQ(getDword(verify, session(csp::kCalgAes), kPermissions), 0xFBu);
    // Flag 1 is CRYPT_EXPORTABLE; it adds the export permission 0x04, turning 0xFB into 0xFF.
    EXPECT_EQ(getDword(verify, session(csp::kCalgAes, 1), kPermissions), 0xFFu);
    EXPECT_EQ(getDword(verify, session(csp::kCalgRc4), kBlockLen), 0u);
    EXPECT_EQ(getDword(verify, session(csp::kCalg3Des), kBlockLen), 64u);
    EXPECT_EQ(getDword(verify, session(csp::kCalgAes256), kBlockLen), 128u);
    EXPECT_EQ(getDword(verify, session(csp::kCalgRc2, 56u << 16), kEffectiveKeyLen), 56u);
    // Two-key triple DES counts its parity bits here: 16 bytes, so 128 and not 112.
    EXPECT_EQ(getDword(verify, session(csp::kCalg3Des112), kKeyLen), 128u);
    // A session key has no certificate.
    DWORD n = 0;
    EXPECT_FALSE(getParam(verify, session(csp::kCalgAes), kCertificate, nullptr, &n, 0));
    EXPECT_EQ(GetLastError(), NTE_BAD_TYPE);
}

// A new IV or RC2 effective length takes effect on a key already used for
// a message not finished: the result equals that of a fresh copy.
TEST_F(KeyParamsTest, NewIvOrLengthAfterUse) {
    // 16 bytes are whole blocks for AES and for the 8-byte ciphers, so the first call leaves no
    // partial block behind. The 40 bytes of the message make the final call pad.
    const std::vector<BYTE> block(16, 0x5A), message(40, 0x33);
    std::vector<BYTE> iv(16);
    for (std::size_t i = 0; i < iv.size(); ++i) iv[i] = static_cast<BYTE>(0xA0 + i);
    struct Row {
        ALG_ID alg;
        DWORD param;
    } rows[] = {{csp::kCalgAes128, kIv}, {csp::kCalgDes, kIv}, {csp::kCalgRc2, kEffectiveKeyLen}};
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << r.alg);
        const HCRYPTKEY used = session(r.alg);
        HCRYPTKEY fresh = 0;
        // Copied before the first use, so the copy has the same key but none of the chaining state
        // that the next call gives to used.
        ASSERT_TRUE(duplicate(verify, used, nullptr, 0, &fresh));
        crypt(used, block, false);
        for (HCRYPTKEY k : {used, fresh}) {
            if (r.param == kIv) ASSERT_TRUE(setParam(verify, k, kIv, iv.data(), 0));
            else ASSERT_TRUE(setDword(verify, k, kEffectiveKeyLen, 40));
        }
        // If the setter left the old chaining state or the old key schedule in place, used would
        // encrypt differently from fresh.
        EXPECT_EQ(crypt(used, message, true), crypt(fresh, message, true));
    }
}

TEST_F(KeyParamsTest, DuplicateKeepsModeAndPadding) {
    const HCRYPTKEY key = session(csp::kCalgAes128);
    // Mode 2 and padding 3 both differ from the initial 1, so a copy that fell back to the
    // defaults would be noticed.
    ASSERT_TRUE(setDword(verify, key, kMode, 2));
    ASSERT_TRUE(setDword(verify, key, kPadding, 3));
    HCRYPTKEY copy = 0;
    ASSERT_TRUE(duplicate(verify, key, nullptr, 0, &copy));
    EXPECT_EQ(getDword(verify, copy, kMode), 2u);
    EXPECT_EQ(getDword(verify, copy, kPadding), 3u);
}

// The OAEP label of KP_OAEP_PARAMS is the one the decryption checks: a
// message openssl encrypted under a label opens with it, not without.
TEST_F(KeyParamsTest, OaepLabelReachesTheDecryption) {
    auto decrypt = entry<CPDecryptFn>("CPDecrypt");
    ASSERT_TRUE(decrypt);
    const HCRYPTKEY key = session(csp::kCalgRsaKeyx);
    std::vector<std::uint8_t> spki;
    // The key handle is the address of the provider's own object in this process, which lets the
    // test take the public key straight from it.
    ASSERT_GT(reinterpret_cast<csp::CSPkey *>(key)->publicKeyInfo.encode(spki), 0);
    const std::string pub = setup.folder() + "/oaep.pub.der";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // openssl reads it.
    std::ofstream(pub, std::ios::binary).write(reinterpret_cast<const char *>(spki.data()), spki.size());
    const std::string label = "etykieta";
    const std::string sealed =
        orvalis::test::runChecked({"openssl", "pkeyutl", "-encrypt", "-pubin", "-keyform", "DER", "-inkey", pub,
                                   "-pkeyopt", "rsa_padding_mode:oaep", "-pkeyopt",
                                   "rsa_oaep_label:6574796b6965746100"},
                                  "tajne");
    ASSERT_EQ(sealed.size(), 128u);
    auto open = [&]() -> std::string {
        // CryptoAPI keeps RSA ciphertext in little-endian order and openssl writes it big-endian,
        // hence the reversal. Each call starts from a new copy because decryption overwrites the
        // buffer. The flag 0x40 is CRYPT_OAEP.
        std::vector<BYTE> buffer(sealed.rbegin(), sealed.rend());
        DWORD n = static_cast<DWORD>(buffer.size());
        if (!decrypt(verify, key, 0, TRUE, 0x40, buffer.data(), &n)) return "refused";
        return std::string(buffer.begin(), buffer.begin() + n);
    };
    EXPECT_EQ(open(), "refused") << "no label set";
    const std::string withZero = label + std::string(1, '\0');
    // The length is 9: eight letters and the closing zero, which is part of the label given to
    // openssl in hex. Without it the labels would differ and decryption would fail.
    const DataBlob blob{static_cast<DWORD>(withZero.size()), reinterpret_cast<const BYTE *>(withZero.data())};
    ASSERT_TRUE(setParam(verify, key, kOaepParams, reinterpret_cast<const BYTE *>(&blob), 0)) << std::hex
                                                                                             << GetLastError();
    EXPECT_EQ(open(), "tajne");
    // An empty blob is accepted and removes the label, so the message that has just opened is
    // refused again.
    const DataBlob empty{0, nullptr};
    ASSERT_TRUE(setParam(verify, key, kOaepParams, reinterpret_cast<const BYTE *>(&empty), 0));
    EXPECT_EQ(open(), "refused");
}

TEST_F(KeyParamsTest, CardKeyPermissionsAndContexts) {
    HCRYPTPROV prov = 0;
    const HCRYPTKEY key = cardKey(prov, 0);
    ASSERT_NE(key, 0u);
    EXPECT_EQ(getDword(prov, key, kPermissions), 0xFBu);
    // CRYPT_READ (0x8) cannot go from a card key pair; CRYPT_ENCRYPT can.
    EXPECT_FALSE(setDword(prov, key, kPermissions, 0xF3));
    EXPECT_EQ(GetLastError(), NTE_BAD_DATA);
    // 0xFF would add the export permission 0x04 to 0xFB.
    EXPECT_FALSE(setDword(prov, key, kPermissions, 0xFF));
    EXPECT_EQ(GetLastError(), NTE_BAD_DATA);
    EXPECT_TRUE(setDword(prov, key, kPermissions, 0xFA));
    EXPECT_EQ(getDword(prov, key, kPermissions), 0xFAu);
    // Unlike 0xF3 above, this value is taken although 0x08 is clear in it, and it is read back as
    // given.
    EXPECT_TRUE(setDword(prov, key, kPermissions, 0xE0));
    EXPECT_EQ(getDword(prov, key, kPermissions), 0xE0u) << "the fixed bits may be left out";
    EXPECT_FALSE(setDword(prov, key, kMode, 1));
    EXPECT_EQ(GetLastError(), NTE_BAD_TYPE);

    // The OAEP label blob: a null pointer with a length, or a length above
    // 2^31 - 1, is refused.
    const DataBlob nullData{5, nullptr}, huge{0x80000000u, reinterpret_cast<const BYTE *>("x")};
    // Only one byte stands behind the huge length, so the provider has to refuse it before reading
    // the data.
    for (const DataBlob &b : {nullData, huge}) {
        EXPECT_FALSE(setParam(prov, key, kOaepParams, reinterpret_cast<const BYTE *>(&b), 0));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }

    // On a verify context a card key takes no parameter.
    HCRYPTPROV verifyNamed = 0;
    const HCRYPTKEY publicOnly = cardKey(verifyNamed, CRYPT_VERIFYCONTEXT);
    ASSERT_NE(publicOnly, 0u);
    // 0xFB is what such a key reports in a full context, so the refusal comes from the context and
    // not from the value.
    EXPECT_FALSE(setDword(verifyNamed, publicOnly, kPermissions, 0xFB));
    EXPECT_EQ(GetLastError(), NTE_PERM);
    // Null data gives NTE_PERM here, not the ERROR_INVALID_PARAMETER it gives for KP_MODE on a
    // session key.
    EXPECT_FALSE(setParam(verifyNamed, publicOnly, kCertificate, nullptr, 0));
    EXPECT_EQ(GetLastError(), NTE_PERM);
}

}  // namespace
