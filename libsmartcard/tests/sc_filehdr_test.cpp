/*
 * Checks the general smart card file header: how it takes encoded bytes apart, searches and edits
 * the objects inside, and writes them back. Most tests decode or set a content, call one operation
 * and compare the resulting bytes as lower-case hex. A header is a template tag plus a content,
 * and the tag decides whether the content can be searched as TLV and whether a tag and length are
 * written around it. The field tests build on this, since each getter and setter works on one
 * object in the content. The last parts cover copies, lists that own or share their headers, and
 * the reference lists used for access conditions.
 */
#include "libsmartcard/sc_filehdr.h"

#include "testsupport/hex.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using orvalis::test::Bytes;
using orvalis::test::fromHex;
using orvalis::test::toHex;

namespace {

Bytes hex(std::string_view text)
{
    std::string digits;
    for (char c : text)
        if (c != ' ')
            digits += c;
    return fromHex(digits);
}

std::uint32_t n32(const Bytes &b) { return static_cast<std::uint32_t>(b.size()); }

// Decode returns SC_OK even for bytes that are no valid TLV, which then become opaque content, so
// this helper also serves the malformed inputs. The FCI tag set by the constructor is replaced by
// what the bytes say.
std::unique_ptr<SCFileHeader> decoded(std::string_view text)
{
    auto header = std::make_unique<SCFileHeader>(false);
    const Bytes bytes = hex(text);
    EXPECT_EQ(header->Decode(bytes.data(), n32(bytes)), SC_OK);
    return header;
}

// A null content and an empty one both give an empty string; a test that cares about the
// difference has to call GetContent itself.
std::string contentOf(const SCFileHeader &header)
{
    std::uint32_t length = 0;
    const std::uint8_t *content = header.GetContent(&length);
    return content == nullptr ? "" : toHex(content, length);
}

std::string encodingOf(const SCFileHeader &header)
{
    // A null buffer asks for the length, and the second call writes into a buffer of exactly that
    // size. A negative result is an error status, so it is cut to zero before the cast, where it
    // would otherwise become a huge allocation.
    const int needed = header.Encode(nullptr, 0);
    EXPECT_GE(needed, 0);
    Bytes out(static_cast<std::size_t>(needed > 0 ? needed : 0));
    EXPECT_EQ(header.Encode(out.data(), n32(out)), needed);
    return toHex(out);
}

std::string tagValue(const SCFileHeader &header, std::uint32_t tag)
{
    std::uint16_t length = 0;
    const std::uint8_t *value = header.FindTag(tag, &length);
    return value == nullptr ? "absent" : toHex(value, length);
}

TEST(ScFileHeaderDecode, TemplateChainOrOpaque)
{
    // A single object that fills the input becomes the template, even a primitive one: 83 02 3F 00
    // gives tag 83 with content 3F 00. Several objects in a row give SC_TEMPLATE_NONE, and input
    // that does not parse to its end is kept whole as opaque. The last two have the same kind of
    // content, so the tag alone tells them apart. In FF FF FF FF 01 the tag runs on until a byte
    // without bit 80.
    struct Case {
        const char *input;
        std::uint32_t templateTag;
        const char *content;
    } cases[] = {
        {"62 03 83 01 00", 0x62, "830100"},
        {"83 02 3F 00 82 01 38", SC_TEMPLATE_NONE, "83023f00820138"},
        {"62 05 83 02", SC_TEMPLATE_OPAQUE, "62058302"},
        {"83 02 3F 00", 0x83, "3f00"},
        {"6F 80 84 01 AA 00 00", 0x6F, "8401aa"},            // indefinite template
        {"5F 2D 02 70 6C", 0x5F2D, "706c"},                   // multi-byte tag
        {"62 81 03 83 01 00", 0x62, "830100"},                // long-form length
        {"83 02 3F 00 00 00", SC_TEMPLATE_OPAQUE, "83023f000000"}, // padding after the chain
        {"FF FF FF FF 01 00", SC_TEMPLATE_OPAQUE, "ffffffff0100"}, // tag of five bytes
        {"62 84 FF FF FF FF", SC_TEMPLATE_OPAQUE, "6284ffffffff"},
        {"", SC_TEMPLATE_OPAQUE, ""},
    };
    for (const Case &c : cases) {
        auto header = decoded(c.input);
        EXPECT_EQ(header->GetTemplateTag(), c.templateTag) << c.input;
        EXPECT_EQ(contentOf(*header), c.content) << c.input;
    }
}

TEST(ScFileHeaderDecode, FieldsOfADecodedTemplate)
{
    auto chain = decoded("83 02 3F 00 82 01 38");
    EXPECT_EQ(chain->GetFileId(), 0x3F00);
    EXPECT_EQ(chain->GetFileType(), SC_FILE_TYPE_DIRECTORY);
    EXPECT_TRUE(chain->IsDirectory());

    // A template whose object is primitive, or opaque bytes, has nothing to search.
    for (const char *input : {"83 02 3F 00", "62 05 83 02"}) {
        // The 83 in both inputs must not be found: in the first it is the template tag itself, in
        // the second it lies in opaque bytes. SetTag refuses as well and leaves the content as it
        // was.
        auto header = decoded(input);
        EXPECT_EQ(tagValue(*header, 0x83), "absent") << input;
        EXPECT_EQ(header->GetFileId(), 0) << input;
        EXPECT_FALSE(header->SetTag(0x80, nullptr, 0)) << input;
        EXPECT_EQ(contentOf(*header), input == std::string("83 02 3F 00") ? "3f00" : "62058302");
    }

    auto fcp = decoded("62 1C 82 01 01 83 02 2F 02 80 02 01 00 88 01 10 8A 01 05 84 05 A0 00 00 00 63 86 02 00 FF");
    EXPECT_EQ(fcp->GetFileType(), SC_FILE_TYPE_TRANSPARENT);
    EXPECT_EQ(fcp->GetFileId(), 0x2F02);
    EXPECT_EQ(fcp->GetFileSize(), 0x100);
    // Tag 88 keeps the short identifier in its upper five bits: 10 shifted right by three is 2.
    EXPECT_EQ(fcp->GetShortFileId(), 2);
    EXPECT_EQ(fcp->GetLifeCycle(), SC_LIFE_CYCLE_ACTIVATED);
    std::uint16_t length = 0;
    const std::uint8_t *name = fcp->GetDfName(&length);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(toHex(name, length), "a000000063");
    const std::uint8_t *security = fcp->GetSecurityAttributes(&length);
    ASSERT_NE(security, nullptr);
    EXPECT_EQ(toHex(security, length), "00ff");
}

TEST(ScFileHeaderSearch, FindTagMatchesClassAndNumberAtTheTopLevel)
{
    // The search for 83 must return the object A3, which has the same class and number, and not
    // the real 83 inside A5, which is one level too deep for FindTag.
    auto header = decoded("62 0B A3 02 01 02 A5 05 83 03 11 22 33");
    EXPECT_EQ(tagValue(*header, 0x83), "0102") << "constructed bit not compared";
    EXPECT_EQ(tagValue(*header, 0xA5), "8303112233");
    EXPECT_EQ(tagValue(*header, 0x43), "absent") << "other class";

    // The lengths start at 9 to show that a failed search sets them to zero instead of leaving old
    // values behind.
    std::uint32_t headerLength = 9, valueLength = 9;
    const std::uint8_t *deep = header->FindTlv(0x03, &headerLength, &valueLength, 0);
    EXPECT_EQ(deep, nullptr);
    EXPECT_EQ(headerLength, 0u);
    EXPECT_EQ(valueLength, 0u);

    // C1 lies two levels down, inside A1 inside A5, so depth 1 does not reach it and depth 2 does.
    // A negative depth does not mean unlimited.
    auto nested = decoded("62 09 A5 07 A1 05 C1 03 01 02 03");
    EXPECT_EQ(nested->FindTlv(0xC1, &headerLength, &valueLength, 1), nullptr);
    const std::uint8_t *found = nested->FindTlv(0xC1, &headerLength, &valueLength, 2);
    ASSERT_NE(found, nullptr);
    // FindTlv points at the tag byte, not at the value as FindTag does, so header and value
    // together give the whole object.
    EXPECT_EQ(toHex(found, headerLength + valueLength), "c103010203");
    EXPECT_EQ(nested->FindTlv(0xC1, &headerLength, &valueLength, -5), nullptr);

    // A malformed object ends the search with no result.
    auto broken = std::make_unique<SCFileHeader>(true);
    // SetContent does not check the bytes. The object 83 announces five bytes and has one, but 84
    // in front of it can still be read.
    const Bytes content = hex("84 01 AA 83 05 3F");
    ASSERT_TRUE(broken->SetContent(content.data(), n32(content)));
    EXPECT_EQ(tagValue(*broken, 0x84), "aa");
    EXPECT_EQ(tagValue(*broken, 0x83), "absent");
}

// `levels` constructed objects A1 around 82 00, with definite or indefinite lengths.
Bytes nested(int levels, bool indefinite)
{
    Bytes inner = {0x82, 0x00};
    for (int i = 0; i < levels; ++i) {
        Bytes outer = {0xA1};
        // From 128 bytes on the length is written as 82 and two bytes, which is allowed even where
        // one would do. Each such level adds four bytes, so 3000 levels stay near 12000 and fit
        // into two length bytes.
        const std::size_t n = inner.size();
        if (indefinite)
            outer.push_back(0x80);
        else if (n < 0x80)
            outer.push_back(static_cast<std::uint8_t>(n));
        else
            outer.insert(outer.end(), {0x82, static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)});
        outer.insert(outer.end(), inner.begin(), inner.end());
        // An indefinite length has to be closed by two zero bytes after the inner object.
        if (indefinite)
            outer.insert(outer.end(), {0x00, 0x00});
        inner = std::move(outer);
    }
    return inner;
}

