// The GlobalPlatform and ClassIC file headers against hand-built FCIs,
// status entries, recognition data and FCPs.
#include "libsmartcard/sc_filehdr_classic.h"
#include "libsmartcard/sc_filehdr_globalplatform.h"
#include "libsmartcard/sc_profile.h"
#include "libsmartcard/tests/cardmodel/scripted_card.h"

#include "testsupport/hex.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using orvalis::test::Bytes;
using orvalis::test::spacedHex;
using orvalis::test::toHex;

namespace {

std::uint32_t n32(const Bytes &b) { return static_cast<std::uint32_t>(b.size()); }

template <class Header> std::unique_ptr<Header> decoded(const std::string &text, Header *fresh)
{
    std::unique_ptr<Header> header(fresh);
    const Bytes bytes = spacedHex(text);
    EXPECT_EQ(header->Decode(bytes.data(), n32(bytes)), SC_OK);
    return header;
}

std::unique_ptr<SCFileHeader_GlobalPlatform> gp(const std::string &text)
{
    return decoded(text, new SCFileHeader_GlobalPlatform());
}

std::unique_ptr<SCFileHeader_ClassIC> classic(const std::string &text)
{
    return decoded(text, new SCFileHeader_ClassIC(true));
}

std::string dfName(const SCFileHeader &header)
{
    std::uint16_t length = 0;
    const std::uint8_t *name = header.GetDfName(&length);
    return name == nullptr ? "null" : toHex(name, length);
}

std::string tagValue(const SCFileHeader &header, std::uint32_t tag)
{
    std::uint16_t length = 0;
    const std::uint8_t *value = header.FindTag(tag, &length);
    return value == nullptr ? "absent" : toHex(value, length);
}

std::string encodingOf(const SCFileHeader &header)
{
    Bytes out(static_cast<std::size_t>(header.Encode(nullptr, 0)));
    const int written = header.Encode(out.data(), n32(out));
    return written < 0 ? "error" : toHex(out.data(), static_cast<std::size_t>(written));
}

// The CosmopolIC form: the objects sorted by tag.
class SortedHeader : public SCFileHeader_GlobalPlatform {
public:
    SortedHeader() : SCFileHeader_GlobalPlatform(true, true) {}
};

// Recognition data objects: 1.2.840.114283.1, .2.2.1.1, .4.2.21.
const std::string kGpId = "06 07 2A 86 48 86 FC 6B 01";
// The OID is the six bytes 2A 86 48 86 FC 6B for 1.2.840.114283, then 02 for the version arc and
// 02 01 01 for version 2.1.1, which GetCardManagementVersion packs as 0x02010100. Tag 60 wraps it.
const std::string kVersion211 = "60 0C 06 0A 2A 86 48 86 FC 6B 02 02 01 01";
// Arc 04 is followed by the protocol, 02, and its option, 15 in hex, which is the 21 of the dotted
// form.
const std::string kScp0215 = "64 0B 06 09 2A 86 48 86 FC 6B 04 02 15";

}  // namespace

TEST(GlobalPlatformHeader, FixedTypeLifeCycleAndTemplate)
{
    SCFileHeader_GlobalPlatform header;
    EXPECT_EQ(header.GetFileType(), 0);
    EXPECT_TRUE(header.SetFileType(0));
    // The setters accept the values the class stands for and refuse others: type 1 and life cycle
    // 1 are turned down, while 0 passes for the life cycle although the header reports 3.
    EXPECT_FALSE(header.SetFileType(1));
    EXPECT_EQ(header.GetLifeCycle(), 3);
    EXPECT_TRUE(header.SetLifeCycle(0));
    EXPECT_TRUE(header.SetLifeCycle(3));
    EXPECT_FALSE(header.SetLifeCycle(1));
    // Starts at 1 so that the 0 must have been written by GetContent.
    std::uint32_t length = 1;
    header.GetContent(&length);
    EXPECT_EQ(length, 0u);
    std::unique_ptr<SCFileHeader> fresh(header.NewHeader(true));
    EXPECT_EQ(fresh->GetTemplateTag(), 0x6Fu);
}

