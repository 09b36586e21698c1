#pragma once

#include "libsmartcard/sc_reader.h"

#include <cstdint>

// One entry of the reader-subsystem table.
struct SCReaderSubsystem {
    // Writes the subsystem's reader names as a multi-string into `buffer`
    // (capacity in `*length`); `*length` receives the needed or used length.
    ScStatus (*listReaders)(char *buffer, std::uint32_t *length, std::uint32_t scope);
    // A new, not initialised reader object for the name (null without memory).
    SCReader *(*createReader)(const char *name);
    void (*unload)();
    char name[SC_SUBSYSTEM_NAME_MAX + 1];
};
