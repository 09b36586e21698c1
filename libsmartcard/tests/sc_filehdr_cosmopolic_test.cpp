// The CosmopolIC file header against hand-built FCPs and FCIs: file
// types, sizes from tag 85, directory capacity, key length, the eight
// access bytes read into references and built from access templates.
#include "libsmartcard/sc_filehdr_cosmopolic.h"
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

// A header decoded from its content wrapped in the template tag.
std::unique_ptr<SCFileHeader_CosmopolIC> header(const std::string &content, bool fcp = true)
{
    const Bytes inner = spacedHex(content);
    // 62 wraps an FCP and 6F an FCI. The length is written as a single byte, so the content must
    // stay below 128 bytes: from 80 on, BER reads that byte as a long-form length.
    Bytes bytes{static_cast<std::uint8_t>(fcp ? 0x62 : 0x6F), static_cast<std::uint8_t>(inner.size())};
    bytes.insert(bytes.end(), inner.begin(), inner.end());
    auto h = std::make_unique<SCFileHeader_CosmopolIC>(fcp);
    EXPECT_EQ(h->Decode(bytes.data(), static_cast<std::uint32_t>(bytes.size())), SC_OK);
    return h;
}

std::string tagValue(const SCFileHeader &h, std::uint32_t tag)
{
    std::uint16_t length = 0;
    const std::uint8_t *value = h.FindTag(tag, &length);
    return value == nullptr ? "absent" : toHex(value, length);
}

std::string references(const SCFileHeader &h, std::uint32_t operation, ScStatus *rv = nullptr)
{
    SCAccessCondition list(operation);
    const ScStatus status = h.GetAccessCondition(&list, nullptr);
    if (rv != nullptr)
        *rv = status;
    std::string text;
    for (std::uint32_t i = 0; i < list.GetCount(); ++i) {
        char item[8];
        std::snprintf(item, sizeof item, "%s%04x", i == 0 ? "" : " ", list.GetReferences()[i]);
        text += item;
    }
    return text;
}

SCCardProfile profile(std::uint8_t user, std::uint8_t so, std::uint8_t oneTime = SC_PD_UNUSED,
                      std::uint8_t sysKey = SC_PD_UNUSED)
{
    SCCardProfile p(user, so, oneTime);
    p.SetRef(SC_PD_SYS_KEY, sysKey);
    return p;
}

// PIN references as single bits, because an access byte names its PINs by a mask: 20 with U and S
// gives 25. The templates below refuse 02 for the user PIN, 05 for the SO PIN and 03 for the
// one-time PIN.
constexpr std::uint8_t U = 0x01, S = 0x04, O = 0x02, none = SC_PD_UNUSED;

}  // namespace

