#pragma once

// The engine's reach into the registry and its folders: registry paths given
// as one string, the installation folder, the per-user data folder and the
// full paths of the product's data files.

#include <cstddef>
#include <cstdint>
#include <string>

#include "registry/registry.h"

// The predefined roots a registry path may name.
enum class RegistryRoot { ClassesRoot, CurrentConfig, CurrentUser, LocalMachine, Users, PerformanceData, DynData };

// The engine's key below HKEY_LOCAL_MACHINE.
inline constexpr const char *kEngineRegistryKey = "SOFTWARE\\QUENZEL\\ORVALIS\\3.9";

// Splits "[\]ROOT\key\path\value": true only for a known root (upper-cased
// before the comparison) with a non-empty key path and value name.
bool parseRegistryPath(const std::string &path, RegistryRoot &root, std::string &keyPath, std::string &valueName);

// "InstDir" of the engine's key when it names an existing path.
bool getInstallDir(std::string &out);

// $XDG_DATA_HOME when absolute, else ~/.local/share; without a home folder
// the current user's "Local AppData" of the shell folders key.
bool getLocalAppDataDir(std::string &out);

// The normalised full path of `name`: an absolute name itself, otherwise the
// name in the product data folder (the local data folder and "Orvalis/").
// False when the folder is unknown or the path and its zero do not fit `size`.
bool getDataFilePath(const char *name, char *buffer, std::size_t size);

// The same with a reason: 0 found, 1 the full path has no folder, 2 it has no
// file name, 3 the data folder is unknown or the path does not fit.
std::int32_t getDataFilePathEx(const char *name, char *buffer, std::size_t size);
