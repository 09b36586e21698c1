/*
 * Checks that replacing placeholder bytes inside an already written output, in DER or in Base64
 * armour, gives the same file as replacing them in the plain content and encoding it afterwards.
 * The tests build content from seeded random bytes, put placeholders at chosen offsets, write the
 * result to a MemFile and call replacePlaceholdersInOutput on a byte range of it. entriesOf turns
 * the test's own strings into the pointer entries that the call takes, so those strings have to
 * outlive it. oneShot and armour compute the expected bytes, and differenceOf compares them with
 * the file.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "libutils/src/memfile.h"
#include "src/messages/smimectx_placeholders.h"

namespace {

// The standard fixes the output of mt19937, so a seed gives the same bytes on each platform and a
// failing case can be repeated. Two calls with the same seed and length return equal strings,
// which is why placeholders and replacements take different seeds.
std::string randomBytes(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (char &c : s) c = static_cast<char>(gen() & 0xFF);
    return s;
}

// Base64 by libcrypto, cut into lines of `lineLength` characters ended by `eol`.
std::string armour(const std::string &bytes, int lineLength, const std::string &eol) {
    // EVP_EncodeBlock writes four characters for every three bytes begun and then a terminating
    // zero, which is what the extra byte is for. For 10000 bytes this is 4 * 3334 = 13336
    // characters plus one.
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char *>(text.data()),
                                  reinterpret_cast<const unsigned char *>(bytes.data()), static_cast<int>(bytes.size()));
    // The returned count leaves out the terminating zero; without this cut the zero would end up
    // in the last line.
    text.resize(n);
    std::string lines;
    // The last line may be shorter, as substr stops at the end of the text, and it gets its line
    // end too. lineLength must be positive or i would stand still; a value beyond the text, such
    // as 1 << 30, gives a single line.
    for (std::size_t i = 0; i < text.size(); i += lineLength) lines += text.substr(i, lineLength) + eol;
    return lines;
}

// Placeholder and replacement bytes owned by the test.
struct Owned {
    std::string placeholder;
    std::string replacement;
};

// The entries point into the strings of `owned`, and a short string may hold its bytes inside the
// string object itself. So `owned` must be complete before this call and must neither grow nor go
// away while the entries are in use. Just the placeholder's length is passed on, so a replacement
// has to be at least that long.
std::vector<PlaceholderReplacement> entriesOf(const std::vector<Owned> &owned) {
    std::vector<PlaceholderReplacement> entries;
    for (const Owned &o : owned)
        entries.push_back({reinterpret_cast<const std::uint8_t *>(o.placeholder.data()),
                           reinterpret_cast<const std::uint8_t *>(o.replacement.data()),
                           static_cast<std::int32_t>(o.placeholder.size())});
    return entries;
}

// Every entry replaced at once in the whole content, in the order of the list.
std::string oneShot(std::string content, const std::vector<Owned> &owned) {
    for (const Owned &o : owned) {
        // The search runs from the front of content that earlier entries have already changed, so
        // a later entry with the same placeholder takes the next occurrence. An absent placeholder
        // leaves the content as it is.
        const std::size_t at = content.find(o.placeholder);
        if (at != std::string::npos) content.replace(at, o.placeholder.size(), o.replacement);
    }
    return content;
}

std::string contentsOf(MemFile &file) {
    return std::string(reinterpret_cast<const char *>(file.GetPointer(0)), file.GetSize());
}

// Where the file first differs from `expected` (its length when it does not); -1 when equal.
long differenceOf(MemFile &file, const std::string &expected) {
    const std::string got = contentsOf(file);
    if (got == expected) return -1;
    // With both ends given, mismatch stops at the shorter string: a file that is a mere prefix of
    // `expected` yields the file's length. Reporting an offset keeps a failure message to one
    // number instead of thousands of bytes.
    const auto m = std::mismatch(got.begin(), got.end(), expected.begin(), expected.end());
    return static_cast<long>(m.first - got.begin());
}

// The encrypted-key placeholder shape: 20 zero bytes, a marker, the number, zeros.
std::string keyPlaceholder(int number, std::size_t length) {
    std::string s(20, '\0');
    // The marker has 20 characters, so the number stands at offset 40. The placeholders for 1 and
    // 2 at length 256 agree in their first 40 bytes, differ in the next one and end in 215 zeros.
    // A length below 41 would cut the number off.
    s += "ORVALIS-KEY-MARKER--" + std::to_string(number);
    s.resize(length, '\0');
    return s;
}

// Placements of one case must stay within its size and must not overlap, since a later placeholder
// would overwrite part of an earlier one and that one could no longer be found.
struct Placement {
    std::size_t length;
    std::size_t offset;  // in the unencoded content
};

struct Case {
    const char *name;
    bool base64;
    int lineLength;
    const char *eol;
    std::size_t size;  // unencoded content
    std::vector<Placement> placements;
};

// The range holds the content (DER bytes or its armour) between a head and a
// tail; the result must equal the one-shot replacement of the content.
TEST(ReplacePlaceholders, WindowedEqualsOneShot) {
    // The offsets crowd around multiples of 1024 for DER and of 768 for Base64, because 768 bytes
    // encode to 1024 characters. In the first case 300 bytes at 874 run across 1024, and 300 at
    // 8700 end exactly at the size of 9000. Base64 sizes such as 12001 and 9002 are no multiples
    // of three, so the last quartet carries padding and lies inside a replaced entry.
    const std::vector<Case> cases = {
        {"der at window borders", false, 0, "", 9000, {{300, 0}, {300, 1024 - 150}, {300, 2048 - 1}, {300, 8700}}},
        {"der overlapping windows, several lengths",
         false,
         0,
         "",
         12000,
         {{16, 1023}, {256, 3072 - 128}, {512, 4096 - 100}, {128, 5119}, {512, 11488}}},
        {"der one short entry", false, 0, "", 5000, {{16, 4000}}},
        {"base64 crlf 64", true, 64, "\r\n", 12001, {{16, 767}, {256, 1536 - 128}, {512, 5000}, {100, 11901}}},
        {"base64 lf 76", true, 76, "\n", 9002, {{20, 0}, {300, 768 - 1}, {300, 2304 - 150}, {300, 8702}}},
        {"base64 crlf 17 (quartets across lines)", true, 17, "\r\n", 10000,
         {{33, 765}, {200, 3000}, {200, 6143}, {64, 9936}}},
        {"base64 one line", true, 1 << 30, "", 7000, {{48, 700}, {48, 6952}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string content = randomBytes(c.size, 7);
        std::vector<Owned> owned;
        unsigned seed = 100;
        for (const Placement &p : c.placements) {
            // Seeds advance by two for each placement, so within a case no placeholder shares its
            // seed with another one or with a replacement.
            Owned o{randomBytes(p.length, seed), randomBytes(p.length, seed + 1)};
            seed += 2;
            content.replace(p.offset, p.length, o.placeholder);
            owned.push_back(o);
        }
        const std::string expectedContent = oneShot(content, owned);
        const std::string head = c.base64 ? "Content-Transfer-Encoding: base64\r\n\r\n" : "\x30\x80";
        // The explicit length keeps the two zero bytes; a plain literal would become an empty
        // string.
        const std::string tail = c.base64 ? "\r\n--end--\r\n" : std::string("\0\0", 2);
        const std::string body = c.base64 ? armour(content, c.lineLength, c.eol) : content;
        const std::string expectedBody = c.base64 ? armour(expectedContent, c.lineLength, c.eol) : expectedContent;
        // Guards against a case in which nothing had to change and the comparison below would pass
        // without a replacement.
        ASSERT_NE(body, expectedBody);

        MemFile out;
        const std::string whole = head + body + tail;
        ASSERT_EQ(out.Write(static_cast<std::int32_t>(whole.size()), whole.data()), 0);
        std::vector<PlaceholderReplacement> entries = entriesOf(owned);
        EXPECT_TRUE(replacePlaceholdersInOutput(&out, entries, static_cast<std::int32_t>(head.size()),
                                                static_cast<std::int32_t>(head.size() + body.size()), c.base64));
        // The flags are checked one by one because the single result does not tell which entry was
        // left.
        for (const PlaceholderReplacement &e : entries) EXPECT_TRUE(e.done);
        EXPECT_EQ(-1, differenceOf(out, head + expectedBody + tail));
    }
}

// The device's entries: an initialisation vector and two encrypted keys whose
// placeholders share their zero head, in DER and in CRLF Base64.
TEST(ReplacePlaceholders, DeviceKeyPlaceholders) {
    for (const bool base64 : {false, true}) {
        SCOPED_TRACE(base64 ? "base64" : "der");
        const std::vector<Owned> owned = {{randomBytes(16, 1), randomBytes(16, 2)},
                                          {keyPlaceholder(1, 256), randomBytes(256, 3)},
                                          {keyPlaceholder(2, 256), randomBytes(256, 4)}};
        // The 900 zeros before the first key and the 215 + 11 zeros between its number and the
        // second key extend the placeholders' own zero head. A search therefore meets many partial
        // matches and has to settle on the one whose 20 zeros end at the marker: here offsets 956
        // and 1223.
        std::string content = std::string(40, '\0') + owned[0].placeholder + std::string(900, '\0') +
                              owned[1].placeholder + std::string(11, '\0') + owned[2].placeholder +
                              randomBytes(3000, 5);
        const std::string expected = oneShot(content, owned);
        const std::string body = base64 ? armour(content, 64, "\r\n") : content;
        MemFile out;
        ASSERT_EQ(out.Write(static_cast<std::int32_t>(body.size()), body.data()), 0);
        std::vector<PlaceholderReplacement> entries = entriesOf(owned);
        EXPECT_TRUE(replacePlaceholdersInOutput(&out, entries, 0, static_cast<std::int32_t>(body.size()), base64));
        EXPECT_EQ(-1, differenceOf(out, base64 ? armour(expected, 64, "\r\n") : expected));
    }
}

struct Outcome {
    bool result;
    std::vector<bool> done;
};

// The entries live just for this call, so their `done` flags are copied out afterwards. A braced
// list given as `owned` lasts until the call returns, which is long enough for the pointers.
Outcome run(MemFile &out, const std::vector<Owned> &owned, std::int32_t start, std::int32_t end, bool base64) {
    std::vector<PlaceholderReplacement> entries = entriesOf(owned);
    Outcome o{replacePlaceholdersInOutput(&out, entries, start, end, base64), {}};
    for (const PlaceholderReplacement &e : entries) o.done.push_back(e.done);
    return o;
}

// The caller owns the returned file; the tests put it into a unique_ptr at once.
MemFile *fileWith(const std::string &bytes) {
    auto *f = new MemFile;
    f->Write(static_cast<std::int32_t>(bytes.size()), bytes.data());
    return f;
}

TEST(ReplacePlaceholders, SamePlaceholderTakesConsecutiveOccurrences) {
    const std::string p = randomBytes(40, 11);
    // Equal placeholders are told apart by their order in the list: the first entry gets the
    // occurrence at 100, the second the one at 5000. The third finds none, which makes the whole
    // result false without undoing the other two.
    const std::vector<Owned> owned = {{p, std::string(40, 'A')}, {p, std::string(40, 'B')}, {p, std::string(40, 'C')}};
    // One occurrence in the first window, one far behind it; none for the third entry.
    std::string content = randomBytes(6000, 12);
    content.replace(100, 40, p);
    content.replace(5000, 40, p);
    std::string expected = content;
    expected.replace(100, 40, std::string(40, 'A'));
    expected.replace(5000, 40, std::string(40, 'B'));
    for (const bool base64 : {false, true}) {
        SCOPED_TRACE(base64 ? "base64" : "der");
        std::unique_ptr<MemFile> out(fileWith(base64 ? armour(content, 64, "\r\n") : content));
        const Outcome o = run(*out, owned, 0, out->GetSize(), base64);
        EXPECT_FALSE(o.result);
        EXPECT_EQ(o.done, (std::vector<bool>{true, true, false}));
        EXPECT_EQ(-1, differenceOf(*out, base64 ? armour(expected, 64, "\r\n") : expected));
    }
}

TEST(ReplacePlaceholders, EntriesNotFoundOrOutsideTheRange) {
    const std::string found = randomBytes(32, 21);
    const std::string missing = randomBytes(32, 22);
    const std::string outside = randomBytes(32, 23);
    const std::vector<Owned> owned = {{found, randomBytes(32, 24)}, {missing, randomBytes(32, 25)},
                                      {outside, randomBytes(32, 26)}};
    // `outside` stands before and after the range only.
    const std::string head = outside + "xyz";
    std::string body = randomBytes(4000, 27);
    body.replace(3500, 32, found);
    const std::string tail = outside;
    std::unique_ptr<MemFile> out(fileWith(head + body + tail));
    const Outcome o = run(*out, owned, static_cast<std::int32_t>(head.size()),
                          static_cast<std::int32_t>(head.size() + body.size()), false);
    EXPECT_FALSE(o.result);
    EXPECT_EQ(o.done, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(-1, differenceOf(*out, head + oneShot(body, {owned[0]}) + tail));
}

// A range past the end of the file is cut there; nothing is added to the file.
TEST(ReplacePlaceholders, RangePastTheEndOfTheFile) {
    for (const bool base64 : {false, true}) {
        SCOPED_TRACE(base64 ? "base64" : "der");
        const Owned o{randomBytes(64, 31), randomBytes(64, 32)};
        std::string content = randomBytes(3000, 33);
        // The placeholder takes the last 64 bytes, 2936 to 2999, so it is found just when the cut
        // range still includes the final byte.
        content.replace(3000 - 64, 64, o.placeholder);
        const std::string body = base64 ? armour(content, 76, "\r\n") : content;
        std::unique_ptr<MemFile> out(fileWith(body));
        const Outcome r = run(*out, {o}, 0, static_cast<std::int32_t>(body.size()) + 10000, base64);
        EXPECT_TRUE(r.result);
        const std::string expected = oneShot(content, {o});
        EXPECT_EQ(-1, differenceOf(*out, base64 ? armour(expected, 76, "\r\n") : expected));
        // A range wholly behind the end finds nothing.
        const Owned again{o.replacement, o.placeholder};
        EXPECT_FALSE(run(*out, {again}, static_cast<std::int32_t>(body.size()) + 10,
                         static_cast<std::int32_t>(body.size()) + 5000, base64)
                         .result);
        EXPECT_EQ(out->GetSize(), static_cast<std::int32_t>(body.size()));
    }
}

TEST(ReplacePlaceholders, UndecodableArmourFails) {
    const Owned o{randomBytes(24, 41), randomBytes(24, 42)};
    std::string content = randomBytes(600, 43);
    content.replace(10, 24, o.placeholder);
    // A character outside the alphabet, and a text cut inside a quartet.
    for (const std::string &body : {armour(content, 64, "\r\n").insert(90, "*"), armour(content, 64, "").substr(0, 799)}) {
        std::unique_ptr<MemFile> out(fileWith(body));
        EXPECT_FALSE(run(*out, {o}, 0, static_cast<std::int32_t>(body.size()), true).result);
        EXPECT_EQ(-1, differenceOf(*out, body));
    }
}

TEST(ReplacePlaceholders, EmptyListsAndNullOutput) {
    MemFile out;
    out.Write(4, "abcd");
    // With nothing to replace, everything counts as replaced and the result is true; an entry with
    // an empty placeholder, by contrast, can never be done and makes it false.
    EXPECT_TRUE(run(out, {}, 0, 4, false).result);
    EXPECT_TRUE(run(out, {}, 0, 4, true).result);
    const Outcome empty = run(out, {{"", ""}, {"", ""}}, 0, 4, false);
    EXPECT_FALSE(empty.result);
    EXPECT_EQ(empty.done, (std::vector<bool>{false, false}));
    // An empty entry beside a found one stays undone.
    const Outcome mixed = run(out, {{"bc", "XY"}, {"", ""}}, 0, 4, false);
    EXPECT_FALSE(mixed.result);
    EXPECT_EQ(mixed.done, (std::vector<bool>{true, false}));
    EXPECT_EQ(-1, differenceOf(out, "aXYd"));
    // A negative start is no range.
    EXPECT_FALSE(run(out, {{"XY", "bc"}}, -1, 4, false).result);
    EXPECT_EQ(-1, differenceOf(out, "aXYd"));

    std::vector<PlaceholderReplacement> entries;
    try {
        // The null check throws even with an empty list, so it comes before the shortcut for
        // nothing to do. FAIL is reached only if no exception left the call.
        replacePlaceholdersInOutput(nullptr, entries, 0, 0, false);
        FAIL() << "no assertion";
    } catch (const VididException &e) {
        EXPECT_NE(std::string(e.what()).find("out != NULL failed in src/api/smimectx"), std::string::npos) << e.what();
    }
}

}  // namespace
