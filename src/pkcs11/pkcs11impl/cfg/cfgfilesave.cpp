// Writing option files: the whole content through a temporary file beside
// the target.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <new>

#include "libutils/src/sysmessage.h"
#include "src/pkcs11/pkcs11impl/cfg/cfgfile.h"
#include "src/pkcs11/pkcs11impl/cfg/cfgpath.h"
#include "src/pkcs11/pkcs11impl/cfg/cfgquote.h"

namespace {

const char kHeaderText[] =
    "%s: configuration file generated automatically.\nAny changes made to this file will be overwritten next\n"
    "time this config will be written";

// The temporary file, created anew (a stale one of a process with the same
// id is removed first); it takes the target's permissions when the target exists.
int createTemporary(const std::string &temp, const std::string &target) {
    struct stat st;
    const bool exists = ::stat(target.c_str(), &st) == 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            if (exists) ::fchmod(fd, st.st_mode & 0777);
            return fd;
        }
        if (errno != EEXIST || ::unlink(temp.c_str()) != 0) return -1;
    }
    return -1;
}

void formatText(std::string &out, const char *format, ...) {
    va_list args;
    va_start(args, format);
    CfgFormat(out, format, args);
    va_end(args);
}

bool writeAll(int fd, const std::string &text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return ::fsync(fd) == 0;
}

}  // namespace

bool CfgFile::MakeComment(std::string &out, const char *text, std::int32_t length) {
    if (commentPrefixes_.IsEmpty()) return false;
    const char *prefix = commentPrefixes_.GetHead();
    const std::string_view all(text ? text : "", text && length >= 0 ? static_cast<std::size_t>(length)
                                                                     : std::strlen(text ? text : ""));
    for (std::size_t start = 0; start < all.size();) {
        std::size_t end = all.find('\n', start);
        if (end == std::string_view::npos) end = all.size();
        out += prefix;
        out += ' ';
        out += all.substr(start, end - start);
        out += "\r\n";
        start = end + 1;
    }
    return true;
}

bool CfgFile::ExtractComment(std::string &out, const char *text, std::int32_t length) {
    if (commentPrefixes_.IsEmpty()) return false;
    const std::string_view all(text ? text : "", text && length >= 0 ? static_cast<std::size_t>(length)
                                                                     : std::strlen(text ? text : ""));
    for (std::size_t start = 0; start < all.size();) {
        std::size_t end = all.find('\n', start);
        if (end == std::string_view::npos) end = all.size();
        std::string_view line = all.substr(start, end - start);
        start = end + 1;
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.remove_suffix(1);
        const char *prefix = nullptr;
        if (StartsWithComment(line.data(), line.size(), &prefix)) {
            line.remove_prefix(std::strlen(prefix));
            while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        }
        out += line;
        out += '\n';
    }
    return true;
}

bool CfgFile::MakeHeader(std::string &out) {
    if (commentPrefixes_.IsEmpty()) return false;
    const char *name = GetName();
    for (const char *p = name; *p; ++p)
        if (*p == '/' || *p == '\\') name = p + 1;
    std::string text;
    formatText(text, Translate(kHeaderText), name);
    MakeComment(out, text.c_str(), -1);
    out += "\r\n";
    return true;
}

void CfgFile::AppendWritten(std::string &out, const std::string &text) {
    // Also quoted: a text holding a comment prefix anywhere, which the reader
    // would cut there, and one starting with "[", which would begin a section header.
    bool quote = CfgNeedsQuoting(text.data(), text.size()) || (!text.empty() && text[0] == '[');
    for (std::size_t i = 0; !quote && i < text.size(); ++i) quote = StartsWithComment(text.data() + i, text.size() - i, nullptr);
    if (quote)
        CfgQuote(text.data(), text.size(), out);
    else
        out += text;
}

void CfgFile::AppendOptionLine(std::string &out, const std::string &name, const CfgParamAndValue &option) {
    const char *value = "";
    option.GetString(value);
    AppendWritten(out, name);
    out += " = ";
    AppendWritten(out, value);
    out += "\r\n";
}

void CfgFile::AppendRootOptions(std::string &out) {
    if (const CfgSection *root = sections_.FindByName("", false))
        for (ListPosition pos = root->GetHeadPosition(); pos;) {
            const CfgParamAndValue *option = root->GetNext(pos);
            AppendOptionLine(out, option->GetName(), *option);
        }
}

bool CfgFile::WriteFileText(const std::string &text, const char *renameFailure) {
    std::string target;
    CfgExpandHome(GetName(), target);
    const std::string temp = target + "-" + std::to_string(static_cast<unsigned long>(::getpid()));
    int fd = createTemporary(temp, target);
    if (fd < 0) {
        const std::string folder = CfgGetDirectory(target);
        if (!CfgIsDirectory(folder) && !CfgMakeDirectories(folder, true)) {
            AddErrorAt("Can't create directory for configuration file", -1, 0);
            return false;
        }
        fd = createTemporary(temp, target);
        if (fd < 0) {
            AddError("%s: Can't open temporary file %s for writing configuration", GetName(), temp.c_str());
            return false;
        }
    }
    const bool written = writeAll(fd, text);
    const int error = errno;
    if (::close(fd) != 0 || !written) {
        const char *reason = formatSystemMessage(written ? errno : error, nullptr, 0);
        AddError("%s: Can't write temporary file %s: %s", GetName(), temp.c_str(), reason ? reason : "");
        ::unlink(temp.c_str());
        return false;
    }
    if (!CfgReplaceFile(temp, target)) {
        AddError(renameFailure, GetName(), temp.c_str());
        return false;
    }
    return true;
}

bool CfgFile::Save() {
    ClearErrorText();
    lineNumber_ = 0;
    std::string text;
    try {
        MakeHeader(text);
        AppendRootOptions(text);
        for (ListPosition spos = sections_.GetHeadPosition(); spos;) {
            const CfgSection *section = sections_.GetNext(spos);
            if (!*section->GetName()) continue;
            for (ListPosition pos = section->GetHeadPosition(); pos;) {
                const CfgParamAndValue *option = section->GetNext(pos);
                std::string name;
                TranslateSeparators(name, (std::string(section->GetName()) + "\\" + option->GetName()).c_str(), false);
                AppendOptionLine(text, name, *option);
            }
        }
    } catch (const std::bad_alloc &) {
        return false;
    }
    return WriteFileText(text, "%s: Cannot rename from temporary config file %s. File was not deleted and changed "
                               "configuration was not written");
}

bool CfgIniFile::Save() {
    ClearErrorText();
    lineNumber_ = 0;
    std::string text;
    try {
        MakeHeader(text);
        AppendRootOptions(text);
        for (ListPosition spos = sections_.GetHeadPosition(); spos;) {
            const CfgSection *section = sections_.GetNext(spos);
            if (!*section->GetName()) continue;
            std::string name;
            TranslateSeparators(name, section->GetName(), false);
            text += "\r\n[";
            if (name.find(']') != std::string::npos)
                CfgQuote(name.data(), name.size(), text);
            else
                AppendWritten(text, name);
            text += "]\r\n";
            for (ListPosition pos = section->GetHeadPosition(); pos;) {
                const CfgParamAndValue *option = section->GetNext(pos);
                AppendOptionLine(text, option->GetName(), *option);
            }
        }
    } catch (const std::bad_alloc &) {
        return false;
    }
    return WriteFileText(text, "%s: Cannot rename from temporary config file %s. Temp file was not deleted");
}
