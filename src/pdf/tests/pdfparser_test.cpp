// The PDF lexer and parser over hand-written input: tokens, merged headers
// and references across lines, strings, streams, numbers and the errors.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "libutils/src/memfile.h"
#include "src/pdf/pdfparser.h"

namespace {

// Parses from a copy of `text`.
struct Input {
    explicit Input(const std::string &text) : bytes(text), file(bytes.data(), static_cast<std::int32_t>(bytes.size()), false) {}
    std::string bytes;
    MemFile file;
    PdfParser parser{file};
};

std::string serialised(const PdfObjectPtr &object) {
    MemFile out;
    object->write(out);
    if (out.GetSize() == 0) return std::string();
    return std::string(reinterpret_cast<const char *>(out.GetPointer(0)), static_cast<std::size_t>(out.GetSize()));
}

std::vector<std::string> allTokens(const std::string &text) {
    Input in(text);
    std::vector<std::string> tokens;
    for (std::string t = in.parser.nextToken(); !t.empty(); t = in.parser.nextToken()) tokens.push_back(t);
    return tokens;
}

TEST(PdfLexer, CutsLinesIntoTokens) {
    using namespace std::string_literals;
    struct Case {
        std::string text;
        std::vector<std::string> tokens;
    } cases[] = {
        {"12 0 obj<</Type/Catalog/Pages 2 0 R>>",
         {"12 0 obj", "<<", "/Type", "/Catalog", "/Pages", "2 0 R", ">>"}},
        {"[1 2 0 R]", {"[", "1", "2 0 R", "]"}},
        {"<</A<0aff>/B(x y)>>", {"<<", "/A", "<0aff>", "/B", "(x y)", ">>"}},
        {"/X 5 % a comment\n/Y", {"/X", "5", "% a comment", "/Y"}},
        {"xref\n0 1\nxref \n", {"0", "1", "xref"}},
        {"startxref\n99\n", {"99"}},
        {"a>b", {"a>b"}},
        {"(a\\)b(c)d)e", {"(a\\)b(c)d)", "e"}},
        {"<0a\nff>", {"<0aff>"}},
        // A line end inside a literal string is a line feed of its bytes
        // (enciphered strings hold any byte); a backslash before it joins.
        {"(one\ntwo\\\nthree)", {"(one\ntwothree)"}},
        {"(a\r\nb\rc\\\\\nd)", {"(a\nb\nc\\\\\nd)"}},
        {"1 0 obj\n(x)\nendobj", {"1 0 obj", "(x)", "endobj"}},
        {"\t5\0006"s, {"5", "6"}},
    };
    for (const Case &c : cases) EXPECT_EQ(allTokens(c.text), c.tokens) << c.text;
}

TEST(PdfLexer, StreamDataRunsToEndstream) {
    struct Case {
        const char *text;
        std::string data;
    } cases[] = {
        // The token keeps the line end before "endstream": the stream's
        // length tells whether it is the data's own last byte.
        {"stream\r\nabc\nendstream", "abc\n"},
        {"stream\nabc\r\nendstream", "abc\r\n"},
        {"stream\nab\nc endstream", "ab\nc "},
        {"stream\nno end here", ""},
        // Data that begins with a line feed keeps it after an LF line end.
        {"stream\n\nabc\nendstream", "\nabc\n"},
        {"stream\r\n\nabc\nendstream", "\nabc\n"},
    };
    for (const Case &c : cases) {
        Input in(c.text);
        EXPECT_EQ(in.parser.nextToken(), "stream " + c.data) << c.text;
    }
}

TEST(PdfParser, ReadsObjects) {
    struct Case {
        const char *text;
        std::int32_t type;
        const char *written;
    } cases[] = {
        {"null", PDF_KEYWORD, "null"},
        {"true", PDF_BOOLEAN, "true"},
        {"+7", PDF_INTEGER, "7"},
        {"007", PDF_INTEGER, "7"},
        {"4294967296", PDF_INTEGER, "2147483647"},
        {"-4294967296", PDF_INTEGER, "-2147483648"},
        {"-.5", PDF_REAL, "-.5"},
        {"5.", PDF_REAL, "5."},
        {"1.50", PDF_REAL, "1.50"},
        {"/Name", PDF_NAME, "/Name"},
        {"(lit)", PDF_STRING, "(lit)"},
        {"<00ff>", PDF_STRING, "<00ff>"},
        {"D:20240101", PDF_STRING, "D:20240101"},
        {"[1 null /X]", PDF_ARRAY, "[1 null /X]"},
        {"<</B 1/A [2 3]>>", PDF_DICTIONARY, "<</A [2 3]/B 1>>"},
        {"<</A 1/A 2>>", PDF_DICTIONARY, "<</A 2>>"},
        {"[1 2 0 R 3]", PDF_ARRAY, "[1 2 0 R 3]"},
        {"[12 0\nR]", PDF_ARRAY, "[12 0 R]"},
        {"<</P 12 0\nR>>", PDF_DICTIONARY, "<</P 12 0 R>>"},
        {"% skipped\n42", PDF_INTEGER, "42"},
        {"12 0 R", PDF_REFERENCE, "12 0 R"},
        {"]", PDF_KEYWORD, nullptr},
    };
    for (const Case &c : cases) {
        Input in(c.text);
        const PdfObjectPtr object = in.parser.readObject();
        ASSERT_TRUE(object) << c.text;
        EXPECT_EQ(object->type(), c.type) << c.text;
        if (c.written) {
            EXPECT_EQ(serialised(object), c.written) << c.text;
        }
    }
    Input array("[1 null /X]");
    const auto items = pdfCast<PdfArray>(array.parser.readObject());
    ASSERT_EQ(items->count(), 3);
    EXPECT_TRUE(items->at(1)->isNull());
}

TEST(PdfParser, ReadsIndirectObjectsWithStreams) {
    Input in("7 0 obj\n<</Length 3>>\nstream\r\nabc\nendstream\nendobj\n8 1 obj 5 endobj");
    const auto first = pdfCast<PdfIndirectObject>(in.parser.readObject());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->reference()->objectNumber(), 7);
    const auto dictionary = pdfCast<PdfDictionary>(first->value());
    ASSERT_TRUE(dictionary && dictionary->stream());
    EXPECT_EQ(dictionary->stream()->data(), "abc");
    const auto second = pdfCast<PdfIndirectObject>(in.parser.readObject());
    ASSERT_TRUE(second);
    EXPECT_EQ(second->reference()->generation(), 1);
    EXPECT_EQ(serialised(second->value()), "5");

