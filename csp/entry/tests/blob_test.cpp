// CPExportKey and CPImportKey of quenzelcsp-x64: the MS key blobs both ways
// with `openssl rsa`, SIMPLEBLOBs opened by `openssl pkeyutl -decrypt`,
// round trips export -> import through the dispatcher, and the two calls'
// rows as tables (by the provider's own entry points, whose handles are the
// key objects' addresses).

#include <dlfcn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "csp/entry/cspapp.h"
#include "csp/entry/cspcontext.h"
#include "csp/entry/cspkey.h"
#include "csp/entry/tests/csp_entry_fixture.h"
#include "testsupport/bn_oracle.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/hex.h"
#include "testsupport/keywrap_oracle.h"
#include "testsupport/rsa_oracle.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace {

using namespace orvalis::platform;
using csp::CSPkey;
using orvalis::test::readFileBytes;
using orvalis::test::writeFile;
using orvalis::test::Bn;
using orvalis::test::Bytes;
using orvalis::test::runChecked;
using orvalis::test::libcryptoWrap;
using orvalis::test::withOddParity;

constexpr DWORD kOaep = 0x40;
constexpr DWORD kBadPublicKey = 0x80090015;
// A blob type the provider names in its trace but refuses with NTE_BAD_TYPE in both directions.
constexpr BYTE kOpaqueKeyBlob = 9;

// Test bytes that depend only on length and seed, so a test can rebuild them for a comparison.
// Seed 0x31 gives 31 4E 6B and so on; the i >> 3 term adds one more from index 8, where the value
// is 0x1A.
Bytes pattern(std::size_t n, std::uint8_t seed) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + 29 * i + (i >> 3));
    return b;
}

// Overwrites four bytes in place, low byte first; the vector must already reach at + 4.
// CALG_AES_128, 0x660E, becomes 0E 66 00 00.
void putDword(Bytes &b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Inverse of putDword. The bytes are widened to unsigned before the shift, since a byte of 0x80 or
// more shifted by 24 would not fit a signed int.
std::uint32_t dwordAt(const Bytes &b, std::size_t at) {
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}

// The upper-case, blank-separated hexadecimal of the trace's dumps.
std::string traceHex(const Bytes &b) {
    std::string s;
    char t[4];
    for (std::size_t i = 0; i < b.size(); ++i) {
        // The blank goes in front of the second and later bytes, so none trails. Four chars hold
        // the longest piece: blank, two digits and the terminator.
        std::snprintf(t, sizeof t, i == 0 ? "%02X" : " %02X", b[i]);
        s += t;
    }
    return s;
}

// The 8 bytes that start each blob built here: type, version 2, two zero bytes, then the algorithm
// of the key inside as a little-endian DWORD at offset 4.
Bytes header(BYTE type, ALG_ID alg) {
    Bytes b(8, 0);
    b[0] = type;
    b[1] = 2;
    putDword(b, 4, alg);
    return b;
}

// The key's length goes at offset 8 and its bytes follow from 12, so a 16-byte AES key makes a
// blob of 28 bytes.
Bytes plainTextBlob(ALG_ID alg, const Bytes &value) {
    Bytes b = header(PLAINTEXTKEYBLOB, alg);
    b.resize(12);
    putDword(b, 8, static_cast<std::uint32_t>(value.size()));
    b.insert(b.end(), value.begin(), value.end());
    return b;
}

// Offset 8 names the algorithm of the key that encrypts, not of the key carried. The cipher text
// is stored low byte first, so openssl's big-endian output is reversed; 256 bytes of it make a
// 268-byte blob.
Bytes simpleBlob(ALG_ID alg, ALG_ID encAlg, const Bytes &bigEndianCipher) {
    Bytes b = header(SIMPLEBLOB, alg);
    b.resize(12);
    putDword(b, 8, encAlg);
    b.insert(b.end(), bigEndianCipher.rbegin(), bigEndianCipher.rend());
    return b;
}

// Same layout as the SIMPLEBLOB, but the wrapped bytes keep their order: a symmetric wrap is a
// byte string, not a number to be reversed.
Bytes wrapBlob(ALG_ID alg, ALG_ID wrapAlg, const Bytes &wrapped) {
    Bytes b = header(SYMMETRICWRAPKEYBLOB, alg);
    b.resize(12);
    putDword(b, 8, wrapAlg);
    b.insert(b.end(), wrapped.begin(), wrapped.end());
    return b;
}

// RSA keys made by openssl, as PEM and as its MS blobs.
struct Material {
    // Declared first because the constructor writes through file(). The directory lives as long as
    // the Material, and tests put their own blobs into it too.
    orvalis::test::TempDir dir;
    std::string file(const std::string &name) const { return dir.file(name).string(); }
    // The 2048-bit pair serves the ordinary cases. 1024 bits make OAEP run out of room, 1001 bits
    // are a size that private blob export and the card refuse, and 2047 bits leave a spare top bit
    // for cipher texts above the modulus.
    Bytes privateBlob, publicBlob, private1024, private1001, private2047;
    Material() {
        // Each size yields kN.pem and kN.blob, the second being the expected value that openssl
        // supplies for the provider's import and export.
        for (const char *bits : {"2048", "1024", "1001", "2047"}) {
            const std::string name = std::string("k") + bits;
            runChecked({"openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt", std::string("rsa_keygen_bits:") + bits,
                        "-out", file(name + ".pem")});
            runChecked(
                {"openssl", "rsa", "-in", file(name + ".pem"), "-outform", "MSBLOB", "-out", file(name + ".blob")});
        }
        // The public half is derived from the same PEM, so publicBlob and privateBlob describe one
        // key and can be compared with what the provider derives.
        runChecked(
            {"openssl", "rsa", "-in", file("k2048.pem"), "-pubout", "-outform", "MSBLOB", "-out", file("pub.blob")});
        privateBlob = readFileBytes(file("k2048.blob"));
        publicBlob = readFileBytes(file("pub.blob"));
        private1024 = readFileBytes(file("k1024.blob"));
        private1001 = readFileBytes(file("k1001.blob"));
        private2047 = readFileBytes(file("k2047.blob"));
    }
    // openssl pkeyutl with the 2048-bit key over `input`.
    Bytes pkeyutl(const std::string &op, const Bytes &input, const std::vector<std::string> &options = {}) const {
        // The names in and out are reused by each call, so a result has to be read back before the
        // next call overwrites it, as the return below does.
        writeFile(file("in"), input);
        std::vector<std::string> argv = {"openssl", "pkeyutl",  op,     "-inkey",   file("k2048.pem"),
                                         "-in",     file("in"), "-out", file("out")};
        // Each option gets a -pkeyopt of its own; without options openssl falls back to PKCS#1
        // v1.5 padding.
        for (const auto &o : options) argv.insert(argv.end(), {"-pkeyopt", o});
        runChecked(argv);
        return readFileBytes(file("out"));
    }
};

// The function-local static runs openssl once per process, on first use, and all tests here share
// the keys. Tests that need a damaged blob therefore change a copy.
Material &material() {
    static Material m;
    return m;
}

// A PKCS#1 v1.5 encryption by libcrypto under the 2048-bit key whose top
// byte is zero (one in 256 is): big-endian, 256 bytes.
Bytes cipherWithTopZero(const Material &m, const Bytes &plain) {
    // Starting from 0xFF makes the loop below run at least once and keeps an untouched buffer from
    // passing as a result.
    Bytes out(256, 0xFF);
    FILE *file = std::fopen(m.file("k2048.pem").c_str(), "r");
    if (file == nullptr) return {};
    EVP_PKEY *key = PEM_read_PrivateKey(file, nullptr, nullptr, nullptr);
    std::fclose(file);
    // The null tests are chained through ctx and ok, so a key that could not be read skips the
    // encryption and ends in the empty result.
    EVP_PKEY_CTX *ctx = key != nullptr ? EVP_PKEY_CTX_new(key, nullptr) : nullptr;
    bool ok = ctx != nullptr && EVP_PKEY_encrypt_init(ctx) == 1 &&
              EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) == 1;
    // PKCS#1 v1.5 padding is random, so encrypting the same plain text again gives another cipher
    // text. With a chance of about 1 in 256 per try, 100000 tries are far more than needed and
    // only keep the loop finite.
    for (int tries = 0; ok && out[0] != 0 && tries < 100000; ++tries) {
        // The call reads n as the room in the buffer and writes back the length used, so it is set
        // anew on each round.
        std::size_t n = out.size();
        ok = EVP_PKEY_encrypt(ctx, out.data(), &n, plain.data(), plain.size()) == 1 && n == out.size();
    }
    // Both free functions accept null, so the failed paths need no branches of their own.
    EVP_PKEY_CTX_free(ctx);
    EVP_PKEY_free(key);
    // An empty vector stands for failure; ImportRows catches it by asserting 256 bytes.
    return ok && out[0] == 0 ? out : Bytes();
}

