#pragma once

// The configuration program's user texts: its numbered messages and the
// messages of the error names the remote signature service puts in its
// faults. Texts are translated in the context "QObject" and handed back as
// UTF-8.

#include <string>

#include "src/remote/servererrors.h"

// Message 0 to 26; the empty text for 17 and for every number above 26.
std::string cloudMessageText(unsigned char number);

// The message of one of the service's eight error names, compared whole and
// case-sensitively; the help-line hint for any other text.
std::string serviceErrorText(const std::string &errorName);
