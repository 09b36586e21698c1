#pragma once

// MIME types of files by their extension (without the dot, case-sensitive).

#include <string>

// The registry's "Content Type" of the extension's HKEY_CLASSES_ROOT key when
// it is not empty, else the table's type; always true.
bool mimeTypeOfExtension(const std::string &extension, std::string &type);

// The table's type, or "application/octet-stream".
std::string mimeTableLookup(const std::string &extension);
