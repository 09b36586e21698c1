#include "cloud/cloud_config_toml.h"

#include <sstream>
#include <vector>

#include "labasic/lasecure.h"
#include "labasic/lawiped.h"
#include "src/base/filereplace.h"
#include "src/cloudconfig/cloudconfigfile.h"

namespace quenzelcloud::configfile {

namespace {

// Bounds of the nesting that a file may build: brackets and braces open at
// once, and dots (dotted keys, table names) on one line. The parser, the
// writer and the document's destruction recurse once per level.
constexpr int kMaxBrackets = 32;
constexpr int kMaxDotsPerLine = 64;

// False when the text opens more than kMaxBrackets brackets at once or a
// line holds more than kMaxDotsPerLine dots outside strings and comments.
bool nestingWithinBounds(const std::string &text)
{
    enum State { Plain, Comment, Basic, Literal, MultiBasic, MultiLiteral };
    State state = Plain;
    int brackets = 0;
    int dots = 0;
    const std::size_t n = text.size();
    auto triple = [&](std::size_t i, char c) {
        return i + 2 < n && text[i] == c && text[i + 1] == c && text[i + 2] == c;
    };
    for (std::size_t i = 0; i < n; ++i) {
        const char c = text[i];
        if (c == '\n') {
            dots = 0;
            if (state == Comment || state == Basic || state == Literal) state = Plain;
            continue;
        }
        switch (state) {
        case Plain:
            if (c == '#') {
                state = Comment;
            } else if (c == '"' || c == '\'') {
                if (triple(i, c)) {
                    state = c == '"' ? MultiBasic : MultiLiteral;
                    i += 2;
                } else {
                    state = c == '"' ? Basic : Literal;
                }
            } else if (c == '[' || c == '{') {
                if (++brackets > kMaxBrackets) return false;
            } else if (c == ']' || c == '}') {
                if (brackets > 0) --brackets;
            } else if (c == '.') {
                if (++dots > kMaxDotsPerLine) return false;
            }
            break;
        case Comment: break;
        case Basic:
            if (c == '\\') ++i;
            else if (c == '"') state = Plain;
            break;
        case Literal:
            if (c == '\'') state = Plain;
            break;
        case MultiBasic:
            if (c == '\\') {
                ++i;
            } else if (triple(i, '"')) {
                state = Plain;
                i += 2;
            }
            break;
        case MultiLiteral:
            if (triple(i, '\'')) {
                state = Plain;
                i += 2;
            }
            break;
        }
    }
    return true;
}

// cpptoml's writer leaves an empty key bare, writes control characters as
// "\u" with fewer than four digits and DEL unescaped: text no TOML reader
// takes back.
bool writableText(const std::string &text)
{
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\b' && c != '\t' && c != '\n' && c != '\f' && c != '\r') || u == 0x7f)
            return false;
    }
    return true;
}

void checkWritable(const std::shared_ptr<cpptoml::base> &node);

void checkWritableTable(const cpptoml::table &table)
{
    for (const auto &entry : table) {
        if (entry.first.empty() || !writableText(entry.first))
            throw std::runtime_error("configuration key cannot be written back");
        checkWritable(entry.second);
    }
}

void checkWritable(const std::shared_ptr<cpptoml::base> &node)
{
    if (node->is_table()) {
        checkWritableTable(*node->as_table());
    } else if (node->is_table_array()) {
        for (const auto &table : node->as_table_array()->get()) checkWritableTable(*table);
    } else if (node->is_array()) {
        for (const auto &item : node->as_array()->get()) checkWritable(item);
    } else if (const auto text = node->as<std::string>()) {
        if (!writableText(text->get())) throw std::runtime_error("configuration value cannot be written back");
    }
}

}  // namespace

Document parseText(const std::string &text)
{
    if (!nestingWithinBounds(text)) throw std::runtime_error("configuration nested too deeply");
    std::istringstream in(text);
    cpptoml::parser parser(in);
    return parser.parse();
}

Document parseFile(const std::string &path)
{
    std::string text;
    switch (readConfigFile(path, text)) {
    case FileRead::Read: break;
    case FileRead::Missing: throw std::runtime_error("configuration file not found " + path);
    case FileRead::Unreadable: throw std::runtime_error("unable to read configuration file " + path);
    }
    // The text holds the stored passwords; wipe it once parsed.
    LaWipeGuard wipe(text);
    return parseText(text);
}

std::string writeText(const cpptoml::table &document)
{
    checkWritableTable(document);
    std::ostringstream out;
    out << document;
    std::string text = out.str();
    // The writer has more forms no reader takes back (a float of 17 integer
    // digits ends in a bare "."): what does not parse again is not written,
    // so a rewrite never leaves a file the next load refuses.
    try {
        parseText(text);
    } catch (const std::exception &) {
        laSecureWipe(text);
        throw std::runtime_error("configuration cannot be written back readably");
    }
    return text;
}

void writeFile(const std::string &path, const cpptoml::table &document)
{
    std::string text = writeText(document);
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    laSecureWipe(text);
    const FileReplaceResult result = replaceFileContents(path, bytes, 0600);
    laSecureWipe(bytes);
    if (result != FileReplaceResult::Done) throw WriteError("unable to open configuration file " + path);
}

}  // namespace quenzelcloud::configfile