TEST(CosmopolicHeader, FileTypesFromTheDescriptor)
{
    // Bit 40 of the descriptor makes no difference, so 41 reads as 01 does. A lone 14 is too short
    // to count: it gives type 0 and no key file, though 14 00 is type 111.
    const struct {
        const char *descriptor;
        std::uint16_t type;
        bool key;
    } cases[] = {
        {"01 01", 2, false},   {"41 01", 2, false},   {"04 01", 4, false},   {"11 00", 201, true},
        {"12 00", 112, true},  {"13 00", 113, true},  {"14 00", 111, true},  {"15 00", 122, true},
        {"16 00", 121, true},  {"17 00", 202, true},  {"38 00", 1, false},   {"02 00", 0, false},
        {"14", 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.descriptor);
        const std::string content = std::string("82 0") + std::to_string(spacedHex(c.descriptor).size()) + " " +
                                    c.descriptor;
        auto h = header(content);
        EXPECT_EQ(h->GetFileType(), c.type);
        EXPECT_EQ(h->IsKeyFile(), c.key);
    }

    // What SetFileType writes; record files carry five bytes outside an FCP.
    const struct {
        // The three zero bytes of type 4 in an FCI are the places of the record size and count,
        // which GetRecordInfo reads from the descriptor there. An FCP keeps its count in tag 85.
        std::uint16_t type;
        const char *fcp, *fci;
    } written[] = {
        {1, "3800", "3800"},   {2, "0101", "0101"},   {4, "0401", "0401000000"}, {111, "1400", "1400"},
        {112, "1200", "1200"}, {113, "1300", "1300"}, {121, "1600", "1600"},     {122, "1500", "1500"},
        {201, "1100", "1100"}, {202, "1700", "1700"},
    };
    for (const auto &w : written) {
        SCOPED_TRACE(w.type);
        SCFileHeader_CosmopolIC fcp(true), fci(false);
        ASSERT_TRUE(fcp.SetFileType(w.type));
        ASSERT_TRUE(fci.SetFileType(w.type));
        EXPECT_EQ(tagValue(fcp, 0x82), w.fcp);
        EXPECT_EQ(tagValue(fci, 0x82), w.fci);
        EXPECT_EQ(fcp.GetFileType(), w.type);
    }
    SCFileHeader_CosmopolIC h(true);
    EXPECT_FALSE(h.SetFileType(3));
    EXPECT_TRUE(h.SetFileType(0));
    EXPECT_EQ(h.GetTemplateTag(), 0x62u);
    EXPECT_EQ(std::unique_ptr<SCFileHeader>(h.NewHeader(false))->GetTemplateTag(), 0x6Fu);
}

TEST(CosmopolicHeader, SizesAndKeyLengthsFromTag85)
{
    // An FCP holds the size in tag 85, an FCI in tag 80.
    EXPECT_EQ(header("82 02 01 01 85 02 01 20")->GetFileSize(), 0x120);
    EXPECT_EQ(header("82 02 01 01 80 02 00 40 85 02 01 20", false)->GetFileSize(), 0x40);
    // Without tag 80 an FCI's size follows from tag 85 by the file type.
    const struct {
        // Tag 85 of a key file holds bits. Type 111 needs five halves, each rounded up: 2048 bits
        // give 5 * 128 = 640, and 1032 bits give 5 * 65 = 325, where rounding down would give 320.
        // Type 113 needs two full lengths, so 1032 bits give 2 * 129 = 258. Types 201 and 202 are
        // bits / 8. A directory takes the low byte, 14 out of 0514, and type 2 gets 0.
        const char *descriptor, *sizes;
        std::uint16_t size;
    } computed[] = {
        {"38 00", "05 14", 0x14},   {"14 00", "08 00", 640},  {"14 00", "04 08", 325}, {"12 00", "08 00", 264},
        {"13 00", "08 00", 512},    {"13 00", "04 08", 258},  {"16 00", "08 00", 552}, {"15 00", "08 00", 788},
        {"11 00", "00 80", 16},     {"17 00", "01 00", 32},   {"01 01", "00 20", 0},
    };
    for (const auto &c : computed) {
        SCOPED_TRACE(std::string(c.descriptor) + " / " + c.sizes);
        EXPECT_EQ(header(std::string("82 02 ") + c.descriptor + " 85 02 " + c.sizes, false)->GetFileSize(), c.size);
    }
    SCFileHeader_CosmopolIC fcp(true), fci(false);
    ASSERT_TRUE(fcp.SetFileSize(0x0123));
    ASSERT_TRUE(fci.SetFileSize(0x0123));
    EXPECT_EQ(tagValue(fcp, 0x85), "0123");
    EXPECT_EQ(tagValue(fci, 0x80), "0123");

    // Key lengths in bits, for key files only.
    auto key = header("82 02 14 00");
    ASSERT_TRUE(key->SetKeyLength(2048));
    EXPECT_EQ(tagValue(*key, 0x85), "0800");
    EXPECT_EQ(key->GetKeyBits(), 2048);
    // The same 0800 in an elementary file is a size and not a key length. A single byte in tag 85
    // is too short and also reads as 0 bits.
    EXPECT_EQ(header("82 02 01 01 85 02 08 00")->GetKeyBits(), 0);
    EXPECT_EQ(header("82 02 12 00 85 01 08")->GetKeyBits(), 0);
}

