#pragma once

#include "libsmartcard/sc_pcsc_common.h"

#include <string>

// The process-wide binding of a PC/SC-shaped library.
struct ScPcscBinding {
    ScDynamicLibrary library;
    ScPcscApi api;
    int state = -1;  // -1 not tried, 0 failed, 1 loaded
    std::string loadError;
};

ScPcscBinding &pcscBinding();

// A context handle of the binding is valid: SCardIsValidContext when bound
// and successful, else a reader-list probe on the context decides.
bool scBindingContextValid(const ScPcscBinding &binding, long context);

// The reader multi-string of the binding (scope 3: no context; 2: a system
// context; else a user context, each for this call only).
LONG scBindingListReaders(const ScPcscBinding &binding, char *buffer, std::uint32_t *length,
                          std::uint32_t scope);

// SCardStatus of a connection as the readers' _CardState answers it: too
// long reader names give SCARD_F_UNKNOWN_ERROR, the absent state
// SCARD_W_REMOVED_CARD; with `atrLength` the ATR is copied into `atr` when
// given and large enough, and its length stored. `traceLine`, when not null,
// receives the state line of the trace.
LONG scBindingCardState(const ScPcscBinding &binding, long card, const char *readerName, std::uint8_t *atr,
                        std::uint32_t *atrLength, std::string *traceLine);

// The PC/SC call trace with its arguments as a va_list (pcscTrace).
void pcscTraceV(const char *function, bool complete, long result, const char *format, va_list args);
