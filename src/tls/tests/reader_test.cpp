/*
 * Runs handshake bytes through readHandshakeMessage and checks three things: the status, the
 * message that comes out, and that writing the message back gives the same bytes. Input goes into
 * an InputBuffer, whole or in pieces. The reader takes one complete message per call or answers
 * IO_NEED_MORE_DATA, so callers append and call again. Message type, protocol version, key
 * exchange and hash type together decide what is accepted, and the tables vary these. The version
 * is passed by address, so each test keeps it in a variable declared before the message.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "src/tls/tls_certificatemessages.h"
#include "src/tls/tls_certificateverify.h"
#include "src/tls/tls_hellomessages.h"
#include "src/tls/tls_keyexchangemessages.h"
#include "src/tls/tls_keyservices.h"
#include "src/tls/tls_reader.h"
#include "src/tls/tests/tls_test_bytes.h"
#include "testsupport/hex.h"
#include "testsupport/random_data.h"

using namespace TLSAPI;
namespace ot = orvalis::test;
using tlstest::hex;

namespace {

// The result includes the 4-byte handshake header, so it can be compared directly with the bytes
// that were fed to the reader.
ByteVector encoded(const HandshakeMsg &message) {
    ByteVector out;
    message.write(out);
    return out;
}

// A TLS 1.2 server flight with a certificate chain of more than 20,000 bytes.
ByteVector serverFlight12(TLSKeyServices &keys, const std::uint16_t &version) {
    // The five messages are appended in the order types 2, 11, 12, 13, 14, which the flight test
    // later expects back from the reader.
    ByteVector flight;
    ServerHelloMsg hello(&keys, 0);
    hello.setVersion(0x0303);
    hello.setCipherSuite(0xC02F);
    hello.setSessionId(ByteVector(32, 9));
    hello.extensions.setRenegotiationInfo({});
    hello.extensionsPresent = true;
    // The fields above are set one by one, so the length is recomputed last, just before the
    // message is encoded. The key exchange message below follows the same order.
    hello.updateLength();
    appendVector(flight, encoded(hello));
    CertificateMsg certificate(&keys);
    for (int i = 0; i < 3; ++i) {
        // Each certificate is 7000 copies of its index, so the three differ and a swapped or
        // repeated entry would show in the comparison. The bytes are no real DER; the messages
        // carry them as opaque data.
        ByteVector der(7000, static_cast<std::uint8_t>(i));
        certificate.addCertificate(der.data(), der.size());
    }
    // Three entries of 3 + 7000 bytes plus the 3-byte list length make 21012 bytes. That is more
    // than one 16384-byte record can hold, so a real peer would have to split this message.
    EXPECT_GT(certificate.length(), 20000u);
    appendVector(flight, encoded(certificate));
    ServerKeyExchangeMsg keyExchange(2, &version);
    keyExchange.setCurve(23);
    // An uncompressed point on curve 23 is a form byte of 4 and two 32-byte coordinates, 65 bytes
    // in all. Filling with 4 gets the size and first byte right; the point itself need not lie on
    // the curve for encoding.
    keyExchange.ecParams.point = ByteVector(65, 4);
    keyExchange.algorithm = {4, 8};
    keyExchange.signature = ByteVector(256, 0x5A);
    keyExchange.updateLength();
    appendVector(flight, encoded(keyExchange));
    CertificateRequestMsg request(&version);
    request.addCertificateType(1);
    request.addSignatureAlgorithm(4, 1);
    request.setCertificateAuthorities({hex("300c310a30080603550403130141")});
    appendVector(flight, encoded(request));
    appendVector(flight, encoded(ServerHelloDoneMsg()));
    return flight;
}

// Feeds `pieces` to the buffer as records would arrive and takes every
// complete message out after each; the messages are written back.
std::vector<ByteVector> readAll(const std::vector<std::span<const std::uint8_t>> &pieces, std::uint16_t &version,
                                std::uint8_t keyExchange, int hashType, TLSKeyServices &keys,
                                std::vector<std::uint8_t> *types = nullptr) {
    // One buffer lives across all pieces, so the bytes of an unfinished message stay in it until a
    // later piece completes them.
    InputBuffer in;
    std::vector<ByteVector> messages;
    for (const auto &piece : pieces) {
        in.append(piece.data(), piece.size());
        // One piece can finish several messages, as when the whole flight arrives at once, so the
        // loop reads until the reader asks for more. An empty buffer must also give
        // IO_NEED_MORE_DATA, or the loop would not end normally.
        for (;;) {
            std::unique_ptr<HandshakeMsg> message;
            const IOStatus status = readHandshakeMessage(keyExchange, hashType, &keys, &version, 0, in, message);
            if (status == IO_NEED_MORE_DATA) break;
            EXPECT_EQ(status, IO_OK);
            // Any other status ends the read with the messages gathered so far. The EXPECT above
            // does not stop the function, and without this return a null message could be
            // dereferenced below.
            if (status != IO_OK) return messages;
            if (types) types->push_back(message->getHandshakeType());
            messages.push_back(encoded(*message));
        }
    }
    // Bytes left over here would mean that the input ended inside a message or that the reader
    // consumed too little.
    EXPECT_EQ(in.remaining(), 0u);
    return messages;
}

ByteVector joined(const std::vector<ByteVector> &messages) {
    ByteVector all;
    for (const ByteVector &m : messages) appendVector(all, m);
    return all;
}

}  // namespace

TEST(TlsHandshakeReader, FlightReadWholeOneOctetAtATimeAndInRandomPieces) {
    TLSSoftwareKeyServices keys;
    std::uint16_t version = 0x0303;
    const ByteVector flight = serverFlight12(keys, version);
    std::vector<std::uint8_t> types;
    // Spans only point into flight and own nothing, so flight has to outlive each list of pieces
    // built from it.
    const std::vector<std::span<const std::uint8_t>> whole = {std::span<const std::uint8_t>(flight)};
    EXPECT_EQ(joined(readAll(whole, version, 2, 3, keys, &types)), flight);
    // Only this first pass collects types. Comparing joined bytes alone would not show where the
    // reader put the message boundaries.
    EXPECT_EQ(types, (std::vector<std::uint8_t>{2, 11, 12, 13, 14}));

    std::vector<std::span<const std::uint8_t>> octets;
    // With one byte per piece the reader is called again after every byte, so each header and body
    // is seen at each stage of being incomplete. A call that consumed part of a message would
    // break the result.
    for (std::size_t i = 0; i < flight.size(); ++i) octets.emplace_back(flight.data() + i, 1);
    EXPECT_EQ(joined(readAll(octets, version, 2, 3, keys)), flight);

    ot::TestRandom rng;
    // The seed is printed with any failure, so a failing random split can be repeated.
    SCOPED_TRACE(rng.seedText());
    for (int round = 0; round < 20; ++round)
        EXPECT_EQ(joined(readAll(rng.pieces(flight, 40), version, 2, 3, keys)), flight) << round;
}

TEST(TlsHandshakeReader, LargeCertificateWaitsForItsSecondRecord) {
    TLSSoftwareKeyServices keys;
    std::uint16_t version = 0x0303;
    CertificateMsg certificate(&keys);
    // The size is chosen to give a round total: 19990 bytes of certificate, 3 for its length, 3
    // for the list length and 4 for the header make 20000.
    ByteVector der(19990, 0x30);
    certificate.addCertificate(der.data(), der.size());
    const ByteVector bytes = encoded(certificate);
    ASSERT_EQ(bytes.size(), 20000u);

    InputBuffer in;
    // 16384 bytes is the most plaintext one TLS record carries, so the remaining 3616 bytes have
    // to come in a second one.
    in.append(bytes.data(), 16384);
    std::unique_ptr<HandshakeMsg> message;
    EXPECT_EQ(readHandshakeMessage(2, 3, &keys, &version, 0, in, message), IO_NEED_MORE_DATA);
    // The position must stay at the header while the body is incomplete. The next call starts from
    // the beginning again and needs the type and length once more.
    EXPECT_EQ(in.getPosition(), 0u);
    EXPECT_EQ(message, nullptr);
    in.append(bytes.data() + 16384, bytes.size() - 16384);
    ASSERT_EQ(readHandshakeMessage(2, 3, &keys, &version, 0, in, message), IO_OK);
    EXPECT_EQ(encoded(*message), bytes);

    // A header split between two records.
    InputBuffer split;
    // Two messages in eight bytes: a complete type 14 with an empty body, then the header of a
    // type 20 that announces 12 bytes which never come.
    const ByteVector done = hex("0e000000 1400000c");
    split.append(done.data(), 2);
    EXPECT_EQ(readHandshakeMessage(2, 3, &keys, &version, 0, split, message), IO_NEED_MORE_DATA);
    // Now the header is whole and its length is 0, so the message is complete without any further
    // byte.
    split.append(done.data() + 2, 2);
    ASSERT_EQ(readHandshakeMessage(2, 3, &keys, &version, 0, split, message), IO_OK);
    EXPECT_EQ(message->getHandshakeType(), 14);
    split.append(done.data() + 4, 4);
    EXPECT_EQ(readHandshakeMessage(2, 3, &keys, &version, 0, split, message), IO_NEED_MORE_DATA);
}

TEST(TlsHandshakeReader, TypesByVersionAndMalformedBodies) {
    TLSSoftwareKeyServices keys;
    // 64 hex digits give the 32-byte random field of the two ClientHello rows.
    const std::string random(64, '0');
    // Rows often repeat the same bytes under another version. For example, 0d000003 00 0000 is
    // refused under TLS 1.2, where the first 00 counts certificate types, but accepted under TLS
    // 1.3, where it is an empty context followed by empty extensions. In the row with a session id
    // of 33, the lengths add up to the announced 74 bytes (2 + 32 + 1 + 33 + 2 + 2 + 2), so only
    // the limit of 32 is broken.
    struct Case {
        const char *what;
        std::uint16_t version;
        // 255 stands for no algorithm chosen yet. Both key exchange messages then give
        // IO_INTERNAL_ERROR, since their layout depends on it, while a ClientHello is parsed
        // without it.
        std::uint8_t keyExchange;
        // Sets the length of Finished under TLS 1.3, where 4 requires 48 bytes and 0 is an
        // internal error. Under TLS 1.2 the length is 12 even with 4 here.
        int hashType;
        std::string message;
        IOStatus expected;
        // Expected size of verifyData for rows that hold a Finished message; 0 skips the check.
        std::size_t finishedLength;
    } cases[] = {
        {"hello request", 0x0303, 2, 3, "00000000", IO_OK, 0},
        {"hello request under TLS 1.3", 0x0304, 2, 3, "00000000", IO_UNEXPECTED_MESSAGE, 0},
        {"type 3", 0x0303, 2, 3, "03000000", IO_UNEXPECTED_MESSAGE, 0},
        {"type 99", 0x0304, 2, 3, "63000000", IO_UNEXPECTED_MESSAGE, 0},
        {"ticket under TLS 1.2", 0x0303, 2, 3, "0400000e 00000001 00000002 00 0001 aa 0000", IO_UNEXPECTED_MESSAGE, 0},
        {"ticket under TLS 1.3", 0x0304, 2, 3, "0400000e 00000001 00000002 00 0001 aa 0000", IO_OK, 0},
        {"encrypted extensions under TLS 1.2", 0x0303, 2, 3, "08000002 0000", IO_UNEXPECTED_MESSAGE, 0},
        {"key exchange under TLS 1.3", 0x0304, 2, 3, "0c000000", IO_UNEXPECTED_MESSAGE, 0},
        {"key exchange, no algorithm", 0x0303, 255, 3, "0c000000", IO_INTERNAL_ERROR, 0},
        {"client key exchange, no algorithm", 0x0303, 255, 3, "10000002 0000", IO_INTERNAL_ERROR, 0},
        {"client key exchange under TLS 1.3", 0x0304, 0, 3, "10000002 0000", IO_UNEXPECTED_MESSAGE, 0},
        {"key update under TLS 1.2", 0x0303, 2, 3, "18000001 00", IO_UNEXPECTED_MESSAGE, 0},
        {"key update under TLS 1.3", 0x0304, 2, 3, "18000001 01", IO_OK, 0},
        {"finished under TLS 1.2", 0x0303, 2, 4, "1400000c" + std::string(24, 'f'), IO_OK, 12},
        {"finished, SHA-384 suite", 0x0304, 2, 4, "14000030" + std::string(96, 'f'), IO_OK, 48},
        {"finished, no hash", 0x0304, 2, 0, "14000020" + std::string(64, 'f'), IO_INTERNAL_ERROR, 0},
        {"finished too short for its hash", 0x0304, 2, 5, "14000020" + std::string(64, 'f'), IO_DECODE_ERROR, 0},
        {"client hello, suites past the body", 0x0303, 255, 0, "01000027 0303" + random + "00 0010 002f",
         IO_DECODE_ERROR, 0},
        {"client hello, session id of 33", 0x0303, 255, 0,
         "0100004a 0303" + random + "21" + std::string(66, '1') + "0002 002f 0100", IO_INVALID_LENGTH, 0},
        {"certificate entry of length 0", 0x0303, 2, 3, "0b000006 000003 000000", IO_DECODE_ERROR, 0},
        {"certificate request, no types", 0x0303, 2, 3, "0d000003 00 0000", IO_INVALID_LENGTH, 0},
        {"TLS 1.3 certificate request", 0x0304, 2, 3, "0d000003 00 0000", IO_OK, 0},
        {"certificate verify cut", 0x0303, 2, 3, "0f000003 0401 00", IO_DECODE_ERROR, 0},
        {"server hello done", 0x0303, 2, 3, "0e000000", IO_OK, 0},
    };
    for (const Case &c : cases) {
        const ByteVector bytes = hex(c.message);
        InputBuffer in;
        in.append(bytes);
        std::uint16_t version = c.version;
        std::unique_ptr<HandshakeMsg> message;
        EXPECT_EQ(readHandshakeMessage(c.keyExchange, c.hashType, &keys, &version, 0, in, message), c.expected)
            << c.what;
        if (c.expected != IO_OK) {
            // A refused message must leave the output pointer null, so that a caller cannot pick
            // up a half-parsed object.
            EXPECT_EQ(message, nullptr) << c.what;
            continue;
        }
        ASSERT_NE(message, nullptr) << c.what;
        EXPECT_EQ(encoded(*message), bytes) << c.what;
        // Only Finished rows have a nonzero length, which is what makes the static_cast below
        // valid.
        if (c.finishedLength) {
            EXPECT_EQ(static_cast<FinishedMsg &>(*message).verifyData.size(), c.finishedLength);
        }
    }
    // The TLS 1.3 forms of Certificate and CertificateRequest.
    std::uint16_t version = 0x0304;
    InputBuffer in;
    // The body is an empty context (00) and an empty certificate list (000000), 4 bytes in all.
    in.append(hex("0b000004 00 000000"));
    std::unique_ptr<HandshakeMsg> message;
    ASSERT_EQ(readHandshakeMessage(2, 3, &keys, &version, 0, in, message), IO_OK);
    // The same type number 11 maps to a different class under TLS 1.3, so the class is checked
    // here and not the type.
    EXPECT_NE(dynamic_cast<CertificateMsg13 *>(message.get()), nullptr);
}

// A header that no body can make right is refused as it arrives, without
// waiting for the body; one that a body may complete waits.
TEST(TlsHandshakeReader, TheHeaderAloneRefusesAMessage) {
    TLSSoftwareKeyServices keys;
    // Each row is a bare 4-byte header: one type byte and a 3-byte length. A fixed-size message
    // can be judged from that length, so 1400000d announces 13 bytes where TLS 1.2 needs 12 and
    // fails at once, while 1400000c waits. A wrong type for the version, or a missing key exchange
    // algorithm, is also reported before any body byte arrives.
    const struct {
        const char *what;
        std::uint16_t version;
        std::uint8_t keyExchange;
        int hashType;
        const char *header;
        IOStatus expected;
    } cases[] = {
        {"server hello done with a body", 0x0303, 2, 3, "0e000001", IO_DECODE_ERROR},
        {"server hello done of 64 KiB", 0x0303, 2, 3, "0e010000", IO_DECODE_ERROR},
        {"hello request with a body", 0x0303, 2, 3, "00000004", IO_DECODE_ERROR},
        {"finished of 13 under TLS 1.2", 0x0303, 2, 3, "1400000d", IO_DECODE_ERROR},
        {"finished of 32 for a SHA-384 suite", 0x0304, 2, 4, "14000020", IO_DECODE_ERROR},
        {"key update of 2", 0x0304, 2, 3, "18000002", IO_DECODE_ERROR},
        {"type 3", 0x0303, 2, 3, "03010000", IO_UNEXPECTED_MESSAGE},
        {"ticket under TLS 1.2", 0x0303, 2, 3, "04000100", IO_UNEXPECTED_MESSAGE},
        {"key exchange, no algorithm", 0x0303, 255, 3, "0c000100", IO_INTERNAL_ERROR},
        {"certificate", 0x0303, 2, 3, "0b010000", IO_NEED_MORE_DATA},
        {"finished of 12 under TLS 1.2", 0x0303, 2, 3, "1400000c", IO_NEED_MORE_DATA},
    };
    for (const auto &c : cases) {
        InputBuffer in;
        in.append(hex(c.header));
        std::uint16_t version = c.version;
        std::unique_ptr<HandshakeMsg> message;
        EXPECT_EQ(readHandshakeMessage(c.keyExchange, c.hashType, &keys, &version, 0, in, message), c.expected)
            << c.what;
        EXPECT_EQ(message, nullptr) << c.what;
    }
}

TEST(TlsHandshakeReader, TypeNames) {
    // Numbers without a name of their own, here 3 and 24, share one fallback string, so the
    // function returns a usable string for them too.
    const std::pair<std::uint8_t, const char *> names[] = {
        {0, "HELLO REQUEST"},
        {1, "CLIENT HELLO"},
        {2, "SERVER HELLO"},
        {4, "NEW SESSION TICKET"},
        {8, "SERVER ENCRYPTED EXTENSIONS"},
        {11, "CERTIFICATE"},
        {12, "SERVER KEY EXCHANGE"},
        {13, "CERTIFICATE REQUEST"},
        {14, "SERVER HELLO DONE"},
        {15, "CERTIFICATE VERIFY"},
        {16, "CLIENT KEY EXCHANGE"},
        {20, "FINISHED"},
        {24, "UNKNOWN MESSAGE TYPE"},
        {3, "UNKNOWN MESSAGE TYPE"},
    };
    // The type is cast to int for the failure text because a uint8_t would be printed as a
    // character.
    for (const auto &[type, name] : names) EXPECT_STREQ(handshakeTypeName(type), name) << int(type);
}
