#include "src/config/srvparams.h"

#include <cctype>
#include <sstream>

#include "libutils/src/strutil.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"

namespace {

[[noreturn]] void invalid(const std::string &text) { throw OrvApiException(EORV_API_INV_PAR, text); }

// The text before the first `delimiter`, removed from `text` with it; the
// whole text when there is none.
std::string cutToken(std::string &text, char delimiter) {
    const std::size_t at = text.find(delimiter);
    std::string token = text.substr(0, at);
    text.erase(0, at == std::string::npos ? at : at + 1);
    return token;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::int32_t protocolOfScheme(const std::string &scheme, std::int32_t type) {
    if (scheme == "DC") return PROTO_DC;
    if (scheme == "LDAP") return PROTO_LDAP;
    if (scheme == "FTP") return PROTO_FTP;
    if (scheme == "HTTPS") return PROTO_HTTPS;
    if (scheme == "HTTP") return type == SRV_DAT ? PROTO_HTTP_DAT : PROTO_HTTP;
    return 0;
}

}  // namespace

std::int32_t defaultPeriodSeconds(std::int32_t type) {
    if (type == SRV_CRT) return 18000;
    if (type == SRV_CRL) return 3600;
    return 0;
}

std::string serverTypeName(std::int32_t type) {
    switch (type) {
    case SRV_CRT: return "CRT";
    case SRV_CRL: return "CRL";
    case SRV_DAT: return "DAT";
    case SRV_OCSP: return "OCSP";
    case SRV_ARCH: return "ARCH";
    default: invalid("Nieznany typ serwera");
    }
}

std::int32_t defaultPort(std::int32_t protocol) {
    switch (protocol) {
    case PROTO_DC: return 7123;
    case PROTO_FTP: return 21;
    case PROTO_HTTP:
    case PROTO_HTTP_DAT: return 80;
    case PROTO_LDAP: return 389;
    case PROTO_HTTPS: return 443;
    default: invalid("getDefaultPort: nieznay typ serwera");
    }
}

void parseUrl(const std::string &url, std::int32_t type, std::int32_t &protocol, std::string &host,
              std::int32_t &port, std::string &rest) {
    rest.clear();
    std::string copy = url;
    trimString(copy);
    const std::size_t colon = copy.size() < 3 ? std::string::npos : copy.find("://");
    if (colon == std::string::npos) invalid("Niepoprawny URL: Nie znaleziono podciągu :// (" + copy + ")");
    std::string scheme = copy.substr(0, colon);
    stringToUpper(scheme);
    protocol = protocolOfScheme(scheme, type);
    if (protocol == 0) invalid("Niepoprawny URL: Nieznany typ protokołu: " + scheme + " (" + copy + ")");

    const std::size_t start = colon + 3;
    const std::size_t stop = copy.find_first_of(":/", start);
    host = copy.substr(start, stop == std::string::npos ? std::string::npos : stop - start);
    if (stop == std::string::npos || copy[stop] == '/') {
        port = defaultPort(protocol);
        if (stop != std::string::npos) rest = copy.substr(stop);
        return;
    }
    const std::size_t slash = copy.find('/', stop + 1);
    const std::string portText =
        copy.substr(stop + 1, slash == std::string::npos ? std::string::npos : slash - stop - 1);
    if (!parsePort(portText, port)) invalid("Niepoprawny URL: " + copy);
    if (slash != std::string::npos) rest = copy.substr(slash);
}

bool parsePort(const std::string &text, std::int32_t &port) {
    std::string trimmed = text;
    trimString(trimmed);
    std::istringstream in(trimmed);
    std::int32_t value = 0;
    in >> value;
    if (in.fail() || in.peek() != std::char_traits<char>::eof()) return false;
    if (value < 1 || value > 65535) return false;
    port = value;
    return true;
}

void parseLdapUrl(const std::string &url, const std::string &rest, std::string &rootDn, std::int32_t &scope,
                  std::vector<std::string> &attributes, std::string &filter) {
    if (rest.empty()) invalid("Niepoprawny URL: Brak parametru: rootDN  (" + url + ")");
    if (rest[0] != '/') invalid("Niepoprawny URL: Brak znaku '/' po adresie lub numerze portu (" + url + ")");
    std::string remainder = rest.substr(1);
    rootDn = cutToken(remainder, '?');
    std::string attributeText = cutToken(remainder, '?');
    std::string scopeText = cutToken(remainder, '?');
    filter = cutToken(remainder, '?');
    if (!remainder.empty()) invalid("Niepoprawny URL: Mogą być maksymalnie 3 znaki '?'");
    scope = parseLdapScope(url, scopeText);
    while (!attributeText.empty()) attributes.push_back(cutToken(attributeText, ','));
    decodePercentEscapes(filter);
}

std::int32_t parseLdapScope(const std::string &url, std::string &scope) {
    stringToLower(scope);
    if (scope.empty() || scope == "base") return 0;
    if (scope == "one") return 1;
    if (scope == "sub") return 2;
    invalid("Niepoprawny URL. Niepoprawne pole scope (" + url + ")");
}

void decodePercentEscapes(std::string &text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') continue;
        const int high = i + 1 < text.size() ? hexValue(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? hexValue(text[i + 2]) : -1;
        if (high < 0 || low < 0)
            invalid("Niepoprawny URL: Po znaku '%' powinny wystąpić dwa znaki heksadecymalne: " + text);
        text.replace(i, 3, 1, static_cast<char>(high * 16 + low));
    }
}
