/*
 * Exercises the secure messaging context SCSmCtx without a card model: the tests key a context,
 * protect commands, unwrap responses and compare the bytes with values that OpenSSL computes
 * through the smoracle helpers. protect and unprotect wrap the two calls with their in-out
 * lengths. A context carries a counter or chaining value from one message to the next, so the
 * order of calls in a test decides which MAC is expected. The ISO tests cover data objects,
 * counters and response checks, the GlobalPlatform ones SCP01 and SCP02, and the rest keying,
 * channel life cycle, overheads and key encryption.
 */
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "libsmartcard/sc_dh.h"
#include "libsmartcard/sc_smalg.h"
#include "libsmartcard/sc_smctx.h"
#include "libsmartcard/sc_status.h"
#include "libutils/src/vidid.h"
#include "sm_card_oracle.h"
#include "testsupport/random_data.h"

namespace {

using orvalis::test::Bytes;
using orvalis::test::fromHex;
using orvalis::test::TestRandom;
using orvalis::test::toHex;
using namespace smoracle;

int len(const Bytes &b) {
    return static_cast<int>(b.size());
}

// Null stands for absent data or an absent counter; an empty vector's data() is not guaranteed to
// be null.
const std::uint8_t *ptr(const Bytes &b) {
    return b.empty() ? nullptr : b.data();
}

// A protected command as our context writes it.
struct Protected {
    ScStatus status;
    std::uint8_t cla;
    Bytes body;
};

// Runs one command through ctx and moves its counter or chain on, which some callers want without
// looking at the result. The header bytes are copies; the class byte is handed back because
// protection changes it.
Protected protect(SCSmCtx &ctx, std::uint8_t cla, std::uint8_t ins, std::uint8_t p1, std::uint8_t p2,
                  const Bytes &data, std::uint32_t le) {
    Protected p{0, cla, Bytes(1024)};
    // Room on entry, bytes written on return. After an error it may hold a needed length instead,
    // so the body is then emptied and not cut to it.
    std::uint32_t outLen = static_cast<std::uint32_t>(p.body.size());
    p.status = ctx.ProtectCommand(&p.cla, &ins, &p1, &p2, &le, ptr(data), static_cast<std::uint32_t>(data.size()),
                                  p.body.data(), &outLen);
    p.body.resize(p.status == SC_OK ? outLen : 0);
    return p;
}

struct Unprotected {
    ScStatus status;
    Bytes data;
    std::uint16_t sw;
};

Unprotected unprotect(SCSmCtx &ctx, const Bytes &response, std::uint32_t room = 512) {
    // The status word starts as FFFF, so a call that leaves it alone can be told from one that
    // clears it to 0, as failed ISO checks must.
    Unprotected u{0, Bytes(room), 0xFFFF};
    std::uint32_t outLen = room;
    u.status = ctx.UnprotectResponse(ptr(response), static_cast<std::uint32_t>(response.size()), u.data.data(), &outLen,
                                     &u.sw);
    u.data.resize(u.status == SC_OK ? outLen : 0);
    return u;
}

Bytes ssc8(std::uint8_t last) {
    Bytes s(8, 0);
    s[7] = last;
    return s;
}

// ISO/IEC 7816-4 secure messaging with a retail MAC over DES and 3DES_112
// encryption; the card side computes with OpenSSL.
class IsoSm : public ::testing::Test {
protected:
    const Bytes macKey = fromHex("0123456789abcdeffedcba9876543210");
    const Bytes encKey = fromHex("404142434445464748494a4b4c4d4e4f");

    // Level 1 is MAC only, 3 is MAC and encryption. The counter passed is the last one used: with
    // impl 0 the first message runs under the next value. EXPECT is needed because ASSERT does not
    // compile in a function that returns a value.
    std::unique_ptr<SCSmCtx> keyed(int level, int impl = 0, Bytes ssc = Bytes(8, 0)) {
        auto ctx = std::make_unique<SCSmCtx>(SC_SM_MODE_ISO, impl);
        EXPECT_EQ(ctx->SetIsoKeys(level, SC_MAC_ALGO_RETAIL, SC_BC_ALGO_DES, SC_PAD_ALGO_GUARD, macKey.data(),
                                  len(macKey), ptr(ssc), len(ssc), SC_ENC_ALGO_CBC, SC_BC_ALGO_3DES112,
                                  SC_PAD_ALGO_GUARD, encKey.data(), len(encKey), nullptr, 0),
                  SC_OK);
        return ctx;
    }

    Bytes mac(const Bytes &ssc, const Bytes &header4, const Bytes &objects) const {
        // The header is padded to a block of its own, 0cb00000 to 0cb0000080000000, and the whole
        // input is padded again. With the Le object 970104 that makes three blocks: counter,
        // header, object.
        return retailMac(macKey, {}, pad80(cat(cat(ssc, pad80(header4, 8)), objects), 8));
    }

