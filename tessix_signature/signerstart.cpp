#include "tessix_signature/signerstart.h"

#include <spawn.h>
#include <sys/types.h>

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

bool startProgram(const std::vector<std::string> &argv) {
    if (argv.empty()) return false;
    std::vector<char *> pointers;
    pointers.reserve(argv.size() + 1);
    for (const std::string &argument : argv) pointers.push_back(const_cast<char *>(argument.c_str()));
    pointers.push_back(nullptr);
    pid_t pid = 0;
    return posix_spawn(&pid, argv.front().c_str(), nullptr, nullptr, pointers.data(), environ) == 0;
}

}  // namespace orvalis::launcher
