/*
 * Checks the private key and parameter types for RSA, DSA, EC and Diffie-Hellman against keys that
 * the openssl command generates while the tests run. The DER that OpenSSL writes is read into the
 * library's types, must encode back to the same octets, and is then used to sign, decrypt or
 * derive values whose results OpenSSL confirms. Each key fixture generates its files once per
 * suite in a temporary folder. The RSA and DSA fixtures then read the stored DER into a fresh key
 * before each test, while the EC tests read the form they need themselves. Damaged, incomplete and
 * reordered encodings are built by hand from tag, length and value pieces.
 */
#include <gtest/gtest.h>

#include <openssl/bn.h>

#include <algorithm>
#include <string>
#include <vector>

#include "larbg/larbghashiso18031.h"
#include "labasic/laexception.h"
#include "lahash/lahash.h"
#include "libasn/tests/asntest.h"
#include "libx509/dhparams.h"
#include "libx509/dsaprvkey.h"
#include "libx509/ecprvkey.h"
#include "libx509/rsaprvkey.h"
#include "testsupport/key_oracle.h"

using asntest::Bytes;
using asntest::concat;
using asntest::encoded;
using asntest::readBytes;
using asntest::tlv;
using orvalis::test::opensslVerifiesDigest;
using orvalis::test::runChecked;
using orvalis::test::TempDir;

