#include "src/engine/soapendpoint.h"

#include <stdexcept>

namespace {

constexpr const char kHttps[] = "https://";
constexpr std::size_t kHttpsLength = sizeof kHttps - 1;
constexpr const char kHttp[] = "http://";

bool isHttps(const std::string &address, bool anyCase) {
    if (address.size() < kHttpsLength) return false;
    for (std::size_t i = 0; i < kHttpsLength; ++i) {
        char c = address[i];
        if (anyCase && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != kHttps[i]) return false;
    }
    return true;
}

// A colon, digits and a slash anywhere: the address names its port.
bool namesPort(const std::string &address) {
    for (std::size_t colon = address.find(':'); colon != std::string::npos; colon = address.find(':', colon + 1)) {
        std::size_t end = colon + 1;
        while (end < address.size() && address[end] >= '0' && address[end] <= '9') ++end;
        if (end > colon + 1 && end < address.size() && address[end] == '/') return true;
    }
    return false;
}

}  // namespace

std::string soapTlsEndpoint(const std::string &address, bool &tls, bool schemeAnyCase) {
    tls = false;
    if (!isHttps(address, schemeAnyCase)) return address;
    std::string endpoint = kHttp + address.substr(kHttpsLength);
    if (!namesPort(endpoint)) {
        std::size_t slash = std::string::npos;
        for (int seen = 0; seen < 3; ++seen) {
            slash = endpoint.find('/', slash == std::string::npos ? 0 : slash + 1);
            if (slash == std::string::npos) throw std::runtime_error("invalid address");
        }
        endpoint.insert(slash, ":443");
    }
    tls = true;
    return endpoint;
}