// With no digest named, openssl takes SHA-1 for OAEP, which is what a key with untouched
// oaepParams is expected to use.
const std::vector<std::string> kOaepSha1 = {"rsa_padding_mode:oaep"};
// Has to agree with setHashes(3, 3) on the exchange key: both the label hash and the mask function
// change.
const std::vector<std::string> kOaepSha256 = {"rsa_padding_mode:oaep", "rsa_oaep_md:sha256", "rsa_mgf1_md:sha256"};

// Calls the provider's entry points directly on prov, a context without a container. That is why
// rows which leave out the wrapping key end in NTE_PERM here, while the card test gets the
// container's own key.
class BlobTest : public csptest::CspEntryTest {
protected:
    void SetUp() override {
        CspEntryTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns from that method only, so it has to
        // be asked for here before the entry points are looked up.
        if (IsSkipped() || HasFatalFailure()) return;
        importKey = entry<CPImportKeyFn>("CPImportKey");
        exportKey = entry<CPExportKeyFn>("CPExportKey");
        destroyKey = entry<CPDestroyKeyFn>("CPDestroyKey");
        ASSERT_TRUE(importKey && exportKey && destroyKey);
        (void)material();
        // Read before the provider loads the token library into the process.
        static const std::vector<std::string> names = containers("csp");
        // The list is read once, during the first SetUp of the process, and later tests copy it.
        // Reading it again would come after the provider has loaded the token library.
        cardContainers = names;
        ASSERT_TRUE(acquire(&prov, nullptr, CRYPT_VERIFYCONTEXT, nullptr)) << std::hex << GetLastError();
    }
    void TearDown() override {
        // prov is still 0 when SetUp stopped early.
        if (prov != 0) release(prov, 0);
        CspEntryTest::TearDown();
    }

    // Returns 0 after recording a non-fatal failure, so callers test the handle before they use
    // it. Keys are exportable by default because the tests read them back; on = 0 means the
    // fixture's context.
    HCRYPTKEY imp(const Bytes &blob, DWORD flags = CRYPT_EXPORTABLE, HCRYPTKEY pub = 0, HCRYPTPROV on = 0) {
        HCRYPTKEY key = 0;
        if (!importKey(on != 0 ? on : prov, blob.data(), static_cast<DWORD>(blob.size()), pub, flags, &key))
            ADD_FAILURE() << "CPImportKey " << std::hex << GetLastError();
        return key;
    }
    // A failing import: its last error; the handle stays 0.
    DWORD importError(const Bytes &blob, HCRYPTKEY pub = 0, DWORD flags = 0) {
        // A value no import would leave behind: the check for 0 below shows that a failing call
        // clears the caller's handle instead of leaving it untouched.
        HCRYPTKEY key = 0x55;
        // Cleared so that an error left by an earlier call cannot be mistaken for this one's.
        SetLastError(0);
        const BOOL ok = importKey(prov, blob.data(), static_cast<DWORD>(blob.size()), pub, flags, &key);
        EXPECT_FALSE(ok);
        EXPECT_EQ(key, 0u);
        // An import that succeeds against expectation is undone, so it does not also upset the
        // later check that no keys are left.
        if (ok) destroyKey(prov, key);
        return GetLastError();
    }
    // A length query and the export into a buffer of that length.
    Bytes exp(HCRYPTKEY key, DWORD type, HCRYPTKEY with = 0, DWORD flags = 0) {
        // The first call passes no buffer and learns the length; the second fills a buffer of that
        // size.
        DWORD n = 0;
        if (!exportKey(prov, key, with, type, flags, nullptr, &n)) {
            ADD_FAILURE() << "CPExportKey length " << std::hex << GetLastError();
            return {};
        }
        Bytes out(n);
        if (!exportKey(prov, key, with, type, flags, out.data(), &n)) {
            ADD_FAILURE() << "CPExportKey " << std::hex << GetLastError();
            return {};
        }
        // The length query has to be exact and not merely an upper bound, or this comparison
        // fails.
        EXPECT_EQ(n, out.size());
        out.resize(n);
        return out;
    }
    DWORD exportError(HCRYPTKEY key, DWORD type, HCRYPTKEY with = 0, DWORD flags = 0) {
        // 4096 bytes exceed the largest blob made here, 1176, so a refusal is never hidden behind
        // ERROR_MORE_DATA.
        Bytes out(4096);
        DWORD n = static_cast<DWORD>(out.size());
        SetLastError(0);
        EXPECT_FALSE(exportKey(prov, key, with, type, flags, out.data(), &n));
        return GetLastError();
    }
    Bytes keyValue(HCRYPTKEY key) {
        const Bytes blob = exp(key, PLAINTEXTKEYBLOB);
        return blob.size() < 12 ? Bytes() : Bytes(blob.begin() + 12, blob.end());
    }
    // Lets a test inspect or change the key behind a handle. It is used on handles from the entry
    // points only, not on those the dispatcher returns.
    static CSPkey &object(HCRYPTKEY h) { return *reinterpret_cast<CSPkey *>(h); }

    CPImportKeyFn importKey = nullptr;
    CPExportKeyFn exportKey = nullptr;
    CPDestroyKeyFn destroyKey = nullptr;
    HCRYPTPROV prov = 0;
    std::vector<std::string> cardContainers;  // of the token "csp"
};

// Through the dispatcher: openssl's PRIVATEKEYBLOB and PUBLICKEYBLOB come
// back byte for byte (the public blob of a software pair derived from its
// private key), and openssl reads ours.
TEST_F(BlobTest, MsBlobsBothWaysWithOpenssl) {
    const Material &m = material();
    // A second context, opened through the Crypt functions; the fixture's prov takes no part in
    // this test.
    HCRYPTPROV d = 0;
    ASSERT_TRUE(CryptAcquireContextA(&d, nullptr, csptest::kProvider, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT))
        << std::hex << GetLastError();
    auto exportVia = [](HCRYPTKEY key, DWORD type) {
        DWORD n = 0;
        EXPECT_TRUE(CryptExportKey(key, 0, type, 0, nullptr, &n)) << std::hex << GetLastError();
        Bytes out(n);
        EXPECT_TRUE(CryptExportKey(key, 0, type, 0, out.data(), &n)) << std::hex << GetLastError();
        out.resize(n);
        return out;
    };
    HCRYPTKEY pair = 0, pub = 0;
    ASSERT_TRUE(
        CryptImportKey(d, m.privateBlob.data(), static_cast<DWORD>(m.privateBlob.size()), 0, CRYPT_EXPORTABLE, &pair))
        << std::hex << GetLastError();
    const Bytes ourPrivate = exportVia(pair, PRIVATEKEYBLOB);
    // With k = 256 bytes: 20 bytes of header, then 9 halves of 128 bytes, 20 + 1152 = 1172.
    EXPECT_EQ(ourPrivate.size(), 1172u);
    EXPECT_EQ(ourPrivate, m.privateBlob);
    const Bytes ourPublic = exportVia(pair, PUBLICKEYBLOB);
    // 20 bytes of header and the 256-byte modulus.
    EXPECT_EQ(ourPublic.size(), 276u);
    EXPECT_EQ(ourPublic, m.publicBlob);
    // Imported without CRYPT_EXPORTABLE, and the export below still works: a public blob does not
    // depend on that flag.
    ASSERT_TRUE(CryptImportKey(d, m.publicBlob.data(), static_cast<DWORD>(m.publicBlob.size()), 0, 0, &pub))
        << std::hex << GetLastError();
    EXPECT_EQ(exportVia(pub, PUBLICKEYBLOB), m.publicBlob);

    // Neither call traces key bytes: a piece of the private exponent is not in the trace.
    const std::size_t exponentAt = 20 + 7 * 256 / 2;
    // Offset 20 + 896 = 916 lies after the header, the 256-byte modulus and five 128-byte values
    // (two primes, two exponents, the coefficient). The private exponent fills the last 256 bytes,
    // and its first eight are searched for.
    EXPECT_EQ(traceText().find(traceHex(Bytes(ourPrivate.begin() + exponentAt, ourPrivate.begin() + exponentAt + 8))),
              std::string::npos);
    // Shows that the trace did record the blob by its length; without this the absence just tested
    // could come from an empty trace.
    EXPECT_NE(traceText().find("key_data [len=1172]"), std::string::npos);

    writeFile(m.file("ours.blob"), ourPrivate);
    writeFile(m.file("ours.pub"), ourPublic);
    // The -check option makes openssl test that primes, exponents and coefficient fit together,
    // beyond merely parsing the blob.
    EXPECT_NE(runChecked({"openssl", "rsa", "-inform", "MSBLOB", "-in", m.file("ours.blob"), "-check", "-noout"})
                  .find("RSA key ok"),
              std::string::npos);
    // Taken from the PEM, which the provider never saw, and compared with the modulus openssl
    // reads from both exported blobs.
    const std::string modulus = runChecked({"openssl", "rsa", "-in", m.file("k2048.pem"), "-modulus", "-noout"});
    EXPECT_EQ(runChecked({"openssl", "rsa", "-inform", "MSBLOB", "-in", m.file("ours.blob"), "-modulus", "-noout"}),
              modulus);
    EXPECT_EQ(
        runChecked({"openssl", "rsa", "-pubin", "-inform", "MSBLOB", "-in", m.file("ours.pub"), "-modulus", "-noout"}),
        modulus);
    EXPECT_TRUE(CryptDestroyKey(pub));
    EXPECT_TRUE(CryptDestroyKey(pair));
    EXPECT_TRUE(CryptReleaseContext(d, 0));
}