TEST(ScFileHeaderSearch, DeeplyNestedContentIsSearchedWithinBounds)
{
    std::uint32_t h = 0, v = 0;
    for (bool indefinite : {false, true}) {
        SCFileHeader shallow(true), deep(true);
        // Five levels lie within the requested depth of 10, so the object is found. With 3000
        // levels the walk has to stop at its own limit; following them all would let the content
        // decide how deep the search goes.
        const Bytes few = nested(5, indefinite), many = nested(3000, indefinite);
        ASSERT_TRUE(shallow.SetContent(few.data(), n32(few)));
        ASSERT_TRUE(deep.SetContent(many.data(), n32(many)));
        EXPECT_NE(shallow.FindTlv(0x82, &h, &v, 10), nullptr) << indefinite;
        // However deep the caller asks, the walk does not follow the card's nesting.
        EXPECT_EQ(deep.FindTlv(0x82, &h, &v, 1 << 30), nullptr) << indefinite;
        EXPECT_EQ(tagValue(deep, 0x82), "absent");
    }
}

TEST(ScFileHeaderEdit, SetTagReplacesInPlaceRebuildsOrAppends)
{
    // A present object keeps its place even when its length changes: 83 01 00 between two others
    // becomes 83 02 3F 00 and 8A still follows. A new object goes to the end. Since the
    // constructed bit is not compared, setting 85 replaces A5, and the tag written is the one
    // passed in.
    struct Case {
        const char *content;
        std::uint32_t tag;
        const char *value;
        const char *after;
    } cases[] = {
        {"83 01 00", 0x83, "3F 00", "83023f00"},
        {"82 01 01 83 01 00 8A 01 05", 0x83, "3F 00", "820101" "83023f00" "8a0105"},
        {"82 01 01 83 02 00 01 8A 01 05", 0x83, "3F 00", "820101" "83023f00" "8a0105"},
        {"82 01 01", 0x83, "3F 00", "820101" "83023f00"},
        {"", 0x84, "A0 00", "8402a000"},
        {"A5 80 83 01 00 00 00 8A 01 05", 0x87, "", "a5808301000000" "8a0105" "8700"},
        {"A5 80 83 01 00 00 00 8A 01 05", 0x85, "", "8500" "8a0105"}, // 85 is A5 without the constructed bit
        {"A5 80 83 01 00 00 00 8A 01 05", 0xA5, "01", "a50101" "8a0105"},
        // The same value length: written with a definite length, so that the
        // objects after it stay readable.
        {"A5 80 83 01 00 00 00 8A 01 05", 0xA5, "AA BB CC", "a503aabbcc" "8a0105"},
    };
    for (const Case &c : cases) {
        SCFileHeader header(true);
        const Bytes content = hex(c.content), value = hex(c.value);
        ASSERT_TRUE(header.SetContent(content.data(), n32(content)));
        ASSERT_TRUE(header.SetTag(c.tag, value.data(), static_cast<std::uint16_t>(value.size()))) << c.content;
        EXPECT_EQ(contentOf(header), c.after) << c.content;
    }

    // A long value takes the long length form.
    SCFileHeader header(true);
    const Bytes big(300, 0x5A);
    ASSERT_TRUE(header.SetTag(0x87, big.data(), 300));
    EXPECT_EQ(contentOf(header).substr(0, 8), "8782012c");
    // The object needs four bytes of its own for 87 82 01 2C, and the template around its 304
    // bytes needs four more, so the total is 308.
    EXPECT_EQ(header.GetEncodedLength(), 4 + 4 + 300);
    EXPECT_EQ(tagValue(header, 0x87), toHex(big));

    // In 1F the low five bits are all set, which announces further tag bytes, and none follow. The
    // refusal must come before the content is touched, as the next check confirms.
    EXPECT_FALSE(header.SetTag(0x1F, big.data(), 1)) << "a tag that cannot be written";
    EXPECT_EQ(header.GetEncodedLength(), 308) << "left as it was";
}

