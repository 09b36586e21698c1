// The IAS-ECC header against hand-built FCPs and SDOs: types and sizes,
// the SDO view inside GET DATA wrappers, nested edits, access rules read
// through the profile's security environments and built from templates.
#include "libsmartcard/sc_filehdr_ias.h"
#include "libsmartcard/sc_profile.h"
#include "libsmartcard/tests/cardmodel/scripted_card.h"

#include "testsupport/hex.h"

#include "libutils/src/vidid.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using orvalis::test::Bytes;
using orvalis::test::spacedHex;
using orvalis::test::toHex;

namespace {

// Parses a spaced hex dump and decodes it into a new header on the heap. A failed Decode is
// recorded with EXPECT, so the header still comes back and the caller's later checks run on it.
// The looping tests set SCOPED_TRACE first so that a failure reported here names its case.
std::unique_ptr<SCFileHeader_IAS> decoded(const std::string &text)
{
    auto header = std::make_unique<SCFileHeader_IAS>();
    const Bytes bytes = spacedHex(text);
    EXPECT_EQ(header->Decode(bytes.data(), static_cast<std::uint32_t>(bytes.size())), SC_OK);
    return header;
}

// Encodes in two passes: the call without a buffer returns the length needed, the second fills a
// vector of that size. A negative result of the second call becomes "error", which equals no hex
// string, so the comparison in the caller fails.
std::string encodingOf(const SCFileHeader &header)
{
    Bytes out(static_cast<std::size_t>(header.Encode(nullptr, 0)));
    const int written = header.Encode(out.data(), static_cast<std::uint32_t>(out.size()));
    return written < 0 ? "error" : toHex(out.data(), static_cast<std::size_t>(written));
}

// Brings an expected value written with spaces and capitals into the form that toHex gives, so
// that both sides compare as plain strings.
std::string hexOf(const std::string &spaced)
{
    return toHex(spacedHex(spaced));
}

// Keeps a null result apart from a rule object that is there but empty: a header without rules
// gives "absent", while the template that writes nothing still gives 8C 00. The bytes start at the
// 8C or 9C object; the A1 tag around them is not part of the result.
std::string rulesOf(const SCFileHeader &header)
{
    std::uint16_t length = 0;
    const std::uint8_t *rules = header.GetSecurityAttributes(&length);
    return rules == nullptr ? "absent" : toHex(rules, length);
}

// Copies the references into a vector, so one comparison covers their number, values and order.
std::vector<std::uint16_t> referencesOf(const SCAccessCondition &list)
{
    return std::vector<std::uint16_t>(list.GetReferences(), list.GetReferences() + list.GetCount());
}

// PIN 01 in environment 1, PIN 02 in 2, key 05 in 3, the local PIN 81 in 4
// and again in 5; user PIN 01, SO PIN 02, system key 05.
SCCardProfile environments()
{
    SCCardProfile profile;
    const auto add = [&](std::uint8_t reference, std::uint8_t usage, std::uint8_t number) {
        auto environment = std::make_unique<SCFileHeader_IAS>();
        // Usage 08 goes with the PINs and C0 with the key. The lookups depend on this difference:
        // the same number 05 is found as key reference 8005 but not as PIN reference C005.
        EXPECT_TRUE(environment->BuildSecurityEnvironment(reference, usage, 0x00, 0x12, 0xFF, number));
        // release() ends the unique_ptr's ownership, so that the local variable does not delete
        // the header the list now holds.
        profile.SecurityEnvironments().AddTail(environment.release());
    };
    add(0x01, 0x08, 1);
    add(0x02, 0x08, 2);
    add(0x05, 0xC0, 3);
    add(0x81, 0x08, 4);
    // PIN 81 is entered a second time on purpose: with two environments to choose from, the result
    // shows from which end of the list the search starts.
    add(0x81, 0x08, 5);
    profile.SetRef(SC_PD_USER_PIN, 0x01);
    profile.SetRef(SC_PD_SO_PIN, 0x02);
    profile.SetRef(SC_PD_SYS_KEY, 0x05);
    return profile;
}

}  // namespace