// SIMPLEBLOBs under openssl's public key: the reversed part opened by
// `openssl pkeyutl -decrypt` with PKCS#1 v1.5, OAEP and OAEP with SHA-256.
TEST_F(BlobTest, SimpleBlobOpenedByOpenssl) {
    const Material &m = material();
    // A public key is enough to make a SIMPLEBLOB; the private half stays with openssl, which
    // opens the result.
    const HCRYPTKEY exchange = imp(m.publicBlob, 0);
    ASSERT_NE(exchange, 0u);
    const Bytes value = pattern(16, 0x31);
    const HCRYPTKEY session = imp(plainTextBlob(CALG_AES_128, value));
    ASSERT_NE(session, 0u);
    // The order of the cases matters: the SHA-256 case changes the hashes on the shared exchange
    // key and nothing sets them back, so the plain OAEP case has to come before it.
    struct Case {
        const char *name;
        DWORD flags;
        bool sha256;
        const std::vector<std::string> *options;
    } cases[] = {{"PKCS#1 v1.5", 0, false, nullptr},
                 {"OAEP", kOaep, false, &kOaepSha1},
                 {"OAEP SHA-256", kOaep, true, &kOaepSha256}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.sha256) {
            ASSERT_TRUE(object(exchange).oaepParams.setHashes(3, 3));
        }
        const Bytes blob = exp(session, SIMPLEBLOB, exchange, c.flags);
        // One modulus length of cipher text after the 12 header bytes, whatever the 16-byte key
        // inside.
        ASSERT_EQ(blob.size(), 256u + 12);
        EXPECT_EQ(blob[0], SIMPLEBLOB);
        EXPECT_EQ(blob[1], 2);
        EXPECT_EQ(dwordAt(blob, 4), CALG_AES_128);
        // The session key's algorithm stands at offset 4, the exchange key's at offset 8.
        EXPECT_EQ(dwordAt(blob, 8), CALG_RSA_KEYX);
        // The padding kind stays on the exchange key.
        EXPECT_EQ(object(exchange).hasPermission(3), c.flags ? 1u : 0u);
        // Walks backwards from the last byte and stops before the 12 header bytes, which drops the
        // header and restores big-endian order in one step.
        const Bytes cipher(blob.rbegin(), blob.rend() - 12);
        EXPECT_EQ(m.pkeyutl("-decrypt", cipher, c.options ? *c.options : std::vector<std::string>{}), value);
    }
}

// Export -> import: every session algorithm's PLAINTEXTKEYBLOB; SIMPLEBLOBs
// under a software pair and one made by openssl; PRIVATEKEYBLOBs under
// session keys; all through the dispatcher.
TEST_F(BlobTest, RoundTripsThroughTheDispatcher) {
    const Material &m = material();
    HCRYPTPROV d = 0;
    ASSERT_TRUE(CryptAcquireContextA(&d, nullptr, csptest::kProvider, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT))
        << std::hex << GetLastError();
    // Returns 0 after a recorded failure; the callers assert on the handle before they go on.
    auto importVia = [&](const Bytes &blob, HCRYPTKEY with, DWORD flags) {
        HCRYPTKEY key = 0;
        EXPECT_TRUE(CryptImportKey(d, blob.data(), static_cast<DWORD>(blob.size()), with, flags, &key))
            << std::hex << GetLastError();
        return key;
    };
    // Unlike the helper in the first test this one also takes a wrapping key and flags. The length
    // query gets the same arguments as the export, as both influence the size or the checks.
    auto exportVia = [](HCRYPTKEY key, HCRYPTKEY with, DWORD type, DWORD flags) {
        DWORD n = 0;
        EXPECT_TRUE(CryptExportKey(key, with, type, flags, nullptr, &n)) << std::hex << GetLastError();
        Bytes out(n);
        EXPECT_TRUE(CryptExportKey(key, with, type, flags, out.data(), &n)) << std::hex << GetLastError();
        out.resize(n);
        return out;
    };
    // Serves two roles below: it wraps the session keys, and it is itself the key sealed under
    // them, for which it must be exportable.
    const HCRYPTKEY pair = importVia(m.privateBlob, 0, CRYPT_EXPORTABLE);
    ASSERT_NE(pair, 0u);
    // RC4 appears with 5 and 128 bytes, to cover a key length that the algorithm does not fix.
    struct Session {
        ALG_ID alg;
        std::size_t length;
    } sessions[] = {{CALG_DES, 8},      {CALG_RC2, 16},     {CALG_3DES, 24}, {CALG_3DES_112, 16}, {CALG_AES_128, 16},
                    {CALG_AES_192, 24}, {CALG_AES_256, 32}, {0x6611, 16},    {CALG_RC4, 5},       {CALG_RC4, 128}};
    for (const Session &s : sessions) {
        SCOPED_TRACE(std::to_string(s.alg) + "/" + std::to_string(s.length));
        // The seed mixes algorithm and length, so the rows carry different values. The bytes are
        // not adjusted to odd parity, so a DES key has to come back exactly as given, parity bits
        // included.
        const Bytes plain = plainTextBlob(s.alg, pattern(s.length, static_cast<std::uint8_t>(s.alg + s.length)));
        const HCRYPTKEY key = importVia(plain, 0, CRYPT_EXPORTABLE);
        ASSERT_NE(key, 0u);
        EXPECT_EQ(exportVia(key, 0, PLAINTEXTKEYBLOB, 0), plain);
        for (DWORD flags : {DWORD{0}, kOaep}) {
            const Bytes simple = exportVia(key, pair, SIMPLEBLOB, flags);
            // The blob does not say which padding was used, so the import has to be given the same
            // OAEP flag as the export.
            const HCRYPTKEY back = importVia(simple, pair, flags | CRYPT_EXPORTABLE);
            ASSERT_NE(back, 0u);
            EXPECT_EQ(exportVia(back, 0, PLAINTEXTKEYBLOB, 0), plain) << flags;
            EXPECT_TRUE(CryptDestroyKey(back));
        }
        // The key pair under the session key, and back.
        if (s.alg != CALG_RC4 || s.length == 128) {
            const Bytes sealed = exportVia(pair, key, PRIVATEKEYBLOB, 0);
            // The private blob's 1172 bytes less the 8 header bytes, which are not encrypted.
            const std::size_t body = 1164;
            // The low byte of the ALG_ID separates the ciphers in this table: from 0x0E on 16-byte
            // blocks, below that 8-byte ones. RC4 is a stream cipher, hence 1 and no padding.
            const std::size_t block = s.alg == CALG_RC4 ? 1 : (s.alg & 0xFF) >= 0x0E ? 16 : 8;
            // Padding adds at least one byte and fills the last block. For AES 1164 / 16 is 72, so
            // 73 blocks or 1168 bytes; for 8-byte blocks 146 blocks, again 1168. Both make 1176
            // with the header, while RC4 stays at 1172.
            EXPECT_EQ(sealed.size(), 8 + (block == 1 ? body : block * (body / block + 1)));
            // The header stays readable, so an importer knows the type and algorithm before it
            // decrypts.
            EXPECT_TRUE(std::equal(sealed.begin(), sealed.begin() + 8, m.privateBlob.begin()));
            // The magic at offset 8 belongs to the encrypted body. If it showed in clear, the body
            // would not have been encrypted.
            EXPECT_NE(Bytes(sealed.begin() + 8, sealed.begin() + 12), Bytes({'R', 'S', 'A', '2'}));
            const HCRYPTKEY opened = importVia(sealed, key, CRYPT_EXPORTABLE);
            ASSERT_NE(opened, 0u);
            // Comparing with openssl's blob, not with our own earlier export, also proves the
            // decrypted body complete.
            EXPECT_EQ(exportVia(opened, 0, PRIVATEKEYBLOB, 0), m.privateBlob);
            EXPECT_TRUE(CryptDestroyKey(opened));
        }
        EXPECT_TRUE(CryptDestroyKey(key));
    }
    // A SIMPLEBLOB that openssl made opens under our copy of its key.
    const Bytes value = pattern(24, 0x77);
    // The null entry stands for PKCS#1 v1.5; the cast gives both list entries one pointer type.
    for (const auto *options : {static_cast<const std::vector<std::string> *>(nullptr), &kOaepSha1}) {
        const Bytes blob = simpleBlob(CALG_3DES, CALG_RSA_KEYX,
                                      m.pkeyutl("-encrypt", value, options ? *options : std::vector<std::string>{}));
        // The padding openssl used has to be announced through the flag.
        const HCRYPTKEY key = importVia(blob, pair, (options ? kOaep : 0) | CRYPT_EXPORTABLE);
        ASSERT_NE(key, 0u);
        EXPECT_EQ(exportVia(key, 0, PLAINTEXTKEYBLOB, 0), plainTextBlob(CALG_3DES, value));
        EXPECT_TRUE(CryptDestroyKey(key));
    }
    EXPECT_TRUE(CryptDestroyKey(pair));
    EXPECT_TRUE(CryptReleaseContext(d, 0));
}