TEST(ScFileHeaderEdit, RemoveTagCutsTheObjectOut)
{
    auto header = decoded("62 09 82 01 01 83 02 3F 00 8A 00");
    ASSERT_TRUE(header->RemoveTag(0x83));
    EXPECT_EQ(contentOf(*header), "8201018a00");
    EXPECT_FALSE(header->RemoveTag(0x83));
    ASSERT_TRUE(header->RemoveTag(0x82));
    ASSERT_TRUE(header->RemoveTag(0x8A));
    // With the last object gone the content is null with length 0, not a pointer to nothing. The
    // template itself stays and still encodes as 62 00.
    std::uint32_t length = 9;
    EXPECT_EQ(header->GetContent(&length), nullptr);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(encodingOf(*header), "6200");
}

TEST(ScFileHeaderEdit, TemplateTagAndContent)
{
    SCFileHeader header(true);
    EXPECT_EQ(header.GetTemplateTag(), SC_TEMPLATE_FCP);
    EXPECT_EQ(SCFileHeader(false).GetTemplateTag(), SC_TEMPLATE_FCI);
    // Apart from the two special values 00 and 80000000, a template tag must have the constructed
    // bit 20 in its first byte. This rules out 83 and 5F2D; 3F has the bit but announces a second
    // tag byte that is not there. BF8100 comes last in the loop and must survive the refusals.
    for (std::uint32_t tag : {0x00u, 0x80000000u, 0xE3u, 0x6Fu, 0xBF8100u})
        EXPECT_TRUE(header.SetTemplateTag(tag)) << std::hex << tag;
    for (std::uint32_t tag : {0x83u, 0x5F2Du, 0x3Fu})
        EXPECT_FALSE(header.SetTemplateTag(tag)) << std::hex << tag;
    EXPECT_EQ(header.GetTemplateTag(), 0xBF8100u);
    EXPECT_TRUE(header.IsTlv());
    // An opaque header is encoded as its bare content, without tag or length. Clear drops the
    // content but keeps the template tag, so the header stays opaque.
    ASSERT_TRUE(header.SetTemplateTag(SC_TEMPLATE_OPAQUE));
    EXPECT_FALSE(header.IsTlv());

    const Bytes content = hex("01 02 03");
    ASSERT_TRUE(header.SetContent(content.data(), 3));
    EXPECT_EQ(encodingOf(header), "010203");
    EXPECT_EQ(header.Clear(), 0);
    EXPECT_EQ(header.GetTemplateTag(), SC_TEMPLATE_OPAQUE);
    EXPECT_EQ(contentOf(header), "");
}