TEST(GlobalPlatformHeader, DfNameByEntryForm)
{
    // The older entry is not BER, so its length must add up: 07 means 1 + 7 + 2 = 10 bytes, and
    // without the privileges byte there is no name. An AID of four bytes is below the minimum of
    // five. In a template the tag depends on the holder: 4F counts in E3, while 6F needs 84.
    const struct {
        const char *bytes;
        const char *name;
    } cases[] = {
        // The older GET STATUS entry: length, AID, life cycle, privileges.
        {"07 A0 00 00 00 03 00 00 07 00", "a0000000030000"},
        {"04 A0 00 00 00 07 00", "null"},
        {"07 A0 00 00 00 03 00 00 07", "null"},
        {"E3 0C 4F 07 A0 00 00 00 03 00 00 9F 70 00", "a0000000030000"},
        {"6F 07 84 05 A0 00 00 00 03", "a000000003"},
        {"6F 07 4F 05 A0 00 00 00 03", "null"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(dfName(*gp(c.bytes)), c.name);
    }
    EXPECT_EQ(gp("07 A0 00 00 00 03 00 00 07 00")->GetTemplateTag(), SC_TEMPLATE_OPAQUE);
}

TEST(GlobalPlatformHeader, SortedEncoding)
{
    const struct {
        // Equal tags keep their order, AA before BB. The A5 object runs to its 00 00 end mark and
        // is copied with its indefinite length as it came. 9F 65 sorts as 9F65 and so follows A5,
        // though its first byte is the smaller.
        const char *content;
        const char *encoding;
    } cases[] = {
        {"84 01 AA 82 01 38", "62068201388401aa"},
        {"84 01 AA 82 01 38 84 01 BB", "62098201388401aa8401bb"},
        // Indefinite lengths are followed; two-byte tags sort by their value.
        {"A5 80 80 01 01 00 00 9F 65 01 FF 84 01 AA", "620e8401aaa58080010100009f6501ff"},
        // A content that does not parse stays as it is.
        {"84 05 AA", "62038405aa"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.content);
        SortedHeader header;
        ASSERT_TRUE(header.SetTemplateTag(0x62));
        const Bytes content = spacedHex(c.content);
        ASSERT_TRUE(header.SetContent(content.data(), n32(content)));
        EXPECT_EQ(encodingOf(header), c.encoding);
    }
    // More than 33 objects: the order of the content.
    SortedHeader many;
    Bytes content;
    // One object above the limit of 33, with 81 and 80 taking turns: any sorting would move the
    // 80s to the front. The 34 objects of two bytes make the length 68, or 44 in hex.
    for (int i = 0; i < 34; ++i)
        content.insert(content.end(), {static_cast<std::uint8_t>(i % 2 == 0 ? 0x81 : 0x80), 0x00});
    ASSERT_TRUE(many.SetContent(content.data(), n32(content)));
    EXPECT_EQ(encodingOf(many), "6244" + toHex(content));
    // The plain kind does not sort; a short buffer is refused either way.
    auto plain = gp("6F 06 84 01 AA 82 01 38");
    EXPECT_EQ(encodingOf(*plain), "6f068401aa820138");
    SortedHeader opaque;
    ASSERT_TRUE(opaque.SetTemplateTag(SC_TEMPLATE_OPAQUE));
    // Opaque content is written without tag and length, three bytes in and three out, so a buffer
    // of two is one short.
    ASSERT_TRUE(opaque.SetContent(content.data(), 3));
    EXPECT_EQ(encodingOf(opaque), toHex(content.data(), 3));
    std::uint8_t small[2];
    EXPECT_EQ(opaque.EncodeSorted(small, sizeof small), SC_E_INSUFFICIENT_BUFFER);
}

TEST(GlobalPlatformHeader, RecognitionDataInEachHolder)
{
    // The lengths nest: data is 9 + 14 + 13 = 36 bytes and the 73 object 38. A5 adds 4 for 9F 65
    // 01 FF, and the FCI adds 7 more, five for the 84 object and two for the head of A5. All stay
    // below 128, so one length byte is enough.
    const std::string data = kGpId + " " + kVersion211 + " " + kScp0215;
    const std::string object = "73 " + toHex(Bytes{static_cast<std::uint8_t>(spacedHex(data).size())}) + " " + data;
    const std::string objectLength = toHex(Bytes{static_cast<std::uint8_t>(spacedHex(object).size())});
    const std::string proprietaryLength = toHex(Bytes{static_cast<std::uint8_t>(spacedHex(object).size() + 4)});
    const std::string fciLength = toHex(Bytes{static_cast<std::uint8_t>(spacedHex(object).size() + 4 + 7)});
    const struct {
        std::string bytes;
        bool found;
    } cases[] = {
        {"66 " + objectLength + " " + object, true},  // GET DATA 0066
        {object, true},                               // the object itself
        {"6F " + fciLength + " 84 03 A0 00 01 A5 " + proprietaryLength + " " + object + " 9F 65 01 FF", true},
        // In an FCI only inside A5.
        {"6F " + toHex(Bytes{static_cast<std::uint8_t>(spacedHex(object).size())}) + " " + object, false},
        // Any other template is searched.
        {"E3 " + toHex(Bytes{static_cast<std::uint8_t>(spacedHex(object).size() + 2)}) + " A0 " + objectLength +
             " " + object,
         true},
        {"01 02 03", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes);
        auto header = gp(c.bytes);
        std::uint16_t length = 0;
        const std::uint8_t *value = header->GetCardRecognitionData(&length);
        EXPECT_EQ(value != nullptr, c.found);
        if (!c.found)
            continue;
        EXPECT_EQ(toHex(value, length), toHex(spacedHex(data)));
        EXPECT_TRUE(header->IsGlobalPlatformRecognitionData());
        EXPECT_EQ(header->GetCardManagementVersion(), 0x02010100u);
        int scp = 0, option = 0;
        EXPECT_TRUE(header->GetSecureChannelProtocol(&scp, &option));
        EXPECT_EQ(scp, 2);
        EXPECT_EQ(option, 0x15);
    }
}

TEST(GlobalPlatformHeader, RecognitionOidsMustBeComplete)
{
    // The three readings do not depend on each other: in the second case the identifier is one
    // byte too long and fails, yet the version is still read, as 0x02020000 with 0 for the missing
    // third part. A version OID that ends after its arc gives 0, and a protocol OID needs both
    // protocol and option. An object tagged 04 does not count even if its bytes would fit.
    const struct {
        const char *data;
        bool gp;
        std::uint32_t version;
        bool protocol;
    } cases[] = {
        {"73 0D 06 07 2A 86 48 86 FC 6B 01 64 02 05 00", true, 0, false},
        // Identifier with one byte more, version 2.2 without its third part.
        {"73 1B 06 08 2A 86 48 86 FC 6B 01 00 60 0B 06 09 2A 86 48 86 FC 6B 02 02 02 64 02 06 00", false,
         0x02020000, false},
        // A version OID of 7 bytes, a protocol OID of 8, a first object that is no OID, another arc.
        {"73 0B 60 09 06 07 2A 86 48 86 FC 6B 02", false, 0, false},
        {"73 0C 64 0A 06 08 2A 86 48 86 FC 6B 04 02", false, 0, false},
        {"73 0D 64 0B 04 09 2A 86 48 86 FC 6B 04 02 15", false, 0, false},
        {"73 0D 64 0B 06 09 2A 86 48 86 FC 6B 03 02 15", false, 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.data);
        auto header = gp(c.data);
        EXPECT_EQ(header->IsGlobalPlatformRecognitionData(), c.gp);
        EXPECT_EQ(header->GetCardManagementVersion(), c.version);
        int scp = -1, option = -1;
        EXPECT_EQ(header->GetSecureChannelProtocol(&scp, &option), c.protocol);
    }
    // Opaque bytes hold no recognition data.
    auto opaque = gp("73 0D 06 07");
    std::uint16_t length = 0;
    EXPECT_EQ(opaque->GetCardRecognitionData(&length), nullptr);
    EXPECT_EQ(opaque->FindCardRecognitionOid(0x06, &length), nullptr);
}

TEST(ClassICHeader, FileTypes)
{
    const struct {
        // Tag 82 decides by its first byte if it has at least two bytes. Otherwise tag 85 does, if
        // it has all eight: first byte 35 or 36 gives 112 and 40 gives 113, even with the same 0C
        // in fifth place; with 00 in front the fifth byte decides, so 0D gives 111 and 87 gives
        // 300. Type 112 is no key file here, unlike in the CosmopolIC header.
        const char *content;
        std::uint16_t type;
        bool key;
    } cases[] = {
        {"82 03 38 00 00", 1, false},
        {"82 03 01 00 00", 2, false},
        {"82 03 02 00 10", 3, false},
        {"82 03 05 00 10", 4, false},
        {"82 03 06 00 10", 5, false},
        {"82 03 04 00 10", 0, false},
        {"82 02 41 00", 2, false},
        {"85 08 35 00 00 00 0C 00 00 00", 112, false},
        {"85 08 36 00 00 00 88 00 00 00", 112, false},
        {"85 08 40 00 00 00 0C 00 00 00", 113, true},
        {"85 08 00 00 00 00 0D 00 00 00", 111, true},
        {"85 08 00 00 00 00 89 00 00 00", 111, true},
        {"85 08 00 00 00 00 03 00 00 00", 201, true},
        {"85 08 00 00 00 00 82 00 00 00", 201, true},
        {"85 08 00 00 00 00 87 00 00 00", 300, false},
        {"85 08 00 00 00 00 11 00 00 00", 900, false},
        // A one-byte descriptor gives way to the object description; a short one counts for nothing.
        {"82 01 01 85 08 00 00 00 00 87 00 00 00", 300, false},
        {"85 07 00 00 00 00 87 00 00", 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.content);
        auto header = classic(std::string("62 ") + toHex(Bytes{static_cast<std::uint8_t>(spacedHex(c.content).size())}) +
                              " " + c.content);
        EXPECT_EQ(header->GetFileType(), c.type);
        EXPECT_EQ(header->IsKeyFile(), c.key);
    }
}

TEST(ClassICHeader, DescriptorSizesAndRecords)
{
    SCFileHeader_ClassIC header(true);
    EXPECT_EQ(header.GetTemplateTag(), 0x62u);
    EXPECT_EQ(std::unique_ptr<SCFileHeader>(header.NewHeader(false))->GetTemplateTag(), 0x6Fu);
    const std::uint16_t types[] = {1, 2, 3, 4, 5};
    const char *descriptors[] = {"380000", "010000", "020000", "050000", "060000"};
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(header.SetFileType(types[i]));
        EXPECT_EQ(tagValue(header, 0x82), descriptors[i]);
    }
    EXPECT_FALSE(header.SetFileType(6));
    EXPECT_TRUE(header.SetFileType(5));

    // A directory's size lives in tag 81, a file's in tag 80.
    auto directory = classic("62 0D 82 03 38 00 00 80 02 01 00 81 02 02 00");
    EXPECT_EQ(directory->GetFileSize(), 0x200);
    EXPECT_TRUE(directory->SetDirectoryCapacity(0x300));
    std::int16_t used = 0;
    EXPECT_EQ(directory->GetDirectoryCapacity(&used), 0x300);
    EXPECT_EQ(used, -1);
    auto file = classic("62 0D 82 03 01 00 00 80 02 01 00 81 02 02 00");
    EXPECT_EQ(file->GetFileSize(), 0x100);
    EXPECT_FALSE(file->SetDirectoryCapacity(1));
    EXPECT_EQ(file->GetDirectoryCapacity(&used), 0);
    EXPECT_EQ(classic("62 08 82 03 01 00 00 80 01 10")->GetFileSize(), 0);
    EXPECT_EQ(classic("62 09 82 03 01 00 00 81 02 00 40")->GetFileSize(), 0x40);

    // The third descriptor byte is the record length and the count is worked out: 0x40 / 8 = 8.
    // Setting 16 therefore rewrites just that byte and leaves tag 80 at 0040. 256 does not fit the
    // byte, and a descriptor of four bytes is refused.
    auto records = classic("62 09 82 03 02 00 08 80 02 00 40");
    std::uint16_t size = 0, count = 0;
    ASSERT_TRUE(records->GetRecordInfo(&size, &count));
    EXPECT_EQ(size, 8);
    EXPECT_EQ(count, 8);
    ASSERT_TRUE(records->SetRecordInfo(16, 0));
    EXPECT_EQ(encodingOf(*records), "6209820302001080020040");
    EXPECT_FALSE(records->SetRecordInfo(256, 0));
    EXPECT_FALSE(classic("62 06 82 04 02 00 00 08")->SetRecordInfo(8, 0));
    EXPECT_FALSE(classic("62 05 82 03 01 00 08")->GetRecordInfo(&size, &count));
    // A record length of 0 cannot divide the size, so the count is 0 and the call still succeeds.
    ASSERT_TRUE(classic("62 05 82 03 06 00 00")->GetRecordInfo(&size, &count));
    EXPECT_EQ(count, 0);
}

