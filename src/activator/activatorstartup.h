#pragma once

// The activation program's start: Qt, the command line, the GUI context on
// the program's own key, one instance, the window and the exit code.

#include <QStringList>

#include "src/qtgui/singleinstancemutex.h"

inline constexpr const char *kActivatorProgramKey = "SOFTWARE\\QUENZEL\\ORVALIS_ACTIVATOR\\3.9";
inline constexpr const char *kActivatorMutexName = "ORVALIS_ACTIVATOR_SINGLE_INSTANCE_MUTEX";

// Reads the settings under the program's key, the signing profile (with the
// key's "CommonProfiles" switch, 0 when missing) and starts the engine;
// false after the context's own message.
bool loadActivatorContext();

// Library path, locale codec and font, before the application object.
void prepareActivatorApplication();
// The run inside the application object; `arguments` without the program's
// name (Latin-1), `instance` the process's mutex, made before main. 1 after
// an activation, a failed start, a second instance or two arguments; 0 when
// the window was closed without an activation.
int runActivator(const QStringList &arguments, const SingleInstanceMutex &instance);
