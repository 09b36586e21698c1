#pragma once

// The user's proxy configuration and the automatic proxy for one URL.
//
// The configuration comes from the current user's registry key
// "Software\Microsoft\Windows\CurrentVersion\Internet Settings" when it holds
// any of AutoDetect (REG_DWORD), AutoConfigURL, ProxyEnable (REG_DWORD),
// ProxyServer or ProxyOverride; the proxy text counts only with ProxyEnable
// not 0. Otherwise it comes from the environment: https_proxy, else
// http_proxy (either case), where "pac+URL" names a configuration script,
// "wpad://" asks for automatic detection and any other value gives the proxy
// as "host:port"; no_proxy (comma-separated) gives the bypass list, entries
// joined with ';'. Nothing configured is a direct connection.
//
// Scripts and detection are resolved per URL by libproxy's resolver program
// (/usr/bin/proxy), started for each question with the method as its only
// proxy setting, so that its script engine stays out of this process; its
// output is line-buffered (coreutils' stdbuf), so that the answer does not
// wait for an exit the resolver may not survive.

#include <string>

namespace orvalis::platform {

inline constexpr const char *kInternetSettingsKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

struct UserProxyConfig {
    bool autoDetect = false;
    std::string autoConfigUrl;
    std::string proxy;
    std::string proxyBypass;
};

// 0, or the registry's error reading the key (the configuration is then empty).
int getUserProxyConfig(UserProxyConfig &out);

// How the automatic proxy is found: a script URL, else detection.
struct AutoProxyOptions {
    std::string scriptUrl;
    bool autoDetect = false;
};

// 0 with the proxy as "host:port", empty for a direct connection; -1 when
// no answer could be found (no script, script unreachable or failing).
int getAutoProxyForUrl(const std::string &url, const AutoProxyOptions &options, std::string &proxy);

// "host:port" of a proxy URL such as "http://user:pw@host:3128/"; text
// without a scheme stays as it is.
std::string proxyHostPort(const std::string &proxyUrl);

}  // namespace orvalis::platform
