// Serialisation of the PDF object model: byte-exact output, key order,
// number forms, placeholders, stream lengths and deep copies.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "libutils/src/memfile.h"
#include "src/pdf/pdfobjects.h"

namespace {

std::string contents(MemFile &file, std::int32_t from = 0) {
    // Covers an empty file and an offset at or past the end, so GetPointer is called only when
    // there is a byte to point at.
    if (file.GetSize() <= from) return std::string();
    return std::string(reinterpret_cast<const char *>(file.GetPointer(from)),
                       static_cast<std::size_t>(file.GetSize() - from));
}

std::string written(PdfObject &object) {
    // A new file for each call, so offsets start at 0 and the result holds this object alone.
    MemFile out;
    object.write(out);
    return contents(out);
}

// A stream whose writes fail after `room` bytes.
class ShortFile : public MemFile {
public:
    explicit ShortFile(std::int32_t room) : room_(room) {}
    std::int16_t Write(std::int32_t len, const void *buf) override {
        // A write that does not fit is refused whole and uses up no room, so a shorter one after
        // it could still succeed.
        if (len > room_) return -1;
        room_ -= len;
        return MemFile::Write(len, buf);
    }

private:
    std::int32_t room_;
};

TEST(PdfObjects, ScalarsAreWrittenInTheirFileForms) {
    // Reals get three decimals and no exponent, even at 1e15, unless they come with their own
    // text: "1.50" is written back as given. Names and strings are also passed through raw, with
    // escapes and hex case kept.
    struct Case {
        PdfObjectPtr object;
        const char *text;
    } cases[] = {
        {std::make_shared<PdfInteger>(7), "7"},
        {std::make_shared<PdfInteger>(-12), "-12"},
        {std::make_shared<PdfReal>(595.28), "595.280"},
        {std::make_shared<PdfReal>(0.0), "0.000"},
        {std::make_shared<PdfReal>(-12.5), "-12.500"},
        {std::make_shared<PdfReal>("1.50", 1.5), "1.50"},
        {std::make_shared<PdfReal>(1e15), "1000000000000000.000"},
        {std::make_shared<PdfBoolean>(true), "true"},
        {std::make_shared<PdfBoolean>(false), "false"},
        {std::make_shared<PdfName>("/Type"), "/Type"},
        {std::make_shared<PdfName>("/A#20B"), "/A#20B"},
        {std::make_shared<PdfString>("(a\\)b)"), "(a\\)b)"},
        {std::make_shared<PdfString>("<0aFF>"), "<0aFF>"},
        {std::make_shared<PdfObject>("null"), "null"},
        {std::make_shared<PdfIndirectReference>(12, 0), "12 0 R"},
    };
    for (const Case &c : cases) EXPECT_EQ(written(*c.object), c.text) << c.text;
}

TEST(PdfObjects, DictionaryKeysAreWrittenInByteOrder) {
    PdfDictionary dictionary;
    dictionary.set("/Type", std::make_shared<PdfName>("/Sig"));
    dictionary.set("/Filter", std::make_shared<PdfName>("/Adobe.PPKMS"));
    dictionary.set("/Contents", std::make_shared<PdfInteger>(1));
    dictionary.set("/a", std::make_shared<PdfInteger>(2));
    dictionary.set("/Z", std::make_shared<PdfInteger>(3));
    dictionary.set("/AA", std::make_shared<PdfInteger>(4));
    dictionary.set("/A", std::make_shared<PdfInteger>(5));
    // Byte order puts capitals before small letters, so /Z precedes /a, and a key before its own
    // extensions, so /A precedes /AA.
    EXPECT_EQ(written(dictionary), "<</A 5/AA 4/Contents 1/Filter /Adobe.PPKMS/Type /Sig/Z 3/a 2>>");
    EXPECT_EQ(written(*std::make_shared<PdfDictionary>()), "<<>>");
    std::vector<std::string> keys;
    dictionary.keys(keys);
    EXPECT_EQ(keys.front(), "/A");
    dictionary.remove("/A");
    EXPECT_FALSE(dictionary.get("/A"));
}

TEST(PdfObjects, StreamLengthIsSetToTheStoredData) {
    // No length, a real with the right value, a reference, a wrong integer and the right one. The
    // first four must be replaced by a direct integer 4.
    const PdfObjectPtr lengths[] = {nullptr, std::make_shared<PdfReal>(4.0),
                                    std::make_shared<PdfIndirectReference>(9, 0), std::make_shared<PdfInteger>(99),
                                    std::make_shared<PdfInteger>(4)};
    for (const PdfObjectPtr &length : lengths) {
        PdfDictionary dictionary;
        if (length) dictionary.set("/Length", length);
        dictionary.setStream(std::make_shared<PdfStream>(std::string("ab\r\n")));
        // The newline before endstream is added by the writer and not counted: the data is the
        // four bytes a, b, CR and LF.
        EXPECT_EQ(written(dictionary), "<</Length 4>>\nstream\nab\r\n\nendstream");
        if (length && length->type() == PDF_INTEGER && pdfCast<PdfInteger>(length)->value == 4) {
            // Compares pointers, so an equal but newly made integer would fail.
            EXPECT_EQ(dictionary.get("/Length"), length);  // the right integer stays
        }
    }
}

TEST(PdfObjects, IndirectObjectsFrameTheirValue) {
    auto object = std::make_shared<PdfIndirectObject>(std::make_shared<PdfIndirectReference>(3, 2));
    auto array = std::make_shared<PdfArray>();
    array->append(std::make_shared<PdfInteger>(1));
    array->append(std::make_shared<PdfObject>("null"));
    array->append(std::make_shared<PdfName>("/X"));
    object->setValue(array);
    EXPECT_EQ(written(*object), "3 2 obj\n[1 null /X]\nendobj\n");
}

TEST(PdfObjects, PlaceholdersKeepTheirReservedLength) {
    struct Case {
        std::string digits;
        std::string text;
    } cases[] = {{"AB", "<AB000000>"}, {"12345678", "<12345678>"}, {"123456789", "<123456789>"}};
    for (const Case &c : cases) {
        MemFile out;
        // Five bytes in front make the start differ from 0, which shows that the offsets count
        // from the beginning of the file.
        out.Write(5, "xxxxx");
        PdfString placeholder(c.digits);
        // The reserved length includes the angle brackets: 10 leaves room for 8 digits, so AB gets
        // six zeros. Nine digits do not fit and are written uncut, 11 characters in all.
        placeholder.reservedLength = 10;
        placeholder.write(out);
        EXPECT_EQ(contents(out, 5), c.text);
        EXPECT_EQ(placeholder.startOffset, 5);
        EXPECT_EQ(placeholder.endOffset, out.GetSize());
    }

    MemFile out;
    out.Write(3, "abc");
    // The typed empty vector picks one constructor, as the class also takes a vector of strings.
    PdfArray range(std::vector<double>{});
    for (int v : {0, 1000, 2000, 3000}) range.append(std::make_shared<PdfInteger>(v));
    range.reservedLength = 60;
    range.write(out);
    EXPECT_EQ(range.startOffset, 3);
    // 3 bytes in front plus 60 reserved, however short the four numbers are.
    EXPECT_EQ(out.GetSize(), 63);
}

TEST(PdfObjects, ClosingMarkersAndFailedWritesRaise) {
    PdfObject marker(">>");
    EXPECT_THROW(written(marker), PdfWriteException);
    PdfDictionary dictionary;
    dictionary.set("/Key", std::make_shared<PdfString>("(value)"));
    // Room for "<<" and "/Key", 2 + 4 bytes, so the write of the value is the one that fails.
    ShortFile out(6);
    EXPECT_THROW(dictionary.write(out), PdfWriteException);
    EXPECT_EQ(out.GetSize(), 6);  // what was written stays
    PdfArray array;
    EXPECT_THROW(array.at(0), std::invalid_argument);
}

TEST(PdfObjects, StreamDataDropsATrailingCarriageReturnOnlyWhenOneTooLong) {
    const std::string cr = std::string(10, 'x') + "\r";
    const std::string lf = std::string(10, 'x') + "\n";
    // The argument is the expected length. The stored 11 bytes are one more than 10 and end in CR,
    // so the CR goes. An LF stays, and so does a CR when the surplus is not exactly one, as with 9
    // or 0.
    EXPECT_EQ(PdfStream(cr).data(10).size(), 10u);
    EXPECT_EQ(PdfStream(lf).data(10).size(), 11u);
    EXPECT_EQ(PdfStream(cr).data(9).size(), 11u);
    EXPECT_EQ(PdfStream(cr).data(0).size(), 11u);
}

TEST(PdfObjects, CloneSharesNothing) {
    auto dictionary = std::make_shared<PdfDictionary>();
    auto inner = std::make_shared<PdfArray>(std::vector<std::string>{"(a)", "(b)"});
    inner->reservedLength = 30;
    dictionary->set("/Inner", inner);
    dictionary->setStream(std::make_shared<PdfStream>(std::string("data")));
    const auto copy = pdfCast<PdfDictionary>(dictionary->clone());
    ASSERT_TRUE(copy);
    const auto copiedInner = pdfCast<PdfArray>(copy->get("/Inner"));
    ASSERT_TRUE(copiedInner);
    EXPECT_NE(copiedInner, inner);
    EXPECT_EQ(copiedInner->reservedLength, 30);
    EXPECT_NE(copy->stream(), dictionary->stream());
    EXPECT_EQ(copy->stream()->data(), "data");
    // Changed through the copy and then read through the original, which proves that elements
    // inside nested arrays are copied too.
    pdfCast<PdfString>(copiedInner->at(0))->setText("(changed)");
    EXPECT_EQ(pdfCast<PdfString>(inner->at(0))->text(), "(a)");
    // A cast to the wrong type gives a null pointer and does not throw.
    EXPECT_FALSE(pdfCast<PdfName>(copy->get("/Inner")));
}

TEST(PdfObjects, LiteralStringEscapes) {
    std::string bytes = "a\\b(c)d\re\nf";
    escapeLiteralString(bytes);
    // CR becomes \015 because a reader takes a bare CR in a literal string as a line end and
    // returns LF. LF reads back as itself and can stay.
    EXPECT_EQ(bytes, "a\\\\b\\(c\\)d\\015e\nf");
}

}  // namespace
