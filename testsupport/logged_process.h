#pragma once

// The process log of a test program, configured before the program's
// libraries take the logger.

#include <filesystem>

namespace orvalis::test {

// The libraries take the process logger while they load, and the logger
// reads "logger.conf" from the working folder once, then. The first call
// starts the program again, with the same arguments, in a new temporary
// folder holding a logger.conf that writes every line up to `severity` to a
// file there; in that run it goes back to the first working folder and
// returns the log file's path (the folder is removed at exit); it goes back
// to the first working folder when the tests start. Call it during the test
// file's static initialisation.
std::filesystem::path logToFileFromStart(int severity);

}  // namespace orvalis::test