namespace {

// A repeatable pattern rather than a real hash: 5, 18, 31 and so on, reduced modulo 256. The
// signing calls only need input of the right length, and OpenSSL is given the same octets.
Bytes testDigest(std::size_t n) {
    Bytes d(n);
    for (std::size_t i = 0; i < n; ++i) d[i] = static_cast<std::uint8_t>(i * 13 + 5);
    return d;
}

// Copies the content, so the result stays valid when the MemFile is written again.
Bytes bytesOf(MemFile &f) { return Bytes(f.GetPointer(0), f.GetPointer(0) + f.GetSize()); }

Bytes valueOf(ASNoctstr &v) { return Bytes(v.valueData(), v.valueData() + v.length); }

// The value without leading zero octets.
Bytes magnitudeOf(ASNoctstr &v) {
    // A DER INTEGER whose top bit is set carries a zero octet in front, while BN_bn2bin writes
    // none. Removing it makes the two comparable.
    Bytes b = valueOf(v);
    while (!b.empty() && b[0] == 0) b.erase(b.begin());
    return b;
}

// A seeded generator for the signing operations.
class SeededRbg {
public:
    SeededRbg() {
        // The fixed seed makes the generator's output the same in each run. As a fixture member it
        // is built anew for each test, so tests do not depend on how much an earlier one consumed.
        const Bytes seed(32, 0x3A);
        rbg.init(seed.data(), static_cast<unsigned int>(seed.size()), "prvkeys");
    }
    LaRbg *get() { return &rbg; }

private:
    LaRbgHashIso18031 rbg;
};

// The DER that `openssl <tool> ... -outform DER` writes for a PEM key.
Bytes opensslDer(TempDir &dir, const std::string &name, std::vector<std::string> argv) {
    // The argument list is taken by value, so appending the output options leaves the caller's
    // list alone.
    argv.insert(argv.end(), {"-outform", "DER", "-out", dir.file(name).string()});
    runChecked(argv);
    return asntest::readFile(dir.file(name));
}

// ---------------------------------------------------------------- RSA

class RsaPrivateKeyTest : public ::testing::Test {
protected:
    // Runs once for the whole suite, because generating a 2048-bit key is slow. The tests share
    // the PEM file and its DER.
    static void SetUpTestSuite() {
        dir = new TempDir;
        runChecked({"openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out",
                    dir->file("key.pem")});
        // The -traditional option makes OpenSSL write the bare RSAPrivateKey structure instead of
        // wrapping it in PKCS#8, and the bare form is what the key type is asked to read here.
        der = opensslDer(*dir, "rsa.der", {"openssl", "rsa", "-in", dir->file("key.pem"), "-traditional"});
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    // The reader returns the number of octets it consumed, so this also proves that nothing of the
    // DER was left over. If it fails, GoogleTest does not run the test body.
    void SetUp() override { ASSERT_EQ(readBytes(key, der), static_cast<int>(der.size())); }

    // Held by pointer so that the folder can be released when the suite ends rather than when the
    // program exits.
    static inline TempDir *dir = nullptr;
    static inline Bytes der;
    RSAPrivateKey key;
    SeededRbg rbg;
};

TEST_F(RsaPrivateKeyTest, ReadsOpensslKeyAndWritesItBack) {
    EXPECT_EQ(encoded(key), der);
    EXPECT_EQ(key.getModulusBits(), 2048);
    EXPECT_EQ(key.getModulusBytes(), 256);
    RSAPrivateKey copy;
    copy.assign(key);
    EXPECT_TRUE(copy == key);
    EXPECT_EQ(encoded(copy), der);
    // Changing one CRT exponent must be enough to make the keys unequal, so the comparison covers
    // more than modulus and private exponent.
    copy.exponent2.setUint64(3);
    EXPECT_TRUE(copy != key);
}

TEST_F(RsaPrivateKeyTest, SignaturesVerifyWithOpenssl) {
    const Bytes digest = testDigest(32);
    MemFile pkcs1, pss, pss20;
    ASSERT_EQ(key.signPkcs1(digest.data(), 32, LA_HASH_SHA256, rbg.get(), pkcs1), 0);
    EXPECT_EQ(pkcs1.GetSize(), 256);
    EXPECT_TRUE(opensslVerifiesDigest(dir->file("key.pem"), digest, bytesOf(pkcs1), {"digest:sha256"}));
    // The last two arguments are the MGF1 hash and the salt length. Zero for both follows the
    // digest: OpenSSL accepts the result with a salt of 32 and its own default of SHA-256 for
    // MGF1.
    ASSERT_EQ(key.signPss(digest.data(), 32, LA_HASH_SHA256, rbg.get(), pss, 1, 0, 0), 0);
    EXPECT_TRUE(opensslVerifiesDigest(dir->file("key.pem"), digest, bytesOf(pss),
                                      {"digest:sha256", "rsa_padding_mode:pss", "rsa_pss_saltlen:32"}));
    ASSERT_EQ(key.signPss(digest.data(), 32, LA_HASH_SHA256, rbg.get(), pss20, 1, LA_HASH_SHA1, 20), 0);
    EXPECT_TRUE(opensslVerifiesDigest(dir->file("key.pem"), digest, bytesOf(pss20),
                                      {"digest:sha256", "rsa_padding_mode:pss", "rsa_pss_saltlen:20",
                                       "rsa_mgf1_md:sha1"}));
    // Without the mgf1 option OpenSSL assumes the signature's digest, SHA-256. The refusal proves
    // that SHA-1 was really used for the mask.
    EXPECT_FALSE(opensslVerifiesDigest(dir->file("key.pem"), digest, bytesOf(pss20),
                                       {"digest:sha256", "rsa_padding_mode:pss", "rsa_pss_saltlen:20"}));

    // A raw signature is checked with the public half.
    const Bytes message = testDigest(100);
    MemFile raw;
    ASSERT_EQ(key.signRaw(message.data(), 100, rbg.get(), raw), 0);
    RSAPublicKey pub;
    ASSERT_TRUE(key.getPublicKey(pub));
    EXPECT_EQ(pub.verifyRaw(message.data(), 100, raw.GetPointer(0), raw.GetSize()), 0);
}

TEST_F(RsaPrivateKeyTest, ResultCodes) {
    const Bytes digest = testDigest(64);
    const Bytes big(300, 0x11);
    MemFile out;
    // The digest has 32 octets but SHA-1 produces 20, and the mismatch gives 3.
    EXPECT_EQ(key.signPkcs1(digest.data(), 32, LA_HASH_SHA1, rbg.get(), out), 3);
    EXPECT_EQ(key.signPss(digest.data(), 32, LA_HASH_SHA1, rbg.get(), out, 1, 0, 0), 3);
    // 256 octets are fewer than 32 + 223 + 2.
    EXPECT_EQ(key.signPss(digest.data(), 32, LA_HASH_SHA256, rbg.get(), out, 1, 0, 223), 3);
    // 32 + 222 + 2 is exactly 256, so this is the longest salt that a 2048-bit modulus holds with
    // SHA-256.
    EXPECT_EQ(key.signPss(digest.data(), 32, LA_HASH_SHA256, rbg.get(), out, 1, 0, 222), 0);
    EXPECT_EQ(key.signRaw(big.data(), 300, rbg.get(), out), 3);
    EXPECT_EQ(key.decryptPkcs1(big.data(), 300, out), 3);
    // decryptRaw gets no buffer size, so the caller must provide room for the full modulus length.
    // Its input must have that length too: 255 octets are refused.
    std::vector<std::uint8_t> plain(256);
    EXPECT_EQ(key.decryptRaw(big.data(), 255, plain.data()), 3);

    // Masking needs a generator: the crypto library's refusal reaches the caller.
    EXPECT_THROW(key.signPkcs1(digest.data(), 32, LA_HASH_SHA256, nullptr, out), LaException);
    EXPECT_THROW(key.signPss(digest.data(), 32, LA_HASH_SHA256, nullptr, out, 1, 0, 0), LaException);

    RSAPrivateKey empty;
    EXPECT_EQ(empty.signPkcs1(digest.data(), 32, LA_HASH_SHA256, rbg.get(), out), 2);
    // Loading comes before the digest length check.
    EXPECT_EQ(empty.signPkcs1(digest.data(), 32, LA_HASH_SHA1, rbg.get(), out), 2);
    EXPECT_EQ(empty.signPss(digest.data(), 32, LA_HASH_SHA1, rbg.get(), out, 1, 0, 0), 2);
    // The cipher text is too short as well, but the missing key is noticed first, so the code is 2
    // and not 3.
    EXPECT_EQ(empty.decryptPkcs1(big.data(), 10, out), 2);
}

TEST_F(RsaPrivateKeyTest, DecryptsWhatOpensslEncrypted) {
    const Bytes secret{'k', 'l', 'u', 'c', 'z', ' ', 's', 'e', 's', 'j', 'i'};
    asntest::writeFile(dir->file("secret.bin"), secret);
    // Without padding options pkeyutl encrypts with PKCS#1 v1.5, which is what decryptPkcs1
    // undoes.
    runChecked({"openssl", "pkeyutl", "-encrypt", "-inkey", dir->file("key.pem"), "-in", dir->file("secret.bin"),
                "-out", dir->file("secret.enc")});
    Bytes cipher = asntest::readFile(dir->file("secret.enc"));
    MemFile out;
    ASSERT_EQ(key.decryptPkcs1(cipher.data(), int(cipher.size()), out), 0);
    EXPECT_EQ(bytesOf(out), secret);

    std::vector<std::uint8_t> block(256);
    ASSERT_EQ(key.decryptRaw(cipher.data(), int(cipher.size()), block.data()), 0);
    // The raw operation leaves the padding in place: 0, 2, non-zero filler, 0, then the secret.
    // With 11 octets of secret in a block of 256, the secret starts at index 245.
    EXPECT_EQ(block[0], 0);
    EXPECT_EQ(block[1], 2);
    EXPECT_EQ(Bytes(block.end() - secret.size(), block.end()), secret);

    // One changed bit makes the whole block decrypt to something unrelated, so the padding is no
    // longer found. That gives 1, distinct from the 3 for a wrong length.
    cipher[100] ^= 0x40;
    EXPECT_EQ(key.decryptPkcs1(cipher.data(), int(cipher.size()), out), 1);
}

// A PKCS#1 v1.5 block of `secret` encrypted by OpenSSL's arithmetic, whose
// top octet is zero: its padding is drawn again until the value is short.
Bytes cipherWithTopZero(RSAPrivateKey &key, const Bytes &secret) {
    BN_CTX *ctx = BN_CTX_new();
    // Each call allocates a new BIGNUM, because no target is passed; all four numbers are freed
    // together at the end.
    auto bn = [](ASNinteger &v) { return BN_bin2bn(v.valueData(), v.length, nullptr); };
    BIGNUM *n = bn(key.modulus), *e = bn(key.publicExponent), *m = BN_new(), *c = BN_new();
    const int k = BN_num_bytes(n);
    Bytes block(k), out(k);
    // The starting state is fixed, so for a given key the same sequence of paddings is tried.
    std::uint32_t state = 1;
    do {
        block[0] = 0;
        block[1] = 2;
        // With a block of 256 and a secret of 5 octets the filler takes indices 2 to 249, the
        // separating zero sits at 250 and the secret fills 251 to 255.
        for (int i = 2; i < k - 1 - int(secret.size()); ++i) {
            state = state * 1103515245u + 12345u;
            // The result lies between 1 and 255. A zero here would be taken as the end of the
            // padding, and the decrypted secret would come out too long.
            block[i] = std::uint8_t(1 + (state >> 16) % 255);
        }
        block[k - 1 - secret.size()] = 0;
        std::copy(secret.begin(), secret.end(), block.end() - secret.size());
        BN_bin2bn(block.data(), k, m);
        // Each pass encrypts another padding. A cipher value short enough to have a zero top octet
        // turns up roughly once in one or two hundred tries, so the loop ends quickly.
        BN_mod_exp(c, m, e, n, ctx);
    } while (BN_num_bytes(c) >= k);
    // Pads on the left to the full length. BN_bn2bin would drop the leading zero that this
    // function exists to produce.
    BN_bn2binpad(c, out.data(), k);
    for (BIGNUM *b : {n, e, m, c}) BN_free(b);
    BN_CTX_free(ctx);
    return out;
}

// RFC 8017 7.2.2 step 1: only a cipher text of the modulus length is opened,
// also where its value would fit in one octet less or has a zero octet more.
TEST_F(RsaPrivateKeyTest, Pkcs1CipherTextMustHaveTheModulusLength) {
    const Bytes secret{'s', 'e', 's', 'j', 'a'};
    Bytes cipher = cipherWithTopZero(key, secret);
    ASSERT_EQ(cipher.size(), 256u);
    ASSERT_EQ(cipher[0], 0);
    MemFile out;
    ASSERT_EQ(key.decryptPkcs1(cipher.data(), 256, out), 0);
    EXPECT_EQ(bytesOf(out), secret);
    // The number is the same without its zero octet, but the length is 255 and not 256, so it must
    // be refused. The next two calls do the same with one zero too many and with no octets at all.
    EXPECT_EQ(key.decryptPkcs1(cipher.data() + 1, 255, out), 3);
    cipher.insert(cipher.begin(), 0);
    EXPECT_EQ(key.decryptPkcs1(cipher.data(), 257, out), 3);
    EXPECT_EQ(key.decryptPkcs1(cipher.data(), 0, out), 3);
}

// d = e^-1 mod (p-1)(q-1), by OpenSSL.
Bytes phiInverse(ASNinteger &e, ASNinteger &p, ASNinteger &q) {
    BN_CTX *ctx = BN_CTX_new();
    auto bn = [](ASNinteger &v) { return BN_bin2bn(v.valueData(), v.length, nullptr); };
    BIGNUM *eb = bn(e), *pb = bn(p), *qb = bn(q), *phi = BN_new(), *d = BN_new();
    // Both primes are lowered by one in place, so pb and qb hold p-1 and q-1 from here on.
    BN_sub_word(pb, 1);
    BN_sub_word(qb, 1);
    BN_mul(phi, pb, qb, ctx);
    BN_mod_inverse(d, eb, phi, ctx);
    // Sized from the number itself, so the result has no leading zero. Compare it through
    // magnitudeOf and not with the raw DER value.
    Bytes out(BN_num_bytes(d));
    BN_bn2bin(d, out.data());
    for (BIGNUM *b : {eb, pb, qb, phi, d}) BN_free(b);
    BN_CTX_free(ctx);
    return out;
}

TEST_F(RsaPrivateKeyTest, CompletesMissingComponents) {
    // Each case clears the listed members and expects completion to rebuild them. The flag sameD
    // tells whether the key's own private exponent was kept, in which case the finished key must
    // equal the original in full.
    struct Case {
        const char *name;
        std::vector<ASNinteger RSAPrivateKey::*> dropped;
        bool sameD;
    };
    const Case cases[] = {
        {"n e d p", {&RSAPrivateKey::prime2, &RSAPrivateKey::exponent1, &RSAPrivateKey::exponent2,
                     &RSAPrivateKey::coefficient}, true},
        {"n e d q", {&RSAPrivateKey::prime1, &RSAPrivateKey::coefficient}, true},
        {"p q e", {&RSAPrivateKey::modulus, &RSAPrivateKey::privateExponent, &RSAPrivateKey::exponent1,
                   &RSAPrivateKey::exponent2, &RSAPrivateKey::coefficient}, false},
        {"p coefficient e d", {&RSAPrivateKey::modulus, &RSAPrivateKey::prime2}, true},
    };
    // The case that keeps p and the coefficient can work because the coefficient is the inverse of
    // q modulo p. Inverting it again gives q, provided q is smaller than p, and the modulus is
    // then their product.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RSAPrivateKey partial;
        partial.assign(key);
        for (auto member : c.dropped) (partial.*member).clear();
        ASSERT_TRUE(partial.completeComponents());
        if (c.sameD) {
            EXPECT_TRUE(partial == key);
        } else {
            // OpenSSL's d is taken modulo lcm(p-1, q-1); ours modulo (p-1)(q-1).
            EXPECT_EQ(magnitudeOf(partial.privateExponent), phiInverse(key.publicExponent, key.prime1, key.prime2));
            // These two depend only on the primes, so they must match the original even though the
            // private exponent differs.
            for (auto member : {&RSAPrivateKey::modulus, &RSAPrivateKey::coefficient})
                EXPECT_TRUE((partial.*member).equals(key.*member));
        }
        const Bytes digest = testDigest(32);
        MemFile sig;
        // Signing with the completed key and checking against the original file shows that the
        // rebuilt parts work together, also where d has another value than OpenSSL's.
        ASSERT_EQ(partial.signPkcs1(digest.data(), 32, LA_HASH_SHA256, rbg.get(), sig), 0);
        EXPECT_TRUE(opensslVerifiesDigest(dir->file("key.pem"), digest, bytesOf(sig), {"digest:sha256"}));
    }
}

// e from d and the primes: d taken modulo (p-1)(q-1) gives back e.
TEST_F(RsaPrivateKeyTest, CompletesPublicExponentFromPrivateOne) {
    RSAPrivateKey phiKey;
    phiKey.assign(key);
    // OpenSSL's d is reduced modulo lcm(p-1, q-1), and inverting that modulo (p-1)(q-1) need not
    // give back 65537. So d is first rebuilt from e, and only then are e and the modulus cleared.
    phiKey.privateExponent.clear();
    ASSERT_TRUE(phiKey.completeComponents());
    phiKey.publicExponent.clear();
    phiKey.modulus.clear();
    ASSERT_TRUE(phiKey.completeComponents());
    EXPECT_EQ(phiKey.publicExponent.toUint64(), 65537u);
    EXPECT_TRUE(phiKey.modulus.equals(key.modulus));
}

TEST_F(RsaPrivateKeyTest, CompletionReplacesWrongExponentsAndRefusesTooLittle) {
    RSAPrivateKey wrong;
    wrong.assign(key);
    // Exponents that are present but wrong must be computed anew from d and the primes, not kept
    // because they are there.
    wrong.exponent1.setUint64(7);
    wrong.exponent2.setUint64(9);
    ASSERT_TRUE(wrong.completeComponents());
    EXPECT_TRUE(wrong == key);

    // What remains is too little in each case: no prime at all, neither exponent, q without p and
    // modulus, and p alone with e and d. The first one shows that completion does not try to
    // recover primes from n, e and d.
    const std::vector<std::vector<ASNinteger RSAPrivateKey::*>> refused = {
        {&RSAPrivateKey::prime1, &RSAPrivateKey::prime2},
        {&RSAPrivateKey::publicExponent, &RSAPrivateKey::privateExponent},
        {&RSAPrivateKey::modulus, &RSAPrivateKey::prime1},
        {&RSAPrivateKey::modulus, &RSAPrivateKey::prime2, &RSAPrivateKey::coefficient},
    };
    for (const auto &dropped : refused) {
        RSAPrivateKey partial;
        partial.assign(key);
        for (auto member : dropped) (partial.*member).clear();
        // The encodings before and after must agree, so a refused completion leaves no half-filled
        // key behind.
        const Bytes before = encoded(partial);
        EXPECT_FALSE(partial.completeComponents());
        EXPECT_EQ(encoded(partial), before);
    }
}

TEST(RsaPrivateKey, MultiPrimeKeyDoesNotRead) {
    TempDir dir;
    // A key of three primes carries extra prime data after the coefficient, which this key type
    // must refuse instead of silently dropping. OpenSSL makes three primes only from 1024 bits
    // upwards.
    runChecked({"openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:1024", "-pkeyopt",
                "rsa_keygen_primes:3", "-out", dir.file("key.pem")});
    const Bytes der = opensslDer(dir, "rsa.der", {"openssl", "rsa", "-in", dir.file("key.pem"), "-traditional"});
    RSAPrivateKey key;
    EXPECT_LE(readBytes(key, der), 0);
}

// ---------------------------------------------------------------- DSA

class DsaPrivateKeyTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new TempDir;
        // Domain parameters come first and the key is made from them. The 160-bit q matches the 20
        // octets of the SHA-1 digest signed below.
        runChecked({"openssl", "genpkey", "-genparam", "-algorithm", "DSA", "-pkeyopt", "dsa_paramgen_bits:1024",
                    "-pkeyopt", "dsa_paramgen_q_bits:160", "-out", dir->file("params.pem")});
        runChecked({"openssl", "genpkey", "-paramfile", dir->file("params.pem"), "-out", dir->file("key.pem")});
        der = opensslDer(*dir, "dsa.der", {"openssl", "dsa", "-in", dir->file("key.pem")});
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    void SetUp() override { ASSERT_EQ(readBytes(key, der), static_cast<int>(der.size())); }

