/*
 * Exercises the list classes for strings, name and value pairs and 32-bit numbers. Positions drive
 * the walks: GetNext returns the element at a position and moves on, and a null position ends the
 * loop. The parser tests check both the pairs stored and the count of octets consumed, which tells
 * a caller where the rest of the data begins.
 */
#include "libutils/src/tlists.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Flattens a list for comparison in order. Null names and values become "(null)", since a
// std::string cannot be built from a null pointer.
Pairs pairsOf(const NameAndValueList &list) {
    Pairs out;
    for (ListPosition pos = list.GetHeadPosition(); pos;) {
        const NameAndValue *p = list.GetNext(pos);
        out.emplace_back(p->name ? p->name : "(null)", p->value ? p->value : "(null)");
    }
    return out;
}

TEST(TextStringList, AddCopiesAndAddEmptyZeroes) {
    TextStringList list;
    const char source[] = "abcdef";
    EXPECT_STREQ(list.Add(source, 3), "abc");
    char *all = list.Add(source);
    EXPECT_STREQ(all, "abcdef");
    EXPECT_NE(all, source);
    char *empty = list.AddEmpty(4);
    // Five octets are compared for a length of four: the terminator is zeroed too, so filling the
    // four characters below leaves a valid string.
    EXPECT_EQ(std::memcmp(empty, "\0\0\0\0", 5), 0);
    std::memcpy(empty, "wxyz", 4);
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_STREQ(list.GetTail(), "wxyz");
    list.DeleteTail();
    EXPECT_EQ(list.GetCount(), 2);
    try {
        list.Add(nullptr);
        ADD_FAILURE();
    } catch (const VididException &e) {
        // rfind from position 0 is a prefix test; what follows the prefix in the message is left
        // open.
        EXPECT_EQ(std::string(e.what()).rfind("Assertion text != NULL failed in ", 0), 0u);
    }
}

TEST(NameAndValueList, LookupsHonourCase) {
    NameAndValueList list;
    list.add("Content-Type", "text/plain");
    list.add("X", "1");
    list.add("x", "2");
    // The flag true means case is ignored. Then the first match in list order wins, so "x" finds
    // "X" with value "1"; an exact lookup passes over it to "2".
    EXPECT_STREQ(list.getValue("content-type", true), "text/plain");
    EXPECT_EQ(list.getValue("content-type", false), nullptr);
    EXPECT_STREQ(list.getValue("x", false), "2");
    EXPECT_STREQ(list.getValue("x", true), "1");

    // A match is replaced in place and takes the new spelling of the name; a name not found is
    // appended at the tail.
    list.setValue("CONTENT-TYPE", "application/json", true);
    EXPECT_EQ(pairsOf(list), (Pairs{{"CONTENT-TYPE", "application/json"}, {"X", "1"}, {"x", "2"}}));
    list.setValue("New", "v");
    EXPECT_STREQ(list.getValue("New"), "v");

    // Without the flag, case counts: "X" goes and "x" stays.
    EXPECT_TRUE(list.remove("X"));
    EXPECT_FALSE(list.remove("missing"));
    EXPECT_EQ(pairsOf(list), (Pairs{{"CONTENT-TYPE", "application/json"}, {"x", "2"}, {"New", "v"}}));

    NameAndValue *pair = list.find("New");
    pair->setValue(nullptr);
    EXPECT_EQ(pair->value, nullptr);
    pair->clear();
    EXPECT_EQ(pair->name, nullptr);
}

struct ParseCase {
    const char *label;
    std::string data;
    bool allowFolding;
    Pairs pairs;
    int consumed;
};

TEST(NameAndValueList, ParseHeaderBlocks) {
    // The count covers accepted lines with their line breaks, but not the line that ends the
    // block. In the first case 6 octets for A and 10 for B make 16; the empty line and the body
    // are left over.
    const ParseCase cases[] = {
        {"quoted value, body after empty line", "A: 1\r\nB: \"x y\"\r\n\r\nbody", true, {{"A", "1"}, {"B", "x y"}}, 16},
        {"folded line", "Subject: a\r\n  b\r\n\r\n", true, {{"Subject", "a b"}}, 17},
        {"no folding: line without separator ends", "Subject: a\r\n  b\r\n\r\n", false, {{"Subject", "a"}}, 12},
        {"single line without separator", "x\r\n", true, {}, 0},
        {"empty name ends the block", "A: 1\n: v\n", true, {{"A", "1"}}, 5},
        {"backslash continues", "K: one\\\ntwo\nL: 3", true, {{"K", "one two"}, {"L", "3"}}, 16},
        {"no folding: continuation needs the separator too", "K: a\\\nb\n", false, {{"K", "a"}}, 6},
        {"tab folding joins with one space", "K: a \t\n\t\tb\n", true, {{"K", "a b"}}, 11},
        {"empty value and lone quote kept", "E:\nQ: \"\n", true, {{"E", ""}, {"Q", "\""}}, 8},
        {"last line without line break", "A:1\nB:2", true, {{"A", "1"}, {"B", "2"}}, 7},
        {"other separator", "a=b\nc: d\n", true, {{"a", "b"}}, 4},
    };
    for (const ParseCase &c : cases) {
        SCOPED_TRACE(c.label);
        NameAndValueList list;
        // The separator is chosen by the label, so a renamed label would silently make its case
        // parse with ':'.
        const char sep = std::string(c.label) == "other separator" ? '=' : ':';
        EXPECT_EQ(list.parse(c.data.data(), static_cast<std::int32_t>(c.data.size()), sep, c.allowFolding), c.consumed);
        EXPECT_EQ(pairsOf(list), c.pairs);
    }
}

TEST(NameAndValueList, ParseStopsAtGivenLengthAndReadsZeroTerminated) {
    NameAndValueList list;
    const char *text = "A: 1\nB: 2\n";
    // Five octets end just after the first line break, so B is never seen; length -1 reads up to
    // the terminator, all 10.
    EXPECT_EQ(list.parse(text, 5, ':', true), 5);
    EXPECT_EQ(pairsOf(list), (Pairs{{"A", "1"}}));
    NameAndValueList whole;
    EXPECT_EQ(whole.parse(text, -1, ':', true), 10);
    EXPECT_EQ(whole.GetCount(), 2);
}

TEST(IntegerNumberList, KeepsFullWidthNumbersInOrder) {
    IntegerNumberList list;
    const std::vector<std::uint32_t> numbers{7, 0, 0xFFFFFFFFu, 0x80000000u, 7};
    for (std::uint32_t n : numbers) list.AddTail(n);
    std::vector<std::uint32_t> seen;
    // The loop tests the position and not the number, so the stored 0 does not end it.
    for (ListPosition pos = list.GetHeadPosition(); pos;) seen.push_back(list.GetNext(pos));
    EXPECT_EQ(seen, numbers);

    // 0 is a value like any other; Find continues after a position.
    EXPECT_EQ(list.Find(0), list.FindIndex(1));
    // A search from a position starts after it: from the 7 at index 0 the next hit is index 4.
    ListPosition first = list.Find(7);
    EXPECT_EQ(list.Find(7, first), list.FindIndex(4));
    EXPECT_EQ(list.Find(5), nullptr);

    EXPECT_EQ(list.RemoveHead(), 7u);
    EXPECT_EQ(list.RemoveAt(list.Find(0x80000000u)), 0x80000000u);
    EXPECT_EQ(list.GetHead(), 0u);
    EXPECT_EQ(list.GetTail(), 7u);
    EXPECT_EQ(list.GetCount(), 3);
}

}  // namespace