// SIMPLEBLOBs through the dispatcher whose cipher text is not below n, under
// PKCS#1 v1.5 and OAEP: c + n of libcrypto's cipher text c (the residue that
// opens), n and k octets 0xFF are bad data, as libcrypto refuses them. A
// 2047-bit modulus leaves room for c + n in k octets whatever c is.
TEST_F(BlobTest, SimpleBlobNotBelowTheModulusIsRefused) {
    const Material &m = material();
    HCRYPTPROV d = 0;
    ASSERT_TRUE(CryptAcquireContextA(&d, nullptr, csptest::kProvider, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT))
        << std::hex << GetLastError();
    HCRYPTKEY pair = 0;
    // Not exportable, which is enough here: the pair only has to open blobs.
    ASSERT_TRUE(CryptImportKey(d, m.private2047.data(), static_cast<DWORD>(m.private2047.size()), 0, 0, &pair))
        << std::hex << GetLastError();
    // The same key inside libcrypto, so that each refusal can be compared with an independent
    // decryption.
    const orvalis::test::RsaPeer peer = orvalis::test::RsaPeer::fromPem(m.file("k2047.pem"));
    const Bn n(peer.parts().n);
    // Only the OAEP row needs this one; the PKCS#1 row uses a default-made padding.
    orvalis::test::RsaPadding oaepSha1;
    oaepSha1.kind = orvalis::test::RsaPadding::oaep;
    oaepSha1.md = oaepSha1.mgf1Md = "SHA1";
    const struct {
        const char *name;
        orvalis::test::RsaPadding padding;
        DWORD flags;
    } schemes[] = {{"PKCS#1 v1.5", {}, 0}, {"OAEP", oaepSha1, kOaep}};
    for (const auto &scheme : schemes) {
        SCOPED_TRACE(scheme.name);
        const Bytes c = peer.encrypt(pattern(24, 0x31), scheme.padding);
        ASSERT_EQ(c.size(), 256u);
        HCRYPTKEY opened = 0;
        const Bytes good = simpleBlob(CALG_3DES, CALG_RSA_KEYX, c);
        // The unchanged cipher text must open first. Otherwise the refusals below could have a
        // cause that has nothing to do with the size of the number.
        ASSERT_TRUE(CryptImportKey(d, good.data(), static_cast<DWORD>(good.size()), pair, scheme.flags, &opened))
            << std::hex << GetLastError();
        EXPECT_TRUE(CryptDestroyKey(opened));
        const struct {
            const char *name;
            // Modulo n the first row equals c, so a reader that silently reduced its input would
            // open it. Both c and n are below 2 to the 2047th, so their sum still fits the 256
            // bytes.
            Bytes cipherText;
        } rows[] = {{"c + n", (Bn(c) + n).bytes(256)}, {"n", n.bytes(256)}, {"all 0xFF", Bytes(256, 0xFF)}};
        for (const auto &row : rows) {
            // Confirms that libcrypto refuses the row as well before the provider is held to it.
            EXPECT_FALSE(peer.decrypt(row.cipherText, scheme.padding).has_value()) << row.name;
            const Bytes blob = simpleBlob(CALG_3DES, CALG_RSA_KEYX, row.cipherText);
            HCRYPTKEY key = 0;
            SetLastError(0);
            EXPECT_FALSE(CryptImportKey(d, blob.data(), static_cast<DWORD>(blob.size()), pair, scheme.flags, &key))
                << row.name;
            // The error has to be the one for damaged data, the same under both paddings.
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(NTE_BAD_DATA)) << row.name;
            EXPECT_EQ(key, 0u) << row.name;
        }
    }
    EXPECT_TRUE(CryptDestroyKey(pair));
    EXPECT_TRUE(CryptReleaseContext(d, 0));
}