    static inline TempDir *dir = nullptr;
    static inline Bytes der;
    DSAPrivateKey key;
    SeededRbg rbg;
};

TEST_F(DsaPrivateKeyTest, ReadsWritesAndSignsForOpenssl) {
    EXPECT_EQ(encoded(key), der);
    const Bytes digest = testDigest(20);
    DSASignature signature;
    // DSA signing returns 0 for success, whereas the EC call of the same name returns 1 and takes
    // the generator before the signature.
    ASSERT_EQ(key.signDigest(digest.data(), 20, LA_HASH_SHA1, signature, rbg.get()), 0);
    EXPECT_TRUE(opensslVerifiesDigest(dir->file("key.pem"), digest, encoded(signature), {}));
    Bytes other = digest;
    // One flipped bit must make OpenSSL refuse, which shows that the acceptance above depends on
    // the digest.
    other[0] ^= 1;
    EXPECT_FALSE(opensslVerifiesDigest(dir->file("key.pem"), other, encoded(signature), {}));

    EXPECT_EQ(key.signDigest(digest.data(), 19, LA_HASH_SHA1, signature, rbg.get()), 3);
    DSAPrivateKey empty;
    EXPECT_EQ(empty.signDigest(digest.data(), 20, LA_HASH_SHA1, signature, rbg.get()), 2);
}