    Bytes encryptData(const Bytes &plain) const {
        return encrypt("DES-EDE-CBC", encKey, Bytes(8, 0), pad80(plain, 8));
    }
};

TEST_F(IsoSm, CommandWithoutDataCarriesLeAndMac) {
    auto ctx = keyed(3);
    const Protected p = protect(*ctx, 0x00, 0xB0, 0x00, 0x00, {}, 4);
    ASSERT_EQ(p.status, SC_OK);
    EXPECT_EQ(p.cla, 0x0C);
    // The MAC covers the changed class byte, so the expected header starts with 0c. There is no
    // data object, since there are no data to encrypt.
    const Bytes expectedMac = mac(ssc8(1), fromHex("0cb00000"), fromHex("970104"));
    EXPECT_EQ(toHex(p.body), "9701048e08" + toHex(expectedMac));
    int sscLen = 0;
    EXPECT_EQ(toHex(ctx->GetSsc(&sscLen), 8), "0000000000000001");
}

TEST_F(IsoSm, DataObjectsByLevelAndInstruction) {
    const Bytes data = fromHex("0102030405");
    // With encryption, an even INS gives object 87, whose value starts with the padding indicator
    // 01, hence length 9 for one 8-byte block. An odd INS gives object 85 without it, length 8. At
    // level 1 the data go in clear in object 81. Le 0 and 256 both become 00; 300 needs two bytes,
    // 012c.
    const struct {
        int level;
        std::uint8_t ins;
        std::uint32_t le;
        Bytes dataObject;
        const char *leObject;
    } cases[] = {
        {3, 0xD6, 0, cat(fromHex("870901"), encryptData(data)), "970100"},
        {3, 0xD7, 0, cat(fromHex("8508"), encryptData(data)), "970100"},
        {1, 0xD6, 256, cat(fromHex("8105"), data), "970100"},
        {1, 0xD6, 300, cat(fromHex("8105"), data), "9702012c"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ins);
        auto ctx = keyed(c.level);
        const Protected p = protect(*ctx, 0x00, c.ins, 0x00, 0x00, data, c.le);
        ASSERT_EQ(p.status, SC_OK);
        const Bytes objects = cat(c.dataObject, fromHex(c.leObject));
        const Bytes header = {0x0C, c.ins, 0x00, 0x00};
        EXPECT_EQ(toHex(p.body), toHex(objects) + "8e08" + toHex(mac(ssc8(1), header, objects)));
    }
}

TEST_F(IsoSm, CounterPerImplementation) {
    // impl 0: the SSC advances before every command and every response.
    auto counting = keyed(1, 0);
    const Protected first = protect(*counting, 0x00, 0xB0, 0, 0, {}, 0);
    const Protected second = protect(*counting, 0x00, 0xB0, 0, 0, {}, 0);
    // Two equal commands get different MACs, because the counter has moved from 1 to 2.
    EXPECT_EQ(toHex(second.body), "9701008e08" + toHex(mac(ssc8(2), fromHex("0cb00000"), fromHex("970100"))));
    EXPECT_NE(first.body, second.body);
    const Bytes objects = fromHex("99029000");
    // Commands and responses draw on one counter: after two commands the response is checked under
    // 3.
    const Unprotected u =
        unprotect(*counting, cat(cat(objects, fromHex("8e08")), retailMac(macKey, {}, pad80(cat(ssc8(3), objects), 8))));
    EXPECT_EQ(u.status, SC_OK);

    // impl 3: the card layer supplies the SSC; the context leaves it as it is.
    auto fixed = keyed(1, 3, ssc8(7));
    const Protected a = protect(*fixed, 0x00, 0xB0, 0, 0, {}, 0);
    const Protected b = protect(*fixed, 0x00, 0xB0, 0, 0, {}, 0);
    EXPECT_EQ(a.body, b.body);
    EXPECT_EQ(toHex(a.body), "9701008e08" + toHex(mac(ssc8(7), fromHex("0cb00000"), fromHex("970100"))));
}

TEST_F(IsoSm, ResponsesChecked) {
    const Bytes plain = fromHex("a1a2a3a4a5a6a7a8a9");
    const Bytes sw = fromHex("99029000");
    // Nine bytes are padded to 16; with the indicator byte the length is 17, hex 11.
    const Bytes dataObject = cat(fromHex("871101"), encryptData(plain));
    const Bytes macInput = pad80(cat(cat(ssc8(2), dataObject), sw), 8);
    const Bytes good = cat(cat(cat(dataObject, sw), fromHex("8e08")), retailMac(macKey, {}, macInput));
    {
        auto ctx = keyed(3);
        // The stored counter is 1 and unwrapping steps it first, which is why the MAC above was
        // made under 2.
        ctx->SetSsc(ssc8(1).data(), 8);
        const Unprotected u = unprotect(*ctx, good);
        ASSERT_EQ(u.status, SC_OK);
        EXPECT_EQ(u.data, plain);
        EXPECT_EQ(u.sw, 0x9000);
    }
    {
        // Too little room: the needed length, no data.
        auto ctx = keyed(3);
        ctx->SetSsc(ssc8(1).data(), 8);
        Bytes out(4);
        std::uint32_t outLen = 4;
        std::uint16_t inner = 0;
        EXPECT_EQ(ctx->UnprotectResponse(good.data(), static_cast<std::uint32_t>(good.size()), out.data(), &outLen,
                                         &inner),
                  SC_E_INSUFFICIENT_BUFFER);
        EXPECT_EQ(outLen, plain.size());
    }
    // Made under counter 1 because the contexts in the table start at 0.
    const Bytes swOnly = cat(cat(sw, fromHex("8e08")), retailMac(macKey, {}, pad80(cat(ssc8(1), sw), 8)));
    Bytes wrongMac = swOnly;
    wrongMac.back() ^= 0x01;
    Bytes swChanged = swOnly;
    // Byte 3 is the low half of the status word in 99 02 90 00, so this claims 9001 under the MAC
    // for 9000.
    swChanged[3] = 0x01;
    // Malformed objects give a format error, apart from missing or failed MACs. The padding
    // indicator row shows the order of the checks: its MAC does not cover the added object 87
    // either, yet the format error is what comes out.
    const struct {
        const char *name;
        Bytes response;
        ScStatus status;
    } cases[] = {
        {"status only", swOnly, SC_OK},
        {"no MAC", sw, SC_E_CRYPT_ERROR},
        {"short MAC", cat(sw, fromHex("8e0411223344")), SC_E_CRYPT_ERROR},
        {"wrong MAC", wrongMac, SC_E_CRYPT_ERROR},
        {"status changed", swChanged, SC_E_CRYPT_ERROR},
        {"padding indicator", cat(fromHex("870102"), swOnly), SC_E_INVALID_DATA_FORMAT},
        {"value past the end", fromHex("99029000" "8e08112233"), SC_E_INVALID_DATA_FORMAT},
        {"status of 3 bytes", fromHex("9903900000"), SC_E_INVALID_DATA_FORMAT},
        {"one byte", fromHex("99"), SC_E_INVALID_DATA_FORMAT},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto ctx = keyed(3);
        const Unprotected u = unprotect(*ctx, c.response);
        EXPECT_EQ(u.status, c.status);
        // The status word from object 99 is passed on after the MAC has been verified; a failed
        // check yields 0, which cannot be taken for 9000.
        EXPECT_EQ(u.sw, c.status == SC_OK ? 0x9000 : 0);
        EXPECT_TRUE(u.data.empty());
    }
    // Encrypted data under a MAC-only level.
    auto macOnly = keyed(1);
    // The MAC does not fit this context's counter either, yet the result is SC_E_BAD_USAGE: the
    // encrypted object is refused for the level before the MAC is judged.
    EXPECT_EQ(unprotect(*macOnly, good).status, SC_E_BAD_USAGE);
}

TEST_F(IsoSm, FailedCheckLeavesNoPlaintext) {
    const Bytes plain = fromHex("0011223344");
    const Bytes objects = cat(cat(fromHex("8105"), plain), fromHex("99029000"));
    const Bytes response = cat(cat(objects, fromHex("8e08")), Bytes(8, 0xEE));
    auto ctx = keyed(1);
    Bytes out(64, 0);
    std::uint32_t outLen = 64;
    std::uint16_t sw = 0;
    EXPECT_EQ(ctx->UnprotectResponse(response.data(), static_cast<std::uint32_t>(response.size()), out.data(), &outLen,
                                     &sw),
              SC_E_CRYPT_ERROR);
    // Object 81 carries its data in clear, so a copy made before the MAC check would show up here.
    EXPECT_EQ(out, Bytes(64, 0));
    EXPECT_EQ(sw, 0);
}

TEST(IsoSmAes, CmacAndIvFromTheCounter) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    const Bytes kMac = rng.bytes(16), kEnc = rng.bytes(16);
    Bytes ssc(16, 0);
    ssc[15] = 0x41;
    SCSmCtx ctx(SC_SM_MODE_ISO, 4);
    ASSERT_EQ(ctx.SetIsoKeys(3, SC_MAC_ALGO_CMAC, SC_BC_ALGO_AES, SC_PAD_ALGO_GUARD, kMac.data(), 16, ssc.data(), 16,
                             SC_ENC_ALGO_CBC, SC_BC_ALGO_AES, SC_PAD_ALGO_GUARD, kEnc.data(), 16, nullptr, 0),
              SC_OK);
    const Bytes data = rng.bytes(20);
    const Protected p = protect(ctx, 0x00, 0x2A, 0x9E, 0x9A, data, 0);
    ASSERT_EQ(p.status, SC_OK);

