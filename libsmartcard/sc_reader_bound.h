#pragma once

#include "libsmartcard/sc_reader.h"

#include <cstdarg>
#include <cstdint>

struct ScPcscApi;
struct ScPcscBinding;

// What tells the bound reader subsystems apart.
struct ScBoundSubsystem {
    const char *className;        // begins the precondition texts ("SCReaderPcsc")
    const char *notLoadedFormat;  // "%s, PC/SC not loaded !!!"
    // The exception text of a connection without a protocol the library
    // has control information for; may print the connection flags (%08lx).
    const char *badProtocolFormat;
    ScPcscBinding &(*binding)();
    ScStatus (*loadDefault)();
    ScStatus (*mapError)(long);
    bool (*tracing)();
    void (*trace)(const char *function, bool complete, long result, const char *format, va_list args);
};

// A reader over a PC/SC-shaped library bound at run time (the PC/SC reader
// and the simulator reader): the context and card handles and the
// operations that work the same over both.
class SCReaderBound : public SCReader {
protected:
    SCReaderBound(const char *name, const ScBoundSubsystem &subsystem);

    ScStatus _Release() override;
    ScStatus _CardState(std::uint8_t *atr, std::uint32_t *atrLength) override;
    ScStatus _Lock() override;
    ScStatus _Unlock() override;
    // SCardTransmit under the control information the binding holds for the
    // connection's protocol (T=0, T=1 or raw).
    ScStatus _TransmitAPDU(const std::uint8_t *command, std::uint32_t commandLength, std::uint8_t *response,
                           std::uint32_t *responseLength) override;

    // One traced status-change call; `state` in: current, out: new event state.
    virtual long statusChange(std::uint32_t timeoutMs, unsigned long &state);
    // The same call without its trace lines.
    long queryStatusChange(std::uint32_t timeoutMs, unsigned long &state);

    bool loaded() const;
    const ScPcscApi &api() const;
    ScStatus mapError(long result) const { return m_subsystem.mapError(result); }
    bool tracing() const { return m_subsystem.tracing(); }
    void trace(const char *function, bool complete, long result, const char *format, ...) const
        __attribute__((format(printf, 5, 6)));
    // Traces the completion of `function` and returns its result.
    long traced(const char *function, long result) const;
    ScStatus notLoaded(const char *operation) const;
    // VididException "<class>::<operation>(): <text>".
    [[noreturn]] void fail(const char *operation, const char *text) const;

    // False (the context marked invalid and traced) when it is not valid.
    bool contextUsable(const char *operation, bool handleText);
    // _Init up to the established context: loads the default library when
    // nothing is loaded, refuses a second context, takes the scope of the flags.
    ScStatus establishContext(std::uint32_t *flags);
    // The preconditions of _Connect and _Reconnect (a connection must exist
    // for _Reconnect and must not for _Connect).
    void checkConnectPreconditions(const char *operation, const std::uint32_t *flags, bool connected) const;
    ScStatus disconnectWith(unsigned long disposition);
    void storeConnection(std::uint32_t *flags, bool exclusive, unsigned long activeProtocol, long card);
    // The reader state word of an event state; the changed bit of an empty
    // reader only while no card handle is held.
    int stateWord(unsigned long eventState) const;
    // The preconditions and the first read of _WaitForChange. True when
    // `result` already answers the call; else `last` is the state to wait from.
    bool startWait(std::uint32_t timeoutMs, bool useLastState, unsigned long &last, int &result);
    // The end of one round of _WaitForChange that read the event state
    // `next`: true, with the state kept and its word in `result`, when it
    // `changed` (the changed bit set) or the time-out from `startMs` ran out.
    bool waitRoundEnds(bool changed, unsigned long next, std::uint32_t timeoutMs, std::uint64_t startMs, int &result);

    long m_context = 0;
    long m_card = 0;
    unsigned long m_lastState = 0;

private:
    const ScBoundSubsystem &m_subsystem;
};
