#include "libsmartcard/sc_trace.h"

#include "libutils/src/hexcodec.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

enum class SinkKind { Off, StandardError, File };

struct TraceSink {
    SinkKind kind = SinkKind::Off;
    std::string fileName;
};

// Built on first use: a shared library's start-up code may trace before
// this file's static objects are built.
TraceSink &traceSink()
{
    static TraceSink sink;
    return sink;
}
std::uint16_t g_defaultFlags = 0;

constexpr std::size_t kLineSize = 4096;
constexpr std::size_t kLineLimit = 4091;
constexpr const char *kUnknownReader = "<unknown reader>";

const char *readerOrUnknown(const char *readerName)
{
    return readerName == nullptr || *readerName == '\0' ? kUnknownReader : readerName;
}

const char *orEmpty(const char *text)
{
    return text == nullptr ? "" : text;
}

// A trace line of at most kLineSize - 1 characters; once it reaches the limit
// "..." ends it and further items are dropped.
class TraceLine {
public:
    void append(const char *format, ...) __attribute__((format(printf, 2, 3)))
    {
        if (m_full)
            return;
        va_list args;
        va_start(args, format);
        appendV(format, args);
        va_end(args);
    }

    // One item of a byte list; an item that would take the line past the
    // limit is replaced by "..." and ends the line.
    void item(const char *format, unsigned value)
    {
        if (m_full)
            return;
        char cell[8];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        const int n = std::snprintf(cell, sizeof cell, format, value);
#pragma GCC diagnostic pop
        if (n < 0)
            return;
        if (m_length + static_cast<std::size_t>(n) > kLineLimit) {
            appendRaw("...");
            m_full = true;
            return;
        }
        appendRaw(cell);
    }

    const char *text() const { return m_text; }

private:
    void appendV(const char *format, va_list args)
    {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        const int n = std::vsnprintf(m_text + m_length, kLineSize - m_length, format, args);
#pragma GCC diagnostic pop
        if (n > 0)
            m_length = std::min(m_length + static_cast<std::size_t>(n), kLineSize - 1);
    }

    void appendRaw(const char *text)
    {
        const std::size_t n = std::min(std::strlen(text), kLineSize - 1 - m_length);
        std::memcpy(m_text + m_length, text, n);
        m_length += n;
        m_text[m_length] = '\0';
    }

    char m_text[kLineSize] = {};
    std::size_t m_length = 0;
    bool m_full = false;
};

// Opens the trace file for appending; a file it creates is readable by
// its owner only.
FILE *openTraceFile(const char *fileName)
{
    const int fd = open(fileName, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return nullptr;
    FILE *file = fdopen(fd, "a");
    if (file == nullptr) {
        const int error = errno;
        close(fd);
        errno = error;
    }
    return file;
}

bool tracing()
{
    return traceSink().kind != SinkKind::Off;
}

void writeLine(const char *text)
{
    if (!tracing())
        return;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04hd-%02hd-%02hd, %02hd:%02hd:%02hd.%03hd",
                  static_cast<short>(local.tm_year + 1900), static_cast<short>(local.tm_mon + 1),
                  static_cast<short>(local.tm_mday), static_cast<short>(local.tm_hour),
                  static_cast<short>(local.tm_min), static_cast<short>(local.tm_sec),
                  static_cast<short>(now.tv_nsec / 1000000));
    const auto pid = static_cast<unsigned long>(getpid());
    const auto tid = static_cast<unsigned long>(syscall(SYS_gettid));
    if (traceSink().kind == SinkKind::StandardError) {
        std::fprintf(stderr, "%s [%6lu, %6lu]: %s\n", stamp, pid, tid, text);
        return;
    }
    if (FILE *file = openTraceFile(traceSink().fileName.c_str())) {
        std::fprintf(file, "%s [%6lu, %6lu]: %s\n", stamp, pid, tid, text);
        std::fclose(file);
    }
}

} // namespace

