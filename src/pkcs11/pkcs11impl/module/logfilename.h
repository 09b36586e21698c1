#pragma once

// The log file name pattern and its "$" macros.

#include <string>

inline constexpr const char *kDefaultLogFileName = "~/$L-$v-$A-$d-$t.log";

// Null gives empty text. A leading "~" becomes the home folder; "$A" program,
// "$L" module as loaded, "$l" fixed module name, "$D"/"$d" date, "$T"/"$t"
// time (sampled once), "$K" build, "$V"/"$v" version, "$o"/"$O" platform,
// "$p"/"$P" process id, "$$" a dollar; any other "$x" stays as written.
std::string ExpandLogFileName(const char *pattern);