TEST(ScFileHeaderEncode, LengthsAndShortBuffers)
{
    auto header = decoded("62 03 83 01 00");
    EXPECT_EQ(encodingOf(*header), "6203830100");
    EXPECT_EQ(header->Encode(nullptr, 0), 5);
    EXPECT_EQ(header->GetEncodedLength(), 5);
    // The buffer is filled with EE to show that the size is checked before the first byte is
    // written; four bytes are one too few.
    std::uint8_t out[5] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(header->Encode(out, 4), SC_E_INSUFFICIENT_BUFFER);
    EXPECT_EQ(out[0], 0xEE);

    // Without a template nothing is added, so the encoded length equals the seven bytes of
    // content.
    auto chain = decoded("83 02 3F 00 82 01 38");
    EXPECT_EQ(chain->Encode(nullptr, 0), 7);
    EXPECT_EQ(encodingOf(*chain), "83023f00820138");

    auto indefinite = decoded("6F 80 84 01 AA 00 00");
    EXPECT_EQ(encodingOf(*indefinite), "6f038401aa") << "written with a definite length";
}

TEST(ScFileHeaderFields, FileTypeAndStructureFromTheDescriptor)
{
    // Bit 40 makes no difference: 38 and 78 are both directories, 01 and 41 both transparent.
    // Descriptors from 08 to 0E share type 900 and differ in their low three bits, which give the
    // structure: 0A has structure 3 like 02, 0C has 4 like 04. For 00 the structure is known
    // although the type is not.
    struct Case {
        std::uint8_t descriptor;
        std::uint16_t type, structure;
    } cases[] = {
        {0x38, 1, 1}, {0x78, 1, 1}, {0x01, 2, 2}, {0x41, 2, 2}, {0x39, 6, 6}, {0x3A, 7, 7},
        {0x02, 3, 3}, {0x03, 3, 3}, {0x04, 4, 4}, {0x05, 4, 4}, {0x06, 5, 5}, {0x07, 5, 5},
        {0x08, 900, 2}, {0x09, 900, 2}, {0x0A, 900, 3}, {0x0C, 900, 4}, {0x0E, 900, 5}, {0x00, 0, 2},
        {0x10, 0, 0}, {0x11, 0, 0}, {0x3F, 0, 0}, {0x30, 0, 0},
    };
    for (const Case &c : cases) {
        SCFileHeader header(true);
        ASSERT_TRUE(header.SetTag(0x82, &c.descriptor, 1));
        EXPECT_EQ(header.GetFileType(), c.type) << std::hex << int(c.descriptor);
        EXPECT_EQ(header.GetFileStructure(), c.structure) << std::hex << int(c.descriptor);
    }
    SCFileHeader empty(true);
    EXPECT_EQ(empty.GetFileType(), 0);
    // An object of length zero must be treated like an absent one, since there is no first byte to
    // read.
    ASSERT_TRUE(empty.SetTag(0x82, nullptr, 0));
    EXPECT_EQ(empty.GetFileType(), 0);
    EXPECT_EQ(empty.GetFileStructure(), 0);
}

TEST(ScFileHeaderFields, SetFileTypeWritesOrPatchesTheDescriptor)
{
    // Indexed by type minus one. Reading back is checked too, so the two directions cannot drift
    // apart.
    const std::uint8_t expected[] = {0x38, 0x01, 0x02, 0x04, 0x06, 0x39, 0x3A};
    for (std::uint16_t type = 1; type <= 7; ++type) {
        SCFileHeader header(true);
        ASSERT_TRUE(header.SetFileType(type));
        EXPECT_EQ(contentOf(header), "8201" + toHex(&expected[type - 1], 1));
        EXPECT_EQ(header.GetFileType(), type);
    }
    auto header = decoded("62 05 82 03 02 41 20");
    ASSERT_TRUE(header->SetFileType(4));
    EXPECT_EQ(contentOf(*header), "8203044120") << "only the first byte changes";
    // A refused type leaves the descriptor from the step above in use. Types 110 and 300 belong to
    // particular cards and have no descriptor in the general header.
    for (std::uint16_t type : {0, 8, 110, 300})
        EXPECT_FALSE(header->SetFileType(type)) << type;
    EXPECT_TRUE(decoded("62 03 82 01 08")->SetFileType(900)) << "already that type";
}

