#include "src/pdf/pdfparser.h"

#include <cctype>
#include <charconv>
#include <limits>

#include "libutils/src/memfile.h"
#include "libutils/src/strutil.h"

namespace {

// Format errors of the object nesting bound.
constexpr std::int32_t kNestingTooDeep = 233;

bool readByte(GenericFile &in, char &c) {
    std::int32_t got = 0;
    if (in.Read(1, &c, &got) != 0) throw PdfReadException();
    return got == 1;
}

bool isWordEnd(char c) {
    return c == ' ' || c == '\t' || c == '\0';
}

bool isNumber(const std::string &token) {
    bool digit = false, dot = false;
    for (std::size_t i = 0; i < token.size(); ++i) {
        const char c = token[i];
        if (c >= '0' && c <= '9') {
            digit = true;
        } else if ((c == '+' || c == '-') && i == 0) {
        } else if (c == '.' && !dot) {
            dot = true;
        } else {
            return false;
        }
    }
    return digit;
}

// A leading sign and the digits after it, held at the 32-bit limits.
std::int32_t saturatedInteger(const std::string &text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::int64_t value = 0;
    constexpr std::int64_t bound = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > bound) value = bound;
    }
    if (negative) return static_cast<std::int32_t>(-value);
    return static_cast<std::int32_t>(value > bound - 1 ? bound - 1 : value);
}

PdfObjectPtr numberObject(const std::string &token) {
    if (token.find('.') == std::string::npos) return std::make_shared<PdfInteger>(saturatedInteger(token));
    const char *first = token.data() + (token[0] == '+' ? 1 : 0);
    double value = 0;
    std::from_chars(first, token.data() + token.size(), value);
    return std::make_shared<PdfReal>(token, value);
}

// Object number (not 0) and generation of a three-word reference or header.
std::shared_ptr<PdfIndirectReference> referenceFromText(const std::string &text) {
    const std::vector<std::string> words = splitWords(text);
    if (words.size() != 3) throw PdfFmtException();
    const std::int32_t number = saturatedInteger(words[0]);
    if (number == 0) throw PdfFmtException();
    return std::make_shared<PdfIndirectReference>(number, saturatedInteger(words[1]));
}

bool isKeyword(const PdfObjectPtr &object, const char *keyword) {
    return object->type() == PDF_KEYWORD && object->keyword() == keyword;
}

}  // namespace

bool readPdfLine(GenericFile &in, std::string &line, char *ending) {
    line.clear();
    char c = 0;
    bool first = true;
    while (readByte(in, c)) {
        if (first && c == '\n') {
            first = false;
            continue;
        }
        first = false;
        if (c == '\r' || c == '\n') {
            if (ending) *ending = c;
            return false;
        }
        line += c;
    }
    if (ending) *ending = 0;
    return true;
}

bool PdfParser::readLine(std::string &line) {
    return readPdfLine(in_, line, &lastLineEnding_);
}

void PdfParser::push(std::string token) {
    if (token.empty() || token == " ") return;
    pending_.push_back(std::move(token));
}

void PdfParser::merge(const std::string &word) {
    std::string later, earlier;
    if (!pending_.empty()) {
        later = std::move(pending_.back());
        pending_.pop_back();
    }
    if (!pending_.empty()) {
        earlier = std::move(pending_.back());
        pending_.pop_back();
    }
    push(earlier + " " + later + " " + word);
}

std::string PdfParser::readStreamData() {
    std::string data;
    char c = 0;
    bool first = true;
    static constexpr char kEnd[] = "endstream";
    constexpr std::size_t kEndLength = sizeof kEnd - 1;
    while (readByte(in_, c)) {
        // A line feed after "stream" is the rest of a CR LF line end; after
        // an LF line end it is the data's own first byte.
        if (first) {
            first = false;
            if (c == '\n' && lastLineEnding_ == '\r') continue;
        }
        data += c;
        if (c == 'm' && data.size() >= kEndLength && data.compare(data.size() - kEndLength, kEndLength, kEnd) == 0) {
            data.resize(data.size() - kEndLength);
            return "stream " + data;
        }
    }
    return "stream ";
}

