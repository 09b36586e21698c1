/*
 * Supplies the shared half of a configuration source: typed reads and writes built on the derived
 * class's ReadString and WriteString, and the collected error text. A typed read fetches the text,
 * parses it and, when that fails, adds an error and falls back to the caller's default. Messages
 * pass through Translate before they are formatted, then land in errorText_ as whole lines until
 * Open or ClearErrorText empties it.
 */
#include "src/pkcs11/pkcs11impl/cfg/cfgbase.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <new>

#include "libutils/src/hexcodec.h"
#include "libutils/src/sysmessage.h"
#include "src/pkcs11/pkcs11impl/cfg/cfgtext.h"

namespace {

// Not owned and read without a lock; it has to outlive the sources that fall back on it.
CfgTranslator *processTranslator = nullptr;

// Empty text stays empty, so the first message gets no blank line before it.
void endLine(std::string &text) {
    if (!text.empty() && text.back() != '\n') text += '\n';
}

}  // namespace

void CfgSetProcessTranslator(CfgTranslator *translator) { processTranslator = translator; }
CfgTranslator *CfgGetProcessTranslator() { return processTranslator; }

bool CfgFormat(std::string &out, const char *format, va_list args) {
    try {
        std::string buffer(2048, '\0');
        for (;;) {
            va_list copy;
            // vsnprintf uses up its argument list, and a second pass needs it again, hence a fresh
            // copy for each try.
            va_copy(copy, args);
            const int n = std::vsnprintf(buffer.data(), buffer.size(), format, copy);
            va_end(copy);
            if (n < 0) return false;
            // The count leaves out the final NUL, so a count equal to the size did not fit. A text
            // of 3000 characters fails at 2048 and fits at 4096.
            if (static_cast<std::size_t>(n) < buffer.size()) {
                buffer.resize(static_cast<std::size_t>(n));
                // The output is touched only here, so a failed call leaves it as it was.
                out += buffer;
                return true;
            }
            buffer.resize(buffer.size() * 2);
        }
    } catch (const std::bad_alloc &) {
        return false;
    }
}

bool CfgBase::SetName(const char *name) {
    try {
        name_ = name ? name : "";
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

// Error text, flags and translator survive a close.
void CfgBase::Close() { name_.clear(); }

bool CfgBase::Open() {
    errorText_.clear();
    return true;
}

// A missing option gives the default silently; an unreadable one gives the default, an error line
// and `found` false. A caller that must tell the two apart has to look at the error text.
bool CfgBase::ReadBool(const char *section, const char *option, bool defaultValue, bool &found) {
    const std::string text = ReadString(section, option, nullptr, found);
    if (!found) return defaultValue;
    bool value;
    if (CfgParseBool(text.c_str(), value)) return value;
    if (section)
        AddError("%s: [Section %s]: Error reading boolean option '%s': invalid value: '%s'", GetName(), section, option,
                 text.c_str());
    else
        AddError("%s: Error reading boolean option '%s': invalid value", GetName(), option);
    found = false;
    return defaultValue;
}

std::int32_t CfgBase::ReadInt(const char *section, const char *option, std::int32_t defaultValue, bool &found) {
    const std::string text = ReadString(section, option, nullptr, found);
    if (!found) return defaultValue;
    std::int32_t value;
    if (CfgParseInt(text.c_str(), value)) return value;
    if (section)
        AddError("%s: [Section %s]: Error reading integer option '%s': invalid value: '%s'", GetName(), section, option,
                 text.c_str());
    else
        AddError("%s: Error reading integer option '%s': invalid value", GetName(), option);
    found = false;
    return defaultValue;
}

std::vector<std::uint8_t> CfgBase::ReadBinary(const char *section, const char *option, bool &found) {
    const std::string text = ReadString(section, option, nullptr, found);
    std::vector<std::uint8_t> value;
    if (!found || CfgDecodeBinary(text.c_str(), value)) return value;
    if (section)
        AddError("%s: [Section %s]: Error reading binary option '%s': invalid value: '%s'", GetName(), section, option,
                 text.c_str());
    else
        AddError("%s: Error reading binary option '%s': invalid value", GetName(), option);
    found = false;
    // An empty result, not `value`, so nothing the decoder may have left there gets out.
    return {};
}

bool CfgBase::WriteBool(const char *section, const char *option, bool value) {
    return WriteString(section, option, value ? "true" : "false");
}

bool CfgBase::WriteInt(const char *section, const char *option, std::uint32_t value) {
    char text[16];
    // 255 is written as 0x000000ff: ten characters and the NUL, within the 16 bytes.
    std::snprintf(text, sizeof text, "0x%08" PRIx32, value);
    return WriteString(section, option, text);
}

bool CfgBase::WriteBinary(const char *section, const char *option, const void *data, std::uint32_t length) {
    std::string text;
    try {
        // The length goes on as a signed 32-bit number, so it has to stay below 2^31.
        binaryToHexString(data, static_cast<std::int32_t>(length), nullptr, text);
    } catch (const std::bad_alloc &) {
        return false;
    }
    return WriteString(section, option, text.c_str());
}

bool CfgBase::Flush() { return true; }
// Deleting is refused unless a source overrides these two.
bool CfgBase::DeleteOption(const char *, const char *) { return false; }
bool CfgBase::DeleteSection(const char *, bool) { return false; }

const char *CfgBase::Translate(const char *text) {
    // The source's own translator wins over the process-wide one; without either, or without a
    // translation, the text comes back unchanged.
    CfgTranslator *translator = translator_ ? translator_ : processTranslator;
    if (!translator) return text;
    const char *translated = translator->translate(text, nullptr, nullptr);
    return translated ? translated : text;
}

void CfgBase::AddError(const char *format, ...) {
    va_list args;
    va_start(args, format);
    AddErrorV(format, args);
    va_end(args);
}

void CfgBase::AddErrorV(const char *format, va_list args) {
    std::string message;
    // The arguments are matched to the translated format, so a translation has to keep the same
    // conversions in the same order. A message that cannot be formatted is dropped.
    if (!CfgFormat(message, Translate(format), args)) return;
    try {
        endLine(errorText_);
        errorText_ += message;
        endLine(errorText_);
    } catch (const std::bad_alloc &) {
    }
}

void CfgBase::AddErrorAt(const char *text, std::int32_t code, std::uint32_t line) {
    try {
        std::string message = name_;
        if (line > 0) {
            message += '(';
            message += std::to_string(line);
            message += ')';
        }
        message += ": ";
        message += Translate(text);
        if (code != 0) {
            if (const char *system = formatSystemMessage(code == -1 ? errno : code, nullptr, 0)) {
                message += ": ";
                message += system;
            }
        }
        endLine(errorText_);
        errorText_ += message;
        endLine(errorText_);
    } catch (const std::bad_alloc &) {
    }
}
