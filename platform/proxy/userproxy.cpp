#include "proxy/userproxy.h"

#include <proxy.h>

#include <cstdlib>
#include <mutex>
#include <optional>
#include <vector>

#include "registry/registry.h"

namespace orvalis::platform {

namespace {

// The variables libproxy's environment configuration reads, saved and put
// back around one question.
const char *const kProxyVariables[] = {"http_proxy", "https_proxy", "ftp_proxy", "no_proxy",
                                       "HTTP_PROXY", "HTTPS_PROXY", "FTP_PROXY", "NO_PROXY",
                                       "PX_CONFIG_ORDER"};

std::mutex &resolverMutex() {
    static std::mutex mutex;
    return mutex;
}

const char *environment(const char *lower, const char *upper) {
    const char *value = std::getenv(lower);
    if (!value || !*value) value = std::getenv(upper);
    return value && *value ? value : nullptr;
}

std::string trim(const std::string &text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool readString(const RegistryKey &key, const char *name, std::string &out, bool &found) {
    RegistryValue value;
    if (key.queryValue(name, value) != 0) return false;
    found = true;
    if (value.type != kRegString && value.type != kRegExpandString) return false;
    out.assign(value.data.begin(), value.data.end());
    out = out.substr(0, out.find('\0'));
    return true;
}

bool readDword(const RegistryKey &key, const char *name, std::uint32_t &out, bool &found) {
    RegistryValue value;
    if (key.queryValue(name, value) != 0) return false;
    found = true;
    if (value.type != kRegDword || value.data.size() != 4) return false;
    out = value.data[0] | value.data[1] << 8 | value.data[2] << 16 | static_cast<std::uint32_t>(value.data[3]) << 24;
    return true;
}

void fromEnvironment(UserProxyConfig &out) {
    const char *proxy = environment("https_proxy", "HTTPS_PROXY");
    if (!proxy) proxy = environment("http_proxy", "HTTP_PROXY");
    if (proxy) {
        const std::string text = trim(proxy);
        if (text.rfind("pac+", 0) == 0)
            out.autoConfigUrl = text.substr(4);
        else if (text.rfind("wpad:", 0) == 0)
            out.autoDetect = true;
        else
            out.proxy = proxyHostPort(text);
    }
    if (const char *bypass = environment("no_proxy", "NO_PROXY")) {
        std::string list = bypass;
        std::size_t start = 0;
        while (start <= list.size()) {
            std::size_t end = list.find(',', start);
            if (end == std::string::npos) end = list.size();
            const std::string entry = trim(list.substr(start, end - start));
            if (!entry.empty()) out.proxyBypass += (out.proxyBypass.empty() ? "" : ";") + entry;
            start = end + 1;
        }
    }
}

class SavedEnvironment {
public:
    SavedEnvironment() {
        for (const char *name : kProxyVariables) {
            const char *value = std::getenv(name);
            saved_.emplace_back(value ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name);
        }
    }
    ~SavedEnvironment() {
        std::size_t i = 0;
        for (const char *name : kProxyVariables) {
            if (saved_[i])
                setenv(name, saved_[i]->c_str(), 1);
            else
                unsetenv(name);
            ++i;
        }
    }
    SavedEnvironment(const SavedEnvironment &) = delete;
    SavedEnvironment &operator=(const SavedEnvironment &) = delete;

private:
    std::vector<std::optional<std::string>> saved_;
};

}  // namespace

std::string proxyHostPort(const std::string &proxyUrl) {
    std::string text = proxyUrl;
    const auto scheme = text.find("://");
    if (scheme != std::string::npos) text = text.substr(scheme + 3);
    const auto slash = text.find('/');
    if (slash != std::string::npos) text.resize(slash);
    const auto at = text.rfind('@');
    if (at != std::string::npos) text = text.substr(at + 1);
    return text;
}

int getUserProxyConfig(UserProxyConfig &out) {
    out = UserProxyConfig{};
    RegistryKey key;
    const int rc = RegistryKey::open(RegistryHive::CurrentUser, kInternetSettingsKey, key);
    if (rc != 0 && rc != kRegistryNotFound) return rc;
    bool found = false;
    if (rc == 0) {
        std::uint32_t flag = 0;
        if (readDword(key, "AutoDetect", flag, found)) out.autoDetect = flag != 0;
        readString(key, "AutoConfigURL", out.autoConfigUrl, found);
        std::uint32_t enabled = 0;
        readDword(key, "ProxyEnable", enabled, found);
        std::string server;
        readString(key, "ProxyServer", server, found);
        if (enabled) out.proxy = server;
        readString(key, "ProxyOverride", out.proxyBypass, found);
    }
    if (!found) fromEnvironment(out);
    return 0;
}

int getAutoProxyForUrl(const std::string &url, const AutoProxyOptions &options, std::string &proxy) {
    proxy.clear();
    if (options.scriptUrl.empty() && !options.autoDetect) return -1;
    const std::string config = options.scriptUrl.empty() ? std::string("wpad://") : "pac+" + options.scriptUrl;
    std::lock_guard<std::mutex> lock(resolverMutex());
    SavedEnvironment saved;
    setenv("PX_CONFIG_ORDER", "config_envvar", 1);
    setenv("http_proxy", config.c_str(), 1);
    setenv("https_proxy", config.c_str(), 1);
    setenv("ftp_proxy", config.c_str(), 1);
    pxProxyFactory *factory = px_proxy_factory_new();
    if (!factory) return -1;
    char **answers = px_proxy_factory_get_proxies(factory, url.c_str());
    int rc = -1;
    if (answers && answers[0]) {
        const std::string first = answers[0];
        if (first.rfind("direct://", 0) == 0) {
            rc = 0;
        } else if (first.find("://") != std::string::npos) {
            proxy = proxyHostPort(first);
            rc = 0;
        }
    }
    if (answers) px_proxy_factory_free_proxies(answers);
    px_proxy_factory_free(factory);
    return rc;
}

}  // namespace orvalis::platform
