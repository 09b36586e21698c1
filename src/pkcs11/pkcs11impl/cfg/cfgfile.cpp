/*
 * Parses option files into sections kept in memory and answers reads, writes, enumerations and
 * deletions from there. Load takes the file line by line: ParseLine splits a line into section,
 * option and value, ParseContinuation adds the lines that follow a trailing backslash, and the
 * finished option is stored in its section. Section paths are kept with backslashes, whatever
 * separators the file uses. The ini variant remembers the last [section] header between lines and
 * leaves option lines to the plain parser. WriteString only marks the source as changed; Flush
 * then saves it.
 */
#include "src/pkcs11/pkcs11impl/cfg/cfgfile.h"

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "file/fileio.h"
#include "libutils/src/sysmessage.h"
#include "src/pkcs11/pkcs11impl/cfg/cfgpath.h"
#include "src/pkcs11/pkcs11impl/cfg/cfgquote.h"
#include "src/pkcs11/pkcs11impl/cfg/cfgtext.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The result points into the caller's characters, so the string behind it has to outlive it.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// A final backslash (and the blanks before it) removed; true when there was one.
bool cutContinuation(std::string_view &s) {
    // Only the last character is looked at, so the caller has to trim trailing blanks first.
    if (s.empty() || s.back() != '\\') return false;
    s.remove_suffix(1);
    s = trimmed(s);
    return true;
}

void removeSpaces(std::string &s) {
    std::string out;
    // When stripping fails the text stays as it was.
    if (CfgStripBlanks(s.data(), s.size(), out)) s = std::move(out);
}

const char *systemText() {
    const char *text = formatSystemMessage(-1, nullptr, 0);
    // Never null, because the callers print it with %s.
    return text ? text : "";
}

}  // namespace

CfgFile::CfgFile() { commentPrefixes_.Add("#"); }

bool CfgFile::Open() {
    ClearErrorText();
    // loadState_ is -1 when no load is pending, 0 after a failed one and 1 after a good one. A
    // Load made just before Open is therefore used instead of reading the file twice. The reset
    // below makes the result count once, so the next Open reads the file again.
    const bool result = loadState_ == -1 ? Load() : loadState_ == 1;
    loadState_ = -1;
    return result;
}

std::string CfgFile::ReadString(const char *section, const char *option, const char *defaultText, bool &found) {
    found = false;
    if (const CfgSection *s = FindSection(section ? section : "")) {
        const char *text;
        // A record that holds no string counts as not found, and the default is returned.
        if (const CfgParamAndValue *record = s->FindByName(option, OptionsIgnoreCase()); record && record->GetString(text)) {
            found = true;
            return text;
        }
    }
    return defaultText ? defaultText : "";
}

bool CfgFile::WriteString(const char *section, const char *option, const char *text) {
    CfgSection *s = sections_.FindOrCreate(section ? section : "", SectionsIgnoreCase());
    if (!s) return false;
    CfgParamAndValue *record = s->Set(option, kCfgTypeString, false, OptionsIgnoreCase());
    if (!record) return false;
    const char *old;
    // Writing the value already held leaves the changed flag alone, so Flush does not rewrite the
    // file for it.
    if (record->GetString(old) && std::strcmp(old, text ? text : "") == 0) return true;
    if (!record->SetString(text)) return false;
    SetFlags(true, kCfgSourceChanged);
    return true;
}

bool CfgFile::Flush() { return TestFlags(kCfgSourceChanged) ? Save() : true; }

