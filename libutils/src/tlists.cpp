/*
 * Implements the owning lists of strings and of name/value pairs, whose texts are zero-terminated
 * new[] copies. The lookups of NameAndValueList share one comparison, namesEqual, and its changes
 * go through NameAndValue, which frees the old text when a new one is stored. On top of these,
 * parse turns raw header text into pairs: it cuts lines, joins continuation lines to the value
 * being built and hands finished pairs to add.
 */
#include "libutils/src/tlists.h"

#include <cstring>
#include <memory>
#include <string_view>

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
// Narrower than isSpace: these two characters at the start of a line mark it as folded.
bool isBlank(char c) { return c == ' ' || c == '\t'; }
// Works on ASCII letters alone and does not depend on the locale; bytes from 0x80 up must match
// exactly.
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string_view trimmed(std::string_view s, bool (*strip)(char)) {
    while (!s.empty() && strip(s.front())) s.remove_prefix(1);
    while (!s.empty() && strip(s.back())) s.remove_suffix(1);
    return s;
}

bool namesEqual(const char *a, const char *b, bool ignoreCase) {
    // Null equals nothing but null, so searching for a null name finds a pair whose name was never
    // set.
    if (!a || !b) return a == b;
    if (!ignoreCase) return std::strcmp(a, b) == 0;
    for (; *a && *b; ++a, ++b)
        if (lowerAscii(*a) != lowerAscii(*b)) return false;
    // Equal only if both strings ended together: "Hos" against "Host" stops at the zero and
    // compares it with 't'.
    return *a == *b;
}

// A heap copy of `s` with a terminating zero (new[]), or null for null.
char *copyText(const char *s, std::size_t n) {
    auto *copy = new char[n + 1];
    if (n) std::memcpy(copy, s, n);
    copy[n] = '\0';
    return copy;
}

char *copyText(const char *s) { return s ? copyText(s, std::strlen(s)) : nullptr; }

// The copy is made before the old text is freed, so `text` may point into the field itself, and a
// failed allocation leaves the field unchanged.
void replaceText(char *&field, const char *text) {
    char *copy = copyText(text);
    delete[] field;
    field = copy;
}

// "name<sep>value" split with white space removed at both ends; false when
// the line has no separator or an empty name.
bool splitHeaderLine(std::string_view line, char sep, std::string_view &name, std::string_view &value) {
    // The first separator counts, so "Host: a:80" splits into "Host" and "a:80".
    const std::size_t at = line.find(sep);
    if (at == std::string_view::npos) return false;
    name = trimmed(line.substr(0, at), isSpace);
    value = trimmed(line.substr(at + 1), isSpace);
    return !name.empty();
}

// Removes a final backslash; true when there was one.
bool takeContinuationMark(std::string_view &text) {
    if (text.empty() || text.back() != '\\') return false;
    text.remove_suffix(1);
    return true;
}

}  // namespace

// ---- TextStringList -------------------------------------------------------

char *TextStringList::AddEmpty(std::int32_t n) {
    VIDID_ASSERT(n >= 0);
    // The unique_ptr keeps the buffer until AddTail is done, so an exception there does not leak
    // it; release then leaves ownership to the list. The trailing () fills the buffer with zeros.
    std::unique_ptr<char[]> text(new char[static_cast<std::size_t>(n) + 1]());
    AddTail(text.get());
    return text.release();
}

char *TextStringList::Add(const char *text, std::int32_t len) {
    VIDID_ASSERT(text != NULL);
    // With an explicit length exactly that many bytes are copied, zeros among them included, so
    // `text` must really hold them.
    const std::size_t n = len < 0 ? std::strlen(text) : static_cast<std::size_t>(len);
    std::unique_ptr<char[]> copy(copyText(text, n));
    AddTail(copy.get());
    return copy.release();
}

// ---- NameAndValue ---------------------------------------------------------

NameAndValue::~NameAndValue() { clear(); }

void NameAndValue::set(const char *newName, const char *newValue) {
    setName(newName);
    setValue(newValue);
}

void NameAndValue::setName(const char *newName) { replaceText(name, newName); }

void NameAndValue::setValue(const char *newValue) { replaceText(value, newValue); }

void NameAndValue::clear() {
    delete[] name;
    name = nullptr;
    clearValue();
}

void NameAndValue::clearValue() {
    delete[] value;
    value = nullptr;
}

// ---- NameAndValueList -----------------------------------------------------