TEST_F(DsaPrivateKeyTest, ComputesMissingPublicValue) {
    DSAPrivateKey partial;
    partial.assign(key);
    partial.publicValue.clear();
    ASNinteger y;
    // getPublicValue computes y into the caller's integer and leaves the key's own field empty.
    // ensurePublicValue is the call that stores it in the key.
    ASSERT_TRUE(partial.getPublicValue(y));
    EXPECT_TRUE(y.equals(key.publicValue));
    EXPECT_EQ(partial.publicValue.length, 0);
    ASSERT_TRUE(partial.ensurePublicValue());
    EXPECT_TRUE(partial == key);
}

TEST(DsaSignatureContents, ReadsAndWritesBareIntegers) {
    // Two INTEGER elements without the SEQUENCE around them, 4 and 3 octets long. The second one
    // becomes s.
    const Bytes body = concat({tlv(0x02, {0x01, 0x02}), tlv(0x02, {0x7F})});
    DSASignature signature;
    ASSERT_TRUE(signature.readContentsFrom(body.data(), int(body.size())));
    EXPECT_EQ(valueOf(signature.s), Bytes{0x7F});
    Bytes out(body.size());
    EXPECT_EQ(signature.writeContentsTo(out.data(), int(out.size())), 1);
    EXPECT_EQ(out, body);
    // One octet too few for the output gives -1, where success gives 1.
    EXPECT_EQ(signature.writeContentsTo(out.data(), int(out.size()) - 1), -1);

    Bytes trailing = body;
    trailing.push_back(0);
    EXPECT_FALSE(signature.readContentsFrom(trailing.data(), int(trailing.size())));
    // The first 4 octets hold just the first integer, so the second is missing and the read fails.
    // A stray octet after both integers is refused as well.
    EXPECT_FALSE(signature.readContentsFrom(body.data(), 4));
}

