#pragma once

// The renewal program's start, after the application object: the GUI
// context on the program's key, one instance, the start window and the
// failure that escapes it.

#include "src/qtgui/singleinstancemutex.h"

inline constexpr const char *kRecertProgramKey = "SOFTWARE\\QUENZEL\\ORVALIS_RECERT\\3.9";
inline constexpr const char *kRecertMutexName = "ORVALIS_RECERT_SINGLE_INSTANCE_MUTEX";

// Locale codec, plug-in path and font, before the application object.
void prepareRecertApplication();
// 1 when the engine did not start or another instance runs; 0 after the
// start window closed or a renewal failure was shown.
int runRecert(const SingleInstanceMutex &instance);
