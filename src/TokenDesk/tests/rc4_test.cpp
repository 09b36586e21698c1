// RC4 against the key streams of RFC 6229 and over split and long keys.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "testsupport/hex.h"
#include "src/TokenDesk/rc4.h"

namespace {

using orvalis::test::Bytes;
using orvalis::test::fromHex;
using orvalis::test::toHex;

// The offset counts bytes from the start of the key stream. The stream text is 32 hex digits, the
// same 16 bytes the test cuts out, and is compared as text, so its digits must be in the letter
// case that toHex writes.
struct StreamRow {
    const char *key;
    std::size_t offset;
    const char *stream;
};

// Key, offset into the key stream and the 16 stream bytes there.
const StreamRow kRfc6229[] = {
    {"0102030405", 0, "b2396305f03dc027ccc3524a0a1118a8"},
    {"0102030405", 16, "6982944f18fc82d589c403a47a0d0919"},
    {"0102030405", 240, "28cb1132c96ce286421dcaadb8b69eae"},
    {"0102030405", 256, "1cfcf62b03eddb641d77dfcf7f8d8c93"},
    {"0102030405", 1520, "3294f744d8f9790507e70f62e5bbceea"},
    {"0102030405", 1536, "d8729db41882259bee4f825325f5a130"},
    {"0102030405", 4080, "068326a2118416d21f9d04b2cd1ca050"},
    {"0102030405", 4096, "ff25b58995996707e51fbdf08b34d875"},
    {"01020304050607", 0, "293f02d47f37c9b633f2af5285feb46b"},
    {"01020304050607", 16, "e620f1390d19bd84e2e0fd752031afc1"},
    {"01020304050607", 240, "914f02531c9218810df60f67e338154c"},
    {"01020304050607", 256, "d0fdb583073ce85ab83917740ec011d5"},
    {"01020304050607", 1520, "d2aa902bd42d0d7cfd340cd45810529f"},
    {"01020304050607", 1536, "78b272c96e42eab4c60bd914e39d06e3"},
    {"01020304050607", 4080, "f3172ceffc3b3d997c85ccd5af1a950c"},
    {"01020304050607", 4096, "e74b0b9731227fd37c0ec08a47ddd8b8"},
    {"0102030405060708", 0, "97ab8a1bf0afb96132f2f67258da15a8"},
    {"0102030405060708", 16, "8263efdb45c4a18684ef87e6b19e5b09"},
    {"0102030405060708", 240, "9636ebc9841926f4f7d1f362bddf6e18"},
    {"0102030405060708", 256, "d0a990ff2c05fef5b90373c9ff4b870a"},
    {"0102030405060708", 1520, "1fe8986713f07c3d9ae1c163ff8cf9d3"},
    {"0102030405060708", 1536, "8369e1a965610be887fbd0c79162aafb"},
    {"0102030405060708", 4080, "d5fa5a3469d29aaaf83d23589db8c85b"},
    {"0102030405060708", 4096, "3fb46e2c8f0f068edce8cdcd7dfc5862"},
    {"0102030405060708090a0b0c0d0e0f10", 0, "9ac7cc9a609d1ef7b2932899cde41b97"},
    {"0102030405060708090a0b0c0d0e0f10", 16, "5248c4959014126a6e8a84f11d1a9e1c"},
    {"0102030405060708090a0b0c0d0e0f10", 240, "065902e4b620f6cc36c8589f66432f2b"},
    {"0102030405060708090a0b0c0d0e0f10", 256, "d39d566bc6bce3010768151549f3873f"},
    {"0102030405060708090a0b0c0d0e0f10", 1520, "b40110c4190b5622a96116b0017ed297"},
    {"0102030405060708090a0b0c0d0e0f10", 1536, "ffa0b514647ec04f6306b892ae661181"},
    {"0102030405060708090a0b0c0d0e0f10", 4080, "ff38265c1642c1abe8d3c2fe5e572bf8"},
    {"0102030405060708090a0b0c0d0e0f10", 4096, "a36a4c301ae8ac13610ccbc12256cacc"},
    {"0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20", 0, "eaa6bd25880bf93d3f5d1e4ca2611d91"},
    {"0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20", 16, "cfa45c9f7e714b54bdfa80027cb14380"},
    {"0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20", 240, "114ae344ded71b35f2e60febad727fd8"},
    {"0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20", 256, "02e1e7056b0f623900496422943e97b6"},
    {"0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20", 1520, "40f250b26d1f096a4afd4c340a588815"},
    {"0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20", 1536, "3e34135c79db010200767651cf263073"},
    {"0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20", 4080, "a13a7c79c7e119b5ab0296ab28c300b9"},
    {"0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20", 4096, "f3e4c0a2e02d1d01f7f0a74618af2b48"},
    {"833222772a", 0, "80ad97bdc973df8a2e879e92a497efda"},
    {"833222772a", 16, "20f060c2f2e5126501d3d4fea10d5fc0"},
    {"833222772a", 240, "faa148e99046181fec6b2085f3b20ed9"},
    {"833222772a", 256, "f0daf5bab3d596839857846f73fbfe5a"},
    {"833222772a", 1520, "adb89cea9a15fbe617295bd04b8ca05c"},
    {"833222772a", 1536, "6251d87fd4aaae9a7e4ad5c217d3f300"},
    {"833222772a", 4080, "6349d126a37afcba89794f9804914fdc"},
    {"833222772a", 4096, "bf42c3018c2f7c66bfde524975768115"},
    {"c109163908ebe51debb46227c6cc8b37641910833222772a", 0, "54b64e6b5a20b5e2ec84593dc7989da7"},
    {"c109163908ebe51debb46227c6cc8b37641910833222772a", 16, "c135eee237a85465ff97dc03924f45ce"},
    {"c109163908ebe51debb46227c6cc8b37641910833222772a", 240, "cfcc922fb4a14ab45d6175aabbf2d201"},
    {"c109163908ebe51debb46227c6cc8b37641910833222772a", 256, "837b87e2a446ad0ef798acd02b94124f"},
    {"c109163908ebe51debb46227c6cc8b37641910833222772a", 1520, "532c7ceccb39df3236318405a4b1279c"},
    {"c109163908ebe51debb46227c6cc8b37641910833222772a", 1536, "baefe6d9ceb651842260e0d1e05e3b90"},
    {"c109163908ebe51debb46227c6cc8b37641910833222772a", 4080, "63edd684fb826282fe528f9c0e9237bc"},
    {"c109163908ebe51debb46227c6cc8b37641910833222772a", 4096, "e4dd2e98d6960fae0b43545456743391"},
};

// RC4 XORs its key stream into the data, so running it over zero bytes leaves the key stream
// itself in the buffer. Each call keys a new state, which makes index 0 of the result offset 0 of
// the stream. The checks are EXPECT and not ASSERT because ASSERT returns without a value, which a
// function returning Bytes cannot do.
Bytes KeyStream(const Bytes &key, std::size_t length) {
    Rc4State state;
    EXPECT_TRUE(Rc4SetKey(state, key.data(), key.size()));
    Bytes stream(length, 0);
    EXPECT_TRUE(Rc4ProcessInPlace(state, stream.data(), stream.size()));
    return stream;
}

TEST(Rc4, KeyStreamsOfTheTestVectors) {
    for (const StreamRow &row : kRfc6229) {
        // RC4 cannot jump to a position, so the stream is made from its start up to the end of the
        // wanted bytes: the row at 4096 takes 4112 bytes and compares the last 16.
        const Bytes stream = KeyStream(fromHex(row.key), row.offset + 16);
        EXPECT_EQ(toHex(stream.data() + row.offset, 16), row.stream) << row.key << " at " << row.offset;
    }
}

TEST(Rc4, ConsecutiveCallsFormOneStream) {
    const Bytes key = fromHex("0102030405060708090a0b0c0d0e0f10");
    Bytes message(1000);
    // The cast keeps the low eight bits: n = 36 gives 255 and n = 37 gives 262, stored as 6. As 7
    // is odd, 256 neighbouring bytes are distinct, so bytes taken from a wrong position nearby
    // would show.
    for (std::size_t n = 0; n < message.size(); ++n) message[n] = static_cast<std::uint8_t>(n * 7 + 3);

    // The reference result comes from one call over the whole message into a separate buffer. The
    // message keeps its plain bytes for the loop and for the last comparison.
    Rc4State whole;
    ASSERT_TRUE(Rc4SetKey(whole, key.data(), key.size()));
    Bytes once(message.size());
    ASSERT_TRUE(Rc4Process(whole, message.data(), message.size(), once.data()));

    // A split at 0 makes the first call empty: it has to succeed and leave the stream where it
    // was. 255 and 256 lie on either side of the wrap of RC4's 8-bit index, and 999 leaves a
    // single byte for the second call.
    for (std::size_t split : {std::size_t{0}, std::size_t{1}, std::size_t{255}, std::size_t{256}, std::size_t{999}}) {
        Rc4State state;
        ASSERT_TRUE(Rc4SetKey(state, key.data(), key.size()));
        Bytes twice = message;
        ASSERT_TRUE(Rc4ProcessInPlace(state, twice.data(), split));
        // The second call must go on with the same state. Keying again here would cipher the byte
        // at the split with stream byte 0 instead of the stream byte at that position.
        ASSERT_TRUE(Rc4ProcessInPlace(state, twice.data() + split, twice.size() - split));
        EXPECT_EQ(twice, once) << "split at " << split;
    }

    // Decryption is the same operation.
    Rc4State back;
    // Decryption needs a state that starts at stream byte 0. The state used for the reference has
    // already moved on by 1000 bytes and would give other bytes.
    ASSERT_TRUE(Rc4SetKey(back, key.data(), key.size()));
    // This overwrites the reference in place, so it has to come after the loop that compares
    // against it.
    ASSERT_TRUE(Rc4ProcessInPlace(back, once.data(), once.size()));
    EXPECT_EQ(once, message);
}

TEST(Rc4, KeyBeyond256BytesUsesItsFirst256) {
    Bytes key(300);
    // Bytes 256 to 299 repeat the values of bytes 0 to 43, since the cast drops the ninth bit: n =
    // 0 and n = 256 both give 0x5A. The first 256 values are distinct.
    for (std::size_t n = 0; n < key.size(); ++n) key[n] = static_cast<std::uint8_t>(n ^ 0x5A);
    const Bytes first(key.begin(), key.begin() + 256);
    EXPECT_EQ(KeyStream(key, 512), KeyStream(first, 512));
    // Every byte up to the 256th still counts.
    Bytes shorter(key.begin(), key.begin() + 255);
    // Key setup takes one key byte for each of 256 steps and starts over when the key runs out.
    // The last step reads 0xA5 from the 256-byte key, but the 255-byte key has wrapped to its
    // first byte, 0x5A.
    EXPECT_NE(KeyStream(first, 64), KeyStream(shorter, 64));
}

TEST(Rc4, RefusesAnEmptyKeyAndAnUnkeyedState) {
    Rc4State state;
    // Clearing first gives the refusal a known starting point, whatever a newly declared state
    // holds.
    Rc4Clear(state);
    std::uint8_t data[4] = {1, 2, 3, 4};
    EXPECT_FALSE(Rc4ProcessInPlace(state, data, sizeof data));
    // A refused call must leave the buffer alone; the first byte stands in for the rest.
    EXPECT_EQ(data[0], 1);

    const std::uint8_t key[1] = {0};
    // Either fault is enough for a refusal: a good pointer with length 0, or a null pointer with
    // length 5. The process call after them shows that a failed key setup does not make the state
    // usable.
    EXPECT_FALSE(Rc4SetKey(state, key, 0));
    EXPECT_FALSE(Rc4SetKey(state, nullptr, 5));
    EXPECT_FALSE(Rc4ProcessInPlace(state, data, sizeof data));

    ASSERT_TRUE(Rc4SetKey(state, key, 1));
    // Byte 258 of the state reads 1 once a key is set. The loop below wants it back at 0 after the
    // clear, together with the bytes derived from the key.
    EXPECT_EQ(state[258], 1);
    Rc4Clear(state);
    for (std::uint8_t byte : state) ASSERT_EQ(byte, 0);
}

}  // namespace
