#pragma once

// The server's error list in the literal text of a renewal service fault's
// detail, found by plain substring search: no XML parsing, no entity
// decoding, tags exactly "<errors>", "<code>", "<message>" without prefix
// or attributes.

#include <string>
#include <string_view>
#include <vector>

struct RecertServerError {
    std::string code;
    std::string message;
};

// From the first "<errors>" to the "</errors>" after it (none: no errors),
// each "<code>" ... "</code>" followed by "<message>" ... "</message>" in
// document order; the search stops at the first pair incomplete.
std::vector<RecertServerError> parseServerErrors(std::string_view detail);