    Bytes ssc1 = ssc;
    ssc1[15] = 0x42;
    // The IV is the counter encrypted under the encryption key, not a zero block, so equal data
    // encrypt differently from command to command. 20 bytes are padded to 32, and the indicator
    // makes the length 33, hex 21.
    const Bytes iv = encrypt("AES-128-ECB", kEnc, {}, ssc1);
    const Bytes dataObject = cat(fromHex("872101"), encrypt("AES-128-CBC", kEnc, iv, pad80(data, 16)));
    const Bytes objects = cat(dataObject, fromHex("970100"));
    const Bytes macInput = pad80(cat(cat(ssc1, pad80(fromHex("0c2a9e9a"), 16)), objects), 16);
    const Bytes cmac8 = slice(orvalis::test::cmac("AES-128-CBC", kMac, macInput), 0, 8);
    EXPECT_EQ(toHex(p.body), toHex(objects) + "8e08" + toHex(cmac8));

    // A command without data still carries an (encrypted padding) data object.
    const Protected empty = protect(ctx, 0x00, 0xCA, 0x01, 0x02, {}, 256);
    ASSERT_EQ(empty.status, SC_OK);
    // Sixteen bytes of padding and the indicator make 17, hex 11. The 3DES context with impl 0
    // sends no data object in this case.
    EXPECT_EQ(toHex(slice(empty.body, 0, 3)), "871101");

    // The card's answer, built the same way.
    Bytes ssc4 = ssc;
    // The counter began at 41 and two commands took 42 and 43, so the answer runs under 44.
    ssc4[15] = 0x44;
    const Bytes answer = rng.bytes(33);
    const Bytes answerObject =
        cat(fromHex("873101"), encrypt("AES-128-CBC", kEnc, encrypt("AES-128-ECB", kEnc, {}, ssc4), pad80(answer, 16)));
    const Bytes answerObjects = cat(answerObject, fromHex("99026282"));
    const Bytes answerMac =
        slice(orvalis::test::cmac("AES-128-CBC", kMac, pad80(cat(ssc4, answerObjects), 16)), 0, 8);
    const Unprotected u = unprotect(ctx, cat(cat(answerObjects, fromHex("8e08")), answerMac));
    ASSERT_EQ(u.status, SC_OK);
    EXPECT_EQ(u.data, answer);
    EXPECT_EQ(u.sw, 0x6282);