TEST(CosmopolicHeader, RecordsAndDirectories)
{
    std::uint16_t size = 0, count = 0;
    // An FCP stores just the record count, 5 here, and the size is reported as 255. An FCI holds
    // both in its five-byte descriptor, 00 40 for the size and 07 for the count, so a two-byte
    // descriptor has no answer.
    ASSERT_TRUE(header("82 02 04 01 85 02 00 05")->GetRecordInfo(&size, &count));
    EXPECT_EQ(size, 255);
    EXPECT_EQ(count, 5);
    ASSERT_TRUE(header("82 05 04 01 00 40 07", false)->GetRecordInfo(&size, &count));
    EXPECT_EQ(size, 0x40);
    EXPECT_EQ(count, 7);
    EXPECT_FALSE(header("82 02 04 01", false)->GetRecordInfo(&size, &count));
    EXPECT_FALSE(header("82 02 01 01 85 02 00 05")->GetRecordInfo(&size, &count));
    EXPECT_FALSE(header("82 02 04 01 85 02 00 05")->SetRecordInfo(16, 2));

    // An FCP's capacity defaults to 31; an FCI also tells how much is used.
    std::int16_t used = 0;
    // The low byte of tag 85 is the capacity and, in an FCI, the high byte the number in use: 03
    // 10 means 3 of 16. Where the use is not known, used becomes -1, and a file that is no
    // directory has capacity 0.
    EXPECT_EQ(header("82 02 38 00 85 02 00 00")->GetDirectoryCapacity(&used), 31);
    EXPECT_EQ(used, -1);
    EXPECT_EQ(header("82 02 38 00 85 02 03 10")->GetDirectoryCapacity(&used), 0x10);
    EXPECT_EQ(used, -1);
    EXPECT_EQ(header("82 02 38 00 85 02 03 10", false)->GetDirectoryCapacity(&used), 0x10);
    EXPECT_EQ(used, 3);
    EXPECT_EQ(header("82 02 01 01 85 02 03 10", false)->GetDirectoryCapacity(&used), 0);
    EXPECT_EQ(used, -1);

    auto fci = header("82 02 38 00 85 02 03 10", false);
    // An FCI keeps its count of 3 in the high byte, giving 037f; 128 is refused, one above the
    // limit. An FCP writes the high byte as 00 whatever stood there, so 0310 becomes 0008.
    ASSERT_TRUE(fci->SetDirectoryCapacity(127));
    EXPECT_EQ(tagValue(*fci, 0x85), "037f");
    EXPECT_FALSE(fci->SetDirectoryCapacity(128));
    auto fcp = header("82 02 38 00 85 02 03 10");
    ASSERT_TRUE(fcp->SetDirectoryCapacity(8));
    EXPECT_EQ(tagValue(*fcp, 0x85), "0008");
    EXPECT_FALSE(header("82 02 01 01")->SetDirectoryCapacity(8));

    // The card keeps the name a directory was made with.
    auto named = header("82 02 38 00 84 02 41 42");
    const std::uint8_t name[3] = {1, 2, 3};
    // SetDfName returns true yet the old 4142 stays, so true does not tell a caller that the name
    // was changed.
    EXPECT_TRUE(named->SetDfName(name, 3));
    EXPECT_EQ(tagValue(*named, 0x84), "4142");
}

TEST(CosmopolicHeader, EncodesInTagOrder)
{
    auto h = header("85 02 00 10 82 02 01 01 86 08 00 00 00 00 ff ff ff ff");
    Bytes out(64);
    const int written = h->Encode(out.data(), static_cast<std::uint32_t>(out.size()));
    ASSERT_GT(written, 0);
    EXPECT_EQ(toHex(out.data(), static_cast<std::size_t>(written)), "62128202010185020010860800000000ffffffff");
}

