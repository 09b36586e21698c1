// EF(ODF) and EF(TokenInfo) objects: records from the independent writer,
// padding, unrecognised elements written back, and both files loaded from
// an ISO card model.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libpkcs15/scpkcs15odf.h"
#include "libpkcs15/scpkcs15status.h"
#include "libpkcs15/scpkcs15tokeninfo.h"
#include "libsmartcard/tests/card_test_reader.h"
#include "libsmartcard/tests/cardmodel/iso_card.h"
#include "libutils/src/memfile.h"
#include "pkcs15test.h"

namespace {

using nlohmann::json;
using pkcs15test::Bytes;
using pkcs15test::fromHex;
using pkcs15test::pyDecode;
using pkcs15test::pyEncode;
using pkcs15test::toHex;

// The position of a kind in this table is its tag number: entry i is expected to decode with tag
// 0xA0 + i, so "certificates" at index 4 gives A4 and "authObjects" at index 8 gives A8.
// Reordering the entries breaks the tests that rely on this.
const char *const kKinds[] = {"privateKeys",         "publicKeys",         "trustedPublicKeys",
                              "secretKeys",          "certificates",       "trustedCertificates",
                              "usefulCertificates",  "dataObjects",        "authObjects"};

// One ODF record per kind, directory file 3F00 5015 44nn.
Bytes nineRecords()
{
    Bytes odf;
    for (int i = 0; i < 9; ++i) {
        char path[16];
        // The index becomes the last path byte, so i = 4 gives 3f0050154404. The text has 12
        // digits plus the terminator and fits the 16 bytes of the buffer.
        std::snprintf(path, sizeof path, "3f00501544%02x", i);
        const Bytes record = pyEncode("ODFRecord", json{{kKinds[i], {{"path", path}}}});
        odf.insert(odf.end(), record.begin(), record.end());
    }
    return odf;
}

ScStatus decode(SCPkcs15ODF &odf, const Bytes &bytes)
{
    MemFile in(const_cast<std::uint8_t *>(bytes.data()), static_cast<std::int32_t>(bytes.size()), false);
    // The result is the number of bytes consumed or a negative status, which is why callers
    // compare it with the file size.
    return odf.Decode(in, static_cast<std::int32_t>(bytes.size()));
}

Bytes encode(SCPkcs15PathObjectInfo &object)
{
    MemFile out;
    const ScStatus n = object.Encode(out);
    // A failed encode becomes an empty vector, so it shows up as a mismatch wherever the expected
    // bytes are not empty.
    if (n < 0)
        return {};
    return Bytes(out.GetPointer(0), out.GetPointer(0) + out.GetSize());
}

std::vector<std::uint16_t> idsOf(SCPkcs15OdfRecord &record)
{
    // The first call, without a buffer, only asks for the number of ids. Clamping it at 0 keeps a
    // negative status from turning into a huge vector size; the second call then fills the vector.
    std::vector<std::uint16_t> ids(static_cast<std::size_t>(std::max(record.inner.getFileIds(nullptr, 0), 0)));
    record.inner.getFileIds(ids.data(), static_cast<int>(ids.size()));
    return ids;
}

TEST(Odf, NineRecordsInFileOrderAndWrittenBackUnchanged)
{
    const Bytes file = nineRecords();
    SCPkcs15ODF odf(nullptr);
    ASSERT_EQ(decode(odf, file), static_cast<ScStatus>(file.size()));
    ASSERT_EQ(odf.Records().GetCount(), 9);
    ListPosition position = odf.FirstPosition();
    for (int i = 0; i < 9; ++i) {
        SCPkcs15OdfRecord *record = odf.NextRecord(position);
        ASSERT_NE(record, nullptr);
        // Tag and last file id both follow the position in the file: the fifth record (i = 4) must
        // carry tag A4 and path 3F00 5015 4404.
        EXPECT_EQ(record->tag, 0xA0 + i);
        EXPECT_EQ(idsOf(*record), std::vector<std::uint16_t>({0x3F00, 0x5015, static_cast<std::uint16_t>(0x4400 + i)}));
    }
    // After the ninth record the position is used up, and a further call must answer null rather
    // than start again.
    EXPECT_EQ(odf.NextRecord(position), nullptr);
    EXPECT_EQ(encode(odf), file);
}

TEST(Odf, PaddingAndMalformedFiles)
{
    const Bytes record = pyEncode("ODFRecord", json{{"certificates", {{"path", "3f0050154404"}}}});
    struct Case {
        const char *name;
        Bytes file;
        ScStatus result;
        int records;
    };
    auto join = [](std::initializer_list<Bytes> parts) {
        Bytes all;
        for (const Bytes &p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    // Padding at the start ends the decode at once with 0 bytes consumed, even though a valid
    // record follows; padding after a record is consumed and counted, hence size + 3. The last row
    // declares 0x20 content bytes but supplies one. Both error rows still expect one entry in the
    // list, so a failed decode does not empty it.
    const Case cases[] = {
        {"empty", {}, 0, 0},
        {"leading 00", join({{0x00}, record}), 0, 0},
        {"leading FF", join({{0xFF, 0xFF}, record}), 0, 0},
        {"trailing padding", join({record, {0x00, 0xFF, 0x00}}), static_cast<ScStatus>(record.size() + 3), 1},
        {"tag A9", fromHex("a90a300804063f0050154404"), SC_E_INVALID_DATA_FORMAT, 1},
        {"overlong element", join({record, {0xA4, 0x20, 0x30}}), SC_E_INVALID_DATA_FORMAT, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SCPkcs15ODF odf(nullptr);
        EXPECT_EQ(decode(odf, c.file), c.result);
        EXPECT_EQ(odf.Records().GetCount(), c.records);
    }
}

TEST(Odf, ElementsThatAreNoPathRecordsAreKeptAfterTheRecords)
{
    // A1 holding an INTEGER, then a certificate record.
    const Bytes odd = fromHex("a103020105");
    const Bytes record = pyEncode("ODFRecord", json{{"certificates", {{"path", "3f0050154404"}}}});
    Bytes file = odd;
    file.insert(file.end(), record.begin(), record.end());
    SCPkcs15ODF odf(nullptr);
    // The unrecognised element counts as consumed too: its 5 bytes plus the certificate record
    // make up the whole file.
    ASSERT_EQ(decode(odf, file), static_cast<ScStatus>(file.size()));
    EXPECT_EQ(odf.Records().GetCount(), 1);
    EXPECT_EQ(odf.UnrecognisedRecords().GetCount(), 1);
    // Encoding writes the path records first and the unrecognised elements after them, so the A1
    // element moves from the front to the end and the output differs from the input.
    Bytes expected = record;
    expected.insert(expected.end(), odd.begin(), odd.end());
    EXPECT_EQ(encode(odf), expected);

    // ClearContents drops the records; the unrecognised ones stay until the next decode.
    odf.ClearContents();
    EXPECT_EQ(encode(odf), odd);
}

TEST(Odf, AddedRecordsReadByTheIndependentReader)
{
    SCPkcs15ODF odf(nullptr);
    const std::uint16_t prkdf[] = {0x3F00, 0x5015, 0x4402};
    const std::uint16_t aodf[] = {0x4401};
    // AddRecord is given the kind as 0x80 plus its index, while the stored tag has the constructed
    // bit 0x20 set as well: 0x80 becomes A0 (privateKeys) and 0x88 becomes A8 (authObjects).
    ASSERT_NE(odf.AddRecord(0x80, prkdf, 3), nullptr);
    ASSERT_NE(odf.AddRecord(0x88, aodf, 1), nullptr);
    EXPECT_EQ(odf.FirstRecord()->tag, 0xA0);
    const Bytes file = encode(odf);
    // The first record is cut out by its own length byte: tag and length take 2 bytes, file[1]
    // counts the rest. This holds only for the one-byte length form, that is for contents below
    // 128 bytes.
    const Bytes first(file.begin(), file.begin() + 2 + file[1]);
    const Bytes second(file.begin() + static_cast<long>(first.size()), file.end());
    EXPECT_EQ(pyDecode("ODFRecord", first), json::parse(R"({"privateKeys": {"path": "3f0050154402"}})"));
    EXPECT_EQ(pyDecode("ODFRecord", second), json::parse(R"({"authObjects": {"path": "4401"}})"));
}

TEST(OdfAndTokenInfo, LoadedFromTheCardLazily)
{
    orvalis::test::IsoCard model(SCSIM_PROTOCOL_T1);
    const Bytes odfFile = nineRecords();
    model.addTransparentFile(0x5031, odfFile);
    const Bytes tokenInfoFile = pyEncode(
        "TokenInfo", json::parse(R"({"version": 0, "serialNumber": "1234", "manufacturerID": "Orvalis",
                                     "tokenflags": ["loginRequired"]})"));
    model.addTransparentFile(0x5032, tokenInfoFile);
    cardtest::Connection connection(model);
    ASSERT_NE(connection.card, nullptr);
    const std::uint16_t mf[] = {0x3F00};

    SCPkcs15ODF odf(connection.card);
    ASSERT_TRUE(odf.SetAppPath(mf, 1));
    // The path holds just the id 5031 and is completed by the application path 3F00 set before.
    // The temporary vector lives until the end of the statement, so the pointer into it stays
    // valid during the call.
    odf.SetPath(SCPath(std::vector<std::uint16_t>{0x5031}.data(), 1), 0, 0);
    ASSERT_EQ(odf.Load(false), SC_OK);
    EXPECT_EQ(odf.Records().GetCount(), 9);
    EXPECT_EQ(odf.GetState() & SC_PKCS15_STATE_LOADED, SC_PKCS15_STATE_LOADED);

    SCPkcs15TokenInfo tokenInfo(connection.card);
    tokenInfo.SetPath(SCPath(std::vector<std::uint16_t>{0x3F00, 0x5032}.data(), 2), 0, 0);
    ASNPkcs15TokenInfo *info = nullptr;
    ASSERT_EQ(tokenInfo.GetTokenInfo(&info), SC_OK);
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->wasSerialNumber);
    EXPECT_EQ(toHex(Bytes(info->serialNumber.valueData(), info->serialNumber.valueData() + info->serialNumber.length)),
              "1234");
    EXPECT_EQ(encode(tokenInfo), tokenInfoFile);

    SCPkcs15TokenInfo missing(connection.card);
    missing.SetPath(SCPath(std::vector<std::uint16_t>{0x3F00, 0x5099}.data(), 2), 0, 0);
    // The pointer starts out non-null and is not dereferenced, so the check below proves that a
    // failing GetTokenInfo resets it.
    info = reinterpret_cast<ASNPkcs15TokenInfo *>(&missing);
    EXPECT_EQ(missing.GetTokenInfo(&info), SC_E_FILE_NOT_FOUND);
    EXPECT_EQ(info, nullptr);

    // A file starting with 00 holds no records.
    model.addTransparentFile(0x5033, fromHex("00a40a300804063f0050154404"));
    SCPkcs15ODF padded(connection.card);
    padded.SetPath(SCPath(std::vector<std::uint16_t>{0x3F00, 0x5033}.data(), 2), 0, 0);
    // An ODF without records is a successful load, not an error: the valid A4 record behind the 00
    // byte is not reached.
    EXPECT_EQ(padded.Load(false), SC_OK);
    EXPECT_EQ(padded.Records().GetCount(), 0);
}

}  // namespace