    // An SSC that is not one AES block is refused.
    SCSmCtx shortSsc(SC_SM_MODE_ISO, 4);
    ASSERT_EQ(shortSsc.SetIsoKeys(3, SC_MAC_ALGO_CMAC, SC_BC_ALGO_AES, SC_PAD_ALGO_GUARD, kMac.data(), 16, ssc.data(),
                                  8, SC_ENC_ALGO_CBC, SC_BC_ALGO_AES, SC_PAD_ALGO_GUARD, kEnc.data(), 16, nullptr, 0),
              SC_OK);
    // The eight-byte counter is accepted along with the keys and refused at first use, where it
    // must fill a cipher block.
    EXPECT_EQ(protect(shortSsc, 0x00, 0x2A, 0, 0, data, 0).status, SC_E_BAD_PARAMS);
}

// GlobalPlatform SCP01 and SCP02; the card side computes with OpenSSL.
class GpSm : public ::testing::Test {
protected:
    const Bytes sMac = fromHex("101112131415161718191a1b1c1d1e1f");
    const Bytes sEnc = fromHex("202122232425262728292a2b2c2d2e2f");
    const Bytes dek = fromHex("303132333435363738393a3b3c3d3e3f");
    const Bytes rMac = fromHex("505152535455565758595a5b5c5d5e5f");
    const Bytes icv = fromHex("0102030405060708");
};

TEST_F(GpSm, Scp01MacChainsFromCommandToCommand) {
    SCSmCtx ctx(SC_SM_MODE_SCP01, 0x00);
    ASSERT_EQ(ctx.SetScp01Keys(1, sMac.data(), sEnc.data(), dek.data(), icv.data()), SC_OK);
    const Bytes data = fromHex("4f00");
    const Protected p = protect(ctx, 0x80, 0xF2, 0x40, 0x00, data, 0);
    ASSERT_EQ(p.status, SC_OK);
    EXPECT_EQ(p.cla, 0x84);
    // The MAC covers the command header as it will be sent: class 84 and Lc 0a, that is 2 data
    // bytes plus 8 for the MAC itself.
    const Bytes mac1 = cbcMac("DES-EDE-CBC", sMac, icv, pad80(cat(fromHex("84f240000a"), data), 8), 8);
    EXPECT_EQ(toHex(p.body), toHex(cat(data, mac1)));

    // The first command's MAC is the starting value of the second, used here without encrypting
    // it, so a skipped command would break the chain.
    const Protected next = protect(ctx, 0x80, 0xF2, 0x80, 0x00, data, 0);
    const Bytes mac2 = cbcMac("DES-EDE-CBC", sMac, mac1, pad80(cat(fromHex("84f280000a"), data), 8), 8);
    EXPECT_EQ(toHex(next.body), toHex(cat(data, mac2)));
    // Responses travel plainly.
    const Unprotected u = unprotect(ctx, fromHex("6f10"));
    EXPECT_EQ(u.status, SC_OK);
    EXPECT_EQ(toHex(u.data), "6f10");
}

TEST_F(GpSm, EncryptedFieldLengths) {
    const struct {
        int mode;
        std::size_t lc;
        std::size_t encrypted;
    } cases[] = {{SC_SM_MODE_SCP01, 7, 8}, {SC_SM_MODE_SCP01, 8, 16}, {SC_SM_MODE_SCP02, 8, 16}, {SC_SM_MODE_SCP02, 7, 8}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + "/" + std::to_string(c.lc));
        SCSmCtx ctx(c.mode, 0x15);
        const ScStatus keyed = c.mode == SC_SM_MODE_SCP01
                                   ? ctx.SetScp01Keys(3, sMac.data(), sEnc.data(), dek.data(), icv.data())
                                   : ctx.SetScp02Keys(3, sMac.data(), sEnc.data(), dek.data(), icv.data(), nullptr);
        ASSERT_EQ(keyed, SC_OK);
        const Bytes data(c.lc, 0xA5);
        const Protected p = protect(ctx, 0x80, 0xE2, 0x00, 0x00, data, 0);
        ASSERT_EQ(p.status, SC_OK);
        ASSERT_EQ(p.body.size(), c.encrypted + 8);
        // SCP01 encrypts a length byte in front of the data and pads only if needed: 7 bytes make
        // 8 without padding, 8 make 9 and grow to 16. SCP02 encrypts the data alone but pads in
        // any case, so 7 become 8 and 8 become 16.
        const Bytes field = c.mode == SC_SM_MODE_SCP01 ? cat(Bytes{static_cast<std::uint8_t>(c.lc)}, data) : data;
        const Bytes padded = c.mode == SC_SM_MODE_SCP01 && field.size() % 8 == 0 ? field : pad80(field, 8);
        EXPECT_EQ(toHex(slice(p.body, 0, c.encrypted)), toHex(encrypt("DES-EDE-CBC", sEnc, Bytes(8, 0), padded)));
    }
}