TEST(CosmopolicHeader, AccessBytesIntoReferences)
{
    const struct {
        // The top three bits choose the kind: 001 is a mask of PINs, so 27 gives c001, c002 and
        // c004; 010 is a key number in the low five bits, so 5F gives 801f; 011 gives 4000 plus
        // the number. In 2C, bit 08 adds no reference of its own. 00 is always and FF never, and
        // 10 and 83 fit no kind and grant nothing.
        std::uint8_t byte;
        const char *references;
    } cases[] = {
        {0x00, "0000"}, {0xFF, ""}, {0x25, "c001 c004"}, {0x27, "c001 c002 c004"}, {0x2C, "c004"},
        {0x43, "8003"}, {0x5F, "801f"}, {0x61, "4001"}, {0x10, ""}, {0x83, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.byte);
        // Operation 0 on an elementary file is ruled by byte 3, so the tested byte stands there.
        // The rest are ff, and a header that looked at another byte would return an empty list.
        auto h = header("82 02 01 01 86 08 ff ff " + toHex(Bytes{c.byte}) + " ff ff ff ff ff");
        EXPECT_EQ(references(*h, 0), c.references);
    }
    // Tag 86 must hold eight bytes.
    ScStatus rv = SC_OK;
    references(*header("82 02 01 01 86 07 00 00 00 00 00 00 00"), 0, &rv);
    EXPECT_EQ(rv, SC_W_INVALID_FILEHDR_FORMAT);
    references(*header("82 02 01 01"), 0, &rv);
    EXPECT_EQ(rv, SC_W_INVALID_FILEHDR_FORMAT);
}

TEST(CosmopolicHeader, WhichByteRulesAnOperation)
{
    // Byte n of tag 86 names key n (4n), so each answer shows its byte.
    const std::string access = " 86 08 41 42 43 44 45 46 47 48";
    const struct {
        // Operations 4, 5 and 6 share byte 1 in a directory. Descriptors 12 and 15 are readable
        // without any byte of tag 86 saying so, while 14 and 16 cannot be read. Operation 16 on a
        // key file gathers bytes 2 to 7 and leaves out byte 1, which rules the update.
        const char *descriptor;
        std::uint32_t operation;
        const char *references;
    } cases[] = {
        {"38 00", 0, "8003"},   {"38 00", 1, ""},       {"38 00", 4, "8001"},   {"38 00", 5, "8001"},
        {"38 00", 6, "8001"},   {"38 00", 8, "8004"},   {"38 00", 9, "8002"},   {"38 00", 7, ""},
        {"01 01", 0, "8003"},   {"01 01", 1, "8002"},   {"01 01", 2, "8004"},   {"01 01", 3, ""},
        {"01 01", 11, "8001"},  {"01 01", 12, ""},      {"04 01", 3, "8001"},   {"04 01", 11, ""},
        {"14 00", 0, ""},       {"14 00", 1, "8001"},   {"14 00", 2, ""},       {"14 00", 9, ""},
        {"14 00", 12, "8004"},  {"14 00", 13, "8005"},  {"14 00", 14, "8003"},  {"14 00", 15, "8002"},
        {"14 00", 16, "8002 8003 8004 8005 8006 8007"}, {"12 00", 0, "0000"},   {"15 00", 0, "0000"},
        {"16 00", 0, ""},       {"02 00", 0, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.descriptor) + " op " + std::to_string(c.operation));
        EXPECT_EQ(references(*header(std::string("82 02 ") + c.descriptor + access), c.operation), c.references);
    }
    // Any security operation takes each byte's first reference once.
    EXPECT_EQ(references(*header("82 02 14 00 86 08 ff 25 21 00 ff 41 21 ff"), 16), "c001 0000 8001");
}