TEST(ClassICHeader, AccessConditionsByOperation)
{
    // Bytes 1 to 9 are 11 .. 19 (plain references without a profile).
    const std::string array = "86 09 11 12 13 14 15 16 17 18 19";
    // As each array byte differs, a reference from 11 to 19 names the byte consulted. The file
    // type matters as much as the operation: SC_AC_OP_UPDATE_SECOND uses byte 6 for descriptor 01
    // and nothing for 02. Deleting a child of a directory is free whatever the array says, but not
    // with file identifier 3F00, which is the master file.
    const struct {
        const char *descriptor;
        std::uint32_t operation;
        std::vector<std::uint16_t> references;
    } cases[] = {
        {"82 03 01 00 00", SC_AC_OP_READ, {0x11}},
        {"82 03 01 00 00", SC_AC_OP_UPDATE, {0x12}},
        {"82 03 01 00 00", SC_AC_OP_WRITE, {0x12}},
        {"82 03 01 00 00", SC_AC_OP_APPEND_RECORD, {}},
        {"82 03 01 00 00", SC_AC_OP_UPDATE_SECOND, {0x16}},
        {"82 03 01 00 00", SC_AC_OP_DELETE_SELF, {0x16}},
        {"82 03 02 00 10", SC_AC_OP_APPEND_RECORD, {0x13}},
        {"82 03 02 00 10", SC_AC_OP_UPDATE_SECOND, {}},
        {"82 03 38 00 00", SC_AC_OP_READ, {0x11}},
        {"82 03 38 00 00", SC_AC_OP_CREATE_EF, {0x18}},
        {"82 03 38 00 00", SC_AC_OP_CREATE_DF, {0x18}},
        {"82 03 38 00 00", SC_AC_OP_CREATE_FILE, {0x13}},
        {"82 03 38 00 00", SC_AC_OP_WRITE_KEY, {0x13}},
        {"82 03 38 00 00", SC_AC_OP_DELETE_CHILD, {0x0000}},
        {"82 03 38 00 00", SC_AC_OP_UPDATE, {}},
        {"82 03 38 00 00 83 02 3F 00", SC_AC_OP_DELETE_CHILD, {}},
        {"85 08 00 00 00 00 0D 00 00 00", SC_AC_OP_READ, {}},
        {"85 08 00 00 00 00 0D 00 00 00", SC_AC_OP_DELETE_SELF, {0x16}},
        {"82 03 01 00 00", SC_AC_OP_SIGN, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.descriptor) + " op " + std::to_string(c.operation));
        const std::string content = std::string(c.descriptor) + " " + array;
        auto header = classic("62 " + toHex(Bytes{static_cast<std::uint8_t>(spacedHex(content).size())}) + " " + content);
        SCAccessCondition list(c.operation);
        // An old entry that must be gone afterwards: the list is replaced, not added to.
        list.Add(0x4242);
        ASSERT_EQ(header->GetAccessCondition(&list, nullptr), SC_OK);
        EXPECT_EQ(std::vector<std::uint16_t>(list.GetReferences(), list.GetReferences() + list.GetCount()),
                  c.references);
    }
    // 00 is always, FF never; a missing or short array is a format warning.
    auto open = classic("62 10 82 03 01 00 00 86 09 00 FF 00 00 00 00 00 00 00");
    SCAccessCondition read(SC_AC_OP_READ), update(SC_AC_OP_UPDATE);
    ASSERT_EQ(open->GetAccessCondition(&read, nullptr), SC_OK);
    ASSERT_EQ(open->GetAccessCondition(&update, nullptr), SC_OK);
    EXPECT_EQ(read.GetCount(), 1u);
    EXPECT_EQ(read.GetReferences()[0], SC_AC_ALWAYS);
    EXPECT_EQ(update.GetCount(), 0u);
    // The list still holds the entry from above, so the count of 0 shows that it is emptied on the
    // warning too.
    EXPECT_EQ(classic("62 0F 82 03 01 00 00 86 08 00 00 00 00 00 00 00 00")->GetAccessCondition(&read, nullptr),
              SC_W_INVALID_FILEHDR_FORMAT);
    EXPECT_EQ(read.GetCount(), 0u);
}