int CfgFile::EnumOptions(const char *section, CfgCursor &cursor, std::string &option, std::int32_t &type) {
    const CfgSection *s = FindSection(section ? section : "");
    // A missing section is a failure; an existing one without options gives the end at once.
    if (!s) return kCfgEnumFailed;
    // A null position means both "not begun" and "past the last", and only `started` tells them
    // apart.
    if (!cursor.started) {
        cursor.started = true;
        cursor.position = s->GetHeadPosition();
    }
    if (!cursor.position) return kCfgEnumEnd;
    // GetNext also moves the cursor on, so the record returned is the one it stood at before.
    const CfgParamAndValue *record = s->GetNext(cursor.position);
    option = record->GetName();
    const char *text = "";
    record->GetString(text);
    std::int32_t number;
    // The type is guessed from the text: "int:5" is an integer, "hex:0a" is binary. Without a
    // prefix only the integer test is made, so a bare true or false is not reported as a boolean.
    if (std::strncmp(text, "int:", 4) == 0)
        type = kCfgTypeInt;
    else if (std::strncmp(text, "bool:", 5) == 0)
        type = kCfgTypeBool;
    else if (std::strncmp(text, "hex:", 4) == 0)
        type = kCfgTypeBinary;
    else
        type = CfgParseInt(text, number) ? kCfgTypeInt : kCfgTypeString;
    return kCfgEnumItem;
}

int CfgFile::EnumSections(const char *section, CfgCursor &cursor, std::string &subsection) {
    if (cursor.started && !cursor.position) return kCfgEnumEnd;
    cursor.started = true;
    const CfgSection *child = sections_.NextChild(section, cursor.position, SectionsIgnoreCase());
    if (!child) return kCfgEnumEnd;
    subsection = child->GetShortName();
    return kCfgEnumItem;
}

bool CfgFile::DeleteOption(const char *section, const char *option) {
    CfgSection *s = FindSection(section ? section : "");
    if (!s) return false;
    // A null or empty option name means all options: the section is emptied but stays in the list.
    if (option && *option) return s->RemoveByName(option, OptionsIgnoreCase());
    s->RemoveAll();
    return true;
}

bool CfgFile::DeleteSection(const char *section, bool recursive) {
    CfgSection *s = FindSection(section ? section : "");
    if (!s) return false;
    const std::string name = s->GetName();
    if (recursive) {
        // The names are gathered before anything is deleted, since removing sections during the
        // walk could leave the cursor on a deleted entry. Full paths are kept because the
        // recursive call looks each child up from the root.
        std::vector<std::string> children;
        ListPosition cursor = nullptr;
        while (const CfgSection *child = sections_.NextChild(name.c_str(), cursor, SectionsIgnoreCase()))
            children.emplace_back(child->GetName());
        for (const auto &child : children) DeleteSection(child.c_str(), true);
    } else {
        s->RemoveAll();
        // A section with subsections is only emptied. With a and a\b present, a plain delete of a
        // leaves both, while a recursive one removes a\b and then a.
        if (sections_.CountChildren(name.c_str(), SectionsIgnoreCase()) > 0) return true;
    }
    sections_.DeleteAt(sections_.Find(s));
    return true;
}

bool CfgFile::StartsWithComment(const char *text, std::size_t length, const char **prefix) {
    for (ListPosition pos = commentPrefixes_.GetHeadPosition(); pos;) {
        const char *p = commentPrefixes_.GetNext(pos);
        const std::size_t n = std::strlen(p);
        // An empty prefix would match everywhere and turn all text into comment, so it is skipped.
        // The length test keeps the comparison inside the line.
        if (n > 0 && n <= length && std::memcmp(text, p, n) == 0) {
            if (prefix) *prefix = p;
            return true;
        }
    }
    return false;
}

bool CfgFile::StripComment(std::string &out, const char *line, std::size_t length) {
    std::size_t i = 0;
    while (i < length) {
        // Comment marks inside quotes are text: in `a = "x#y" # z` the cut falls at the second #.
        // Outside quotes a mark needs no blank before it, so `a = b#c` leaves `a = b`.
        if (line[i] == '"') {
            const std::size_t close = CfgQuoteEnd(line, length, i);
            if (close == std::string::npos) {
                // With an unclosed quote the whole line is kept, which lets the parser see and
                // report it.
                i = length;
                break;
            }
            i = close + 1;
        } else if (StartsWithComment(line + i, length - i, nullptr)) {
            break;
        } else {
            ++i;
        }
    }
    out.assign(line, i);
    return true;
}

