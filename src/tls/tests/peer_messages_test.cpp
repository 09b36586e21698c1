/*
 * Checks how handshake messages are read, written and verified, using flights exchanged with the
 * `openssl` tool over raw loopback connections instead of the library's socket layer. The fixture
 * issues one CA and its certificates for all tests, and small helpers frame and read single
 * records. Each test collects record fragments in a buffer, takes messages out with
 * readHandshakeMessage, compares their re-encoding with the received bytes, and then verifies
 * certificates and signatures. A TLSSecurityParameters object carries the randoms and the
 * transcript from step to step, so messages must be added in wire order. The connections are
 * closed once the wanted flight has been read, before the handshake is complete.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "src/tls/tests/tls_test_keys.h"
#include "src/tls/tests/tls_test_suites.h"
#include "src/tls/tls_certificatemessages.h"
#include "src/tls/tls_certificateverify.h"
#include "src/tls/tls_ciphersuite.h"
#include "src/tls/tls_clientextensions.h"
#include "src/tls/tls_hellomessages.h"
#include "src/tls/tls_keyexchangemessages.h"
#include "src/tls/tls_reader.h"
#include "src/tls/tls_securityparameters.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/issued_cert_oracle.h"
#include "testsupport/peer_process.h"
#include "testsupport/tempdir.h"

using namespace TLSAPI;
namespace ot = orvalis::test;

namespace {

// Returns a loopback connection that the caller has to close, or -1 if nothing accepts on the
// port.
int connectTo(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// send may take only part of the data, so the loop goes on from where it stopped; an empty vector
// sends nothing. MSG_NOSIGNAL makes a connection closed by the peer show up as an error here
// instead of a SIGPIPE that would end the test process.
void sendAll(int fd, const ByteVector &bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) throw std::runtime_error("send failed");
        done += static_cast<std::size_t>(n);
    }
}

// One record: type and fragment; false on close or time-out.
bool readRecord(int fd, std::uint8_t &type, ByteVector &fragment) {
    // Reads byte by byte so that nothing of the next record is taken: no buffer is kept between
    // calls, and surplus bytes would be lost.
    ByteVector bytes;
    std::uint8_t chunk[1];
    // Begins with the five header bytes. Once they are in, the big-endian length in bytes 3 and 4
    // is added: 0x01 0x2C gives 5 + 300 = 305. A length of zero leaves it at 5, and the record
    // ends with an empty fragment.
    std::size_t want = 5;
    while (bytes.size() < want) {
        pollfd ready{fd, POLLIN, 0};
        // The 10 s limit applies to each byte, not to the record as a whole.
        if (::poll(&ready, 1, 10000) != 1) return false;
        if (::read(fd, chunk, 1) != 1) return false;
        bytes.push_back(chunk[0]);
        if (bytes.size() == 5) want = 5u + (bytes[3] << 8 | bytes[4]);
    }
    type = bytes[0];
    // Only the payload is handed back; the version in header bytes 1 and 2 is neither returned nor
    // checked.
    fragment.assign(bytes.begin() + 5, bytes.end());
    return true;
}

// Frames the fragment in the clear. It must fit the 16-bit length field, so a long flight has to
// be split by the caller, as ClientFlightOfOpenssl does.
ByteVector record(std::uint8_t type, std::uint16_t version, const ByteVector &fragment) {
    ByteVector out{type};
    appendUint16(out, version);
    appendUint16(out, static_cast<std::uint16_t>(fragment.size()));
    appendVector(out, fragment);
    return out;
}

// The result includes the handshake header, so it can be put straight into a record.
ByteVector encoded(const HandshakeMsg &message) {
    ByteVector out;
    message.write(out);
    return out;
}

// A message as its reader left it is written back to its original bytes.
void expectSameBytes(const HandshakeMsg &message, const InputBuffer &before, std::size_t start) {
    // The buffer has already been read past the message, so current() points behind it. Going back
    // by getPosition() - start reaches its first byte: with start 100 and position 180 that is
    // current() - 80, and again.size() bytes are compared from there.
    const ByteVector again = encoded(message);
    // Keeps the compared range inside the buffer. A failed ASSERT leaves only this helper; the
    // calling test goes on.
    ASSERT_LE(again.size(), before.size() - start);
    EXPECT_EQ(again, ByteVector(before.current() - (before.getPosition() - start),
                                before.current() - (before.getPosition() - start) + again.size()))
        << handshakeTypeName(message.getHandshakeType());
}

// A CA, server and client certificates for orvalis.test.
class PeerMessages : public ::testing::Test {
protected:
    // Runs once for the whole suite, as generating keys and issuing certificates through openssl
    // is slow. The tests share the results and only read them.
    static void SetUpTestSuite() {
        dir = std::make_unique<ot::TempDir>();
        const auto caKey = ot::opensslGenKey(dir->path(), "ca", {"RSA", "-pkeyopt", "rsa_keygen_bits:2048"});
        const auto rsaKey = ot::opensslGenKey(dir->path(), "rsa", {"RSA", "-pkeyopt", "rsa_keygen_bits:2048"});
        const auto ecKey = ot::opensslGenKey(dir->path(), "ec", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
        // The CA has to exist first, because the three certificates below are signed with it.
        ca = std::make_unique<ot::OpensslCert>(ot::opensslSelfSigned(dir->path(), "ca", caKey, {}));
        // The alternative name is what the host name check compares against: orvalis.test is
        // accepted and orvalis.example refused in the first test.
        const std::string server = "subjectAltName = DNS:orvalis.test\nextendedKeyUsage = serverAuth";
        rsaServer = std::make_unique<ot::OpensslCert>(
            ot::opensslIssued(dir->path(), "rsaserver", rsaKey, "orvalis.test", "11", *ca, server));
        ecServer = std::make_unique<ot::OpensslCert>(
            ot::opensslIssued(dir->path(), "ecserver", ecKey, "orvalis.test", "12", *ca, server));
        // Uses the same RSA key as the RSA server certificate; what sets it apart is the subject
        // and the key usage for client authentication.
        client = std::make_unique<ot::OpensslCert>(ot::opensslIssued(dir->path(), "client", rsaKey, "Jan Kowalski",
                                                                     "13", *ca, "extendedKeyUsage = clientAuth"));
    }
    // The directory goes last because the certificate objects hold paths to PEM files inside it.
    static void TearDownTestSuite() {
        ca.reset();
        rsaServer.reset();
        ecServer.reset();
        client.reset();
        dir.reset();
    }

    // Static because the suite setup runs before any fixture object exists.
    static std::unique_ptr<ot::TempDir> dir;
    static std::unique_ptr<ot::OpensslCert> ca, rsaServer, ecServer, client;
};

std::unique_ptr<ot::TempDir> PeerMessages::dir;
std::unique_ptr<ot::OpensslCert> PeerMessages::ca, PeerMessages::rsaServer, PeerMessages::ecServer,
    PeerMessages::client;

}  // namespace

// `openssl s_server` answers our ClientHello; its flight is read, written
// back byte for byte, its certificate checked and its key exchange verified.
TEST_F(PeerMessages, ServerFlightOfOpenssl) {
    struct Case {
        const char *what;
        // `suite` is the code our hello offers and `cipher` is OpenSSL's name for the same suite.
        // They have to agree, since each side allows just this one and would otherwise find
        // nothing in common.
        std::uint16_t version, suite;
        const char *cipher;
        // Holds the server to the same version as the `version` field. The older versions and the
        // DHE rows also carry `@SECLEVEL=0` in their cipher string, because OpenSSL can refuse
        // their hashes or parameters at its default security level.
        const char *versionFlag;
        bool ecdsa;
        // 1 in the DHE rows and 2 in the ECDHE rows. The ServerKeyExchange has a different layout
        // for each, so the reader needs the right value to parse it.
        std::uint8_t keyExchange;
    } cases[] = {
        {"TLS 1.2 ECDHE_RSA", 0x0303, 0xC02F, "ECDHE-RSA-AES128-GCM-SHA256", "-tls1_2", false, 2},
        {"TLS 1.2 ECDHE_ECDSA", 0x0303, 0xC02C, "ECDHE-ECDSA-AES256-GCM-SHA384", "-tls1_2", true, 2},
        {"TLS 1.2 DHE_RSA", 0x0303, 0x0067, "DHE-RSA-AES128-SHA256:@SECLEVEL=0", "-tls1_2", false, 1},
        {"TLS 1.0 ECDHE_RSA", 0x0301, 0xC013, "ECDHE-RSA-AES128-SHA:@SECLEVEL=0", "-tls1", false, 2},
        {"TLS 1.1 DHE_RSA", 0x0302, 0x0033, "DHE-RSA-AES128-SHA:@SECLEVEL=0", "-tls1_1", false, 1},
    };
    // Notes the rows that the installed openssl cannot run. They do not fail the test; it is
    // reported as skipped only when no row at all was left to run.
    tls_test::SkippedRows skipped;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (!tls_test::opensslHasCipher({"-cipher", c.cipher})) {
            skipped.skip(c.what, "openssl lacks the suite");
            continue;
        }
        const ot::OpensslCert &cert = c.ecdsa ? *ecServer : *rsaServer;
        int port = 0;
        std::unique_ptr<ot::PeerProcess> server;
        try {
            server = ot::PeerProcess::onFreePort(
                [&](int p) {
                    // `-Verify` makes the server ask for a client certificate, which adds the
                    // CertificateRequest to the flight. The subject of the `-CAfile` certificate
                    // is the authority that request names. `-naccept 1` ends the server after our
                    // single connection.
                    return std::vector<std::string>{"openssl",
                                                    "s_server",
                                                    "-accept",
                                                    "127.0.0.1:" + std::to_string(p),
                                                    "-cert",
                                                    cert.certPem.string(),
                                                    "-key",
                                                    cert.keyPem.string(),
                                                    c.versionFlag,
                                                    "-cipher",
                                                    c.cipher,
                                                    "-Verify",
                                                    "1",
                                                    "-CAfile",
                                                    ca->certPem.string(),
                                                    "-naccept",
                                                    "1",
                                                    "-quiet"};
                },
                port);
        } catch (const std::exception &e) {
            // A build without the row's protocol version exits right at the start, which says
            // nothing about our code, so the row is skipped.
            skipped.skip(c.what, std::string("openssl s_server did not start: ") + e.what());
            continue;
        }
        const int fd = connectTo(port);
        ASSERT_GE(fd, 0);

        TLSSoftwareKeyServices keys;
        // The tests that act as a client pass 1 here, and the one that acts as a server passes 2.
        TLSSecurityParameters parameters(1);
        ClientHelloMsg hello(&keys, 0);
        hello.legacyVersion = c.version;
        ASSERT_EQ(hello.generateRandom(), 0);
        hello.addCipherSuite(c.suite);
        hello.addCompressionMethod(0);
        TLSClientExtensionValues values;
        values.hostName = "orvalis.test";
        setClientHelloExtensions(hello.extensions, values);
        hello.extensions.setSupportedGroups({23, 24});
        hello.extensions.setEcPointFormats({0});
        // The signature_algorithms extension was introduced with TLS 1.2; the TLS 1.0 and 1.1 rows
        // leave it out, as those versions fix the hashes themselves.
        if (c.version == 0x0303) hello.extensions.setSignatureAlgorithms(tlsClientSignatureSchemes());
        hello.extensionsPresent = true;
        // Comes after the last change to the fields, because the handshake header carries the
        // length of the finished body.
        hello.updateLength();
        // The record header says 0x0301 in all rows, as is usual for a first hello that old
        // servers should accept too. The version really offered stands inside the message.
        sendAll(fd, record(22, 0x0301, encoded(hello)));
        // The server's signature covers both randoms as well as its key exchange parameters, so
        // ours is kept for verifySignature further down.
        hello.random.write(parameters.clientRandom, 32);

        InputBuffer in;
        std::uint16_t version = 0;
        std::vector<std::unique_ptr<HandshakeMsg>> messages;
        std::uint8_t type = 0;
        ByteVector fragment;
        bool done = false;
        // Stops after ServerHelloDone, or early if the server closes or goes silent; in the early
        // case the count check after the loop fails.
        while (!done && readRecord(fd, type, fragment)) {
            ASSERT_EQ(type, 22) << "alert " << ot::toHex(fragment);
            // Records and messages need not line up: one record can hold several messages or only
            // part of one. Fragments are therefore gathered here, and the inner loop takes out
            // messages until it needs more data.
            in.append(fragment);
            for (;;) {
                const std::size_t start = in.getPosition();
                std::unique_ptr<HandshakeMsg> message;
                const IOStatus status = readHandshakeMessage(c.keyExchange, 3, &keys, &version, 0, in, message);
                if (status == IO_NEED_MORE_DATA) break;
                ASSERT_EQ(status, IO_OK);
                expectSameBytes(*message, in, start);
                if (auto *serverHello = dynamic_cast<ServerHelloMsg *>(message.get())) {
                    // Has to be stored before the next message is read. The reader gets it by
                    // pointer, and the ServerKeyExchange and CertificateRequest carry signature
                    // algorithms in TLS 1.2 but not in TLS 1.0 and 1.1.
                    version = serverHello->selectedVersion;
                    serverHello->random.write(parameters.serverRandom, 32);
                }
                done = message->getHandshakeType() == 14;
                messages.push_back(std::move(message));
                if (done || in.remaining() == 0) break;
            }
        }
        ::close(fd);
        // ServerHello, Certificate, ServerKeyExchange, CertificateRequest and ServerHelloDone. The
        // casts below go by position alone, so the count must be right before they are used.
        ASSERT_EQ(messages.size(), 5u);
        EXPECT_EQ(version, c.version);
        EXPECT_EQ(static_cast<ServerHelloMsg &>(*messages[0]).cipherSuite, c.suite);

        auto &certificate = static_cast<CertificateMsg &>(*messages[1]);
        ASSERT_FALSE(certificate.certificateList.empty());
        EXPECT_EQ(certificate.certificateList[0], cert.der);
        tls_test::OpensslKeyServices verifier("", ca->certPem);
        TLSCertificateList received, session;
        ASSERT_EQ(certificate.getCertificates(received), static_cast<int>(certificate.certificateList.size()));
        TLSPeerCheck check;
        check.context = &verifier;
        check.cipherSuite = c.suite;
        check.serverName = "orvalis.test";
        TLSPeerKey peer;
        EXPECT_EQ(certificate.validatePeerCertificate(false, 1, c.keyExchange, received, session, peer, check), 0)
            << check.intErrorDesc;
        // The chain has two members, the server certificate and the CA that issued it directly.
        EXPECT_EQ(session.GetCount(), 2);
        // Repeats the check with just the host name changed: 0 before, 2 now. The separate key
        // object leaves `peer` as the accepted check filled it, since the signature check below
        // needs it.
        check.serverName = "orvalis.example";
        TLSPeerKey other;
        EXPECT_EQ(certificate.validatePeerCertificate(false, 1, c.keyExchange, received, session, other, check), 2);

        auto &keyExchange = static_cast<ServerKeyExchangeMsg &>(*messages[2]);
        auto suite = TLSCipherSuiteBase::create(&keys, c.suite, 1, c.version);
        ASSERT_NE(suite, nullptr);
        std::uint8_t level = 0, description = 0;
        std::string text;
        EXPECT_TRUE(keyExchange.verifySignature(*suite, peer, parameters, level, description, text)) << text;
        EXPECT_TRUE(keyExchange.applyToCipherSuite(*suite, level, description));
        // Flipping one bit of the server random changes the signed data, so the same signature
        // must now fail, with alert 51 (decrypt_error). `parameters` no longer matches the session
        // from here on, which is fine because nothing after this uses it.
        parameters.serverRandom[0] ^= 1;
        EXPECT_FALSE(keyExchange.verifySignature(*suite, peer, parameters, level, description, text));
        EXPECT_EQ(description, 51);

        auto &request = static_cast<CertificateRequestMsg &>(*messages[3]);
        EXPECT_TRUE(request.hasCertificateType(1));
        // A TLS 1.2 request must list signature algorithms, and an older one has no such field, so
        // the list has to be empty there.
        EXPECT_EQ(request.supportedSignatureAlgorithms.empty(), c.version != 0x0303);
        ASSERT_EQ(request.certificateAuthorities.size(), 1u);
        // The expected authority is the subject of our own parsed CA certificate, encoded again.
        // This also shows that a name survives reading and writing byte for byte, as the server's
        // copy comes from OpenSSL.
        SignedCertificate caCertificate;
        ASSERT_GT(caCertificate.readFrom(ca->der, 0), 0);
        ByteVector caName;
        caCertificate.tbsCertificate.subject.encode(caName);
        EXPECT_EQ(request.certificateAuthorities[0], caName);
    }
    if (skipped.all(cases)) GTEST_SKIP() << "no row could run";
}

// `openssl s_client` answers our server flight with its certificate, the
// RSA key transport and its CertificateVerify, all read and checked.
TEST_F(PeerMessages, ClientFlightOfOpenssl) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The port in the zeroed address is 0, so the kernel picks a free one; getsockname below reads
    // it back for the client's command line.
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&address), size), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &size), 0);
    // Started only after listen, so its connection is queued even if it arrives before accept. The
    // suite uses RSA key transport, so our flight needs no ServerKeyExchange.
    ot::PeerProcess peer({"openssl", "s_client", "-connect", "127.0.0.1:" + std::to_string(ntohs(address.sin_port)),
                          "-tls1_2", "-cipher", "AES128-SHA256", "-cert", client->certPem.string(), "-key",
                          client->keyPem.string(), "-servername", "orvalis.test"});
    // Without this wait accept would block for good if openssl could not start; after 10 s the
    // test is skipped instead.
    pollfd ready{listener, POLLIN, 0};
    if (::poll(&ready, 1, 10000) != 1) {
        ::close(listener);
        GTEST_SKIP() << "openssl s_client did not connect";
    }
    const int fd = ::accept(listener, nullptr, nullptr);
    ::close(listener);

    // Plays two parts: the server's private key decrypts the premaster secret, and the CA serves
    // to check the client's chain.
    tls_test::OpensslKeyServices serverKeys(rsaServer->keyPem, ca->certPem);
    TLSSecurityParameters parameters(2);
    std::uint16_t version = 0;
    InputBuffer in;
    std::uint8_t type = 0;
    ByteVector fragment;
    std::unique_ptr<HandshakeMsg> message;
    // The ClientHello, possibly over several records.
    for (;;) {
        ASSERT_TRUE(readRecord(fd, type, fragment));
        in.append(fragment);
        const std::size_t start = in.getPosition();
        const IOStatus status = readHandshakeMessage(255, 0, &serverKeys, &version, 0, in, message);
        if (status == IO_NEED_MORE_DATA) continue;
        ASSERT_EQ(status, IO_OK);
        expectSameBytes(*message, in, start);
        break;
    }
    auto &clientHello = static_cast<ClientHelloMsg &>(*message);
    // Our ServerHello picks this suite without any negotiation, so the client must have offered it
    // or it would break off.
    EXPECT_NE(std::find(clientHello.cipherSuites.begin(), clientHello.cipherSuites.end(), 0x003C),
              clientHello.cipherSuites.end());
    // The client's CertificateVerify signs the transcript from the ClientHello on, so from here
    // each message sent or received is added in wire order.
    parameters.addHandshakeMessage(clientHello);
    clientHello.random.write(parameters.clientRandom, 32);

    // Set by hand, as this side decides the version. The request built below and the reader of the
    // client's answers both look at it through a pointer.
    version = 0x0303;
    ServerHelloMsg hello(&serverKeys, 0);
    hello.setVersion(0x0303);
    ASSERT_EQ(hello.generateRandom(), 0);
    // Any 32 bytes will do, since no later connection tries to resume this session.
    hello.setSessionId(ByteVector(32, 0x42));
    hello.setCipherSuite(0x003C);
    // An empty value is the proper answer in a first handshake. OpenSSL clients can refuse a
    // server that does not send this extension.
    hello.extensions.setRenegotiationInfo({});
    hello.extensionsPresent = true;
    hello.updateLength();
    CertificateMsg certificate(&serverKeys);
    // The server's own certificate comes first and its issuer second, the order TLS requires in
    // the Certificate message.
    std::vector<SignedCertificate> path(2);
    ASSERT_GT(path[0].readFrom(rsaServer->der, 0), 0);
    ASSERT_GT(path[1].readFrom(ca->der, 0), 0);
    ASSERT_EQ(certificate.build(path), 0);
    EXPECT_EQ(certificate.certificateList[0], rsaServer->der);
    CertificateRequestMsg request(&version);
    // The client's key is RSA, so type 1 has to be among those requested; otherwise it could
    // answer with an empty Certificate and no CertificateVerify.
    request.addCertificateType(1);
    request.addCertificateType(64);
    request.addSignatureAlgorithm(4, 8);
    request.addSignatureAlgorithm(4, 1);
    request.addSignatureAlgorithm(4, 3);
    ByteVector caName;
    path[1].tbsCertificate.subject.encode(caName);
    request.setCertificateAuthorities({caName});
    ServerHelloDoneMsg done;
    ByteVector flight;
    // One loop feeds both the transcript and the outgoing bytes, so the two cannot get out of
    // step. The order is the one the client expects on the wire.
    for (const HandshakeMsg *m : std::initializer_list<const HandshakeMsg *>{&hello, &certificate, &request, &done}) {
        parameters.addHandshakeMessage(*m);
        appendVector(flight, encoded(*m));
    }
    // A record may carry at most 16384 bytes of plaintext. A flight of 20000 bytes would go out as
    // 16384 and 3616, with std::min ending the last slice at the end of the data.
    for (std::size_t at = 0; at < flight.size(); at += 16384)
        sendAll(fd, record(22, 0x0303,
                           ByteVector(flight.begin() + at, flight.begin() + std::min(flight.size(), at + 16384))));

    std::vector<std::unique_ptr<HandshakeMsg>> answers;
    // Stops at three messages on purpose: after CertificateVerify the client sends a
    // ChangeCipherSpec and an encrypted Finished, which would fail the type check below.
    while (answers.size() < 3 && readRecord(fd, type, fragment)) {
        ASSERT_EQ(type, 22) << "alert " << ot::toHex(fragment);
        in.append(fragment);
        while (answers.size() < 3) {
            const std::size_t start = in.getPosition();
            const IOStatus status = readHandshakeMessage(0, 3, &serverKeys, &version, 0, in, message);
            if (status == IO_NEED_MORE_DATA) break;
            ASSERT_EQ(status, IO_OK);
            expectSameBytes(*message, in, start);
            // The transcript CertificateVerify signs ends before it.
            if (message->getHandshakeType() != 15) parameters.addHandshakeMessage(*message);
            answers.push_back(std::move(message));
            if (in.remaining() == 0) break;
        }
    }
    ::close(fd);
    // The client is still waiting for the server's part of the handshake, which this test never
    // sends.
    peer.stop();
    ASSERT_EQ(answers.size(), 3u);
    ASSERT_EQ(answers[0]->getHandshakeType(), 11);
    ASSERT_EQ(answers[1]->getHandshakeType(), 16);
    ASSERT_EQ(answers[2]->getHandshakeType(), 15);

    auto &clientCertificate = static_cast<CertificateMsg &>(*answers[0]);
    TLSCertificateList received, session;
    // The client sends just its own certificate, so the check below has to complete the chain with
    // the CA held by `serverKeys`.
    ASSERT_EQ(clientCertificate.getCertificates(received), 1);
    TLSPeerCheck check;
    check.context = &serverKeys;
    check.cipherSuite = 0x003C;
    TLSPeerKey clientKey;
    // No server name is set in `check`, as a client certificate is not tied to a host name.
    EXPECT_EQ(clientCertificate.validatePeerCertificate(false, 2, 0, received, session, clientKey, check), 0)
        << check.intErrorDesc;

    auto suite = TLSCipherSuiteBase::create(&serverKeys, 0x003C, 2, 0x0303);
    ASSERT_NE(suite, nullptr);
    TLSSecretBytes preMaster;
    // With RSA key transport the secret is 48 bytes long and starts with the version from the
    // ClientHello: 3, 3 for TLS 1.2. These two bytes show that the decryption gave the client's
    // real value, as the other 46 are random.
    EXPECT_EQ(static_cast<ClientKeyExchangeMsg &>(*answers[1]).decryptPreMasterSecret(*suite, preMaster, 48), 0);
    ASSERT_EQ(preMaster.size(), 48u);
    EXPECT_EQ(preMaster[0], 3);
    EXPECT_EQ(preMaster[1], 3);

    auto &verify = static_cast<CertificateVerifyMsg &>(*answers[2]);
    std::uint8_t level = 0, description = 0;
    std::string text;
    // At this point the transcript runs from the ClientHello to the ClientKeyExchange, just what
    // the client signed. Adding the CertificateVerify itself makes it one message too long, and
    // the same signature must then fail.
    EXPECT_TRUE(verify.verifySignature(*suite, clientKey, parameters, level, description, text)) << text;
    parameters.addHandshakeMessage(verify);
    EXPECT_FALSE(verify.verifySignature(*suite, clientKey, parameters, level, description, text));
}

// A TLS 1.3 `openssl s_server` flight: our key share, our key schedule to
// open its records, then its certificate request, chain, CertificateVerify
// and Finished read, written back byte for byte and checked.
TEST_F(PeerMessages, Tls13ServerFlightOfOpenssl) {
    const bool rows[] = {false, true};
    tls_test::SkippedRows skipped;
    for (bool ecdsa : rows) {
        SCOPED_TRACE(ecdsa ? "ECDSA P-256" : "RSA-PSS");
        const ot::OpensslCert &cert = ecdsa ? *ecServer : *rsaServer;
        int port = 0;
        std::unique_ptr<ot::PeerProcess> server;
        try {
            server = ot::PeerProcess::onFreePort(
                [&](int p) {
                    // Leaves the server one suite and one group, matching the hello built below.
                    // `-Verify` again makes it send a CertificateRequest, here as part of the
                    // encrypted flight.
                    return std::vector<std::string>{"openssl",
                                                    "s_server",
                                                    "-accept",
                                                    "127.0.0.1:" + std::to_string(p),
                                                    "-cert",
                                                    cert.certPem.string(),
                                                    "-key",
                                                    cert.keyPem.string(),
                                                    "-tls1_3",
                                                    "-ciphersuites",
                                                    "TLS_AES_128_GCM_SHA256",
                                                    "-groups",
                                                    "P-256",
                                                    "-Verify",
                                                    "1",
                                                    "-CAfile",
                                                    ca->certPem.string(),
                                                    "-naccept",
                                                    "1",
                                                    "-quiet"};
                },
                port);
        } catch (const std::exception &e) {
            skipped.skip(ecdsa ? "ECDSA P-256" : "RSA-PSS", std::string("openssl s_server did not start: ") + e.what());
            continue;
        }
        const int fd = connectTo(port);
        ASSERT_GE(fd, 0);

        TLSSoftwareKeyServices keys;
        // One suite object per direction. `writeSuite` creates our exchange key and so must also
        // compute the shared secret from the server's share; `readSuite` receives the keys that
        // open the server's records.
        auto writeSuite = TLSCipherSuiteBase::create(&keys, 0x1301, 1, 0x0304);
        auto readSuite = TLSCipherSuiteBase::create(&keys, 0x1301, 1, 0x0304);
        ASSERT_TRUE(writeSuite && readSuite);
        TLS13KeyShare share;
        // Group 23 is P-256, the only one the server accepts. A share for another group would
        // bring a HelloRetryRequest, which is ruled out further down.
        share.setDomain(23);
        ASSERT_EQ(writeSuite->generateExchangeKey(&share), IO_OK);

        TLSSecurityParameters parameters(1);
        ClientHelloMsg hello(&keys, 0);
        // TLS 1.3 keeps this field at the TLS 1.2 value; the real offer travels in the
        // supported_versions extension.
        hello.legacyVersion = 0x0303;
        ASSERT_EQ(hello.generateRandom(), 0);
        // TLS 1.3 does not resume by this value, but the server must echo it, which is checked
        // below. A non-empty one also makes the server send a ChangeCipherSpec for compatibility,
        // and the record loop has to skip that.
        ASSERT_EQ(hello.generateSessionId(), 0);
        hello.addCipherSuite(0x1301);
        hello.addCompressionMethod(0);
        TLSClientExtensionValues values;
        values.hostName = "orvalis.test";
        values.legacyVersions = false;
        values.tls13 = true;
        values.keyShare = share;
        setClientHelloExtensions(hello.extensions, values);
        hello.extensionsPresent = true;
        hello.updateLength();
        sendAll(fd, record(22, 0x0301, encoded(hello)));
        parameters.addHandshakeMessage(hello);

        std::uint16_t version = 0;
        InputBuffer in;
        std::uint8_t type = 0;
        ByteVector fragment;
        std::unique_ptr<HandshakeMsg> message;
        // The ServerHello is the only message of the flight sent in the clear, and it is expected
        // whole in the first record.
        ASSERT_TRUE(readRecord(fd, type, fragment));
        ASSERT_EQ(type, 22) << "alert " << ot::toHex(fragment);
        in.append(fragment);
        ASSERT_EQ(readHandshakeMessage(255, 3, &keys, &version, 0, in, message), IO_OK);
        expectSameBytes(*message, in, 0);
        auto &serverHello = static_cast<ServerHelloMsg &>(*message);
        EXPECT_EQ(serverHello.selectedVersion, 0x0304);
        EXPECT_EQ(serverHello.getSessionId(), hello.getSessionId());
        EXPECT_FALSE(serverHello.isHelloRetryRequest());
        version = serverHello.selectedVersion;
        parameters.session.version = version;
        // The suite fixes the hash of the key schedule, SHA-256 here, so the session must know it
        // and the version before any key is derived.
        parameters.session.cipherSuiteId = serverHello.cipherSuite;
        parameters.addHandshakeMessage(serverHello);

        TLS13KeyShare theirs;
        ASSERT_TRUE(serverHello.extensions.getServerKeyShare(theirs));
        TLSECParameters curve;
        ByteVector point;
        ASSERT_EQ(theirs.toECDHParameters(curve, point), IO_OK);
        ASSERT_EQ(writeSuite->setECDHClientPublicKey(curve, point), IO_OK);
        TLSSecretBytes shared;
        std::string text;
        ASSERT_EQ(writeSuite->generatePreMasterSecret(shared, text), IO_OK) << text;
        // The order is fixed: each TLS 1.3 secret grows out of the one before it. The handshake
        // keys are also bound to the transcript, which at this moment must hold exactly the
        // ClientHello and the ServerHello.
        parameters.computeEarlySecret(3, nullptr);
        parameters.computeHandshakeKeys(*writeSuite, *readSuite, shared.data(), shared.size());
        // The computed keys stay pending until this call. Only the reading side is switched over,
        // as the test sends nothing after its hello.
        readSuite->installPendingKeys();

        // The encrypted flight, one handshake message after another.
        InputBuffer flight;
        // Record numbers start again at 0 with new keys and take part in the decryption of each
        // record.
        std::uint64_t sequence = 0;
        std::vector<std::unique_ptr<HandshakeMsg>> messages;
        // Lives outside the record loop because the Certificate message fills it and the
        // CertificateVerify, perhaps in a later record, needs it.
        TLSPeerKey peer;
        while (messages.size() < 5 && readRecord(fd, type, fragment)) {
            // This record is sent in the clear and means nothing in TLS 1.3, so it must be passed
            // over before the decryption step.
            if (type == TLS_CT_CHANGE_CIPHER_SPEC) continue;
            ASSERT_EQ(type, TLS_CT_APPLICATION_DATA);
            TLSRecord sealed, opened;
            sealed.init(type, 0x0304);
            sealed.fragment = fragment;
            // The opened text is the content, then one byte with the real type, then optional zero
            // padding. Zeros are dropped from the end until the type is last: a tail of 16 00 00
            // in hex leaves 16, the handshake type. A record of nothing but zeros has no type and
            // fails the assertion that follows.
            ASSERT_EQ(readSuite->decryptRecord(sequence, sealed, opened), IO_OK);
            while (!opened.fragment.empty() && opened.fragment.back() == 0) opened.fragment.pop_back();
            ASSERT_FALSE(opened.fragment.empty());
            ASSERT_EQ(opened.fragment.back(), TLS_CT_HANDSHAKE);
            opened.fragment.pop_back();
            flight.append(opened.fragment);
            while (messages.size() < 5) {
                const std::size_t start = flight.getPosition();
                const IOStatus status = readHandshakeMessage(255, 3, &keys, &version, 0, flight, message);
                if (status == IO_NEED_MORE_DATA) break;
                ASSERT_EQ(status, IO_OK);
                expectSameBytes(*message, flight, start);
                std::uint8_t level = 0, description = 0;
                // The checks run before the message joins the transcript, because
                // CertificateVerify and Finished both cover only the messages that came before
                // them.
                switch (message->getHandshakeType()) {
                case 8: EXPECT_TRUE(static_cast<EncryptedExtensionsMsg &>(*message).hasOnlyAllowedExtensions()); break;
                case 13: {
                    SignedCertificate caCertificate;
                    ASSERT_GT(caCertificate.readFrom(ca->der, 0), 0);
                    // The server names the CA from its `-CAfile`, so our own parse of that
                    // certificate must be recognised as an accepted issuer.
                    EXPECT_TRUE(static_cast<CertificateRequestMsg13 &>(*message).isAcceptedIssuer(
                        caCertificate.tbsCertificate.subject));
                    std::vector<SignatureAndHashAlgorithm> schemes;
                    // TLS 1.3 requires the signature algorithms in every CertificateRequest, so
                    // not finding them is a failure.
                    EXPECT_TRUE(static_cast<CertificateRequestMsg13 &>(*message).getSignatureAlgorithms(schemes));
                    break;
                }
                case 11: {
                    auto &certificate = static_cast<CertificateMsg13 &>(*message);
                    ASSERT_FALSE(certificate.entries.empty());
                    EXPECT_EQ(certificate.entries[0].certData, cert.der);
                    tls_test::OpensslKeyServices verifier("", ca->certPem);
                    TLSCertificateList received, session;
                    ASSERT_GE(certificate.getCertificates(received), 1);
                    TLSPeerCheck check;
                    check.context = &verifier;
                    check.serverName = "orvalis.test";
                    EXPECT_EQ(certificate.validatePeerCertificate(false, 1, 2, received, session, peer, check), 0)
                        << check.intErrorDesc;
                    break;
                }
                case 15: {
                    auto &verify = static_cast<CertificateVerifyMsg &>(*message);
                    EXPECT_EQ(verify.algorithm.signature, ecdsa ? 3 : 8);
                    // For RSA the two codes differ: the message must name 8, its PSS form, while
                    // the suite is told 1, as the certificate holds an ordinary RSA key. For ECDSA
                    // both are 3.
                    readSuite->setSignatureAlgo(ecdsa ? 3 : 1);
                    EXPECT_TRUE(verify.verifySignature(*readSuite, peer, parameters, level, description, text)) << text;
                    break;
                }
                case 20: {
                    std::uint8_t expected[32];
                    // The expected value is computed from the transcript up to the
                    // CertificateVerify and is 32 bytes long, the size of a SHA-256 result. A
                    // match shows that the key schedule and each message added so far agree with
                    // the server's view.
                    parameters.computeVerifyData(false, *readSuite, expected, sizeof expected, 3);
                    EXPECT_EQ(static_cast<FinishedMsg &>(*message).verifyData, ByteVector(expected, expected + 32));
                    break;
                }
                default: ADD_FAILURE() << "unexpected " << handshakeTypeName(message->getHandshakeType());
                }
                parameters.addHandshakeMessage(*message);
                messages.push_back(std::move(message));
                // With nothing left over, the next record is fetched at once; otherwise the rest
                // may hold another message or the start of one.
                if (flight.remaining() == 0) break;
            }
        }
        ::close(fd);
        ASSERT_EQ(messages.size(), 5u);
        // EncryptedExtensions, CertificateRequest, Certificate, CertificateVerify, Finished. The
        // switch above takes them in whatever order they come, so the sequence is checked here.
        const std::uint8_t order[] = {8, 13, 11, 15, 20};
        for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(messages[i]->getHandshakeType(), order[i]);
    }
    if (skipped.all(rows)) GTEST_SKIP() << "no row could run";
}
