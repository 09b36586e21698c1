#include "src/engine/tslbounds.h"

#include <cstddef>
#include <string>

#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/tslxml.h"

namespace {

// Encodings in which every '<', '&', '=' and quote of the text is that ASCII
// byte (UTF-16 and UCS-4 with NUL bytes beside it).
bool countableEncoding(std::string name) {
    for (char &c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    static const char *const kNames[] = {"UTF-8",  "UTF8",  "UTF-16", "UTF16", "UTF-16LE",        "UTF-16BE",
                                         "UCS-2",  "UCS2",  "UCS-4",  "UCS4",  "ISO-10646-UCS-2", "ISO-10646-UCS-4",
                                         "ASCII",  "US-ASCII"};
    for (const char *known : kNames)
        if (name == known) return true;
    const auto numbered = [&name](const std::string &prefix, std::size_t digits) {
        if (name.size() <= prefix.size() || name.size() > prefix.size() + digits ||
            name.compare(0, prefix.size(), prefix) != 0)
            return false;
        for (std::size_t i = prefix.size(); i < name.size(); ++i)
            if (name[i] < '0' || name[i] > '9') return false;
        return true;
    };
    return numbered("ISO-8859-", 2) || numbered("WINDOWS-125", 1);
}

// Whether the markup of the list shows in its bytes: not EBCDIC (which
// libxml2 recognises by its first bytes) and no other encoding declared.
bool markupInBytes(const std::vector<std::uint8_t> &bytes) {
    if (bytes.size() >= 4 && bytes[0] == 0x4C && bytes[1] == 0x6F && bytes[2] == 0xA7 && bytes[3] == 0x94)
        return false;
    // The XML declaration without NUL bytes and byte-order mark.
    std::string declaration;
    std::size_t i = 0;
    for (; i < bytes.size() && declaration.size() < 5; ++i) {
        const std::uint8_t b = bytes[i];
        if (b == 0 || (declaration.empty() && (b == 0xEF || b == 0xBB || b == 0xBF || b == 0xFE || b == 0xFF)))
            continue;
        declaration.push_back(static_cast<char>(b));
    }
    if (declaration != "<?xml") return true;
    for (; i < bytes.size(); ++i) {
        if (bytes[i] == 0) continue;
        declaration.push_back(static_cast<char>(bytes[i]));
        if (declaration.compare(declaration.size() - 2, 2, "?>") == 0) break;
    }
    std::size_t at = declaration.find("encoding");
    if (at == std::string::npos) return true;
    at = declaration.find_first_not_of(" \t\r\n=", at + 8);
    if (at == std::string::npos || (declaration[at] != '"' && declaration[at] != '\'')) return false;
    const std::size_t end = declaration.find(declaration[at], at + 1);
    return end != std::string::npos && countableEncoding(declaration.substr(at + 1, end - at - 1));
}

}  // namespace

std::int64_t tslNodeBound(const std::vector<std::uint8_t> &bytes) {
    if (!markupInBytes(bytes)) return -1;
    // NUL bytes (of UTF-16 and UCS-4) are passed over. Each '<' may close a
    // text and, unless it begins an end tag, opens a node: an element with
    // up to `perElement` nodes of its own (the namespace declarations that
    // the document type gives as attribute defaults, at most one per two
    // quotes written in it). Each '&' is a reference and the text after it,
    // each '=' an attribute and its text. The document type is read as the
    // parser reads it (literals, comments, processing instructions, the
    // internal subset) up to the root element; the markup in its literals
    // is parsed once, as the content of an entity.
    const std::size_t size = bytes.size();
    std::int64_t nodes = 0, quotes = 0, literalElements = 0, perElement = 1;
    enum class Prolog { Before, Doctype, Subset, Done } prolog = Prolog::Before;
    std::uint8_t literal = 0;        // the quote of the open literal
    const char *closing = nullptr;   // the end of an open comment or processing instruction
    std::uint8_t last = 0, beforeLast = 0;
    const auto nextByte = [&](std::size_t from) -> std::size_t {
        while (from < size && bytes[from] == 0) ++from;
        return from;
    };
    const auto startsWith = [&](std::size_t at, const char *word) {
        for (; *word; ++word, at = nextByte(at + 1))
            if (at >= size || bytes[at] != static_cast<std::uint8_t>(*word)) return false;
        return true;
    };
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t c = bytes[i];
        if (c == 0) continue;
        const std::size_t next = nextByte(i + 1);
        const std::uint8_t following = next < size ? bytes[next] : 0;
        const bool inDoctype = prolog == Prolog::Doctype || prolog == Prolog::Subset;
        if (closing) {
            if (c == '>' && last == static_cast<std::uint8_t>(closing[0]) &&
                (closing[1] == 0 || beforeLast == static_cast<std::uint8_t>(closing[1])))
                closing = nullptr;
            if (inDoctype && (c == '"' || c == '\'')) ++quotes;
        } else if (literal) {
            if (c == literal) literal = 0;
            if (c == '"' || c == '\'') ++quotes;
            if (c == '<' && following != '/') ++literalElements;
            if (c == '<' || c == '&' || c == '=') nodes += 2;
        } else if (c == '<') {
            if (last != 0 && last != '>') ++nodes;
            if (following == '!' && startsWith(next, "!--")) {
                closing = "--";
                ++nodes;
            } else if (following == '?') {
                closing = "?";
                ++nodes;
            } else if (following == '!') {
                if (prolog == Prolog::Before && startsWith(next, "!DOCTYPE")) prolog = Prolog::Doctype;
                ++nodes;
            } else if (following != '/') {
                if (prolog != Prolog::Done) {
                    prolog = Prolog::Done;
                    perElement = 1 + quotes / 2;
                    nodes += literalElements * perElement;
                }
                nodes += perElement;
            }
        } else if (inDoctype && (c == '"' || c == '\'')) {
            literal = c;
            ++quotes;
        } else if (c == '&' || c == '=' || (inDoctype && c == '%')) {
            nodes += 2;
        } else if (prolog == Prolog::Doctype && c == '[') {
            prolog = Prolog::Subset;
        } else if (prolog == Prolog::Subset && c == ']') {
            prolog = Prolog::Doctype;
        } else if (prolog == Prolog::Doctype && c == '>') {
            prolog = Prolog::Before;
        }
        beforeLast = last;
        last = c;
    }
    return nodes;
}

void tslCheckBounds(const std::vector<std::uint8_t> &bytes) {
    if (static_cast<std::int64_t>(bytes.size()) > kTslMaxBytes) return;
    const std::int64_t nodes = tslNodeBound(bytes);
    if (nodes < 0) throw OrvApiException(EORV_INV_TSL_FORMAT, "Nieobsługiwane kodowanie znaków listy TSL");
    if (nodes > kTslMaxNodes) throw OrvApiException(EORV_INV_TSL_FORMAT, "Zbyt wiele węzłów XML w liście TSL");
}
