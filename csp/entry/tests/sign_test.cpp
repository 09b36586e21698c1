// CPSignHash over the softhsm2 tokens: signatures of each hash kind checked
// by openssl against the signing key, the length rules and the refusals.

#include <gtest/gtest.h>

#include <sstream>

#include "csp/entry/tests/csp_sign_fixture.h"

namespace {

using namespace orvalis::platform;

// The 0x8008 hash is never fed data in these tests: its value is set whole, as the handshake
// digests are worked out elsewhere.
constexpr ALG_ID kSsl3ShaMd5 = 0x8008;
constexpr DWORD kNoHashOid = 1;
constexpr DWORD kDefaultContainerOptional = 0x80;
constexpr ALG_ID kRsaSign = 0x2400;
const std::string kData = "Orvalis: message to be signed\n";

// Picks out the containers the tests sign with. Tests take signContainer as given, but must cope
// with an empty exchangeOnly, since a token set in which each container has a signature key is
// allowed.
class SignTest : public csptest::CspSignTest {
protected:
    // The base set-up runs first because the search needs its provider functions and tokens. A
    // skip or failed ASSERT inside it only returns from the base method, so the state has to be
    // asked for here before going on.
    void SetUp() override {
        CspSignTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // gtest builds a new fixture object for each test, while this static runs the search once
        // per process; each object then copies the two names.
        static const Found found = find();
        signContainer = found.sign;
        exchangeOnly = found.exchangeOnly;
        ASSERT_FALSE(signContainer.empty()) << "no container signs with key S";
    }
    struct Found {
        std::string sign, exchangeOnly;
    };
    // The container whose signature key is S, and one without a signature key.
    Found find() {
        Found f;
        // Each container with a signature key makes a trial signature, and the key that verifies
        // it tells which container holds S. The container names themselves are not relied on.
        for (const std::string &name : containers("csp")) {
            const HCRYPTPROV prov = open(name, CRYPT_SILENT, csptest::kPin);
            HCRYPTKEY key = 0;
            // Any failure to get the key counts as "no signature key" here; the first such
            // container is kept.
            if (!getUserKey(prov, AT_SIGNATURE, &key)) {
                if (f.exchangeOnly.empty()) f.exchangeOnly = name;
            } else {
                // The handle only showed that the key exists. Signing names the key by
                // AT_SIGNATURE, so it can go before the signature is made.
                destroyKey(prov, key);
                const auto signature = sign(prov, hashOf(prov, CALG_SHA_256, kData), AT_SIGNATURE, 0);
                if (f.sign.empty() && verifyingKey(signature, kData, "sha256") == "S") f.sign = name;
            }
            // Closed in each round, so that no context of the search stays open into the tests.
            close(prov);
        }
        return f;
    }
    std::string signContainer, exchangeOnly;
};

// Signs once per row and lets openssl name the key that verifies the result. Two rows sign a bare
// value instead of a DigestInfo: with flag 1 the SHA-256 padding wraps just the 32 digest bytes,
// not the usual 19 + 32 = 51.
TEST_F(SignTest, EachHashKindVerifiesWithTheSigningKey) {
    const HCRYPTPROV prov = open(signContainer, CRYPT_SILENT, csptest::kPin);
    const std::string sha256 = digest("sha256", kData);
    // MD5 comes first, then SHA-1: 16 + 20 = 36 bytes. The order matters, as the joined value is
    // both set into the hash and compared with what was signed.
    const std::string shaMd5 = digest("md5", kData) + digest("sha1", kData);
    struct Case {
        const char *what;
        ALG_ID alg;
        DWORD keySpec, flags;
        std::string signedInput;  // the data, or the bare value for a raw check
        const char *digestName;   // empty: the bare value is what was signed
    } cases[] = {
        {"SHA-1", CALG_SHA1, AT_SIGNATURE, 0, kData, "sha1"},
        {"SHA-256", CALG_SHA_256, AT_SIGNATURE, 0, kData, "sha256"},
        {"SHA-512", CALG_SHA_512, AT_SIGNATURE, 0, kData, "sha512"},
        {"SHA-256 by CALG_RSA_SIGN", CALG_SHA_256, kRsaSign, 0, kData, "sha256"},
        {"CRYPT_NOHASHOID", CALG_SHA_256, AT_SIGNATURE, kNoHashOid, sha256, ""},
        {"SSL3_SHAMD5", kSsl3ShaMd5, AT_SIGNATURE, 0, shaMd5, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        HCRYPTHASH hash = 0;
        // This kind gets its 36 bytes through HP_HASHVAL; the empty string passed to hashOf adds
        // nothing to it. The other kinds hash kData in the provider.
        if (c.alg == kSsl3ShaMd5) {
            hash = hashOf(prov, c.alg, "");
            ASSERT_TRUE(setHashParam(prov, hash, HP_HASHVAL, reinterpret_cast<const BYTE *>(shaMd5.data()), 0))
                << std::hex << GetLastError();
        } else {
            hash = hashOf(prov, c.alg, kData);
        }
        DWORD error = 0;
        const auto signature = sign(prov, hash, c.keySpec, c.flags, &error);
        // 256 bytes is the length of a 2048-bit modulus. An ASSERT, because an empty result would
        // make the openssl check below pointless.
        ASSERT_EQ(signature.size(), 256u) << std::hex << error;
        EXPECT_EQ(verifyingKey(signature, c.signedInput, c.digestName), "S");
        // The hash is finished: it takes no more data.
        EXPECT_FALSE(hashData(prov, hash, reinterpret_cast<const BYTE *>("x"), 1, 0));
        destroyHash(prov, hash);
    }
    const std::string log = traceText();
    EXPECT_NE(log.find("signature OK, *pcbSigLen: 256"), std::string::npos);
    // The PIN never reaches a trace text.
    std::istringstream lines(log);
    // The search for the PIN begins at the "(): " mark, so the same digits in the head of a line
    // don't count as a leak. Lines without the mark are not checked.
    for (std::string line; std::getline(lines, line);) {
        const auto text = line.find("(): ");
        if (text != std::string::npos) EXPECT_EQ(line.find(csptest::kPin, text), std::string::npos) << line;
    }
}

// Follows one hash through the usual two-call pattern: ask for the length, fail with a short
// buffer, then sign. Neither of the first two calls may use the hash up.
TEST_F(SignTest, LengthQueryAndTooSmallBuffer) {
    const HCRYPTPROV prov = open(signContainer, CRYPT_SILENT, csptest::kPin);
    const HCRYPTHASH hash = hashOf(prov, CALG_SHA_256, kData);
    DWORD length = 0;
    // A null buffer asks only for the length, so the value passed in, 0, is not taken as a buffer
    // size.
    ASSERT_TRUE(signHash(prov, hash, AT_SIGNATURE, nullptr, 0, nullptr, &length)) << std::hex << GetLastError();
    EXPECT_EQ(length, 256u);
    // One byte less than the 256 needed, the nearest size that must be refused. The length is set
    // again because the query has just written 256 into it.
    std::vector<BYTE> small(255);
    length = 255;
    EXPECT_FALSE(signHash(prov, hash, AT_SIGNATURE, nullptr, 0, small.data(), &length));
    EXPECT_EQ(GetLastError(), ERROR_MORE_DATA);
    // The refused call still reports the needed size, so a caller can allocate and try again
    // without another query.
    EXPECT_EQ(length, 256u);
    // The same hash then signs with a buffer large enough.
    const auto signature = sign(prov, hash, AT_SIGNATURE, 0);
    EXPECT_EQ(verifyingKey(signature, kData, "sha256"), "S");
    EXPECT_NE(traceText().find("NTE_MORE_DATA: *pcbSigLen: 255 < keyBytes 256"), std::string::npos);
}

// Each row spoils one thing in an otherwise good call and names the error that must come back.
TEST_F(SignTest, Refusals) {
    const HCRYPTPROV prov = open(signContainer, CRYPT_SILENT, csptest::kPin);
    // A second context on the same container: its hash is a real, live handle, so the refusal can
    // only come from its belonging to another context.
    const HCRYPTPROV other = open(signContainer, CRYPT_SILENT, csptest::kPin);
    const HCRYPTPROV verify = open("", CRYPT_VERIFYCONTEXT);
    const HCRYPTPROV optional = open(signContainer, kDefaultContainerOptional | CRYPT_SILENT, csptest::kPin);
    const HCRYPTPROV exchange = exchangeOnly.empty() ? 0 : open(exchangeOnly, CRYPT_SILENT, csptest::kPin);
    const HCRYPTHASH hash = hashOf(prov, CALG_SHA_256, kData);
    const HCRYPTHASH otherHash = hashOf(other, CALG_SHA_256, kData);
    // Twice the 256 bytes a signature takes, so no row can fail for lack of room.
    DWORD length = 512;
    std::vector<BYTE> buffer(512);
    struct Case {
        const char *what;
        HCRYPTPROV prov;
        HCRYPTHASH hash;  // 0: a new SHA-256 hash of the context
        DWORD keySpec, flags;
        DWORD *length;
        DWORD code;
    } cases[] = {
        {"unknown context", 0x1234, hash, AT_SIGNATURE, 0, &length, NTE_BAD_UID},
        {"unknown hash", prov, 0x1234, AT_SIGNATURE, 0, &length, NTE_BAD_HASH},
        {"hash of another context", prov, otherHash, AT_SIGNATURE, 0, &length, NTE_BAD_HASH},
        {"flags 2", prov, hash, AT_SIGNATURE, 2, &length, NTE_BAD_FLAGS},
        {"verify context", verify, 0, AT_SIGNATURE, 0, &length, NTE_PERM},
        {"default container optional", optional, 0, AT_SIGNATURE, 0, &length, NTE_PERM},
        {"no length", prov, hash, AT_SIGNATURE, 0, nullptr, ERROR_INVALID_PARAMETER},
        {"key type 3", prov, hash, 3, 0, &length, NTE_BAD_ALGID},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The verify and optional contexts need a hash of their own. With the shared one they
        // would meet the foreign-hash refusal, NTE_BAD_HASH, and not show NTE_PERM.
        const HCRYPTHASH h = c.hash != 0 ? c.hash : hashOf(c.prov, CALG_SHA_256, kData);
        // Set again in each round, as a call may write to it and all rows but "no length" point to
        // this one variable.
        length = 512;
        EXPECT_FALSE(signHash(c.prov, h, c.keySpec, nullptr, c.flags, buffer.data(), c.length));
        EXPECT_EQ(GetLastError(), c.code) << std::hex << GetLastError();
    }
    // Runs only when the search found such a container; otherwise the handle is 0 and the check is
    // left out.
    if (exchange != 0) {
        SCOPED_TRACE("container without a signature key");
        length = 512;
        EXPECT_FALSE(signHash(exchange, hashOf(exchange, CALG_SHA_256, kData), AT_SIGNATURE, nullptr, 0,
                              buffer.data(), &length));
        EXPECT_EQ(GetLastError(), NTE_NO_KEY);
    }
    const std::string log = traceText();
    EXPECT_NE(log.find("NTE_BAD_ALGID: dwKeySpec"), std::string::npos);
    EXPECT_NE(log.find("is not a key type for signature"), std::string::npos);
    EXPECT_NE(log.find("NTE_PERM: Can't use CRYPT_VERIFYCONTEXT for signature generation !!!"), std::string::npos);
    // A refused call leaves a good context able to sign.
    EXPECT_EQ(verifyingKey(sign(prov, hashOf(prov, CALG_SHA_256, kData), AT_SIGNATURE, 0), kData, "sha256"), "S");
}

// Logins that fail, while no context holds the token logged in: a refused
// cached PIN (which also leaves the cache), a silent context without a PIN
// (unlogged: no private key), a context that would ask without a display.
TEST_F(SignTest, LoginRefusals) {
    // An empty pin means the context starts with none cached. The text is a piece of the trace,
    // which tells apart refusals that a caller sees only as a code.
    struct Case {
        const char *what;
        DWORD flags;
        const char *pin;
        DWORD code;
        const char *text;
    } cases[] = {
        {"cached PIN refused on a silent context", CRYPT_SILENT, "9999", SCARD_E_INVALID_CHV, "SCARD_E_INVALID_CHV"},
        {"silent without PIN", CRYPT_SILENT, "", NTE_NO_KEY, "NTE_NO_KEY: failed to find key handle"},
        {"no dialog without a display", 0, "", NTE_SILENT_CONTEXT,
         "NTE_SILENT_CONTEXT: can't ask for the PIN, no window for its dialog (no display for the dialogs)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const HCRYPTPROV prov = open(signContainer, c.flags, c.pin);
        DWORD error = 0;
        EXPECT_TRUE(sign(prov, hashOf(prov, CALG_SHA_256, kData), AT_SIGNATURE, 0, &error).empty());
        EXPECT_EQ(error, c.code) << std::hex << error;
        EXPECT_NE(traceText().find(c.text), std::string::npos);
        // Closed before the next row, since a context left open could keep a login that the
        // following row must not have.
        close(prov);
    }
    // Without a display neither the dialogs library nor Qt Widgets was loaded.
    std::ifstream maps("/proc/self/maps");
    // The maps file lists what is mapped into the whole process, not just by this test. A test
    // that shows a dialog earlier in the same process could leave these libraries mapped and fail
    // the two checks, so such tests don't belong in this program.
    const std::string mapped((std::istreambuf_iterator<char>(maps)), {});
    EXPECT_EQ(mapped.find("libquenzelcsp-dialogs"), std::string::npos);
    EXPECT_EQ(mapped.find("libQt5Widgets"), std::string::npos);
    // The right PIN signs again.
    const HCRYPTPROV prov = open(signContainer, CRYPT_SILENT, csptest::kPin);
    // Also shows that the wrong PIN tried above has not locked the token.
    EXPECT_EQ(verifyingKey(sign(prov, hashOf(prov, CALG_SHA_256, kData), AT_SIGNATURE, 0), kData, "sha256"), "S");
}

}  // namespace
