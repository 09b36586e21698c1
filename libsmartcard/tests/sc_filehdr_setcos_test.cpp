// The SetCOS 4.4.1 and SetCOS 4.3 file headers: descriptors, access rules
// built from templates and read back, reference lists, key-file sizes, and
// the SetCOS 4.3 header's read-only FCI.
#include "libsmartcard/sc_filehdr_setcos43.h"
#include "libsmartcard/sc_filehdr_setcos441.h"
#include "libsmartcard/sc_profile.h"

#include "libutils/src/vidid.h"

#include "testsupport/exception_text.h"
#include "testsupport/hex.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using orvalis::test::Bytes;
using orvalis::test::thrownText;
using orvalis::test::toHex;

namespace {

// Drops the spaces that group the bytes of a test string before fromHex reads it, so "82 01 08"
// and "820108" are the same input. A tab or a line break is not dropped and would reach fromHex.
Bytes hex(const std::string &text)
{
    std::string digits;
    for (char c : text)
        if (c != ' ')
            digits += c;
    return orvalis::test::fromHex(digits);
}

// Decodes an FCI (tag 6F) of the given content.
void decode(SCFileHeader &header, const std::string &content)
{
    Bytes bytes = hex(content);
    // Puts the tag and one length byte in front: "82 01 08" becomes 6F 03 82 01 08. The inserted
    // list is built before the vector changes, so the length counts the content alone. The content
    // must stay below 128 bytes, because a byte from 80 up is no longer a short-form length.
    bytes.insert(bytes.begin(), {0x6F, static_cast<std::uint8_t>(bytes.size())});
    // A failed ASSERT leaves this helper but not the test that called it, so the caller goes on
    // with whatever the header then holds.
    ASSERT_EQ(header.Decode(bytes.data(), static_cast<std::uint32_t>(bytes.size())), SC_OK);
    ASSERT_EQ(header.GetTemplateTag(), SC_TEMPLATE_FCI);
}

// Gives "absent" when the header has no such object, and an empty string when the object is there
// with length zero. The template cases below rely on telling the two apart.
std::string tagValue(const SCFileHeader &header, std::uint32_t tag)
{
    std::uint16_t length = 0;
    const std::uint8_t *value = header.FindTag(tag, &length);
    return value == nullptr ? "absent" : toHex(value, length);
}

// A profile with the user PIN, SO PIN and system key references (FF: unused).
SCCardProfile profile(std::uint8_t user, std::uint8_t so, std::uint8_t sysKey)
{
    SCCardProfile p(user, so, SC_PD_UNUSED);
    p.SetRef(SC_PD_SYS_KEY, sysKey);
    return p;
}

// A SetCOS 4.4.1 header of a file type.
std::unique_ptr<SCFileHeader_SetCOS441> headerOfType(std::uint16_t type)
{
    auto header = std::make_unique<SCFileHeader_SetCOS441>();
    // Templates choose their rules by file type, so the descriptor must be there before one is
    // applied. EXPECT is needed here because ASSERT returns without a value, which does not
    // compile in a function that returns one.
    EXPECT_TRUE(header->SetFileType(type));
    return header;
}

// The operation held by the list tells GetAccessCondition what to collect. In the result, 0000
// stands for always, C000 plus a number for a PIN, 8000 plus a number for a key, and an empty
// vector means that no reference grants the operation.
std::vector<std::uint16_t> references(const SCFileHeader &header, std::uint32_t operation)
{
    SCAccessCondition list(operation);
    EXPECT_EQ(header.GetAccessCondition(&list, nullptr), SC_OK);
    return std::vector<std::uint16_t>(list.GetReferences(), list.GetReferences() + list.GetCount());
}

}  // namespace

