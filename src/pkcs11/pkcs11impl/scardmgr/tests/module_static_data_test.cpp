#include "src/pkcs11/pkcs11impl/scardmgr/module_static_data.h"

#include <gtest/gtest.h>

#include <cstring>

#include "libsmartcard/sc_filehdr.h"

namespace {

TEST(CheckCardName, ExactDfNameOnly)
{
    struct Case {
        const char *dfName;  // null: none set
        const char *name;
        ScStatus expected;
    } cases[] = {
        {"KALVEX", kCardNameKalvex, SC_OK},
        {"KALVEX MASTER", kCardNameKalvexMaster, SC_OK},
        {"KALVEX MASTER", kCardNameKalvex, SC_E_CARD_UNSUPPORTED},
        {"KALVEX", kCardNameKalvexMaster, SC_E_CARD_UNSUPPORTED},
        {"kalvex", kCardNameKalvex, SC_E_CARD_UNSUPPORTED},
        {nullptr, kCardNameKalvex, SC_E_CARD_UNSUPPORTED},
    };
    for (const Case &c : cases) {
        SCFileHeader header(false);
        if (c.dfName) {
            ASSERT_TRUE(header.SetDfName(reinterpret_cast<const std::uint8_t *>(c.dfName),
                                         static_cast<std::uint16_t>(std::strlen(c.dfName))));
        }
        EXPECT_EQ(CheckCardName(&header, c.name), c.expected) << (c.dfName ? c.dfName : "<none>") << " " << c.name;
    }
    EXPECT_EQ(CheckCardName(nullptr, kCardNameKalvex), SC_E_CARD_UNSUPPORTED);
}

TEST(SigningAlgorithmCode, DiffersFromTheSigningApplicationAtOneAndFifteen)
{
    const int expected[] = {0, 0, 84, 86, 85, 86, 13, 82, 87, 88, 88, 88, 84, 88, 72, 82, 0, 84, 90, 90, 82};
    for (std::uint8_t code = 0; code < 21; ++code) EXPECT_EQ(SigningAlgorithmCode(code), expected[code]) << +code;
    EXPECT_EQ(SigningAlgorithmCode(21), 0);
    EXPECT_EQ(SigningAlgorithmCode(255), 0);
}

} // namespace
