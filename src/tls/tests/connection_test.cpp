/*
 * Drives a TLS connection object with raw record bytes and checks its return codes, alerts, output
 * and key changes. ProbeConnection logs the handshake types it receives and lets a test install
 * key states directly, so a test can start in mid-handshake or after one without running it. Free
 * helpers build records and messages, and feed passes them to unprotect and gathers the results.
 * Where two peers take part, the output of one is fed to the other in order: both sides count
 * protected records, so a record left out would make the following ones fail to decrypt.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "src/tls/tls_certificatemessages.h"
#include "src/tls/tls_connection.h"
#include "src/tls/tls_keyservices.h"
#include "src/tls/tls_ticketmessages.h"
#include "src/tls/tests/tls_test_pki.h"

using namespace TLSAPI;

namespace {

// A connection whose handshake only records what it is given and hands the
// shared steps (Finished, KeyUpdate, Certificate) to the base.
class ProbeConnection : public TLSConnection {
public:
    // Offers one TLS 1.3 suite (0x1301) and one TLS 1.2 suite (0xC02F), the two that the tests
    // install keys for. init() runs here so that a new probe can take input at once.
    ProbeConnection(TLSKeyServices *keys, bool client) : TLSConnection(keys, client, {0x1301, 0xC02F}, {}) {
        init();
    }

    int selectCipherSuites() override { return 0; }
    // A null message is accepted and not logged. The type is logged before the dispatch, so
    // `received` also shows messages whose processing then fails. The casts rely on the type
    // number matching the concrete class: 11 Certificate, 20 Finished, 24 KeyUpdate. Other types
    // are just logged, which lets a test send a ServerHelloDone or a ticket at an arbitrary point.
    int processMessage(HandshakeMsg *message, ByteVector &out) override {
        if (!message) return TLS_OK;
        received.push_back(message->getHandshakeType());
        switch (message->getHandshakeType()) {
        case 11: return getPeerCertificates(static_cast<CertificateMsg &>(*message));
        case 20: return processFinished(static_cast<FinishedMsg &>(*message));
        case 24: return processKeyUpdate(static_cast<KeyUpdateMsg &>(*message), out);
        default: return TLS_OK;
        }
    }

    // Current states of `code` under `version` with the keys of `keys`
    // (this side writes with `write`, reads with `read`).
    void useStates(std::uint16_t version, std::uint16_t code, const TLSKeyRecord &write, const TLSKeyRecord &read) {
        // The session's version and suite are set together with the states, so that both describe
        // the same protection. Two separate state objects are made because each direction has its
        // own keys and is renewed on its own.
        getSession().version = version;
        getSession().cipherSuiteId = code;
        currentWrite = TLSCipherSuiteBase::create(context, code, isClient ? 1 : 2, version);
        currentRead = TLSCipherSuiteBase::create(context, code, isClient ? 1 : 2, version);
        // Keys are put in directly, without a key exchange. The two ends must therefore be given
        // mirrored records: what the client has as `write` the server needs as `read`, as in
        // (keys13(1), keys13(2)) against (keys13(2), keys13(1)).
        currentWrite->activeKeys = write;
        currentRead->activeKeys = read;
    }
    // Pending TLS 1.2 states instead of current ones.
    void usePendingStates(std::uint16_t code, const TLSKeyRecord &write, const TLSKeyRecord &read) {
        // The states are built as current ones and then moved to the pending places, so records
        // stay in the clear until a ChangeCipherSpec brings the pending states into use. The
        // session keeps version and suite.
        useStates(TLS_VERSION_33, code, write, read);
        pendingWrite = std::move(currentWrite);
        pendingRead = std::move(currentRead);
    }
    // What the sender of a KeyUpdate does after sending it.
    void renewOwnWriteKeys() {
        // To be called after the KeyUpdate has been written, since that message must still go out
        // under the old key. TLS 1.3 restarts the record sequence at 0 with each new key, and the
        // sequence enters the nonce; a number carried over would make the peer's decryption fail.
        securityParams.updateTrafficKey(*currentWrite);
        writeSequence = 0;
    }
    int send(const TLSMsg &message, ByteVector &out) { return createRecord(message, out); }
    int finish(ByteVector &out) { return sendFinished(out); }
    // The client certificate path set-up, the path and the key kind it recorded.
    int setUpUserPath() { return setUserCrtPath(); }
    std::size_t userPathLength() const { return signingPath.size(); }
    int userKeyKind() const { return signingKeyKind; }
    const ByteVector &ownFinished() const { return ownVerifyData; }
    const ByteVector &peerFinished() const { return peerVerifyData; }

    std::vector<int> received;
};

// Builds the five-byte header and the fragment without any check, so malformed records can be made
// too. The length field has 16 bits, so a fragment must stay below 65,536 bytes; the largest one
// used here has 18,432. Example: an alert {2, 70} with version 0x0301 becomes 21 3 1 0 2 2 70.
ByteVector record(std::uint8_t type, std::uint16_t version, const ByteVector &fragment) {
    ByteVector out{type};
    appendUint16(out, version);
    appendUint16(out, static_cast<std::uint16_t>(fragment.size()));
    appendVector(out, fragment);
    return out;
}

ByteVector handshake(const HandshakeMsg &message) {
    ByteVector out;
    message.write(out);
    return out;
}

// `length` goes in as the number of bytes offered and, after TLS_NEED_MORE_DATA, holds the number
// still missing. `out` is what has to be sent to the peer, `data` the decrypted application data.
struct Feed {
    int result;
    int length;
    ByteVector out;
    ByteVector data;
};

Feed feed(TLSConnection &connection, const ByteVector &bytes) {
    Feed f{0, static_cast<int>(bytes.size()), {}, {}};
    f.result = connection.unprotect(bytes.data(), f.length, f.out, f.data);
    return f;
}

// For alerts the connection raises itself, which are expected to be fatal (level 2). Gives -1 when
// no alert is recorded. A test that expects a warning has to call getAlert directly, or the level
// check here would fail.
int alertOf(const TLSConnection &connection) {
    int level = 0, description = 0;
    if (connection.getAlert(level, description) != 0) return -1;
    EXPECT_EQ(level, 2);
    return description;
}

// Sizes fit suite 0x1301: a 16-byte AES-128 key and a 12-byte nonce base. The fields take
// consecutive byte values, so keys13(1) has key bytes 1, iv bytes 2 and macKey bytes 3, and a
// mix-up of the fields or of the two directions shows up as a decryption failure.
TLSKeyRecord keys13(std::uint8_t seed) {
    TLSKeyRecord keys;
    keys.key.assign(16, seed);
    keys.iv.assign(12, static_cast<std::uint8_t>(seed + 1));
    keys.macKey.assign(32, static_cast<std::uint8_t>(seed + 2));
    return keys;
}

// TLS 1.2 GCM keeps only four nonce bytes fixed; the other eight travel in each record. Hence
// `fixedIv` with 4 bytes here against the 12-byte `iv` of keys13.
TLSKeyRecord keys12(std::uint8_t seed) {
    TLSKeyRecord keys;
    keys.key.assign(16, seed);
    keys.fixedIv.assign(4, static_cast<std::uint8_t>(seed + 1));
    return keys;
}

// The Alert record `unprotect` hands back for the caller to send.
bool isPlainAlertRecord(const ByteVector &out, std::uint8_t description) {
    // The expected alert has level 2 and record version 0x0301, also where the refused record
    // carried another version. It is unencrypted, so this check suits connections without write
    // keys.
    return out == record(TLS_CT_ALERT, TLS_VERSION_31, {2, description});
}

// Key services with one signing certificate whose path search gives a
// fixed result, in the application's or the PKCS#11 module's build.
class PathSearchKeys : public TLSSoftwareKeyServices {
public:
    PathSearchKeys(const orvalis::test::Bytes &der, int search, bool module) : search_(search), module_(module) {
        EXPECT_GT(certificate_.readFrom(der.data(), static_cast<int>(der.size()), 0), 0);
    }
    // The pointer leads into this object, so the key services must outlive the connection that
    // uses them.
    SignedCertificate *userSigningCertificate() override { return &certificate_; }
    int buildPathForCertificate(const SignedCertificate &of, std::vector<SignedCertificate> &path) override {
        // Two copies of one certificate are enough, because the tests look at the length of the
        // path and not at its links. For the other results the path is left as it came.
        if (search_ == PATH_BUILT) path.assign(2, of);
        return search_;
    }
    bool runsModuleBuild() const override { return module_; }

private:
    SignedCertificate certificate_;
    const int search_;
    const bool module_;
};

}  // namespace

TEST(TlsConnection, EmptyInputGivesTheClientHelloOnlyOnAClient) {
    TLSSoftwareKeyServices keys;
    ProbeConnection server(&keys, false);
    // A server has nothing to say before the client speaks, so empty input just asks for more.
    EXPECT_EQ(feed(server, {}).result, TLS_NEED_MORE_DATA);
    // Calls unprotect directly because feed takes pointer and length from the same vector and so
    // can't claim five bytes behind a null pointer.
    int length = 5;
    ByteVector out, data;
    EXPECT_EQ(server.unprotect(nullptr, length, out, data), TLS_BAD_STATE);
}

TEST(TlsConnection, PartialRecordsWaitForTheirMissingBytes) {
    TLSSoftwareKeyServices keys;
    ProbeConnection connection(&keys, false);
    // A ServerHelloDone is a bare four-byte message header, so the whole record has 5 + 4 = 9
    // bytes. It is cut after bytes 3 and 5: first 2 bytes of the record header are missing, then
    // the 4 bytes of the fragment, which the connection can count once it has read the length
    // field.
    const ByteVector whole = record(TLS_CT_HANDSHAKE, TLS_VERSION_31, handshake(ServerHelloDoneMsg()));

    Feed f = feed(connection, ByteVector(whole.begin(), whole.begin() + 3));
    EXPECT_EQ(f.result, TLS_NEED_MORE_DATA);
    EXPECT_EQ(f.length, 2);
    f = feed(connection, ByteVector(whole.begin() + 3, whole.begin() + 5));
    EXPECT_EQ(f.result, TLS_NEED_MORE_DATA);
    EXPECT_EQ(f.length, 4);
    f = feed(connection, ByteVector(whole.begin() + 5, whole.end()));
    EXPECT_EQ(f.result, TLS_OK);
    EXPECT_EQ(connection.received, std::vector<int>{14});

    // A declared length of 100 with only the header: 100 missing.
    ProbeConnection other(&keys, false);
    ByteVector header{TLS_CT_HANDSHAKE, 3, 1, 0, 100};
    f = feed(other, header);
    EXPECT_EQ(f.result, TLS_NEED_MORE_DATA);
    EXPECT_EQ(f.length, 100);

    // Two messages fed one octet at a time, the second split over two records.
    ProbeConnection octets(&keys, false);
    // The second message is cut inside its own four-byte header, so the handshake length isn't
    // known when the first of its two records ends. The stream has 9 + 7 + 7 = 23 bytes, and
    // single-byte feeding puts a call boundary at every position. The loop keeps the result of the
    // last call only.
    ByteVector two = whole;
    const ByteVector done = handshake(ServerHelloDoneMsg());
    appendVector(two, record(TLS_CT_HANDSHAKE, TLS_VERSION_31, ByteVector(done.begin(), done.begin() + 2)));
    appendVector(two, record(TLS_CT_HANDSHAKE, TLS_VERSION_31, ByteVector(done.begin() + 2, done.end())));
    int last = -1;
    for (std::uint8_t byte : two) last = feed(octets, {byte}).result;
    EXPECT_EQ(last, TLS_OK);
    EXPECT_EQ(octets.received, (std::vector<int>{14, 14}));
}

TEST(TlsConnection, BadRecordsEndWithTheirAlert) {
    // `alert` is the description expected both in getAlert and in the output, with -1 for a
    // failure that raises no alert. The values are those of the TLS standard: 10
    // unexpected_message, 22 record_overflow, 50 decode_error, 70 protocol_version, 80
    // internal_error. The two size cases test different limits: a declared 0x4801 (18,433) is
    // refused from the header alone, while 0x4800 (18,432) arrives complete and is still too long
    // for plaintext.
    struct Case {
        const char *what;
        ByteVector bytes;
        int result;
        int alert;
    } cases[] = {
        {"SSL 3.0 record", record(TLS_CT_HANDSHAKE, 0x0300, {14, 0, 0, 0}), TLS_ALERT_RECORDED, 70},
        {"TLS 1.3 record version", record(TLS_CT_HANDSHAKE, 0x0304, {14, 0, 0, 0}), TLS_ALERT_RECORDED, 70},
        {"declared 18,433 bytes", {TLS_CT_HANDSHAKE, 3, 3, 0x48, 0x01}, TLS_ALERT_RECORDED, 22},
        {"18,432 plaintext bytes", record(TLS_CT_HANDSHAKE, TLS_VERSION_33, ByteVector(0x4800, 0)),
         TLS_ALERT_RECORDED, 22},
        {"unknown content type alone", record(24, TLS_VERSION_33, {1, 2, 3}), TLS_ALERT_RECORDED, 80},
        {"application data before the handshake", record(TLS_CT_APPLICATION_DATA, TLS_VERSION_33, {1}),
         TLS_ALERT_RECORDED, 10},
        {"ChangeCipherSpec out of step", record(TLS_CT_CHANGE_CIPHER_SPEC, TLS_VERSION_33, {1}), TLS_ALERT_RECORDED,
         10},
        {"handshake body too short for its type", record(TLS_CT_HANDSHAKE, TLS_VERSION_33, {20, 0, 0, 1, 0}),
         TLS_ALERT_RECORDED, 50},
        {"empty handshake record", record(TLS_CT_HANDSHAKE, TLS_VERSION_33, {}), TLS_INTERNAL_ERROR, -1},
    };
    TLSSoftwareKeyServices keys;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new connection per case, so that no alert or buffered bytes carry over. The step is
        // one that doesn't wait for a ChangeCipherSpec, which makes that record unexpected.
        ProbeConnection connection(&keys, true);
        connection.setCurrentStep(HS_WAIT_FLIGHT);
        const Feed f = feed(connection, c.bytes);
        EXPECT_EQ(f.result, c.result);
        EXPECT_EQ(alertOf(connection), c.alert);
        if (c.alert > 0) {
            EXPECT_TRUE(isPlainAlertRecord(f.out, static_cast<std::uint8_t>(c.alert)));
        } else {
            EXPECT_TRUE(f.out.empty());
        }
    }

    // An unknown record among others is skipped.
    ProbeConnection connection(&keys, false);
    // The same record type that ends with alert 80 when it comes alone does no harm when a known
    // record follows in the same input.
    ByteVector bytes = record(24, TLS_VERSION_31, {9});
    appendVector(bytes, record(TLS_CT_HANDSHAKE, TLS_VERSION_31, handshake(ServerHelloDoneMsg())));
    EXPECT_EQ(feed(connection, bytes).result, TLS_OK);
    EXPECT_EQ(connection.received, std::vector<int>{14});
}

TEST(TlsConnection, AlertsReceivedEndTheCall) {
    TLSSoftwareKeyServices keys;
    ProbeConnection connection(&keys, true);
    int level = 0, description = 0;
    EXPECT_EQ(connection.getAlert(level, description), TLS_BAD_STATE);
    // A close_notify: level 1, description 0. It ends the call with its own result code, and
    // nothing is sent in reply.
    const Feed f = feed(connection, record(TLS_CT_ALERT, TLS_VERSION_33, {1, 0}));
    EXPECT_EQ(f.result, TLS_ALERT_RECEIVED);
    EXPECT_TRUE(f.out.empty());
    ASSERT_EQ(connection.getAlert(level, description), TLS_OK);
    EXPECT_EQ(level, 1);
    EXPECT_EQ(description, 0);

    // One alert byte waits for the other.
    ProbeConnection split(&keys, true);
    // The alert's two bytes come in separate records, so the first byte has to be kept between
    // calls.
    EXPECT_EQ(feed(split, record(TLS_CT_ALERT, TLS_VERSION_33, {2})).result, TLS_NEED_MORE_DATA);
    EXPECT_EQ(feed(split, record(TLS_CT_ALERT, TLS_VERSION_33, {40})).result, TLS_ALERT_RECEIVED);
    ASSERT_EQ(split.getAlert(level, description), TLS_OK);
    EXPECT_EQ(description, 40);
}

TEST(TlsConnection, ProtectCutsRecordsAndOpensOnlyWhenConnected) {
    TLSSoftwareKeyServices keys;
    ProbeConnection connection(&keys, true);
    ByteVector out;
    // 40,000 bytes exceed the record limit of 16,384 twice: 16,384 + 16,384 + 7,232. No keys are
    // installed, so the fragments go out in the clear and the total is exactly the data plus three
    // headers of 5 bytes.
    const ByteVector data(40000, 0x5A);
    EXPECT_EQ(connection.protect(data.data(), data.size(), out), TLS_BAD_STATE);
    connection.setCurrentStep(HS_CONNECTED);
    EXPECT_EQ(connection.protect(data.data(), 0, out), TLS_OK);
    EXPECT_TRUE(out.empty());
    ASSERT_EQ(connection.protect(data.data(), data.size(), out), TLS_OK);
    std::vector<std::size_t> lengths;
    // Walks from header to header. The step expression runs after the body, so lengths.back() is
    // the length just read.
    for (std::size_t at = 0; at + 5 <= out.size(); at += 5 + lengths.back()) {
        EXPECT_EQ(out[at], TLS_CT_APPLICATION_DATA);
        lengths.push_back(static_cast<std::size_t>(out[at + 3] << 8 | out[at + 4]));
    }
    EXPECT_EQ(lengths, (std::vector<std::size_t>{16384, 16384, 7232}));
    EXPECT_EQ(out.size(), 40000u + 15);
}

TEST(TlsConnection, Tls13RecordsCarryTheirTypeInside) {
    TLSSoftwareKeyServices keys;
    ProbeConnection client(&keys, true), server(&keys, false);
    client.useStates(TLS_VERSION_34, 0x1301, keys13(1), keys13(2));
    server.useStates(TLS_VERSION_34, 0x1301, keys13(2), keys13(1));
    client.setCurrentStep(HS_CONNECTED);
    server.setCurrentStep(HS_CONNECTED);

    ByteVector out;
    // 20,000 bytes need two records, and the server must join them again in `data`. The outer
    // header shows type 23 and version 0x0303, as TLS 1.3 requires for protected records.
    const ByteVector data(20000, 7);
    ASSERT_EQ(client.protect(data.data(), data.size(), out), TLS_OK);
    EXPECT_EQ(ByteVector(out.begin(), out.begin() + 3), (ByteVector{23, 3, 3}));
    Feed f = feed(server, out);
    EXPECT_EQ(f.result, TLS_OK);
    EXPECT_EQ(f.data, data);

    // A handshake message inside a type-23 record reaches the handshake.
    out.clear();
    NewSessionTicketMsg ticket;
    ticket.ticket = {1, 2, 3};
    ticket.updateLength();
    ASSERT_EQ(client.send(ticket, out), TLS_OK);
    EXPECT_EQ(out[0], TLS_CT_APPLICATION_DATA);
    EXPECT_EQ(feed(server, out).result, TLS_OK);
    EXPECT_EQ(server.received, std::vector<int>{4});

    // Content of zero bytes only: no type inside.
    auto sealer = TLSCipherSuiteBase::create(&keys, 0x1301, 1, TLS_VERSION_34);
    sealer->activeKeys = keys13(1);
    // Must equal the server's read count. The client has sent two data records (0 and 1) and the
    // ticket (2), so the next record has to be sealed as number 3, or it would fail on its tag
    // before its content is looked at.
    std::uint64_t sequence = 3;
    TLSRecord plain, sealed;
    plain.init(TLS_CT_APPLICATION_DATA, TLS_VERSION_34);
    // In TLS 1.3 the real type is the last non-zero byte of the decrypted content, and zeros
    // behind it are padding. With zeros alone the search finds no type. The record is sealed by
    // hand because sending through a connection would add a valid type.
    plain.fragment = {0, 0, 0};
    ASSERT_EQ(sealer->encrypt(sequence, plain, sealed), IO_OK);
    out.clear();
    sealed.write(out);
    f = feed(server, out);
    EXPECT_EQ(f.result, TLS_ALERT_RECORDED);
    EXPECT_EQ(alertOf(server), 10);

    // Under TLS 1.3 keys, alerts and handshake messages in the clear are refused.
    for (std::uint8_t type : {TLS_CT_ALERT, TLS_CT_HANDSHAKE}) {
        SCOPED_TRACE(static_cast<int>(type));
        ProbeConnection keyed(&keys, false);
        keyed.useStates(TLS_VERSION_34, 0x1301, keys13(2), keys13(1));
        keyed.setCurrentStep(HS_CONNECTED);
        const ByteVector plain = type == TLS_CT_ALERT ? ByteVector{1, 0} : handshake(KeyUpdateMsg(1));
        EXPECT_EQ(feed(keyed, record(type, TLS_VERSION_33, plain)).result, TLS_ALERT_RECORDED);
        EXPECT_EQ(alertOf(keyed), 10);
        // The refusal comes before the handler, so a cleartext KeyUpdate can't reach the key
        // renewal.
        EXPECT_TRUE(keyed.received.empty());
    }

    // A flipped tag byte: bad_record_mac.
    ProbeConnection fresh(&keys, false);
    fresh.useStates(TLS_VERSION_34, 0x1301, keys13(2), keys13(1));
    out.clear();
    ASSERT_EQ(client.protect(data.data(), 10, out), TLS_OK);
    out.back() ^= 1;
    EXPECT_EQ(feed(fresh, out).result, TLS_ALERT_RECORDED);
    EXPECT_EQ(alertOf(fresh), 20);
}

TEST(TlsConnection, Tls13ChangeCipherSpecIsAnsweredOnceAndRefusedTwice) {
    TLSSoftwareKeyServices keys;
    ProbeConnection client(&keys, true);
    // The version alone makes the client treat ChangeCipherSpec as TLS 1.3 does: a compatibility
    // record that changes no keys. The ServerHelloDone behind it shows that reading goes on in the
    // same call.
    client.getSession().version = TLS_VERSION_34;
    client.setCurrentStep(HS_WAIT_FLIGHT);
    ByteVector bytes = record(TLS_CT_CHANGE_CIPHER_SPEC, TLS_VERSION_33, {1});
    appendVector(bytes, record(TLS_CT_HANDSHAKE, TLS_VERSION_33, handshake(ServerHelloDoneMsg())));
    const Feed f = feed(client, bytes);
    EXPECT_EQ(f.result, TLS_OK);
    EXPECT_EQ(f.out, record(TLS_CT_CHANGE_CIPHER_SPEC, TLS_VERSION_33, {1}));
    EXPECT_EQ(feed(client, record(TLS_CT_CHANGE_CIPHER_SPEC, TLS_VERSION_33, {1})).result, TLS_ALERT_RECORDED);
    EXPECT_EQ(alertOf(client), 10);
}

TEST(TlsConnection, KeyUpdateRenewsTheRequestedDirections) {
    TLSSoftwareKeyServices keys;
    ProbeConnection client(&keys, true), server(&keys, false);
    client.useStates(TLS_VERSION_34, 0x1301, keys13(1), keys13(2));
    server.useStates(TLS_VERSION_34, 0x1301, keys13(2), keys13(1));
    client.setCurrentStep(HS_CONNECTED);
    server.setCurrentStep(HS_CONNECTED);
    const ByteVector ping{'p', 'i', 'n', 'g'};

    // Value 0: only the receiver's read keys move.
    ByteVector out;
    // Sending comes first and renewal second, because the server changes its read keys after it
    // has read the message. The ping towards the server proves that its read keys have moved, the
    // ping back that its write keys have not.
    ASSERT_EQ(client.send(KeyUpdateMsg(0), out), TLS_OK);
    client.renewOwnWriteKeys();
    Feed f = feed(server, out);
    ASSERT_EQ(f.result, TLS_OK);
    EXPECT_TRUE(f.out.empty());
    out.clear();
    ASSERT_EQ(client.protect(ping.data(), ping.size(), out), TLS_OK);
    EXPECT_EQ(feed(server, out).data, ping);
    out.clear();
    ASSERT_EQ(server.protect(ping.data(), ping.size(), out), TLS_OK);
    EXPECT_EQ(feed(client, out).data, ping);

    // Value 1: the answer goes under the old write keys, then both move.
    out.clear();
    ASSERT_EQ(client.send(KeyUpdateMsg(1), out), TLS_OK);
    client.renewOwnWriteKeys();
    f = feed(server, out);
    ASSERT_EQ(f.result, TLS_OK);
    ASSERT_FALSE(f.out.empty());
    // The server's answer is a KeyUpdate of its own, still under its old write keys. The client
    // has to read it before the server's next data, since reading it is what moves the client's
    // read keys; without this step the following ping couldn't be opened.
    Feed answer = feed(client, f.out);
    EXPECT_EQ(answer.result, TLS_OK);
    EXPECT_EQ(client.received.back(), 24);
    out.clear();
    ASSERT_EQ(server.protect(ping.data(), ping.size(), out), TLS_OK);
    EXPECT_EQ(feed(client, out).data, ping);
    out.clear();
    ASSERT_EQ(client.protect(ping.data(), ping.size(), out), TLS_OK);
    EXPECT_EQ(feed(server, out).data, ping);
}

TEST(TlsConnection, Tls12FinishedAfterChangeCipherSpec) {
    TLSSoftwareKeyServices keys;
    ProbeConnection client(&keys, true), server(&keys, false);
    client.usePendingStates(0xC02F, keys12(1), keys12(2));
    server.usePendingStates(0xC02F, keys12(2), keys12(1));
    // ChangeCipherSpec is accepted in this step; in another one it would be refused with alert 10.
    server.setCurrentStep(HS_WAIT_CHANGE_CIPHER_SPEC);

    ByteVector out;
    // Writes two records: the ChangeCipherSpec in the clear, six bytes long, and the Finished
    // under the pending keys. TLS 1.2 leaves the outer type visible, so byte 6, the start of the
    // second record, reads as handshake.
    ASSERT_EQ(client.finish(out), TLS_OK);
    EXPECT_EQ(ByteVector(out.begin(), out.begin() + 6), (ByteVector{20, 3, 3, 0, 1, 1}));
    EXPECT_EQ(out[6], TLS_CT_HANDSHAKE);
    const Feed f = feed(server, out);
    EXPECT_EQ(f.result, TLS_OK);
    EXPECT_EQ(server.getCurrentStep(), HS_WAIT_FINISHED);
    EXPECT_EQ(server.received, std::vector<int>{20});
    EXPECT_EQ(client.ownFinished().size(), 12u);
    // Neither side has seen an earlier handshake message, so both compute over the same empty
    // transcript and the 12 bytes agree.
    EXPECT_EQ(server.peerFinished(), client.ownFinished());
}

TEST(TlsConnection, FinishedOffByOneByteFailsWithDecryptError) {
    TLSSoftwareKeyServices keys;
    auto reference = TLSCipherSuiteBase::create(&keys, 0xC02F, 1, TLS_VERSION_33);
    TLSSecurityParameters parameters(1);
    parameters.resetHandshakeHash(false);
    parameters.session.version = TLS_VERSION_33;
    FinishedMsg finished(12);
    finished.verifyData.resize(12);
    // The expected value is computed apart from any connection, over a freshly reset handshake
    // hash, which is also the state of a server that has received nothing.
    parameters.computeVerifyData(true, *reference, finished.verifyData.data(), 12, 3);
    finished.updateLength();
    for (bool flip : {false, true}) {
        SCOPED_TRACE(flip ? "one byte off" : "as computed");
        ProbeConnection server(&keys, false);
        // The states stay pending and no ChangeCipherSpec is sent, so the Finished can be fed in
        // the clear. The unchanged message has to pass first, which shows that the failure of the
        // second round comes from the flipped bit alone; 51 is decrypt_error.
        server.usePendingStates(0xC02F, keys12(2), keys12(1));
        FinishedMsg sent = finished;
        if (flip) sent.verifyData[5] ^= 0x10;
        const Feed f = feed(server, record(TLS_CT_HANDSHAKE, TLS_VERSION_33, handshake(sent)));
        EXPECT_EQ(f.result, flip ? TLS_ALERT_RECORDED : TLS_OK);
        if (flip) {
            EXPECT_EQ(alertOf(server), 51);
        }
    }
}

TEST(TlsConnection, EmptyPeerCertificateIsRefused) {
    TLSSoftwareKeyServices keys;
    ProbeConnection server(&keys, false);
    CertificateMsg empty(&keys);
    empty.updateLength();
    // The message is well formed but its certificate list is empty. The server answers with 46
    // (certificate_unknown), and the Polish text, which says that the received message lacks the
    // client's certificate, is compared byte for byte.
    const Feed f = feed(server, record(TLS_CT_HANDSHAKE, TLS_VERSION_31, handshake(empty)));
    EXPECT_EQ(f.result, TLS_ALERT_RECORDED);
    EXPECT_EQ(alertOf(server), 46);
    EXPECT_EQ(server.getIntErrorDesc(), "Brak certyfikatu klienta w nadesłanej wiadomości");
}

// Without a certification path the module's client presents the certificate
// alone and records its key kind as a found path does; the application's
// has none to present. Other search failures end alike in both builds.
TEST(TlsConnection, AClientCertificateWithoutAPathIsPresentedAloneByTheModule) {
    // `length` is the size of the path afterwards: 0 after a failure, 1 for the certificate alone,
    // 2 for the path PathSearchKeys makes up. A search result of 2 stands for a failure other than
    // PATH_NONE and must not fall back to the lone certificate, even in the module.
    const struct {
        int search;
        bool module;
        int result;
        const char *text;
        std::size_t length;
        bool kindRecorded;
    } cases[] = {
        {TLSKeyServices::PATH_NONE, false, TLS_NO_USER_CERTIFICATE, "No path to signing user certificate", 0, false},
        {TLSKeyServices::PATH_NONE, true, TLS_OK, "", 1, true},
        {TLSKeyServices::PATH_BUILT, false, TLS_OK, "", 2, true},
        {TLSKeyServices::PATH_BUILT, true, TLS_OK, "", 2, true},
        {2, false, TLS_INTERNAL_ERROR, "TLSConnection::setUserCrtPath. Orvalis findPath error: CE_DB", 0, false},
        {2, true, TLS_INTERNAL_ERROR, "TLSConnection::setUserCrtPath. Orvalis findPath error: CE_DB", 0, false},
    };
    // Holds references, which stay valid because the certificates belong to the shared TestPki
    // object. The RSA certificate is expected to give kind 0 and the other one kind 2; -1 means
    // that no kind was recorded.
    const struct {
        const orvalis::test::OpensslCert &cert;
        int kind;
    } keys[] = {{tls_test::TestPki::get().rsaClient, 0}, {tls_test::TestPki::get().client, 2}};
    for (const auto &key : keys) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::to_string(key.kind) + " " + std::to_string(c.search) +
                         (c.module ? " module" : " application"));
            // Declared before the client, so it is destroyed after it; the connection holds a
            // pointer to it.
            PathSearchKeys services(key.cert.der, c.search, c.module);
            ProbeConnection client(&services, true);
            EXPECT_EQ(client.setUpUserPath(), c.result);
            EXPECT_EQ(client.getIntErrorDesc(), c.text);
            EXPECT_EQ(client.userPathLength(), c.length);
            EXPECT_EQ(client.userKeyKind(), c.kindRecorded ? key.kind : -1);
        }
    }
}
