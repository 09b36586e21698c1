#pragma once

// The engine's reach into the registry and its folders: registry paths given
// as one string and the full paths of the product's data files (the
// installation and per-user data folders are libutils' productfolders).

#include <cstddef>
#include <cstdint>
#include <string>

#include "libutils/src/productfolders.h"
#include "registry/registry.h"

// The predefined roots a registry path may name.
enum class RegistryRoot { ClassesRoot, CurrentConfig, CurrentUser, LocalMachine, Users, PerformanceData, DynData };

// Splits "[\]ROOT\key\path\value": true only for a known root (upper-cased
// before the comparison) with a non-empty key path and value name.
bool parseRegistryPath(const std::string &path, RegistryRoot &root, std::string &keyPath, std::string &valueName);

// The normalised full path of `name`: an absolute name itself, otherwise the
// name in the product data folder (the local data folder and "Orvalis/").
// False when the folder is unknown or the path and its zero do not fit `size`.
bool getDataFilePath(const char *name, char *buffer, std::size_t size);

// The same with a reason: 0 found, 1 the full path has no folder, 2 it has no
// file name, 3 the data folder is unknown or the path does not fit.
std::int32_t getDataFilePathEx(const char *name, char *buffer, std::size_t size);
