#pragma once

#include "libsmartcard/sc_reader_bound.h"

#include <cstdint>
#include <string>

// The system's PC/SC library, bound at run time.
constexpr const char *SC_PCSC_DEFAULT_LIBRARY = "libpcsclite.so.1";

// A reader of the PC/SC subsystem.
class SCReaderPcsc : public SCReaderBound {
public:
    explicit SCReaderPcsc(const char *name);
    ~SCReaderPcsc() override;

    ScStatus CheckContext() override;
    const char *GetVendorName() override;
    std::uint32_t GetVendorVersion() override;

    // Binds the library (null: SC_PCSC_DEFAULT_LIBRARY); 0 or
    // SC_E_NO_READER_SUBSYSTEM. After a failure later calls fail at once until
    // UnloadPcscFunctions.
    static ScStatus LoadPcscFunctions(const char *libraryName);
    static void UnloadPcscFunctions();

protected:
    ScStatus _Init(std::uint32_t *flags) override;
    ScStatus _Release() override;
    int _WaitForChange(std::uint32_t timeoutMs, bool useLastState) override;
    ScStatus _Connect(std::uint32_t *flags) override;
    ScStatus _Disconnect(const std::uint32_t *flags) override;
    ScStatus _Reconnect(std::uint32_t *flags) override;
    long statusChange(std::uint32_t timeoutMs, unsigned long &state) override;

private:
    ScStatus probeReader();

    std::string m_vendorName;
    std::uint32_t m_version = 0;
};

// Load error text of the PC/SC binding, or "".
const char *getPcscLoadError();
bool isPcscContextValid(long context);
ScStatus pcscErrorToScStatus(long result);
void setPcscTrace(bool on);
bool pcscTraceEnabled();
// Call trace of `function`: phase start (false) or complete (true), with
// details when `format` is not null.
void pcscTrace(const char *function, bool complete, long result, const char *format, ...)
    __attribute__((format(printf, 4, 5)));

// The "PC/SC" entry of the reader-subsystem table.
ScStatus pcscListReaders(char *buffer, std::uint32_t *length, std::uint32_t scope);
SCReader *createPcscReader(const char *name);
