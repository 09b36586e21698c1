/*
 * Checks a tree of captioned rows by building it through the add methods and comparing what comes
 * back. Formatting tests read the text of the row that an add call returns, while structure tests
 * compare a DumpProperties text of a whole tree, so order, depth and summaries are checked
 * together. Copy, move and removal tests start from the tree that Fill builds and reach its rows
 * by index. A row's index shifts when an earlier sibling leaves, so the order of steps inside a
 * test matters.
 */
#include "src/TokenDesk/objectproperties.h"

#include "libasn/asnbitst.h"
#include "libasn/asnint.h"
#include "libasn/asnocstr.h"
#include "libasn/asnseql.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

CString T(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Turns a missing row into a visible text, so a refused add fails as a mismatch instead of
// dereferencing null.
std::string Value(const ObjectProperties *row)
{
    return row != nullptr ? row->GetValue().toStdString() : "<no row>";
}

// Mode 0 switches from decimal to hex at 16777215: 16777214 stays decimal, the next number becomes
// 0x00ffffff. Mode 1 keeps decimal up to 4294967295. The other modes tried, 2 and -1, give eight
// hex digits even for 5 or 7.
struct NumberCase {
    std::uint32_t number;
    int mode;
    const char *expected;
};

TEST(ObjectProperties, NumberRows)
{
    const NumberCase cases[] = {
        {16777214, 0, "16777214"},   {16777215, 0, "0x00ffffff"}, {5, 2, "0x00000005"},
        {0, 0, "0"},                 {0xFFFFFFFF, 1, "4294967295"}, {0xFFFFFFFF, 0, "0xffffffff"},
        {16777215, 1, "16777215"},   {7, -1, "0x00000007"},
    };
    ObjectProperties root;
    for (const NumberCase &c : cases)
        EXPECT_EQ(Value(root.AddNumberRow(T("n"), c.number, c.mode)), c.expected)
            << c.number << " mode " << c.mode;
}

// Bytes are big-endian and leading zeros don't count. 00 80 00 00 01 leaves four bytes and is
// shown as a number, while five significant bytes become a hex dump, even in mode 1.
struct IntegerCase {
    std::vector<std::uint8_t> bytes;
    int mode;
    const char *expected;
};

TEST(ObjectProperties, IntegerBytesRows)
{
    // The boundary of mode 0 differs from AddNumberRow: FF FF FF is expected as decimal 16777215
    // here, but the same number gives 0x00ffffff there. Merging the two paths would break one of
    // the tables.
    const IntegerCase cases[] = {
        {{0x00, 0x00, 0x01, 0x00, 0x01}, 0, "65537"},
        {{0x00, 0x80, 0x00, 0x00, 0x01}, 0, "0x80000001"},
        {{0x00, 0x80, 0x00, 0x00, 0x01}, 1, "2147483649"},
        {{0x01, 0x02, 0x03, 0x04, 0x05}, 0, "01 02 03 04 05"},
        {{0x00, 0x01, 0x02, 0x03, 0x04, 0x05}, 1, "01 02 03 04 05"},
        {{0x00}, 0, "0"},
        {{0x00, 0x00}, 2, "0x00000000"},
        {{0xFF, 0xFF, 0xFF}, 0, "16777215"},
        {{0x12, 0x34}, 7, "0x00001234"},
        {{}, 0, "<pusty ciąg>"},
    };
    ObjectProperties root;
    for (const IntegerCase &c : cases)
        EXPECT_EQ(Value(root.AddIntegerBytesRow(T("i"), c.bytes.data(), c.bytes.size(), c.mode)), c.expected);
    // A null pointer counts as empty data even with a length of 4, so the length alone must not
    // lead to a read.
    EXPECT_EQ(Value(root.AddIntegerBytesRow(T("i"), nullptr, 4, 0)), "<pusty ciąg>");
}

TEST(ObjectProperties, AddChildTexts)
{
    ObjectProperties root;
    // A null caption is refused: no row is added and the caller gets nullptr, so results of add
    // calls can be null.
    EXPECT_EQ(root.AddChild(CString()), nullptr);
    EXPECT_EQ(root.GetChildCount(), 0);

    ObjectProperties *plain = root.AddChild(T("Etykieta"));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetParent(), &root);
    // A row added without a value holds an empty text, not a null one.
    EXPECT_FALSE(plain->GetValue().isNull());
    EXPECT_FALSE(plain->HasSummary());

    ObjectProperties *group = root.AddChild(T("Klucz"), T("RSA 2048"), T("RSA"));
    ASSERT_NE(group, nullptr);
    group->AddChild(T("Moduł"), T("00 11"));
    // Collapsed: the summary; expanded: the value.
    EXPECT_EQ(group->GetShownValue(false), T("RSA"));
    EXPECT_EQ(group->GetShownValue(true), T("RSA 2048"));
    EXPECT_TRUE(group->StartsCollapsed());

    // An empty summary never shows.
    ObjectProperties *empty = root.AddChild(T("a"), T("value"), EmptyCString());
    // HasSummary tells that a summary was set, even an empty one; showing it and starting
    // collapsed need more than that.
    EXPECT_TRUE(empty->HasSummary());
    EXPECT_EQ(empty->GetShownValue(false), T("value"));
    EXPECT_FALSE(empty->StartsCollapsed());

    // A row without children shows its summary.
    ObjectProperties *leaf = root.AddChild(T("b"), T("long"), T("short"));
    EXPECT_EQ(leaf->GetShownValue(true), T("short"));

    // SetValue drops the summary. SetExpandedValue then moves the current value into the summary
    // and stores its argument as the value, so "other" becomes the summary of "expanded".
    leaf->SetValue(T("other"));
    EXPECT_FALSE(leaf->HasSummary());
    EXPECT_TRUE(leaf->GetSummary().isEmpty());
    leaf->SetExpandedValue(T("expanded"));
    EXPECT_EQ(leaf->GetSummary(), T("other"));
    EXPECT_EQ(leaf->GetValue(), T("expanded"));
    EXPECT_TRUE(leaf->HasSummary());
}

