// The base provider: its key wraps against RFC 3394's vectors and libcrypto,
// and the provider itself through the dispatcher after DllRegisterServer.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <stdlib.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cryptoapi/cryptoapi.h"
#include "csp/base/basekeys.h"
#include "registry/registrystring.h"
#include "testsupport/hex.h"
#include "testsupport/keywrap_oracle.h"
#include "testsupport/tempdir.h"

using namespace orvalis::platform;
using namespace orvalis::basecsp;
using orvalis::test::Bytes;
using orvalis::test::fromHex;
using orvalis::test::libcryptoRandom;
using orvalis::test::libcryptoWrap;
using orvalis::test::withOddParity;
using orvalis::test::toHex;

namespace {

// The registry key under Defaults\Provider, the Name value of Type 024 and the answer to PP_NAME
// are each compared with this text, so a rename in the provider has to be made here too.
constexpr const char *kBaseName = "Orvalis Base Cryptographic Provider";

// Picks libcrypto's RFC 3394 cipher by the octets of the wrapping key, not of the key being
// wrapped. A length other than 16 and 24 falls through to the 256-bit cipher, so callers pass 16,
// 24 or 32 only.
const EVP_CIPHER *aesWrapOf(std::size_t kekLength) {
    return kekLength == 16 ? EVP_aes_128_wrap() : kekLength == 24 ? EVP_aes_192_wrap() : EVP_aes_256_wrap();
}

// Fixed vectors can be compared octet for octet because the AES wrap takes no random input. Each
// one is wrapped, unwrapped, then damaged and unwrapped again.
TEST(BaseCspWrap, AesKeyWrapGivesTheRfc3394Vectors) {
    const std::string kek256 = "000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F";
    struct Vector {
        std::size_t kekOctets;
        const char *key;
        const char *wrapped;
    } vectors[] = {
        {16, "00112233445566778899AABBCCDDEEFF", "1FA68B0A8112B447AEF34BD8FB5A7B829D3E862371D2CFE5"},
        {24, "00112233445566778899AABBCCDDEEFF", "96778B25AE6CA435F92B5B97C050AED2468AB8A17AD84E5D"},
        {32, "00112233445566778899AABBCCDDEEFF", "64E8C3F9CE0F5BA263E9777905818A2A93C8191E7D6E8AE7"},
        {24, "00112233445566778899AABBCCDDEEFF0001020304050607",
         "031D33264E15D33268F24EC260743EDCE1C6C7DDEE725A936BA814915C6762D2"},
        {32, "00112233445566778899AABBCCDDEEFF0001020304050607",
         "A8F9BC1612C68B3FF6E6F4FBE30E71E4769C8B80A32CB8958CD5D17D6B254DA1"},
        {32, "00112233445566778899AABBCCDDEEFF000102030405060708090A0B0C0D0E0F",
         "28C9F404C4B810F4CBCCB35CFB87F8263F5786E2D80ED326CBC7F0E71A99F43BFB988B9B7A02DD21"},
    };
    for (const Vector &v : vectors) {
        // The vectors share one 32-octet key and use a prefix of it. Two hex digits make an octet,
        // so kekOctets 24 takes the first 48 digits.
        const Bytes kek = fromHex(kek256.substr(0, v.kekOctets * 2));
        Bytes wrapped;
        ASSERT_EQ(aesKeyWrap(kek, fromHex(v.key), wrapped), 0u);
        EXPECT_EQ(wrapped, fromHex(v.wrapped)) << v.wrapped;
        Bytes key;
        ASSERT_EQ(aesKeyUnwrap(kek, wrapped.data(), wrapped.size(), key), 0u);
        EXPECT_EQ(key, fromHex(v.key));
        // This changes the buffer in place, so it has to follow the good unwrap. With 24 wrapped
        // octets it hits octet 12. The change spreads through the unwrap, the integrity value at
        // the front no longer matches, and the key is refused.
        wrapped[wrapped.size() / 2] ^= 0x01;
        EXPECT_EQ(aesKeyUnwrap(kek, wrapped.data(), wrapped.size(), key), NTE_BAD_DATA);
    }
}

TEST(BaseCspWrap, AesKeyWrapMatchesLibcryptoBothWays) {
    for (const std::size_t kekOctets : {16u, 24u, 32u}) {
        // 40 octets is no AES key length: the wrap asks only for a multiple of 8 octets, at least
        // 16, whatever algorithm the key belongs to.
        for (const std::size_t keyOctets : {16u, 24u, 32u, 40u}) {
            const Bytes kek = libcryptoRandom(kekOctets);
            const Bytes key = libcryptoRandom(keyOctets);
            Bytes ours;
            ASSERT_EQ(aesKeyWrap(kek, key, ours), 0u);
            // Equal output can be demanded since the wrap is deterministic. Each side then also
            // unwraps the other's result, so a mistake shared by our wrap and our unwrap cannot
            // cancel itself out.
            EXPECT_EQ(ours, libcryptoWrap(aesWrapOf(kekOctets), true, kek, key)) << kekOctets << "/" << keyOctets;
            EXPECT_EQ(libcryptoWrap(aesWrapOf(kekOctets), false, kek, ours), key);
            const Bytes theirs = libcryptoWrap(aesWrapOf(kekOctets), true, kek, key);
            Bytes unwrapped;
            ASSERT_EQ(aesKeyUnwrap(kek, theirs.data(), theirs.size(), unwrapped), 0u);
            EXPECT_EQ(unwrapped, key);
        }
    }
}

// libcrypto's des-ede3 wrap is the triple-DES key wrap of a three-key
// triple-DES key; its random IV makes the outputs differ, so each side
// unwraps the other's.
TEST(BaseCspWrap, TripleDesKeyWrapMatchesLibcryptoBothWays) {
    // The round number does more than repeat the test with new random keys: it also selects which
    // octet is damaged further down.
    for (int round = 0; round < 8; ++round) {
        const Bytes kek = libcryptoRandom(24);
        const Bytes key = withOddParity(libcryptoRandom(24));
        const Bytes iv = libcryptoRandom(8);
        Bytes ours;
        ASSERT_EQ(tripleDesKeyWrap(kek.data(), key, iv.data(), false, ours), 0u);
        // 8 octets of IV, 24 of key and 8 of checksum make 40. No length octet is asked for, so
        // there is no padding.
        ASSERT_EQ(ours.size(), 40u);
        EXPECT_EQ(libcryptoWrap(EVP_des_ede3_wrap(), false, kek, ours), key);
        const Bytes theirs = libcryptoWrap(EVP_des_ede3_wrap(), true, kek, key);
        ASSERT_EQ(theirs.size(), 40u);
        Bytes unwrapped;
        ASSERT_EQ(tripleDesKeyUnwrap(kek.data(), theirs.data(), theirs.size(), false, unwrapped), 0u);
        EXPECT_EQ(unwrapped, key);
        // Another key, a changed octet anywhere, a shortened input: refused.
        Bytes otherKek = kek;
        // 0x10 is a real key bit. The lowest bit of each octet is DES parity, which the cipher
        // ignores, so flipping 0x01 instead would leave the same key and the unwrap would succeed.
        otherKek[3] ^= 0x10;
        EXPECT_EQ(tripleDesKeyUnwrap(otherKek.data(), theirs.data(), theirs.size(), false, unwrapped), NTE_BAD_DATA);
        Bytes changed = theirs;
        // Rounds 0 to 7 hit octets 0, 5, 10, 15, 20, 25, 30 and 35, so over the loop each of the
        // five 8-octet blocks is damaged at least once.
        changed[static_cast<std::size_t>(round) * 5] ^= 0x80;
        EXPECT_EQ(tripleDesKeyUnwrap(kek.data(), changed.data(), changed.size(), false, unwrapped), NTE_BAD_DATA);
        // 32 octets are still four whole blocks, so a check for block length alone would not
        // refuse this input.
        EXPECT_EQ(tripleDesKeyUnwrap(kek.data(), theirs.data(), 32, false, unwrapped), NTE_BAD_DATA);
    }
}

// With the length octet, libcrypto's unwrap (which keeps what it finds)
// shows the length, the key and fewer than 8 octets of padding.
TEST(BaseCspWrap, TripleDesKeyWrapWithLengthOctet) {
    // The lengths sit around the block limits. With the length octet, 7 and 15 fill their blocks
    // exactly and need no padding, while 8, 16 and 32 spill into a further block and take 7 octets
    // of it.
    for (const std::size_t keyOctets : {5u, 7u, 8u, 15u, 16u, 32u}) {
        const Bytes kek = libcryptoRandom(24);
        const Bytes key = libcryptoRandom(keyOctets);
        Bytes ours;
        ASSERT_EQ(tripleDesKeyWrap(kek.data(), key, libcryptoRandom(8).data(), true, ours), 0u);
        const Bytes inner = libcryptoWrap(EVP_des_ede3_wrap(), false, kek, ours);
        // One length octet plus the key, rounded up to whole blocks: 5 gives 13 / 8 * 8 = 8, 8
        // gives 16 / 8 * 8 = 16, and 15 gives 23 / 8 * 8 = 16.
        ASSERT_EQ(inner.size(), (keyOctets + 8) / 8 * 8) << keyOctets;
        EXPECT_EQ(inner[0], keyOctets);
        EXPECT_EQ(Bytes(inner.begin() + 1, inner.begin() + 1 + static_cast<std::ptrdiff_t>(keyOctets)), key);
        Bytes unwrapped;
        ASSERT_EQ(tripleDesKeyUnwrap(kek.data(), ours.data(), ours.size(), true, unwrapped), 0u);
        EXPECT_EQ(unwrapped, key);
    }
    // The length octet must leave the key inside and fewer than 8 octets of
    // padding, or the key is refused although the checksum holds.
    const Bytes kek = libcryptoRandom(24);
    // The inner block has 16 octets, 15 of them after the length octet. 0x0F leaves no padding and
    // 0x08 leaves 7, both accepted. 0x07 would leave 8 and 0x00 would leave 15, too much padding;
    // 0x10 and 0x20 claim more than the 15 octets there are.
    for (const auto &[length, accepted] : {std::pair{0x0F, true}, {0x08, true}, {0x07, false}, {0x10, false},
                                           {0x20, false}, {0x00, false}}) {
        Bytes inner = libcryptoRandom(16);
        inner[0] = static_cast<BYTE>(length);
        // libcrypto computes a valid checksum over whatever it is given, so the length octet is
        // the only reason left for a refusal.
        const Bytes wrapped = libcryptoWrap(EVP_des_ede3_wrap(), true, kek, inner);
        Bytes key;
        EXPECT_EQ(tripleDesKeyUnwrap(kek.data(), wrapped.data(), wrapped.size(), true, key), accepted ? 0u : NTE_BAD_DATA)
            << length;
        if (accepted) {
            EXPECT_EQ(key, Bytes(inner.begin() + 1, inner.begin() + 1 + length));
        }
    }
}

// The provider registered in a temporary registry.
class BaseCspProvider : public ::testing::Test {
protected:
    // Runs once for the suite, and its order matters. The registry root is set before the first
    // registry call and before the module is loaded, so that what is written lands in the
    // temporary folder. The type 1 default is stored before DllRegisterServer runs, so that
    // registration meets one type with a default and one without.
    static void SetUpTestSuite() {
        folder = new orvalis::test::TempDir;
        setenv("ORVALIS_REGISTRY_ROOT", folder->path().c_str(), 1);
        // A default of type 1 that is set stays.
        RegistryKey type1;
        ASSERT_EQ(RegistryKey::create(RegistryHive::LocalMachine,
                                      "SOFTWARE\\Microsoft\\Cryptography\\Defaults\\Provider Types\\Type 001", type1),
                  0);
        ASSERT_EQ(type1.setValue("Name", registryString("Somebody Else's Provider")), 0);
        void *module = dlopen(BASECSP_MODULE, RTLD_NOW);
        ASSERT_NE(module, nullptr);
        // dlsym gives an untyped pointer, so this cast alone fixes the signature: no arguments and
        // a 32-bit result, 0 for success.
        auto registerServer = reinterpret_cast<std::uint32_t (*)()>(dlsym(module, "DllRegisterServer"));
        ASSERT_NE(registerServer, nullptr);
        ASSERT_EQ(registerServer(), 0u);
    }
    static void TearDownTestSuite() {
        delete folder;
        folder = nullptr;
    }
    void SetUp() override {
        // No provider name is passed, so the default of PROV_RSA_AES is used. Each test of this
        // fixture therefore depends on the registration above having set that default.
        ASSERT_TRUE(CryptAcquireContextA(&prov, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT));
    }
    void TearDown() override { EXPECT_TRUE(CryptReleaseContext(prov, 0)); }