// ---------------------------------------------------------------- EC

class EcPrivateKeyTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new TempDir;
        runChecked({"openssl", "genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out",
                    dir->file("key.pem")});
        const std::string key = dir->file("key.pem").string();
        // Three encodings of one key: the curve by name, the curve written out in full, and the
        // named form without the public point. The second key generated below serves the test that
        // replaces the private value.
        named = opensslDer(*dir, "named.der", {"openssl", "ec", "-in", key});
        explicitForm = opensslDer(*dir, "explicit.der", {"openssl", "ec", "-in", key, "-param_enc", "explicit"});
        noPublic = opensslDer(*dir, "nopub.der", {"openssl", "ec", "-in", key, "-no_public"});
        runChecked({"openssl", "genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out",
                    dir->file("other.pem")});
        other = opensslDer(*dir, "other.der", {"openssl", "ec", "-in", dir->file("other.pem")});
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }

    static inline TempDir *dir = nullptr;
    static inline Bytes named, explicitForm, noPublic, other;
    SeededRbg rbg;
};

TEST_F(EcPrivateKeyTest, ReadsEveryFormAndWritesItBack) {
    for (const Bytes *form : {&named, &explicitForm, &noPublic}) {
        ECPrivateKey key;
        ASSERT_EQ(readBytes(key, *form), static_cast<int>(form->size()));
        EXPECT_TRUE(key.parametersPresent);
        // The loop walks over pointers to the stored encodings, so comparing addresses tells which
        // form is being read.
        EXPECT_EQ(key.publicKeyPresent, form != &noPublic);
        EXPECT_EQ(encoded(key), *form);
        ECPrivateKey copy;
        copy.assign(key);
        EXPECT_TRUE(copy == key);
        EXPECT_EQ(encoded(copy), *form);
    }
}

