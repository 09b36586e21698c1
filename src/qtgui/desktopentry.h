#pragma once

// Desktop entries of the XDG data folders: where an entry lies and the
// argument vector its Exec line gives for one document.

#include <string>
#include <vector>

// The entry's file for a desktop id ("viewer.desktop") in
// $XDG_DATA_HOME/applications, then each of $XDG_DATA_DIRS; empty when none.
std::string findDesktopEntry(const std::string &desktopId);

// The arguments of the entry's Exec line with the field codes filled in for
// `document` (the document appended when the line names no file field);
// empty when the entry cannot be read, has no Exec line or it is malformed.
std::vector<std::string> desktopEntryCommand(const std::string &entryPath, const std::string &document);

// Splits an Exec value (quoting and escapes of the desktop entry format)
// and fills in its field codes; empty for a malformed value.
std::vector<std::string> execArguments(const std::string &exec, const std::string &document,
                                       const std::string &name, const std::string &entryPath);
