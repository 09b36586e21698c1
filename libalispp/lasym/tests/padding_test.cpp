/*
 * Checks the block padding pair laSymEncPad, which fills the free end of a block in place, and
 * laSymEncUnpad, which returns how many octets of a padded block are data. Small helpers turn
 * blocks into hex strings so that each expectation shows the whole block. The tests cover each
 * method at its boundaries, then the refusals, and finally a round trip through both functions.
 */
#include <string>

#include <gtest/gtest.h>

#include "labasic/laexception.h"
#include "lasym/lasymenc.h"
#include "testsupport/exception_text.h"
#include "testsupport/hex.h"

using orvalis::test::Bytes;
using orvalis::test::fromHex;
using orvalis::test::isSiteText;
using orvalis::test::thrownText;
using orvalis::test::toHex;

namespace {

const char *const FILE_NAME = "libalispp/lasym/lasymenc.cpp";

// `data` octets 0xAA padded into a block of `b` that starts out as 0x55.
std::string padded(int method, unsigned int b, unsigned int data) {
    // Data is 0xAA and free space 0x55, so the result shows which octets the padding wrote and
    // which it left alone.
    Bytes block(b, 0x55);
    for (unsigned int i = 0; i < data && i < b; ++i) block[i] = 0xAA;
    laSymEncPad(method, block.data(), b, data);
    return toHex(block);
}

// The result counts data octets, not padding octets: 5 for a block of 8 that ends in 030303.
unsigned int unpad(int method, const std::string &hex) {
    const Bytes block = fromHex(hex);
    return laSymEncUnpad(method, block.data(), static_cast<unsigned int>(block.size()));
}

// Checks the full exception text, so a refusal for another reason or from another function does
// not pass.
void expectBadPadding(int method, const std::string &hex) {
    SCOPED_TRACE(hex);
    const std::string text = thrownText<LaEncryptionDecryptionException>([&] { unpad(method, hex); });
    EXPECT_TRUE(isSiteText(text.c_str(), "LaEncryptionDecryptionException", "Niewłaściwe dopełnienie.",
                           "laSymEncUnpad", FILE_NAME));
}

}  // namespace

TEST(LaSymEncPad, Pkcs7AtTheBoundaries) {
    // Each added octet holds the number of added octets: 5 data octets in a block of 8 leave 3,
    // hence 030303. An empty block is filled completely, with 08 for 8 octets and 0x10 for 16.
    EXPECT_EQ(padded(LA_SYM_PAD_PKCS7, 8, 0), "0808080808080808");
    EXPECT_EQ(padded(LA_SYM_PAD_PKCS7, 8, 7), "aaaaaaaaaaaaaa01");
    EXPECT_EQ(padded(LA_SYM_PAD_PKCS7, 8, 5), "aaaaaaaaaa030303");
    EXPECT_EQ(padded(LA_SYM_PAD_PKCS7, 16, 0), "10101010101010101010101010101010");
    // A full block is left as it is.
    EXPECT_EQ(padded(LA_SYM_PAD_PKCS7, 8, 8), "aaaaaaaaaaaaaaaa");
}

TEST(LaSymEncPad, MarkerMethodsAtTheBoundaries) {
    EXPECT_EQ(padded(LA_SYM_PAD_ISO7816, 8, 0), "8000000000000000");
    EXPECT_EQ(padded(LA_SYM_PAD_ISO7816, 8, 7), "aaaaaaaaaaaaaa80");
    EXPECT_EQ(padded(LA_SYM_PAD_ISO7816, 8, 3), "aaaaaa8000000000");
    // Same layout as ISO7816, a marker and then zeros, but the marker is 01 instead of 80.
    EXPECT_EQ(padded(LA_SYM_PAD_ONE_ZEROS, 8, 0), "0100000000000000");
    EXPECT_EQ(padded(LA_SYM_PAD_ONE_ZEROS, 8, 7), "aaaaaaaaaaaaaa01");
    // No room for the marker in a full block: nothing is written (no
    // octet past the block).
    Bytes guarded(9, 0x55);
    for (int i = 0; i < 8; ++i) guarded[i] = 0xAA;
    laSymEncPad(LA_SYM_PAD_ISO7816, guarded.data(), 8, 8);
    laSymEncPad(LA_SYM_PAD_ONE_ZEROS, guarded.data(), 8, 8);
    EXPECT_EQ(toHex(guarded), "aaaaaaaaaaaaaaaa55");
}

TEST(LaSymEncPad, NoneLeavesTheBlock) {
    EXPECT_EQ(padded(LA_SYM_PAD_NONE, 8, 3), "aaaaaa5555555555");
}

TEST(LaSymEncPad, Iso10126AndUnknownMethodsAreRefused) {
    LaOctet block[16] = {};
    // ISO10126 is refused for padding only; laSymEncUnpad still accepts it.
    std::string text = thrownText<LaLibNotImplementedException>(
        [&] { laSymEncPad(LA_SYM_PAD_ISO10126, block, 16, 3); });
    EXPECT_TRUE(isSiteText(text.c_str(), "LaLibNotImplementedException",
                           "Wycofany algorytm ISO10126 jest wspierany tylko dla operacji deszyfrowania.",
                           "laSymEncPad", FILE_NAME));
    for (int method : {5, -1, 100}) {
        text = thrownText<LaLibNotImplementedException>([&] { laSymEncPad(method, block, 16, 3); });
        EXPECT_TRUE(isSiteText(text.c_str(), "LaLibNotImplementedException", "Nieznany algorytm.", "laSymEncPad",
                               FILE_NAME));
    }
}

