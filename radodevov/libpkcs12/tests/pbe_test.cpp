// Password-based encryption of keys and contents (PKCS#12 PBE and PBES2):
// the Wycheproof PBES2 vectors, what OpenSSL opens of ours, the salt and IV
// chains, the decryptor's result codes and the retry with our older forms.

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "labasic/laexception.h"
#include "lahash/lahash.h"
#include "libasn/asnexpl.h"
#include "lasym/labc.h"
#include "lasym/lacbc.h"
#include "libasn/asnbool.h"
#include "libasn/asnoids.h"
#include "libcms/pkcs12kdf.h"
#include "libcms/pkcs12pbeparams.h"
#include "libpkcs12/pbes2cipher.h"
#include "libpkcs12/pbes2params.h"
#include "libpkcs12/pfxdecryptor.h"
#include "libpkcs12/pfxpbes2encryption.h"
#include "libpkcs12/pfxmac.h"
#include "libutils/src/vidid.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/hex.h"
#include "testsupport/pbe_oracle.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"
#include "testsupport/utf16.h"
#include "testsupport/wycheproof.h"

using orvalis::test::Bytes;
using orvalis::test::fromHex;
using orvalis::test::toHex;

namespace {

// A failed encoding is recorded but does not stop the caller, which then goes on with whatever out
// holds.
Bytes encode(ASNobject &object) {
    Bytes out;
    EXPECT_GT(object.encode(out), 0);
    return out;
}

// Copies the contents, without tag and length, so the result does not depend on the lifetime of
// value.
Bytes octets(ASNoctstr &value) { return Bytes(value.valueData(), value.valueData() + value.length); }

// One step of the PKCS#12 salt chain, computed separately from PfxPbes1Encryption so that the test
// has its own expected value. getHash writes into a buffer that must already have the 20 octets of
// SHA-1.
Bytes sha1(const Bytes &data) {
    std::unique_ptr<LaHash> h(laHashCreateObject(LA_HASH_SHA1));
    h->hash(data.data(), orvalis::test::size32(data));
    Bytes out(20);
    h->getHash(0, out.data());
    return out;
}

// An AlgorithmIdentifier from its DER.
std::unique_ptr<AlgorithmIdentifier> algorithmFrom(const std::string &hex) {
    auto alg = std::make_unique<AlgorithmIdentifier>(0x30);
    const Bytes der = fromHex(hex);
    // The count must equal the whole input, so a mistake in a hand-written length shows up here
    // and not as a puzzling setUp code later.
    EXPECT_EQ(alg->readFrom(der, 0), static_cast<int>(der.size())) << hex;
    return alg;
}

// id-PBES2 with PBKDF2 {salt, iterations, prf} and the scheme.
std::unique_ptr<AlgorithmIdentifier> pbes2Algorithm(const ASNobjectId &prf, bool prfNull, const Bytes &salt,
                                                    int iterations, const ASNobjectId &scheme,
                                                    ASNobject &schemeParams) {
    // Filled from the inside out: the PBKDF2 parameters, then the pair of derivation and scheme,
    // then the outer identifier. keyLength is left unset, so whoever decrypts has to take the key
    // length from the scheme.
    Pbe2Parameters params;
    Pbkdf2Params kdf;
    EXPECT_EQ(kdf.salt.specified.setValue(salt.data(), static_cast<int>(salt.size())), 1);
    // The salt is a CHOICE, so the alternative filled above has to be selected as well.
    kdf.salt.setChosen(&kdf.salt.specified);
    kdf.iterationCount.setUint64(static_cast<std::uint64_t>(iterations));
    ASNnull null;
    // prfNull chooses between an explicit NULL and no parameters at all, two spellings that must
    // lead to the same PRF.
    EXPECT_TRUE(kdf.prf.value.set(prf, prfNull ? &null : nullptr));
    EXPECT_TRUE(params.keyDerivationFunc.set(oids::id_PBKDF2, &kdf));
    EXPECT_TRUE(params.encryptionScheme.set(scheme, &schemeParams));
    auto alg = std::make_unique<AlgorithmIdentifier>(0x30);
    EXPECT_TRUE(alg->set(oids::id_PBES2, &params));
    return alg;
}

// Direction 0 encrypts and adds the padding, 1 decrypts and removes it.
Bytes cbc(int direction, int cipherId, const Bytes &key, const Bytes &iv, const Bytes &input) {
    std::unique_ptr<LaCbc> cipher = pbes2KeyedCipher(cipherId, key);
    // Padding adds between one octet and a full block, so 16 octets of input can become 32. The
    // buffer allows for that, and resize cuts it to the length process reports.
    Bytes out(input.size() + 16);
    out.resize(cipher->process(direction, iv.data(), orvalis::test::size32(iv), input.data(),
                               orvalis::test::size32(input), out.data()));
    return out;
}

// Checks the vectors on two levels: key derivation and cipher by themselves, and, where the
// password is valid UTF-8, the complete PfxDecryptor working from an algorithm identifier.
TEST(Pbes2Wycheproof, HmacSha256Aes256) {
    const auto file = orvalis::test::loadWycheproof(
        orvalis::test::testDataFile(TEST_DATA_DIR, "wycheproof/pbes2_hmacsha256_aes_256_test.json"));
    int throughDecryptor = 0;
    int total = 0;
    for (const auto &group : file.groups) {
        for (const auto &test : group.tests) {
            SCOPED_TRACE(orvalis::test::describe(test));
            ++total;
            const Bytes password = test.hex("password");
            const Bytes salt = test.hex("salt");
            const Bytes iv = test.hex("iv");
            const Bytes msg = test.hex("msg");
            const Bytes ct = test.hex("ct");
            const int iterations = static_cast<int>(test.integer("iterationCount"));
            // The checks below expect success, so a vector with another result would need its own
            // handling and stops the test here.
            ASSERT_EQ(test.result, "valid");

            // The last argument is the key length in octets, 32 for AES-256.
            const Bytes key = pbes2DeriveKey(LA_HASH_SHA256, password, salt, iterations, 32);
            EXPECT_EQ(toHex(cbc(0, LA_BC_AES, key, iv, msg)), toHex(ct));

            // Passwords that are text go the whole way through the decryptor.
            std::u16string text;
            try {
                text = orvalis::test::utf16FromUtf8(std::string(password.begin(), password.end()));
            } catch (const std::invalid_argument &) {
                // Such a password has no UTF-16 form to hand to the decryptor, so only the
                // opposite cipher direction is checked with the key already derived.
                EXPECT_EQ(toHex(cbc(1, LA_BC_AES, key, iv, ct)), toHex(msg));
                continue;
            }
            // Converting to UTF-16 and back must reproduce the vector's octets; otherwise the
            // decryptor would derive a different key, and the failure would seem to come from the
            // cipher.
            ASSERT_EQ(pbes2PasswordBytes(text), password);
            ASNoctstr ivParam;
            ASSERT_EQ(ivParam.setValue(iv.data(), static_cast<int>(iv.size())), 1);
            auto alg = pbes2Algorithm(oids::hmacWithSHA256, true, salt, iterations, oids::id_aes256_CBC, ivParam);
            PfxDecryptor decryptor;
            ASSERT_EQ(decryptor.setUp(*alg, text), 1);
            std::unique_ptr<ASNoctstr> plain;
            ASSERT_EQ(decryptor.decrypt(ct.data(), static_cast<int>(ct.size()), plain), 1);
            EXPECT_EQ(toHex(octets(*plain)), toHex(msg));
            ++throughDecryptor;
        }
    }
    // The first check notices vectors that were not visited. The second makes sure that the branch
    // for passwords that are not text did not take over most of the file.
    EXPECT_EQ(total, file.numberOfTests);
    EXPECT_GT(throughDecryptor, total / 2);
}

// ---------------------------------------------------------------- our encryption, opened by OpenSSL

const std::u16string kPassword = u"hasło \U0001F511 zażółć";
// The same password as kPassword, for the openssl command line, so the two must be changed
// together. F0 9F 94 91 is U+1F511, which takes two UTF-16 units and so exercises surrogate pairs.
const std::string kPasswordUtf8 = "hasło \xF0\x9F\x94\x91 zażółć";

// Generates one P-256 key for the whole suite and keeps its PKCS#8 DER as the reference. SetUp
// decodes it anew for each test, so a test gets a fresh keyInfo whatever an earlier one did.
class PfxEncryptionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new orvalis::test::TempDir();
        const auto pem = orvalis::test::opensslGenKey(dir->path(), "ec",
                                                      {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
        orvalis::test::runChecked({"openssl", "pkcs8", "-topk8", "-nocrypt", "-in", pem.string(), "-outform", "DER",
                                   "-out", dir->file("key.p8").string()});
        keyDer = new Bytes(orvalis::test::readFileBytes(dir->file("key.p8")));
    }
    static void TearDownTestSuite() {
        delete keyDer;
        delete dir;
    }

    void SetUp() override { ASSERT_EQ(keyInfo.readFrom(*keyDer, 0), static_cast<int>(keyDer->size())); }

    // What openssl pkcs8 makes of an EncryptedPrivateKeyInfo of ours.
    static Bytes opensslOpens(EncryptedPrivateKeyInfo &encrypted) {
        // Three files follow one another: enc.p8 is ours, dec.p8 is openssl's decryption of it,
        // plain.p8 the same key as PKCS#8 again. The names are fixed, so each call overwrites the
        // previous result.
        orvalis::test::writeFile(dir->file("enc.p8"), encode(encrypted));
        // Older ciphers such as RC2 come from the legacy provider. The default provider is named
        // too, because it is no longer loaded by itself once another one is requested.
        orvalis::test::runChecked({"openssl", "pkcs8", "-provider", "legacy", "-provider", "default", "-inform",
                                   "DER", "-in", dir->file("enc.p8").string(), "-passin", "pass:" + kPasswordUtf8,
                                   "-outform", "DER", "-out", dir->file("dec.p8").string()});
        // openssl writes the traditional form; back to PKCS#8 for comparison.
        orvalis::test::runChecked({"openssl", "pkcs8", "-topk8", "-nocrypt", "-inform", "DER", "-in",
                                   dir->file("dec.p8").string(), "-outform", "DER", "-out",
                                   dir->file("plain.p8").string()});
        return orvalis::test::readFileBytes(dir->file("plain.p8"));
    }

    static orvalis::test::TempDir *dir;
    static Bytes *keyDer;
    PrivateKeyInfo keyInfo;
};

orvalis::test::TempDir *PfxEncryptionTest::dir = nullptr;
Bytes *PfxEncryptionTest::keyDer = nullptr;

// Encrypts the same key under each configuration, once as a private key and once as contents, and
// opens both results with openssl and with our own decryptor.
TEST_F(PfxEncryptionTest, EveryConfigurationOpensInOpensslAndInOurs) {
    std::vector<PbeConfig> configs;
    // 0 to 2 is the full range for PKCS#12 PBE; ConfigurationErrors shows that 3 is refused.
    for (int algo = 0; algo <= 2; ++algo) configs.push_back(PfxPbes1Config{1000, algo});
    // 0 to 6 is the range for PBES2, where 7 is refused. The IV chain starts with eight octets
    // whatever the cipher's block size, so the encryption has to bring it to the right length.
    for (int algo = 0; algo <= 6; ++algo) {
        PfxPbes2Config c;
        *c.Iv = fromHex("0001020304050607");
        c.Algo = algo;
        // Spreads the five PRFs over the seven ciphers: ciphers 0 to 4 get the PRF of the same
        // number, 5 gets PRF 0 and 6 gets PRF 1.
        c.Prf = algo % 5;
        c.Iterations = 1000;
        configs.push_back(c);
    }
    for (const PbeConfig &config : configs) {
        // Index 0 is the PKCS#12 PBE alternative. It has to be checked before a getter is called,
        // since getPbes2 throws on a PKCS#12 PBE configuration.
        const int algo = config.getIndex() == 0 ? config.getPbes1().Algo : config.getPbes2().Algo;
        SCOPED_TRACE("index " + std::to_string(config.getIndex()) + " algo " + std::to_string(algo));
        // Created anew for each configuration, because the encryption advances the caller's
        // buffer.
        PfxSaltBuffer salt = fromHex("0102030405060708090a0b0c0d0e0f1011121314");
        std::unique_ptr<PfxEncryption> encryption(createPfxEncryption(config, kPassword, salt));
        std::unique_ptr<EncryptedPrivateKeyInfo> encrypted(encryption->encryptPrivateKeyWithNewSalt(keyInfo));
        ASSERT_NE(encrypted, nullptr);
        EXPECT_EQ(toHex(opensslOpens(*encrypted)), toHex(*keyDer));
        PrivateKeyInfo opened;
        ASSERT_EQ(decryptPrivateKeyInfo(*encrypted, kPassword, opened), 1);
        EXPECT_EQ(toHex(encode(opened)), toHex(*keyDer));
        PrivateKeyInfo wrong;
        // A wrong key fails the padding check, or passes it by chance (about one
        // salt in 256) and leaves a plaintext that does not decode.
        const int refused = decryptPrivateKeyInfo(*encrypted, u"nie to hasło", wrong);
        EXPECT_TRUE(refused == 0 || refused == -1) << refused;

        // The same object encrypts a second time with the salt advanced once more, which also
        // shows that the first call left it usable.
        std::unique_ptr<EncryptedData> data(encryption->encryptDataWithNewSalt(keyInfo));
        ASSERT_NE(data, nullptr);
        EncryptedContentInfo &info = data->encryptedContentInfo;
        EXPECT_TRUE(info.contentType == oids::id_data);
        // openssl receives only the algorithm identifier and the ciphertext, so the identifier
        // alone must describe the decryption completely.
        EXPECT_EQ(toHex(orvalis::test::opensslPbeDecrypt(encode(info.contentEncryptionAlgorithm), kPasswordUtf8,
                                                         octets(info.encryptedContent))),
                  toHex(*keyDer));
        PrivateKeyInfo fromData;
        ASSERT_EQ(decryptEncryptedData(*data, kPassword, fromData), 1);
        EXPECT_EQ(toHex(encode(fromData)), toHex(*keyDer));
    }
}

// Decodes the parameters that were written and compares them with the configuration and with the
// state in which the two chains were left.
TEST_F(PfxEncryptionTest, Pbes2IdentifierCarriesTheIvUsedAndTheKeyLength) {
    PfxPbes2Config config;
    *config.Iv = fromHex("aabbccdd");
    config.Prf = 2;
    config.Algo = 2;
    config.Iterations = 2048;
    PfxSaltBuffer salt = fromHex("0102030405060708");
    PfxPbes2Encryption encryption(config, kPassword, salt);
    std::unique_ptr<EncryptedPrivateKeyInfo> first(encryption.encryptPrivateKeyWithNewSalt(keyInfo));
    ASSERT_NE(first, nullptr);

    Pbe2Parameters params;
    ASSERT_EQ(params.decodeFromAny(first->encryptionAlgorithm.parameters), 1);
    EXPECT_TRUE(params.encryptionScheme.algorithm == oids::id_aes256_CBC);
    ASNoctstr iv;
    ASSERT_EQ(iv.decodeFromAny(params.encryptionScheme.parameters), 1);
    EXPECT_EQ(iv.length, 16);
    // The chain began with the four octets aabbccdd and now holds the 16 of an AES block, because
    // the encryption writes the IV it used back into the shared buffer.
    EXPECT_EQ(toHex(octets(iv)), toHex(*config.Iv));  // the chain's current IV
    EXPECT_TRUE(params.keyDerivationFunc.algorithm == oids::id_PBKDF2);
    Pbkdf2Params kdf;
    ASSERT_EQ(kdf.decodeFromAny(params.keyDerivationFunc.parameters), 1);
    EXPECT_TRUE(kdf.prf.value.algorithm == oids::hmacWithSHA256);
    EXPECT_TRUE(kdf.prf.value.parametersPresent);
    // keyLength is optional in PBKDF2, yet it is written; for AES-256 it is 32 octets.
    ASSERT_NE(kdf.keyLength, nullptr);
    EXPECT_TRUE(kdf.keyLength->equalsUint64(32));
    EXPECT_TRUE(kdf.iterationCount.equalsUint64(2048));
    // The encryption works on the caller's buffer and not on a copy, so after the call that buffer
    // equals the salt in the file.
    EXPECT_EQ(toHex(octets(kdf.salt.specified)), toHex(salt));

    // A copy of the configuration shares the IV chain: the next IV differs.
    PfxPbes2Config copy = config;
    PfxPbes2Encryption second(copy, kPassword, salt);
    // Called without a new salt, so the salt stays the same while the IV still moves on. The
    // difference checked below therefore belongs to the IV chain alone.
    std::unique_ptr<EncryptedPrivateKeyInfo> next(second.encryptPrivateKey(keyInfo));
    Pbe2Parameters nextParams;
    ASSERT_EQ(nextParams.decodeFromAny(next->encryptionAlgorithm.parameters), 1);
    ASNoctstr nextIv;
    ASSERT_EQ(nextIv.decodeFromAny(nextParams.encryptionScheme.parameters), 1);
    EXPECT_NE(toHex(octets(nextIv)), toHex(octets(iv)));
    EXPECT_EQ(toHex(octets(nextIv)), toHex(*config.Iv));
}

// With starting salt s, the first result carries SHA-1(s) and the second SHA-1(SHA-1(s)); s itself
// is not written. The ten octets of the start become 20 with the first step.
TEST_F(PfxEncryptionTest, Pbes1SaltChainIsSha1OfThePreviousSalt) {
    const Bytes initial = fromHex("00112233445566778899");
    // A separate copy, because the encryption overwrites salt and the expected values need the
    // starting octets.
    PfxSaltBuffer salt = initial;
    PfxPbes1Encryption encryption(PfxPbes1Config{100, 0}, kPassword, salt);
    std::unique_ptr<EncryptedPrivateKeyInfo> a(encryption.encryptPrivateKeyWithNewSalt(keyInfo));
    std::unique_ptr<EncryptedPrivateKeyInfo> b(encryption.encryptPrivateKeyWithNewSalt(keyInfo));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    PbeParameters pa;
    PbeParameters pb;
    ASSERT_EQ(pa.decodeFromAny(a->encryptionAlgorithm.parameters), 1);
    ASSERT_EQ(pb.decodeFromAny(b->encryptionAlgorithm.parameters), 1);
    EXPECT_EQ(toHex(octets(pa.salt)), toHex(sha1(initial)));
    EXPECT_EQ(toHex(octets(pb.salt)), toHex(sha1(sha1(initial))));
    EXPECT_TRUE(pa.iterations.equalsUint64(100));
}

// Covers values outside the configuration's ranges and the messages that go with them.
TEST_F(PfxEncryptionTest, ConfigurationErrors) {
    PfxSaltBuffer salt = fromHex("01020304");
    // The calls below put just one argument out of range at a time, so the message shows which
    // check refused it.
    auto pbes2 = [&](int prf, int algo, const Bytes &iv) {
        PfxPbes2Config c;
        *c.Iv = iv;
        c.Prf = prf;
        c.Algo = algo;
        return PfxPbes2Encryption(c, kPassword, salt).encryptPrivateKey(keyInfo);
    };
    EXPECT_THROW(
        {
            try {
                pbes2(2, 7, {1});
            } catch (const VididException &e) {
                EXPECT_STREQ(e.what(), "Invalid EncryptionSchemeAlgorithm!");
                // Passed on so that EXPECT_THROW still sees the exception; the catch is there only
                // to compare the message.
                throw;
            }
        },
        VididException);
    EXPECT_THROW(
        {
            try {
                pbes2(5, 2, {1});
            } catch (const VididException &e) {
                EXPECT_STREQ(e.what(), "Invalid PfxPbes2Config::Prf!");
                throw;
            }
        },
        VididException);
    EXPECT_THROW(
        {
            try {
                // Algorithm and PRF are in range here, so the empty start of the IV chain is the
                // only reason for the exception.
                pbes2(2, 2, {});
            } catch (const std::runtime_error &e) {
                EXPECT_STREQ(e.what(), "Initialization vector is empty!");
                throw;
            }
        },
        std::runtime_error);
    // Construction with Algo 3 succeeds; the value is refused only when something is encrypted, by
    // both methods.
    PfxPbes1Encryption badPbes1(PfxPbes1Config{10, 3}, kPassword, salt);
    EXPECT_THROW(badPbes1.encryptPrivateKey(keyInfo), VididException);
    EXPECT_THROW(badPbes1.encryptData(keyInfo), VididException);

    const PbeConfig pbes1Config(PfxPbes1Config{});
    try {
        // The configuration holds the other alternative, and the getter reports that by throwing
        // instead of returning defaults.
        pbes1Config.getPbes2();
        ADD_FAILURE() << "no exception";
    } catch (const std::logic_error &e) {
        EXPECT_STREQ(e.what(), "Nieprawidłowa wartość PbeConfig");
    }
}

// ---------------------------------------------------------------- opening

// One DER element in hex: identifier, definite length, contents.
std::string tlv(const char *id, const std::string &contents) {
    // Two hex digits make one octet. Up to 127 octets the length is a single octet; above that it
    // gets the prefix 81, so 200 octets give 81c8. Only the low eight bits are printed, so
    // contents must stay below 256 octets.
    const std::size_t n = contents.size() / 2;
    char length[8];
    const auto octet = static_cast<unsigned int>(n & 0xFF);
    std::snprintf(length, sizeof length, n < 0x80 ? "%02x" : "81%02x", octet);
    return id + std::string(length) + contents;
}

std::string seq(const std::string &contents) { return tlv("30", contents); }

// Pins the codes of setUp: 1 when ready; -2 for an unsupported cipher, PRF or salt source; -1 for
// parameters that are missing, malformed or out of range, and also for a derivation other than
// PBKDF2.
TEST(PfxDecryptorTest, SetUpResultCodes) {
    const std::string pbes2 = "06092a864886f70d01050d";
    const std::string pbkdf2 = "06092a864886f70d01050c";
    const std::string aes128Iv = seq("0609608648016503040102" "0410000102030405060708090a0b0c0d0e0f");
    // An OCTET STRING of two octets; together with one, an INTEGER 1 used as iteration count, it
    // is the shortest set of PBKDF2 parameters used here.
    const std::string salt = "0402aabb";
    const std::string one = "020101";
    const std::string pkcs12Params = seq("04080102030405060708" + one);
    // Puts the PBES2 identifier around a derivation and a scheme, so that a case can replace one
    // of them and keep the other valid.
    auto pbes2With = [&](const std::string &kdf, const std::string &scheme) {
        return seq(pbes2 + seq(kdf + scheme));
    };
    struct Case {
        const char *name;
        std::string algorithm;
        int expected;
    };
    const Case cases[] = {
        {"PKCS#12 RC4 is refused", seq("060a2a864886f70d010c0101" + pkcs12Params), -2},
        {"PKCS#12 empty salt", seq("060a2a864886f70d010c0103" + seq("0400" + one)), -1},
        {"PKCS#12 zero iterations", seq("060a2a864886f70d010c0103" + seq("04080102030405060708" "020100")), -1},
        {"PKCS#12 negative iterations", seq("060a2a864886f70d010c0103" + seq("04080102030405060708" "0201ff")), -1},
        {"PKCS#12 without parameters", seq("060a2a864886f70d010c0103"), -1},
        {"PKCS#12 parameters malformed", seq("060a2a864886f70d010c0103" + seq("04080102030405060708")), -1},
        {"PKCS#12 3DES", seq("060a2a864886f70d010c0103" + pkcs12Params), 1},
        {"PBES2 scheme unknown",
         pbes2With(seq(pbkdf2 + seq(salt + one)), seq("060a2b0601040182370a0301" "0400")), -2},
        {"PBES2 derivation not PBKDF2", pbes2With(seq("06092a864886f70d01050e"), aes128Iv), -1},
        {"PBES2 PRF unknown", pbes2With(seq(pbkdf2 + seq(salt + one + seq("06032a0304"))), aes128Iv), -2},
        {"PBES2 salt from another source",
         pbes2With(seq(pbkdf2 + seq(seq("06032a0304") + one)), aes128Iv), -2},
        {"PBES2 IV of the wrong length",
         pbes2With(seq(pbkdf2 + seq(salt + one)), seq("0609608648016503040102" "040e000102030405060708090a0b0c0d")),
         -1},
        {"PBES2 key length zero", pbes2With(seq(pbkdf2 + seq(salt + one + "020100")), aes128Iv), -1},
        {"PBES2 parameters not a SEQUENCE", seq(pbes2 + "0500"), -1},
        {"PBES2 absent PRF is SHA-1", pbes2With(seq(pbkdf2 + seq(salt + one)), aes128Iv), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto alg = algorithmFrom(c.algorithm);
        // A new object for each case, so that nothing from an earlier setUp can influence the
        // code.
        PfxDecryptor decryptor;
        EXPECT_EQ(decryptor.setUp(*alg, u"pw"), c.expected);
    }
}

// Checks what applies when parameters are left out: the PRF of PBKDF2 and the key length of RC2.
// The ciphertext is made here with a key of the expected length, so a wrong default can't decrypt
// it.
TEST(PfxDecryptorTest, DefaultPrfAndRc2KeyLengths) {
    const Bytes salt = fromHex("0102030405060708");
    // A SEQUENCE with the single INTEGER 5, which the list of integers used as target can decode.
    const Bytes plain = fromHex("3003020105");
    const Bytes iv = fromHex("1112131415161718");
    const Bytes password = pbes2PasswordBytes(u"pw");
    // hmacWithSHA1 without parameters, and absent: both SHA-1.
    {
        ASNoctstr ivParam;
        ASSERT_EQ(ivParam.setValue(iv.data(), 8), 1);
        const Bytes key = pbes2DeriveKey(LA_HASH_SHA1, password, salt, 10, 24);
        const Bytes ct = cbc(0, LA_BC_TDES, key, iv, plain);
        for (bool prfNull : {false, true}) {
            // Without a NULL the PRF equals the default of the structure and counts as not
            // written; with one it is written out. Both must derive the key made above.
            auto alg = pbes2Algorithm(oids::hmacWithSHA1, prfNull, salt, 10, oids::des_ede3_cbc, ivParam);
            ASNsequenceList<ASNinteger> target;
            // Data without any octets gives 0, although algorithm and password are right.
            ASSERT_EQ(pfxDecryptInto(*alg, *std::make_unique<ASNoctstr>(), u"pw", target), 0);
            ASNoctstr data;
            ASSERT_EQ(data.setValue(ct.data(), static_cast<int>(ct.size())), 1);
            EXPECT_EQ(pfxDecryptInto(*alg, data, u"pw", target), 1) << prfNull;
        }
    }
    // RC2 without a version: 32 bits; version 58: 128 bits.
    struct Rc2Case {
        int version;  // 0: absent
        int keyOctets;
    };
    // The version is a code for the effective key bits, not their number: 160 means 40 bits or 5
    // octets, 120 means 64 bits or 8 octets, and 58 means 128 bits or 16 octets.
    for (const Rc2Case &c : {Rc2Case{0, 4}, Rc2Case{58, 16}, Rc2Case{160, 5}, Rc2Case{120, 8}}) {
        SCOPED_TRACE(c.version);
        Rc2CbcParameter rc2;
        // For version 0 the member stays null and is left out, which is the case that needs the
        // default.
        if (c.version) {
            rc2.rc2ParameterVersion = std::make_unique<ASNinteger>();
            rc2.rc2ParameterVersion->setUint64(static_cast<std::uint64_t>(c.version));
        }
        ASSERT_EQ(rc2.iv.setValue(iv.data(), 8), 1);
        auto alg = pbes2Algorithm(oids::hmacWithSHA256, true, salt, 10, oids::rc2_cbc, rc2);
        // The key is derived with the length under test, so decryption succeeds only if the
        // decryptor arrives at the same number of octets.
        const Bytes key = pbes2DeriveKey(LA_HASH_SHA256, password, salt, 10, c.keyOctets);
        const Bytes ct = cbc(0, LA_BC_RC2, key, iv, plain);
        ASNoctstr data;
        ASSERT_EQ(data.setValue(ct.data(), static_cast<int>(ct.size())), 1);
        ASNsequenceList<ASNinteger> target;
        EXPECT_EQ(pfxDecryptInto(*alg, data, u"pw", target), 1);
    }
}

// Files written by our earlier releases: PKCS#12 PBE over the first 64 octets
// of a long password, PBES2 with each UTF-16 unit converted on its own.
TEST(PfxDecryptorTest, OlderFormsStillOpen) {
    const Bytes plain = fromHex("300602010502010a");
    const Bytes salt = fromHex("0102030405060708");
    // 40 characters give 82 octets in the PKCS#12 form: two each and a two-octet terminator. That
    // is more than the 64 octets of one SHA-1 block; a password that fits into one block would not
    // tell the two derivations apart.
    const std::u16string longPassword = u"0123456789012345678901234567890123456789";
    {
        const Bytes password = pkcs12PasswordBytes(longPassword);
        Bytes key(24);
        Bytes iv(8);
        // The third argument is the purpose octet of the PKCS#12 derivation: 1 yields the key, 2
        // the IV. Both use the older form, as those files did.
        pkcs12DeriveSha1(key.data(), 24, 1, password, salt, 50, Pkcs12KdfForm::FirstBlockOnly);
        pkcs12DeriveSha1(iv.data(), 8, 2, password, salt, 50, Pkcs12KdfForm::FirstBlockOnly);
        const Bytes ct = cbc(0, LA_BC_TDES, key, iv, plain);
        AlgorithmIdentifier alg(0x30);
        ASSERT_TRUE(setPkcs12PbeAlgorithm(alg, oids::pbeWithSHAAnd3_KeyTripleDES_CBC, salt, 50));
        ASNoctstr data;
        ASSERT_EQ(data.setValue(ct.data(), static_cast<int>(ct.size())), 1);
        ASNsequenceList<ASNinteger> target;
        // pfxDecryptInto goes on to the older form when the standard one does not lead to a
        // decodable target.
        EXPECT_EQ(pfxDecryptInto(alg, data, longPassword, target), 1);
        EXPECT_EQ(toHex(encode(target)), toHex(plain));
        // Used directly, the decryptor knows only the standard form. It must fail or yield other
        // octets, which proves that the success above came from the retry.
        PfxDecryptor standardOnly;
        ASSERT_EQ(standardOnly.setUp(alg, longPassword), 1);
        std::unique_ptr<ASNoctstr> out;
        const int r = standardOnly.decrypt(data, out);
        // A wrong key can still leave valid padding by chance, so a result other than 0 is
        // accepted as long as the plaintext differs.
        EXPECT_TRUE(r == 0 || toHex(octets(*out)) != toHex(plain));
    }
    {
        // The last character is a surrogate pair, and only there do the two conversions differ.
        // With a password free of such pairs the standard form would open the data and the retry
        // would not be tested.
        const std::u16string password = u"klucz \U0001F511";
        const Bytes iv = fromHex("000102030405060708090a0b0c0d0e0f");
        const Bytes key =
            pbes2DeriveKey(LA_HASH_SHA256, pbes2PasswordBytes(password, Pbes2PasswordForm::UnitByUnit), salt, 50, 16);
        const Bytes ct = cbc(0, LA_BC_AES, key, iv, plain);
        ASNoctstr ivParam;
        ASSERT_EQ(ivParam.setValue(iv.data(), 16), 1);
        auto alg = pbes2Algorithm(oids::hmacWithSHA256, true, salt, 50, oids::id_aes128_CBC, ivParam);
        ASNoctstr data;
        ASSERT_EQ(data.setValue(ct.data(), static_cast<int>(ct.size())), 1);
        ASNsequenceList<ASNinteger> target;
        EXPECT_EQ(pfxDecryptInto(*alg, data, password, target), 1);
        // Besides the return code the decoded contents are compared, so a chance decoding under a
        // wrong key would not pass.
        EXPECT_EQ(toHex(encode(target)), toHex(plain));
    }
}

// ---------------------------------------------------------------- parameter structures

TEST(Pbkdf2ParamsTest, OptionalMembersInBothLengthForms) {
    struct Case {
        const char *name;
        const char *hex;
        int result;  // > 0: the octets read
        bool keyLength;
        bool prfSha256;
    };
    // The expected counts include the headers. The first case has 7 octets of contents and 2 of
    // header, so 9; its indefinite form adds the closing 00 00 and gives 11. A result of 0 marks
    // input that must be refused.
    const Case cases[] = {
        {"salt, count", "30070402aabb020101", 9, false, false},
        {"with keyLength", "300a0402aabb020101020110", 12, true, false},
        {"with prf", "30150402aabb020101300c06082a864886f70d02090500", 23, false, true},
        {"indefinite, ends after count", "30800402aabb0201010000", 11, false, false},
        {"indefinite, ends after keyLength", "30800402aabb0201010201100000", 14, true, false},
        {"indefinite, all", "30800402aabb020101020110300c06082a864886f70d020905000000", 28, true, true},
        {"a BOOLEAN in the prf place", "300a0402aabb0201010101ff", 0, false, false},
        {"indefinite without end", "30800402aabb020101300c06082a864886f70d020905000500", 0, false, false},
        {"trailing element", "30170402aabb020101300c06082a864886f70d020905000500", 0, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes der = fromHex(c.hex);
        Pbkdf2Params params;
        const int r = params.readFrom(der, 0);
        if (c.result == 0) {
            // A refusal may be 0 or negative, and the members are not looked at after one.
            EXPECT_LE(r, 0);
            continue;
        }
        ASSERT_EQ(r, c.result);
        EXPECT_EQ(params.keyLength != nullptr, c.keyLength);
        // Where the PRF is absent the object holds the default, hmacWithSHA1, so the comparison is
        // false and prfWritten agrees with it.
        EXPECT_EQ(params.prf.value.algorithm == oids::hmacWithSHA256, c.prfSha256);
        EXPECT_EQ(params.prfWritten(), c.prfSha256);
    }
    // A read without prf into an object that held one gives the default.
    Pbkdf2Params reused;
    // Taken from the table by position: 2 is the case with a PRF, 0 the one without optional
    // members. Reordering the table would change what this part tests.
    const Bytes withPrf = fromHex(cases[2].hex);
    const Bytes withoutPrf = fromHex(cases[0].hex);
    ASSERT_GT(reused.readFrom(withPrf, 0), 0);
    ASSERT_GT(reused.readFrom(withoutPrf, 0), 0);
    EXPECT_FALSE(reused.prfWritten());
    EXPECT_TRUE(reused.prf.value.algorithm == oids::hmacWithSHA1);

    // hmacWithSHA1 with an explicit NULL differs from the default and is written.
    Pbkdf2Params params;
    ASNnull null;
    ASSERT_TRUE(params.prf.value.set(oids::hmacWithSHA1, &null));
    EXPECT_TRUE(params.prfWritten());
    // Without the NULL the value is exactly the default again, so it is no longer written; the
    // decision follows the current value and not an earlier set.
    ASSERT_TRUE(params.prf.value.set(oids::hmacWithSHA1, nullptr));
    EXPECT_FALSE(params.prfWritten());
}

// The optional version stands before the IV, so the reader has to decide by the first tag: 02 is
// the version, 04 already the IV. The indefinite forms add the closing 00 00, which must be
// counted too.
TEST(Rc2CbcParameterTest, VersionIsOptionalInBothLengthForms) {
    const struct {
        const char *hex;
        bool version;
    } cases[] = {
        {"300a0408" "0102030405060708", false},
        {"300d0201a00408" "0102030405060708", true},
        {"30800408" "0102030405060708" "0000", false},
        {"30800201a00408" "0102030405060708" "0000", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.hex);
        const Bytes der = fromHex(c.hex);
        Rc2CbcParameter params;
        ASSERT_EQ(params.readFrom(der, 0), static_cast<int>(der.size()));
        EXPECT_EQ(params.rc2ParameterVersion != nullptr, c.version);
        EXPECT_EQ(toHex(octets(params.iv)), "0102030405060708");
    }
}

// ---------------------------------------------------------------- MAC

// PFX ::= SEQUENCE { version, authSafe ContentInfo (data), macData }, enough
// to check the MAC of a file openssl pkcs12 -export writes.
class PfxShape : public ASNsequenceF {
public:
    // Reads a ContentInfo whose contents are known to be an OCTET STRING, which is what lets the
    // MAC test reach the authenticated octets directly.
    class AuthSafe : public ASNsequenceF {
    public:
        int read_contents(GenericFile &in, int length) override {
            // read returns the octets it consumed, so the next member is offered only the rest; 0
            // or a negative code is passed on to the caller.
            const int a = contentType.read(in, length, 0);
            if (a <= 0) return a;
            const int b = content.read(in, length - a, 0);
            // Success needs the two members to fill the length exactly; leftover octets give 0.
            return b > 0 && a + b == length ? 1 : 0;
        }
        // The shape is meant for reading only, so writing reports failure and the body length is a
        // placeholder.
        int write_contents(GenericFile &) override { return -1; }
        int lenOfBody() override { return 0; }
        ASNobjectId contentType;
        // The contents sit inside an explicit context tag 0, which ASNexpl removes; inner is the
        // OCTET STRING itself.
        ASNexpl<ASNoctstr> content{0xA0};
    };
    // Follows the order version, authSafe, macData and again requires an exact fit. macData is
    // optional in PKCS#12 but required here, so a file without a MAC does not read.
    int read_contents(GenericFile &in, int length) override {
        const int a = version.read(in, length, 0);
        if (a <= 0) return a;
        const int b = authSafe.read(in, length - a, 0);
        if (b <= 0) return b;
        const int c = macData.read(in, length - a - b, 0);
        return c > 0 && a + b + c == length ? 1 : 0;
    }
    int write_contents(GenericFile &) override { return -1; }
    int lenOfBody() override { return 0; }
    ASNinteger version;
    AuthSafe authSafe;
    MacData macData;
};

// Checks files exported by openssl with both kinds of MAC: 1 for a match, 0 for a wrong password
// or changed contents, -2 for an identifier that is not a known digest.
TEST(PfxMacTest, VerifiesTheMacOfOpensslExports) {
    orvalis::test::TempDir dir;
    const auto key = orvalis::test::opensslGenKey(dir.path(), "rsa", {"RSA", "-pkeyopt", "rsa_keygen_bits:1024"});
    const auto cert = orvalis::test::opensslSelfSigned(dir.path(), "ca", key, {});
    for (const bool legacy : {false, true}) {
        SCOPED_TRACE(legacy ? "-legacy (SHA-1)" : "default (SHA-256)");
        const auto out = dir.file(legacy ? "legacy.p12" : "default.p12");
        std::vector<std::string> argv = {"openssl", "pkcs12", "-export", "-inkey", key.string(), "-in",
                                         cert.certPem.string(), "-passout", "pass:" + kPasswordUtf8, "-out",
                                         out.string()};
        if (legacy) argv.push_back("-legacy");
        orvalis::test::runChecked(argv);
        const Bytes file = orvalis::test::readFileBytes(out);
        PfxShape pfx;
        ASSERT_EQ(pfx.readFrom(file, 0), static_cast<int>(file.size()));
        // The MAC covers the contents of the OCTET STRING without its tag and length, hence
        // valueData and length below.
        ASNoctstr &content = pfx.authSafe.content.inner;
        EXPECT_TRUE(pfx.macData.mac.digestAlgorithm.algorithm == (legacy ? oids::id_sha1 : oids::id_sha256));
        EXPECT_EQ(pfxVerifyMac(pfx.macData, kPassword, content.valueData(), content.length), 1);
        EXPECT_EQ(pfxVerifyMac(pfx.macData, u"inne", content.valueData(), content.length), 0);
        // Works on a copy, because the last check still needs the contents as they were read.
        // Flipping a single bit must be enough to lose the match.
        Bytes tampered = octets(content);
        tampered.back() ^= 1;
        EXPECT_EQ(pfxVerifyMac(pfx.macData, kPassword, tampered.data(), static_cast<int>(tampered.size())), 0);
        // An HMAC identifier in place of a digest. This changes the decoded object itself, so it
        // has to remain the last check on this file.
        ASSERT_TRUE(pfx.macData.mac.digestAlgorithm.set(oids::hmacWithSHA1, nullptr));
        EXPECT_EQ(pfxVerifyMac(pfx.macData, kPassword, content.valueData(), content.length), -2);
    }
}

// Computes the MAC a second time with libcrypto alone, from the password to the final HMAC, so an
// error shared by computeMacData and pfxVerifyMac would still be noticed.
TEST(PfxMacTest, ComputesWhatLibcryptoComputesAndChainsTheSalt) {
    const Bytes content = fromHex("3003020107");
    const Bytes initial = fromHex("0011223344");
    struct Case {
        int hash;
        const char *name;
        const EVP_MD *md;
        int iterations;
    };
    // hash is the index used in PfxMacConfig and md the same function in libcrypto, so the two
    // columns have to agree. The first case has one iteration, the default that is not written.
    for (const Case &c : {Case{0, "SHA1", EVP_sha1(), 1}, Case{2, "SHA256", EVP_sha256(), 2048},
                          Case{4, "SHA512", EVP_sha512(), 100}}) {
        SCOPED_TRACE(c.name);
        PfxSaltBuffer salt = initial;
        PfxMac mac(PfxMacConfig{c.iterations, 16, c.hash}, kPassword, salt);
        // computeMacData uses the salt as it stands, so the chain must be advanced first. The five
        // starting octets become the 16 asked for in the configuration.
        mac.advanceSalt();
        ASSERT_EQ(salt.size(), 16u);
        std::unique_ptr<MacData> data(mac.computeMacData(content.data(), static_cast<int>(content.size())));
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(toHex(octets(data->macSalt)), toHex(salt));
        EXPECT_TRUE(data->mac.digestAlgorithm.parametersPresent);  // explicit NULL
        // Purpose 3 selects the MAC key in the PKCS#12 derivation, as 1 does the key and 2 the IV.
        // The key is as long as the digest, 32 octets for SHA-256.
        const Bytes key = orvalis::test::opensslPkcs12KeyGen(kPasswordUtf8, salt, 3, c.iterations,
                                                            EVP_MD_get_size(c.md), c.name);
        // Room for the longest digest libcrypto has; HMAC reports the real length in n, and the
        // buffer is cut to it before the comparison.
        Bytes expected(EVP_MAX_MD_SIZE);
        unsigned int n = 0;
        HMAC(c.md, key.data(), static_cast<int>(key.size()), content.data(), content.size(), expected.data(), &n);
        expected.resize(n);
        EXPECT_EQ(toHex(octets(data->mac.digest)), toHex(expected));
        EXPECT_EQ(pfxVerifyMac(*data, kPassword, content.data(), static_cast<int>(content.size())), 1);

        // iterations 1 is left out and reads back as 1, also into an object
        // that held another count.
        const Bytes der = encode(*data);
        MacData again;
        // A leftover value that reading has to replace even when the count is absent from the DER,
        // as it is for one iteration.
        again.iterations.setUint64(7);
        ASSERT_EQ(again.readFrom(der, 0), static_cast<int>(der.size()));
        EXPECT_TRUE(again.iterations.equalsUint64(static_cast<std::uint64_t>(c.iterations)));
        if (c.iterations == 1) {
            // One tag octet and one length octet, which holds below 128 octets. Here the body has
            // 53: 35 for the SHA-1 digest info and 18 for the salt with its header.
            EXPECT_EQ(der.size(), static_cast<std::size_t>(data->lenOfBody() + 2));
            EXPECT_EQ(toHex(der).find("020101"), std::string::npos);
        }
    }
    PfxSaltBuffer salt = initial;
    // Five hashes are known, numbered 0 to 4, so 5 is the first value out of range.
    EXPECT_THROW(PfxMac(PfxMacConfig{1, 16, 5}, kPassword, salt).createHash(), VididException);
    // SHA-1 yields 20 octets, so a salt of 21 can't be taken from one digest and the length is
    // refused.
    EXPECT_THROW(PfxMac(PfxMacConfig{1, 21, 0}, kPassword, salt).advanceSalt(), LaArgumentRangeException);
}

}  // namespace
