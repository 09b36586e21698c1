/*
 * Tests the RSA and ECDSA code of the TLS signatures from two directions. In the first test
 * OpenSSL signs random digests, the matching public keys are loaded into our key types, and our
 * verify calls must accept the signatures and refuse altered, mis-sized or wrongly labelled ones.
 * The second test runs our sign and decrypt calls over ScriptedKeyServices, which returns preset
 * results and records flags, schemes and session calls. That shows how key manager results become
 * a status and an error text. The scripted services report lengths but write no signature bytes,
 * so the second test says nothing about signature contents.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <functional>
#include <string>

#include "laasym/larsakey.h"
#include "src/engine/keymanager.h"
#include "src/tls/tls_keyexchange.h"
#include "src/tls/tls_keyservices.h"
#include "src/tls/tls_signature.h"
#include "testsupport/dsa_oracle.h"
#include "testsupport/random_data.h"
#include "testsupport/rsa_oracle.h"

using namespace TLSAPI;
namespace ot = orvalis::test;
using ot::Bytes;

namespace {

// The raw PKCS#1 v1.5 signature of TLS 1.0/1.1 (block type 1, no DigestInfo).
Bytes rawSign(const ot::RsaPeer &peer, const Bytes &data) {
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(
        EVP_PKEY_CTX_new(static_cast<EVP_PKEY *>(peer.pkey()), nullptr), EVP_PKEY_CTX_free);
    EXPECT_EQ(1, EVP_PKEY_sign_init(ctx.get()));
    // No signature digest is set on the context, so OpenSSL pads the input just as it is given.
    EXPECT_EQ(1, EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING));
    std::size_t len = 0;
    // With a null output the call reports the largest size the signature can have; the second call
    // writes the signature and sets len to its real size, which the resize then applies.
    EXPECT_EQ(1, EVP_PKEY_sign(ctx.get(), nullptr, &len, data.data(), data.size()));
    Bytes sig(len);
    EXPECT_EQ(1, EVP_PKEY_sign(ctx.get(), sig.data(), &len, data.data(), data.size()));
    sig.resize(len);
    return sig;
}

// The parts stay in a local until both setters have run, since these take bare pointers into them.
// Modulus and exponent are all that verification needs.
void loadRsa(LaRsaPublicKey &key, const ot::RsaPeer &peer) {
    const ot::RsaKeyParts parts = peer.parts();
    key.setN(parts.n.data(), static_cast<unsigned int>(parts.n.size()));
    key.setE(parts.e.data(), static_cast<unsigned int>(parts.e.size()));
}

// Key services with a scripted key manager: records what the library asks.
class ScriptedKeyServices : public TLSSoftwareKeyServices {
public:
    // Set by a test before a call. With the defaults the key counts as no token and every
    // operation succeeds with result 0.
    bool token = false, keepOpen = false, externalPin = false;
    int openResult = 0, keyResult = 0;
    // Written by the overrides. The counters add up over calls, so a test that compares them for
    // one call resets them first.
    int opened = 0, closed = 0;
    unsigned int lastFlags = 0;
    int lastScheme = 0;
    std::size_t keyLength = 256;

    bool isTokenDevice() const override { return token; }
    bool keepSessionOpen() const override { return keepOpen; }
    // 0x30 is 48 in decimal, the number expected after TvGetLastError in the case table.
    long deviceLastError() const override { return 0x30; }
    bool usesExternalPin() const override { return externalPin; }
    // Counts the attempt whatever its result, so a failed open also leaves opened at 1.
    int openSession(int) override {
        ++opened;
        return openResult;
    }
    void forgetPinsAndCloseSession() override { ++closed; }
    std::size_t signingKeyLength() const override { return keyLength; }
    std::size_t decryptionKeyLength() const override { return keyLength; }
    // Reports a full-length signature without touching the output buffer. The length is set even
    // when keyResult stands for a failure.
    int createRawSignature(unsigned int flags, const std::uint8_t *, std::size_t, std::uint8_t *,
                           std::size_t &outLength, int) override {
        lastFlags = flags;
        outLength = keyLength;
        return keyResult;
    }
    int createMsgSignature(int scheme, const std::uint8_t *, std::size_t, std::uint8_t *, std::size_t &outLength,
                           int) override {
        lastScheme = scheme;
        outLength = keyLength;
        return keyResult;
    }
    int createECDSARawSignature(unsigned int flags, const std::uint8_t *, std::size_t, std::uint8_t *,
                                std::size_t &outLength, int) override {
        lastFlags = flags;
        // 72 bytes is the longest DER signature of a P-256 key: two integers of up to 33 bytes
        // with 2 header bytes each, and 2 bytes for the sequence around them.
        outLength = 72;
        return keyResult;
    }
    int decryptRaw(const std::uint8_t *, std::size_t, std::uint8_t *, std::size_t &outLength) override {
        outLength = 48;
        return keyResult;
    }
};

}  // namespace

// Signatures OpenSSL made verify with our RSA and ECDSA checks; a changed
// byte does not.
TEST(TlsSignature, VerifiesOpenSslSignatures) {
    ot::TestRandom rng;
    // Attaches the seed to each failure in this test, so that the random input of a failing run
    // can be identified.
    SCOPED_TRACE(rng.seedText());
    const ot::RsaPeer peer = ot::RsaPeer::generate(2048);
    LaRsaPublicKey key;
    loadRsa(key, peer);
    TLSRsa rsa(nullptr);

    // An MD5 digest (16 bytes) followed by a SHA-1 digest (20 bytes) has this size. Random bytes
    // will do, because nothing here hashes a message.
    const Bytes md5sha1 = rng.bytes(36);
    Bytes sig = rawSign(peer, md5sha1);
    EXPECT_EQ(rsa.verify(key, md5sha1.data(), md5sha1.size(), sig.data(), sig.size()), IO_OK);
    Bytes bad = sig;
    // One flipped bit keeps the length at 256 bytes, so the refusal comes from the signature check
    // and not from a length check.
    bad[100] ^= 1;
    EXPECT_EQ(rsa.verify(key, md5sha1.data(), md5sha1.size(), bad.data(), bad.size()), IO_VERIFY_FAILED);
    // Wrong lengths are told apart from a wrong signature and from each other: 255 bytes give
    // IO_INTERNAL_ERROR, 257 bytes give IO_INVALID_LENGTH.
    EXPECT_EQ(rsa.verify(key, md5sha1.data(), md5sha1.size(), sig.data(), sig.size() - 1), IO_INTERNAL_ERROR);
    Bytes longSig = sig;
    longSig.push_back(0);
    EXPECT_EQ(rsa.verify(key, md5sha1.data(), md5sha1.size(), longSig.data(), longSig.size()), IO_INVALID_LENGTH);

    // The three fields must describe the same digest: our hash number, OpenSSL's name and the size
    // in bytes. Our numbers are not the HashAlgorithm code points of TLS 1.2, where SHA-256 is 4.
    struct Row {
        int hash;
        const char *md;
        std::size_t length;
    };
    for (const Row row : {Row{1, "SHA1", 20}, Row{3, "SHA256", 32}, Row{4, "SHA384", 48}, Row{5, "SHA512", 64}}) {
        SCOPED_TRACE(row.md);
        const Bytes digest = rng.bytes(row.length);
        ot::RsaPadding pkcs1;
        pkcs1.md = row.md;
        const Bytes s1 = peer.sign(digest, pkcs1);
        EXPECT_EQ(rsa.verifyPkcs1(key, row.hash, digest.data(), digest.size(), s1.data(), s1.size()), IO_OK);
        // Tries a wrong hash number: the SHA-256 row (3) uses 4, the other rows use 3. The digest
        // itself stays the same.
        EXPECT_EQ(rsa.verifyPkcs1(key, row.hash == 3 ? 4 : 3, digest.data(), digest.size(), s1.data(), s1.size()),
                  IO_VERIFY_FAILED);
        ot::RsaPadding pss;
        pss.kind = ot::RsaPadding::pss;
        pss.md = pss.mgf1Md = row.md;
        // The salt is as long as the digest, as TLS 1.3 demands of its RSASSA-PSS schemes.
        pss.pssSaltLength = static_cast<int>(row.length);
        const Bytes s2 = peer.sign(digest, pss);
        EXPECT_EQ(rsa.verifyPss(key, row.hash, digest.data(), digest.size(), s2.data(), s2.size()), IO_OK);
        Bytes bad2 = s2;
        bad2[5] ^= 0x40;
        EXPECT_EQ(rsa.verifyPss(key, row.hash, digest.data(), digest.size(), bad2.data(), bad2.size()),
                  IO_VERIFY_FAILED);
        // PKCS#1 and PSS signatures are not each other's.
        EXPECT_EQ(rsa.verifyPss(key, row.hash, digest.data(), digest.size(), s1.data(), s1.size()), IO_VERIFY_FAILED);
    }

    TLSEcDsa ecdsa(nullptr);
    // In the ClientCertificateType list of TLS, 64 is ecdsa_sign and 1 is rsa_sign.
    EXPECT_EQ(ecdsa.getClientCrtType(), 64);
    EXPECT_EQ(rsa.getClientCrtType(), 1);
    // code is the TLS named group, 23 being secp256r1, and name is what OpenSSL calls the same
    // curve; hash and digest belong together as in the RSA rows.
    struct Curve {
        std::uint16_t code;
        const char *name;
        int hash;
        std::size_t digest;
    };
    for (const Curve c : {Curve{23, "P-256", 3, 32}, Curve{24, "P-384", 4, 48}, Curve{25, "P-521", 5, 64}}) {
        SCOPED_TRACE(c.name);
        const ot::PeerKey ec = ot::ecGenerate(c.name);
        LaGeneralDsaPublicKey pub;
        pub.setDomain(tlsCurveDomain(c.code));
        const Bytes point = ot::ecPublicPoint(ec);
        pub.setH(point.data(), static_cast<unsigned int>(point.size()));
        const Bytes digest = rng.bytes(c.digest);
        const Bytes der = ot::peerSignDigest(ec, digest);
        EXPECT_EQ(ecdsa.verify(pub, c.hash, digest.data(), digest.size(), der.data(), der.size()), IO_OK);
        Bytes other = digest;
        other[0] ^= 1;
        EXPECT_EQ(ecdsa.verify(pub, c.hash, other.data(), other.size(), der.data(), der.size()), IO_VERIFY_FAILED);
        // Not a DER ECDSA-Sig-Value.
        Bytes broken = der;
        // A DER signature starts with 0x30, the SEQUENCE tag. With 0x31, a SET, it cannot be
        // parsed, which is reported differently from a signature that parses but does not match.
        broken[0] = 0x31;
        EXPECT_EQ(ecdsa.verify(pub, c.hash, digest.data(), digest.size(), broken.data(), broken.size()),
                  IO_INTERNAL_ERROR);
        EXPECT_EQ(ecdsa.verify(pub, c.hash, digest.data(), digest.size(), nullptr, 0), IO_INVALID_LENGTH);
    }
}

// Three stages share one ScriptedKeyServices object: signing without a token, signing with a
// token, and RSA decryption. Settings carry over, so the order matters: decryption still runs with
// token set and with the keepOpen and externalPin values of the last case.
TEST(TlsSignature, SigningGoesThroughTheKeyServices) {
    std::uint8_t data[36] = {1};
    std::uint8_t out[512];
    std::string error;

    // Without a key (the stand-in services) every operation fails on length.
    TLSSoftwareKeyServices none;
    TLSRsa noKey(&none);
    // Goes in as the capacity of the buffer and comes back as the number of bytes produced.
    std::size_t outLength = sizeof out;
    EXPECT_EQ(noKey.sign(data, sizeof data, 1, out, &outLength, error), IO_INVALID_LENGTH);
    EXPECT_EQ(error, "TLSRsa::sign. IO_INVALID_LENGTH");
    EXPECT_EQ(noKey.decrypt(data, sizeof data, out, &outLength), IO_INVALID_LENGTH);

    ScriptedKeyServices ks;
    TLSRsa rsa(&ks);
    TLSEcDsa ecdsa(&ks);
    // Output shorter than the key.
    outLength = 255;
    EXPECT_EQ(rsa.sign(data, sizeof data, 1, out, &outLength, error), IO_INVALID_LENGTH);

    outLength = sizeof out;
    ASSERT_EQ(rsa.sign(data, sizeof data, 1, out, &outLength, error), IO_OK);
    EXPECT_EQ(ks.lastFlags, 0x200u);
    EXPECT_EQ(outLength, 256u);
    EXPECT_EQ(ks.opened, 0);  // not a token: no session
    // outLength still holds the 256 that the last call returned, so this call and the next also
    // show that a capacity equal to the key length is enough.
    ASSERT_EQ(rsa.signPss(4, data, 32, out, &outLength, error), IO_OK);
    EXPECT_EQ(ks.lastScheme, 1024);
    ASSERT_EQ(rsa.signPkcs1(3, data, 32, out, &outLength, error), IO_OK);
    EXPECT_EQ(ks.lastScheme, 256);

    // One signature with a token: the first four fields script the services, the last three are
    // the expected status, the full error text and the number of closes.
    struct Case {
        bool keepOpen;
        bool externalPin;
        int openResult;
        int keyResult;
        IOStatus expected;
        const char *text;
        int closes;
    };
    // The session is closed after use unless it is to stay open or the PIN is external, and it is
    // closed after a failure too, even a failed open. Result 20 is printed by name with the
    // device's last error, 38 as a bare number.
    const Case cases[] = {
        {false, false, 0, 0, IO_OK, "", 1},
        {true, false, 0, 0, IO_OK, "", 0},
        {false, true, 0, 0, IO_OK, "", 0},
        {false, false, 5, 0, IO_INTERNAL_ERROR, "TLSEcDsa::sign. keyManager.openSession error.", 1},
        {false, false, 0, 20, IO_INTERNAL_ERROR,
         "TLSEcDsa::sign. keyManager.createECDSARawSignature. KMRet: EKM_TRV_COM. TvGetLastError: 48", 1},
        {false, false, 0, 38, IO_INTERNAL_ERROR, "TLSEcDsa::sign. keyManager.createECDSARawSignature. KMRet: 38", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        ks.token = true;
        ks.keepOpen = c.keepOpen;
        ks.externalPin = c.externalPin;
        ks.openResult = c.openResult;
        ks.keyResult = c.keyResult;
        // The counters would otherwise add up over the rows, and a text left by one row would
        // spoil the empty one that the successful rows expect.
        ks.opened = ks.closed = 0;
        error.clear();
        outLength = sizeof out;
        EXPECT_EQ(ecdsa.sign(data, 32, 3, out, &outLength, error), c.expected);
        EXPECT_EQ(error, c.text);
        EXPECT_EQ(ks.opened, 1);
        EXPECT_EQ(ks.closed, c.closes);
    }

    // RSA decryption: 14 is a failed decryption, anything else internal.
    ks.openResult = 0;
    for (const auto &[result, expected] : {std::pair{0, IO_OK}, std::pair{14, IO_VERIFY_FAILED},
                                           std::pair{38, IO_INTERNAL_ERROR}}) {
        ks.keyResult = result;
        outLength = sizeof out;
        EXPECT_EQ(rsa.decrypt(data, sizeof data, out, &outLength), expected) << result;
    }
}