TEST(ObjectProperties, SetChildValue)
{
    ObjectProperties root;
    ObjectProperties *first = root.AddChild(T("x"), T("1"));
    ObjectProperties *second = root.AddChild(T("x"), T("2"));
    root.AddChild(T("X"), T("3"));

    // No match and a null caption both return 0 and add no row, as the dump below confirms.
    // Captions differing in case stay distinct.
    EXPECT_EQ(root.SetChildValue(T("y"), T("9")), 0);
    EXPECT_EQ(root.SetChildValue(CString(), T("9")), 0);
    EXPECT_EQ(DumpProperties(root), "\n  x = 1\n  x = 2\n  X = 3\n");

    // Just the first of two rows with the same caption changes, hence the result 1 and the
    // untouched second row.
    EXPECT_EQ(root.SetChildValue(T("x"), T("new"), T("sum")), 1);
    EXPECT_EQ(first->GetValue(), T("new"));
    EXPECT_EQ(first->GetSummary(), T("sum"));
    EXPECT_EQ(second->GetValue(), T("2"));
    // Left-out arguments reset the row: its value becomes empty and the earlier summary goes away.
    EXPECT_EQ(root.SetChildValue(T("x")), 1);
    EXPECT_EQ(first->GetValue(), EmptyCString());
    EXPECT_FALSE(first->HasSummary());
}

// root
//   a = 1
//     a1 = 11 [s]
//       a11 = 111
//   b = 2
void Fill(ObjectProperties &root)
{
    // The caption heads the dump; a root without one gives a dump that starts with a line break.
    // Child lines read "caption = value [summary]", indented two blanks per level.
    root.SetCaption(T("root"));
    ObjectProperties *a = root.AddChild(T("a"), T("1"));
    // AddChild returns the new row, so the chained call hangs a11 below a1, not beside it.
    a->AddChild(T("a1"), T("11"), T("s"))->AddChild(T("a11"), T("111"));
    root.AddChild(T("b"), T("2"));
}

TEST(ObjectProperties, AddCopyIsDeep)
{
    ObjectProperties source;
    Fill(source);
    ObjectProperties target;
    ObjectProperties *copy = target.AddCopy(source);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetParent(), &target);
    EXPECT_EQ(DumpProperties(target), "\n  root = \n    a = 1\n      a1 = 11 [s]\n        a11 = 111\n    b = 2\n");
    // Parents are set at every depth and the copy stands apart.
    EXPECT_EQ(copy->GetChild(0)->GetChild(0)->GetParent(), copy->GetChild(0));
    // Emptying the source before reading the copy shows that the deepest row doesn't depend on it.
    source.Clear();
    EXPECT_EQ(copy->GetChild(0)->GetChild(0)->GetChild(0)->GetValue(), T("111"));
}

