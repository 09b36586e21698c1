#pragma once

// The text dump of a PKCS#15 TokenInfo for the log.

#include <string>

class SCPkcs15TokenInfo;
class ASNPkcs15TokenInfo;

// Appends the dump of the TokenInfo held by `tokenInfo` (as it is in memory).
void TokenInfoText(std::string &text, SCPkcs15TokenInfo &tokenInfo);
void TokenInfoText(std::string &text, ASNPkcs15TokenInfo &tokenInfo);
