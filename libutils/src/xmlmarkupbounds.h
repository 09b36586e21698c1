#pragma once

// A watch over raw XML text, fed in pieces before the parser sees them, that
// refuses markup whose building costs more than its size: libxml2 appends
// each attribute and namespace declaration of an element by walking the
// ones before it, so that one start tag of many of them takes minutes.

#include <cstddef>
#include <cstdint>
#include <string_view>

class XmlMarkupBounds {
public:
    // Attributes and namespace declarations of one start tag, and '='
    // characters of the document type declaration (whose entities may
    // carry such tags); far above what real documents hold.
    static constexpr int kMaxAttributesPerElement = 1000;

    // Scans the next piece of the text; false once a bound is passed (and
    // for every piece after that).
    bool feed(std::string_view text);
    bool passed() const { return passed_; }

private:
    enum class State : std::uint8_t {
        Text,
        Open,       // after '<'
        Bang,       // after "<!": comment, CDATA section or declaration
        Comment,    // until "-->"
        CData,      // until "]]>"
        Pi,         // until "?>"
        EndTag,     // until '>'
        StartTag,   // until '>' outside quotes
        Decl,       // a declaration, the document type with its internal subset
        SubsetOpen  // after '<' inside the internal subset
    };

    // The one character that can change the state from here, or 0 when
    // several can.
    char skipStop() const;
    void step(char c);
    void dispatch(char c, char last, char beforeLast);
    void count();

    State state_ = State::Text;
    State resume_ = State::Text;  // where a comment or processing instruction returns
    char quote_ = 0;
    char last_ = 0;
    char beforeLast_ = 0;
    int bangMatched_ = 0;
    int subsetDepth_ = 0;
    int equals_ = 0;
    bool inSubset_ = false;
    bool passed_ = false;
};