TEST(ScFileHeaderFields, SizesAndIdentifiers)
{
    SCFileHeader header(true);
    // With neither size object present the value goes into tag 81. Once tag 80 is added it wins on
    // reading, so 0x20 is returned although 81 still holds 1234.
    ASSERT_TRUE(header.SetFileSize(0x1234));
    EXPECT_EQ(contentOf(header), "81021234");
    EXPECT_EQ(header.GetFileSize(), 0x1234);
    const std::uint8_t data[] = {0x20};
    ASSERT_TRUE(header.SetTag(0x80, data, 1));
    EXPECT_EQ(header.GetFileSize(), 0x20) << "tag 80 first";
    // Neither a size nor an identifier of three bytes is cut down to two; both read as 0.
    EXPECT_EQ(decoded("62 05 80 03 01 02 03")->GetFileSize(), 0);
    EXPECT_EQ(decoded("62 05 83 03 01 02 03")->GetFileId(), 0);

    ASSERT_TRUE(header.SetFileId(0x5015));
    EXPECT_EQ(header.GetFileId(), 0x5015);
    // The fallback is the low five bits of the file identifier: 5015 gives 15.
    EXPECT_EQ(header.GetShortFileId(), 0x15) << "from the file id when tag 88 is absent";
    ASSERT_TRUE(header.SetShortFileId(0x15)) << "unchanged";
    EXPECT_EQ(tagValue(header, 0x88), "absent");
    // The value 3 is shifted left by three bits and stored as 18.
    ASSERT_TRUE(header.SetShortFileId(3));
    EXPECT_EQ(tagValue(header, 0x88), "18");
    EXPECT_EQ(header.GetShortFileId(), 3);
    // Zero is stored as an empty tag 88, which states that there is no short identifier. Removing
    // the tag instead would bring back 15 from the file identifier.
    ASSERT_TRUE(header.SetShortFileId(0));
    EXPECT_EQ(tagValue(header, 0x88), "");
    EXPECT_EQ(header.GetShortFileId(), 0);
    // The identifier has five bits, so 1F is the largest value and 20 is refused.
    EXPECT_FALSE(header.SetShortFileId(0x20));
    EXPECT_EQ(decoded("62 04 88 02 18 00")->GetShortFileId(), 0);
}

TEST(ScFileHeaderFields, RecordLayout)
{
    // The descriptor's length tells its layout: three bytes hold a one-byte record size, four a
    // two-byte size, five add a one-byte count and six a two-byte count. Fields already there keep
    // their width and grow when the value needs it: 02 21 1C with size 300 becomes 02 21 01 2C. A
    // count needs the two-byte size before it, so 20 and 5 give 00 14 05. An existing count is set
    // to zero, not removed.
    struct Case {
        const char *descriptor;
        std::uint16_t size, count;
        const char *after;
    } cases[] = {
        {"04", 300, 0, "0400012c"},
        {"04", 20, 0, "040014"},
        {"04", 20, 5, "0400001405"},
        {"04", 20, 300, "04000014012c"},
        {"02 21 00 1C", 40, 0, "02210028"},
        {"02 21 00 1C", 40, 2, "0221002802"},
        {"02 21 00 1C 05", 40, 9, "0221002809"},
        {"02 21 00 1C 05", 40, 0, "0221002800"},
        {"02 21 00 1C 05", 40, 256, "022100280100"},
        {"02 21 00 1C 00 05", 10, 0, "0221000a0000"},
        {"02 21 1C", 300, 0, "0221012c"},
    };
    for (const Case &c : cases) {
        SCFileHeader header(true);
        const Bytes descriptor = hex(c.descriptor);
        ASSERT_TRUE(header.SetTag(0x82, descriptor.data(), static_cast<std::uint16_t>(descriptor.size())));
        ASSERT_TRUE(header.SetRecordInfo(c.size, c.count)) << c.descriptor;
        EXPECT_EQ(tagValue(header, 0x82), c.after) << c.descriptor;
        std::uint16_t size = 0, count = 0;
        ASSERT_TRUE(header.GetRecordInfo(&size, &count)) << c.descriptor;
        EXPECT_EQ(size, c.size) << c.descriptor;
        EXPECT_EQ(count, c.count) << c.descriptor;
    }

    auto linear = decoded("62 03 82 01 04");
    ASSERT_TRUE(linear->SetRecordInfo(300, 0));
    // The object grows from one byte to four, so its own length byte in the content has to follow.
    EXPECT_EQ(contentOf(*linear), "82040400012c");

    std::uint16_t size = 0, count = 0;
    EXPECT_TRUE(decoded("62 05 82 03 02 21 1C")->GetRecordInfo(&size, &count));
    EXPECT_EQ(size, 0x1C);
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(decoded("62 04 82 02 02 21")->GetRecordInfo(&size, &count)) << "too short";
    EXPECT_FALSE(decoded("62 09 82 07 02 21 00 1C 00 05 00")->GetRecordInfo(&size, &count)) << "too long";
    EXPECT_FALSE(decoded("62 05 82 03 01 21 1C")->GetRecordInfo(&size, &count)) << "transparent";

    SCFileHeader none(true);
    // SetRecordInfo needs a record-structured descriptor to extend and does not make one up.
    EXPECT_FALSE(none.SetRecordInfo(300, 0));
    EXPECT_EQ(contentOf(none), "");
    EXPECT_FALSE(none.IsRecordStructured());
}

