/*
 * Finds the user's proxy settings and, for one URL, asks an outside resolver which proxy to use.
 * getUserProxyConfig reads the registry values and turns to the environment only when none of them
 * exists, so the two sources are not mixed. getAutoProxyForUrl builds the resolver's setting from
 * a script URL or the wish for detection and calls runResolver, which spawns the program, sends
 * the URL, reads one line and reaps the child. proxyHostPort shortens the proxy URLs from the
 * environment and the resolver; the registry's ProxyServer text is taken as it stands.
 */
#include "proxy/userproxy.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <optional>

#include "registry/registry.h"

namespace orvalis::platform {

namespace {

// libproxy's resolver program: reads URLs on its standard input and
// answers each with a line of proxy URLs separated by blanks.
constexpr const char *kResolver = "/usr/bin/proxy";
// The resolver crashes while exiting in a few runs in a hundred (a race
// between its plugin threads). Its output to a pipe is buffered until exit,
// so such a crash would take the answer with it; coreutils' stdbuf makes it
// line-buffered, and the answer is out before the resolver exits.
constexpr const char *kLineBuffered = "/usr/bin/stdbuf";
constexpr int kResolverSeconds = 30;
// A run that ended by a signal before answering is repeated.
constexpr int kResolverRuns = 3;
constexpr std::size_t kAnswerLimit = 64 * 1024;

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

// `found` is set as soon as the value exists, even with the wrong type, because its presence alone
// makes the registry the source; `out` then keeps what it held.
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
    // Lowest byte first: 2c 01 00 00 gives 0x2c + 0x100 = 300. The top byte is widened to unsigned
    // before the shift, since 0x80 << 24 does not fit an int.
    out = value.data[0] | value.data[1] << 8 | value.data[2] << 16 | static_cast<std::uint32_t>(value.data[3]) << 24;
    return true;
}

void fromEnvironment(UserProxyConfig &out) {
    const char *proxy = environment("https_proxy", "HTTPS_PROXY");
    if (!proxy) proxy = environment("http_proxy", "HTTP_PROXY");
    if (proxy) {
        const std::string text = trim(proxy);
        // The prefixes have to be tested before proxyHostPort, which would cut a "pac+" URL down
        // to its host.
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
        // The last entry sets `end` to list.size() and `start` one past it, which ends the loop.
        // "a, b,,c" gives "a;b;c": blanks are trimmed and empty entries dropped.
        while (start <= list.size()) {
            std::size_t end = list.find(',', start);
            if (end == std::string::npos) end = list.size();
            const std::string entry = trim(list.substr(start, end - start));
            if (!entry.empty()) out.proxyBypass += (out.proxyBypass.empty() ? "" : ";") + entry;
            start = end + 1;
        }
    }
}

void closeFd(int &fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Runs the resolver with `config` as its only proxy setting and hands it
// `url`; the first line of its answer, or nothing on failure.
// The first answer line; `crashed` tells a run ended by a signal.
std::optional<std::string> runResolver(const std::string &config, const std::string &url, bool &crashed) {
    crashed = false;
    // The request goes over a socket, so that a resolver that died early
    // gives an error rather than SIGPIPE.
    int in[2] = {-1, -1}, out[2] = {-1, -1};
    // CLOEXEC keeps the parent's ends out of the child, while the copies dup2 makes as its
    // standard input and output do not carry the flag. A child holding in[1] would never see its
    // own input end.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) != 0) return std::nullopt;
    if (::pipe2(out, O_CLOEXEC) != 0) {
        closeFd(in[0]);
        closeFd(in[1]);
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const std::string order = "PX_CONFIG_ORDER=config_envvar";
    const std::string http = "http_proxy=" + config, https = "https_proxy=" + config, ftp = "ftp_proxy=" + config;
    const bool lineBuffered = ::access(kLineBuffered, X_OK) == 0;
    char *const direct[] = {const_cast<char *>(kResolver), nullptr};
    // stdbuf replaces itself with the program it starts, so `pid` and the exit status are the
    // resolver's own.
    char *const buffered[] = {const_cast<char *>(kLineBuffered), const_cast<char *>("-oL"),
                              const_cast<char *>(kResolver), nullptr};
    char *const *argv = lineBuffered ? buffered : direct;
    // This is the child's whole environment, so a no_proxy set for this process does not reach it.
    // The strings must outlive posix_spawn, which gets pointers into them.
    char *const envp[] = {const_cast<char *>(order.c_str()), const_cast<char *>(http.c_str()),
                          const_cast<char *>(https.c_str()), const_cast<char *>(ftp.c_str()), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp);
    posix_spawn_file_actions_destroy(&actions);
    closeFd(in[0]);
    // With this end still open here, read would not report the end of output when the resolver
    // exits.
    closeFd(out[1]);
    if (spawned != 0) {
        closeFd(in[1]);
        closeFd(out[0]);
        return std::nullopt;
    }
    const std::string request = url + "\n";
    const ssize_t written = ::send(in[1], request.data(), request.size(), MSG_NOSIGNAL);
    // Ends the resolver's input, so that it can finish after this one URL.
    closeFd(in[1]);
    std::string answer;
    bool complete = written == static_cast<ssize_t>(request.size());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kResolverSeconds);
    // A newline, the size limit or the end of output leaves `complete` set; a timeout or a failed
    // poll clears it, and the child is killed. The deadline covers the whole answer, not each
    // read.
    while (complete && answer.find('\n') == std::string::npos && answer.size() < kAnswerLimit) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                  std::chrono::steady_clock::now());
        pollfd poller{out[0], POLLIN, 0};
        if (left.count() <= 0 || ::poll(&poller, 1, static_cast<int>(left.count())) <= 0) {
            complete = false;
            break;
        }
        char buffer[4096];
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    closeFd(out[0]);
    if (!complete) ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed above for being late also ends by a signal. Counting only complete runs keeps
    // a timeout from being repeated, which could take 3 times 30 seconds.
    crashed = complete && WIFSIGNALED(status);
    const std::size_t end = answer.find('\n');
    if (!complete || end == std::string::npos) return std::nullopt;
    return answer.substr(0, end);
}

}  // namespace

