#include "src/qtgui/commandline.h"

#include <cstring>

#include "src/qtgui/guiaction.h"

namespace {

// The action of a switch letter; -1 for an unlisted one.
int switchAction(char letter)
{
    switch (letter) {
    case 'c': return ActionContraSignature;
    case 'd': return ActionVerify;
    case 'e': return ActionProtect;
    case 'p': return ActionAddSignature;
    case 't': return ActionTimestamp;
    case 'u': return ActionUnprotectVerify;
    case 'x': return ActionDocumentView;
    case 'z': return ActionSignatureInfo;
    default: return -1;
    }
}

}  // namespace

CommandLine parseCommandLine(int argc, const char *const *argv, int initialAction)
{
    CommandLine line{initialAction, {}};
    if (argc < 2)
        return line;
    int first = 1;
    const char *argument = argv[1] ? argv[1] : "";
    if (argument[0] == '-') {
        const int action = std::strlen(argument) == 2 ? switchAction(argument[1]) : -1;
        if (action < 0)
            return line;
        line.action = action;
        first = 2;
    } else {
        line.action = ActionSign;
    }
    for (int i = first; i < argc; ++i)
        line.files.emplace_back(argv[i] ? argv[i] : "");
    return line;
}
