#pragma once

// The renewal program's start, after the application object: the stored
// language from the first box on, the GUI context on the program's key, one
// instance, the start window and the failure that escapes it.

#include "src/qtgui/singleinstancemutex.h"

inline constexpr const char *kRecertProgramKey = "SOFTWARE\\QUENZEL\\ORVALIS_RECERT\\3.9";
inline constexpr const char *kRecertMutexName = "ORVALIS_RECERT_SINGLE_INSTANCE_MUTEX";
// The program's GUI log, beside the signing program's in "orvalis_signer".
inline constexpr const char *kRecertLogFileName = "OVRecertificationLogs.txt";

// The GUI log's name (before its first line), locale codec, plug-in path
// and font, before the application object.
void prepareRecertApplication();
// 1 when the engine did not start or another instance runs; 0 after the
// start window closed or a renewal failure was shown.
int runRecert(const SingleInstanceMutex &instance);