TEST_F(GpSm, Scp02MacWithEncryptedIcv) {
    SCSmCtx ctx(SC_SM_MODE_SCP02, 0x15);
    ASSERT_EQ(ctx.SetScp02Keys(3, sMac.data(), sEnc.data(), dek.data(), icv.data(), nullptr), SC_OK);
    const Bytes data = fromHex("0102030405060708");
    const Protected p = protect(ctx, 0x80, 0xE6, 0x0C, 0x00, data, 0);
    ASSERT_EQ(p.status, SC_OK);
    // Option 0x15 encrypts the chaining value with single DES under the first half of the MAC key
    // before use, the starting value included.
    const Bytes usedIcv = encrypt("DES-ECB", slice(sMac, 0, 8), {}, icv);
    // The MAC covers the plain data, with Lc hex 10 for 8 data and 8 MAC bytes. Encryption then
    // grows the data to 16 bytes, which is why the MAC is found at offset 16.
    const Bytes mac = retailMac(sMac, usedIcv, pad80(cat(fromHex("84e60c0010"), data), 8));
    EXPECT_EQ(toHex(slice(p.body, 16, 8)), toHex(mac));
    // The next command starts from the encrypted MAC of this one.
    const Protected next = protect(ctx, 0x80, 0xF2, 0x80, 0x00, {}, 0);
    const Bytes mac2 = retailMac(sMac, encrypt("DES-ECB", slice(sMac, 0, 8), {}, mac), pad80(fromHex("84f2800008"), 8));
    EXPECT_EQ(toHex(next.body), toHex(mac2));
    // impl bit 0x02: the C-MAC over the command as it was, with CLA and Lc unchanged.
    SCSmCtx plainMac(SC_SM_MODE_SCP02, 0x02);
    ASSERT_EQ(plainMac.SetScp02Keys(1, sMac.data(), nullptr, nullptr, icv.data(), nullptr), SC_OK);
    const Protected q = protect(plainMac, 0x80, 0xCA, 0x00, 0x66, {}, 0);
    // Class 80 and Lc 00 are what the caller passed, and the chaining value goes in unencrypted.
    // The class byte sent is 84 all the same.
    EXPECT_EQ(toHex(q.body), toHex(retailMac(sMac, icv, pad80(fromHex("80ca006600"), 8))));
    EXPECT_EQ(q.cla, 0x84);
}

TEST_F(GpSm, LongCommandsRefused) {
    for (int mode : {SC_SM_MODE_SCP01, SC_SM_MODE_SCP02}) {
        SCSmCtx ctx(mode, 0x05);
        ASSERT_EQ(mode == SC_SM_MODE_SCP01 ? ctx.SetScp01Keys(1, sMac.data(), nullptr, nullptr, icv.data())
                                           : ctx.SetScp02Keys(1, sMac.data(), nullptr, nullptr, icv.data(), nullptr),
                  SC_OK);
        // Lc is one byte: 248 + 8 is 256 and does not fit, 247 + 8 is 255 and does. The refused
        // command leaves the context usable for the next.
        EXPECT_EQ(protect(ctx, 0x80, 0xE8, 0, 0, Bytes(248, 1), 0).status, SC_E_SECURE_MESSAGING_TOO_LONG);
        EXPECT_EQ(protect(ctx, 0x80, 0xE8, 0, 0, Bytes(247, 1), 0).status, SC_OK);
    }
}

TEST_F(GpSm, Scp02ResponseMac) {
    SCSmCtx ctx(SC_SM_MODE_SCP02, 0x35);
    // With level -1 the option decides: 0x35 has bit 0x20 set and gets 0x13, while 0x11 further
    // down lacks it and gets 0x03.
    ASSERT_EQ(ctx.SetScp02Keys(-1, sMac.data(), sEnc.data(), dek.data(), icv.data(), rMac.data()), SC_OK);
    ASSERT_EQ(ctx.GetLevel(), 0x13);
    EXPECT_TRUE(ctx.RequiresProtectedResponse());
    const Bytes data = fromHex("a0000001510000");
    const Protected p = protect(ctx, 0x80, 0xF2, 0x40, 0x02, data, 0);
    ASSERT_EQ(p.status, SC_OK);
    const Bytes answer = fromHex("e3124f07a0000001510000");
    // The R-MAC ties the answer to its command. Its input is the header with class 84 but Lc 07,
    // without the C-MAC, then the plain data, the answer's length 0b, the answer and the status
    // word. It starts from the ICV as given, not encrypted.
    const Bytes rmacInput = cat(cat(cat(fromHex("84f2400207"), data), Bytes{std::uint8_t(answer.size())}), answer);
    const Bytes rmac = retailMac(rMac, icv, pad80(cat(rmacInput, fromHex("9000")), 8));
    // The status word is part of the MAC input but not of the response body, so it must be set
    // before unwrapping.
    ctx.SetResponseStatusWord(0x9000);
    const Unprotected u = unprotect(ctx, cat(answer, rmac));
    ASSERT_EQ(u.status, SC_OK);
    EXPECT_EQ(u.data, answer);
    // A different status word, a missing R-MAC or changed data fails.
    Bytes changed = cat(answer, rmac);
    changed[2] ^= 0x01;
    const struct {
        Bytes response;
        std::uint16_t sw;
    } bad[] = {{cat(answer, rmac), 0x6310}, {answer, 0x9000}, {changed, 0x9000}, {Bytes(4, 0), 0x9000}};
    for (const auto &b : bad) {
        // Each row gets a new context and protects the same command first, since an R-MAC can be
        // checked only against the command it answers.
        SCSmCtx again(SC_SM_MODE_SCP02, 0x35);
        ASSERT_EQ(again.SetScp02Keys(-1, sMac.data(), sEnc.data(), dek.data(), icv.data(), rMac.data()), SC_OK);
        protect(again, 0x80, 0xF2, 0x40, 0x02, data, 0);
        again.SetResponseStatusWord(b.sw);
        EXPECT_EQ(unprotect(again, b.response).status, SC_E_CRYPT_ERROR);
    }
    // Level 0x13 without R-MAC support: the R-MAC key is dropped and no response verifies.
    SCSmCtx noRmac(SC_SM_MODE_SCP02, 0x15);
    ASSERT_EQ(noRmac.SetScp02Keys(0x13, sMac.data(), sEnc.data(), dek.data(), icv.data(), rMac.data()), SC_OK);
    protect(noRmac, 0x80, 0xF2, 0x40, 0x02, data, 0);
    EXPECT_EQ(unprotect(noRmac, cat(answer, rmac)).status, SC_E_CRYPT_ERROR);
    SCSmCtx defaulted(SC_SM_MODE_SCP02, 0x11);
    ASSERT_EQ(defaulted.SetScp02Keys(-1, sMac.data(), sEnc.data(), dek.data(), icv.data(), rMac.data()), SC_OK);
    EXPECT_EQ(defaulted.GetLevel(), 0x03);
}

