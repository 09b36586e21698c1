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
        const std::string runtimes = preload();
        if (!runtimes.empty()) argv.push_back("LD_PRELOAD=" + runtimes);
        argv.insert(argv.end(), args.begin(), args.end());
        return orvalis::test::runCommand(argv);
    }
    // gnutls' p11tool over `provider`. With the sanitizer runtimes preloaded,
    // libc's locale lock is broken before any provider is loaded; once libc
    // has translated a message (dlerror, strerror) p11-kit's exit handler
    // waits for that lock for ever, with softhsm2 and opensc's module too. It
    // is stopped then, its output unbuffered; without the runtimes it has to
    // end by itself.
    orvalis::test::CommandResult p11tool(const std::string &provider, std::vector<std::string> args) const
    {
        const bool stopped = !preload().empty();
        std::vector<std::string> argv;
        if (stopped) argv = {"timeout", "-s", "KILL", "20", "stdbuf", "-o0"};
        argv.push_back("p11tool");
        argv.push_back("--provider=" + provider);
        argv.insert(argv.end(), args.begin(), args.end());
        orvalis::test::CommandResult result = (*this)(argv);
        if (stopped && (result.exitCode == 128 + 9 || result.termSignal == 9)) result.exitCode = 0;
        return result;
    }
    // Makes `folder` the clients' own folder of the remote-token file
    // ("orvalis_signer" in $XDG_DATA_HOME), where the module finds
    // "quenzelCloud.ini"; call it after setting `environment`.
    void useRemoteTokenFolder(const std::filesystem::path &folder)
    {
        const std::filesystem::path data = home.path() / "data";
        std::filesystem::create_directories(data);
        std::filesystem::create_directory_symlink(folder, data / "orvalis_signer");
        environment.push_back("XDG_DATA_HOME=" + data.string());
    }

    orvalis::test::TempDir home;
    std::vector<std::string> environment;  // NAME=value entries

private:
    // The sanitizer runtimes the sanitised module needs in an unsanitised client.
    static std::string preload()
    {
        std::string runtimes;
        for (const char *runtime : {ASAN_RUNTIME, UBSAN_RUNTIME})
            if (std::string(runtime).find('/') != std::string::npos)
                runtimes += std::string(runtimes.empty() ? "" : " ") + runtime;
        return runtimes;
    }
};
