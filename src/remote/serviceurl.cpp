#include "src/remote/serviceurl.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace remote {

// What the pattern "(http|https)://([^/ :]+):?([^/ ]*)(/?[^ #?]*)\?([^ #]*?)#?([^ ]*)",
// matched against the whole address, takes apart: the host runs to the
// first '/' or ':', the port from an optional ':' to the first '/', the path
// from there to the first '?' or '#'; the rest is the query and fragment.
void parseServiceUrl(std::string &address) {
    const std::string_view text(address);
    std::string_view rest;
    bool https = false;
    if (text.rfind("https://", 0) == 0) {
        https = true;
        rest = text.substr(8);
    } else if (text.rfind("http://", 0) == 0) {
        rest = text.substr(7);
    } else {
        return;
    }
    if (rest.find(' ') != std::string_view::npos) return;
    const std::size_t hostEnd = std::min(rest.find_first_of("/:"), rest.size());
    if (hostEnd == 0) return;
    const std::string_view host = rest.substr(0, hostEnd);
    std::size_t at = hostEnd;
    if (at < rest.size() && rest[at] == ':') ++at;
    const std::size_t portEnd = std::min(rest.find('/', at), rest.size());
    std::string_view port = rest.substr(at, portEnd - at);
    const std::size_t pathEnd = std::min(rest.find_first_of("?#", portEnd), rest.size());
    const std::string_view path = rest.substr(portEnd, pathEnd - portEnd);
    if (port.empty()) port = https ? "443" : "80";
    std::string rewritten = "http://";
    rewritten.append(host).append(":").append(port).append(path);
    address = std::move(rewritten);
}

}  // namespace remote
