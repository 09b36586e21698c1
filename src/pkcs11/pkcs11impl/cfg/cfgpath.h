#pragma once

// File names, folders and lines of option files.

#include <cstdio>
#include <string>

// One line without its LF or CR LF; false at the end of the file (check
// ferror for a read error).
bool CfgReadLine(std::FILE *file, std::string &out);

// The user's home folder: HOME when set and not empty, else the password
// database's entry; false when neither is known.
bool CfgGetHomeFolder(std::string &out);
// A name starting with "~/" or "~\" gets the home folder ("/" when none is
// known) in place of the "~" and a "/" in place of its separator.
void CfgExpandHome(const char *name, std::string &out);

// The path up to its last "/", or "." without one.
std::string CfgGetDirectory(const std::string &path);
bool CfgIsDirectory(const std::string &path);
// Creates the folder, with all missing parents when asked; paths of 1024
// characters or more fail.
bool CfgMakeDirectories(const std::string &path, bool withParents);
// Moves `from` onto `to`, replacing it.
bool CfgReplaceFile(const std::string &from, const std::string &to);