TEST(SetCos441Header, DescriptorsBothWays)
{
    // A descriptor is recognised when it has one byte or five: 11 gives 111, but 11 41 gives 0,
    // and so does 01 followed by three or five more bytes. The right length is not enough, since
    // 39 is unknown to this header although the base header reads it as type 6.
    struct Read {
        const char *descriptor;
        std::uint16_t type;
    };
    const Read reads[] = {
        {"01", 2},           {"02 41 00 1C 05", 3}, {"05", 4},  {"07", 5},  {"0A 41 00 1C 0A", 300},
        {"11", 111},         {"1E 41 00 00 00", 800}, {"38", 1}, {"39", 0}, {"11 41", 0},
        {"01 41 00 00", 0},  {"01 41 00 00 00 00", 0},
    };
    for (const Read &r : reads) {
        SCOPED_TRACE(r.descriptor);
        SCFileHeader_SetCOS441 header;
        const Bytes d = hex(r.descriptor);
        ASSERT_TRUE(header.SetTag(0x82, d.data(), static_cast<std::uint16_t>(d.size())));
        EXPECT_EQ(header.GetFileType(), r.type);
    }

    struct Write {
        const char *existing;  // the descriptor before, "" for none
        std::uint16_t type;
        const char *written;
    };
    // Types 3, 5, 300 and 800 are written in five bytes with 41 second, types 1, 2 and 111 in one.
    // From 04 00 1C, type 3 overwrites the first two bytes with 02 41, leaves 1C in third place
    // and pads with zeros to 02 41 1C 00 00.
    const Write writes[] = {
        {"", 1, "38"},
        {"", 111, "11"},
        {"", 300, "0a41000000"},
        {"04 00 1C", 3, "02411c0000"},    // a shorter descriptor's bytes are kept
        {"0A 41 00 1C 02", 5, "0641000000"}, // a five-byte one is not
        {"38", 2, "01"},
        {"", 800, "1e41000000"},
    };
    for (const Write &w : writes) {
        SCOPED_TRACE(w.written);
        SCFileHeader_SetCOS441 header;
        const Bytes d = hex(w.existing);
        // An empty string stands for a header without tag 82. Calling SetTag with no bytes would
        // instead create an object of length zero, which is a different starting point.
        if (!d.empty()) {
            ASSERT_TRUE(header.SetTag(0x82, d.data(), static_cast<std::uint16_t>(d.size())));
        }
        EXPECT_TRUE(header.SetFileType(w.type));
        EXPECT_EQ(tagValue(header, 0x82), w.written);
    }
    SCFileHeader_SetCOS441 header;
    // The base header accepts type 6; this one refuses it and must not leave a half-written
    // descriptor behind.
    EXPECT_FALSE(header.SetFileType(6));
    EXPECT_EQ(tagValue(header, 0x82), "absent");
    EXPECT_EQ(header.GetTemplateTag(), SC_TEMPLATE_FCI);
    // The argument true asks the base class for an FCP. This header makes an FCI all the same, as
    // the next check shows.
    std::unique_ptr<SCFileHeader> made(header.NewHeader(true));
    EXPECT_EQ(made->GetTemplateTag(), SC_TEMPLATE_FCI);
    EXPECT_EQ(header.OptionalCheck(), SC_OK);
}

