#pragma once

// What the module knows of itself and of the process that loaded it.

#include <string>

inline constexpr const char *kModuleName = "quenzelp11-x64";
inline constexpr const char *kModuleFileName = "quenzelp11-x64.so";
inline constexpr const char *kProductText = "KALVEX PKCS#11/cloud (x64)";
inline constexpr const char *kVersionShort = "4.99";
inline constexpr const char *kVersionFull = "4.99.5.32";
inline constexpr const char *kBuildNumber = "2026051501";
// The command line as the start-up report shows it is cut here.
inline constexpr std::size_t kCommandLineLimit = 10240;

// The file of the module as loaded (the object holding this code), empty when unknown.
std::string ModulePath();
// The program file of the process, empty when unknown.
std::string ProgramPath();
// The arguments of the process joined by blanks, at most kCommandLineLimit
// characters (a UTF-8 sequence is not split).
std::string ProcessCommandLine();

// The name after the last "/" or "\", without the part from its last ".".
std::string FileBaseName(const std::string &path);
// The path up to and including its last separator ("/" or "\"); empty without one.
std::string FileFolder(const std::string &path);

// The module's version text: product, maker, and the version line.
const char *ModuleVersionString();