bool PdfParser::handleWord(const std::string &word) {
    if (word == "stream") {
        // The rest of the line is dropped; the data follows raw.
        pending_.push_back(readStreamData());
        return true;
    }
    if (word == "obj" || word == "R")
        merge(word);
    else
        push(word);
    return false;
}

std::string PdfParser::collectHexString(std::string &line, std::size_t &pos) {
    std::string token;
    std::size_t start = pos;
    for (;;) {
        const std::size_t close = line.find('>', start);
        if (close != std::string::npos) {
            token.append(line, start, close - start + 1);
            pos = close + 1;
            return token;
        }
        token.append(line, start, std::string::npos);
        std::string next;
        const bool end = readLine(next);
        line.swap(next);
        start = 0;
        if (end && line.find('>') == std::string::npos) {
            token += line;
            line.clear();
            pos = 0;
            return token;
        }
    }
}

std::string PdfParser::collectLiteralString(std::string &line, std::size_t &pos) {
    std::string token = "(";
    std::size_t segment = pos + 1;
    int depth = 0;
    for (;;) {
        bool escaped = false;
        for (std::size_t i = segment; i < line.size(); ++i) {
            const char b = line[i];
            if (b == '(' || b == ')') {
                if (!escaped && (b == '(' ? ++depth : --depth) < 0) {
                    token.append(line, segment, i - segment + 1);
                    pos = i + 1;
                    return token;
                }
                escaped = false;
            } else if (b == '\\') {
                escaped = !escaped;
            } else {
                escaped = false;
            }
        }
        // A backslash before the line end continues the line; any other line
        // end inside the string is one line feed of its bytes.
        std::string piece = line.substr(segment);
        if (escaped)
            piece.pop_back();
        else
            piece += '\n';
        token += piece;
        std::string next;
        const bool end = readLine(next);
        line.swap(next);
        segment = 0;
        if (end && line.empty()) {
            pos = 0;
            return token + ")";
        }
    }
}

void PdfParser::cutLine(std::string line) {
    std::size_t pos = 0;
    while (pos < line.size()) {
        std::size_t i = pos;
        for (; i < line.size(); ++i) {
            const char c = line[i];
            if (isWordEnd(c) || (c == '/' && i != pos) || c == '%' || c == '[' || c == ']' || c == '<' || c == '(' ||
                (c == '>' && i + 1 < line.size() && line[i + 1] == '>'))
                break;
        }
        if (i == line.size()) {
            handleWord(line.substr(pos));
            return;
        }
        const std::string before = line.substr(pos, i - pos);
        const char c = line[i];
        const bool mergeable = before == "obj" || before == "R";
        if (isWordEnd(c)) {
            if (handleWord(before)) return;
            pos = i + 1;
        } else if (c == '/') {
            if (handleWord(before)) return;
            pos = i;
        } else if (c == '%') {
            push(before);
            push(line.substr(i));
            return;
        } else if (c == '(') {
            if (mergeable) {
                merge(before);
                pos = i;
            } else {
                push(before);
                pos = i;
                push(collectLiteralString(line, pos));
            }
        } else {
            const bool doubled = (c == '<' || c == '>') && i + 1 < line.size() && line[i + 1] == c;
            if (c == '<' && !doubled) {
                if (mergeable)
                    merge(before);
                else
                    push(before);
                pos = i;
                push(collectHexString(line, pos));
            } else if (mergeable) {
                merge(before);
                pos = i;
            } else {
                push(before);
                push(line.substr(i, doubled ? 2 : 1));
                pos = i + (doubled ? 2 : 1);
            }
        }
    }
}

std::string PdfParser::nextToken() {
    std::string line;
    while (pending_.empty()) {
        const bool end = readLine(line);
        if (line == "xref" || line == "startxref") {
            if (end) break;
            continue;
        }
        if (end && line.empty()) break;
        cutLine(line);
        if (end && pending_.empty()) break;
    }
    if (pending_.empty()) return std::string();
    std::string token = std::move(pending_.front());
    pending_.pop_front();
    return token;
}

bool PdfParser::readLineTokens(std::vector<std::string> &tokens) {
    tokens.clear();
    bool end = false;
    if (pending_.empty()) {
        std::string line, trimmed;
        do {
            end = readLine(line);
            trimmed = line;
            trimString(trimmed);
        } while (trimmed.empty() && !end);
        cutLine(line);
    }
    tokens.assign(std::make_move_iterator(pending_.begin()), std::make_move_iterator(pending_.end()));
    pending_.clear();
    return end;
}

