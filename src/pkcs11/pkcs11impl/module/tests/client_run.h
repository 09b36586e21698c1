#pragma once

// Running independent clients of the test build of the module.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

inline bool onPath(const std::string &program)
{
    const char *path = std::getenv("PATH");
    if (!path) return false;
    std::string dirs = path;
    for (std::size_t start = 0; start <= dirs.size();) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        if (::access((dirs.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

inline std::string readFile(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeFile(const std::filesystem::path &file, const std::string &data)
{
    std::ofstream(file, std::ios::binary) << data;
}

// A client run under a temporary HOME; the sanitised module gets its runtimes
// preloaded into the unsanitised client.
class ClientRun {
public:
    orvalis::test::CommandResult operator()(std::vector<std::string> args) const
    {
        std::vector<std::string> argv{"env", "HOME=" + home.path().string(), "ASAN_OPTIONS=detect_leaks=0"};
        argv.insert(argv.end(), environment.begin(), environment.end());
        std::string preload;
        for (const char *runtime : {ASAN_RUNTIME, UBSAN_RUNTIME})
            if (std::string(runtime).find('/') != std::string::npos) preload += std::string(preload.empty() ? "" : " ") + runtime;
        if (!preload.empty()) argv.push_back("LD_PRELOAD=" + preload);
        argv.insert(argv.end(), args.begin(), args.end());
        return orvalis::test::runCommand(argv);
    }
    orvalis::test::TempDir home;
    std::vector<std::string> environment;  // NAME=value entries
};
