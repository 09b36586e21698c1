// CPVerifySignature over hash and key objects built in the test (the key
// from openssl's PUBLICKEYBLOB), signatures made by openssl.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cryptoapi/cspinterface.h"
#include "csp/entry/cspapp.h"
#include "csp/entry/cspcontext.h"
#include "csp/entry/csphash.h"
#include "csp/entry/cspkey.h"
#include "csp/entry/tests/openssl_rsa_key.h"
#include "src/TokenDesk/seededrandom.h"
#include "larbg/larbgdss.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

using namespace orvalis::platform;

// Declared by hand with C linkage. The linker matches such a function by name alone, so a change
// to the parameters of the definition must be repeated here or the call goes wrong without a link
// error.
extern "C" BOOL CPVerifySignature(HCRYPTPROV, HCRYPTHASH, const BYTE *, DWORD, HCRYPTKEY, const char16_t *, DWORD);

namespace {

using Bytes = std::vector<std::uint8_t>;
using csp::CSPcontext;
using csp::CSPhash;
using csp::CSPkey;
using orvalis::test::readFileBytes;
using orvalis::test::writeFile;
using orvalis::test::runChecked;

constexpr ALG_ID kSha1 = 0x8004, kSha256 = 0x800C, kSsl3ShaMd5 = 0x8008;

// Turns a big-endian signature of openssl into the little-endian order CryptoAPI uses, and back.
// Works on its own copy, so the caller's bytes stay as they are.
Bytes reversed(Bytes b) {
    std::reverse(b.begin(), b.end());
    return b;
}

// Calls the entry point directly, with object addresses as handles. The context that verifies, the
// one listing the hashes and the one given to the key are three different objects, so these tests
// also show that a hash and a key of other contexts are accepted.
class VerifyTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The import returns the number of bytes it used; anything but the full blob size means
        // the key was not read as a whole.
        const Bytes &blob = csptest::sharedRsaKey().publicBlob;
        ASSERT_EQ(key->importPublicKeyBlob(blob.data(), blob.size()), static_cast<int>(blob.size()));
    }
    // A finished hash of the other context over `data`.
    CSPhash *hashOf(ALG_ID alg, const std::string &data) {
        auto *hash = new CSPhash(&hashContext, alg, true);
        // A hash is accepted as a handle only once a context lists it; without this call
        // verification would answer NTE_BAD_HASH.
        hashContext.addHash(hash);
        EXPECT_TRUE(hash->init());
        hash->update(data.data(), data.size());
        hash->finish();
        return hash;
    }
    // A key of 0 stands for the fixture's key, so this helper can't pass a missing key. The
    // refusal test calls the entry point itself for that.
    BOOL verify(CSPhash *hash, const Bytes &littleEndian, DWORD flags, HCRYPTKEY k = 0) {
        return CPVerifySignature(reinterpret_cast<HCRYPTPROV>(&context), reinterpret_cast<HCRYPTHASH>(hash),
                                 littleEndian.data(), static_cast<DWORD>(littleEndian.size()),
                                 k != 0 ? k : reinterpret_cast<HCRYPTKEY>(key), nullptr, flags);
    }
    // Call it on a finished hash, since the value is read as it stands.
    static Bytes valueOf(CSPhash *hash) { return Bytes(hash->getValue(), hash->getValue() + hash->getValueLength()); }

    CSPcontext context{CRYPT_VERIFYCONTEXT, ""};
    CSPcontext hashContext{CRYPT_VERIFYCONTEXT, ""};
    CSPcontext keyContext{CRYPT_VERIFYCONTEXT, ""};
    // Stays below keyContext: members are built in the order they are declared, and the key takes
    // that context's address.
    CSPkey *key = new CSPkey(&keyContext, csp::kCalgRsaSign);
};

}  // namespace

