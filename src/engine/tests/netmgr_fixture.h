#pragma once

// An engine context with a profile of chosen servers and proxy, its
// processing report as text, and the log lines of a test, for the network
// client tests.

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "libutils/src/logger.h"

#include "src/config/srvparams.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/networkmanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofilekinds.h"
#include "src/messages/timestamptokenlist.h"

namespace netmgrtest {

inline ServerEntry server(const std::string &name, std::int32_t type, const std::string &url,
                          const std::string &user = "", const std::string &password = "") {
    ServerEntry entry;
    entry.name = name;
    entry.url = url;
    entry.type = type;
    entry.user = user;
    entry.password = password;
    return entry;
}

struct Context {
    explicit Context(const std::vector<ServerEntry> &servers = {}) {
        ctx.cfgManager.setContext(&ctx);
        ctx.netManager.init(&ctx);
        auto profile = createProfile(ORVPROFILE_PKCS11);
        profile->setUseSystemProxySettings(false);
        std::int32_t sequence = 1;
        for (const ServerEntry &entry : servers) profile->servers[sequence++] = entry;
        ctx.cfgManager.setProfile(std::move(profile));
    }
    void setProxy(const std::string &host, int port, const std::string &user = "", const std::string &password = "") {
        ctx.cfgManager.currentProfile()->setProxy(host.c_str(), port, user.c_str(), password.c_str());
    }
    // What the report holds so far, without the XML declaration; the next
    // call returns only what follows.
    std::string report() {
        const std::int32_t size = ctx.reportBuffer.GetSize();
        std::string text;
        if (size > 0) text.assign(reinterpret_cast<const char *>(ctx.reportBuffer.GetPointer(0)), size);
        ctx.reportBuffer.Clear();
        const std::string declaration = "<?xml version=\"1.0\"?>";
        if (text.compare(0, declaration.size(), declaration) == 0) text.erase(0, declaration.size());
        return text;
    }

    ORVctx ctx;
};

// A context whose timestamp servers are `urls`, its requests unsigned
// (option 3 is on by default).
inline std::unique_ptr<Context> timestampContext(const std::vector<std::string> &urls) {
    std::vector<ServerEntry> servers;
    for (const std::string &url : urls) servers.push_back(server("tsa", 3, url));
    auto context = std::make_unique<Context>(servers);
    context->ctx.cfgManager.setOption(ORVOPT_SIGN_TS_REQUEST, 0, true);
    return context;
}

// The log lines of the test, written to standard error.
class LogCapture {
public:
    LogCapture() {
        Logger *logger = getLogger();
        saved_ = {logger->enabled, logger->console, logger->severity};
        logger->enabled = logger->console = true;
        logger->severity = kLogDebug;
        testing::internal::CaptureStderr();
    }
    ~LogCapture() {
        if (!taken_) testing::internal::GetCapturedStderr();
        restore();
    }
    std::string text() {
        taken_ = true;
        restore();
        return testing::internal::GetCapturedStderr();
    }

private:
    void restore() {
        Logger *logger = getLogger();
        logger->enabled = saved_.enabled;
        logger->console = saved_.console;
        logger->severity = saved_.severity;
    }
    struct {
        bool enabled, console;
        int severity;
    } saved_{};
    bool taken_ = false;
};

// How many times `what` occurs in `text`.
inline std::size_t occurrences(const std::string &text, const std::string &what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The level tag ("[ERROR]" ...) of the first captured line holding `text`,
// "" when no line does.
inline std::string levelOf(const std::string &log, const std::string &text) {
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        if (line.find(text) == std::string::npos) continue;
        for (const char *tag : {"[FATAL]", "[ERROR]", "[WARNING]", "[INFO]", "[DEBUG]", "[TRACE]"})
            if (line.find(tag) != std::string::npos) return tag;
    }
    return "";
}

}  // namespace netmgrtest
