/*
 * Checks the layer that turns TLS messages and records into bytes and back. Input tests append
 * bytes to an InputBuffer and read them in pieces; a read that lacks bytes returns
 * IO_NEED_MORE_DATA and leaves the position alone, so it can be repeated once more data is
 * appended. Output tests append to a ByteVector and compare it with a literal wire image. The last
 * test ties both ways of consuming a record together, by writing it out and by feeding it to a
 * MAC.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "lasym/lahmac.h"
#include "src/tls/tls_buffer.h"
#include "src/tls/tls_messages.h"
#include "src/tls/tls_record.h"

using namespace TLSAPI;

TEST(TlsInputBuffer, ReadersReportMissingBytesAndKeepPosition) {
    InputBuffer in;
    const ByteVector data = {0x01, 0x02, 0x03, 0x04, 0x05};
    in.append(data);

    Uint24 u24;
    ASSERT_EQ(in.readUint24(u24), IO_OK);
    EXPECT_EQ(u24.get(), 0x010203u);
    Uint24 again;
    std::size_t missing = 0;
    // Three of the five bytes are consumed, so two remain and a three-byte read lacks exactly one.
    EXPECT_EQ(in.readUint24(again, &missing), IO_NEED_MORE_DATA);
    EXPECT_EQ(missing, 1u);
    EXPECT_EQ(in.getPosition(), 3u);
    Uint16 u16;
    ASSERT_EQ(in.readUint16(u16), IO_OK);
    EXPECT_EQ(u16.get(), 0x0405);
    std::uint8_t b;
    EXPECT_EQ(in.readByte(b), IO_NEED_MORE_DATA);
    // The 0xAA filler shows that a failed read leaves the caller's vector as it was.
    ByteVector out = {0xAA};
    EXPECT_EQ(in.readBytes(2, out, &missing), IO_NEED_MORE_DATA);
    EXPECT_EQ(missing, 2u);
    EXPECT_EQ(out, ByteVector{0xAA});
}

TEST(TlsInputBuffer, FullyReadBufferEmptiesOnAppend) {
    InputBuffer in;
    in.append(ByteVector(100, 0x11));
    std::uint8_t sink[100];
    ASSERT_EQ(in.readBytes(100, sink), IO_OK);
    in.append(ByteVector(10, 0x22));
    // The old 100 bytes are dropped before the new ones are stored; otherwise the position would
    // still be 100 and the size 110.
    EXPECT_EQ(in.getPosition(), 0u);
    EXPECT_EQ(in.size(), 10u);
    EXPECT_EQ(in.current()[0], 0x22);
}

TEST(TlsInputBuffer, CompactsOnlyPastThreshold) {
    InputBuffer in;
    ByteVector first(1000);
    for (std::size_t i = 0; i < first.size(); ++i) first[i] = static_cast<std::uint8_t>(i);
    in.append(first);
    std::uint8_t sink[10];
    ASSERT_EQ(in.readBytes(10, sink), IO_OK);
    in.append(ByteVector(1000, 0));
    EXPECT_EQ(in.getPosition(), 10u);  // below the threshold nothing moves
    // This append sets off the move: the 10 read bytes go away, leaving 2000 - 10 = 1990 old bytes
    // ahead of the new ones.
    in.append(ByteVector(147457, 0));
    EXPECT_EQ(in.getPosition(), 0u);
    EXPECT_EQ(in.current()[0], 10);
    EXPECT_EQ(in.size(), 1990u + 147457u);
}

TEST(TlsInputBuffer, SetPositionRange) {
    InputBuffer in;
    // A position must be below the size, so an empty buffer refuses even 0, and one of 4 bytes
    // accepts 3 but not 4.
    EXPECT_THROW(in.setPosition(0), std::range_error);
    in.append(ByteVector(4, 0));
    in.setPosition(3);
    try {
        in.setPosition(4);
        FAIL();
    } catch (const std::range_error &e) {
        EXPECT_STREQ(e.what(), "InputBuffer: index out of range");
    }
}

TEST(TlsOutput, AppendPrimitives) {
    ByteVector out;
    // Numbers are held low byte first, while the wire wants the high byte first; appendReversed
    // makes the turn, here for 0x1234.
    const std::uint8_t le[2] = {0x34, 0x12};
    appendReversed(out, le, 2);
    EXPECT_EQ(out, (ByteVector{0x12, 0x34}));
    Uint24 len;
    len.set(0xABCDEF);
    EXPECT_EQ(len.bytes[0], 0xEF);
    EXPECT_EQ(len.get(), 0xABCDEFu);
    // The vector holds 2 bytes and 10 more are announced, so 12 are needed; the capacity must grow
    // to at least 2 * 12 + 1 = 25, which leaves room for later appends.
    reserve(out, 10);
    EXPECT_GE(out.capacity(), 2u * 12u + 1u);
}

TEST(TlsMessages, AlertNeedsTwoBytes) {
    AlertMsg alert;
    InputBuffer in;
    in.append(ByteVector{2});
    // Had this failed read consumed the level byte, the second read would again find one byte
    // instead of two.
    EXPECT_EQ(alert.read(in), IO_NEED_MORE_DATA);
    in.append(ByteVector{40});
    ASSERT_EQ(alert.read(in), IO_OK);
    EXPECT_EQ(alert.level, 2);
    EXPECT_EQ(alert.description, 40);
    ByteVector out;
    alert.write(out);
    EXPECT_EQ(out, (ByteVector{2, 40}));
}

// The expected bytes are a one-byte type, a three-byte length of the body, then the body. For
// KeyUpdate that is 24, then 0 0 1, then the single byte 1. length() counts the four header bytes
// too.
TEST(TlsMessages, HandshakeHeadersAndBodies) {
    struct Case {
        const char *name;
        std::unique_ptr<HandshakeMsg> msg;
        ByteVector expected;
    };
    auto finished = std::make_unique<FinishedMsg>(12);
    for (int i = 0; i < 12; ++i) finished->verifyData[i] = static_cast<std::uint8_t>(i + 1);
    ByteVector finishedWire = {20, 0, 0, 12};
    for (int i = 0; i < 12; ++i) finishedWire.push_back(static_cast<std::uint8_t>(i + 1));
    Case cases[] = {
        {"HelloRequest", std::make_unique<HelloRequestMsg>(), {0, 0, 0, 0}},
        {"ServerHelloDone", std::make_unique<ServerHelloDoneMsg>(), {14, 0, 0, 0}},
        {"KeyUpdate", std::make_unique<KeyUpdateMsg>(1), {24, 0, 0, 1, 1}},
        {"Finished", std::move(finished), finishedWire},
    };
    for (auto &c : cases) {
        // The leading 0xEE proves that write() appends and does not clear what the vector already
        // holds.
        ByteVector out = {0xEE};
        c.msg->write(out);
        ByteVector expected = {0xEE};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(out, expected) << c.name;
        EXPECT_EQ(c.msg->length(), c.expected.size()) << c.name;
    }
}

TEST(TlsMessages, FinishedReadsExactlyItsLength) {
    // The constructor argument fixes how many bytes read() takes; the handshake header is not part
    // of its input.
    FinishedMsg fin(12);
    InputBuffer in;
    in.append(ByteVector(11, 0x5A));
    EXPECT_EQ(fin.read(in), IO_NEED_MORE_DATA);
    in.append(ByteVector(1, 0x5B));
    ASSERT_EQ(fin.read(in), IO_OK);
    EXPECT_EQ(fin.verifyData.back(), 0x5B);
}

TEST(TlsRecord, WriteAndMacInputAgree) {
    TLSRecord record;
    record.init(TLS_CT_APPLICATION_DATA, TLS_VERSION_34);
    // For TLS 1.3 the record header keeps the 1.2 version number, and the real version is held
    // apart in negotiatedVersion.
    EXPECT_EQ(record.recordVersion, TLS_VERSION_33);
    EXPECT_EQ(record.negotiatedVersion, TLS_VERSION_34);
    ByteVector empty;
    record.write(empty);
    EXPECT_EQ(empty, (ByteVector{23, 3, 3, 0, 0}));

    record.init(TLS_CT_HANDSHAKE, TLS_VERSION_32);
    record.fragment = ByteVector(300, 0x42);
    ByteVector wire;
    record.write(wire);
    ASSERT_EQ(wire.size(), 305u);
    // The length field is big-endian: 300 = 1 * 256 + 44.
    EXPECT_EQ((ByteVector(wire.begin(), wire.begin() + 5)), (ByteVector{22, 3, 2, 1, 44}));

    // The MAC over feedToHash equals the MAC over the written bytes.
    const std::uint8_t key[20] = {1, 2, 3};
    // Both objects get the same key, so the MACs can differ only if the hashed bytes differ.
    LaHmac a(LA_HASH_SHA1), b(LA_HASH_SHA1);
    a.setKey(key, sizeof key);
    b.setKey(key, sizeof key);
    a.init();
    record.feedToHash(a);
    a.finish();
    b.init();
    b.step(wire.data(), static_cast<unsigned int>(wire.size()));
    b.finish();
    std::uint8_t ma[20], mb[20];
    a.getMac(20, ma);
    b.getMac(20, mb);
    EXPECT_EQ(0, std::memcmp(ma, mb, 20));
}
