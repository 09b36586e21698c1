#pragma once

#include "libsmartcard/sc_reader_bound.h"

#include <cstdint>

// The card-simulator library bound when no name is given.
constexpr const char *SC_SIMULATOR_DEFAULT_LIBRARY = "libscsimulator.so";
constexpr std::size_t SC_SIMULATOR_PREFIX_MAX = 60;

// A reader of the card simulator: a library exporting the PC/SC functions
// under a name prefix.
class SCReaderTrebun : public SCReaderBound {
public:
    explicit SCReaderTrebun(const char *name);
    ~SCReaderTrebun() override;

    // Binds the library (null: SC_SIMULATOR_DEFAULT_LIBRARY) with its prefix
    // (null: the plain names); 0 or SC_E_NO_READER_SUBSYSTEM.
    static ScStatus LoadTrebunFunctions(const char *libraryName, const char *prefix);
    static void UnloadTrebunFunctions();

protected:
    ScStatus _Init(std::uint32_t *flags) override;
    int _WaitForChange(std::uint32_t timeoutMs, bool useLastState) override;
    ScStatus _Connect(std::uint32_t *flags) override;
    ScStatus _Disconnect(const std::uint32_t *flags) override;
};

const char *getTrebunLoadError();
bool isTrebunContextValid(long context);
ScStatus trebunErrorToScStatus(long result);
void setTrebunTrace(bool on);
void trebunTrace(const char *function, bool complete, long result, const char *format, ...)
    __attribute__((format(printf, 4, 5)));

// The "TIRVA-SECK" entry of the reader-subsystem table.
ScStatus trebunListReaders(char *buffer, std::uint32_t *length, std::uint32_t scope);
SCReader *createTrebunReader(const char *name);
