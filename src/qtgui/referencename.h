#pragma once

// Document names taken from signed files (reference URIs, container entries).
// Without Qt, so that the fuzz targets can drive it.

#include <string>
#include <string_view>

// The URI with each "%" and two hexadecimal digits replaced by that byte;
// any other "%" stays as it is.
std::string percentDecoded(std::string_view uri);

// One plain file-name component: not empty, not "." or "..", no "/" or "\",
// no NUL or other control byte. Only such a name may be joined to a folder.
bool isPlainFileName(std::string_view name);

// The decoded URI in `name`; false when it is not a plain file name.
bool referenceDocumentName(std::string_view uri, std::string &name);