int CfgFile::ParseLine(std::string &option, std::string &value, std::string &section, const char *line,
                       std::size_t length) {
    // Load reuses these strings for line after line, and an empty option tells it that there is
    // nothing to store.
    option.clear();
    value.clear();
    section.clear();
    std::string stripped;
    StripComment(stripped, line, length);
    std::string_view text = trimmed(stripped);
    // The comment is already gone here, so a backslash before a comment still continues the line,
    // and one inside the comment does not.
    const bool continues = cutContinuation(text);
    if (text.empty()) return kCfgLineDone;

    std::size_t sep = 0;
    bool openQuote = false;
    // Finds the first separator outside quotes. With '=' as separator, `"a=b" = c=d` splits after
    // the closing quote, and the later '=' stays in the value.
    while (sep < text.size() && text[sep] != static_cast<char>(separator_)) {
        if (text[sep] == '"') {
            const std::size_t close = CfgQuoteEnd(text.data(), text.size(), sep);
            if (close == std::string::npos) {
                openQuote = true;
                sep = text.size();
                break;
            }
            // Moves to the closing quote; the increment below steps past it.
            sep = close;
        }
        ++sep;
    }
    if (sep >= text.size()) {
        if (openQuote)
            AddError("%s(%u): No closing \" character in line", GetName(), lineNumber_);
        else
            AddError("%s(%u): No option-value separator ('%c' character) in line", GetName(), lineNumber_,
                     static_cast<char>(separator_));
        return kCfgLineBad;
    }
    const std::string_view namePart = trimmed(text.substr(0, sep));
    std::string name;
    if (!CfgUnquote(namePart.data(), namePart.size(), name, false)) {
        AddError("%s(%u): Invalid quoted option name", GetName(), lineNumber_);
        return kCfgLineBad;
    }
    std::string translated;
    // Runs after unquoting, so separators inside a quoted name split it too. The last backslash
    // divides path and option: with "." as separator, net.proxy.host gives section net\proxy and
    // option host.
    if (TranslateSeparators(translated, name.c_str(), true)) {
        const std::size_t cut = translated.rfind('\\');
        section = translated.substr(0, cut);
        option = translated.substr(cut + 1);
    } else {
        option = translated;
    }
    if (TestFileFlags(kCfgFileOptionNoSpaces)) removeSpaces(option);
    if (TestFileFlags(kCfgFileSectionNoSpaces)) removeSpaces(section);
    if (option.empty()) {
        AddError("%s(%u): Empty option name", GetName(), lineNumber_);
        return kCfgLineBad;
    }
    const std::string_view valuePart = text.substr(sep + 1);
    if (!CfgUnquote(valuePart.data(), valuePart.size(), value, true)) {
        AddError("%s(%u): Invalid quoted option value", GetName(), lineNumber_);
        return kCfgLineBad;
    }
    return continues ? kCfgLineContinues : kCfgLineDone;
}

int CfgFile::ParseContinuation(std::string &value, const char *line, std::size_t length) {
    std::string stripped;
    StripComment(stripped, line, length);
    std::string_view text = trimmed(stripped);
    // The backslash is cut before the empty test: a lone backslash adds nothing but keeps the
    // value going, while a blank line ends it.
    const int result = cutContinuation(text) ? kCfgLineContinues : kCfgLineDone;
    if (text.empty()) return result;
    if (text.front() == '"') {
        std::string part;
        // A quoted part is joined without a space, so its own blanks are exact. After value a, the
        // line b gives "a b", but the line "b" in quotes gives "ab".
        if (!CfgUnquote(text.data(), text.size(), part, true)) {
            AddError("%s(%u): Invalid quoted (continued) option value", GetName(), lineNumber_);
            return kCfgLineBad;
        }
        value += part;
    } else {
        if (!value.empty() && value.back() != ' ') value += ' ';
        value += text;
    }
    return result;
}

