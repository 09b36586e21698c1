/*
 * Checks the key exchange classes themselves, below the message layer, by agreeing secrets with
 * OpenSSL or between two of our own objects. A side first calls generateExchangeKey, which makes
 * its key pair and, depending on the role, fills in or takes in the parameters; a side that still
 * lacks the peer's value then sets it, and generatePreMasterSecret derives the secret. The other
 * tests cover refused peer values, a failing random generator and the encoding of curve
 * parameters.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "src/tls/tls_ciphersuite.h"
#include "src/tls/tls_keyexchange.h"
#include "src/tls/tls_keyservices.h"
#include "testsupport/dh_oracle.h"

using namespace TLSAPI;
namespace ot = orvalis::test;
using ot::Bytes;

namespace {

// The secret is the X coordinate at the full width of the field, so its length is fixed by the
// curve: 521 bits round up to 66 bytes.
struct Curve {
    std::uint16_t code;
    const char *name;
    std::size_t secretLength;
};

const Curve CURVES[] = {{23, "P-256", 32}, {24, "P-384", 48}, {25, "P-521", 66}};

// Secrets have a container type of their own, so they are copied into plain bytes to compare with
// OpenSSL's result.
Bytes plain(const TLSSecretBytes &b) { return Bytes(b.begin(), b.end()); }

// A generator that always fails.
class FailingKeyServices : public TLSSoftwareKeyServices {
public:
    // The nonzero result reports the failure, and the buffer is left untouched.
    int rbgFill(std::uint8_t *, std::size_t) override { return 39; }
};

}  // namespace

// Our ECDHE against OpenSSL's derive on each curve, our side as client and
// as server, in the TLS 1.2 and the TLS 1.3 form.
TEST(TlsKeyExchange, EcdheAgreesWithOpenSsl) {
    TLSSoftwareKeyServices ks;
    for (const Curve &curve : CURVES) {
        SCOPED_TRACE(curve.name);
        const ot::PeerKey peer = ot::ecGenerate(curve.name);
        const Bytes peerPoint = ot::ecPublicPoint(peer);

        // TLS 1.2 server: our params out, the client's (OpenSSL's) point in.
        TLSEcDhe server(2, &ks);
        ServerECDHParams params;
        params.curveParams.setDomain(curve.code);
        // For a server the parameters are output: the curve must already be set, and the call adds
        // our public point.
        ASSERT_EQ(server.generateExchangeKey(&params), IO_OK);
        ASSERT_EQ(server.setECDHClientPublicKey(params.curveParams, peerPoint), IO_OK);
        TLSSecretBytes z;
        ASSERT_EQ(server.generatePreMasterSecret(z), IO_OK);
        EXPECT_EQ(z.size(), curve.secretLength);
        // OpenSSL combines its private key with our point, while we combined our private key with
        // its point. Equal results prove both halves of the exchange.
        EXPECT_EQ(plain(z), ot::peerDerive(peer, ot::ecPublicKey(curve.name, params.point)));

        // TLS 1.2 client: OpenSSL's point arrives in ServerECDHParams.
        TLSEcDhe client(1, &ks);
        ServerECDHParams fromServer;
        fromServer.curveParams.setDomain(curve.code);
        fromServer.point = peerPoint;
        // For a client the same call takes the parameters as input and makes our own key on that
        // curve, so no separate setter is needed.
        ASSERT_EQ(client.generateExchangeKey(&fromServer), IO_OK);
        ASSERT_EQ(client.generatePreMasterSecret(z), IO_OK);
        // 200 bytes are enough for each curve here: an uncompressed P-521 point takes 1 + 2 * 66 =
        // 133. The buffer is then cut to the length that get returns.
        Bytes ourPoint(200);
        ourPoint.resize(client.getECDHClientPublicKey()->get(ourPoint.data(), 200));
        EXPECT_EQ(plain(z), ot::peerDerive(peer, ot::ecPublicKey(curve.name, ourPoint)));

        // TLS 1.3: our client share, the server's share back; our server
        // answering OpenSSL's client share.
        TLS13EcDhe c13(1, &ks);
        TLS13KeyShare share;
        share.group = curve.code;
        share.domain = tlsCurveDomain(curve.code);
        ASSERT_EQ(c13.generateExchangeKey(&share), IO_OK);
        TLSECParameters group;
        group.setDomain(curve.code);
        // In spite of its name, the setter takes the peer's point on either side: here our client
        // passes in the server's share.
        ASSERT_EQ(c13.setECDHClientPublicKey(group, peerPoint), IO_OK);
        ASSERT_EQ(c13.generatePreMasterSecret(z), IO_OK);
        EXPECT_EQ(plain(z), ot::peerDerive(peer, ot::ecPublicKey(curve.name, share.keyExchange)));

        TLS13EcDhe s13(2, &ks);
        TLS13KeyShare clientShare{curve.code, tlsCurveDomain(curve.code), peerPoint};
        // The server reads the client's share and makes its own key in one call. Its answer is
        // fetched with getECDHClientPublicKey, which here returns our own point.
        ASSERT_EQ(s13.generateExchangeKey(&clientShare), IO_OK);
        ASSERT_EQ(s13.generatePreMasterSecret(z), IO_OK);
        Bytes serverShare(200);
        serverShare.resize(s13.getECDHClientPublicKey()->get(serverShare.data(), 200));
        EXPECT_EQ(plain(z), ot::peerDerive(peer, ot::ecPublicKey(curve.name, serverShare)));
    }
}

// Drops leading zero bytes, the form in which TLS up to 1.2 uses a DH secret. ECDH secrets keep
// theirs.
Bytes stripped(Bytes b) {
    while (!b.empty() && b.front() == 0) b.erase(b.begin());
    return b;
}

// Our DHE client in OpenSSL's ffdhe2048 group; our server in its fixed
// group, answered by our client, and by a suite object.
TEST(TlsKeyExchange, DheAgreesWithOpenSslAndItself) {
    TLSSoftwareKeyServices ks;
    const ot::PeerKey peer = ot::dhGenerate("ffdhe2048");
    TLSDhe client(1, &ks);
    ServerDHParams params{ot::keyParam(peer, "p"), ot::keyParam(peer, "g"), ot::keyParam(peer, "pub")};
    ASSERT_EQ(client.generateExchangeKey(&params), IO_OK);
    TLSSecretBytes z;
    ASSERT_EQ(client.generatePreMasterSecret(z), IO_OK);
    EXPECT_NE(z.front(), 0);  // leading zeros stripped
    // OpenSSL's value gets the same stripping, as a padded secret that starts with a zero byte
    // would otherwise not compare equal.
    EXPECT_EQ(plain(z), stripped(ot::peerDerive(peer, ot::dhPublicKey("ffdhe2048", client.getDHClientPublicKey()))));

    TLSSoftwareKeyServices ks2;
    auto suite = TLSCipherSuiteBase::create(&ks2, 0x0067, 2, TLS_VERSION_33);
    ASSERT_NE(suite, nullptr);
    ServerDHParams fromServer;
    ASSERT_EQ(suite->generateExchangeKey(&fromServer), IO_OK);
    // The server's fixed group has a 1024-bit prime, and g is written at the same width of 128
    // bytes.
    EXPECT_EQ(fromServer.p.size(), 128u);
    EXPECT_EQ(fromServer.g.size(), 128u);
    TLSDhe ours(1, &ks);
    ASSERT_EQ(ours.generateExchangeKey(&fromServer), IO_OK);
    ASSERT_EQ(suite->setDHClientPublicKey(ours.getDHClientPublicKey()), IO_OK);
    TLSSecretBytes serverZ, clientZ;
    ASSERT_EQ(suite->getKeyExchange()->generatePreMasterSecret(serverZ), IO_OK);
    ASSERT_EQ(ours.generatePreMasterSecret(clientZ), IO_OK);
    EXPECT_EQ(serverZ, clientZ);

    // Missing parts and values outside the group are refused.
    TLSDhe empty(1, &ks);
    ServerDHParams noG{fromServer.p, {}, fromServer.ys};
    EXPECT_EQ(empty.generateExchangeKey(&noG), IO_INVALID_LENGTH);
    TLSDhe server(2, &ks);
    EXPECT_EQ(server.setDHClientPublicKey({}), IO_INVALID_LENGTH);
    // A public value of 1 makes the shared secret 1 whatever the private key is, so it must not
    // lead to a usable secret.
    ServerDHParams badY{fromServer.p, fromServer.g, Bytes{1}};
    TLSDhe weak(1, &ks);
    const IOStatus weakStatus = weak.generateExchangeKey(&badY);
    TLSSecretBytes weakZ;
    // The client may refuse the value at either step, so the test asks only that one of them
    // fails.
    EXPECT_TRUE(weakStatus != IO_OK || weak.generatePreMasterSecret(weakZ) != IO_OK);
    // On the server the setter takes the value without complaint and the refusal comes on
    // derivation, so the status of generatePreMasterSecret must not be ignored.
    ASSERT_EQ(suite->setDHClientPublicKey(Bytes{1}), IO_OK);
    EXPECT_EQ(suite->getKeyExchange()->generatePreMasterSecret(weakZ), IO_INTERNAL_ERROR);
}

TEST(TlsKeyExchange, PeerPointsRefused) {
    TLSSoftwareKeyServices ks;
    const ot::PeerKey peer = ot::ecGenerate("P-256");
    Bytes offCurve = ot::ecPublicPoint(peer);
    // An X coordinate has at most two matching Y values, so changing the lowest bit of Y moves the
    // point off the curve.
    offCurve.back() ^= 1;
    struct Case {
        const char *name;
        Bytes point;
        std::uint16_t curve;
        IOStatus expected;
    };
    const Case cases[] = {
        {"empty", {}, 23, IO_INVALID_LENGTH},
        {"off the curve", offCurve, 23, IO_DECODE_ERROR},
        {"wrong curve", ot::ecPublicPoint(peer), 24, IO_DECODE_ERROR},
        {"truncated", Bytes(offCurve.begin(), offCurve.begin() + 20), 23, IO_DECODE_ERROR},
    };
    // The TLS 1.2 client and the TLS 1.3 server must give the same status for the same bad point.
    // A P-256 point has 65 bytes where P-384 needs 97, so it fails on the wrong curve.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TLSEcDhe client(1, &ks);
        ServerECDHParams params;
        params.curveParams.setDomain(c.curve);
        params.point = c.point;
        EXPECT_EQ(client.generateExchangeKey(&params), c.expected);
        TLS13EcDhe server(2, &ks);
        TLS13KeyShare entry{c.curve, tlsCurveDomain(c.curve), c.point};
        EXPECT_EQ(server.generateExchangeKey(&entry), c.expected);
    }
    // No curve: the later exchange fails.
    TLSEcDhe client(1, &ks);
    ServerECDHParams noCurve;
    noCurve.point = ot::ecPublicPoint(peer);
    // The point is good, but without a domain there is no curve to read it on. The object then
    // holds no usable key, and deriving fails as well.
    EXPECT_EQ(client.generateExchangeKey(&noCurve), IO_DECODE_ERROR);
    TLSSecretBytes z;
    EXPECT_EQ(client.generatePreMasterSecret(z), IO_INTERNAL_ERROR);
}

TEST(TlsKeyExchange, RandomFailures) {
    FailingKeyServices failing;
    TLSEcDhe server(2, &failing);
    ServerECDHParams params;
    params.curveParams.setDomain(23);
    EXPECT_EQ(server.generateExchangeKey(&params), IO_INTERNAL_ERROR);
    TLS13EcDhe client(1, &failing);
    TLS13KeyShare entry{23, tlsCurveDomain(23), {}};
    EXPECT_EQ(client.generateExchangeKey(&entry), IO_INTERNAL_ERROR);
    PreMasterSecret pms(&failing, 0x0303);
    std::string error;
    EXPECT_FALSE(pms.generate(error));
    // Searching from the end but starting at position 0 tests for a prefix, so the wording after
    // it is left open.
    EXPECT_EQ(error.rfind("PreMasterSecret::generate. orvRbgFill error: EORV_TRV: ", 0), 0u) << error;

    TLSSoftwareKeyServices ks;
    PreMasterSecret good(&ks, 0x0303);
    ASSERT_TRUE(good.generate(error));
    ByteVector encoded;
    good.encode(encoded);
    // The secret is 48 bytes: the two version bytes, 3 and 3 for 0x0303, and 46 random ones.
    ASSERT_EQ(encoded.size(), 48u);
    EXPECT_EQ(encoded[0], 3);
    EXPECT_EQ(encoded[1], 3);
}

TEST(TlsKeyExchange, EcParameters) {
    TLSECParameters p;
    p.setDomain(24);
    ByteVector out;
    p.write(out);
    EXPECT_EQ(out, (ByteVector{3, 0, 0x18}));
    EXPECT_EQ(p.length(), 3u);
    // Caught by hand because the message text is checked too, not just the exception type.
    try {
        p.setDomain(29);
        FAIL();
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "TLSECParameters::setDomain unknown EC algorithm");
    }
    struct Case {
        ByteVector bytes;
        IOStatus expected;
        std::uint16_t curve;
    };
    // Curve 0x1D, which is 29, makes setDomain throw, but when read from a peer it is merely
    // ignored. A curve type other than 3 is ignored after its first byte, while a named curve with
    // half a code asks for more data.
    for (const Case &c : {Case{{3, 0, 0x17}, IO_OK, 23}, Case{{3, 0, 0x1D}, IO_IGNORED, 0},
                          Case{{1}, IO_IGNORED, 0}, Case{{3, 0}, IO_NEED_MORE_DATA, 0}, Case{{}, IO_NEED_MORE_DATA, 0}}) {
        TLSECParameters r;
        InputBuffer in;
        in.append(c.bytes);
        EXPECT_EQ(r.read(in), c.expected);
        if (c.curve) {
            EXPECT_EQ(r.domain, tlsCurveDomain(c.curve));
        }
    }
}