TEST_F(EcPrivateKeyTest, SignaturesVerifyWithOpenssl) {
    const Bytes digest = testDigest(32);
    for (const Bytes *form : {&named, &explicitForm}) {
        ECPrivateKey key;
        ASSERT_GT(readBytes(key, *form), 0);
        EXPECT_TRUE(key.isValid());
        DSASignature signature;
        // EC signing reports success as 1 and failures as negative numbers: -1 for a digest length
        // that does not fit the hash.
        ASSERT_EQ(key.signDigest(digest.data(), 32, LA_HASH_SHA256, rbg.get(), signature), 1);
        EXPECT_TRUE(opensslVerifiesDigest(dir->file("key.pem"), digest, encoded(signature), {}));
        EXPECT_EQ(key.signDigest(digest.data(), 31, LA_HASH_SHA256, rbg.get(), signature), -1);
    }
    ECPrivateKey key;
    DSASignature signature;
    // The key was not loaded and the digest is null; this overload, which takes no hash, answers
    // with an exception rather than a code.
    EXPECT_THROW(key.signDigest(nullptr, 32, rbg.get(), signature), VididException);
}

// A new private value is what the next signature uses.
TEST_F(EcPrivateKeyTest, SignsWithTheValueSetLast) {
    ECPrivateKey key, otherKey;
    ASSERT_GT(readBytes(key, named), 0);
    ASSERT_GT(readBytes(otherKey, other), 0);
    const Bytes digest = testDigest(32);
    DSASignature signature;
    // This first signature matters: anything the key prepares for the old value must not survive
    // the replacement below.
    ASSERT_EQ(key.signDigest(digest.data(), 32, rbg.get(), signature), 1);
    ASSERT_TRUE(key.setPrivateKey(otherKey.privateKey));
    // Setting the value marks parameters and public key as absent, since the old public key no
    // longer fits. The curve from the earlier read still serves, as the next signature succeeds.
    EXPECT_FALSE(key.parametersPresent || key.publicKeyPresent);
    ASSERT_EQ(key.signDigest(digest.data(), 32, rbg.get(), signature), 1);
    EXPECT_TRUE(opensslVerifiesDigest(dir->file("other.pem"), digest, encoded(signature), {}));
}

