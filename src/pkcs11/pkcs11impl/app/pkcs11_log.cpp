#include "app/pkcs11_log.h"

#include "app/pkcs11_format.h"
#include "libsmartcard/sc_trace.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr std::size_t kLineBuffer = 512;

void appendDoublingPercent(std::string &line, const char *text)
{
    for (const char *p = text; *p != '\0'; ++p) {
        line += *p;
        if (*p == '%')
            line += '%';
    }
}

}  // namespace

Pkcs11Log::Pkcs11Log(const char *prefix)
{
    SetPrefix(prefix);
}

void Pkcs11Log::SetPrefix(const char *prefix)
{
    m_prefix = prefix != nullptr ? prefix : "";
}

void Pkcs11Log::Release()
{
    m_flags = 0;
    std::string().swap(m_prefix);
}

void Pkcs11Log::SetOption(int id, bool on)
{
    if (id == kOptionDebug)
        SetDebug(on);
}

const char *Pkcs11Log::PhaseLabel(int phase)
{
    static const char *const kLabels[] = {"[error]    ", "[starting] ", "[inside]   ", "[complete] ",
                                          "[warning]  ", "[info]     ", "[debug]    "};
    return phase >= 0 && phase <= Debug ? kLabels[phase] : "";
}

void Pkcs11Log::Call(const char *name, int phase, CK_RV rv, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    VCall(name, phase, rv, format, args);
    va_end(args);
}

void Pkcs11Log::VCall(const char *name, int phase, CK_RV rv, const char *format, va_list args)
{
    if (!IsEnabled() || (phase == Debug && (m_flags & kDebugLines) == 0))
        return;
    if (name == nullptr)
        name = "";
    const char *label = PhaseLabel(phase);
    const char *rvName = CkRvName(rv);

    if (format == nullptr || std::strchr(format, '%') == nullptr) {
        std::string line = m_prefix;
        line += name;
        line += "() ";
        line += label;
        line += '<';
        line += rvName;
        line += '>';
        if (format != nullptr && *format != '\0') {
            line += ' ';
            line += format;
        }
        writeCardTraceLine(line.c_str());
        return;
    }

    // The line becomes the format of the trace writer: only the caller's
    // format may expand, so the other parts have their "%" doubled.
    std::string head;
    appendDoublingPercent(head, m_prefix.c_str());
    appendDoublingPercent(head, name);
    head += "() ";
    head += label;
    head += '<';
    head += rvName;
    head += "> ";
    const std::size_t needed = head.size() + std::strlen(format) + 1;
    char local[kLineBuffer];
    char *line = needed <= sizeof local ? local : static_cast<char *>(std::malloc(needed));
    if (line == nullptr) {
        writeCardTraceFormat("%s() %s<%s> Allocation error for format string: (description below)",
                             name, label, rvName);
        writeCardTraceFormatV(format, args);
        return;
    }
    std::memcpy(line, head.data(), head.size());
    std::memcpy(line + head.size(), format, std::strlen(format) + 1);
    writeCardTraceFormatV(line, args);
    if (line != local)
        std::free(line);
}