TEST(IasFileHeader, GetDataAnswerIsAnSdo)
{
    const auto header = decoded("4D 0A 70 08 BF 81 01 04 A0 02 80 00");
    // The template tag is the outermost one, 4D. The effective tag is reached by stepping through
    // 4D and 70 to BF 81 01, and the class and file type are taken from there.
    EXPECT_EQ(header->GetTemplateTag(), 0x4Du);
    EXPECT_EQ(header->GetEffectiveTag(), 0xBF8101u);
    EXPECT_EQ(header->GetSdoClass(), SC_IAS_SDO_PIN);
    EXPECT_EQ(header->GetFileType(), SC_FILE_TYPE_PIN);
    std::uint32_t tag = 0, length = 0;
    const std::uint8_t *body = header->GetSdoBody(&tag, &length);
    ASSERT_NE(body, nullptr);
    // The body is the value of BF 81 01, so its own tag and length are left out. The header part
    // goes one level deeper, to the value of A0: 80 00.
    EXPECT_EQ(toHex(body, length), hexOf("A0 02 80 00"));
    const std::uint8_t *part = header->GetSdoHeaderPart(&length);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(toHex(part, length), hexOf("80 00"));
    // The data part of a PIN object sits under 7F 41. This body holds nothing but A0, so there is
    // no data part to return.
    EXPECT_EQ(header->GetSdoDataPart(&length), nullptr);

    // An FCP is no SDO; its effective tag is its template.
    const auto file = decoded("62 03 82 01 01");
    EXPECT_EQ(file->GetSdoBody(&tag, &length), nullptr);
    // The tag is filled in even though no body is returned, so a caller can still tell what kind
    // of header it has.
    EXPECT_EQ(tag, 0x62u);
    EXPECT_EQ(SCFileHeader_IAS::GetSdoDataTag(SC_IAS_SDO_EC_PUBLIC), 0x7F49u);
    // 62 names no SDO class, and the answer for that is tag 0.
    EXPECT_EQ(SCFileHeader_IAS::GetSdoDataTag(0x62), 0u);
}

TEST(IasFileHeader, TypesAndSizes)
{
    // The size comes from a different place for each kind: 80 of the FCP (01 2C is 300), 80 in the
    // data part of a PIN (0C is 12), 80 in the header part of an RSA private key (01 00 is 256).
    // For public keys it is the length of the value without its leading zero, so 00 AB CD counts
    // as 2. An SDO with an empty body keeps its type and has size 0. SC_FILE_TYPE_SDO_PUBLIC does
    // not count as a key file.
    const struct {
        const char *bytes;
        std::uint16_t type, size;
        bool key;
    } cases[] = {
        {"62 07 82 01 01 80 02 01 2C", SC_FILE_TYPE_TRANSPARENT, 300, false},
        {"62 03 82 01 38", SC_FILE_TYPE_DIRECTORY, 127, false},
        // FF is the descriptor of a directory created with a name.
        {"62 07 82 01 FF 84 02 A0 01", SC_FILE_TYPE_DIRECTORY, 127, false},
        {"62 03 82 01 02", SC_FILE_TYPE_UNKNOWN, 0, false},
        {"BF A0 01 08 7F 49 05 81 03 00 AB CD", SC_FILE_TYPE_RSA_PUBLIC, 2, true},
        {"BF 81 02 06 7F 41 03 80 01 0C", SC_FILE_TYPE_PIN, 12, false},
        {"BF 90 03 06 A0 04 80 02 01 00", SC_FILE_TYPE_RSA_PRIVATE, 256, true},
        {"BF A1 04 07 A3 05 98 03 00 FF FF", SC_FILE_TYPE_SDO_PUBLIC, 2, false},
        {"BF 92 05 00", SC_FILE_TYPE_EC_PRIVATE, 0, true},
        {"BF 8B 06 00", SC_FILE_TYPE_SYMMETRIC2, 0, true},
        {"BF FB 07 00", SC_FILE_TYPE_SECURITY_ENV, 0, false},
        {"BF 99 01 00", SC_FILE_TYPE_UNKNOWN, 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes);
        const auto header = decoded(c.bytes);
        EXPECT_EQ(header->GetFileType(), c.type);
        EXPECT_EQ(header->GetFileSize(), c.size);
        EXPECT_EQ(header->IsKeyFile(), c.key);
    }
    const auto directory = decoded("62 03 82 01 38");
    std::int16_t used = 0;
    EXPECT_EQ(directory->GetDirectoryCapacity(&used), 127);
    // With a used count of -1 the header says that it does not know how full the directory is.
    EXPECT_EQ(used, -1);
    // The call is accepted but leaves no trace: the encoding checked at the end has no object for
    // a capacity.
    EXPECT_TRUE(directory->SetDirectoryCapacity(5));
    // This FCP has no 8A object, and a header without one reads as activated. Termination then
    // adds 8A 01 0F, which takes the template length from 03 to 06; the refused state before it
    // adds nothing.
    EXPECT_EQ(directory->GetLifeCycle(), SC_LIFE_CYCLE_ACTIVATED);
    EXPECT_FALSE(directory->SetLifeCycle(SC_LIFE_CYCLE_INITIALISATION));
    EXPECT_TRUE(directory->SetLifeCycle(SC_LIFE_CYCLE_TERMINATION));
    EXPECT_EQ(encodingOf(*directory), hexOf("62 06 82 01 38 8A 01 0F"));
}

