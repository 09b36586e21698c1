// The proxy of a profile: its own, or the system's settings, whose automatic
// configuration is resolved per URL.

// GCC 12 reports the std::function inside std::regex as maybe uninitialised
// (a known false positive of its optimiser); kept out of the build log.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "labasic/lasecure.h"
#include "libutils/src/logger.h"
#include "proxy/userproxy.h"
#include "src/engine/orvprofile.h"

namespace {

const char *truth(bool value) { return value ? "TRUE" : "FALSE"; }

void debugLine(const std::string &text) {
    Logger *logger = getLogger();
    if (logger->isLevelEnabled(kLogDebug)) logger->debug(text.c_str());
}

void errorLine(const std::string &text) {
    Logger *logger = getLogger();
    if (logger->isLevelEnabled(kLogError)) logger->error(text.c_str());
}

// The number at the start of `text` (blanks and a sign allowed, anything
// after the digits ignored); 0 when there is none or it does not fit.
std::int32_t leadingNumber(const std::string &text) {
    errno = 0;
    char *end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || errno == ERANGE || value < INT32_MIN || value > INT32_MAX) return 0;
    return static_cast<std::int32_t>(value);
}

// "host:port" into its parts. Without ':' the port is 0, or with
// `wholeWithoutColon` the number the whole text begins with.
void splitProxyText(const std::string &text, std::string &address, std::int32_t &port, bool wholeWithoutColon) {
    const std::size_t colon = text.find(':');
    address = text.substr(0, colon);
    if (colon == std::string::npos)
        port = wholeWithoutColon ? leadingNumber(text) : 0;
    else
        port = leadingNumber(text.substr(colon + 1));
}

// Characters that make a bypass entry a regular expression beyond its
// literal text, '.' and '*'.
constexpr const char *kRegexSyntax = "^$\\+?()[]{}|";
constexpr std::size_t kRegexUrlLimit = 4096;

