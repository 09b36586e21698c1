#pragma once

// The constant tables of result-code messages and verification reasons.

#include <cstdint>

struct ErrorTableEntry {
    std::int32_t code;
    const char *message;  // null only in the end row
    const char *name;
};

// One row per result code, then the end row {0, null, ""}.
extern const ErrorTableEntry errorTable[];

struct ReasonTableEntry {
    std::int32_t reason;
    const char *text;
};

// Failure reasons of a signature verification, ended by reason 0.
extern const ReasonTableEntry reasonTable[];

// The row of `code`, null when the table has none.
const ErrorTableEntry *findErrorEntry(std::int32_t code);
