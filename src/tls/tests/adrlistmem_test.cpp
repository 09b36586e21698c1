#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "src/base/orvresultcodes.h"
#include "src/tls/adrlistmem.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/tempdir.h"

namespace {

using orvalis::test::Bytes;

const Bytes &certificate() {
    static const Bytes der = [] {
        orvalis::test::TempDir dir;
        const auto key = orvalis::test::opensslGenKey(dir.path(), "k", {"RSA", "-pkeyopt", "rsa_keygen_bits:2048"});
        return orvalis::test::opensslSelfSigned(dir.path(), "c", key, {}).der;
    }();
    return der;
}

// The list bytes of `items` certificates: 00 04 L DER ... 00 00.
Bytes listOf(int items) {
    const Bytes &der = certificate();
    Bytes list;
    for (int i = 0; i < items; ++i) {
        list.insert(list.end(), {0x00, 0x04});
        for (int shift = 0; shift < 32; shift += 8) list.push_back(static_cast<std::uint8_t>(der.size() >> shift));
        list.insert(list.end(), der.begin(), der.end());
    }
    list.insert(list.end(), {0x00, 0x00});
    return list;
}

int append(Bytes &buffer, const Bytes &der) {
    return orvAddCertToAdrListMemAPI(buffer.data(), static_cast<std::int32_t>(buffer.size()), der.data(),
                                     static_cast<std::int32_t>(der.size()));
}

TEST(AddressList, InitNeedsTwoBytes) {
    std::uint8_t buffer[3] = {7, 7, 7};
    EXPECT_EQ(orvInitAdrListAPI(nullptr, 2), EORV_API_INV_PAR);
    EXPECT_EQ(orvInitAdrListAPI(buffer, 1), EORV_API_INV_PAR);
    EXPECT_EQ(buffer[0], 7);
    EXPECT_EQ(orvInitAdrListAPI(buffer, 2), ORV_OK);
    EXPECT_EQ(Bytes(buffer, buffer + 3), (Bytes{0, 0, 7}));
}

TEST(AddressList, BufferSizesAroundOneItem) {
    const Bytes &der = certificate();
    const std::size_t needed = der.size() + 8;  // separator, tag, length, DER, separator, end
    for (const std::size_t size : {needed - 1, needed, needed + 5}) {
        Bytes buffer(size, 0xAA);
        ASSERT_EQ(orvInitAdrListAPI(buffer.data(), static_cast<std::int32_t>(size)), ORV_OK);
        const Bytes before = buffer;
        if (size < needed) {
            EXPECT_EQ(append(buffer, der), EORV_API_INV_PAR);
            EXPECT_EQ(buffer, before);
            continue;
        }
        EXPECT_EQ(append(buffer, der), ORV_OK);
        const Bytes expected = listOf(1);
        EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(expected.size())), expected);
        EXPECT_TRUE(std::all_of(buffer.begin() + static_cast<std::ptrdiff_t>(expected.size()), buffer.end(),
                                [](std::uint8_t b) { return b == 0xAA; }));
    }
}

TEST(AddressList, AppendsBehindEarlierItems) {
    const Bytes &der = certificate();
    Bytes buffer = listOf(0);
    buffer.resize(2 * (der.size() + 6) + 2);
    EXPECT_EQ(append(buffer, der), ORV_OK);
    EXPECT_EQ(append(buffer, der), ORV_OK);
    EXPECT_EQ(buffer, listOf(2));
    EXPECT_EQ(append(buffer, der), EORV_API_INV_PAR);
    EXPECT_EQ(buffer, listOf(2));
}

TEST(AddressList, RefusesBadArgumentsAndMalformedLists) {
    const Bytes &der = certificate();
    Bytes good = listOf(0);
    good.resize(der.size() + 100);
    auto withPrefix = [&](const Bytes &prefix) {
        Bytes list = good;
        std::copy(prefix.begin(), prefix.end(), list.begin());
        return list;
    };
    // Empty certificate items up to the end of the buffer, no end item.
    Bytes noEnd;
    while (noEnd.size() + 6 <= good.size()) noEnd.insert(noEnd.end(), {0x00, 0x04, 0x00, 0x00, 0x00, 0x00});
    const struct {
        const char *name;
        Bytes list;
    } lists[] = {
        {"first byte 05", withPrefix({0x05, 0x00})},
        {"unknown tag", withPrefix({0x00, 0x03})},
        {"length beyond the buffer", withPrefix({0x00, 0x04, 0xFF, 0xFF, 0xFF, 0x7F})},
        {"length of the whole 32 bits", withPrefix({0x00, 0x04, 0xFF, 0xFF, 0xFF, 0xFF})},
        {"no end item", noEnd},
    };
    for (const auto &c : lists) {
        Bytes list = c.list;
        const Bytes before = list;
        EXPECT_EQ(append(list, der), EORV_API_INV_PAR) << c.name;
        EXPECT_EQ(list, before) << c.name;
    }

    Bytes list = good;
    const Bytes notCertificate{0x30, 0x03, 0x02, 0x01, 0x05};
    EXPECT_EQ(append(list, notCertificate), EORV_API_INV_PAR);
    EXPECT_EQ(orvAddCertToAdrListMemAPI(list.data(), static_cast<std::int32_t>(list.size()), nullptr, 10),
              EORV_API_INV_PAR);
    EXPECT_EQ(orvAddCertToAdrListMemAPI(list.data(), static_cast<std::int32_t>(list.size()), der.data(), -1),
              EORV_API_INV_PAR);
    EXPECT_EQ(orvAddCertToAdrListMemAPI(nullptr, 1000, der.data(), static_cast<std::int32_t>(der.size())),
              EORV_API_INV_PAR);
    EXPECT_EQ(orvAddCertToAdrListMemAPI(list.data(), 5, der.data(), static_cast<std::int32_t>(der.size())),
              EORV_API_INV_PAR);
    EXPECT_EQ(list, good);
}

}  // namespace