TEST(SmCtxKeys, SetKeysLevelsAndRefusals) {
    const Bytes k(16, 0x11);
    auto setKeys = [&](SCSmCtx &ctx, int level, bool withEnc, int macType = SC_MAC_ALGO_RETAIL) {
        return ctx.SetKeys(level, macType, SC_BC_ALGO_DES, SC_PAD_ALGO_GUARD, k.data(), 16, nullptr, 0, nullptr, 0,
                           SC_ENC_ALGO_CBC, SC_BC_ALGO_3DES112, SC_PAD_ALGO_GUARD, withEnc ? k.data() : nullptr,
                           withEnc ? 16 : 0, nullptr, 0, 0, 0, 0, nullptr, 0, nullptr, 0);
    };
    SCSmCtx scp02(SC_SM_MODE_SCP02, 0);
    // Level -1 calls for encryption here, so a missing encryption key is an error, and the failed
    // call must not leave the context marked as keyed.
    EXPECT_EQ(setKeys(scp02, -1, false), SC_E_BAD_PARAMS);
    EXPECT_FALSE(scp02.HasKeys());
    EXPECT_EQ(setKeys(scp02, -1, true), SC_OK);
    // Through SetKeys, -1 gives SCP02 level 0x13 even with option 0, while SetScp02Keys gave 0x03
    // for option 0x11.
    EXPECT_EQ(scp02.GetLevel(), 0x13);
    SCSmCtx iso(SC_SM_MODE_ISO, 0);
    EXPECT_EQ(setKeys(iso, -1, true), SC_OK);
    EXPECT_EQ(iso.GetLevel(), 3);
    EXPECT_EQ(setKeys(iso, 1, false, SC_MAC_ALGO_HMAC), SC_E_BAD_PARAMS);
    SCSmCtx any(SC_SM_MODE_ANY, 0);
    EXPECT_EQ(setKeys(any, -1, true), SC_OK);
    EXPECT_EQ(any.GetLevel(), -1);
    SCSmCtx scp10(SC_SM_MODE_SCP10, 0);
    EXPECT_EQ(setKeys(scp10, 0, false), SC_E_INCONSISTENT_DATA);
    SCSmCtx unknown(9, 0);
    EXPECT_EQ(setKeys(unknown, -1, true), SC_E_BAD_PARAMS);

    // SetKeys clears every flag; the option flags carry across.
    iso.SetAutoReestablish(true);
    iso.SetReopenOption(true);
    // Read before SetKeys and written back after it. Restoring the options must not disturb the
    // state that says keys are set.
    const std::uint32_t options = iso.GetOptionFlags();
    EXPECT_EQ(options, SC_SM_FLAG_AUTO_REESTABLISH | SC_SM_FLAG_REOPEN);
    EXPECT_EQ(setKeys(iso, 1, false), SC_OK);
    EXPECT_FALSE(iso.IsAutoReestablish());
    iso.SetOptionFlags(options);
    EXPECT_TRUE(iso.IsAutoReestablish());
    EXPECT_TRUE(iso.HasKeys());
}

TEST(SmCtxKeys, ClearKeysKeepsTheChoicesAndStaticKeysFallBack) {
    const Bytes base(16, 0x21), enc(16, 0x22);
    SCSmCtx ctx(SC_SM_MODE_ISO, 2);
    ASSERT_EQ(ctx.SetIsoKeys(3, SC_MAC_ALGO_CBC, SC_BC_ALGO_3DES112, SC_PAD_ALGO_ZERO, base.data(), 16, nullptr, 0,
                             SC_ENC_ALGO_CBC, SC_BC_ALGO_AES, SC_PAD_ALGO_GUARD, enc.data(), 16, nullptr, 0),
              SC_OK);
    ctx.SetStaticMacOrBaseKey(base.data(), 16);
    int n = 0;
    // Until an encryption key is set, the getter returns the base key's own pointer and length.
    EXPECT_EQ(ctx.GetStaticEncKey(&n), ctx.GetStaticMacOrBaseKey(nullptr));
    EXPECT_EQ(n, 16);
    ctx.SetStaticEncKey(enc.data(), 16);
    EXPECT_EQ(Bytes(ctx.GetStaticEncKey(&n), ctx.GetStaticEncKey(nullptr) + 16), enc);
    EXPECT_EQ(Bytes(ctx.GetStaticDek(&n), ctx.GetStaticDek(nullptr) + 16), base);
    ctx.SetKeyVersion(0x1FF);
    EXPECT_EQ(ctx.GetKeyVersion(), 0xFF);

    ctx.ClearKeys();
    EXPECT_FALSE(ctx.HasKeys());
    EXPECT_EQ(ctx.GetLevel(), 0);
    EXPECT_EQ(ctx.GetKeyVersion(), 0);
    // The base key is gone as well, so the fallback has nothing to return.
    EXPECT_EQ(ctx.GetStaticMacOrBaseKey(&n), nullptr);
    ctx.GetMacKey(&n);
    EXPECT_EQ(n, 0);
    // Algorithms, padding, mode and option survive, so the context can be keyed again in the same
    // way.
    EXPECT_EQ(ctx.GetMacType(), SC_MAC_ALGO_CBC);
    EXPECT_EQ(ctx.GetMacCipher(), SC_BC_ALGO_3DES112);
    EXPECT_EQ(ctx.GetMacPadding(), SC_PAD_ALGO_ZERO);
    EXPECT_EQ(ctx.GetEncCipher(), SC_BC_ALGO_AES);
    EXPECT_EQ(ctx.GetMode(), SC_SM_MODE_ISO);
    EXPECT_EQ(ctx.GetImpl(), 2);
}

