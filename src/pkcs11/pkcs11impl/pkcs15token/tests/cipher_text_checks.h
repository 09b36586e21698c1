#pragma once

// The token's decryption of cipher texts that no encryption under the key
// gives (c = n, c = n + 1, c = 2^8k - 1) and of wrong lengths: refused
// before the card is asked, with either mechanism; c = n - 1 still reaches
// the card. And the decipher commands a card model received.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "libsmartcard/tests/cardmodel/apdu_card.h"
#include "src/pkcs11/pkcs11impl/pkcs15token/pkcs15token.h"

namespace ciphertexttest {

using Bytes = std::vector<std::uint8_t>;

// `n` plus `delta` (1 or -1) in as many octets; n is odd, so n - 1 borrows nothing.
inline Bytes offsetBy(Bytes n, int delta)
{
    if (delta < 0) {
        --n.back();
        return n;
    }
    for (std::size_t i = n.size(); i-- > 0;)
        if (++n[i] != 0) break;
    return n;
}

// Decipher commands (PSO DECIPHER) a card model received.
template <typename Model>
    requires requires(const Model &m) { m.received(); }
std::size_t decipherCommands(const Model &model)
{
    std::size_t n = 0;
    for (const auto &received : model.received())
        if (received.apdu.ins == 0x2A && received.apdu.p1 == 0x80 && received.apdu.p2 == 0x86) ++n;
    return n;
}

// The same for a model that keeps the commands as sent.
inline std::size_t decipherCommands(const orvalis::test::ApduCard &model)
{
    std::size_t n = 0;
    for (const Bytes &command : model.commands())
        if (command.size() >= 4 && command[1] == 0x2A && command[2] == 0x80 && command[3] == 0x86) ++n;
    return n;
}

// `deciphers` counts the decipher commands the card has received so far.
inline void expectRefusedBeforeTheCard(CPkcs15Token &token, CK_OBJECT_HANDLE key, const Bytes &modulus,
                                       const std::vector<CK_MECHANISM_TYPE> &mechanisms,
                                       const std::function<std::size_t()> &deciphers)
{
    ASSERT_FALSE(modulus.empty());
    ASSERT_EQ(modulus.back() & 1, 1);
    const std::size_t k = modulus.size();
    Bytes withLeadingZero{0x00};
    withLeadingZero.insert(withLeadingZero.end(), modulus.begin(), modulus.end());
    withLeadingZero.back() = 0x01;
    const struct {
        const char *name;
        Bytes input;
        CK_RV expected;
    } cases[] = {
        {"c = n", modulus, CKR_ENCRYPTED_DATA_INVALID},
        {"c = n + 1", offsetBy(modulus, 1), CKR_ENCRYPTED_DATA_INVALID},
        {"c = 2^8k - 1", Bytes(k, 0xFF), CKR_ENCRYPTED_DATA_INVALID},
        {"k - 1 octets", Bytes(k - 1, 0x01), CKR_ENCRYPTED_DATA_LEN_RANGE},
        {"k + 1 octets, a leading zero", withLeadingZero, CKR_ENCRYPTED_DATA_LEN_RANGE},
        {"no octets", Bytes{}, CKR_ENCRYPTED_DATA_LEN_RANGE},
    };
    for (const CK_MECHANISM_TYPE mechanism : mechanisms) {
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", mechanism " << mechanism);
            const std::size_t before = deciphers();
            Bytes plain(k, 0xAA);
            CK_ULONG length = plain.size();
            EXPECT_EQ(token.Decrypt(mechanism, key, c.input.data(), c.input.size(), plain.data(), &length),
                      c.expected);
            EXPECT_EQ(deciphers(), before);
            EXPECT_EQ(plain, Bytes(k, 0xAA));
        }
        // Just below n the card is asked.
        const std::size_t before = deciphers();
        const Bytes below = offsetBy(modulus, -1);
        Bytes plain(k);
        CK_ULONG length = plain.size();
        token.Decrypt(mechanism, key, below.data(), below.size(), plain.data(), &length);
        EXPECT_GT(deciphers(), before) << "mechanism " << mechanism;
    }
}

}  // namespace ciphertexttest
