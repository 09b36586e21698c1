/*
 * Exercises the TLS handshake messages that carry key exchange parameters and signatures, both as
 * bytes on the wire and as signing and verifying operations. Plain tests feed hex bodies to a
 * message's read, check the status, and write accepted ones back to compare the bytes. Fixture
 * tests share an RSA and a P-256 certificate: one side signs through a cipher suite built on the
 * private key, and the other verifies with the key taken from the certificate, with OpenSSL as a
 * second judge in places. Parameters or transcript must be complete before signing, since the
 * signature covers them. Failures are checked by the alert level and number and often by the exact
 * error text.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <memory>
#include <string>
#include <vector>

#include "src/tls/tests/tls_test_keys.h"
#include "src/tls/tls_certificateverify.h"
#include "src/tls/tls_ciphersuite.h"
#include "src/tls/tls_keyexchangemessages.h"
#include "src/tls/tls_peercertificate.h"
#include "src/tls/tls_securityparameters.h"
#include "src/tls/tests/tls_test_bytes.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/hex.h"
#include "testsupport/tempdir.h"

using namespace TLSAPI;
namespace ot = orvalis::test;
using tlstest::hex;
using tlstest::bufferOf;
using tlstest::bodyOf;

namespace {

// An RSA and a P-256 key with certificates, and key services over each.
class SignedMessages : public ::testing::Test {
protected:
    // Key generation is slow, so it runs once for the whole suite and the tests share the result.
    // The directory comes first because the keys and certificates are made in it.
    static void SetUpTestSuite() {
        dir = std::make_unique<ot::TempDir>();
        const auto rsaKey = ot::opensslGenKey(dir->path(), "rsa", {"RSA", "-pkeyopt", "rsa_keygen_bits:2048"});
        const auto ecKey = ot::opensslGenKey(dir->path(), "ec", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
        rsa = std::make_unique<ot::OpensslCert>(ot::opensslSelfSigned(dir->path(), "rsa", rsaKey, {}));
        ec = std::make_unique<ot::OpensslCert>(ot::opensslSelfSigned(dir->path(), "ec", ecKey, {}));
    }
    // The certificates are released before the directory they were made in. The members are
    // static, so without this they would live until the program ends.
    static void TearDownTestSuite() {
        rsa.reset();
        ec.reset();
        dir.reset();
    }

    // The return type is void because the ASSERT macros return from the enclosing function. A
    // failed assertion leaves only this helper, so the calling test carries on with whatever the
    // key holds then.
    static void loadPeerKey(const ot::OpensslCert &cert, TLSPeerKey &key) {
        SignedCertificate certificate;
        ASSERT_GT(certificate.readFrom(cert.der, 0), 0);
        ASSERT_TRUE(key.set(certificate.tbsCertificate.subjectPublicKeyInfo));
    }

    // The entity is 1 for the client and 2 for the server. The suite gets a raw pointer to the key
    // services, so callers declare the services before the suite, which makes them outlive it.
    static std::unique_ptr<TLSCipherSuiteBase> suite(TLSKeyServices &keys, std::uint16_t code, std::uint8_t entity,
                                                     std::uint16_t version) {
        auto made = TLSCipherSuiteBase::create(&keys, code, entity, version);
        // An expectation does not stop the test: the suite code is reported and null goes back to
        // the caller.
        EXPECT_NE(made, nullptr) << code;
        return made;
    }

    // The client's bytes run from 0x00 to 0x1F and the server's from 0x80 to 0x9F. No value occurs
    // in both, so swapping the two randoms in the signed data would change it and break the check
    // against OpenSSL.
    static void fillRandoms(TLSSecurityParameters &parameters) {
        for (int i = 0; i < 32; ++i) {
            parameters.clientRandom[i] = static_cast<std::uint8_t>(i);
            parameters.serverRandom[i] = static_cast<std::uint8_t>(0x80 + i);
        }
    }

    static std::unique_ptr<ot::TempDir> dir;
    static std::unique_ptr<ot::OpensslCert> rsa, ec;
};

// Static data members that are not inline need one definition outside the class.
std::unique_ptr<ot::TempDir> SignedMessages::dir;
std::unique_ptr<ot::OpensslCert> SignedMessages::rsa, SignedMessages::ec;

// OpenSSL's check of a signature over `message` with the certificate's key.
bool opensslVerifies(const ot::OpensslCert &cert, const EVP_MD *md, bool pss, const ByteVector &message,
                     const ByteVector &signature) {
    // d2i_X509 moves the pointer it is given past the bytes it parsed, so it works on a copy of
    // the data pointer.
    const unsigned char *p = cert.der.data();
    X509 *x509 = d2i_X509(nullptr, &p, static_cast<long>(cert.der.size()));
    EVP_PKEY *key = X509_get_pubkey(x509);
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    // This context is filled in by EVP_DigestVerifyInit and belongs to ctx, so it is not freed on
    // its own below.
    EVP_PKEY_CTX *pctx = nullptr;
    bool ok = EVP_DigestVerifyInit(ctx, &pctx, md, nullptr, key) == 1;
    // Padding can be set only after the init call has created pctx. Without this step an RSA key
    // is checked as PKCS#1 v1.5. The automatic salt length is read out of the signature, so the
    // caller need not know it.
    if (ok && pss)
        ok = EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PSS_PADDING) == 1 &&
             EVP_PKEY_CTX_set_rsa_pss_saltlen(pctx, RSA_PSS_SALTLEN_AUTO) == 1;
    // The result is compared with 1 because a bad signature gives 0 and other errors can give a
    // negative number, which would count as true.
    ok = ok && EVP_DigestVerify(ctx, signature.data(), signature.size(), message.data(), message.size()) == 1;
    EVP_MD_CTX_free(ctx);
    // X509_get_pubkey returned a reference of its own, so the key is released separately from the
    // certificate.
    EVP_PKEY_free(key);
    X509_free(x509);
    return ok;
}

// Rebuilds the bytes a ServerKeyExchange signature covers: client random, server random, then the
// parameters as they stand on the wire. Algorithm and signature follow the parameters in the body,
// so the cut at paramsLength leaves them out. An uncompressed P-256 point gives 64 bytes of
// randoms, 3 of curve, 1 of point length and 65 of point, 133 in all.
ByteVector signedParamsOf(const TLSSecurityParameters &parameters, const ServerKeyExchangeMsg &message) {
    ByteVector data(parameters.clientRandom, parameters.clientRandom + 32);
    data.insert(data.end(), parameters.serverRandom, parameters.serverRandom + 32);
    const ByteVector body = bodyOf(message);
    const std::size_t paramsLength = message.keyExchange == 1 ? message.dhParams.length() : message.ecParams.length();
    data.insert(data.end(), body.begin(), body.begin() + static_cast<std::ptrdiff_t>(paramsLength));
    return data;
}

}  // namespace

// Reading and permission are separate steps: a block with a forbidden extension still reads with
// IO_OK and writes back unchanged, and hasOnlyAllowedExtensions alone gives the verdict.
TEST(TlsEncryptedExtensions, OnlyTheServersExtensionsAllowed) {
    EncryptedExtensionsMsg empty;
    EXPECT_EQ(bodyOf(empty), hex("0000"));
    EXPECT_TRUE(empty.hasOnlyAllowedExtensions());
    // In the second block the length 0x000c is 12: extension 0x000a with a 4-byte header and 4
    // bytes of data, then 0x0010 with a header and no data. The refused blocks carry key_share
    // (0x0033) and signature_algorithms (0x000d), which belong in other messages. One such entry
    // is enough to refuse the block.
    struct Case {
        std::string block;
        bool allowed;
    } cases[] = {
        {"0000", true},
        {"000c 000a 0004 0002 0017 0010 0000", true},
        {"0004 0033 0000", false},
        {"0008 0000 0000 000d 0000", false},
    };
    for (const Case &c : cases) {
        EncryptedExtensionsMsg message;
        InputBuffer in = bufferOf(hex(c.block));
        ASSERT_EQ(message.read(in), IO_OK) << c.block;
        EXPECT_EQ(message.hasOnlyAllowedExtensions(), c.allowed) << c.block;
        EXPECT_EQ(bodyOf(message), hex(c.block));
    }
    // The block announces 6 bytes and only 2 follow, so the reader asks for more instead of
    // reporting a malformed message.
    EncryptedExtensionsMsg cut;
    InputBuffer in = bufferOf(hex("0006 0010"));
    EXPECT_EQ(cut.read(in), IO_NEED_MORE_DATA);
}

// Two algorithm bytes stand between parameters and signature in TLS 1.2 and are absent before it,
// so the same body parses differently by version.
TEST(TlsServerKeyExchange, ParamsAndSignatureFieldsByVersion) {
    // Kind 1 has three values with 2-byte lengths, p, g and Ys; kind 2 has a curve type, a 2-byte
    // curve code and a point with a 1-byte length. Reading checks structure rather than meaning: a
    // 3-byte point, curve 0x0099 and an empty signature all get through, while an empty point,
    // prime or Ys does not.
    struct Case {
        const char *what;
        std::uint8_t kind;
        std::uint16_t version;
        std::string body;
        IOStatus expected;
    } cases[] = {
        {"ECDHE, TLS 1.2", 2, 0x0303, "03 0017 03 040506 0804 0002 abcd", IO_OK},
        {"ECDHE, TLS 1.1", 2, 0x0302, "03 0018 01 04 0002 abcd", IO_OK},
        {"DHE, TLS 1.2", 1, 0x0303, "0001 17 0001 02 0002 1234 0601 0000", IO_OK},
        {"DHE, TLS 1.0", 1, 0x0301, "0001 17 0001 02 0001 05 0001 ff", IO_OK},
        {"unknown named curve read", 2, 0x0303, "03 0099 01 04 0401 0000", IO_OK},
        {"explicit curve", 2, 0x0303, "01 0102", IO_DECODE_ERROR},
        {"empty point", 2, 0x0303, "03 0017 00 0401 0000", IO_INVALID_LENGTH},
        {"empty prime", 1, 0x0303, "0000 0001 02 0001 05", IO_INVALID_LENGTH},
        {"empty Ys", 1, 0x0303, "0001 17 0001 02 0000", IO_INVALID_LENGTH},
        {"point cut", 2, 0x0303, "03 0017 41 04", IO_NEED_MORE_DATA},
        {"algorithm cut", 2, 0x0303, "03 0017 01 04 08", IO_NEED_MORE_DATA},
        {"signature cut", 2, 0x0303, "03 0017 01 04 0401 0010 00", IO_NEED_MORE_DATA},
    };
    for (const Case &c : cases) {
        // The message takes the address of the version, and that version tells it whether
        // algorithm bytes are expected.
        ServerKeyExchangeMsg message(c.kind, &c.version);
        InputBuffer in = bufferOf(hex(c.body));
        ASSERT_EQ(message.read(in), c.expected) << c.what;
        if (c.expected == IO_OK) {
            EXPECT_EQ(bodyOf(message), hex(c.body)) << c.what;
        }
    }
    std::uint16_t version = 0x0303;
    ServerKeyExchangeMsg pss(2, &version);
    InputBuffer in = bufferOf(hex("03 0017 03 040506 0804 0002 abcd"));
    ASSERT_EQ(pss.read(in), IO_OK);
    // The pair is kept with the hash first. The PSS scheme arrives as 08 04 and so is turned round
    // to {4, 8}, while PKCS#1 with SHA-256, 0x0401, is {4, 1} in wire order.
    EXPECT_EQ(pss.algorithm, (SignatureAndHashAlgorithm{4, 8}));
}

// Takes each suite through the full path: the server makes a key, signs and writes; the client
// reads, verifies and takes the parameters over. Before TLS 1.2 the pair stays {0, 0}, since the
// message does not name an algorithm there.
TEST_F(SignedMessages, ServerKeyExchangeSignedAndVerified) {
    struct Case {
        const char *what;
        std::uint16_t suite, version;
        bool ecdsa;
        std::uint8_t kind;
        SignatureAndHashAlgorithm algorithm;
        const EVP_MD *md;  // of OpenSSL's check; null for the MD5 || SHA-1 block
    } cases[] = {
        {"ECDHE_RSA AES-GCM SHA-256", 0xC02F, 0x0303, false, 2, {4, 1}, EVP_sha256()},
        {"ECDHE_RSA AES-256-GCM SHA-384", 0xC030, 0x0303, false, 2, {5, 1}, EVP_sha384()},
        {"ECDHE_RSA CBC SHA-1 suite", 0xC013, 0x0303, false, 2, {2, 1}, EVP_sha1()},
        {"DHE_RSA", 0x0067, 0x0303, false, 1, {4, 1}, EVP_sha256()},
        {"ECDHE_ECDSA SHA-256", 0xC02B, 0x0303, true, 2, {4, 3}, EVP_sha256()},
        {"ECDHE_ECDSA SHA-384", 0xC02C, 0x0303, true, 2, {5, 3}, EVP_sha384()},
        {"ECDHE_RSA TLS 1.0", 0xC013, 0x0301, false, 2, {0, 0}, nullptr},
        {"DHE_RSA TLS 1.1", 0x0033, 0x0302, false, 1, {0, 0}, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ot::OpensslCert &cert = c.ecdsa ? *ec : *rsa;
        tls_test::OpensslKeyServices serverKeys(cert.keyPem, "");
        auto serverSuite = suite(serverKeys, c.suite, 2, c.version);
        // The helper has already recorded the failure, so the remaining cases can still run.
        if (!serverSuite) continue;
        TLSSecurityParameters parameters(2);
        fillRandoms(parameters);
        std::uint16_t version = c.version;
        ServerKeyExchangeMsg sent(c.kind, &version);
        // The curve has to be set before the key is generated, because it decides which group the
        // key belongs to.
        if (c.kind == 2) sent.setCurve(23);
        // The overload follows the parameter type, so each branch fills the half of the message
        // that matches its kind. This must come before createSignature, which signs the values
        // written here.
        ASSERT_EQ(c.kind == 1 ? serverSuite->generateExchangeKey(&sent.dhParams)
                              : serverSuite->generateExchangeKey(&sent.ecParams),
                  IO_OK);
        std::uint8_t level = 0, description = 0;
        std::string text;
        ASSERT_TRUE(sent.createSignature(*serverSuite, parameters, level, description, text)) << text;
        EXPECT_EQ(sent.algorithm, c.algorithm);
        const ByteVector data = signedParamsOf(parameters, sent);
        // Before TLS 1.2 an RSA signature covers a 36-byte block of MD5 and SHA-1 joined together.
        // The one-digest check in opensslVerifies does not fit that, so these cases rest on our
        // own verification below.
        if (c.md) {
            EXPECT_TRUE(opensslVerifies(cert, c.md, false, data, sent.signature));
        }

        // The client reads the message and checks it with the certificate's key.
        ByteVector wire;
        sent.write(wire);
        ServerKeyExchangeMsg received(c.kind, &version);
        // Writing puts the 4-byte handshake header, one type byte and a 3-byte length, before the
        // body. Reading starts at the body, so the header is skipped.
        InputBuffer in = bufferOf(ByteVector(wire.begin() + 4, wire.end()));
        ASSERT_EQ(received.read(in), IO_OK);
        TLSPeerKey peer;
        loadPeerKey(cert, peer);
        // The client holds no private key: verifying needs just the public key loaded into peer.
        TLSSoftwareKeyServices clientKeys;
        auto clientSuite = suite(clientKeys, c.suite, 1, c.version);
        EXPECT_TRUE(received.verifySignature(*clientSuite, peer, parameters, level, description, text));
        EXPECT_TRUE(received.applyToCipherSuite(*clientSuite, level, description));

        // Another server random breaks the signature.
        TLSSecurityParameters other(1);
        fillRandoms(other);
        // One flipped bit is enough. The changed entity number in this object plays no part, as
        // the check above passed with parameters made for the server.
        other.serverRandom[5] ^= 1;
        EXPECT_FALSE(received.verifySignature(*clientSuite, peer, other, level, description, text));
        // Alert 51 is decrypt_error, used where a signature was actually checked and did not
        // match.
        EXPECT_EQ(description, 51);
    }
}

// Separates two kinds of refusal: a pair that is not supported gives alert 47 with a text, and a
// supported pair whose signature does not match gives 51 with no text.
TEST_F(SignedMessages, ServerKeyExchangeSignatureAlgorithmsJudged) {
    TLSPeerKey peer;
    loadPeerKey(*rsa, peer);
    TLSSecurityParameters parameters(1);
    fillRandoms(parameters);
    std::uint16_t version = 0x0303;
    TLSSoftwareKeyServices keys;
    auto clientSuite = suite(keys, 0xC02F, 1, version);
    ServerKeyExchangeMsg message(2, &version);
    message.setCurve(23);
    // The point has the P-256 length and the 04 prefix of an uncompressed point, but filler
    // coordinates. That is enough here, because verifying treats the parameters as bytes to hash.
    message.ecParams.point = ByteVector(65, 1);
    message.ecParams.point[0] = 4;
    // The point was written straight into the field, so the message's length is brought up to date
    // before the body is serialised for signing.
    message.updateLength();
    const ByteVector data = signedParamsOf(parameters, message);
    // The salt is 32 bytes, the length of a SHA-256 digest, as TLS requires for this scheme.
    const ByteVector pss = ot::opensslSign(rsa->keyPem, "SHA256", data, true, 32);
    const ByteVector pkcs1 = ot::opensslSign(rsa->keyPem, "SHA256", data);
    std::uint8_t level = 0, description = 0;
    std::string text;

    // Both signatures are genuine and cover the same data. The crossed cases therefore fail on
    // padding alone, which shows that the announced pair decides how a signature is checked.
    struct Case {
        const char *what;
        SignatureAndHashAlgorithm algorithm;
        const ByteVector *signature;
        bool accepted;
        std::uint8_t description;
        std::string text;
    } cases[] = {
        {"PSS under 0x0804", {4, 8}, &pss, true, 0, ""},
        {"PKCS#1 under 0x0401", {4, 1}, &pkcs1, true, 0, ""},
        {"PSS signature as PKCS#1", {4, 1}, &pss, false, 51, ""},
        {"PKCS#1 signature as PSS", {4, 8}, &pkcs1, false, 51, ""},
        {"hash 3 refused",
         {3, 1},
         &pkcs1,
         false,
         47,
         "ServerKeyExchangeMsg::verifySignature. Serwer wysłał nieobsługiwany rodzaj podpisu."},
        {"ECDSA with SHA-1 refused",
         {2, 3},
         &pkcs1,
         false,
         47,
         "ServerKeyExchangeMsg::verifySignature. Serwer wysłał nieobsługiwany rodzaj podpisu."},
    };
    for (const Case &c : cases) {
        message.algorithm = c.algorithm;
        message.signature = *c.signature;
        // Cleared for each case, because the accepted ones expect an empty text and a zero
        // description, and leftovers from an earlier refusal would spoil that.
        text.clear();
        description = 0;
        EXPECT_EQ(message.verifySignature(*clientSuite, peer, parameters, level, description, text), c.accepted)
            << c.what;
        EXPECT_EQ(description, c.description) << c.what;
        EXPECT_EQ(text, c.text) << c.what;
        if (!c.accepted) {
            EXPECT_EQ(level, 2) << c.what;
        }
    }
    // The pair left over from the last case is one that is refused itself. The text about an empty
    // signature thus shows that emptiness is judged before the algorithm.
    message.signature.clear();
    EXPECT_FALSE(message.verifySignature(*clientSuite, peer, parameters, level, description, text));
    EXPECT_EQ(description, 47);
    EXPECT_EQ(text, "ServerKeyExchangeMsg::verifySignature. Serwer wysłał pusty podpis.");

    // An unsupported curve fails when the client takes the params.
    message.ecParams.curveParams.namedCurve = 0x0099;
    // A code without a domain is the state of a curve we do not know. Reading lets such a message
    // through, so the refusal has to come when the parameters are applied.
    message.ecParams.curveParams.domain = nullptr;
    EXPECT_FALSE(message.applyToCipherSuite(*clientSuite, level, description));
    // Which alert is sent is left open between illegal_parameter, decode_error and internal_error;
    // what matters is that one of them is set.
    EXPECT_TRUE(description == 47 || description == 50 || description == 80) << int(description);
}

TEST_F(SignedMessages, ServerKeyExchangeSigningFailures) {
    TLSSecurityParameters parameters(2);
    std::uint16_t version = 0x0303;
    std::uint8_t level = 0, description = 0;
    std::string text;
    // An ECDSA suite whose hash is neither SHA-256 nor SHA-384 cannot sign.
    tls_test::OpensslKeyServices ecKeys(ec->keyPem, "");
    // Made directly and not through the helper, since a null suite is no failure here: the block
    // is simply skipped when the library does not offer this one.
    auto ecdsaSha1 = TLSCipherSuiteBase::create(&ecKeys, 0xC009, 2, version);
    if (ecdsaSha1) {
        ServerKeyExchangeMsg message(2, &version);
        message.setCurve(23);
        EXPECT_FALSE(message.createSignature(*ecdsaSha1, parameters, level, description, text));
        EXPECT_EQ(description, 80);
        EXPECT_EQ(text, "ServerKeyExchangeMsg::createSignature. Nieznany algorytm hashujacy.");
    }
    // Without a key (the stand-in key services) signing fails with internal_error.
    TLSSoftwareKeyServices none;
    auto rsaSuite = suite(none, 0xC02F, 2, version);
    ServerKeyExchangeMsg message(2, &version);
    message.setCurve(24);
    // The block above may have left 80 behind, so both are zeroed to make sure the values checked
    // next come from this call.
    level = description = 0;
    EXPECT_FALSE(message.createSignature(*rsaSuite, parameters, level, description, text));
    EXPECT_EQ(level, 2);
    EXPECT_EQ(description, 80);
    // These two calls report bad input by throwing, unlike createSignature, which returns false
    // and fills in an alert. A caller has to be ready for both ways.
    EXPECT_THROW(message.calculateHash(parameters, 2, message.signature), VididException);
    EXPECT_THROW(message.setCurve(22), std::runtime_error);
}

// Forms 0 and 1 put a 2-byte length before the data and form 2 a 1-byte length.
TEST(TlsClientKeyExchange, FormsReadAndWritten) {
    TLSSoftwareKeyServices keys;
    // An empty value is accepted on reading for RSA but refused for DHE and ECDHE. The empty RSA
    // case is caught later, when decryption is tried. A form outside 0 to 2 is an internal error,
    // not a peer's mistake.
    struct Case {
        const char *what;
        std::uint8_t form;
        std::string body;
        IOStatus expected;
    } cases[] = {
        {"RSA", 0, "0003 010203", IO_OK},
        {"RSA empty", 0, "0000", IO_OK},
        {"RSA cut", 0, "0005 0102", IO_NEED_MORE_DATA},
        {"DHE", 1, "0002 0102", IO_OK},
        {"DHE empty", 1, "0000", IO_INVALID_LENGTH},
        {"DHE length cut", 1, "00", IO_NEED_MORE_DATA},
        {"ECDHE", 2, "03 040102", IO_OK},
        {"ECDHE empty", 2, "00", IO_INVALID_LENGTH},
        {"ECDHE cut", 2, "41 04", IO_NEED_MORE_DATA},
        {"unknown form", 7, "00", IO_INTERNAL_ERROR},
    };
    for (const Case &c : cases) {
        ClientKeyExchangeMsg message(c.form, &keys);
        InputBuffer in = bufferOf(hex(c.body));
        EXPECT_EQ(message.read(in), c.expected) << c.what;
        if (c.expected == IO_OK) {
            EXPECT_EQ(bodyOf(message), hex(c.body)) << c.what;
        }
    }
    for (std::uint8_t form : {0, 1, 2}) {
        ClientKeyExchangeMsg fresh(form, &keys);
        // A message without data still has its length field, so the body is 2 bytes for forms 0
        // and 1 and 1 byte for form 2.
        EXPECT_EQ(fresh.getBodyLength(), form == 2 ? 1u : 2u);
    }
    ClientKeyExchangeMsg dhe(1, &keys);
    EXPECT_FALSE(dhe.setDHPublicKey({}));
    EXPECT_TRUE(dhe.setDHPublicKey(hex("0102")));
    EXPECT_EQ(bodyOf(dhe), hex("0002 0102"));
    // This message has the DHE form and the pointer is null; the setter answers false and does not
    // throw.
    EXPECT_FALSE(dhe.setECDHPublicKey(nullptr));
}

// Sends a pre-master secret from client to server under the RSA key, then goes through the
// refusals: wrong length, empty message, wrong form and missing key.
TEST_F(SignedMessages, PreMasterSecretEncryptedAndDecrypted) {
    TLSPeerKey server;
    loadPeerKey(*rsa, server);
    TLSSoftwareKeyServices clientKeys;
    ClientKeyExchangeMsg sent(0, &clientKeys);
    TLSSecretBytes preMaster(48);
    // The block counts up from 3, so it starts 03 04 although the server's suite is for 0x0303. It
    // still comes back whole with result 0, so decryption leaves the version bytes unjudged.
    for (std::size_t i = 0; i < preMaster.size(); ++i) preMaster[i] = static_cast<std::uint8_t>(3 + i);
    preMaster[0] = 3;
    ASSERT_TRUE(sent.generate(server.rsaCertificateKey, preMaster));
    // The ciphertext is as long as the modulus: 2048 bits are 256 bytes, whatever the length of
    // the secret.
    EXPECT_EQ(sent.encryptedPreMaster.size(), 256u);

    tls_test::OpensslKeyServices serverKeys(rsa->keyPem, "");
    auto serverSuite = TLSCipherSuiteBase::create(&serverKeys, 0x002F, 2, 0x0303);
    ASSERT_NE(serverSuite, nullptr);
    ByteVector wire;
    sent.write(wire);
    ClientKeyExchangeMsg received(0, &serverKeys);
    InputBuffer in = bufferOf(ByteVector(wire.begin() + 4, wire.end()));
    ASSERT_EQ(received.read(in), IO_OK);
    TLSSecretBytes out;
    EXPECT_EQ(received.decryptPreMasterSecret(*serverSuite, out, 48), 0);
    EXPECT_EQ(out, preMaster);
    // The last argument is the exact length wanted: the same 48-byte block that passed above fails
    // when 47 is asked for.
    EXPECT_EQ(received.decryptPreMasterSecret(*serverSuite, out, 47), 9);

    ClientKeyExchangeMsg empty(0, &serverKeys);
    // Nothing to decrypt gives the same result as a wrong length, while a message of another form
    // gets a code of its own.
    EXPECT_EQ(empty.decryptPreMasterSecret(*serverSuite, out, 48), 9);
    ClientKeyExchangeMsg ecdhe(2, &serverKeys);
    EXPECT_EQ(ecdhe.decryptPreMasterSecret(*serverSuite, out, 48), 7);

    // No server key: nothing is encrypted and nothing goes out.
    RSAPublicKey noKey;
    ClientKeyExchangeMsg failed(0, &clientKeys);
    EXPECT_FALSE(failed.generate(noKey, preMaster));
    EXPECT_TRUE(failed.encryptedPreMaster.empty());
    // The key is good and the form is not RSA, so the form alone makes generate refuse.
    ClientKeyExchangeMsg wrongForm(1, &clientKeys);
    EXPECT_FALSE(wrongForm.generate(server.rsaCertificateKey, preMaster));
}

// Each message is given the address of the one version variable. The variable is therefore changed
// only after the earlier messages are finished with.
TEST(TlsCertificateVerify, AlgorithmBytesByVersion) {
    std::uint16_t version = 0x0304;
    CertificateVerifyMsg message(&version);
    InputBuffer in = bufferOf(hex("0804 0003 010203"));
    ASSERT_EQ(message.read(in), IO_OK);
    EXPECT_EQ(message.algorithm, (SignatureAndHashAlgorithm{4, 8}));
    EXPECT_EQ(bodyOf(message), hex("0804 0003 010203"));

    // Before TLS 1.2 the body is just the 2-byte length and the signature, with no algorithm bytes
    // in front.
    version = 0x0301;
    CertificateVerifyMsg old(&version);
    InputBuffer in10 = bufferOf(hex("0003 010203"));
    ASSERT_EQ(old.read(in10), IO_OK);
    EXPECT_EQ(bodyOf(old), hex("0003 010203"));

    version = 0x0303;
    // The cuts fall at every stage: nothing, half the algorithm, no length, half the length, and 1
    // byte of an announced 4. All of them ask for more data.
    for (const char *cut : {"", "04", "0401", "0401 00", "0401 0004 01"}) {
        CertificateVerifyMsg broken(&version);
        InputBuffer bad = bufferOf(hex(cut));
        EXPECT_EQ(broken.read(bad), IO_NEED_MORE_DATA) << cut;
    }
    // Two numberings are in use: hash byte 6 on the wire is hash type 5 inside the library. A byte
    // without an entry throws, and signing has to turn that into a refusal.
    EXPECT_EQ(hashTypeOfHashByte(6), 5);
    EXPECT_THROW(hashTypeOfHashByte(3), std::out_of_range);
}

TEST(TlsCertificateVerify, SignedContentOfTls13) {
    ByteVector transcript(32, 0xAB);
    std::size_t length = transcript.size();
    // The call works in place: the transcript hash goes in at the front and is overwritten by the
    // digest of the content to be signed. The length goes in as 32 and stays 32, as both are
    // SHA-256 sized.
    ByteVector inOut(64, 0);
    std::copy(transcript.begin(), transcript.end(), inOut.begin());
    CertificateVerifyMsg::buildSignedContent(true, 3, inOut.data(), length);
    ASSERT_EQ(length, 32u);

    // TLS 1.3 does not sign the transcript hash directly. The content is 64 spaces, a 33-character
    // context string, a zero byte and the 32-byte hash, 130 bytes in all. The context string keeps
    // a client's signature from passing as a server's.
    ByteVector content(64, 0x20);
    const std::string context = "TLS 1.3, client CertificateVerify";
    content.insert(content.end(), context.begin(), context.end());
    content.push_back(0);
    content.insert(content.end(), transcript.begin(), transcript.end());
    unsigned char expected[32];
    unsigned int size = 0;
    EVP_Digest(content.data(), content.size(), expected, &size, EVP_sha256(), nullptr);
    EXPECT_EQ(ByteVector(inOut.begin(), inOut.begin() + 32), ByteVector(expected, expected + 32));
}

// In TLS 1.3 the caller names the pair before signing. In TLS 1.2 it is left empty and signing
// fills it in, and before that it stays empty.
TEST_F(SignedMessages, CertificateVerifySignedAndVerified) {
    struct Case {
        const char *what;
        std::uint16_t version, suite;
        bool ecdsa;
        SignatureAndHashAlgorithm algorithm;  // set before signing in TLS 1.3
        SignatureAndHashAlgorithm expected;
    } cases[] = {
        {"TLS 1.3 ECDSA P-256", 0x0304, 0x1301, true, {4, 3}, {4, 3}},
        {"TLS 1.3 RSA-PSS SHA-256", 0x0304, 0x1301, false, {4, 8}, {4, 8}},
        {"TLS 1.3 RSA-PSS SHA-384 on a SHA-384 suite", 0x0304, 0x1302, false, {5, 8}, {5, 8}},
        {"TLS 1.2 RSA", 0x0303, 0xC02F, false, {}, {4, 1}},
        {"TLS 1.2 ECDSA", 0x0303, 0xC02B, true, {}, {4, 3}},
        {"TLS 1.1 RSA", 0x0302, 0x002F, false, {}, {}},
        {"TLS 1.0 RSA", 0x0301, 0x0035, false, {}, {}},
    };
    // Two small handshake messages with a 4-byte header and a 4-byte body each. Their contents do
    // not matter, only that both sides hash the same bytes.
    const ByteVector messages = hex("0100000401020304 0200000405060708");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ot::OpensslCert &cert = c.ecdsa ? *ec : *rsa;
        tls_test::OpensslKeyServices clientKeys(cert.keyPem, "");
        auto clientSuite = suite(clientKeys, c.suite, 1, c.version);
        TLSSecurityParameters client(1), server(2);
        // Each side keeps its own running hash, as in a real handshake, and verifying works only
        // while the two have taken in the same messages.
        client.updateHandshakeHash(messages.data(), messages.size());
        server.updateHandshakeHash(messages.data(), messages.size());
        std::uint16_t version = c.version;
        CertificateVerifyMsg sent(&version);
        sent.algorithm = c.algorithm;
        std::uint8_t level = 0, description = 0;
        std::string text;
        ASSERT_TRUE(sent.createSignature(*clientSuite, client, level, description, text)) << text;
        EXPECT_EQ(sent.algorithm, c.expected);

        ByteVector wire;
        sent.write(wire);
        CertificateVerifyMsg received(&version);
        InputBuffer in = bufferOf(ByteVector(wire.begin() + 4, wire.end()));
        ASSERT_EQ(received.read(in), IO_OK);
        TLSPeerKey peer;
        loadPeerKey(cert, peer);
        TLSSoftwareKeyServices serverKeys;
        auto serverSuite = suite(serverKeys, c.suite, 2, c.version);
        // A TLS 1.3 suite code does not say which kind of key signs, so the verifying side has to
        // be told: 3 for ECDSA and 1 for RSA, which covers PSS as well.
        if (c.version == 0x0304) serverSuite->setSignatureAlgo(c.ecdsa ? 3 : 1);
        EXPECT_TRUE(received.verifySignature(*serverSuite, peer, server, level, description, text)) << text;

        // The server's own context string does not verify a client's signature.
        if (c.version == 0x0304) {
            // The transcript is identical and only the entity differs, so a failure here can come
            // only from the context string. Earlier versions have no such string and skip this
            // step.
            TLSSecurityParameters asClient(1);
            asClient.updateHandshakeHash(messages.data(), messages.size());
            EXPECT_FALSE(received.verifySignature(*serverSuite, peer, asClient, level, description, text));
            EXPECT_EQ(description, 51);
        }
        // An empty message, just a header, is enough to change the transcript. The signature that
        // passed a moment ago must now fail.
        const ByteVector more = hex("0b000000");
        server.updateHandshakeHash(more.data(), more.size());
        EXPECT_FALSE(received.verifySignature(*serverSuite, peer, server, level, description, text));
        EXPECT_EQ(description, 51);
    }
}

// The TLS 1.2 pair a key signs with comes from the peer's list: the suite's
// hash when offered, else the peer's first signable pair of the key's type.
TEST(TlsSignatureChoice, TakesAPairThePeerOffered) {
    using Pairs = std::vector<SignatureAndHashAlgorithm>;
    // With suite hash 3, which is SHA-256, {4, 1} wins although {6, 1} stands first. On a SHA-1
    // suite an ECDSA key passes over {4, 8}, which is not its type, and {2, 3}, which matches the
    // suite's hash but is not signable, and takes {5, 3}.
    struct Case {
        const char *what;
        Pairs offered;
        std::uint8_t signature;
        int suiteHash;
        bool found;
        SignatureAndHashAlgorithm chosen;
    } cases[] = {
        {"suite hash offered", {{6, 1}, {4, 1}, {2, 1}}, 1, 3, true, {4, 1}},
        {"SHA-1 suite, SHA-1 offered", {{4, 1}, {2, 1}}, 1, 1, true, {2, 1}},
        {"SHA-1 suite, SHA-256 only", {{4, 1}, {4, 3}}, 1, 1, true, {4, 1}},
        {"ECDSA key on a SHA-1 suite", {{4, 8}, {2, 3}, {5, 3}, {4, 1}}, 3, 1, true, {5, 3}},
        {"PSS and another key type only", {{4, 8}, {4, 3}}, 1, 3, false, {}},
        {"ECDSA with SHA-1 only", {{2, 3}}, 3, 1, false, {}},
        {"nothing offered", {}, 1, 3, false, {}},
    };
    for (const Case &c : cases) {
        SignatureAndHashAlgorithm chosen;
        EXPECT_EQ(chooseSignatureAlgorithm(c.offered, c.signature, c.suiteHash, chosen), c.found) << c.what;
        // Without a match the output pair is not looked at, so callers should go by the return
        // value.
        if (c.found) {
            EXPECT_EQ(chosen, c.chosen) << c.what;
        }
    }
}

// A TLS 1.2 CertificateVerify of an ECDSA key on an RSA suite, and of an RSA
// key on an ECDSA suite, signed and checked by the key's own type.
TEST_F(SignedMessages, CertificateVerifyOfAKeyOfAnotherTypeThanTheSuite) {
    struct Case {
        const char *what;
        std::uint16_t suite;
        bool ecdsaKey;
        SignatureAndHashAlgorithm algorithm;
        const EVP_MD *md;
    } cases[] = {
        {"ECDSA key, ECDHE_RSA suite", 0xC02F, true, {4, 3}, EVP_sha256()},
        {"RSA key, ECDHE_ECDSA suite", 0xC02C, false, {4, 1}, EVP_sha256()},
        {"ECDSA key, CBC-SHA suite, SHA-384", 0xC013, true, {5, 3}, EVP_sha384()},
    };
    const ByteVector messages = hex("0100000401020304 0200000405060708");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ot::OpensslCert &cert = c.ecdsaKey ? *ec : *rsa;
        tls_test::OpensslKeyServices clientKeys(cert.keyPem, "");
        auto clientSuite = suite(clientKeys, c.suite, 1, 0x0303);
        TLSSecurityParameters client(1), server(2);
        client.updateHandshakeHash(messages.data(), messages.size());
        server.updateHandshakeHash(messages.data(), messages.size());
        std::uint16_t version = 0x0303;
        CertificateVerifyMsg sent(&version);
        // A pair set beforehand is kept in TLS 1.2 too. In the second case the suite uses SHA-384
        // but the pair says SHA-256, and the signature follows the pair.
        sent.algorithm = c.algorithm;
        std::uint8_t level = 0, description = 0;
        std::string text;
        ASSERT_TRUE(sent.createSignature(*clientSuite, client, level, description, text)) << text;
        EXPECT_EQ(sent.algorithm, c.algorithm);
        // OpenSSL gets the raw messages and hashes them itself, because a TLS 1.2 signature is
        // made over the handshake messages with the pair's hash.
        EXPECT_TRUE(opensslVerifies(cert, c.md, false, messages, sent.signature));
        TLSPeerKey peer;
        loadPeerKey(cert, peer);
        TLSSoftwareKeyServices serverKeys;
        auto serverSuite = suite(serverKeys, c.suite, 2, 0x0303);
        EXPECT_TRUE(sent.verifySignature(*serverSuite, peer, server, level, description, text)) << text;
    }
}

// The signatures are filler bytes, so none can verify. The alert tells how far each got: 47 for a
// refused pair or length, 80 for a key that does not fit the pair, 51 for a failed check.
TEST_F(SignedMessages, CertificateVerifyRefusals) {
    TLSPeerKey rsaPeer, ecPeer;
    loadPeerKey(*rsa, rsaPeer);
    loadPeerKey(*ec, ecPeer);
    TLSSoftwareKeyServices keys;
    TLSSecurityParameters parameters(2);
    std::uint16_t version = 0x0303;
    auto rsaSuite = suite(keys, 0xC02F, 2, version);
    auto ecSuite = suite(keys, 0xC02B, 2, version);
    const std::string unsupported =
        "CertificateVerifyMsg::verifySignature. Serwer wysłał nieobsługiwany rodzaj podpisu.";
    // The length limit is 0x8000 bytes. A signature of exactly that length goes on to verification
    // and fails there with 51, while one byte more is turned away with 47.
    struct Case {
        const char *what;
        std::uint16_t version;
        SignatureAndHashAlgorithm algorithm;
        std::size_t signatureLength;
        bool ecKey;
        std::uint8_t description;
        std::string text;
    } cases[] = {
        {"ECDSA with SHA-1", 0x0303, {2, 3}, 64, true, 47, unsupported},
        {"hash 3", 0x0303, {3, 1}, 64, false, 47, unsupported},
        {"RSA with SHA-1 in TLS 1.3", 0x0304, {2, 1}, 64, false, 47, unsupported},
        {"EC key under RSA with SHA-1", 0x0303, {2, 1}, 64, true, 80, ""},
        {"empty signature", 0x0303, {4, 1}, 0, false, 47, ""},
        {"0x8001 bytes", 0x0303, {4, 1}, 0x8001, false, 47, ""},
        {"0x8000 bytes, longer than the key, do not verify", 0x0303, {4, 1}, 0x8000, false, 51, ""},
    };
    for (const Case &c : cases) {
        version = c.version;
        CertificateVerifyMsg message(&version);
        message.algorithm = c.algorithm;
        message.signature.assign(c.signatureLength, 1);
        std::uint8_t level = 0, description = 0;
        std::string text;
        TLSCipherSuiteBase &suiteUsed = c.ecKey ? *ecSuite : *rsaSuite;
        EXPECT_FALSE(
            message.verifySignature(suiteUsed, c.ecKey ? ecPeer : rsaPeer, parameters, level, description, text))
            << c.what;
        EXPECT_EQ(level, 2) << c.what;
        EXPECT_EQ(description, c.description) << c.what;
        EXPECT_EQ(text, c.text) << c.what;
    }

    // A TLS 1.3 scheme the library cannot make.
    version = 0x0304;
    tls_test::OpensslKeyServices signer(rsa->keyPem, "");
    auto tls13 = suite(signer, 0x1301, 1, version);
    CertificateVerifyMsg message(&version);
    // PKCS#1 signatures are not permitted for a TLS 1.3 CertificateVerify, so signing stops with
    // internal_error although the key itself could make one.
    message.algorithm = {4, 1};
    std::uint8_t level = 0, description = 0;
    std::string text;
    EXPECT_FALSE(message.createSignature(*tls13, parameters, level, description, text));
    EXPECT_EQ(description, 80);
    EXPECT_EQ(text, "CertificateVerifyMsg::createSignature. Nieznany/nieobsługiwany algorytm podpisu.");
    // Hash byte 3 has no entry in the hash table, so the text is that of the failed lookup. It
    // replaces the text of the previous failure and is not appended to it.
    message.algorithm = {3, 8};
    auto again = suite(signer, 0x1301, 1, version);
    EXPECT_FALSE(message.createSignature(*again, parameters, level, description, text));
    EXPECT_EQ(text, "invalid map<K, T> key");
}
