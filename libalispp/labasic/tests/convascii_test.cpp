/*
 * Exercises LaConvASCII, a text value whose length counts a closing NUL, through its public calls.
 * The tests read values back through textOf, which checks the closing NUL again on the way, so a
 * lost terminator shows up in the test that caused it. Several tests hand a value its own storage,
 * or the value itself, as the argument, because the source may then move or be overwritten during
 * the call. The line-reading tests run readLine over strings opened as in-memory streams.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "labasic/laconv/laconv.h"
#include "labasic/laexception.h"
#include "testsupport/exception_text.h"

using orvalis::test::isSiteText;
using orvalis::test::thrownText;

namespace {

// What find is expected to return on a miss, both for an absent pattern and for a start past the
// end of the text.
constexpr unsigned int NOT_FOUND = 0xFFFFFFFFu;

// Text and invariant: the value is the characters followed by one NUL.
std::string textOf(const LaConvASCII &t) {
    // GoogleTest's ASSERT_ macros need a function returning void, so these checks record a failure
    // and carry on to the return.
    EXPECT_GE(t.getLength(), 1u);
    EXPECT_EQ(t.getChars()[t.getLength() - 1], '\0');
    // The length is passed explicitly, so a stray NUL inside the text stays in the result and
    // fails the comparison instead of cutting the string short.
    return std::string(t.getChars(), t.getTextLength());
}

// unique_ptr skips its deleter for a null pointer, so a failed open does not reach fclose.
struct StreamCloser {
    void operator()(FILE *f) const { std::fclose(f); }
};
using Stream = std::unique_ptr<FILE, StreamCloser>;

// A read stream over `content` (kept alive by the caller).
Stream streamOf(std::string &content) {
    // fmemopen reads straight from the caller's buffer, hence the lifetime rule above. The size
    // leaves out the string's own NUL, so end of file comes right after the last character.
    return Stream(fmemopen(content.data(), content.size(), "r"));
}

}  // namespace

TEST(LaConvASCII, ConstructionCountsTheNul) {
    // A reserved size is capacity, not content: 32 and 0 both have to give an empty text of length
    // 1, just as a null pointer does.
    const LaConvASCII empty, reserved(32), zeroCapacity(0u), abc("abc"), fromNull(static_cast<const char *>(nullptr));
    for (const LaConvASCII *t : {&empty, &reserved, &zeroCapacity, &fromNull}) {
        EXPECT_EQ(t->getLength(), 1u);
        EXPECT_EQ(t->getTextLength(), 0u);
        EXPECT_EQ(textOf(*t), "");
    }
    EXPECT_EQ(abc.getLength(), 4u);
    EXPECT_EQ(abc.getTextLength(), 3u);
    EXPECT_EQ(textOf(abc), "abc");

    LaConvASCII assigned("something longer");
    assigned = "xy";
    EXPECT_EQ(textOf(assigned), "xy");
    // The source pointer lies inside the storage being assigned to, so the characters must be read
    // before that storage is released or overwritten.
    assigned = assigned.getChars() + 1;  // from its own storage
    EXPECT_EQ(textOf(assigned), "y");
}

TEST(LaConvASCII, IndexReachesTheNulButNotPastIt) {
    LaConvASCII abc("abc");
    EXPECT_EQ(abc[0], 'a');
    EXPECT_EQ(abc[3], '\0');
    // Index 4 equals getLength() for "abc" and is the first one refused; index 3 is still the NUL.
    EXPECT_TRUE(isSiteText(thrownText<LaAccessException>([&] { abc[4]; }).c_str(), "LaAccessException",
                           "To large index.", "char& LaConv::operator [](unsigned int idx)",
                           "libalispp/labasic/laconv/conv_access.cpp"));
}

TEST(LaConvASCII, SetAndAppendRepeatTheirText) {
    LaConvASCII t;
    t.set("ab", 3);
    EXPECT_EQ(textOf(t), "ababab");
    t.set("ab", 0);
    EXPECT_EQ(textOf(t), "");
    t.append("x", 2);
    t.append("", 5);
    t.append("yz");
    t.append(LaConvASCII("!"));
    t.append(LaConvASCII());
    EXPECT_EQ(textOf(t), "xxyz!");
    // Source and target are one object, so the source length has to be taken before the text
    // grows: 5 characters become 10.
    t.append(t);
    EXPECT_EQ(textOf(t), "xxyz!xxyz!");
    // Offset 8 of the 10 characters points at "z!"; three copies bring the text to 16. If the
    // storage moved before the source was read, the pointer would dangle.
    t.append(t.getChars() + 8, 3);  // own characters, storage moves while appending
    EXPECT_EQ(textOf(t), "xxyz!xxyz!z!z!z!");
    // Offset 14 is the last "z!" of the 16 characters. Here set replaces the very text that it
    // reads from.
    t.set(t.getChars() + 14, 2);
    EXPECT_EQ(textOf(t), "z!z!");
}

TEST(LaConvASCII, LengthsBeyond32BitsAreRefused) {
    LaConvASCII t("keep");
    // 3 * 0x60000000 is 0x120000000, which in 32 bits would shrink to 0x20000000 and look
    // acceptable. In the append below, 2 * 0x80000000 would wrap to 0.
    EXPECT_THROW(t.set("abc", 0x60000000u), LaArgumentRangeException);
    EXPECT_THROW(t.append("ab", 0x80000000u), LaArgumentRangeException);
    // Both refusals have to come before the value is touched.
    EXPECT_EQ(textOf(t), "keep");
}

TEST(LaConvASCII, RemoveLast) {
    // Counts above the three characters empty the text. A plain unsigned subtraction such as 3 - 4
    // would wrap to a huge length instead.
    const struct {
        unsigned int n;
        const char *left;
    } cases[] = {{0, "abc"}, {2, "a"}, {3, ""}, {4, ""}, {9, ""}, {0xFFFFFFFFu, ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.n);
        LaConvASCII t("abc");
        t.removeLast(c.n);
        EXPECT_EQ(textOf(t), c.left);
    }
}

TEST(LaConvASCII, RemoveWhiteSpaces) {
    LaConvASCII t(" a\tb\nc \r\v\fd ");
    // Eight characters go: three spaces and one each of tab, newline, carriage return, vertical
    // tab and form feed.
    EXPECT_EQ(t.removeWhiteSpaces(), 8u);
    EXPECT_EQ(textOf(t), "abcd");
    EXPECT_EQ(t.removeWhiteSpaces(), 0u);
    LaConvASCII blank("   ");
    EXPECT_EQ(blank.removeWhiteSpaces(), 3u);
    EXPECT_EQ(textOf(blank), "");
}

TEST(LaConvASCII, RemoveEveryOccurrence) {
    const struct {
        const char *text, *pattern;
        unsigned int removed;
        const char *left;
    } cases[] = {
        {"abab", "ab", 2, ""},     {"ab", "bc", 0, "ab"},    {"aaa", "aa", 1, "a"},  // no overlaps
        {"xabyabz", "ab", 2, "xyz"}, {"abc", "", 0, "abc"},  {"", "a", 0, ""},
        {"abc", "abcd", 0, "abc"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.pattern);
        LaConvASCII t(c.text);
        EXPECT_EQ(t.remove(c.pattern), c.removed);
        EXPECT_EQ(textOf(t), c.left);
        // The length must shrink along with the text: "xabyabz" has 7 + 1, less 2 * 2 for the two
        // matches, which leaves 4 for "xyz" and its NUL.
        EXPECT_EQ(t.getLength(), std::string(c.text).size() + 1 - c.removed * std::string(c.pattern).size());
    }
    LaConvASCII self("abxab");
    // Closing the gaps can overwrite the pattern's own characters, so a match must not depend on
    // what is left there after the first removal.
    EXPECT_EQ(self.remove(self.getChars() + 3), 2u);  // pattern "ab" inside the text itself
    EXPECT_EQ(textOf(self), "x");
}

TEST(LaConvASCII, Find) {
    // The start is inclusive: "c" is found from 2 at 2. An empty pattern matches at the end of the
    // text, position 3 of "abc", for starts 0 and 3, while start 4 is already a miss.
    const struct {
        const char *text, *pattern;
        unsigned int from, position;
    } cases[] = {
        {"ab", "bc", 0, NOT_FOUND}, {"ab", "b", 0, 1},         {"abc", "b", 3, NOT_FOUND},
        {"abc", "", 3, 3},          {"abc", "", 0, 3},         {"abc", "", 4, NOT_FOUND},
        {"abab", "ab", 1, 2},       {"abab", "ab", 0, 0},      {"abc", "c", 2, 2},
        {"abc", "abcd", 0, NOT_FOUND}, {"abc", "b", 100, NOT_FOUND},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.pattern + " from " + std::to_string(c.from));
        EXPECT_EQ(LaConvASCII(c.text).find(c.pattern, c.from), c.position);
    }
}

TEST(LaConvASCII, SplitAtTheFirstSeparator) {
    // With the separator absent or empty, the whole text goes left and right becomes empty.
    // Further separators stay in the right part, as in "b=c".
    const struct {
        const char *text, *separator, *left, *right;
    } cases[] = {
        {"key=value", "=", "key", "value"}, {"key=", "=", "key", ""},    {"key", "=", "key", ""},
        {"=value", "=", "", "value"},       {"a=b=c", "=", "a", "b=c"},  {"a::b", "::", "a", "b"},
        {"abc", "", "abc", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // Old contents show that both outputs are replaced, even where the result is an empty
        // part.
        LaConvASCII left("old left"), right("old right");
        LaConvASCII(c.text).split(left, right, c.separator);
        EXPECT_EQ(textOf(left), c.left);
        EXPECT_EQ(textOf(right), c.right);
    }
    LaConvASCII self("name=value"), right;
    // The source doubles as the left output here and as the right one below, so writing one part
    // must not destroy the other before it has been taken.
    self.split(self, right, "=");  // into itself
    EXPECT_EQ(textOf(self), "name");
    EXPECT_EQ(textOf(right), "value");
    LaConvASCII left, other("k=v");
    other.split(left, other, "=");
    EXPECT_EQ(textOf(left), "k");
    EXPECT_EQ(textOf(other), "v");
}

TEST(LaConvASCII, ComparesWithTextsAndValues) {
    const LaConvASCII abc("abc");
    EXPECT_TRUE(abc == "abc");
    EXPECT_FALSE(abc != "abc");
    EXPECT_TRUE(abc != "ab");
    // A comparison over just the shorter length would call "abc" and "abcd" equal.
    EXPECT_TRUE(abc != "abcd");
    EXPECT_TRUE(LaConvASCII() == "");
    EXPECT_TRUE(abc == LaConvASCII("abc"));
    EXPECT_TRUE(abc != LaConvASCII("abd"));
}

TEST(LaConvASCII, ReadLineSkipsBlankAndCommentLinesAndJoinsContinuations) {
    std::string content =
        "\n"
        "   \n"
        "# a comment\n"
        "\t  # an indented comment\n"
        "value # note\n"
        "first \\\n"
        "second\n"
        "esc\\#aped\\n\n"
        "0123456789abcdef0123456789abcdef0123456789\n"
        "  lead\ttab  \n"
        "last\\";
    Stream in = streamOf(content);
    ASSERT_TRUE(in);
    // Leading blanks go but trailing ones stay. A backslash before the comment character shields
    // it and remains in the text, while one at the end of a line or of the file is dropped. The
    // final empty string is the read made once the input is used up.
    const std::vector<std::string> expected = {
        "value ", "first second", "esc\\#aped\\n", "0123456789abcdef0123456789abcdef0123456789", "lead\ttab  ",
        "last", ""};
    // Starts with text so that the first read has to replace it rather than add to it.
    LaConvASCII line("previous");
    for (const std::string &e : expected) {
        line.readLine(in.get());
        EXPECT_EQ(textOf(line), e);
    }
    EXPECT_TRUE(std::feof(in.get()));
}

TEST(LaConvASCII, ReadLineWithOtherCommentAndEscapeCharacters) {
    // With ';' and '^' passed in, '#' is ordinary text. The '^' before the newline joins two lines
    // and vanishes; the one before ';' is kept.
    std::string content = "; skipped\nkey=a#b ; dropped\nx^\ny^;z\n";
    Stream in = streamOf(content);
    ASSERT_TRUE(in);
    LaConvASCII line;
    line.readLine(in.get(), ';', '^');
    EXPECT_EQ(textOf(line), "key=a#b ");
    line.readLine(in.get(), ';', '^');
    EXPECT_EQ(textOf(line), "xy^;z");
}

TEST(LaConvASCII, ReadLineHasNoLengthLimit) {
    std::string content = std::string(1 << 20, 'q') + "\\\n" + std::string(1000, 'r') + "\nnext\n";
    Stream in = streamOf(content);
    ASSERT_TRUE(in);
    LaConvASCII line;
    line.readLine(in.get());
    // The joined line has 1048576 + 1000 = 1049576 characters, without the escape and the newline
    // between the two runs.
    EXPECT_EQ(line.getTextLength(), (1u << 20) + 1000u);
    EXPECT_EQ(textOf(line), std::string(1 << 20, 'q') + std::string(1000, 'r'));
    // Reading on shows that the long line was consumed exactly up to its newline.
    line.readLine(in.get());
    EXPECT_EQ(textOf(line), "next");
}