TEST(SmCtxChannel, OpenTwiceAndSetMode) {
    const Bytes k(16, 0x31);
    std::unique_ptr<SCSmCtx> ctx;
    ASSERT_TRUE(scOpenSecureChannel(ctx, SC_SM_MODE_ISO, 0));
    ASSERT_EQ(ctx->SetIsoKeys(1, SC_MAC_ALGO_RETAIL, SC_BC_ALGO_DES, SC_PAD_ALGO_GUARD, k.data(), 16, nullptr, 0, 0,
                              0, 0, nullptr, 0, nullptr, 0),
              SC_OK);
    EXPECT_TRUE(scIsSecureMessagingActive(ctx.get()));
    // Opening again with the same mode and option keeps the keys; a different option, 3 below,
    // drops them and leaves the channel inactive until it is keyed again.
    ASSERT_TRUE(scOpenSecureChannel(ctx, SC_SM_MODE_ISO, 0));
    EXPECT_TRUE(ctx->HasKeys());
    ASSERT_TRUE(scOpenSecureChannel(ctx, SC_SM_MODE_ISO, 3));
    EXPECT_FALSE(ctx->HasKeys());
    EXPECT_EQ(ctx->GetImpl(), 3);
    EXPECT_FALSE(scIsSecureMessagingActive(ctx.get()));
    try {
        ctx->SetMode(SCSmCtx::mode_default, 0, false);
        ADD_FAILURE() << "no assertion";
    } catch (const VididException &e) {
        EXPECT_EQ(std::string(e.what()).rfind(
                      "Assertion mode != mode_default && impl != impl_default failed in libsmartcard/sc_smctx:", 0),
                  0u);
    }
    scCloseSecureChannel(ctx);
    EXPECT_EQ(ctx, nullptr);
    EXPECT_FALSE(scIsSecureMessagingActive(nullptr));
}

TEST(SmCtxChannel, DhParametersNeedAllThreeValues) {
    std::unique_ptr<SCSmCtx> ctx;
    ASSERT_TRUE(scOpenSecureChannel(ctx, SC_SM_MODE_ISO, 0));
    EXPECT_FALSE(ctx->HasDhParameters());
    auto setup = std::make_shared<SCDhSetupData>();
    // G has a length of two bytes but the value 0, which must count as missing.
    const Bytes p = fromHex("17"), q = fromHex("0b"), g = fromHex("0000");
    setup->P.Assign(p.data(), 1);
    setup->Q.Assign(q.data(), 1);
    setup->G.Assign(g.data(), 2);
    ctx->SaveDhSetup(setup);
    EXPECT_FALSE(ctx->HasDhParameters());  // G is zero
    // Changed through the test's own pointer: the context shares the object, so it sees the new G
    // without another SaveDhSetup.
    setup->G.Assign(fromHex("02").data(), 1);
    EXPECT_TRUE(ctx->HasDhParameters());
}

TEST(SmCtxChannel, StateGuardRestores) {
    SCSmCtx ctx(SC_SM_MODE_ISO, 0);
    {
        // State 2 switches the context off and 1 switches it on. The inner guard must put back the
        // outer one's 2, not the initial state.
        SCSmCtxStateGuard off(&ctx, 2);
        EXPECT_FALSE(ctx.IsActive());
        {
            SCSmCtxStateGuard on(&ctx, 1);
            EXPECT_TRUE(ctx.IsActive());
        }
        EXPECT_FALSE(ctx.IsActive());
    }
    EXPECT_TRUE(ctx.IsActive());
    SCSmCtxStateGuard none(nullptr, 2);
}

TEST(SmCtxLevels, LevelZeroPassesThrough) {
    const Bytes data = fromHex("0102030405");
    SCSmCtx ctx(SC_SM_MODE_ISO, 0);
    std::uint8_t cla = 0x00, ins = 0xA4, p1 = 0x04, p2 = 0x00;
    std::uint32_t le = 0, outLen = 0;
    // A null buffer asks for the size: the call succeeds and reports 5. With a real buffer of 4
    // bytes the same length comes back, but with an error.
    EXPECT_EQ(ctx.ProtectCommand(&cla, &ins, &p1, &p2, &le, data.data(), 5, nullptr, &outLen), SC_OK);
    EXPECT_EQ(outLen, 5u);
    std::uint8_t out[8];
    outLen = 4;
    EXPECT_EQ(ctx.ProtectCommand(&cla, &ins, &p1, &p2, &le, data.data(), 5, out, &outLen), SC_E_INSUFFICIENT_BUFFER);
    EXPECT_EQ(outLen, 5u);
    outLen = 8;
    EXPECT_EQ(ctx.ProtectCommand(&cla, &ins, &p1, &p2, &le, data.data(), 5, out, &outLen), SC_OK);
    EXPECT_EQ(Bytes(out, out + 5), data);
    EXPECT_EQ(cla, 0x00);
    SCSmCtx other(7, 0);
    // Mode 7 is refused even at level 0, where nothing would be protected.
    EXPECT_EQ(other.ProtectCommand(&cla, &ins, &p1, &p2, &le, data.data(), 5, out, &outLen), SC_E_UNSUPPORTED_FEATURE);

    // Encryption without a command MAC is no level the ISO form can protect.
    const Bytes k(16, 0x07);
    SCSmCtx encOnly(SC_SM_MODE_ISO, 0);
    ASSERT_EQ(encOnly.SetIsoKeys(2, 0, 0, 0, nullptr, 0, nullptr, 0, SC_ENC_ALGO_CBC, SC_BC_ALGO_3DES112,
                                 SC_PAD_ALGO_GUARD, k.data(), 16, nullptr, 0),
              SC_OK);
    // Level 2 is accepted when the keys are set; the assertion comes from ProtectCommand.
    outLen = 8;
    try {
        encOnly.ProtectCommand(&cla, &ins, &p1, &p2, &le, data.data(), 5, out, &outLen);
        ADD_FAILURE() << "no assertion";
    } catch (const VididException &e) {
        EXPECT_EQ(std::string(e.what()).rfind("Assertion IsCMacActive() failed in libsmartcard/sc_smctx:", 0), 0u);
    }
}

