#pragma once

// The product's folders: the installation folder of the registry, the user's
// local data folder, and the settings files looked up in them.

#include <string>

// The engine's key below HKEY_LOCAL_MACHINE.
inline constexpr const char *kEngineRegistryKey = "SOFTWARE\\QUENZEL\\ORVALIS\\3.9";

// "InstDir" of the engine's key when it names an existing path.
bool getInstallDir(std::string &out);

// $XDG_DATA_HOME when absolute, else ~/.local/share; without a home folder
// the current user's "Local AppData" of the shell folders key.
bool getLocalAppDataDir(std::string &out);

// The settings file `name` (relative), never in the working folder: in the
// user's own folder ("orvalis_signer" in the local data folder) or in the
// installation folder, the first where it exists, else in the user's folder
// (the installation folder when the user's is unknown); empty when neither
// folder is known.
std::string findSettingsFile(const std::string &name);