int setCardTraceFile(const char *fileName)
{
    if (fileName == nullptr || *fileName == '\0') {
        if (stderr == nullptr)
            return ENOENT;
        traceSink() = {SinkKind::StandardError, {}};
        return 0;
    }
    if (std::strlen(fileName) > SC_TRACE_FILE_NAME_MAX)
        return ENAMETOOLONG;
    FILE *file = openTraceFile(fileName);
    if (file == nullptr)
        return errno;
    std::fclose(file);
    traceSink() = {SinkKind::File, fileName};
    return 0;
}

void stopCardTrace()
{
    traceSink() = {};
}

void writeCardTraceLine(const char *text)
{
    writeLine(orEmpty(text));
}

void writeCardTraceFormat(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    writeCardTraceFormatV(format, args);
    va_end(args);
}

void writeCardTraceFormatV(const char *format, va_list args)
{
    if (!tracing())
        return;
    // A formatted line is written whole, however long.
    char text[kLineSize];
    va_list again;
    va_copy(again, args);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const int n = std::vsnprintf(text, sizeof text, format, args);
    if (n >= 0 && static_cast<std::size_t>(n) >= sizeof text) {
        std::string whole(static_cast<std::size_t>(n) + 1, '\0');
        std::vsnprintf(whole.data(), whole.size(), format, again);
        va_end(again);
        writeLine(whole.c_str());
        return;
    }
#pragma GCC diagnostic pop
    va_end(again);
    writeLine(n >= 0 ? text : "");
}

std::uint16_t defaultCardTraceFlags()
{
    return g_defaultFlags;
}

void setDefaultCardTraceFlags(std::uint16_t flags)
{
    g_defaultFlags = flags;
}

const char *cardProtocolName(std::uint32_t connectFlags, char (&buffer)[SC_PROTOCOL_NAME_SIZE])
{
    const std::uint32_t protocol = connectFlags & 0xF0000u;
    const char *name = nullptr;
    switch (protocol) {
    case 0x10000: name = "T=0"; break;
    case 0x20000: name = "T=1"; break;
    case 0x30000: name = "T=0|T=1"; break;
    case 0x40000: name = "Raw"; break;
    case 0x80000: name = "T=CL"; break;
    default: break;
    }
    if (name != nullptr)
        std::snprintf(buffer, sizeof buffer, "%s", name);
    else
        std::snprintf(buffer, sizeof buffer, "0x%08lX", static_cast<unsigned long>(protocol));
    return buffer;
}

bool scIsSensitiveCommand(const std::uint8_t *apdu, std::size_t length)
{
    if (apdu == nullptr || length < 2 || apdu[0] >= 0x10)
        return false;
    return apdu[1] == 0x20 || apdu[1] == 0x24 || apdu[1] == 0x2C;
}

int scCommandBytesToShow(bool sensitiveCommand, SCTraceData data)
{
    return sensitiveCommand || data == SCTraceData::Secret ? 0 : SC_TRACE_SHOW_ALL;
}

void scWriteCommandTrace(const char *readerName, std::uint8_t cla, std::uint8_t ins,
                         std::uint8_t p1, std::uint8_t p2, const std::uint8_t *data, int lc,
                         int expectedLength, const char *prefix, int bytesToShow)
{
    if (!tracing())
        return;
    const bool hasData = data != nullptr && lc > 0;
    const bool extended = hasData && lc > 255;
    const bool hasExpected = expectedLength != SC_TRACE_NO_EXPECTED_LENGTH;
    int apduLength = 4;
    if (hasData)
        apduLength += lc + (extended ? 3 : 1);
    if (hasExpected)
        apduLength += extended ? 2 : 1;

    TraceLine line;
    line.append("Card[%s]--> %s[len=% 3d], max expected=", readerOrUnknown(readerName),
                orEmpty(prefix), apduLength);
    if (hasExpected)
        line.append("%3d]:", expectedLength);
    else
        line.append("<null>]:");
    line.append(" %02x %02x %02x %02x", cla, ins, p1, p2);
    if (hasData) {
        if (extended) {
            line.item(" %02x", 0);
            line.item(" %02x", static_cast<unsigned>(lc >> 8) & 0xFFu);
        }
        line.item(" %02x", static_cast<unsigned>(lc) & 0xFFu);
        for (int i = 0; i < lc; ++i) {
            if (bytesToShow != SC_TRACE_SHOW_ALL && i >= bytesToShow)
                line.item(" XX", 0);
            else
                line.item(" %02x", data[i]);
        }
    }
    if (hasExpected) {
        if (extended)
            line.item(" %02x", static_cast<unsigned>(expectedLength >> 8) & 0xFFu);
        line.item(" %02x", static_cast<unsigned>(expectedLength) & 0xFFu);
    }
    writeLine(line.text());
}

