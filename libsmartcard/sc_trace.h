#pragma once

#include "libsmartcard/sc_status.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>

// Card trace flags.
constexpr std::uint16_t SC_TRACE_APDU = 0x1;
constexpr std::uint16_t SC_TRACE_SM = 0x2;
constexpr std::uint16_t SC_TRACE_CONNECTION = 0x8;
constexpr std::uint16_t SC_TRACE_TRANSACTION = 0x10;
constexpr std::uint16_t SC_TRACE_SECURE_CHANNEL = 0x20;

constexpr std::size_t SC_TRACE_FILE_NAME_MAX = 1024;
constexpr std::size_t SC_PROTOCOL_NAME_SIZE = 40;

// Process-wide sink. A non-empty name must open for appending (else its
// errno is returned and the sink kept; a file it creates gets mode 0600); an
// empty or null name selects stderr.
int setCardTraceFile(const char *fileName);
void stopCardTrace();
void writeCardTraceLine(const char *text);
void writeCardTraceFormat(const char *format, ...) __attribute__((format(printf, 1, 2)));
void writeCardTraceFormatV(const char *format, va_list args) __attribute__((format(printf, 1, 0)));

std::uint16_t defaultCardTraceFlags();
void setDefaultCardTraceFlags(std::uint16_t flags);

// The protocol name of connection flags, written into `buffer`.
const char *cardProtocolName(std::uint32_t connectFlags, char (&buffer)[SC_PROTOCOL_NAME_SIZE]);

// True when the command (header of at least 2 bytes) is a VERIFY, CHANGE
// REFERENCE DATA or RESET RETRY COUNTER of an interindustry class.
bool scIsSensitiveCommand(const std::uint8_t *apdu, std::size_t length);

// Marks a command or response as carrying secrets its header cannot reveal
// (a PIN under a secure channel, a deciphered key): its data is shown as XX.
enum class SCTraceData { Plain, Secret };

constexpr int SC_TRACE_SHOW_ALL = -1;
constexpr int SC_TRACE_NO_EXPECTED_LENGTH = -1;

// Number of data bytes a command trace may show: none for a sensitive
// command (a card's own rule, or scIsSensitiveCommand) or data marked
// secret, else all.
int scCommandBytesToShow(bool sensitiveCommand, SCTraceData data);

// Trace lines of a card on `readerName` (null or empty: "<unknown reader>").
// `expectedLength` is SC_TRACE_NO_EXPECTED_LENGTH when none is given.
void scWriteCommandTrace(const char *readerName, std::uint8_t cla, std::uint8_t ins,
                         std::uint8_t p1, std::uint8_t p2, const std::uint8_t *data, int lc,
                         int expectedLength, const char *prefix, int bytesToShow);
// Command trace masked by scIsSensitiveCommand and `secrecy`; a card whose
// drivers extend the rule calls scWriteCommandTrace with scCommandBytesToShow.
void scTraceCommand(const char *readerName, std::uint8_t cla, std::uint8_t ins, std::uint8_t p1,
                    std::uint8_t p2, const std::uint8_t *data, int lc, int expectedLength,
                    const char *prefix, SCTraceData secrecy = SCTraceData::Plain);
// `length` < 0: no length given.
void scTraceResponse(const char *readerName, std::uint16_t sw, const std::uint8_t *data, int length,
                     const char *prefix, SCTraceData secrecy = SCTraceData::Plain);
void scTraceMessage(const char *readerName, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
void scTraceMessageV(const char *readerName, const char *format, va_list args);
void scTraceBytes(const char *readerName, const std::uint8_t *bytes, std::size_t count,
                  const char *label, bool dump);
void scTraceError(const char *readerName, ScStatus code, const char *prefix);

// Connection and transaction events of a card with trace flags `traceFlags`.
// `protocolFlags` carry the protocol nibble (cardProtocolName); a disposition
// or reconnect flag with 0x6000 set resets or unpowers the card. At most
// SC_TRACE_ATR_MAX bytes of the ATR are shown.
constexpr std::size_t SC_TRACE_ATR_MAX = 40;
constexpr std::uint32_t SC_TRACE_RESET_DISPOSITION = 0x6000;
void scTraceConnected(const char *readerName, std::uint16_t traceFlags, std::uint32_t connectFlags,
                      std::uint32_t protocolFlags, const std::uint8_t *atr, std::size_t atrLength);
void scTraceDisconnected(const char *readerName, std::uint16_t traceFlags,
                         std::uint32_t disconnectFlags);
void scTraceReconnected(const char *readerName, std::uint16_t traceFlags,
                        std::uint32_t reconnectFlags, std::uint32_t protocolFlags,
                        const std::uint8_t *atr, std::size_t atrLength);
// Only the outermost transaction (depth 1) is traced.
void scTraceTransaction(const char *readerName, std::uint16_t traceFlags, int depth, bool begins);