// The entry converted as a regular expression ('.' a dot, '*' any run of
// characters, a run appended unless it ends with '*') matched against the
// whole URL, which holds no line end, without recursion.
bool wildcardMatch(const std::string &entry, const std::string &url) {
    std::string pattern = entry;
    if (pattern.back() != '*') pattern += '*';
    std::size_t p = 0, u = 0, starP = std::string::npos, starU = 0;
    while (u < url.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starU = u;
        } else if (p < pattern.size() && pattern[p] == url[u]) {
            ++p;
            ++u;
        } else if (starP != std::string::npos) {
            p = starP + 1;
            u = ++starU;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

}  // namespace

void OrvProfile::importSystemProxySettings() {
    orvalis::platform::UserProxyConfig config;
    if (orvalis::platform::getUserProxyConfig(config) != 0) return;
    if (!config.proxy.empty()) {
        splitProxyText(config.proxy, proxyAddress, proxyPort, true);
        if (!config.proxyBypass.empty()) proxyBypass = config.proxyBypass;
    } else {
        proxyAddress.clear();
        proxyLogin.clear();
        laSecureWipe(proxyPassword);
        proxyPort = 0;
    }
    if (!config.autoConfigUrl.empty() || config.autoDetect) proxyAutoConfig = true;
}

void OrvProfile::getProxy(std::string &address, std::int32_t &port, std::string &login, std::string &password,
                          bool &useSystem) const {
    address = proxyAddress;
    port = proxyPort;
    login = proxyLogin;
    password = proxyPassword;
    useSystem = useSystemProxySettings;
    debugLine("OrvProfile::getProxy return proxyAddr: " + address + " proxyPort: " + std::to_string(port) +
              " proxyLogin: " + login + " END");
}

void OrvProfile::getProxyForUrl(const std::string &url, std::string &address, std::int32_t &port, std::string &login,
                                std::string &password) const {
    debugLine("OrvProfile::getProxyForUrl BEGIN url: " + url);
    debugLine(std::string("OrvProfile::getProxyForUrl: proxy from system: ") + truth(useSystemProxySettings) +
              "  useAutoProxySetting: " + truth(proxyAutoConfig));
    bool useSystem = false;
    if (!useSystemProxySettings) {
        debugLine("OrvProfile::getProxyForUrl run getProxy END: ");
        getProxy(address, port, login, password, useSystem);
        return;
    }
    if (!proxyAutoConfig) {
        if (useProxyForSpecifiedUrl(url)) {
            debugLine("OrvProfile::getProxyForUrl: useProxyForSpecifiedUrl return TRUE. Run getProxy END: ");
            getProxy(address, port, login, password, useSystem);
        } else {
            address.clear();
            login.clear();
            password.clear();
            port = 0;
            debugLine("OrvProfile::getProxyForUrl: useProxyForSpecifiedUrl return FALSE getProxyForUrl return empty "
                      "proxy adress END: ");
        }
        return;
    }

    orvalis::platform::UserProxyConfig config;
    if (orvalis::platform::getUserProxyConfig(config) != 0) {
        errorLine("OrvProfile::getProxyForUrl WinHttpGetIEProxyConfigForCurrentUser ERROR END ");
        return;
    }
    debugLine("OrvProfile::getProxyForUrl lpszAutoConfigUrl: " + config.autoConfigUrl +
              " fAutoDetect: " + truth(config.autoDetect));
    orvalis::platform::AutoProxyOptions options;
    if (!config.autoConfigUrl.empty()) {
        options.scriptUrl = config.autoConfigUrl;
    } else if (config.autoDetect) {
        options.autoDetect = true;
    } else if (!config.proxy.empty()) {
        splitProxyText(config.proxy, address, port, false);
        debugLine("OrvProfile::getProxyForUrl WinHttpGetProxyForUrl return proxy: " + config.proxy);
    }
    if (!options.scriptUrl.empty() || options.autoDetect) {
        std::string proxy;
        if (orvalis::platform::getAutoProxyForUrl(url, options, proxy) != 0) {
            errorLine("OrvProfile::getProxyForUrl WinHttpGetProxyForUrl ERROR END ");
        } else if (!proxy.empty()) {
            splitProxyText(proxy, address, port, false);
            debugLine("OrvProfile::getProxyForUrl WinHttpGetProxyForUrl return proxy: " + proxy);
        } else {
            errorLine("OrvProfile::getProxyForUrl lpszProxy EMPTY END");
        }
    }
    debugLine("OrvProfile::getProxyForUrl return proxyAddr: " + address + " proxyPort: " + std::to_string(port) +
              " proxyLogin: " + login + " END");
}

bool OrvProfile::useProxyForSpecifiedUrl(const std::string &url) const {
    if (!useSystemProxySettings) return true;
    std::size_t start = 0;
    while (start <= proxyBypass.size()) {
        std::size_t end = proxyBypass.find(';', start);
        if (end == std::string::npos) end = proxyBypass.size();
        const std::string entry = proxyBypass.substr(start, end - start);
        start = end + 1;
        if (entry.empty()) continue;
        if (entry.find_first_of(kRegexSyntax) == std::string::npos && url.find_first_of("\r\n") == std::string::npos) {
            if (wildcardMatch(entry, url)) return false;
            continue;
        }
        std::string pattern;
        for (char c : entry) {
            if (c == '.')
                pattern += "\\.";
            else if (c == '*')
                pattern += ".*";
            else
                pattern += c;
        }
        if (pattern.back() != '*') pattern += ".*";
        try {
            const std::regex expression(pattern, std::regex::ECMAScript);
            // The matcher recurses once a character: longer URLs would
            // exhaust the stack, so they match no such entry.
            if (url.size() <= kRegexUrlLimit && std::regex_match(url, expression)) return false;
        } catch (const std::regex_error &) {
            return true;
        }
    }
    return true;
}
