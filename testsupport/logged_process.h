#pragma once

// The process log of a test program, configured before the program's
// libraries take the logger.

#include <filesystem>

namespace orvalis::test {

// The libraries take the process logger while they load, and the logger
// reads "logger.conf" from the user's settings folder once, then. The first
// call starts the program again, with the same arguments, with
// XDG_DATA_HOME set to a new temporary folder whose "orvalis_signer" holds a
// logger.conf that writes every line up to `severity` to a file there; in
// that run it returns the log file's path (the folder is removed at exit).
// Call it during the test file's static initialisation.
std::filesystem::path logToFileFromStart(int severity);

}  // namespace orvalis::test
