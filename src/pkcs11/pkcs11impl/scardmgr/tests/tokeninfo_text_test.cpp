/*
 * Checks the text that TokenInfoText appends for a PKCS#15 token info record, by filling records
 * in memory and comparing the output; no card is involved. Optional parts carry a separate "was"
 * flag beside their value, and the tests set the two independently to tell an absent part from one
 * that is present but empty. The three cases go from the bare minimum through a full record to the
 * long form of a bit string.
 */
#include "src/pkcs11/pkcs11impl/scardmgr/tokeninfo_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "libpkcs15/asnpkcs15tokeninfo.h"
#include "pkcs11.h"

namespace {

// The last argument is the number of low bits in the octet that do not count: 0xA0 with 3 unused
// gives 10100. ASSERT_EQ needs a function returning void, and its failure leaves only this helper,
// not the calling test.
void setFlags(ASNbitstr &bits, std::uint8_t octet, int unused)
{
    ASSERT_EQ(bits.setBits(&octet, 1, unused), 1);
}

TEST(TokenInfoText, MinimalRecordWithAbsentSerialAndLabel)
{
    ASNPkcs15TokenInfo info;
    info.version.setUint64(0);
    setFlags(info.tokenflags, 0xA0, 3);
    // The text already there must survive, since the function appends.
    std::string text = "> ";
    TokenInfoText(text, info);
    EXPECT_EQ(text, "> Token info version: 00\n"
                    "Serial number:   <none>\n"
                    "Manufacturer ID: <empty>\n"
                    "Token label:     <empty>\n"
                    "Token flags:     Flags: 10100");
}

// Each expected line pins one format, so a change of spacing or order in the output shows here.
TEST(TokenInfoText, EveryOptionalPart)
{
    ASNPkcs15TokenInfo info;
    info.version.setUint64(1);
    const std::uint8_t serial[] = {0x01, 0x02, 0xAB};
    info.serialNumber.setValue(serial, 3);
    info.wasSerialNumber = true;
    ASSERT_TRUE(info.setManufacturerID("Orvalis"));
    ASSERT_TRUE(info.setLabel("Podpis"));
    setFlags(info.tokenflags, 0x40, 0);

    info.wasSeInfo = true;
    auto *se = new ASNPkcs15SecEnvInfo;
    // 255 appears in decimal and in hex.
    se->se.setUint64(255);
    ASSERT_GT(se->owner.set("1.2.3"), 0);
    se->wasOwner = true;
    // The flag is set but the value is left empty, so the part is written as "aid: <empty>" and
    // not omitted.
    se->wasAid = true;
    info.seInfo.AddTail(se);

    // Only two of the record lengths are flagged, and only these two get a line.
    info.wasRecordInfo = true;
    info.recordInfo.oDFRecordLength.setUint64(5);
    info.recordInfo.wasODFRecordLength = true;
    info.recordInfo.cDFRecordLength.setUint64(300);
    info.recordInfo.wasCDFRecordLength = true;

    info.wasSupportedAlgorithms = true;
    auto *algo = new ASNPkcs15AlgorithmInfo;
    algo->reference.setUint64(1);
    algo->algorithm.setUint64(CKM_RSA_PKCS);
    // Tag 0x05 without content is a DER NULL, written as its two bytes "05 00".
    ASSERT_EQ(algo->parameters.set(0x05, nullptr, 0), 1);
    const std::uint8_t ops[] = {0x20};
    ASSERT_EQ(algo->supportedOperations.setBits(ops, 1, 5), 1);
    ASSERT_GT(algo->algId.set("1.2.840.113549.1.1.1"), 0);
    algo->wasAlgId = true;
    // More than 32 bits, so a cut to a 32-bit integer would show.
    algo->algRef.setUint64(0x1234567890ULL);
    algo->wasAlgRef = true;
    info.supportedAlgorithms.AddTail(algo);
    // A mechanism without a known name, wider than 32 bits, is written as whole bytes with the
    // leading zero kept. Its operations were never set and read "<empty>", while the unflagged
    // algorithm id and card reference get no line.
    auto *big = new ASNPkcs15AlgorithmInfo;
    big->reference.setUint64(2);
    big->algorithm.setUint64(0x0102030405ULL);
    ASSERT_EQ(big->parameters.set(0x05, nullptr, 0), 1);
    info.supportedAlgorithms.AddTail(big);

    std::string text;
    TokenInfoText(text, info);
    EXPECT_EQ(text, "Token info version: 01\n"
                    "Serial number:   0102AB\n"
                    "Manufacturer ID: Orvalis\n"
                    "Token label:     Podpis\n"
                    "Token flags:     Flags: 01000000\n"
                    "Security Environment Info List:\n"
                    "  se: 255 (0xff), owner: 1.2.3, aid: <empty>\n"
                    "Record info:\n"
                    "oDFRecordLength: 5\n"
                    "cDFRecordLength: 300\n"
                    "Supported Algorithm List:\n"
                    "  Algo 1:\n"
                    "    mechanism: CKM_RSA_PKCS\n"
                    "    parameters: 05 00\n"
                    "    operations: Flags: 001\n"
                    "    algo id: 1.2.840.113549.1.1.1\n"
                    "    card reference: 0x1234567890\n"
                    "  Algo 2:\n"
                    "    mechanism: 0x0102030405\n"
                    "    parameters: 05 00\n"
                    "    operations: <empty>");
}

TEST(TokenInfoText, LongBitStringIsWrittenAsHex)
{
    ASNPkcs15TokenInfo info;
    info.version.setUint64(0);
    const std::uint8_t bits[] = {0x80, 0x00, 0x01, 0xFF, 0xF0};
    // Five octets less 4 unused bits make 36 bits. They come out as hex octets with the unused
    // count in front, unlike the short flags above, which are written digit by digit.
    ASSERT_EQ(info.tokenflags.setBits(bits, 5, 4), 1);
    // Flagged as present with nothing added, which gives "<empty list>".
    info.wasSeInfo = true;
    std::string text;
    TokenInfoText(text, info);
    EXPECT_NE(text.find("Token flags:     4 unused bits: 800001FFF0\nSecurity Environment Info List: <empty list>"),
              std::string::npos)
        << text;
}

} // namespace