    // A line feed written straight before "endstream" is the end of the line
    // unless the length counts it as the data's last byte (as qpdf writes
    // data that ends in one); a carriage return the length leaves out goes.
    struct StreamCase {
        const char *text;
        std::int32_t length;
        std::string data;
    } streams[] = {
        {"1 0 obj\n<</Length 4>>\nstream\nabc\nendstream\nendobj", 4, "abc\n"},
        {"1 0 obj\n<</Length 3>>\nstream\nabc\nendstream\nendobj", 3, "abc"},
        {"1 0 obj\n<</Length 4>>\nstream\nabc\n\nendstream\nendobj", 4, "abc\n"},
        {"1 0 obj\n<</Length 3>>\nstream\nabc\r\nendstream\nendobj", 3, "abc"},
        {"1 0 obj\n<</Length 1>>\nstream\n\nendstream\nendobj", 1, "\n"},
    };
    for (const StreamCase &c : streams) {
        Input streamIn(c.text);
        const auto object = pdfCast<PdfIndirectObject>(streamIn.parser.readObject());
        ASSERT_TRUE(object) << c.text;
        const auto streamDictionary = pdfCast<PdfDictionary>(object->value());
        ASSERT_TRUE(streamDictionary && streamDictionary->stream()) << c.text;
        EXPECT_EQ(streamDictionary->stream()->data(c.length), c.data) << c.text;
        // Written back whole, with the length of what was kept.
        const std::string written = serialised(streamDictionary);
        EXPECT_NE(written.find("/Length " + std::to_string(c.data.size())), std::string::npos) << written;
        EXPECT_NE(written.find("stream\n" + c.data + "\nendstream"), std::string::npos) << written;
    }