// openssl signs the hash value, not the message, and the provider must accept the result, refuse
// it with one bit changed, and refuse it under the other padding format.
TEST_F(VerifyTest, SignaturesOfOpenSslAcceptedAndAlteredOnesRefused) {
    struct Case {
        const char *what;
        ALG_ID alg;
        DWORD flags;
        std::vector<std::string> options;
    };
    // Flag 1 leaves out the hash identifier and flag 4 chooses X9.31, which the openssl options
    // mirror. An X9.31 signature is the smaller of s and n - s, so which form comes out depends on
    // the message; three messages make it likelier that both are met.
    const Case cases[] = {
        {"SHA-256 DigestInfo", kSha256, 0, {"digest:sha256"}},
        {"SHA-1 DigestInfo", kSha1, 0, {"digest:sha1"}},
        {"SHA-256 without its identifier", kSha256, 1, {"rsa_padding_mode:pkcs1"}},
        {"SSL3 SHA-1 and MD5", kSsl3ShaMd5, 0, {"rsa_padding_mode:pkcs1"}},
        {"X9.31 SHA-1", kSha1, 4, {"digest:sha1", "rsa_padding_mode:x931"}},
        {"X9.31 SHA-1, another message", kSha1, 4, {"digest:sha1", "rsa_padding_mode:x931"}},
        {"X9.31 SHA-1, a third message", kSha1, 4, {"digest:sha1", "rsa_padding_mode:x931"}},
    };
    int n = 0;
    for (const Case &c : cases) {
        // The counter makes each row's message different, from "wiadomosc 0" to "wiadomosc 6".
        CSPhash *hash = hashOf(c.alg, std::string("wiadomosc ") + std::to_string(n++));
        Bytes signature = reversed(csptest::sharedRsaKey().pkeyutl("-sign", valueOf(hash), c.options));
        EXPECT_TRUE(verify(hash, signature, c.flags)) << c.what << " " << std::hex << csp::getCspLastError();
        // Bit 0 of byte 5 is bit 40 of the little-endian number. So small a change leaves its size
        // about the same, and the refusal comes from the content, not the length. The same flip
        // below restores the signature.
        signature[5] ^= 1;
        EXPECT_FALSE(verify(hash, signature, c.flags)) << c.what;
        EXPECT_EQ(csp::getCspLastError(), NTE_BAD_SIGNATURE) << c.what;
        signature[5] ^= 1;
        // The other format refuses it.
        EXPECT_FALSE(verify(hash, signature, c.flags ^ 4)) << c.what;
        EXPECT_EQ(csp::getCspLastError(), NTE_BAD_SIGNATURE) << c.what;
    }
}

TEST_F(VerifyTest, UnfinishedHashIsFinishedAndASignatureShorterThanTheKeyKeepsItsValue) {
    auto *open = new CSPhash(&hashContext, kSha256, true);
    hashContext.addHash(open);
    ASSERT_TRUE(open->init());
    open->update("abc", 3);
    // The digest is written out because reading it from the object would need a finished hash, and
    // this one must reach the verification still open.
    const Bytes abc = {0xba, 0x78, 0x16, 0xbf, 0x8f, 0x01, 0xcf, 0xea, 0x41, 0x41, 0x40, 0xde, 0x5d, 0xae, 0x22, 0x23,
                       0xb0, 0x03, 0x61, 0xa3, 0x96, 0x17, 0x7a, 0x9c, 0xb4, 0x10, 0xff, 0x61, 0xf2, 0x00, 0x15, 0xad};
    EXPECT_TRUE(verify(open, reversed(csptest::sharedRsaKey().pkeyutl("-sign", abc, {"digest:sha256"})), 0));
    // Verifying finishes the caller's hash as a side effect, so no more data can follow.
    EXPECT_TRUE(open->isFinished());

    // A signature whose most significant byte is 0, given without it.
    CSPkey signer(nullptr, csp::kCalgRsaSign);
    const Bytes &blob = csptest::sharedRsaKey().privateBlob;
    ASSERT_GT(signer.importPrivateKeyBlob(blob.data(), blob.size()), 0);
    auto rbg = tokendesk::CreateSeededRandom();
    ASSERT_TRUE(rbg);
    Bytes digest(32, 0);
    // The top byte of a signature is 0 about once in 128 to 256 tries, depending on the modulus,
    // so 20000 tries practically always find one.
    for (int tries = 0; tries < 20000; ++tries) {
        // The counter goes into two bytes, enough for 20000 different digests: try 300 gives 44
        // and 1, as 300 = 1 * 256 + 44.
        digest[0] = static_cast<std::uint8_t>(tries);
        digest[1] = static_cast<std::uint8_t>(tries >> 8);
        MemFile out;
        ASSERT_EQ(signer.privateKey.signPkcs1(digest.data(), 32, 3, rbg.get(), out), 0);
        // The output is big-endian, so its first byte is the most significant one.
        if (*out.GetPointer(0) != 0) continue;
        auto *hash = new CSPhash(&hashContext, kSha256, true);
        hashContext.addHash(hash);
        // The digest is set directly, as there is no message behind it.
        ASSERT_TRUE(hash->setValue(digest.data(), digest.size(), false));
        // After the reversal the zero byte stands last. Dropping it leaves 255 bytes with the same
        // numeric value, which must still verify against a 256-byte key.
        Bytes little = reversed(Bytes(out.GetPointer(0), out.GetPointer(0) + out.GetSize()));
        ASSERT_EQ(little.back(), 0);
        little.pop_back();
        EXPECT_TRUE(verify(hash, little, 0)) << tries;
        return;
    }
    FAIL() << "no signature with a leading zero byte";
}

