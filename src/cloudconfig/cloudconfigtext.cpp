/*
 * Scans and edits the remote-token file as plain bytes, without a TOML parser. Finders locate a
 * header or key by substring search and take the value from the next pair of double quotes;
 * editors return a new string and copy the text outside the section they change as it was. Nothing
 * found gives an empty result, false or the unchanged text, never an exception.
 */
#include "src/cloudconfig/cloudconfigtext.h"

#include <cstdio>

namespace {

constexpr std::string_view kSignatureTokenHeader = "[[zVeraToken]]";
constexpr std::string_view kSealTokenHeader = "[[kLomaToken]]";

// A key that is absent and one with no quoted value after it both give an empty string.
std::string valueOfKey(std::string_view entry, std::string_view key)
{
    const std::size_t at = entry.find(key);
    return at == std::string_view::npos ? std::string() : quotedValueAfter(entry, at + key.size());
}

}  // namespace

std::string tomlQuoted(std::string_view value)
{
    std::string out = "\"";
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\' || c == '"') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7f) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + '"';
}

std::string forwardSlashes(std::string_view path)
{
    std::string out(path);
    for (char &c : out)
        if (c == '\\')
            c = '/';
    return out;
}

std::string quotedValueAfter(std::string_view text, std::size_t from)
{
    const std::size_t open = text.find('"', from);
    if (open == std::string_view::npos)
        return {};
    const std::size_t close = text.find('"', open + 1);
    if (close == std::string_view::npos)
        return {};
    return std::string(text.substr(open + 1, close - open - 1));
}

std::vector<CloudTokenEntry> scanTokenEntries(std::string_view text, bool sealTokensToo)
{
    std::vector<CloudTokenEntry> entries;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t signature = text.find(kSignatureTokenHeader, at);
        const std::size_t seal = sealTokensToo ? text.find(kSealTokenHeader, at) : std::string_view::npos;
        // npos is the largest value, so the minimum is the nearer header, and npos only when
        // neither is left.
        const std::size_t header = std::min(signature, seal);
        if (header == std::string_view::npos)
            break;
        const std::size_t begin = header + kSignatureTokenHeader.size();  // both headers are as long
        std::size_t end = text.find('[', begin);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view entry = text.substr(begin, end - begin);
        // An entry lacking either value is skipped, but the scan still moves past it.
        CloudTokenEntry found{{valueOfKey(entry, "DEV_ID"), valueOfKey(entry, "CRT")}, begin, end};
        if (!found.token.deviceId.empty() && !found.token.certificate.empty())
            entries.push_back(std::move(found));
        // `end` lies past the header just read, so each round advances; it stops on the "["
        // itself, where the next header may begin.
        at = end;
    }
    return entries;
}

bool tokensDirectoryValue(std::string_view text, std::string &folder)
{
    constexpr std::string_view key = "TOKENS_DIRECTORY";
    const std::size_t at = text.find(key);
    if (at == std::string_view::npos)
        return false;
    // A key without a quoted value still returns true, with `folder` empty. Without the key,
    // `folder` is left untouched.
    folder = quotedValueAfter(text, at + key.size());
    return true;
}

std::string withTlsSub2Line(std::string_view text, std::string_view header, std::string_view line)
{
    const std::size_t begin = text.find(header);
    if (begin == std::string_view::npos)
        return std::string(text);
    // Only a "[" at the start of a line ends the section, and its newline stays inside: in
    // "[a]\nx=1\n[b]" the break is at 7, so the section is the first 8 characters and the new line
    // goes just before "[b]".
    const std::size_t next = text.find("\n[", begin + header.size());
    const std::size_t end = next == std::string_view::npos ? text.size() : next + 1;
    std::string section(text.substr(begin, end - begin));
    if (section.find("TLS_SUB2") != std::string::npos)
        return std::string(text);
    // A section at the end of the text may lack a final newline. One is then put before the line,
    // and the text still ends without one.
    if (!section.empty() && section.back() == '\n') {
        section += line;
        section += '\n';
    } else {
        section += '\n';
        section += line;
    }
    return std::string(text.substr(0, begin)) + section + std::string(text.substr(end));
}

std::string withoutSection(std::string_view text, std::string_view header)
{
    const std::size_t begin = text.find(header);
    if (begin == std::string_view::npos)
        return std::string(text);
    // With no later "[", everything from the header on is dropped.
    const std::size_t next = text.find('[', begin + header.size());
    return std::string(text.substr(0, begin)) +
           (next == std::string_view::npos ? std::string() : std::string(text.substr(next)));
}
