/*
 * Cuts code and message pairs out of a fault detail with a forward-only cursor, first narrowing
 * the text to one error list so that tags elsewhere in the detail cannot match.
 */
#include "src/remote/servererrors.h"

#include <utility>

namespace {

// The text between `open` and `close` found from `from` on; `from` moves
// past `close`. False when either is missing.
bool between(std::string_view text, std::string_view open, std::string_view close, std::size_t &from,
             std::string &out) {
    const std::size_t start = text.find(open, from);
    if (start == std::string_view::npos) return false;
    const std::size_t end = text.find(close, start + open.size());
    if (end == std::string_view::npos) return false;
    out.assign(text.substr(start + open.size(), end - start - open.size()));
    from = end + close.size();
    return true;
}

}  // namespace

std::vector<ServiceErrorEntry> parseServiceErrors(std::string_view detail) {
    std::vector<ServiceErrorEntry> errors;
    const std::size_t begin = detail.find("<errors>");
    if (begin == std::string_view::npos) return errors;
    const std::size_t end = detail.find("</errors>", begin);
    if (end == std::string_view::npos) return errors;
    // The 9 is the length of the closing tag, so the piece includes it.
    const std::string_view piece = detail.substr(begin, end + 9 - begin);
    std::size_t at = 0;
    for (;;) {
        ServiceErrorEntry error;
        // Both calls advance the same cursor, so a message is looked for only after its code; a
        // code without one is dropped with the unfinished entry.
        if (!between(piece, "<code>", "</code>", at, error.code)) break;
        if (!between(piece, "<message>", "</message>", at, error.message)) break;
        errors.push_back(std::move(error));
    }
    return errors;
}