    // Split over lines: number, number, "obj".
    Input split("3\n0\nobj\n(x)\nendobj");
    const auto third = pdfCast<PdfIndirectObject>(split.parser.readObject());
    ASSERT_TRUE(third);
    EXPECT_EQ(third->reference()->objectNumber(), 3);

    // A value at the end of the input is taken without "endobj".
    Input open("9 0 obj\n[1]");
    EXPECT_TRUE(pdfCast<PdfIndirectObject>(open.parser.readObject()));
}

TEST(PdfParser, RefusesBadSyntax) {
    const char *cases[] = {
        "",                                    // no object
        "<0aff",                               // hexadecimal string open at the end
        "<</A 1 2>>",                          // key not a name
        "<<(a) 1>>",                           // key not a name
        "0 0 R",                               // object number 0
        "1 0 obj\nstream\nx\nendstream",       // stream without dictionary
        "1 0 obj\n[1]\n(junk)",                // no endobj
        "1 0 obj\n(a)\nstream\nx\nendstream",  // stream after a non-dictionary
        "1.5.3", ".", "+", "abc",
        "<</A>>\n(x)",  // the last key takes ">>"; the string is no key
    };
    for (const char *text : cases) {
        Input in(text);
        EXPECT_THROW(in.parser.readObject(), PdfFmtException) << text;
    }
}

TEST(PdfParser, DeepNestingIsAFormatErrorNotARecursion) {
    Input in(std::string(100000, '[') + std::string(100000, ']'));
    try {
        in.parser.readObject();
        FAIL() << "no error";
    } catch (const PdfFmtException &e) {
        EXPECT_EQ(e.code, 233);
    }
    Input fine(std::string(100, '[') + std::string(100, ']'));
    EXPECT_TRUE(pdfCast<PdfArray>(fine.parser.readObject()));
}

TEST(PdfParser, LineTokensForTheXrefReader) {
    Input in("\n   \n0000000000 65535 f \n0000000017 00000 n\n");
    std::vector<std::string> tokens;
    EXPECT_FALSE(in.parser.readLineTokens(tokens));
    EXPECT_EQ(tokens, (std::vector<std::string>{"0000000000", "65535", "f"}));
    in.parser.pushToken("pending");
    EXPECT_FALSE(in.parser.readLineTokens(tokens));
    EXPECT_EQ(tokens, std::vector<std::string>{"pending"});
    EXPECT_FALSE(in.parser.readLineTokens(tokens));
    EXPECT_EQ(tokens, (std::vector<std::string>{"0000000017", "00000", "n"}));
    EXPECT_TRUE(in.parser.readLineTokens(tokens));
    EXPECT_TRUE(tokens.empty());
}

TEST(PdfText, Helpers) {
    EXPECT_TRUE(startsWith("abc", "ab"));
    EXPECT_FALSE(startsWith("", ""));
    EXPECT_FALSE(startsWith("a", "ab"));
    EXPECT_TRUE(endsWith("12 0 R", " R"));
    EXPECT_FALSE(endsWith("", ""));
    EXPECT_EQ(splitAtDelimiter("a,,b,", ','), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(splitAtDelimiter("", ','), std::vector<std::string>{});
    EXPECT_EQ(splitWords("  12\t0 \n R "), (std::vector<std::string>{"12", "0", "R"}));
    std::string line;
    MemFile crlf(const_cast<char *>("a\r\nb"), 4, false);
    EXPECT_FALSE(readPdfLine(crlf, line));
    EXPECT_EQ(line, "a");
    EXPECT_TRUE(readPdfLine(crlf, line));
    EXPECT_EQ(line, "b");
}

}  // namespace