TEST(IasFileHeader, SetFileTypeNamesTheSdo)
{
    SCFileHeader_IAS pin;
    // The id is set before the type because its low byte becomes the last byte of the SDO tag:
    // class 81 with id 0003 gives BF 81 03.
    ASSERT_TRUE(pin.SetFileId(0x0003));
    ASSERT_TRUE(pin.SetFileType(SC_FILE_TYPE_PIN));
    EXPECT_EQ(pin.GetTemplateTag(), 0xBF8103u);
    EXPECT_EQ(pin.GetFileType(), SC_FILE_TYPE_PIN);

    SCFileHeader_IAS key;
    ASSERT_TRUE(key.SetFileId(0x0005));
    ASSERT_TRUE(key.SetFileType(SC_FILE_TYPE_SDO_PUBLIC));
    EXPECT_EQ(key.GetTemplateTag(), 0xBFA105u);
    EXPECT_EQ(key.GetFileType(), SC_FILE_TYPE_SDO_PUBLIC);
    // A change between SDO types swaps the class byte, A1 to A0, and keeps the number 05. A record
    // file type has no such tag and is refused.
    ASSERT_TRUE(key.SetFileType(SC_FILE_TYPE_RSA_PUBLIC));
    EXPECT_EQ(key.GetTemplateTag(), 0xBFA005u);
    EXPECT_EQ(key.GetFileType(), SC_FILE_TYPE_RSA_PUBLIC);
    EXPECT_FALSE(key.SetFileType(SC_FILE_TYPE_LINEAR_FIXED));

    SCFileHeader_IAS named;
    const Bytes name{0xA0, 0x01};
    // The name has to be there before the type is set: a directory with a name gets descriptor FF.
    // The objects stay in the order in which they were set, 84 before 82.
    ASSERT_TRUE(named.SetDfName(name.data(), 2));
    ASSERT_TRUE(named.SetFileType(SC_FILE_TYPE_DIRECTORY));
    EXPECT_EQ(encodingOf(named), hexOf("62 07 84 02 A0 01 82 01 FF"));
    EXPECT_TRUE(named.IsDirectory());
    SCFileHeader_IAS plain;
    ASSERT_TRUE(plain.SetFileType(SC_FILE_TYPE_DIRECTORY));
    // The second type replaces the descriptor written by the first, so the encoding ends with a
    // single 82 object.
    ASSERT_TRUE(plain.SetFileType(SC_FILE_TYPE_TRANSPARENT));
    EXPECT_EQ(encodingOf(plain), hexOf("62 03 82 01 01"));
}

