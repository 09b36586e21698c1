/*
 * Drives the server connection in memory, against the project's own client or against single
 * ClientHello records built by hand, with no socket or second process. handshake() carries each
 * side's output into the other's unprotect() until one falls silent or fails, and returns both
 * results and alerts as an Exchange. The record helpers let a test drop a record, forge a hello or
 * read the ServerHello back. Certificates are made once and shared through the fixture's static
 * members, while connections and session caches are built inside the tests. Key services and
 * caches are declared before the connections that use them, so that they outlive them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <memory>
#include <string>
#include <vector>

#include "src/tls/tests/tls_test_keys.h"
#include "src/tls/tests/tls_test_suites.h"
#include "src/tls/tls_client.h"
#include "src/tls/tls_hellomessages.h"
#include "src/tls/tls_reader.h"
#include "src/tls/tls_server.h"
#include "src/tls/tls_sessioncache.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/issued_cert_oracle.h"
#include "testsupport/tempdir.h"

using namespace TLSAPI;
namespace ot = orvalis::test;

namespace {

// The outcome of a handshake between two of our connections.
struct Exchange {
    // Results start at success and alerts at -1, so a side that did not fail shows TLS_OK and -1.
    // When the server fails, the client's fields tell only of its last call before that, since the
    // server's final output is not delivered to it.
    int serverResult = TLS_OK;
    int serverAlert = -1;
    int clientResult = TLS_OK;
    int clientAlert = -1;
    // With `octets`: the offset within its flight of the byte at which the server failed.
    std::size_t failedAt = 0;
    // Set together with failedAt, and only when the server fails. A failure at the flight's last
    // byte gives failedAt + 1 == flightSize, e.g. 399 + 1 == 400.
    std::size_t flightSize = 0;
};

// Tells a fatal result from one after which the exchange goes on. New resumption parameters are
// excepted, because a client that has just received a ticket is still a working connection and
// must not end the loop in handshake().
bool failed(int result) { return result >= TLS_BAD_STATE && result != TLS_NEW_RESUMPTION_PARAMETERS; }

// Edits the client's flight `index` (0 its hello) on its way to the server.
using FlightEdit = std::function<void(int index, ByteVector &flight)>;

// Passes the records of each side to the other until neither has more; with
// `octets` the server takes its input one byte at a time.
Exchange handshake(TLSClientConnection &client, TLSServerConnection &server, bool octets = false,
                   const FlightEdit &edit = nullptr) {
    Exchange exchange;
    ByteVector toServer, toClient, data;
    int length = 0;
    // With no input and a length of 0 the client has nothing to read, so this call only makes it
    // write its ClientHello into toServer. That is flight 0 for an edit.
    exchange.clientResult = client.unprotect(nullptr, length, toServer, data);
    // A flight is what the client wrote in one call. The cap of 16 rounds ends the loop even if
    // the two sides keep answering each other, so a test cannot hang here.
    for (int round = 0; round < 16 && !failed(exchange.clientResult) && !toServer.empty(); ++round) {
        ByteVector flight;
        // The swap leaves toServer empty, so after the client's next call it holds only new
        // output; if that call writes nothing, the loop ends.
        flight.swap(toServer);
        // The edit comes before the size and step are taken, so it may shorten or lengthen the
        // flight. An emptied flight gives a step of 0, but then the inner loop does not run.
        if (edit) edit(round, flight);
        const std::size_t step = octets ? 1 : flight.size();
        for (std::size_t at = 0; at < flight.size(); at += step) {
            ByteVector out;
            length = static_cast<int>(step);
            const int r = server.unprotect(flight.data() + at, length, out, data);
            // Output is collected over the pieces, so the client gets the server's whole answer in
            // one call even when the server was fed byte by byte.
            appendVector(toClient, out);
            if (failed(r)) {
                exchange.serverResult = r;
                int level = 0;
                server.getAlert(level, exchange.serverAlert);
                exchange.failedAt = at;
                exchange.flightSize = flight.size();
                return exchange;
            }
        }
        // No answer means either that the client's last flight finished the handshake or that the
        // server still waits for more. Both leave TLS_OK in the results, so a test tells them
        // apart by getHandshakeStatus().
        if (toClient.empty()) break;
        length = static_cast<int>(toClient.size());
        exchange.clientResult = client.unprotect(toClient.data(), length, toServer, data);
        toClient.clear();
        // The alert is fetched here because the failed result ends the loop at its next check.
        // What the client wrote last does not reach the server.
        if (failed(exchange.clientResult)) {
            int level = 0;
            client.getAlert(level, exchange.clientAlert);
        }
    }
    return exchange;
}

// Takes record `index` out of `records`.
void dropRecord(ByteVector &records, std::size_t index) {
    // Walks from record to record by the length in bytes 3 and 4 of the 5-byte header: 01 02 there
    // means a body of 258 bytes, so the next header starts 263 bytes on. Index 0 drops the first
    // record. The records must be whole.
    std::size_t at = 0;
    for (std::size_t i = 0; i < index && at + 5 <= records.size(); ++i)
        at += 5 + (std::size_t{records[at + 3]} << 8 | records[at + 4]);
    // An index past the last record throws, so a change in how the client splits its flight shows
    // up as an error and not as a test that dropped nothing.
    if (at + 5 > records.size()) throw std::runtime_error("no such record");
    const std::size_t end = at + 5 + (std::size_t{records[at + 3]} << 8 | records[at + 4]);
    records.erase(records.begin() + static_cast<std::ptrdiff_t>(at), records.begin() + static_cast<std::ptrdiff_t>(end));
}

// A CA, RSA and ECDSA P-256 server certificates for orvalis.test and an RSA client certificate.
class ServerConnection : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite. The CA has to come before the three
    // certificates it issues. One RSA key serves the CA, the RSA server and the client.
    static void SetUpTestSuite() {
        dir = std::make_unique<ot::TempDir>();
        const auto rsaKey = ot::opensslGenKey(dir->path(), "rsa", {"RSA", "-pkeyopt", "rsa_keygen_bits:2048"});
        const auto ecKey = ot::opensslGenKey(dir->path(), "ec", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
        ca = std::make_unique<ot::OpensslCert>(ot::opensslSelfSigned(dir->path(), "ca", rsaKey, {}));
        const std::string server = "subjectAltName = DNS:orvalis.test\nextendedKeyUsage = serverAuth";
        rsaServer = std::make_unique<ot::OpensslCert>(
            ot::opensslIssued(dir->path(), "rsaserver", rsaKey, "orvalis.test", "41", *ca, server));
        ecServer = std::make_unique<ot::OpensslCert>(
            ot::opensslIssued(dir->path(), "ecserver", ecKey, "orvalis.test", "42", *ca, server));
        rsaClient = std::make_unique<ot::OpensslCert>(ot::opensslIssued(
            dir->path(), "rsaclient", rsaKey, "Jan Kowalski", "43", *ca, "extendedKeyUsage = clientAuth"));
    }
    static void TearDownTestSuite() {
        // The list holds pointers to the unique_ptrs, so reset() empties the fixture's own
        // members. The directory goes last because the certificates refer to files inside it.
        for (auto *cert : {&ca, &rsaServer, &ecServer, &rsaClient}) cert->reset();
        dir.reset();
    }

    static std::unique_ptr<tls_test::UserKeyServices> keysOf(const ot::OpensslCert &cert) {
        // Used for servers and clients alike; the certificate passed in decides the role. It reads
        // `ca`, so it works only after SetUpTestSuite.
        auto keys = std::make_unique<tls_test::UserKeyServices>(cert.keyPem, cert.der, ca->certPem);
        keys->addTrustedCa(ca->der);
        return keys;
    }

    // Static, since gtest builds a new fixture object for each test while the generated keys and
    // certificates have to last for the whole suite.
    static std::unique_ptr<ot::TempDir> dir;
    static std::unique_ptr<ot::OpensslCert> ca, rsaServer, ecServer, rsaClient;
};

std::unique_ptr<ot::TempDir> ServerConnection::dir;
std::unique_ptr<ot::OpensslCert> ServerConnection::ca, ServerConnection::rsaServer, ServerConnection::ecServer,
    ServerConnection::rsaClient;

std::map<int, int> versions(std::initializer_list<int> enabled) {
    std::map<int, int> options;
    for (int option : enabled) options[option] = 1;
    return options;
}

// The handshake messages (type, body) of the plaintext handshake records at the start of `records`.
std::vector<std::pair<std::uint8_t, ByteVector>> plaintextMessages(const ByteVector &records) {
    // Record bodies are joined before messages are parsed, because a message may span records and
    // a record may hold several messages. The first record of another type ends the loop; under
    // TLS 1.3 that leaves just the ServerHello, as what follows it is a ChangeCipherSpec or
    // encrypted.
    ByteVector stream;
    for (std::size_t at = 0; at + 5 <= records.size() && records[at] == TLS_CT_HANDSHAKE;) {
        const std::size_t length = std::size_t{records[at + 3]} << 8 | records[at + 4];
        stream.insert(stream.end(), records.begin() + static_cast<std::ptrdiff_t>(at + 5),
                      records.begin() + static_cast<std::ptrdiff_t>(std::min(records.size(), at + 5 + length)));
        at += 5 + length;
    }
    std::vector<std::pair<std::uint8_t, ByteVector>> messages;
    for (std::size_t at = 0; at + 4 <= stream.size();) {
        // A message header is one type byte and a 24-bit length: 02 00 00 4C is a ServerHello of
        // 76 bytes, and the next header follows 80 bytes on. A message whose body is not all there
        // is left out.
        const std::size_t length = std::size_t{stream[at + 1]} << 16 | std::size_t{stream[at + 2]} << 8 | stream[at + 3];
        if (at + 4 + length > stream.size()) break;
        messages.emplace_back(stream[at], ByteVector(stream.begin() + static_cast<std::ptrdiff_t>(at + 4),
                                                     stream.begin() + static_cast<std::ptrdiff_t>(at + 4 + length)));
        at += 4 + length;
    }
    return messages;
}

// The ServerHello at the start of `records`.
std::unique_ptr<ServerHelloMsg> serverHelloOf(const ByteVector &records) {
    const auto messages = plaintextMessages(records);
    // A HelloRetryRequest has type 2 as well, so it passes here and a caller tells it apart with
    // isHelloRetryRequest(). An output that starts with an alert yields no messages and so null,
    // as does a body that read() rejects.
    if (messages.empty() || messages[0].first != 2) return nullptr;
    auto hello = std::make_unique<ServerHelloMsg>(nullptr, 0);
    InputBuffer in;
    in.append(messages[0].second);
    return hello->read(in) == IO_OK ? std::move(hello) : nullptr;
}

// A plaintext record with a ClientHello: TLS 1.2 legacy version, the suites,
// compression {0}, and what `edit` changes.
ByteVector clientHelloRecord(std::vector<std::uint16_t> suites, const std::function<void(ClientHelloMsg &)> &edit) {
    ClientHelloMsg hello(nullptr, 0);
    hello.legacyVersion = TLS_VERSION_33;
    for (std::uint16_t code : suites) hello.addCipherSuite(code);
    hello.addCompressionMethod(0);
    hello.extensionsPresent = true;
    // The edit runs after the defaults, so it can replace them (one row swaps the compression list
    // for {1}), and before updateLength(), so that the written length covers its changes.
    if (edit) edit(hello);
    hello.updateLength();
    ByteVector body;
    hello.write(body);
    ByteVector record{TLS_CT_HANDSHAKE, 0x03, 0x01};
    appendUint16(record, static_cast<std::uint16_t>(body.size()));
    appendVector(record, body);
    return record;
}

// A real P-256 key share of a client.
TLS13KeyShare p256Share(TLSKeyServices &keys) {
    // The suite object is created only to generate a key for the group set on the share. It is
    // gone on return, which is enough for tests that read no further than the server's first
    // answer.
    auto suite = TLSCipherSuiteBase::create(&keys, 0x1301, TLS_ENTITY_CLIENT, TLS_VERSION_34);
    TLS13KeyShare share;
    share.setDomain(23);
    if (!suite || suite->generateExchangeKey(&share) != IO_OK) throw std::runtime_error("no key share");
    return share;
}

// Filler bytes, not a generated key, for hellos in which the server should not get as far as using
// the share. 32 bytes is the size of an X25519 share; a P-384 point (group 24) would take 97.
TLS13KeyShare fakeShare(std::uint16_t group) {
    TLS13KeyShare share;
    share.group = group;
    share.keyExchange.assign(32, 0x5A);
    return share;
}

// TLS 1.3 extensions: supported_versions, signature_algorithms rsa_pss_rsae_sha256, the groups and shares.
void tls13Extensions(ClientHelloMsg &hello, const std::vector<std::uint16_t> &groups,
                     const std::vector<TLS13KeyShare> &shares) {
    hello.extensions.setSupportedVersions({TLS_VERSION_34});
    hello.extensions.setSignatureAlgorithms({{4, 8}});
    // An empty list leaves supported_groups out altogether instead of sending an empty extension;
    // the row that expects alert 109 for its absence relies on this.
    if (!groups.empty()) hello.extensions.setSupportedGroups(groups);
    hello.extensions.setKeyShares(shares);
}

}  // namespace

// Our client against our server for every version and both certificate
// kinds, with and without client authentication; application data both ways.
// Our client offers every suite: under TLS 1.0 and 1.1 the server takes a
// SHA-1 suite, not one of TLS 1.2.
TEST_F(ServerConnection, CompletesWithOurClient) {
    // Built inside the test because the certificate pointers exist only after SetUpTestSuite.
    // `options` goes to the client and, outside the TLS 1.1 rows, to the server too; `mode` is the
    // server's client authentication and `version` the one both must settle on.
    struct Case {
        const char *what;
        const ot::OpensslCert *cert;
        std::map<int, int> options;
        int mode;
        std::uint16_t version;
    } cases[] = {
        {"TLS 1.0", rsaServer.get(), versions({TLS_OPTION_USE_VERSION_10}), 0, TLS_VERSION_31},
        {"TLS 1.1", rsaServer.get(), versions({TLS_OPTION_USE_VERSION_11}), 0, TLS_VERSION_32},
        {"TLS 1.0 to 1.3 offered, TLS 1.1 served", rsaServer.get(), tls_test::allVersions(), 0, TLS_VERSION_32},
        {"TLS 1.2 RSA", rsaServer.get(), versions({TLS_OPTION_USE_VERSION_12}), 0, TLS_VERSION_33},
        {"TLS 1.2 ECDSA", ecServer.get(), versions({TLS_OPTION_USE_VERSION_12}), 0, TLS_VERSION_33},
        {"TLS 1.3 RSA", rsaServer.get(), tls_test::allVersions(), 0, TLS_VERSION_34},
        {"TLS 1.3 ECDSA", ecServer.get(), tls_test::allVersions(), 0, TLS_VERSION_34},
        {"TLS 1.2 client certificate", rsaServer.get(), versions({TLS_OPTION_USE_VERSION_12}), 1, TLS_VERSION_33},
        {"TLS 1.3 client certificate", ecServer.get(), tls_test::allVersions(), 1, TLS_VERSION_34},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto serverKeys = keysOf(*c.cert);
        TLSSessionCache cache;
        // In the row offering TLS 1.0 to 1.3 the client keeps its wide offer while the server is
        // cut to TLS 1.1, so the version has to be negotiated down. With the same options on both
        // sides the result would be TLS 1.3, as in the rows below it.
        std::map<int, int> serverOptions =
            c.version == TLS_VERSION_32 ? versions({TLS_OPTION_USE_VERSION_11}) : c.options;
        serverOptions[TLS_OPTION_CLIENT_AUTHENTICATION] = c.mode;
        TLSServerConnection server(serverKeys.get(), tls_test::allSuites(), serverOptions, cache);
        ASSERT_EQ(server.init(), TLS_OK);
        // The client holds a certificate in all rows, yet the server sees it only when it asks:
        // with mode 0 the peer list checked below must stay empty.
        auto clientKeys = keysOf(*rsaClient);
        TLSClientConnection client(clientKeys.get(), tls_test::allSuites(), c.options);
        ASSERT_EQ(client.init(), TLS_OK);
        client.setServerName("orvalis.test");
        const Exchange exchange = handshake(client, server);
        ASSERT_EQ(exchange.serverResult, TLS_OK) << exchange.serverAlert << ": " << server.getIntErrorDesc();
        ASSERT_EQ(exchange.clientResult, TLS_OK) << exchange.clientAlert << ": " << client.getIntErrorDesc();
        // Status 1 is a full handshake, 0 an unfinished and 2 a resumed one.
        EXPECT_EQ(server.getHandshakeStatus(), 1);
        EXPECT_EQ(client.getHandshakeStatus(), 1);
        EXPECT_EQ(server.getVersion(), c.version);
        if (c.version < TLS_VERSION_33) {
            EXPECT_EQ(findTlsCipherSuite(c.version, static_cast<std::uint16_t>(server.getSession().cipherSuiteId))->hash, 1);
        }
        EXPECT_EQ(server.getSession().peerCertificates.GetCount() > 0, c.mode == 1);

        const std::string line = "dzień dobry";
        ByteVector records, received, out;
        ASSERT_EQ(client.protect(reinterpret_cast<const std::uint8_t *>(line.data()), line.size(), records), TLS_OK);
        int length = static_cast<int>(records.size());
        EXPECT_EQ(server.unprotect(records.data(), length, out, received), TLS_OK);
        EXPECT_EQ(std::string(received.begin(), received.end()), line);
        records.clear();
        received.clear();
        ASSERT_EQ(server.protect(reinterpret_cast<const std::uint8_t *>(line.data()), line.size(), records), TLS_OK);
        length = static_cast<int>(records.size());
        // Tested with failed() and not for TLS_OK, so that a report of new resumption parameters
        // beside the data still passes.
        EXPECT_FALSE(failed(client.unprotect(records.data(), length, out, received)));
        EXPECT_EQ(std::string(received.begin(), received.end()), line);
    }
}

// Key services whose RSA decryption fails or yields a wrong pre-master secret.
class TamperingKeys : public tls_test::UserKeyServices {
public:
    // PADDING and DEVICE report an error whatever the key did. VERSION and SHORT keep the success
    // code and spoil the plaintext, so only the server's own checks of the secret can notice.
    enum Fault { NONE, PADDING, DEVICE, VERSION, SHORT };
    TamperingKeys(const ot::OpensslCert &cert, const std::filesystem::path &caPem, Fault fault)
        : UserKeyServices(cert.keyPem, cert.der, caPem), fault(fault) {}

    int decryptRaw(const std::uint8_t *in, std::size_t length, std::uint8_t *out, std::size_t &outLength) override {
        const int result = UserKeyServices::decryptRaw(in, length, out, outLength);
        if (fault == PADDING) return KEY_DECRYPTION_FAILED;
        // A token answers a bad padding with its own error.
        if (fault == DEVICE) return KEY_DEVICE_COMMUNICATION;
        // An RSA pre-master secret is the two version bytes the client offered and 46 random ones.
        // Flipping the low bit of the second byte turns 03 03 into 03 02, or 03 01 into 03 00, and
        // leaves the length at 48.
        if (fault == VERSION && result == KEY_OK) out[1] ^= 1;
        // One byte less than the 48 required; the bytes themselves stay right, so only the length
        // gives it away.
        if (fault == SHORT && result == KEY_OK) outLength = 47;
        return result;
    }

    Fault fault;
};

// RSA key transport: a pre-master secret that fails to decrypt (a device's
// refusal too), is short or carries another version than the client offered
// goes on with random bytes under every version, TLS 1.0 included: no alert
// of its own, the handshake fails only at the client's Finished, whose
// record no longer decrypts (bad_record_mac, or under TLS 1.0
// decryption_failed when the padding comes out wrong). A client offering
// TLS 1.2 to a server that allows only TLS 1.1 completes.
TEST_F(ServerConnection, RsaKeyTransportFailsOnlyAtTheFinished) {
    struct Case {
        const char *what;
        TamperingKeys::Fault fault;
        std::map<int, int> serverOptions;
        std::map<int, int> clientOptions;
        std::uint32_t suite;
        int alert;  // -1: the handshake completes
    } cases[] = {
        {"TLS 1.0, wrong version", TamperingKeys::VERSION, versions({TLS_OPTION_USE_VERSION_10}),
         versions({TLS_OPTION_USE_VERSION_10}), 0x0035, 21},
        {"TLS 1.0, bad padding", TamperingKeys::PADDING, versions({TLS_OPTION_USE_VERSION_10}),
         versions({TLS_OPTION_USE_VERSION_10}), 0x0035, 21},
        {"TLS 1.2, wrong version", TamperingKeys::VERSION, versions({TLS_OPTION_USE_VERSION_12}),
         versions({TLS_OPTION_USE_VERSION_12}), 0x003D, 20},
        {"TLS 1.2, bad padding", TamperingKeys::PADDING, versions({TLS_OPTION_USE_VERSION_12}),
         versions({TLS_OPTION_USE_VERSION_12}), 0x003D, 20},
        {"TLS 1.2, token refuses the block", TamperingKeys::DEVICE, versions({TLS_OPTION_USE_VERSION_12}),
         versions({TLS_OPTION_USE_VERSION_12}), 0x003D, 20},
        {"TLS 1.2, 47 bytes", TamperingKeys::SHORT, versions({TLS_OPTION_USE_VERSION_12}),
         versions({TLS_OPTION_USE_VERSION_12}), 0x003D, 20},
        {"TLS 1.2, untouched", TamperingKeys::NONE, versions({TLS_OPTION_USE_VERSION_12}),
         versions({TLS_OPTION_USE_VERSION_12}), 0x003D, -1},
        {"client offers 1.3 to 1.1, server allows 1.1 only", TamperingKeys::NONE, versions({TLS_OPTION_USE_VERSION_11}),
         tls_test::allVersions(), 0x0035, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TamperingKeys serverKeys(*rsaServer, ca->certPem, c.fault);
        TLSSessionCache cache;
        // 0x1301 stands beside the RSA suite so that a client offering TLS 1.3 has a suite for it.
        // The servers here allow at most TLS 1.2, which leaves them c.suite.
        TLSServerConnection server(&serverKeys, {c.suite, 0x1301}, c.serverOptions, cache);
        ASSERT_EQ(server.init(), TLS_OK);
        tls_test::OpensslKeyServices clientKeys("", ca->certPem);
        TLSClientConnection client(&clientKeys, {c.suite, 0x1301}, c.clientOptions);
        ASSERT_EQ(client.init(), TLS_OK);
        client.setServerName("orvalis.test");
        // Fed byte by byte, because the place of the failure matters here: fed whole, a flight
        // would report failedAt 0 wherever the server stopped.
        const Exchange exchange = handshake(client, server, true);
        if (c.alert < 0) {
            EXPECT_EQ(exchange.serverResult, TLS_OK) << exchange.serverAlert << ": " << server.getIntErrorDesc();
            EXPECT_EQ(exchange.clientResult, TLS_OK) << exchange.clientAlert << ": " << client.getIntErrorDesc();
            EXPECT_EQ(server.getHandshakeStatus(), 1);
            continue;
        }
        EXPECT_EQ(exchange.serverResult, TLS_ALERT_RECORDED);
        // Under wrong keys the Finished decrypts to noise. In the TLS 1.0 rows its padding is
        // mostly wrong (21), but about once in 256 runs noise ends in valid padding and the MAC
        // fails instead (20), so both are taken. The TLS 1.2 rows accept only 20.
        EXPECT_TRUE(exchange.serverAlert == c.alert || (c.alert == 21 && exchange.serverAlert == 20))
            << exchange.serverAlert << ": " << server.getIntErrorDesc();
        // The last byte of the client's flight (its Finished) is where the server fails.
        EXPECT_EQ(exchange.failedAt + 1, exchange.flightSize);
        // The server took the ClientKeyExchange and the ChangeCipherSpec without complaint. An
        // alert at an earlier step would let a client learn whether its padding or version was the
        // problem.
        EXPECT_EQ(server.getCurrentStep(), HS_WAIT_FINISHED);
    }
}

// A ClientHello on its own: what the server answers, or the alert it ends with.
TEST_F(ServerConnection, AnswersClientHellos) {
    auto keys = keysOf(*rsaServer);
    // One real share serves all rows that need one. The lambdas below capture it by reference, so
    // it is declared before the table.
    const TLS13KeyShare share = p256Share(*keys);
    struct Case {
        const char *what;
        std::map<int, int> options;
        std::vector<std::uint16_t> suites;
        std::function<void(ClientHelloMsg &)> edit;
        // TLS alert descriptions: 40 is handshake_failure, 47 illegal_parameter, 70
        // protocol_version and 109 missing_extension. Rows with an alert leave the fields below at
        // 0, as these are then not looked at.
        int alert;  // -1: a ServerHello as below
        std::uint16_t version = 0;
        std::uint16_t suite = 0;
        std::uint16_t curve = 0;  // of the ServerKeyExchange, 0 unchecked
    } cases[] = {
        {"legacy 0x0303 alone, server TLS 1.1 only", versions({TLS_OPTION_USE_VERSION_11}), {0xC02F}, nullptr, 70},
        {"supported_versions 1.1 before 1.2", tls_test::allVersions(), {0xC013},
         [](ClientHelloMsg &h) { h.extensions.setSupportedVersions({TLS_VERSION_32, TLS_VERSION_33}); }, -1,
         TLS_VERSION_32, 0xC013},
        {"0x002F before 0xC030: the server's table decides", tls_test::allVersions(), {0x002F, 0xC030}, nullptr, -1,
         TLS_VERSION_33, 0xC030},
        {"compression {1} only", tls_test::allVersions(), {0xC02F},
         [](ClientHelloMsg &h) { h.legacyCompressionMethods = {1}; }, 40},
        {"SCSV with an empty renegotiation_info", tls_test::allVersions(), {0xC02F, 0x00FF},
         [](ClientHelloMsg &h) { h.extensions.setRenegotiationInfo({}); }, 40},
        {"renegotiation_info with verify data on a first handshake", tls_test::allVersions(), {0xC02F},
         [](ClientHelloMsg &h) { h.extensions.setRenegotiationInfo(ByteVector(12, 1)); }, 40},
        {"ECDHE with groups {24, 25}", tls_test::allVersions(), {0xC02F},
         [](ClientHelloMsg &h) { h.extensions.setSupportedGroups({24, 25}); }, -1, TLS_VERSION_33, 0xC02F, 24},
        {"ECDHE without supported_groups", tls_test::allVersions(), {0xC02F}, nullptr, -1, TLS_VERSION_33, 0xC02F,
         25},
        {"ECDHE with X25519 only", tls_test::allVersions(), {0xC02F},
         [](ClientHelloMsg &h) { h.extensions.setSupportedGroups({29}); }, 40},
        {"TLS 1.3 groups {23, 23}", tls_test::allVersions(), {0x1301},
         [&](ClientHelloMsg &h) { tls13Extensions(h, {23, 23}, {share}); }, 47},
        {"TLS 1.3 share for 24, groups {23}", tls_test::allVersions(), {0x1301},
         [](ClientHelloMsg &h) { tls13Extensions(h, {23}, {fakeShare(24)}); }, 47},
        {"TLS 1.3 two shares for 23", tls_test::allVersions(), {0x1301},
         [&](ClientHelloMsg &h) { tls13Extensions(h, {23}, {share, share}); }, 47},
        {"TLS 1.3 without supported_groups", tls_test::allVersions(), {0x1301},
         [&](ClientHelloMsg &h) { tls13Extensions(h, {}, {share}); }, 109},
        {"TLS 1.3 without signature_algorithms", tls_test::allVersions(), {0x1301},
         [&](ClientHelloMsg &h) {
             // Set one by one instead of through tls13Extensions(), which would add the
             // signature_algorithms that this row has to lack.
             h.extensions.setSupportedVersions({TLS_VERSION_34});
             h.extensions.setSupportedGroups({23});
             h.extensions.setKeyShares({share});
         },
         109},
        {"TLS 1.3 RSA PKCS#1 signatures only", tls_test::allVersions(), {0x1301},
         [&](ClientHelloMsg &h) {
             tls13Extensions(h, {23}, {share});
             // Replaces the list tls13Extensions() has just set. TLS 1.3 does not allow PKCS#1
             // v1.5 signatures in CertificateVerify, so the server's RSA key has no usable
             // algorithm left.
             h.extensions.setSignatureAlgorithms({{4, 1}, {5, 1}});
         },
         40},
        {"TLS 1.3 pre_shared_key with psk_ke only", tls_test::allVersions(), {0x1301},
         [&](ClientHelloMsg &h) {
             tls13Extensions(h, {23}, {share});
             h.extensions.put(TLS_EXT_PSK_KEY_EXCHANGE_MODES, {1, 0});
             // One identity and one binder. The identity list takes 11 bytes: a 2-byte length, the
             // 5 letters of the ticket and a 4-byte age of 0. The binder list takes 33: a length
             // byte of 32 and the 32 bytes added next, which makes 48 bytes with both list
             // lengths.
             ByteVector psk{0, 11, 0, 5, 't', 'i', 'c', 'k', 't', 0, 0, 0, 0, 0, 33, 32};
             psk.insert(psk.end(), 32, 0xAB);
             h.extensions.put(TLS_EXT_PRE_SHARED_KEY, psk);
         },
         109},
        {"TLS 1.3 ticket the cache does not know: full handshake", tls_test::allVersions(), {0x1301},
         [&](ClientHelloMsg &h) {
             tls13Extensions(h, {23}, {share});
             h.extensions.setPskKeyExchangeModes();
             // The binder is made up and cannot verify, so this row passes only if the server
             // passes over an identity it does not know instead of failing on its binder.
             ByteVector psk{0, 11, 0, 5, 't', 'i', 'c', 'k', 't', 0, 0, 0, 0, 0, 33, 32};
             psk.insert(psk.end(), 32, 0xAB);
             h.extensions.put(TLS_EXT_PRE_SHARED_KEY, psk);
         },
         -1, TLS_VERSION_34, 0x1301},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TLSSessionCache cache;
        TLSServerConnection server(keys.get(), tls_test::allSuites(), c.options, cache);
        ASSERT_EQ(server.init(), TLS_OK);
        const ByteVector record = clientHelloRecord(c.suites, c.edit);
        ByteVector out, data;
        int length = static_cast<int>(record.size());
        const int result = server.unprotect(record.data(), length, out, data);
        if (c.alert >= 0) {
            EXPECT_EQ(result, TLS_ALERT_RECORDED);
            int level = 0, description = 0;
            server.getAlert(level, description);
            EXPECT_EQ(description, c.alert) << server.getIntErrorDesc();
            continue;
        }
        ASSERT_EQ(result, TLS_OK) << server.getIntErrorDesc();
        const auto hello = serverHelloOf(out);
        ASSERT_TRUE(hello);
        EXPECT_EQ(hello->selectedVersion, c.version);
        EXPECT_EQ(hello->cipherSuite, c.suite);
        std::uint16_t index = 0;
        EXPECT_FALSE(hello->extensions.getSelectedIdentity(index) && c.version == TLS_VERSION_34);
        if (c.version != TLS_VERSION_34) {
            // Starts out non-empty, so that info.empty() below proves that the getter wrote an
            // empty value and did not just leave the vector alone.
            ByteVector info{1};
            EXPECT_TRUE(hello->extensions.getRenegotiationInfo(info));
            EXPECT_TRUE(info.empty());
            EXPECT_EQ(hello->getSessionId().size(), 32u);
        }
        if (c.curve != 0) {
            // Up to TLS 1.2 this flight is plaintext: ServerHello, Certificate, then
            // ServerKeyExchange (type 12). The last starts with curve type 3, named_curve, and a
            // two-byte group, so 03 00 18 names group 24.
            const auto messages = plaintextMessages(out);
            ASSERT_GE(messages.size(), 3u);
            ASSERT_EQ(messages[2].first, 12);
            const ByteVector &body = messages[2].second;
            ASSERT_GE(body.size(), 3u);
            EXPECT_EQ(body[0], 3);
            EXPECT_EQ(std::uint16_t(body[1] << 8 | body[2]), c.curve);
        }
    }
}

// No usable key share: a HelloRetryRequest naming the preferred group and
// one ChangeCipherSpec; a second ClientHello still without one ends with 40.
TEST_F(ServerConnection, RetriesTheHelloOnce) {
    auto keys = keysOf(*rsaServer);
    TLSSessionCache cache;
    TLSServerConnection server(keys.get(), tls_test::allSuites(), tls_test::allVersions(), cache);
    ASSERT_EQ(server.init(), TLS_OK);
    // The hello names groups 29 and 24 but brings a share only for 29, X25519, which this server
    // does not take. Group 24 is the common one, so the server has to ask for a share of it
    // instead of refusing.
    const ByteVector record =
        clientHelloRecord({0x1301}, [](ClientHelloMsg &h) { tls13Extensions(h, {29, 24}, {fakeShare(29)}); });
    ByteVector out, data;
    int length = static_cast<int>(record.size());
    ASSERT_EQ(server.unprotect(record.data(), length, out, data), TLS_OK) << server.getIntErrorDesc();
    const auto retry = serverHelloOf(out);
    ASSERT_TRUE(retry);
    EXPECT_TRUE(retry->isHelloRetryRequest());
    TLS13KeyShare named;
    // In a HelloRetryRequest key_share holds just the two bytes of the group and no key, so the
    // flag is set before the extension is read.
    named.bareGroup = true;
    ASSERT_TRUE(retry->extensions.getServerKeyShare(named));
    EXPECT_EQ(named.group, 24);
    // Header plus length field give the size of the first record: for 00 58 it is 5 + 88 = 93. The
    // ChangeCipherSpec must then be the last 6 bytes, a 5-byte header and its single byte, with
    // nothing encrypted after it.
    const std::size_t helloRecord = 5 + (std::size_t{out[3]} << 8 | out[4]);
    ASSERT_EQ(out.size(), helloRecord + 6);
    EXPECT_EQ(out[helloRecord], TLS_CT_CHANGE_CIPHER_SPEC);
    // The server waits for a hello again but has to remember that it has asked once: the same
    // record sent below must be refused, not answered with a second retry.
    EXPECT_EQ(server.getCurrentStep(), HS_WAIT_HELLO);

    out.clear();
    length = static_cast<int>(record.size());
    EXPECT_EQ(server.unprotect(record.data(), length, out, data), TLS_ALERT_RECORDED);
    int level = 0, description = 0;
    server.getAlert(level, description);
    EXPECT_EQ(description, 40);
}

// The client's second TLS 1.2 flight out of order under client
// authentication: a ClientKeyExchange without the Certificate that mode 1
// requires ends with handshake_failure, a ChangeCipherSpec before the
// CertificateVerify of a non-empty Certificate with unexpected_message.
TEST_F(ServerConnection, RefusesAClientFlightOutOfOrder) {
    struct Case {
        const char *what;
        bool clientCertificate;
        std::size_t dropped;  // record of the flight: Certificate, ClientKeyExchange, [CertificateVerify,] CCS, Finished
        int alert;
    } cases[] = {
        {"no Certificate before the ClientKeyExchange", false, 0, 40},
        {"ChangeCipherSpec before the CertificateVerify", true, 2, 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto serverKeys = keysOf(*rsaServer);
        TLSSessionCache cache;
        std::map<int, int> options = versions({TLS_OPTION_USE_VERSION_12});
        options[TLS_OPTION_CLIENT_AUTHENTICATION] = 1;
        TLSServerConnection server(serverKeys.get(), tls_test::allSuites(), options, cache);
        ASSERT_EQ(server.init(), TLS_OK);
        // UserKeyServices converts to its base class here, so one variable holds either kind: keys
        // with the client certificate, or a client that has only the CA to verify the server with.
        std::unique_ptr<tls_test::OpensslKeyServices> clientKeys =
            c.clientCertificate ? keysOf(*rsaClient) : std::make_unique<tls_test::OpensslKeyServices>("", ca->certPem);
        // Lets the client without a certificate answer the request with an empty Certificate
        // message, the one the first row then takes out.
        options[TLS_OPTION_ALLOW_EMPTY_USER_CERT] = 1;
        TLSClientConnection client(clientKeys.get(), tls_test::allSuites(), options);
        ASSERT_EQ(client.init(), TLS_OK);
        client.setServerName("orvalis.test");
        const Exchange exchange = handshake(client, server, false, [&](int index, ByteVector &flight) {
            // Flight 1 is the client's answer to the ServerHello flight. Its records before the
            // ChangeCipherSpec are plaintext, so one can be removed without upsetting the
            // decryption of the Finished.
            if (index == 1) dropRecord(flight, c.dropped);
        });
        EXPECT_EQ(exchange.serverResult, TLS_ALERT_RECORDED);
        EXPECT_EQ(exchange.serverAlert, c.alert) << server.getIntErrorDesc();
    }
}

// A ClientKeyExchange point off the curve is refused (the shared secret is
// not computed: internal_error) before any key is derived from it.
TEST_F(ServerConnection, RefusesAClientPointOffTheCurve) {
    auto serverKeys = keysOf(*rsaServer);
    TLSSessionCache cache;
    TLSServerConnection server(serverKeys.get(), {0xC02F}, versions({TLS_OPTION_USE_VERSION_12}), cache);
    ASSERT_EQ(server.init(), TLS_OK);
    tls_test::OpensslKeyServices clientKeys("", ca->certPem);
    TLSClientConnection client(&clientKeys, {0xC02F}, versions({TLS_OPTION_USE_VERSION_12}));
    ASSERT_EQ(client.init(), TLS_OK);
    client.setServerName("orvalis.test");
    const Exchange exchange = handshake(client, server, false, [](int index, ByteVector &flight) {
        // Record 0 of the second flight: header, message header, point length, 0x04, x, y.
        if (index == 1) flight[5 + 4 + 1 + 1 + 32 + 31] ^= 1;
    });
    EXPECT_EQ(exchange.serverResult, TLS_ALERT_RECORDED);
    EXPECT_EQ(exchange.serverAlert, 80);
    EXPECT_EQ(server.getCurrentStep(), HS_WAIT_FLIGHT);
}

// A pre_shared_key whose first identity the cache does not know resumes with
// the second one, and the client takes the PSK of identity 1.
TEST_F(ServerConnection, ResumesWithTheFirstValidTicket) {
    auto serverKeys = keysOf(*rsaServer);
    TLSSessionCache cache;
    // Both servers below use this cache, since it is where the second one finds the ticket issued
    // by the first.
    cache.ticketLifetime = 180;
    std::map<int, int> serverOptions = tls_test::allVersions();
    serverOptions[TLS_OPTION_SESSION_TICKETS] = 1;
    tls_test::OpensslKeyServices clientKeys("", ca->certPem);
    ByteVector parameters;
    {
        TLSServerConnection server(serverKeys.get(), tls_test::allSuites(), serverOptions, cache);
        ASSERT_EQ(server.init(), TLS_OK);
        TLSClientConnection client(&clientKeys, tls_test::allSuites(), tls_test::allVersions());
        ASSERT_EQ(client.init(), TLS_OK);
        client.setServerName("orvalis.test");
        const Exchange exchange = handshake(client, server);
        ASSERT_EQ(exchange.serverResult, TLS_OK) << server.getIntErrorDesc();
        ASSERT_EQ(client.getHandshakeStatus(), 1);
        ASSERT_EQ(client.getResumeParams(parameters), TLS_OK);
    }
    TLSServerConnection server(serverKeys.get(), tls_test::allSuites(), serverOptions, cache);
    ASSERT_EQ(server.init(), TLS_OK);
    TLSClientConnection client(&clientKeys, tls_test::allSuites(), tls_test::allVersions());
    // For this client setResumeParams() takes the place of init(). It has to come before the
    // handshake, whose first call writes the hello that offers the tickets.
    ASSERT_EQ(client.setResumeParams(parameters.data(), parameters.size()), TLS_OK);
    client.setServerName("orvalis.test");
    // A copy of the real record with only the ticket bytes replaced, so the client offers it like
    // any other. At the front it becomes identity 0 and the real one identity 1.
    TLSTicketRecord unknown = client.getSession().tickets.front();
    unknown.ticket.assign(96, 0x77);
    client.getSession().tickets.push_front(unknown);
    const Exchange exchange = handshake(client, server);
    EXPECT_EQ(exchange.serverResult, TLS_OK) << server.getIntErrorDesc();
    EXPECT_EQ(exchange.clientResult, TLS_OK) << client.getIntErrorDesc();
    EXPECT_EQ(server.getHandshakeStatus(), 2);
    EXPECT_EQ(client.getHandshakeStatus(), 2);
    // The unknown ticket is left; the used one is gone, the new one arrived.
    ASSERT_EQ(client.getSession().tickets.size(), 2u);
    EXPECT_EQ(client.getSession().tickets.front().ticket, unknown.ticket);
}
