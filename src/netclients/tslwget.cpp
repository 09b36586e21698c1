#include "src/netclients/tslwget.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "labasic/lasecure.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/config/registryhelpers.h"

extern char **environ;

namespace {

constexpr const char *kSystemWget = "/usr/bin/wget";
constexpr int kPollMilliseconds = 50;

struct StopEvent {
    std::mutex mutex;
    std::condition_variable pulsed;
    std::uint64_t generation = 0;
};

StopEvent &stopEvent() {
    static StopEvent event;
    return event;
}

std::string wgetProgram() {
    std::string installDir;
    const bool haveInstallDir = getInstallDir(installDir) && !installDir.empty();
    if (haveInstallDir) {
        const std::string own = installDir + (installDir.back() == '/' ? "" : "/") + "wget/wget";
        if (::access(own.c_str(), X_OK) == 0) return own;
    }
    if (::access(kSystemWget, X_OK) == 0) return kSystemWget;
    if (!haveInstallDir) throw OrvApiException(EORV_INV_REG);
    throw OrvApiException(EORV_TCP_CON);
}

bool isProxyVariable(const char *entry) {
    for (const char *name : {"http_proxy=", "https_proxy=", "HTTP_PROXY=", "HTTPS_PROXY=", "all_proxy=", "ALL_PROXY="})
        if (std::strncmp(entry, name, std::strlen(name)) == 0) return true;
    return false;
}

// Kills and reaps the child.
void endChild(pid_t pid) {
    ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

void pulseTslStopEvent() {
    StopEvent &event = stopEvent();
    {
        std::lock_guard<std::mutex> guard(event.mutex);
        ++event.generation;
    }
    event.pulsed.notify_all();
}

void runWget(const std::string &location, const std::string &workFile, const std::string &logFile,
             const std::string &proxy, int waitSeconds) {
    const std::string program = wgetProgram();
    std::vector<std::string> arguments = {program,
                                          location,
                                          "--no-clobber",
                                          "--no-use-server-timestamps",
                                          "--output-document=" + workFile,
                                          "--header=Accept: text/html,text/xml,application/xhtml+xml,"
                                          "application/xml;q=0.9,*/*;q=0.8",
                                          "--user-agent=Mozilla/5.0 (Windows NT 10.0; Win64; x64; rv:65.0) "
                                          "Gecko/20100101 Firefox/65.0",
                                          "--output-file=" + logFile,
                                          "--no-config"};
    if (!proxy.empty()) arguments.push_back("--execute=use_proxy=on");
    std::vector<std::string> environment;
    for (char **entry = environ; entry && *entry; ++entry)
        if (!isProxyVariable(*entry)) environment.emplace_back(*entry);
    if (!proxy.empty()) {
        environment.push_back("http_proxy=" + proxy);
        environment.push_back("https_proxy=" + proxy);
    }
    std::vector<char *> argv, envp;
    for (std::string &argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    for (std::string &variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);

    StopEvent &event = stopEvent();
    std::uint64_t generation;
    {
        std::lock_guard<std::mutex> guard(event.mutex);
        generation = event.generation;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    for (std::size_t i = environment.size() - (proxy.empty() ? 0 : 2); i < environment.size(); ++i)
        laSecureZero(environment[i].data(), environment[i].size());
    if (spawned != 0) throw OrvApiException(EORV_TCP_CON);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(waitSeconds);
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) return;
        if (done < 0 && errno != EINTR) {
            endChild(pid);
            throw OrvApiException(EORV_TCP_CON, "Timeout");
        }
        std::unique_lock<std::mutex> guard(event.mutex);
        const bool stopped = event.pulsed.wait_for(guard, std::chrono::milliseconds(kPollMilliseconds),
                                                   [&] { return event.generation != generation; });
        guard.unlock();
        if (stopped || std::chrono::steady_clock::now() >= deadline) {
            endChild(pid);
            throw OrvApiException(EORV_TCP_CON, "Timeout");
        }
    }
}