    // Reports a failed import without ending the test and then returns the handle as the call left
    // it. Keys are exportable unless the caller says otherwise, because the tests read them back
    // through exportBlob and plainOf.
    HCRYPTKEY importPlain(ALG_ID alg, const Bytes &secret, DWORD flags = CRYPT_EXPORTABLE) {
        const Bytes blob = plainBlob(alg, secret);
        HCRYPTKEY key = 0;
        EXPECT_TRUE(CryptImportKey(prov, blob.data(), static_cast<DWORD>(blob.size()), 0, flags, &key))
            << std::hex << GetLastError();
        return key;
    }
    // Builds a PLAINTEXTKEYBLOB by hand: type, version, two reserved zero octets, then algorithm
    // and key length as little-endian DWORDs, then the key. For 16 octets of CALG_AES_128
    // (0x660E), octets 4 to 11 are 0E 66 00 00 10 00 00 00.
    static Bytes plainBlob(ALG_ID alg, const Bytes &secret) {
        Bytes blob = {PLAINTEXTKEYBLOB, CUR_BLOB_VERSION, 0, 0};
        for (int i = 0; i < 4; ++i) blob.push_back(static_cast<BYTE>(alg >> (8 * i)));
        for (int i = 0; i < 4; ++i) blob.push_back(static_cast<BYTE>(secret.size() >> (8 * i)));
        blob.insert(blob.end(), secret.begin(), secret.end());
        return blob;
    }
    // Asks for the length with a null buffer, then exports into a buffer of that size. When the
    // length query is refused the result is an empty blob, so callers check the size before
    // indexing. The final resize keeps only the octets the second call reports.
    Bytes exportBlob(HCRYPTKEY key, HCRYPTKEY wrappingKey, DWORD type) {
        DWORD length = 0;
        if (!CryptExportKey(key, wrappingKey, type, 0, nullptr, &length)) return {};
        Bytes blob(length);
        EXPECT_TRUE(CryptExportKey(key, wrappingKey, type, 0, blob.data(), &length));
        blob.resize(length);
        return blob;
    }
    // Drops the 8 octets of BLOBHEADER and the 4 of the key length. A blob with nothing after
    // them, including the empty one of a refused export, gives an empty key.
    Bytes plainOf(HCRYPTKEY key) {
        const Bytes blob = exportBlob(key, 0, PLAINTEXTKEYBLOB);
        return blob.size() > 12 ? Bytes(blob.begin() + 12, blob.end()) : Bytes{};
    }

