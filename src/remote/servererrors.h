#pragma once

// The server's error list in the literal text of a remote service fault's
// detail, found by plain substring search: no XML parsing, no entity
// decoding, tags exactly "<errors>", "<code>", "<message>" without prefix
// or attributes. The certification authority's services and the remote
// signature service put their errors alike.

#include <string>
#include <string_view>
#include <vector>

struct ServiceErrorEntry {
    std::string code;
    std::string message;
};

// From the first "<errors>" to the "</errors>" after it (none: no errors),
// each "<code>" ... "</code>" followed by "<message>" ... "</message>" in
// document order; the search stops at the first pair incomplete.
std::vector<ServiceErrorEntry> parseServiceErrors(std::string_view detail);
