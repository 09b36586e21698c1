/*
 * Checks a file header whose whole content is four bytes: file number, access byte and a two-byte
 * size, high byte first. The setters rewrite those bytes at once, so the tests change a field and
 * compare the content, or send the bytes through Encode, Decode and the copying calls. The list of
 * files at the end is filled from the same four bytes or from separate values, and can hold file
 * data as well.
 */
#include "libsmartcard/sc_filehdr_qvx.h"

#include "testsupport/hex.h"

#include <gtest/gtest.h>

#include <memory>

using orvalis::test::Bytes;
using orvalis::test::toHex;

namespace {

// Reads the bytes the header stores, while encoding() below goes through Encode. For this card
// both give the same four bytes.
std::string content(const SCFileHeader &header)
{
    std::uint32_t length = 0;
    const std::uint8_t *bytes = header.GetContent(&length);
    return toHex(bytes, length);
}

std::string encoding(const SCFileHeader &header)
{
    std::uint8_t buffer[8];
    const int length = header.Encode(buffer, sizeof buffer);
    // Encode returns the number of bytes written, or a negative status that must not reach the
    // cast to size_t.
    return length < 0 ? "error" : toHex(buffer, static_cast<std::size_t>(length));
}

TEST(QvxFileHeader, MasterFileAndNewHeader)
{
    SCFileHeader_QVX mf(SC_QVX_MASTER_FILE, SC_QVX_ACCESS_UNSET, 256);
    EXPECT_EQ(encoding(mf), "00ff0100");
    EXPECT_EQ(content(mf), "00ff0100");
    // The number byte in the content is 00, yet the id is reported as 3F00. The id cannot be read
    // straight from the content here.
    EXPECT_EQ(mf.GetFileId(), 0x3F00);
    EXPECT_EQ(mf.GetFileType(), SC_FILE_TYPE_DIRECTORY);
    EXPECT_TRUE(mf.IsDirectory());
    // An access byte of ff means that access was not set yet, and such a file counts as still
    // being created.
    EXPECT_EQ(mf.GetLifeCycle(), SC_LIFE_CYCLE_CREATION);
    EXPECT_EQ(mf.GetShortFileId(), 0);
    EXPECT_EQ(mf.GetFileSize(), 256);
    std::int16_t used = 0;
    EXPECT_EQ(mf.GetDirectoryCapacity(&used), 256);
    EXPECT_EQ(used, -1);
    // The content is opaque: nothing is found in it as TLV.
    EXPECT_EQ(mf.GetTemplateTag(), SC_TEMPLATE_OPAQUE);
    EXPECT_FALSE(mf.IsTlv());
    std::uint16_t length = 1;
    EXPECT_EQ(mf.FindTag(0x00, &length), nullptr);
    EXPECT_EQ(mf.GetDfName(&length), nullptr);

    std::unique_ptr<SCFileHeader> fresh(mf.NewHeader(true));
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(content(*fresh), "00ff0000");
    // The number byte is 00 as in the master file, but that alone does not make the new header a
    // directory.
    EXPECT_EQ(fresh->GetFileType(), SC_FILE_TYPE_TRANSPARENT);
    EXPECT_EQ(fresh->GetTemplateTag(), SC_TEMPLATE_OPAQUE);
}

TEST(QvxFileHeader, ChangesRewriteTheContent)
{
    SCFileHeader_QVX header(3, SC_QVX_ACCESS_UNSET, 16);
    const std::uint8_t access = 0x05;
    // Setting the access byte also ends the creation state: the content changes from 03 ff 00 10
    // to 03 05 00 10, and the life cycle reads as activated.
    ASSERT_TRUE(header.SetSecurityAttributes(&access, 1));
    EXPECT_EQ(content(header), "03050010");
    EXPECT_EQ(header.GetLifeCycle(), SC_LIFE_CYCLE_ACTIVATED);
    std::uint16_t length = 0;
    const std::uint8_t *attributes = header.GetSecurityAttributes(&length);
    ASSERT_NE(attributes, nullptr);
    EXPECT_EQ(toHex(attributes, length), "05");

    const std::uint8_t two[2] = {0x01, 0x02};
    // There is room for exactly one access byte. Two are refused and the old value stays.
    EXPECT_FALSE(header.SetSecurityAttributes(two, 2));
    EXPECT_EQ(content(header), "03050010");

    // The header keeps the full id 0107, but only its low byte 07 goes into the content and serves
    // as the short id.
    ASSERT_TRUE(header.SetFileId(0x0107));
    ASSERT_TRUE(header.SetFileSize(0x1234));
    EXPECT_EQ(content(header), "07051234");
    EXPECT_EQ(header.GetFileId(), 0x0107);
    EXPECT_EQ(header.GetShortFileId(), 0x07);
    // Empty attributes write 00 and not ff, so the file does not fall back to the creation state's
    // access byte.
    ASSERT_TRUE(header.SetSecurityAttributes(nullptr, 0));
    EXPECT_EQ(content(header), "07001234");

    // Fields the card does not have.
    EXPECT_FALSE(header.SetFileType(SC_FILE_TYPE_DIRECTORY));
    EXPECT_FALSE(header.SetShortFileId(1));
    EXPECT_FALSE(header.SetLifeCycle(SC_LIFE_CYCLE_CREATION));
    EXPECT_FALSE(header.SetTemplateTag(SC_TEMPLATE_FCP));
    // Setting the template it already has succeeds; any change was refused above. The content has
    // to be the same after these calls.
    EXPECT_TRUE(header.SetTemplateTag(SC_TEMPLATE_OPAQUE));
    EXPECT_EQ(content(header), "07001234");
}

TEST(QvxFileHeader, EncodeAndDecode)
{
    SCFileHeader_QVX header(7, 0, 300);
    std::uint8_t small[3];
    EXPECT_EQ(header.Encode(small, sizeof small), SC_E_INSUFFICIENT_BUFFER);
    // Without a buffer Encode returns the length needed, while a buffer that is too small gives an
    // error.
    EXPECT_EQ(header.Encode(nullptr, 0), 4);
    EXPECT_EQ(header.GetEncodedLength(), 4);

    const std::uint8_t wire[4] = {0x09, 0x04, 0x00, 0x20};
    SCFileHeader_QVX decoded(0, SC_QVX_ACCESS_UNSET, 0);
    // Three bytes are too few, and the header must keep its old content. On success Decode returns
    // the number of bytes read, 4, and not SC_OK.
    EXPECT_EQ(decoded.Decode(wire, 3), SC_E_INVALID_DATA_FORMAT);
    EXPECT_EQ(content(decoded), "00ff0000");
    ASSERT_EQ(decoded.Decode(wire, 4), 4);
    EXPECT_EQ(decoded.GetFileId(), 9);
    EXPECT_EQ(decoded.GetFileSize(), 0x20);
    EXPECT_EQ(content(decoded), "09040020");
    EXPECT_TRUE(decoded.EqualsEncoding(wire, 4));
}

// Copies go through the encoding: they keep number, access and size.
TEST(QvxFileHeader, CopiesKeepTheFile)
{
    SCFileHeader_QVX header(7, 0x04, 300);
    std::unique_ptr<SCFileHeader> copy(header.Clone());
    ASSERT_NE(copy, nullptr);
    // The copy is made through the base class, so the cast checks that it is still a header of
    // this card.
    ASSERT_NE(dynamic_cast<SCFileHeader_QVX *>(copy.get()), nullptr);
    EXPECT_EQ(copy->GetFileId(), 7);
    EXPECT_EQ(copy->GetFileSize(), 300);
    EXPECT_EQ(content(*copy), "0704012c");
    EXPECT_TRUE(copy->Equals(&header));

    // Number, access and size all differ from the source, so a field that Assign left out would
    // show.
    SCFileHeader_QVX target(1, 0, 1);
    EXPECT_EQ(target.Assign(header), SC_OK);
    EXPECT_EQ(content(target), "0704012c");

    SCFileHeaderList list;
    list.AddTail(header.Clone());
    // Copying the list copies its headers too, and the size 300 has to survive that.
    const SCFileHeaderList copies(list);
    ASSERT_EQ(copies.GetCount(), 1);
    EXPECT_EQ(copies.GetHead()->GetFileSize(), 300);
}

TEST(QvxFileList, EntriesAndData)
{
    SCFileHeader_QVX::QvxFileList list;
    EXPECT_EQ(list.FindFile(7), nullptr);

    const std::uint8_t wire[4] = {0x07, 0x00, 0x01, 0x2C};
    // The entry returned is the one in the list, not a copy, as FindFile gives the same pointer.
    // 01 2C is the size 300, known before any data is there.
    const QvxFile *entry = list.AddEntry(wire);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->number, 7);
    EXPECT_EQ(entry->access, 0);
    EXPECT_EQ(entry->size, 300u);
    EXPECT_FALSE(entry->HasData());
    EXPECT_EQ(list.FindFile(7), entry);
    EXPECT_TRUE(list.RemoveFile(7));
    EXPECT_FALSE(list.RemoveFile(7));

