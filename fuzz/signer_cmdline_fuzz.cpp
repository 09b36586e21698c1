// The signing program's command line from outside: arguments split at NUL
// bytes. The parse must take its files as one unchanged tail of the
// arguments and set one known action: signing for a file first, the switch's
// action for a valid switch, the starting one otherwise (then with no files).

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "src/qtgui/commandline.h"
#include "src/qtgui/guiaction.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::vector<std::string> arguments{"orvalis_signer"};
    std::string current;
    for (std::size_t i = 0; i < size && arguments.size() < 64; ++i) {
        if (data[i] == 0) {
            arguments.push_back(current);
            current.clear();
        } else {
            current.push_back(static_cast<char>(data[i]));
        }
    }
    if (!current.empty())
        arguments.push_back(current);
    std::vector<const char *> argv;
    for (const std::string &argument : arguments)
        argv.push_back(argument.c_str());

    const int argc = static_cast<int>(argv.size());
    const CommandLine line = parseCommandLine(argc, argv.data(), ActionMainWindow);
    const std::size_t tail = line.files.size();
    if (tail > arguments.size() - 1)
        std::abort();
    for (std::size_t i = 0; i < tail; ++i)
        if (line.files[i] != arguments[arguments.size() - tail + i])
            std::abort();
    if (argc < 2) {
        if (line.action != ActionMainWindow || tail != 0)
            std::abort();
        return 0;
    }
    const std::string &first = arguments[1];
    if (first.empty() || first[0] != '-') {
        if (line.action != ActionSign || tail != arguments.size() - 1)
            std::abort();
    } else if (line.action == ActionMainWindow) {
        if (tail != 0)
            std::abort();
    } else {
        const std::string valid = "cdeptuxz";
        if (first.size() != 2 || valid.find(first[1]) == std::string::npos || tail != arguments.size() - 2)
            std::abort();
    }
    return 0;
}
