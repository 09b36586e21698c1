#include "tessix_signature/signerstart.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "registry/registrystring.h"

extern char **environ;

namespace orvalis::launcher {

bool readInstallFolder(std::string &folder) {
    folder.clear();
    if (!platform::readRegistryString(platform::RegistryHive::LocalMachine, kSignerKeyPath, kInstallFolderValue,
                                      kInstallFolderBytes, folder))
        return false;
    return !folder.empty() && folder.front() == '/';
}

std::string signerProgramPath(const std::string &installFolder) {
    std::string path = installFolder;
    if (path.empty() || (path.back() != '/' && path.back() != '\\')) path += '/';
    return path + kSignerProgramName;
}

std::vector<std::string> signerArguments(const std::string &program, const char *signerSwitch,
                                         const std::vector<std::string> &paths) {
    std::vector<std::string> argv;
    argv.reserve(paths.size() + 2);
    argv.push_back(program);
    if (signerSwitch) argv.emplace_back(signerSwitch);
    argv.insert(argv.end(), paths.begin(), paths.end());
    return argv;
}

namespace {

// In the started program only standard input, output and error stay open:
// every other descriptor is closed when it starts. Safe after fork.
void closeOthersOnStart() {
    if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
    rlimit limit{};
    const rlim_t last = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                            ? limit.rlim_cur
                            : 65536;
    for (rlim_t fd = 3; fd < last; ++fd) {
        const int flags = ::fcntl(static_cast<int>(fd), F_GETFD);
        if (flags >= 0) ::fcntl(static_cast<int>(fd), F_SETFD, flags | FD_CLOEXEC);
    }
}

void reportError(int fd, int error) {
    while (::write(fd, &error, sizeof error) < 0 && errno == EINTR) {
    }
}

}  // namespace

// The host forks a child that forks the program and ends at once: the host
// reaps the child without waiting for the program, which is nobody's child
// of the host and is reaped by the system. A pipe closed on exec tells the
// host whether the program started.
bool startProgram(const std::vector<std::string> &argv) {
    if (argv.empty()) return false;
    std::vector<char *> pointers;
    pointers.reserve(argv.size() + 1);
    for (const std::string &argument : argv) pointers.push_back(const_cast<char *>(argument.c_str()));
    pointers.push_back(nullptr);
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return false;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (child == 0) {
        const pid_t program = ::fork();
        if (program < 0) reportError(report[1], errno);
        if (program != 0) ::_exit(0);
        closeOthersOnStart();
        ::execve(pointers.front(), pointers.data(), environ);
        reportError(report[1], errno);
        ::_exit(127);
    }
    ::close(report[1]);
    int error = 0;
    ssize_t got;
    do got = ::read(report[0], &error, sizeof error);
    while (got < 0 && errno == EINTR);
    ::close(report[0]);
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    return got == 0;
}

}  // namespace orvalis::launcher
