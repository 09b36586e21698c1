/*
 * Restarts the test program once so that its log settings exist before its libraries load again.
 * An environment variable tells the two runs apart: without it, the call builds the folder with
 * logger.conf, exports the path and replaces the process; with it, the call registers the folder's
 * removal and returns the log path. Severity therefore matters in the first run alone.
 */
#include "testsupport/logged_process.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace orvalis::test {

namespace {

constexpr const char *kLogFolderVariable = "ORVALIS_TEST_LOG_FOLDER";

// A function's own object: the caller runs during static initialisation,
// maybe before this file's objects are made.
std::filesystem::path &runFolder() {
    static std::filesystem::path folder;
    return folder;
}

void removeRunFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(runFolder(), ignored);
}

[[noreturn]] void fail(const char *what) {
    std::perror(what);
    std::_Exit(2);
}

// The program's own arguments, as the kernel keeps them.
std::vector<std::string> ownArguments() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> arguments;
    // Each argument ends in a zero octet, so the search starts again one past it; an empty
    // argument between two zeros is kept.
    for (std::size_t at = 0; at < all.size();) {
        const std::size_t end = all.find('\0', at);
        arguments.push_back(all.substr(at, end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return arguments;
}

}  // namespace

std::filesystem::path logToFileFromStart(int severity) {
    if (const char *folder = std::getenv(kLogFolderVariable)) {
        runFolder() = folder;
        // runFolder() is first called above, so its static path is built before this registration
        // and destroyed only after the handler has run.
        std::atexit(removeRunFolder);
        return runFolder() / "process.log";
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "orvalis-log-XXXXXX").string();
    if (!mkdtemp(pattern.data())) fail("mkdtemp");
    const std::filesystem::path folder = pattern;
    std::error_code error;
    std::filesystem::create_directory(folder / "orvalis_signer", error);
    if (error) fail("mkdir");
    // The stream is a temporary, so the file is flushed and closed at this statement's end, before
    // execv replaces the process.
    std::ofstream(folder / "orvalis_signer" / "logger.conf") << "file = " << (folder / "process.log").string()
                                                             << "\nseverity = " << severity << "\n";
    if (setenv(kLogFolderVariable, folder.c_str(), 1) != 0 || setenv("XDG_DATA_HOME", folder.c_str(), 1) != 0)
        fail("setenv");
    std::vector<std::string> arguments = ownArguments();
    std::vector<char *> argv;
    for (std::string &argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    execv("/proc/self/exe", argv.data());
    fail("execv");
}

}  // namespace orvalis::test