TEST(LaSymEncUnpad, Pkcs7) {
    EXPECT_EQ(unpad(LA_SYM_PAD_PKCS7, "aaaaaaaaaa030303"), 5u);
    EXPECT_EQ(unpad(LA_SYM_PAD_PKCS7, "aaaaaaaaaaaaaa01"), 7u);
    EXPECT_EQ(unpad(LA_SYM_PAD_PKCS7, "0808080808080808"), 0u);
    // A last octet 0 counts no padding: the whole block is data.
    EXPECT_EQ(unpad(LA_SYM_PAD_PKCS7, "aaaaaaaaaaaaaa00"), 8u);
    // The last octet asks for 3 padding octets, but the one before it is 02.
    expectBadPadding(LA_SYM_PAD_PKCS7, "aaaaaaaaaaaa0203");
    // A count of 9 cannot fit in a block of 8; ff below fails the same way.
    expectBadPadding(LA_SYM_PAD_PKCS7, "0303030303030309");
    // A count of 8 covers the whole block, so the mismatch in the very first octet must be noticed
    // too.
    expectBadPadding(LA_SYM_PAD_PKCS7, "0708080808080808");
    expectBadPadding(LA_SYM_PAD_PKCS7, "aaaaaaaaaaaaaaff");
}

TEST(LaSymEncUnpad, MarkerMethods) {
    EXPECT_EQ(unpad(LA_SYM_PAD_ISO7816, "aaaaaa8000000000"), 3u);
    EXPECT_EQ(unpad(LA_SYM_PAD_ISO7816, "aaaaaaaaaaaaaa80"), 7u);
    EXPECT_EQ(unpad(LA_SYM_PAD_ISO7816, "8000000000000000"), 0u);
    // The marker is the last 0x80 before the zeros. The three before it are data, so a search from
    // the front would wrongly give 0.
    EXPECT_EQ(unpad(LA_SYM_PAD_ISO7816, "8080808000000000"), 3u);
    // Three ways to miss the marker: zeros only, the marker of the other method, and a last octet
    // that is neither zero nor the marker.
    expectBadPadding(LA_SYM_PAD_ISO7816, "0000000000000000");
    expectBadPadding(LA_SYM_PAD_ISO7816, "aaaaaa0100000000");
    expectBadPadding(LA_SYM_PAD_ISO7816, "aaaaaaaaaaaaaaaa");
    EXPECT_EQ(unpad(LA_SYM_PAD_ONE_ZEROS, "aaaaaa0100000000"), 3u);
    EXPECT_EQ(unpad(LA_SYM_PAD_ONE_ZEROS, "0100000000000000"), 0u);
    expectBadPadding(LA_SYM_PAD_ONE_ZEROS, "0000000000000000");
    expectBadPadding(LA_SYM_PAD_ONE_ZEROS, "aaaaaa8000000000");
}

TEST(LaSymEncUnpad, Iso10126ChecksOnlyTheCount) {
    // Only the final 03 is read as a count; 7f and 3e may hold anything. The count must still fit
    // the block, so 09 is refused below.
    EXPECT_EQ(unpad(LA_SYM_PAD_ISO10126, "aaaaaaaaaa7f3e03"), 5u);
    EXPECT_EQ(unpad(LA_SYM_PAD_ISO10126, "1234567890abcd08"), 0u);
    expectBadPadding(LA_SYM_PAD_ISO10126, "aaaaaaaaaaaaaa09");
}

TEST(LaSymEncUnpad, NoneAndUnknown) {
    // Without padding the whole block is data, and the final 09 is not taken for a count.
    EXPECT_EQ(unpad(LA_SYM_PAD_NONE, "aaaaaaaaaaaaaa09"), 8u);
    const std::string text = thrownText<LaLibNotImplementedException>([&] { unpad(9, "0808080808080808"); });
    EXPECT_TRUE(isSiteText(text.c_str(), "LaLibNotImplementedException", "Nieznany algorytm.", "laSymEncUnpad",
                           FILE_NAME));
}

// Whatever a method pads, it strips again, for every data length that fits.
TEST(LaSymEncPadding, RoundTripEveryLength) {
    // LA_SYM_PAD_NONE is left out because unpadding would return the block length rather than d,
    // and ISO10126 because it cannot be padded.
    for (int method : {LA_SYM_PAD_PKCS7, LA_SYM_PAD_ISO7816, LA_SYM_PAD_ONE_ZEROS}) {
        for (unsigned int b : {8u, 16u, 32u}) {
            // Stops short of b: a full block gets no padding, so there would be nothing to strip.
            for (unsigned int d = 0; d < b; ++d) {
                // 0x5A is neither zero nor one of the markers, so the data cannot be mistaken for
                // padding.
                Bytes block(b, 0x5A);
                laSymEncPad(method, block.data(), b, d);
                EXPECT_EQ(laSymEncUnpad(method, block.data(), b), d) << method << " " << b << " " << d;
            }
        }
    }
}

// An empty block has no count and no marker to find.
TEST(LaSymEncUnpad, EmptyBlockIsRefused) {
    // Gives the calls a valid pointer, so that the length of 0 is what gets refused.
    LaOctet dummy = 0;
    for (int method : {LA_SYM_PAD_PKCS7, LA_SYM_PAD_ISO7816, LA_SYM_PAD_ONE_ZEROS, LA_SYM_PAD_ISO10126}) {
        EXPECT_THROW(laSymEncUnpad(method, &dummy, 0), LaEncryptionDecryptionException) << method;
    }
}
