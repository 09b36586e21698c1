#pragma once

#include <string>

// Appends to `name` the XML element name of a caption: Polish letters folded
// to ASCII, white space starting a new word (whose first letter is
// upper-cased), letters, digits, "-" and "_" kept, everything else dropped.
void reportElementName(std::string &name, const char *caption);
