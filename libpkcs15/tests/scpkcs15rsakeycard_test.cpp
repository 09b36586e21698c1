// An RSA public key written to a ClassIC card model's key file and read
// back out of it by a second key object.
#include <gtest/gtest.h>

#include <vector>

#include "libpkcs15/scpkcs15rsakeyobject.h"
#include "libsmartcard/tests/card_test_reader.h"
#include "libsmartcard/tests/classic_card_support.h"

namespace {

using orvalis::test::Bytes;

// The two key objects share nothing but the card, so what the reader returns can only have come
// from the key file. The writer needs its path and creation template before it writes.
TEST(RsaPublicKeyOnClassic, WrittenToAKeyFileAndReadBack)
{
    classictest::AuthenticatedCard card;
    const std::vector<std::uint16_t> ids{0x3F00, 0x4420};
    const SCPath path(ids.data(), 2);
    SCPkcs15PublicRsaKeyObject writer(&card.card);
    writer.SetPath(path, 0, 0);
    SCCardProfile profile = classictest::personalisationProfile();
    writer.SetCreationTemplate(0, 0x0011, &profile);
    // Setting 0x80 in each octet, 80, 87, 8e and so on, keeps the first one nonzero, so the
    // modulus has its full 1024 bits.
    Bytes modulus(128);
    for (std::size_t i = 0; i < modulus.size(); ++i)
        modulus[i] = static_cast<std::uint8_t>(0x80 | (i * 7));
    const Bytes exponent{0x01, 0x00, 0x01};
    ASSERT_EQ(writer.WritePublicKey(modulus.data(), 128, exponent.data(), 3), SC_OK);
    EXPECT_TRUE(writer.IsCardKey());
    EXPECT_TRUE(card.model().hasFile(0x4420));

    SCPkcs15PublicRsaKeyObject reader(&card.card);
    reader.SetPath(path, 0, 0);
    ASSERT_EQ(reader.Load(false), SC_OK);
    EXPECT_TRUE(reader.IsCardKey());
    RSAPublicKey &value = reader.Value();
    // Leading zeros are dropped because the stored integer may carry a sign octet that the written
    // modulus lacks.
    Bytes n(value.modulus.data, value.modulus.data + value.modulus.length);
    while (!n.empty() && n.front() == 0)
        n.erase(n.begin());
    EXPECT_EQ(n, modulus);
}

}  // namespace