TEST(ClassICHeader, AccessReferencesThroughTheProfile)
{
    SCCardProfile profile(0x01, 0x02, 0x03);  // user, SO, one-time PIN
    profile.SetRef(SC_PD_SYS_KEY, 0x10);
    profile.SetRef(SC_PD_PIN4, 0x04);
    profile.SetRef(SC_PD_PIN5, 0x05);
    profile.SetRef(SC_PD_KEY9, 0x19);
    profile.SetRef(SC_PD_SO_OR_SYS_KEY, 0x1F);
    profile.SetRef(SC_PD_SO_OR_USER, 0x1E);
    profile.SetRef(SC_PD_SO_SYS_KEY_OR_USER, 0x1D);
    profile.SetRef(SC_PD_SYS_KEY_OR_USER, 0x1C);
    profile.SetRef(SC_PD_SO_OR_PIN4, 0x1B);
    profile.SetRef(SC_PD_OT_ALTERNATIVE, 0x1A);
    const struct {
        // A byte is looked up in the profile: PINs turn into C0xx and keys into 80xx. A combined
        // reference is spread over its members in a fixed order, so 1D gives user, SO and system
        // key. 77 is in no slot and stays as 0077.
        std::uint8_t b;
        std::vector<std::uint16_t> references;
    } cases[] = {
        {0x01, {0xC001}},
        {0x03, {0xC003}},
        {0x05, {0xC005}},
        {0x10, {0x8010}},
        {0x19, {0x8019}},
        {0x1F, {0xC002, 0x8010}},
        {0x1E, {0xC002, 0xC001}},
        {0x1D, {0xC001, 0xC002, 0x8010}},
        {0x1C, {0xC001, 0x8010}},
        {0x1B, {0xC002, 0xC005}},  // the SO PIN or the PIN at position 5
        {0x1A, {0xC003}},
        {0x77, {0x0077}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.b));
        Bytes fcp = spacedHex("62 10 82 03 01 00 00 86 09 FF FF FF FF FF FF FF FF FF");
        // Index 9 is the first access byte, after 2 bytes of template head, 5 of descriptor and 2
        // of head for tag 86; it rules reading.
        fcp[9] = c.b;
        std::unique_ptr<SCFileHeader_ClassIC> header(new SCFileHeader_ClassIC(true));
        ASSERT_EQ(header->Decode(fcp.data(), n32(fcp)), SC_OK);
        SCAccessCondition list(SC_AC_OP_READ);
        ASSERT_EQ(header->GetAccessCondition(&list, &profile), SC_OK);
        EXPECT_EQ(std::vector<std::uint16_t>(list.GetReferences(), list.GetReferences() + list.GetCount()),
                  c.references);
    }
    // Access byte 1F with the combined SO-or-system-key reference 1F.
    SCCardProfile combined;
    combined.SetRef(SC_PD_SO_PIN, 0x01);
    combined.SetRef(SC_PD_SYS_KEY, 0x10);
    combined.SetRef(SC_PD_SO_OR_SYS_KEY, 0x1F);
    // The SO PIN is 01 here, so 1F yields C001 where the profile above gave C002: the members come
    // from the profile and not from the byte.
    auto header = classic("62 10 82 03 01 00 00 86 09 1F FF FF FF FF FF FF FF FF");
    SCAccessCondition list(SC_AC_OP_READ);
    ASSERT_EQ(header->GetAccessCondition(&list, &combined), SC_OK);
    EXPECT_EQ(std::vector<std::uint16_t>(list.GetReferences(), list.GetReferences() + list.GetCount()),
              (std::vector<std::uint16_t>{0xC001, 0x8010}));
}