TEST(CosmopolicHeader, PinReferencesOfADirectory)
{
    // The answer rests on byte 5. Bit 80 of the asked reference is ignored, so 81 asks for PIN 01.
    // An ff in byte 5, or an elementary file, gives false.
    auto directory = header("82 02 38 00 86 08 00 00 00 00 25 00 00 ff");
    EXPECT_TRUE(directory->HasPinReference(0x81));
    EXPECT_TRUE(directory->HasPinReference(0x02));
    EXPECT_TRUE(directory->HasPinReference(0x04));
    EXPECT_FALSE(directory->HasPinReference(0x03));
    EXPECT_FALSE(header("82 02 38 00 86 08 00 00 00 00 ff 00 00 ff")->HasPinReference(0x01));
    EXPECT_FALSE(header("82 02 01 01 86 08 00 00 00 00 25 00 00 ff")->HasPinReference(0x01));
}

TEST(CosmopolicHeader, FileAndDirectoryTemplates)
{
    const struct {
        const char *descriptor;
        // Below bit 31 the template is groups of four bits: always, user PIN, SO PIN, upwards from
        // bit 0. A bit's place in its group is the operation, and always wins. In 0x0311 place 0
        // is set for always, user and SO, so reading is 00; place 1 is set for SO alone, so
        // updating is 24. In 0x0231 place 1 names user and SO, giving 25.
        std::uint32_t accessTemplate;
        std::uint8_t user, so, sysKey;
        ScStatus rv;
        const char *access;
    } cases[] = {
        // Elementary files: update, update, read, update.
        {"01 01", 0x0021, U, none, none, SC_OK, "21210021ffffffff"},
        {"01 01", 0x0021, 0x02, none, none, SC_E_BAD_PARAMS, nullptr},
        {"01 01", 0x0021, none, none, none, SC_E_BAD_PARAMS, nullptr},
        {"01 01", 0x0311, U, S, none, SC_OK, "24240024ffffffff"},
        // Record files: update, update, read, delete.
        {"04 01", 0x0911, U, S, none, SC_OK, "ffff0024ffffffff"},
        {"01 01", 0x80000001u, U, S, none, SC_E_UNKNOWN_AC_TEMPLATE, nullptr},
        // Directories from bit groups: the PINs used stand in byte 5.
        {"38 00", 0x0231, U, S, none, SC_OK, "25ff00ff250000ff"},
        {"38 00", 0x0001, none, none, none, SC_OK, "ffff00ffffffffff"},
        // Directories by template number.
        {"38 00", 0x80000020u, U, S, none, SC_OK, "00000000000000ff"},
        {"38 00", 0x80000021u, U, S, none, SC_OK, "25240024240000ff"},
        {"38 00", 0x80000021u, none, none, 0x05, SC_OK, "45450045450000ff"},
        {"38 00", 0x80000021u, none, none, none, SC_E_BAD_PARAMS, nullptr},
        {"38 00", 0x80000026u, U, S, none, SC_OK, "24240024ffffffff"},
        {"38 00", 0x80000022u, none, none, 0x05, SC_OK, "45450045450000ff"},
        {"38 00", 0x80000022u, U, none, 0x05, SC_E_BAD_PARAMS, nullptr},
        {"38 00", 0x80000025u, U, none, none, SC_OK, "21210021ffffffff"},
        {"38 00", 0x80000025u, U, S, none, SC_OK, "21210025ffffffff"},
        {"38 00", 0x80000025u, none, S, none, SC_E_BAD_PARAMS, nullptr},
        {"38 00", 0x80000025u, U, 0x05, none, SC_E_BAD_PARAMS, nullptr},
        {"38 00", 0x80000010u, U, S, none, SC_E_UNKNOWN_AC_TEMPLATE, nullptr},
        {"38 00", 0x80000023u, U, S, none, SC_E_UNKNOWN_AC_TEMPLATE, nullptr},
        {"02 00", 0x0001, U, S, none, SC_E_INVALID_FILE_TYPE, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.descriptor) + " " + std::to_string(c.accessTemplate));
        // Filled with 11, a value that no expected result contains, so a byte written before a
        // refusal would show.
        auto h = header(std::string("82 02 ") + c.descriptor + " 86 08 11 11 11 11 11 11 11 11");
        const SCCardProfile p = profile(c.user, c.so, none, c.sysKey);
        EXPECT_EQ(h->ApplyAccessTemplate(c.accessTemplate, &p), c.rv);
        // A refused template leaves the old bytes.
        EXPECT_EQ(tagValue(*h, 0x86), c.access != nullptr ? c.access : "1111111111111111");
    }
}