TEST(SetCos441Header, KeyFileAndDirectorySizes)
{
    const auto keyOwner = headerOfType(SC_FILE_TYPE_RSA_PRIVATE);
        SCFileHeader_SetCOS441 &key = *keyOwner;
    // The key length is given in bytes, so 128 means 1024 bits. Both sizes checked here fit three
    // and a half bytes per key byte plus 74: 128 gives 448 + 74 = 522, and 96 gives 336 + 74 =
    // 410.
    ASSERT_TRUE(key.SetKeyLength(128));
    EXPECT_EQ(key.GetFileSize(), 522);
    EXPECT_EQ(key.GetKeyBits(), 1024);
    ASSERT_TRUE(key.SetKeyLength(96));
    EXPECT_EQ(key.GetFileSize(), 410);
    EXPECT_EQ(key.GetKeyBits(), 768);
    // Going back from size to bits works in steps, and the pairs sit on both sides of each step:
    // 502 still reads as 864 bits and 503 already as 1024. A file somewhat smaller than the 522
    // bytes written above therefore still counts as a 1024-bit key.
    for (const auto &[size, bits] : std::vector<std::pair<std::uint16_t, int>>{
             {503, 1024}, {502, 864}, {411, 864}, {410, 768}, {395, 768}, {394, 640}, {299, 640}, {298, 512}}) {
        ASSERT_TRUE(key.SetFileSize(size));
        EXPECT_EQ(key.GetKeyBits(), bits) << size;
    }
    EXPECT_TRUE(key.IsKeyFile());
    // No size has been set here, so the 128 bits follow from the PIN type alone. A PIN file counts
    // as a key file in this header, unlike in the SetCOS 4.3 one.
    EXPECT_EQ(headerOfType(SC_FILE_TYPE_PIN)->GetKeyBits(), 128);
    EXPECT_TRUE(headerOfType(SC_FILE_TYPE_PIN)->IsKeyFile());
    EXPECT_FALSE(headerOfType(SC_FILE_TYPE_TRANSPARENT)->IsKeyFile());

    const auto directoryOwner = headerOfType(SC_FILE_TYPE_DIRECTORY);
        SCFileHeader_SetCOS441 &directory = *directoryOwner;
    // Each entry takes two bytes of the file size, so 11 entries give 22. The header does not tell
    // how many are in use, and the output argument reports that as -1.
    ASSERT_TRUE(directory.SetDirectoryCapacity(11));
    std::int16_t used = 0;
    EXPECT_EQ(directory.GetDirectoryCapacity(&used), 11);
    EXPECT_EQ(used, -1);
    EXPECT_EQ(directory.GetFileSize(), 22);
    const auto fileOwner = headerOfType(SC_FILE_TYPE_TRANSPARENT);
        SCFileHeader_SetCOS441 &file = *fileOwner;
    // Capacity belongs to directories: on a transparent file the setter fails and the getter
    // answers 0.
    EXPECT_FALSE(file.SetDirectoryCapacity(4));
    EXPECT_EQ(file.GetDirectoryCapacity(&used), 0);
}