TEST(IasFileHeader, AccessRulesOfFiles)
{
    const SCCardProfile profile = environments();
    // An 8C object is a run of groups: an access mode byte, then one condition byte per set bit,
    // highest bit first. In 03 12 00 bit 2 (update) takes 12 and bit 1 (read) takes 00. The high
    // digit of a condition tells PIN (1) from key (2), the low digit names the environment. So 12
    // leads to environment 2, which holds PIN 02, and gives C002, while 23 leads to key 05 and
    // gives 8005. Mode 07 needs three conditions; with only one byte left the rule is malformed.
    const struct {
        const char *what;
        const char *fcp;
        std::uint32_t operation;
        bool withProfile;
        ScStatus result;
        std::vector<std::uint16_t> references;
    } cases[] = {
        {"read always", "62 0A 82 01 01 A1 05 8C 03 03 12 00", SC_AC_OP_READ, true, SC_OK, {0x0000}},
        {"update by PIN 02 of environment 2", "62 0A 82 01 01 A1 05 8C 03 03 12 00", SC_AC_OP_UPDATE, true, SC_OK,
         {0xC002}},
        {"update without the environments", "62 0A 82 01 01 A1 05 8C 03 03 12 00", SC_AC_OP_UPDATE, false, SC_OK,
         {0x0012}},
        {"leading 9C object skipped", "62 0E 82 01 01 A1 09 9C 02 01 00 8C 03 01 10 00", SC_AC_OP_READ, false, SC_OK,
         {0x0010}},
        {"object after 8C", "62 0E 82 01 01 A1 09 8C 03 01 10 00 9C 02 01 00", SC_AC_OP_READ, true,
         SC_W_INVALID_FILEHDR_FORMAT, {}},
        {"group longer than the rule", "62 09 82 01 01 A1 04 8C 02 07 10", SC_AC_OP_READ, true,
         SC_W_INVALID_FILEHDR_FORMAT, {}},
        {"each condition once", "62 0C 82 01 01 A1 07 8C 05 03 00 00 01 11", SC_AC_OP_READ, true, SC_OK,
         {0x0000, 0xC001}},
        {"never", "62 09 82 01 01 A1 04 8C 02 01 FF", SC_AC_OP_READ, true, SC_OK, {}},
        {"a key of environment 3", "62 09 82 01 01 A1 04 8C 02 01 23", SC_AC_OP_READ, true, SC_OK, {0x8005}},
        {"directory read", "62 03 82 01 38", SC_AC_OP_READ, true, SC_OK, {0x0000}},
        {"directory deleted by the SO PIN", "62 09 82 01 38 A1 04 8C 02 40 12", SC_AC_OP_DELETE_SELF, true, SC_OK,
         {0xC002}},
        {"no key write on a file", "62 09 82 01 01 A1 04 8C 02 08 00", SC_AC_OP_WRITE_KEY, true, SC_OK, {}},
        // AM 50: the SC bytes of bits 40 and 10 in that order.
        {"signature with a private key", "BF 90 01 09 A0 07 A1 05 8C 03 50 11 12", SC_AC_OP_SIGN, true, SC_OK,
         {0xC001}},
        {"decipherment with a private key", "BF 90 01 09 A0 07 A1 05 8C 03 50 11 12", SC_AC_OP_DECIPHER, true,
         SC_OK, {0xC002}},
        {"key write with reference bit 7", "BF A0 01 09 A0 07 A1 05 8C 03 08 23 00", SC_AC_OP_WRITE_KEY, true,
         SC_OK, {0x8005}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const auto header = decoded(c.fcp);
        SCAccessCondition list(c.operation);
        // A stale entry is put in first. No expected list contains 1234, so the call must empty
        // the list before it fills it, also when it ends with a warning or finds no reference.
        list.Add(0x1234);
        // SC_OK with an empty list means that nothing grants the operation, as for condition FF.
        // That differs from the list {0000}, which means no condition has to be met. Callers must
        // not take an empty list for free access.
        EXPECT_EQ(header->GetAccessCondition(&list, c.withProfile ? &profile : nullptr), c.result);
        EXPECT_EQ(referencesOf(list), c.references);
    }
}

// Checks both directions of the mapping between condition bytes and references. They are not exact
// inverses: several environments can hold the same reference, and a byte that cannot be resolved
// comes back as it is.
TEST(IasFileHeader, ReferencesAndEnvironments)
{
    const SCCardProfile profile = environments();
    EXPECT_EQ(SCFileHeader_IAS::ReferenceOfCondition(0x00, &profile), 0x0000);
    EXPECT_EQ(SCFileHeader_IAS::ReferenceOfCondition(0xFF, &profile), 0xFFFF);
    EXPECT_EQ(SCFileHeader_IAS::ReferenceOfCondition(0x11, &profile), 0xC001);
    // Environment 3 holds a key: a PIN condition on it stays the raw byte.
    EXPECT_EQ(SCFileHeader_IAS::ReferenceOfCondition(0x13, &profile), 0x0013);
    // No environment has the number 9, so the byte 19 is returned unresolved, just as when no
    // profile is given.
    EXPECT_EQ(SCFileHeader_IAS::ReferenceOfCondition(0x19, &profile), 0x0019);

    EXPECT_EQ(SCFileHeader_IAS::EnvironmentOfReference(0x0000, &profile), 0x00);
    EXPECT_EQ(SCFileHeader_IAS::EnvironmentOfReference(0x00FF, &profile), 0xFF);
    EXPECT_EQ(SCFileHeader_IAS::EnvironmentOfReference(0xC002, &profile), 2);
    EXPECT_EQ(SCFileHeader_IAS::EnvironmentOfReference(0x8005, &profile), 3);
    // Number 05 does exist in environment 3, but as a key. The kind has to match as well as the
    // number, so PIN reference C005 finds nothing and gives FF, the condition that is never met.
    EXPECT_EQ(SCFileHeader_IAS::EnvironmentOfReference(0xC005, &profile), 0xFF);
    // A local reference is looked for from the back.
    EXPECT_EQ(SCFileHeader_IAS::EnvironmentOfReference(0xC081, &profile), 5);
    // Without a profile there are no environments to search, so a PIN reference also ends as FF.
    EXPECT_EQ(SCFileHeader_IAS::EnvironmentOfReference(0xC001, nullptr), 0xFF);
}

// A template for files is read in hex digits, lowest first: always, user PIN, SO PIN, system key.
// Within a digit, bit 1 stands for read, 2 for update and 8 for delete. For 0x13 the digit 3 gives
// mode 03 with 00 00, and the digit 1 gives mode 01 with 11, the user PIN of environment 1. The
// high 32 bits are read the same way and go into a 9C object.
TEST(IasFileHeader, FileTemplates)
{
    const SCCardProfile profile = environments();
    SCCardProfile unknownUser = profile;
    // PIN 09 is in no environment. The group that needs it is left out of the rule, and the call
    // still returns SC_OK with the groups that remain.
    unknownUser.SetRef(SC_PD_USER_PIN, 0x09);
    SCCardProfile ownSystemKey = profile;
    // With this reference set, its value 4 is used directly as the environment number, giving
    // condition 24. The search for key 05, which would give 23, is not used.
    ownSystemKey.SetRef(6, 0x04);
    const struct {
        const char *what;
        std::uint64_t accessTemplate;
        const SCCardProfile *profile;
        ScStatus result;
        const char *rules;
    } cases[] = {
        {"read and update always, read with the user PIN", 0x13, &profile, SC_OK, "8C 05 03 00 00 01 11"},
        {"user PIN in no environment", 0x13, &unknownUser, SC_OK, "8C 03 03 00 00"},
        {"contact and contactless halves", 0x0000000100000001ull, &profile, SC_OK, "8C 02 01 00 9C 02 01 00"},
        {"system key of the profile's own environment", 0x1000, &ownSystemKey, SC_OK, "8C 02 01 24"},
        {"system key of its environment", 0x1000, &profile, SC_OK, "8C 02 01 23"},
        {"delete by the SO PIN", 0x800, &profile, SC_OK, "8C 02 40 12"},
        {"bit 2 writes nothing", 0x4, &profile, SC_OK, "8C 00"},
        {"low half with bit 31", 0x80000001u, &profile, SC_E_UNKNOWN_AC_TEMPLATE, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const auto header = decoded("62 03 82 01 01");
        EXPECT_EQ(header->ApplyAccessTemplate(c.accessTemplate, c.profile), c.result);
        // The refused template leaves the header without rules, so its rules read as "absent". An
        // accepted template that grants nothing still writes an empty 8C object.
        EXPECT_EQ(rulesOf(*header), c.rules != nullptr ? hexOf(c.rules) : "absent");
    }
    // SDOs are turned away here, as their rules go into the A0 part and are built by
    // ApplySdoAccessTemplate.
    const auto sdo = decoded("BF 81 01 00");
    EXPECT_EQ(sdo->ApplyAccessTemplate(0x13, &profile), SC_E_INVALID_FILE_TYPE);
}

// With bit 31 set, a half of the template is no longer read in digits but picks a fixed rule by
// its number. The count of conditions must fit the mode byte: 5E has five bits set and is followed
// by five bytes, 47 by four, 07 by three and 40 by one. For 0x80000021 that makes 4 + 5 + 5 = 14
// bytes, the length 0E.
TEST(IasFileHeader, DirectoryTemplates)
{
    const SCCardProfile profile = environments();
    SCCardProfile noSo = profile;
    // PIN 09 is in no environment, so the rule expected for this profile has only the group of the
    // system key.
    noSo.SetRef(SC_PD_SO_PIN, 0x09);
    SCCardProfile ownSystemKey = profile;
    ownSystemKey.SetRef(6, 0x04);
    const struct {
        std::uint64_t accessTemplate;
        const SCCardProfile *profile;
        ScStatus result;
        const char *rules;
    } cases[] = {
        {0x80000010, &profile, SC_OK, "8C 06 5E 00 00 00 00 00"},
        {0x80000021, &profile, SC_OK, "8C 0E 07 11 11 11 47 12 12 12 12 47 23 23 23 23"},
        {0x80000025, &profile, SC_OK, "8C 08 07 11 11 11 40 12 40 23"},
        {0x8000001A, &profile, SC_OK, "8C 08 07 23 23 23 07 12 12 12"},
        {0x80000011, &noSo, SC_OK, "8C 04 07 23 23 23"},
        {0x80000077, &ownSystemKey, SC_OK, "8C 05 47 24 24 24 24"},
        {0x8000002080000010ull, &profile, SC_OK, "8C 06 5E 00 00 00 00 00 9C 06 5E 00 00 00 00 00"},
        {0x80000099, &profile, SC_E_UNKNOWN_AC_TEMPLATE, nullptr},
    };
    for (const auto &c : cases) {
        // The trace prints the template in decimal: 0x80000010 shows up as 2147483664.
        SCOPED_TRACE(c.accessTemplate);
        const auto header = decoded("62 03 82 01 38");
        EXPECT_EQ(header->ApplyAccessTemplate(c.accessTemplate, c.profile), c.result);
        EXPECT_EQ(rulesOf(*header), c.rules != nullptr ? hexOf(c.rules) : "absent");
    }
    const auto header = decoded("62 03 82 01 38");
    // This number ends in an exception, not in a status like 0x80000099, so checking the return
    // value is not enough for a caller.
    EXPECT_THROW(header->ApplyAccessTemplate(0x80000023, &profile), VididException);
}

TEST(IasFileHeader, SdoTemplates)
{
    const SCCardProfile profile = environments();
    SCCardProfile ownSystemKey = profile;
    ownSystemKey.SetRef(6, 0x04);
    // In the rules built here, bit 80 of the mode byte takes no condition byte: C1 has three bits
    // set but is followed by two conditions, F8 by four and 81 by one. Template 0x0423 gives 3 + 2
    // + 2 = 7 bytes in 8C, and the lengths around it grow to 09, 0B and 0D.
    const struct {
        const char *what;
        std::uint16_t type;
        std::uint64_t accessTemplate;
        const SCCardProfile *profile;
        ScStatus result;
        const char *encoding;
    } cases[] = {
        // Always: C1 00 00; user PIN: C0 11; SO PIN with bit 2: 20 12.
        {"PIN", SC_FILE_TYPE_PIN, 0x0423, &profile, SC_OK,
         "BF 81 01 0D A0 0B A1 09 8C 07 C1 00 00 C0 11 20 12"},
        {"private key with bit 2", SC_FILE_TYPE_RSA_PRIVATE, 0x0004, &profile, SC_OK,
         "BF 90 01 0B A0 09 A1 07 8C 05 F8 00 00 00 00"},
        {"system key of the profile's own environment", SC_FILE_TYPE_SYMMETRIC, 0x1001, &ownSystemKey, SC_OK,
         "BF 8A 01 0A A0 08 A1 06 8C 04 81 00 81 24"},
        {"environment with bit 2", SC_FILE_TYPE_SECURITY_ENV, 0x0006, &profile, SC_OK,
         "BF FB 01 09 A0 07 A1 05 8C 03 86 00 00"},
        {"low half with bit 31", SC_FILE_TYPE_PIN, 0x80000001u, &profile, SC_E_UNKNOWN_AC_TEMPLATE, "BF 81 01 00"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SCFileHeader_IAS header;
        ASSERT_TRUE(header.SetFileId(0x0001));
        ASSERT_TRUE(header.SetFileType(c.type));
        // Gives the SDO an empty body, so that the encoding starts from BF 81 01 00 and later
        // shows nothing but what the template adds.
        ASSERT_TRUE(header.SetContent(nullptr, 0));
        EXPECT_EQ(header.ApplySdoAccessTemplate(c.accessTemplate, c.profile), c.result);
        // The encoding is compared after a refusal too: the header must then still have its empty
        // body.
        EXPECT_EQ(encodingOf(header), hexOf(c.encoding));
    }
}

TEST(IasFileHeader, SecurityEnvironmentBodies)
{
    // The A0 part carries the access rule, with the two condition bytes 12 and FF from the call
    // behind mode 85. The 7B part carries the reference 81 under 83 and the usage 08 under 95.
    // Both parts are 13 bytes long with tag and length, which makes the 1A in front of the body.
    const std::string body = "A0 0B 80 02 00 01 A1 05 8C 03 85 12 FF 7B 0B A4 09 80 01 00 83 01 81 95 01 08";
    SCFileHeader_IAS numbered;
    ASSERT_TRUE(numbered.BuildPinEnvironment(0x81, 0x12, 0xFF, 2));
    EXPECT_EQ(encodingOf(numbered), hexOf("BF FB 02 1A " + body));
    EXPECT_EQ(numbered.GetFileType(), SC_FILE_TYPE_SECURITY_ENV);

    // Number FF keeps the environment the header names, also inside wrappers.
    const auto own = decoded("BF FB 05 00");
    ASSERT_TRUE(own->BuildPinEnvironment(0x81, 0x12, 0xFF, 0xFF));
    EXPECT_EQ(encodingOf(*own), hexOf("BF FB 05 1A " + body));
    const auto wrapped = decoded("4D 06 70 04 BF FB 03 00");
    ASSERT_TRUE(wrapped->BuildPinEnvironment(0x81, 0x12, 0xFF, 0xFF));
    // The new body replaces the empty one inside the wrappers, and the lengths around it follow:
    // 1A for the environment, 1E for 70 and 20 for 4D.
    EXPECT_EQ(encodingOf(*wrapped), hexOf("4D 20 70 1E BF FB 03 1A " + body));
    const auto other = decoded("BF 81 01 00");
    // The header names a PIN object, so there is no environment number to keep, and the build is
    // refused.
    EXPECT_FALSE(other->BuildPinEnvironment(0x81, 0x12, 0xFF, 0xFF));

    SCFileHeader_IAS key;
    ASSERT_TRUE(key.BuildSecurityEnvironment(0x05, 0xC0, 0x1B, 0x00, 0x00, 7));
    SCCardProfile profile;
    // The list gets a clone because the key header lives on the stack and must not be owned by the
    // list.
    profile.SecurityEnvironments().AddTail(key.Clone());
    // Environment 7 is the only entry in the list, so the low digit of 27 is matched with the
    // number in the tag and not with a position.
    EXPECT_EQ(SCFileHeader_IAS::ReferenceOfCondition(0x27, &profile), 0x8005);
}

TEST(IasFileHeader, SdoDataRequests)
{
    std::uint8_t buffer[32];
    std::size_t n = SCFileHeader_IAS::BuildSdoDataRequest(buffer, sizeof buffer, 0xBF8101, 0xA0);
    // The tag asked for stands at the end with 80 in place of a length and no value after it. The
    // lengths in front count it as written: 02 for A0 80, but 03 for the two-byte tag 7F 49.
    EXPECT_EQ(toHex(buffer, n), hexOf("4D 08 70 06 BF 81 01 02 A0 80"));
    n = SCFileHeader_IAS::BuildSdoDataRequest(buffer, sizeof buffer, 0xBFA001, 0x7F49);
    EXPECT_EQ(toHex(buffer, n), hexOf("4D 09 70 07 BF A0 01 03 7F 49 80"));
    // This request takes 11 bytes. A buffer of 10 gives 0, not a shortened request.
    EXPECT_EQ(SCFileHeader_IAS::BuildSdoDataRequest(buffer, 10, 0xBFA001, 0x7F49), 0u);
}

TEST(IasFileHeader, NestedPartsAreEditedInPlace)
{
    SCFileHeader_IAS key;
    ASSERT_TRUE(key.SetFileId(0x0001));
    ASSERT_TRUE(key.SetFileType(SC_FILE_TYPE_RSA_PRIVATE));
    ASSERT_TRUE(key.SetContent(nullptr, 0));
    const Bytes size{0x01, 0x00}, p{0xAA, 0xBB, 0xCC}, q{0xDD, 0xEE, 0xFF};
    // The A0 and 7F 48 parts do not exist yet; the first value set in a part creates it. The class
    // of the SDO decides the tag of the data part, here 7F 48 for an RSA private key.
    ASSERT_TRUE(key.SetInSdoHeader(0x80, size.data(), 2));
    ASSERT_TRUE(key.SetInSdoData(0x92, p.data(), 3));
    ASSERT_TRUE(key.SetInSdoData(0x93, q.data(), 3));
    EXPECT_EQ(encodingOf(key), hexOf("BF 90 01 13 A0 04 80 02 01 00 7F 48 0A 92 03 AA BB CC 93 03 DD EE FF"));
    // A longer value moves every enclosing length into the long form.
    const Bytes longP(130, 0x5A);
    ASSERT_TRUE(key.SetInSdoData(0x92, longP.data(), 130));
    std::uint32_t length = 0;
    ASSERT_NE(key.GetSdoDataPart(&length), nullptr);
    // 3 bytes for tag 92 and its length 81 82, 130 bytes of value, and 5 bytes for the whole
    // object 93. The old value of 92 is replaced where it stood, so 93 still follows it.
    EXPECT_EQ(length, 3u + 130u + 5u);
    const std::uint8_t *value = key.FindInSdoData(0x93, &length);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(toHex(value, length), toHex(q));
    // Twenty hex digits cover the first ten bytes, enough to see the outer length in its long
    // form, 81 94 for 148 bytes.
    EXPECT_EQ(encodingOf(key).substr(0, 20), hexOf("BF 90 01 81 94 A0 04 80 02 01"));

    // The parts of a GET DATA answer are edited inside its wrappers.
    const auto pin = decoded("4D 0A 70 08 BF 81 01 04 A0 02 80 00");
    const std::uint8_t tries = 0x03, maxLength = 0x0C;
    ASSERT_TRUE(pin->SetInSdoHeader(0x9A, &tries, 1));
    // The new object 9A 01 03 takes three bytes, and the three lengths around A0 grow by as much:
    // 04 to 07, 08 to 0B and 0A to 0D.
    EXPECT_EQ(encodingOf(*pin), hexOf("4D 0D 70 0B BF 81 01 07 A0 05 80 00 9A 01 03"));
    ASSERT_TRUE(pin->SetInSdoData(0x80, &maxLength, 1));
    EXPECT_EQ(encodingOf(*pin), hexOf("4D 13 70 11 BF 81 01 0D A0 05 80 00 9A 01 03 7F 41 03 80 01 0C"));

    // A file header is no SDO: parts go at the end of its content.
    const auto file = decoded("62 03 82 01 01");
    // A file header has no class to give the tag of a data part, so the call is refused. SetInSdo
    // is told the outer tag and can create A5 here.
    EXPECT_FALSE(file->SetInSdoData(0x80, &maxLength, 1));
    ASSERT_TRUE(file->SetInSdo(0xA5, 0x80, &maxLength, 1));
    EXPECT_EQ(encodingOf(*file), hexOf("62 08 82 01 01 A5 03 80 01 0C"));
    // An insertion must fall on an object's boundary.
    EXPECT_FALSE(file->ReplaceAt(1, -1, 0x80, &maxLength, 1));
    // Offset 5 is just past the tag and length of A5, so the object goes inside A5, ahead of 80.
    // Both lengths grow by three, 03 to 06 and 08 to 0B.
    ASSERT_TRUE(file->ReplaceAt(5, -1, 0x81, &maxLength, 1));
    EXPECT_EQ(encodingOf(*file), hexOf("62 0B 82 01 01 A5 06 81 01 0C 80 01 0C"));
}

TEST(IasFileHeader, SymmetricAlgorithmIds)
{
    // The id depends on the pair of kind and key length. FFFFFFFF, which is -1 in signed 32 bits,
    // is the answer expected for a pair without an id.
    const struct {
        int kind;
        std::uint32_t keyBytes;
        std::uint32_t id;
    } cases[] = {
        {101, 0, 0x0C},          {102, 16, 0x8C},         {201, 16, 0xFF401059u}, {203, 24, 0xFFFFFFFFu},
        {211, 16, 0xFF401049u},  {221, 32, 0xFF40109Cu},  {232, 24, 0xFF40106Cu}, {233, 32, 0xFF40108Cu},
        {231, 0, 0xFFFFFFFFu},   {111, 16, 0xFFFFFFFFu},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        // The cast makes the comparison unsigned, so that the ids with the top bit set can be
        // written as plain hex.
        EXPECT_EQ(static_cast<std::uint32_t>(SCFileHeader_IAS::SymmetricAlgorithmId(c.kind, c.keyBytes)), c.id);
    }
}
