/*
 * Records protected by the write side of a cipher suite are taken apart here with plain OpenSSL
 * calls and then opened by the read side, so that an error shared by both sides cannot hide. A
 * pair of suites holds the same random keys, while the test owns the sequence counters and passes
 * them by reference. Records must reach the read side in the order they were written, because TLS
 * 1.0 chains its IV from one record to the next and the counter enters the nonce or the MAC.
 * Further tests cover padding lengths, forged and truncated records, the sequence XOR on the IV,
 * and what the suite factory accepts, names and hands over.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <memory>
#include <stdexcept>

#include "src/tls/tls_ciphersuite.h"
#include "src/tls/tls_keyservices.h"
#include "testsupport/random_data.h"

using namespace TLSAPI;
using orvalis::test::TestRandom;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Maps the suite's own hash code to an OpenSSL digest. A code other than 1 or 3 ends up as
// SHA-384, so a suite with another hash needs a case here or its MAC comparison fails.
const EVP_MD *evpHash(int hash) {
    switch (hash) {
    case 1: return EVP_sha1();
    case 3: return EVP_sha256();
    default: return EVP_sha384();
    }
}

// Picks the OpenSSL cipher from the suite code alone, independent of what the suite object
// reports. In ROWS only 0xC030 and 0x1302 rely on the default, so a new row with a different
// cipher needs its own case.
const EVP_CIPHER *evpCipher(std::uint16_t code) {
    switch (code) {
    case 0x000A: return EVP_des_ede3_cbc();
    case 0x002F:
    case 0x003C:
    case 0xC023: return EVP_aes_128_cbc();
    case 0x0035:
    case 0x003D:
    case 0xC024: return EVP_aes_256_cbc();
    case 0xC02F:
    case 0x1301: return EVP_aes_128_gcm();
    default: return EVP_aes_256_gcm();
    }
}

// Big-endian, the byte order TLS uses for sequence numbers: 7 becomes seven 00 bytes and then 07.
Bytes be64(std::uint64_t v) {
    Bytes out;
    for (int s = 56; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
    return out;
}

// The plaintext of a CBC record as OpenSSL sees it, without padding removal.
Bytes evpCbcDecrypt(const EVP_CIPHER *c, const TLSSecretBytes &key, const Bytes &iv, const Bytes &in) {
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    EXPECT_EQ(1, EVP_DecryptInit_ex(ctx.get(), c, nullptr, key.data(), iv.data()));
    // With padding switched off, OpenSSL leaves the padding bytes in the output, where the tests
    // inspect them. It also means that EVP_DecryptUpdate releases all whole blocks at once, so no
    // final call is needed as long as the input is a multiple of the block size.
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    Bytes out(in.size());
    int n = 0;
    EXPECT_EQ(1, EVP_DecryptUpdate(ctx.get(), out.data(), &n, in.data(), static_cast<int>(in.size())));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

// GCM open by OpenSSL: the plaintext, or nothing when the tag fails.
bool evpGcmOpen(const EVP_CIPHER *c, const TLSSecretBytes &key, const Bytes &nonce, const Bytes &aad,
                const Bytes &sealed, Bytes &plain) {
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    // No IV length is set, so OpenSSL's GCM default of 12 bytes applies and the nonce must have
    // that size.
    EVP_DecryptInit_ex(ctx.get(), c, nullptr, key.data(), nonce.data());
    int n = 0;
    // A null output pointer marks this input as additional data. It has to go in before the
    // ciphertext.
    EVP_DecryptUpdate(ctx.get(), nullptr, &n, aad.data(), static_cast<int>(aad.size()));
    // The last 16 bytes are the tag, so sealed must hold at least 16 bytes or this subtraction
    // wraps around.
    const std::size_t ct = sealed.size() - 16;
    plain.resize(ct);
    EVP_DecryptUpdate(ctx.get(), plain.data(), &n, sealed.data(), static_cast<int>(ct));
    EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, 16, const_cast<std::uint8_t *>(sealed.data() + ct));
    int m = 0;
    // The tag is compared only in this call, after plain has been filled, so a caller must look at
    // the result before it uses plain.
    return EVP_DecryptFinal_ex(ctx.get(), plain.data() + n, &m) == 1;
}

// Computes the TLS record MAC over sequence number, type, version, length and fragment. The length
// is that of the plaintext fragment and not of the encrypted record: 300 bytes are written as 01
// 2C.
Bytes hmacOf(int hash, const TLSSecretBytes &key, std::uint64_t seq, const TLSRecord &r, const Bytes &fragment) {
    Bytes data = be64(seq);
    data.push_back(r.contentType);
    data.push_back(static_cast<std::uint8_t>(r.recordVersion >> 8));
    data.push_back(static_cast<std::uint8_t>(r.recordVersion));
    data.push_back(static_cast<std::uint8_t>(fragment.size() >> 8));
    data.push_back(static_cast<std::uint8_t>(fragment.size()));
    data.insert(data.end(), fragment.begin(), fragment.end());
    // 64 bytes is the largest digest OpenSSL produces; len then cuts the result to 20, 32 or 48
    // bytes for the hashes chosen above.
    unsigned char out[64];
    unsigned int len = 0;
    HMAC(evpHash(hash), key.data(), static_cast<int>(key.size()), data.data(), data.size(), out, &len);
    return Bytes(out, out + len);
}

// Two ends of one connection direction: what write protects, read must open, so both need equal
// keys at the same record.
struct Pair {
    std::unique_ptr<TLSCipherSuiteBase> write;
    std::unique_ptr<TLSCipherSuiteBase> read;
};

// Random key material of the suite's lengths for `version`.
TLSKeyRecord randomKeys(const TLSCipherSuiteBase &suite, TestRandom &rng, std::uint16_t version) {
    const auto secret = [&](std::size_t n) {
        const Bytes b = rng.bytes(n);
        return TLSSecretBytes(b.begin(), b.end());
    };
    TLSKeyRecord keys;
    // AEAD suites report a MAC length of 0 and so get an empty MAC key.
    keys.macKey = secret(static_cast<std::size_t>(suite.getMacLength()));
    keys.key = secret(suite.getKeyLength());
    // Which IV field is filled depends on the record format. GCM in TLS 1.2 takes a 4-byte fixed
    // part that the explicit 8 bytes complete to 12; TLS 1.3 and TLS 1.0 start from a full IV. CBC
    // in TLS 1.1 and 1.2 gets neither, since there each record brings its own IV.
    if (suite.getSymmetricCipherType() == TLS_CIPHER_AEAD && version != TLS_VERSION_34) {
        keys.fixedIv = secret(4);
    } else if (version == TLS_VERSION_34 || version == TLS_VERSION_31) {
        keys.iv = secret(suite.getIVLength());
    }
    return keys;
}

Pair makePair(TLSKeyServices &ks, TestRandom &rng, std::uint16_t code, std::uint16_t version) {
    // The third argument selects the side, 1 for the writing and 2 for the reading suite.
    Pair pair{TLSCipherSuiteBase::create(&ks, code, 1, version), TLSCipherSuiteBase::create(&ks, code, 2, version)};
    pair.write->activeKeys = randomKeys(*pair.write, rng, version);
    pair.read->activeKeys = pair.write->activeKeys;
    return pair;
}

// Both sides move to new keys, as after a renegotiation.
void installNewKeys(Pair &pair, TestRandom &rng, std::uint16_t version) {
    pair.write->pendingKeys = randomKeys(*pair.write, rng, version);
    pair.read->pendingKeys = pair.write->pendingKeys;
    // Both ends must switch between the same two records; if only one did, the next record would
    // fail to open. The sequence counters are not touched here, as they belong to the caller.
    pair.write->installPendingKeys();
    pair.read->installPendingKeys();
}

struct Row {
    std::uint16_t version;
    std::uint16_t code;
};

const Row ROWS[] = {
    {TLS_VERSION_31, 0x002F}, {TLS_VERSION_31, 0x0035}, {TLS_VERSION_31, 0x000A}, {TLS_VERSION_32, 0x002F},
    {TLS_VERSION_32, 0x000A}, {TLS_VERSION_33, 0x003C}, {TLS_VERSION_33, 0x003D}, {TLS_VERSION_33, 0xC024},
    {TLS_VERSION_33, 0x000A}, {TLS_VERSION_33, 0xC02F}, {TLS_VERSION_33, 0xC030}, {TLS_VERSION_34, 0x1301},
    {TLS_VERSION_34, 0x1302},
};

}  // namespace

// Each record our write side protects is opened by OpenSSL (cipher, HMAC
// and padding checked by hand), then by our read side, before and after
// both sides take new keys; a flipped byte is refused with the version's
// code.
TEST(TlsRecordProtection, RecordsOpenWithOpenSslAndRoundTrip) {
    TestRandom rng;
    // The seed is part of the trace, so a failure can be tied to the random data that caused it.
    SCOPED_TRACE(rng.seedText());
    TLSSoftwareKeyServices ks;
    for (const Row &row : ROWS) {
        SCOPED_TRACE(testing::Message() << std::hex << row.version << " " << cipherSuiteName(row.code));
        Pair pair = makePair(ks, rng, row.code, row.version);
        ASSERT_TRUE(pair.write && pair.read);
        TLSCipherSuiteBase &w = *pair.write;
        const bool aead = w.getSymmetricCipherType() == TLS_CIPHER_AEAD;
        const EVP_CIPHER *cipher = evpCipher(row.code);
        std::uint64_t wseq = 0, rseq = 0;
        // These copies are the test's own view of the IV, kept apart from the suite's state:
        // chainIv follows the TLS 1.0 chain, staticIv stays the base of the TLS 1.3 nonces. For
        // the other versions both are empty and unused.
        Bytes chainIv(w.activeKeys.iv.begin(), w.activeKeys.iv.end());
        Bytes staticIv = chainIv;
        for (int r = 0; r < 12; ++r) {
            if (r == 8) {
                // The records after new keys are protected under them only.
                installNewKeys(pair, rng, row.version);
                // The new keys come with a new IV, so both copies must be taken again, or the
                // first record after the change would be opened with the old one. The counters run
                // on, so this record has sequence number 8.
                chainIv.assign(w.activeKeys.iv.begin(), w.activeKeys.iv.end());
                staticIv = chainIv;
            }
            TLSRecord plain;
            plain.init(TLS_CT_APPLICATION_DATA, row.version);
            // Only the first round may draw an empty fragment.
            plain.fragment = rng.bytes(rng.uniform(r == 0 ? 0 : 1, 1500));
            // encrypt advances wseq, but nonce and MAC are built from the value before the call,
            // so it is saved here.
            const std::uint64_t seq = wseq;
            TLSRecord prot;
            ASSERT_EQ(w.encrypt(wseq, plain, prot), IO_OK);
            EXPECT_EQ(wseq, seq + 1);
            const Bytes frag = prot.fragment;

            if (row.version == TLS_VERSION_34) {
                Bytes nonce = staticIv;
                // The sequence number is XORed big-endian into the last 8 bytes of the IV; the
                // bytes before them stay. Sequence number 9 changes only the last byte, by 09.
                for (int i = 0; i < 8; ++i) nonce[nonce.size() - 1 - i] ^= static_cast<std::uint8_t>(seq >> (8 * i));
                // The additional data is the 5-byte header of the protected record, whose length
                // includes the tag: 100 bytes of plaintext give 116, written 00 74. In TLS 1.2,
                // below, the plaintext length is used instead.
                const Bytes aad = {0x17, 3, 3, static_cast<std::uint8_t>(frag.size() >> 8),
                                   static_cast<std::uint8_t>(frag.size())};
                Bytes opened;
                ASSERT_TRUE(evpGcmOpen(cipher, w.activeKeys.key, nonce, aad, frag, opened));
                // The sealed content is exactly the fragment passed in, so encrypt itself appends
                // no inner content type byte.
                EXPECT_EQ(opened, plain.fragment);
                // The IV in the keys must look untouched after encrypt. If the XOR stayed in it,
                // the next nonce would be built on a changed base.
                EXPECT_EQ(Bytes(w.activeKeys.iv.begin(), w.activeKeys.iv.end()), staticIv);
            } else if (aead) {
                // The first 8 bytes travel in the clear and are the sequence number. Together with
                // the 4 fixed bytes they form the 12-byte nonce.
                ASSERT_EQ(Bytes(frag.begin(), frag.begin() + 8), be64(seq));
                Bytes nonce(w.activeKeys.fixedIv.begin(), w.activeKeys.fixedIv.end());
                const Bytes e = be64(seq);
                nonce.insert(nonce.end(), e.begin(), e.end());
                // 13 bytes: sequence number, type 23, version 3.3 and the plaintext length, which
                // counts neither the explicit nonce nor the tag.
                Bytes aad = be64(seq);
                aad.push_back(23);
                aad.push_back(3);
                aad.push_back(3);
                aad.push_back(static_cast<std::uint8_t>(plain.fragment.size() >> 8));
                aad.push_back(static_cast<std::uint8_t>(plain.fragment.size()));
                Bytes opened;
                ASSERT_TRUE(evpGcmOpen(cipher, w.activeKeys.key, nonce, aad, Bytes(frag.begin() + 8, frag.end()),
                                       opened));
                EXPECT_EQ(opened, plain.fragment);
            } else {
                const std::size_t b = w.getIVLength();
                Bytes iv, body;
                if (row.version == TLS_VERSION_31) {
                    // In TLS 1.0 the record holds no IV: it is decrypted with the last cipher
                    // block of the record before. The current IV must be taken before chainIv
                    // moves on to the end of this fragment.
                    iv = chainIv;
                    body = frag;
                    chainIv.assign(frag.end() - static_cast<std::ptrdiff_t>(b), frag.end());
                } else {
                    // TLS 1.1 and 1.2 send the IV as the first block, so each record can be
                    // decrypted without its predecessor.
                    iv.assign(frag.begin(), frag.begin() + static_cast<std::ptrdiff_t>(b));
                    body.assign(frag.begin() + static_cast<std::ptrdiff_t>(b), frag.end());
                }
                ASSERT_EQ(body.size() % b, 0u);
                const Bytes d = evpCbcDecrypt(cipher, w.activeKeys.key, iv, body);
                // The last byte counts the padding bytes before it, so p + 1 bytes follow the MAC.
                // With AES and HMAC-SHA256 a 100-byte fragment gives 100 + 32 + 1 = 133, rounded
                // up to 144, so p is 11.
                const std::size_t p = d.back();
                const std::size_t macLen = row.version == TLS_VERSION_31 ? 20 : std::size_t(w.getMacLength());
                ASSERT_EQ(d.size(), plain.fragment.size() + macLen + p + 1);
                // TLS permits longer padding, but the write side is held to the shortest that
                // fills the block.
                EXPECT_LT(p, b);
                for (std::size_t i = 0; i <= p; ++i) EXPECT_EQ(d[d.size() - 1 - i], p);
                EXPECT_EQ(Bytes(d.begin(), d.begin() + static_cast<std::ptrdiff_t>(plain.fragment.size())),
                          plain.fragment);
                // The MAC covers the plaintext and is encrypted along with it, so it sits between
                // fragment and padding.
                const Bytes mac = hmacOf(w.getHash(), w.activeKeys.macKey, seq, plain, plain.fragment);
                EXPECT_EQ(Bytes(d.begin() + static_cast<std::ptrdiff_t>(plain.fragment.size()),
                                d.begin() + static_cast<std::ptrdiff_t>(plain.fragment.size() + macLen)),
                          Bytes(mac.begin(), mac.begin() + static_cast<std::ptrdiff_t>(macLen)));
            }

            if (r == 5 && row.version != TLS_VERSION_31) {
                // A damaged record (not in TLS 1.0, whose chained IV would
                // not survive the loss) fails with bad_record_mac.
                TLSRecord bad = prot, back;
                bad.fragment[rng.uniform(0, bad.fragment.size() - 1)] ^= 0x01;
                std::uint64_t seqCopy = rseq;
                // The damaged record goes to a separate read suite with copied keys and a copied
                // counter, so that the refusal cannot disturb the state the real read side needs
                // for the intact record below.
                auto readCopy = TLSCipherSuiteBase::create(&ks, row.code, 2, row.version);
                readCopy->activeKeys = pair.read->activeKeys;
                EXPECT_EQ(readCopy->decryptRecord(seqCopy, bad, back), IO_BAD_RECORD_MAC);
                EXPECT_TRUE(back.fragment.empty());
            }
            TLSRecord back;
            ASSERT_EQ(pair.read->decryptRecord(rseq, prot, back), IO_OK);
            EXPECT_EQ(back.fragment, plain.fragment);
            // The reader's counter must advance by one for each accepted record, as the writer's
            // does.
            EXPECT_EQ(rseq, wseq);
        }
    }
}

// The suite uses 16-byte blocks and a 20-byte MAC. An empty fragment gives 0 + 20 + 1 = 21,
// rounded up to 32, which leaves p = 11 and twelve 0B bytes.
TEST(TlsRecordProtection, Tls10PaddingLengths) {
    TestRandom rng;
    TLSSoftwareKeyServices ks;
    struct Case {
        std::size_t fragment;
        std::size_t encrypted;
        std::uint8_t pad;
    };
    // 5 + 20 + 1 = 26: p = 6, seven 06 bytes, 32 bytes. 11 + 20 + 1 = 32: one 00 byte.
    for (const Case c : {Case{5, 32, 6}, Case{11, 32, 0}, Case{0, 32, 11}}) {
        Pair pair = makePair(ks, rng, 0x002F, TLS_VERSION_31);
        // The IV must be the one in force before encrypt, since the following record would be
        // chained to this one's last block.
        const Bytes iv(pair.write->activeKeys.iv.begin(), pair.write->activeKeys.iv.end());
        TLSRecord plain, prot;
        plain.init(TLS_CT_HANDSHAKE, TLS_VERSION_31);
        plain.fragment = Bytes(c.fragment, 0x41);
        // The starting number is free to choose: it enters the MAC value but none of the lengths
        // tested here.
        std::uint64_t seq = 7;
        ASSERT_EQ(pair.write->encrypt(seq, plain, prot), IO_OK);
        ASSERT_EQ(prot.fragment.size(), c.encrypted);
        const Bytes d = evpCbcDecrypt(EVP_aes_128_cbc(), pair.write->activeKeys.key, iv, prot.fragment);
        EXPECT_EQ(d.back(), c.pad);
        // What remains after fragment and MAC is the padding with its length byte: 32 - 25 = 7 = 6
        // + 1 in the first case.
        EXPECT_EQ(d.size() - (c.fragment + 20), std::size_t(c.pad) + 1);
    }
}

// Forged CBC records whose padding is wrong: TLS 1.0 answers 8, later
// versions 10, never reading outside the record.
TEST(TlsRecordProtection, CbcPaddingRefusals) {
    TestRandom rng;
    TLSSoftwareKeyServices ks;
    for (std::uint16_t version : {TLS_VERSION_31, TLS_VERSION_32, TLS_VERSION_33}) {
        // From TLS 1.1 on, a padding error is reported with the same code as a wrong MAC, so the
        // peer cannot tell the two apart.
        const IOStatus expected = version == TLS_VERSION_31 ? IO_DECRYPTION_FAILED : IO_BAD_RECORD_MAC;
        // Each value fails in its own way. 255 claims more padding than the 48 bytes present; 47
        // claims all 48 and leaves no room for the 20-byte MAC; 3 would fit, but the three bytes
        // before it are 00 instead of 03.
        for (std::uint8_t lastByte : {std::uint8_t{0xFF}, std::uint8_t{47}, std::uint8_t{3}}) {
            SCOPED_TRACE(testing::Message() << version << " last " << int(lastByte));
            Pair pair = makePair(ks, rng, 0x002F, version);
            // 48 bytes of plaintext (64 with the IV block for 1.1/1.2) ending in lastByte
            // with the bytes before it all zero: a wrong padding for any value but 0.
            Bytes plainBlocks(48, 0);
            plainBlocks.back() = lastByte;
            // In TLS 1.0 the reader decrypts with the IV in its keys, so the forgery must be
            // encrypted under that one. Later versions take whatever IV the record carries.
            Bytes iv = version == TLS_VERSION_31
                           ? Bytes(pair.read->activeKeys.iv.begin(), pair.read->activeKeys.iv.end())
                           : rng.bytes(16);
            std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                                EVP_CIPHER_CTX_free);
            EVP_EncryptInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, pair.read->activeKeys.key.data(), iv.data());
            // Without this OpenSSL would add padding of its own, and the forged last byte would no
            // longer end the record. 48 bytes are three whole blocks, so the update call delivers
            // all of them.
            EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
            Bytes ct(48);
            int n = 0;
            EVP_EncryptUpdate(ctx.get(), ct.data(), &n, plainBlocks.data(), 48);
            TLSRecord rec, out;
            rec.init(TLS_CT_APPLICATION_DATA, version);
            if (version != TLS_VERSION_31) rec.fragment = iv;
            rec.fragment.insert(rec.fragment.end(), ct.begin(), ct.end());
            std::uint64_t seq = 0;
            EXPECT_EQ(pair.read->decryptRecord(seq, rec, out), expected);
            EXPECT_TRUE(out.fragment.empty());
        }
        // Empty and partial-block fragments.
        Pair pair = makePair(ks, rng, 0x002F, version);
        // 15 is less than one block and 33 is two blocks and a byte. 0 is a multiple of 16, so a
        // check for whole blocks alone would not catch it.
        for (std::size_t size : {std::size_t{0}, std::size_t{15}, std::size_t{33}}) {
            TLSRecord rec, out;
            rec.init(TLS_CT_APPLICATION_DATA, version);
            rec.fragment = rng.bytes(size);
            std::uint64_t seq = 0;
            EXPECT_EQ(pair.read->decryptRecord(seq, rec, out), expected) << size;
        }
    }
}

TEST(TlsRecordProtection, AeadEdgeCases) {
    TestRandom rng;
    TLSSoftwareKeyServices ks;
    // TLS 1.2: 24 bytes (explicit nonce and tag only) refused; consecutive
    // records carry the sequence numbers as explicit nonces.
    Pair p12 = makePair(ks, rng, 0xC02F, TLS_VERSION_33);
    TLSRecord rec, out;
    rec.init(TLS_CT_APPLICATION_DATA, TLS_VERSION_33);
    // 8 bytes of explicit nonce and 16 of tag leave zero bytes of ciphertext.
    rec.fragment = rng.bytes(24);
    std::uint64_t seq = 3;
    EXPECT_EQ(p12.read->decryptRecord(seq, rec, out), IO_BAD_RECORD_MAC);
    // A refused record must not use up a sequence number.
    EXPECT_EQ(seq, 3u);

    // TLS 1.3: the same plaintext twice gives two ciphertexts; a bad tag
    // leaves the sequence number and the IV as they were.
    Pair p13 = makePair(ks, rng, 0x1302, TLS_VERSION_34);
    const TLSSecretBytes ivBefore = p13.write->activeKeys.iv;
    TLSRecord plain, a, b;
    plain.init(TLS_CT_APPLICATION_DATA, TLS_VERSION_34);
    plain.fragment = Bytes(100, 0x55);
    std::uint64_t wseq = 0;
    ASSERT_EQ(p13.write->encrypt(wseq, plain, a), IO_OK);
    ASSERT_EQ(p13.write->encrypt(wseq, plain, b), IO_OK);
    // The two records have sequence numbers 0 and 1, so their nonces differ in the last byte
    // although key, IV and plaintext are the same.
    EXPECT_NE(a.fragment, b.fragment);
    EXPECT_EQ(p13.write->activeKeys.iv, ivBefore);
    std::uint64_t rseq = 0;
    TLSRecord bad = a;
    // The last byte belongs to the tag, so the ciphertext is intact and only the tag comparison
    // can refuse the record.
    bad.fragment.back() ^= 0x80;
    EXPECT_EQ(p13.read->decryptRecord(rseq, bad, out), IO_BAD_RECORD_MAC);
    EXPECT_EQ(rseq, 0u);
    // The IV has to be restored on the failing path too. Otherwise the intact record, opened next
    // with the same sequence number, would get a wrong nonce.
    EXPECT_EQ(p13.read->activeKeys.iv, ivBefore);
    ASSERT_EQ(p13.read->decryptRecord(rseq, a, out), IO_OK);
    ASSERT_EQ(p13.read->decryptRecord(rseq, b, out), IO_OK);
    EXPECT_EQ(out.fragment, plain.fragment);
}

TEST(TlsRecordProtection, XorIvWithSequenceIsAnInvolution) {
    TLSSoftwareKeyServices ks;
    auto suite = TLSCipherSuiteBase::create(&ks, 0x1301, 1, TLS_VERSION_34);
    suite->activeKeys.iv = TLSSecretBytes(12, 0xF0);
    // The low byte 08 meets the last IV byte, F0 ^ 08 = F8, and the high byte 01 meets index 4, F0
    // ^ 01 = F1. Indexes 0 to 3 lie outside the 8 bytes. A second call with the same number undoes
    // the first.
    suite->xorIvWithSequence(0x0102030405060708ull);
    EXPECT_EQ(suite->activeKeys.iv[11], 0xF8);
    EXPECT_EQ(suite->activeKeys.iv[4], 0xF1);
    EXPECT_EQ(suite->activeKeys.iv[3], 0xF0);
    suite->xorIvWithSequence(0x0102030405060708ull);
    EXPECT_EQ(suite->activeKeys.iv, TLSSecretBytes(12, 0xF0));
    // With an IV shorter than 8 bytes only the low bytes of the number are used, and the XOR must
    // stop at the front of the IV.
    suite->activeKeys.iv = TLSSecretBytes(3, 0);
    suite->xorIvWithSequence(0x0102030405060708ull);
    EXPECT_EQ(suite->activeKeys.iv, (TLSSecretBytes{0x06, 0x07, 0x08}));
}

TEST(TlsCipherSuites, FactoryAndNames) {
    TLSSoftwareKeyServices ks;
    // The factory returns null when suite and version do not belong together, and also for suites
    // it does not offer. A known name is no sign of support: 0x1303 and 0x0009 are refused here,
    // yet both have names at the end of this test.
    EXPECT_EQ(TLSCipherSuiteBase::create(&ks, 0xC02F, 1, TLS_VERSION_34), nullptr);
    EXPECT_EQ(TLSCipherSuiteBase::create(&ks, 0x1301, 1, TLS_VERSION_33), nullptr);
    EXPECT_EQ(TLSCipherSuiteBase::create(&ks, 0x1303, 1, TLS_VERSION_34), nullptr);
    EXPECT_EQ(TLSCipherSuiteBase::create(&ks, 0x0009, 1, TLS_VERSION_31), nullptr);
    struct Row {
        std::uint16_t code;
        std::uint16_t version;
        int macLength;
        unsigned keyLength;
    };
    for (const Row row : {Row{0xC02F, TLS_VERSION_33, 0, 16}, Row{0x003D, TLS_VERSION_33, 32, 32},
                          Row{0xC024, TLS_VERSION_32, 48, 32}, Row{0x002F, TLS_VERSION_31, 20, 16},
                          Row{0x000A, TLS_VERSION_31, 20, 24}, Row{0xFF33, TLS_VERSION_33, 20, 16},
                          Row{0x1302, TLS_VERSION_34, 0, 32}}) {
        auto suite = TLSCipherSuiteBase::create(&ks, row.code, 1, row.version);
        ASSERT_NE(suite, nullptr) << row.code;
        EXPECT_EQ(suite->getMacLength(), row.macLength) << row.code;
        EXPECT_EQ(suite->getKeyLength(), row.keyLength) << row.code;
        EXPECT_EQ(suite->getName(), cipherSuiteName(row.code));
    }
    EXPECT_EQ(cipherSuiteName(0xC02B), "TLS_ECDHE_ECDSA_WITH_AES_128_GCM_SHA256");

    // Key exchange and signature kinds of the rows.
    struct Kind {
        std::uint16_t code;
        std::uint16_t version;
        std::uint8_t exchange;
    };
    // Exchange 0 is RSA key transport, 1 is DHE and 2 is ECDHE, which TLS 1.3 suites report as
    // well although their codes do not name a key exchange.
    for (const Kind k : {Kind{0x002F, TLS_VERSION_33, 0}, Kind{0x0067, TLS_VERSION_33, 1},
                         Kind{0xFF33, TLS_VERSION_31, 1}, Kind{0xC013, TLS_VERSION_32, 2},
                         Kind{0x1301, TLS_VERSION_34, 2}}) {
        EXPECT_EQ(TLSCipherSuiteBase::create(&ks, k.code, 1, k.version)->getKeyExchangeAlgorithm(), k.exchange)
            << k.code;
    }
    // These are the certificate types of the TLS CertificateRequest message: 64 for ECDSA signing,
    // 1 for RSA signing. They follow the authentication part of the suite.
    EXPECT_EQ(TLSCipherSuiteBase::create(&ks, 0xC02B, 1, TLS_VERSION_33)->getClientCrtType(), 64);
    EXPECT_EQ(TLSCipherSuiteBase::create(&ks, 0xC02F, 1, TLS_VERSION_33)->getClientCrtType(), 1);
    {
        auto t13 = TLSCipherSuiteBase::create(&ks, 0x1302, 1, TLS_VERSION_34);
        // A TLS 1.3 suite code does not name a signature algorithm, so there is none until
        // setSignatureAlgo picks one. Value 2 leaves it unset, and sign then throws.
        EXPECT_EQ(t13->getAsymmetric(), nullptr);
        t13->setSignatureAlgo(2);
        EXPECT_EQ(t13->getAsymmetric(), nullptr);
        std::string error;
        std::size_t outLength = 0;
        EXPECT_THROW(t13->sign(nullptr, 0, 3, nullptr, &outLength, error), std::runtime_error);
        // This is the first value here that installs an algorithm. It can be done once only: the
        // following call with 1 throws because one is already present, so the checks for the unset
        // state must come before this line.
        t13->setSignatureAlgo(3);
        EXPECT_EQ(t13->getClientCrtType(), 64);
        try {
            t13->setSignatureAlgo(1);
            FAIL();
        } catch (const std::runtime_error &e) {
            EXPECT_STREQ(e.what(), "TLSCipherSuiteBase::setSignatureAlgo: asymmetricAlgorithm != NULL");
        }
        // RSA key transport: the client version leads the pre-master secret.
        auto rsaSuite = TLSCipherSuiteBase::create(&ks, 0x002F, 1, TLS_VERSION_32);
        // The suite runs at TLS 1.1 while the client version is set to 1.2. The leading bytes 03
        // 03 show that the secret carries the client's version and not the negotiated one.
        rsaSuite->setClientVersion(TLS_VERSION_33);
        TLSSecretBytes pms;
        ASSERT_EQ(rsaSuite->generatePreMasterSecret(pms, error), IO_OK);
        ASSERT_EQ(pms.size(), 48u);
        EXPECT_EQ(pms[0], 3);
        EXPECT_EQ(pms[1], 3);
    }

    // ECDHE suites carry their key exchange; it moves between suites whole.
    auto ecdhe = TLSCipherSuiteBase::create(&ks, 0xC013, 1, TLS_VERSION_33);
    auto tls13 = TLSCipherSuiteBase::create(&ks, 0x1301, 1, TLS_VERSION_34);
    auto rsa = TLSCipherSuiteBase::create(&ks, 0x002F, 1, TLS_VERSION_33);
    ASSERT_NE(ecdhe->getKeyExchange(), nullptr);
    EXPECT_EQ(ecdhe->getKeyExchange()->getKeyExchangeAlgorithm(), 2);
    EXPECT_NE(dynamic_cast<TLS13EcDhe *>(tls13->getKeyExchange()), nullptr);
    // An RSA suite has no key exchange object, so asking it for an ECDH key throws.
    try {
        rsa->getECDHClientPublicKey();
        FAIL();
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "TLSCipherSuiteBase::getECDHClientPublicKey: keyExchangeAlgorithm == NULL");
    }
    // 23 is the TLS group number of secp256r1.
    TLS13KeyShare share{23, tlsCurveDomain(23), {}};
    ASSERT_EQ(tls13->generateExchangeKey(&share), IO_OK);
    auto again = TLSCipherSuiteBase::create(&ks, 0x1301, 1, TLS_VERSION_34);
    // The pointer is taken before the move and compared after it. Equal addresses show that the
    // key exchange object itself changes owner, with no copy and no new key, and that it replaces
    // the one the second suite was created with.
    const LaGeneralDsaPublicKey *key = tls13->getECDHClientPublicKey();
    tls13->moveKeyExchange(*again);
    EXPECT_EQ(tls13->getKeyExchange(), nullptr);
    EXPECT_EQ(again->getECDHClientPublicKey(), key);
    EXPECT_EQ(cipherSuiteName(0x1303), "TLS_CHACHA20_POLY1305_SHA256");
    EXPECT_EQ(cipherSuiteName(0x0009), "TLS_RSA_WITH_DES_CBC_SHA");
    EXPECT_EQ(cipherSuiteName(0xFF33), "TLS_DHE_TIRVA3RSA_WITH_AES_128_CBC_SHA");
    // A code without a name is returned as four lower-case hex digits after 0x.
    EXPECT_EQ(cipherSuiteName(0x00FF), "0x00ff");
}