TEST(CosmopolicHeader, KeyTemplates)
{
    constexpr std::uint32_t kOneTime = 1u << 27;
    const struct {
        const char *descriptor;
        // 0x42 is place 1 of the always group, the update in byte 1, and place 2 of the user
        // group, the use. Variant bit 0 clears byte 2 of a 14 key and bit 1 clears byte 4, but
        // byte 6 turns to ff when both are set. User and one-time PIN together give 2b, which is
        // 20 with bits 01, 02 and 08.
        std::uint32_t accessTemplate, variant;
        // A one-time reference of 03 is refused even for 0x42, which does not use that PIN.
        std::uint8_t oneTime;
        ScStatus rv;
        const char *access;
    } cases[] = {
        // Update always, use with the user PIN, by key kind.
        {"14 00", 0x42, 0, none, SC_OK, "0021ff21ff21ffff"},
        {"13 00", 0x42, 0, none, SC_OK, "0021ff21ff21ffff"},
        {"12 00", 0x42, 0, none, SC_OK, "00ff21ff21ff21ff"},
        {"11 00", 0x42, 0, none, SC_OK, "00212121212121ff"},
        {"15 00", 0x42, 0, none, SC_OK, "00ffffff21ffffff"},
        {"16 00", 0x42, 0, none, SC_OK, "00ffff21ffffffff"},
        // Variant bit 0 leaves the direct use bytes, bit 1 the further ones.
        {"14 00", 0x42, 1, none, SC_OK, "00ffff21ff21ffff"},
        {"14 00", 0x42, 2, none, SC_OK, "0021ffffff21ffff"},
        {"14 00", 0x42, 3, none, SC_OK, "00ffffffffffffff"},
        // Use always wins; the one-time PIN alone or with the user PIN.
        {"14 00", 0x08000046, 0, O, SC_OK, "0000ff00ff00ffff"},
        {"14 00", kOneTime | 0x240, 0, O, SC_OK, "242bff2bff2bffff"},
        {"14 00", kOneTime, 0, O, SC_OK, "ff22ff22ff22ffff"},
        {"14 00", kOneTime, 0, none, SC_E_BAD_PARAMS, nullptr},
        {"14 00", 0x42, 0, 0x03, SC_E_BAD_PARAMS, nullptr},
        {"14 00", 0x80000042u, 0, none, SC_E_UNKNOWN_AC_TEMPLATE, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.descriptor) + " " + std::to_string(c.accessTemplate) + " variant " +
                     std::to_string(c.variant));
        // The header starts without tag 86, so "absent" after a refusal shows that none was added.
        auto h = header(std::string("82 02 ") + c.descriptor);
        const SCCardProfile p = profile(U, S, c.oneTime);
        EXPECT_EQ(h->ApplyKeyTemplate(c.accessTemplate, &p, c.variant), c.rv);
        EXPECT_EQ(tagValue(*h, 0x86), c.access != nullptr ? c.access : "absent");
    }
    // The user PIN is needed where the template asks for it.
    auto h = header("82 02 14 00");
    const SCCardProfile noUser = profile(none, S);
    EXPECT_EQ(h->ApplyKeyTemplate(0x42, &noUser, 0), SC_E_BAD_PARAMS);
    // ApplyAccessTemplate gives a key file the key template of variant 0.
    const SCCardProfile p = profile(U, S);
    ASSERT_EQ(h->ApplyAccessTemplate(0x42, &p), SC_OK);
    EXPECT_EQ(tagValue(*h, 0x86), "0021ff21ff21ffff");
}
