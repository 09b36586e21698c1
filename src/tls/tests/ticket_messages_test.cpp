/*
 * Reads and writes the NewSessionTicket message of TLS 1.3 and the ChangeCipherSpec message, with
 * bytes given in hex. A ticket body is read without its handshake header, while write() puts the
 * header in front, so the round trip compares the output with header plus body. A message filled
 * by hand gets updateLength() before it is written.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "src/tls/tls_ticketmessages.h"
#include "src/tls/tests/tls_test_bytes.h"
#include "testsupport/hex.h"

using namespace TLSAPI;
namespace ot = orvalis::test;
using tlstest::hex;

// Body layout of RFC 8446 4.6.1: lifetime, age add, nonce, ticket, extensions.
TEST(TlsNewSessionTicket, BodiesDecodedAndRefused) {
    struct Case {
        const char *name;
        std::string body;
        IOStatus status;
    };
    // The number before each variable field counts its bytes, as in 02 0a0b or 0003 aabbcc. A body
    // that ends early asks for more data wherever it is cut, while a complete body with a ticket
    // of length 0 is refused outright.
    const std::vector<Case> cases = {
        {"with early_data extension", "00001c20 01020304 02 0a0b 0003 aabbcc 0008 002a 0004 00000400", IO_OK},
        {"empty nonce, no extensions", "00000001 00000000 00 0001 ff 0000", IO_OK},
        {"empty ticket", "00000001 00000000 00 0000 0000", IO_INVALID_LENGTH},
        {"ticket cut short", "00000001 00000000 00 0003 ff", IO_NEED_MORE_DATA},
        {"nonce cut short", "00000001 00000000 04 0a0b", IO_NEED_MORE_DATA},
        {"age add cut short", "00000001 0000", IO_NEED_MORE_DATA},
        {"extension block missing", "00000001 00000000 00 0001 ff", IO_NEED_MORE_DATA},
        {"extension block cut short", "00000001 00000000 00 0001 ff 0008 002a 0004", IO_NEED_MORE_DATA},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ByteVector body = hex(c.body);
        InputBuffer in;
        in.append(body);
        NewSessionTicketMsg message;
        ASSERT_EQ(message.read(in), c.status);
        if (c.status != IO_OK) continue;
        EXPECT_EQ(message.getBodyLength(), body.size());
        ByteVector written;
        message.write(written);
        // Handshake type 4 and a length of three bytes. Only the lowest one is filled in, which
        // holds for bodies of up to 255 bytes.
        ByteVector expected = {4, 0, 0, static_cast<std::uint8_t>(body.size())};
        appendVector(expected, body);
        EXPECT_EQ(ot::toHex(written), ot::toHex(expected));
    }

    const ByteVector body = hex(cases[0].body);
    InputBuffer in;
    in.append(body);
    NewSessionTicketMsg message;
    ASSERT_EQ(message.read(in), IO_OK);
    // 0x1c20 seconds, two hours.
    EXPECT_EQ(message.ticketLifetime, 7200u);
    EXPECT_EQ(message.ticketAgeAdd, 0x01020304u);
    EXPECT_EQ(message.ticketNonce, hex("0a0b"));
    EXPECT_EQ(message.ticket, hex("aabbcc"));
    ASSERT_EQ(message.extensions.items().size(), 1u);
    EXPECT_EQ(message.extensions.items()[0].type, 42);
}

TEST(TlsNewSessionTicket, BuiltMessageCarriesItsLength) {
    NewSessionTicketMsg message;
    // The body of an empty message: 4 bytes of lifetime, 4 of age add, 1 for the nonce length, 2
    // for the ticket length and 2 for the extensions length.
    EXPECT_EQ(message.getBodyLength(), 13u);
    message.ticketLifetime = 0x00015180;
    message.ticketAgeAdd = 0xfffefdfc;
    message.ticketNonce = hex("00");
    // 300 bytes make the ticket length 0x012c and the body 4 + 4 + 2 + 2 + 300 + 2 = 314 = 0x013a,
    // so that both lengths need more than one byte.
    message.ticket = ByteVector(300, 0x5a);
    message.updateLength();
    ByteVector out;
    message.write(out);
    EXPECT_EQ(message.length(), out.size());
    EXPECT_EQ(ot::toHex(ByteVector(out.begin(), out.begin() + 16)), "0400013a" "00015180" "fffefdfc" "0100" "012c");
    EXPECT_EQ(ot::toHex(ByteVector(out.end() - 2, out.end())), "0000");
}

// The reader keeps the byte it finds, 7 here, and does not insist on 1. With no byte to read it
// leaves the pointer null. A message we create ourselves carries 1.
TEST(TlsChangeCipherSpec, OneByteReadWhateverItsValue) {
    std::unique_ptr<ChangeCipherSpecMsg> message;
    InputBuffer empty;
    EXPECT_EQ(readChangeCipherSpec(empty, message), IO_NEED_MORE_DATA);
    EXPECT_EQ(message, nullptr);

    InputBuffer in;
    in.append(hex("07"));
    ASSERT_EQ(readChangeCipherSpec(in, message), IO_OK);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->value, 7);
    EXPECT_EQ(message->getContentType(), TLS_CT_CHANGE_CIPHER_SPEC);

    ByteVector out;
    ChangeCipherSpecMsg{}.write(out);
    EXPECT_EQ(out, hex("01"));
}