TEST(ScFileHeaderFields, LifeCycle)
{
    // Once bit 04 is set, bit 02 no longer matters: 05 and 07 are state 3, 04 and 06 state 4. The
    // low bits go before the high ones, so C0 is state 5 but C5 is state 3. Values that fit no
    // pattern give -1, like an absent object or one of two bytes.
    struct Case {
        std::uint8_t byte;
        int state;
    } reads[] = {{0x01, 1}, {0x03, 2}, {0x05, 3}, {0x07, 3}, {0x0F, 3}, {0x04, 4}, {0x06, 4},
                 {0xC0, 5}, {0xC5, 3}, {0xC4, 4}, {0x02, -1}, {0x00, -1}, {0x10, -1}};
    for (const Case &c : reads) {
        SCFileHeader header(true);
        ASSERT_TRUE(header.SetTag(0x8A, &c.byte, 1));
        EXPECT_EQ(header.GetLifeCycle(), c.state) << std::hex << int(c.byte);
    }
    EXPECT_EQ(decoded("62 04 8A 02 05 00")->GetLifeCycle(), -1);
    EXPECT_EQ(SCFileHeader(true).GetLifeCycle(), -1);

    // Indexed by state. States 0 and 3 write the same byte, 07.
    const char *written[] = {"07", "01", "03", "07", "06", "0f"};
    for (int state = 0; state <= 5; ++state) {
        SCFileHeader header(true);
        ASSERT_TRUE(header.SetLifeCycle(state));
        EXPECT_EQ(contentOf(header), std::string("8a01") + written[state]) << state;
    }
    auto active = decoded("62 03 8A 01 05");
    ASSERT_TRUE(active->SetLifeCycle(3));
    EXPECT_EQ(contentOf(*active), "8a0105") << "unchanged when already in that state";
    EXPECT_FALSE(active->SetLifeCycle(6));
    EXPECT_FALSE(active->SetLifeCycle(-1));
}

TEST(ScFileHeaderFields, KindPredicatesAndUnsupportedAccessRules)
{
    EXPECT_TRUE(decoded("62 03 82 01 01")->IsTransparent());
    // The structure decides here and not the type: 0A and 08 are both type 900, but only 0A has
    // records.
    EXPECT_TRUE(decoded("62 03 82 01 0A")->IsRecordStructured());
    EXPECT_FALSE(decoded("62 03 82 01 08")->IsRecordStructured());
    EXPECT_FALSE(decoded("62 03 82 01 38")->IsKeyFile());

    // Access rules are left to the card-specific headers; the general one answers with the same
    // status for reading and building, here even with a null profile.
    SCFileHeader header(true);
    SCAccessCondition list(SC_AC_OP_READ);
    EXPECT_EQ(header.GetAccessCondition(&list, nullptr), SC_E_UNSUPPORTED_FEATURE);
    EXPECT_EQ(header.ApplyAccessTemplate(0x80000010u, nullptr), SC_E_UNSUPPORTED_FEATURE);
}

TEST(ScFileHeaderCopy, CloneAssignAndEquality)
{
    auto fcp = decoded("62 07 83 02 3F 00 82 01 38");
    // Clone hands over a new object that the caller has to delete.
    std::unique_ptr<SCFileHeader> clone(fcp->Clone());
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->GetTemplateTag(), 0x62u);
    EXPECT_EQ(contentOf(*clone), contentOf(*fcp));
    EXPECT_TRUE(clone->Equals(fcp.get()));
    EXPECT_TRUE(fcp->Equals(fcp.get()));
    EXPECT_FALSE(fcp->Equals(nullptr));
    const Bytes encoding = hex("62 07 83 02 3F 00 82 01 38");
    EXPECT_TRUE(fcp->EqualsEncoding(encoding.data(), n32(encoding)));
    EXPECT_FALSE(fcp->EqualsEncoding(encoding.data(), n32(encoding) - 1));
    EXPECT_FALSE(fcp->EqualsEncoding(nullptr, 0));

    // The change to the clone must not reach the original, so the two are no longer equal.
    ASSERT_TRUE(clone->SetFileId(0x3F01));
    EXPECT_FALSE(clone->Equals(fcp.get()));
    SCFileHeader target(false);
    // Assign takes over the template tag with the content; without that the FCI target could not
    // equal the FCP clone.
    ASSERT_EQ(target.Assign(*clone), SC_OK);
    EXPECT_TRUE(target.Equals(clone.get()));
    EXPECT_EQ(target.GetFileId(), 0x3F01);
}