TEST(ObjectProperties, CopyIntoOwnSubtreeEnds)
{
    ObjectProperties root;
    Fill(root);
    ObjectProperties *deep = root.GetChild(0)->GetChild(0)->GetChild(0);
    // The destination lies inside the tree being copied. The copy must hold the tree as it was
    // before the call, otherwise copying would keep meeting its own output.
    ASSERT_NE(deep->AddCopy(root), nullptr);
    EXPECT_EQ(DumpProperties(*deep->GetChild(0)), "root\n  a = 1\n    a1 = 11 [s]\n      a11 = 111\n  b = 2\n");

    ObjectProperties other;
    Fill(other);
    // The destination itself is not copied, a row below it is.
    ObjectProperties *a = other.GetChild(0);
    other.CopyChildrenTo(a, false);
    EXPECT_EQ(DumpProperties(*a), "a\n  a1 = 11 [s]\n    a11 = 111\n  b = 2\n");
    ObjectProperties *a11 = a->GetChild(0)->GetChild(0);
    // By now a holds a1 and the copied b, so the copy of a below a11 carries both, followed by a
    // copy of the root's own b. The copied a11 has no children, because it is taken as it was
    // before the call.
    other.CopyChildrenTo(a11, false);
    EXPECT_EQ(DumpProperties(*a11), "a11\n  a = 1\n    a1 = 11 [s]\n      a11 = 111\n    b = 2\n  b = 2\n");
}

TEST(ObjectProperties, RemoveAndClear)
{
    ObjectProperties root;
    Fill(root);
    ObjectProperties stranger;
    EXPECT_EQ(root.RemoveChild(&stranger), 0);
    EXPECT_EQ(root.RemoveChild(nullptr), 0);
    EXPECT_EQ(root.RemoveChild(root.GetChild(0)), 1);
    EXPECT_EQ(DumpProperties(root), "root\n  b = 2\n");

    // With a removed, b has moved from index 1 to 0.
    ObjectProperties *b = root.GetChild(0);
    b->AddChild(T("c"));
    b->SetSummary(T("s"));
    // Clear empties the row itself, caption and summary included, but leaves it attached to its
    // parent.
    b->Clear();
    EXPECT_EQ(b->GetParent(), &root);
    EXPECT_EQ(b->GetChildCount(), 0);
    EXPECT_TRUE(b->GetCaption().isEmpty());
    EXPECT_FALSE(b->HasSummary());
}

TEST(ObjectProperties, MoveTo)
{
    ObjectProperties root;
    Fill(root);
    ObjectProperties *a = root.GetChild(0);
    ObjectProperties *a1 = a->GetChild(0);
    ObjectProperties *b = root.GetChild(1);

    EXPECT_EQ(root.MoveTo(b), 0);     // a root has no list to leave
    EXPECT_EQ(a->MoveTo(nullptr), 0);
    EXPECT_EQ(a->MoveTo(a), 0);
    EXPECT_EQ(a->MoveTo(a1), 0);      // into its own subtree: refused
    EXPECT_EQ(DumpProperties(root), "root\n  a = 1\n    a1 = 11 [s]\n      a11 = 111\n  b = 2\n");

    // The row moves with its subtree and keeps its address, so a1 remains usable afterwards.
    EXPECT_EQ(a1->MoveTo(b), 1);
    EXPECT_EQ(a1->GetParent(), b);
    EXPECT_EQ(DumpProperties(root), "root\n  a = 1\n  b = 2\n    a1 = 11 [s]\n      a11 = 111\n");
    // Moving within the same parent puts the node last.
    EXPECT_EQ(a->MoveTo(&root), 1);
    EXPECT_EQ(DumpProperties(root), "root\n  b = 2\n    a1 = 11 [s]\n      a11 = 111\n  a = 1\n");
}

