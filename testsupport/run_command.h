#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace orvalis::test {

struct CommandResult {
    int exitCode = -1;    // exit status, -1 when ended by a signal
    int termSignal = 0;   // the signal that ended it, 0 otherwise
    std::string out;      // captured stdout
    std::string err;      // captured stderr
    bool ok() const { return exitCode == 0; }
};

// Runs argv[0] (looked up in PATH) with the argument vector, no shell, feeding
// `input` to its stdin. A run longer than `timeout` is killed and throws
// std::runtime_error, as does a program that cannot be started.
CommandResult runCommand(const std::vector<std::string> &argv, std::string_view input = {},
                         std::chrono::milliseconds timeout = std::chrono::seconds(60));

// runCommand, and throws std::runtime_error (with the command and its stderr)
// unless it exits with 0; returns its stdout.
std::string runChecked(const std::vector<std::string> &argv, std::string_view input = {},
                       std::chrono::milliseconds timeout = std::chrono::seconds(60));

}  // namespace orvalis::test