TEST(ScFileHeaderCopy, UnwrappedContentKeepsItsForm)
{
    // A bare content of a single object, and opaque bytes that happen to
    // read as TLV, come back in the same form and answer the same.
    struct Case {
        std::uint32_t templateTag;
        const char *content;
    } cases[] = {
        {SC_TEMPLATE_NONE, "83 02 3F 00"},
        {SC_TEMPLATE_NONE, "83 02 3F 00 82 01 38"},
        {SC_TEMPLATE_OPAQUE, "07 02 A0 00"},
        {SC_TEMPLATE_OPAQUE, "83 02 3F 00 82 01 38"},
    };
    for (const Case &c : cases) {
        SCFileHeader header(true);
        ASSERT_TRUE(header.SetTemplateTag(c.templateTag));
        const Bytes content = hex(c.content);
        ASSERT_TRUE(header.SetContent(content.data(), n32(content)));
        // Copying by encoding and decoding again would change these headers. A bare 83 02 3F 00
        // would come back as template 83 with content 3F 00, and the opaque bytes would be read as
        // objects.
        std::unique_ptr<SCFileHeader> clone(header.Clone());
        ASSERT_TRUE(clone) << c.content;
        EXPECT_EQ(clone->GetTemplateTag(), c.templateTag) << c.content;
        EXPECT_EQ(contentOf(*clone), contentOf(header)) << c.content;
        EXPECT_EQ(clone->GetFileId(), header.GetFileId()) << c.content;
        SCFileHeader assigned(true);
        ASSERT_EQ(assigned.Assign(header), SC_OK);
        EXPECT_EQ(assigned.GetTemplateTag(), c.templateTag) << c.content;
        EXPECT_EQ(contentOf(assigned), contentOf(header)) << c.content;
    }
}

TEST(ScFileHeaderCopy, LargeHeadersCompareButDoNotClone)
{
    SCFileHeader big(true);
    // The object takes 292 bytes plus four for C0 82 01 24, and the template adds another four,
    // which makes 300. Clone returns null at this size, so callers have to check the pointer.
    const Bytes value(292, 0x11);
    ASSERT_TRUE(big.SetTag(0xC0, value.data(), static_cast<std::uint16_t>(value.size())));
    ASSERT_EQ(big.GetEncodedLength(), 300);
    EXPECT_EQ(big.Clone(), nullptr);

    SCFileHeader other(true);
    ASSERT_EQ(other.Assign(big), SC_OK) << "assignment is not limited";
    EXPECT_TRUE(other.Equals(&big));
    EXPECT_TRUE(big.Equals(&other));
    const Bytes encoding = hex(encodingOf(big));
    EXPECT_TRUE(big.EqualsEncoding(encoding.data(), n32(encoding)));
    ASSERT_TRUE(other.SetFileId(1));
    EXPECT_FALSE(other.Equals(&big));

    SCFileHeaderList list;
    list.AddTail(SCFileHeader::Create(true));
    auto *large = SCFileHeader::Create(true);
    ASSERT_EQ(large->Assign(big), SC_OK);
    list.AddTail(large);
    list.AddTail(SCFileHeader::Create(false));
    SCFileHeaderList copy(list);
    // The list is copied by cloning its elements, and the large header cannot be cloned, so it is
    // left out and its neighbours move together. The count of a copied list can thus be smaller
    // than that of its source.
    EXPECT_EQ(copy.GetCount(), 2);
    EXPECT_TRUE(copy.IsOwning());
    EXPECT_EQ(copy.GetHead()->GetTemplateTag(), 0x62u);
    EXPECT_EQ(copy.GetTail()->GetTemplateTag(), 0x6Fu);
    EXPECT_NE(copy.GetHead(), list.GetHead());
}

TEST(ScFileHeaderList, AssignmentClonesOrShares)
{
    SCFileHeaderList source;
    source.AddTail(SCFileHeader::Create(true));
    source.AddTail(SCFileHeader::Create(false));

    SCFileHeaderList shared(false);
    shared.AddTail(source.GetTail());
    // The element added above is replaced and not kept in front, so the count is 2. The headers
    // still belong to the source, which must outlive this list.
    shared = source;
    ASSERT_EQ(shared.GetCount(), 2);
    EXPECT_EQ(shared.GetHead(), source.GetHead()) << "a non-owning list shares";

    SCFileHeaderList owning;
    owning.AddTail(SCFileHeader::Create(true));
    // An owning list takes clones instead, and its own earlier header gives way to them. Sharing
    // the pointers would have both lists delete the same headers.
    owning = source;
    ASSERT_EQ(owning.GetCount(), 2);
    EXPECT_NE(owning.GetHead(), source.GetHead());
    // The reference leads to an assignment of the list to itself. Emptying the target before
    // copying would lose the elements here.
    const SCFileHeaderList &alias = owning;
    owning = alias;
    EXPECT_EQ(owning.GetCount(), 2);
}

