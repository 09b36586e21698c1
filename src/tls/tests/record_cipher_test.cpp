/*
 * Checks the record ciphers against OpenSSL's EVP functions and pins down their lengths, limits
 * and refusals. Each cipher object takes its key and IV from a TLSKeyRecord on every call and
 * appends its result to the output vector. CBC also keeps its chaining state in that record, so
 * consecutive calls must use the same one in order. GCM needs setAdditionalData before encrypt or
 * decrypt, and the value stays in the object until it is set again.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <functional>
#include <memory>
#include <stdexcept>

#include "src/tls/tls_symmetric.h"
#include "testsupport/random_data.h"

using namespace TLSAPI;
using orvalis::test::TestRandom;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Independent reference for both directions. It uses the given iv for the first block and leaves
// the caller's copy unchanged, so input must cover a whole stream from its start.
Bytes evpCbc(const EVP_CIPHER *cipher, const Bytes &key, const Bytes &iv, const Bytes &in, bool encrypt) {
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    EXPECT_EQ(1, EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key.data(), iv.data(), encrypt ? 1 : 0));
    // Padding is off because the ciphers under test add none, so the input has to be a whole
    // number of blocks or the final call fails. The setting comes after the init call, which sets
    // up the context.
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    // The extra 32 bytes leave room for what EVP may write beyond the input size; the resize below
    // cuts the vector to the bytes really produced.
    Bytes out(in.size() + 32);
    int n = 0, m = 0;
    EXPECT_EQ(1, EVP_CipherUpdate(ctx.get(), out.data(), &n, in.data(), static_cast<int>(in.size())));
    EXPECT_EQ(1, EVP_CipherFinal_ex(ctx.get(), out.data() + n, &m));
    out.resize(static_cast<std::size_t>(n + m));
    return out;
}

// ciphertext || tag
Bytes evpGcmSeal(const Bytes &key, const Bytes &nonce, const Bytes &aad, const Bytes &in) {
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    const EVP_CIPHER *cipher = key.size() == 16 ? EVP_aes_128_gcm() : EVP_aes_256_gcm();
    // No nonce length is set, so OpenSSL's GCM default of 12 bytes applies and nonce must have
    // that size.
    EXPECT_EQ(1, EVP_EncryptInit_ex(ctx.get(), cipher, nullptr, key.data(), nonce.data()));
    int n = 0;
    // A null output pointer makes OpenSSL take these bytes as additional data: they are
    // authenticated but produce no ciphertext. They have to go in before the plaintext.
    EXPECT_EQ(1, EVP_EncryptUpdate(ctx.get(), nullptr, &n, aad.data(), static_cast<int>(aad.size())));
    Bytes out(in.size() + 16);
    EXPECT_EQ(1, EVP_EncryptUpdate(ctx.get(), out.data(), &n, in.data(), static_cast<int>(in.size())));
    int m = 0;
    EXPECT_EQ(1, EVP_EncryptFinal_ex(ctx.get(), out.data() + n, &m));
    // The tag exists only after the final call. GCM keeps the length of the plaintext, so the tag
    // starts at in.size(), right behind the ciphertext.
    EXPECT_EQ(1, EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, 16, out.data() + in.size()));
    return out;
}

// These two copy between the ordinary vector and the secret one, which are different types and
// cannot be compared or assigned directly.
TLSSecretBytes secret(const Bytes &b) { return TLSSecretBytes(b.begin(), b.end()); }
Bytes plain(const TLSSecretBytes &b) { return Bytes(b.begin(), b.end()); }

// Pairs a cipher under test with its OpenSSL counterpart. make builds a new object on each call,
// so an encryptor and a decryptor share no state.
struct CbcKind {
    const char *name;
    std::function<std::unique_ptr<TLSSymmetricAlgorithm>()> make;
    const EVP_CIPHER *(*evp)();
};

const CbcKind CBC_KINDS[] = {
    {"AES-128-CBC", [] { return std::make_unique<TLSAesCbc>(128); }, EVP_aes_128_cbc},
    {"AES-256-CBC", [] { return std::make_unique<TLSAesCbc>(256); }, EVP_aes_256_cbc},
    {"3DES-EDE-CBC", [] { return std::make_unique<TLS3DesEdeCbc>(); }, EVP_des_ede3_cbc},
};

}  // namespace

TEST(TlsRecordCipher, CbcMatchesOpenSslAndChainsAcrossRecords) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (const auto &kind : CBC_KINDS) {
        SCOPED_TRACE(kind.name);
        auto enc = kind.make();
        auto dec = kind.make();
        EXPECT_EQ(enc->getSymmetricCipherType(), TLS_CIPHER_CBC);
        // In CBC the IV is exactly one block, so its length serves as the block size: 16 for AES
        // and 8 for 3DES.
        const std::size_t block = enc->getIVLength();
        const Bytes key = rng.bytes(enc->getKeyLength());
        const Bytes iv = rng.bytes(block);
        // Each side gets its own record although both start equal, because every call moves the IV
        // in the record it is given.
        TLSKeyRecord encKeys, decKeys;
        encKeys.key = decKeys.key = secret(key);
        encKeys.iv = decKeys.iv = secret(iv);

        // Records encrypted one after another without a new IV form one CBC
        // stream (the TLS 1.0 chaining), so OpenSSL over the concatenation
        // must give the concatenated records.
        Bytes allPlain, allCipher;
        for (int r = 0; r < 6; ++r) {
            const Bytes record = rng.bytes(block * rng.uniform(1, 64));
            // The marker byte shows that encrypt appends and does not overwrite; the real
            // ciphertext starts at index 1.
            ByteVector out = {0x99};
            ASSERT_EQ(enc->encrypt(encKeys, record, out), IO_OK);
            // The one extra byte is the marker. CBC adds no padding, IV or tag here, so ciphertext
            // and plaintext have the same length.
            ASSERT_EQ(out.size(), record.size() + 1);
            // After a call the record's IV is the last ciphertext block. If an AES record is 32
            // bytes long, its bytes 16 to 31 become the IV of the next record.
            EXPECT_EQ(plain(encKeys.iv), Bytes(out.end() - static_cast<std::ptrdiff_t>(block), out.end()));
            ByteVector back;
            ASSERT_EQ(dec->decrypt(decKeys, Bytes(out.begin() + 1, out.end()), back), IO_OK);
            EXPECT_EQ(back, record);
            allPlain.insert(allPlain.end(), record.begin(), record.end());
            allCipher.insert(allCipher.end(), out.begin() + 1, out.end());
        }
        // The saved key and starting IV are used here, since encKeys.iv has moved on to the end of
        // the stream by now.
        EXPECT_EQ(allCipher, evpCbc(kind.evp(), key, iv, allPlain, true));
        // Decryption must advance its IV to the same last ciphertext block, or the next record
        // would come out with a wrong first block.
        EXPECT_EQ(plain(encKeys.iv), plain(decKeys.iv));
    }
}

TEST(TlsRecordCipher, CbcDecryptWithEmptyIvUsesZeroIv) {
    for (const auto &kind : CBC_KINDS) {
        SCOPED_TRACE(kind.name);
        auto cipher = kind.make();
        const Bytes key(cipher->getKeyLength(), 0x3C);
        const Bytes zero(cipher->getIVLength(), 0);
        // Three arbitrary blocks are enough, as CBC without padding decrypts any whole blocks. The
        // IV affects only the first plaintext block.
        const Bytes ct(cipher->getIVLength() * 3, 0xA5);
        TLSKeyRecord keys;
        keys.key = secret(key);
        ByteVector out;
        ASSERT_EQ(cipher->decrypt(keys, ct, out), IO_OK);
        EXPECT_EQ(out, evpCbc(kind.evp(), key, zero, ct, false));
        // The empty IV stays empty, so no chaining state is stored and a further record would
        // start from zero again.
        EXPECT_TRUE(keys.iv.empty());
    }
}

TEST(TlsRecordCipher, CbcRefusesBadInput) {
    for (const auto &kind : CBC_KINDS) {
        SCOPED_TRACE(kind.name);
        auto cipher = kind.make();
        TLSKeyRecord keys;
        keys.key = TLSSecretBytes(cipher->getKeyLength(), 1);
        keys.iv = TLSSecretBytes(cipher->getIVLength(), 2);
        ByteVector out;
        // Not a whole number of blocks.
        EXPECT_NE(cipher->encrypt(keys, Bytes(cipher->getIVLength() + 1, 0), out), IO_OK);
        // One byte more than a block, 17 for AES and 9 for 3DES, must be refused in this direction
        // as well.
        EXPECT_NE(cipher->decrypt(keys, Bytes(cipher->getIVLength() + 1, 0), out), IO_OK);
        // Nothing at all: no block to chain from.
        EXPECT_EQ(cipher->encrypt(keys, Bytes{}, out), IO_INTERNAL_ERROR);
        // No IV for encryption.
        TLSKeyRecord noIv;
        // The key is valid and the 16 bytes below are whole blocks for both sizes, one for AES or
        // two for 3DES, so the missing IV is the only reason to refuse.
        noIv.key = keys.key;
        EXPECT_EQ(cipher->encrypt(noIv, Bytes(16, 0), out), IO_INTERNAL_ERROR);
        // No refused call above may have written anything to the output.
        EXPECT_TRUE(out.empty());
    }
}

TEST(TlsRecordCipher, WorkBufferBoundsEveryKind) {
    std::vector<std::unique_ptr<TLSSymmetricAlgorithm>> all;
    for (const auto &kind : CBC_KINDS) all.push_back(kind.make());
    all.push_back(std::make_unique<TLSAesGcm>(128));
    for (auto &cipher : all) {
        TLSKeyRecord keys;
        keys.key = TLSSecretBytes(cipher->getKeyLength(), 7);
        // GCM gets its full nonce here and no explicit part, so nothing is put in front of its
        // ciphertext.
        keys.iv = TLSSecretBytes(cipher->getIVLength(), 8);
        // Needed by GCM only. The CBC kinds return false and go on without it, so the result is
        // not checked.
        cipher->setAdditionalData(ByteVector(13, 1));
        ByteVector out;
        EXPECT_EQ(cipher->encrypt(keys, Bytes(18433, 0), out), IO_INTERNAL_ERROR);
        // For GCM this must be an internal error and not a failed tag, which means the size is
        // checked before authentication.
        EXPECT_EQ(cipher->decrypt(keys, Bytes(18433, 0), out), IO_INTERNAL_ERROR);
        EXPECT_TRUE(out.empty());
        // 18432 is the largest accepted input and a multiple of both 16 and 8, so the CBC kinds
        // take it too. The limit is on the input: GCM's output goes past it by its 16-byte tag, to
        // 18448.
        ASSERT_EQ(cipher->encrypt(keys, Bytes(18432, 0), out), IO_OK);
        EXPECT_EQ(out.size(), 18432u + cipher->getTagLength());
    }
}

TEST(TlsRecordCipher, ConstructionAndLengths) {
    // For GCM the fixed part of 4 and the explicit part of 8 add up to the 12-byte nonce. CBC has
    // no such split and no tag, so those columns are 0. The type column holds plain numbers, which
    // also pins the values of the constants.
    struct Row {
        std::function<std::unique_ptr<TLSSymmetricAlgorithm>()> make;
        unsigned key, iv, fixed, explicitPart, tag;
        std::uint8_t type;
    };
    const Row rows[] = {
        {[] { return std::make_unique<TLSAesCbc>(128); }, 16, 16, 0, 0, 0, 1},
        {[] { return std::make_unique<TLSAesCbc>(256); }, 32, 16, 0, 0, 0, 1},
        {[] { return std::make_unique<TLS3DesEdeCbc>(); }, 24, 8, 0, 0, 0, 1},
        {[] { return std::make_unique<TLSAesGcm>(128); }, 16, 12, 4, 8, 16, 2},
        {[] { return std::make_unique<TLSAesGcm>(256); }, 32, 12, 4, 8, 16, 2},
    };
    for (const auto &row : rows) {
        auto c = row.make();
        EXPECT_EQ(c->getKeyLength(), row.key);
        EXPECT_EQ(c->getIVLength(), row.iv);
        EXPECT_EQ(c->getIVFixedLength(), row.fixed);
        EXPECT_EQ(c->getIVExplicitLength(), row.explicitPart);
        EXPECT_EQ(c->getTagLength(), row.tag);
        EXPECT_EQ(c->getSymmetricCipherType(), row.type);
    }
    try {
        TLSAesCbc bad(192);
        // Reached only if the constructor accepts 192 bits, which these classes refuse although
        // AES itself has that key size.
        FAIL();
    } catch (const std::invalid_argument &e) {
        EXPECT_STREQ(e.what(), "TLSAesCbc invalid key length");
    }
    try {
        TLSAesGcm bad(192);
        FAIL();
    } catch (const std::invalid_argument &e) {
        EXPECT_STREQ(e.what(), "TLSAesGcm invalid key length");
    }
    TLSAesCbc cbc(128);
    ByteVector ad;
    // CBC does not authenticate additional data, so setting it reports false and there is nothing
    // to read back.
    EXPECT_FALSE(cbc.setAdditionalData(ByteVector(13, 0)));
    EXPECT_FALSE(cbc.getAdditionalData(ad));
}

TEST(TlsRecordCipher, AdditionalDataForm) {
    AeadAdditionalData ad;
    ByteVector out = {0xFF};
    // Building before the fields are set must fail and leave the caller's vector as it was.
    EXPECT_FALSE(ad.build(out));
    EXPECT_EQ(out, ByteVector{0xFF});
    ASSERT_TRUE(ad.set(1, 23, 0x0303, 5));
    ASSERT_TRUE(ad.build(out));
    // An 8-byte sequence number, the type 23 as 0x17, the version and a 2-byte length, high byte
    // first, make 13 bytes. The earlier 0xFF is gone, so build replaces the output where encrypt
    // appends to it.
    EXPECT_EQ(out, (ByteVector{0, 0, 0, 0, 0, 0, 0, 1, 0x17, 3, 3, 0, 5}));
}

// TLS 1.2 records: nonce = fixed IV || explicit nonce, the explicit part
// goes out in front; TLS 1.3 records: the whole nonce is the IV and no
// explicit part is sent.
TEST(TlsRecordCipher, GcmMatchesOpenSslWithTlsNonces) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (unsigned bits : {128u, 256u}) {
        for (bool tls13 : {false, true}) {
            SCOPED_TRACE(testing::Message() << bits << (tls13 ? " TLS 1.3" : " TLS 1.2"));
            TLSAesGcm enc(bits), dec(bits);
            Bytes key = rng.bytes(bits / 8);
            // Rounds 2 and 5 change the key while enc and dec stay the same, so a key kept from an
            // earlier round would give a wrong result.
            for (int r = 0; r < 8; ++r) {
                // The same objects take a new key now and then (a key update).
                if (r % 3 == 2) key = rng.bytes(bits / 8);
                // A fresh record each round leaves explicitIv empty in the TLS 1.3 rounds, which
                // the code below relies on for the prefix and the offsets.
                TLSKeyRecord keys;
                keys.key = secret(key);
                if (!tls13) {
                    keys.fixedIv = secret(rng.bytes(4));
                    keys.explicitIv = secret(rng.bytes(8));
                    // Joins the two parts into iv, which is the nonce given to OpenSSL below. It
                    // has to follow both assignments, or iv would not match them.
                    keys.rebuildIv();
                } else {
                    keys.iv = secret(rng.bytes(12));
                }
                const Bytes record = rng.bytes(rng.uniform(1, 2000));
                // The sizes are those of TLS: 13 bytes for TLS 1.2 and the 5-byte record header
                // for TLS 1.3. Random content will do, since the cipher only authenticates the
                // bytes.
                const Bytes aad = tls13 ? rng.bytes(5) : rng.bytes(13);
                ASSERT_TRUE(enc.setAdditionalData(aad));
                // Appended to what the output holds already.
                ByteVector out = {0xA5};
                ASSERT_EQ(enc.encrypt(keys, record, out), IO_OK);
                Bytes expected = {0xA5};
                // With a 100-byte record the output is 1 + 8 + 100 + 16 = 125 bytes for TLS 1.2,
                // and 117 for TLS 1.3, where this insert adds nothing.
                expected.insert(expected.end(), keys.explicitIv.begin(), keys.explicitIv.end());
                const Bytes sealed = evpGcmSeal(key, plain(keys.iv), aad, record);
                expected.insert(expected.end(), sealed.begin(), sealed.end());
                ASSERT_EQ(out, expected);
                // The marker is removed because decrypt expects the record to start with the
                // explicit nonce or, under TLS 1.3, with the ciphertext.
                out.erase(out.begin());

                ASSERT_TRUE(dec.setAdditionalData(aad));
                ByteVector back;
                ASSERT_EQ(dec.decrypt(keys, out, back), IO_OK);
                EXPECT_EQ(back, record);

                // Any flipped bit in the ciphertext or tag fails authentication.
                ByteVector tampered = out;
                // The index starts behind the explicit nonce and ends at the last tag byte. XOR
                // with a single set bit changes the byte in every case, so the tampered record is
                // never equal to the original.
                tampered[keys.explicitIv.size() + rng.uniform(0, tampered.size() - keys.explicitIv.size() - 1)] ^=
                    static_cast<std::uint8_t>(1u << rng.uniform(0, 7));
                ByteVector none = {0x01};
                EXPECT_EQ(dec.decrypt(keys, tampered, none), IO_BAD_RECORD_MAC);
                // The output keeps only what it held before, so no unauthenticated plaintext
                // reaches the caller.
                EXPECT_EQ(none, ByteVector{0x01});
                // Other additional data fails too.
                Bytes otherAad = aad;
                otherAad.back() ^= 1;
                // The changed value stays in dec after this check; the next round sets the right
                // one before it decrypts.
                dec.setAdditionalData(otherAad);
                EXPECT_EQ(dec.decrypt(keys, out, none), IO_BAD_RECORD_MAC);
            }
        }
    }
}

TEST(TlsRecordCipher, GcmRefusals) {
    TLSKeyRecord keys;
    keys.key = TLSSecretBytes(16, 1);
    keys.fixedIv = TLSSecretBytes(4, 2);
    keys.explicitIv = TLSSecretBytes(8, 3);
    keys.rebuildIv();
    ByteVector out;
    {
        TLSAesGcm gcm(128);  // no additional data set
        EXPECT_EQ(gcm.encrypt(keys, Bytes(10, 0), out), IO_INTERNAL_ERROR);
        // 40 bytes hold an 8-byte nonce, 16 bytes of ciphertext and a 16-byte tag, so the length
        // is acceptable and only the missing additional data stops the call.
        EXPECT_EQ(gcm.decrypt(keys, Bytes(40, 0), out), IO_INTERNAL_ERROR);
    }
    TLSAesGcm gcm(128);
    gcm.setAdditionalData(ByteVector(13, 0));
    // Explicit nonce and tag only: an empty plaintext is refused.
    EXPECT_EQ(gcm.decrypt(keys, Bytes(8 + 16, 0), out), IO_BAD_RECORD_MAC);
    // Three bytes cannot even hold the explicit nonce. The length has to be checked before the
    // parts are subtracted from it, and the answer is the same status as for a wrong tag.
    EXPECT_EQ(gcm.decrypt(keys, Bytes(3, 0), out), IO_BAD_RECORD_MAC);
    EXPECT_TRUE(out.empty());
}
