/*
 * Follows raw XML text with a small state machine and reports when a start tag or a document type
 * declaration holds too many '=' characters. Feed jumps over stretches that cannot change the
 * state and gives the other characters to step, which records the last two characters and calls
 * dispatch for the transition. All state lives in the object, so markup may be cut anywhere
 * between two pieces, provided that they are fed in order. Once the bound is passed, the object
 * stays in that condition.
 */
#include "libutils/src/xmlmarkupbounds.h"

#include <cstring>

namespace {

constexpr std::string_view kCommentOpen = "--";
constexpr std::string_view kCDataOpen = "[CDATA[";

bool isQuote(char c) { return c == '"' || c == '\''; }

}  // namespace

bool XmlMarkupBounds::feed(std::string_view text) {
    const char *at = text.data();
    const char *const end = at + text.size();
    while (at < end) {
        if (passed_) return false;
        if (const char stop = skipStop()) {
            // The characters before the next `stop` leave the state as it is.
            const void *found = std::memchr(at, stop, static_cast<std::size_t>(end - at));
            const char *until = found ? static_cast<const char *>(found) : end;
            // When the stop character is the current one, there is nothing to skip and it goes to
            // step below.
            if (until != at) {
                // The skipped run must still update the last two characters, because "-->", "]]>"
                // and "?>" are recognised by looking back from '>'. After a run of one character
                // the former last one moves back a place.
                beforeLast_ = until - at >= 2 ? until[-2] : last_;
                last_ = until[-1];
                at = until;
                continue;
            }
        }
        step(*at++);
    }
    return !passed_;
}

char XmlMarkupBounds::skipStop() const {
    switch (state_) {
    case State::Text: return '<';
    case State::Comment:
    case State::CData:
    case State::Pi:
    case State::EndTag: return '>';
    // Inside quotes the closing quote is the one character of interest; outside them quote_ is 0,
    // so the tag is read character by character.
    case State::StartTag: return quote_;
    default: return 0;
    }
}

void XmlMarkupBounds::count() {
    // Exactly kMaxAttributesPerElement signs are accepted; the 1001st passes the bound.
    if (++equals_ > kMaxAttributesPerElement) passed_ = true;
}

void XmlMarkupBounds::step(char c) {
    // Dispatch needs the two characters before c, so they are read before the shift.
    const char beforeLast = beforeLast_;
    const char last = last_;
    beforeLast_ = last_;
    last_ = c;
    dispatch(c, last, beforeLast);
}

void XmlMarkupBounds::dispatch(char c, char last, char beforeLast) {
    switch (state_) {
    case State::Text:
        if (c == '<') state_ = State::Open;
        return;
    case State::Open:
        if (c == '!') {
            state_ = State::Bang;
            bangMatched_ = 0;
        } else if (c == '?') {
            state_ = State::Pi;
            resume_ = State::Text;
            // Forgets the opening '?', so that "<?>" is not taken for a complete processing
            // instruction.
            last_ = 0;
        } else if (c == '/') {
            state_ = State::EndTag;
        } else {
            state_ = c == '>' ? State::Text : State::StartTag;
            quote_ = 0;
            equals_ = 0;
        }
        return;
    case State::Bang: {
        // bangMatched_ is the number of characters after "<!" examined so far, and so the index at
        // which c is compared with both openings. It is a member because an opening may be split
        // between pieces.
        const auto at = static_cast<std::size_t>(bangMatched_);
        const bool comment = at < kCommentOpen.size() && kCommentOpen[at] == c;
        const bool cdata = !inSubset_ && at < kCDataOpen.size() && kCDataOpen[at] == c;
        ++bangMatched_;
        if (comment && at + 1 == kCommentOpen.size()) {
            state_ = State::Comment;
            resume_ = inSubset_ ? State::Decl : State::Text;
            // Keeps the dashes of "<!--" from counting towards the end, so "<!-->" leaves the
            // comment open.
            last_ = 0;
        } else if (cdata && at + 1 == kCDataOpen.size()) {
            state_ = State::CData;
            last_ = 0;
        } else if (!comment && !cdata) {
            // A declaration; inside the internal subset it is scanned as
            // part of the document type.
            state_ = State::Decl;
            // Within the internal subset the counters go on, so the bound covers the document type
            // declaration as a whole and not each inner declaration.
            if (!inSubset_) {
                quote_ = 0;
                subsetDepth_ = 0;
                equals_ = 0;
            }
            // The character that ruled out the other openings already belongs to the declaration
            // and may be a quote or '>'. Calling dispatch instead of step avoids recording it
            // twice.
            dispatch(c, last, beforeLast);
        }
        return;
    }
    case State::Comment:
        if (c == '>' && last == '-' && beforeLast == '-') state_ = resume_;
        return;
    case State::CData:
        if (c == '>' && last == ']' && beforeLast == ']') state_ = State::Text;
        return;
    case State::Pi:
        if (c == '>' && last == '?') state_ = resume_;
        return;
    case State::EndTag:
        if (c == '>') state_ = State::Text;
        return;
    case State::StartTag:
        if (quote_) {
            if (c == quote_) quote_ = 0;
        } else if (isQuote(c)) {
            quote_ = c;
        } else if (c == '=') {
            // Signs inside quoted values are not counted: a="x=y" adds one.
            count();
        } else if (c == '>') {
            state_ = State::Text;
        }
        return;
    case State::Decl:
        // Counted before the quote test, unlike in a start tag, because entity values are quoted
        // and may contain whole tags with attributes.
        if (c == '=') count();
        if (quote_) {
            if (c == quote_) quote_ = 0;
        } else if (isQuote(c)) {
            quote_ = c;
        } else if (c == '[') {
            ++subsetDepth_;
        } else if (c == ']') {
            if (subsetDepth_ > 0) --subsetDepth_;
        } else if (c == '<' && subsetDepth_ > 0) {
            // Quotes were handled above, so a '<' inside an entity value does not get here.
            state_ = State::SubsetOpen;
        } else if (c == '>' && subsetDepth_ == 0) {
            state_ = State::Text;
        }
        // Bang reads this flag to choose where a comment returns to and whether a CDATA section is
        // possible.
        inSubset_ = subsetDepth_ > 0;
        return;
    case State::SubsetOpen:
        // Comments and processing instructions of the internal subset may
        // hold unbalanced quotes.
        if (c == '?') {
            state_ = State::Pi;
            resume_ = State::Decl;
            last_ = 0;
        } else if (c == '!') {
            state_ = State::Bang;
            bangMatched_ = 0;
        } else {
            state_ = State::Decl;
            // An ordinary character after '<' is handed back to the declaration, where a quote or
            // bracket still has its effect.
            dispatch(c, last, beforeLast);
        }
        return;
    }
}