bool CfgFile::TranslateSeparators(std::string &out, const char *name, bool reading) {
    out = name ? name : "";
    const bool hasBackslash = out.find('\\') != std::string::npos;
    const char *first = FirstSeparator();
    if (!reading) {
        // Writing goes the other way: inner backslashes become the first configured separator, and
        // the result tells whether the name had a path.
        if (hasBackslash && first && std::strcmp(first, "\\") != 0) {
            std::string replaced;
            for (char c : out) {
                if (c == '\\')
                    replaced += first;
                else
                    replaced += c;
            }
            out = std::move(replaced);
        }
        return hasBackslash;
    }
    if (!first) return hasBackslash;
    const char *chosen = nullptr;
    std::size_t at = std::string::npos;
    for (ListPosition pos = separators_.GetHeadPosition(); pos;) {
        const char *sep = separators_.GetNext(pos);
        const std::size_t found = *sep ? out.find(sep) : std::string::npos;
        // The separator that occurs earliest wins, and on a tie the one listed first. An absent
        // one yields npos, which is never smaller than `at`.
        if (found < at) {
            at = found;
            chosen = sep;
        }
    }
    if (!chosen) return false;
    // Only the chosen separator is replaced. When "." is chosen, a.b.c becomes a\b\c.
    if (std::strcmp(chosen, "\\") != 0) {
        std::string replaced;
        const std::size_t n = std::strlen(chosen);
        for (std::size_t i = 0; i < out.size();) {
            if (out.compare(i, n, chosen) == 0) {
                replaced += '\\';
                i += n;
            } else {
                replaced += out[i++];
            }
        }
        out = std::move(replaced);
    }
    return true;
}

bool CfgFile::Load() {
    lineNumber_ = 0;
    // Counts as failed until the end is reached, so the early returns need not set it.
    loadState_ = 0;
    // The old sections go before the file is opened, so a failed open leaves the source empty.
    sections_.DeleteAll();
    std::string path;
    CfgExpandHome(GetName(), path);
    std::FILE *file = orvalis::platform::openRegularStream(path.c_str());
    if (!file) {
        AddError("%s: Can't open config file for reading: %s", path.c_str(), systemText());
        return false;
    }
    std::string line, option, value, section;
    bool ok = true;
    auto readLine = [&](std::string &out) {
        if (CfgReadLine(file, out)) return true;
        // End of file and a read error both end the loop; only the error clears `ok` and fails the
        // load.
        if (std::ferror(file)) {
            AddError("%s(%u): Error reading config file: %s", GetName(), lineNumber_, systemText());
            ok = false;
        }
        return false;
    };
    while (ok && readLine(line)) {
        ++lineNumber_;
        int result = ParseLine(option, value, section, line.data(), line.size());
        while (result == kCfgLineContinues) {
            const bool more = readLine(line);
            ++lineNumber_;
            if (!more) {
                // A file that ends after a continued line keeps the value read so far.
                result = kCfgLineDone;
                break;
            }
            result = ParseContinuation(value, line.data(), line.size());
        }
        if (!ok) break;
        // A bad line costs only its own option and the load goes on. If a continuation is bad, the
        // whole option is dropped, including the parts already joined.
        if (result == kCfgLineBad) {
            AddError("%s(%u): Bad syntax - line ignored", GetName(), lineNumber_);
            continue;
        }
        if (option.empty()) continue;
        CfgSection *s = sections_.FindOrCreate(section.c_str(), SectionsIgnoreCase());
        // The first value wins, even when the section is opened again further down: x = 1 and a
        // later x = 2 leave 1 and a warning.
        if (s && s->FindByName(option.c_str(), OptionsIgnoreCase())) {
            if (section.empty())
                AddError("%s(%u): Warning: Duplicate option: %s %c %s ignored", GetName(), lineNumber_, option.c_str(),
                         static_cast<char>(separator_), value.c_str());
            else
                AddError("%s(%u): Warning: [Section %s] Duplicate option: %s %c %s ignored", GetName(), lineNumber_,
                         section.c_str(), option.c_str(), static_cast<char>(separator_), value.c_str());
            continue;
        }
        CfgParamAndValue *record = s ? s->Add(option.c_str(), kCfgTypeString, false) : nullptr;
        // A section that could not be made ends up here as well, through the null record.
        if (!record || !record->SetString(value.c_str())) {
            AddError("%s(%u): Out of memory !!!", GetName(), lineNumber_);
            ok = false;
        }
    }
    std::fclose(file);
    if (!ok) return false;
    lineNumber_ = 0;
    loadState_ = 1;
    return true;
}

