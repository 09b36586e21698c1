/*
 * Maps the text before the first "://" to a protocol code through a lower-cased table lookup, and
 * throws with the URL in the message when either step fails.
 */
#include "src/core/urlprotocol.h"

#include <stdexcept>

#include "libutils/src/strutil.h"

int parseUrlProtocol(const std::string &url) {
    std::size_t colon = std::string::npos;
    // Adding to i, not subtracting from size(), avoids unsigned wrap-around on texts under two
    // characters.
    for (std::size_t i = 0; i + 2 < url.size(); ++i) {
        if (url[i] == ':' && url[i + 1] == '/' && url[i + 2] == '/') {
            colon = i;
            break;
        }
    }
    if (colon == std::string::npos) throw std::runtime_error("Brak sekwencji :// w url-u (" + url + ")");
    std::string scheme = url.substr(0, colon);
    stringToLower(scheme);
    static const char *const kSchemes[] = {"dc", "ldap", "ftp", "http", "https"};
    for (int code = kUrlDc; code <= kUrlHttps; ++code)
        if (scheme == kSchemes[code - 1]) return code;
    throw std::runtime_error("nieznany typ protokołu: " + scheme + " (" + url + ")");
}