TEST(ScFileHeaderRelease, MarkerAndNullAreLeftAlone)
{
    ReleaseHeader(nullptr);
    // The marker is a special pointer value and not an allocated header, so deleting it would be
    // an error; code that stores it can still pass it on for release.
    ReleaseHeader(SC_FILEHDR_UNAVAILABLE);
    ReleaseHeader(SCFileHeader::Create(true));
    std::unique_ptr<SCFileHeader> fcp(SCFileHeader::Create(true));
    // The argument decides between FCP and FCI, not the header the call is made on.
    std::unique_ptr<SCFileHeader> made(fcp->NewHeader(false));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetTemplateTag(), 0x6Fu);
}

TEST(ScAccessCondition, ListOperations)
{
    SCAccessCondition list(SC_AC_OP_UPDATE);
    for (std::uint16_t r = 0; r < 20; ++r)
        ASSERT_TRUE(list.Add(static_cast<std::uint16_t>(SC_AC_PIN + r)));
    EXPECT_EQ(list.GetCount(), 20u);
    EXPECT_TRUE(list.Contains(SC_AC_PIN + 19));
    EXPECT_FALSE(list.Contains(SC_AC_KEY + 1));
    // SetAlways drops the twenty PIN references and leaves one entry, since naming further holders
    // adds nothing to always.
    ASSERT_TRUE(list.SetAlways());
    EXPECT_EQ(list.GetCount(), 1u);
    EXPECT_EQ(list.GetReferences()[0], SC_AC_ALWAYS);

    const std::uint16_t refs[] = {0xC001, 0x8010};
    ASSERT_TRUE(list.SetReferences(refs, 2));
    SCAccessCondition copy(SC_AC_OP_READ);
    // Assign copies the operation as well as the references, so the list made for reading now
    // stands for updating.
    ASSERT_TRUE(copy.Assign(list));
    EXPECT_EQ(copy.GetOperation(), static_cast<std::uint32_t>(SC_AC_OP_UPDATE));
    ASSERT_EQ(copy.GetCount(), 2u);
    EXPECT_EQ(copy.GetReferences()[1], 0x8010);
    // The source lies inside the array that is being replaced, so the values must be taken over
    // before the old storage is freed or overwritten.
    ASSERT_TRUE(copy.SetReferences(copy.GetReferences() + 1, 1)) << "from its own array";
    ASSERT_EQ(copy.GetCount(), 1u);
    EXPECT_EQ(copy.GetReferences()[0], 0x8010);
    ASSERT_TRUE(copy.SetReferences(refs, 0));
    EXPECT_EQ(copy.GetCount(), 0u);
}

TEST(ScAccessCondition, Intersect)
{
    using Refs = std::vector<std::uint16_t>;
    auto make = [](SCAccessCondition &list, const Refs &refs) {
        ASSERT_TRUE(list.SetReferences(refs.data(), static_cast<std::uint32_t>(refs.size())));
    };
    auto refsOf = [](const SCAccessCondition &list) {
        return Refs(list.GetReferences(), list.GetReferences() + list.GetCount());
    };
    // A reference survives when both lists have it, in the order of the first list: 8010, C001,
    // C002 with C002, 8010 gives 8010, C002. The always entry 0000 lets the other list through
    // unchanged. An empty list or one with FFFF grants nobody, and that wins even over always.
    struct Case {
        Refs a, b, result;
    } cases[] = {
        {{}, {0x0000}, {}},
        {{0xFFFF}, {0x0000}, {}},
        {{0x0000}, {0xFFFF, 0xFFFF}, {}},
        {{0x0000}, {0xC001, 0x8010}, {0xC001, 0x8010}},
        {{0xC001, 0x8010}, {0x0000}, {0xC001, 0x8010}},
        {{0x8010, 0xC001, 0xC002}, {0xC002, 0x8010}, {0x8010, 0xC002}},
        {{0xC001}, {0xC002}, {}},
    };
    for (const Case &c : cases) {
        SCAccessCondition a, b, result;
        make(a, c.a);
        make(b, c.b);
        ASSERT_TRUE(result.Intersect(a, b));
        EXPECT_EQ(refsOf(result), c.result) << c.a.size() << "/" << c.b.size();
    }
    SCAccessCondition a, b, c;
    make(a, {0xC001, 0xC002, 0x8010});
    make(b, {0x0000});
    make(c, {0x8010, 0xC002});
    // The first input is also the target, so it must be read before it is overwritten. List b is
    // always and takes nothing away, then c removes C001; the result keeps the order of a and not
    // that of c.
    ASSERT_TRUE(a.Intersect(a, b, c)) << "the result may be one of the inputs";
    EXPECT_EQ(refsOf(a), (Refs{0xC002, 0x8010}));
}

} // namespace