TEST(ClassICHeader, FileTemplates)
{
    SCCardProfile profile(0x01, 0x02, SC_PD_UNUSED);
    profile.SetRef(SC_PD_SYS_KEY, 0x10);
    profile.SetRef(SC_PD_SO_OR_USER, 0x1E);
    const struct {
        const char *descriptor;
        // Groups of four bits name the holder from bit 0 up: always, user, SO, system key. The
        // place in the group is the operation, 0 for reading and 1 for updating. In 0x1020 the
        // system key reads, 10, and the user updates, 01. 0x0110 lets user or SO read, which one
        // byte can express just through the profile's combined 1E. In 0x0011 always wins over the
        // user PIN.
        std::uint32_t accessTemplate;
        ScStatus rv;
        const char *array;
    } cases[] = {
        {"01 00 00", 0x0011, SC_OK, "00ffffffffffffffff"},
        {"01 00 00", 0x0008, SC_OK, "ff00ffffff00ffffff"},
        {"01 00 00", 0x0110, SC_OK, "1effffffffffffffff"},
        {"01 00 00", 0x1020, SC_OK, "1001ffffffffffffff"},
        {"02 00 10", 0x0820, SC_OK, "ff0101ffff02ffffff"},
        {"05 00 10", 0x0002, SC_OK, "ff0000ffffffffffff"},
        {"01 00 00", 0x80000011, SC_E_UNKNOWN_AC_TEMPLATE, "absent"},
        {"06 00 10", 0x0011, SC_E_INVALID_FILE_TYPE, "absent"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.descriptor) + " " + std::to_string(c.accessTemplate));
        auto header = classic(std::string("62 05 82 03 ") + c.descriptor);
        EXPECT_EQ(header->ApplyAccessTemplate(c.accessTemplate, &profile), c.rv);
        EXPECT_EQ(tagValue(*header, 0x86), c.array);
    }
    // A needed reference that is unused, or 00, and the array stays as it was.
    auto header = classic("62 10 82 03 01 00 00 86 09 00 00 00 00 00 00 00 00 00");
    EXPECT_EQ(header->ApplyAccessTemplate(0x0100, nullptr), SC_E_BAD_PARAMS);
    EXPECT_EQ(tagValue(*header, 0x86), "000000000000000000");
    SCCardProfile zero(0x00, SC_PD_UNUSED, SC_PD_UNUSED);
    // A user reference of 00 is written as FF: copied as it is, 00 would stand for always and open
    // the file to reading without any PIN.
    ASSERT_EQ(header->ApplyAccessTemplate(0x0010, &zero), SC_OK);
    EXPECT_EQ(tagValue(*header, 0x86), "ffffffffffffffffff");
}

