#pragma once

// Starting the signing program: its folder from the registry, its argument
// vector and the process start.

#include <cstddef>
#include <string>
#include <vector>

namespace orvalis::launcher {

// HKEY_LOCAL_MACHINE key and value of the signer's installation folder.
inline constexpr const char *kSignerKeyPath = "Software\\Quenzel\\ORVALIS_SIGNER\\3.9";
inline constexpr const char *kInstallFolderValue = "InstDir";
// The most bytes of the value, its terminator included.
inline constexpr std::size_t kInstallFolderBytes = 260;
inline constexpr const char *kSignerProgramName = "orvalis_signer";

// The installation folder: false when the key or a string value of at most
// kInstallFolderBytes is missing, or the folder is empty or not absolute.
bool readInstallFolder(std::string &folder);

// The folder, a "/" unless it ends with "/" or "\", and the program name.
std::string signerProgramPath(const std::string &installFolder);

// The program, the switch as one argument (none when null) and one argument
// per path.
std::vector<std::string> signerArguments(const std::string &program, const char *signerSwitch,
                                         const std::vector<std::string> &paths);

// Starts argv[0] with the argument vector and this process's environment,
// without waiting for it and without leaving a child of this process; the
// program gets standard input, output and error and no other descriptor.
// False when it cannot be started.
bool startProgram(const std::vector<std::string> &argv);

}  // namespace orvalis::launcher
