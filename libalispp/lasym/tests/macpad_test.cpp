#include "lasym/lamac.h"

#include <string>

#include <gtest/gtest.h>

#include "labasic/laexception.h"
#include "testsupport/exception_text.h"
#include "testsupport/hex.h"

namespace {

using orvalis::test::Bytes;
using orvalis::test::isSiteText;
using orvalis::test::thrownText;
using orvalis::test::toHex;

constexpr const char *kMacFile = "libalispp/lasym/lamac.cpp";

struct PadResult {
    unsigned int processed;
    std::string block;  // hex of the whole 8-octet block after padding
};

// Pads `pending` octets 0x11.. in an 8-octet block whose other octets are 0xEE.
PadResult pad(int padding, unsigned int pending, bool emptyMessage) {
    Bytes block(8, 0xee);
    for (unsigned int i = 0; i < pending; ++i) block[i] = static_cast<std::uint8_t>(0x11 * (i + 1));
    const unsigned int n = laMacPad(padding, block.data(), 8, pending, emptyMessage);
    return {n, toHex(block)};
}

TEST(MacPad, Methods) {
    const struct {
        int padding;
        unsigned int pending;
        bool emptyMessage;
        unsigned int processed;
        const char *block;
    } cases[] = {
        // zeros; nothing after whole blocks; one zero block for the empty message
        {LA_MAC_PAD_ZERO, 3, false, 8, "1122330000000000"},
        {LA_MAC_PAD_ZERO, 0, false, 0, "eeeeeeeeeeeeeeee"},
        {LA_MAC_PAD_ZERO, 0, true, 8, "0000000000000000"},
        {LA_MAC_PAD_LENGTH_MSG_ZERO, 3, false, 8, "1122330000000000"},
        {LA_MAC_PAD_LENGTH_MSG_ZERO, 0, false, 0, "eeeeeeeeeeeeeeee"},
        {LA_MAC_PAD_LENGTH_MSG_ZERO, 0, true, 8, "0000000000000000"},
        // 0x80 then zeros, always (a whole block after whole blocks)
        {LA_MAC_PAD_ONE_ZERO, 3, false, 8, "1122338000000000"},
        {LA_MAC_PAD_ONE_ZERO, 7, false, 8, "1122334455667780"},
        {LA_MAC_PAD_ONE_ZERO, 0, false, 8, "8000000000000000"},
        {LA_MAC_PAD_ONE_ZERO, 0, true, 8, "8000000000000000"},
        // 0x80 then zeros unless the message filled whole blocks
        {LA_MAC_PAD_ONE_ZERO_IF_NEEDED, 3, false, 8, "1122338000000000"},
        {LA_MAC_PAD_ONE_ZERO_IF_NEEDED, 0, false, 0, "eeeeeeeeeeeeeeee"},
        {LA_MAC_PAD_ONE_ZERO_IF_NEEDED, 0, true, 8, "8000000000000000"},
        // nothing at all
        {LA_MAC_PAD_NONE, 3, false, 3, "112233eeeeeeeeee"},
        {LA_MAC_PAD_NONE, 0, true, 0, "eeeeeeeeeeeeeeee"},
        // a full block: the zero methods have nothing to add
        {LA_MAC_PAD_ZERO, 8, false, 8, "1122334455667788"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("padding " + std::to_string(c.padding) + " pending " + std::to_string(c.pending) +
                     (c.emptyMessage ? " empty" : ""));
        const PadResult r = pad(c.padding, c.pending, c.emptyMessage);
        EXPECT_EQ(r.processed, c.processed);
        EXPECT_EQ(r.block, c.block);
    }
}

TEST(MacPad, Refusals) {
    LaOctet block[9] = {};
    EXPECT_TRUE(isSiteText(thrownText<LaInternalErrorException>([&] { laMacPad(LA_MAC_PAD_ZERO, block, 8, 9, false); })
                               .c_str(),
                           "LaInternalErrorException", "Przepełniony bufor.", "laMacPad", kMacFile));
    for (int unknown : {-1, 5, 100}) {
        EXPECT_TRUE(isSiteText(thrownText<LaLibNotImplementedException>([&] { laMacPad(unknown, block, 8, 0, true); })
                                   .c_str(),
                               "LaLibNotImplementedException", "Nieznany algorytm.", "laMacPad", kMacFile))
            << unknown;
    }
    // A full block leaves no room for the 0x80 octet: refused rather than written past the block.
    for (int padding : {LA_MAC_PAD_ONE_ZERO, LA_MAC_PAD_ONE_ZERO_IF_NEEDED}) {
        block[8] = 0x5a;
        EXPECT_TRUE(
            isSiteText(thrownText<LaInternalErrorException>([&] { laMacPad(padding, block, 8, 8, false); }).c_str(),
                       "LaInternalErrorException", "Przepełniony bufor.", "laMacPad", kMacFile))
            << padding;
        EXPECT_EQ(block[8], 0x5a);
    }
}

}  // namespace