TEST_F(EcPrivateKeyTest, DerivesThePublicKey) {
    ECPrivateKey full;
    ASSERT_GT(readBytes(full, named), 0);
    for (const Bytes *form : {&noPublic, &explicitForm}) {
        ECPrivateKey key;
        ASSERT_GT(readBytes(key, *form), 0);
        // The explicit form carries its public key, so the flag is switched off to force a
        // derivation from the private value.
        key.publicKeyPresent = false;
        ECPublicKey derived;
        ASSERT_TRUE(key.getPublicKey(derived, nullptr));
        EXPECT_TRUE(derived.equals(full.publicKey));
        ASNoctstr point;
        ASSERT_TRUE(key.getPublicPoint(point, nullptr));
        // An uncompressed P-256 point is a leading 4 followed by two coordinates of 32 octets, 65
        // in all.
        EXPECT_EQ(point.length, 65);
        EXPECT_EQ(point.valueData()[0], 4);
    }
    // Without parameters only given ones serve.
    ECPrivateKey bare;
    ASNoctstr d;
    d.copyFrom(full.privateKey);
    // This key has a private value but no curve. Passing null then has nothing to fall back on and
    // fails, while the parameters of the full key make the derivation work.
    bare.setPrivateKey(d);
    ECPublicKey derived;
    EXPECT_FALSE(bare.getPublicKey(derived, nullptr));
    ASSERT_TRUE(bare.getPublicKey(derived, &full.parameters));
    EXPECT_TRUE(derived.equals(full.publicKey));
}

TEST_F(EcPrivateKeyTest, OptionalMembersInEitherOrderEachOnce) {
    ECPrivateKey key;
    ASSERT_GT(readBytes(key, named), 0);
    // The parts are encoded separately so that the variants below can be put together in any
    // order, with parameters under tag 0xA0 and the public key under 0xA1.
    const Bytes version = encoded(key.version), d = encoded(key.privateKey);
    const Bytes params = tlv(0xA0, encoded(key.parameters)), pub = tlv(0xA1, encoded(key.publicKey));

    ECPrivateKey swapped;
    const Bytes reversed = tlv(0x30, concat({version, d, pub, params}));
    ASSERT_EQ(readBytes(swapped, reversed), static_cast<int>(reversed.size()));
    EXPECT_TRUE(swapped == key);
    // Reading tolerates either order, but writing puts the parameters first, so the swapped input
    // comes back as the usual encoding and not as it was read.
    EXPECT_EQ(encoded(swapped), named);

    // Refused in turn: the parameters twice, the public key twice, an unknown tag 0xA2, and a
    // second element inside the parameters' wrapper.
    for (const Bytes &bad : {tlv(0x30, concat({version, d, params, params})),
                             tlv(0x30, concat({version, d, pub, pub})),
                             tlv(0x30, concat({version, d, params, tlv(0xA2, {0x05, 0x00})})),
                             tlv(0x30, concat({version, d, tlv(0xA0, concat({encoded(key.parameters), {0x05, 0x00}}))}))}) {
        ECPrivateKey refused;
        EXPECT_EQ(readBytes(refused, bad), 0) << asntest::toHex(bad);
    }

    // Read without parameters it cannot sign.
    ECPrivateKey withoutParams;
    ASSERT_GT(readBytes(withoutParams, tlv(0x30, concat({version, d, pub}))), 0);
    DSASignature signature;
    const Bytes digest = testDigest(32);
    // A key that has read no curve gives -4, a code of its own beside the -1 for a wrong digest
    // length.
    EXPECT_EQ(withoutParams.signDigest(digest.data(), 32, rbg.get(), signature), -4);
    EXPECT_FALSE(withoutParams.isValid());
}

