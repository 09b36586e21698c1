/*
 * Turns the arguments into an action with a list of files, and builds the help text. One switch
 * table serves both the parser and the help, so a new row is accepted and documented at once.
 */
#include "src/qtgui/commandline.h"

#include <cstring>

#include "platform/display/programhelp.h"
#include "src/qtgui/guiaction.h"

namespace {

struct Switch {
    char letter;
    int action;
    const char *meaning;
};

constexpr Switch kSwitches[] = {
    {'d', ActionVerify, "weryfikacja podpisów plików"},
    {'u', ActionUnprotectVerify, "odszyfrowanie i weryfikacja plików"},
    {'p', ActionAddSignature, "dodanie podpisu do podpisanych plików"},
    {'t', ActionTimestamp, "dodanie znacznika czasu do podpisów plików"},
    {'c', ActionContraSignature, "złożenie kontrasygnaty"},
    {'z', ActionSignatureInfo, "atrybuty podpisu pierwszego pliku"},
    {'x', ActionDocumentView, "podpisany dokument pierwszego pliku"},
    {'e', ActionProtect, "szyfrowanie (bez okna: program kończy pracę)"},
};

// The action of a switch letter; -1 for an unlisted one.
int switchAction(char letter)
{
    for (const Switch &entry : kSwitches)
        if (entry.letter == letter)
            return entry.action;
    return -1;
}

}  // namespace

CommandLine parseCommandLine(int argc, const char *const *argv, int initialAction)
{
    CommandLine line{initialAction, {}};
    if (argc < 2)
        return line;
    if (orvalis::platform::helpRequested(argc, argv)) {
        line.help = true;
        return line;
    }
    int first = 1;
    const char *argument = argv[1] ? argv[1] : "";
    // "-" has length 1 and "-dp" length 3, so both give -1, as an unlisted letter does; the result
    // then keeps initialAction and an empty file list.
    if (argument[0] == '-') {
        const int action = std::strlen(argument) == 2 ? switchAction(argument[1]) : -1;
        if (action < 0)
            return line;
        line.action = action;
        first = 2;
    } else {
        line.action = ActionSign;
    }
    // A null entry becomes an empty path, since a std::string must not be built from null. With
    // "-d a -p" both "a" and "-p" are files.
    for (int i = first; i < argc; ++i)
        line.files.emplace_back(argv[i] ? argv[i] : "");
    return line;
}

std::string commandLineHelp(const char *program)
{
    const std::string name = program && *program ? program : "orvalis_signer";
    // Filled completely before the first c_str() below is taken: a later push_back could move the
    // strings and invalidate earlier pointers.
    std::vector<std::string> forms;
    for (const Switch &entry : kSwitches)
        forms.push_back(std::string("-") + entry.letter + " pliki...");
    std::vector<orvalis::platform::HelpLine> lines{{"bez argumentów", "okno główne programu"},
                                                   {"pliki...", "podpisanie plików"}};
    // forms has one entry per table row in the same order, so index i pairs each form with its
    // meaning.
    for (std::size_t i = 0; i < forms.size(); ++i)
        lines.push_back({forms[i].c_str(), kSwitches[i].meaning});
    return orvalis::platform::helpText(name + " [przełącznik] [pliki...]", lines,
                                       "Przełącznik bez plików otwiera okno główne.\n");
}
