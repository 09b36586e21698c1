/*
 * Checks that four CBC-based MACs can resume from a chaining value computed elsewhere. OpenSSL
 * supplies the chain after the first part of a message, initChained takes it in place of init, and
 * the result must equal the MAC computed in one go by the same object.
 */
#include <memory>

#include <gtest/gtest.h>

#include "labasic/laexception.h"
#include "lasym/aescmac.h"
#include "lasym/labc.h"
#include "lasym/laansimac.h"
#include "lasym/lacbcmac.h"
#include "lasym/laemac.h"
#include "testsupport/hex.h"
#include "testsupport/openssl_oracle.h"
#include "testsupport/random_data.h"

namespace {

using orvalis::test::Bytes;
using orvalis::test::size32;
using orvalis::test::TestRandom;
using orvalis::test::toHex;

Bytes macOf(LaMac &mac) {
    Bytes out(mac.getMacOctets());
    mac.getMac(0, out.data());
    return out;
}

// A MAC started from the CBC chain after whole blocks M1 continues the
// message: its MAC over M2 is the MAC over M1 || M2.
TEST(CbcMacChained, ContinuesTheMessageFromItsChainingValue) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    const struct {
        const char *name;
        std::unique_ptr<LaCbcMac> mac;
        unsigned int keyOctets;
        const char *cbc;        // OpenSSL cipher of the first key's chain
        unsigned int chainKey;  // octets of the key that run the chain
    } cases[] = {
        {"CBC-MAC", std::make_unique<LaCbcMac>(LA_BC_DES, LA_MAC_PAD_ONE_ZERO), 8, "DES-CBC", 8},
        {"EMAC", std::make_unique<LaEMac>(LA_BC_AES, LA_MAC_PAD_ZERO), 32, "AES-128-CBC", 16},
        {"ANSI MAC", std::make_unique<LaAnsiMac>(LA_BC_DES, LA_MAC_PAD_ONE_ZERO), 16, "DES-CBC", 8},
        {"AES-CMAC", std::make_unique<LaAesCmac>(), 16, "AES-128-CBC", 16},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The MAC length stands in for the cipher's block size: 16 for AES, 8 for DES.
        const unsigned int block = c.mac->getMacOctets() == 16 ? 16 : 8;
        const Bytes key = rng.bytes(c.keyOctets);
        // The first part is whole blocks, since a chaining value exists only at a block boundary.
        // The second is 11 or 19 octets, so finish also has to handle an incomplete block.
        const Bytes m1 = rng.bytes(3 * block), m2 = rng.bytes(block + 3);
        // EMAC and ANSI MAC get two keys in one buffer; the chain runs under the first.
        const Bytes firstKey(key.begin(), key.begin() + c.chainKey);
        const Bytes cbc = orvalis::test::cipher(c.cbc, firstKey, Bytes(block, 0), m1, true, false);
        const Bytes chain(cbc.end() - block, cbc.end());

        c.mac->setKey(key.data(), size32(key));
        Bytes whole = m1;
        whole.insert(whole.end(), m2.begin(), m2.end());
        c.mac->compute(whole.data(), size32(whole));
        const Bytes expected = macOf(*c.mac);

        // The key set above stays in force, so only the session is restarted.
        c.mac->initChained(chain.data(), size32(chain));
        c.mac->step(m2.data(), size32(m2));
        c.mac->finish();
        EXPECT_EQ(toHex(macOf(*c.mac)), toHex(expected));
        // The chaining value must be present and exactly one block long.
        EXPECT_THROW(c.mac->initChained(chain.data(), block - 1), LaArgumentRangeException);
        EXPECT_THROW(c.mac->initChained(nullptr, block), LaArgumentRangeException);
    }
}

}  // namespace
