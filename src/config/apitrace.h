#pragma once

// The entry and exit records that the public fronts write to the API call log.

#include <cstdint>
#include <string>

#include "src/config/contextentry.h"
#include "src/core/enginebuild.h"

// The entry record "BEGIN" of `function`; `parameters` may be null.
void traceEntry(const char *function, const char *parameters = nullptr);
// An entry record of `function` with its own description and no parameters.
void traceEntryDescribed(const char *function, const char *description);
// The exit record "END. Wynik: <result>": level 0 up to 10, else 2.
int traceResult(const char *function, int result);
// The exit record at `level`, written only while the log has an output.
void traceResultAt(const char *function, int result, std::int32_t level);
// The exit record of a pointer result: "!= NULL" at level 0, "NULL" at 2.
void tracePointerResult(const char *function, const void *result);
bool traceEnabled();

template <class T>
T *tracePointer(const char *function, T *result) {
    tracePointerResult(function, result);
    return result;
}

// "<label><path>", or "<label>NULL" for a null path.
std::string traceLabelledPath(const char *label, const char *path);
// The names of the MSG_* bits set in `mode`, each followed by one blank.
std::string traceModeFlags(std::uint32_t mode);

// The fronts expand only in the engine and above. In the module build a
// front writes no record: the function it calls traces itself. Every front
// enters the engine contexts among its arguments (contextentry.h).

// A front's parenthesised arguments without their parentheses.
#define ORV_FRONT_ARGS(...) __VA_ARGS__

// The common front of a function with an integer result and no parameter text.
#define ORV_TRACED_FRONT(name, params, args)     \
    int name params {                            \
        const ContextEntries entered{#name, ORV_FRONT_ARGS args}; \
        if (isModuleBuild()) return name##API args; \
        traceEntry(#name);                       \
        return traceResult(#name, name##API args); \
    }

// The common front of a function with a pointer result.
#define ORV_TRACED_POINTER_FRONT(type, name, params, args) \
    type *name params {                                    \
        const ContextEntries entered{#name, ORV_FRONT_ARGS args}; \
        if (isModuleBuild()) return name##API args;        \
        traceEntry(#name);                                 \
        return tracePointer(#name, name##API args);        \
    }

// The fronts that describe their input and output paths, arguments 3 and 4.
#define ORV_TRACED_FILE_FRONT(name, params, input, output, args)                                 \
    int name params {                                                                           \
        const ContextEntries entered{#name, ORV_FRONT_ARGS args}; \
        if (isModuleBuild()) return name##API args;                                             \
        if (traceEnabled())                                                                     \
            traceEntry(#name,                                                                   \
                       (traceLabelledPath("inFile: ", input) + traceLabelledPath(", outFile: ", output)).c_str()); \
        return traceResult(#name, name##API args);                                              \
    }

// The protection fronts describe their paths and the mode's flags.
#define ORV_TRACED_PROTECT_FRONT(name, params, input, output, mode, args)                                 \
    int name params {                                                                                     \
        const ContextEntries entered{#name, ORV_FRONT_ARGS args}; \
        if (isModuleBuild()) return name##API args;                                                       \
        if (traceEnabled())                                                                               \
            traceEntry(#name, (traceLabelledPath("inFile: ", input) + traceLabelledPath(", outFile: ", output) + \
                               ", type: " + traceModeFlags(static_cast<std::uint32_t>(mode)))                 \
                                  .c_str());                                                              \
        return traceResult(#name, name##API args);                                                        \
    }