// The path is cut before the user part, so an '@' in the path is not taken for the end of the
// credentials, and rfind lets a password contain one: after the scheme, "user:p@w@host:3128/x"
// becomes "user:p@w@host:3128", then "host:3128".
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
    // A missing key only means that nothing is configured there; any other error returns with
    // `out` already emptied.
    if (rc != 0 && rc != kRegistryNotFound) return rc;
    bool found = false;
    if (rc == 0) {
        std::uint32_t flag = 0;
        if (readDword(key, "AutoDetect", flag, found)) out.autoDetect = flag != 0;
        readString(key, "AutoConfigURL", out.autoConfigUrl, found);
        std::uint32_t enabled = 0;
        readDword(key, "ProxyEnable", enabled, found);
        std::string server;
        // Read even when the proxy is disabled, so that it counts for `found`: a server with
        // ProxyEnable 0 gives no proxy rather than the environment's.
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
    // One URL a line: a line break or NUL cannot be part of it.
    if (url.empty() || url.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) return -1;
    const std::string config = options.scriptUrl.empty() ? std::string("wpad://") : "pac+" + options.scriptUrl;
    if (config.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) return -1;
    std::optional<std::string> line;
    // Starts true to let the first run happen; after that only a crash without an answer leads to
    // another.
    bool crashed = true;
    for (int run = 0; run < kResolverRuns && !line && crashed; ++run) line = runResolver(config, url, crashed);
    if (!line) return -1;
    const std::string first = line->substr(0, line->find(' '));
    if (first.rfind("direct://", 0) == 0) return 0;
    if (first.find("://") == std::string::npos) return -1;
    proxy = proxyHostPort(first);
    return 0;
}

}  // namespace orvalis::platform
