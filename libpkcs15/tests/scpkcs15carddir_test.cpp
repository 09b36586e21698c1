// EF(DIR): templates of PKCS#15, SigG and swapped-tag records, bare AID
// and path elements, filler bytes, kept elements written back as read,
// malformed images, and the AIDs of further applications.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libpkcs15/scpkcs15carddir.h"
#include "libpkcs15/scpkcs15status.h"
#include "libutils/src/memfile.h"
#include "pkcs15test.h"

namespace {

using pkcs15test::Bytes;
using pkcs15test::fromHex;
using pkcs15test::opensslParses;
using pkcs15test::pyDecode;
using pkcs15test::pyEncode;
using pkcs15test::toHex;

const std::string kAid = "a000000063504b43532d3135";

ScStatus decode(SCPkcs15CardDir &dir, const Bytes &image)
{
    MemFile in(const_cast<std::uint8_t *>(image.data()), static_cast<std::int32_t>(image.size()), false);
    return dir.Decode(in, static_cast<std::int32_t>(image.size()));
}

Bytes encode(SCPkcs15CardDir &dir)
{
    MemFile out;
    const ScStatus n = dir.Encode(out);
    EXPECT_GE(n, 0);
    return n > 0 ? Bytes(out.GetPointer(0), out.GetPointer(0) + n) : Bytes{};
}

Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes &part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

Bytes dirRecord(const std::string &path, const std::string &label = "")
{
    nlohmann::json values = {{"aid", kAid}, {"path", path}};
    if (!label.empty())
        values["label"] = label;
    return pyEncode("DIRRecord", values);
}

std::vector<std::string> recordPaths(SCPkcs15CardDir &dir)
{
    std::vector<std::string> paths;
    for (ListPosition at = dir.Records().GetHeadPosition(); at != nullptr;) {
        ASNPkcs15DIRRecord *record = dir.Records().GetNextRecord(at);
        paths.push_back(record->wasPath ? toHex(Bytes(record->path.valueData(),
                                                      record->path.valueData() + record->path.length))
                                        : "-");
    }
    return paths;
}

TEST(CardDir, RecordsFillerAndEmptyImages)
{
    const Bytes two = cat({dirRecord("3f005015", "Podpis"), dirRecord("3f005016")});
    struct Case {
        const char *name;
        Bytes image;
        ScStatus result;
        std::vector<std::string> paths;
        Bytes written;
    } cases[] = {
        {"two records", two, static_cast<ScStatus>(two.size()), {"3f005015", "3f005016"}, two},
        {"filler after a record", cat({dirRecord("3f005015"), fromHex("0000ff")}), 25, {"3f005015"},
         dirRecord("3f005015")},
        {"an image that starts with 00", cat({fromHex("00"), two}), 0, {}, {}},
        {"an image that starts with ff", cat({fromHex("ff"), two}), 0, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SCPkcs15CardDir dir(nullptr);
        EXPECT_EQ(decode(dir, c.image), c.result);
        EXPECT_EQ(recordPaths(dir), c.paths);
        EXPECT_EQ(encode(dir), c.written);
        EXPECT_EQ(dir.IsEmpty(), c.paths.empty());
    }
}

TEST(CardDir, BareAidAndPathBecomeOneRecordNamedOnce)
{
    // 4F AID 51 path: one application; the record takes the place of both
    // elements, so that a rewrite does not name it twice.
    const Bytes image = fromHex("4f0c" + kAid + "51043f005015");
    SCPkcs15CardDir dir(nullptr);
    ASSERT_EQ(decode(dir, image), static_cast<ScStatus>(image.size()));
    ASSERT_EQ(recordPaths(dir), std::vector<std::string>{"3f005015"});
    EXPECT_TRUE(dir.OtherEntries().IsEmpty());
    unsigned short ids[4] = {};
    EXPECT_EQ(dir.Records().GetRecordAt(dir.Records().GetHeadPosition())->getPathFileIds(ids, 4), 2);
    EXPECT_EQ(ids[1], 0x5015);

    const Bytes written = encode(dir);
    EXPECT_EQ(pyDecode("DIRRecord", written), (nlohmann::json{{"aid", kAid}, {"path", "3f005015"}}));
    EXPECT_TRUE(opensslParses(written));
    SCPkcs15CardDir again(nullptr);
    ASSERT_EQ(decode(again, written), static_cast<ScStatus>(written.size()));
    EXPECT_EQ(recordPaths(again), std::vector<std::string>{"3f005015"});

    // A bare AID without a path, or a path without the AID, stays as read.
    for (const std::string &hex : {"4f0c" + kAid, std::string("51043f005015"), "51043f0050154f0c" + kAid}) {
        SCOPED_TRACE(hex);
        SCPkcs15CardDir kept(nullptr);
        ASSERT_EQ(decode(kept, fromHex(hex)), static_cast<ScStatus>(hex.size() / 2));
        EXPECT_TRUE(kept.Records().IsEmpty());
        EXPECT_EQ(toHex(encode(kept)), hex);
    }
}

TEST(CardDir, OtherTemplatesAndElementsAreKeptByteForByte)
{
    const Bytes foreign = fromHex("610d4f07a000000003000050024142");  // another application
    const Bytes odd = fromHex("7303800101");
    const Bytes sigG = pyEncode("SigGDirRecord", {{"aid", "d27600006601"}, {"path", "3f00df01"}});
    const Bytes swapped = fromHex("6114500c" + kAid + "51043f005015");
    const Bytes record = dirRecord("3f004401");
    SCPkcs15CardDir dir(nullptr);
    const Bytes image = cat({foreign, sigG, odd, swapped, record});
    ASSERT_EQ(decode(dir, image), static_cast<ScStatus>(image.size()));
    EXPECT_EQ(recordPaths(dir), (std::vector<std::string>{"3f005015", "3f004401"}));
    EXPECT_TRUE(dir.IsSigGPresent());
    EXPECT_EQ(dir.OtherEntries().GetCount(), 2);
    // Records (the swapped one in the standard form), kept elements, SigG.
    const Bytes written = encode(dir);
    EXPECT_EQ(toHex(written), toHex(cat({dirRecord("3f005015"), record, foreign, odd, sigG})));
    EXPECT_TRUE(opensslParses(written));

    dir.Records().Clear();
    dir.OtherEntries().Clear();
    EXPECT_TRUE(dir.IsEmpty());  // the SigG record does not count
}

TEST(CardDir, MalformedImagesLeaveNothingDecoded)
{
    const Bytes record = dirRecord("3f005015");
    for (const Bytes &image : {cat({record, fromHex("6110")}), cat({record, fromHex("61054f")}),
                               cat({record, fromHex("6180")})}) {
        SCOPED_TRACE(toHex(image));
        SCPkcs15CardDir dir(nullptr);
        EXPECT_EQ(decode(dir, image), SC_E_INVALID_DATA_FORMAT);
        EXPECT_TRUE(dir.IsEmpty());
    }
}

TEST(CardDir, ApplicationAidNumbering)
{
    const std::string rid = "e828bd080f";
    const std::string kalvex = "4b414c564558";  // "KALVEX"
    struct Case {
        std::vector<std::string> aids;
        std::string expected;
    } cases[] = {
        {{}, ""},
        {{rid + kalvex}, ""},
        {{kAid}, rid + kalvex},
        {{kAid, rid + kalvex}, rid + kalvex + "32"},
        {{rid + kalvex + "32", kAid, rid + kalvex}, rid + kalvex + "33"},
        {{kAid, rid + kalvex + "32"}, rid + kalvex},
    };
    for (const Case &c : cases) {
        SCPkcs15CardDir dir(nullptr);
        for (const std::string &aid : c.aids) {
            const Bytes bytes = fromHex(aid);
            const unsigned short path[] = {0x3F00, 0x5015};
            ASSERT_TRUE(dir.NewDirRecord()->set(path, 2, nullptr, bytes.data(), static_cast<unsigned>(bytes.size())));
        }
        std::uint8_t out[SC_PKCS15_MAX_AID] = {};
        const int n = dir.MakeApplicationAid(out);
        EXPECT_EQ(toHex(Bytes(out, out + n)), c.expected) << c.aids.size();
    }
    // With many records the number grows past one digit.
    SCPkcs15CardDir dir(nullptr);
    const unsigned short path[] = {0x3F00, 0x5015};
    ASSERT_TRUE(dir.NewDirRecord()->setPkcs15(path, 2, nullptr));
    for (int i = 1; i <= 12; ++i) {
        std::string text = i == 1 ? "KALVEX" : "KALVEX" + std::to_string(i);
        Bytes aid = fromHex(rid);
        aid.insert(aid.end(), text.begin(), text.end());
        ASSERT_TRUE(dir.NewDirRecord()->set(path, 2, nullptr, aid.data(), static_cast<unsigned>(aid.size())));
    }
    std::uint8_t out[SC_PKCS15_MAX_AID] = {};
    ASSERT_EQ(dir.MakeApplicationAid(out), 13);
    EXPECT_EQ(std::string(out + 5, out + 13), "KALVEX13");
}

}  // namespace