    // Shared by the whole suite, created in SetUpTestSuite and deleted in TearDownTestSuite,
    // whereas prov is acquired anew for each test.
    static orvalis::test::TempDir *folder;
    HCRYPTPROV prov = 0;
};
orvalis::test::TempDir *BaseCspProvider::folder = nullptr;

TEST_F(BaseCspProvider, RegisteredAsTheDefaultWhereNoneWasSet) {
    std::string text;
    ASSERT_TRUE(readRegistryString(RegistryHive::LocalMachine,
                                   std::string("SOFTWARE\\Microsoft\\Cryptography\\Defaults\\Provider\\") + kBaseName,
                                   "Image Path", 4096, text));
    EXPECT_EQ(text, BASECSP_MODULE);
    ASSERT_TRUE(readRegistryString(RegistryHive::LocalMachine,
                                   "SOFTWARE\\Microsoft\\Cryptography\\Defaults\\Provider Types\\Type 024", "Name",
                                   4096, text));
    EXPECT_EQ(text, kBaseName);
    ASSERT_TRUE(readRegistryString(RegistryHive::LocalMachine,
                                   "SOFTWARE\\Microsoft\\Cryptography\\Defaults\\Provider Types\\Type 001", "Name",
                                   4096, text));
    EXPECT_EQ(text, "Somebody Else's Provider");

    char name[64] = {};
    DWORD length = sizeof name;
    ASSERT_TRUE(CryptGetProvParam(prov, PP_NAME, reinterpret_cast<BYTE *>(name), &length, 0));
    EXPECT_STREQ(name, kBaseName);
    // Named, it serves type 1 only as that type's default; containers it has none.
    HCRYPTPROV other = 0;
    EXPECT_FALSE(CryptAcquireContextA(&other, nullptr, kBaseName, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT));
    EXPECT_EQ(GetLastError(), NTE_PROV_TYPE_NO_MATCH);
    // The provider type is right this time and CRYPT_VERIFYCONTEXT is missing, so it is the
    // request for a container that fails, with a different code from the type mismatch above.
    EXPECT_FALSE(CryptAcquireContextA(&other, "box", kBaseName, PROV_RSA_AES, 0));
    EXPECT_EQ(GetLastError(), NTE_BAD_KEYSET);
}

TEST_F(BaseCspProvider, GeneratedKeysHaveTheirLengthsAndParity) {
    // A bits value of 0 asks for the algorithm's default length. The octets count stored key
    // bytes, parity bits included, so a default DES key is 8 octets.
    struct Case {
        ALG_ID alg;
        DWORD bits;
        std::size_t octets;
    } cases[] = {
        {CALG_DES, 0, 8},         {CALG_3DES_112, 0, 16},  {CALG_3DES, 0, 24},       {CALG_3DES, 192, 24},
        {CALG_RC2, 0, 16},        {CALG_RC2, 40, 5},       {CALG_RC2, 128, 16},      {CALG_AES_128, 0, 16},
        {CALG_AES_192, 192, 24},  {CALG_AES_256, 0, 32},
    };
    for (const Case &c : cases) {
        HCRYPTKEY key = 0;
        // CryptGenKey takes the length in the upper 16 bits of its flags. 40 bits and
        // CRYPT_EXPORTABLE give 0x00280001.
        ASSERT_TRUE(CryptGenKey(prov, c.alg, c.bits << 16 | CRYPT_EXPORTABLE, &key)) << std::hex << c.alg;
        const Bytes secret = plainOf(key);
        ASSERT_EQ(secret.size(), c.octets) << std::hex << c.alg;
        // Setting odd parity changes nothing in a key that already has it, so equality shows that
        // each octet was right.
        if (c.alg == CALG_DES || c.alg == CALG_3DES || c.alg == CALG_3DES_112) {
            EXPECT_EQ(secret, withOddParity(secret));
        }
        DWORD bits = 0;
        DWORD length = sizeof bits;
        ASSERT_TRUE(CryptGetKeyParam(key, KP_KEYLEN, reinterpret_cast<BYTE *>(&bits), &length, 0));
        // KP_KEYLEN counts the parity bits as well: a CALG_3DES key answers 24 * 8 = 192, not 168.
        EXPECT_EQ(bits, c.octets * 8);
        EXPECT_TRUE(CryptDestroyKey(key));
    }
    const std::pair<ALG_ID, DWORD> refused[] = {
        {CALG_RC4, NTE_BAD_ALGID}, {CALG_RSA_KEYX, NTE_BAD_ALGID}, {CALG_AES_128 | 0, NTE_BAD_FLAGS}};
    for (const auto &[alg, code] : refused) {
        HCRYPTKEY key = 0;
        // The algorithm of the NTE_BAD_FLAGS row is a good one, so it needs a wrong length to be
        // refused: 256 bits asked of CALG_AES_128.
        const DWORD flags = code == NTE_BAD_FLAGS ? 256u << 16 : 0;
        EXPECT_FALSE(CryptGenKey(prov, alg, flags, &key));
        EXPECT_EQ(GetLastError(), code) << std::hex << alg;
    }
    // A key made without CRYPT_EXPORTABLE stays in the provider.
    HCRYPTKEY kept = 0;
    ASSERT_TRUE(CryptGenKey(prov, CALG_AES_128, 0, &kept));
    DWORD length = 0;
    // The refusal already comes at the length query, before a buffer is offered.
    EXPECT_FALSE(CryptExportKey(kept, 0, PLAINTEXTKEYBLOB, 0, nullptr, &length));
    EXPECT_EQ(GetLastError(), NTE_BAD_KEY_STATE);
}

// Wrapped through the provider, each blob's payload is libcrypto's wrap of
// the key (or unwraps by it), and imports back to the same key.
TEST_F(BaseCspProvider, WrappedKeyBlobsMatchLibcrypto) {
    // The rows cover the forms a wrap can take: any listed key under AES, DES-family keys under
    // triple DES without a length octet, and RC2 and AES keys under triple DES with one. The last
    // row has a two-key wrapping key.
    struct Case {
        ALG_ID kekAlg;
        std::size_t kekOctets;
        ALG_ID keyAlg;
        std::size_t keyOctets;
    } cases[] = {
        {CALG_AES_128, 16, CALG_AES_128, 16}, {CALG_AES_192, 24, CALG_AES_256, 32},
        {CALG_AES_256, 32, CALG_3DES, 24},    {CALG_AES_256, 32, CALG_RC4, 16},
        {CALG_3DES, 24, CALG_3DES, 24},       {CALG_3DES, 24, CALG_3DES_112, 16},
        {CALG_3DES, 24, CALG_DES, 8},         {CALG_3DES, 24, CALG_RC2, 5},
        {CALG_3DES, 24, CALG_AES_128, 16},    {CALG_3DES_112, 16, CALG_3DES, 24},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.kekAlg << " over " << c.keyAlg);
        const Bytes kekBytes = libcryptoRandom(c.kekOctets);
        const bool desKey = c.keyAlg == CALG_DES || c.keyAlg == CALG_3DES || c.keyAlg == CALG_3DES_112;
        // DES-family keys go out with odd parity whatever they held.
        const Bytes keyBytes = libcryptoRandom(c.keyOctets);
        const Bytes sent = desKey ? withOddParity(keyBytes) : keyBytes;
        const HCRYPTKEY kek = importPlain(c.kekAlg, kekBytes);
        const HCRYPTKEY key = importPlain(c.keyAlg, keyBytes);
        const Bytes blob = exportBlob(key, kek, SYMMETRICWRAPKEYBLOB);
        ASSERT_GT(blob.size(), 12u);
        EXPECT_EQ(blob[0], SYMMETRICWRAPKEYBLOB);
        EXPECT_EQ(blob[1], CUR_BLOB_VERSION);
        ALG_ID inBlob = 0;
        ALG_ID wrapAlg = 0;
        // The blob is a plain octet buffer, so the algorithm identifiers are copied out rather
        // than read through a cast pointer that might be misaligned.
        std::memcpy(&inBlob, blob.data() + 4, 4);
        std::memcpy(&wrapAlg, blob.data() + 8, 4);
        EXPECT_EQ(inBlob, c.keyAlg);
        EXPECT_EQ(wrapAlg, c.kekAlg);
        const Bytes payload(blob.begin() + 12, blob.end());
        // The triple-DES wrap starts from a random IV, so two wraps of one key differ and the
        // payload can only be checked by unwrapping it. The AES branch below compares the wrapped
        // octets directly.
        if (c.kekAlg == CALG_3DES) {
            const Bytes inner = libcryptoWrap(EVP_des_ede3_wrap(), false, kekBytes, payload);
            if (desKey) {
                EXPECT_EQ(inner, sent);
            } else {
                // RFC 3217's length octet, the key, random padding.
                ASSERT_FALSE(inner.empty());
                // For the 5-octet RC2 key the inner data is 05, the five key octets and two octets
                // of padding, 8 in all. The padding is random and is left out of the comparison.
                EXPECT_EQ(inner[0], c.keyOctets);
                EXPECT_EQ(Bytes(inner.begin() + 1, inner.begin() + 1 + static_cast<std::ptrdiff_t>(c.keyOctets)),
                          sent);
            }
        } else if (c.kekAlg != CALG_3DES_112) {
            EXPECT_EQ(payload, libcryptoWrap(aesWrapOf(c.kekOctets), true, kekBytes, sent));
        }
        HCRYPTKEY back = 0;
        ASSERT_TRUE(CryptImportKey(prov, blob.data(), static_cast<DWORD>(blob.size()), kek, CRYPT_EXPORTABLE, &back))
            << std::hex << GetLastError();
        // Compared with the parity-adjusted key, not with the octets first imported, since the
        // adjusted form is what was wrapped.
        EXPECT_EQ(plainOf(back), sent);
        // The two-key triple DES wraps as the three-key K1 K2 K1.
        if (c.kekAlg == CALG_3DES_112) {
            // Repeating the first 8 octets turns the 16-octet key into the 24 octets libcrypto's
            // cipher needs. The result is compared without a length octet, which holds because the
            // key in this row is a triple-DES one.
            Bytes expanded = kekBytes;
            expanded.insert(expanded.end(), kekBytes.begin(), kekBytes.begin() + 8);
            EXPECT_EQ(libcryptoWrap(EVP_des_ede3_wrap(), false, expanded, payload), sent);
        }
        for (HCRYPTKEY k : {kek, key, back}) EXPECT_TRUE(CryptDestroyKey(k));
    }
}