// The access rules each template gives, as tag 86 holds them.
TEST(SetCos441Header, TemplatesBuildTheirRules)
{
    using Build = std::function<ScStatus(SCFileHeader_SetCOS441 &, const SCCardProfile &)>;
    // The template number is captured by value because the returned function is called later from
    // the case table, when the parameter t no longer exists.
    const auto access = [](std::uint32_t t) {
        return Build([t](SCFileHeader_SetCOS441 &h, const SCCardProfile &p) { return h.ApplyAccessTemplate(t, &p); });
    };
    const auto isf = [](std::uint32_t t) {
        return Build([t](SCFileHeader_SetCOS441 &h, const SCCardProfile &p) { return h.ApplyIsfTemplate(t, &p); });
    };
    // Variant 1 builds the signature rule alone, 2 the decipher rule alone and 0 both.
    // ApplyAccessTemplate on a key file gives the same rules as variant 0.
    const auto keyFile = [](std::uint32_t t, int variant) {
        return Build([t, variant](SCFileHeader_SetCOS441 &h, const SCCardProfile &p) {
            return h.ApplyKeyTemplate(t, &p, variant);
        });
    };
    struct Case {
        const char *name;
        std::uint16_t type;
        Build build;
        SCCardProfile refs;
        const char *rules;
    };
    const SCCardProfile all = profile(0x01, 0x02, 0x01);
    // For an EF the template has one hex digit per holder, lowest first: always, user PIN, SO PIN,
    // system key. In a digit 1 is read, 2 is update, 4 is ignored and 8 becomes bit 40. B943 thus
    // gives 01 03 for always, nothing for the user PIN's 4, 02 41 02 for the SO PIN's 9 and 22 43
    // 21 for the system key's B. The low digit of a rule's first byte counts the bytes that follow
    // it.
    const Case cases[] = {
        {"EF read always, read and update by PIN 1", 2, access(0x0031), profile(0x01, 0xFF, 0xFF), "0101020301"},
        {"EF all four conditions", 2, access(0xB943), all, "0103 024102 224321"},
        {"EF nothing", 2, access(0), all, ""},
        {"EF execute bit ignored", 2, access(0x0004), all, ""},
        {"MF template 10", 1, access(0x80000010), all, "015f"},
        {"MF template 11", 1, access(0x80000011), all, "224021 220721 020702 022001"},
        {"MF template 13, local user PIN", 1, access(0x80000013), profile(0x81, 0x02, 0x01), "220721020702"},
        {"MF template 14 without SO PIN", 1, access(0x80000014), profile(0x01, 0xFF, 0x01), "220721022001"},
        {"MF template 1A", 1, access(0x8000001A), all, "224721024702"},
        {"DF template 21", 1, access(0x80000021), all, "020301024702224721"},
        {"DF template 22 without system key", 1, access(0x80000022), profile(0x01, 0x02, 0xFF), "020301"},
        {"DF template 25", 1, access(0x80000025), all, "024701024102224121"},
        {"key file 41, sign and decipher", 111, access(0x41), profile(0x01, 0xFF, 0xFF),
         "010188322a9e9a2a808601"},
        {"key file, sign only", 111, keyFile(0x41, 1), profile(0x01, 0xFF, 0xFF), "01018a3a2a9e9a022a9e9a1201"},
        {"key file, decipher only", 111, keyFile(0x41, 2), profile(0x01, 0xFF, 0xFF), "0101 85312a808601"},
        {"key file, key written by SO PIN", 111, keyFile(0x0241, 0), profile(0x01, 0x02, 0xFF),
         "0101 020402 88322a9e9a2a808601"},
        {"ISF of the MF", 300, isf(0x80000010), all, "8512da02da068512da01da058612da09da0d02"},
        {"ISF of MF template 12", 300, isf(0x80000012), all, "8512da02da06"},
        {"ISF of DF template 21", 300, isf(0x80000021), all, "8512da01da058612da09da0d02"},
        {"ISF of DF template 22", 300, isf(0x80000022), all, "8512da01da05"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto headerOwner = headerOfType(c.type);
        SCFileHeader_SetCOS441 &header = *headerOwner;
        // These directory headers carry no file identifier, so MF or DF rules follow from the
        // template number alone. In the cases with an unused reference, the rule that would name
        // it is left out and the call still returns SC_OK.
        ASSERT_EQ(c.build(header, c.refs), SC_OK);
        std::string expected;
        for (char ch : std::string(c.rules))
            if (ch != ' ')
                expected += ch;
        // Template 0 expects an empty string, not "absent": tag 86 is written even when no rule
        // comes out.
        EXPECT_EQ(tagValue(header, 0x86), expected);
    }
}

TEST(SetCos441Header, TemplatesTheCardCannotHoldThrowAndLeaveTheRules)
{
    // The assertion field must match the message byte for byte, including the Polish texts. Those
    // say that access templates for binary files are not supported, that a qualified profile
    // cannot be created, and that the template is wrong for an ISF file.
    struct Case {
        const char *name;
        std::uint16_t type;
        std::function<void(SCFileHeader_SetCOS441 &)> build;
        const char *assertion;
    };
    const SCCardProfile noUser = profile(0xFF, 0x02, 0x01);
    const SCCardProfile noSysKey = profile(0x01, 0x02, 0xFF);
    const SCCardProfile noSo = profile(0x01, 0xFF, 0x01);
    // The lambdas drop the returned status because these calls are expected to throw. Template 441
    // sets the execute bit for both the user PIN (40) and the SO PIN (400), while a key may be
    // used by the user PIN alone. An ISF template throws without its SO PIN, where MF template 14
    // above merely leaves the rule out.
    const Case cases[] = {
        {"EF by a missing user PIN", 2, [&](auto &h) { h.ApplyAccessTemplate(0x0010, &noUser); },
         "userPinRef != SC_PD_UNUSED"},
        {"EF by a missing system key", 2, [&](auto &h) { h.ApplyAccessTemplate(0x1000, &noSysKey); },
         "sysKeyRef != SC_PD_UNUSED"},
        {"EF with a directory template", 2, [&](auto &h) { h.ApplyAccessTemplate(0x80000021, &noSo); },
         "Brak obsługi szablonów uprawnień do plików binarnych"},
        {"MF template without system key", 1, [&](auto &h) { h.ApplyAccessTemplate(0x80000012, &noSysKey); },
         "sysKeyRef != SC_PD_UNUSED"},
        {"qualified profile", 1, [&](auto &h) { h.ApplyAccessTemplate(0x80000023, &noSo); },
         "Nie ma możliwości tworzenia profilu kwalifikowanego"},
        {"key used by the SO PIN", 111, [&](auto &h) { h.ApplyKeyTemplate(0x441, &noSo, 0); },
         "(SC_AC_EXEC_ALL & templ) == SC_AC_EXEC_CHV"},
        {"key without user PIN", 111, [&](auto &h) { h.ApplyKeyTemplate(0x41, &noUser, 0); },
         "userPinRef != SC_PD_UNUSED || otPinRef != SC_PD_UNUSED"},
        {"ISF of a bit-field template", 300, [&](auto &h) { h.ApplyIsfTemplate(0x41, &noSo); },
         "Niepoprawny szablon dla pliku ISF"},
        {"ISF of a DF without SO PIN", 300, [&](auto &h) { h.ApplyIsfTemplate(0x80000020, &noSo); },
         "soPinRef != SC_PD_UNUSED"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto headerOwner = headerOfType(c.type);
        SCFileHeader_SetCOS441 &header = *headerOwner;
        // A known rule is stored first, so that a template which wrote part of its rules before
        // throwing would show up as a changed tag 86.
        const Bytes before = hex("01 01");
        ASSERT_TRUE(header.SetSecurityAttributes(before.data(), 2));
        const std::string text = thrownText<VididException>([&] { c.build(header); });
        // Searching backwards from position 0 can match at the very start only, which makes this a
        // prefix test. The rest of the message is free except for the source name checked next.
        EXPECT_EQ(text.rfind(std::string("Assertion ") + c.assertion + " failed in ", 0), 0u) << text;
        EXPECT_NE(text.find("sc_filehdr_setcos441"), std::string::npos) << text;
        EXPECT_EQ(tagValue(header, 0x86), "0101");
    }
}

TEST(SetCos441Header, TemplatesItDoesNotKnow)
{
    const SCCardProfile all = profile(0x01, 0x02, 0x01);
    const auto directoryOwner = headerOfType(SC_FILE_TYPE_DIRECTORY);
        SCFileHeader_SetCOS441 &directory = *directoryOwner;
    // Unknown templates are reported by status instead of an exception, and neither tag 86 nor A5
    // is created. Being known to one method is not enough: 80000025 is valid for the access rules
    // of a DF but not for its ISF or its reference lists.
    EXPECT_EQ(directory.ApplyAccessTemplate(0x80000026, &all), SC_E_UNKNOWN_AC_TEMPLATE);
    EXPECT_EQ(directory.ApplyAccessTemplate(0x0011, &all), SC_E_UNKNOWN_AC_TEMPLATE);
    EXPECT_EQ(directory.ApplyIsfTemplate(0x80000025, &all), SC_E_UNKNOWN_AC_TEMPLATE);
    EXPECT_EQ(directory.SetDirectoryReferenceLists(0x80000025), SC_E_UNKNOWN_AC_TEMPLATE);
    EXPECT_EQ(directory.ApplyKeyTemplate(0x80000041, &all, 0), SC_E_UNKNOWN_AC_TEMPLATE);
    EXPECT_EQ(tagValue(directory, 0x86), "absent");
    EXPECT_EQ(tagValue(directory, 0xA5), "absent");

    // Type 300 has rules of its own, but they are built by ApplyIsfTemplate; the general entry
    // point does not forward to it.
    for (const auto &[type, result] : std::vector<std::pair<std::uint16_t, ScStatus>>{
             {3, SC_E_UNIMPLEMENTED_FEATURE}, {300, SC_E_UNIMPLEMENTED_FEATURE}, {800, SC_E_UNIMPLEMENTED_FEATURE}}) {
        const auto headerOwner = headerOfType(type);
        SCFileHeader_SetCOS441 &header = *headerOwner;
        EXPECT_EQ(header.ApplyAccessTemplate(0x11, &all), result) << type;
    }
    SCFileHeader_SetCOS441 none;
    EXPECT_EQ(none.ApplyAccessTemplate(0x11, &all), SC_E_INVALID_FILE_TYPE);
}

TEST(SetCos441Header, ReferenceListsOfADirectory)
{
    struct Case {
        std::uint32_t type;
        const char *lists;
    };
    // Both lists are written even when one is empty: 80000021 gives C1 02 81 82 and then C2 00.
    // Template 80000023 is accepted here although ApplyAccessTemplate throws for it.
    const Case cases[] = {
        {0x80000012, "c10681828788898ac20483848586"},
        {0x80000021, "c1028182c200"},
        {0x80000023, "c10181c200"},
    };
    for (const Case &c : cases) {
        const auto headerOwner = headerOfType(SC_FILE_TYPE_DIRECTORY);
        SCFileHeader_SetCOS441 &header = *headerOwner;
        ASSERT_EQ(header.SetDirectoryReferenceLists(c.type), SC_OK);
        EXPECT_EQ(tagValue(header, 0xA5), c.lists);
    }

    struct Query {
        const char *lists;
        bool pin;
        std::uint16_t reference;
        bool listed;
    };
    const Query queries[] = {
        {"C1 06 81 82 87 88 89 8A C2 04 83 84 85 86", true, 0x86, true},
        {"C1 06 81 82 87 88 89 8A C2 04 83 84 85 86", true, 0x87, false},
        {"C1 06 81 82 87 88 89 8A C2 04 83 84 85 86", false, 0x84, true},
        {"C1 06 81 82 87 88 89 8A C2 04 83 84 85 86", false, 0x85, false},
        {"C2 00 C1 02 81 82", true, 0x82, true},
        {"C2 00 C1 02 81 82", false, 0x81, false},
        {"C2 09 00", true, 0x01, false},   // the key list overruns the value
        {"C1", true, 0x00, false},         // no length byte
        {"", true, 0x00, false},
    };
    for (const Query &q : queries) {
        SCOPED_TRACE(q.lists);
        const auto headerOwner = headerOfType(SC_FILE_TYPE_DIRECTORY);
        SCFileHeader_SetCOS441 &header = *headerOwner;
        const Bytes value = hex(q.lists);
        // The value is stored as given, so truncated lists get as far as the lookup. There they
        // must answer false without reading past the end, as must an empty value and a header with
        // no tag A5.
        ASSERT_TRUE(header.SetTag(0xA5, value.data(), static_cast<std::uint16_t>(value.size())));
        EXPECT_EQ(q.pin ? header.HasPinReference(q.reference) : header.HasKeyReference(q.reference), q.listed)
            << std::hex << q.reference;
    }
    EXPECT_FALSE(headerOfType(SC_FILE_TYPE_DIRECTORY)->HasPinReference(1));
}

// Access conditions read from hand-built FCIs.
TEST(SetCos441Header, AccessConditionsOfHandBuiltFcis)
{
    struct Case {
        const char *name;
        const char *fci;
        std::uint32_t operation;
        std::vector<std::uint16_t> references;
    };
    // An activated key file (8A holds 05) with two rules: 01 01 lets anyone read, and 88 32 ... 01
    // covers two security operations by PIN 1. In that rule 32 announces two commands of three
    // bytes, 2A 9E 9A for signing and 2A 80 86 for deciphering.
    const char *keyFile = "82 01 11 83 02 00 10 8A 01 05 86 0B 01 01 88 32 2A 9E 9A 2A 80 86 01 81 02 01 FD";
    // The life cycle decides which rules count: 01 opens the file, 03 uses the rules marked with
    // bit 40, 05 the unmarked ones, and without tag 8A none applies. Zero bytes after the last
    // rule are skipped. A command rule that ends without a reference, such as 82 01 2A, reads as
    // always. Key byte E1 comes back as 8081, so bits 40 and 20 do not reach the reference.
    const Case cases[] = {
        {"signature by PIN 1", keyFile, SC_AC_OP_SIGN, {0xC001}},
        {"decipher by PIN 1", keyFile, SC_AC_OP_DECIPHER, {0xC001}},
        {"any security operation", keyFile, SC_AC_OP_SECURITY_OPERATION, {0xC001}},
        {"key read always", keyFile, SC_AC_OP_READ, {0x0000}},
        {"key written by nobody", keyFile, SC_AC_OP_WRITE_KEY, {}},
        {"creation state opens the key",
         "82 01 11 83 02 00 10 8A 01 01 86 09 88 32 2A 9E 9A 2A 80 86 01", SC_AC_OP_SIGN, {0x0000}},
        {"no life cycle, no rule applies", "82 01 11 83 02 00 10 86 09 88 32 2A 9E 9A 2A 80 86 01",
         SC_AC_OP_SIGN, {}},
        {"sign-only rule", "82 01 11 8A 01 05 86 0B 8A 3A 2A 9E 9A 02 2A 9E 9A 12 01 83 02 00 10",
         SC_AC_OP_DECIPHER, {}},
        {"rule without P1 and P2 counts as both", "82 01 11 8A 01 05 86 03 82 01 2A", SC_AC_OP_DECIPHER,
         {0x0000}},
        {"rule of another command names nothing", "82 01 11 8A 01 05 86 06 85 31 DA 01 01 01",
         SC_AC_OP_SECURITY_OPERATION, {}},
        {"EF rules are alternatives", "82 01 01 8A 01 05 86 07 01 01 02 03 01 00 00", SC_AC_OP_READ,
         {0x0000, 0xC001}},
        {"update by PIN only", "82 01 01 8A 01 05 86 05 01 01 02 03 81", SC_AC_OP_UPDATE, {0xC081}},
        {"key condition", "82 01 01 8A 01 05 86 04 22 42 E1 00", SC_AC_OP_DELETE_SELF, {0x8081}},
        {"rules of the initialisation state", "82 01 01 8A 01 03 86 06 42 02 01 02 02 02", SC_AC_OP_UPDATE,
         {0xC001}},
        {"a directory is always read", "82 01 38 8A 01 05 86 00", SC_AC_OP_READ, {0x0000}},
        {"terminate the card by the user PIN",
         "82 01 38 83 02 3F 00 8A 01 05 86 03 02 20 01", SC_AC_OP_TERMINATE_CARD, {0xC001}},
        {"terminating is the MF's", "82 01 38 83 02 50 00 8A 01 05 86 03 02 20 01",
         SC_AC_OP_TERMINATE_CARD, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SCFileHeader_SetCOS441 header;
        decode(header, c.fci);
        EXPECT_EQ(references(header, c.operation), c.references);
    }

    // A rule longer than what is left, a command rule too short for its commands.
    for (const char *fci : {"82 01 01 8A 01 05 86 02 02 01", "82 01 01 8A 01 05 86 04 83 32 2A 9E"}) {
        SCOPED_TRACE(fci);
        SCFileHeader_SetCOS441 header;
        decode(header, fci);
        // In the first input 02 promises two bytes and one is left; in the second 32 promises two
        // three-byte commands and two bytes are left. The second is no read rule, yet a read query
        // reports it, so the format is checked whatever the operation.
        SCAccessCondition list(SC_AC_OP_READ);
        EXPECT_EQ(header.GetAccessCondition(&list, nullptr), SC_W_INVALID_FILEHDR_FORMAT);
    }
}

// What a template builds, the reading gives back.
TEST(SetCos441Header, BuiltRulesReadBack)
{
    const SCCardProfile refs = profile(0x01, 0x02, 0x01);
    const auto keyOwner = headerOfType(SC_FILE_TYPE_RSA_PRIVATE);
        SCFileHeader_SetCOS441 &key = *keyOwner;
    // Without a life cycle no rule would apply and the lists read back below would be empty.
    ASSERT_TRUE(key.SetLifeCycle(SC_LIFE_CYCLE_ACTIVATED));
    ASSERT_EQ(key.ApplyKeyTemplate(0x0241, &refs, 1), SC_OK);
    EXPECT_EQ(references(key, SC_AC_OP_SIGN), std::vector<std::uint16_t>{0xC001});
    EXPECT_EQ(references(key, SC_AC_OP_DECIPHER), std::vector<std::uint16_t>{});
    EXPECT_EQ(references(key, SC_AC_OP_WRITE_KEY), std::vector<std::uint16_t>{0xC002});
    EXPECT_EQ(references(key, SC_AC_OP_READ), std::vector<std::uint16_t>{0x0000});

    const auto mfOwner = headerOfType(SC_FILE_TYPE_DIRECTORY);
        SCFileHeader_SetCOS441 &mf = *mfOwner;
    // Terminating the card is answered for file 3F00 only, so the last check of this test needs
    // the identifier.
    ASSERT_TRUE(mf.SetFileId(0x3F00));
    ASSERT_TRUE(mf.SetLifeCycle(SC_LIFE_CYCLE_ACTIVATED));
    ASSERT_EQ(mf.ApplyAccessTemplate(0x80000011, &refs), SC_OK);
    // The order is that of the rules in tag 86: 22 07 21 for the system key comes before 02 07 02
    // for the SO PIN.
    EXPECT_EQ(references(mf, SC_AC_OP_CREATE_EF), (std::vector<std::uint16_t>{0x8001, 0xC002}));
    EXPECT_EQ(references(mf, SC_AC_OP_DELETE_SELF), std::vector<std::uint16_t>{0x8001});
    EXPECT_EQ(references(mf, SC_AC_OP_TERMINATE_CARD), std::vector<std::uint16_t>{0xC001});
}

TEST(SetCos43Header, ReadsItsFciAndChangesNothing)
{
    struct Case {
        const char *fci;
        std::uint16_t type;
    };
    // Descriptor 09 is shared by two types, and bit 80 of the file identifier's low byte separates
    // them: 0081 and 1280 are symmetric keys, 0001 is a PIN. A descriptor of two bytes is not
    // recognised even when its first byte is.
    const Case cases[] = {
        {"82 01 09 83 02 00 81", SC_FILE_TYPE_SYMMETRIC},
        {"82 01 09 83 02 00 01", SC_FILE_TYPE_PIN},
        {"82 01 09 83 02 12 80", SC_FILE_TYPE_SYMMETRIC},
        {"82 01 08 83 02 00 12", SC_FILE_TYPE_SETCOS43_KEY},
        {"82 01 01", 2},
        {"82 01 03", 3},
        {"82 01 05", 4},
        {"82 01 06", 5},
        {"82 01 38", 1},
        {"82 01 11", 0},
        {"82 02 01 41", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fci);
        SCFileHeader_SetCOS43 header;
        decode(header, c.fci);
        EXPECT_EQ(header.GetFileType(), c.type);
    }
    SCFileHeader_SetCOS43 pinFile;
    decode(pinFile, "82 01 09 83 02 00 01");
    EXPECT_FALSE(pinFile.IsKeyFile());
    SCFileHeader_SetCOS43 keyFile;
    decode(keyFile, "82 01 08");
    EXPECT_TRUE(keyFile.IsKeyFile());

    SCFileHeader_SetCOS43 records;
    // This header takes both life cycle and record layout from tag 85: 00 is the deactivated
    // state, 10 the record size of 16 and 05 the record count.
    decode(records, "82 01 02 85 03 00 10 05");
    std::uint16_t size = 0, count = 0;
    ASSERT_TRUE(records.GetRecordInfo(&size, &count));
    EXPECT_EQ(size, 16);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(records.GetLifeCycle(), SC_LIFE_CYCLE_DEACTIVATED);
    // The two values are joined so that one comparison after the refused setters covers both
    // objects.
    const std::string before = tagValue(records, 0x82) + tagValue(records, 0x85);
    EXPECT_FALSE(records.SetFileType(2));
    EXPECT_FALSE(records.SetRecordInfo(8, 2));
    EXPECT_FALSE(records.SetLifeCycle(SC_LIFE_CYCLE_ACTIVATED));
    EXPECT_EQ(tagValue(records, 0x82) + tagValue(records, 0x85), before);
    // The answer does not depend on the arguments, so null is enough for both.
    EXPECT_EQ(records.GetAccessCondition(nullptr, nullptr), SC_E_UNSUPPORTED_FEATURE);

    SCFileHeader_SetCOS43 active;
    decode(active, "82 01 01 85 03 01 00 00");
    EXPECT_EQ(active.GetLifeCycle(), SC_LIFE_CYCLE_ACTIVATED);
    EXPECT_FALSE(active.GetRecordInfo(&size, &count));  // not record-structured
    SCFileHeader_SetCOS43 shortInfo;
    // With two bytes instead of three nothing is taken from tag 85, not even the state byte 01
    // that would mean activated.
    decode(shortInfo, "82 01 02 85 02 01 10");
    EXPECT_EQ(shortInfo.GetLifeCycle(), SC_LIFE_CYCLE_UNKNOWN);
    EXPECT_FALSE(shortInfo.GetRecordInfo(&size, &count));
}
