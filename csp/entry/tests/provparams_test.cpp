// Provider parameters and random numbers of quenzelcsp-x64 over softhsm2.

#include <algorithm>
#include <cstring>
#include <set>

#include "csp/entry/tests/csp_entry_fixture.h"
#include "testsupport/run_command.h"

namespace {

using namespace orvalis::platform;
using csptest::kProvider;

// What our own device reads of a token; taken before the provider loads the
// module, as two users of one module in a process would finalise it for each other.
struct TokenFacts {
    // Stays -1 until a token with the wanted label is found. The search loop also uses that value
    // as its condition to go on.
    int slot = -1;
    std::string reader;
    CK_TOKEN_INFO token{};
    csp::RsaMechanismInfo rsa;
};

// Finds the token by its trimmed label and copies its facts out through a device that lives only
// inside this function. Call it before open(), as the tests below do, so that this device is gone
// when the provider starts to use the module.
TokenFacts tokenFacts(const std::string &label) {
    TokenFacts facts;
    csp::PKCS11Device device;
    EXPECT_EQ(device.loadLibrary(csptest::wide(csptest::kSoftHsm)), csp::kP11Ok);
    EXPECT_EQ(device.initSlots(), csp::kP11Ok);
    // The loop stops at the first match because each probe overwrites facts.token. Going on would
    // leave the slot of one token beside the information of another.
    for (std::uint32_t i = 0; i < device.getSlotCount() && facts.slot < 0; ++i)
        if (device.getTokenInfo(i, &facts.token, false) == csp::kP11Ok &&
            csp::trimmedFixedField(facts.token.label, sizeof facts.token.label) == label)
            facts.slot = static_cast<int>(i);
    EXPECT_GE(facts.slot, 0);
    // EXPECT_GE records the failure but does not return. Without this exit, -1 would be cast to
    // the slot number 0xFFFFFFFF in the calls below.
    if (facts.slot < 0) return facts;
    device.getSlotDescription(static_cast<std::uint32_t>(facts.slot), facts.reader);
    EXPECT_EQ(device.getRsaMechanismInfo(static_cast<std::uint32_t>(facts.slot), facts.rsa), csp::kP11Ok);
    return facts;
}

// Resolves the provider's entry points for the tests and owns the contexts they open. A context
// acquired through open() is released in TearDown, so a test that stops at a failed ASSERT still
// gives its handles back.
class ProvParamTest : public csptest::CspEntryTest {
protected:
    void SetUp() override {
        CspEntryTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be checked again here before any entry point is looked up.
        if (IsSkipped() || HasFatalFailure()) return;
        getParam = entry<CPGetProvParamFn>("CPGetProvParam");
        setParam = entry<CPSetProvParamFn>("CPSetProvParam");
        genRandom = entry<CPGenRandomFn>("CPGenRandom");
    }
    void TearDown() override {
        // The contexts go first, while what the base fixture set up is still in place.
        for (HCRYPTPROV p : opened) release(p, 0);
        CspEntryTest::TearDown();
    }
    // A failed acquire is recorded as a test failure and returns 0 without ending the test. Only
    // nonzero handles are kept for release.
    HCRYPTPROV open(const char *container, DWORD flags) {
        HCRYPTPROV prov = 0;
        EXPECT_TRUE(acquire(&prov, container, flags, nullptr)) << std::hex << GetLastError();
        if (prov != 0) opened.push_back(prov);
        return prov;
    }
    // The value of a parameter, or the error code as a one-element marker.
    bool get(HCRYPTPROV prov, DWORD param, DWORD flags, std::vector<BYTE> &out) {
        // Asks for the length with a null buffer, then fetches the value. The 0xEE fill makes
        // bytes the provider counts but does not write stand out from real zeros, and the final
        // resize follows the length reported by the second call. On false, GetLastError() still
        // holds the provider's code.
        DWORD length = 0;
        if (!getParam(prov, param, nullptr, &length, flags)) return false;
        out.assign(length, 0xEE);
        if (!getParam(prov, param, out.data(), &length, flags)) return false;
        out.resize(length);
        return true;
    }
    // A value that is not exactly four bytes long comes back as 0, so a wrong size shows up as a
    // mismatch in the caller's comparison.
    DWORD getDword(HCRYPTPROV prov, DWORD param) {
        std::vector<BYTE> v;
        EXPECT_TRUE(get(prov, param, 0, v)) << param << " " << std::hex << GetLastError();
        DWORD d = 0;
        if (v.size() == 4) std::memcpy(&d, v.data(), 4);
        return d;
    }
    std::string getString(HCRYPTPROV prov, DWORD param, DWORD flags = 0) {
        std::vector<BYTE> v;
        // The value must end in a zero byte, which is then dropped. An empty string is therefore a
        // one-byte value and yields "", while a failure or a missing terminator yields "<failed>";
        // the PP_CONTAINER check of a verify context relies on that difference.
        if (!get(prov, param, flags, v) || v.empty() || v.back() != 0) return "<failed>";
        return std::string(v.begin(), v.end() - 1);
    }