// The export rows: sizes, short buffers, flags, types, exportability and
// the keys each blob type takes.
TEST_F(BlobTest, ExportRows) {
    const Material &m = material();
    // fixedPair is the same key as pair without CRYPT_EXPORTABLE, so rows that differ only in
    // these two show the effect of the flag.
    const HCRYPTKEY pair = imp(m.privateBlob), fixedPair = imp(m.privateBlob, 0), pub = imp(m.publicBlob, 0);
    const HCRYPTKEY small = imp(m.private1024), odd = imp(m.private1001);
    const HCRYPTKEY aes = imp(plainTextBlob(CALG_AES_128, pattern(16, 1)));
    const HCRYPTKEY fixedAes = imp(plainTextBlob(CALG_AES_128, pattern(16, 2)), 0);
    // A 256-byte RC4 key cannot go under a 2048-bit RSA key with PKCS#1 v1.5, which needs 11 bytes
    // of its own: 256 - 11 = 245 at most.
    const HCRYPTKEY rc4 = imp(plainTextBlob(CALG_RC4, pattern(256, 3)));
    HCRYPTKEY sign = 0;
    {
        // The same RSA key again, with the algorithm at offset 4 rewritten, so it differs from
        // pair in its purpose only.
        Bytes blob = m.privateBlob;
        putDword(blob, 4, CALG_RSA_SIGN);
        sign = imp(blob);
    }
    ASSERT_TRUE(pair && fixedPair && pub && small && odd && aes && fixedAes && rc4 && sign);
    // Eight bytes past a live object: close to a real handle, but expected to be recognised as no
    // key.
    const HCRYPTKEY dead = pair + 8;

    // Each row goes through three calls: a length query, a buffer one byte short and a buffer four
    // bytes too long. A 1024-bit exchange key gives 128 + 12 = 140 bytes, a 16-byte AES key 16 +
    // 12 = 28.
    struct Size {
        const char *name;
        HCRYPTKEY key, with;
        DWORD type, flags, size;
    } sizes[] = {
        {"SIMPLEBLOB k + 12", aes, pub, SIMPLEBLOB, 0, 268},
        {"SIMPLEBLOB OAEP under 1024 bits", aes, small, SIMPLEBLOB, kOaep, 140},
        {"PUBLICKEYBLOB k + 20", pair, 0, PUBLICKEYBLOB, 0, 276},
        {"PUBLICKEYBLOB of a key not exportable", fixedPair, 0, PUBLICKEYBLOB, 0, 276},
        {"PUBLICKEYBLOB with a dead export key", pub, dead, PUBLICKEYBLOB, 0, 276},
        {"PRIVATEKEYBLOB 9k/2 + 20", pair, 0, PRIVATEKEYBLOB, 0, 1172},
        {"PRIVATEKEYBLOB padded under AES", pair, aes, PRIVATEKEYBLOB, 0, 1176},
        {"PRIVATEKEYBLOB under RC4", pair, rc4, PRIVATEKEYBLOB, 0, 1172},
        {"PLAINTEXTKEYBLOB n + 12", aes, 0, PLAINTEXTKEYBLOB, 0, 28},
        {"PLAINTEXTKEYBLOB with CRYPT_OAEP", aes, pub, PLAINTEXTKEYBLOB, kOaep, 28},
    };
    for (const Size &s : sizes) {
        SCOPED_TRACE(s.name);
        // A junk value, to show that the length is written by the query and not read by it.
        DWORD n = 12345;
        ASSERT_TRUE(exportKey(prov, s.key, s.with, s.type, s.flags, nullptr, &n)) << std::hex << GetLastError();
        EXPECT_EQ(n, s.size);
        Bytes out(s.size + 4, 0xEE);
        // One byte short must report the needed size and leave the buffer alone, which the 0xEE
        // filling makes visible.
        n = s.size - 1;
        EXPECT_FALSE(exportKey(prov, s.key, s.with, s.type, s.flags, out.data(), &n));
        EXPECT_EQ(GetLastError(), ERROR_MORE_DATA);
        EXPECT_EQ(n, s.size);
        EXPECT_EQ(out[0], 0xEE);
        // With room to spare the returned length must be the blob's, not the buffer's.
        n = static_cast<DWORD>(out.size());
        ASSERT_TRUE(exportKey(prov, s.key, s.with, s.type, s.flags, out.data(), &n)) << std::hex << GetLastError();
        EXPECT_EQ(n, s.size);
        EXPECT_EQ(out[0], s.type);
        EXPECT_EQ(dwordAt(out, 4), object(s.key).getAlgId());
    }

    // The first two rows fix an order of checks: type 9 with flags 0x41 reports the flags, and
    // with flags 0 the type. Errors differ by handle too: an unfit exported key gives NTE_BAD_KEY
    // or NTE_BAD_KEY_STATE, an unfit wrapping key kBadPublicKey.
    struct Refusal {
        const char *name;
        HCRYPTKEY key, with;
        DWORD type, flags, error;
    } refusals[] = {
        {"a flag besides CRYPT_OAEP", aes, 0, kOpaqueKeyBlob, 0x41, NTE_BAD_FLAGS},
        {"OPAQUEKEYBLOB", aes, 0, kOpaqueKeyBlob, 0, NTE_BAD_TYPE},
        {"a dead key", dead, 0, PLAINTEXTKEYBLOB, 0, NTE_BAD_KEY},
        {"a session key not exportable", fixedAes, 0, PLAINTEXTKEYBLOB, 0, NTE_BAD_KEY_STATE},
        {"SIMPLEBLOB of a key not exportable", fixedAes, pub, SIMPLEBLOB, 0, NTE_BAD_KEY_STATE},
        {"PRIVATEKEYBLOB of a pair not exportable", fixedPair, 0, PRIVATEKEYBLOB, 0, NTE_BAD_KEY_STATE},
        {"PRIVATEKEYBLOB without a private key", pub, 0, PRIVATEKEYBLOB, 0, NTE_BAD_KEY_STATE},
        {"PRIVATEKEYBLOB of 1001 bits", odd, 0, PRIVATEKEYBLOB, 0, NTE_BAD_KEY},
        {"PRIVATEKEYBLOB of a session key", aes, 0, PRIVATEKEYBLOB, 0, NTE_BAD_KEY},
        {"PRIVATEKEYBLOB under an RSA key", pair, pub, PRIVATEKEYBLOB, 0, kBadPublicKey},
        {"PRIVATEKEYBLOB under a dead key", pair, dead, PRIVATEKEYBLOB, 0, kBadPublicKey},
        {"PUBLICKEYBLOB with a live export key", pair, aes, PUBLICKEYBLOB, 0, kBadPublicKey},
        {"PUBLICKEYBLOB of a session key", aes, 0, PUBLICKEYBLOB, 0, NTE_BAD_KEY},
        {"PLAINTEXTKEYBLOB of a key pair", pair, 0, PLAINTEXTKEYBLOB, 0, NTE_BAD_KEY},
        {"SIMPLEBLOB under a dead key", aes, dead, SIMPLEBLOB, 0, kBadPublicKey},
        {"SIMPLEBLOB under a signature key", aes, sign, SIMPLEBLOB, 0, kBadPublicKey},
        {"SIMPLEBLOB under a session key", aes, rc4, SIMPLEBLOB, 0, kBadPublicKey},
        {"SIMPLEBLOB of a key pair", pair, pub, SIMPLEBLOB, 0, NTE_BAD_KEY},
        {"SIMPLEBLOB of 256 bytes, 245 at most", rc4, pub, SIMPLEBLOB, 0, kBadPublicKey},
        {"SIMPLEBLOB without a container", aes, 0, SIMPLEBLOB, 0, NTE_PERM},
        {"SYMMETRICWRAPKEYBLOB without a wrapping key", aes, 0, SYMMETRICWRAPKEYBLOB, 0, kBadPublicKey},
        {"SYMMETRICWRAPKEYBLOB under a key pair", aes, pair, SYMMETRICWRAPKEYBLOB, 0, kBadPublicKey},
        {"SYMMETRICWRAPKEYBLOB of a key pair", pair, aes, SYMMETRICWRAPKEYBLOB, 0, NTE_BAD_KEY},
    };
    for (const Refusal &r : refusals) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(exportError(r.key, r.type, r.with, r.flags), r.error);
    }
    EXPECT_NE(traceText().find("unsupported blob type: OPAQUEKEYBLOB (9)"), std::string::npos);

    // OAEP under 1024 bits: SHA-1 leaves 86 bytes, SHA-512 none.
    ASSERT_TRUE(object(small).oaepParams.setHashes(5, 5));
    // OAEP leaves k - 2h - 2 bytes: 128 - 40 - 2 = 86 with SHA-1, but 128 - 128 - 2 is negative
    // with SHA-512. The hashes are changed after the size table, which needs the defaults on this
    // key.
    EXPECT_EQ(exportError(aes, SIMPLEBLOB, small, kOaep), ERROR_INVALID_PARAMETER);
    // A public key with CRYPT_EXPORT but no private key.
    object(pub).setExportable(true);
    // In the table the same key gave NTE_BAD_KEY_STATE because it was not exportable. With that
    // obstacle removed, the missing private key shows with an error of its own.
    EXPECT_EQ(exportError(pub, PRIVATEKEYBLOB), NTE_PERM);

    // The calls' own arguments.
    DWORD n = 0;
    // The length pointer is required even for a mere query.
    EXPECT_FALSE(exportKey(prov, aes, 0, PLAINTEXTKEYBLOB, 0, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // An address that is no context is reported as NTE_BAD_UID, although the key handle is a live
    // one.
    EXPECT_FALSE(exportKey(prov + 8, aes, 0, PLAINTEXTKEYBLOB, 0, nullptr, &n));
    EXPECT_EQ(GetLastError(), NTE_BAD_UID);
    HCRYPTPROV other = 0;
    ASSERT_TRUE(acquire(&other, nullptr, CRYPT_VERIFYCONTEXT, nullptr));
    // A key belongs to the context that made it. Through another valid context its handle counts
    // as a bad key.
    EXPECT_FALSE(exportKey(other, aes, 0, PLAINTEXTKEYBLOB, 0, nullptr, &n));
    EXPECT_EQ(GetLastError(), NTE_BAD_KEY);
    release(other, 0);
}

// An encrypted PRIVATEKEYBLOB whose encryption fails leaves no key bytes in
// the caller's buffer.
TEST_F(BlobTest, FailedPrivateKeyEncryptionWipesTheBuffer) {
    const HCRYPTKEY pair = imp(material().privateBlob);
    ASSERT_NE(pair, 0u);
    // Built by hand with an algorithm but no key value: the export can compute the padded size
    // from the algorithm, yet the encryption itself has to fail.
    auto *unkeyed = new CSPkey(reinterpret_cast<csp::CSPcontext *>(prov), CALG_AES_128);
    const auto with = reinterpret_cast<HCRYPTKEY>(unkeyed);
    DWORD n = 0;
    ASSERT_TRUE(exportKey(prov, pair, with, PRIVATEKEYBLOB, 0, nullptr, &n));
    // The same size as under a working AES key: 8 + 73 * 16.
    EXPECT_EQ(n, 1176u);
    // Filled with 0xEE so that the zeros expected below must have been written by the call.
    Bytes out(n, 0xEE);
    EXPECT_FALSE(exportKey(prov, pair, with, PRIVATEKEYBLOB, 0, out.data(), &n));
    EXPECT_EQ(GetLastError(), NTE_FAIL);
    // The whole buffer is compared, header included, so no part of the plain private blob may
    // remain.
    EXPECT_EQ(out, Bytes(out.size(), 0));
}

// The import rows of every blob type; each refusal leaves no key behind.
TEST_F(BlobTest, ImportRows) {
    const Material &m = material();
    const HCRYPTKEY pair = imp(m.privateBlob), pub = imp(m.publicBlob, 0);
    const HCRYPTKEY aes = imp(plainTextBlob(CALG_AES_128, pattern(16, 1)));
    const HCRYPTKEY des = imp(plainTextBlob(CALG_DES, pattern(8, 2)));
    ASSERT_TRUE(pair && pub && aes && des);
    const HCRYPTKEY dead = pair + 8;
    // Without padding a wrong key's output reaches the body reader.
    object(des).setPadding(0);
    // An AES key object without a value, for the row whose wrapping key has the right type but
    // cannot decrypt.
    const auto unkeyed =
        reinterpret_cast<HCRYPTKEY>(new CSPkey(reinterpret_cast<csp::CSPcontext *>(prov), CALG_AES_128));

    const Bytes des8 = simpleBlob(CALG_DES, CALG_RSA_KEYX, m.pkeyutl("-encrypt", pattern(8, 5)));
    // Correctly encrypted, so the RSA step succeeds and only the length, 7 instead of 8, is wrong
    // for DES.
    const Bytes des7 = simpleBlob(CALG_DES, CALG_RSA_KEYX, m.pkeyutl("-encrypt", pattern(7, 5)));
    // RSA cipher texts are exactly the modulus long: one byte less (its top
    // zero dropped) or one more (a zero put in front) is damaged data.
    Bytes topZero = cipherWithTopZero(m, pattern(8, 6));
    ASSERT_EQ(topZero.size(), 256u);
    const Bytes desTopZero = simpleBlob(CALG_DES, CALG_RSA_KEYX, topZero);
    // Dropping the zero top byte leaves the same number in 255 bytes. It is refused for its length
    // alone, as desTopZero with all 256 bytes is accepted.
    const Bytes desShort = simpleBlob(CALG_DES, CALG_RSA_KEYX, Bytes(topZero.begin() + 1, topZero.end()));
    topZero.insert(topZero.begin(), 0);
    const Bytes desLong = simpleBlob(CALG_DES, CALG_RSA_KEYX, topZero);
    // Copies of good blobs, each damaged in one respect below, so that a refusal points to that
    // one cause.
    Bytes signAlg = des8, corrupt = des8, withRsa2 = m.privateBlob, trailing = m.publicBlob, odd = m.privateBlob;
    putDword(signAlg, 8, CALG_RSA_SIGN);
    // Offset 40 lies in the cipher text, which starts at 12; a single flipped bit spoils the
    // padding after decryption.
    corrupt[40] ^= 1;
    // The first 276 bytes of a private blob are header, magic, bit length, exponent and modulus.
    // Retyped as public they form a public blob that carries the RSA2 magic, which the success
    // table expects to be accepted.
    withRsa2[0] = PUBLICKEYBLOB;
    withRsa2.resize(m.publicBlob.size());
    trailing.push_back(0);
    // 2056 bits make k = 257 bytes, which cannot be split into the half-length fields of a private
    // blob.
    putDword(odd, 12, 2056);
    Bytes aesAlg = m.privateBlob;
    putDword(aesAlg, 4, CALG_AES_128);
    Bytes sealed = exp(pair, PRIVATEKEYBLOB, aes);
    Bytes plain = plainTextBlob(CALG_AES_128, pattern(16, 9));
    Bytes plainTrailing = plain, plainLong = plain;
    plainTrailing.push_back(0);
    // Claims 17 key bytes where 16 follow; plainTrailing above has the opposite mismatch, 16
    // claimed and 17 present.
    putDword(plainLong, 8, 17);
    Bytes wrap = header(SYMMETRICWRAPKEYBLOB, CALG_AES_128);
    // 24 bytes is what AES key wrap makes of a 16-byte key. They stay zero, since the rows that
    // use this blob are refused for their length, algorithm or key.
    wrap.resize(12 + 24);
    putDword(wrap, 8, CALG_AES_128);
    Bytes wrapRsa = wrap, wrapOfRsa = wrap;
    putDword(wrapRsa, 8, CALG_RSA_KEYX);
    putDword(wrapOfRsa, 4, CALG_RSA_KEYX);
    // Names DES to match the des handle passed in that row, so the RSA key inside is the only
    // thing wrong.
    putDword(wrapOfRsa, 8, CALG_DES);

    // Successes first, with what they make.
    struct Made {
        const char *name;
        Bytes blob;
        HCRYPTKEY with;
        DWORD flags;
        ALG_ID alg;
        DWORD bits;
    } made[] = {
        {"SIMPLEBLOB of 8 DES bytes", des8, pair, CRYPT_EXPORTABLE, CALG_DES, 64},
        {"SIMPLEBLOB whose cipher text has a top zero byte", desTopZero, pair, 0, CALG_DES, 64},
        {"PUBLICKEYBLOB with RSA2", withRsa2, 0, 0, CALG_RSA_KEYX, 2048},
        {"PUBLICKEYBLOB with a dead key", m.publicBlob, dead, 0x110, CALG_RSA_KEYX, 2048},
        {"PRIVATEKEYBLOB under AES", sealed, aes, 0x2, CALG_RSA_KEYX, 2048},
        {"PLAINTEXTKEYBLOB", plain, 0, CRYPT_EXPORTABLE | 0x2, CALG_AES_128, 128},
    };
    // Each key is destroyed at the end of its round, so only those made at the top of the test
    // remain for the count below.
    for (const Made &c : made) {
        SCOPED_TRACE(c.name);
        const HCRYPTKEY key = imp(c.blob, c.flags, c.with);
        ASSERT_NE(key, 0u);
        CSPkey &k = object(key);
        EXPECT_EQ(k.getAlgId(), c.alg);
        EXPECT_EQ(k.getKeyBits(), c.bits);
        EXPECT_TRUE(k.isSoftwareKey());
        // Exportability has to follow the import flag, and stays off when the flag is not given,
        // even for a public key.
        EXPECT_EQ(k.isExportable(), (c.flags & CRYPT_EXPORTABLE) != 0);
        // Flag bit 0x2 has to arrive as permission 0x10000 on the key object.
        EXPECT_EQ(k.hasPermission(0x10000) != 0, (c.flags & 0x2) != 0);
        EXPECT_TRUE(destroyKey(prov, key));
    }
    EXPECT_NE(traceText().find("Session key successfully imported: #"), std::string::npos);

    // Lengths sit right at the limits: 7 bytes for an 8-byte header, 11 for a 12-byte one, 19 for
    // the 20 bytes before a private body. The sealed blob under des decrypts to noise that the
    // body reader turns down as NTE_BAD_DATA; without a key it gives kBadPublicKey.
    struct Refusal {
        const char *name;
        Bytes blob;
        HCRYPTKEY with;
        DWORD flags, error;
    } refusals[] = {
        {"7 bytes", Bytes(7, 1), 0, 0, NTE_BAD_DATA},
        {"a flag outside the mask", plain, 0, 0x200, NTE_BAD_FLAGS},
        {"OPAQUEKEYBLOB", header(kOpaqueKeyBlob, CALG_AES_128), 0, 0, NTE_BAD_TYPE},
        {"SIMPLEBLOB of 11 bytes", Bytes(des8.begin(), des8.begin() + 11), pair, 0, NTE_BAD_DATA},
        {"SIMPLEBLOB under CALG_RSA_SIGN", signAlg, pair, 0, NTE_BAD_ALGID},
        {"SIMPLEBLOB of 7 DES bytes", des7, pair, 0, NTE_BAD_LEN},
        {"SIMPLEBLOB for an unknown algorithm",
         simpleBlob(0x8009, CALG_RSA_KEYX, m.pkeyutl("-encrypt", pattern(16, 4))), pair, 0, NTE_BAD_LEN},
        {"SIMPLEBLOB corrupted", corrupt, pair, 0, NTE_BAD_DATA},
        {"SIMPLEBLOB of k - 1 bytes", desShort, pair, 0, NTE_BAD_DATA},
        {"SIMPLEBLOB of k + 1 bytes", desLong, pair, 0, NTE_BAD_DATA},
        {"SIMPLEBLOB with OAEP asked of PKCS#1", des8, pair, kOaep, NTE_BAD_DATA},
        {"SIMPLEBLOB under a dead key", des8, dead, 0, kBadPublicKey},
        {"SIMPLEBLOB under a session key", des8, aes, 0, kBadPublicKey},
        {"SIMPLEBLOB under a public key", des8, pub, 0, NTE_FAIL},
        {"SIMPLEBLOB without a container", des8, 0, 0, NTE_PERM},
        {"PUBLICKEYBLOB with a trailing byte", trailing, 0, 0, NTE_BAD_DATA},
        {"PUBLICKEYBLOB cut", Bytes(m.publicBlob.begin(), m.publicBlob.end() - 1), 0, 0, NTE_BAD_DATA},
        {"PUBLICKEYBLOB with a live key", m.publicBlob, aes, 0, kBadPublicKey},
        {"PRIVATEKEYBLOB for AES", aesAlg, 0, 0, NTE_BAD_ALGID},
        {"PRIVATEKEYBLOB of 19 bytes", Bytes(m.privateBlob.begin(), m.privateBlob.begin() + 19), 0, 0, NTE_BAD_DATA},
        {"PRIVATEKEYBLOB with an odd k", odd, 0, 0, NTE_BAD_DATA},
        {"PRIVATEKEYBLOB cut", Bytes(m.privateBlob.begin(), m.privateBlob.end() - 1), 0, 0, NTE_BAD_DATA},
        {"encrypted PRIVATEKEYBLOB without a key", sealed, 0, 0, kBadPublicKey},
        {"encrypted PRIVATEKEYBLOB under an RSA key", sealed, pair, 0, NTE_BAD_ALGID},
        {"encrypted PRIVATEKEYBLOB under another key", sealed, des, 0, NTE_BAD_DATA},
        {"encrypted PRIVATEKEYBLOB under a key without bytes", sealed, unkeyed, 0, kBadPublicKey},
        {"PLAINTEXTKEYBLOB AES-256 of 16 bytes", plainTextBlob(CALG_AES_256, pattern(16, 1)), 0, 0, NTE_BAD_LEN},
        {"PLAINTEXTKEYBLOB CALG_HMAC", plainTextBlob(0x8009, pattern(16, 1)), 0, 0, NTE_BAD_ALGID},
        {"PLAINTEXTKEYBLOB with a trailing byte", plainTrailing, 0, 0, NTE_BAD_DATA},
        {"PLAINTEXTKEYBLOB longer than the blob", plainLong, 0, 0, NTE_BAD_DATA},
        {"SYMMETRICWRAPKEYBLOB of 11 bytes", Bytes(wrap.begin(), wrap.begin() + 11), aes, 0, NTE_BAD_DATA},
        {"SYMMETRICWRAPKEYBLOB under RSA", wrapRsa, aes, 0, NTE_BAD_ALGID},
        {"SYMMETRICWRAPKEYBLOB without a key", wrap, 0, 0, kBadPublicKey},
        {"SYMMETRICWRAPKEYBLOB under another algorithm", wrap, des, 0, NTE_BAD_ALGID},
        {"SYMMETRICWRAPKEYBLOB of an RSA key", wrapOfRsa, des, 0, NTE_BAD_ALGID},
    };
    for (const Refusal &r : refusals) {
        SCOPED_TRACE(r.name);
        // importError also checks that the handle comes back as 0.
        EXPECT_EQ(importError(r.blob, r.with, r.flags), r.error);
    }
    // Only the keys made above are left.
    for (HCRYPTKEY key : {pair, pub, aes, des, unkeyed}) EXPECT_TRUE(destroyKey(prov, key));
    // A key object left over from a refused import would show here, because the known keys are
    // gone by now.
    EXPECT_TRUE(csp::cspApp().keys.empty());

    HCRYPTKEY key = 0;
    EXPECT_FALSE(importKey(prov, plain.data(), static_cast<DWORD>(plain.size()), 0, 0, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // A plausible length with a null pointer: the pointer has to be checked before the header is
    // read.
    EXPECT_FALSE(importKey(prov, nullptr, 12, 0, 0, &key));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(importKey(prov + 8, plain.data(), static_cast<DWORD>(plain.size()), 0, 0, &key));
    EXPECT_EQ(GetLastError(), NTE_BAD_UID);
    // The trace holds the blob's length, never its bytes.
    EXPECT_EQ(traceText().find(traceHex(Bytes(plain.begin() + 12, plain.begin() + 20))), std::string::npos);
}

// Card containers: the exchange key's public blob, SIMPLEBLOBs under it
// opened by the card (PKCS#1 only), no private blob of a card key, a
// container without an exchange key, and a PRIVATEKEYBLOB written onto the
// card as the container's new exchange key.
TEST_F(BlobTest, CardContainers) {
    const Material &m = material();
    auto getUserKey = entry<CPGetUserKeyFn>("CPGetUserKey");
    ASSERT_NE(getUserKey, nullptr);
    // 24 bytes, the length of a full triple-DES key.
    const Bytes value = pattern(24, 0x6A);
    int withExchange = 0, without = 0;
    for (const std::string &name : cardContainers) {
        SCOPED_TRACE(name);
        HCRYPTPROV card = 0;
        // Opened by name and without CRYPT_VERIFYCONTEXT, so this context has a container whose
        // keys the calls can fall back on.
        ASSERT_TRUE(acquire(&card, name.c_str(), 0, nullptr)) << std::hex << GetLastError();
        const int slot = csp::CSPcontext::fromHandle(card)->slot();
        ASSERT_GE(slot, 0);
        csp::PKCS11Device &device = csp::getPkcs11Device();
        // The card's private key can be used only in a logged-in session, so both steps come
        // before the first import that needs it.
        device.ensureSession(static_cast<std::uint32_t>(slot), true);
        device.login(static_cast<std::uint32_t>(slot), reinterpret_cast<const std::uint8_t *>(csptest::kPin.data()),
                     csptest::kPin.size(), false);
        const HCRYPTKEY session = imp(plainTextBlob(CALG_3DES, value), CRYPT_EXPORTABLE, 0, card);
        ASSERT_NE(session, 0u);
        // Gives the blob and sets error to 0, or gives an empty blob and the last error, whichever
        // of the two calls failed.
        auto exportOn = [&](HCRYPTKEY key, HCRYPTKEY with, DWORD type, DWORD flags, DWORD &error) {
            DWORD n = 0;
            Bytes out;
            SetLastError(0);
            if (exportKey(card, key, with, type, flags, nullptr, &n)) {
                out.resize(n);
                if (!exportKey(card, key, with, type, flags, out.data(), &n)) out.clear();
            }
            error = out.empty() ? GetLastError() : 0;
            return out;
        };
        DWORD error = 0;
        HCRYPTKEY exchange = 0;
        // The second condition looks into the key object and runs only when the call succeeded. A
        // key without a card handle counts as no exchange key.
        if (!getUserKey(card, AT_KEYEXCHANGE, &exchange) || object(exchange).cardKeyHandle == 0) {
            EXPECT_TRUE(exportOn(session, 0, SIMPLEBLOB, 0, error).empty());
            // A container is there but has no exchange key, which is told apart from NTE_PERM, the
            // answer of a context with no container.
            EXPECT_EQ(error, NTE_NO_KEY);
            ++without;
            release(card, 0);
            continue;
        }
        // The full course runs on the first suitable container only, because it ends by replacing
        // that container's exchange key. Later ones are just released.
        if (withExchange > 0) {
            release(card, 0);
            continue;
        }
        // The public blob as openssl reads it, the private one refused.
        const Bytes pub = exportOn(exchange, 0, PUBLICKEYBLOB, 0, error);
        ASSERT_EQ(pub.size(), 276u) << std::hex << error;
        writeFile(m.file("card.pub"), pub);
        EXPECT_NE(runChecked({"openssl", "rsa", "-pubin", "-inform", "MSBLOB", "-in", m.file("card.pub"), "-noout",
                              "-modulus"})
                      .find("Modulus="),
                  std::string::npos);
        // The private part of a card key must not leave the card.
        EXPECT_TRUE(exportOn(exchange, 0, PRIVATEKEYBLOB, 0, error).empty());
        EXPECT_EQ(error, NTE_BAD_KEY_STATE);
        EXPECT_TRUE(exportOn(exchange, session, PUBLICKEYBLOB, 0, error).empty());
        EXPECT_EQ(error, kBadPublicKey);
        // Under the container's exchange key both ways; the card has no OAEP.
        for (DWORD flags : {DWORD{0}, kOaep}) {
            // Handle 0 for the wrapping key selects the container's exchange key.
            const Bytes simple = exportOn(session, 0, SIMPLEBLOB, flags, error);
            ASSERT_EQ(simple.size(), 268u) << std::hex << error;
            HCRYPTKEY back = 0;
            const BOOL opened =
                importKey(card, simple.data(), static_cast<DWORD>(simple.size()), 0, flags | CRYPT_EXPORTABLE, &back);
            if (flags == 0) {
                ASSERT_TRUE(opened) << std::hex << GetLastError();
                EXPECT_EQ(exportOn(back, 0, PLAINTEXTKEYBLOB, 0, error), plainTextBlob(CALG_3DES, value));
                EXPECT_TRUE(destroyKey(card, back));
            } else {
                // The export under OAEP went through just above; it is the opening, which needs
                // the private key on the card, that must refuse the flag.
                EXPECT_FALSE(opened);
                EXPECT_EQ(GetLastError(), NTE_BAD_FLAGS);
                EXPECT_EQ(back, 0u);
            }
        }
        // A key the card cannot take is refused before anything is written.
        HCRYPTKEY refused = 0x55;
        // The handle starts at 0x55, so the 0 checked below must have been written by the failing
        // call.
        EXPECT_FALSE(importKey(card, m.private1001.data(), static_cast<DWORD>(m.private1001.size()), 0, 0, &refused));
        EXPECT_EQ(GetLastError(), NTE_BAD_LEN);
        EXPECT_EQ(refused, 0u);
        // openssl's key pair onto the card as the container's exchange key.
        HCRYPTKEY onCard = 0;
        ASSERT_TRUE(importKey(card, m.privateBlob.data(), static_cast<DWORD>(m.privateBlob.size()), 0, CRYPT_EXPORTABLE,
                              &onCard))
            << std::hex << GetLastError();
        EXPECT_NE(object(onCard).cardKeyHandle, 0u);
        EXPECT_FALSE(object(onCard).isSoftwareKey());
        // The import asked for CRYPT_EXPORTABLE, but a key that lives on the card does not get it.
        EXPECT_FALSE(object(onCard).isExportable());
        EXPECT_NE(traceText().find("Smartcard key successfully imported: #"), std::string::npos);
        EXPECT_TRUE(exportOn(onCard, 0, PRIVATEKEYBLOB, 0, error).empty());
        EXPECT_EQ(error, NTE_BAD_KEY_STATE);
        // A SIMPLEBLOB under openssl's public key now opens with the container's key.
        const Bytes simple = simpleBlob(CALG_3DES, CALG_RSA_KEYX, m.pkeyutl("-encrypt", value));
        HCRYPTKEY back = 0;
        // No key is named, so this works only if the pair just written has become the container's
        // exchange key.
        ASSERT_TRUE(importKey(card, simple.data(), static_cast<DWORD>(simple.size()), 0, CRYPT_EXPORTABLE, &back))
            << std::hex << GetLastError();
        EXPECT_EQ(exportOn(back, 0, PLAINTEXTKEYBLOB, 0, error), plainTextBlob(CALG_3DES, value));
        release(card, 0);
        ++withExchange;
    }
    // Both kinds of container are required; otherwise the loop could pass without having tested
    // one of the branches.
    EXPECT_GT(withExchange, 0) << "no container with an exchange key on the card";
    EXPECT_GT(without, 0) << "no container without an exchange key";
}

// SYMMETRICWRAPKEYBLOB through the dispatcher, wrapped by the base provider
// (the default of types 24 and 1): libcrypto's AES wraps and triple-DES
// unwrap agree, and the blobs import back, also those libcrypto made.
TEST_F(BlobTest, SymmetricWrapAgainstLibcrypto) {
    void *base = ::dlopen(BASECSP_MODULE, RTLD_NOW);
    ASSERT_NE(base, nullptr) << ::dlerror();
    auto registerServer = reinterpret_cast<std::uint32_t (*)()>(::dlsym(base, "DllRegisterServer"));
    ASSERT_NE(registerServer, nullptr);
    // Registration has to precede the exports below, so that the base provider can be found for
    // the wrapping.
    ASSERT_EQ(registerServer(), 0u);
    HCRYPTPROV d = 0;
    ASSERT_TRUE(CryptAcquireContextA(&d, nullptr, csptest::kProvider, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT))
        << std::hex << GetLastError();
    auto importVia = [&](const Bytes &blob, HCRYPTKEY with) {
        HCRYPTKEY key = 0;
        EXPECT_TRUE(CryptImportKey(d, blob.data(), static_cast<DWORD>(blob.size()), with, CRYPT_EXPORTABLE, &key))
            << std::hex << GetLastError();
        return key;
    };
    // The first pair is the wrapping key, the second the key wrapped. The lengths differ within
    // rows, such as AES-192 over a 32-byte key, so mixing up the two would show.
    struct Case {
        ALG_ID kekAlg;
        std::size_t kekLength;
        ALG_ID keyAlg;
        std::size_t keyLength;
        const EVP_CIPHER *cipher;
    } cases[] = {
        {CALG_AES_128, 16, CALG_AES_128, 16, EVP_aes_128_wrap()},
        {CALG_AES_192, 24, CALG_AES_256, 32, EVP_aes_192_wrap()},
        {CALG_AES_256, 32, CALG_3DES, 24, EVP_aes_256_wrap()},
        {CALG_3DES, 24, CALG_3DES, 24, EVP_des_ede3_wrap()},
        {CALG_3DES, 24, CALG_DES, 8, EVP_des_ede3_wrap()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.kekAlg << " over " << c.keyAlg);
        // Both values get odd parity before the import, so a wrapper that adjusts parity bits
        // cannot cause a difference in the comparisons. For AES this is just another byte pattern.
        const Bytes kekValue = withOddParity(pattern(c.kekLength, static_cast<std::uint8_t>(c.kekAlg)));
        const Bytes keyValue = withOddParity(pattern(c.keyLength, static_cast<std::uint8_t>(c.keyAlg + 7)));
        const HCRYPTKEY kek = importVia(plainTextBlob(c.kekAlg, kekValue), 0);
        const HCRYPTKEY key = importVia(plainTextBlob(c.keyAlg, keyValue), 0);
        ASSERT_TRUE(kek && key);
        DWORD n = 0;
        ASSERT_TRUE(CryptExportKey(key, kek, SYMMETRICWRAPKEYBLOB, 0, nullptr, &n)) << std::hex << GetLastError();
        Bytes blob(n + 8, 0xEE);
        // One byte less than needed: the call must fail and put the full length back.
        DWORD short1 = n - 1;
        EXPECT_FALSE(CryptExportKey(key, kek, SYMMETRICWRAPKEYBLOB, 0, blob.data(), &short1));
        EXPECT_EQ(GetLastError(), ERROR_MORE_DATA);
        EXPECT_EQ(short1, n);
        DWORD written = static_cast<DWORD>(blob.size());
        ASSERT_TRUE(CryptExportKey(key, kek, SYMMETRICWRAPKEYBLOB, 0, blob.data(), &written))
            << std::hex << GetLastError();
        ASSERT_EQ(written, n);
        blob.resize(n);
        EXPECT_EQ(blob[0], SYMMETRICWRAPKEYBLOB);
        EXPECT_EQ(dwordAt(blob, 4), c.keyAlg);
        EXPECT_EQ(dwordAt(blob, 8), c.kekAlg);
        const Bytes wrapped(blob.begin() + 12, blob.end());
        // The triple-DES wrap uses a random initial value, so its output differs from run to run
        // and is checked by unwrapping with libcrypto. The AES wrap is deterministic and can be
        // compared byte for byte.
        if (c.kekAlg == CALG_3DES) {
            EXPECT_EQ(libcryptoWrap(c.cipher, false, kekValue, wrapped), keyValue);
        } else {
            EXPECT_EQ(wrapped, libcryptoWrap(c.cipher, true, kekValue, keyValue));
        }
        // Back: ours, then one libcrypto made.
        for (const Bytes &in :
             {blob, wrapBlob(c.keyAlg, c.kekAlg, libcryptoWrap(c.cipher, true, kekValue, keyValue))}) {
            const HCRYPTKEY back = importVia(in, kek);
            ASSERT_NE(back, 0u);
            DWORD m = 0;
            ASSERT_TRUE(CryptExportKey(back, 0, PLAINTEXTKEYBLOB, 0, nullptr, &m));
            Bytes plain(m);
            ASSERT_TRUE(CryptExportKey(back, 0, PLAINTEXTKEYBLOB, 0, plain.data(), &m));
            EXPECT_EQ(plain, plainTextBlob(c.keyAlg, keyValue));
            EXPECT_TRUE(CryptDestroyKey(back));
        }
        // A damaged wrap is refused and makes no key.
        Bytes damaged = blob;
        // Offset 14 is the third byte of the wrapped part, so the header stays valid and the
        // refusal has to come from the wrap's own integrity check.
        damaged[14] ^= 0x40;
        HCRYPTKEY none = 0;
        EXPECT_FALSE(CryptImportKey(d, damaged.data(), static_cast<DWORD>(damaged.size()), kek, 0, &none));
        EXPECT_EQ(none, 0u);
        EXPECT_TRUE(CryptDestroyKey(key));
        EXPECT_TRUE(CryptDestroyKey(kek));
    }
    EXPECT_TRUE(CryptReleaseContext(d, 0));
}

}  // namespace