    // Data is copied with a terminating zero; copies are deep.
    const Bytes data{0xAA, 0xBB, 0xCC};
    list.AddFile(2, 0x04, 3, data.data());
    // A second entry with number 2 is added next to the first and not merged with it. FindFile
    // returns the earlier one, with access 04.
    list.AddFile(2, 0x05, 0, nullptr);
    list.AddFile(4, 0x0F, 9, nullptr);
    SCFileHeader_QVX::QvxFileList copies;
    copies.AppendCopies(list);
    ASSERT_EQ(copies.GetCount(), 3);
    const QvxFile *first = copies.FindFile(2);
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->HasData());
    EXPECT_NE(first->data.Data(), list.FindFile(2)->data.Data());
    // Four bytes are read from data of size 3 to see the terminating zero, which the size does not
    // count.
    EXPECT_EQ(toHex(first->data.Data(), 4), "aabbcc00");
    EXPECT_EQ(first->access, 0x04);
    // Without data the entry still keeps the size it was given.
    EXPECT_EQ(copies.FindFile(4)->size, 9u);
    // Every entry with the number goes.
    EXPECT_TRUE(copies.RemoveFile(2));
    EXPECT_EQ(copies.GetCount(), 1);

    QvxFile current;
    // The source list still has its entries, although both entries with number 2 were just removed
    // from the copies.
    ASSERT_TRUE(current.Assign(*list.FindFile(2)));
    EXPECT_EQ(current.number, 2);
    EXPECT_EQ(current.size, 3u);
    EXPECT_EQ(toHex(current.data.Data(), 3), "aabbcc");
    // Clearing the data also sets the size to 0, so the size does not outlive the bytes it
    // described.
    current.ClearData();
    EXPECT_FALSE(current.HasData());
    EXPECT_EQ(current.size, 0u);
}

}  // namespace