// ---------------------------------------------------------------- DH

TEST(DhParameters, Pkcs3FromOpensslAndWithPrivateValueLength) {
    TempDir dir;
    runChecked({"openssl", "genpkey", "-genparam", "-algorithm", "DH", "-pkeyopt", "group:ffdhe2048", "-out",
                dir.file("dh.pem")});
    const Bytes der = opensslDer(dir, "dh.der", {"openssl", "dhparam", "-in", dir.file("dh.pem")});
    Pkcs3DHParameter params;
    ASSERT_EQ(readBytes(params, der), static_cast<int>(der.size()));
    EXPECT_FALSE(params.privateValueLengthPresent);
    EXPECT_EQ(encoded(params), der);

    // A tiny set: prime 23, generator 5 and a private value length of 256, written as the two
    // octets 01 00. It is read into the object used above, so the flag has to change from absent
    // to present.
    const Bytes withLength = tlv(0x30, concat({tlv(0x02, {0x17}), tlv(0x02, {0x05}), tlv(0x02, {0x01, 0x00})}));
    ASSERT_GT(readBytes(params, withLength), 0);
    EXPECT_TRUE(params.privateValueLengthPresent);
    EXPECT_EQ(params.privateValueLength.toUint64(), 256u);
    EXPECT_EQ(encoded(params), withLength);
    Pkcs3DHParameter copy;
    copy.assign(params);
    EXPECT_EQ(encoded(copy), withLength);
}

TEST(DhParameters, X942FromOpensslAndMalformedOptionalMembers) {
    TempDir dir;
    runChecked({"openssl", "genpkey", "-genparam", "-algorithm", "DHX", "-pkeyopt", "dh_paramgen_prime_len:1024",
                "-pkeyopt", "dh_paramgen_subprime_len:160", "-out", dir.file("dhx.pem")});
    // asn1parse serves only to strip the PEM armour: with -noout it prints no listing, and -out
    // receives the DER octets.
    runChecked({"openssl", "asn1parse", "-in", dir.file("dhx.pem"), "-noout", "-out", dir.file("dhx.der")});
    const Bytes der = asntest::readFile(dir.file("dhx.der"));
    X942DomainParameters params;
    ASSERT_EQ(readBytes(params, der), static_cast<int>(der.size()));
    EXPECT_TRUE(params.validationParmsPresent);
    EXPECT_FALSE(params.jPresent);
    EXPECT_EQ(params.getQBits(), 160);
    EXPECT_EQ(encoded(params), der);

    // The members come as p, g, q, here 23, 4 and 11. The cofactor j is 2, since 23 = 2 * 11 + 1,
    // and the validation part holds a one-octet seed and a counter of 1.
    const Bytes pgq = concat({tlv(0x02, {0x17}), tlv(0x02, {0x04}), tlv(0x02, {0x0B})});
    const Bytes j = tlv(0x02, {0x02});
    const Bytes validation = tlv(0x30, concat({tlv(0x03, {0x00, 0xAA}), tlv(0x02, {0x01})}));
    const Bytes good = tlv(0x30, concat({pgq, j, validation}));
    ASSERT_GT(readBytes(params, good), 0);
    EXPECT_TRUE(params.jPresent && params.validationParmsPresent);
    EXPECT_EQ(encoded(params), good);

    // Refused in turn: validation before j, j twice, an element of another type, j again after
    // validation, and a validation part without its counter.
    for (const Bytes &bad : {tlv(0x30, concat({pgq, validation, j})), tlv(0x30, concat({pgq, j, j})),
                             tlv(0x30, concat({pgq, tlv(0x04, {0x01})})),
                             tlv(0x30, concat({pgq, j, validation, j})),
                             tlv(0x30, concat({pgq, tlv(0x30, {tlv(0x03, {0x00})})}))}) {
        X942DomainParameters refused;
        EXPECT_EQ(readBytes(refused, bad), 0) << asntest::toHex(bad);
    }
}

TEST(DhParameters, X942FromDsaParametersComputesJ) {
    DSAParameters dsa;
    // With p = 23 and q = 11, j is (p - 1) / q = 22 / 11 = 2. It is computed only when the second
    // argument asks for it; the first call leaves it absent.
    dsa.p.setUint64(23);
    dsa.q.setUint64(11);
    dsa.g.setUint64(4);
    X942DomainParameters params;
    ASSERT_TRUE(params.fromDsaParameters(dsa, false));
    EXPECT_FALSE(params.jPresent);
    ASSERT_TRUE(params.fromDsaParameters(dsa, true));
    ASSERT_TRUE(params.jPresent);
    EXPECT_EQ(params.j.toUint64(), 2u);
    EXPECT_EQ(params.g.toUint64(), 4u);
}

}  // namespace
