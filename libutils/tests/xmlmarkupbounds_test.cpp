/*
 * Feeds generated markup to XmlMarkupBounds and checks whether the attribute limit per start tag
 * was exceeded. Each sample is fed whole and in two pieces, as the scanner must carry its state
 * across calls.
 */
#include <gtest/gtest.h>

#include <string>

#include "libutils/src/xmlmarkupbounds.h"

namespace {

constexpr int kMax = XmlMarkupBounds::kMaxAttributesPerElement;

// Each value holds a '=' of its own, so counting every '=' would count double; the number keeps
// names distinct.
std::string attributes(int count, const std::string &name = "a") {
    std::string out;
    for (int i = 0; i < count; ++i) out += " " + name + std::to_string(i) + "=\"v=" + std::to_string(i) + "\"";
    return out;
}

// The verdict of the bounds on `text` fed whole, and fed at every split
// point into two pieces.
bool accepted(const std::string &text) {
    const bool whole = XmlMarkupBounds().feed(text);
    // Texts under 97 octets are cut at every offset. Longer ones use a wider step, for at most 97
    // cuts: 970 octets give step 11 and 89 cuts.
    for (std::size_t cut = 0; cut <= text.size(); cut += 1 + text.size() / 97) {
        XmlMarkupBounds bounds;
        // passed() means the limit was exceeded, hence the negation below; its final state covers
        // both pieces.
        bounds.feed(std::string_view(text).substr(0, cut));
        bounds.feed(std::string_view(text).substr(cut));
        EXPECT_EQ(!bounds.passed(), whole) << "split at " << cut;
    }
    return whole;
}

// Tags inside comments, CDATA and processing instructions do not count, while a tag right after
// one does, so skipping must stop exactly at the end mark. A tag in an entity value counts
// although quoted, as a reference turns it into markup. With an even kMax the two namespace runs
// add up to kMax + 1.
TEST(XmlMarkupBounds, CountsAttributesAndNamespacesOfEachStartTag) {
    const struct {
        const char *name;
        std::string text;
        bool accepted;
    } kRows[] = {
        {"at the bound", "<r" + attributes(kMax) + "/>", true},
        {"one over", "<r" + attributes(kMax + 1) + "/>", false},
        {"namespaces count too", "<r" + attributes(kMax / 2) + attributes(kMax / 2 + 1, "xmlns:p") + ">", false},
        {"bound per element", "<r" + attributes(kMax) + "><c" + attributes(kMax) + "/></r>", true},
        {"'=' and '>' in values", "<r a=\"" + std::string(2 * kMax, '=') + "\" b='>" + std::string(kMax, '=') + "'/>",
         true},
        {"text, end tags and references", "<r>" + std::string(2 * kMax, '=') + "&amp;</r>", true},
        {"comment", "<r><!-- <a" + attributes(kMax + 1) + "> ' --></r>", true},
        {"CDATA", "<r><![CDATA[<a" + attributes(kMax + 1) + "> ]]></r>", true},
        {"processing instruction", "<?pi <a" + attributes(kMax + 1) + "?><r/>", true},
        {"tag after a comment", "<!-- c --><r" + attributes(kMax + 1) + "/>", false},
        {"tag after CDATA", "<r><![CDATA[x]]><c" + attributes(kMax + 1) + "/></r>", false},
        {"document type with a quoted '>' and a commented quote",
         "<!DOCTYPE r [<!ENTITY e \"a>b\"><!-- it's --><?p '?>]><r" + attributes(kMax + 1) + "/>", false},
        {"entity with a costly tag", "<!DOCTYPE r [<!ENTITY e \"<a" + attributes(kMax + 1) + "/>\">]><r>&e;</r>",
         false},
    };
    for (const auto &row : kRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(accepted(row.text), row.accepted);
    }
}

TEST(XmlMarkupBounds, StaysPassed) {
    XmlMarkupBounds bounds;
    EXPECT_FALSE(bounds.feed("<r" + attributes(kMax + 1) + "/>"));
    // This tag alone is within the limit; it is refused because the earlier excess is remembered.
    EXPECT_FALSE(bounds.feed("<r/>"));
    EXPECT_TRUE(bounds.passed());
}

}  // namespace