TEST(ClassICHeader, DirectoryTemplates)
{
    SCCardProfile profile(0x01, 0x02, SC_PD_UNUSED);
    profile.SetRef(SC_PD_SYS_KEY, 0x10);
    profile.SetRef(SC_PD_SO_OR_SYS_KEY, 0x1F);
    profile.SetRef(SC_PD_SO_SYS_KEY_OR_USER, 0x1D);
    profile.SetRef(SC_PD_SYS_KEY_OR_USER, 0x1C);
    const struct {
        // With bit 31 set the low bits are a template number, otherwise bit groups as for files.
        // In 0x8020 place 1 of the user group sets bytes 3 and 8, which rule creating, and place 3
        // of the system key group sets byte 6, which rules deleting. Bytes 1 and 5 are 00 though
        // neither bit-group row names them.
        std::uint32_t accessTemplate;
        ScStatus rv;
        const char *array;
    } cases[] = {
        {0x80000010, SC_OK, "000000000000000000"},
        {0x80000013, SC_OK, "001f10ff00ff101fff"},
        {0x80000015, SC_OK, "00ff01ff00ffff1fff"},
        {0x80000016, SC_OK, "00ff00ff00ff101fff"},
        {0x80000020, SC_OK, "0000000000000000ff"},
        {0x80000026, SC_OK, "00ff1fff001fff1dff"},
        {0x80000022, SC_OK, "00ff10ff0010ff1cff"},
        {0x80000025, SC_OK, "00ff01ff001dff01ff"},
        {0x8000001A, SC_E_UNKNOWN_AC_TEMPLATE, "absent"},
        {0x80000024, SC_E_UNKNOWN_AC_TEMPLATE, "absent"},
        // Bit-field: create (shift 1) with the user PIN, delete (shift 3) by the system key.
        {0x8020, SC_OK, "00ff01ff0010ff01ff"},
        {0x0002, SC_OK, "00ff00ff00ffff00ff"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.accessTemplate));
        auto header = classic("62 05 82 03 38 00 00");
        EXPECT_EQ(header->ApplyAccessTemplate(c.accessTemplate, &profile), c.rv);
        EXPECT_EQ(tagValue(*header, 0x86), c.array);
    }
    SCCardProfile noUser(SC_PD_UNUSED, 0x02, SC_PD_UNUSED);
    EXPECT_EQ(classic("62 05 82 03 38 00 00")->ApplyAccessTemplate(0x80000025, &noUser), SC_E_BAD_PARAMS);
}