TEST(SmCtxLevels, Overheads) {
    const Bytes k(16, 0x41);
    SCSmCtx ctx(SC_SM_MODE_ISO, 0);
    auto key = [&](int level) {
        ASSERT_EQ(ctx.SetIsoKeys(level, SC_MAC_ALGO_RETAIL, SC_BC_ALGO_DES, SC_PAD_ALGO_GUARD, k.data(), 16, nullptr,
                                 0, SC_ENC_ALGO_CBC, SC_BC_ALGO_3DES112, SC_PAD_ALGO_GUARD, k.data(), 16, nullptr, 0),
                  SC_OK);
    };
    key(1);
    // 3 bytes for the tag and length 81 81 ff, 3 for the Le object and 10 for the MAC object.
    EXPECT_EQ(ctx.GetCommandOverhead(255, 256), 16);
    EXPECT_EQ(ctx.GetCommandOverhead(0, 0), 10);
    EXPECT_EQ(ctx.GetResponseOverhead(0), 0);
    EXPECT_EQ(ctx.GetResponseOverhead(100), 2 + 10 + 4);
    key(3);
    // 255 bytes are padded to 256, and the indicator makes 257, so tag and length take 4 bytes.
    // Those 4, 1 of indicator, 1 of padding, 3 for Le and 10 for the MAC make 19.
    EXPECT_EQ(ctx.GetCommandOverhead(255, 256), 19);
    // 3 is tag, length and indicator, 4 the padding from 100 to 104, 10 the MAC object and 4 the
    // status object.
    EXPECT_EQ(ctx.GetResponseOverhead(100), 3 + 4 + 10 + 4);
    // The overhead is what protection really adds.
    const Protected p = protect(ctx, 0x00, 0xD6, 0, 0, Bytes(255, 7), 256);
    EXPECT_EQ(p.body.size(), 255u + 19u);

    const Bytes icv(8, 1);
    SCSmCtx scp01(SC_SM_MODE_SCP01, 0);
    ASSERT_EQ(scp01.SetScp01Keys(3, k.data(), k.data(), nullptr, icv.data()), SC_OK);
    EXPECT_EQ(scp01.GetCommandOverhead(0, 0), 8);
    // The encrypted length byte fills 7 data bytes up to a block, so 1 + 8. With 8 data bytes it
    // forces 7 bytes of padding: 1 + 7 + 8 is 16.
    EXPECT_EQ(scp01.GetCommandOverhead(7, 0), 9);
    EXPECT_EQ(scp01.GetCommandOverhead(8, 0), 16);
    SCSmCtx scp02(SC_SM_MODE_SCP02, 0);
    ASSERT_EQ(scp02.SetScp02Keys(3, k.data(), k.data(), nullptr, icv.data(), nullptr), SC_OK);
    EXPECT_EQ(scp02.GetCommandOverhead(8, 0), 16);
    EXPECT_EQ(protect(scp02, 0x80, 0xE2, 0, 0, Bytes(8, 1), 0).body.size(), 8u + 16u);
}

TEST(SmCtxDek, EncryptAndDecryptKeyMaterial) {
    const Bytes sMac(16, 0x51), dek = fromHex("00112233445566778899aabbccddeeff"), icv(8, 0);
    SCSmCtx ctx(SC_SM_MODE_SCP02, 0);
    ASSERT_EQ(ctx.SetScp02Keys(1, sMac.data(), nullptr, dek.data(), icv.data(), nullptr), SC_OK);
    const Bytes key = fromHex("404142434445464748494a4b4c4d4e4f");
    Bytes out(16);
    std::uint32_t outLen = 16;
    ASSERT_EQ(ctx.EncryptData(key.data(), 16, out.data(), &outLen), SC_OK);
    EXPECT_EQ(out, encrypt("DES-EDE-ECB", dek, {}, key));
    Bytes back(16);
    outLen = 16;
    ASSERT_EQ(ctx.DecryptData(out.data(), 16, back.data(), &outLen), SC_OK);
    EXPECT_EQ(back, key);
    // Too little room for 16 bytes: the call reports the length needed in outLen, which must be
    // set again before the next call.
    outLen = 8;
    EXPECT_EQ(ctx.EncryptData(key.data(), 16, out.data(), &outLen), SC_E_INSUFFICIENT_BUFFER);
    EXPECT_EQ(outLen, 16u);
    outLen = 16;
    // Empty input is valid and gives length 0. 5 bytes are refused because the DEK operation adds
    // no padding.
    EXPECT_EQ(ctx.EncryptData(key.data(), 0, out.data(), &outLen), SC_OK);
    EXPECT_EQ(outLen, 0u);
    outLen = 16;
    EXPECT_EQ(ctx.EncryptData(key.data(), 5, out.data(), &outLen), SC_E_BAD_PARAMS);  // not whole blocks
}

}  // namespace