NameAndValue *NameAndValueList::find(const char *name, bool ignoreCase) const {
    for (ListPosition pos = GetHeadPosition(); pos;) {
        NameAndValue *pair = GetNext(pos);
        if (namesEqual(pair->name, name, ignoreCase)) return pair;
    }
    return nullptr;
}

NameAndValue *NameAndValueList::add(const char *name, const char *value) {
    NameAndValue *pair = AddNew();
    if (pair) {
        // The pair is already in the list when its texts are copied. If memory runs out it is
        // taken out again, so callers see either a complete pair or null.
        try {
            pair->set(name, value);
        } catch (const std::bad_alloc &) {
            DeleteTail();
            return nullptr;
        }
    }
    return pair;
}

NameAndValue *NameAndValueList::setValue(const char *name, const char *value, bool ignoreCase) {
    NameAndValue *pair = find(name, ignoreCase);
    if (!pair) return add(name, value);
    pair->set(name, value);
    return pair;
}

// Null means either that no pair has the name or that the pair's value is null; use find to tell
// them apart.
const char *NameAndValueList::getValue(const char *name, bool ignoreCase) const {
    const NameAndValue *pair = find(name, ignoreCase);
    return pair ? pair->value : nullptr;
}

bool NameAndValueList::remove(const char *name, bool ignoreCase) {
    for (ListPosition pos = GetHeadPosition(); pos;) {
        // GetNext moves `pos` on, so the position of the element under test is kept for DeleteAt.
        // The function returns right after deleting, which leaves later pairs of the same name in
        // place.
        const ListPosition at = pos;
        if (namesEqual(GetNext(pos)->name, name, ignoreCase)) {
            DeleteAt(at);
            return true;
        }
    }
    return false;
}

std::int32_t NameAndValueList::parse(const char *data, std::int32_t len, char sep, bool allowFolding) {
    if (!data) return 0;
    const std::string_view text(data, len < 0 ? std::strlen(data) : static_cast<std::size_t>(len));
    std::string name, value;
    bool pending = false, backslash = false;
    std::size_t consumed = 0;

    // Stores the pair collected so far. Outer quotes are removed here, after joining, so a quoted
    // value spread over several lines loses them too; the size test keeps a value that is a single
    // quote character.
    auto flush = [&] {
        if (!pending) return;
        std::string_view stored = value;
        if (stored.size() > 1 && stored.front() == '"' && stored.back() == '"')
            stored = stored.substr(1, stored.size() - 2);
        add(name.c_str(), std::string(stored).c_str());
        pending = false;
    };

    while (consumed < text.size()) {
        // A last line without a line break is accepted and runs to the end of the text.
        const std::size_t lf = text.find('\n', consumed);
        const std::size_t next = lf == std::string_view::npos ? text.size() : lf + 1;
        std::string_view line = text.substr(consumed, (lf == std::string_view::npos ? text.size() : lf) - consumed);
        if (lf != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        // The empty line that ends a header block is not counted: "A: 1\r\n\r\nbody" returns 6,
        // the offset of that empty line.
        if (line.empty()) break;
        if (!allowFolding && line.find(sep) == std::string_view::npos) break;

        // A continuation needs a pair to continue, so an indented first line is read as a header
        // of its own. After a backslash the next line continues the value even without
        // indentation.
        const bool continues = pending && (backslash || (allowFolding && isBlank(line.front())));
        if (continues) {
            std::string_view part = line;
            backslash = takeContinuationMark(part);
            while (!part.empty() && isBlank(part.front())) part.remove_prefix(1);
            while (!value.empty() && isBlank(value.back())) value.pop_back();
            // One space replaces the break and the blanks around it: "A: one \" followed by "
            // two" gives "one two".
            value.append(" ").append(part);
        } else {
            // A line that starts a new header shows that the previous pair is complete, so that
            // pair is stored even when this line turns out to be malformed and ends the parsing.
            flush();
            std::string_view headerName, headerValue;
            if (!splitHeaderLine(line, sep, headerName, headerValue)) break;
            backslash = takeContinuationMark(headerValue);
            name.assign(headerName);
            value.assign(headerValue);
            pending = true;
        }
        // Reached by accepted lines only, which keeps a rejected line out of the returned count.
        consumed = next;
    }
    // The last pair has no following line to trigger its storing.
    flush();
    return static_cast<std::int32_t>(consumed);
}
