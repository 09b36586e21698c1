#pragma once

// The signing program's command line, without Qt so that it can be fuzzed.
// From the second argument on: before the first file or switch, an argument
// beginning with "-" must be exactly two characters, "-" and one of c d e p t
// u x z, else parsing stops there with the action and files as they are; a
// valid switch sets its action and every later argument is a file. An
// argument not beginning with "-" sets the action to signing and it and every
// later argument are files. "--help" as the first argument asks for the
// switches instead of a window.

#include <string>
#include <vector>

struct CommandLine {
    int action;
    std::vector<std::string> files;
    bool help = false;
};

CommandLine parseCommandLine(int argc, const char *const *argv, int initialAction);

// The text "--help" prints: the usage line and every switch the parser
// accepts.
std::string commandLineHelp(const char *program);
