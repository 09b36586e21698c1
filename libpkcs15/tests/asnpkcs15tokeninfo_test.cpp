#include "libpkcs15/asnpkcs15tokeninfo.h"

#include <gtest/gtest.h>

#include <string>

#include "libpkcs15/tests/pkcs15_key_test_util.h"
#include "libx509/dhparams.h"

using pkcs15test::encodeHex;
using pkcs15test::readHex;
using pkcs15test::tlv;

namespace {

const std::string kGenText = "32303234303130313030303030305a";
const std::string kSeInfo = tlv("30", tlv("30", "020101" "06062a0304050607" "040101"));
const std::string kAlgorithms = tlv("30", "020101" "020101" "0500" "03020102" "06062a0304050607" "020103");

std::string present(const ASNPkcs15TokenInfo &t) {
    std::string s;
    if (t.wasSerialNumber) s += 's';
    if (t.wasManufacturerID) s += 'm';
    if (t.wasLabel) s += 'l';
    if (t.wasSeInfo) s += 'e';
    if (t.wasRecordInfo) s += 'r';
    if (t.wasSupportedAlgorithms) s += 'a';
    if (t.wasIssuerId) s += 'i';
    if (t.wasHolderId) s += 'h';
    if (t.wasLastUpdate) s += 'u';
    if (t.wasPreferredLanguage) s += 'p';
    if (t.wasExtensionElements) s += 'x';
    return s;
}

TEST(Pkcs15TokenInfo, TolerantReader) {
    struct {
        const char *name;
        std::string contents;
        int result;
        const char *present;
        std::string rewritten;  // "" when equal to the input
    } cases[] = {
        {"version 0, serial, flags", "020100" "040101" "030100", 1, "s", ""},
        {"undecodable flags are skipped", "020100" "040101" "0300", 0, "", ""},
        {"version 1 without serial", "020101" "030100", 1, "", ""},
        {"version 0 without serial", "020100" "030100", 0, "", ""},
        {"no flags", "020101" "040101", 0, "", ""},
        {"private-class element skipped", "020101" "030100" "c10100" + kSeInfo, 1, "e", "020101" "030100" + kSeInfo},
        {"explicit label", "020101" + tlv("a0", "0c03414243") + "030100", 1, "l", ""},
        {"implicit label", "020101" "0c024d41" + tlv("80", "414243") + "030100", 1, "ml", ""},
        {"label after flags", "020101" "030100" + tlv("80", "414243"), 0, "", ""},
        {"implicit lastUpdate", "020101" "030100" + tlv("85", kGenText), 1, "u", ""},
        {"explicit lastUpdate", "020101" "030100" + tlv("a5", tlv("18", kGenText)), 1, "u", ""},
        {"[6] extensions", "020101" "030100" + tlv("a6", "0500" "c10100"), 1, "x", ""},
        {"language then extensions", "020101" "030100" "13026672" + tlv("a6", "0500"), 1, "px", ""},
        {"extensions then language", "020101" "030100" + tlv("a6", "0500") + "13026672", 1, "px",
         "020101" "030100" "13026672" + tlv("a6", "0500")},
        {"lastUpdate after language", "020101" "030100" "13026672" + tlv("85", kGenText), 0, "", ""},
        {"every field", "020101" "040101" "0c024d41" + tlv("80", "414243") + "030100" + kSeInfo +
                            tlv("a1", "810180") + tlv("a2", kAlgorithms) + "830149" "840148" +
                            tlv("a5", tlv("18", kGenText)) + "13026672" + tlv("a6", "0500"),
         1, "smleraihupx", ""},
        {"record info after algorithms", "020101" "030100" + tlv("a2", kAlgorithms) + tlv("a1", "810180"), 0, "", ""},
        {"undecodable record info skipped", "020101" "030100" + tlv("a1", "870101"), 1, "", "020101" "030100"},
        {"trailing octet in the last element budget", "020101" "030100" "00", 0, "", ""},
        {"version beyond 8 octets", "0209010000000000000000" "030100", 0, "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASNPkcs15TokenInfo info;
        const int r = readHex(info, tlv("30", c.contents));
        if (c.result != 1) {
            EXPECT_LE(r, 0);
            continue;
        }
        ASSERT_GT(r, 0);
        EXPECT_EQ(present(info), c.present);
        EXPECT_EQ(encodeHex(info), tlv("30", c.rewritten.empty() ? c.contents : c.rewritten));
    }
}

TEST(Pkcs15TokenInfo, ClearMakesTheTaggingsNewAgain) {
    ASNPkcs15TokenInfo info;
    ASSERT_GT(readHex(info, tlv("30", "020101" "030100" + tlv("85", kGenText))), 0);
    info.clear();
    ASSERT_TRUE(info.set("Maker", PKCS15_TOKEN_LOGIN_REQUIRED, "Label", nullptr, 0, nullptr, nullptr));
    ASSERT_TRUE(info.setVersion(1));
    info.lastUpdate.setTime(2024, 1, 1, 0, 0, 0);
    info.wasLastUpdate = true;
    EXPECT_EQ(encodeHex(info), tlv("30", "020101" "0c054d616b6572" "80054c6162656c" "03020640" +
                                             tlv("a5", tlv("18", kGenText))));
}

TEST(Pkcs15TokenInfo, Setters) {
    ASNPkcs15TokenInfo info;
    const std::uint8_t serial[] = {0x12, 0x34};
    ASSERT_TRUE(info.set("M", PKCS15_TOKEN_READONLY, nullptr, serial, 2, "I", "H"));
    EXPECT_EQ(encodeHex(info), tlv("30", "020100" "04021234" "0c014d" "03020780" "830149" "840148"));
    ASSERT_TRUE(info.setIssuerId(nullptr));
    ASSERT_TRUE(info.setLabel("L"));
    EXPECT_EQ(encodeHex(info), tlv("30", "020100" "04021234" "0c014d" "80014c" "03020780" "840148"));

    // A written TokenInfo with extensions reads back.
    ASNany *extension = info.extensionElements.AddNew();
    ASSERT_NE(extension, nullptr);
    ASSERT_EQ(extension->set(0x05, nullptr, 0), 1);
    info.wasExtensionElements = true;
    const std::string written = encodeHex(info);
    ASNPkcs15TokenInfo again;
    ASSERT_GT(readHex(again, written), 0);
    EXPECT_EQ(present(again), "smlhx");
    EXPECT_EQ(encodeHex(again), written);
}

TEST(Pkcs15AlgorithmInfo, Getters) {
    struct {
        std::string algorithm;
        int value;
    } algorithms[] = {{"020131", 49},          {"020100", 0},  {"0200", -1},
                      {"02050100000000", -2},  {"020500ffffffff", -2}, {"02050000000102", 0x102}};
    for (const auto &c : algorithms) {
        SCOPED_TRACE(c.algorithm);
        ASNPkcs15AlgorithmInfo info;
        ASSERT_GT(readHex(info, tlv("30", "020101" + c.algorithm + "0500" "03020102")), 0);
        EXPECT_EQ(info.getAlgorithm(), c.value);
        EXPECT_FALSE(info.wasAlgId);
    }
    ASNPkcs15AlgorithmInfo info;
    ASSERT_GT(readHex(info, kAlgorithms), 0);
    EXPECT_TRUE(info.wasAlgId);
    EXPECT_EQ(info.getAlgRef(), 3);
    EXPECT_EQ(info.supportedOperations.getValue(), PKCS15_OP_HASH);
    EXPECT_EQ(encodeHex(info), kAlgorithms);
    ASSERT_GT(readHex(info, tlv("30", "020101" "020101" "0500" "03020102" "02050100000000")), 0);
    EXPECT_EQ(info.getAlgRef(), -1);
    EXPECT_LE(readHex(info, tlv("30", "020101" "020101" "0500" "03020102" "020103" "06062a0304050607")), 0);

    // Parameters decoded as the caller's type.
    const std::string dh = tlv("30", "020117" "020105");
    ASSERT_GT(readHex(info, tlv("30", "020101" "020103" + dh + "03020102")), 0);
    Pkcs3DHParameter parameters;
    ASSERT_TRUE(info.getParameters(parameters));
    EXPECT_EQ(parameters.prime.toUint64(), 0x17u);
    ASNinteger notIt;
    EXPECT_FALSE(info.getParameters(notIt));
}

TEST(Pkcs15SecEnvInfo, Fields) {
    struct {
        std::string contents;
        int result;
    } cases[] = {{"020101", 1},
                 {"020101" "06062a0304050607", 1},
                 {"020101" "040101", 1},
                 {"020101" "06062a0304050607" "040101", 1},
                 {"020101" "040101" "06062a0304050607", 0},
                 {"020101" "0500", 0},
                 {"06062a0304050607", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.contents);
        ASNPkcs15SecEnvInfo se;
        const int r = readHex(se, tlv("30", c.contents));
        if (c.result != 1) {
            EXPECT_LE(r, 0);
            continue;
        }
        ASSERT_GT(r, 0);
        EXPECT_EQ(encodeHex(se), tlv("30", c.contents));
    }
}

}  // namespace
