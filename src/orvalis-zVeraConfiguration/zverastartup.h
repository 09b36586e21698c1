#pragma once

// The configuration program's start: Qt, the GUI context on the program's
// own key, one instance, the card line's module, the main window and the
// configuration path kept when it closes.

#include <QString>

#include <string>

class SingleInstanceMutex;

inline constexpr const char *kZVeraProgramKey = "SOFTWARE\\QUENZEL\\ORVALIS_ZVERA_CONFIGURATION\\3.9";
inline constexpr const char *kZVeraMutexName = "ORVALIS_ZVERA_CONFIGURATION_SINGLE_INSTANCE_MUTEX";
inline constexpr const char *kZVeraLogFileName = "OVZVeraLogs.txt";
// The version and year the main window's footer shows.
inline constexpr const char *kZVeraVersion = "3.9.28.9";
inline constexpr const char *kZVeraYear = "2026";

// The card line's module of a ";"-separated list: the first part that names
// it (empty parts kept), else "quenzelp11.dll"; the Windows name of the
// module given as the Linux file it stands for ("quenzelp11-x64.so" in the
// same folder).
QString chooseKalvexModule(const QString &libraryList);
// A path ending in "quenzelp11.dll" (any case) as "quenzelp11-x64.so" in the
// same folder; any other path unchanged.
QString linuxModulePath(const QString &path);

// Library path, locale codec, high-DPI scaling and font, before the
// application object.
void prepareZVeraApplication();
// The run inside the application object, `instance` the process's mutex,
// made before main: 0 after the window closed or when the settings cannot be
// loaded, 1 when the engine does not start or another instance runs.
int runZVeraConfiguration(const SingleInstanceMutex &instance);