// Blobs the provider refuses, each with its code; no key is left.
TEST_F(BaseCspProvider, BadBlobsRefused) {
    const Bytes aesKek = libcryptoRandom(32);
    const HCRYPTKEY kek = importPlain(CALG_AES_256, aesKek);
    const HCRYPTKEY tdesKek = importPlain(CALG_3DES, libcryptoRandom(24));
    const HCRYPTKEY key = importPlain(CALG_AES_128, libcryptoRandom(16));
    const Bytes good = exportBlob(key, kek, SYMMETRICWRAPKEYBLOB);
    // A 16-octet key grows by 8 octets in the AES wrap, after 12 octets of header and algorithm.
    // The offsets and cuts below rely on this size.
    ASSERT_EQ(good.size(), 12u + 24u);
    const Bytes plain = plainBlob(CALG_AES_128, libcryptoRandom(16));
    // Both helpers take the blob by value, so good and plain stay intact for the other rows.
    auto changed = [](Bytes blob, std::size_t at, BYTE value) {
        blob[at] = value;
        return blob;
    };
    auto cut = [](Bytes blob, std::size_t length) {
        blob.resize(length);
        return blob;
    };
    // In 32-bit arithmetic 12 + 0xFFFFFFFF wraps round to 11, which would pass a check that the
    // blob is long enough. The claimed length has to be refused without such a sum.
    Bytes wrongSize = plain;
    wrongSize[8] = 0xFF;
    wrongSize[9] = wrongSize[10] = wrongSize[11] = 0xFF;
    // The key algorithm in the header is not covered by the wrap's integrity value, so the unwrap
    // itself succeeds. It yields 16 octets where CALG_AES_256 needs 32, and only the length check
    // catches that.
    Bytes claimsAes256 = good;
    claimsAes256[4] = static_cast<BYTE>(CALG_AES_256);
    claimsAes256[5] = static_cast<BYTE>(CALG_AES_256 >> 8);
    // Each row spoils one aspect of a good blob or pairs a good blob with the wrong import key, so
    // the code points to a single cause. The two cuts of the wrapped part differ: 16 octets are
    // whole blocks but below the minimum of 24, while 21 are not whole blocks.
    struct Case {
        const char *name;
        Bytes blob;
        HCRYPTKEY importKey;
        DWORD code;
    } cases[] = {
        {"header cut", cut(plain, 7), 0, NTE_BAD_DATA},
        {"no key length", cut(plain, 10), 0, NTE_BAD_DATA},
        {"key cut", cut(plain, plain.size() - 1), 0, NTE_BAD_DATA},
        {"key length 0xFFFFFFFF", wrongSize, 0, NTE_BAD_DATA},
        {"blob version 3", changed(plain, 1, 3), 0, NTE_BAD_VER},
        {"unknown blob type", changed(plain, 0, 0x42), 0, NTE_BAD_TYPE},
        {"RSA algorithm", changed(changed(plain, 4, 0x00), 5, 0xA4), 0, NTE_BAD_ALGID},
        {"plaintext with an import key", plain, kek, NTE_BAD_KEY},
        {"wrapped without a key", good, 0, NTE_BAD_PUBLIC_KEY},
        {"wrapped under another algorithm", good, tdesKek, NTE_BAD_ALGID},
        {"wrapping algorithm changed", changed(good, 8, static_cast<BYTE>(CALG_AES_128)), kek, NTE_BAD_ALGID},
        {"wrapped octet changed", changed(good, 20, good[20] ^ 1), kek, NTE_BAD_DATA},
        {"wrapped cut to 16", cut(good, 12 + 16), kek, NTE_BAD_DATA},
        {"wrapped not whole blocks", cut(good, good.size() - 3), kek, NTE_BAD_DATA},
        {"no wrapped octets", cut(good, 12), kek, NTE_BAD_DATA},
        {"unwrapped length not the algorithm's", claimsAes256, kek, NTE_BAD_DATA},
    };
    for (const Case &c : cases) {
        // A value other than 0 to start with, so the check for 0 below shows that the failing call
        // cleared the handle.
        HCRYPTKEY imported = 9;
        // Clears the code left by the previous row, so that a call which fails without setting one
        // cannot pass on a stale value.
        SetLastError(0);
        EXPECT_FALSE(CryptImportKey(prov, c.blob.data(), static_cast<DWORD>(c.blob.size()), c.importKey, 0,
                                    &imported))
            << c.name;
        EXPECT_EQ(GetLastError(), c.code) << c.name;
        EXPECT_EQ(imported, 0u) << c.name;
    }

    // Combinations without a wrapped form.
    const HCRYPTKEY rc4 = importPlain(CALG_RC4, libcryptoRandom(16));
    const HCRYPTKEY des = importPlain(CALG_DES, libcryptoRandom(8));
    const HCRYPTKEY rc2Kek = importPlain(CALG_RC2, libcryptoRandom(16));
    // RC4 is refused here only because of its wrapping key; under AES-256 the test above wraps it.
    // A DES key has 8 octets, below the 16 the AES wrap needs at least.
    const std::tuple<const char *, HCRYPTKEY, HCRYPTKEY, DWORD> exports[] = {
        {"RC4 under triple DES", rc4, tdesKek, NTE_BAD_ALGID},
        {"DES under AES", des, kek, NTE_BAD_ALGID},
        {"under RC2", key, rc2Kek, NTE_BAD_ALGID},
        {"without a wrapping key", key, 0, NTE_BAD_KEY},
    };
    for (const auto &[name, wrapped, wrapping, code] : exports) {
        DWORD length = 0;
        EXPECT_FALSE(CryptExportKey(wrapped, wrapping, SYMMETRICWRAPKEYBLOB, 0, nullptr, &length)) << name;
        EXPECT_EQ(GetLastError(), code) << name;
    }
    // One octet short, 35 for a blob of 36. The call fails, yet it replaces the length with the
    // size needed, so a caller can allocate and try again.
    DWORD small = static_cast<DWORD>(good.size() - 1);
    Bytes buffer(good.size());
    EXPECT_FALSE(CryptExportKey(key, kek, SYMMETRICWRAPKEYBLOB, 0, buffer.data(), &small));
    EXPECT_EQ(GetLastError(), ERROR_MORE_DATA);
    EXPECT_EQ(small, good.size());
}

}  // namespace
