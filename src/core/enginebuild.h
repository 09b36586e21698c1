#pragma once

// Which build of the engine runs in this process: the signing application's
// or the PKCS#11 module's. One value, set once by the module's ELF
// constructor before any engine call; every difference between the builds
// reads it here.

enum class EngineBuild { Application, Module };

// The build in force. The first read fixes it: a process that has not set
// the value by then runs the application build for good.
EngineBuild engineBuild();

inline bool isModuleBuild() { return engineBuild() == EngineBuild::Module; }

// Sets the build while it is not yet fixed, and fixes it: true when the
// build in force is now `build`, false when it was already fixed to the other.
bool setEngineBuild(EngineBuild build);
