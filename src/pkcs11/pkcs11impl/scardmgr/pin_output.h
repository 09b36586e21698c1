#pragma once

// The output PIN file of card initialisation: one line per token and one
// for the card-global SO PIN, appended as the template's formats give them.

#include <cstdio>

#include "pkcs11.h"

class CfgSectionList;
class SCReaderInfo;

inline constexpr const char *kDefaultOutputPinFormat =
    "Token: $TokenLabel, SerialNumber: $TokenSerialNumber, SoPin: $SoPin, SoPuk: $SoPuk, UserPin: $UserPin, "
    "UserPuk: $UserPuk\n";
inline constexpr const char *kDefaultGlobalSoPinFormat =
    "Card: $CardModel, SerialNumber: $TokenSerialNumber, SoPin: $SoPin, SoPuk: $SoPuk\n";

// Opens the file for appending. The file holds PINs in clear: a new one is
// made readable by its owner only, an existing one keeps its mode, and a
// symbolic link or anything but a regular file is refused (null, errno set).
std::FILE *OpenPinFileForAppend(const char *path);

// Whether the format shows the SO PIN (SoPin, __SET_SoPin) and the SO PUK.
bool FormatShowsSoPin(const char *format);
bool FormatShowsSoPuk(const char *format);

// The token's OutputPinFormat (global, then token), the default line when
// empty or "<default>".
const char *TokenPinFormat(const CfgSectionList &profile, int tokenIndex);

// A null path takes OutputPinFile of the template.
CK_RV WriteTokenPinLine(SCReaderInfo *reader, int tokenIndex, CfgSectionList &profile, const char *path);
CK_RV WriteGlobalSoPinLine(SCReaderInfo *reader, CfgSectionList &profile, const char *path);