// ---- CfgIniFile

CfgIniFile::CfgIniFile(bool sectionPaths) {
    // The base constructor has already added "#", so ini files take both "#" and ";" as comment
    // marks. Both a.b and a\b name option b in section a.
    separators_.Add("\\");
    separators_.Add(".");
    commentPrefixes_.Add(";");
    SetFileFlags(sectionPaths, kCfgFileSectionPaths);
}

bool CfgIniFile::SetName(const char *name) {
    currentSection_.clear();
    return CfgFile::SetName(name);
}

int CfgIniFile::ParseLine(std::string &option, std::string &value, std::string &section, const char *line,
                          std::size_t length) {
    option.clear();
    value.clear();
    section.clear();
    // Headers are recognised on the raw line, before comments are stripped, so a ";" or "#"
    // between the brackets belongs to the name. Text after the closing bracket is ignored.
    const std::string_view text = trimmed(std::string_view(line, length));
    if (text.empty()) return kCfgLineDone;
    if (text.front() == '[') {
        std::size_t close = 1;
        while (close < text.size() && text[close] != ']') {
            // A bracket inside quotes does not close the header: ["a]b"] names the section a]b.
            if (text[close] == '"') {
                close = CfgQuoteEnd(text.data(), text.size(), close);
                if (close == std::string::npos) {
                    AddError("%s(%u): No closing \" character", GetName(), lineNumber_);
                    return kCfgLineBad;
                }
            }
            ++close;
        }
        if (close >= text.size()) {
            AddError("%s(%u): No matching closing section character ']' in line", GetName(), lineNumber_);
            return kCfgLineBad;
        }
        std::string name;
        // The name lies between the brackets: for [net] `close` is 4 and the length is 3.
        if (!CfgUnquote(text.data() + 1, close - 1, name, false)) {
            AddError("%s(%u): Invalid quoted section name", GetName(), lineNumber_);
            return kCfgLineBad;
        }
        if (TestFileFlags(kCfgFileSectionNoSpaces)) removeSpaces(name);
        currentSection_ = std::move(name);
        // The option is still empty, so Load stores nothing for a header.
        return kCfgLineDone;
    }
    const int result = CfgFile::ParseLine(option, value, section, line, length);
    if (result == kCfgLineBad || option.empty()) return result;
    if (section.empty()) {
        section = currentSection_;
    } else if (TestFileFlags(kCfgFileSectionPaths)) {
        // Under [net], proxy.host lands in section net\proxy. Before any header the path in the
        // name stands alone.
        if (!currentSection_.empty()) section = currentSection_ + "\\" + section;
    } else {
        AddError("%s(%u): Can't specify sections as option names (%s%s%s)", GetName(), lineNumber_, section.c_str(),
                 FirstSeparator(), option.c_str());
        return kCfgLineBad;
    }
    return result;
}

bool CfgIniFile::Load() {
    // Without this, options above the first header would join the last section of the previous
    // load instead of the root.
    currentSection_.clear();
    return CfgFile::Load();
}
