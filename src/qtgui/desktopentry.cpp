/*
 * Turns a desktop id and a document into a command line. findDesktopEntry() gives the kind of path
 * that desktopEntryCommand() reads; that function picks the Exec and Name values out of the main
 * group, undoes the string escapes of Exec and hands both to execArguments(), which splits and
 * fills in one pass. An empty result stands for failure in all three, so callers test for
 * emptiness. No state is kept between calls.
 */
#include "src/qtgui/desktopentry.h"

#include <cstdlib>
#include <iterator>
#include <sstream>

#include <sys/stat.h>

#include "libutils/src/regularfile.h"

namespace {

constexpr std::size_t kMaxEntryBytes = 64 * 1024;
constexpr std::size_t kMaxArguments = 256;

std::string environmentOr(const char *name, const std::string &fallback)
{
    const char *value = std::getenv(name);
    // A variable set to the empty string counts as unset and gives the fallback.
    return value && *value ? std::string(value) : fallback;
}

bool isRegularFile(const std::string &path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// The string-level escapes of a desktop entry value (\s \n \t \r \\).
std::string unescapeValue(const std::string &value)
{
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        switch (value[++i]) {
        case 's': out += ' '; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case '\\': out += "\\\\"; break;  // still an escape of the Exec quoting
        // An unknown escape keeps its backslash for the quoting step: "a\"b" leaves here unchanged
        // and becomes the argument a"b in execArguments().
        default: out += '\\'; out += value[i];
        }
    }
    return out;
}

}  // namespace

std::string findDesktopEntry(const std::string &desktopId)
{
    // The id must be a single file name: with a slash, "../x.desktop" would point out of the
    // applications folder.
    if (desktopId.empty() || desktopId.find('/') != std::string::npos || desktopId.front() == '.')
        return {};
    const char *home = std::getenv("HOME");
    std::string folders = environmentOr("XDG_DATA_HOME", std::string(home ? home : "") + "/.local/share");
    folders += ':' + environmentOr("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
    std::istringstream list(folders);
    for (std::string folder; std::getline(list, folder, ':');) {
        if (folder.empty())
            continue;
        const std::string candidate = folder + "/applications/" + desktopId;
        // Folders are tried in order, so an entry under the user's data folder hides one of the
        // same name under /usr/share.
        if (isRegularFile(candidate))
            return candidate;
    }
    return {};
}

std::vector<std::string> execArguments(const std::string &exec, const std::string &document,
                                       const std::string &name, const std::string &entryPath)
{
    std::vector<std::string> arguments;
    std::string current;
    bool inArgument = false, quoted = false, namesFile = false;
    auto finish = [&] {
        if (inArgument)
            arguments.push_back(current);
        current.clear();
        inArgument = false;
    };
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (quoted) {
            if (c == '"') {
                quoted = false;
            } else if (c == '\\' && i + 1 < exec.size()) {
                current += exec[++i];
            } else {
                current += c;
            }
            continue;
        }
        if (c == ' ' || c == '\t') {
            finish();
            continue;
        }
        // Set before the quote is looked at, so that "" yields an empty argument instead of
        // nothing.
        inArgument = true;
        if (c == '"') {
            quoted = true;
        } else if (c == '%' && i + 1 < exec.size()) {
            switch (exec[++i]) {
            case 'f': case 'F': case 'u': case 'U':
                current += document;
                namesFile = true;
                break;
            case 'c': current += name; break;
            case 'k': current += entryPath; break;
            case '%': current += '%'; break;
            default: break;  // %i and the deprecated codes stand for nothing here
            }
            // A code that expanded to nothing and stands alone leaves no argument: `viewer %i %f`
            // gives viewer and the document, without an empty string between them.
            if (current.empty() && (i + 1 == exec.size() || exec[i + 1] == ' '))
                inArgument = false;
        } else if (c == '%') {
            // A lone % as the last character names no code, which makes the value malformed.
            return {};
        } else {
            current += c;
        }
        if (arguments.size() > kMaxArguments)
            return {};
    }
    if (quoted)
        return {};
    finish();
    if (arguments.empty())
        return {};
    if (!namesFile)
        arguments.push_back(document);
    return arguments;
}

std::vector<std::string> desktopEntryCommand(const std::string &entryPath, const std::string &document)
{
    std::string text;
    if (readRegularFile(entryPath, text, kMaxEntryBytes) != FileRead::Read)
        return {};
    std::istringstream lines(text);
    std::string exec, name, group;
    bool haveExec = false;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line.front() == '[') {
            group = line;
            continue;
        }
        // Other groups, such as [Desktop Action new], can hold an Exec of their own, which must
        // not be taken for the main one.
        if (group != "[Desktop Entry]")
            continue;
        const auto equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        std::string key = line.substr(0, equals);
        while (!key.empty() && key.back() == ' ')
            key.pop_back();
        std::size_t start = equals + 1;
        while (start < line.size() && line[start] == ' ')
            ++start;
        // The first Exec line wins, even an empty one, which then fails in execArguments(). Name
        // is the first non-empty one; `Name[pl]` is a different key and is passed over.
        if (key == "Exec" && !haveExec) {
            exec = unescapeValue(line.substr(start));
            haveExec = true;
        } else if (key == "Name" && name.empty()) {
            name = line.substr(start);
        }
    }
    return haveExec ? execArguments(exec, document, name, entryPath) : std::vector<std::string>{};
}