void scTraceCommand(const char *readerName, std::uint8_t cla, std::uint8_t ins, std::uint8_t p1,
                    std::uint8_t p2, const std::uint8_t *data, int lc, int expectedLength,
                    const char *prefix, SCTraceData secrecy)
{
    const std::uint8_t header[2] = {cla, ins};
    scWriteCommandTrace(readerName, cla, ins, p1, p2, data, lc, expectedLength, prefix,
                        scCommandBytesToShow(scIsSensitiveCommand(header, sizeof header), secrecy));
}

void scTraceResponse(const char *readerName, std::uint16_t sw, const std::uint8_t *data, int length,
                     const char *prefix, SCTraceData secrecy)
{
    if (!tracing())
        return;
    TraceLine line;
    line.append("Card[%s]<-- %s[SW=%04x,len=", readerOrUnknown(readerName), orEmpty(prefix), sw);
    if (length >= 0)
        line.append("% 3d]:", length + 2);
    else
        line.append("  2]:");
    if (data == nullptr) {
        line.append("<null>");
    } else {
        for (int i = 0; i < length; ++i) {
            if (secrecy == SCTraceData::Secret)
                line.item(" XX", 0);
            else
                line.item(" %02x", data[i]);
        }
    }
    line.item(" %02x", static_cast<unsigned>(sw >> 8));
    line.item(" %02x", static_cast<unsigned>(sw & 0xFFu));
    writeLine(line.text());
}

void scTraceMessageV(const char *readerName, const char *format, va_list args)
{
    if (!tracing())
        return;
    const char *reader = readerOrUnknown(readerName);
    const char *text = orEmpty(format);
    TraceLine line;
    if (std::strchr(text, '%') == nullptr) {
        line.append("Card[%s]:   %s", reader, text);
        writeLine(line.text());
        return;
    }
    std::string full = "Card[";
    for (const char *c = reader; *c != '\0'; ++c)
        full.append(*c == '%' ? "%%" : std::string(1, *c));
    full.append("]:   ").append(text);
    char formatted[kLineSize];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::vsnprintf(formatted, sizeof formatted, full.c_str(), args);
#pragma GCC diagnostic pop
    writeLine(formatted);
}

void scTraceMessage(const char *readerName, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    scTraceMessageV(readerName, format, args);
    va_end(args);
}

void scTraceBytes(const char *readerName, const std::uint8_t *bytes, std::size_t count,
                  const char *label, bool dump)
{
    if (!tracing())
        return;
    std::string shown;
    if (!dump) {
        binaryToHexString(bytes, static_cast<std::int32_t>(count), " ", shown);
    } else {
        char cell[16];
        for (std::size_t row = 0; row < count; row += 16) {
            const std::size_t end = std::min(count, row + 16);
            std::snprintf(cell, sizeof cell, "\n%8u: ", static_cast<unsigned>(row));
            shown += cell;
            for (std::size_t half = row; half < end; half += 8) {
                const std::size_t n = std::min(end, half + 8) - half;
                std::string cells;
                binaryToHexString(bytes + half, static_cast<std::int32_t>(n), " ", cells);
                shown += ' ' + cells;
                if (half == row && n == 8)
                    shown += ' ';
            }
            shown += " | ";
            for (std::size_t i = row; i < end; ++i) {
                shown += bytes[i] < 32 ? '.' : static_cast<char>(bytes[i]);
                if (i - row == 7)
                    shown += ' ';
            }
        }
    }
    const std::string text =
        std::string("Card[") + readerOrUnknown(readerName) + "]:   " + orEmpty(label) + shown;
    writeLine(text.c_str());
}

