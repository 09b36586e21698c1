#include "libsmartcard/sc_atr.h"

#include "testsupport/hex.h"
#include "testsupport/random_data.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

using orvalis::test::Bytes;
using orvalis::test::fromHex;
using orvalis::test::toHex;

namespace {

// Hex texts here may carry spaces between groups; shown hex is upper case.
Bytes hex(std::string_view text)
{
    std::string digits;
    for (char c : text)
        if (c != ' ')
            digits += c;
    return fromHex(digits);
}

std::string hexOf(const Bytes &b)
{
    std::string s = toHex(b);
    for (char &c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

struct Atr {
    bool ok = false;
    Bytes historical;
    const std::uint8_t *historicalPtr = nullptr;
    std::uint32_t protocols = 0xDEAD, bitRate = 0xDEAD;
};

Atr parse(const Bytes &b, std::size_t length)
{
    Atr a;
    std::size_t count = 0;
    a.ok = parseAtr(b.data(), length, &a.historicalPtr, &count, &a.protocols, &a.bitRate);
    if (a.ok && a.historicalPtr != nullptr)
        a.historical.assign(a.historicalPtr, a.historicalPtr + count);
    return a;
}

struct Case {
    const char *name, *atr, *historical;
    std::uint32_t protocols, bitRate;
    std::size_t minimalLength; // shorter prefixes are refused
};

const Case kCases[] = {
    {"no interface bytes", "3B021450", "1450", 0, 0, 4},
    {"inverse convention, TB1 TC1", "3F6525002C09699000", "2C09699000", 0, 0, 9},
    {"TA1 only", "3B111101", "01", 0, 9600, 4},
    // JCOP 41: TA1 13, TD1 T=1 announcing TD2 (T=1 with TA3 TB3), TCK.
    {"JCOP", "3BF81300008131FE454A434F5076323431B7", "4A434F5076323431", SC_PROTOCOL_T1, 38400,
     17},
    // TD1 T=0 announcing TD2 T=1 (no further TD): only T=0 is recorded.
    {"T=0 then T=1", "3B8E800180318066B0840C016E01830090001C", "80318066B0840C016E0183009000",
     SC_PROTOCOL_T0, 0, 18},
};

TEST(Atr, ParsesRealAtrs)
{
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        const Bytes atr = hex(c.atr);
        const Atr a = parse(atr, atr.size());
        ASSERT_TRUE(a.ok);
        EXPECT_EQ(hexOf(a.historical), c.historical);
        EXPECT_EQ(a.protocols, c.protocols);
        EXPECT_EQ(a.bitRate, c.bitRate);
        for (std::size_t n = 0; n < c.minimalLength; ++n)
            EXPECT_FALSE(parse(atr, n).ok) << "prefix " << n;
    }
}

TEST(Atr, BitRateFromTa1)
{
    // 3B 96 announces TA1 and TD1 and six historical bytes; give them all.
    const Bytes atr = hex("3B9696801FC6 803180738001");
    const Atr a = parse(atr, atr.size());
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(a.bitRate, 223200u);
    EXPECT_EQ(a.protocols, SC_PROTOCOL_T0);
    // Reserved Fi or Di give 0.
    const Bytes reserved = hex("3B1070");
    EXPECT_TRUE(parse(reserved, reserved.size()).ok);
    EXPECT_EQ(parse(reserved, reserved.size()).bitRate, 0u);
}

TEST(Atr, RefusesBadAtrs)
{
    for (const char *text : {"", "3B", "3C021450", "003B00", "3B0F01", "3B80", "3B8080", "3B20"}) {
        SCOPED_TRACE(text);
        const Bytes atr = hex(text);
        EXPECT_FALSE(parse(atr, atr.size()).ok);
    }
    EXPECT_FALSE(parseAtr(nullptr, 4, nullptr, nullptr, nullptr, nullptr));
}

TEST(Atr, HostileInputStaysInBounds)
{
    orvalis::test::TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (int round = 0; round < 20000; ++round) {
        Bytes atr = rng.bytes(rng.uniform(0, 12));
        if (!atr.empty())
            atr[0] = rng.uniform(0, 3) != 0 ? 0x3B : atr[0];
        const std::uint8_t *historical = nullptr;
        std::size_t count = 0;
        std::uint32_t protocols = 0, rate = 0;
        if (parseAtr(atr.data(), atr.size(), &historical, &count, &protocols, &rate)) {
            ASSERT_EQ(count, static_cast<std::size_t>(atr[1] & 0x0F));
            if (count != 0) {
                ASSERT_LE(historical + count, atr.data() + atr.size());
            }
            ASSERT_EQ(protocols & ~(SC_PROTOCOL_T0 | SC_PROTOCOL_T1), 0u);
        }
    }
}

TEST(Atr, NoHistoricalBytesGiveNull)
{
    const Bytes atr = hex("3B00");
    const std::uint8_t *historical = atr.data();
    std::size_t count = 99;
    ASSERT_TRUE(parseAtr(atr.data(), atr.size(), &historical, &count, nullptr, nullptr));
    EXPECT_EQ(historical, nullptr);
    EXPECT_EQ(count, 0u);
}

} // namespace