TEST_F(VerifyTest, Refusals) {
    CSPhash *hash = hashOf(kSha256, "x");
    const Bytes good = reversed(csptest::sharedRsaKey().pkeyutl("-sign", valueOf(hash), {"digest:sha256"}));
    CSPkey aes(&keyContext, csp::kCalgAes128);
    CSPkey noPublicKey(&keyContext, csp::kCalgRsaKeyx);
    // A real hash object that is never passed to addHash, so it is the missing list entry that
    // gets it refused.
    CSPhash unknown(&hashContext, 0x8005, false);
    struct Case {
        const char *what;
        HCRYPTPROV prov;
        HCRYPTHASH hash;
        const BYTE *signature;
        DWORD length;
        HCRYPTKEY key;
        DWORD flags;
        DWORD error;
    };
    const auto prov = reinterpret_cast<HCRYPTPROV>(&context);
    const auto h = reinterpret_cast<HCRYPTHASH>(hash);
    const auto k = reinterpret_cast<HCRYPTKEY>(key);
    // One byte more than the 256 of the key, the shortest length that is too long.
    const Bytes tooLong(257, 1);
    const Case cases[] = {
        {"no context", 0, h, good.data(), 256, k, 0, NTE_BAD_UID},
        {"a stale context", prov + 1, h, good.data(), 256, k, 0, NTE_BAD_UID},
        {"no signature", prov, h, nullptr, 256, k, 0, ERROR_INVALID_PARAMETER},
        {"no hash", prov, 0, good.data(), 256, k, 0, NTE_BAD_HASH},
        {"a hash not on the list", prov, reinterpret_cast<HCRYPTHASH>(&unknown), good.data(), 256, k, 0, NTE_BAD_HASH},
        {"no key", prov, h, good.data(), 256, 0, 0, NTE_BAD_KEY},
        {"a session key", prov, h, good.data(), 256, reinterpret_cast<HCRYPTKEY>(&aes), 0, NTE_BAD_KEY},
        {"flags 2", prov, h, good.data(), 256, k, 2, NTE_BAD_FLAGS},
        {"one byte longer than the key", prov, h, tooLong.data(), 257, k, 0, NTE_BAD_SIGNATURE},
        {"an RSA key without a public key", prov, h, good.data(), 0, reinterpret_cast<HCRYPTKEY>(&noPublicKey), 0,
         NTE_FAIL},
    };
    for (const Case &c : cases) {
        // Cleared before each call, so that a code left by the row before can't pass for this
        // row's error.
        csp::setCspLastError(0);
        EXPECT_FALSE(CPVerifySignature(c.prov, c.hash, c.signature, c.length, c.key, nullptr, c.flags)) << c.what;
        EXPECT_EQ(csp::getCspLastError(), c.error) << c.what;
    }
    // The unspoiled arguments still verify, so each refusal above came from what its row changed,
    // and none of them harmed the hash or the key.
    EXPECT_TRUE(CPVerifySignature(prov, h, good.data(), 256, k, nullptr, 0));
}