TEST(ObjectProperties, MoveChildrenTo)
{
    ObjectProperties root;
    Fill(root);
    ObjectProperties target;
    target.AddChild(T("old"));
    // With false the destination keeps its rows and the moved ones follow in their order, which
    // puts a at index 1 after "old".
    root.MoveChildrenTo(&target, false);
    EXPECT_EQ(root.GetChildCount(), 0);
    EXPECT_EQ(DumpProperties(target), "\n  old = \n  a = 1\n    a1 = 11 [s]\n      a11 = 111\n  b = 2\n");
    EXPECT_EQ(target.GetChild(1)->GetParent(), &target);

    // The destination among the children stays; the others go below it.
    ObjectProperties *b = target.GetChild(2);
    target.MoveChildrenTo(b, true);
    EXPECT_EQ(DumpProperties(target), "\n  b = 2\n    old = \n    a = 1\n      a1 = 11 [s]\n        a11 = 111\n");

    // A child above the destination stays too (no cycle).
    ObjectProperties *a11 = b->GetChild(1)->GetChild(0)->GetChild(0);
    // Here b holds old and a, and a11 lies below a. Moving a under a11 would close a loop, so old
    // moves alone.
    b->MoveChildrenTo(a11, false);
    EXPECT_EQ(DumpProperties(*b), "b\n  a = 1\n    a1 = 11 [s]\n      a11 = 111\n        old = \n");

    // A null destination and the row itself must simply be tolerated; root has had no children
    // since the first move.
    root.MoveChildrenTo(nullptr, true);
    root.MoveChildrenTo(&root, true);
}

TEST(ObjectProperties, CopyChildrenToClearsWhenAsked)
{
    ObjectProperties root;
    Fill(root);
    ObjectProperties target;
    target.AddChild(T("old"));
    // With true the destination loses "old" before the copies arrive, while the source keeps both
    // its children.
    root.CopyChildrenTo(&target, true);
    EXPECT_EQ(DumpProperties(target), "\n  a = 1\n    a1 = 11 [s]\n      a11 = 111\n  b = 2\n");
    EXPECT_EQ(root.GetChildCount(), 2);
}

TEST(ObjectProperties, AsnRows)
{
    ObjectProperties root;
    const std::uint8_t bits[] = {0xAB, 0xCD};
    ASNbitstr bitString;
    ASSERT_EQ(bitString.setBits(bits, 2, 0), 1);
    // The text holds the bits alone, without the count of unused bits that leads a DER BIT
    // STRING's content.
    EXPECT_EQ(Value(root.AddBitStringRow(T("bits"), bitString)), "AB CD");
    ASNbitstr emptyBits;
    // An empty bit string still gets a row, with empty text rather than the placeholder used for
    // empty integer bytes.
    EXPECT_EQ(Value(root.AddBitStringRow(T("bits"), emptyBits)), "");

    ASNoctstr octets;
    const std::uint8_t value[] = {0x01, 0x02};
    ASSERT_EQ(octets.setValue(value, 2), 1);
    EXPECT_EQ(Value(root.AddOctetStringRow(T("o"), octets)), "01 02");
    EXPECT_EQ(Value(root.AddDerRow(T("der"), octets)), "04 02 01 02");
    EXPECT_EQ(Value(root.AddContentHexRow(T("content"), octets)), "01 02");

    ASNinteger integer;
    integer.setUint64(65537);
    EXPECT_EQ(Value(root.AddIntegerRow(T("e"), integer)), "65537");

    ASNsequenceList<ASNinteger> sequence;
    sequence.AddNew()->setUint64(1);
    // DER integers are signed, so 0x80 needs a leading zero byte: 02 02 00 80. With the three
    // bytes of 02 01 01 that makes the sequence length 07.
    sequence.AddNew()->setUint64(0x80);
    EXPECT_EQ(Value(root.AddDerRow(T("seq"), sequence)), "30 07 02 01 01 02 02 00 80");
    EXPECT_EQ(Value(root.AddContentHexRow(T("seq"), sequence)), "02 01 01 02 02 00 80");
}

TEST(ObjectProperties, AlgorithmNameRows)
{
    ObjectProperties root;
    EXPECT_EQ(Value(root.AddAlgorithmNameRow(T("alg"), 103)), "sha256WithRsaEncryption");
    EXPECT_EQ(Value(root.AddAlgorithmNameRow(T("alg"), 100)), "RSA-PKCS");
    // An unknown number still yields a row with a fallback text; a null caption yields none, even
    // for a known number.
    EXPECT_EQ(Value(root.AddAlgorithmNameRow(T("alg"), 0)), "<nieznany algorytm>");
    EXPECT_EQ(Value(root.AddAlgorithmNameRow(T("alg"), 110)), "<nieznany algorytm>");
    EXPECT_EQ(root.AddAlgorithmNameRow(CString(), 103), nullptr);
}

}  // namespace
