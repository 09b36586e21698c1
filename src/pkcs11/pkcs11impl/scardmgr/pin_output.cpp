#include "src/pkcs11/pkcs11impl/scardmgr/pin_output.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "labasic/lasecure.h"
#include "src/pkcs11/pkcs11impl/cfg/cfgoption.h"
#include "src/pkcs11/pkcs11impl/scardmgr/card_result.h"
#include "src/pkcs11/pkcs11impl/scardmgr/pkcs15_log.h"
#include "src/pkcs11/pkcs11impl/scardmgr/profile_values.h"
#include "src/pkcs11/pkcs11impl/scardmgr/template_values.h"
#include "src/pkcs11/pkcs11impl/token/readerinfo.h"

namespace {

void record(SCReaderInfo *reader, const std::string &message, int tokenIndex)
{
    if (reader) reader->LogTokenMessage(message.c_str(), nullptr, tokenIndex, nullptr);
}

// The label of a token line's messages.
std::string lineLabel(const CfgSectionList &profile, int tokenIndex)
{
    const CfgSection *section = TemplateScopeOf(profile, tokenIndex).token;
    std::string label;
    if (section) {
        const char *text = GetProfileText(section, "__SET_TokenLabel", nullptr);
        if (!text) text = GetProfileText(section, "TokenLabel", nullptr);
        if (!text) text = section->GetShortName();
        if (text) label = text;
    }
    if (IsDefaultValue(label.c_str())) label = "Token numer " + std::to_string(static_cast<unsigned>(tokenIndex));
    return label;
}

// Appends `text`; false with errno set.
bool appendText(const char *path, const std::string &text, bool &opened)
{
    std::FILE *file = OpenPinFileForAppend(path);
    opened = file != nullptr;
    if (!file) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    const int writeErrno = errno;
    const bool closed = std::fclose(file) == 0;
    if (!written) errno = writeErrno;
    return written && closed;
}

} // namespace

std::FILE *OpenPinFileForAppend(const char *path)
{
    if (!path || !*path) {
        errno = ENOENT;
        return nullptr;
    }
    const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int error = errno ? errno : EINVAL;
        ::close(fd);
        errno = S_ISREG(info.st_mode) ? error : EINVAL;
        return nullptr;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE *file = ::fdopen(fd, "a");
    if (!file) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return file;
}

bool FormatShowsSoPin(const char *format)
{
    return ContainsProfileMacro("SoPin", format, true) || ContainsProfileMacro("__SET_SoPin", format, true);
}

bool FormatShowsSoPuk(const char *format)
{
    return ContainsProfileMacro("SoPuk", format, true) || ContainsProfileMacro("__SET_SoPuk", format, true);
}

const char *TokenPinFormat(const CfgSectionList &profile, int tokenIndex)
{
    const TemplateScope scope = TemplateScopeOf(profile, tokenIndex);
    const char *format = GetProfileText(scope.token, "OutputPinFormat", nullptr);
    if (!format) format = GetProfileText(scope.global, "OutputPinFormat", nullptr);
    return IsDefaultValue(format) ? kDefaultOutputPinFormat : format;
}

CK_RV WriteTokenPinLine(SCReaderInfo *reader, int tokenIndex, CfgSectionList &profile, const char *path)
{
    const TemplateScope scope = TemplateScopeOf(profile, tokenIndex);
    if (!scope.global) return CKR_OK;
    const std::string label = lineLabel(profile, tokenIndex);
    const int messageToken = reader && tokenIndex >= 0 && tokenIndex < reader->ApplicationCount() ? tokenIndex : -1;

    std::string fileText;
    std::string expandedPath;
    if (!path) {
        const char *value = TemplateText(scope, "OutputPinFile", fileText);
        if (!value || !*value) return CKR_OK;
        if (!ExpandProfileValue(value, profile, expandedPath, -1, ProfileExpansion::Path)) {
            const std::string message = label + ": Invalid option OutputPinFile value: " + value;
            Pkcs15Log(SC_E_PKCS15_BAD_CONFIG, "%s", message.c_str());
            record(reader, message, messageToken);
            return CKR_ARGUMENTS_BAD;
        }
        path = expandedPath.c_str();
    }

    const char *format = TokenPinFormat(profile, tokenIndex);
    std::string line;
    if (!ExpandProfileValue(format, profile, line, tokenIndex)) {
        record(reader, label + ": Invalid variable OutputPinFormat contents: " + format, messageToken);
        return CKR_ARGUMENTS_BAD;
    }
    bool opened = false;
    const bool written = appendText(path, line, opened);
    const int error = errno;
    laSecureWipe(line);
    if (!written) {
        record(reader,
               label + (opened ? ": Can't write output pin file " : ": Can't open output pin file ") + path + ": " +
                   std::strerror(error),
               messageToken);
        return CKR_FUNCTION_FAILED;
    }

    std::string local;
    if (!ParseBoolWord(TemplateText(scope, "__SET_SoPinIsLocal", local), false) && FormatShowsSoPin(format))
        SetProfileBool(scope.global, "__SET_SoPinSaved", true);
    return CKR_OK;
}

CK_RV WriteGlobalSoPinLine(SCReaderInfo *reader, CfgSectionList &profile, const char *path)
{
    const TemplateScope scope = TemplateScopeOf(profile, -1);
    if (!scope.global) return CKR_OK;
    std::string fileText;
    std::string expandedPath;
    if (!path) {
        const char *value = GlobalTemplateText(scope, "OutputPinFile", fileText);
        if (!value || !*value) return CKR_OK;
        if (!ExpandProfileValue(value, profile, expandedPath, -1, ProfileExpansion::Path)) {
            const std::string message = std::string("Invalid option OutputPinFile value: ") + value;
            Pkcs15Log(SC_E_PKCS15_BAD_CONFIG, "%s", message.c_str());
            record(reader, message, -1);
            return CKR_ARGUMENTS_BAD;
        }
        path = expandedPath.c_str();
    }
    const bool writeAll = GlobalTemplateBool(scope, "WriteAllPins", false);
    if (GlobalTemplateBool(scope, "__SET_SoPinSaved", false) && !writeAll) return CKR_OK;

    std::string decided;
    std::string configured;
    const char *given = GlobalTemplateText(scope, "__SET_SoPin", decided);
    const char *soPin = GlobalTemplateText(scope, "SoPin", configured);
    const bool newPin = given && *given && (!soPin || std::strcmp(given, soPin) != 0);
    laSecureWipe(decided);
    laSecureWipe(configured);
    if (!newPin && !writeAll) return CKR_OK;

    const char *format = GetProfileText(scope.global, "OutputGlobalSoPinFormat", nullptr);
    if (IsDefaultValue(format)) format = kDefaultGlobalSoPinFormat;
    std::string line;
    if (!ExpandProfileValue(format, profile, line, -1)) {
        record(reader, std::string("Invalid variable OutputGlobalSoPinFormat contents: ") + format, -1);
        return CKR_ARGUMENTS_BAD;
    }
    bool opened = false;
    const bool written = appendText(path, line, opened);
    const int error = errno;
    laSecureWipe(line);
    if (!written) {
        record(reader, std::string(opened ? "Can't write output pin file: " : "Can't open output pin file: ") +
                           std::strerror(error),
               -1);
        return CKR_FUNCTION_FAILED;
    }
    return CKR_OK;
}