    CPGetProvParamFn getParam = nullptr;
    CPSetProvParamFn setParam = nullptr;
    CPGenRandomFn genRandom = nullptr;
    std::vector<HCRYPTPROV> opened;
};

TEST_F(ProvParamTest, FixedValuesAndErrors) {
    // CRYPT_MACHINE_KEYSET is passed because the PP_KEYSET_TYPE row below expects the context to
    // report that flag back.
    const HCRYPTPROV prov = open(nullptr, CRYPT_VERIFYCONTEXT | CRYPT_MACHINE_KEYSET);
    const struct {
        DWORD param;
        DWORD value;
    } dwords[] = {{PP_VERSION, 0x00040063}, {PP_IMPTYPE, 11},          {PP_KEYSPEC, 3},
                  {PP_KEYSTORAGE, 6},       {PP_PROVTYPE, 1},          {PP_KEYSET_TYPE, CRYPT_MACHINE_KEYSET},
                  {PP_SIG_KEYSIZE_INC, 64}, {PP_KEYX_KEYSIZE_INC, 64}};
    for (const auto &d : dwords) EXPECT_EQ(getDword(prov, d.param), d.value) << d.param;
    EXPECT_EQ(getString(prov, PP_NAME), "KALVEX CSP");
    EXPECT_EQ(getString(prov, PP_CONTAINER), "");
    std::vector<BYTE> descriptor;
    // 15 sets the four lowest flag bits, which are accepted together. The error table below uses
    // 0x10, the next bit up, and expects NTE_BAD_FLAGS.
    ASSERT_TRUE(get(prov, PP_KEYSET_SEC_DESCR, 15, descriptor));
    std::vector<BYTE> expected(40, 0);
    expected[0] = 1;
    EXPECT_EQ(descriptor, expected);

    const struct {
        DWORD param;
        DWORD flags;
        DWORD error;
    } errors[] = {{PP_KEYSET_SEC_DESCR, 0x10, NTE_BAD_FLAGS}, {PP_VERSION, 1, NTE_BAD_FLAGS},
                  {PP_ENUMALGS, 3, NTE_BAD_FLAGS},           {42, 0, NTE_BAD_TYPE},
                  {46, 0, NTE_BAD_TYPE},                     {99, 0, NTE_BAD_TYPE},
                  {PP_SMARTCARD_GUID, 0, NTE_BAD_TYPE}};  // no token behind a verify context
    for (const auto &e : errors) {
        // The length is set again for each row because a call may change it. 100 bytes is ample
        // for these values, so a refusal comes from the type or the flags and not from a short
        // buffer.
        DWORD length = 100;
        BYTE buffer[100];
        EXPECT_FALSE(getParam(prov, e.param, buffer, &length, e.flags)) << e.param;
        EXPECT_EQ(GetLastError(), e.error) << e.param;
    }
    EXPECT_NE(traceText().find("NTE_BAD_TYPE: unsupported prov type: PP_USER_CERTSTORE"), std::string::npos);
    EXPECT_NE(traceText().find("NTE_BAD_FLAGS: unsupported flags 0x00000010 for type PP_KEYSET_SEC_DESCR"),
              std::string::npos);
    EXPECT_FALSE(getParam(prov, PP_VERSION, nullptr, nullptr, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // One byte less than a DWORD needs: the call must fail with ERROR_MORE_DATA and raise the
    // length from 3 to the required 4.
    DWORD length = 3;
    BYTE small[3];
    EXPECT_FALSE(getParam(prov, PP_VERSION, small, &length, 0));
    EXPECT_EQ(GetLastError(), ERROR_MORE_DATA);
    EXPECT_EQ(length, 4u);
    EXPECT_FALSE(getParam(prov + 8, PP_VERSION, nullptr, &length, 0));
    EXPECT_EQ(GetLastError(), NTE_BAD_UID);
}

TEST_F(ProvParamTest, AlgorithmEnumerationsKeepTheirOwnPositions) {
    const HCRYPTPROV prov = open(nullptr, CRYPT_VERIFYCONTEXT);
    DWORD length = sizeof(PROV_ENUMALGS);
    PROV_ENUMALGS alg{};
    // Flags 0 asks neither for the first nor for the next entry. On a context where no enumeration
    // has begun, that counts as having no more items.
    EXPECT_FALSE(getParam(prov, PP_ENUMALGS, reinterpret_cast<BYTE *>(&alg), &length, 0));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
    // A length query does not advance.
    length = 0;
    ASSERT_TRUE(getParam(prov, PP_ENUMALGS, nullptr, &length, CRYPT_FIRST));
    // PROV_ENUMALGS is three DWORDs and a 20-byte name: 12 + 20 = 32.
    EXPECT_EQ(length, 32u);
    std::vector<PROV_ENUMALGS> all;
    // CRYPT_FIRST is used once, then CRYPT_NEXT until a call fails. The break leads straight to
    // the GetLastError() check after the loop, so no other API call should come between them.
    for (DWORD flags = CRYPT_FIRST;; flags = CRYPT_NEXT) {
        length = sizeof alg;
        if (!getParam(prov, PP_ENUMALGS, reinterpret_cast<BYTE *>(&alg), &length, flags)) break;
        all.push_back(alg);
        if (all.size() == 3) {
            // The other enumeration starts on its own.
            PROV_ENUMALGS_EX ex{};
            DWORD exLength = sizeof ex;
            ASSERT_TRUE(getParam(prov, PP_ENUMALGS_EX, reinterpret_cast<BYTE *>(&ex), &exLength, CRYPT_FIRST));
            // Six DWORDs with a 20-byte and a 40-byte name: five for the identifier, lengths and
            // protocols, one for the short name's length, then one more for the long name's
            // length, 20 + 4 + 20 + 4 + 40 = 88.
            EXPECT_EQ(exLength, 88u);
            EXPECT_EQ(ex.aiAlgid, 0x6602u);
            EXPECT_STREQ(ex.szLongName, "RSA Data Security's RC2");
            // The name lengths count the terminating zero: 23 characters and 1 here, 11 and 1 for
            // "SSL3 SHAMD5" below.
            EXPECT_EQ(ex.dwLongNameLen, 24u);
        }
    }
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
    ASSERT_EQ(all.size(), 19u);  // without a token: both RSA entries
    EXPECT_EQ(all[0].aiAlgid, 0x6602u);
    EXPECT_EQ(all[2].aiAlgid, 0x6601u);
    EXPECT_EQ(all[16].aiAlgid, 0x8008u);
    // The combined hash is a SHA-1 and an MD5 value side by side: 160 + 128 = 288 bits.
    EXPECT_EQ(all[16].dwBitLen, 288u);
    EXPECT_STREQ(all[16].szName, "SSL3 SHAMD5");
    EXPECT_EQ(all[16].dwNameLen, 12u);
    EXPECT_EQ(all[17].aiAlgid, CALG_RSA_SIGN);
    EXPECT_EQ(all[18].aiAlgid, CALG_RSA_KEYX);
    EXPECT_EQ(all[18].dwBitLen, 1024u);
    PROV_ENUMALGS_EX ex{};
    length = sizeof ex;
    // The extended enumeration was read once, in the middle of the loop above. CRYPT_NEXT must
    // give its second entry even though the plain enumeration has since run to its end.
    ASSERT_TRUE(getParam(prov, PP_ENUMALGS_EX, reinterpret_cast<BYTE *>(&ex), &length, CRYPT_NEXT));
    EXPECT_EQ(ex.aiAlgid, 0x6801u);  // second entry of its own enumeration
    EXPECT_NE(traceText().find("CALG_RC4: 0x00006801: RC4 (RSA Data Security's RC4), 40-128 bits"),
              std::string::npos);
}

TEST_F(ProvParamTest, TokenRsaLimitsInTheEnumeration) {
    const std::string name = firstContainer("csp");
    const csp::RsaMechanismInfo info = tokenFacts("csp").rsa;
    const HCRYPTPROV prov = open(name.c_str(), 0);
    std::vector<PROV_ENUMALGS_EX> rsa;
    PROV_ENUMALGS_EX ex{};
    for (DWORD flags = CRYPT_FIRST;; flags = CRYPT_NEXT) {
        DWORD length = sizeof ex;
        if (!getParam(prov, PP_ENUMALGS_EX, reinterpret_cast<BYTE *>(&ex), &length, flags)) break;
        // Keeps what is neither a hash nor a data cipher, which leaves the RSA entries. 0x6602
        // masked with 0xE000 is 0x6000, the data-encryption class, and is dropped; CALG_RSA_SIGN
        // gives 0x2000 and CALG_RSA_KEYX 0xA000, so both stay.
        if ((ex.aiAlgid & ALG_CLASS_MASK) != ALG_CLASS_HASH && (ex.aiAlgid & 0xE000) != ALG_CLASS_DATA_ENCRYPT)
            rsa.push_back(ex);
    }
    ASSERT_EQ(rsa.size(), static_cast<std::size_t>((info.sign ? 1 : 0) + (info.decrypt ? 1 : 0)));
    for (const auto &r : rsa) {
        EXPECT_EQ(r.dwMinLen, info.minKeyBits);
        EXPECT_EQ(r.dwMaxLen, info.maxKeyBits);
        EXPECT_EQ(r.dwProtocols, 0x30u);
        // The default is 1024 bits moved into the token's range. Limits of 512 to 4096 give 1024,
        // a minimum of 2048 gives 2048, and a maximum of 768 gives 768.
        const DWORD expected = info.minKeyBits > 1024 ? info.minKeyBits : std::min<DWORD>(1024, info.maxKeyBits);
        EXPECT_EQ(r.dwDefaultLen, expected);
    }
}

TEST_F(ProvParamTest, ContainersReaderAndCardGuid) {
    const std::vector<std::string> expected = containers("csp");
    ASSERT_FALSE(expected.empty());
    const TokenFacts facts = tokenFacts("csp");
    const HCRYPTPROV prov = open(expected.front().c_str(), 0);
    EXPECT_EQ(getString(prov, PP_CONTAINER), expected.front());
    EXPECT_EQ(getString(prov, PP_UNIQUE_CONTAINER), expected.front());
    // The second round starts after the first has run out, so CRYPT_FIRST must rewind the
    // enumeration and give the same names in the same order.
    for (int round = 0; round < 2; ++round) {
        DWORD length = 0;
        ASSERT_TRUE(getParam(prov, PP_ENUMCONTAINERS, nullptr, &length, CRYPT_FIRST));
        EXPECT_EQ(length, 260u);
        std::vector<std::string> names;
        for (DWORD flags = CRYPT_FIRST;; flags = CRYPT_NEXT) {
            char buffer[260];
            length = sizeof buffer;
            if (!getParam(prov, PP_ENUMCONTAINERS, reinterpret_cast<BYTE *>(buffer), &length, flags)) break;
            names.emplace_back(buffer);
        }
        EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
        EXPECT_EQ(names, expected);
    }

    EXPECT_EQ(getString(prov, PP_SMARTCARD_READER), facts.reader);
    const CK_TOKEN_INFO &token = facts.token;

    // Data1-3 from SHA-1 of the maker (openssl), Data4 the serial number's last 8 bytes.
    const std::string maker = csp::trimmedFixedField(token.manufacturerID, sizeof token.manufacturerID);
    const std::string serial = csp::trimmedFixedField(token.serialNumber, sizeof token.serialNumber);
    // The maker is handed over as $1, so the shell does not interpret its characters, and printf
    // adds no newline that would change the digest. With -r, openssl prints the digest first on
    // the line, which the substr below depends on.
    const std::string digest = orvalis::test::runChecked(
        {"sh", "-c", "printf '%s' \"$1\" | openssl dgst -sha1 -r", "sh", maker});
    std::vector<BYTE> guid;
    ASSERT_TRUE(get(prov, PP_SMARTCARD_GUID, 0, guid)) << std::hex << GetLastError() << " serial " << serial;
    ASSERT_EQ(guid.size(), 16u);
    auto hexOf = [](const BYTE *b, std::size_t n) {
        std::string s;
        char t[3];
        for (std::size_t i = 0; i < n; ++i) std::snprintf(t, sizeof t, "%02x", b[i]), s += t;
        return s;
    };
    // A GUID keeps Data1 as a little-endian DWORD and Data2 and Data3 as little-endian words.
    // Digest text starting 0a1b2c3d is stored as 3d 2c 1b 0a, so the bytes are turned round before
    // they are compared.
    const BYTE data1[4] = {guid[3], guid[2], guid[1], guid[0]};
    const BYTE data23[4] = {guid[5], guid[4], guid[7], guid[6]};
    EXPECT_EQ(hexOf(data1, 4) + hexOf(data23, 4), digest.substr(0, 16));
    std::string serialHex = serial;
    for (char &c : serialHex) c = static_cast<char>(std::tolower(c));
    while (serialHex.size() < 16) serialHex = "0" + serialHex;
    // Eight bytes are 16 hex digits. A shorter serial number was padded on the left, so "1234" is
    // compared as 0000000000001234; of a longer one only the end counts.
    EXPECT_EQ(hexOf(guid.data() + 8, 8), serialHex.substr(serialHex.size() - 16));
}

// A verify context without a reader enumerates the containers of every token
// that holds any, in slot order: a first token without containers does not
// end the enumeration.
TEST_F(ProvParamTest, VerifyContextEnumeratesEveryTokenWithContainers) {
    // Read before the provider loads the module (see tokenFacts).
    std::vector<std::string> expected;
    std::vector<std::string> holding;  // readers whose token holds containers
    {
        // The inner block ends this device's life before the provider context is opened further
        // down.
        csp::PKCS11Device device;
        ASSERT_EQ(device.loadLibrary(csptest::wide(csptest::kSoftHsm)), csp::kP11Ok);
        ASSERT_EQ(device.initSlots(), csp::kP11Ok);
        for (std::uint32_t i = 0; i < device.getSlotCount(); ++i) {
            CK_TOKEN_INFO info{};
            if (device.getTokenInfo(i, &info, false) != csp::kP11Ok || device.ensureSession(i, true) == 0) continue;
            csp::CspContainerInfoList list;
            if (device.readCspContainerList(i, list) != csp::kP11Ok) continue;
            bool any = false;
            for (const auto &c : list) {
                const char *name = c->getName();
                if (name == nullptr || *name == 0) continue;
                any = true;
                // A name found on several tokens is expected once, at its first place: A, B on one
                // token and B, C on the next give A, B, C. The flag is set before this test, so a
                // token whose names are all repeats still counts as holding containers.
                if (std::find(expected.begin(), expected.end(), name) == expected.end()) expected.emplace_back(name);
            }
            std::string reader;
            device.getSlotDescription(i, reader);
            if (any) holding.push_back(reader);
        }
    }
    // Among the tokens: empty ones ("blank", "spare") and several with containers.
    ASSERT_GE(holding.size(), 2u);
    const HCRYPTPROV prov = open(nullptr, CRYPT_VERIFYCONTEXT);
    for (int round = 0; round < 2; ++round) {
        std::vector<std::string> names;
        for (DWORD flags = CRYPT_FIRST;; flags = CRYPT_NEXT) {
            char buffer[260];
            DWORD length = sizeof buffer;
            if (!getParam(prov, PP_ENUMCONTAINERS, reinterpret_cast<BYTE *>(buffer), &length, flags)) break;
            names.emplace_back(buffer);
        }
        EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
        EXPECT_EQ(names, expected);
    }
    // The token of the first name stands for the context.
    EXPECT_EQ(getString(prov, PP_SMARTCARD_READER), holding.front());
}

TEST_F(ProvParamTest, SetParameters) {
    const std::string name = firstContainer("csp");
    const HCRYPTPROV prov = open(name.c_str(), 0);
    const char16_t prompt[] = u"Podaj PIN";
    // The call takes no length, so the prompt is passed as zero-terminated UTF-16. The parameter
    // is accepted and traced but, as the trace says, ignored.
    EXPECT_TRUE(setParam(prov, PP_UI_PROMPT, reinterpret_cast<const BYTE *>(prompt), 0));
    EXPECT_NE(traceText().find("PP_UI_PROMPT, ignoring: 'Podaj PIN'"), std::string::npos);
    BYTE descriptor[40] = {1};
    EXPECT_TRUE(setParam(prov, PP_KEYSET_SEC_DESCR, descriptor, 0));
    // The parameter data is the address of a store handle. This passes a valid address holding a
    // null handle, not a null data pointer.
    const void *noStore = nullptr;
    EXPECT_TRUE(setParam(prov, PP_ROOT_CERTSTORE, reinterpret_cast<const BYTE *>(&noStore), 0));
    const char pin[] = "1234";
    EXPECT_TRUE(setParam(prov, PP_SIGNATURE_PIN, reinterpret_cast<const BYTE *>(pin), 0));
    EXPECT_TRUE(setParam(prov, PP_KEYEXCHANGE_PIN, reinterpret_cast<const BYTE *>(pin), 0));
    EXPECT_NE(traceText().find("OK PP_SIGNATURE_PIN set for container " + name), std::string::npos);
    // The trace names the container whose PIN was set, but the PIN itself must not appear anywhere
    // in it.
    EXPECT_EQ(traceText().find(pin), std::string::npos);
    for (DWORD param : {1u, 38u, 99u}) {
        EXPECT_FALSE(setParam(prov, param, nullptr, 0));
        EXPECT_EQ(GetLastError(), NTE_BAD_TYPE);
    }
    EXPECT_NE(traceText().find("NTE_BAD_TYPE: PP_CLIENT_HWND: unsupported parameter"), std::string::npos);
    // A verify context without a token has no slot for a PIN.
    const HCRYPTPROV verify = open(nullptr, CRYPT_VERIFYCONTEXT);
    EXPECT_FALSE(setParam(verify, PP_SIGNATURE_PIN, reinterpret_cast<const BYTE *>(pin), 0));
    EXPECT_EQ(GetLastError(), NTE_FAIL);
    EXPECT_NE(traceText().find("PP_SIGNATURE_PIN: Error setting pin for container, last error: 80090020"),
              std::string::npos);
    EXPECT_FALSE(setParam(0, PP_UI_PROMPT, nullptr, 0));
    EXPECT_EQ(GetLastError(), NTE_BAD_UID);
}

TEST_F(ProvParamTest, RandomBytes) {
    const HCRYPTPROV card = open(firstContainer("csp").c_str(), 0);
    const HCRYPTPROV verify = open(nullptr, CRYPT_VERIFYCONTEXT);
    for (HCRYPTPROV prov : {card, verify}) {
        for (DWORD length : {0u, 64u, 65u, 1u << 20}) {
            // One extra zero byte lies behind the requested length to reveal a write past the end.
            // It also keeps data() pointing at real storage when the length is 0.
            std::vector<BYTE> a(length + 1, 0), b(length + 1, 0);
            ASSERT_TRUE(genRandom(prov, length, a.data())) << length << " " << std::hex << GetLastError();
            ASSERT_TRUE(genRandom(prov, length, b.data()));
            EXPECT_EQ(a[length], 0) << "wrote past the length";
            // Short outputs could repeat by chance, so randomness is judged from 64 bytes up. 64
            // random bytes hold about 57 different values on average, which leaves a wide margin
            // above 40. The guard byte is left out of the set.
            if (length >= 64) {
                EXPECT_NE(a, b);
                std::set<BYTE> seen(a.begin(), a.end() - 1);
                EXPECT_GT(seen.size(), 40u);
            }
        }
    }
    EXPECT_FALSE(genRandom(card, 8, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    BYTE byte;
    EXPECT_FALSE(genRandom(card + 1, 1, &byte));
    EXPECT_EQ(GetLastError(), NTE_BAD_UID);
}

TEST_F(ProvParamTest, ProviderNameThroughTheDispatcher) {
    HCRYPTPROV prov = 0;
    // This context comes from the system's CryptAcquireContextA and not from open(), so TearDown
    // does not know it and the test releases it through the same API.
    ASSERT_TRUE(CryptAcquireContextA(&prov, nullptr, kProvider, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT));
    char name[64];
    DWORD length = sizeof name;
    ASSERT_TRUE(CryptGetProvParam(prov, PP_NAME, reinterpret_cast<BYTE *>(name), &length, 0));
    EXPECT_STREQ(name, kProvider);
    BYTE random[100] = {};
    EXPECT_TRUE(CryptGenRandom(prov, sizeof random, random));
    EXPECT_TRUE(CryptReleaseContext(prov, 0));
}

}  // namespace