TEST(ClassICHeader, TemplateReferenceSelection)
{
    SCCardProfile all(0x01, 0x02, 0x03);
    all.SetRef(SC_PD_SYS_KEY, 0x10);
    all.SetRef(SC_PD_PIN4, 0x04);
    all.SetRef(SC_PD_SO_OR_USER, 0x1E);
    all.SetRef(SC_PD_SYS_KEY_OR_USER, 0x1C);
    all.SetRef(SC_PD_SO_OR_SYS_KEY, 0x1F);
    all.SetRef(SC_PD_SO_SYS_KEY_OR_USER, 0x1D);
    all.SetRef(SC_PD_SO_OR_PIN4, 0x1B);
    all.SetRef(SC_PD_PIN4_OR_USER, 0x19);
    all.SetRef(SC_PD_OT_ALTERNATIVE, 0x1A);
    SCCardProfile userOnly(0x01, SC_PD_UNUSED, SC_PD_UNUSED);
    // The copies without SO PIN or system key lose that one reference but keep the combined ones,
    // such as 1E. A combination is thus passed over because a member is missing, not because its
    // own slot is empty.
    SCCardProfile noSo = all;
    noSo.SetRef(SC_PD_SO_PIN, SC_PD_UNUSED);
    SCCardProfile noKey = all;
    noKey.SetRef(SC_PD_SYS_KEY, SC_PD_UNUSED);
    const struct {
        int shift;
        // Holders that the profile lacks drop out and the rest decide. 0x2220 asks for user, SO
        // and system key: 1D with all of them, 1E without the key, 1C without the SO PIN and 01
        // with just the user. 0x20000 is the bit of SC_PD_PIN4 at shift 1, and 0x08000000 the
        // one-time PIN at shift 2. With no bit set the result is SC_PD_UNUSED, even without a
        // profile.
        std::uint32_t accessTemplate;
        const SCCardProfile *profile;
        std::uint8_t reference;
    } cases[] = {
        {1, 0x0002, &all, 0x00},
        {1, 0x0020, &all, 0x01},
        {1, 0x20020, &all, 0x19},
        {1, 0x0200, &all, 0x02},
        {1, 0x20200, &all, 0x1B},
        {1, 0x0220, &all, 0x1E},
        {1, 0x0220, &noSo, 0x01},
        {1, 0x2020, &all, 0x1C},
        {1, 0x2020, &noKey, 0x01},
        {1, 0x2200, &all, 0x1F},
        {1, 0x2200, &noKey, 0x02},
        {1, 0x2200, &noSo, 0x10},
        {1, 0x2000, &all, 0x10},
        {1, 0x2220, &all, 0x1D},
        {1, 0x2220, &noKey, 0x1E},
        {1, 0x2220, &noSo, 0x1C},
        {1, 0x2220, &userOnly, 0x01},
        {1, 0x0000, &all, SC_PD_UNUSED},
        {1, 0x20000, &all, 0x04},
        {2, 0x08000040, &all, 0x1A},
        {2, 0x08000000, &all, 0x03},
        {3, 0x0000, nullptr, SC_PD_UNUSED},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.shift) + "/" + std::to_string(c.accessTemplate));
        EXPECT_EQ(SelectTemplateReference(c.shift, c.accessTemplate, c.profile), c.reference);
    }
}
