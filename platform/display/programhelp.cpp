/*
 * Builds and prints the help text of a program. helpText first measures the forms to fix one
 * column for the whole list, then lays out each line with it, and answerHelp prints the finished
 * text only when the first argument asks for it.
 */
#include "display/programhelp.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace orvalis::platform {

namespace {

// Width of the form column, in characters, unless a form needs more.
constexpr std::size_t kFormColumn = 17;

std::size_t characters(const char *utf8)
{
    std::size_t count = 0;
    // Counts the bytes that do not continue a UTF-8 sequence: "ż" is two bytes but one character.
    for (const char *p = utf8; *p; ++p)
        count += (static_cast<unsigned char>(*p) & 0xC0) != 0x80;
    return count;
}

void appendLine(std::string &text, std::size_t column, const char *form, const char *meaning)
{
    text += "  ";
    text += form;
    // The column must not be narrower than the form, or the unsigned subtraction wraps; helpText
    // ensures this.
    text.append(column - characters(form), ' ');
    text += meaning;
    text += '\n';
}

}  // namespace

bool helpRequested(int argc, const char *const *argv)
{
    return argc >= 2 && argv[1] && std::strcmp(argv[1], "--help") == 0;
}

std::string helpText(const std::string &usage, const std::vector<HelpLine> &lines, const std::string &closing)
{
    std::size_t column = kFormColumn;
    // Leaves at least two spaces after the longest form: one of 20 characters moves the column to
    // 22.
    for (const HelpLine &line : lines)
        column = std::max(column, characters(line.form) + 2);
    std::string text = "Użycie: " + usage + '\n';
    for (const HelpLine &line : lines)
        appendLine(text, column, line.form, line.meaning);
    appendLine(text, column, "--help", "ten opis");
    return text + closing;
}

bool answerHelp(int argc, const char *const *argv, const std::string &text)
{
    if (!helpRequested(argc, argv))
        return false;
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
    return true;
}

}  // namespace orvalis::platform