PdfObjectPtr PdfParser::readObject() {
    return readNested(0);
}

PdfObjectPtr PdfParser::readNested(int depth) {
    if (depth > PDF_MAX_NESTING) throw PdfFmtException(kNestingTooDeep);
    for (;;) {
        const std::string token = nextToken();
        if (token.empty()) throw PdfFmtException();
        if (token == "null") return std::make_shared<PdfObject>("null");
        if (token == "true" || token == "false") return std::make_shared<PdfBoolean>(token == "true");
        if (token == "<<") {
            auto dictionary = std::make_shared<PdfDictionary>();
            for (;;) {
                const PdfObjectPtr key = readNested(depth + 1);
                if (isKeyword(key, ">>")) return dictionary;
                const auto name = pdfCast<PdfName>(key);
                if (!name) throw PdfFmtException();
                dictionary->set(name->text(), readNested(depth + 1));
            }
        }
        if ((startsWith(token, "(") && endsWith(token, ")")) || (startsWith(token, "<") && endsWith(token, ">")))
            return std::make_shared<PdfString>(token);
        if (token[0] == '/') return std::make_shared<PdfName>(token);
        if (token[0] == '%') continue;
        if (token == "]" || token == ">>" || token == "endobj") return std::make_shared<PdfObject>(token);
        if (startsWith(token, "stream ")) return PdfStream::readUpToEnd(token.substr(7));
        if (token == "[") {
            auto array = std::make_shared<PdfArray>();
            for (;;) {
                PdfObjectPtr item = readNested(depth + 1);
                if (isKeyword(item, "]")) return array;
                array->append(std::move(item));
            }
        }
        if (endsWith(token, " R")) return referenceFromText(token);
        if (token.size() >= 4 && endsWith(token, " obj")) return readIndirectObject(token, depth);
        if (startsWith(token, "D:")) return std::make_shared<PdfString>(token);
        if (isNumber(token)) return readNumberOrHeader(token, depth);
        throw PdfFmtException();
    }
}

PdfObjectPtr PdfParser::readNumberOrHeader(const std::string &first, int depth) {
    std::string second = nextToken();
    if (!isNumber(second)) {
        if (!second.empty()) pending_.push_front(std::move(second));
        return numberObject(first);
    }
    std::string third = nextToken();
    if (splitWords(third).size() != 3) {
        const std::string joined = first + " " + second + " " + third;
        if (endsWith(third, " R")) return referenceFromText(joined);
        if (endsWith(third, " obj")) return readIndirectObject(joined, depth);
    }
    if (!third.empty()) pending_.push_front(std::move(third));
    pending_.push_front(std::move(second));
    return numberObject(first);
}

PdfObjectPtr PdfParser::readIndirectObject(const std::string &header, int depth) {
    auto object = std::make_shared<PdfIndirectObject>(referenceFromText(header));
    PdfObjectPtr value = readNested(depth + 1);
    if (value->type() == PDF_STREAM) throw PdfFmtException();
    object->setValue(value);
    PdfObjectPtr next;
    try {
        next = readNested(depth + 1);
    } catch (const std::runtime_error &) {
        return object;
    }
    if (next->type() == PDF_STREAM) {
        const auto dictionary = pdfCast<PdfDictionary>(value);
        if (!dictionary) throw PdfFmtException();
        dictionary->setStream(std::static_pointer_cast<PdfStream>(next));
        next = readNested(depth + 1);
    }
    if (!isKeyword(next, "endobj")) throw PdfFmtException();
    return object;
}

bool startsWith(const std::string &text, const std::string &prefix) {
    return !text.empty() && text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool endsWith(const std::string &text, const std::string &suffix) {
    return !text.empty() && text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::vector<std::string> splitAtDelimiter(const std::string &text, char delimiter) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t at = text.find(delimiter, start);
        if (at == std::string::npos) {
            pieces.push_back(text.substr(start));
            break;
        }
        pieces.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    return pieces;
}

std::vector<std::string> splitWords(const std::string &text) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        std::size_t start = i;
        while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        if (i > start) words.push_back(text.substr(start, i - start));
    }
    return words;
}
