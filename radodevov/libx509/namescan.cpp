/*
 * Splits a name text in two steps: one pass marks the characters that count as syntax, then the
 * splitter uses those marks to find the separators that stand before a later "=".
 */
#include "libx509/namescan.h"

std::vector<bool> nameActivePositions(const std::string &text) {
    std::vector<bool> active(text.size(), false);
    bool quoted = false;
    bool escaped = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (escaped) {
            escaped = false;
        } else if (c == '"') {
            // Inside quotes a backslash does not set `escaped`, so this look at the previous
            // character is what keeps \" from closing the quotes.
            if (i > 0 && text[i - 1] != '\\') quoted = !quoted;
        } else if (!quoted && c == '\\') {
            escaped = true;
        } else {
            active[i] = !quoted;
        }
    }
    return active;
}

bool nameSplitParts(const std::string &text, const std::string &separators, std::vector<std::string> &parts) {
    parts.clear();
    const std::vector<bool> active = nameActivePositions(text);
    auto isSeparator = [&](std::size_t i) { return active[i] && separators.find(text[i]) != std::string::npos; };
    std::size_t p = 0;
    while (p < text.size()) {
        const std::size_t firstEquals = text.find('=', p);
        if (firstEquals == std::string::npos) return false;
        std::size_t end = text.size();
        std::size_t nextEquals = firstEquals;
        // Looks for the last active separator before the next active "=". For "CN=a,b,O=c" split
        // at commas, the second "=" is at 8 and the search back stops at the comma at 6, giving
        // "CN=a,b" and then "O=c".
        while (true) {
            // The stretch before the previous "=" held no separator, so only
            // the new stretch is searched (linear in the text).
            const std::size_t searchedTo = nextEquals + 1;
            do {
                ++nextEquals;
            } while (nextEquals < text.size() && !(text[nextEquals] == '=' && active[nextEquals]));
            // No further "=": the rest of the text is one part, separators included.
            if (nextEquals >= text.size()) break;
            std::size_t back = nextEquals;
            while (back > searchedTo && !isSeparator(back - 1)) --back;
            if (back > searchedTo) {
                end = back - 1;
                break;
            }
        }
        parts.push_back(text.substr(p, end - p));
        p = end + 1;
    }
    return true;
}

bool nameIsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