void scTraceError(const char *readerName, ScStatus code, const char *prefix)
{
    if (!tracing())
        return;
    char name[64];
    TraceLine line;
    line.append("Card[%s]<-- %s<Error: %s, %08lx(%ld)>", readerOrUnknown(readerName),
                orEmpty(prefix), scStatusName(code, name, sizeof name),
                static_cast<unsigned long>(static_cast<std::uint32_t>(code)),
                static_cast<long>(code));
    writeLine(line.text());
}

namespace {

std::string atrText(const std::uint8_t *atr, std::size_t length)
{
    std::string text;
    if (atr != nullptr)
        binaryToHexString(atr, static_cast<std::int32_t>(std::min(length, SC_TRACE_ATR_MAX)), " ",
                          text);
    return text;
}

bool resets(std::uint32_t flags)
{
    return (flags & SC_TRACE_RESET_DISPOSITION) != 0;
}

} // namespace

void scTraceConnected(const char *readerName, std::uint16_t traceFlags, std::uint32_t connectFlags,
                      std::uint32_t protocolFlags, const std::uint8_t *atr, std::size_t atrLength)
{
    if ((traceFlags & SC_TRACE_CONNECTION) == 0 || !tracing())
        return;
    char protocol[SC_PROTOCOL_NAME_SIZE];
    scTraceMessage(readerName, "Card connected: (connect flags: 0x%08lx), protocol: %s, Card ATR: %s",
                   static_cast<unsigned long>(connectFlags), cardProtocolName(protocolFlags, protocol),
                   atrText(atr, atrLength).c_str());
}

void scTraceDisconnected(const char *readerName, std::uint16_t traceFlags,
                         std::uint32_t disconnectFlags)
{
    const auto flags = static_cast<unsigned long>(disconnectFlags);
    if ((traceFlags & SC_TRACE_CONNECTION) != 0) {
        if (resets(disconnectFlags))
            scTraceMessage(readerName, "Card reset and disconnected: (disconnect flags 0x%08lx)", flags);
        else
            scTraceMessage(readerName, "Card disconnected: (disconnect flags: 0x%08lx)", flags);
    } else if (traceFlags != 0 && resets(disconnectFlags)) {
        scTraceMessage(readerName, "Card disconneced and reset");
    }
}

void scTraceReconnected(const char *readerName, std::uint16_t traceFlags,
                        std::uint32_t reconnectFlags, std::uint32_t protocolFlags,
                        const std::uint8_t *atr, std::size_t atrLength)
{
    if (traceFlags == 0 || !tracing())
        return;
    char protocol[SC_PROTOCOL_NAME_SIZE];
    cardProtocolName(protocolFlags, protocol);
    const auto flags = static_cast<unsigned long>(reconnectFlags);
    if ((traceFlags & SC_TRACE_CONNECTION) != 0) {
        const std::string shownAtr = atrText(atr, atrLength);
        if (resets(reconnectFlags))
            scTraceMessage(readerName,
                           "Card reset and reconnected: (reconnect flags 0x%08lx), new protocol: %s, Card ATR: %s",
                           flags, protocol, shownAtr.c_str());
        else
            scTraceMessage(readerName,
                           "Card reconnected: (reconnect flags: 0x%08lx), protocol: %s, Card ATR: %s",
                           flags, protocol, shownAtr.c_str());
    } else if (resets(reconnectFlags)) {
        scTraceMessage(readerName, "Card reset, protocol: %s", protocol);
    }
}

void scTraceTransaction(const char *readerName, std::uint16_t traceFlags, int depth, bool begins)
{
    if ((traceFlags & SC_TRACE_TRANSACTION) != 0 && depth == 1)
        scTraceMessage(readerName, begins ? "Transaction START" : "Transaction END");
}
